#pragma once

#include "TreemapSettings.h"
#include "TreemapTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

class QPainter;
class TCustomTreemapChart;
struct TTreemapDrawOp;

// One drawing or hit test of a treemap: made for the occasion from the
// control's settings and events, it asks the data source on the calling
// thread (tree nodes live on the main thread) and keeps nothing of the
// layout afterwards.
//
// Rectangles are in the chart's virtual coordinates (the zoomed area);
// pVisible is the part of it that lands on the canvas, and items outside it
// are neither painted nor hit. pCollapse is the pixel by which children
// overlap their left and top neighbour (TTreemapSettings::CollapseOffset).
//
// A missing OnGetChildCount or OnGetChildData raises EInvalidOperation.
class TTreemapRenderer {
public:
    TTreemapRenderer(TCustomTreemapChart* pSender, const TTreemapSettings& pSettings,
                     const TTreemapEvents& pEvents);
    ~TTreemapRenderer();
    TTreemapRenderer(const TTreemapRenderer&) = delete;
    TTreemapRenderer& operator=(const TTreemapRenderer&) = delete;

    // Cushions are shaded on the thread pool unless this is switched off;
    // the pixels are the same either way.
    void SetParallel(bool pParallel) { fParallel = pParallel; }

    // Paints the tree into pRect; the DPI is the canvas device's. Returns the
    // deepest level drawn.
    int DrawChart(QPainter& pCanvas, const QRect& pRect, const QRect& pVisible, int pCollapse);
    // The level boxes 0 .. pDeepestLayer (at most sixteen) in a white frame.
    void DrawLegend(QPainter& pCanvas, const QRect& pLegendRect, int pDeepestLayer);

    // The item under a point; TreemapItem.ID is TreemapNoItem where there is
    // none. The hint text is the control's to build.
    THintData HitTest(QPoint pPoint, const QRect& pRect, const QRect& pVisible, int pDpi, int pCollapse);
    // The level of the item under the point, 0 for the root.
    int LayerAt(QPoint pPoint, const QRect& pRect, const QRect& pVisible, int pDpi, int pCollapse);

    // The picture dragged with an item: the hit item and its children, at
    // most 200 pixels on the longer side. Null when the hit has no rectangle.
    QImage DragImage(const THintData& pHit, int pDpi);

private:
    void PaintList(QPainter& pCanvas, const std::vector<TTreemapDrawOp>& pList);

    TCustomTreemapChart* fSender;
    const TTreemapSettings& fSettings;
    const TTreemapEvents& fEvents;
    bool fParallel = true;
};
