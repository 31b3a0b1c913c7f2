/*
 * Drives the schedule frame through its radio buttons, setters and day lists, and then the checked
 * combo box by itself. The schedule type decides which controls are enabled and which interval
 * Interval() reports, while week days and week interval limit each other. Error dialogs go to a
 * scripted presenter whose recorded texts are compared, so nothing waits for a user. The last
 * frame test covers the start time and the events held back during loading.
 */
#include "ScheduleTriggerFrame.h"

#include "CheckedComboBox.h"
#include "ScriptedDialogPresenter.h"
#include "SpinEdit.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Day numbers run from 1 for Sunday to 7 for Saturday, so Week({2}) is Monday alone.
TDaysOfWeek Week(std::initializer_list<int> pDays)
{
    TDaysOfWeek days;
    for (int day : pDays)
        days.Include(day);
    return days;
}

} // namespace

// Switching the type by its buttons enables exactly that type's controls and
// gives a weekly or monthly schedule a first day.
TEST(ScheduleTriggerFrame, TypeSwitchesEnableTheirControlsAndPickAFirstDay)
{
    TScheduleTriggerFrame frame;
    EXPECT_EQ(frame.ScheduleType(), TScheduleType::st_Daily);
    EXPECT_TRUE(frame.DailySpinEdit()->isEnabled());
    EXPECT_FALSE(frame.WeekDayCheckListEdit()->isEnabled());
    EXPECT_FALSE(frame.MonthlyLabel()->isEnabled());
    EXPECT_EQ(frame.StartDate(), Today());

    int changes = 0;
    frame.OnChange = [&](TScheduleTriggerFrame* sender) {
        EXPECT_EQ(sender, &frame);
        ++changes;
    };
    // A real click runs the path a user takes; the tests below set the type through
    // SetScheduleType instead.
    frame.WeeklyRadioButton()->click();
    EXPECT_EQ(frame.ScheduleType(), TScheduleType::st_Weekly);
    EXPECT_TRUE(frame.WeeklySpinEdit()->isEnabled());
    EXPECT_TRUE(frame.WeeklyLabel()->isEnabled());
    EXPECT_FALSE(frame.DailySpinEdit()->isEnabled());
    EXPECT_EQ(frame.DaysOfWeek(), Week({2})); // Monday
    EXPECT_EQ(frame.Interval(), 1u);
    // Only a lower bound: the switch also fills in a day, and the number of reports that makes is
    // left open.
    EXPECT_GE(changes, 1);

    frame.MonthlyRadioButton()->click();
    EXPECT_EQ(frame.ScheduleType(), TScheduleType::st_Monthly);
    EXPECT_TRUE(frame.MonthDayCheckListEdit()->isEnabled());
    EXPECT_FALSE(frame.WeekDayCheckListEdit()->isEnabled());
    EXPECT_EQ(frame.DaysOfMonth(), TDaysOfMonth{md_1});
    // A monthly schedule has no interval, so 0 is reported here, where the weekly type gave 1.
    EXPECT_EQ(frame.Interval(), 0u);

    // A type chosen with days already set keeps them.
    frame.SetDaysOfWeek(Week({4}));
    frame.WeeklyRadioButton()->click();
    EXPECT_EQ(frame.DaysOfWeek(), Week({4}));
}

TEST(ScheduleTriggerFrame, NoTypeDisablesTheFrameUnlessAsked)
{
    TScheduleTriggerFrame frame;
    // Without a type no button is checked, and by default the whole frame is disabled along with
    // its controls.
    frame.SetScheduleType(TScheduleType::st_None);
    EXPECT_EQ(frame.ScheduleType(), TScheduleType::st_None);
    EXPECT_FALSE(frame.DailyRadioButton()->isChecked());
    EXPECT_FALSE(frame.isEnabled());
    EXPECT_FALSE(frame.DailySpinEdit()->isEnabled());
    // Choosing a type again enables the frame, and setting it from code picks the first day just
    // as a click does.
    frame.SetScheduleType(TScheduleType::st_Monthly);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(frame.MonthlyRadioButton()->isChecked());
    EXPECT_TRUE(frame.MonthDayCheckListEdit()->isEnabled());
    EXPECT_EQ(frame.DaysOfMonth(), TDaysOfMonth{md_1});

    // With the flag off, having no type leaves the frame itself enabled.
    frame.SetDisableIfScheduleTypeNone(false);
    frame.SetScheduleType(TScheduleType::st_None);
    EXPECT_TRUE(frame.isEnabled());
}

// A week interval above 1 takes one week day only: the interval goes back
// to 1 with the error, whichever of the two changed last.
TEST(ScheduleTriggerFrame, WeekIntervalRule)
{
    struct Case {
        const char* name;
        std::initializer_list<int> days;
        quint32 interval;
        quint32 expectedInterval;
        bool error;
    };
    const Case cases[] = {
        {"two days, interval 2", {2, 6}, 2, 1, true},
        {"one day, interval 2", {2}, 2, 2, false},
        {"one day, interval 52", {7}, 52, 52, false},
        {"seven days, interval 1", {1, 2, 3, 4, 5, 6, 7}, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter for each case, so the size of Texts counts that case's messages alone.
        TScriptedDialogs dialogs;
        TScheduleTriggerFrame frame;
        frame.SetScheduleType(TScheduleType::st_Weekly);
        frame.SetDaysOfWeek(Week(c.days));
        // The interval is set after the days, so it is the last change. With Monday and Friday
        // ticked, 2 falls back to 1 with one message; with Monday alone, 2 stays.
        frame.SetWeeksInterval(c.interval);
        EXPECT_EQ(frame.WeeksInterval(), c.expectedInterval);
        EXPECT_EQ(frame.Interval(), c.expectedInterval);
        ASSERT_EQ(dialogs.Presenter->Texts.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(dialogs.Presenter->Texts[0],
                      "Sorry, but more than once a week is not supported when using a week interval > 1.\n"
                      "The week interval will be reset to 1.");
        }
    }

    // Ticking a second day in the list under interval 2 is refused the same way.
    TScriptedDialogs dialogs;
    TScheduleTriggerFrame frame;
    frame.SetScheduleType(TScheduleType::st_Weekly);
    frame.SetDaysOfWeek(Week({2}));
    frame.SetWeeksInterval(3);
    // Interval 3 was accepted with Monday alone. Ticking the other six days at once breaks the
    // rule, yet the user gets one message and not one per box.
    frame.WeekDayCheckListEdit()->SelectAll();
    EXPECT_EQ(frame.WeeksInterval(), 1u);
    EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
}

// Week days and month days go through the boxes bit for bit.
TEST(ScheduleTriggerFrame, DaySetsRoundTrip)
{
    struct Case {
        const char* name;
        // Bit n stands for day n and bit 0 is unused: weeks use bits 1 to 7 (all set is 0xFE),
        // months bits 1 to 31, where 31 is the last day of the month whatever its length.
        quint64 weekMask;
        quint64 monthMask;
        QString weekText;
        QString monthText;
    };
    const Case cases[] = {
        {"none", 0, 0, "", ""},
        {"Sunday and the last day", 1u << 1, 1u << 31, "Sunday", "last"},
        {"Saturday, days 1 and 30", 1u << 7, (1u << 1) | (1u << 30), "Saturday", "1, 30"},
        {"every day", 0xFE, 0xFFFFFFFE, "Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScheduleTriggerFrame frame;
        frame.SetDaysOfWeek(TDaysOfWeek::FromMask(c.weekMask));
        frame.SetDaysOfMonth(TDaysOfMonth::FromMask(c.monthMask));
        EXPECT_EQ(frame.DaysOfWeek().ToMask(), c.weekMask);
        EXPECT_EQ(frame.DaysOfMonth().ToMask(), c.monthMask);
        EXPECT_EQ(frame.WeekDayCheckListEdit()->CheckedText(), c.weekText);
        // An empty month text means the text is not compared; the masks above are checked in any
        // case.
        if (!c.monthText.isEmpty()) {
            EXPECT_EQ(frame.MonthDayCheckListEdit()->CheckedText(), c.monthText);
        }
    }
}

TEST(ScheduleTriggerFrame, StartDateTimeAndHeldBackEvents)
{
    TScheduleTriggerFrame frame;
    const TDateTime start = EncodeDate(2026, 3, 14) + EncodeTime(22, 30, 0, 0);
    frame.SetStartDateTime(start);
    // Dates are doubles counting days, so the tolerance of 1e-8 is a little under a millisecond.
    EXPECT_NEAR(frame.StartDateTime(), start, 1e-8);
    EXPECT_EQ(frame.StartTimePicker()->time(), QTime(22, 30));
    // Zero is not taken as a date: the earlier start stays.
    frame.SetStartDateTime(0);
    EXPECT_NEAR(frame.StartDateTime(), start, 1e-8);
    frame.SetStartDateTime(1e12); // beyond the calendar: logged and ignored
    EXPECT_NEAR(frame.StartDateTime(), start, 1e-8);

    // Loading between BeginUpdate and EndUpdate fires each event once at the end.
    int changes = 0;
    int calculations = 0;
    frame.OnChange = [&](TScheduleTriggerFrame*) { ++changes; };
    // The handler gets the start by reference and may replace it. It answers 16 March, which is
    // why the picker ends there and not on the 1 January set below.
    frame.OnCalculateNewStartScanTime = [&](TDateTime& value) {
        ++calculations;
        value = EncodeDate(2026, 3, 16) + EncodeTime(22, 30, 0, 0);
    };
    frame.BeginUpdate();
    frame.SetScheduleType(TScheduleType::st_Daily);
    frame.SetDaysInterval(3);
    frame.SetStartDate(EncodeDate(2026, 1, 1));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(calculations, 0);
    // The three setters above stayed silent; the calculation now runs once, after all of them, and
    // so sees the complete schedule.
    frame.EndUpdate();
    EXPECT_EQ(calculations, 1);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(frame.StartDatePicker()->date(), QDate(2026, 3, 16));
    EXPECT_EQ(frame.DaysInterval(), 3u);
}

TEST(CheckedComboBox, CommandsAndClicks)
{
    TCheckedComboBox box;
    box.SetItems({"a", "b", "c"});
    int changes = 0;
    QObject::connect(&box, &TCheckedComboBox::Changed, [&] { ++changes; });
    box.SelectAll();
    EXPECT_EQ(box.CheckedText(), "a, b, c");
    // The ticks go from a, b, c to a, c; inverting leaves b, and deselecting leaves none.
    box.SetChecked(1, false);
    box.InvertAll();
    EXPECT_EQ(box.CheckedText(), "b");
    box.DeselectAll();
    EXPECT_EQ(box.CheckedCount(), 0);
    box.DeselectAll(); // nothing to change: no signal
    // Four calls altered ticks but three signals are expected, so a new caller must not count on
    // one signal per call.
    EXPECT_EQ(changes, 3);
    ASSERT_EQ(box.CommandMenu()->actions().size(), 3);
    EXPECT_EQ(box.CommandMenu()->actions()[2]->text(), "&Invert all");

    // A click in the open list ticks the item and leaves the list open.
    box.show();
    box.showPopup();
    QAbstractItemView* view = box.view();
    // The list has to be on screen first, because the click position is taken from the laid-out
    // row.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Row 1 is "b"; visualRect is given in viewport coordinates, so the click goes to the viewport
    // and not to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(box.CheckedText(), "b");
    // An ordinary combo box closes its list on a click, which would make ticking several items
    // tedious.
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(changes, 4);
    box.hidePopup();
}
