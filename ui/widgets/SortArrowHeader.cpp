/*
 * Replaces a tree view's header with one that sets the sort arrow from the sort order, after Qt
 * has filled in the style option.
 */
#include "SortArrowHeader.h"

#include <QStyleOptionHeader>
#include <QTreeView>

TSortArrowHeader::TSortArrowHeader(Qt::Orientation pOrientation, QWidget* pParent)
    : QHeaderView(pOrientation, pParent)
{
}

void TSortArrowHeader::Install(QTreeView* pView)
{
    const QHeaderView* old = pView->header();
    auto* header = new TSortArrowHeader(old->orientation(), pView);
    header->setSectionsMovable(old->sectionsMovable());
    header->setSectionsClickable(old->sectionsClickable());
    header->setStretchLastSection(old->stretchLastSection());
    header->setDefaultAlignment(old->defaultAlignment());
    header->setSortIndicatorShown(old->isSortIndicatorShown());
    // QTreeView deletes the header it owned here, so the settings must have been read from the old
    // one before this call.
    pView->setHeader(header);
}

void TSortArrowHeader::initStyleOptionForIndex(QStyleOptionHeader* pOption, int pLogicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(pOption, pLogicalIndex);
    // Sections without a sort arrow are left that way.
    if (pOption->sortIndicator == QStyleOptionHeader::None)
        return;
    pOption->sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                         : QStyleOptionHeader::SortDown;
}
