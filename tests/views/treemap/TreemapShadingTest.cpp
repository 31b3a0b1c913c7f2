/*
 * Compares the shading functions with results worked out by hand: ridge sums, ridge heights,
 * single pixels under both lighting models, smoothing and the container brush. Surfaces are either
 * built with AddRidge or written directly as four coefficients, then rendered and read back
 * through PixelAt and ExpectPixel. The tables carry the derivation of their numbers, so a change
 * to a formula has to be followed there. The last two tests cover the property object that
 * supplies the Phong parameters, including its change signal.
 */
#include "PhongProperties.h"
#include "TreemapShading.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// $00BBGGRR: red 255, green 100, blue 0.
constexpr TColor Orange = 0x0064FF;

// One pixel split into channels from 0 to 255, so that expected values can be written as plain
// triples in the tables.
struct TPixel {
    int r, g, b;
};

// QImage::pixel converts from the image's own format, so the same check serves the 32-bit, the
// RGB888 and the brush images.
TPixel PixelAt(const QImage& pImage, int pX, int pY)
{
    const QRgb pixel = pImage.pixel(pX, pY);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Uses EXPECT and not ASSERT, so one wrong channel still lets the other two and the remaining
// table cases report. pWhat names the case in the failure text.
void ExpectPixel(const QImage& pImage, int pX, int pY, TPixel pExpected, const std::string& pWhat)
{
    const TPixel pixel = PixelAt(pImage, pX, pY);
    EXPECT_EQ(pixel.r, pExpected.r) << pWhat << " red at " << pX << "," << pY;
    EXPECT_EQ(pixel.g, pExpected.g) << pWhat << " green at " << pX << "," << pY;
    EXPECT_EQ(pixel.b, pExpected.b) << pWhat << " blue at " << pX << "," << pY;
}

} // namespace

// Each rectangle adds a parabola per axis. For (5, 10, 4, 8) at height 1, c is 4: s1x falls by 4 /
// 4 = 1, s2x grows by (10 + 4) * 4 / 4 = 14, s1y falls by 4 / 8 = 0.5 and s2y grows by (20 + 8) *
// 4 / 8 = 14.
TEST(TreemapShading, RidgesAccumulateAroundTheRectanglesCentre)
{
    struct TCase {
        QRect Rect;
        double Height;
        double S1x, S2x, S1y, S2y;
    };
    // c = 4 * height; s2 grows by (2 * left + width) * c / width, s1 falls by c / width.
    const TCase cases[] = {
        {QRect(0, 0, 10, 20), 0.5, -0.2, 2, -0.1, 2},
        {QRect(5, 10, 4, 8), 1, -1, 14, -0.5, 14},
        {QRect(3, 3, 0, 5), 1, 0, 0, -0.8, 8.8},  // no width: nothing along x
        {QRect(3, 3, 5, 0), 1, -0.8, 8.8, 0, 0},
    };
    // A fresh surface for every case, because AddRidge adds to what is already there.
    for (const TCase& test : cases) {
        TCushionSurface surface;
        surface.AddRidge(test.Rect, test.Height);
        EXPECT_DOUBLE_EQ(surface.s1x, test.S1x);
        EXPECT_DOUBLE_EQ(surface.s2x, test.S2x);
        EXPECT_DOUBLE_EQ(surface.s1y, test.S1y);
        EXPECT_DOUBLE_EQ(surface.s2y, test.S2y);
    }
    // A nested rectangle adds its ridge to its parent's. The expected values are the sums of the
    // first two cases above, for example -0.2 - 1 = -1.2 and 2 + 14 = 16.
    TCushionSurface nested;
    nested.AddRidge(QRect(0, 0, 10, 20), 0.5);
    nested.AddRidge(QRect(5, 10, 4, 8), 1);
    EXPECT_DOUBLE_EQ(nested.s1x, -1.2);
    EXPECT_DOUBLE_EQ(nested.s2x, 16);
    EXPECT_DOUBLE_EQ(nested.s1y, -0.6);
    EXPECT_DOUBLE_EQ(nested.s2y, 16);
}

// Both settings are percentages and the second applies once per level: 50 and 95 at level 2 give
// 0.5 * 0.95 * 0.95 = 0.45125.
TEST(TreemapShading, RidgeHeightShrinksPerLevel)
{
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(50, 95, 0), 0.5);
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(50, 95, 2), 0.45125);
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(100, 100, 7), 1);
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(0, 95, 1), 0);
    // At level 0 the scale has not been applied yet, so a scale of 0 still leaves the full 0.5;
    // from level 1 on it flattens the ridge.
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(50, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(CushionRidgeHeight(50, 0, 1), 0);
}

// The normal is (nx, ny, 1), with nx = -(2 * s1x * x + s2x) taken at the pixel's centre, and ny
// likewise. For "absolute", x is 4.5: 2 * -0.1 * 4.5 + 1 = 0.1, so nx is -0.1. Dividing by the
// normal's length gives the cosine that scales the colour.
TEST(TreemapShading, CushionPixelsFollowTheClassicLight)
{
    struct TCase {
        const char* What;
        // The braces in the table fill this in the order s1x, s1y, s2x, s2y, so the third number
        // is the constant slope along x.
        TCushionSurface Surface;
        QRect Rect;
        QPoint Pixel;  // column and row in the image
        TPixel Expected;
    };
    // Light (1, -2, 10) normalised; f = (215 * cosa + 40) / 255 on (255, 100, 0).
    const TCase cases[] = {
        // nx = ny = 0: cosa 0.9759, f * 255 = 249.8185
        {"flat", {}, QRect(0, 0, 4, 4), {2, 3}, {250, 98, 0}},
        // s2x -1 gives nx 1: cosa = 1.07349 / sqrt(2)
        {"slope", {0, 0, -1, 0}, QRect(7, 3, 4, 4), {1, 1}, {203, 80, 0}},
        // ny 10 turns away from the light: only the 40 of ambient remain
        {"away", {0, 0, 0, -10}, QRect(0, 0, 3, 3), {0, 0}, {40, 16, 0}},
        // the normal along the light: cosa at most 1, colour unchanged
        {"facing", {0, 0, -0.1, 0.2}, QRect(0, 0, 3, 3), {2, 2}, {255, 100, 0}},
        // s1x -0.1, s2x 1 at absolute x 4 (left 4, column 0): nx = -0.1
        {"absolute", {-0.1, 0, 1, 0}, QRect(4, 9, 2, 2), {0, 1}, {247, 97, 0}},
        // one ridge over (0, 0, 10, 20) at height 0.5: nx -1.8, ny -1.9 and the opposite corner
        {"ridge near", {-0.2, -0.1, 2, 2}, QRect(0, 0, 10, 20), {0, 0}, {130, 51, 0}},
        {"ridge far", {-0.2, -0.1, 2, 2}, QRect(0, 0, 10, 20), {9, 19}, {100, 39, 0}},
    };
    for (const TCase& test : cases) {
        const QImage image = ShadeCushion(test.Rect, test.Surface, Orange);
        // Must stop the test on a mismatch, since the pixel read next would lie outside a null or
        // smaller image.
        ASSERT_EQ(image.size(), test.Rect.size()) << test.What;
        ExpectPixel(image, test.Pixel.x(), test.Pixel.y(), test.Expected, test.What);
    }
}

TEST(TreemapShading, ARidgeIsSymmetricAboutItsRectangle)
{
    // Under a light straight from above, a lone ridge shades mirror pixels
    // alike: its top lies at the centre of the pixels.
    const QRect rect(13, 7, 11, 6);
    // With left 13 and width 11 the slope along x is (74 - 4 * x) / 11, which is zero at 18.5, the
    // centre of column 5. Pixel centres at equal distances on both sides therefore get opposite
    // slopes.
    TCushionSurface surface;
    surface.AddRidge(rect, 0.5);
    const QImage image = ShadePhong(rect, surface, Orange, TPhongParameters());
    // Each pixel is compared with the one turned half round the centre: column c with 10 - c and
    // row r with 5 - r.
    for (int row = 0; row < rect.height(); ++row)
        for (int column = 0; column < rect.width(); ++column)
            EXPECT_EQ(image.pixel(column, row), image.pixel(rect.width() - 1 - column, rect.height() - 1 - row))
                << column << "," << row;
    // Guards against a uniformly coloured image, which would pass the symmetry check without any
    // ridge being shaded.
    EXPECT_NE(image.pixel(0, 0), image.pixel(5, 3));
}

TEST(TreemapShading, PhongOnAFlatSurfaceIsUniform)
{
    const QRect rect(10, 20, 30, 15);
    // Green is 100 * 0.55 + 0.45 * 255 = 169.75, rounded to 170. Blue has only the highlight,
    // 114.75, rounded to 115, and red comes to exactly 255.
    const QImage image = ShadePhong(rect, TCushionSurface(), Orange, TPhongParameters());
    // d = 1, s = 1: c * 0.35 + c * 0.2 + 0.45 per channel.
    for (int row = 0; row < rect.height(); ++row)
        for (int column = 0; column < rect.width(); ++column)
            ASSERT_EQ(PixelAt(image, column, row).g, 170) << column << "," << row;
    // The last column and row, checked in all three channels where the loop looks at green alone.
    ExpectPixel(image, 29, 14, {255, 170, 115}, "flat");
}

// The surfaces have no quadratic part, so the slope is the same at every pixel and neither the
// rectangle's position nor the pixel read affects the result.
TEST(TreemapShading, PhongPixelsFollowTheFormula)
{
    TPhongParameters defaults;
    TPhongParameters triples;
    // Switches from the item's colour to the three triples below, whose entries are percentages:
    // an ambient green of 50 contributes 0.35 * 0.5.
    triples.DifferentLayerColors = false;
    triples.AmbientColor[0] = 100, triples.AmbientColor[1] = 50, triples.AmbientColor[2] = 0;
    triples.DiffuseColor[0] = 0, triples.DiffuseColor[1] = 100, triples.DiffuseColor[2] = 0;
    triples.SpecularColor[0] = triples.SpecularColor[1] = triples.SpecularColor[2] = 100;
    TPhongParameters even = defaults;
    // An even exponent turns the negative cosine -0.8 into 0.64, so blue gets 0.64 * 0.45 * 255 =
    // 73, where the odd default gives nothing.
    even.Shininess = 2;
    TPhongParameters dark = defaults;
    // The default light has only a z part, so this leaves the zero vector, which has no direction
    // to normalise.
    dark.LightZ = 0;
    TPhongParameters slanted = defaults;
    // On a flat surface the light (1, 0, 1) gives a diffuse cosine of 0.707. The highlight seen in
    // blue is 0.707 cubed * 0.45 * 255 = 41.
    slanted.LightX = 1;
    TPhongParameters saturated = defaults;
    // Ambient and diffuse each add the full colour and the highlight adds full white, so the sum
    // exceeds the range in red and green and must stop at 255.
    saturated.AmbientCoeff = saturated.DiffuseCoeff = saturated.SpecularCoeff = 100;
    TPhongParameters negative = dark;
    negative.Shininess = -1;

    struct TCase {
        const char* What;
        TCushionSurface Surface;
        TPhongParameters Phong;
        TPixel Expected;
    };
    const TCase cases[] = {
        // the colour triples instead of the item's: ambient 0.35 * (1, .5, 0) + diffuse 0.2 * (0, 1, 0) + 0.45
        {"triples", {}, triples, {204, 210, 115}},
        // gradient (1, 0): d = 1 / sqrt 2, the reflection (1, 0, 0) misses the viewer
        {"slope", {0, 0, 1, 0}, defaults, {125, 49, 0}},
        {"slope down", {0, 0, -1, 0}, defaults, {125, 49, 0}},
        // gradient (3, 0): R.V = -0.8; an odd power is negative and counts 0, an even one 0.64
        {"odd power", {0, 0, 3, 0}, defaults, {105, 41, 0}},
        {"even power", {0, 0, 3, 0}, even, {179, 115, 73}},
        // a zero light stays zero: no diffuse, no specular
        {"no light", {}, dark, {89, 35, 0}},
        // light (1, 0, 1) normalised on a flat surface: d = 1 / sqrt 2, R.V = 0
        {"slanted light", {}, slanted, {166, 90, 41}},
        {"clamped", {}, saturated, {255, 255, 255}},
        // no light reflects R = 0, and 0 to the power -1 is infinite: saturates, never wraps
        {"negative power", {}, negative, {255, 255, 255}},
    };
    for (const TCase& test : cases) {
        // Built away from the origin, as the surface is evaluated at absolute coordinates while
        // the image starts at 0, 0.
        const QImage image = ShadePhong(QRect(2, 3, 2, 2), test.Surface, Orange, test.Phong);
        ASSERT_EQ(image.size(), QSize(2, 2)) << test.What;
        ExpectPixel(image, 1, 1, test.Expected, test.What);
    }
}

TEST(TreemapShading, EmptyAndUnallocatableRectanglesGiveNullImages)
{
    // Each function gets one rectangle without extent, here no width and below no height.
    EXPECT_TRUE(ShadeCushion(QRect(5, 5, 0, 3), TCushionSurface(), Orange).isNull());
    EXPECT_TRUE(ShadePhong(QRect(5, 5, 3, 0), TCushionSurface(), Orange, TPhongParameters()).isNull());
    // More pixels than memory holds: nothing, not a write through a null scan line.
    const QRect huge(0, 0, 1 << 30, 1 << 30);
    // The rectangle has 2^60 pixels, far beyond what QImage can allocate, so the functions have to
    // notice the null image before they write rows.
    EXPECT_TRUE(ShadeCushion(huge, TCushionSurface(), Orange).isNull());
    EXPECT_TRUE(ShadePhong(huge, TCushionSurface(), Orange, TPhongParameters()).isNull());
}

// Smoothing works in place, so a pixel sees the new values above and to its left and the old ones
// to its right and below. The mean is cut off, not rounded: blue 224 / 9 at (3, 3) gives 24.
TEST(TreemapShading, SmoothingAveragesInReadingOrderWithinItsRectangle)
{
    // An 8 x 6 image smoothed in (1, 1, 6, 4): rows 1..2 and columns 2..3 of
    // that rectangle, i.e. absolute pixels (3..4, 2..3).
    QImage image(8, 6, QImage::Format_RGB32);
    // A new QImage has undefined contents, and each pixel read by the 3 x 3 window has to be
    // known.
    image.fill(qRgb(0, 0, 0));
    image.setPixel(3, 2, qRgb(90, 0, 0));
    image.setPixel(5, 2, qRgb(0, 90, 0));   // column 4 of the rectangle: read, not smoothed
    image.setPixel(2, 2, qRgb(0, 0, 200));  // column 1: read, not smoothed
    image.setPixel(0, 0, qRgb(7, 7, 7));    // outside
    SmoothBox3x3(image, QRect(1, 1, 6, 4));

    // (3,2): red 90 / 9 = 10, blue 200 / 9 = 22.
    ExpectPixel(image, 3, 2, {10, 0, 22}, "first");
    // (4,2) sees the smoothed 10 and 22 to its left (not the original 90 and 0) and green 90.
    ExpectPixel(image, 4, 2, {1, 10, 2}, "second");
    // (3,3): red 10 + 1, green 10, blue 200 + 22 + 2.
    ExpectPixel(image, 3, 3, {1, 1, 24}, "third");
    // (4,3): red 10 + 1 + 1, green 90 + 10 + 1, blue 22 + 2 + 24.
    ExpectPixel(image, 4, 3, {1, 11, 5}, "fourth");
    // These pixels fed the averages above but must keep their own values, as must the one outside
    // the rectangle.
    ExpectPixel(image, 5, 2, {0, 90, 0}, "unsmoothed column");
    ExpectPixel(image, 2, 2, {0, 0, 200}, "unsmoothed column");
    ExpectPixel(image, 0, 0, {7, 7, 7}, "outside");
}

// The smoothed columns run from 2 to width - 3, so a rectangle needs at least five columns before
// anything changes.
TEST(TreemapShading, SmoothingLeavesTooSmallRectanglesAndOtherFormatsIntact)
{
    QImage narrow(4, 4, QImage::Format_RGB32);
    narrow.fill(qRgb(0, 0, 0));
    narrow.setPixel(2, 1, qRgb(90, 90, 90));
    // QImage shares its data until one copy is written to, so this keeps the contents from before
    // the smoothing.
    const QImage before = narrow;
    SmoothBox3x3(narrow, narrow.rect());  // columns 2 .. 1: none
    EXPECT_EQ(narrow, before);

    // With 6 x 3 pixels only row 1 and columns 2 and 3 are smoothed. The first becomes 90 / 9 =
    // 10, and the second reads that 10 and becomes 1.
    QImage rgb888(6, 3, QImage::Format_RGB888);
    rgb888.fill(QColor(0, 0, 0));
    rgb888.setPixel(2, 1, qRgb(90, 0, 0));
    SmoothBox3x3(rgb888, rgb888.rect());
    EXPECT_EQ(rgb888.format(), QImage::Format_RGB888);
    EXPECT_EQ(qRed(rgb888.pixel(2, 1)), 10);
    EXPECT_EQ(qRed(rgb888.pixel(3, 1)), 1);
}

TEST(TreemapShading, ContainerPatternIsAFillWithACentreDot)
{
    // The first argument is the fill, the second the dot. The canvas below swaps the two colours,
    // so mixed-up arguments cannot go unnoticed.
    const QBrush brush = ContainerPatternBrush(Orange, clBlack);
    const QImage pattern = brush.textureImage();
    ASSERT_EQ(pattern.size(), QSize(3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            ExpectPixel(pattern, x, y, x == 1 && y == 1 ? TPixel{0, 0, 0} : TPixel{255, 100, 0}, "pattern");

    // Filled with it, a rectangle repeats the dot every third pixel.
    QImage canvas(6, 6, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(), ContainerPatternBrush(clBlack, Orange));
    // Ends the painting before the canvas is read.
    painter.end();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ExpectPixel(canvas, x, y, x % 3 == 1 && y % 3 == 1 ? TPixel{255, 100, 0} : TPixel{0, 0, 0}, "filled");
}

// Light and viewer both start straight above the surface. Zero and one are exact as floats, so the
// tuples can be compared for equality.
TEST(PhongProperties, StartWithTheDefaultLighting)
{
    const TPhongProperties phong;
    const TPhongParameters p = phong.Parameters();
    EXPECT_EQ(std::make_tuple(p.LightX, p.LightY, p.LightZ), std::make_tuple(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(std::make_tuple(p.ViewX, p.ViewY, p.ViewZ), std::make_tuple(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(std::make_tuple(p.DiffuseCoeff, p.AmbientCoeff, p.SpecularCoeff, p.Shininess),
              std::make_tuple(20, 35, 45, 3));
    EXPECT_EQ(std::make_tuple(p.DiffuseColor[0], p.DiffuseColor[1], p.DiffuseColor[2]), std::make_tuple(1, 0, 0));
    EXPECT_EQ(std::make_tuple(p.AmbientColor[0], p.AmbientColor[1], p.AmbientColor[2]), std::make_tuple(1, 0, 0));
    EXPECT_EQ(std::make_tuple(p.SpecularColor[0], p.SpecularColor[1], p.SpecularColor[2]), std::make_tuple(1, 1, 1));
    EXPECT_TRUE(p.DifferentLayerColors);
}

// A setter must clamp first and compare afterwards: setting 7 when the clamped value 1 is already
// stored changes nothing and must not signal.
TEST(PhongProperties, SettersClampAndSignalOnlyRealChanges)
{
    TPhongProperties phong;
    QSignalSpy changed(&phong, &TPhongProperties::Changed);

    struct TCase {
        const char* What;
        std::function<void(float)> Set;
        std::function<float()> Get;
        float Given, Stored;
        int Signals;
    };
    // Wraps a float setter and getter. The member pointers are captured by value because the
    // parameters are gone once this lambda returns, while phong outlives the table.
    auto f = [&](void (TPhongProperties::*set)(float), float (TPhongProperties::*get)() const) {
        return std::make_pair(std::function<void(float)>([&phong, set](float v) { (phong.*set)(v); }),
                              std::function<float()>([&phong, get] { return (phong.*get)(); }));
    };
    // The same for int properties. The table uses whole numbers for them, so the conversions
    // between float and int lose nothing.
    auto i = [&](void (TPhongProperties::*set)(int), int (TPhongProperties::*get)() const) {
        return std::make_pair(std::function<void(float)>([&phong, set](float v) { (phong.*set)(int(v)); }),
                              std::function<float()>([&phong, get] { return float((phong.*get)()); }));
    };
    const auto lightX = f(&TPhongProperties::SetPhongLightVectorX, &TPhongProperties::PhongLightVectorX);
    const auto viewZ = f(&TPhongProperties::SetPhongViewVectorZ, &TPhongProperties::PhongViewVectorZ);
    const auto diffuse = i(&TPhongProperties::SetPhongDiffuseCoeff, &TPhongProperties::PhongDiffuseCoeff);
    const auto shininess = i(&TPhongProperties::SetPhongShininess, &TPhongProperties::PhongShininess);
    const auto specularB = i(&TPhongProperties::SetPhongSpecularColorB, &TPhongProperties::PhongSpecularColorB);
    // The cases share one object and run in order, each starting from the value its predecessor
    // left. Moving or removing a row can change the signal counts of later rows for the same
    // property.
    const TCase cases[] = {
        {"light x same", lightX.first, lightX.second, 0, 0, 0},
        {"light x", lightX.first, lightX.second, 0.5f, 0.5f, 1},
        {"light x above", lightX.first, lightX.second, 3, 1, 1},
        {"light x clamped again", lightX.first, lightX.second, 7, 1, 0},
        {"light x below", lightX.first, lightX.second, -2, -1, 1},
        {"view z same", viewZ.first, viewZ.second, 1, 1, 0},
        {"view z nan refused", viewZ.first, viewZ.second, std::numeric_limits<float>::quiet_NaN(), 1, 0},
        {"diffuse same", diffuse.first, diffuse.second, 20, 20, 0},
        {"diffuse above", diffuse.first, diffuse.second, 250, 100, 1},
        {"diffuse below", diffuse.first, diffuse.second, -5, 0, 1},
        {"shininess unclamped", shininess.first, shininess.second, 250, 250, 1},
        {"shininess negative", shininess.first, shininess.second, -4, -4, 1},
        {"specular blue same", specularB.first, specularB.second, 1, 1, 0},
        {"specular blue", specularB.first, specularB.second, 101, 100, 1},
    };
    for (const TCase& test : cases) {
        // Restarts the count, so that Signals stands for this one call.
        changed.clear();
        test.Set(test.Given);
        EXPECT_EQ(test.Get(), test.Stored) << test.What;
        EXPECT_EQ(changed.count(), test.Signals) << test.What;
    }

    changed.clear();
    phong.SetPhongDifferentLayerColors(true);
    EXPECT_EQ(changed.count(), 0);
    phong.SetPhongDifferentLayerColors(false);
    EXPECT_EQ(changed.count(), 1);
    // The parameters must reflect what the table left behind: diffuse -5 clamped to 0, specular
    // blue 101 clamped to 100 and light x -2 clamped to -1.
    EXPECT_FALSE(phong.Parameters().DifferentLayerColors);
    EXPECT_EQ(phong.Parameters().DiffuseCoeff, 0);
    EXPECT_EQ(phong.Parameters().SpecularColor[2], 100);
    EXPECT_EQ(phong.Parameters().LightX, -1.0f);
}
