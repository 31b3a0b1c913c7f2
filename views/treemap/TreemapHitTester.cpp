#include "TreemapHitTester.h"

TTreemapHitTester::TTreemapHitTester(const TTreemapDataSource& pSource, const TTreemapSettings& pSettings, int pDpi,
                                     int pCollapse)
    : fSource(pSource), fSettings(pSettings), fMetrics(pSettings, pDpi), fCollapse(pCollapse)
{
}

QString TTreemapHitTester::Extend(const QString& pPath, const QString& pCaption)
{
    return pPath.endsWith(u'/') ? pPath + pCaption : pPath + u'/' + pCaption;
}

THintData TTreemapHitTester::Run(QPoint pPoint, const QRect& pRect, const QRect& pVisible)
{
    fPoint = pPoint;
    fVisible = pVisible;
    fResult = THintData();
    const TTreemapItem root = fSource.Root();
    if (!RectHolds(pRect, pPoint))
        return fResult;
    // On the root but in none of its children: the root itself.
    fResult.TreemapItem.ID = root.ID;
    fResult.TreemapItem.Caption = root.Caption;
    fResult.TreemapItem.Color = root.Color;
    fResult.HintPath = root.Caption;
    fResult.HierarchyRects = {pRect};
    const QRect children = fMetrics.ChildrenRect(pRect, true);
    if (!RectHolds(children, pPoint) || !fMetrics.HoldsChildren(children))
        return fResult;
    const int count = fSource.ChildCount(root.ID);
    if (count > 0)
        TestLevel(root, count, children, 1, TTrail{root.Caption, {pRect}});
    return fResult;
}

void TTreemapHitTester::TestLevel(const TTreemapItem& pParent, int pCount, const QRect& pChildrenRect, int pLevel,
                                  const TTrail& pTrail)
{
    TSortArray level = fSource.Level(pParent.ID, pCount, pLevel);
    if (!LayoutRows(level, pChildrenRect, fCollapse, pParent.Value, fMetrics.Dpi()))
        return;
    // Where sizes fall, the first child too small for children ends descent
    // for the rest of the level.
    int descentEnd = int(level.size());
    QList<QRect> rects(level.size()), childRects(level.size());
    for (int i = 0; i < level.size(); ++i) {
        rects[i] = ElementRect(level[i], fCollapse);
        // Children are placed from the rectangle painting descends from (the
        // item's own, not reaching over its neighbour), so that a hit names
        // what is drawn.
        childRects[i] = fMetrics.ChildrenRect(ElementRect(level[i], 0), false);
        if (fSettings.DataSortedBySize && descentEnd == level.size() &&
            fMetrics.AreaMeasure(childRects[i]) <= fMetrics.MinimumSize())
            descentEnd = i;
    }
    // Whether the child at i shows children under the point; asks the source
    // only for the one or two children whose inner area holds the point.
    QList<int> counts(level.size(), -1);
    const auto childrenUnderPoint = [&](int i) {
        if (!RectHolds(childRects[i], fPoint) || i >= descentEnd || level[i].Data.Value <= 0 ||
            !fMetrics.HoldsChildren(childRects[i]))
            return false;
        if (counts[i] < 0)
            counts[i] = fSource.ChildCount(level[i].Data.ID);
        return counts[i] > 0;
    };
    // Neighbours share the collapse pixel, and the later one is painted over
    // the earlier; an item too small to be drawn leaves its pixels to the
    // neighbour that is, or else to its container's background.
    int drawnHit = -1, anyHit = -1;
    for (int i = 0; i < level.size(); ++i) {
        if (RectIsEmpty(rects[i]) || !RectsIntersect(rects[i], fVisible) || !RectHolds(rects[i], fPoint) ||
            childrenUnderPoint(i))
            continue;
        anyHit = i;
        if (Drawn(level[i].Data, rects[i]))
            drawnHit = i;
    }
    if (const int hit = drawnHit >= 0 ? drawnHit : anyHit; hit >= 0)
        Record(level[hit], rects[hit], pParent, pLevel, pTrail);
    for (int i = 0; i < level.size(); ++i) {
        if (RectIsEmpty(rects[i]) || !RectsIntersect(rects[i], fVisible) || !childrenUnderPoint(i))
            continue;
        const TSortArrayElement& e = level[i];
        TTrail trail{Extend(pTrail.Path, e.Data.Caption), pTrail.Rects};
        trail.Rects.append(rects[i]);
        TestLevel(e.Data, counts[i], childRects[i], pLevel + 1, trail);
    }
}

bool TTreemapHitTester::Drawn(const TTreemapItem& pItem, const QRect& pRect) const
{
    const bool shown = fSettings.ShowLeafs || pItem.HasChildren;
    return shown && pItem.Value > 0 &&
           fMetrics.AreaMeasure(InsetRect(pRect, fMetrics.FaceInset())) > fMetrics.MinimumSize() &&
           fMetrics.EdgesLongEnough(pRect);
}

void TTreemapHitTester::Record(const TSortArrayElement& pElement, const QRect& pRect, const TTreemapItem& pParent,
                               int pLevel, const TTrail& pTrail)
{
    // The deepest hit wins; of two at one level (borders overlap by the
    // collapse offset) the later.
    if (pLevel < fResult.Layer)
        return;
    THintData hit;
    hit.Layer = pLevel;
    const TTreemapItem& item = pElement.Data;
    if (Drawn(item, pRect)) {
        hit.TreemapItem.Value = item.Value;
        hit.TreemapItem.Caption = item.Caption;
        hit.TreemapItem.ID = item.ID;
        hit.TreemapItem.Color = item.Color;
        hit.ParentID = pParent.ID;
        hit.Index = pElement.TreemapItemIndex;
        hit.HintPath = Extend(pTrail.Path, item.Caption);
        hit.HierarchyRects = pTrail.Rects;
        hit.HierarchyRects.append(pRect);
    } else {
        // Too small to draw, or a hidden leaf: the container it lies in.
        hit.TreemapItem.Value = fSettings.IsCushion() ? 0 : pParent.Value;
        hit.TreemapItem.Caption = pParent.Caption;
        hit.TreemapItem.ID = pParent.ID;
        hit.TreemapItem.Color = pParent.Color;
        hit.ParentID = pParent.ID;
        hit.Index = -1;
        hit.HintPath = pTrail.Path;
        hit.HierarchyRects = pTrail.Rects;
    }
    fResult = hit;
}
