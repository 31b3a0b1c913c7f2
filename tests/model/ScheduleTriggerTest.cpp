/*
 * Checks how schedule triggers find their next run, compare with each other, describe themselves
 * and pass through the values of a database row. Most expectations come from tables of cases that
 * are run in a loop and name the failing case by its text or type. The static CalcNextScanTime is
 * tested first, then the constructors and GetNextScanTime, which show the same rules on trigger
 * objects. The fixture fixes the time zone and the date formats beforehand, since the expected
 * texts depend on them, and puts the formats back afterwards.
 */
#include "ScheduleTrigger.h"
#include "DateTime.h"
#include "FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Gives each test UTC and ISO-like short formats; the texts of ToString, such as "10:00" and
// "2023-01-30", are written in these.
class ScheduleTriggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C library reads TZ again only when tzset is called, so the two calls belong
        // together.
        setenv("TZ", "UTC0", 1);
        tzset();
        // Has to be read before SetFormatSettings below, or TearDown would restore the test
        // formats instead of the earlier ones.
        saved = FormatSettings();
        TFormatSettings s = TFormatSettings::Invariant();
        s.ShortDateFormat = "yyyy-mm-dd";
        s.ShortTimeFormat = "hh:nn";
        SetFormatSettings(s);
        // Cleared after the new settings are in place, so that nothing kept for the earlier short
        // date format is used with the new one; TearDown follows the same order.
        TDateUtils::ClearShortDateFormatCache();
    }
    void TearDown() override
    {
        SetFormatSettings(saved);
        TDateUtils::ClearShortDateFormatCache();
    }
    TFormatSettings saved;
};

// Adds a day number and a fraction of a day: At(2023, 1, 30, 10) is the number of 30 January plus
// 10/24.
TDateTime At(int y, int m, int d, int h, int n = 0, int s = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
}

// Comparing texts to the second avoids an exact comparison of floating-point sums and shows a
// readable date when a test fails.
QString Text(TDateTime t)
{
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
}

// Days count from Sunday as 1, so 0 is no day. The same numbers serve as bit positions in the
// stored week days.
constexpr int Sun = 1, Mon = 2, Thu = 5;

// 2023-01-30 is a Monday; 2023 has 28 days in February, 2024 has 29.
const TDateTime Scan10 = At(2022, 12, 1, 10); // a scan time of 10:00 long past

} // namespace

TEST_F(ScheduleTriggerTest, NextRunTable)
{
    // Each row is one call of CalcNextScanTime. A moment exactly at the scan time still counts as
    // a run, while a later moment moves on to the next day that fits.
    struct Case {
        const char* name;
        TScheduleType type;
        // Days between daily runs: with 3, a start on 30 January at 11:00 has missed the 10:00 run
        // and gets 2 February.
        quint32 interval;
        // The nearest listed day wins, across the week's end too: from Friday 3 February the set
        // {Sun, Mon} gives Sunday 5 February. If the only listed day is today and its time has
        // passed, the run is a week later.
        TDaysOfWeek week;
        // A month without the listed day is skipped: day 30 asked on 10 February 2023 gives 30
        // March. md_Last instead fits every month, whatever its length.
        TDaysOfMonth month;
        // The stored scan time supplies the time of day, and first is the moment to search from. A
        // scan time still ahead is itself the result: 5 February 10:00 stays, although first is 30
        // January.
        TDateTime last, first;
        const char* expected;
    } cases[] = {
        {"daily before the time",
         TScheduleType::st_Daily,
         3,
         {},
         {},
         Scan10,
         At(2023, 1, 30, 9),
         "2023-01-30 10:00:00"},
        {"daily after the time",
         TScheduleType::st_Daily,
         3,
         {},
         {},
         Scan10,
         At(2023, 1, 30, 11),
         "2023-02-02 10:00:00"},
        {"daily exactly at the time",
         TScheduleType::st_Daily,
         3,
         {},
         {},
         Scan10,
         At(2023, 1, 30, 10),
         "2023-01-30 10:00:00"},
        {"daily scan time in the future",
         TScheduleType::st_Daily,
         3,
         {},
         {},
         At(2023, 2, 5, 10),
         At(2023, 1, 30, 11),
         "2023-02-05 10:00:00"},
        {"weekly Monday 11:00 to Thursday",
         TScheduleType::st_Weekly,
         1,
         {Mon, Thu},
         {},
         Scan10,
         At(2023, 1, 30, 11),
         "2023-02-02 10:00:00"},
        {"weekly Monday 09:00 same day",
         TScheduleType::st_Weekly,
         1,
         {Mon, Thu},
         {},
         Scan10,
         At(2023, 1, 30, 9),
         "2023-01-30 10:00:00"},
        {"weekly only day, time passed",
         TScheduleType::st_Weekly,
         1,
         {Mon},
         {},
         Scan10,
         At(2023, 1, 30, 11),
         "2023-02-06 10:00:00"},
        {"weekly Friday to Sunday",
         TScheduleType::st_Weekly,
         1,
         {Sun, Mon},
         {},
         Scan10,
         At(2023, 2, 3, 11),
         "2023-02-05 10:00:00"},
        {"weekly bit 0 carries no day",
         TScheduleType::st_Weekly,
         1,
         {0, Thu},
         {},
         Scan10,
         At(2023, 1, 30, 11),
         "2023-02-02 10:00:00"},
        {"monthly day 30 from 10 February",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_30},
         Scan10,
         At(2023, 2, 10, 9),
         "2023-03-30 10:00:00"},
        {"monthly day 15 passed",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_15},
         Scan10,
         At(2023, 1, 20, 9),
         "2023-02-15 10:00:00"},
        {"monthly nearest of two days",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_1, md_15},
         Scan10,
         At(2023, 1, 10, 9),
         "2023-01-15 10:00:00"},
        {"monthly last day before the time",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_Last},
         Scan10,
         At(2023, 1, 31, 9),
         "2023-01-31 10:00:00"},
        // The last day asked on 31 January after the time is the end of
        // February, not 3 March.
        {"monthly last day after the time",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_Last},
         Scan10,
         At(2023, 1, 31, 11),
         "2023-02-28 10:00:00"},
        {"monthly last day, leap year",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_Last},
         Scan10,
         At(2024, 1, 31, 11),
         "2024-02-29 10:00:00"},
        {"monthly last day over the year end",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_Last},
         Scan10,
         At(2023, 12, 31, 11),
         "2024-01-31 10:00:00"},
        // A day the next month lacks is not replaced by a day of the month after.
        {"monthly day 30 from 31 January",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_30},
         Scan10,
         At(2023, 1, 31, 11),
         "2023-03-30 10:00:00"},
        {"monthly day 29, no leap year",
         TScheduleType::st_Monthly,
         1,
         {},
         {md_29},
         Scan10,
         At(2023, 1, 29, 11),
         "2023-03-29 10:00:00"},
    };
    // Failures here do not end the loop, so one run reports each wrong row by its name.
    for (const Case& c : cases) {
        const TDateTime next =
            TCustomScheduleTrigger::CalcNextScanTime(c.type, c.interval, c.week, c.month, c.last, c.first);
        EXPECT_EQ(Text(next), QString(c.expected)) << c.name;
    }
}

// Without a schedule the start is handed back as it is; even 0 is not replaced by the current
// time.
TEST_F(ScheduleTriggerTest, NoScheduleReturnsTheStartUnchanged)
{
    EXPECT_EQ(TCustomScheduleTrigger::CalcNextScanTime(TScheduleType::st_None, 1, {}, {}, Scan10, 0), 0);
    EXPECT_EQ(TCustomScheduleTrigger::CalcNextScanTime(TScheduleType::st_None, 1, {}, {}, Scan10, 123.25),
              123.25);
    // For the other types a start of 0 means now: the result lies ahead.
    const TDateTime next =
        TCustomScheduleTrigger::CalcNextScanTime(TScheduleType::st_Daily, 1, {}, {}, Scan10, 0);
    // The clock is read again after the call, so the lower bound allows one second (1/86400 of a
    // day) for the time in between. The upper bound is one day, the longest wait a daily interval
    // of 1 can give.
    EXPECT_GE(next, Now() - 1.0 / 86400);
    EXPECT_LE(next, Now() + 1.0);
}

// A trigger never keeps a start that its own schedule does not allow; the constructor moves it
// forward, and ScanTime then returns the moved time.
TEST_F(ScheduleTriggerTest, ConstructorMovesTheScanTimeToTheFirstRun)
{
    // Created on a Monday at 10:00 for Thursdays: the first run is Thursday.
    TWeeklyScheduleTrigger weekly(At(2023, 1, 30, 10), 1, {Thu});
    EXPECT_EQ(Text(weekly.ScanTime()), "2023-02-02 10:00:00");
    // A start that already fits is kept, here 30 January at 10:00. One minute later that run is
    // over, and the interval of 2 leads to 1 February.
    TDailyScheduleTrigger daily(At(2023, 1, 30, 10), 2);
    EXPECT_EQ(Text(daily.ScanTime()), "2023-01-30 10:00:00");
    // The next run after a given moment keeps the scan time of day.
    EXPECT_EQ(Text(daily.GetNextScanTime(At(2023, 1, 30, 10, 1))), "2023-02-01 10:00:00");
    // 31 January is the last day of its month, so the start stays; from 23:00 on that day the next
    // last day is 28 February, still at 22:00.
    TMonthlyScheduleTrigger monthly(At(2023, 1, 31, 22), {md_Last});
    EXPECT_EQ(Text(monthly.ScanTime()), "2023-01-31 22:00:00");
    EXPECT_EQ(Text(monthly.GetNextScanTime(At(2023, 1, 31, 23))), "2023-02-28 22:00:00");
}

// Settings that never lead to a run yield a null pointer, not an exception, so callers have to
// test the result.
TEST_F(ScheduleTriggerTest, CreateScheduleTriggerRefusesSettingsThatCannotFire)
{
    // An interval of 0 rules out only the weekly kind; daily and monthly triggers are still
    // created with it. A day set that holds nothing but 0 or md_None counts as empty, and a type
    // number outside the enumeration is refused like st_None.
    struct {
        TScheduleType type;
        quint32 interval;
        TDaysOfWeek week;
        TDaysOfMonth month;
        TScheduleType expected; // st_None: no trigger
    } cases[] = {
        {TScheduleType::st_Daily, 0, {}, {}, TScheduleType::st_Daily},
        {TScheduleType::st_Weekly, 1, {Mon}, {}, TScheduleType::st_Weekly},
        {TScheduleType::st_Weekly, 0, {Mon}, {}, TScheduleType::st_None},
        {TScheduleType::st_Weekly, 1, {0}, {}, TScheduleType::st_None},
        {TScheduleType::st_Weekly, 1, {}, {}, TScheduleType::st_None},
        {TScheduleType::st_Monthly, 0, {}, {md_1}, TScheduleType::st_Monthly},
        {TScheduleType::st_Monthly, 1, {}, {md_None}, TScheduleType::st_None},
        {TScheduleType::st_Monthly, 1, {}, {}, TScheduleType::st_None},
        {TScheduleType::st_None, 1, {Mon}, {md_1}, TScheduleType::st_None},
        {static_cast<TScheduleType>(7), 1, {Mon}, {md_1}, TScheduleType::st_None},
    };
    for (const auto& c : cases) {
        auto trigger =
            TCustomScheduleTrigger::CreateScheduleTrigger(c.type, Scan10, c.interval, c.week, c.month);
        if (c.expected == TScheduleType::st_None) {
            EXPECT_EQ(trigger, nullptr) << static_cast<int>(c.type);
        } else {
            // An ASSERT, because the next check dereferences the trigger.
            ASSERT_NE(trigger, nullptr);
            EXPECT_EQ(trigger->ScheduleType(), c.expected);
        }
    }
}

// Scan times need not match exactly: one second apart is equal, three seconds apart is not. Of the
// other values only those used by the trigger's own kind are compared.
TEST_F(ScheduleTriggerTest, EqualsComparesTypeTimeAndTheKindsValues)
{
    TDailyScheduleTrigger daily(At(2023, 1, 30, 10), 2);
    EXPECT_TRUE(daily.Equals(At(2023, 1, 30, 10, 0, 1)));
    EXPECT_FALSE(daily.Equals(At(2023, 1, 30, 10, 0, 3)));
    // Week and month days are given here on purpose; a daily trigger ignores them and compares the
    // interval.
    EXPECT_TRUE(daily.Equals(TScheduleType::st_Daily, At(2023, 1, 30, 10, 0, 1), 2, {Mon}, {md_3}));
    EXPECT_FALSE(daily.Equals(TScheduleType::st_Daily, At(2023, 1, 30, 10), 3, {}, {}));
    EXPECT_FALSE(daily.Equals(TScheduleType::st_Weekly, At(2023, 1, 30, 10), 2, {Mon}, {}));
    EXPECT_FALSE(daily.Equals(TScheduleType::st_None, At(2023, 1, 30, 10), 2, {}, {}));
    // The cast picks the overload that takes a trigger pointer; comparing with a null trigger
    // gives false.
    EXPECT_FALSE(daily.Equals(static_cast<const TCustomScheduleTrigger*>(nullptr)));

    TWeeklyScheduleTrigger weekly(At(2023, 1, 30, 10), 2, {Mon, Thu});
    // The day of the month, md_5, plays no part for a weekly trigger, whereas a different interval
    // or week day set makes it unequal.
    EXPECT_TRUE(weekly.Equals(TScheduleType::st_Weekly, At(2023, 1, 30, 10), 2, {Mon, Thu}, {md_5}));
    EXPECT_FALSE(weekly.Equals(TScheduleType::st_Weekly, At(2023, 1, 30, 10), 1, {Mon, Thu}, {}));
    EXPECT_FALSE(weekly.Equals(TScheduleType::st_Weekly, At(2023, 1, 30, 10), 2, {Mon}, {}));

    TMonthlyScheduleTrigger monthly(At(2023, 1, 15, 10), {md_15});
    // A monthly trigger has no use for an interval of 9 or for week days, so only the month days
    // and the time decide.
    EXPECT_TRUE(monthly.Equals(TScheduleType::st_Monthly, At(2023, 1, 15, 10), 9, {Sun}, {md_15}));
    EXPECT_FALSE(monthly.Equals(TScheduleType::st_Monthly, At(2023, 1, 15, 10), 1, {}, {md_16}));

    // The object comparison: same kind by values, otherwise identity.
    TDailyScheduleTrigger sameDaily(At(2023, 1, 30, 10, 0, 1), 2);
    // The plain base class has no schedule values to compare, so two objects with the same time
    // differ and each equals only itself.
    TCustomScheduleTrigger base(At(2023, 1, 30, 10));
    TCustomScheduleTrigger otherBase(At(2023, 1, 30, 10));
    EXPECT_TRUE(daily.EqualsObject(&sameDaily));
    EXPECT_FALSE(daily.EqualsObject(&weekly));
    EXPECT_TRUE(base.EqualsObject(&base));
    EXPECT_FALSE(base.EqualsObject(&otherBase));
    EXPECT_FALSE(sameDaily.Equals(&base));
    // The clone is another object at another address, so equality here proves that its values were
    // carried over.
    EXPECT_TRUE(weekly.Clone()->Equals(&weekly));
}

// Pins the wording for the user, spaces included. An interval of 1 reads "every day", any other
// daily interval, 0 too, gives its number. Days are listed in calendar order, not in the order
// given: {Thu, Mon} reads "Monday, Thursday", and Last follows the numbered days.
TEST_F(ScheduleTriggerTest, Texts)
{
    struct {
        std::unique_ptr<TCustomScheduleTrigger> trigger;
        const char* text;
    } cases[] = {
        {std::make_unique<TDailyScheduleTrigger>(At(2023, 1, 30, 10), 1),
         "10:00 / every day / starting with the 2023-01-30"},
        {std::make_unique<TDailyScheduleTrigger>(At(2023, 1, 30, 10), 2),
         "10:00 / every 2 days / starting with the 2023-01-30"},
        {std::make_unique<TDailyScheduleTrigger>(At(2023, 1, 30, 10), 0),
         "10:00 / every 0 days / starting with the 2023-01-30"},
        {std::make_unique<TWeeklyScheduleTrigger>(At(2023, 1, 30, 10), 1, TDaysOfWeek{Thu, Mon}),
         "10:00 / each Monday, Thursday / starting with the 2023-01-30"},
        {std::make_unique<TWeeklyScheduleTrigger>(At(2023, 1, 30, 10), 2, TDaysOfWeek{Mon, Thu}),
         "10:00 / each Monday, Thursday all 2 weeks  / starting with the 2023-01-30"},
        {std::make_unique<TMonthlyScheduleTrigger>(At(2023, 1, 1, 8, 30), TDaysOfMonth{md_Last, md_1, md_15}),
         "08:30 / monthly each 1, 15, Last / starting with the 2023-01-01"},
        {std::make_unique<TCustomScheduleTrigger>(At(2023, 1, 30, 10)),
         "10:00 / starting with the 2023-01-30"},
        // A time up to 1970 shows an empty date.
        {std::make_unique<TCustomScheduleTrigger>(10.0 / 24), "10:00 / starting with the "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.trigger->ToString(), QString(c.text));
}

// Turns each kind into its stored values and back; the rebuilt trigger must equal the first one.
TEST_F(ScheduleTriggerTest, RowEncodingRoundTrips)
{
    TDailyScheduleTrigger daily(At(2023, 1, 30, 10), 3);
    TWeeklyScheduleTrigger weekly(At(2023, 1, 30, 10), 2, {Mon, Thu});
    TMonthlyScheduleTrigger monthly(At(2023, 1, 30, 10), {md_1, md_Last});
    struct {
        const TCustomScheduleTrigger* trigger;
        double interval;
        // Each week day sets the bit of its number: Monday 2 and Thursday 5 give 4 + 32 = 36.
        quint32 week;
        // Each day of the month sets the bit of its number, so day 1 is worth 2; together with the
        // last day this makes 0x80000002.
        qint32 month;
        TScheduleType type;
    } cases[] = {
        {&daily, 3, 0, 0, TScheduleType::st_Daily},
        {&weekly, 2, (1u << Mon) | (1u << Thu), 0, TScheduleType::st_Weekly},
        // The last day is bit 31: negative in the signed column, still monthly.
        {&monthly, 0, 0, static_cast<qint32>(0x80000002u), TScheduleType::st_Monthly},
    };
    for (const auto& c : cases) {
        const TScheduleRowValues v = TScheduleRowValues::FromTrigger(c.trigger);
        // Only the time of day is stored, as a fraction of a day: 10:00 is about 0.4167. Splitting
        // it from a large day number costs some digits, hence the tolerance.
        EXPECT_NEAR(v.ScanHour, 10.0 / 24, 1e-9);
        EXPECT_EQ(v.ScanInterval, c.interval);
        EXPECT_EQ(v.WeekDays, c.week);
        EXPECT_EQ(v.MonthDays, c.month);
        EXPECT_EQ(v.ScheduleType(), c.type);
        // The row has no date, so it comes from the trigger. That time was already moved by the
        // constructor and stays put: the monthly trigger, asked for 30 January with days 1 and
        // Last, stands at 31 January both times.
        auto back = TCustomScheduleTrigger::CreateScheduleTrigger(
            v.ScheduleType(), c.trigger->ScanTime(), v.Interval(), v.DaysOfWeek(), v.DaysOfMonth());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->Equals(c.trigger));
    }

    const TScheduleRowValues none = TScheduleRowValues::FromTrigger(nullptr);
    // A time of day is always below 1.0, so this value is free to mark a row without a schedule.
    EXPECT_EQ(none.ScanHour, 1.0);
    EXPECT_EQ(none.ScheduleType(), TScheduleType::st_None);

    // The stored type: no schedule at a scan hour of 1.0 whatever else is
    // stored; week days win over month days; nothing else is daily.
    struct {
        double hour;
        quint32 week;
        qint32 month;
        TScheduleType type;
    } types[] = {{1.0, 4, 2, TScheduleType::st_None},
                 {0.5, 4, 2, TScheduleType::st_Weekly},
                 {0.5, 0, 2, TScheduleType::st_Monthly},
                 {0.0, 0, 0, TScheduleType::st_Daily}};
    // The first two rows store Monday (bit value 4) and day 1 (bit value 2) together, which shows
    // the order of the checks.
    for (const auto& t : types) {
        TScheduleRowValues v;
        v.ScanHour = t.hour;
        v.WeekDays = t.week;
        v.MonthDays = t.month;
        EXPECT_EQ(v.ScheduleType(), t.type);
    }
    // The column is a floating-point number: fractions are cut off, not rounded, and a negative
    // value becomes 0 instead of wrapping to a huge unsigned interval.
    TScheduleRowValues fractional;
    fractional.ScanInterval = 2.9;
    EXPECT_EQ(fractional.Interval(), 2u);
    fractional.ScanInterval = -4;
    EXPECT_EQ(fractional.Interval(), 0u);
}
