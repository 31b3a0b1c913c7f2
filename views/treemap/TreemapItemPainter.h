#pragma once

#include "TreemapPaintWalk.h"

#include <QImage>

class QPainter;

// The vertical logical DPI of the canvas's device, by which a drawing scales.
int CanvasDpi(const QPainter& pCanvas);

// Paints the steps of a treemap's display list, and the legend's boxes, on
// one canvas: faces, borders and patterns, shaded cushions (shaded
// beforehand), captions with their pictures and shadows, rest boxes.
class TTreemapItemPainter {
public:
    TTreemapItemPainter(QPainter& pCanvas, TCustomTreemapChart* pSender, const TTreemapSettings& pSettings,
                        const TTreemapEvents& pEvents);

    // pShaded is the cushion's picture for dkCushion, unused otherwise.
    void Paint(const TTreemapDrawOp& pOp, const QImage& pShaded);
    // A flat face (or container background) with its border, whatever its size.
    void PaintFlat(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect,
                   const QString& pRestText = QString());
    // The caption of an item and, when asked and there is room, its picture.
    void DrawCaption(const QRect& pRect, const TTreemapItem& pItem, bool pWithImage);

private:
    void DrawRestText(const QRect& pRect, const TTreemapItem& pItem, const QString& pText);
    // White on dark colours and on every cushion, black otherwise; light
    // text gets a dark shadow first.
    void DrawText(const QRect& pRect, const QString& pText, TColor pItemColor, int pFlags);
    void DrawRaisedEdge(const QRect& pRect);
    bool OnPrinter() const;

    QPainter& fCanvas;
    TCustomTreemapChart* fSender;
    const TTreemapSettings& fSettings;
    const TTreemapEvents& fEvents;
    TTreemapMetrics fMetrics;
};
