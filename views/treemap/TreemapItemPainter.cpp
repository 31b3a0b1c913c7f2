/*
 * Turns display list steps into QPainter calls, one step at a time. Paint picks the routine by the
 * step's kind, and for rest boxes by style too. PaintFlat works from the outside in, each fill
 * covering the middle of the one before, so the order of its fills makes the borders. Text ends in
 * DrawText, after DrawCaption or DrawRestText has measured it with the font the constructor set on
 * the canvas.
 */
#include "TreemapItemPainter.h"

#include "Exceptions.h"
#include "GraphicsUtils.h" // ToQColor

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace {

// The colour darkened by about 100 of 240 lightness steps: the ring round a
// borderless standard face.
TColor ShadowColor(TColor pColor)
{
    // The step works out to 106 on QColor's scale of 0 to 255: lightness 200 becomes 94, and 80
    // stops at 0, as setHsl rejects negative values.
    QColor c = ToQColor(pColor).toHsl();
    c.setHsl(c.hslHue(), c.hslSaturation(), std::max(0, c.lightness() - 100 * 255 / 240));
    return FromQColor(c.toRgb());
}

// A style from outside the enumeration (a stored setting, a cast) is an
// error of the caller, not something to guess a picture for.
void CheckPaintAlgorithm(TPaintAlgorithm pAlgorithm)
{
    switch (pAlgorithm) {
    case paStandard:
    case paCushion:
    case paBevelStyle:
    case paCushionPhong:
        return;
    }
    throw EInvalidArgumentValue("TCustomTreemapChart.SelectPaintAlgorithm: Unknown Paint Algorithm");
}

} // namespace

int CanvasDpi(const QPainter& pCanvas)
{
    return pCanvas.device() ? pCanvas.device()->logicalDpiY() : 96;
}

TTreemapItemPainter::TTreemapItemPainter(QPainter& pCanvas, TCustomTreemapChart* pSender,
                                         const TTreemapSettings& pSettings, const TTreemapEvents& pEvents)
    : fCanvas(pCanvas), fSender(pSender), fSettings(pSettings), fEvents(pEvents),
      fMetrics(pSettings, CanvasDpi(pCanvas))
{
    fCanvas.setFont(fSettings.Font);
}

bool TTreemapItemPainter::OnPrinter() const
{
    return fCanvas.device() && fCanvas.device()->devType() == QInternal::Printer;
}

void TTreemapItemPainter::Paint(const TTreemapDrawOp& pOp, const QImage& pShaded)
{
    CheckPaintAlgorithm(fSettings.PaintAlgorithm);
    switch (pOp.Kind) {
    case TTreemapDrawOp::dkFace:
    case TTreemapDrawOp::dkBackground:
        PaintFlat(pOp.Kind, pOp.Item, pOp.Rect);
        break;
    case TTreemapDrawOp::dkRestBox:
        // On a cushion no face is filled: picture and text go straight over what the canvas
        // already shows.
        if (fSettings.IsCushion())
            DrawRestText(pOp.Rect, pOp.Item, pOp.Text);
        else
            PaintFlat(pOp.Kind, pOp.Item, pOp.Rect, pOp.Text);
        break;
    case TTreemapDrawOp::dkCushion:
        // Drawn unscaled, so the picture must have been made in the size of pOp.Rect.
        fCanvas.drawImage(pOp.Rect.topLeft(), pShaded);
        if (pOp.Caption)
            DrawCaption(pOp.Rect, pOp.Item, false);
        break;
    case TTreemapDrawOp::dkCushionBackground:
        fCanvas.fillRect(pOp.Rect, ContainerPatternBrush(clBlack, pOp.Item.Color));
        break;
    case TTreemapDrawOp::dkCaption:
        DrawCaption(pOp.Rect, pOp.Item, true);
        break;
    }
}

void TTreemapItemPainter::PaintFlat(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect,
                                    const QString& pRestText)
{
    // Checked here too because PaintFlat can be called without Paint, and before the first fill,
    // so that an unknown style leaves the canvas untouched.
    CheckPaintAlgorithm(fSettings.PaintAlgorithm);
    fCanvas.fillRect(pRect, Qt::black);
    QRect r = InsetRect(pRect, fSettings.Border);
    const QRect afterBorder = r;
    const QColor color = ToQColor(pItem.Color);
    if (pKind == TTreemapDrawOp::dkBackground) {
        fCanvas.fillRect(r, ContainerPatternBrush(pItem.Color, clBlack));
    } else {
        QRect text = r;
        if (fSettings.PaintAlgorithm == paStandard) {
            // With Border 1 and BevelWidth 2, from the edge inward: 3 pixels black (the outer
            // bevel ring keeps the first fill), 2 white, then the face. Without a border that
            // outer ring takes the darkened item colour instead.
            if (fSettings.BevelWidth > 0) {
                if (fSettings.Border == 0)
                    fCanvas.fillRect(r, ToQColor(ShadowColor(pItem.Color)));
                r = InsetRect(r, fSettings.BevelWidth);
                fCanvas.fillRect(r, Qt::white);
                r = InsetRect(r, fSettings.BevelWidth);
            }
            fCanvas.fillRect(r, color);
            text = r;
        } else {
            // The gaps of a pattern brush are transparent, so the background colour goes under it
            // first; otherwise the black fill would show through.
            if (pItem.BrushStyle != Qt::SolidPattern)
                fCanvas.fillRect(r, ToQColor(pItem.BrushBkColor));
            fCanvas.fillRect(r, QBrush(color, pItem.BrushStyle));
            DrawRaisedEdge(r);
            text = InsetRect(r, 2 * fSettings.Border);
        }
        if (pKind == TTreemapDrawOp::dkRestBox)
            DrawRestText(text, pItem, pRestText);
        else
            DrawCaption(text, pItem, true);
    }
    // The handler gets the area inside the border, bevel included, and runs last, so that it can
    // draw over face and caption.
    if (fEvents.OnAfterDrawItem)
        fEvents.OnAfterDrawItem(fSender, fCanvas, afterBorder, pItem);
}

void TTreemapItemPainter::DrawRaisedEdge(const QRect& pRect)
{
    if (pRect.width() < 2 || pRect.height() < 2)
        return;
    // Outer ring light above and left, darkest below and right; the inner
    // ring white and grey.
    const auto ring = [this](const QRect& r, const QColor& pLight, const QColor& pDark) {
        // RectRight and RectBottom lie one past the last pixel. The dark sides are drawn second
        // and so own the top right and bottom left corners.
        const int right = RectRight(r) - 1, bottom = RectBottom(r) - 1;
        fCanvas.fillRect(QRect(r.x(), r.y(), r.width(), 1), pLight);
        fCanvas.fillRect(QRect(r.x(), r.y(), 1, r.height()), pLight);
        fCanvas.fillRect(QRect(r.x(), bottom, r.width(), 1), pDark);
        fCanvas.fillRect(QRect(right, r.y(), 1, r.height()), pDark);
    };
    ring(pRect, QColor(0xE3, 0xE3, 0xE3), QColor(0x40, 0x40, 0x40));
    // The inner ring starts one pixel in, so a side of 4 leaves it 2 pixels.
    if (pRect.width() >= 4 && pRect.height() >= 4)
        ring(InsetRect(pRect, 1), Qt::white, QColor(0xA0, 0xA0, 0xA0));
}

void TTreemapItemPainter::DrawCaption(const QRect& pRect, const TTreemapItem& pItem, bool pWithImage)
{
    const int pad = fMetrics.Scaled(1);
    int imgW = 0, imgH = 0;
    QPixmap picture;
    // The picture is a square of its scaled height; without room for it and the pad it is dropped
    // and takes no width. At 96 DPI a height of 16 gives side 17 and pad 1, so the rectangle must
    // be wider than 18 and at least 18 high.
    if (fSettings.Images && pWithImage && pItem.ID != TreemapNoItem) {
        const int side = fMetrics.Scaled(fSettings.Images->Height());
        if (pRect.width() > side + pad && pRect.height() >= side + pad) {
            // Without a handler the first picture is used; a negative answer means none.
            int index = 0;
            if (fEvents.OnGetImageIndex)
                fEvents.OnGetImageIndex(fSender, pItem, index);
            if (index >= 0) {
                imgW = imgH = side + pad;
                picture = fSettings.Images->Pixmap(index);
            }
        }
    }
    const bool printer = OnPrinter();
    // With an imgW of 18 and a pad of 1 the text starts 19 pixels in on screen. On a printer the
    // picture shrinks to 80 percent, 14 pixels, and the text starts at 15, where the picture ends.
    const int textLeft = printer ? pRect.x() + pad + RoundHalfEven(imgW * 0.8) : pRect.x() + imgW + pad;
    const QRect textRect = RectFromEdges(textLeft, pRect.y() + pad, RectRight(pRect), RectBottom(pRect));
    if (fSettings.ShowText && !pItem.Caption.isEmpty()) {
        const QFontMetrics metrics(fCanvas.font(), fCanvas.device());
        bool fits = metrics.height() < pRect.height();
        // Only tmDontShow gives up a caption that is too wide; tmShowPossible shortens it with an
        // ellipsis, and otherwise DrawText clips it.
        if (fSettings.TextMode == tmDontShow)
            fits = fits && metrics.horizontalAdvance(pItem.Caption) + imgW < pRect.width();
        if (fits) {
            const QString text = fSettings.TextMode == tmShowPossible
                                     ? metrics.elidedText(pItem.Caption, Qt::ElideRight, textRect.width())
                                     : pItem.Caption;
            DrawText(textRect, text, pItem.Color, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
        }
    }
    if (imgW > 0 && !picture.isNull()) {
        const int side = imgW - pad;
        if (printer) {
            // The picture is laid on the item's colour, so that its transparent pixels print in
            // that colour. The unnamed QPainter ends with its statement, before the pixmap is
            // drawn from.
            QPixmap filled(picture.size());
            filled.fill(ToQColor(pItem.Color));
            QPainter(&filled).drawPixmap(0, 0, picture);
            fCanvas.drawPixmap(QRect(pRect.x() + pad, pRect.y() + pad, RoundHalfEven(imgW * 0.8),
                                     RoundHalfEven(imgH * 0.8)),
                               filled);
        } else {
            fCanvas.drawPixmap(QRect(pRect.x() + pad, pRect.y() + pad, side, side), picture);
        }
    }
}

void TTreemapItemPainter::DrawRestText(const QRect& pRect, const TTreemapItem& pItem, const QString& pText)
{
    const int pad = fMetrics.Scaled(1);
    const QFontMetrics metrics(fCanvas.font(), fCanvas.device());
    int textLeft = pRect.x() + pad;
    bool fits = metrics.height() < pRect.height();
    // With a picture set, the text's width is not tested and a long text is clipped. A picture
    // that finds no room is left out, and the text then starts at the left pad.
    if (fSettings.ImageRest) {
        const int imgW = fMetrics.Scaled(fSettings.ImageRest->Height()) + pad;
        const int imgH = fMetrics.Scaled(fSettings.ImageRest->Height());
        const QPixmap picture = fSettings.ImageRest->Pixmap(0);
        if (pad + imgH < pRect.height() && imgW < pRect.width() && !picture.isNull()) {
            QPixmap filled(picture.size());
            filled.fill(ToQColor(pItem.Color));
            QPainter(&filled).drawPixmap(0, 0, picture);
            fCanvas.drawPixmap(RectFromEdges(pRect.x() + pad, pRect.y() + pad, pRect.x() + imgW,
                                             pRect.y() + pad + imgH),
                               filled);
            textLeft = pRect.x() + imgW + pad;
        }
    } else {
        fits = fits && metrics.horizontalAdvance(fSettings.CaptionRest) < pRect.width();
    }
    if (fits && fSettings.ShowText)
        DrawText(RectFromEdges(textLeft, pRect.y() + pad, RectRight(pRect), RectBottom(pRect)), pText, pItem.Color,
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
}

void TTreemapItemPainter::DrawText(const QRect& pRect, const QString& pText, TColor pItemColor, int pFlags)
{
    if (RectIsEmpty(pRect))
        return;
    const bool white = fSettings.IsCushion() || TColorHelper::IsDark(pItemColor);
    fCanvas.save();
    // Narrows any clip the caller has set, and keeps the shadow, whose rectangle is shifted, from
    // running past pRect. Save and restore bring back both clip and pen.
    fCanvas.setClipRect(pRect, Qt::IntersectClip);
    if (white) {
        const int offset = fMetrics.Scaled(1);
        fCanvas.setPen(Qt::black);
        fCanvas.drawText(pRect.translated(offset, offset), pFlags, pText);
    }
    fCanvas.setPen(white ? Qt::white : Qt::black);
    fCanvas.drawText(pRect, pFlags, pText);
    fCanvas.restore();
}
