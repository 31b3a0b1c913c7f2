/*
 * Checks how a level of treemap items is sorted, laid out in rows and turned into pixel
 * rectangles, and how the size rules round. Typically a test fills an array, orders it with
 * SortLevel unless its values already descend, runs LayoutRows over it and reads the positions
 * written into the same elements, either raw or through ElementRect. The collapse argument says
 * how many border pixels neighbours share, so LayoutRows and ElementRect get the same value,
 * except where a check wants the area without the shared pixel.
 */
#include "TreemapLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

enum class TValues { Seeded, Equal, WithZeros, Tiny };

struct TLayoutCase {
    const char* Name;
    int Count;
    TValues Values;
    int Width, Height;
    int Collapse;
};

// Seeding with the count makes each case repeatable. The element keeps its index from before the
// sort, because SortLevel moves elements. Random values stop at a million, so 50,000 of them add
// up to at most 5e10, far inside qint64.
TSortArray MakeLevel(const TLayoutCase& pCase)
{
    std::mt19937 random(4711 + pCase.Count);
    std::uniform_int_distribution<qint64> size(1, 1'000'000);
    TSortArray level(pCase.Count);
    for (int i = 0; i < pCase.Count; ++i) {
        TSortArrayElement& e = level[i];
        e.TreemapItemIndex = i;
        e.Data.Caption = QStringLiteral("item %1").arg(i);
        switch (pCase.Values) {
        case TValues::Seeded:
            e.Data.Value = size(random);
            break;
        case TValues::Equal:
            e.Data.Value = 1000;
            break;
        case TValues::WithZeros:
            // Indexes 0, 3, 6 and so on get zero, which makes 334 of 1000 items.
            e.Data.Value = i % 3 == 0 ? 0 : size(random);
            break;
        case TValues::Tiny:
            // One giant among crumbs a billionth of its size.
            e.Data.Value = i == 0 ? 1'000'000'000'000 : 1 + i % 7;
            break;
        }
    }
    SortLevel(level);
    return level;
}

// The element's area without the pixel shared with its neighbours. The overlap and area checks
// need this one, since shared pixels would count twice.
QRect Uncollapsed(const TSortArrayElement& pElement)
{
    return ElementRect(pElement, 0);
}

} // namespace

// Every level, however many children and whatever their sizes, tiles the
// children rectangle: inside it, no overlap beyond the collapse pixel,
// areas true to the values, the last item reaching the far corner.
TEST(TreemapLayout, LevelsTileTheChildrenRectangle)
{
    const std::vector<TLayoutCase> cases = {
        {"one child", 1, TValues::Seeded, 640, 480, 1},
        {"two children", 2, TValues::Seeded, 640, 480, 1},
        {"seven tall", 7, TValues::Seeded, 200, 700, 1},
        {"hundred wide", 100, TValues::Seeded, 1000, 300, 1},
        {"hundred cushions", 100, TValues::Seeded, 700, 700, 0},
        {"thousand equal", 1000, TValues::Equal, 900, 600, 1},
        {"thousand with zeros", 1000, TValues::WithZeros, 600, 900, 0},
        {"tiny beside a giant", 500, TValues::Tiny, 800, 600, 1},
        {"fifty thousand", 50000, TValues::Seeded, 1080, 1000, 1},
        {"fifty thousand tall", 50000, TValues::Equal, 400, 1080, 0},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSortArray level = MakeLevel(c);
        const QRect children(30, 20, c.Width, c.Height);
        ASSERT_TRUE(LayoutRows(level, children, c.Collapse, 1, 96));

        // With a collapse of 1 the first column and row belong to the shared border, so 640 by 480
        // leaves 639 by 479 pixels to divide among the items.
        const QRect area = RectFromEdges(children.x() + c.Collapse, children.y() + c.Collapse,
                                         RectRight(children), RectBottom(children));
        qint64 total = 0;
        for (const TSortArrayElement& e : level)
            total += e.Data.Value;
        // One counter per pixel of the area, row by row; a count above one means two items claim
        // the pixel.
        std::vector<quint8> cover(size_t(area.width()) * area.height());
        // Shared by the checks below, so that a broken layout of 50,000 items reports a few
        // overlaps and wrong areas instead of flooding the log.
        int faults = 0;
        for (int i = 0; i < level.size(); ++i) {
            const QRect shown = ElementRect(level[i], c.Collapse);
            const QRect own = Uncollapsed(level[i]);
            // Items too small for a pixel, zeros among them, have nothing to compare.
            if (RectIsEmpty(own))
                continue;
            if (shown.x() < children.x() || shown.y() < children.y() || RectRight(shown) > RectRight(children) ||
                RectBottom(shown) > RectBottom(children)) {
                ADD_FAILURE() << "item " << i << " leaves the children rectangle " << shown.x() << "," << shown.y() << " " << RectRight(shown) << "," << RectBottom(shown) << " X " << level[i].X << " Y " << level[i].Y << " W " << level[i].Width << " H " << level[i].Height;
                ++faults;
            }
            // Clipping to the area keeps the index into the counters in range even when an item
            // has just failed the check above.
            for (int y = std::max(own.y(), area.y()); y < std::min(RectBottom(own), RectBottom(area)); ++y)
                for (int x = std::max(own.x(), area.x()); x < std::min(RectRight(own), RectRight(area)); ++x)
                    if (++cover[size_t(y - area.y()) * area.width() + (x - area.x())] > 1 && faults++ < 5)
                        ADD_FAILURE() << "item " << i << " overlaps another at " << x << "," << y;
            // The last item is left out of the area check because it has to reach the far corner,
            // whatever rounding has left over for it.
            const bool last = i == level.size() - 1;
            if (!last && own.width() >= 10 && own.height() >= 10) {
                const double exact = double(level[i].Data.Value) / double(total) * area.width() * area.height();
                const double got = double(own.width()) * own.height();
                // Allows about one pixel of rounding in each direction: an item of 30 by 20 covers
                // 600 pixels and may be off by 50.
                if (std::abs(got - exact) > own.width() + own.height() && faults++ < 5)
                    ADD_FAILURE() << "item " << i << " covers " << got << " px for " << exact;
            }
        }
        const QRect last = Uncollapsed(level.last());
        EXPECT_EQ(RectRight(last), RectRight(children));
        EXPECT_EQ(RectBottom(last), RectBottom(children));
    }
}

TEST(TreemapLayout, ContainerWithoutValueSharesItsAreaEqually)
{
    TSortArray level(3);
    const qint64 values[] = {5, 500, 50000};
    for (int i = 0; i < 3; ++i) {
        level[i].TreemapItemIndex = i;
        level[i].Data.Value = values[i];
    }
    SortLevel(level);
    // The zero in fourth place is what sets this test apart. The children's own values, 5 to
    // 50000, are then overwritten with equal ones, as the first check in the loop shows.
    ASSERT_TRUE(LayoutRows(level, QRect(0, 0, 300, 200), 1, 0, 96));
    for (const TSortArrayElement& e : level) {
        EXPECT_EQ(e.Data.Value, level[0].Data.Value);
        // The shared pixel leaves 299 by 199, or 59501 pixels, so each child gets about 19834.
        EXPECT_NEAR(double(e.Width) * e.Height, 299.0 * 199.0 / 3, 2.0);
    }
}

TEST(TreemapLayout, LevelOfZerosIsNotLaidOut)
{
    // The elements keep their default value, so there is no total to divide by, although the
    // fourth argument is not zero.
    TSortArray level(4);
    EXPECT_FALSE(LayoutRows(level, QRect(0, 0, 300, 200), 1, 10, 96));
    EXPECT_FALSE(LayoutRows(level, QRect(0, 0, 300, 200), 0, 10, 96));
}

TEST(TreemapLayout, OneChildFillsTheChildrenRectangle)
{
    TSortArray level(1);
    level[0].Data.Value = 7;
    const QRect children(12, 34, 250, 90);
    ASSERT_TRUE(LayoutRows(level, children, 1, 7, 96));
    EXPECT_EQ(ElementRect(level[0], 1), children);
    // The same array is laid out a second time, so positions from the first run must not influence
    // the result.
    ASSERT_TRUE(LayoutRows(level, children, 0, 7, 96));
    EXPECT_EQ(ElementRect(level[0], 0), children);
}

// Wide areas fill columns from the left, tall ones rows from the top: the
// first row spans the whole height (width) at the corner.
TEST(TreemapLayout, WideGoesByColumnsTallByRows)
{
    for (const QSize size : {QSize(600, 200), QSize(200, 600)}) {
        const bool wide = size.width() > size.height();
        TSortArray level(12);
        // The values run from 60 down to 49 and are already in descending order, so SortLevel is
        // not needed.
        for (int i = 0; i < 12; ++i)
            level[i].Data.Value = 60 - i;
        ASSERT_TRUE(LayoutRows(level, QRect(QPoint(0, 0), size), 0, 1, 96));
        EXPECT_EQ(level[0].X, 0);
        EXPECT_EQ(level[0].Y, 0);
        double span = 0;
        // Items at the left edge (top edge when tall) form the first row; their lengths together
        // must fill the whole side.
        for (const TSortArrayElement& e : level)
            if (wide ? e.X == 0 : e.Y == 0)
                span += wide ? e.Height : e.Width;
        EXPECT_NEAR(span, wide ? size.height() : size.width(), 0.01);
        // A first row that took the entire area would pass the check above, so it must also leave
        // room for others.
        EXPECT_LT(wide ? level[0].Width : level[0].Height, wide ? size.width() : size.height());
    }
}

// Equal sizes order by caption ignoring case; what is still equal keeps an
// order of its own (exact caption, then the source's index), whatever order
// the source delivered.
TEST(TreemapLayout, EqualItemsSortDeterministically)
{
    // Expected are alpha, Beta, Photos and the two photos. The last three tie when case is
    // ignored, the exact caption puts the capital first, and index 0 goes before index 4.
    const QStringList captions = {"photos", "Beta", "Photos", "alpha", "photos"};
    TSortArray forward, backward;
    for (int i = 0; i < captions.size(); ++i) {
        TSortArrayElement e;
        e.TreemapItemIndex = i;
        e.Data.Value = 10;
        e.Data.Caption = captions[i];
        forward.append(e);
        backward.prepend(e);
    }
    SortLevel(forward);
    SortLevel(backward);
    QList<int> order;
    for (int i = 0; i < forward.size(); ++i) {
        order.append(forward[i].TreemapItemIndex);
        EXPECT_EQ(forward[i].TreemapItemIndex, backward[i].TreemapItemIndex);
    }
    EXPECT_EQ(order, (QList<int>{3, 1, 2, 0, 4}));

    // A larger value wins over the caption: 11 comes before the tens although zzz would be last by
    // name.
    TSortArrayElement big;
    big.Data.Value = 11;
    big.Data.Caption = "zzz";
    forward.append(big);
    SortLevel(forward);
    EXPECT_EQ(forward[0].Data.Caption, "zzz");
}

TEST(TreemapLayout, SizeRules)
{
    TTreemapSettings settings;
    // Built once and used while the settings change below, so these metrics have to read the
    // settings at each call and not copy them.
    const TTreemapMetrics metrics(settings, 96);
    EXPECT_EQ(metrics.Scaled(3), 3);
    // Sizes are meant for 90 DPI: 9 * 96 / 90 is 9.6 and rounds to 10. The root's padding of 3 + 6
    // is scaled as a sum; scaled one by one the parts would give 3 + 6 = 9.
    EXPECT_EQ(metrics.Scaled(9), 10);
    EXPECT_EQ(metrics.AreaMeasure(QRect(0, 0, 96, 10)), 10);
    // Twice the pixels of the rectangle before, yet it measures zero: a strip two pixels high does
    // not count by its area.
    EXPECT_EQ(metrics.AreaMeasure(QRect(0, 0, 960, 2)), 0);
    // Padding 3 + 6 round the root, 3 elsewhere.
    EXPECT_EQ(metrics.ChildrenRect(QRect(0, 0, 100, 100), true), QRect(10, 10, 80, 80));
    EXPECT_EQ(metrics.ChildrenRect(QRect(0, 0, 100, 100), false), QRect(3, 3, 94, 94));
    settings.CaptionPadding = 5;
    // Caption padding is added at the top only: 5 scales to 5, so the top moves from 3 to 8 and
    // the height drops from 94 to 89.
    EXPECT_EQ(metrics.ChildrenRect(QRect(0, 0, 100, 100), false), QRect(3, 8, 94, 89));
    settings.Parents = false;
    EXPECT_EQ(metrics.ChildrenRect(QRect(0, 0, 100, 100), true), QRect(0, 0, 100, 100));
    settings.Parents = true;
    settings.Padding = 0;
    settings.LayerDependentPadding = 0;
    settings.CaptionPadding = 0;
    EXPECT_EQ(metrics.ChildrenRect(QRect(0, 0, 100, 100), false), QRect(1, 1, 98, 98)) << "at least one pixel";
    settings.MinimumEdgeSize = 9;
    const TTreemapMetrics edges(settings, 96);
    // The shorter edge decides, however long the other is: with a minimum of 9, an edge of 9 is
    // too small and 10 is enough.
    EXPECT_FALSE(edges.LargeEnough(QRect(0, 0, 500, 9)));
    EXPECT_TRUE(edges.LargeEnough(QRect(0, 0, 500, 10)));
}
