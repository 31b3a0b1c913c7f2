/*
 * Shows a treemap as a cached picture and handles zooming, scrolling, hints, dragging, printing
 * and export around it. Setters write into one settings object and mark the picture dirty; the
 * next paint computes the rectangles, lets a renderer draw the visible part and the legend into
 * images, and copies these to the screen. Hit tests run a renderer over the same zoomed area and
 * scroll position, so a point finds the item drawn there. Printing and export draw anew with the
 * same settings and leave the cached picture alone. The deepest layer found by a drawing is kept
 * for the legend.
 */
#include "TreemapChart.h"

#include "ChartImageWriter.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "GraphicsUtils.h"
#include "PhongProperties.h"
#include "PrinterHelpers.h"
#include "Translation.h"
#include "TreemapRenderer.h"
#include "TreemapSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// Milliseconds on a monotonic clock; the picture's age is measured on it.
qint64 SteadyMilliseconds()
{
    // One timer for all charts, started by the first call, so the values count from then and are
    // not a time of day.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// A rectangle from its edges, right and bottom exclusive.
QRect Edges(int pLeft, int pTop, int pRight, int pBottom)
{
    // QRect takes a width and height, so edges 0 and 100 give a width of 100 and a right() of 99.
    // Crossed edges give size 0 instead of a negative one.
    return QRect(pLeft, pTop, std::max(0, pRight - pLeft), std::max(0, pBottom - pTop));
}

// An empty picture of a size with the device's resolution, so that the
// drawing scales its pixel settings as on screen.
QImage Picture(QSize pSize, int pDpiX, int pDpiY)
{
    // A size with a zero side gives a null image, which UpdateCache tests before it opens a
    // painter on it.
    QImage image(pSize.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    // An inch is 0.0254 m: 96 dpi becomes 3780 dots per metre.
    image.setDotsPerMeterX(qRound(pDpiX / 0.0254));
    image.setDotsPerMeterY(qRound(pDpiY / 0.0254));
    image.fill(Qt::white);
    return image;
}

} // namespace

struct TCustomTreemapChart::TPrivate {
    // What the renderer reads. Printing works on a copy of it, the other drawings on this object.
    TTreemapSettings S;
    TPhongProperties* Phong = nullptr;
    int ZoomFactor = 100;
    bool OLEDragDrop = false;
    QAction* ShellMenuAnchor = nullptr;
    // Written by screen drawing, printing and export alike; the legend is drawn for this many
    // layers.
    int DeepestLayer = 0;

    QScrollBar* Horz = nullptr;
    QScrollBar* Vert = nullptr;
    // One twentieth and one fifth of the visible chart's width and height.
    int HorzSmall = 0, HorzLarge = 0, VertSmall = 0, VertLarge = 0;
    // ChartRect and LegendRect are places in the control; ZoomRect is the whole zoomed chart, of
    // which ChartRect shows a part of its own size, moved by the scroll bars.
    QRect ChartRect, LegendRect, ZoomRect;
    bool RectsKnown = false;

    // The cached picture: the visible part of the chart and the legend. A
    // new one replaces them only when it is complete.
    QImage Chart, LegendPicture;
    // The Clock's time at which the picture was completed; a clean picture is still redrawn once
    // it reaches CacheAgeLimit.
    qint64 TimeStamp = 0;
    bool Dirty = true;
    // Set while paintEvent refreshes the picture, so that UpdateCache does not ask for another
    // paint from inside one.
    bool Painting = false;
    TClock Clock = SteadyMilliseconds;

    // Far outside the control, so that the first tip request counts as a move and computes a hint.
    QPoint LastHintPos{-100, -100};
    QString Hint;
    QRect HintRect;
    QPoint LastMousePos{-1, -1};
    QPoint PressPos;
    // SpaceDown follows the key, MouseScrolling a left drag begun while it is held, and DragArmed
    // allows one drag-out per press.
    bool SpaceDown = false, MouseScrolling = false, DragArmed = false;
    // Joins the requests of InvalidateWithin into one redraw.
    QTimer* Later = nullptr;
};

TCustomTreemapChart::TCustomTreemapChart(QWidget* pParent) : QWidget(pParent), d(std::make_unique<TPrivate>())
{
    d->S.Font = font();
    d->Phong = new TPhongProperties(this);
    d->S.Phong = d->Phong->Parameters();
    // The renderer works from the plain copy in the settings, so each change is copied there
    // before the redraw is requested.
    connect(d->Phong, &TPhongProperties::Changed, this, [this] {
        d->S.Phong = d->Phong->Parameters();
        SetCacheInvalid(true);
    });
    d->Horz = new QScrollBar(Qt::Horizontal, this);
    d->Vert = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {d->Horz, d->Vert}) {
        // Hidden until SetZoomFactor leaves 100. Without focus of their own, the bars leave the
        // keyboard to the chart.
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        // The cached picture holds only the visible part, so a moved bar needs a new drawing, not
        // just a shifted copy.
        connect(bar, &QScrollBar::valueChanged, this, &TCustomTreemapChart::Invalidate);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the background, which obliges paintEvent to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Moves must arrive without a pressed button too, for the outlines under the cursor.
    setMouseTracking(true);
}

// Defined here because the unique_ptr needs the complete TPrivate to delete it.
TCustomTreemapChart::~TCustomTreemapChart() = default;

// ---- properties ----

template <typename T> void TCustomTreemapChart::Store(T& pField, const T& pValue)
{
    // There is no test for an equal value: storing the current one again also marks the picture
    // dirty.
    pField = pValue;
    SetCacheInvalid(true);
}

// Generates a getter and a setter for a settings field of the same name. A property that clamps,
// checks or has side effects is written out by hand below instead.
#define HM_TREEMAP_PROPERTY(Type, Name)                                                                      \
    Type TCustomTreemapChart::Name() const                                                                   \
    {                                                                                                        \
        return d->S.Name;                                                                                    \
    }                                                                                                        \
    void TCustomTreemapChart::Set##Name(Type pValue)                                                         \
    {                                                                                                        \
        Store(d->S.Name, pValue);                                                                            \
    }

HM_TREEMAP_PROPERTY(int, Padding)
HM_TREEMAP_PROPERTY(int, CaptionPadding)
HM_TREEMAP_PROPERTY(int, LayerDependentPadding)
HM_TREEMAP_PROPERTY(const ITreemapImages*, Images)
HM_TREEMAP_PROPERTY(qint64, MinimumSize)
HM_TREEMAP_PROPERTY(qint64, MinimumEdgeSize)
HM_TREEMAP_PROPERTY(bool, ShowText)
HM_TREEMAP_PROPERTY(bool, ShowLeafs)
HM_TREEMAP_PROPERTY(const ITreemapImages*, ImageRest)
HM_TREEMAP_PROPERTY(TTextMode, TextMode)
HM_TREEMAP_PROPERTY(bool, HotTrackRectangles)
HM_TREEMAP_PROPERTY(bool, Parents)
HM_TREEMAP_PROPERTY(bool, DataSortedBySize)
#undef HM_TREEMAP_PROPERTY

QString TCustomTreemapChart::CaptionRest() const
{
    return d->S.CaptionRest;
}
void TCustomTreemapChart::SetCaptionRest(const QString& pValue)
{
    Store(d->S.CaptionRest, pValue);
}

TPaintAlgorithm TCustomTreemapChart::PaintAlgorithm() const
{
    return d->S.PaintAlgorithm;
}
void TCustomTreemapChart::SetPaintAlgorithm(TPaintAlgorithm pValue)
{
    // Choosing an algorithm also switches Parents on, so a caller who wants it off must call
    // SetParents afterwards.
    d->S.Parents = true;
    Store(d->S.PaintAlgorithm, pValue);
}

int TCustomTreemapChart::CushionScale() const
{
    return d->S.CushionScale;
}
void TCustomTreemapChart::SetCushionScale(int pValue)
{
    // Values outside are pulled to the nearest end: 150 is stored as 100, -5 as 0.
    Store(d->S.CushionScale, std::clamp(pValue, 0, 100));
}
int TCustomTreemapChart::CushionHeight() const
{
    return d->S.CushionHeight;
}
void TCustomTreemapChart::SetCushionHeight(int pValue)
{
    Store(d->S.CushionHeight, std::clamp(pValue, 0, 100));
}

// Border lines and bevels wider than the padding would cover the children.
int TCustomTreemapChart::Border() const
{
    return d->S.Border;
}
void TCustomTreemapChart::SetBorder(int pValue)
{
    // With a padding of 4, a border of 3 is taken, while 4 is refused and the old border stays.
    Store(d->S.Border, pValue < d->S.Padding ? pValue : d->S.Border);
}
int TCustomTreemapChart::BevelWidth() const
{
    return d->S.BevelWidth;
}
void TCustomTreemapChart::SetBevelWidth(int pValue)
{
    Store(d->S.BevelWidth, pValue < d->S.Padding ? pValue : d->S.BevelWidth);
}

bool TCustomTreemapChart::Legend() const
{
    return d->S.Legend;
}
void TCustomTreemapChart::SetLegend(bool pValue)
{
    // The legend takes its height from the chart, so the rectangles are computed anew at once, and
    // after them the scroll ranges that depend on them.
    Store(d->S.Legend, pValue);
    UpdateRects();
    UpdateScrollRanges();
}

int TCustomTreemapChart::ZoomFactor() const
{
    return d->ZoomFactor;
}
void TCustomTreemapChart::SetZoomFactor(int pValue)
{
    // Below 100 the request is dropped, not raised to 100: from 105, a step of -10 leaves 105.
    if (pValue < 100 || pValue == d->ZoomFactor)
        return;
    d->ZoomFactor = pValue;
    // The bars are switched before the ranges are computed, because UpdateScrollRanges takes a
    // hidden horizontal bar to mean that there is nothing to scroll.
    d->Horz->setVisible(pValue != 100);
    d->Vert->setVisible(pValue != 100);
    // May put the factor back to 100 when the zoomed area is too large. The callbacks and the
    // status text that follow therefore read the stored factor, not pValue.
    UpdateRects();
    UpdateScrollRanges();
    if (Events.OnZoom)
        Events.OnZoom(this);
    emit Zoomed();
    Invalidate();
    // The window's status line shows the factor the chart now has.
    QStatusTipEvent tip(TTranslation::Text("Zoom") + QStringLiteral(": ") + QString::number(d->ZoomFactor) +
                        QStringLiteral("%"));
    // sendEvent works synchronously, so the event may live on the stack.
    QApplication::sendEvent(this, &tip);
}

TPhongProperties* TCustomTreemapChart::PhongShading() const
{
    return d->Phong;
}

bool TCustomTreemapChart::OLEDragDrop() const
{
    return d->OLEDragDrop;
}
void TCustomTreemapChart::SetOLEDragDrop(bool pValue)
{
    d->OLEDragDrop = pValue;
}
QAction* TCustomTreemapChart::ShellMenuAnchor() const
{
    return d->ShellMenuAnchor;
}
void TCustomTreemapChart::SetShellMenuAnchor(QAction* pValue)
{
    d->ShellMenuAnchor = pValue;
}

TColor TCustomTreemapChart::Colors(int pLevel) const
{
    return d->S.LevelColor(pLevel);
}
void TCustomTreemapChart::SetColors(int pLevel, TColor pColor)
{
    // Changes one entry of the list that LevelColors() hands out, so it cannot go through Store
    // and asks for the redraw itself.
    d->S.LevelColors().SetItem(pLevel, pColor);
    SetCacheInvalid(true);
}
TChartColorList& TCustomTreemapChart::Colors2D()
{
    return d->S.Colors2D;
}
TChartColorList& TCustomTreemapChart::Colors3D()
{
    return d->S.Colors3D;
}
void TCustomTreemapChart::ResetColors()
{
    d->S.ResetColors();
    SetCacheInvalid(true);
}

int TCustomTreemapChart::DeepestLayer() const
{
    return d->DeepestLayer;
}

// ---- the cached picture ----

void TCustomTreemapChart::SetCacheInvalid(bool pValue)
{
    // Requests are gathered: the next paint redraws once, however many
    // settings changed before it.
    d->Dirty = true;
    if (pValue)
        update();
    else if (isVisible())
        UpdateCache(true);
}

void TCustomTreemapChart::Invalidate()
{
    // This redraw covers whatever the timer was waiting for, so a pending one would only draw the
    // same again.
    if (d->Later)
        d->Later->stop();
    d->Dirty = true;
    update();
}

void TCustomTreemapChart::InvalidateWithin(int pMaxDelayMs)
{
    if (!d->Later) {
        d->Later = new QTimer(this);
        d->Later->setSingleShot(true);
        connect(d->Later, &QTimer::timeout, this, &TCustomTreemapChart::Invalidate);
    }
    // A running timer is not restarted, so a steady stream of requests cannot put the redraw off
    // for ever: with 100 ms, requests at 0, 50 and 90 give one redraw at about 100.
    if (!d->Later->isActive())
        d->Later->start(pMaxDelayMs);
}

void TCustomTreemapChart::SetCacheAgeClock(TClock pClock)
{
    // An empty clock brings back the built-in one; UpdateCache calls the clock without testing it.
    d->Clock = pClock ? std::move(pClock) : TClock(SteadyMilliseconds);
}

int TCustomTreemapChart::LegendHeight() const
{
    const int dpi = logicalDpiY();
    // Four gaps of 5 units at 90 dpi plus one text line. At 96 dpi a gap is 5.33, rounded to 5,
    // which makes 20 pixels plus the font's height; at 144 dpi it is 8, which makes 32.
    return 4 * qRound(dpi / 90.0 * 5) + QFontMetrics(font()).height();
}

QRect TCustomTreemapChart::ChartRect() const
{
    return d->ChartRect;
}
QRect TCustomTreemapChart::LegendRect() const
{
    return d->LegendRect;
}
QRect TCustomTreemapChart::ZoomRect() const
{
    return d->ZoomRect;
}
QScrollBar* TCustomTreemapChart::HorzScrollBar() const
{
    return d->Horz;
}
QScrollBar* TCustomTreemapChart::VertScrollBar() const
{
    return d->Vert;
}

void TCustomTreemapChart::UpdateRects()
{
    // An empty text means that the rectangles fit.
    const QString failure = ComputeRects();
    if (failure.isEmpty())
        return;
    // Too far zoomed in for this size: back to the whole chart. The message
    // waits for the event loop, as this may run inside a paint.
    QMetaObject::invokeMethod(
        this,
        [failure] { TDialog::ShowError(TTranslation::Text("Error while zooming Treemap: ") + failure); },
        Qt::QueuedConnection);
    // The limit applies only while zoomed, so the second ComputeRects cannot fail. The bars are
    // hidden before UpdateScrollRanges, which then sets both ranges to 0.
    d->ZoomFactor = 100;
    d->Horz->hide();
    d->Vert->hide();
    ComputeRects();
    UpdateScrollRanges();
}

// Derives the three rectangles and the places of the bars from size, zoom and legend; returns an
// empty text or the reason for a refusal. The rectangles are stored even when it refuses, so the
// caller has to compute again at 100. The limit is the byte count at 4 bytes a pixel, taken in 64
// bits because the product may overflow an int: 23170 x 23170 still passes, 23171 x 23171 does
// not.
QString TCustomTreemapChart::ComputeRects()
{
    const int w = width(), h = height();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool zoomed = d->ZoomFactor != 100;
    const double z = d->ZoomFactor / 100.0;
    const bool vert = zoomed, horz = zoomed; // both bars show exactly while zoomed
    const int legend = LegendHeight();
    int chartRight = w, chartBottom = h, zoomRight = w, zoomBottom = h;
    int legendTop = 0, legendBottom = 0;
    if (d->S.Legend) {
        // Example with 800 x 600, a legend of 36, bars of 17 and 200 %: the chart becomes 781 x
        // 547, the zoomed area 1583 x 1147, and the legend runs from 547 to 581.
        chartBottom -= legend;
        legendTop = chartBottom;
        legendBottom = h;
        if (zoomed) {
            zoomRight = qRound(w * z);
            zoomBottom = qRound(h * z);
            if (vert) {
                chartRight -= extent + 2;
                zoomRight -= extent;
            }
            if (horz) {
                chartBottom -= extent;
                legendTop -= extent;
                legendBottom -= extent + 2;
                zoomBottom -= extent;
            }
        }
        // The legend is not magnified, so its plain height comes off the zoomed area, zoomed or
        // not.
        zoomBottom -= legend;
    } else if (zoomed) {
        // The bars are not magnified either. At 200 %, 800 x 600 with bars of 17 gives a zoomed
        // area of 1583 x 1183 behind a chart of 783 x 583, which leaves exactly 800 and 600 pixels
        // to scroll.
        zoomRight = qRound(w * z) - (vert ? extent : 0);
        zoomBottom = qRound(h * z) - (horz ? extent : 0);
        if (vert)
            chartRight -= extent;
        if (horz)
            chartBottom -= extent;
    }
    d->ChartRect = Edges(0, 0, chartRight, chartBottom);
    d->ZoomRect = Edges(0, 0, zoomRight, zoomBottom);
    d->LegendRect = d->S.Legend ? Edges(0, legendTop, w, legendBottom) : QRect();
    d->RectsKnown = true;

    // The bars: the horizontal one along the bottom, the vertical one beside
    // the chart, so that the legend between them keeps the whole width.
    d->Horz->setGeometry(0, h - extent, d->S.Legend ? w : w - extent, extent);
    d->Vert->setGeometry(w - extent, 0, extent, d->S.Legend ? std::max(0, legendTop) : h - extent);

    // The layout works on the zoomed area in one picture's coordinates: an
    // area no picture can hold is refused.
    if (zoomed && qint64(d->ZoomRect.width()) * d->ZoomRect.height() * 4 > std::numeric_limits<int>::max())
        return QString("the zoomed chart of %1 x %2 pixels is too large")
            .arg(d->ZoomRect.width())
            .arg(d->ZoomRect.height());
    return QString();
}

void TCustomTreemapChart::UpdateScrollRanges()
{
    // A new range can move a bar's value, and its signal would call Invalidate from within a
    // resize or a paint.
    const QSignalBlocker horzBlock(d->Horz), vertBlock(d->Vert);
    // Asks whether the bar would show once the chart does, so the ranges are also right before the
    // window is on screen. Both bars are switched together, so one answer serves for both.
    if (!d->Horz->isVisibleTo(this)) {
        d->Horz->setRange(0, 0);
        d->Vert->setRange(0, 0);
        d->HorzSmall = d->HorzLarge = d->VertSmall = d->VertLarge = 0;
        return;
    }
    auto set = [](QScrollBar* pBar, int pExtent, int pPage, int& pSmall, int& pLarge) {
        // For a page of 781 pixels the steps are 39 and 156. The range ends at extent minus page,
        // so the last position shows the far edge flush; a page larger than the extent leaves
        // nothing to scroll.
        pSmall = qRound(pPage / 20.0);
        pLarge = qRound(pPage / 5.0);
        pBar->setRange(0, std::max(0, pExtent - pPage));
        pBar->setPageStep(std::max(1, pPage));
        pBar->setSingleStep(std::max(1, pSmall));
    };
    set(d->Horz, d->ZoomRect.width(), d->ChartRect.width(), d->HorzSmall, d->HorzLarge);
    set(d->Vert, d->ZoomRect.height(), d->ChartRect.height(), d->VertSmall, d->VertLarge);
}

// Redraws the picture if it is dirty or too old, otherwise returns at once. pFull also computes
// the rectangles anew; without it the known ones are used. The members are replaced only after
// both images are drawn, so an exception from the data source leaves the former picture and the
// dirty mark in place.
void TCustomTreemapChart::UpdateCache(bool pFull)
{
    if (!d->Dirty && d->Clock() - d->TimeStamp < CacheAgeLimit)
        return;
    if (pFull || !d->RectsKnown)
        UpdateRects();
    // Read after UpdateRects, which may have dropped the zoom and with it the scroll position.
    const QPoint scroll(d->Horz->value(), d->Vert->value());
    QImage chart = Picture(d->ChartRect.size(), logicalDpiX(), logicalDpiY());
    QImage legend;
    // A control too small for a chart (or its legend) draws none.
    if (!chart.isNull()) {
        TTreemapRenderer renderer(this, d->S, Events);
        {
            // The inner block ends the painter before the image is moved away.
            QPainter canvas(&chart);
            canvas.setFont(font());
            // The renderer draws in coordinates of the zoomed area. The shift brings its visible
            // part to the image's origin: at scroll 200, x = 250 lands on pixel 50.
            canvas.translate(-scroll);
            d->DeepestLayer = renderer.DrawChart(canvas, d->ZoomRect, QRect(scroll, d->ChartRect.size()),
                                                 d->S.CollapseOffset());
        }
        // Drawn after the chart, because the number of layers is known only then.
        if (d->S.Legend) {
            legend = Picture(QSize(d->ChartRect.width(), LegendHeight()), logicalDpiX(), logicalDpiY());
            QPainter legendCanvas(&legend);
            legendCanvas.setFont(font());
            renderer.DrawLegend(legendCanvas, legend.rect(), d->DeepestLayer);
        }
    }
    d->Chart = std::move(chart);
    d->LegendPicture = std::move(legend);
    d->TimeStamp = d->Clock();
    d->Dirty = false;
    // Outside a paint the new picture still has to reach the screen.
    if (!d->Painting)
        update();
}

void TCustomTreemapChart::ForceUpdateCachedBitmap()
{
    // Uses the known rectangles, and does nothing while the picture is clean and younger than the
    // age limit.
    UpdateCache(false);
}

// ---- painting ----

void TCustomTreemapChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    d->Painting = true;
    QString failure;
    try {
        // Cheap when nothing changed: a clean, young picture is reused as it is.
        UpdateCache(true);
    } catch (const std::exception& e) {
        // A paint cannot raise: the reason stands where the chart would.
        failure = ExceptionMessage(e);
        d->Dirty = true;
    }
    d->Painting = false;
    // Covers the whole widget, also the strips beside the legend and the bars that neither image
    // reaches.
    painter.fillRect(rect(), palette().window());
    if (!failure.isEmpty()) {
        painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, failure);
        return;
    }
    if (!d->LegendPicture.isNull())
        painter.drawImage(d->LegendRect.topLeft(), d->LegendPicture);
    painter.drawImage(d->ChartRect.topLeft(), d->Chart);

    // The hovered item and its ancestors, outlined in their level colours.
    if (d->S.HotTrackRectangles && d->S.IsCushion()) {
        // Asks for the cursor's position now, not that of the last move, so the outlines also fit
        // after scrolling under a resting mouse.
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        if (d->ChartRect.contains(cursor)) {
            try {
                const THintData hit = HitTest(cursor);
                const QPoint scroll(d->Horz->value(), d->Vert->value());
                painter.setBrush(Qt::NoBrush);
                painter.setClipRect(d->ChartRect);
                for (int i = 0; i < hit.HierarchyRects.size(); ++i) {
                    painter.setPen(QPen(ToQColor(d->S.LevelColor(i)), 2));
                    // Hit rectangles are in zoomed coordinates, the painter in those of the
                    // control. The clip keeps an item that is cut off by the edge from being
                    // outlined over the bars or the legend.
                    painter.drawRect(hit.HierarchyRects[i].translated(-scroll));
                }
            } catch (const std::exception&) {
                // No outlines without data.
            }
        }
    }
}

void TCustomTreemapChart::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // The ranges read the new rectangles, so the order matters. A new size always needs a new
    // drawing, which the paint after the resize makes.
    UpdateRects();
    UpdateScrollRanges();
    d->Dirty = true;
}

void TCustomTreemapChart::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        // The settings hold their own copy of the font. The legend's height depends on the font
        // too, and the next paint computes the rectangles anew.
        d->S.Font = font();
        SetCacheInvalid(true);
    }
}

// ---- zoom and scrolling ----

void TCustomTreemapChart::ChangeZoom(int pDelta)
{
    SetZoomFactor(d->ZoomFactor + pDelta);
}

void TCustomTreemapChart::ScrollTo(int pX, int pY)
{
    {
        // With the signals blocked, moving both bars leads to the single Invalidate below.
        // setValue limits to the range, so callers may pass positions beyond either end.
        const QSignalBlocker horzBlock(d->Horz), vertBlock(d->Vert);
        if (d->Horz->isVisibleTo(this))
            d->Horz->setValue(pX);
        if (d->Vert->isVisibleTo(this))
            d->Vert->setValue(pY);
    }
    Invalidate();
}

void TCustomTreemapChart::ScrollBy(int pDeltaX, int pDeltaY)
{
    ScrollTo(d->Horz->value() + pDeltaX, d->Vert->value() + pDeltaY);
}

void TCustomTreemapChart::wheelEvent(QWheelEvent* pEvent)
{
    // Alt turns a vertical wheel into a horizontal one on some platforms.
    const int delta = pEvent->angleDelta().y() != 0 ? pEvent->angleDelta().y() : pEvent->angleDelta().x();
    if (pEvent->modifiers() & Qt::ControlModifier) {
        // With Ctrl the wheel zooms one step per event, whatever the size of the delta.
        if (delta != 0)
            ChangeZoom(delta > 0 ? ZoomStep : -ZoomStep);
    } else if (pEvent->modifiers() & Qt::AltModifier) {
        if (delta != 0)
            ScrollBy(0, delta > 0 ? -height() : height());
    } else {
        // A usual wheel notch is 120, so one notch upwards lowers the vertical position by 120
        // pixels.
        ScrollBy(0, -delta);
    }
    pEvent->accept();
}

// Returns whether the key was used; keyPressEvent leaves the others to QWidget. Space and zooming
// in work at any factor, while the keys after the zoom test count only when the chart is larger
// than its view.
bool TCustomTreemapChart::HandleKey(QKeyEvent* pEvent)
{
    // The keypad flag is removed because Ctrl+Alt+0 is compared exactly and would otherwise fail
    // on the number pad.
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (pEvent->key()) {
    case Qt::Key_Space:
        d->SpaceDown = true;
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (ctrl)
            ChangeZoom(ZoomStep);
        return true;
    default:
        break;
    }
    // Unzoomed there is nothing to move or shrink, so these keys stay free for the parent widget.
    if (d->ZoomFactor <= 100)
        return false;
    switch (pEvent->key()) {
    case Qt::Key_PageUp:
        ScrollBy(0, -height());
        return true;
    case Qt::Key_PageDown:
        ScrollBy(0, height());
        return true;
    case Qt::Key_End:
        ScrollTo(d->Horz->maximum(), d->Vert->maximum());
        return true;
    case Qt::Key_Home:
        ScrollTo(0, 0);
        return true;
    case Qt::Key_Left:
        ScrollBy(-(ctrl ? d->VertLarge : d->VertSmall), 0);
        return true;
    case Qt::Key_Right:
        ScrollBy(ctrl ? d->VertLarge : d->VertSmall, 0);
        return true;
    case Qt::Key_Up:
        ScrollBy(0, -(ctrl ? d->HorzLarge : d->HorzSmall));
        return true;
    case Qt::Key_Down:
        ScrollBy(0, ctrl ? d->HorzLarge : d->HorzSmall);
        return true;
    case Qt::Key_Minus:
        if (ctrl)
            ChangeZoom(-ZoomStep);
        return true;
    case Qt::Key_0:
        if (modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
            SetZoomFactor(100);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TCustomTreemapChart::keyPressEvent(QKeyEvent* pEvent)
{
    if (HandleKey(pEvent))
        pEvent->accept();
    else
        QWidget::keyPressEvent(pEvent);
}

void TCustomTreemapChart::keyReleaseEvent(QKeyEvent* pEvent)
{
    // Some platforms send release events for a key that is held down; those must not end the
    // scrolling.
    if (pEvent->key() == Qt::Key_Space && !pEvent->isAutoRepeat()) {
        d->SpaceDown = false;
        d->MouseScrolling = false;
        unsetCursor();
    }
    QWidget::keyReleaseEvent(pEvent);
}

// ---- the mouse ----

void TCustomTreemapChart::mousePressEvent(QMouseEvent* pEvent)
{
    QWidget::mousePressEvent(pEvent);
    const QPoint point = pEvent->position().toPoint();
    emit MouseDown(pEvent->button(), pEvent->modifiers(), point);
    // Kept apart from LastMousePos: the distance for a drag is measured from the press, while
    // scrolling needs the step since the last move.
    d->PressPos = point;
    d->LastMousePos = point;
    if (d->SpaceDown && pEvent->button() == Qt::LeftButton && d->ZoomFactor > 100) {
        d->MouseScrolling = true;
        setCursor(Qt::PointingHandCursor);
        update();
    } else {
        // Armed for any button; whether a drag starts is decided by the next moves.
        d->DragArmed = d->OLEDragDrop;
    }
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
}

void TCustomTreemapChart::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton && d->MouseScrolling) {
        d->MouseScrolling = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(pEvent);
}

// Tells whether a point lies under the chart area, in the legend or the horizontal bar, so that
// callers can skip the hit test there.
bool TCustomTreemapChart::BelowChart(QPoint pPoint) const
{
    int bottom = height();
    if (d->S.Legend)
        bottom -= LegendHeight();
    if (d->ZoomFactor != 100)
        bottom -= d->Horz->height();
    return pPoint.y() > bottom;
}

void TCustomTreemapChart::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint point = pEvent->position().toPoint();
    // A move event without movement would only cost a hit test and a redraw.
    if (point == d->LastMousePos)
        return;
    if (d->S.Legend && d->LegendRect.contains(point)) {
        d->LastMousePos = point;
        return;
    }
    if (d->MouseScrolling) {
        // The picture follows the hand: from x = 100 to 90 the delta is +10 and the position grows
        // by 10. LastMousePos is updated only further down, so it still holds the previous point
        // here.
        const QPoint delta = d->LastMousePos - point;
        ScrollBy(delta.x(), delta.y());
    } else if ((pEvent->buttons() & (Qt::LeftButton | Qt::RightButton)) && d->DragArmed &&
               (point - d->PressPos).manhattanLength() >= QApplication::startDragDistance()) {
        StartDrag(d->PressPos);
    }
    if (d->S.HotTrackRectangles && d->S.IsCushion())
        update(); // the paint outlines what is under the cursor now
    d->LastMousePos = point;
    QWidget::mouseMoveEvent(pEvent);
    if (d->MouseScrolling)
        setCursor(Qt::PointingHandCursor);
}

// ---- hit testing and hints ----

THintData TCustomTreemapChart::HitTest(QPoint pClientPoint)
{
    // A hit test may come before the first paint or resize, when there are no rectangles yet.
    if (!d->RectsKnown)
        UpdateRects();
    // The point is moved into zoomed coordinates: at scroll 200 a click at x = 50 asks for x =
    // 250. Unzoomed, the ranges are 0 and nothing is added.
    const QPoint scroll(d->Horz->value(), d->Vert->value());
    const QRect area = d->ZoomFactor == 100 ? d->ChartRect : QRect(QPoint(0, 0), d->ZoomRect.size());
    TTreemapRenderer renderer(this, d->S, Events);
    return renderer.HitTest(pClientPoint + scroll, area, QRect(scroll, d->ChartRect.size()), logicalDpiY(),
                            d->S.CollapseOffset());
}

qint64 TCustomTreemapChart::GetIDByPosition(QPoint pPoint)
{
    qint64 parentID = 0;
    int index = -1;
    return GetIDByPosition(pPoint, parentID, index);
}

qint64 TCustomTreemapChart::GetIDByPosition(QPoint pPoint, qint64& pParentID, int& pIndex)
{
    // Set first, so that a caller gets defined values also for a point below the chart.
    pParentID = 0;
    pIndex = -1;
    if (BelowChart(pPoint))
        return TreemapNoItem;
    const THintData hit = HitTest(pPoint);
    pParentID = hit.ParentID;
    pIndex = hit.Index;
    return hit.TreemapItem.ID;
}

int TCustomTreemapChart::GetLayerByPosition(QPoint pPoint)
{
    if (BelowChart(pPoint))
        return -1;
    return HitTest(pPoint).Layer;
}

QString TCustomTreemapChart::HintText(const THintData& pHit)
{
    // Builds the default text and passes it through one event at most: OnGetHint goes before
    // OnGetHintExt. An item of value 0 below the root starts with an empty text, but the event is
    // still asked.
    QString text;
    // The root's hint is shown although a hit keeps its value at 0.
    if (pHit.TreemapItem.Value != 0 || pHit.Layer == 0)
        text = TTranslation::Text("Name: ") + pHit.TreemapItem.Caption + QLatin1Char('\n') +
               TTranslation::Text("Path: ") + pHit.HintPath + QLatin1Char('\n') +
               TTranslation::Text("Size: ") + QString::number(pHit.TreemapItem.Value);
    if (Events.OnGetHint)
        Events.OnGetHint(this, pHit.TreemapItem.ID, text);
    else if (Events.OnGetHintExt)
        Events.OnGetHintExt(this, pHit.TreemapItem.ID, pHit.ParentID, pHit.Index, text);
    return text;
}

void TCustomTreemapChart::ShowHint(QPoint pClientPoint, QPoint pGlobalPoint)
{
    // Small moves keep the hint: a hit test walks the data source.
    if (std::abs(pClientPoint.x() - d->LastHintPos.x()) > 1 &&
        std::abs(pClientPoint.y() - d->LastHintPos.y()) > 1) {
        // Emptied before the hit test, which may throw. LastHintPos is written only after it, so a
        // failed attempt does not stop the next one.
        d->Hint.clear();
        d->HintRect = QRect();
        if (!BelowChart(pClientPoint)) {
            const THintData hit = HitTest(pClientPoint);
            d->Hint = HintText(hit);
            // The tip goes when the cursor leaves the item it describes.
            if (!hit.HierarchyRects.isEmpty())
                d->HintRect = hit.HierarchyRects.last()
                                  .translated(-d->Horz->value(), -d->Vert->value())
                                  .intersected(d->ChartRect);
        }
        d->LastHintPos = pClientPoint;
        setToolTip(d->Hint);
    }
    if (d->Hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(pGlobalPoint, d->Hint, this, d->HintRect);
}

bool TCustomTreemapChart::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(pEvent);
        try {
            ShowHint(help->pos(), help->globalPos());
        } catch (const std::exception&) {
            QToolTip::hideText(); // no hint without data
        }
        // Handled even without a hint, so that QWidget does not show its own tip text.
        return true;
    }
    return QWidget::event(pEvent);
}

// ---- dragging items out ----

void TCustomTreemapChart::StartDrag(QPoint pPoint)
{
    // Tests the point of the press, not the cursor, which has already moved on by the drag
    // distance.
    const THintData hit = HitTest(pPoint);
    QMimeData* data = Events.OnCreateDataObject
                          ? Events.OnCreateDataObject(this, hit.TreemapItem.ID, hit.ParentID, hit.Index)
                          : nullptr;
    // Nothing to drag here: no second try before the next press.
    d->DragArmed = false;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so none is created when there is nothing to drag.
    drag->setMimeData(data);
    if (!BelowChart(mapFromGlobal(QCursor::pos()))) {
        TTreemapRenderer renderer(this, d->S, Events);
        const QImage image = renderer.DragImage(hit, logicalDpiY());
        if (!image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(image));
            // The cursor holds the image near its upper left: a picture of 160 x 100 is held at
            // (20, 10).
            drag->setHotSpot(QPoint(image.width() / 8, image.height() / 10));
        }
    }
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// ---- taking drops ----

void TCustomTreemapChart::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Accepting the entry is what makes Qt send the move events, where each position is judged;
    // until then no action is offered.
    pEvent->setDropAction(Qt::IgnoreAction);
    pEvent->accept();
}

void TCustomTreemapChart::dragMoveEvent(QDragMoveEvent* pEvent)
{
    // Without a handler the answer stays no. With one, the action starts as the proposed one and
    // is taken over only if the handler accepts.
    bool accept = false;
    if (Events.OnDragOver) {
        const QPoint point = pEvent->position().toPoint();
        qint64 parentID = 0;
        int index = -1;
        const qint64 id = GetIDByPosition(point, parentID, index);
        Qt::DropAction effect = pEvent->proposedAction();
        Events.OnDragOver(this, pEvent->mimeData(), id, parentID, index, pEvent->modifiers(), point, effect,
                          accept);
        if (accept)
            pEvent->setDropAction(effect);
    }
    pEvent->setAccepted(accept);
}

void TCustomTreemapChart::dragLeaveEvent(QDragLeaveEvent* pEvent)
{
    pEvent->accept();
}

void TCustomTreemapChart::dropEvent(QDropEvent* pEvent)
{
    // The handler starts with the proposed action and may set it to IgnoreAction to refuse;
    // without a handler the drop is refused as well.
    Qt::DropAction effect = Qt::IgnoreAction;
    if (Events.OnDrop) {
        const QPoint point = pEvent->position().toPoint();
        qint64 parentID = 0;
        int index = -1;
        const qint64 id = GetIDByPosition(point, parentID, index);
        effect = pEvent->proposedAction();
        Events.OnDrop(this, pEvent->mimeData(), id, parentID, index, pEvent->modifiers(), point, effect);
    }
    if (effect != Qt::IgnoreAction) {
        pEvent->setDropAction(effect);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

// ---- output ----

void TCustomTreemapChart::DrawChart(QPainter& pCanvas, const QRect& pRect)
{
    TTreemapRenderer renderer(this, d->S, Events);
    // The rectangle serves as area and as visible part: the whole chart is drawn into it, without
    // zoom or scrolling.
    d->DeepestLayer = renderer.DrawChart(pCanvas, pRect, pRect, d->S.CollapseOffset());
}

void TCustomTreemapChart::PrintPartial(QPainter& pCanvas, const QRect& pRect)
{
    const int dpi = pCanvas.device()->logicalDpiY();
    const double scale = dpi / 90.0;
    // The printer's font: the control's face and colour at print resolution.
    TTreemapSettings settings = d->S;
    settings.Font = QFont(font().family());
    // At 600 dpi the scale is 6.67, so a font of 12 pixels prints with 80. At least 1, since Qt
    // refuses a pixel size of 0.
    settings.Font.setPixelSize(std::max(1, qRound(scale * QFontInfo(font()).pixelSize())));
    pCanvas.save();
    pCanvas.setFont(settings.Font);
    pCanvas.setPen(palette().color(QPalette::WindowText));
    TTreemapRenderer renderer(this, settings, Events);
    renderer.SetParallel(true);
    QRect chart = pRect;
    if (settings.Legend) {
        const int legend = qRound(scale * LegendHeight());
        // QRect's bottom is inclusive: in a height of 1000, a legend of 240 leaves the chart rows
        // 0 to 759, and the legend starts at 760.
        chart.setBottom(pRect.bottom() - legend);
        renderer.DrawLegend(pCanvas, QRect(pRect.left(), chart.bottom() + 1, pRect.width(), legend),
                            d->DeepestLayer);
    }
    d->DeepestLayer = renderer.DrawChart(pCanvas, chart, chart, settings.CollapseOffset());
    pCanvas.restore();
}

void TCustomTreemapChart::Print()
{
    // No job, no drawing; EndPrintJob belongs only to a job that was started.
    if (!TKovPrinter::StartPrintJob(windowTitle()))
        return;
    try {
        QPrinter& printer = TKovPrinter::Printer();
        PrintPartial(TKovPrinter::Painter(), QRect(0, 0, printer.width(), printer.height()));
    } catch (...) {
        // The job is closed on failure too, before the exception goes on to the caller.
        TKovPrinter::EndPrintJob();
        throw;
    }
    TKovPrinter::EndPrintJob();
}

// Draws the chart at the given size and adds the legend below it, so the result is taller than
// pChartSize by LegendHeight(). The chart has its own image first because its drawing yields the
// layer count for the legend.
QImage TCustomTreemapChart::ComposeExport(QSize pChartSize)
{
    // Drawn apart from the screen's picture, which stays as it is.
    const QSize size = pChartSize.expandedTo(QSize(1, 1));
    const QRect area(QPoint(0, 0), size);
    QImage chart = Picture(size, logicalDpiX(), logicalDpiY());
    TTreemapRenderer renderer(this, d->S, Events);
    {
        QPainter canvas(&chart);
        canvas.setFont(font());
        d->DeepestLayer = renderer.DrawChart(canvas, area, area, d->S.CollapseOffset());
    }
    if (!d->S.Legend)
        return chart;
    const int legend = LegendHeight();
    QImage image = Picture(QSize(size.width(), size.height() + legend), logicalDpiX(), logicalDpiY());
    QPainter canvas(&image);
    canvas.drawImage(0, 0, chart);
    canvas.setFont(font());
    renderer.DrawLegend(canvas, QRect(0, size.height(), size.width(), legend), d->DeepestLayer);
    return image;
}

QImage TCustomTreemapChart::ExportImage()
{
    // An export may be the first use of the chart, before it was ever painted.
    if (!d->RectsKnown)
        UpdateRects();
    return ComposeExport(d->ChartRect.size());
}

void TCustomTreemapChart::CopyToClipboardBitmap()
{
    QApplication::clipboard()->setImage(ExportImage());
}

void TCustomTreemapChart::SaveToFile(const QString& pFilePath, int pWidth, int pHeight)
{
    if (pFilePath.isEmpty())
        return;
    // A negative size means the control's own.
    const int width = pWidth < 0 ? this->width() : pWidth;
    const int height = pHeight < 0 ? this->height() : pHeight;
    // The handler may veto the saving by clearing this; it is asked before anything is drawn.
    bool doSave = true;
    if (Events.OnBeforeSave)
        Events.OnBeforeSave(this, pFilePath, doSave);
    if (!doSave)
        return;
    // The requested height includes the legend: 600 with a legend of 36 asks for a chart of 564,
    // and ComposeExport adds the 36 again.
    const QSize chart(width, d->S.Legend ? std::max(1, height - LegendHeight()) : height);
    WriteChartImage(ComposeExport(chart), pFilePath, "bmp");
}
