#pragma once

#include "TreemapSettings.h"
#include "TreemapTypes.h"

#include <QList>
#include <QRect>

// One item of a level as the layout places it. The sizes are in pixels;
// TotalSizeToIndex is the running sum of the scaled values (areas in
// hundredths of a square pixel) of this and every earlier element. Double
// precision: in single precision the rows of a level of some ten thousand
// items drift past the rectangle's far edge.
struct TSortArrayElement {
    // The item's index as the source numbered it.
    int TreemapItemIndex = 0;
    TTreemapItem Data;
    double TempWidth = 0, TempHeight = 0;
    double Width = 0, Height = 0;
    double X = 0, Y = 0;
    double TotalSizeToIndex = 0;
};
using TSortArray = QList<TSortArrayElement>;

// The order of a level: larger values first; equal values by caption
// ignoring case, then by exact caption, then by the source's index, so
// that painting and hit testing always agree on the order.
bool TreemapElementLess(const TSortArrayElement& pLeft, const TSortArrayElement& pRight);
void SortLevel(TSortArray& pLevel);

// Places a sorted level in a container's children rectangle with the
// squarified algorithm: rows are grown while the aspect ratio of their
// smallest element improves. pChildrenRect's right and bottom are exclusive
// (QRect's width and height count the pixels). A container whose own value
// is 0 gives its children equal areas. Returns false when the level has no
// area to share (all values 0), so that nothing of it is drawn.
bool LayoutRows(TSortArray& pLevel, const QRect& pChildrenRect, int pCollapse, qint64 pParentValue, int pDpi);

// The pixel rectangle an element covers, reaching pCollapse pixels over its
// left and top neighbour.
QRect ElementRect(const TSortArrayElement& pElement, int pCollapse);

// Rectangles with exclusive right and bottom edges, as the layout thinks of
// them: QRect's own right() and bottom() are one less.
inline int RectRight(const QRect& pRect) { return pRect.x() + pRect.width(); }
inline int RectBottom(const QRect& pRect) { return pRect.y() + pRect.height(); }
inline QRect RectFromEdges(int pLeft, int pTop, int pRight, int pBottom)
{
    return QRect(pLeft, pTop, pRight - pLeft, pBottom - pTop);
}
// Insets all four sides; a negative amount grows the rectangle.
inline QRect InsetRect(const QRect& pRect, int pAmount)
{
    return RectFromEdges(pRect.x() + pAmount, pRect.y() + pAmount, RectRight(pRect) - pAmount,
                         RectBottom(pRect) - pAmount);
}
// The point is one of the rectangle's pixels: a hit names what is drawn
// there.
inline bool RectHolds(const QRect& pRect, QPoint pPoint)
{
    return pPoint.x() >= pRect.x() && pPoint.x() < RectRight(pRect) && pPoint.y() >= pRect.y() &&
           pPoint.y() < RectBottom(pRect);
}
inline bool RectIsEmpty(const QRect& pRect) { return pRect.width() <= 0 || pRect.height() <= 0; }
// The two share at least one pixel.
inline bool RectsIntersect(const QRect& pA, const QRect& pB)
{
    return pA.x() < RectRight(pB) && pB.x() < RectRight(pA) && pA.y() < RectBottom(pB) && pB.y() < RectBottom(pA);
}

// (width x height) div DPI when both sides exceed 2, else 0.
qint64 AreaMeasure(const QRect& pRect, int pDpi);

// The size rules of one drawing, measured on its canvas (pDpi is its
// vertical logical DPI).
class TTreemapMetrics {
public:
    TTreemapMetrics(const TTreemapSettings& pSettings, int pDpi);

    int Dpi() const { return fDpi; }
    // A setting given in pixels at 90 DPI, on this canvas.
    int Scaled(double pPixels) const;
    qint64 AreaMeasure(const QRect& pRect) const { return ::AreaMeasure(pRect, fDpi); }
    bool EdgesLongEnough(const QRect& pRect) const;
    // The area measure exceeds the minimum and both sides are long enough.
    bool LargeEnough(const QRect& pRect) const { return AreaMeasure(pRect) > fMinimumSize && EdgesLongEnough(pRect); }
    qint64 MinimumSize() const { return fMinimumSize; }
    // Where a container's children go: inside its padding (wider round the
    // root's) and below its caption line; the whole container without Parents.
    QRect ChildrenRect(const QRect& pContainer, bool pRoot) const;
    // Children are laid out in a rectangle only when it is large enough.
    bool HoldsChildren(const QRect& pChildrenRect) const { return !RectIsEmpty(pChildrenRect) && LargeEnough(pChildrenRect); }
    // How far a flat face's inner rectangle lies inside the item; 0 for cushions.
    int FaceInset() const;

private:
    const TTreemapSettings& fSettings;
    int fDpi;
    qint64 fMinimumSize;
    int fMinimumEdge;
};
