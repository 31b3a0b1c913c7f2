/*
 * Builds a tree of bold group rows with the visible menu entries beneath them and turns a selected
 * row into a page of the page control. Update makes the rows from the public group and entry
 * lists, so changes to those lists show only after it has run. fRows holds the entry rows in
 * visible order, which lets a row position find its entry through GetVisibleItem. fUpdating
 * silences RowSelected while the code itself changes rows or selection.
 */
#include "ListViewNavigation.h"

#include "Exceptions.h"
#include "PageControl.h"

#include <QHeaderView>

TListViewNavigation::TListViewNavigation(QWidget* pParent) : QTreeWidget(pParent)
{
    setObjectName(QStringLiteral("ListViewNavigation"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(8);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TListViewNavigation::RowSelected);
}

void TListViewNavigation::SetImages(const QList<QIcon>& pImages)
{
    fImages = pImages;
    Update();
}

void TListViewNavigation::Update()
{
    fUpdating = true;
    clear();
    // clear() deletes the rows, so the pointers kept here have to go with them.
    fRows.clear();
    QHash<int, QTreeWidgetItem*> groups;
    for (const TMenuGroup& g : MenuGroups) {
        auto* row = new QTreeWidgetItem(this, {g.Caption});
        // Without the selectable flag a heading cannot be chosen by the user.
        row->setFlags(Qt::ItemIsEnabled);
        QFont f = font();
        f.setBold(true);
        row->setFont(0, f);
        row->setSizeHint(0, QSize(0, fontMetrics().height() + 10));
        groups.insert(g.GroupIndex, row);
    }
    for (const TMenuItem& m : MenuItems) {
        if (!m.Visible)
            continue;
        // An entry whose GroupIndex matches no group gets nullptr here and becomes a top-level
        // row.
        QTreeWidgetItem* group = groups.value(m.GroupIndex);
        auto* row = group ? new QTreeWidgetItem(group, {m.Caption()}) : new QTreeWidgetItem(this, {m.Caption()});
        if (m.ImageIndex >= 0 && m.ImageIndex < fImages.size())
            row->setIcon(0, fImages[m.ImageIndex]);
        row->setSizeHint(0, QSize(0, fontMetrics().height() + 8));
        fRows.append(row);
    }
    expandAll();
    fUpdating = false;
}

void TListViewNavigation::AddMissingPages()
{
    if (!fPageControl)
        return;
    for (int i = 0; i < fPageControl->count(); ++i) {
        QWidget* page = fPageControl->widget(i);
        // The check also sees entries added earlier in this loop, so of two pages with one name
        // only the first gets an entry.
        if (ContainsFocusControl(page->objectName()))
            continue;
        TMenuItem item;
        item.SetCaption(fPageControl->tabText(i));
        item.FocusControlName = page->objectName();
        item.ImageIndex = fPageControl->PageImageIndex(i);
        MenuItems.append(item);
    }
    Update();
}

const TMenuItem* TListViewNavigation::GetVisibleItem(int pIndex) const
{
    // Counts visible entries only: with visible, hidden, visible, index 1 gives the third entry.
    // The pointer leads into MenuItems and holds only until that list changes.
    int n = 0;
    for (const TMenuItem& m : MenuItems)
        if (m.Visible && n++ == pIndex)
            return &m;
    return nullptr;
}

int TListViewNavigation::FindItem(const QWidget* pPage) const
{
    for (int i = 0; i < MenuItems.size(); ++i)
        if (pPage && MenuItems[i].FocusControlName == pPage->objectName())
            return i;
    return -1;
}

bool TListViewNavigation::ContainsFocusControl(const QString& pName) const
{
    for (const TMenuItem& m : MenuItems)
        if (m.FocusControlName == pName)
            return true;
    return false;
}

void TListViewNavigation::ShowPage(const QString& pPageName)
{
    if (!fPageControl)
        return;
    for (int i = 0; i < fPageControl->count(); ++i)
        if (fPageControl->widget(i)->objectName() == pPageName)
            fPageControl->SetActivePageIndex(i);
}

void TListViewNavigation::RowSelected()
{
    if (fUpdating)
        return;
    const auto selected = selectedItems();
    if (selected.isEmpty())
        return;
    const int position = int(fRows.indexOf(selected.first()));
    const TMenuItem* item = GetVisibleItem(position);
    if (!item)
        return;
    fSelectedItemIndex = position;
    // The callback must leave MenuItems unchanged, as item points into it and is read again below.
    if (OnSelectMenuItem)
        OnSelectMenuItem(this, *item, true);
    ShowPage(item->FocusControlName);
}

void TListViewNavigation::SetSelectedItemIndex(int pValue)
{
    if (pValue >= MenuItems.size())
        throw EInvalidArgumentValue(
            QStringLiteral("Not a valid item index. Ensure the specified item exists and is visible."));
    fSelectedItemIndex = pValue;
    // Hidden entries have no row: with the second of three hidden, index 2 becomes row 1.
    int position = 0;
    for (int i = 0; i < pValue && i < MenuItems.size(); ++i)
        if (MenuItems[i].Visible)
            ++position;
    if (position < fRows.size()) {
        QTreeWidgetItem* row = fRows[position];
        // Keeps RowSelected quiet, so OnSelectMenuItem is not called and the page is shown
        // directly below.
        fUpdating = true;
        setCurrentItem(row);
        fUpdating = false;
        scrollToItem(row);
        if (const TMenuItem* item = GetVisibleItem(position))
            ShowPage(item->FocusControlName);
    }
}
