/*
 * Turns the items of TKovBaseShellListView into rows and columns for Qt's views. It holds no
 * items: answers are read from fView when Qt asks, so the view must bracket its own changes with
 * the begin and end calls or report them through rowChanged and columnsReset. Besides that pointer
 * the model remembers just fReportedColumns, the column count the attached views were last told.
 * Edits and clicks on check boxes travel the other way, through setData to fView.
 */
#include "ShellListModel.h"

#include "BaseShellListView.h"

#include <QApplication>
#include <QPalette>

TKovShellListModel::TKovShellListModel(TKovBaseShellListView* view) : QAbstractTableModel(view), fView(view)
{
}

int TKovShellListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat. A valid parent must give 0, or a tree view would offer the whole list
    // again below every row.
    return parent.isValid() ? 0 : fView->ItemCount();
}

int TKovShellListModel::columnCount(const QModelIndex& parent) const
{
    // At least one column is reported even when the list defines none, so captions stay visible;
    // fReportedColumns starts at 1 to agree with this.
    return parent.isValid() ? 0 : qMax(1, fView->Columns().Count());
}

namespace {

Qt::Alignment listColumnAlignment(TShellColumnAlignment a)
{
    switch (a) {
    case TShellColumnAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TShellColumnAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

Qt::CheckState listQtCheckState(TKovSelectionState state)
{
    switch (state) {
    case TKovSelectionState::ssChecked:
        return Qt::Checked;
    case TKovSelectionState::ssGrayed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

QVariant TKovShellListModel::data(const QModelIndex& index, int role) const
{
    // Qt may still ask with an index from before the items changed, so the row is checked before
    // Item is called.
    if (!index.isValid() || index.row() >= fView->ItemCount())
        return QVariant();
    TKovCheckableListItem* item = fView->Item(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (column == 0)
            return item->Caption();
        if (column >= fView->Columns().Count())
            return QVariant();
        return fView->DisplayedSubItem(item, fView->Columns()[column]->SubItemIndex());
    }
    case Qt::DecorationRole: {
        if (column != 0)
            return QVariant();
        // Preparation may fill in ImageIndex, so the index is read only after this block. An item
        // whose index stays negative is prepared again at the next request.
        if (!item->Initialized() || item->ImageIndex < 0) {
            fView->PrepareItem(item);
            if (fView->OnGetImageIndex)
                fView->OnGetImageIndex(fView, item);
        }
        // In thumbnail mode ImageIndex counts into the thumbnail list, not the system icons. An
        // index outside that list yields no picture rather than a wrong icon.
        if (fView->Thumbnails() && fView->ViewStyle() == TViewStyle::vsIcon) {
            const QList<QImage>& images = fView->ThumbnailImages();
            if (item->ImageIndex >= 0 && item->ImageIndex < images.size())
                return QIcon(QPixmap::fromImage(images[item->ImageIndex]));
            return QVariant();
        }
        const int size =
            fView->ViewStyle() == TViewStyle::vsIcon ? fView->LargeIconSize() : fView->SmallIconSize();
        return fView->IconFor(item->ImageIndex, item->OverlayIndex, size);
    }
    case Qt::CheckStateRole: {
        if (column != 0 || !fView->Checkboxes())
            return QVariant();
        const TKovSelectionState state = item->CheckState();
        // Without a value for this role Qt draws no box at all, which differs from an unchecked
        // one.
        if (state == TKovSelectionState::ssUnused)
            return QVariant();
        return listQtCheckState(state);
    }
    case Qt::ForegroundRole: {
        const QColor color = fView->ItemTextColor(item);
        if (color.isValid())
            return color;
        return QVariant();
    }
    case Qt::BackgroundRole:
        if (item->DropTarget) {
            QColor mark = fView->palette().color(QPalette::Highlight);
            // Partly transparent, so that the row's own background still shows through the drop
            // mark.
            mark.setAlpha(90);
            return mark;
        }
        return QVariant();
    case Qt::ToolTipRole:
        return fView->ItemToolTip(item);
    case Qt::TextAlignmentRole:
        if (column > 0 && column < fView->Columns().Count())
            return QVariant(listColumnAlignment(fView->Columns()[column]->Alignment));
        return QVariant();
    default:
        return QVariant();
    }
}

bool TKovShellListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= fView->ItemCount())
        return false;
    TKovCheckableListItem* item = fView->Item(index.row());
    // The result of Edit goes back to Qt as the outcome of the change; the caption itself is not
    // stored in the model.
    if (role == Qt::EditRole && index.column() == 0)
        return fView->Edit(item, value.toString());
    if (role == Qt::CheckStateRole && index.column() == 0) {
        // With a link, a click on one of several selected items toggles them all.
        const QList<TKovCheckableListItem*> selected = fView->SelectedItems();
        if (fView->ShellLink() && selected.size() > 1 && selected.contains(item)) {
            for (TKovCheckableListItem* s : selected)
                fView->ToggleCheckState(s);
        } else {
            fView->ToggleCheckState(item);
        }
        return true;
    }
    return false;
}

QVariant TKovShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fView->Columns().Count())
        return QVariant();
    const TKovShellListColumn* column = fView->Columns()[section];
    if (role == Qt::DisplayRole)
        return column->Caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant(listColumnAlignment(column->Alignment));
    return QVariant();
}

Qt::ItemFlags TKovShellListModel::flags(const QModelIndex& index) const
{
    // The area outside the items still accepts drops, so something can be dropped on the folder
    // that is shown.
    if (!index.isValid() || index.row() >= fView->ItemCount())
        return Qt::ItemIsDropEnabled;
    TKovCheckableListItem* item = fView->Item(index.row());
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Whether the object can be renamed is asked when an editor would open.
    if (index.column() == 0 && !fView->ReadOnly())
        f |= Qt::ItemIsEditable;
    if (index.column() == 0 && fView->Checkboxes()) {
        // A disabled state still gets a box from data, drawn unchecked, but without this flag a
        // click cannot change it.
        const TKovSelectionState state = item->CheckState();
        if (state != TKovSelectionState::ssUnused && state != TKovSelectionState::ssDisabled)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

Qt::DropActions TKovShellListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions TKovShellListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

void TKovShellListModel::columnsReset()
{
    // Columns come and go without losing the selection of the rows.
    const int now = columnCount();
    // Only the difference in number is announced, and at the end: going from 1 to 4 columns
    // inserts 1 to 3, going from 4 to 2 removes 2 and 3. The count says nothing about which
    // columns changed, hence the signals for all headers and cells below.
    if (now > fReportedColumns) {
        beginInsertColumns(QModelIndex(), fReportedColumns, now - 1);
        endInsertColumns();
    } else if (now < fReportedColumns) {
        beginRemoveColumns(QModelIndex(), now, fReportedColumns - 1);
        endRemoveColumns();
    }
    fReportedColumns = now;
    emit headerDataChanged(Qt::Horizontal, 0, now - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, now - 1));
}

void TKovShellListModel::rowChanged(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TKovShellListModel::endLayout(const QList<int>& newRowOfOldRow)
{
    // Call after beginLayout, once the view's items are in their new order. The list is indexed by
    // old row: with {2, 0, 1} an index on row 0 moves to row 2. An old row outside the list, or
    // one mapped to a negative number, gets an invalid index, which takes it out of the selection.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& i : old) {
        const int row = i.row() >= 0 && i.row() < newRowOfOldRow.size() ? newRowOfOldRow[i.row()] : -1;
        moved << (row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    changePersistentIndexList(old, moved);
    emit layoutChanged();
}
