#include "CoolBar.h"
#include "KovImageList.h"

#include "OptionsReaderWriter.h"
#include "TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

struct Bar {
    TKovCoolBar bar;
    Bar()
    {
        for (const char* name : {"MainMenu", "tbScan", "tbView"}) {
            auto* control = new QLabel(name);
            control->setObjectName(name);
            bar.AddBand(control);
        }
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < bar.BandCount(); ++i)
            names << bar.Band(i)->ControlName();
        return names;
    }
};

} // namespace

TEST(CoolBar, LayoutsMoveBandsByNameAndRoundTrip)
{
    TXMLOptionsReaderWriter file(TestEnv::makeTempDir("cool-bar") + "/bands.xml", "Options", false, true, 0,
                                 true);
    Bar stored;
    EXPECT_EQ(stored.bar.GetBandByName("TBVIEW"), stored.bar.Band(2)); // case ignored
    EXPECT_FALSE(stored.bar.GetBandByName("nothing"));
    stored.bar.MoveBand(stored.bar.Band(2), 0);
    stored.bar.Band(1)->SetWidth(180);
    stored.bar.Band(2)->SetBreak(true);
    stored.bar.WriteProperties(file, "CoolBar");

    Bar back;
    back.bar.ReadProperties(file, "CoolBar");
    EXPECT_EQ(back.Names(), QStringList({"tbView", "MainMenu", "tbScan"}));
    EXPECT_EQ(back.bar.Band(1)->Width(), 180);
    EXPECT_TRUE(back.bar.Band(2)->Break());

    // Without the section nothing moves; unknown names are skipped.
    Bar untouched;
    untouched.bar.ReadProperties(file, "Elsewhere");
    EXPECT_EQ(untouched.Names(), QStringList({"MainMenu", "tbScan", "tbView"}));
    {
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands0", true);
        file.WriteString("Name", "tbGone");
    }
    {
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands1", true);
        file.WriteString("Name", "TBSCAN");
    }
    untouched.bar.ReadProperties(file, "Other");
    EXPECT_EQ(untouched.Names(), QStringList({"MainMenu", "tbScan", "tbView"}));
    {
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands0", true);
        file.WriteString("Name", "tbview");
    }
    untouched.bar.ReadProperties(file, "Other");
    EXPECT_EQ(untouched.Names(), QStringList({"tbView", "tbScan", "MainMenu"}));
}

TEST(ImageList, DisabledImagesAreGreyWithTheirAlpha)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(200, 20, 20, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 255, 128));
    TKovImageList list;
    EXPECT_EQ(list.Add(image), 0);
    const QImage grey = TKovImageList::Desaturated(image);
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 128);
    const QRgb p = grey.pixel(2, 2);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
    EXPECT_FALSE(list.Icon(0).pixmap(4, 4, QIcon::Disabled).isNull());
}

TEST(CoolBar, TheGripResizesAndBreaksABand)
{
    Bar b;
    b.bar.resize(600, 80);
    b.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
    TKovCoolBand* band = b.bar.Band(1);
    QWidget* grip = band->findChild<QWidget*>("BandGrip");
    ASSERT_TRUE(grip);
    const int before = band->width();
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 5));
    QMouseEvent left(QEvent::MouseMove, QPointF(-38, 5), grip->mapToGlobal(QPointF(-38, 5)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grip, &left);
    EXPECT_EQ(band->Width(), before + 40);
    QMouseEvent down(QEvent::MouseMove, QPointF(2, band->height() + 5), grip->mapToGlobal(QPointF(2, band->height() + 5)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grip, &down);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(2, 5));
    EXPECT_TRUE(band->Break());
}
