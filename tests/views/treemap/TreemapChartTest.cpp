/*
 * Drives a real treemap chart widget through synthetic Qt events and direct calls, then compares
 * its geometry, zoom, scroll positions, hit tests, hints and drag answers with expected values.
 * The fixture builds a five-item tree, connects its events to the chart, shows the window and
 * counts finished draws in Draws, which many tests reset before they measure. Redraw requests wait
 * for the event loop, so a test either processes events or calls repaint before reading that
 * count. Expected positions are mostly derived from the chart's own rectangles and scroll bars,
 * because legend and bar sizes are not fixed here. The last test stands outside the fixture, since
 * it needs a chart without data events.
 */
#include "TreemapChart.h"

#include "Exceptions.h"
#include "GraphicsUtils.h"
#include "PhongProperties.h"
#include "ScriptedDialogPresenter.h"
#include "SystemUtils.h"
#include "TreemapTestTree.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// root (100): A (60) holding a1 (30) and a2 (30), and the leaf B (40). In a
// wide chart A takes the left three fifths, B the rest; a1 lies above a2.
class TreemapChartTest : public ::testing::Test {
protected:
    // The events are assigned before the chart is shown, because painting already needs them.
    // Waiting for exposure and processing events lets the first paints finish, and only then is
    // Draws cleared, so each test counts from 0.
    void SetUp() override
    {
        // The children's values add up to their parent's: 60 + 40 = 100 for the root and 30 + 30 =
        // 60 for A. The order of the Add calls fixes the indexes that the tests expect, for
        // example 1 for B and for a2.
        A = Source.Add(1, 60, "A");
        B = Source.Add(1, 40, "B");
        A1 = Source.Add(A, 30, "a1");
        A2 = Source.Add(A, 30, "a2");
        Chart.Events = Source.Events();
        Chart.Events.OnAfterDraw = [this](TCustomTreemapChart*, QPainter&) { ++Draws; };
        Chart.resize(400, 300);
        Chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Chart));
        QApplication::processEvents();
        Draws = 0;
    }

    // Leaves out the legend, so the points below stay inside the drawn items.
    int ChartHeight() const { return Chart.ChartRect().height(); }
    // These points hold only for the unzoomed chart 400 wide: A ends near x = 240, so x = 120 is
    // in its middle and x = 340 lies well inside B. The quarter and three quarter heights pick a1
    // and a2.
    QPoint InA1() const { return {120, ChartHeight() / 4}; }
    QPoint InA2() const { return {120, ChartHeight() * 3 / 4}; }
    QPoint InB() const { return {340, ChartHeight() / 2}; }

    // Declared before Chart and so destroyed after it: the chart's events count their calls in
    // this object.
    TTreemapTestTree Source{100};
    TTreemapChart Chart;
    qint64 A = 0, B = 0, A1 = 0, A2 = 0;
    int Draws = 0;
};

// One input and what it must leave behind. Scroll is a function because the expected position
// depends on bar ranges and chart sizes that exist only once the zoom is set; it is called after
// Send.
struct TKeyCase {
    const char* Name;
    int StartZoom;
    std::function<bool(TCustomTreemapChart&)> Send; // answers whether it was consumed
    int Zoom;
    std::function<QPoint(TCustomTreemapChart&)> Scroll;
    bool Consumed;
};

// Builds the event anew on each call, so no accepted flag carries over from an earlier use. A key
// event starts out accepted, which means that false comes back only if the chart ignored it.
std::function<bool(TCustomTreemapChart&)> Key(int pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
{
    return [=](TCustomTreemapChart& pChart) {
        QKeyEvent event(QEvent::KeyPress, pKey, pModifiers);
        QApplication::sendEvent(&pChart, &event);
        return event.isAccepted();
    };
}

// Gives only an angle delta and leaves the pixel delta empty, as a notched mouse wheel does; 120
// is one notch and a negative value turns the wheel towards the user.
std::function<bool(TCustomTreemapChart&)> Wheel(int pDelta, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
{
    return [=](TCustomTreemapChart& pChart) {
        const QPointF at(50, 50);
        QWheelEvent event(at, pChart.mapToGlobal(at), QPoint(), QPoint(0, pDelta), Qt::NoButton, pModifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&pChart, &event);
        return event.isAccepted();
    };
}

// The expected position for the cases that must not scroll, or whose zoom has returned to 100.
QPoint Origin(TCustomTreemapChart&)
{
    return {0, 0};
}

} // namespace

TEST_F(TreemapChartTest, KeysAndWheelZoomAndScroll)
{
    // The arrow steps are taken crosswise: left and right move by a share of the height, up and
    // down by a share of the width. A chart 390 wide would move down by qRound(19.5) = 20.
    const auto chartH = [](TCustomTreemapChart& c) { return c.ChartRect().height(); };
    const auto chartW = [](TCustomTreemapChart& c) { return c.ChartRect().width(); };
    // One zoom step is 10 points, so 100 becomes 110 and 150 becomes 140. Consumed is not the same
    // as acted upon: plus without Ctrl is swallowed and changes nothing, and a Ctrl wheel step
    // back from 105 would reach 95, so the zoom stays at 105 while the event is still taken.
    const TKeyCase cases[] = {
        {"ctrl plus zooms in", 100, Key(Qt::Key_Plus, Qt::ControlModifier), 110, Origin, true},
        {"ctrl keypad plus", 100, Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier), 110, Origin,
         true},
        {"ctrl equal zooms in", 100, Key(Qt::Key_Equal, Qt::ControlModifier), 110, Origin, true},
        {"plus alone is consumed", 100, Key(Qt::Key_Plus), 100, Origin, true},
        {"ctrl minus at 100 passes", 100, Key(Qt::Key_Minus, Qt::ControlModifier), 100, Origin, false},
        {"ctrl minus zooms out", 150, Key(Qt::Key_Minus, Qt::ControlModifier), 140, Origin, true},
        {"minus alone when zoomed", 150, Key(Qt::Key_Minus), 150, Origin, true},
        {"page down at 100 passes", 100, Key(Qt::Key_PageDown), 100, Origin, false},
        {"page down", 200, Key(Qt::Key_PageDown), 200,
         [](TCustomTreemapChart& c) { return QPoint(0, std::min(c.height(), c.VertScrollBar()->maximum())); },
         true},
        {"end", 200, Key(Qt::Key_End), 200,
         [](TCustomTreemapChart& c) {
             // End goes to the far corner on both axes, not just to the bottom.
             return QPoint(c.HorzScrollBar()->maximum(), c.VertScrollBar()->maximum());
         },
         true},
        {"right by a twentieth of the height", 200, Key(Qt::Key_Right), 200,
         [=](TCustomTreemapChart& c) { return QPoint(qRound(chartH(c) / 20.0), 0); }, true},
        {"ctrl right by a fifth of the height", 200, Key(Qt::Key_Right, Qt::ControlModifier), 200,
         [=](TCustomTreemapChart& c) { return QPoint(qRound(chartH(c) / 5.0), 0); }, true},
        {"down by a twentieth of the width", 200, Key(Qt::Key_Down), 200,
         [=](TCustomTreemapChart& c) { return QPoint(0, qRound(chartW(c) / 20.0)); }, true},
        {"ctrl alt 0 resets", 200, Key(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier), 100, Origin, true},
        {"ctrl 0 alone passes", 200, Key(Qt::Key_0, Qt::ControlModifier), 200, Origin, false},
        {"ctrl wheel forward", 100, Wheel(120, Qt::ControlModifier), 110, Origin, true},
        {"ctrl wheel back below 100 is ignored", 105, Wheel(-120, Qt::ControlModifier), 105, Origin, true},
        {"wheel scrolls by its delta", 200, Wheel(-120), 200,
         [](TCustomTreemapChart&) { return QPoint(0, 120); }, true},
        {"alt wheel scrolls a page", 200, Wheel(-120, Qt::AltModifier), 200,
         [](TCustomTreemapChart& c) { return QPoint(0, std::min(c.height(), c.VertScrollBar()->maximum())); },
         true},
        {"wheel at 100 moves nothing", 100, Wheel(-120), 100, Origin, true},
    };
    for (const TKeyCase& c : cases) {
        // Going through 100 clears the scroll positions left by the previous case. The large
        // negative scroll then relies on the bars clamping at 0, so every case starts in the top
        // left corner.
        Chart.SetZoomFactor(100);
        Chart.SetZoomFactor(c.StartZoom);
        Chart.ScrollBy(-100000, -100000);
        EXPECT_EQ(c.Send(Chart), c.Consumed) << c.Name;
        EXPECT_EQ(Chart.ZoomFactor(), c.Zoom) << c.Name;
        // Both sides are read after the event was sent, so the expected value uses the same bar
        // ranges as the actual one.
        EXPECT_EQ(QPoint(Chart.HorzScrollBar()->value(), Chart.VertScrollBar()->value()), c.Scroll(Chart))
            << c.Name;
    }
}

TEST_F(TreemapChartTest, RectanglesAtZoom100And150)
{
    // Read from the chart and used in all the sums below, so that they hold for whatever height
    // the legend takes.
    const int legend = Chart.LegendHeight();
    EXPECT_FALSE(Chart.HorzScrollBar()->isVisible());
    EXPECT_FALSE(Chart.VertScrollBar()->isVisible());
    EXPECT_EQ(Chart.ChartRect(), QRect(0, 0, 400, 300 - legend));
    EXPECT_EQ(Chart.ZoomRect(), Chart.ChartRect());
    EXPECT_EQ(Chart.LegendRect(), QRect(0, 300 - legend, 400, legend));
    EXPECT_EQ(Chart.HorzScrollBar()->value(), 0);
    EXPECT_EQ(Chart.VertScrollBar()->value(), 0);

    Chart.SetZoomFactor(150);
    // The sizes below are computed from the bar, so they mean nothing unless both bars are
    // showing.
    ASSERT_TRUE(Chart.HorzScrollBar()->isVisible());
    ASSERT_TRUE(Chart.VertScrollBar()->isVisible());
    const int bar = Chart.HorzScrollBar()->height();
    // The view loses the bar and 2 more pixels in width, the bar and the legend in height. With a
    // bar of 16 and a legend of 20 it would be 382 by 264.
    EXPECT_EQ(Chart.ChartRect(), QRect(0, 0, 400 - bar - 2, 300 - legend - bar));
    // The control's size is scaled first, 400 to 600 and 300 to 450, and bar and legend are taken
    // off unscaled. With the same 16 and 20 this gives 584 by 414, so the bars reach 584 - 382 =
    // 202 and 414 - 264 = 150.
    EXPECT_EQ(Chart.ZoomRect(), QRect(0, 0, 600 - bar, 450 - bar - legend));
    // The legend stays above the horizontal bar, the vertical bar beside the chart.
    EXPECT_LE(Chart.LegendRect().bottom(), Chart.HorzScrollBar()->geometry().top());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 for a legend that
    // follows without a gap.
    EXPECT_EQ(Chart.LegendRect().top(), Chart.ChartRect().bottom() + 1);
    EXPECT_LE(Chart.VertScrollBar()->geometry().bottom(), Chart.LegendRect().top());
    EXPECT_EQ(Chart.HorzScrollBar()->maximum(), Chart.ZoomRect().width() - Chart.ChartRect().width());
    EXPECT_EQ(Chart.VertScrollBar()->maximum(), Chart.ZoomRect().height() - Chart.ChartRect().height());

    // Back at 100 the bars hide and their positions return to 0.
    Chart.ScrollBy(30, 30);
    // The scroll just before makes the positions differ from 0; without it the checks for 0 would
    // pass even if nothing were reset.
    Chart.SetZoomFactor(100);
    EXPECT_FALSE(Chart.HorzScrollBar()->isVisible());
    EXPECT_EQ(Chart.HorzScrollBar()->value(), 0);
    EXPECT_EQ(Chart.VertScrollBar()->value(), 0);

    // Lower than its legend: no chart, and a paint draws nothing.
    Chart.resize(80, legend - 4);
    // Cleared after the resize, so that only the explicit repaint counts; repaint paints at once
    // and needs no event loop.
    Draws = 0;
    Chart.repaint();
    EXPECT_TRUE(Chart.ChartRect().isEmpty());
    EXPECT_EQ(Draws, 0);
}

TEST_F(TreemapChartTest, HitTestingFollowsTheScrollPositionAndStopsAtTheLegend)
{
    // Filled in by the hit test: the parent's ID and the item's position among that parent's
    // children.
    qint64 parent = 0;
    int index = 0;
    EXPECT_EQ(Chart.GetIDByPosition(InA1(), parent, index), A1);
    EXPECT_EQ(parent, A);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Chart.GetIDByPosition(InB(), parent, index), B);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(index, 1);
    // Layers count from the root: root 0, A 1, a2 2. A point on no item gives -1, as the legend
    // shows below.
    EXPECT_EQ(Chart.GetLayerByPosition(InA2()), 2);
    const QPoint legend = Chart.LegendRect().center();
    EXPECT_EQ(Chart.GetIDByPosition(legend), TreemapNoItem);
    EXPECT_EQ(Chart.GetLayerByPosition(legend), -1);

    // Zoomed to 200 and scrolled right by half the width, B lies under the
    // point that showed A before.
    Chart.SetZoomFactor(200);
    // Half the zoomed width is still within the bar's range, so the scroll is not cut short.
    Chart.ScrollBy(Chart.ZoomRect().width() / 2, 0);
    // x is 340 / 2 + 20 = 190, which is in A at 100. Scrolled by nearly 400 it falls at about 590
    // of nearly 800 zoomed pixels, past B's left edge at three fifths, about 480.
    EXPECT_EQ(Chart.GetIDByPosition(QPoint(InB().x() / 2 + 20, InB().y())), B);
}

TEST_F(TreemapChartTest, ZoomShowsItsFactorInTheStatusLineAndFallsBackWhenTooLarge)
{
    QWidget host;
    // The host is the chart's parent and deletes it.
    auto* chart = new TTreemapChart(&host);
    chart->Events = Source.Events();
    chart->resize(300, 200);
    QStringList tips;
    struct Filter : QObject {
        QStringList* Tips;
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            // The filter sits on the host, so it records the tips that arrive there from the
            // chart. Answering false lets each event go on to its normal handling.
            if (pEvent->type() == QEvent::StatusTip)
                Tips->append(static_cast<QStatusTipEvent*>(pEvent)->tip());
            return false;
        }
    } filter;
    filter.Tips = &tips;
    host.installEventFilter(&filter);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    int zooms = 0;
    // Set only after the window is exposed, so that the count covers just the calls below.
    chart->Events.OnZoom = [&](TCustomTreemapChart*) { ++zooms; };

    chart->SetZoomFactor(150);
    chart->SetZoomFactor(150);
    chart->SetZoomFactor(99);
    // One tip and one zoom event for three calls: repeating 150 changes nothing, and 99 lies below
    // the lowest factor of 100.
    EXPECT_EQ(tips, QStringList{"Zoom: 150%"});
    EXPECT_EQ(zooms, 1);

    // A zoomed area no picture can hold: back to 100 with a message.
    const auto visible = MainFormVisibleHook;
    // The hook is global, so the old one is kept. It is put back after the events have run, so
    // that whatever the failed zoom queued still sees true, and before the first ASSERT, which
    // could leave the test early.
    MainFormVisibleHook = [] { return true; };
    TScriptedDialogs dialogs;
    // This factor multiplies each side by 20000, so a chart of 300 by 200 would need about
    // 6,000,000 by 4,000,000 pixels.
    chart->SetZoomFactor(2000000);
    EXPECT_EQ(chart->ZoomFactor(), 100);
    EXPECT_FALSE(chart->HorzScrollBar()->isVisible());
    EXPECT_EQ(chart->ZoomRect(), chart->ChartRect());
    // The fall back to 100 is announced like any other zoom.
    EXPECT_EQ(tips.last(), "Zoom: 100%");
    QApplication::processEvents();
    MainFormVisibleHook = visible;
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].startsWith("Error while zooming Treemap: the zoomed chart of "))
        << dialogs.Presenter->Texts[0].toStdString();
}

TEST_F(TreemapChartTest, SettersStoreClampAndRedrawOnce)
{
    // Set performs the change and Holds checks the stored result. Redraws tells whether the change
    // must cost exactly one draw or none.
    struct TSetterCase {
        const char* Name;
        std::function<void()> Set;
        std::function<bool()> Holds;
        bool Redraws;
    };
    // The cases share one chart and depend on their order: the refused border of 3 must leave the
    // 2 set just before, and the level colour goes to the 3D list because the preceding case chose
    // paCushion. A refused or clamped value still counts as a redraw.
    const TSetterCase cases[] = {
        {"border below padding", [&] { Chart.SetBorder(2); }, [&] { return Chart.Border() == 2; }, true},
        {"border at padding is refused", [&] { Chart.SetBorder(3); }, [&] { return Chart.Border() == 2; },
         true},
        {"bevel above padding is refused", [&] { Chart.SetBevelWidth(5); },
         [&] { return Chart.BevelWidth() == 1; }, true},
        {"cushion scale clamps high", [&] { Chart.SetCushionScale(150); },
         [&] { return Chart.CushionScale() == 100; }, true},
        {"cushion height clamps low", [&] { Chart.SetCushionHeight(-4); },
         [&] { return Chart.CushionHeight() == 0; }, true},
        {"style sets parents again",
         [&] {
             // Parents are switched off first so that the style change has something to restore;
             // the two setters together must still give one draw.
             Chart.SetParents(false);
             Chart.SetPaintAlgorithm(paCushion);
         },
         [&] { return Chart.Parents() && Chart.PaintAlgorithm() == paCushion; }, true},
        {"level colour of the style's list", [&] { Chart.SetColors(2, 0x123456); },
         [&] { return Chart.Colors(2) == 0x123456 && Chart.Colors3D().GetItem(2) == 0x123456; }, true},
        {"phong change", [&] { Chart.PhongShading()->SetPhongShininess(7); },
         [&] { return Chart.PhongShading()->PhongShininess() == 7; }, true},
        {"drag flag only stored", [&] { Chart.SetOLEDragDrop(true); }, [&] { return Chart.OLEDragDrop(); },
         false},
        {"menu anchor only stored", [&] { Chart.SetShellMenuAnchor(reinterpret_cast<QAction*>(&Chart)); },
         [&] { return Chart.ShellMenuAnchor() == reinterpret_cast<QAction*>(&Chart); }, false},
    };
    for (const TSetterCase& c : cases) {
        // Flushes any draw still pending from the previous case before the count is cleared, so it
        // cannot be charged to this one.
        QApplication::processEvents();
        Draws = 0;
        c.Set();
        QApplication::processEvents();
        EXPECT_TRUE(c.Holds()) << c.Name;
        EXPECT_EQ(Draws, c.Redraws ? 1 : 0) << c.Name;
    }
    // The last case stored the chart's own address merely as a value to compare, so the anchor is
    // cleared before the fixture goes down.
    Chart.SetShellMenuAnchor(nullptr);
}

TEST_F(TreemapChartTest, ManyInvalidationsGiveOneRedraw)
{
    // Twenty direct requests and two setters: nothing may be drawn until the event loop runs, and
    // then just once.
    for (int i = 0; i < 20; ++i)
        Chart.Invalidate();
    Chart.SetShowText(false);
    Chart.SetCaptionRest("rest");
    EXPECT_EQ(Draws, 0);
    QApplication::processEvents();
    EXPECT_EQ(Draws, 1);
}

TEST_F(TreemapChartTest, RequestsWithinADelayJoinInOneRedrawThatAnImmediateRequestOvertakes)
{
    // Events are processed after each request, so a draw that did not wait for its delay would
    // show up in the count at once.
    for (int i = 0; i < 5; ++i) {
        Chart.InvalidateWithin(40);
        QApplication::processEvents();
    }
    EXPECT_EQ(Draws, 0);
    // Three times the delay, long enough for a second, unjoined draw to appear as well.
    QTest::qWait(120);
    EXPECT_EQ(Draws, 1);

    Chart.InvalidateWithin(40);
    Chart.Invalidate();
    QApplication::processEvents();
    // The immediate request draws at once. The second wait shows that the delayed request it
    // overtook brings no draw of its own.
    EXPECT_EQ(Draws, 2);
    QTest::qWait(120);
    EXPECT_EQ(Draws, 2);
}

TEST_F(TreemapChartTest, ACleanPictureIsRedrawnOnlyOnceItIsFiveSecondsOld)
{
    qint64 now = 1000000;
    // The test's own clock replaces real time, so the age limit can be crossed to the tick without
    // waiting.
    Chart.SetCacheAgeClock([&] { return now; });
    Chart.Invalidate();
    Chart.repaint();
    EXPECT_EQ(Draws, 1);
    // One tick short of the limit the picture still counts as fresh, for a repaint and for a
    // forced cache update alike. The next tick reaches the limit exactly, and that is already old
    // enough.
    now += TCustomTreemapChart::CacheAgeLimit - 1;
    Chart.repaint();
    Chart.ForceUpdateCachedBitmap();
    EXPECT_EQ(Draws, 1);
    now += 1;
    Chart.repaint();
    EXPECT_EQ(Draws, 2);
    // Scrolling makes it dirty whatever its age.
    Chart.SetZoomFactor(200);
    // Read after the zoom, so that its cost stays out of the comparison: scroll and repaint
    // together add one draw.
    const int zoomed = Draws;
    Chart.ScrollBy(10, 10);
    Chart.repaint();
    EXPECT_EQ(Draws, zoomed + 1);
}

TEST_F(TreemapChartTest, HintsAreRecomputedOnlyAfterMovesAlongBothAxes)
{
    // Sends the tooltip request that Qt would send on hovering and returns the text the chart then
    // holds.
    auto hintAt = [&](QPoint pPoint) {
        QHelpEvent event(QEvent::ToolTip, pPoint, Chart.mapToGlobal(pPoint));
        QApplication::sendEvent(&Chart, &event);
        return Chart.toolTip();
    };
    const QString a1 = hintAt(InA1());
    EXPECT_TRUE(a1.startsWith("Name: a1\nPath: ")) << a1.toStdString();
    EXPECT_TRUE(a1.endsWith("\nSize: 30")) << a1.toStdString();
    // A hit test has to ask the tree for child counts, so an unchanged number proves that the old
    // hint was reused and not computed to the same text.
    const int walks = Source.CountCalls;
    // Straight down onto a2, and one pixel across: the hint stays.
    EXPECT_EQ(hintAt(InA2()), a1);
    EXPECT_EQ(hintAt(InA2() + QPoint(1, 5)), a1);
    EXPECT_EQ(Source.CountCalls, walks);
    // Two pixels both ways: a new hit test.
    EXPECT_TRUE(hintAt(InA2() + QPoint(3, 7)).startsWith("Name: a2\n"));

    // The owner's rewrite wins; the extended one only without it.
    Chart.Events.OnGetHintExt = [](TCustomTreemapChart*, qint64 pID, qint64 pParentID, int pIndex,
                                   QString& pText) {
        // Reports its arguments as text. For B these are its ID, the root's ID 1 and index 1.
        pText = QString("ext %1 %2 %3").arg(pID).arg(pParentID).arg(pIndex);
    };
    EXPECT_EQ(hintAt(InB()), QString("ext %1 1 1").arg(B));
    Chart.Events.OnGetHint = [](TCustomTreemapChart*, qint64 pID, QString& pText) {
        // Appends to the text it is given, so the check below also shows that this handler
        // receives the finished standard hint and that the extended one no longer replaces it.
        pText += QString(" #%1").arg(pID);
    };
    EXPECT_TRUE(hintAt(InA1()).endsWith(QString("Size: 30 #%1").arg(A1)));
}

TEST_F(TreemapChartTest, DropsNameTheItemItsParentAndIndex)
{
    // What a handler was told, kept apart for moves and drops so that one cannot hide the other's
    // values.
    struct TDrop {
        qint64 ID = 0, Parent = 0;
        int Index = 0;
        QPoint Point;
        QString Text;
    } over, dropped;
    bool acceptOver = true;
    Chart.Events.OnDragOver = [&](TCustomTreemapChart*, const QMimeData* pSource, qint64 pID, qint64 pParent,
                                  int pIndex, Qt::KeyboardModifiers, QPoint pPoint, Qt::DropAction& pEffect,
                                  bool& pAccept) {
        over = {pID, pParent, pIndex, pPoint, pSource->text()};
        // Chosen from the two actions the first move offers; the event must report this one back.
        pEffect = Qt::LinkAction;
        pAccept = acceptOver;
    };
    Chart.Events.OnDrop = [&](TCustomTreemapChart*, const QMimeData* pSource, qint64 pID, qint64 pParent,
                              int pIndex, Qt::KeyboardModifiers, QPoint pPoint, Qt::DropAction& pEffect) {
        dropped = {pID, pParent, pIndex, pPoint, pSource->text()};
        // Refuses B alone, so the same handler serves the accepted and the refused drop.
        pEffect = pID == B ? Qt::IgnoreAction : Qt::CopyAction;
    };
    QMimeData data;
    data.setText("payload");

    // Qt delivers moves and drops only after an enter.
    const auto enter = [&] {
        QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&Chart, &event);
        // The enter is accepted before any item is known; the owner decides later, on moves and
        // drops.
        EXPECT_TRUE(event.isAccepted());
    };
    enter();
    QDragMoveEvent move(InA2(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::LinkAction);
    EXPECT_EQ(over.ID, A2);
    EXPECT_EQ(over.Parent, A);
    EXPECT_EQ(over.Index, 1);
    EXPECT_EQ(over.Point, InA2());
    EXPECT_EQ(over.Text, "payload");
    acceptOver = false;
    QDragMoveEvent refused(InB(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDropEvent drop(InA1(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dropped.ID, A1);
    EXPECT_EQ(dropped.Parent, A);
    EXPECT_EQ(dropped.Index, 0);
    EXPECT_EQ(dropped.Text, "payload");
    // The owner answering no effect refuses the drop.
    enter();
    // The first drop ended its drag, so this one needed an enter of its own. The handler is still
    // called for B, as the recorded ID shows; just its answer makes the event refused.
    QDropEvent onB(InB(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &onB);
    EXPECT_FALSE(onB.isAccepted());
    EXPECT_EQ(dropped.ID, B);
    EXPECT_EQ(dropped.Index, 1);
}

TEST_F(TreemapChartTest, ADragWithoutDataWaitsForTheNextPress)
{
    int asked = 0;
    qint64 askedID = 0;
    // Answering null means there is nothing to drag. The counter shows how often the chart asks,
    // the ID for which item.
    Chart.Events.OnCreateDataObject = [&](TCustomTreemapChart*, qint64 pID, qint64, int) -> QMimeData* {
        ++asked;
        askedID = pID;
        return nullptr;
    };
    Chart.SetOLEDragDrop(true);
    // A move changes no button, so it carries NoButton as its cause, while pButtons tells which
    // buttons are held during the event.
    auto send = [&](QEvent::Type pType, QPoint pPoint, Qt::MouseButtons pButtons) {
        QMouseEvent event(pType, pPoint, Chart.mapToGlobal(pPoint),
                          pType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, pButtons,
                          Qt::NoModifier);
        QApplication::sendEvent(&Chart, &event);
    };
    send(QEvent::MouseButtonPress, InB(), Qt::LeftButton);
    for (int step = 1; step <= 3; ++step)
        send(QEvent::MouseMove, InB() + QPoint(0, 10 * step), Qt::LeftButton);
    // Three moves, 10, 20 and 30 pixels from the press, but just one question: after a null answer
    // the chart does not ask again until the button is pressed anew.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedID, B);
    send(QEvent::MouseButtonRelease, InB() + QPoint(0, 30), Qt::NoButton);
    send(QEvent::MouseButtonPress, InA1(), Qt::LeftButton);
    send(QEvent::MouseMove, InA1() + QPoint(15, 0), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(askedID, A1);
    // Without the drag flag a press arms nothing.
    send(QEvent::MouseButtonRelease, InA1(), Qt::NoButton);
    Chart.SetOLEDragDrop(false);
    send(QEvent::MouseButtonPress, InA1(), Qt::LeftButton);
    send(QEvent::MouseMove, InA1() + QPoint(15, 15), Qt::LeftButton);
    EXPECT_EQ(asked, 2);

    // With data the drag runs once, carrying it, and waits for a new press too.
    QPointer<QMimeData> carried;
    Chart.Events.OnCreateDataObject = [&](TCustomTreemapChart*, qint64 pID, qint64, int) -> QMimeData* {
        ++asked;
        askedID = pID;
        carried = new QMimeData;
        return carried;
    };
    Chart.SetOLEDragDrop(true);
    send(QEvent::MouseButtonRelease, InA1(), Qt::NoButton);
    send(QEvent::MouseButtonPress, InA2(), Qt::LeftButton);
    send(QEvent::MouseMove, InA2() + QPoint(15, 15), Qt::LeftButton);
    send(QEvent::MouseMove, InA2() + QPoint(25, 25), Qt::LeftButton);
    // Of the two moves after this press, 15 and 25 pixels away on both axes, just one asks for
    // data.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(askedID, A2);
}

TEST_F(TreemapChartTest, SpaceAndDragScrollAZoomedChart)
{
    Chart.SetZoomFactor(200);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &space);
    const QPoint start(200, 100);
    QMouseEvent press(QEvent::MouseButtonPress, start, Chart.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &press);
    // The scroll follows the whole way from the press: 200 - 150 = 50 across and 100 - 60 = 40
    // down, with the first move covering (10, 5) of it.
    for (const QPoint to : {QPoint(190, 95), QPoint(150, 60)}) {
        QMouseEvent move(QEvent::MouseMove, to, Chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&Chart, &move);
    }
    // Dragged up and left by (50, 40): the view follows.
    EXPECT_EQ(QPoint(Chart.HorzScrollBar()->value(), Chart.VertScrollBar()->value()), QPoint(50, 40));
    // Space goes up while the left button stays down. A move that still dragged would go on to
    // (100, 80), so the unchanged position shows that the drag ended with the key.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&Chart, &release);
    const QPoint last(100, 20);
    QMouseEvent move(QEvent::MouseMove, last, Chart.mapToGlobal(last), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&Chart, &move);
    EXPECT_EQ(QPoint(Chart.HorzScrollBar()->value(), Chart.VertScrollBar()->value()), QPoint(50, 40));
}

// Cushion styles outline the item under the cursor and its ancestors in
// their level colours.
TEST_F(TreemapChartTest, HotTrackingOutlinesTheHoveredItemsAncestry)
{
    Chart.SetPaintAlgorithm(paCushion);
    QCursor::setPos(Chart.mapToGlobal(InA1()));
    // Renders the chart and counts the pixels that have exactly the level's colour, leaving alpha
    // out of the comparison.
    const auto count = [&](int pLevel) {
        const QImage image = Chart.grab().toImage();
        const QRgb color = ToQColor(Chart.Colors(pLevel)).rgb();
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        return found;
    };
    // The same colours may already occur in the unhovered look, so these counts are taken before
    // tracking is on and subtracted later.
    const int plain[] = {count(0), count(1), count(2)};
    Chart.SetHotTrackRectangles(true);
    // Every level's outline: at least the chart's, A's and a1's perimeter.
    const int perimeter[] = {Chart.ChartRect().width() + Chart.ChartRect().height(), 2 * 120, 2 * 100};
    for (int level = 0; level < 3; ++level)
        EXPECT_GE(count(level) - plain[level], perimeter[level]) << level;
    // On the legend nothing is outlined.
    QCursor::setPos(Chart.mapToGlobal(Chart.LegendRect().center()));
    // Moving off the items must remove the outline completely, so the count has to match the first
    // one exactly.
    EXPECT_EQ(count(2), plain[2]);
}

TEST(TreemapChartSource, AChartWithoutItsDataEventsPaintsTheReasonAndRaisesElsewhere)
{
    TTreemapChart chart;
    chart.resize(200, 150);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // The same error that is raised to the caller below has to be caught within the paint event.
    chart.repaint(); // must not raise out of the paint
    try {
        chart.GetIDByPosition(QPoint(10, 10));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e),
                  "The OnGetChildCount property must be assigned to run the component correctly.");
    }
}
