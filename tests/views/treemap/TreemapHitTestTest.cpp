/*
 * Checks the treemap renderer's hit testing without a widget, by calling it directly on small
 * trees, fixed rectangles and offscreen images. The central test draws every item in a colour of
 * its own and compares each sampled pixel with the item the hit test names, so drawing and hit
 * testing must agree on the layout. Others pin down padding, items too small to draw, hidden
 * leaves, the number of data calls per hit and the errors for missing events. The trees hand out
 * their events and count the calls made through them, so a tree has to live as long as its
 * renderer is used.
 */
#include "OptionsReaderWriter.h" // EInvalidOperation
#include "TreemapRenderer.h"
#include "TreemapTestTree.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

// A colour of its own for every ID, neither black nor white.
TColor ColorOfID(qint64 pID)
{
    // Red and green stay between 30 and 229, so no ID gets black, and the colours are distinct for
    // 40000 IDs in a row. ID 205 gives red 30 + 5 = 35 and green 30 + 1 = 31. TColor keeps red in
    // its lowest byte.
    const int r = 30 + int(pID % 200), g = 30 + int(pID / 200 % 200), b = 128;
    return TColor(r | g << 8 | b << 16);
}

// Containers of mixed sizes with leaves, grandchildren, thin strips and
// items too small to draw.
TTreemapTestTree MixedTree()
{
    // The fixed seed repeats the same sizes on every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> size(1, 5000);
    TTreemapTestTree tree(0);
    // Folder i gets 4 + i children, from 4 up to 12, so each one has the fourth child whose value
    // of 2 makes it too small to draw beside sizes of up to 5000.
    for (int i = 0; i < 9; ++i) {
        const qint64 folder = tree.Add(TTreemapTestTree::RootID, 0, QStringLiteral("folder %1").arg(i));
        qint64 sum = 0;
        for (int j = 0; j < 4 + i; ++j) {
            const qint64 value = j == 3 ? 2 : size(random);
            const qint64 child = tree.Add(folder, value, QStringLiteral("file %1").arg(j));
            sum += value;
            // The first child of every other folder becomes a container itself. The sizes of its
            // children are left out of the sum, since the child keeps its own value.
            if (j == 0 && i % 2 == 0) {
                for (int k = 0; k < 6; ++k)
                    tree.Add(child, size(random), QStringLiteral("deep %1").arg(k));
            }
        }
        // The folder had to exist before its children could be added, so its value is filled in
        // once their sum is known.
        tree.SetValue(folder, sum);
    }
    // A thin strip beside a huge item.
    const qint64 strip = tree.Add(TTreemapTestTree::RootID, 0, QStringLiteral("strip"));
    // 400000 to 900 leaves the second item about one part in 445. The value given to the strip
    // itself is not their sum of 400900 but sets its size among the folders.
    tree.Add(strip, 400000, QStringLiteral("huge"));
    tree.Add(strip, 900, QStringLiteral("thin"));
    tree.SetValue(strip, 30000);
    // Relies on the IDs running from 1 to Count() without gaps.
    for (qint64 id = 1; id <= tree.Count(); ++id)
        tree.SetColor(id, ColorOfID(id));
    return tree;
}

// Switches off everything that would put other colours over an item's area, so that a pixel shows
// the fill of the item it belongs to.
TTreemapSettings PlainSettings()
{
    TTreemapSettings settings;
    settings.PaintAlgorithm = paStandard;
    settings.Border = 0;
    settings.BevelWidth = 0;
    settings.ShowText = false;
    return settings;
}

} // namespace

// Drawn one colour per ID, the chart is its own answer sheet: the item hit
// at a pixel is the one whose colour is there.
TEST(TreemapHitTest, NamesTheItemDrawnUnderThePoint)
{
    TTreemapTestTree tree = MixedTree();
    const TTreemapEvents events = tree.Events();
    const TTreemapSettings settings = PlainSettings();
    QHash<QRgb, qint64> idOfColor;
    // Takes the TColor apart from its lowest byte, red, to its highest, blue, because QRgb keeps
    // them the other way round.
    for (qint64 id = 1; id <= tree.Count(); ++id)
        idOfColor.insert(QColor(ColorOfID(id) & 0xFF, ColorOfID(id) >> 8 & 0xFF, ColorOfID(id) >> 16).rgb(), id);

    // A wide and a tall chart, so that the layout is checked for both proportions.
    for (const QSize size : {QSize(420, 300), QSize(160, 600)}) {
        SCOPED_TRACE(size.width());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QRect rect(QPoint(0, 0), size);
        TTreemapRenderer renderer(nullptr, settings, events);
        {
            // The block ends the painter before the image is read.
            QPainter canvas(&image);
            EXPECT_GE(renderer.DrawChart(canvas, rect, rect, 1), 2);
        }
        int checked = 0, faults = 0;
        for (int y = 0; y < size.height(); y += 5)
            for (int x = 0; x < size.width(); x += 5) {
                const QRgb pixel = image.pixel(x, y);
                // Black cannot be an item, since every channel of an item's colour is at least 30.
                if (qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0)
                    continue; // a container's pattern dot
                // A colour that belongs to no ID means the drawing itself is not what this test
                // assumes, so it stops here.
                ASSERT_TRUE(idOfColor.contains(pixel)) << x << "," << y;
                const THintData hit = renderer.HitTest(QPoint(x, y), rect, rect, 96, 1);
                ++checked;
                // Reports the first five mismatches of each size in detail; further ones are left
                // out of the output.
                if (hit.TreemapItem.ID != idOfColor.value(pixel) && faults++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " hit " << hit.TreemapItem.ID << " drawn "
                                  << idOfColor.value(pixel);
            }
        // One pixel in 25 is sampled, so this asks for more than five sixths of the samples: over
        // 4200 of 5040 at 420 by 300. Without it, a nearly black image would pass.
        EXPECT_GT(checked, size.width() * size.height() / 30);
    }
}

TEST(TreemapHitTest, PaddingHitsTheContainerTinyItemsTheirParent)
{
    TTreemapTestTree tree(1000);
    const qint64 folder = tree.Add(TTreemapTestTree::RootID, 1000, "folder");
    const qint64 big = tree.Add(folder, 1'000'000, "big");
    // The crumb has 3000 of 1003000, about 0.3 percent of the folder, which is too little to be
    // drawn.
    tree.Add(folder, 3000, "crumb");
    const TTreemapEvents events = tree.Events();
    const TTreemapSettings settings = PlainSettings();
    TTreemapRenderer renderer(nullptr, settings, events);
    const QRect rect(0, 0, 300, 200);

    // x = 2 lies in the root's own 10 pixel padding. The root has no place among siblings, hence
    // the index of -1.
    const THintData onRoot = renderer.HitTest(QPoint(2, 100), rect, rect, 96, 1);
    EXPECT_EQ(onRoot.TreemapItem.ID, TTreemapTestTree::RootID);
    EXPECT_EQ(onRoot.Layer, 0);
    EXPECT_EQ(onRoot.Index, -1);
    EXPECT_EQ(onRoot.HintPath, "root");
    EXPECT_EQ(onRoot.HierarchyRects, THierarchyRects{rect});

    // The folder fills the root's children rectangle (10 px in); its own
    // padding is 3 px.
    const THintData onFolder = renderer.HitTest(QPoint(11, 100), rect, rect, 96, 1);
    EXPECT_EQ(onFolder.TreemapItem.ID, folder);
    EXPECT_EQ(onFolder.Layer, 1);
    EXPECT_EQ(onFolder.Index, 0);
    EXPECT_EQ(onFolder.ParentID, TTreemapTestTree::RootID);
    EXPECT_EQ(onFolder.HintPath, "root/folder");
    EXPECT_EQ(onFolder.HierarchyRects.size(), 2);

    const THintData onBig = renderer.HitTest(QPoint(100, 100), rect, rect, 96, 1);
    EXPECT_EQ(onBig.TreemapItem.ID, big);
    EXPECT_EQ(onBig.TreemapItem.Value, 1'000'000);
    EXPECT_EQ(onBig.Layer, 2);
    EXPECT_EQ(onBig.HintPath, "root/folder/big");

    // The crumb is the last item: the bottom right corner of the folder.
    const THintData onCrumb = renderer.HitTest(QPoint(286, 186), rect, rect, 96, 1);
    // An undrawn item answers with its parent's ID and path but keeps its own layer, 2. The index
    // of -1 and the folder as its own ParentID tell this from a hit on the folder itself.
    EXPECT_EQ(onCrumb.TreemapItem.ID, folder);
    EXPECT_EQ(onCrumb.Index, -1);
    EXPECT_EQ(onCrumb.ParentID, folder);
    EXPECT_EQ(onCrumb.TreemapItem.Value, 1000) << "flat styles keep the parent's value";
    EXPECT_EQ(onCrumb.HintPath, "root/folder");
    EXPECT_EQ(onCrumb.Layer, 2);
    EXPECT_EQ(renderer.LayerAt(QPoint(286, 186), rect, rect, 96, 1), 2);

    TTreemapSettings cushion = settings;
    cushion.PaintAlgorithm = paCushion;
    TTreemapRenderer cushions(nullptr, cushion, events);
    // The loop looks for such hits in the bottom right corner instead of at a fixed pixel. It
    // checks nothing if it finds none, so the count must end above 0.
    int resolved = 0;
    for (int y = 150; y < 200; ++y)
        for (int x = 250; x < 300; ++x)
            if (const THintData hit = cushions.HitTest(QPoint(x, y), rect, rect, 96, 0); hit.Layer == 2 && hit.Index == -1) {
                EXPECT_EQ(hit.TreemapItem.Value, 0) << "cushion styles give no value";
                ++resolved;
            }
    EXPECT_GT(resolved, 0);

    // Outside the chart nothing is hit.
    EXPECT_EQ(renderer.HitTest(QPoint(301, 100), rect, rect, 96, 1).TreemapItem.ID, TreemapNoItem);
}

TEST(TreemapHitTest, HiddenLeavesResolveToTheirContainer)
{
    TTreemapTestTree tree(0);
    const qint64 folder = tree.Add(TTreemapTestTree::RootID, 1000, "folder");
    tree.Add(folder, 50, "leaf");
    TTreemapSettings settings = PlainSettings();
    // The leaf still takes up its area, but a point on it has to answer with the folder, and the
    // rectangles stop there too: root and folder.
    settings.ShowLeafs = false;
    const TTreemapEvents events = tree.Events();
    TTreemapRenderer renderer(nullptr, settings, events);
    const QRect rect(0, 0, 300, 200);
    const THintData hit = renderer.HitTest(QPoint(150, 100), rect, rect, 96, 1);
    EXPECT_EQ(hit.TreemapItem.ID, folder);
    EXPECT_EQ(hit.Index, -1);
    EXPECT_EQ(hit.HierarchyRects.size(), 2);
}

// Hover asks for the levels on the way to the point only: a small part of
// what a redraw of a big tree reads.
TEST(TreemapHitTest, ReadsOnlyThePathToThePoint)
{
    TTreemapTestTree tree = TTreemapTestTree::Seeded(99, {40, 40, 30}, 100000);
    std::mt19937 random(99);
    TTreemapEvents events = tree.Events();
    TTreemapSettings settings;
    TTreemapRenderer renderer(nullptr, settings, events);
    const QRect rect(0, 0, 1080, 1080);
    QImage image(rect.size(), QImage::Format_RGB32);
    {
        QPainter canvas(&image);
        renderer.DrawChart(canvas, rect, rect, 1);
    }
    // Events asked by one full redraw, the measure for the hits below. Both counters are cleared
    // afterwards so that the hits are counted alone.
    const int redrawCalls = tree.DataCalls + tree.CountCalls;
    tree.DataCalls = tree.CountCalls = 0;
    std::uniform_int_distribution<int> coordinate(0, 1079);
    constexpr int hits = 200;
    for (int i = 0; i < hits; ++i)
        renderer.HitTest(QPoint(coordinate(random), coordinate(random)), rect, rect, 96, 1);
    const double perHit = double(tree.DataCalls + tree.CountCalls) / hits;
    // On average a hit may use less than 2 percent of a redraw's calls: if a redraw made 50000, a
    // hit would have to stay below 1000.
    EXPECT_LT(perHit, redrawCalls * 0.02) << perHit << " calls per hit, " << redrawCalls << " per redraw";
}

TEST(TreemapHitTest, MissingDataEventsAreNamed)
{
    TTreemapSettings settings;
    TTreemapEvents events;
    TTreemapRenderer renderer(nullptr, settings, events);
    try {
        renderer.HitTest(QPoint(1, 1), QRect(0, 0, 10, 10), QRect(0, 0, 10, 10), 96, 1);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "The OnGetChildCount property must be assigned to run the component correctly.");
    }
    // Set after the renderer was built and yet seen by it: the renderer works on the caller's
    // events and not on a copy, so they must outlive it.
    events.OnGetChildCount = [](TCustomTreemapChart*, qint64, int& pCount) { pCount = 0; };
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter canvas(&image);
    try {
        // Even with no children to draw, the root's own data is needed, so the second missing
        // event is reported as well.
        renderer.DrawChart(canvas, QRect(0, 0, 10, 10), QRect(0, 0, 10, 10), 1);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "The OnGetChildData property must be assigned to run the component correctly.");
    }
}
