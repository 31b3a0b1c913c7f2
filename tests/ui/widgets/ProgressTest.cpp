/*
 * Tests the progress displays, from the panel and the two dialogs to the plain bar and the
 * launcher entry on the session bus. Most of them read their time from ProgressClock, which the
 * fixture replaces with a number the test moves by hand, so delays and estimates come out exact
 * without waiting. Two tests need real time instead: one lets an event loop run, the other waits
 * for signals on the bus. In the dialogs, time passing changes nothing by itself; it is the next
 * step or position that refreshes them.
 */
#include "Format.h"
#include "FormatSettings.h"
#include "ProgressBar.h"
#include "ProgressClock.h"
#include "ProgressDialog.h"
#include "ProgressForm.h"
#include "ProgressPanel.h"
#include "TaskbarProgress.h"
#include "WinProgressDialog.h"
#include "LauncherEntryReceiver.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Time stands still unless a test calls Advance. The clock function captures the fixture, so
// TearDown has to remove it before the fixture is destroyed.
class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgressClock::Set([this] { return now; });
    }
    void TearDown() override { ProgressClock::Set(nullptr); }
    void Advance(qint64 ms) { now += ms; }

    qint64 now = 1000;
};

// Builds the expected number in the system's locale, so the comparison does not depend on the
// separators of the machine it runs on.
QString number(qint64 v)
{
    return FormatFixed(double(v), 0, TFormatSettings::FromSystemLocale(), true);
}

} // namespace

TEST_F(Progress, PanelTimesAreALinearEstimate)
{
    TProgressPanel panel;
    EXPECT_EQ(panel.TimeLeftText(), "00:00");
    EXPECT_EQ(panel.TimeNeededText(), "00:00");
    panel.SetMax(100);
    panel.Start();
    EXPECT_EQ(panel.TimeLeftText(), "00:00"); // nothing done yet: no estimate, not the clock
    Advance(10000);
    panel.SetPosition(25);
    // 25 items took 10 s, so the remaining 75 take 10 * 75 / 25 = 30 s.
    EXPECT_EQ(panel.TimeLeftText(), "00:30");
    EXPECT_EQ(panel.TimeNeededText(), "00:10");
    EXPECT_EQ(panel.ItemsLeftText(), "75");
    EXPECT_EQ(panel.ItemsDoneText(), "25");

    TProgressPanel slow;
    slow.SetMax(100);
    slow.Start();
    Advance(40000);
    slow.SetPosition(1);
    // One item in 40 s leaves 99 * 40 = 3960 s, which is 66 minutes, so the hour field appears.
    EXPECT_EQ(slow.TimeLeftText(), "01:06:00");
    TProgressPanel noHours;
    noHours.SetShowHoursIfRequired(false);
    noHours.SetMax(100);
    noHours.Start();
    Advance(40000);
    noHours.SetPosition(1);
    EXPECT_EQ(noHours.TimeLeftText(), "06:00"); // 66 minutes left, shown without the hour
}

TEST_F(Progress, PanelRefreshesAtMostOncePerRateButAlwaysAtTheEnd)
{
    TProgressPanel panel;
    panel.SetMax(100);
    panel.Start();
    Advance(500);
    panel.SetPosition(10);
    EXPECT_EQ(panel.ItemsDoneText(), "10");
    // Only 100 ms after the last refresh the shown text stays at 10, although Position already
    // gives 20. Reaching the maximum refreshes at once, so the final state is not left out.
    Advance(100);
    panel.SetPosition(20);
    EXPECT_EQ(panel.ItemsDoneText(), "10");
    EXPECT_EQ(panel.Position(), 20);
    panel.SetPosition(100);
    EXPECT_EQ(panel.ItemsDoneText(), "100");
    panel.SetPosition(101); // above the maximum: ignored
    EXPECT_EQ(panel.Position(), 100);

    TProgressPanel stepping;
    stepping.SetMax(100);
    stepping.Start();
    stepping.SetPosition(98);
    // Stepping past the end raises the maximum, here 98 + 5 = 103, whereas SetPosition ignores a
    // value above it.
    stepping.StepBy(5);
    EXPECT_EQ(stepping.GetMax(), 103);
    EXPECT_EQ(stepping.ItemsLeftText(), "0");
}

TEST_F(Progress, DialogShowsOnlyForLongWorkNotAlreadyPastHalf)
{
    // With 100 items the dialog appears when the step after the delay reaches 50, but not when it
    // reaches 60. Work finished before the delay, as in the first row, gets no step afterwards and
    // no window. In the last row a single step from 59 to 100 does show it.
    const struct {
        int max;
        int stepsBeforeDelay;
        int stepAfterDelay;
        bool shown;
    } cases[] = {{10, 10, 0, false}, {100, 49, 1, true}, {100, 59, 1, false}, {100, 59, 41, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepsBeforeDelay + c.stepAfterDelay);
        TProgressDialog dialog;
        dialog.SetMax(c.max);
        dialog.Show();
        for (int i = 0; i < c.stepsBeforeDelay; ++i)
            dialog.StepIt();
        EXPECT_FALSE(dialog.WindowShowing());
        // Just over a second, to get past the delay. The window is not opened by the time alone
        // but by the step that follows.
        Advance(1001);
        if (c.stepAfterDelay)
            dialog.StepBy(c.stepAfterDelay);
        EXPECT_EQ(dialog.WindowShowing(), c.shown);
        if (c.shown) {
            EXPECT_EQ(dialog.Form()->windowModality(), Qt::ApplicationModal);
        }
        dialog.Close();
        EXPECT_FALSE(dialog.WindowShowing());
        EXPECT_TRUE(dialog.DialogClosed());
    }
}

TEST_F(Progress, DialogCancelAndBorder)
{
    TProgressDialog dialog;
    dialog.SetMax(10);
    dialog.Show();
    Advance(2000);
    dialog.StepIt();
    ASSERT_TRUE(dialog.WindowShowing());
    // Cancelling only sets the flag and disables the button; the work has to ask IsCancelled.
    // Showing the dialog again clears both, so one dialog can serve several runs.
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    dialog.Close();
    dialog.Show();
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    const int height = dialog.WindowHeight();
    dialog.SetBorderWidth(4);
    // The border counts at the top and at the bottom: 2 * 4 = 8.
    EXPECT_EQ(dialog.WindowHeight(), height + 8);
    dialog.Close();
}

TEST_F(Progress, ShellStyleDialogNestsAndFillsItsLines)
{
    QWidget owner;
    // The application object is a QObject but not a window, so it is refused as owner. The attempt
    // is repeated below to read the message, which ends in the class name of the refused object.
    EXPECT_THROW(TWinProgressDialog(static_cast<QObject*>(qApp)), EInvalidContainer);
    try {
        TWinProgressDialog bad(static_cast<QObject*>(qApp));
    } catch (const EInvalidContainer& e) {
        EXPECT_EQ(e.Message(), "Error: Component must be owned by TForm or descendent of TForm QApplication");
    }
    TWinProgressDialog d(&owner);
    // Calls of Show are counted: after two, the first Close keeps the window and the second
    // removes it. Each Show therefore needs its Close.
    d.Show();
    d.Show();
    d.Close();
    EXPECT_TRUE(d.Window());
    d.Close();
    EXPECT_FALSE(d.Window());

    d.SetMax(1000);
    d.Show();
    for (int i = 0; i < 250; ++i)
        d.StepIt();
    Advance(1200);
    // A step of zero moves nothing but refreshes the lines once the delay has passed: 1000 - 250 =
    // 750 items left.
    d.StepIt(0, QString(), QString());
    EXPECT_EQ(d.ShownLine(0), "Processing " + number(1000) + " Items");
    EXPECT_EQ(d.ShownLine(1), "Items left: 750");

    // A line set twice within its delay shows the first text; the second is kept.
    d.SetTextLine1("first");
    // Lets the delay since "first" run out, so that "one" is shown at once and only "two" comes
    // too early.
    Advance(1200);
    d.SetTextLine1("one");
    d.SetTextLine1("two");
    EXPECT_EQ(d.ShownLine(0), "one");
    EXPECT_EQ(d.TextLine1(), "two");

    bool abort = false;
    // The value is a new position and not an increment: the dialog stood at 250 and goes to 100.
    d.ZipProgress(nullptr, 100, abort);
    EXPECT_EQ(d.Position(), 100);
    EXPECT_FALSE(abort);
    d.SetCancelMessage("Cancelling...");
    // Sends the window's own signal, as its cancel button would. The running work learns of it
    // through the abort flag of its next ZipProgress call.
    emit d.Window()->canceled();
    d.ZipProgress(nullptr, 100, abort);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(d.Window()->isVisible()); // up with the cancel message until closed
    d.Close();
}

// The time left is the work left at the pace the window has seen: work
// that was done before it came up (a read under way for a while) took time
// it did not see.
TEST_F(Progress, ShellStyleDialogEstimatesTheTimeLeftFromThePaceItSaw)
{
    // From 270 to 370 is 100 items in 10 s, so the 630 left take 63 s, or 01:03. From 270 to 990
    // the pace is 72 a second, and the 10 left take a fraction of a second, shown as one. Without
    // movement there is no pace, and the line stays empty.
    const struct {
        int At;    // where the work stands when the window comes up
        int After; // where it stands 10 s later
        const char* Left;
    } cases[] = {{0, 250, "00:30 remaining"},
                 {270, 370, "01:03 remaining"},
                 {270, 270, ""},
                 // A moment's work left is a second, not none.
                 {270, 990, "00:01 remaining"},
                 {270, 1000, "00:00 remaining"}};
    QWidget owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.At);
        TWinProgressDialog d(&owner, ProgressDialogFlags::AutoTime);
        d.SetMax(1000);
        d.Show();
        // Set at the same clock time as Show, so this position is the starting point of the pace
        // and not progress made in no time.
        d.SetPosition(c.At);
        Advance(10000);
        d.SetPosition(c.After);
        EXPECT_EQ(d.ShownLine(2), c.Left);
        d.Close();
    }
}

TEST_F(Progress, CancelHandlerIsCalledOnce)
{
    // The event loop below runs on real time, so the hand-moved clock is taken out first.
    ProgressClock::Set(nullptr);
    QWidget owner;
    TWinProgressDialog d(&owner);
    int calls = 0;
    d.OnCancel = [&](TWinProgressDialog*) { ++calls; };
    d.Show();
    emit d.Window()->canceled();
    QEventLoop loop;
    // Leaves the window 350 ms to handle the cancel, long enough for a repeated call to show up in
    // the count.
    QTimer::singleShot(350, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 1);
    d.Close();
}

TEST_F(Progress, BarCaptionAndMarquee)
{
    TKovProgressBar bar;
    bar.SetCaption("copying");
    EXPECT_EQ(bar.toolTip(), "copying");
    bar.SetMarquee(true);
    // A Qt progress bar whose range is 0 to 0 shows a busy indicator. The first step ends that
    // mode and brings back the maximum of 100.
    EXPECT_EQ(bar.maximum(), 0);
    bar.StepBy(5);
    EXPECT_FALSE(bar.Marquee());
    EXPECT_EQ(bar.value(), 5);
    EXPECT_EQ(bar.GetMax(), 100);
}

// Runs under a private session bus (dbus-run-session) in ctest.
TEST(TaskbarProgress, LauncherEntrySignal)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    LauncherEntryReceiver receiver;
    // Empty service and path accept the signal from any sender, so the receiver need not know who
    // sends it.
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &receiver,
                            SLOT(Update(QString, QVariantMap))));
    // The subscription becomes active some time after connect returns, and
    // a signal sent before that may arrive after later ones: a hidden
    // update that comes back shows it is active (hidden ones are not counted).
    QElapsedTimer subscribed;
    subscribed.start();
    while (receiver.count == 0 && subscribed.elapsed() < 30000) {
        TTaskbarProgress::Update(0.25, false);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    ASSERT_GT(receiver.count, 0);
    TKovProgressBar bar;
    bar.SetShowInTaskbar(true);
    bar.SetPosition(50);
    bar.UpdateTaskbar();
    // The signals arrive in order: the switch-on (0), then the position.
    QElapsedTimer waited;
    waited.start();
    // Stops as soon as both visible updates are in, or after 30 seconds, in which case the
    // comparison below fails. Position 50 of 100 is sent as the fraction 0.5.
    while (receiver.shown.size() < 2 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(receiver.shown, QList<double>({0.0, 0.5}));
    EXPECT_EQ(receiver.uri, TTaskbarProgress::ApplicationUri());
    bus.disconnect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &receiver,
                   SLOT(Update(QString, QVariantMap)));
}
