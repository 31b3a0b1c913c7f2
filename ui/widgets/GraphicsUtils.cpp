/*
 * Draws text, gradients, percentage bars and colour squares with QPainter, and pads or shortens
 * text by its measured width. Colours travel as TColor integers with red in the lowest byte;
 * ToQColor turns them into Qt colours just before painting, and FromQColor goes the other way.
 * RegisterSystemColors joins TColorHelper to the application palette, so ToQColor can draw system
 * colours once it has run. The two percentage bars and the three-colour gradient build on the same
 * two-colour fill. The image lists only append icons, and the index handed out is the icon's
 * position.
 */
#include "GraphicsUtils.h"

#include <QApplication>
#include <algorithm>
#include <QBitmap>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>

// The position in the table is the system colour index, so rows must not be moved or left out. An
// index outside 0 to 30 gives the Button role.
QPalette::ColorRole SystemColorRole(int pIndex)
{
    static const QPalette::ColorRole roles[] = {
        QPalette::Button,          // 0 scroll bar
        QPalette::Window,          // 1 desktop
        QPalette::Highlight,       // 2 active caption
        QPalette::Mid,             // 3 inactive caption
        QPalette::Window,          // 4 menu
        QPalette::Base,            // 5 window
        QPalette::Shadow,          // 6 window frame
        QPalette::WindowText,      // 7 menu text
        QPalette::Text,            // 8 window text
        QPalette::HighlightedText, // 9 caption text
        QPalette::Button,          // 10 active border
        QPalette::Button,          // 11 inactive border
        QPalette::Dark,            // 12 application work space
        QPalette::Highlight,       // 13 highlight
        QPalette::HighlightedText, // 14 highlighted text
        QPalette::Button,          // 15 button face
        QPalette::Dark,            // 16 button shadow
        QPalette::PlaceholderText, // 17 grey text
        QPalette::ButtonText,      // 18 button text
        QPalette::PlaceholderText, // 19 inactive caption text
        QPalette::Light,           // 20 button highlight
        QPalette::Shadow,          // 21 dark 3-D shadow
        QPalette::Midlight,        // 22 3-D light
        QPalette::ToolTipText,     // 23 info text
        QPalette::ToolTipBase,     // 24 info background
        QPalette::Button,          // 25 (unused)
        QPalette::Link,            // 26 hot light
        QPalette::Highlight,       // 27 active caption gradient
        QPalette::Mid,             // 28 inactive caption gradient
        QPalette::Highlight,       // 29 menu highlight
        QPalette::Window,          // 30 menu bar
    };
    return pIndex >= 0 && pIndex < int(std::size(roles)) ? roles[pIndex] : QPalette::Button;
}

void RegisterSystemColors()
{
    // The palette is read at each call, so a palette changed later takes effect without
    // registering again. The Active group is used even while the window has lost the focus.
    TColorHelper::SystemColorResolver = [](int index) {
        return FromQColor(QApplication::palette().color(QPalette::Active, SystemColorRole(index)));
    };
}

QColor ToQColor(TColor pColor)
{
    // clNone is caught before Resolve, so it turns transparent and its low bytes are not read as a
    // colour.
    if (pColor == clNone)
        return QColor(Qt::transparent);
    const TColor c = TColorHelper::Resolve(pColor);
    // The lowest byte is red: 0xFF7070 gives red 0x70, green 0x70 and blue 0xFF, a light blue.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& pColor)
{
    // The alpha value is dropped, so a transparent QColor comes back as black (0) and not as
    // clNone.
    return TColor(pColor.red()) | (TColor(pColor.green()) << 8) | (TColor(pColor.blue()) << 16);
}

int GetRectWidth(const QRect& pRect)
{
    return pRect.width();
}

int GetRectHeight(const QRect& pRect)
{
    return pRect.height();
}

void DrawTextInWidth(QPainter& pPainter, int pX, int pY, const QString& pText, int pWidth, Qt::Alignment pAlignment)
{
    if (pWidth < 0)
        return;
    // The height of 2000 is only room to draw in: the text is a single line aligned to the top and
    // is not clipped. Its width is kept by eliding it beforehand.
    const QRect r(pX, pY, pWidth, 2000);
    const QString shown = pPainter.fontMetrics().elidedText(pText, Qt::ElideRight, pWidth);
    pPainter.drawText(r, int(pAlignment | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip), shown);
}

namespace {

void fillGradient(QPainter& p, TGradientDirection d, const QRect& r, TColor from, TColor to)
{
    // QRect::right() and bottom() name the last pixel inside, so one is added to end the gradient
    // at the outer edge: left 10 and width 100 give right 109 and an end at 110.
    QLinearGradient g(r.topLeft(), d == TGradientDirection::gdHorizontal ? QPointF(r.right() + 1, r.top())
                                                                          : QPointF(r.left(), r.bottom() + 1));
    g.setColorAt(0, ToQColor(from));
    g.setColorAt(1, ToQColor(to));
    p.fillRect(r, g);
}

} // namespace

void DrawGradient(QPainter& pPainter, TGradientDirection pDirection, const QRect& pRect, TColor pStartColor,
                  TColor pEndColor, TColor pThirdColor, const QRect* pClipRect)
{
    // setClipRect replaces the clip the caller had set; the save and restore pair brings it back.
    pPainter.save();
    if (pClipRect)
        pPainter.setClipRect(*pClipRect);
    if (pThirdColor == clNone) {
        fillGradient(pPainter, pDirection, pRect, pStartColor, pEndColor);
    } else if (pDirection == TGradientDirection::gdVertical) {
        // The second part takes what the first leaves, so an odd height shows no gap or overlap:
        // 25 rows split into 12 and 13, whichever way the half is rounded. The width is cut the
        // same way below.
        const int half = RoundHalfEven(pRect.height() / 2.0);
        fillGradient(pPainter, pDirection, QRect(pRect.left(), pRect.top(), pRect.width(), half), pStartColor, pThirdColor);
        fillGradient(pPainter, pDirection, QRect(pRect.left(), pRect.top() + half, pRect.width(), pRect.height() - half),
                     pThirdColor, pEndColor);
    } else {
        const int half = RoundHalfEven(pRect.width() / 2.0);
        fillGradient(pPainter, pDirection, QRect(pRect.left(), pRect.top(), half, pRect.height()), pStartColor, pThirdColor);
        fillGradient(pPainter, pDirection, QRect(pRect.left() + half, pRect.top(), pRect.width() - half, pRect.height()),
                     pThirdColor, pEndColor);
    }
    pPainter.restore();
}

void DrawColoredPercentageBar(QPainter& pPainter, const QRect& pRect, TColor pStartColor, double pFraction,
                              TColor pEndColor, const QString& pText)
{
    // The background comes from the brush the caller left in the painter, so the brush has to be
    // set before the call.
    const TColor background =
        TColorHelper::GetReducedColor(TColorHelper::GetReducedColor(FromQColor(pPainter.brush().color())));
    // The border grows with the bar: below 40 pixels in height it is 1 pixel, at 60 it is 3. It is
    // applied twice, once around the grey frame and once between the frame and the inner area.
    const int a = qMax(1, pRect.height() / 20);
    QRect frame = pRect.adjusted(a, a, -a, -a);
    pPainter.fillRect(frame, ToQColor(0xB0B0B0));
    const QRect inner = frame.adjusted(a, a, -a, -a);
    pPainter.fillRect(inner, ToQColor(background));
    const int filled = RoundHalfEven(inner.width() * pFraction);
    // A negative fraction can give a negative width; then only the background is seen.
    if (filled >= 0) {
        if (pStartColor == pEndColor) {
            pPainter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), ToQColor(pStartColor));
        } else {
            // The gradient is painted over the full inner width and the unfilled rest is covered
            // again, so a given position has the same colour at every fraction. With 200 pixels
            // and 0.25, the background covers the last 150.
            fillGradient(pPainter, TGradientDirection::gdHorizontal, inner, pStartColor, pEndColor);
            pPainter.fillRect(QRect(inner.left() + filled, inner.top(), inner.width() - filled, inner.height()),
                              ToQColor(background));
        }
    }
    pPainter.save();
    pPainter.setBrush(Qt::NoBrush);
    // Centres the line vertically: a bar 20 high with a font 14 high starts the text 3 pixels
    // below the top.
    const int y = pRect.top() + (pRect.height() - pPainter.fontMetrics().height()) / 2;
    DrawTextInWidth(pPainter, pRect.left(), y, pText, pRect.width(), Qt::AlignHCenter);
    pPainter.restore();
}

void DrawPercentageBar(QPainter& pPainter, const QRect& pRect, const QString& pText, double pFraction)
{
    // Both pairs are blues, as blue is the high byte; a dark brush gets the more saturated pair.
    if (TColorHelper::IsDark(FromQColor(pPainter.brush().color())))
        DrawColoredPercentageBar(pPainter, pRect, 0xFF7070, pFraction, 0xFF1F20, pText);
    else
        DrawColoredPercentageBar(pPainter, pRect, 0xFFC0C0, pFraction, 0xFF7070, pText);
}

// pSize spans box and shadow together. With size 16 and offset 2 the box covers pixels 0 to 13 and
// the shadow 2 to 15, so 2 pixels of shadow show at the right and bottom.
void DrawShadowedColorBox(QPainter& pPainter, TColor pColor, int pX, int pY, int pSize, int pShadowOffset)
{
    pPainter.fillRect(QRect(QPoint(pX + pShadowOffset, pY + pShadowOffset), QPoint(pX + pSize - 1, pY + pSize - 1)),
                      ToQColor(clSilver));
    const QRect box(QPoint(pX, pY), QPoint(pX + pSize - pShadowOffset - 1, pY + pSize - pShadowOffset - 1));
    pPainter.fillRect(box, ToQColor(pColor));
    pPainter.save();
    pPainter.setPen(Qt::black);
    pPainter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so it is shrunk by one to keep the outline on the box's own edge.
    pPainter.drawRect(box.adjusted(0, 0, -1, -1));
    pPainter.restore();
}

QPixmap CreateColorQuadBitmap(TColor pColor, int pX, int pY, int pSize)
{
    QPixmap pixmap(pSize, pSize);
    // A new QPixmap has undefined content; without this fill the area around the box would show
    // it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    DrawShadowedColorBox(p, pColor, pX, pY, pSize, 2);
    return pixmap;
}

QString PadTextRightToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics)
{
    const int blank = qMax(1, pMetrics.horizontalAdvance(u' '));
    // Rounds to the nearest count, so the result may end a little short of pWidth: 13 missing
    // pixels with blanks of 4 give 3 blanks. Text that is already wide enough is returned as it
    // is.
    const int n = RoundHalfEven(double(pWidth - pMetrics.horizontalAdvance(pText)) / blank);
    return n > 0 ? pText + QString(n, u' ') : pText;
}

QString PadTextLeftToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics)
{
    const int blank = qMax(1, pMetrics.horizontalAdvance(u' '));
    const int gap = pWidth - pMetrics.horizontalAdvance(pText);
    // Rounds up, unlike the right-hand padding: 13 missing pixels with blanks of 4 give (13 + 3) /
    // 4 = 4 blanks.
    const int n = gap > 0 ? (gap + blank - 1) / blank : 0;
    return QString(n, u' ') + pText;
}

QString PadTextRightForHint(const QString& pText, int pBlanks)
{
    // Blank by blank until the width is reached: a blank's advance is
    // fractional, so a count worked out from it drifts on long paddings.
    const QFontMetricsF fm(QToolTip::font());
    const qreal width = fm.horizontalAdvance(QString(pBlanks, u' '));
    QString text = pText;
    while (fm.horizontalAdvance(text) < width)
        text += u' ';
    return text;
}

QString ShortenNameToWidth(const QString& pName, int pWidth, const QFontMetrics* pMetrics)
{
    QFont font = QApplication::font();
    if (!pMetrics && QApplication::activeWindow())
        font = QApplication::activeWindow()->font();
    // Built even when metrics are passed in, because the reference fm may bind to it and needs an
    // object that lives as long as the function.
    const QFontMetrics fallback(font);
    const QFontMetrics& fm = pMetrics ? *pMetrics : fallback;
    if (fm.horizontalAdvance(pName) <= pWidth)
        return pName;
    const qsizetype dot = pName.lastIndexOf(u'.');
    const qsizetype ext = dot >= 0 ? pName.size() - dot : 0;
    // The tail counts the dot: ".pdf" keeps 4 characters, a name without a dot its last 3, and
    // ".markdown" is cut to its last 6, "rkdown".
    const qsizetype k = std::clamp<qsizetype>(ext, 3, 6);
    const QString tail = pName.right(k);
    QString head = pName.left(qMax<qsizetype>(0, pName.size() - k));
    const QString dots = QStringLiteral("...");
    // The head loses its last character until all fits but keeps at least two, so with a very
    // small pWidth the result can still be wider than asked.
    while (fm.horizontalAdvance(dots) + fm.horizontalAdvance(head) + fm.horizontalAdvance(tail) > pWidth &&
           head.size() > 2)
        head.chop(1);
    return head + dots + tail;
}

int TKovRessourceImageList::AddResourceBitmap(const QString& pResourceName)
{
    // A name with a leading ":" or a "/" is taken as a full path; a plain "open" becomes ":/open".
    QPixmap pixmap(pResourceName.startsWith(u':') || pResourceName.contains(u'/') ? pResourceName
                                                                                  : QStringLiteral(":/") + pResourceName);
    if (pixmap.isNull())
        return -1;
    // The mask matches exactly (255, 0, 255); pixels of a nearly equal colour stay visible.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    fImages.append(QIcon(pixmap));
    return int(fImages.size()) - 1;
}

int AddPngResource(QList<QIcon>& pImages, const QString& pResourceName)
{
    // The name is resolved as in AddResourceBitmap, but no mask is set: the picture's own
    // transparency counts.
    const QPixmap pixmap(pResourceName.startsWith(u':') || pResourceName.contains(u'/') ? pResourceName
                                                                                        : QStringLiteral(":/") + pResourceName);
    if (pixmap.isNull())
        return -1;
    pImages.append(QIcon(pixmap));
    return int(pImages.size()) - 1;
}

TKovColorQuadImageList& TKovColorQuadImageList::Instance()
{
    // Built at the first call, which must come after the application object exists, since QPixmap
    // needs it.
    static TKovColorQuadImageList list;
    return list;
}

TKovColorQuadImageList::TKovColorQuadImageList()
{
    InitializeColors();
}

void TKovColorQuadImageList::InitializeColors()
{
    const TChartColorListPtr colors = TChartColors::List();
    // Without a colour list the object stays empty and GetImageIndex answers -1 for every colour.
    if (!colors)
        return;
    for (int i = 0; i < colors->Count(); ++i) {
        const TColor c = colors->GetItem(i);
        fImages.append(QIcon(CreateColorQuadBitmap(c, 0, 0, Width())));
        // A colour listed twice gets two equal squares, and the index of the later one is kept.
        fImageIndices.insert(c, int(fImages.size()) - 1);
    }
}

int TKovColorQuadImageList::GetImageIndex(TColor pColor) const
{
    return fImageIndices.value(pColor, -1);
}
