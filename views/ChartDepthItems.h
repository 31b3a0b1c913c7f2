#pragma once

#include "ChartControlTypes.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPointF>

#include <vector>

class QAbstractSeries;
class QChart;
class QPieSeries;
class QPieSlice;

// The charts' three-dimensional looks, painted with QPainter into the chart's
// own scene, so that the screen, image files, the clipboard and the printer
// all show them.

// A pie as a disc seen from above its front edge: every slice a wedge with
// a shaded rim and cut faces, exploded slices moved out along their middle.
// The flat pie series stays in the chart (hidden) and keeps the slices'
// values, angles, colours, labels and legend; this item draws them, labels
// with their arms included, and tells which slice lies under a point.
class TPieDepthItem : public QGraphicsObject {
public:
    // How the disc lies in the chart: centre of its top face, the radii of
    // that face's ellipse, its thickness and the hole's radius.
    struct TGeometry {
        QPointF Centre;
        double Radius = 0;     // across
        double HalfHeight = 0; // up and down: Radius times the tilt
        double Thickness = 0;
        double Hole = 0;       // 0 for a whole pie
    };

    TPieDepthItem(QChart* pChart, QPieSeries* pPie);

    TGeometry Geometry() const;
    // The slice drawn at a point of the chart (its top or its rim), nullptr
    // for none.
    QPieSlice* SliceAt(const QPointF& pPoint) const;
    // The plot area or the pie changed.
    void Relayout();

    QRectF boundingRect() const override;
    void paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* pWidget) override;

private:
    struct TLabel {
        const QPieSlice* Slice;
        QPointF Anchor, Elbow, End;
        QRectF Text;
    };
    std::vector<TLabel> Labels(const TGeometry& pGeometry) const;
    QPointF Offset(const QPieSlice* pSlice, const TGeometry& pGeometry) const;

    QChart* fChart;
    QPieSeries* fPie;
};

// Bars drawn over the chart's flat bar series, from the bars' values: the
// shared part of the box and face looks.
class TBarItem : public QGraphicsObject {
public:
    // One bar in the axes' values: its stretch across the category axis and
    // along the value axis.
    struct TBox {
        double CategoryFrom, CategoryTo;
        double ValueFrom, ValueTo;
        QColor Colour;
        TBarStyle Style = TBarStyle::Flat;
    };

    // Where the back faces lie from the front ones, in pixels (right and up):
    // a share of a bar's thickness, within bounds.
    QPointF Depth() const;
    // The deepest the depth gets: the chart keeps that much room.
    static constexpr double MaxDepth = 16;
    void Relayout();

    QRectF boundingRect() const override;

protected:
    TBarItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes);
    QRectF Front(const TBox& pBox) const;

    QChart* fChart;
    QAbstractSeries* fSeries;
    bool fHorizontal;
    std::vector<TBox> fBoxes;
};

// Bars as boxes: each bar's front is the flat series' bar, this item draws
// the top and side faces behind it (lit top, shaded side) and a floor along
// the category axis. It lies below the bar series in the scene. Cylinders
// are drawn whole by TBarFaceItem.
class TBarDepthItem : public TBarItem {
public:
    TBarDepthItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes, bool pFloor);

    void paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* pWidget) override;

private:
    bool fFloor;
};

// The fronts of raised bars (a bevel: lit top and left edges, shaded bottom
// and right ones) over the flat series' bars, and cylinders (shaded across,
// with an elliptical cap at the value's end and a rounded base) in the
// place of the series' bars, which are then left unfilled: flat, a cylinder
// fills its bar; in depth it fills the bar's box. It lies above the bar
// series and takes no mouse: clicks and hints still find the bars.
class TBarFaceItem : public TBarItem {
public:
    TBarFaceItem(QChart* pChart, QAbstractSeries* pSeries, bool pHorizontal, std::vector<TBox> pBoxes, bool pThreeD);

    void paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* pWidget) override;

private:
    void PaintRaised(QPainter* pPainter, const QRectF& pFront, const QColor& pColour) const;
    void PaintCylinder(QPainter* pPainter, const QRectF& pFront, const QColor& pColour, const QPointF& pDepth) const;

    bool fThreeD;
};
