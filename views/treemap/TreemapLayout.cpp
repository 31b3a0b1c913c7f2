/*
 * Divides a container's rectangle among its children, with area in proportion to value, and
 * measures rectangles relative to the DPI. SortLevel has to come first: LayoutRows takes the
 * elements largest first, grows a row until RowAspectRatio gets worse, and has PlaceRow fix it
 * before the next row starts in the space left. Positions and sizes stay fractional in the
 * elements until ElementRect rounds them.
 */
#include "TreemapLayout.h"

#include "ColorHelper.h" // RoundHalfEven

#include <algorithm>
#include <limits>

bool TreemapElementLess(const TSortArrayElement& pLeft, const TSortArrayElement& pRight)
{
    if (pLeft.Data.Value != pRight.Data.Value)
        return pLeft.Data.Value > pRight.Data.Value;
    if (const int c = QString::compare(pLeft.Data.Caption, pRight.Data.Caption, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (const int c = QString::compare(pLeft.Data.Caption, pRight.Data.Caption, Qt::CaseSensitive); c != 0)
        return c < 0;
    // The index differs within a level, so no two elements tie, and std::sort, which is not
    // stable, still gives the same order for painting and hit testing.
    return pLeft.TreemapItemIndex < pRight.TreemapItemIndex;
}

void SortLevel(TSortArray& pLevel)
{
    std::sort(pLevel.begin(), pLevel.end(), TreemapElementLess);
}

namespace {

// The free part of the children rectangle while rows are placed.
struct TFreeArea {
    double Wf = 0, Hf = 0;
    // True stacks the row's elements from top to bottom in a column at the left; false lines them
    // up from left to right along the top.
    bool Vertical = true;
    // The scaled values not yet placed, which fill the free area.
    double Remaining = 0;
};

// Sizes every element of the row pStart..pEnd for the free area and answers
// the aspect ratio of its last (smallest) element; 0 when there is no area.
double RowAspectRatio(TSortArray& pLevel, int pStart, int pEnd, const TFreeArea& pFree)
{
    if (pFree.Wf <= 0 || pFree.Hf <= 0 || pFree.Remaining <= 0)
        return 0;
    const double before = pStart > 0 ? pLevel[pStart - 1].TotalSizeToIndex : 0.0;
    const double rowSum = pLevel[pEnd].TotalSizeToIndex - before;
    if (rowSum == 0)
        return 0;
    // The row's share of what is left, taken across the free area: the same
    // as rowSum * 100 / Hf while the free area matches the values left, and
    // it keeps the last rows inside the rectangle when rounding has drifted.
    const double fraction = rowSum / pFree.Remaining;
    double previous = before;
    for (int i = pStart; i <= pEnd; ++i) {
        TSortArrayElement& e = pLevel[i];
        const double share = (e.TotalSizeToIndex - previous) / rowSum;
        previous = e.TotalSizeToIndex;
        if (pFree.Vertical) {
            e.TempWidth = pFree.Wf * fraction;
            e.TempHeight = pFree.Hf * share;
        } else {
            e.TempHeight = pFree.Hf * fraction;
            e.TempWidth = pFree.Wf * share;
        }
    }
    const TSortArrayElement& last = pLevel[pEnd];
    // A zero-sized element answers 0, which never exceeds the best ratio, so it joins the row
    // instead of closing it.
    if (last.TempWidth == 0 || last.TempHeight == 0)
        return 0;
    return std::max(last.TempWidth / last.TempHeight, last.TempHeight / last.TempWidth);
}

// Puts the accepted row pStart..pEnd at the free area's corner, one element
// after the other along the row.
void PlaceRow(TSortArray& pLevel, int pStart, int pEnd, double pLeft, double pTop, bool pVertical)
{
    double x = pLeft, y = pTop;
    for (int i = pStart; i <= pEnd; ++i) {
        TSortArrayElement& e = pLevel[i];
        e.X = x;
        e.Y = y;
        if (pVertical)
            y += e.Height;
        else
            x += e.Width;
    }
}

} // namespace

bool LayoutRows(TSortArray& pLevel, const QRect& pChildrenRect, int pCollapse, qint64 pParentValue, int pDpi)
{
    // Left and top move in by the collapse offset, which ElementRect takes off again, so the
    // outermost children still start at the container's edge.
    const QRect r = RectFromEdges(pChildrenRect.x() + pCollapse, pChildrenRect.y() + pCollapse,
                                  RectRight(pChildrenRect), RectBottom(pChildrenRect));
    const int count = int(pLevel.size());
    if (count == 0)
        return false;
    const int w = r.width(), h = r.height();
    // Without a parent value the children's values are overwritten with equal ones: 960 x 100
    // pixels at 96 DPI measure 1000, so 4 children get 250 each.
    if (pParentValue == 0) {
        const qint64 area = AreaMeasure(r, pDpi);
        const qint64 each = RoundHalfEven(double(area) / count);
        for (TSortArrayElement& e : pLevel)
            e.Data.Value = each;
    }
    // A negative size has no area; it must not shrink its siblings' share.
    qint64 total = 0;
    for (const TSortArrayElement& e : pLevel)
        total += std::max<qint64>(e.Data.Value, 0);
    if (total <= 0)
        return false;
    // The division by 100 cancels out later, as RowAspectRatio uses only quotients of these sums.
    const double scale = double(w) * h / double(total) / 100;
    double running = 0;
    for (TSortArrayElement& e : pLevel) {
        running = double(std::max<qint64>(e.Data.Value, 0)) * scale + running;
        e.TotalSizeToIndex = running;
        e.Width = e.Height = e.TempWidth = e.TempHeight = 0;
    }

    TFreeArea free{double(w), double(h), w >= h, running};
    double offsetX = 0, offsetY = 0;
    int start = 0, end = 0;
    double best = std::numeric_limits<double>::max();
    while (end < count) {
        const double ratio = RowAspectRatio(pLevel, start, end, free);
        // For 600 x 400 and the values 6, 6, 4, 3, 2, 2, 1 the first element alone is 150 x 400,
        // ratio 2.67; two are 300 x 200 each, ratio 1.5; a third would be 400 x 100, ratio 4. So
        // the row closes with two, and 300 x 400 is left.
        if (ratio > best || ratio < 0) {
            PlaceRow(pLevel, start, end - 1, r.x() + offsetX, r.y() + offsetY, free.Vertical);
            if (free.Vertical)
                offsetX += pLevel[start].Width;
            else
                offsetY += pLevel[start].Height;
            free.Wf = w - offsetX;
            free.Hf = h - offsetY;
            free.Vertical = free.Wf >= free.Hf;
            free.Remaining = running - pLevel[end - 1].TotalSizeToIndex;
            start = end;
            best = std::numeric_limits<double>::max();
        } else {
            // Sizes are taken over only from an accepted trial; a rejected one has changed just
            // the temporary fields, so the row keeps its last good sizes.
            for (int i = start; i <= end; ++i) {
                pLevel[i].Width = pLevel[i].TempWidth;
                pLevel[i].Height = pLevel[i].TempHeight;
            }
            best = ratio;
        }
        ++end;
    }
    PlaceRow(pLevel, start, count - 1, r.x() + offsetX, r.y() + offsetY, free.Vertical);
    // The last element is stretched to the right and bottom edges, which takes up rounding drift.
    // It may also have only just begun a row and have no size yet.
    TSortArrayElement& last = pLevel[count - 1];
    last.Width = RectRight(r) - last.X;
    last.Height = RectBottom(r) - last.Y;
    return true;
}

QRect ElementRect(const TSortArrayElement& pElement, int pCollapse)
{
    // The far edge is rounded from the sum, not from the width, so an element ends where its
    // neighbour begins. With collapse 1, the spans 10 to 30 and 30 to 50 become 9 to 30 and 29 to
    // 50, sharing pixel 29.
    return RectFromEdges(RoundHalfEven(pElement.X) - pCollapse, RoundHalfEven(pElement.Y) - pCollapse,
                         RoundHalfEven(pElement.X + pElement.Width), RoundHalfEven(pElement.Y + pElement.Height));
}

qint64 AreaMeasure(const QRect& pRect, int pDpi)
{
    // A side of 2 pixels or less counts as no area. The quotient is rounded down: 100 x 50 at 96
    // DPI gives 52.
    if (pRect.width() <= 2 || pRect.height() <= 2 || pDpi <= 0)
        return 0;
    return qint64(pRect.width()) * pRect.height() / pDpi;
}

// Scaled reads fDpi, so fDpi has to be declared before fMinimumEdge.
TTreemapMetrics::TTreemapMetrics(const TTreemapSettings& pSettings, int pDpi)
    : fSettings(pSettings), fDpi(pDpi > 0 ? pDpi : 96), fMinimumSize(pSettings.MinimumSize),
      fMinimumEdge(Scaled(double(pSettings.MinimumEdgeSize)))
{
}

int TTreemapMetrics::Scaled(double pPixels) const
{
    // A length of 15 becomes 16 at 96 DPI and 32 at 192.
    return RoundHalfEven(fDpi / 90.0 * pPixels);
}

bool TTreemapMetrics::EdgesLongEnough(const QRect& pRect) const
{
    return pRect.width() >= fMinimumEdge && pRect.height() >= fMinimumEdge;
}

QRect TTreemapMetrics::ChildrenRect(const QRect& pContainer, bool pRoot) const
{
    if (!fSettings.Parents)
        return pContainer;
    const int padding = fSettings.Padding + (pRoot ? fSettings.LayerDependentPadding : 0);
    QRect r = InsetRect(pContainer, std::max(1, Scaled(padding)));
    const int imageHeight = fSettings.Images ? Scaled(fSettings.Images->Height()) : 0;
    // setTop leaves the bottom edge where it is, so a low container can end up with no height or a
    // negative one; the hit tester asks HoldsChildren before it goes on.
    r.setTop(r.top() + imageHeight + fSettings.CaptionPadding);
    return r;
}

int TTreemapMetrics::FaceInset() const
{
    // Matches the insets PaintFlat makes up to its text area: with Border 1 and BevelWidth 2 that
    // is 5 for paStandard and 3 for paBevelStyle. Change both together, or the hit test's size
    // check no longer fits the drawing.
    switch (fSettings.PaintAlgorithm) {
    case paBevelStyle:
        return 3 * fSettings.Border;
    case paStandard:
        return 2 * fSettings.BevelWidth + fSettings.Border;
    default:
        return 0;
    }
}
