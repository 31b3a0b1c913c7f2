/*
 * Exercises a bar of named bands whose order, widths and row breaks can be changed by code, by
 * dragging a grip or by reading a stored layout. Layouts find bands by control name, so a bar must
 * have its bands before ReadProperties is called. Dragging ends in the same band state that
 * WriteProperties stores, which the last test follows through to a second bar. One test covers the
 * grey images of the image list.
 */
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

// A bar with three bands in a known order, so each test can describe a layout as a list of names.
struct Bar {
    TKovCoolBar bar;
    Bar()
    {
        for (const char* name : {"MainMenu", "tbScan", "tbView"}) {
            auto* control = new QLabel(name);
            // The object name is what ControlName returns and what a stored layout refers to.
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
    // The order is now tbView, MainMenu, tbScan, so the next two lines set the width of MainMenu
    // and the break of tbScan.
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
        // The guards open nested sections and close them in reverse order at the end of the block,
        // which leaves the file at its root for the next read.
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands0", true);
        file.WriteString("Name", "tbGone");
    }
    {
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands1", true);
        file.WriteString("Name", "TBSCAN");
    }
    // "tbGone" matches no band and is passed over, and tbScan is asked to go to place 1, where it
    // already is.
    untouched.bar.ReadProperties(file, "Other");
    EXPECT_EQ(untouched.Names(), QStringList({"MainMenu", "tbScan", "tbView"}));
    {
        TSectionGuard g(file, "Other", true);
        TSectionGuard b(file, "Bands0", true);
        file.WriteString("Name", "tbview");
    }
    // Bands1 still names tbScan. Moving tbView to 0 gives tbView, MainMenu, tbScan; moving tbScan
    // to 1 then pushes MainMenu to the end.
    untouched.bar.ReadProperties(file, "Other");
    EXPECT_EQ(untouched.Names(), QStringList({"tbView", "tbScan", "MainMenu"}));
}

TEST(ImageList, DisabledImagesAreGreyWithTheirAlpha)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(200, 20, 20, 255));
    // One fully transparent and one half transparent pixel, to show that only the colour is
    // changed and the alpha is kept.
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
    // Built by hand so that the event carries the held left button. From the press at x = 2 to -38
    // is 40 pixels to the left, and the band grows by that much.
    QMouseEvent left(QEvent::MouseMove, QPointF(-38, 5), grip->mapToGlobal(QPointF(-38, 5)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grip, &left);
    // Width() is the width set for the band; width() is what the widget measured before the drag.
    EXPECT_EQ(band->Width(), before + 40);
    // Five pixels below the band's lower edge, which is enough to send the band to a new row.
    QMouseEvent down(QEvent::MouseMove, QPointF(2, band->height() + 5), grip->mapToGlobal(QPointF(2, band->height() + 5)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grip, &down);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(2, 5));
    EXPECT_TRUE(band->Break());
}

TEST(CoolBar, TheGripMovesABandWithinItsRow)
{
    TXMLOptionsReaderWriter file(TestEnv::makeTempDir("cool-bar-drag") + "/bands.xml", "Options", false, true, 0,
                                 true);
    // A fourth band gives the second row two members, so moves inside that row can be tried as
    // well.
    const auto addFind = [](Bar& bar) {
        auto* control = new QLabel("tbFind");
        control->setObjectName("tbFind");
        bar.bar.AddBand(control);
    };
    Bar b;
    addFind(b);
    b.bar.Band(2)->SetBreak(true); // rows: MainMenu, tbScan | tbView, tbFind
    b.bar.Realign();
    b.bar.resize(600, 80);
    b.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
    // Drags the band's grip to a point of the bar.
    const auto drag = [&](TKovCoolBand* band, QPoint to) {
        QWidget* grip = band->findChild<QWidget*>("BandGrip");
        QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 5));
        // Targets are given in bar coordinates but the event needs grip coordinates, so the point
        // goes through the screen. It is mapped again for the release, because the move may have
        // shifted the grip.
        const QPointF global = b.bar.mapToGlobal(QPointF(to));
        QMouseEvent move(QEvent::MouseMove, grip->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(global.toPoint()));
    };
    // Bands are held by pointer because their indices change with a move: after the first drag
    // Band(0) is scan.
    TKovCoolBand* scan = b.bar.Band(1);
    TKovCoolBand* menu = b.bar.Band(0);
    // Five pixels beyond the middle of the neighbour; a move takes place only once the middle is
    // passed.
    drag(scan, QPoint(menu->geometry().center().x() - 5, menu->geometry().center().y()));
    EXPECT_EQ(b.Names(), QStringList({"tbScan", "MainMenu", "tbView", "tbFind"}));
    // -1 means that no width has been set.
    EXPECT_EQ(scan->Width(), -1); // moved, not resized
    EXPECT_LT(scan->x(), menu->x());
    // Not past the middle of the neighbour: no move.
    drag(menu, QPoint(scan->geometry().center().x() + 5, scan->geometry().center().y()));
    EXPECT_EQ(b.Names(), QStringList({"tbScan", "MainMenu", "tbView", "tbFind"}));
    // A band that starts a row does not leave it sideways.
    drag(b.bar.Band(2), QPoint(5, b.bar.Band(2)->geometry().center().y()));
    EXPECT_EQ(b.Names(), QStringList({"tbScan", "MainMenu", "tbView", "tbFind"}));
    // Place 0 belongs to the first row, so the request is refused.
    EXPECT_FALSE(b.bar.MoveBandInRow(b.bar.Band(2), 0));

    // Within the second row the row's break stays with its first band.
    TKovCoolBand* view = b.bar.Band(2);
    TKovCoolBand* find = b.bar.Band(3);
    drag(find, QPoint(view->geometry().center().x() - 5, view->geometry().center().y()));
    EXPECT_EQ(b.Names(), QStringList({"tbScan", "MainMenu", "tbFind", "tbView"}));
    // The break marks the start of a row and not a particular band, so it passes from view to find
    // when they change places.
    EXPECT_TRUE(find->Break());
    EXPECT_FALSE(view->Break());

    // The new order is stored as any layout is.
    b.bar.WriteProperties(file, "CoolBar");
    Bar back;
    addFind(back);
    back.bar.ReadProperties(file, "CoolBar");
    EXPECT_EQ(back.Names(), QStringList({"tbScan", "MainMenu", "tbFind", "tbView"}));
    // The new bar had no breaks before the read, so this one comes from the file.
    EXPECT_TRUE(back.bar.Band(2)->Break());
    EXPECT_FALSE(back.bar.Band(3)->Break());
}
