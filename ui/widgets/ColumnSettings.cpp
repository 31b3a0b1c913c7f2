/*
 * Carries column settings between a column set and the widgets that show or edit them. A column
 * has a TColumnInfo per medium with its order, width and visibility; the Apply and AssignTo
 * functions copy it into a widget, and the Extract functions write the widget's state back into it
 * and then call InvalidateColumnOrder on the set. List views and trees work on the current medium,
 * while the choice lists are told theirs. List entries carry their view type under ViewTypeRole,
 * which is how a row finds its column again after the user has reordered the list.
 */
#include "ColumnSettings.h"

#include "DiskSpaceGlobalOptions.h"
#include "VirtualTree.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>

namespace {

// Gives the horizontal part only; the list view adds vertical centring itself, the tree model
// stores the value as it is.
Qt::Alignment alignmentOf(const TColumn& pColumn)
{
    switch (pColumn.Alignment()) {
    case TColumnAlignment::taRightJustify:
        return Qt::AlignRight;
    case TColumnAlignment::taCenter:
        return Qt::AlignHCenter;
    case TColumnAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

// The header of a column; one that relates to another value names it.
QString headerOf(const TViewTypeColumns& pColumns, const TColumn& pColumn)
{
    QString header = pColumn.Header();
    if (!pColumns.ViewTypesWithRelatedValue.Contains(pColumn.ViewType()))
        return header;
    // A header H whose related type has the caption C becomes "H (C)". The suffix is complete
    // before it is appended, so an exception leaves the header as it was; without an options
    // instance it stays plain too.
    try {
        if (const TKOVDiskSpaceGlobalOptions* options = TKOVDiskSpaceGlobalOptions::Instance())
            header += QStringLiteral(" (") + ViewTypeCaption(options->fDefaultPercentViewType, false) + u')';
    } catch (const EInvalidOperation&) {
        // options of another program: the plain header
    }
    return header;
}

// The columns ordered by their order on the medium (all of them).
QList<TColumn*> byOrder(TViewTypeColumns& pColumns, TMediaType pMedium)
{
    // Sorts a copy of the pointers, so the set's own sequence is untouched. The sort is stable:
    // columns A, B, C with orders 2, 0, 2 come out as B, A, C.
    QList<TColumn*> all = pColumns.AllColumns();
    std::stable_sort(all.begin(), all.end(), [pMedium](TColumn* a, TColumn* b) {
        return a->Media().GetItem(pMedium).Order < b->Media().GetItem(pMedium).Order;
    });
    return all;
}

// The XML export writes these columns itself, or not at all.
const TViewTypes& xmlHidden()
{
    static const TViewTypes set{vt_FileType, vt_Extension, vt_Version,      vt_Hardlinks,
                                vt_ADS,      vt_MD5,       vt_OfficeAuthor, vt_OfficeLastSaveDate,
                                vt_SHA256};
    return set;
}

// The choice list shows these ticked and disabled for the XML medium, whatever their stored
// visibility.
const TViewTypes& xmlFixed()
{
    static const TViewTypes set{vt_Name, vt_Size, vt_Alloc, vt_Files, vt_Folders, vt_LastChange};
    return set;
}

} // namespace

void TColumnSettings::ApplyColumnSettings(TViewTypeColumns& pColumns, QTreeWidget* pListView)
{
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    pListView->setUpdatesEnabled(false);
    const int count = pColumns.GetColumnCount(medium);
    pListView->setColumnCount(count);
    QTreeWidgetItem* header = pListView->headerItem();
    for (int i = 0; i < count; ++i) {
        // Place i counts the medium's shown columns, so widget column i and this lookup stay in
        // step; ExtractColumnSettings reads the widths back by the same numbering.
        TColumn& column = pColumns.Column(pColumns.GetColumnPosition(medium, i));
        header->setText(i, headerOf(pColumns, column));
        header->setTextAlignment(i, alignmentOf(column) | Qt::AlignVCenter);
        header->setData(i, ViewTypeRole, int(column.ViewType()));
        pListView->setColumnWidth(i, column.Media().GetItem(medium).Width);
    }
    pListView->setUpdatesEnabled(true);
}

void TColumnSettings::ApplyColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree,
                                          bool pAdjustHeaderWidth)
{
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    TVirtualTreeModel* model = pTree->Model();
    QHeaderView* header = pTree->header();
    // Saved before the columns are touched and set again at the end, so that relabelling and
    // moving sections leaves the sort indicator alone.
    const int sortColumn = header->sortIndicatorSection();
    const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
    const int count = pColumns.Count();
    model->EnsureColumnCount(count);
    // The set's column of order i is shown by the tree's column for it (the
    // one at order i unless the tree keeps its own); its place in the header
    // is that order.
    for (int i = 0; i < count; ++i) {
        // Places are filled from the left, so a later move does not disturb the ones already set.
        // With sections A, B, C and orders C 0, A 1, B 2, moving C to the front gives C, A, B, and
        // the other two are already in place.
        const TViewType vt = pColumns.GetViewTypeByColumnIndex(i);
        if (!pColumns.Contains(vt))
            continue;
        TColumn& column = pColumns.Column(vt);
        const TColumnInfo& info = column.Media().GetItem(medium);
        const int logical = pTree->ColumnOfSetEntry(int(vt), i);
        if (logical < 0 || logical >= header->count())
            continue;
        model->Columns[logical] = headerOf(pColumns, column);
        model->ColumnHints[logical] = column.Hint();
        model->ColumnAlignments[logical] = alignmentOf(column);
        const int visual = header->visualIndex(logical);
        // An order past the last section is skipped, and the section stays where it is.
        if (visual != info.Order && info.Order < header->count())
            header->moveSection(visual, info.Order);
        // A stored width of 0 or less leaves the section at its present size.
        if (pAdjustHeaderWidth && info.Width > 0)
            header->resizeSection(logical, info.Width);
        header->setSectionHidden(logical, !info.Visible);
    }
    model->HeaderChanged();
    // A sort column past the end falls back to the last section: 7 with five sections becomes 4.
    // The value -1, for no sort column, passes unchanged.
    header->setSortIndicator(std::clamp(sortColumn, -1, header->count() - 1), sortOrder);
}

void TColumnSettings::ApplyColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree)
{
    ApplyColumnSettings(pColumns, pTree, true);
    pTree->SortTree();
}

void TColumnSettings::ApplyColumnSettings(TViewTypeColumns& pColumns, QListWidget* pCheckList,
                                          TMediaType pMedium)
{
    pCheckList->clear();
    for (TColumn* column : byOrder(pColumns, pMedium)) {
        auto* item = new QListWidgetItem(column->Header(), pCheckList);
        // The row's text is for display; the view type stored here is what ExtractColumnSettings
        // goes by when it reads the list back.
        item->setData(ViewTypeRole, int(column->ViewType()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(column->Media().GetItem(pMedium).Visible ? Qt::Checked : Qt::Unchecked);
    }
}

void TColumnSettings::ExtractColumnSettings(TViewTypeColumns& pColumns, QTreeWidget* pListView)
{
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    // The widget may hold fewer columns than the set shows by now. With six in the set and four in
    // the widget, four widths are read and the other two stay.
    const int count = std::min(pColumns.GetColumnCount(medium), pListView->columnCount());
    for (int i = 0; i < count; ++i)
        pColumns.GetColumnInfo(medium, i).Width = pListView->columnWidth(i);
    pColumns.InvalidateColumnOrder();
}

void TColumnSettings::ExtractColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree)
{
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    QHeaderView* header = pTree->header();
    // Every column reads the tree column at its order: width, place and
    // visibility (the place is the new order).
    QList<QPair<TColumn*, int>> read;
    for (TColumn* column : pColumns.AllColumns()) {
        // The lookup needs the old order, so the sections are collected here before the loop below
        // stores the new orders.
        const int logical =
            pTree->ColumnOfSetEntry(int(column->ViewType()), column->Media().GetItem(medium).Order);
        if (logical < 0 || logical >= header->count())
            continue;
        read.append({column, logical});
    }
    for (const auto& [column, logical] : read) {
        TColumnInfo& info = column->Media().GetItem(medium);
        // A hidden section reports size 0. Skipping it keeps the last width for when the column is
        // shown again.
        if (!header->isSectionHidden(logical))
            info.Width = header->sectionSize(logical);
        info.Order = header->visualIndex(logical);
        info.Visible = !header->isSectionHidden(logical);
    }
    pColumns.InvalidateColumnOrder();
    // In a tree that finds its columns by order, the new orders change which section belongs to
    // which column: one dragged from place 1 to place 3 is looked up as section 3 from now on.
    // Captions, widths and places are therefore laid out again.
    ApplyColumnSettings(pColumns, pTree, true);
}

void TColumnSettings::ExtractColumnSettings(TViewTypeColumns& pColumns, QListWidget* pCheckList,
                                            TMediaType pMedium)
{
    for (int i = 0; i < pCheckList->count(); ++i) {
        const QListWidgetItem* item = pCheckList->item(i);
        const TViewType vt = TViewType(item->data(ViewTypeRole).toInt());
        // A row whose type the set lacks is passed over but still uses up its number: rows A,
        // unknown, B give A the order 0 and B the order 2.
        if (!pColumns.Contains(vt))
            continue;
        TColumnInfo& info = pColumns.Column(vt).Media().GetItem(pMedium);
        info.Visible = item->checkState() == Qt::Checked;
        info.Order = i;
    }
    pColumns.InvalidateColumnOrder();
}

void TColumnSettings::AssignTo(TViewTypeColumns& pColumns, QTreeWidget* pListView, TMediaType pMedium)
{
    pListView->clear();
    const bool enabled = pListView->isEnabled();
    for (TColumn* column : byOrder(pColumns, pMedium)) {
        const TViewType vt = column->ViewType();
        if (pMedium == cmXML && xmlHidden().Contains(vt))
            continue;
        const bool visible = column->Media().GetItem(pMedium).Visible;
        // The image encodes two facts: 2 and 3 are visible and hidden in an enabled list, 4 and 1
        // the same in a disabled one. Flags and tick below are derived from it.
        int image = enabled ? (visible ? 2 : 3) : (visible ? 4 : 1);
        if (pMedium == cmXML && xmlFixed().Contains(vt))
            image = 4;
        auto* item = new QTreeWidgetItem(pListView, QStringList{ViewTypeCaption(vt, true)});
        item->setData(0, ViewTypeRole, int(vt));
        item->setData(0, StateImageRole, image);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (image == 4 || image == 1)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        // The tick follows the image rather than the visibility, so that fixed XML columns come
        // out ticked: vt_Size stored as hidden starts with 3 in an enabled list, is changed to 4,
        // and is shown ticked and disabled.
        item->setCheckState(0, image == 2 || image == 4 ? Qt::Checked : Qt::Unchecked);
    }
}

void TColumnSettings::AssignTo(TViewTypeColumns& pColumns, QListWidget* pCheckList, TMediaType pMedium)
{
    // Reuses the plain fill, then replaces the column headers with the long captions. Unlike the
    // tree version, this one leaves nothing out for the XML medium.
    ApplyColumnSettings(pColumns, pCheckList, pMedium);
    for (int i = 0; i < pCheckList->count(); ++i)
        pCheckList->item(i)->setText(
            ViewTypeCaption(TViewType(pCheckList->item(i)->data(ViewTypeRole).toInt()), true));
}

void TColumnSettings::UseScreenPixelsPerInch()
{
    // Stores a function rather than a number, so the screen is read when the value is asked for.
    // Adding 0.5 rounds to the nearest whole number, 119.6 giving 120; without a screen the result
    // is 96.
    TColumns::PixelsPerInch = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? int(screen->logicalDotsPerInch() + 0.5) : 96;
    };
}
