#pragma once

#include "TreemapDataSource.h"
#include "TreemapLayout.h"

// Finds the item under a point by the same layout as painting. It lays out
// only the levels on the way to the point: a level is entered only through
// the child whose children rectangle holds the point, which gives the same
// result as testing the whole tree at a fraction of the cost (hover asks on
// every move).
class TTreemapHitTester {
public:
    TTreemapHitTester(const TTreemapDataSource& pSource, const TTreemapSettings& pSettings, int pDpi,
                      int pCollapse);

    // pRect is the chart's virtual area, pVisible the part of it on screen.
    THintData Run(QPoint pPoint, const QRect& pRect, const QRect& pVisible);

private:
    // The captions and rectangles from the root down to a container.
    struct TTrail {
        QString Path;
        THierarchyRects Rects;
    };
    void TestLevel(const TTreemapItem& pParent, int pCount, const QRect& pChildrenRect, int pLevel,
                   const TTrail& pTrail);
    void Record(const TSortArrayElement& pElement, const QRect& pRect, const TTreemapItem& pParent, int pLevel,
                const TTrail& pTrail);
    // Large enough to be drawn, and shown: a hit on anything else names its
    // container.
    bool Drawn(const TTreemapItem& pItem, const QRect& pRect) const;
    static QString Extend(const QString& pPath, const QString& pCaption);

    const TTreemapDataSource& fSource;
    const TTreemapSettings& fSettings;
    TTreemapMetrics fMetrics;
    int fCollapse;
    QPoint fPoint;
    QRect fVisible;
    THintData fResult;
};
