/*
 * Checks drawing helpers by measuring what they produce: shortened names against font metrics, a
 * percentage bar by reading pixels back from an in-memory image, and colours by index or palette
 * role. The chart colour list and the system colour resolver are static and outlive a test, so the
 * tests that set them clear or restore them at the end.
 */
#include "GraphicsUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(GraphicsUtils, NamesShortenInTheMiddleKeepingTheExtension)
{
    const QFontMetrics fm(QFont("DejaVu Sans", 10));
    const QString name = "report-2015-final-version-for-the-board.xlsx";
    // The limit is measured with the same metrics, so the test holds whatever width the font
    // gives. The four dots expected below are three for the cut and one from the extension.
    const QString shortened = ShortenNameToWidth(name, fm.horizontalAdvance("report-2015...xlsx"), &fm);
    EXPECT_TRUE(shortened.endsWith("....xlsx")) << shortened.toStdString();
    EXPECT_TRUE(shortened.startsWith("report")) << shortened.toStdString();
    EXPECT_LE(fm.horizontalAdvance(shortened), fm.horizontalAdvance("report-2015...xlsx"));
    // Without an extension the last three letters are kept instead, here "ion".
    const QString plain = ShortenNameToWidth("averyveryverylongnamewithoutextension", 60, &fm);
    EXPECT_TRUE(plain.endsWith("...ion")) << plain.toStdString();
    EXPECT_EQ(ShortenNameToWidth("short", 500, &fm), "short");
}

TEST(GraphicsUtils, PercentageBarFillsToTheFraction)
{
    QImage image(104, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(Qt::white);
    DrawColoredPercentageBar(p, QRect(0, 0, 104, 24), clRed, 0.5, clRed, QString());
    p.end();
    // Frame 1 pixel (24 / 20), inner from x = 2 over 100 pixels.
    EXPECT_EQ(image.pixelColor(0, 12), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 12), QColor(0xB0, 0xB0, 0xB0));
    EXPECT_EQ(image.pixelColor(20, 12), QColor(Qt::red));
    // Half of the 100 inner pixels is 50, so red runs from x = 2 to x = 51, and 53 lies past its
    // end.
    EXPECT_EQ(image.pixelColor(51, 12), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(53, 12), QColor(Qt::red));
}

TEST(GraphicsUtils, ColourSquaresOfTheChartColours)
{
    TChartColors::SetList(std::make_shared<TChartColorList>(QList<TChartColor>{0x0000FF, 0x00FF00, 0x0000FF}));
    const auto& squares = TKovColorQuadImageList::Instance();
    EXPECT_EQ(squares.Images().size(), 3);
    EXPECT_EQ(squares.GetImageIndex(0x0000FF), 2); // a colour twice maps to its last square
    EXPECT_EQ(squares.GetImageIndex(0x00FF00), 1);
    EXPECT_EQ(squares.GetImageIndex(0x123456), -1);
    TChartColors::SetList(nullptr);
}

TEST(GraphicsUtils, SystemColoursComeFromThePalette)
{
    const auto saved = TColorHelper::SystemColorResolver;
    RegisterSystemColors();
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(ToQColor(clWindow), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ToQColor(clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(TColorHelper::IsDark(clWindowText), TColorHelper::IsDark(FromQColor(palette.color(QPalette::Text))));
    TColorHelper::SystemColorResolver = saved;
}
