/*
 * Draws the chart, its legend and the drag image, and answers hit tests. Each chart, drag image or
 * hit test builds its own data source from the settings and events, so no layout is carried from
 * one call to the next. For the chart and the drag image a paint walk first lists the steps, then
 * PaintList shades the cushions and composes everything on the canvas. DrawLegend needs no data:
 * it takes the deepest level that DrawChart returned.
 */
#include "TreemapRenderer.h"

#include "TreemapDataSource.h"
#include "TreemapHitTester.h"
#include "TreemapItemPainter.h"
#include "TreemapPaintWalk.h"
#include "TreemapShading.h"

#include "ColorHelper.h" // RoundHalfEven
#include "GraphicsUtils.h" // ToQColor

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

namespace {

constexpr int DragImageSide = 200;

// The pixels of one cushion: they depend only on its own rectangle, surface
// and colour, so cushions may be shaded on any thread in any order.
QImage Shade(const TTreemapSettings& pSettings, const QRect& pRect, const TCushionSurface& pSurface, TColor pColor)
{
    if (pSettings.PaintAlgorithm == paCushionPhong) {
        QImage image = ShadePhong(pRect, pSurface, pColor, pSettings.Phong);
        // The image starts at 0,0 while the surface is evaluated in chart coordinates, hence
        // image.rect() here and pRect above.
        SmoothBox3x3(image, image.rect());
        return image;
    }
    return ShadeCushion(pRect, pSurface, pColor);
}

} // namespace

TTreemapRenderer::TTreemapRenderer(TCustomTreemapChart* pSender, const TTreemapSettings& pSettings,
                                   const TTreemapEvents& pEvents)
    : fSender(pSender), fSettings(pSettings), fEvents(pEvents)
{
}

TTreemapRenderer::~TTreemapRenderer() = default;

void TTreemapRenderer::PaintList(QPainter& pCanvas, const std::vector<TTreemapDrawOp>& pList)
{
    // Shade first, on the pool when there is more than one cushion, then
    // compose on the canvas in paint order: the same pixels as one thread.
    std::vector<QImage> shaded(pList.size());
    // One slot per step, sized up front: each shading task writes only its own element, so no lock
    // is needed. Steps that are not cushions keep a null image.
    std::vector<size_t> cushions;
    for (size_t i = 0; i < pList.size(); ++i)
        if (pList[i].Kind == TTreemapDrawOp::dkCushion && !RectIsEmpty(pList[i].Rect))
            cushions.push_back(i);
    const auto shade = [&](size_t i) {
        shaded[i] = Shade(fSettings, pList[i].Rect, pList[i].Surface, pList[i].Item.Color);
    };
    if (fParallel && cushions.size() > 1)
        QtConcurrent::blockingMap(cushions, shade);
    else
        std::for_each(cushions.begin(), cushions.end(), shade);

    TTreemapItemPainter painter(pCanvas, fSender, fSettings, fEvents);
    for (size_t i = 0; i < pList.size(); ++i)
        painter.Paint(pList[i], shaded[i]);
}

int TTreemapRenderer::DrawChart(QPainter& pCanvas, const QRect& pRect, const QRect& pVisible, int pCollapse)
{
    const TTreemapDataSource source(fSender, fSettings, fEvents);
    TTreemapPaintWalk walk(source, fSettings, CanvasDpi(pCanvas), pCollapse);
    // The source is queried before save(), so an exception raised there leaves the canvas state
    // balanced.
    const TTreemapDisplayList list = walk.Chart(pRect, pVisible);
    pCanvas.save();
    PaintList(pCanvas, list);
    pCanvas.restore();
    // Called after restore(), so that the handler gets the canvas with the caller's pen, brush and
    // clipping.
    if (fEvents.OnAfterDraw)
        fEvents.OnAfterDraw(fSender, pCanvas);
    return walk.DeepestLayer();
}

void TTreemapRenderer::DrawLegend(QPainter& pCanvas, const QRect& pLegendRect, int pDeepestLayer)
{
    if (RectIsEmpty(pLegendRect))
        return;
    pCanvas.save();
    const TTreemapMetrics metrics(fSettings, CanvasDpi(pCanvas));
    const int m = metrics.Scaled(5);
    pCanvas.fillRect(pLegendRect, Qt::white);
    pCanvas.setPen(QPen(Qt::black, 1));
    pCanvas.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height, so the size is
    // cut by 1 to keep the frame inside the rectangle.
    pCanvas.drawRect(pLegendRect.adjusted(0, 0, -1, -1));
    if (pLegendRect.height() > 2 * m) {
        // Sixteen boxes at most, sharing the width between them.
        const int boxes = std::clamp(pDeepestLayer + 1, 1, 16);
        // The margin is taken off the pitch and again off each box. With a width of 320, 4 boxes
        // and m = 5 the pitch is 75, and the boxes span 5 to 75, 80 to 150, 155 to 225 and 230 to
        // 300 from the left edge.
        const int w = RoundHalfEven(double(pLegendRect.width()) / boxes) - m;
        const int h = RoundHalfEven(double(pLegendRect.height()) - 2 * m);
        const int left = pLegendRect.x(), top = pLegendRect.y();
        TTreemapItemPainter painter(pCanvas, fSender, fSettings, fEvents);
        for (int i = 0; i < boxes; ++i) {
            TTreemapItem item;
            item.Caption = QCoreApplication::translate("TTreemapRenderer", " Level %1").arg(i);
            item.Color = fSettings.LevelColor(i);
            if (fSettings.IsCushion()) {
                const QRect box = RectFromEdges(left + m + i * w, top + m, left + i * w + w, top + h);
                if (RectIsEmpty(box))
                    continue;
                TTreemapDrawOp op;
                op.Kind = TTreemapDrawOp::dkCushion;
                op.Rect = box;
                op.Item = item;
                // Only the box's own ridge at the unscaled height, so every level's box is curved
                // alike and they differ by colour.
                op.Surface.AddRidge(box, fSettings.CushionHeight / 100.0);
                painter.Paint(op, Shade(fSettings, box, op.Surface, item.Color));
            } else {
                const QRect box = RectFromEdges(left + m + i * w, top + m, left + i * w + w, top + m + h);
                if (!RectIsEmpty(box))
                    painter.PaintFlat(TTreemapDrawOp::dkFace, item, box);
            }
        }
    }
    pCanvas.restore();
}

THintData TTreemapRenderer::HitTest(QPoint pPoint, const QRect& pRect, const QRect& pVisible, int pDpi,
                                    int pCollapse)
{
    const TTreemapDataSource source(fSender, fSettings, fEvents);
    // The rectangles, DPI and overlap must be those of the drawing, or the answer will not match
    // what is on the canvas.
    return TTreemapHitTester(source, fSettings, pDpi, pCollapse).Run(pPoint, pRect, pVisible);
}

int TTreemapRenderer::LayerAt(QPoint pPoint, const QRect& pRect, const QRect& pVisible, int pDpi, int pCollapse)
{
    return HitTest(pPoint, pRect, pVisible, pDpi, pCollapse).Layer;
}

QImage TTreemapRenderer::DragImage(const THintData& pHit, int pDpi)
{
    if (pHit.HierarchyRects.isEmpty())
        return QImage();
    const QRect itemRect = pHit.HierarchyRects.last();
    const int w = itemRect.width(), h = itemRect.height();
    if (w <= 0 || h <= 0)
        return QImage();
    QSize size(w, h);
    // The longer side becomes 200 and the other keeps the proportion: 400 x 100 gives 200 x 50.
    // Items under 200 on both sides keep their size.
    if (w >= DragImageSide || h >= DragImageSide) {
        if (w > h)
            size = QSize(DragImageSide, RoundHalfEven(DragImageSide / (double(w) / h)));
        else if (h > w)
            size = QSize(RoundHalfEven(DragImageSide * double(w) / h), DragImageSide);
        else
            size = QSize(DragImageSide, DragImageSide);
    }
    // A very flat item can round to nothing: 1000 x 2 gives a height of 0.4, rounded to 0, and is
    // raised to 1 here.
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    // Set before the painter opens, since a QPainter takes its font scale from the image's
    // resolution. 96 DPI gives 3780 dots per metre.
    const int dotsPerMeter = RoundHalfEven((pDpi > 0 ? pDpi : 96) / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);

    const TTreemapDataSource source(fSender, fSettings, fEvents);
    const TTreemapItem answer = source.ItemOf(pHit.ParentID, pHit.Layer);
    QPainter canvas(&image);
    // A new QImage holds undefined pixels, so the fill has to cover all of it. In the flat styles
    // the walk lists only the item's caption, and this fill and frame serve as its face.
    canvas.fillRect(image.rect(), ToQColor(answer.Color));
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(image.rect().adjusted(0, 0, -1, -1));
    TTreemapPaintWalk walk(source, fSettings, pDpi, fSettings.CollapseOffset());
    // The item drawn is the hit's own; the one fetched for ParentID gives the fill colour and, by
    // an ID above 0, decides whether children are listed.
    PaintList(canvas, walk.Item(pHit.TreemapItem, pHit.Layer, image.rect(), answer.ID > 0));
    return image;
}
