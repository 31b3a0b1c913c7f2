/*
 * Turns the tree into a flat list of drawing steps, so that fetching and layout are finished
 * before a pixel is painted. Chart and Item reset the shared state, enter the top item and hand
 * over to Level, which lays out one set of siblings, lists them and then calls itself for their
 * children. Parents therefore precede their descendants in the list and are painted under them.
 * AddCushion and AddFace test the size before Push appends a step. The source and the settings are
 * held by reference and must outlive the walk.
 */
#include "TreemapPaintWalk.h"

TTreemapPaintWalk::TTreemapPaintWalk(const TTreemapDataSource& pSource, const TTreemapSettings& pSettings, int pDpi,
                                     int pCollapse)
    : fSource(pSource), fSettings(pSettings), fMetrics(pSettings, pDpi), fCollapse(pCollapse)
{
}

TTreemapDisplayList TTreemapPaintWalk::Chart(const QRect& pRect, const QRect& pVisible)
{
    fList.clear();
    fDeepest = 0;
    fVisible = pVisible;
    // Cleared before the root is added, because AddCushion starts from fSurface and a ridge left
    // by an earlier walk would add to the root's.
    fSurface = TCushionSurface();
    const TTreemapItem root = fSource.Root();
    if (fSettings.IsCushion())
        fSurface = AddCushion(root, pRect, 0, true);
    else
        AddFace(TTreemapDrawOp::dkFace, root, pRect, 0);
    const QRect children = fMetrics.ChildrenRect(pRect, true);
    if (fMetrics.HoldsChildren(children))
        if (const int count = fSource.ChildCount(root.ID); count > 0)
            Level(root, count, children, 1, true);
    return std::move(fList);
}

TTreemapDisplayList TTreemapPaintWalk::Item(const TTreemapItem& pItem, int pLevel, const QRect& pRect,
                                            bool pWithChildren)
{
    fList.clear();
    fDeepest = 0;
    fVisible = pRect;
    fSurface = TCushionSurface();
    if (fSettings.IsCushion()) {
        fSurface.AddRidge(pRect, CushionRidgeHeight(fSettings.CushionHeight, fSettings.CushionScale, pLevel));
        // Pushed without the size tests, so the item itself is listed however small it is, and it
        // does not count towards fDeepest.
        Push(TTreemapDrawOp::dkCushion, pItem, pRect, pLevel).Surface = fSurface;
    } else {
        Push(TTreemapDrawOp::dkCaption, pItem, pRect, pLevel);
    }
    if (pWithChildren) {
        const QRect children = fMetrics.ChildrenRect(pRect, true);
        if (fMetrics.HoldsChildren(children))
            if (const int count = fSource.ChildCount(pItem.ID); count > 0)
                Level(pItem, count, children, pLevel + 1, true);
    }
    return std::move(fList);
}

TCushionSurface TTreemapPaintWalk::AddCushion(const TTreemapItem& pItem, const QRect& pRect, int pLevel,
                                              bool pCaption)
{
    // A copy, so the new ridge stays with this item; Level drops the returned surface. An item of
    // level 3 thus has two ridges, the top item's and its own, none from the levels between. With
    // CushionHeight 50 and CushionScale 95 a ridge is 0.5 high at level 0 and 0.475 at level 1.
    TCushionSurface surface = fSurface;
    surface.AddRidge(pRect, CushionRidgeHeight(fSettings.CushionHeight, fSettings.CushionScale, pLevel));
    if (fMetrics.AreaMeasure(pRect) < fMetrics.MinimumSize() || !fMetrics.EdgesLongEnough(pRect))
        return surface;
    Painted(pLevel);
    TTreemapDrawOp& op = Push(TTreemapDrawOp::dkCushion, pItem, pRect, pLevel);
    op.Surface = surface;
    op.Caption = pCaption;
    return surface;
}

bool TTreemapPaintWalk::AddFace(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect,
                                int pLevel)
{
    // The measure is 0 once a side is 2 pixels or less, so even with MinimumSize 0 a face 6 pixels
    // wide with an inset of 2 is rejected.
    if (fMetrics.AreaMeasure(InsetRect(pRect, fMetrics.FaceInset())) <= fMetrics.MinimumSize())
        return false;
    Painted(pLevel);
    Push(pKind, pItem, pRect, pLevel);
    return true;
}

TTreemapDrawOp& TTreemapPaintWalk::Push(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect,
                                        int pLevel)
{
    TTreemapDrawOp op;
    op.Kind = pKind;
    op.Rect = pRect;
    op.Item = pItem;
    op.Level = pLevel;
    fList.push_back(std::move(op));
    // The reference holds only until the next Push, which may move the vector's elements.
    return fList.back();
}

void TTreemapPaintWalk::Level(const TTreemapItem& pParent, int pCount, const QRect& pChildrenRect, int pLevel,
                              bool pRoot)
{
    if (!fSettings.IsCushion()) {
        AddFace(TTreemapDrawOp::dkBackground, pParent, pChildrenRect, pLevel - 1);
    } else if (!pRoot) {
        // The root's children get no pattern in the cushion styles, which leaves the root's own
        // cushion visible between them.
        Push(TTreemapDrawOp::dkCushionBackground, pParent, pChildrenRect, pLevel - 1);
    }
    TSortArray level = fSource.Level(pParent.ID, pCount, pLevel);
    // The background is already listed by now, so a level whose values are all 0 still shows an
    // empty container.
    if (!LayoutRows(level, pChildrenRect, fCollapse, pParent.Value, fMetrics.Dpi()))
        return;
    const int count = int(level.size());
    QList<QRect> rects(count);
    QList<bool> drawable(count);
    for (int i = 0; i < count; ++i) {
        rects[i] = ElementRect(level[i], fCollapse);
        drawable[i] = fMetrics.LargeEnough(rects[i]) && level[i].Data.Value > 0;
    }

    // Hidden leaves give way to one box in the rectangle of the first of
    // them that could be drawn. When containers follow it, the box is drawn
    // only where it is the level's first item; when none follow, the smaller
    // leaves after it are left out.
    int restAt = -1;
    bool stopAtRest = false;
    QString restText;
    if (!fSettings.ShowLeafs) {
        qint64 leaves = 0;
        // The sum takes in every leaf of the level, also those too small to be drawn.
        for (const TSortArrayElement& e : level)
            if (!e.Data.HasChildren)
                leaves += e.Data.Value;
        int first = -1;
        for (int i = 0; i < count && first < 0; ++i)
            if (!level[i].Data.HasChildren && drawable[i])
                first = i;
        if (first >= 0) {
            bool containerAfter = false;
            for (int i = first + 1; i < count; ++i)
                containerAfter = containerAfter || level[i].Data.HasChildren;
            // Leaf 50, container 30, leaf 20: the box stands at index 0, reads 70 and the loop
            // goes on. Container 60, leaf 30, leaf 10: the box stands at index 1, reads 40 and
            // ends the loop. Container 50, leaf 30, container 20: no box.
            if (first == 0 || !containerAfter) {
                restAt = first;
                stopAtRest = !containerAfter;
            }
        }
        restText = fSettings.CaptionRest + u' ' + QString::number(leaves);
    }

    for (int i = 0; i < count; ++i) {
        const TTreemapItem& item = level[i].Data;
        if (!RectIsEmpty(rects[i]) && RectsIntersect(rects[i], fVisible)) {
            if (fSettings.IsCushion())
                AddCushion(item, rects[i], pLevel, i != restAt);
            if (drawable[i]) {
                const bool shown = fSettings.ShowLeafs || item.HasChildren;
                if (shown && !fSettings.IsCushion()) {
                    AddFace(TTreemapDrawOp::dkFace, item, rects[i], pLevel);
                } else if (i == restAt) {
                    if (AddFace(TTreemapDrawOp::dkRestBox, item, rects[i], pLevel))
                        fList.back().Text = restText;
                }
            }
        }
        // Outside the visibility test, so that the leaves after the box stay out even when the box
        // itself is off the canvas.
        if (i == restAt && stopAtRest)
            break;
    }

    // A second pass, so that all siblings are listed before anything inside them. It takes the
    // rectangles without the overlap, which keeps children off the border shared with a neighbour.
    for (int i = 0; i < count; ++i) {
        const TSortArrayElement& e = level[i];
        const QRect rect = ElementRect(e, 0);
        const QRect children = fMetrics.ChildrenRect(rect, false);
        if (fSettings.DataSortedBySize && fMetrics.AreaMeasure(children) <= fMetrics.MinimumSize())
            break;
        // Nothing inside an item off the canvas would be seen.
        if (e.Data.Value <= 0 || !fMetrics.HoldsChildren(children) || !RectsIntersect(rect, fVisible))
            continue;
        if (const int grandchildren = fSource.ChildCount(e.Data.ID); grandchildren > 0)
            Level(e.Data, grandchildren, children, pLevel + 1, false);
    }
}
