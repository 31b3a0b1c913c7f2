#include "BaseShellListView.h"

#include "ShellListModel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QTreeView>

#include <algorithm>

// The columns of the base shell list view: the memory per special folder,
// showing and hiding, the header menu and sorting.

namespace {

constexpr quint32 SHCOLSTATE_SECONDARYUI = 0x80;

class TColumnsWaitCursor {
public:
    TColumnsWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TColumnsWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

int TKovBaseShellListView::StoredColumnWidth(int number) const
{
    if (number < 0 || number > 256)
        return 0;
    return fColumnWidth[size_t(folderRow())][size_t(number)];
}

void TKovBaseShellListView::SetStoredColumnWidth(int number, int width)
{
    if (number >= 0 && number <= 256)
        fColumnWidth[size_t(folderRow())][size_t(number)] = width;
}

bool TKovBaseShellListView::ColumnPropertiesStored() const
{
    return fColumnsPropertiesForSpecialFolder[size_t(folderRow())].Stored;
}

void TKovBaseShellListView::SetColumnPropertiesStored(bool value)
{
    fColumnsPropertiesForSpecialFolder[size_t(folderRow())].Stored = value;
}

int TKovBaseShellListView::MaxColumns()
{
    TFolderColumns& record = fColumnsPropertiesForSpecialFolder[size_t(folderRow())];
    if (record.MaxColumns == 0) {
        record.MaxColumns = 256;
        return 255;
    }
    return record.MaxColumns;
}

void TKovBaseShellListView::SetMaxColumns(int value)
{
    fColumnsPropertiesForSpecialFolder[size_t(folderRow())].MaxColumns = value <= 0 ? 255 : value;
}

void TKovBaseShellListView::SyncColumnsToView()
{
    // Columns that come and go keep the selected rows and the focus (the
    // selection model drops the ranges of removed columns, and the columns
    // have changed already: the rows are the ones last seen selected).
    QItemSelectionModel* selection = SelectionModel();
    const QList<int> rows = fSelectedRows;
    const int current = selection->currentIndex().row();
    {
        const QSignalBlocker quiet(selection);
        fModel->columnsReset();
        QItemSelection restored;
        for (int row : rows)
            restored.select(fModel->index(row, 0), fModel->index(row, fModel->columnCount() - 1));
        selection->select(restored, QItemSelectionModel::ClearAndSelect);
        if (current >= 0)
            selection->setCurrentIndex(fModel->index(current, 0), QItemSelectionModel::NoUpdate);
    }
    fDetailsView->viewport()->update();
    fIconView->viewport()->update();
    QHeaderView* header = fDetailsView->header();
    for (int i = 0; i < fColumns->Count(); ++i) {
        const TKovShellListColumn* c = fColumns->Items(i);
        const bool hidden = c->Width <= 0 || !c->Visible();
        header->setSectionHidden(i, hidden);
        if (!hidden && header->sectionSize(i) != c->Width)
            header->resizeSection(i, c->Width);
    }
    UpdateSortArrows();
}

TKovShellListColumn* TKovBaseShellListView::CreateShellColumn(int number, int width)
{
    fColumns->BeginUpdate();
    TKovShellListColumn* column = fColumns->Add();
    fColumns->StepBackColumnId();
    column->SetSubItemIndex(fColumns->Count() - 2);
    ++fNumShellColumns;
    column->SetupFromShell(*fFernwicket, number, width);
    SetStoredColumnWidth(number, 0);
    fColumns->EndUpdate();
    return column;
}

int TKovBaseShellListView::AddShellColumn(int number)
{
    int result = -1;
    if (TKovShellListColumn* existing = fColumns->GetColumnByShellIndex(number)) {
        existing->SetupFromShell(*fFernwicket, number, 0);
        result = fColumns->IndexOf(existing);
    } else {
        fColumns->BeginUpdate();
        TKovShellListColumn* column = CreateShellColumn(number, 0);
        FillColumnSubItems(number);
        const int at = GetColumnInsertIndex(column);
        fColumns->Move(fColumns->IndexOf(column), at);
        fColumns->EndUpdate();
        result = at;
    }
    InvalidateSortColumn();
    UpdateSortArrows();
    return result;
}

int TKovBaseShellListView::GetColumnInsertIndex(const TKovShellListColumn* column) const
{
    for (int i = fColumns->Count() - 1; i >= 0; --i) {
        const TKovShellListColumn* c = fColumns->Items(i);
        if (c != column && c->ShellIndex() >= 0 && c->ShellIndex() < column->ShellIndex())
            return i + 1;
    }
    return 0;
}

void TKovBaseShellListView::FillColumnSubItems(int number)
{
    TKovShellListColumn* column = fColumns->GetColumnByShellIndex(number);
    if (!column)
        return;
    for (const auto& item : fItems) {
        if (!item->Initialized() && !item->SubItemsFilled())
            continue;
        fFernwicket->SetItemIdList(item->RelativePIDL());
        item->SetColumnText(*fFernwicket, number, column->SubItemIndex());
    }
    column->SetSubItemsDirty(false);
}

void TKovBaseShellListView::BeginColumnChange(int number)
{
    if (MaxColumns() < number)
        SetMaxColumns(number);
    SetStoredColumnWidth(number, 0);
    BeginItemsUpdate();
}

void TKovBaseShellListView::EndColumnChange()
{
    EndItemsUpdate();
    AdjustAutoSizeColumn();
}

int TKovBaseShellListView::ShowColumn(const SHCOLUMNID& id)
{
    if (TKovShellListColumn* column = fColumns->GetColumnBySHColumnId(id)) {
        if (!column->Visible() || column->Width <= 0) {
            column->RestoreWidth();
            if (column->ShellIndex() >= 0)
                SetStoredColumnWidth(column->ShellIndex(), column->FormerWidth());
        }
        if (column->SubItemsDirty() && column->ShellIndex() >= 0)
            FillColumnSubItems(column->ShellIndex());
        SyncColumnsToView();
        return fColumns->IndexOf(column);
    }
    const int number = fFernwicket->GetIndexOfShColumnId(id);
    if (number < 0)
        return -1;
    int index = -1;
    BeginColumnChange(number);
    try {
        index = AddShellColumn(number);
    } catch (...) {
        EndColumnChange();
        throw;
    }
    EndColumnChange();
    if (OnAfterShellColumnChanged)
        OnAfterShellColumnChanged(this, id, scAdded);
    return index;
}

int TKovBaseShellListView::HideColumn(const SHCOLUMNID& id)
{
    TKovShellListColumn* column = fColumns->GetColumnBySHColumnId(id);
    int result = 253;
    BeginItemsUpdate();
    if (column && column->Visible() && column->Width > 0) {
        if (column->ShellIndex() == 0) {
            result = 254;
        } else {
            column->HideWidth();
            if (column->ShellIndex() > 0)
                SetStoredColumnWidth(column->ShellIndex(), -3);
            result = 255;
        }
    }
    EndItemsUpdate();
    SyncColumnsToView();
    AdjustAutoSizeColumn();
    if (column && OnAfterShellColumnChanged)
        OnAfterShellColumnChanged(this, column->SHColumnId(), scRemoved);
    return result;
}

int TKovBaseShellListView::SetColumnVisibility(const SHCOLUMNID& id, bool visible)
{
    if (!ColumnPropertiesStored())
        FullRefresh();
    const int result = visible ? ShowColumn(id) : HideColumn(id);
    if (fHeaderMenuStrip)
        fHeaderMenuStrip->deleteLater();
    fHeaderMenuStrip = nullptr;
    return result;
}

int TKovBaseShellListView::GetColumnPosition(const SHCOLUMNID& id) const
{
    const TKovShellListColumn* column = fColumns->GetColumnBySHColumnId(id);
    return column && column->Visible() && column->Width > 0 ? fColumns->IndexOf(column) : -1;
}

QList<SHCOLUMNID> TKovBaseShellListView::GetVisibleColumns() const
{
    QList<SHCOLUMNID> result;
    for (int i = 0; i < qMin(fNumShellColumns, fColumns->Count()); ++i)
        if (fColumns->Items(i)->Width > 1)
            result << fFernwicket->GetShColumnIdFromColumnNumber(fColumns->Items(i)->Tag);
    return result;
}

void TKovBaseShellListView::SaveColumnWidths()
{
    QHeaderView* header = fDetailsView->header();
    for (int i = fColumns->Count() - 1; i >= 0; --i) {
        TKovShellListColumn* c = fColumns->Items(i);
        if (c->ShellIndex() < 0 || StoredColumnWidth(c->Tag) == -3)
            continue;
        if (i < header->count() && !header->isSectionHidden(i) && header->sectionSize(i) > 0)
            c->Width = header->sectionSize(i);
        SetStoredColumnWidth(c->Tag, c->Width);
    }
}

void TKovBaseShellListView::ClearColumnWidths()
{
    fColumnWidth[size_t(folderRow())].fill(-3);
}

void TKovBaseShellListView::ClearColumns(bool forget)
{
    if (!fInitialized)
        return;
    if (fHeaderMenuStrip)
        fHeaderMenuStrip->deleteLater();
    fHeaderMenuStrip = nullptr;
    fColumns->Clear();
    fNumShellColumns = 0;
    if (forget) {
        ClearColumnWidths();
        SetColumnPropertiesStored(false);
    }
}

void TKovBaseShellListView::ResetColumns()
{
    ClearColumns(true);
    CreateColumns();
    for (const auto& item : fItems)
        item->Reset();
    RepaintItem(nullptr);
    if (ItemCount() > 0)
        emit fModel->dataChanged(fModel->index(0, 0),
                                 fModel->index(ItemCount() - 1, fModel->columnCount() - 1));
}

void TKovBaseShellListView::SetDefaultColumnWidth(int width)
{
    fDefaultColumnWidth = width;
    if (fColumns->Count() == 0)
        return;
    if (width >= 0) {
        fColumns->Items(0)->Width = width;
        fDetailsView->header()->resizeSection(0, width);
    } else {
        fDetailsView->resizeColumnToContents(0);
    }
}

int TKovBaseShellListView::GetSubItemIndex(int columnIndex) const
{
    return columnIndex >= 0 && columnIndex < fColumns->Count() ? fColumns->Items(columnIndex)->SubItemIndex()
                                                               : -1;
}

void TKovBaseShellListView::AdjustAutoSizeColumn()
{
    if (fAutoSizeColumn < 0 || fAutoSizeColumn >= fColumns->Count())
        return;
    TKovShellListColumn* column = fColumns->Items(fAutoSizeColumn);
    const bool custom = fColumns->IsCustomColumn(fAutoSizeColumn) && fViewStyle == TViewStyle::vsReport;
    if (!custom && !column->Visible())
        return;
    int sum = 0;
    for (int i = 0; i < fColumns->Count(); ++i)
        sum += qMax(0, fColumns->Items(i)->Width);
    const int width = qMax(80, column->Width + fDetailsView->viewport()->width() - sum);
    column->Width = width;
    fDetailsView->header()->resizeSection(fAutoSizeColumn, width);
}

void TKovBaseShellListView::ArrangeCustomSubItems(TKovCheckableListItem* item)
{
    if (!fColumns->HasCustomColumns())
        return;
    QStringList& sub = item->RawSubItems();
    if (sub.size() <= fColumns->Count() - 1)
        return;
    for (int i = 1; i < fColumns->Count(); ++i) {
        TKovShellListColumn* c = fColumns->Items(i);
        if (c->ShellIndex() != -1)
            continue;
        const int surplus = fColumns->Count() - 1;
        if (surplus >= sub.size())
            break;
        const QString text = sub.takeAt(surplus);
        while (sub.size() <= c->SubItemIndex())
            sub << QString();
        sub[c->SubItemIndex()] = text;
    }
}

void TKovBaseShellListView::AutoAdjustColumnWidths()
{
    for (int i = 0; i < fColumns->Count(); ++i)
        if (!fDetailsView->header()->isSectionHidden(i)) {
            fDetailsView->resizeColumnToContents(i);
            fColumns->Items(i)->Width = fDetailsView->header()->sectionSize(i);
        }
}

int TKovBaseShellListView::GetHeaderHeight() const
{
    const QHeaderView* header = fDetailsView->header();
    return fViewStyle == TViewStyle::vsReport && header->isVisible() ? header->height() : 0;
}

QRect TKovBaseShellListView::GetHeaderRect() const
{
    const QHeaderView* header = fDetailsView->header();
    return QRect(header->mapToGlobal(QPoint(0, 0)), header->size());
}

// ---- Header menu ----

QMenu* TKovBaseShellListView::GetHeaderMenu()
{
    if (!fHeaderMenuStrip || fHeaderMenuStrip->actions().isEmpty())
        fHeaderMenuStrip = CreateHeaderMenu();
    return fHeaderMenuStrip;
}

namespace {

const char* const HeaderMenuColumnIdProperty = "hmColumnId";

QAction* createHeaderMenuItem(QMenu* menu, const QString& caption, bool visible, const SHCOLUMNID& id)
{
    QAction* action = menu->addAction(caption);
    action->setCheckable(true);
    action->setChecked(visible);
    action->setProperty(HeaderMenuColumnIdProperty,
                        QVariant::fromValue(QStringList{id.fmtid.toString(), QString::number(id.pid)}));
    if (id == TShellColumns::Name())
        action->setEnabled(false);
    return action;
}

SHCOLUMNID headerMenuColumnId(const QAction* action)
{
    const QStringList parts = action->property(HeaderMenuColumnIdProperty).toStringList();
    SHCOLUMNID id;
    if (parts.size() == 2) {
        id.fmtid = QUuid::fromString(parts[0]);
        id.pid = parts[1].toUInt();
    }
    return id;
}

} // namespace

QMenu* TKovBaseShellListView::CreateHeaderMenu()
{
    auto* menu = new QMenu(this);
    QStringList seen;
    for (int number = 0; number <= 256; ++number) {
        if ((fFernwicket->GetDefaultColumnState(number) & SHCOLSTATE_SECONDARYUI) &&
            StoredColumnWidth(number) == -3)
            continue;
        const QString text = fFernwicket->GetColumnText(number, true);
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen << text;
        const SHCOLUMNID id = fFernwicket->GetShColumnIdFromColumnNumber(number);
        createHeaderMenuItem(menu, text, IsColumnVisible(id), id);
    }
    for (int i = 0; i < fColumns->Count(); ++i)
        if (fColumns->IsCustomColumn(i))
            createHeaderMenuItem(menu, fColumns->Items(i)->Caption, fColumns->Items(i)->Visible(),
                                 fColumns->Items(i)->SHColumnId());
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { HeaderMenuItemClick(a); });
    return menu;
}

void TKovBaseShellListView::HeaderMenuItemClick(QAction* action)
{
    const SHCOLUMNID id = headerMenuColumnId(action);
    bool allow = true;
    const bool checked = action->isChecked();
    if (OnBeforeShellColumnChanged)
        OnBeforeShellColumnChanged(this, id, checked ? scAdded : scRemoved, allow);
    if (!allow) {
        action->setChecked(!checked);
        return;
    }
    if (checked)
        SetColumnVisibility(id, true);
    else
        SetColumnVisibility(id, false);
}

void TKovBaseShellListView::ShowHeaderMenu(const QPoint& globalPos)
{
    if (!fShowHeaderContextMenu || !fDetails)
        return;
    if (QMenu* menu = GetHeaderMenu())
        menu->popup(globalPos);
}

// ---- Sorting ----

int TKovBaseShellListView::SortColumn()
{
    if (fSortColDirty) {
        const SHCOLUMNID previous = fSortColumnSHColId;
        if (fColumns->Count() > 0) {
            fSortColumnSHColId = fColumnsPropertiesForSpecialFolder[size_t(folderRow())].SortColumnId;
            fCurrentSortIndex = -1;
            if (!(fSortColumnSHColId == TShellColumns::Invalid())) {
                if (TKovShellListColumn* c = fColumns->GetColumnBySHColumnId(fSortColumnSHColId))
                    fCurrentSortIndex = fColumns->IndexOf(c);
                else
                    fSortColumnSHColId = TShellColumns::Invalid();
            }
            if (!(fSortColumnSHColId == TShellColumns::Invalid()) && !(fSortColumnSHColId == previous))
                fReverseOrder = false;
        } else {
            fSortColumnSHColId = TShellColumns::Name();
            fCurrentSortIndex = 0;
        }
        fSortColDirty = false;
    }
    return fCurrentSortIndex;
}

void TKovBaseShellListView::SetSortColumn(int index)
{
    TColumnsWaitCursor wait;
    const SHCOLUMNID old = fColumnsPropertiesForSpecialFolder[size_t(folderRow())].SortColumnId;
    SHCOLUMNID id;
    RememberSortColumn(index, id);
    if (!(id == old))
        fReverseOrder = false;
    else if (!(id == TShellColumns::Invalid()))
        fReverseOrder = !fReverseOrder;
    UpdateSortArrows();
    SortItems(0);
}

void TKovBaseShellListView::RememberSortColumn(int index, SHCOLUMNID& id)
{
    id = index >= 0 && index < fColumns->Count() ? fColumns->Items(index)->SHColumnId()
                                                 : TShellColumns::Invalid();
    TFolderColumns& record = fColumnsPropertiesForSpecialFolder[size_t(folderRow())];
    record.SortColumnIndex = index;
    record.SortColumnId = id;
    InvalidateSortColumn();
}

void TKovBaseShellListView::SetReverseSortOrder(bool value)
{
    if (value == fReverseOrder)
        return;
    fReverseOrder = value;
    SortItems(0);
    UpdateSortArrows();
}

SHCOLUMNID TKovBaseShellListView::GetSortColumnId()
{
    SortColumn();
    return fSortColumnSHColId;
}

int TKovBaseShellListView::GetSortShellIndex()
{
    const SHCOLUMNID id = GetSortColumnId();
    if (fColumns->Count() == 0)
        return fFernwicket->GetIndexOfShColumnId(id);
    const TKovShellListColumn* c = fColumns->GetColumnBySHColumnId(id);
    return c ? c->ShellIndex() : -1;
}

void TKovBaseShellListView::SortItems(int)
{
    if (OnSort)
        OnSort(this, TSortStage::ssBeforeSort);
    struct TAfter {
        TKovBaseShellListView* v;
        ~TAfter()
        {
            if (v->OnSort)
                v->OnSort(v, TSortStage::ssAfterSort);
        }
    } after{this};
    if (SortColumn() == -1 || !fCustomCompareFunc || fItems.size() < 2)
        return;
    TColumnsWaitCursor wait;
    // One total comparison under a stable sort; the rows keep their
    // selection and focus through the move.
    std::vector<std::pair<TKovCheckableListItem*, int>> order;
    order.reserve(fItems.size());
    for (size_t i = 0; i < fItems.size(); ++i)
        order.emplace_back(fItems[i].get(), int(i));
    std::stable_sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
        return fCustomCompareFunc(a.first, b.first) < 0;
    });
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i].second != int(i);
    if (!moved)
        return;
    const bool signal = fItemsUpdate == 0;
    if (signal)
        fModel->beginLayout();
    QList<int> newRowOfOldRow(int(order.size()));
    std::vector<std::unique_ptr<TKovCheckableListItem>> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newRowOfOldRow[order[i].second] = int(i);
        sorted[i] = std::move(fItems[size_t(order[i].second)]);
    }
    fItems = std::move(sorted);
    if (signal)
        fModel->endLayout(newRowOfOldRow);
}

void TKovBaseShellListView::UpdateSortArrows()
{
    for (int i = 0; i < fColumns->Count(); ++i)
        SetHeaderSortArrow(i, fReverseOrder);
    if (fColumns->Count() == 0 || SortColumn() < 0)
        fDetailsView->header()->setSortIndicatorShown(false);
}

void TKovBaseShellListView::SetHeaderSortArrow(int columnIndex, bool reverse)
{
    if (columnIndex != SortColumn())
        return;
    QHeaderView* header = fDetailsView->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(columnIndex, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
}
