/*
 * Checks the date helpers that work with process-wide state: TDateUtils, the free functions beside
 * it and TKovFileTime. A test that depends on format settings or on the local zone sets them
 * first, through Use or SetTimeZone, and the fixture restores them afterwards. Zones are given as
 * POSIX rules, so the daylight saving changes fall on known dates whatever the machine's own zone
 * is. Many results are compared as Iso text, which the settings under test cannot influence.
 */
#include "DateSettingsFixture.h"
#include "StringUtils.h"

using DateUtils = DateSettingsTest;

TEST_F(DateUtils, DisplayTextsAreEmptyUpTo1970)
{
    struct {
        TFormatSettings settings;
        const char* noon1970;
    } cases[] = {{UsSettings(), "01/01/1970 12:00 PM"}, {GermanSettings(), "01.01.1970 12:00"}};
    for (const auto& c : cases) {
        Use(c.settings);
        EXPECT_EQ(TDateUtils::DateTimeToString(0, true), QString());
        // 25569 is 1970-01-01 00:00, and that moment itself still counts as no date; twelve hours
        // later, 25569.5, is the first value here that shows.
        EXPECT_EQ(TDateUtils::DateTimeToString(25569, true), QString());
        EXPECT_EQ(TDateUtils::DateTimeToString(-3.5, dfDateTimeLong), QString());
        EXPECT_EQ(TDateUtils::DateTimeToString(25569.5, true), QString(c.noon1970));
        // Both short date patterns give ten characters, so the first ten of the full text are the
        // date alone.
        EXPECT_EQ(TDateUtils::DateTimeToString(25569.5, false), QString(c.noon1970).left(10));
    }
    // Beyond the calendar: empty when asked to catch, else the error.
    EXPECT_EQ(TDateUtils::DateTimeToString(1e10, true, true), QString());
    EXPECT_THROW(TDateUtils::DateTimeToString(1e10, true, false), EInvalidOp);
    EXPECT_THROW(DateTimeToFormatString(1e10, dfDate), EInvalidOp);
}

TEST_F(DateUtils, DisplayFormats)
{
    TFormatSettings s = GermanSettings();
    s.ShortDateFormat = "dd/mm/yyyy"; // "/" is the date separator, here "."
    Use(s);
    EXPECT_EQ(TDateUtils::GetShortDateFormat(), QString("dd.mm.yyyy"));
    // The pattern for dfDateTimeISO is built on the locale's short date, while DateTimeToString
    // with the same format gives real ISO text with an offset, as IsoTextCarriesTheLocalOffset
    // shows.
    EXPECT_EQ(TDateUtils::GetDateFormat(dfDateTimeISO), QString("dd.mm.yyyyThh:nn:ss"));
    EXPECT_EQ(TDateUtils::GetDateFormat(dfDateTimeShort), QString("dd.mm.yyyy hh:nn"));
    EXPECT_EQ(TDateUtils::GetDateFormat(dfDateTimeLong), QString("dd.mm.yyyy hh:nn:ss"));
    EXPECT_EQ(TDateUtils::GetDateFormat(dfTimeShort), QString("hh:nn"));
    // 9 is outside the enumeration's values, so the cast reaches the error branch.
    EXPECT_THROW(TDateUtils::GetDateFormat(static_cast<TDateFormat>(9)), EInvalidEnumArgumentException);

    // The pattern is kept once taken, until the cache is cleared.
    TFormatSettings us = UsSettings();
    // Set directly and not through Use, which would clear the cache and hide that the old pattern
    // is still returned.
    SetFormatSettings(us);
    EXPECT_EQ(TDateUtils::GetShortDateFormat(), QString("dd.mm.yyyy"));
    TDateUtils::ClearShortDateFormatCache();
    EXPECT_EQ(TDateUtils::GetShortDateFormat(), QString("mm/dd/yyyy"));

    const TDateTime v = At(2015, 3, 9, 14, 5, 7);
    EXPECT_EQ(TDateUtils::DateTimeToString(v, dfDate), QString("03/09/2015"));
    EXPECT_EQ(TDateUtils::DateTimeToString(v, dfDateTimeLong), QString("03/09/2015 2:05:07 PM"));
    EXPECT_EQ(TDateUtils::DateTimeToString("yyyymmdd", v), QString("20150309"));
}

TEST_F(DateUtils, IsoTextCarriesTheLocalOffset)
{
    Use(UsSettings());
    struct {
        const char* tz;
        TDateTime value;
        const char* expected;
    } cases[] = {
        {TzBerlin, At(2015, 7, 1, 12, 0, 0, 500), "2015-07-01T12:00:00.500+02:00"},
        {TzBerlin, At(2015, 1, 1, 12), "2015-01-01T12:00:00.000+01:00"},
        {TzNewYork, At(2015, 7, 1, 12), "2015-07-01T12:00:00.000-04:00"},
        {"IST-5:30", At(2015, 7, 1, 12), "2015-07-01T12:00:00.000+05:30"},
        {TzUtc, At(2015, 7, 1, 12), "2015-07-01T12:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SetTimeZone(c.tz);
        EXPECT_EQ(TDateUtils::DateTimeToString(c.value, dfDateTimeISO), QString(c.expected)) << c.tz;
    }
}

TEST_F(DateUtils, ParsingWithExplicitSeparators)
{
    Use(GermanSettings());
    // The separators given here win over the German "." for the date, and a time may follow
    // although the pattern names only the date.
    EXPECT_EQ(Iso(TDateUtils::StringToDateTime("2015-03-29 01:00:00", "yyyy-mm-dd", '-', ':')),
              QString("2015-03-29 01:00:00.000"));
    // A null separator keeps the locale's.
    EXPECT_EQ(Iso(TDateUtils::StringToDateTime("29.03.2015", "dd.mm.yyyy", QChar(), QChar())),
              QString("2015-03-29 00:00:00.000"));
    // One text for each way to fail: month 13, the wrong separator, nothing at all, a word, and
    // second 61. The Def variant must give back its default for the same texts.
    for (const char* bad : {"2015-13-01", "2015/03/29", "", "yesterday", "2015-03-29 01:00:61"}) {
        EXPECT_THROW(TDateUtils::StringToDateTime(bad, "yyyy-mm-dd", '-', ':'), EConvertError) << bad;
        EXPECT_EQ(TDateUtils::StringToDateTimeDef(bad, 7.5, "yyyy-mm-dd", '-', ':'), 7.5) << bad;
    }
}

TEST_F(DateUtils, TryTextToDateTimeNeedsTheDateSeparator)
{
    Use(UsSettings());
    TDateTime v = -1;
    EXPECT_TRUE(TryTextToDateTime("03/09/2015 2:05 PM", v));
    EXPECT_EQ(v, At(2015, 3, 9, 14, 5));
    for (const char* text : {"14:05", "03\\09/2015", "a/b", "03/09/2015 noon", ""}) {
        EXPECT_FALSE(TryTextToDateTime(text, v)) << text;
        // Unlike TryStrToDateTime, a refused text sets the variable to 0. "14:05" is refused as
        // well, although TryStrToDateTime reads it as a time, because it holds no "/".
        EXPECT_EQ(v, 0) << text;
    }
}

TEST_F(DateUtils, CompareWithResolution)
{
    // Both numbers are exact in binary, so the limit itself can be tested: a difference of 0.125
    // counts as equal, while one of exactly 0.25 does not.
    const TDateTime a = 42000.5, r = 0.25;
    EXPECT_EQ(TDateUtils::Compare(a, a + r / 2, r), 0);
    EXPECT_EQ(TDateUtils::Compare(a, a + r, r), -1);
    EXPECT_EQ(TDateUtils::Compare(a + r, a, r), 1);
    EXPECT_TRUE(TDateUtils::Equal(a, a, 0));
    EXPECT_TRUE(TDateUtils::IsValid(25569.1));
    EXPECT_FALSE(TDateUtils::IsValid(25569));
    EXPECT_FALSE(IsDateTimeValid(0, -10));
    // The day part is cut toward zero, not rounded down, which matches the reading of negative
    // values as day plus time: -1.25 belongs to day -1, not -2.
    EXPECT_EQ(GetDatePart(-1.25), -1);
    EXPECT_EQ(GetTimePart(42000.75), 0.75);
}

TEST_F(DateUtils, CalendarSteps)
{
    // Only the day moves; the time of day, 13:00, is kept.
    EXPECT_EQ(Iso(TDateUtils::GetLastDayOfMonth(At(2016, 2, 10, 13))), QString("2016-02-29 13:00:00.000"));
    EXPECT_EQ(Iso(TDateUtils::GetFirstDayOfNextMonth(At(2015, 12, 31, 13))),
              QString("2016-01-01 13:00:00.000"));
    // 2016-03-01 is a Tuesday.
    EXPECT_EQ(Iso(TDateUtils::GetFirstWeekDayOfNextMonth(At(2016, 2, 10), 2)),
              QString("2016-03-07 00:00:00.000"));
    EXPECT_EQ(Iso(TDateUtils::GetFirstWeekDayOfNextMonth(At(2016, 2, 10), 5)),
              QString("2016-03-03 00:00:00.000"));
    EXPECT_EQ(Iso(TDateUtils::GetFirstWeekDayOfNextMonth(At(2016, 2, 10), 0)),
              QString("2016-03-01 00:00:00.000"));

    // A time already on the full hour still moves on, so 10:00 becomes 11:00 and the result is
    // later than the input.
    EXPECT_EQ(Iso(TDateUtils::MoveToNextFullHour(At(2015, 3, 9, 10))), QString("2015-03-09 11:00:00.000"));
    EXPECT_EQ(Iso(TDateUtils::MoveToNextFullHour(At(2015, 3, 9, 10, 59, 59))),
              QString("2015-03-09 11:00:00.000"));
    EXPECT_EQ(Iso(TDateUtils::MoveToNextFullHour(At(2015, 3, 9, 23, 30))),
              QString("2015-03-10 00:00:00.000"));

    const TDateTime v = At(2015, 3, 9, 4, 5, 6);
    EXPECT_EQ(TDateUtils::GetPrefixByDate(v), QString("2015-03-09"));
    EXPECT_EQ(TDateUtils::GetPrefixByDateTime(v), QString("2015-03-09_04-05-06"));
    EXPECT_EQ(TDateUtils::GetPrefixByTime(v), QString("04-05-06"));
}

TEST_F(DateUtils, EuropeanSummerTimeRule)
{
    const TDateTime second = 1.0 / 86400;
    // Summer time runs from 01:00 UTC on the last Sunday of March to 01:00 UTC on the last Sunday
    // of October. Both ends count as summer: a second before the first and a second after the last
    // are winter.
    EXPECT_FALSE(TDateUtils::IsUTCSummerTime(At(2015, 3, 29, 1) - second));
    EXPECT_TRUE(TDateUtils::IsUTCSummerTime(At(2015, 3, 29, 1)));
    EXPECT_TRUE(TDateUtils::IsUTCSummerTime(At(2015, 10, 25, 1)));
    EXPECT_FALSE(TDateUtils::IsUTCSummerTime(At(2015, 10, 25, 1) + second));
    EXPECT_TRUE(TDateUtils::IsUTCSummerTime(At(2024, 3, 31, 1)));
    EXPECT_FALSE(TDateUtils::IsUTCSummerTime(At(2024, 3, 30, 12)));
    // Takes one hour off a value that lies in summer time and leaves a winter value as it is.
    EXPECT_EQ(Iso(TDateUtils::ExtractDaylightFromUTC(At(2015, 7, 1, 12))),
              QString("2015-07-01 11:00:00.000"));
    EXPECT_EQ(TDateUtils::ExtractDaylightFromUTC(At(2015, 1, 1, 12)), At(2015, 1, 1, 12));
}

TEST_F(DateUtils, LocalTimeAcrossDaylightSavingChanges)
{
    struct {
        const char* tz;
        TDateTime utc;
        const char* local;
    } cases[] = {
        {TzBerlin, At(2015, 3, 29, 0, 30), "2015-03-29 01:30:00.000"},
        {TzBerlin, At(2015, 3, 29, 1, 30), "2015-03-29 03:30:00.000"},
        {TzBerlin, At(2015, 10, 25, 0, 30), "2015-10-25 02:30:00.000"},
        {TzBerlin, At(2015, 10, 25, 1, 30), "2015-10-25 02:30:00.000"},
        {TzNewYork, At(2015, 3, 8, 6, 30), "2015-03-08 01:30:00.000"},
        {TzNewYork, At(2015, 3, 8, 7, 30), "2015-03-08 03:30:00.000"},
    };
    for (const auto& c : cases) {
        SetTimeZone(c.tz);
        EXPECT_EQ(Iso(TDateUtils::UTCToLocal(c.utc)), QString(c.local))
            << c.tz << " " << Iso(c.utc).toStdString();
    }

    // Every minute of two days around each change comes back from local
    // time, except the repeated hour in autumn, which reads as its first showing.
    for (const char* tz : {TzBerlin, TzNewYork}) {
        SetTimeZone(tz);
        // Each day is the eve of a change in one of the two zones, so the two days that follow
        // cover the time before and after it. Each zone also runs through the other's dates, where
        // it has no change.
        for (TDateTime day : {At(2015, 3, 28), At(2015, 10, 24), At(2015, 3, 7), At(2015, 10, 31)}) {
            for (int minute = 0; minute < 2 * 24 * 60; minute += 15) {
                // The integer division adds a whole day from minute 1440 on, while the hour wraps
                // at 24. Minute 1500 is thus 01:00 on the second day.
                const TDateTime utc = day + EncodeTime(minute / 60 % 24, minute % 60, 0, 0) + minute / 1440;
                const TDateTime local = TDateUtils::UTCToLocal(utc);
                const TDateTime back = TDateUtils::LocalToUTC(local);
                if (back != utc) {
                    // Only the second showing of a repeated hour may differ, by one hour.
                    EXPECT_EQ(Iso(back + 1.0 / 24), Iso(utc)) << tz;
                    // The earlier moment must show the same local time, which proves that the hour
                    // was really a repeated one and not a wrong conversion.
                    EXPECT_EQ(TDateUtils::UTCToLocal(back), local);
                }
            }
        }
    }

    // A local time skipped by the spring change is read with the winter offset.
    SetTimeZone(TzBerlin);
    // 02:30 does not exist on this day; less the winter offset of one hour it is 01:30 UTC. In
    // October 02:30 occurs twice, and the first showing is still two hours ahead, so 00:30 UTC.
    EXPECT_EQ(Iso(TDateUtils::LocalToUTC(At(2015, 3, 29, 2, 30))), QString("2015-03-29 01:30:00.000"));
    EXPECT_EQ(Iso(TDateUtils::LocalToUTC(At(2015, 10, 25, 2, 30))), QString("2015-10-25 00:30:00.000"));
    EXPECT_EQ(TDateUtils::LocalUTCOffsetSeconds(At(2015, 7, 1)), 7200);
}

TEST_F(DateUtils, TextsOfDaysAndDurations)
{
    EXPECT_EQ(TDateUtils::DaysOfWeekToString(TDaysOfWeek{1, 7}, ", "), QString("Sunday, Saturday"));
    EXPECT_EQ(TDateUtils::DaysOfWeekToString(TDaysOfWeek{}, ", "), QString());
    EXPECT_EQ(TDateUtils::DayOfWeekToString(0), QString());
    EXPECT_EQ(TDateUtils::DayOfWeekToString(4), QString("Wednesday"));
    EXPECT_THROW(TDateUtils::DayOfWeekToString(8), EInvalidArgumentValue);
    // The texts come in calendar order with "Last" at the end, whatever the order in which the set
    // was filled.
    EXPECT_EQ(TDateUtils::DaysOfMonthToString(TDaysOfMonth{md_Last, md_1, md_15}, ";"), QString("1;15;Last"));
    EXPECT_EQ(TDateUtils::DayOfMonthToString(md_None), QString());
    // Each day sets the bit of its own number and bit 0 stays free: 2 for day 1 plus 128 for day 7
    // is 0x82.
    EXPECT_EQ((TDaysOfWeek{1, 7}.ToMask()), 0x82u);

    struct {
        qint32 seconds;
        const char* text;
    } durations[] = {
        {0, ""},
        {-5, ""},
        {59, "59 seconds"},
        {7200, "2 hours"},
        {86400, "1 day"},
        {90061, "1 day, 1 hour, 1 minute, 1 second"},
        {172861, "2 days, 1 minute, 1 second"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(TDateUtils::SecondsToTimeString(d.seconds), QString(d.text)) << d.seconds;
}

TEST_F(DateUtils, SqlLiteralIgnoresTheLocale)
{
    for (const TFormatSettings& s : {UsSettings(), GermanSettings()}) {
        Use(s);
        // Under the German settings a locale-aware conversion would write "42000,5", and the comma
        // would split the number in an SQL statement.
        EXPECT_EQ(TDateUtils::ToSQLString(At(2014, 12, 27, 12)), QString("42000.5"));
        EXPECT_EQ(TDateUtils::ToSQLString(42000), QString("42000"));
        EXPECT_EQ(TDateUtils::ToSQLString(-1.25), QString("-1.25"));
        EXPECT_EQ(TDateUtils::ToSQLString(0), QString("0"));
        EXPECT_EQ(TDateUtils::ToSQLString(At(2015, 3, 9, 14, 5, 7)), QString("42072.5868865741"));
        EXPECT_EQ(TDateUtils::ToMSSQLString(42000, 0.5), QString("42000.5"));
    }
}

TEST_F(DateUtils, FileTimes)
{
    // File times count steps of 100 nanoseconds from 1601-01-01 UTC; this is the count at
    // 1970-01-01 UTC.
    const quint64 epoch1970 = 116444736000000000ULL;
    SetTimeZone(TzUtc);
    EXPECT_EQ(TKovFileTime(epoch1970).ToDateTime(), 25569);
    SetTimeZone(TzBerlin);
    // The count is in UTC but the date-time is local, so the same file time reads one hour later
    // in Berlin.
    EXPECT_EQ(Iso(TKovFileTime(epoch1970).ToDateTime()), QString("1970-01-01 01:00:00.000"));
    EXPECT_EQ(TKovFileTime::FromDateTime(At(1970, 1, 1, 1)).Date(), epoch1970);

    // Summer and winter times go through the offset of their own date.
    for (TDateTime local : {At(2015, 7, 1, 12, 0, 0, 123), At(2015, 1, 1, 12), At(1601, 6, 1, 12)}) {
        const TKovFileTime ft = TKovFileTime::FromDateTime(local);
        EXPECT_EQ(ft.ToDateTime(), local) << Iso(local).toStdString();
    }
    // From 1 January to 1 July are 181 days of 864000000000 steps. Noon is 11:00 UTC in winter but
    // 10:00 UTC in summer, so one hour, 36000000000 steps, is taken off.
    EXPECT_EQ(TKovFileTime::FromDateTime(At(2015, 7, 1, 12)).Date(),
              TKovFileTime::FromDateTime(At(2015, 1, 1, 12)).Date() + 181ULL * 864000000000ULL -
                  36000000000ULL);

    // The present read straight from the clock is the local present
    // converted, even where the local offset is not zero.
    const quint64 before = TKovFileTime::FromDateTime(Now()).Date();
    // Read between two conversions of Now, so the value must lie between them; using the wrong
    // offset would put it an hour or more outside.
    const quint64 now = TKovFileTime::CurrentUTC().Date();
    const quint64 after = TKovFileTime::FromDateTime(Now()).Date();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // 10000 steps are one millisecond, so the present carries whole milliseconds only, like the
    // converted values it is compared with.
    EXPECT_EQ(now % 10000, 0u);

    // Not representable as a date-time: 0, and empty display text.
    EXPECT_EQ(TKovFileTime(0xFFFFFFFFFFFFFFFFULL).ToDateTime(), 0);
    EXPECT_EQ(TKovFileTime(0x7FFFFFFFFFFFFFFFULL).ToDateTime(), 0);
    EXPECT_EQ(TKovFileTime(0x7FFFFFFFFFFFFFFFULL).ToString(true), QString());
    // A local time before 1601 would need a negative count, which the unsigned value cannot hold,
    // so it gives 0.
    EXPECT_EQ(TKovFileTime::FromDateTime(At(1500, 1, 1)).Date(), 0u);

    Use(GermanSettings());
    const TKovFileTime summer = TKovFileTime::FromDateTime(At(2015, 7, 1, 12, 30));
    EXPECT_EQ(summer.ToString(true), QString("01.07.2015 12:30"));
    EXPECT_EQ(summer.ToString(false), QString("01.07.2015"));
    EXPECT_EQ(summer.ToString(dfDateTimeLong), QString("01.07.2015 12:30:00"));
    TKovFileTime lowOnly;
    // Only the low half is set, which is little more than a millisecond after the start of 1601;
    // such a value shows as empty text.
    lowOnly.dwLowDateTime = 12345;
    EXPECT_EQ(lowOnly.ToString(true), QString());
    EXPECT_EQ(lowOnly.ToString(dfDate), QString());
}

TEST_F(DateUtils, FileTimeComparison)
{
    // The low half comes first in the structure but last in the 64-bit number, so swapped halves
    // would show in the combined value below.
    FILETIME raw{0x89ABCDEFu, 0x01D0B3C4u};
    const TKovFileTime a = raw;
    const FILETIME back = a;
    EXPECT_EQ(back.dwLowDateTime, raw.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, raw.dwHighDateTime);
    EXPECT_EQ(static_cast<quint64>(a), 0x01D0B3C489ABCDEFULL);

    TKovFileTime b = a;
    // The low halves stay equal, so the order depends on the high half alone.
    b.dwHighDateTime += 1;
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    // Unsigned: the top bit makes a value large, not negative.
    EXPECT_TRUE(TKovFileTime(0x8000000000000000ULL) > TKovFileTime(1ULL));

    // In steps of 100 nanoseconds. One second apart is within the tolerance and counts as equal in
    // both directions; three seconds apart does not.
    const qint64 twoSeconds = 20000000;
    const TKovFileTime later(a.Date() + 10000000ULL);
    EXPECT_EQ(a.Compare(later, twoSeconds), 0);
    EXPECT_EQ(later.Compare(a, twoSeconds), 0);
    const TKovFileTime muchLater(a.Date() + 30000000ULL);
    EXPECT_EQ(a.Compare(muchLater, twoSeconds), -1);
    EXPECT_EQ(muchLater.Compare(a, twoSeconds), 1);
    EXPECT_EQ(a.Compare(a, 0), 0);
}
