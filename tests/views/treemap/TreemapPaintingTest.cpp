/*
 * Renders small trees into images in memory and compares single pixels or counts of them with what
 * each paint style, text mode and legend should show. Render is the usual way in: it takes
 * settings and a tree, runs a renderer without a chart control and returns the picture. Where
 * pixels would say too little, tests read the display list of the paint walk, the calls of the
 * drawing events or the result of a hit test. Sizes and colours are picked so that borders, bevels
 * and captions can be told apart.
 */
#include "Exceptions.h"
#include "TreemapPaintWalk.h"
#include "TreemapRenderer.h"
#include "TreemapShading.h"
#include "TreemapTestTree.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage Render(const TTreemapSettings& pSettings, TTreemapTestTree& pTree, QSize pSize, bool pParallel = true,
              int* pDeepest = nullptr)
{
    QImage image(pSize, QImage::Format_RGB32);
    // Magenta marks whatever the drawing leaves untouched.
    image.fill(Qt::magenta);
    const TTreemapEvents events = pTree.Events();
    TTreemapRenderer renderer(nullptr, pSettings, events);
    renderer.SetParallel(pParallel);
    QPainter canvas(&image);
    const QRect rect(QPoint(0, 0), pSize);
    const int deepest = renderer.DrawChart(canvas, rect, rect, pSettings.CollapseOffset());
    if (pDeepest)
        *pDeepest = deepest;
    return image;
}

// TColor keeps red in its lowest byte and blue in its third, the reverse of QRgb: 0xA0E0C0 is red
// C0, green E0, blue A0. The shift binds tighter than the mask, so no brackets are needed.
QRgb Rgb(TColor pColor)
{
    return qRgb(int(pColor & 0xFF), int(pColor >> 8 & 0xFF), int(pColor >> 16 & 0xFF));
}

// Limits instead of exact colours, so that the softened edges of letters count as well. A colour
// needs all three channels beyond the limit; a strong blue alone is neither white nor black.
bool IsWhite(QRgb p) { return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235; }
bool IsBlack(QRgb p) { return qRed(p) < 20 && qGreen(p) < 20 && qBlue(p) < 20; }

// The right and bottom of a QRect are its last pixels, not one past them, hence the <= in both
// loops. The test is a plain function pointer, which a lambda without captures also fits.
int Count(const QImage& pImage, const QRect& pArea, bool (*pTest)(QRgb))
{
    int n = 0;
    for (int y = pArea.top(); y <= pArea.bottom(); ++y)
        for (int x = pArea.left(); x <= pArea.right(); ++x)
            n += pTest(pImage.pixel(x, y)) ? 1 : 0;
    return n;
}

// A root without children is drawn as a single face over the whole image, so any pixel belongs to
// it. Render takes the tree by reference, so callers keep the result in a variable.
TTreemapTestTree RootOnly(TColor pColor, const QString& pCaption = QStringLiteral("root"))
{
    TTreemapTestTree tree(100, pCaption);
    tree.SetColor(TTreemapTestTree::RootID, pColor);
    return tree;
}

} // namespace

// Left to right from the item's edge: what each ring of a flat face shows.
TEST(TreemapPainting, FlatFacesShowTheirRings)
{
    const TColor color = 0xA0E0C0;
    const QRgb shadow = Rgb(color);
    struct TRingCase {
        TPaintAlgorithm Style;
        int Border, Bevel;
        std::vector<int> Rings; // 0 black, 1 darkened, 2 white, 3 colour
    };
    // From the edge come the border, a dark ring and a white ring, each ring as wide as the bevel,
    // then the face. With a border the dark ring is black too: border 1 and bevel 1 give black at
    // 0 and 1, white at 2 and the colour at 3.
    const std::vector<TRingCase> cases = {
        {paStandard, 0, 2, {1, 1, 2, 2, 3}},
        {paStandard, 1, 1, {0, 0, 2, 3}},
        {paStandard, 2, 0, {0, 0, 3}},
    };
    for (const TRingCase& c : cases) {
        // Border and bevel as two digits: 11 is border 1 with bevel 1.
        SCOPED_TRACE(c.Border * 10 + c.Bevel);
        TTreemapSettings settings;
        settings.PaintAlgorithm = c.Style;
        settings.Border = c.Border;
        settings.BevelWidth = c.Bevel;
        settings.ShowText = false;
        TTreemapTestTree tree = RootOnly(color);
        const QImage image = Render(settings, tree, QSize(100, 100));
        for (int x = 0; x < int(c.Rings.size()); ++x) {
            // Row 50 is halfway down, clear of the rings at top and bottom. The rings must mirror
            // each other, so x and 99 - x are compared.
            const QRgb left = image.pixel(x, 50), right = image.pixel(99 - x, 50);
            EXPECT_EQ(left, right) << x;
            switch (c.Rings[x]) {
            case 0:
                EXPECT_EQ(left, qRgb(0, 0, 0)) << x;
                break;
            case 1:
                // The face has a grey value of 203, so a darkened ring must stay below 143 without
                // being black, which would be a border.
                EXPECT_LT(qGray(left), qGray(shadow) - 60) << x;
                EXPECT_NE(left, qRgb(0, 0, 0)) << x;
                break;
            case 2:
                EXPECT_EQ(left, qRgb(255, 255, 255)) << x;
                break;
            default:
                EXPECT_EQ(left, Rgb(color)) << x;
            }
        }
    }
}

TEST(TreemapPainting, BevelledFaceIsRaised)
{
    TTreemapSettings settings;
    settings.ShowText = false;
    TTreemapTestTree tree = RootOnly(0x30A060);
    // Settings keep their default style here. The pixels 1 and 98 across, and 1 and 78 down, are
    // the first ones inside the border on opposite sides, so each pair compares a lit edge with a
    // shaded one.
    const QImage image = Render(settings, tree, QSize(100, 80));
    EXPECT_EQ(image.pixel(0, 40), qRgb(0, 0, 0)) << "border";
    EXPECT_GT(qGray(image.pixel(1, 40)), qGray(image.pixel(98, 40))) << "lit from the upper left";
    EXPECT_GT(qGray(image.pixel(50, 1)), qGray(image.pixel(50, 78)));
    EXPECT_EQ(image.pixel(50, 40), Rgb(0x30A060));
}

// Captions: white with a dark shadow on dark faces and on every cushion,
// black without shadow on light faces.
TEST(TreemapPainting, TextColourAndShadowFollowTheStyle)
{
    struct TTextCase {
        const char* Name;
        TPaintAlgorithm Style;
        TColor Color;
        bool White;
    };
    // None of these base colours passes for white or black by itself: 0x800000 has 128 of blue,
    // 0xC0FFFF only 192 of blue, and 0x00FF00 is full green. What the counts find is therefore
    // lettering or its shadow.
    const std::vector<TTextCase> cases = {
        {"dark flat", paStandard, 0x800000, true},
        {"light flat", paStandard, 0xC0FFFF, false},
        {"cushion", paCushion, 0x00FF00, true},
        {"light cushion", paCushionPhong, 0x00FF00, true},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTreemapSettings settings;
        settings.PaintAlgorithm = c.Style;
        // A bevel has a white ring and a ridge brings highlights and dark slopes; both are
        // switched off so that they cannot be mistaken for text.
        settings.BevelWidth = 0;
        settings.CushionHeight = 0;
        settings.Font = QFont(QStringLiteral("DejaVu Sans"));
        settings.Font.setPixelSize(24);
        TTreemapTestTree tree = RootOnly(c.Color, QStringLiteral("MMMM WWWW"));
        const QImage image = Render(settings, tree, QSize(320, 60));
        // Three pixels less on each side keep the black border out of the counts.
        const QRect inner(3, 3, 314, 54);
        if (c.White) {
            EXPECT_GT(Count(image, inner, IsWhite), 50);
            EXPECT_GT(Count(image, inner, IsBlack), 50) << "shadow";
        } else {
            EXPECT_GT(Count(image, inner, IsBlack), 50);
            EXPECT_EQ(Count(image, inner, IsWhite), 0) << "no shadow";
        }
    }
}

TEST(TreemapPainting, TextModesHandleCaptionsTooWide)
{
    const auto render = [](TTextMode pMode) {
        TTreemapSettings settings;
        settings.PaintAlgorithm = paStandard;
        settings.TextMode = pMode;
        settings.Font = QFont(QStringLiteral("DejaVu Sans"));
        settings.Font.setPixelSize(14);
        TTreemapTestTree tree = RootOnly(0xC0FFFF, QStringLiteral("A caption much wider than its item"));
        return Render(settings, tree, QSize(90, 40));
    };
    // Leaves out border and bevel, so that black inside can only be lettering on the light face.
    const QRect inner(4, 4, 82, 32);
    // In this mode a caption that does not fit is dropped altogether, not shortened.
    EXPECT_EQ(Count(render(tmDontShow), inner, IsBlack), 0);
    const QImage cut = render(tmCutOff), possible = render(tmShowPossible);
    EXPECT_GT(Count(cut, inner, IsBlack), 20);
    EXPECT_GT(Count(possible, inner, IsBlack), 20);
    // Both modes draw something in the space there is, so only a comparison of the pictures shows
    // that they shorten the caption differently.
    EXPECT_NE(cut, possible) << "the ellipsis";
}

// The cushion pixels are the shading formulas' for the item's rectangle and
// surface: the root's ridge plus the item's own.
TEST(TreemapPainting, CushionPixelsFollowTheFormula)
{
    for (const TPaintAlgorithm style : {paCushion, paCushionPhong}) {
        SCOPED_TRACE(int(style));
        TTreemapSettings settings;
        settings.PaintAlgorithm = style;
        settings.ShowText = false;
        TTreemapTestTree tree(100);
        const qint64 child = tree.Add(TTreemapTestTree::RootID, 100, "child");
        const QRect rect(0, 0, 200, 150);
        const QImage image = Render(settings, tree, rect.size());

        // Ridges add up from the root downwards. The child starts from a copy of the root's
        // surface and adds its own ridge for level 1, so the root's curve still shows through. The
        // numbers 50 and 95 have to agree with the defaults in the settings, which are left alone
        // here.
        TCushionSurface root;
        root.AddRidge(rect, CushionRidgeHeight(50, 95, 0));
        TCushionSurface own = root;
        // The root's padding of 3 + 6 becomes 10 pixels at 96 DPI, so 200 by 150 shrinks to 180 by
        // 130, and an only child fills all of that.
        const QRect childRect(10, 10, 180, 130);
        own.AddRidge(childRect, CushionRidgeHeight(50, 95, 1));
        const TColor childColor = settings.LevelColor(1);
        QImage expected = style == paCushion ? ShadeCushion(childRect, own, childColor)
                                             : ShadePhong(childRect, own, childColor, settings.Phong);
        // The Phong style smooths each cushion after shading, so the expected picture has to go
        // through the same step, limited to the item's own rectangle.
        if (style == paCushionPhong)
            SmoothBox3x3(expected, expected.rect());
        // QImage treats pictures of different formats as unequal even when their pixels agree,
        // hence the conversion.
        EXPECT_EQ(image.copy(childRect), expected.convertToFormat(image.format()));
        (void)child;
    }
}

TEST(TreemapPainting, PhongWithoutRidgesIsUniform)
{
    TTreemapSettings settings;
    settings.PaintAlgorithm = paCushionPhong;
    // Without ridges the surface is flat and the light meets it at the same angle everywhere.
    // Comparing all pixels with the corner would also reveal a border or an edge changed by the
    // smoothing.
    settings.CushionHeight = 0;
    settings.ShowText = false;
    TTreemapTestTree tree = RootOnly(0x3366CC);
    const QImage image = Render(settings, tree, QSize(120, 90));
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(image.pixel(x, y), first) << x << "," << y;
}

TEST(TreemapPainting, ThreadedShadingEqualsOneThread)
{
    for (const TPaintAlgorithm style : {paCushion, paCushionPhong}) {
        TTreemapSettings settings;
        settings.PaintAlgorithm = style;
        // A fixed seed, and the same tree for both renderings, so a difference can only come from
        // the threads.
        TTreemapTestTree tree = TTreemapTestTree::Seeded(7, {12, 8, 9}, 9000);
        int deepest = 0;
        const QImage threaded = Render(settings, tree, QSize(640, 480), true, &deepest);
        // Three levels below the root were reached, so the comparison covers nested cushions and
        // not just the first level.
        EXPECT_EQ(deepest, 3);
        EXPECT_EQ(threaded, Render(settings, tree, QSize(640, 480), false));
    }
}

TEST(TreemapPainting, LegendShowsAtMostSixteenLevels)
{
    // Draws a legend and counts its boxes along the middle row, since the renderer does not report
    // how many it drew. No data events are needed for this.
    const auto boxes = [](TPaintAlgorithm pStyle, int pDeepest, int pHeight) {
        TTreemapSettings settings;
        settings.PaintAlgorithm = pStyle;
        settings.ShowText = false;
        TTreemapEvents events;
        TTreemapRenderer renderer(nullptr, settings, events);
        QImage image(800, pHeight, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter canvas(&image);
            renderer.DrawLegend(canvas, image.rect(), pDeepest);
        }
        // Boxes start where the white ground (wider than a bevel) meets a
        // border (flat) or a shaded cushion; the frame's right edge is no box.
        int runs = 0;
        const int y = pHeight / 2;
        // Stops with x + 1 at 798, so the frame's right edge in column 799 is never taken for a
        // box.
        for (int x = 1; x + 1 < 799; ++x) {
            const QRgb next = image.pixel(x + 1, y);
            // Two white pixels in a row are required before the change, so the one white pixel of
            // a bevel does not count as ground. A cushion has no black border, so there any colour
            // but white starts a box.
            runs += IsWhite(image.pixel(x - 1, y)) && IsWhite(image.pixel(x, y)) && (pStyle == paCushion ? !IsWhite(next) : IsBlack(next)) ? 1 : 0;
        }
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 0, 0)) << "frame";
        return runs;
    };
    // Levels count from the root's 0, so a deepest level of 3 gives four boxes, 0 gives one, and
    // 25 would give 26 but is held at 16.
    EXPECT_EQ(boxes(paBevelStyle, 3, 40), 4);
    EXPECT_EQ(boxes(paBevelStyle, 25, 40), 16);
    EXPECT_EQ(boxes(paCushion, 3, 40), 4);
    EXPECT_EQ(boxes(paStandard, 0, 40), 1);
    EXPECT_EQ(boxes(paBevelStyle, 5, 10), 0) << "no higher than twice the margin";
}

// Hidden leaves give way to one box per level, captioned with their total.
TEST(TreemapPainting, RestBoxStandsForHiddenLeaves)
{
    struct TRestCase {
        const char* Name;
        std::vector<std::pair<qint64, bool>> Children; // value, container
        int BoxAt;                                     // sorted index, -1 none
        int FacesAfterBox;
        int CaptionedLeafCushions;
    };
    // Children are listed by descending value, so an index here is also the index after sorting.
    // In the first case the box takes the place of the 500 and carries 500 + 100 + 50 = 650, while
    // two leaves still get captioned cushions. In the second it stands for 60 + 40 = 100 at index
    // 1. In the third the leaf lies between two containers and gets no box.
    const std::vector<TRestCase> cases = {
        {"leaf first, containers follow", {{500, false}, {300, true}, {100, false}, {50, false}}, 0, 1, 2},
        {"leaves after the containers", {{900, true}, {60, false}, {40, false}}, 1, 0, 0},
        {"container after a leaf", {{900, true}, {500, false}, {300, true}}, -1, 0, 1},
    };
    for (const TRestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const TPaintAlgorithm style : {paStandard, paCushion}) {
            TTreemapTestTree tree(1000);
            qint64 leaves = 0;
            for (const auto& [value, container] : c.Children) {
                // A child becomes a container by getting a child of its own; the others stay
                // leaves and go into the total the box must show.
                const qint64 id = tree.Add(TTreemapTestTree::RootID, value, QStringLiteral("c%1").arg(value));
                if (container)
                    tree.Add(id, 10, "inner");
                else
                    leaves += value;
            }
            TTreemapSettings settings;
            settings.PaintAlgorithm = style;
            settings.ShowLeafs = false;
            settings.CaptionRest = "Rest";
            const TTreemapEvents events = tree.Events();
            const TTreemapDataSource source(nullptr, settings, events);
            TTreemapPaintWalk walk(source, settings, 96, settings.CollapseOffset());
            const QRect rect(0, 0, 400, 300);
            // The walk only lists what is to be drawn, so the order and contents of the operations
            // can be checked without painting.
            const TTreemapDisplayList list = walk.Chart(rect, rect);
            int boxes = 0, after = 0, leafCushions = 0;
            for (const TTreemapDrawOp& op : list) {
                // Only the root's direct children matter; the root itself and the inner items are
                // passed over.
                if (op.Level != 1)
                    continue;
                if (op.Kind == TTreemapDrawOp::dkCushion && !op.Item.HasChildren && op.Caption)
                    ++leafCushions;
                if (op.Kind == TTreemapDrawOp::dkRestBox) {
                    ++boxes;
                    EXPECT_EQ(op.Text, QStringLiteral("Rest %1").arg(leaves));
                    EXPECT_EQ(op.Level, 1);
                    // The box takes over the item of the first leaf it replaces, whereas its text
                    // carries the sum of all hidden leaves.
                    EXPECT_EQ(op.Item.Value, c.Children[c.BoxAt].first);
                } else if (boxes > 0 && op.Kind != TTreemapDrawOp::dkBackground) {
                    ++after;
                }
                if (op.Kind == TTreemapDrawOp::dkFace) {
                    EXPECT_TRUE(op.Item.HasChildren) << "a hidden leaf got a face";
                }
            }
            EXPECT_EQ(boxes, c.BoxAt >= 0 ? 1 : 0);
            if (style == paStandard) {
                EXPECT_EQ(after, c.FacesAfterBox);
            } else {
                EXPECT_EQ(leafCushions, c.CaptionedLeafCushions) << "hidden leaves keep shading and caption";
            }
        }
    }
}

TEST(TreemapPainting, EventsAfterItemsAndChart)
{
    TTreemapTestTree tree(100);
    tree.Add(TTreemapTestTree::RootID, 60, "a");
    tree.Add(TTreemapTestTree::RootID, 40, "b");
    // The tree's handlers supply the data; the two drawing handlers are added to the same set
    // before the renderer gets it.
    TTreemapEvents events = tree.Events();
    QList<QString> items;
    int charts = 0;
    events.OnAfterDrawItem = [&](TCustomTreemapChart*, QPainter&, const QRect&, const TTreemapItem& pItem) {
        items.append(pItem.Caption);
    };
    events.OnAfterDraw = [&](TCustomTreemapChart*, QPainter&) { ++charts; };
    TTreemapSettings settings;
    TTreemapRenderer renderer(nullptr, settings, events);
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter canvas(&image);
    // The return value is the deepest level drawn, here 1 for the two children.
    EXPECT_EQ(renderer.DrawChart(canvas, image.rect(), image.rect(), 1), 1);
    // The root's face, its children's background, then the children.
    EXPECT_EQ(items, (QList<QString>{"root", "root", "a", "b"}));
    EXPECT_EQ(charts, 1);
}

TEST(TreemapPainting, DragImageIsAtMostTwoHundredPixels)
{
    TTreemapTestTree tree(100);
    const qint64 folder = tree.Add(TTreemapTestTree::RootID, 100, "folder");
    tree.Add(folder, 5, "file");
    const TTreemapEvents events = tree.Events();
    TTreemapSettings settings;
    TTreemapRenderer renderer(nullptr, settings, events);
    const QRect rect(0, 0, 600, 160);
    // The folder starts at x = 10 and its file at 13, three pixels of padding further in, so a
    // point at 11 hits the folder and not the file inside it.
    const THintData hit = renderer.HitTest(QPoint(11, 80), rect, rect, 96, 1);
    ASSERT_EQ(hit.TreemapItem.ID, folder);
    const QImage drag = renderer.DragImage(hit, 96);
    const QRect item = hit.HierarchyRects.last();
    EXPECT_EQ(drag.width(), 200);
    // The folder is 580 by 140, so a width of 200 leaves a height of 48.
    EXPECT_EQ(drag.height(), qRound(200.0 * item.height() / item.width()));
    EXPECT_EQ(drag.pixel(0, 0), qRgb(0, 0, 0)) << "outline";

    // An item narrower than the limit keeps its size and is not enlarged.
    THintData small = hit;
    small.HierarchyRects.last() = QRect(0, 0, 80, 50);
    EXPECT_EQ(renderer.DragImage(small, 96).size(), QSize(80, 50));
    // A hint without a hit item has no rectangle to draw and yields a null image.
    EXPECT_TRUE(renderer.DragImage(THintData(), 96).isNull());
}

namespace {

// Every picture a red square.
class TRedImages : public ITreemapImages {
public:
    int Height() const override { return 16; }
    // The index is ignored, so a test can tell whether a picture was drawn but not which one.
    QPixmap Pixmap(int) const override
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return pixmap;
    }
};

} // namespace

// A picture sits at the face's corner when the item has an ID, room for it
// and an index; the caption moves right of it.
TEST(TreemapPainting, PicturesBesideCaptions)
{
    const TRedImages images;
    // Builds its events by hand instead of using a tree, because the item's ID has to vary, down
    // to the value for no item. A child count of zero makes the root the only item. The result is
    // the number of pure red pixels, and the light yellow face adds none.
    const auto reds = [&](qint64 pID, int pIndex, QSize pSize) {
        TTreemapSettings settings;
        settings.PaintAlgorithm = paStandard;
        settings.Images = &images;
        TTreemapEvents events;
        events.OnGetChildCount = [](TCustomTreemapChart*, qint64, int& pCount) { pCount = 0; };
        events.OnGetChildData = [=](TCustomTreemapChart*, qint64, int, qint64, TTreemapItem& pItem) {
            pItem.ID = pID;
            pItem.Value = 10;
            pItem.Caption = "item";
            pItem.Color = 0xC0FFFF;
        };
        events.OnGetImageIndex = [=](TCustomTreemapChart*, const TTreemapItem&, int& pImage) { pImage = pIndex; };
        TTreemapRenderer renderer(nullptr, settings, events);
        QImage image(pSize, QImage::Format_RGB32);
        QPainter canvas(&image);
        renderer.DrawChart(canvas, image.rect(), image.rect(), 1);
        // Painting has to be finished before the pixels are counted.
        canvas.end();
        return Count(image, image.rect(), [](QRgb p) { return p == qRgb(255, 0, 0); });
    };
    // 16 px at 90 DPI are 17 at 96.
    EXPECT_EQ(reds(5, 0, QSize(100, 60)), 17 * 17);
    EXPECT_EQ(reds(TreemapNoItem, 0, QSize(100, 60)), 0) << "no item, no picture";
    EXPECT_EQ(reds(5, -1, QSize(100, 60)), 0) << "no index";
    // The scaled picture of 17 pixels alone would fit into 22, but the room asked for is larger
    // than the picture itself.
    EXPECT_EQ(reds(5, 0, QSize(22, 60)), 0) << "no room";
}

TEST(TreemapPainting, UnknownStyleIsAnError)
{
    TTreemapSettings settings;
    // A value outside the named styles can only get in by a cast. Drawing must then throw instead
    // of falling back to another style, and the message is compared word for word.
    settings.PaintAlgorithm = static_cast<TPaintAlgorithm>(9);
    TTreemapTestTree tree = RootOnly(0x808080);
    try {
        Render(settings, tree, QSize(50, 50));
        ADD_FAILURE() << "no error";
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "TCustomTreemapChart.SelectPaintAlgorithm: Unknown Paint Algorithm");
    }
}
