#include "ChartDepthItems.h"

#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QLegend>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The pie is seen from above its front edge: its top face is an ellipse
// this much flatter than a circle, its rim this thick (shares of the radius).
constexpr double PieTilt = 0.55;
constexpr double PieThickness = 0.2;
// How far up and right the back faces of a bar lie, for each pixel right.
constexpr double BarRise = 0.7;

// A colour towards white, keeping its transparency: lit faces.
QColor Lit(const QColor& pColour, double pShare)
{
    QColor c = pColour;
    c.setRedF(c.redF() + (1 - c.redF()) * pShare);
    c.setGreenF(c.greenF() + (1 - c.greenF()) * pShare);
    c.setBlueF(c.blueF() + (1 - c.blueF()) * pShare);
    return c;
}

QColor Shaded(const QColor& pColour, int pFactor)
{
    QColor c = pColour.darker(pFactor);
    c.setAlpha(pColour.alpha());
    return c;
}

// A point of the disc's top face at an angle (degrees clockwise from twelve
// o'clock, as the pie series counts) and a radius.
QPointF OnDisc(const TPieDepthItem::TGeometry& pGeometry, double pAngle, double pRadius)
{
    const double a = qDegreesToRadians(pAngle);
    const double squash = pGeometry.Radius > 0 ? pGeometry.HalfHeight / pGeometry.Radius : PieTilt;
    return pGeometry.Centre + QPointF(pRadius * std::sin(a), -pRadius * squash * std::cos(a));
}

QRectF Ellipse(const TPieDepthItem::TGeometry& pGeometry, double pRadius, const QPointF& pShift)
{
    const double squash = pGeometry.Radius > 0 ? pGeometry.HalfHeight / pGeometry.Radius : PieTilt;
    return QRectF(pGeometry.Centre.x() - pRadius, pGeometry.Centre.y() - pRadius * squash, 2 * pRadius,
                  2 * pRadius * squash)
        .translated(pShift);
}

// QPainterPath counts arcs from three o'clock against the clock.
double ArcAngle(double pAngle) { return 90 - pAngle; }

// A band between an arc of the ellipse and the same arc lower by the
// thickness: a stretch of the rim or of the hole's wall.
QPainterPath Band(const QRectF& pTop, double pThickness, double pFrom, double pTo)
{
    QPainterPath path;
    const QRectF bottom = pTop.translated(0, pThickness);
    path.arcMoveTo(pTop, ArcAngle(pFrom));
    path.arcTo(pTop, ArcAngle(pFrom), -(pTo - pFrom));
    path.arcTo(bottom, ArcAngle(pTo), pTo - pFrom);
    path.closeSubpath();
    return path;
}

// The stretches of [pFrom, pTo] that lie in [pLow, pHigh], also one turn on.
std::vector<std::pair<double, double>> Overlap(double pFrom, double pTo, double pLow, double pHigh)
{
    std::vector<std::pair<double, double>> parts;
    for (const double turn : {-360.0, 0.0, 360.0}) {
        const double from = std::max(pFrom, pLow + turn);
        const double to = std::min(pTo, pHigh + turn);
        if (to > from + 0.01)
            parts.emplace_back(from, to);
    }
    return parts;
}

double Normalised(double pAngle)
{
    pAngle = std::fmod(pAngle, 360.0);
    return pAngle < 0 ? pAngle + 360 : pAngle;
}

} // namespace

// ---------------------------------------------------------------------------

TPieDepthItem::TPieDepthItem(QChart* pChart, QPieSeries* pPie) : QGraphicsObject(pChart), fChart(pChart), fPie(pPie)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

TPieDepthItem::TGeometry TPieDepthItem::Geometry() const
{
    const QRectF plot = fChart->plotArea();
    TGeometry g;
    // The flat pie's share of the plot, taken across: the tilted disc is
    // flatter than it is wide, so it may take more of the width.
    const double across = std::min(plot.width(), plot.height() / (PieTilt + PieThickness) * 0.95) * fPie->pieSize() / 2;
    g.Radius = std::max(across, 1.0);
    g.HalfHeight = g.Radius * PieTilt;
    g.Thickness = g.Radius * PieThickness;
    if (fPie->holeSize() > 0 && fPie->pieSize() > 0)
        g.Hole = g.Radius * std::min(0.9, fPie->holeSize() / fPie->pieSize());
    g.Centre = QPointF(plot.left() + plot.width() * fPie->horizontalPosition(),
                       plot.top() + plot.height() * fPie->verticalPosition() - g.Thickness / 2);
    return g;
}

QPointF TPieDepthItem::Offset(const QPieSlice* pSlice, const TGeometry& pGeometry) const
{
    if (!pSlice->isExploded())
        return {};
    const QPointF middle = OnDisc(pGeometry, pSlice->startAngle() + pSlice->angleSpan() / 2,
                                  pGeometry.Radius * pSlice->explodeDistanceFactor());
    return middle - pGeometry.Centre;
}

QRectF TPieDepthItem::boundingRect() const { return fChart->rect(); }

void TPieDepthItem::Relayout()
{
    prepareGeometryChange();
    update();
}

std::vector<TPieDepthItem::TLabel> TPieDepthItem::Labels(const TGeometry& pGeometry) const
{
    // Labels of neighbouring thin slices would print over each other: the
    // larger slices keep theirs. A label hangs at the end of an arm out of
    // its slice's middle: above the arm's end behind the pie's middle, below
    // it in front, where the rim would otherwise cover it.
    const QRectF plot = fChart->plotArea();
    const QRectF room = fChart->rect().adjusted(2, 2, -2, -2);
    const QRectF legend = fChart->legend()->isVisible() ? fChart->legend()->geometry() : QRectF();
    QList<QPieSlice*> bySize = fPie->slices();
    std::stable_sort(bySize.begin(), bySize.end(), [](QPieSlice* a, QPieSlice* b) { return a->value() > b->value(); });
    std::vector<TLabel> labels;
    for (const QPieSlice* slice : bySize) {
        if (slice->label().isEmpty() || slice->angleSpan() <= 0)
            continue;
        const double middle = slice->startAngle() + slice->angleSpan() / 2;
        const double a = qDegreesToRadians(middle);
        const bool front = std::cos(a) < 0;
        const bool right = std::sin(a) >= 0;
        const QPointF shift = Offset(slice, pGeometry);
        QPointF anchor = OnDisc(pGeometry, middle, pGeometry.Radius) + shift;
        if (front)
            anchor.ry() += pGeometry.Thickness;
        const double arm = pGeometry.Radius * slice->labelArmLengthFactor();
        const QPointF elbow = anchor + QPointF(std::sin(a), -std::cos(a)) * arm;
        const QPointF end = elbow + QPointF(right ? arm : -arm, 0);
        QTextDocument text;
        text.setDefaultFont(slice->labelFont());
        text.setHtml(slice->label());
        const QSizeF size = text.size();
        const QRectF rect(right ? elbow.x() : elbow.x() - size.width(), front ? end.y() : end.y() - size.height(),
                          size.width(), size.height());
        const bool crowded = rect.top() < plot.top() - size.height() / 2 || !room.contains(rect)
                             || (!legend.isEmpty() && legend.intersects(rect))
                             || std::any_of(labels.begin(), labels.end(),
                                            [&](const TLabel& o) { return o.Text.intersects(rect); });
        if (!crowded)
            labels.push_back({slice, anchor, elbow, end, rect});
    }
    return labels;
}

void TPieDepthItem::paint(QPainter* pPainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const TGeometry g = Geometry();
    const QList<QPieSlice*> slices = fPie->slices();
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    const QRectF disc = Ellipse(g, g.Radius, {});
    // The walls first, from the back to the front, then the top faces over
    // them: what a nearer wall or a top covers is painted over.
    struct TWall {
        double Depth;
        QPainterPath Path;
        QBrush Brush;
        QColor Edge;
    };
    std::vector<TWall> walls;
    for (QPieSlice* slice : slices) {
        const double from = slice->startAngle();
        const double span = slice->angleSpan();
        if (span <= 0)
            continue;
        const double to = from + span;
        const QColor colour = slice->color();
        const QPointF shift = Offset(slice, g);
        const QRectF top = Ellipse(g, g.Radius, shift);
        const QColor edge = Shaded(colour, 170);
        // The rim where it faces the viewer (the front half), lit from the left.
        for (const auto& [a, b] : Overlap(from, to, 90, 270)) {
            QLinearGradient light(disc.left() + shift.x(), 0, disc.right() + shift.x(), 0);
            light.setColorAt(0, Shaded(colour, 175));
            light.setColorAt(0.3, Shaded(colour, 115));
            light.setColorAt(0.6, Shaded(colour, 130));
            light.setColorAt(1, Shaded(colour, 195));
            walls.push_back({OnDisc(g, (a + b) / 2, g.Radius).y() + shift.y(), Band(top, g.Thickness, a, b), light, edge});
        }
        // The hole's far wall shows through the hole.
        if (g.Hole > 0) {
            const QRectF hole = Ellipse(g, g.Hole, shift);
            for (const auto& [a, b] : Overlap(from, to, -90, 90))
                walls.push_back({-1e9 + OnDisc(g, (a + b) / 2, g.Hole).y(), Band(hole, g.Thickness, a, b),
                                 Shaded(colour, 165), edge});
        }
        // The cut faces: inside the disc, seen where a slice is moved out.
        if (span < 360) {
            for (const double angle : {from, to}) {
                const QPointF inner = (g.Hole > 0 ? OnDisc(g, angle, g.Hole) : g.Centre) + shift;
                const QPointF outer = OnDisc(g, angle, g.Radius) + shift;
                const QPointF down(0, g.Thickness);
                QPainterPath cut;
                cut.addPolygon(QPolygonF({inner, outer, outer + down, inner + down}));
                cut.closeSubpath();
                walls.push_back({(inner.y() + outer.y()) / 2, cut, Shaded(colour, 140), edge});
            }
        }
    }
    std::stable_sort(walls.begin(), walls.end(), [](const TWall& a, const TWall& b) { return a.Depth < b.Depth; });
    for (const TWall& wall : walls) {
        pPainter->setPen(QPen(wall.Edge, 0.8));
        pPainter->setBrush(wall.Brush);
        pPainter->drawPath(wall.Path);
    }
    // The tops, lit from the upper left; white lines part the slices.
    for (QPieSlice* slice : slices) {
        const double from = slice->startAngle();
        const double span = slice->angleSpan();
        if (span <= 0)
            continue;
        const QColor colour = slice->color();
        const QPointF shift = Offset(slice, g);
        const QRectF top = Ellipse(g, g.Radius, shift);
        QPainterPath face;
        if (span >= 360) {
            face.addEllipse(top);
            if (g.Hole > 0)
                face.addEllipse(Ellipse(g, g.Hole, shift));
        } else if (g.Hole > 0) {
            const QRectF hole = Ellipse(g, g.Hole, shift);
            face.arcMoveTo(top, ArcAngle(from));
            face.arcTo(top, ArcAngle(from), -span);
            face.arcTo(hole, ArcAngle(from + span), span);
            face.closeSubpath();
        } else {
            face.moveTo(g.Centre + shift);
            face.arcTo(top, ArcAngle(from), -span);
            face.closeSubpath();
        }
        QLinearGradient light(top.topLeft(), top.bottomRight());
        light.setColorAt(0, Lit(colour, 0.28));
        light.setColorAt(0.55, colour);
        light.setColorAt(1, Shaded(colour, 112));
        pPainter->setBrush(light);
        pPainter->setPen(slices.size() > 1 ? QPen(QColor(255, 255, 255, 200), 1.2) : QPen(Shaded(colour, 150), 0.8));
        pPainter->drawPath(face);
    }
    // The labels with their arms.
    for (const TLabel& label : Labels(g)) {
        const QColor ink = label.Slice->labelBrush().color();
        pPainter->setPen(QPen(ink, 1));
        pPainter->setBrush(Qt::NoBrush);
        pPainter->drawPolyline(QPolygonF({label.Anchor, label.Elbow, label.End}));
        QTextDocument text;
        text.setDefaultFont(label.Slice->labelFont());
        text.setHtml(label.Slice->label());
        pPainter->save();
        pPainter->translate(label.Text.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ink);
        text.documentLayout()->draw(pPainter, context);
        pPainter->restore();
    }
    pPainter->restore();
}

QPieSlice* TPieDepthItem::SliceAt(const QPointF& pPoint) const
{
    const TGeometry g = Geometry();
    const double squash = g.Radius > 0 ? g.HalfHeight / g.Radius : PieTilt;
    const QList<QPieSlice*> slices = fPie->slices();
    auto onTop = [&](const QPointF& pAt) -> QPieSlice* {
        for (QPieSlice* slice : slices) {
            const QPointF d = pAt - g.Centre - Offset(slice, g);
            const double x = d.x();
            const double y = d.y() / squash;
            const double r = std::hypot(x, y);
            if (r > g.Radius || r < g.Hole)
                continue;
            const double angle = Normalised(qRadiansToDegrees(std::atan2(x, -y)));
            const double from = slice->startAngle();
            for (const double turn : {0.0, 360.0})
                if (angle + turn >= from && angle + turn <= from + slice->angleSpan())
                    return slice;
        }
        return nullptr;
    };
    // The top first; below it the rim of the slice straight above.
    for (double down = 0; down <= g.Thickness; down += 1)
        if (QPieSlice* slice = onTop(pPoint - QPointF(0, down)))
            return slice;
    return nullptr;
}

// ---------------------------------------------------------------------------

TBarItem::TBarItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes)
    : QGraphicsObject(pChart), fChart(pChart), fSeries(pSeries), fHorizontal(pHorizontal), fBoxes(std::move(pBoxes))
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF TBarItem::boundingRect() const { return fChart->rect(); }

void TBarItem::Relayout()
{
    prepareGeometryChange();
    update();
}

QRectF TBarItem::Front(const TBox& pBox) const
{
    auto at = [&](double pValue, double pCategory) {
        return fChart->mapToPosition(fHorizontal ? QPointF(pValue, pCategory) : QPointF(pCategory, pValue), fSeries);
    };
    return QRectF(at(pBox.ValueFrom, pBox.CategoryFrom), at(pBox.ValueTo, pBox.CategoryTo)).normalized();
}

QPointF TBarItem::Depth() const
{
    double thickness = MaxDepth / 0.45;
    for (const TBox& box : fBoxes) {
        const QRectF front = Front(box);
        thickness = std::min(thickness, fHorizontal ? front.height() : front.width());
    }
    const double depth = std::clamp(thickness * 0.45, 3.0, MaxDepth);
    return QPointF(depth, -depth * BarRise);
}

TBarDepthItem::TBarDepthItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes,
                             bool pFloor)
    : TBarItem(pChart, pSeries, pHorizontal, std::move(pBoxes)), fFloor(pFloor)
{
}

void TBarDepthItem::paint(QPainter* pPainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (fBoxes.empty())
        return;
    const QRectF plot = fChart->plotArea();
    const QPointF depth = Depth();
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    // Bars zoomed out of the plot stay out; the back faces may rise above it.
    pPainter->setClipRect(plot.adjusted(-1, depth.y() - 1, depth.x() + 1, 1));
    if (fFloor) {
        // The floor the bars stand on: along the category axis at zero.
        const QPointF zero = fChart->mapToPosition(QPointF(0, 0), fSeries);
        QPolygonF floor;
        if (fHorizontal) {
            const double x = std::clamp(zero.x(), plot.left(), plot.right());
            floor << QPointF(x, plot.bottom()) << QPointF(x, plot.top()) << QPointF(x, plot.top()) + depth
                  << QPointF(x, plot.bottom()) + depth;
        } else {
            const double y = std::clamp(zero.y(), plot.top(), plot.bottom());
            floor << QPointF(plot.left(), y) << QPointF(plot.right(), y) << QPointF(plot.right(), y) + depth
                  << QPointF(plot.left(), y) + depth;
        }
        QLinearGradient shade(floor[0], floor[3]);
        shade.setColorAt(0, QColor(0xC8, 0xC8, 0xC8));
        shade.setColorAt(1, QColor(0xE8, 0xE8, 0xE8));
        pPainter->setPen(QPen(QColor(0xA8, 0xA8, 0xA8), 0.8));
        pPainter->setBrush(shade);
        pPainter->drawPolygon(floor);
    }
    // The back faces of a bar go behind its neighbour on the right (or, for
    // bars across, above): the left and lower bars first.
    std::vector<QRectF> fronts;
    std::vector<const TBox*> boxes;
    for (const TBox& box : fBoxes) {
        if (box.Style == TBarStyle::Cylinder)
            continue;
        fronts.push_back(Front(box));
        boxes.push_back(&box);
    }
    std::vector<size_t> order(fronts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return fronts[a].left() - fronts[a].bottom() < fronts[b].left() - fronts[b].bottom();
    });
    for (const size_t i : order) {
        const QRectF& f = fronts[i];
        const TBox& box = *boxes[i];
        const QPolygonF side({f.topRight(), f.bottomRight(), f.bottomRight() + depth, f.topRight() + depth});
        const QPolygonF top({f.topLeft(), f.topRight(), f.topRight() + depth, f.topLeft() + depth});
        if (box.Style == TBarStyle::Outline) {
            pPainter->setPen(QPen(box.Colour, 1.5));
            pPainter->setBrush(Qt::NoBrush);
            pPainter->drawPolygon(side);
            pPainter->drawPolygon(top);
            continue;
        }
        pPainter->setPen(QPen(Shaded(box.Colour, 165), 0.8));
        QLinearGradient sideShade(f.topRight(), f.bottomRight());
        sideShade.setColorAt(0, Shaded(box.Colour, 135));
        sideShade.setColorAt(1, Shaded(box.Colour, 160));
        pPainter->setBrush(sideShade);
        pPainter->drawPolygon(side);
        pPainter->setBrush(Lit(box.Colour, 0.3));
        pPainter->drawPolygon(top);
    }
    pPainter->restore();
}

TBarFaceItem::TBarFaceItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes,
                           bool pThreeD)
    : TBarItem(pChart, pSeries, pHorizontal, std::move(pBoxes)), fThreeD(pThreeD)
{
}

void TBarFaceItem::paint(QPainter* pPainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (fBoxes.empty())
        return;
    const QRectF plot = fChart->plotArea();
    const QPointF depth = fThreeD ? Depth() : QPointF();
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    for (const TBox& box : fBoxes) {
        const QRectF front = Front(box);
        // What of a bar is zoomed out of the plot stays out (a cylinder's
        // ends reach a little beyond what is left).
        const QRectF shown = front.intersected(plot);
        if (shown.isEmpty())
            continue;
        if (box.Style == TBarStyle::Raised)
            PaintRaised(pPainter, shown, box.Colour);
        else if (box.Style == TBarStyle::Cylinder)
            PaintCylinder(pPainter, shown, box.Colour, depth);
    }
    pPainter->restore();
}

void TBarFaceItem::PaintRaised(QPainter* pPainter, const QRectF& pFront, const QColor& pColour) const
{
    const double thinner = std::min(pFront.width(), pFront.height());
    const double bevel = std::min({std::max(2.0, thinner * 0.12), 6.0, thinner / 3});
    if (bevel < 1)
        return;
    const QRectF& f = pFront;
    const QPointF in(bevel, bevel), inUp(bevel, -bevel);
    const QPolygonF top({f.topLeft(), f.topRight(), f.topRight() + QPointF(-bevel, bevel), f.topLeft() + in});
    const QPolygonF left({f.topLeft(), f.topLeft() + in, f.bottomLeft() + inUp, f.bottomLeft()});
    const QPolygonF bottom({f.bottomLeft(), f.bottomLeft() + inUp, f.bottomRight() - in, f.bottomRight()});
    const QPolygonF right({f.topRight(), f.bottomRight(), f.bottomRight() - in, f.topRight() + QPointF(-bevel, bevel)});
    pPainter->setPen(Qt::NoPen);
    pPainter->setBrush(Lit(pColour, 0.55));
    pPainter->drawPolygon(top);
    pPainter->setBrush(Lit(pColour, 0.35));
    pPainter->drawPolygon(left);
    pPainter->setBrush(Shaded(pColour, 175));
    pPainter->drawPolygon(bottom);
    pPainter->setBrush(Shaded(pColour, 145));
    pPainter->drawPolygon(right);
    pPainter->setPen(QPen(Shaded(pColour, 200), 0.8));
    pPainter->setBrush(Qt::NoBrush);
    pPainter->drawRect(f);
}

void TBarFaceItem::PaintCylinder(QPainter* pPainter, const QRectF& pFront, const QColor& pColour,
                                 const QPointF& pDepth) const
{
    const QRectF& f = pFront;
    // The ellipses of the cylinder's value end (its cap) and its base. Flat,
    // the cylinder fills the bar; in depth it fills the bar's box, the
    // ellipses as deep as the box's end faces.
    QRectF cap, base;
    if (fHorizontal) {
        // Lying along the value axis, the cap at the right.
        if (pDepth.isNull()) {
            const double rx = std::clamp(f.height() * 0.15, 1.0, f.width() / 2);
            cap = QRectF(f.right() - 2 * rx, f.top(), 2 * rx, f.height());
            base = QRectF(f.left(), f.top(), 2 * rx, f.height());
        } else {
            cap = QRectF(f.right(), f.top() + pDepth.y(), pDepth.x(), f.height() - pDepth.y());
            base = QRectF(f.left(), f.top() + pDepth.y(), pDepth.x(), f.height() - pDepth.y());
        }
    } else if (pDepth.isNull()) {
        const double ry = std::clamp(f.width() * 0.15, 1.0, f.height() / 2);
        cap = QRectF(f.left(), f.top(), f.width(), 2 * ry);
        base = QRectF(f.left(), f.bottom() - 2 * ry, f.width(), 2 * ry);
    } else {
        cap = QRectF(f.left(), f.top() + pDepth.y(), f.width() + pDepth.x(), -pDepth.y());
        base = QRectF(f.left(), f.bottom() + pDepth.y(), f.width() + pDepth.x(), -pDepth.y());
    }
    // The body: from the cap's middle to the base's, with the base's near
    // half-ellipse.
    QPainterPath body;
    if (fHorizontal) {
        body.moveTo(cap.center().x(), cap.top());
        body.lineTo(base.center().x(), base.top());
        body.arcTo(base, 90, 180);
        body.lineTo(cap.center().x(), cap.bottom());
    } else {
        body.moveTo(base.left(), cap.center().y());
        body.lineTo(base.left(), base.center().y());
        body.arcTo(base, 180, 180);
        body.lineTo(base.right(), cap.center().y());
    }
    body.closeSubpath();
    // The light comes from the upper left: bright a third across, dark at
    // the far side.
    QLinearGradient shade = fHorizontal ? QLinearGradient(0, cap.top(), 0, cap.bottom())
                                        : QLinearGradient(cap.left(), 0, cap.right(), 0);
    shade.setColorAt(0, Shaded(pColour, 140));
    shade.setColorAt(0.35, Lit(pColour, 0.5));
    shade.setColorAt(1, Shaded(pColour, 180));
    pPainter->setPen(QPen(Shaded(pColour, 190), 0.8));
    pPainter->setBrush(shade);
    pPainter->drawPath(body);
    QLinearGradient capShade(cap.topLeft(), cap.bottomRight());
    capShade.setColorAt(0, Lit(pColour, 0.45));
    capShade.setColorAt(1, Lit(pColour, 0.15));
    pPainter->setBrush(capShade);
    pPainter->drawEllipse(cap);
}
