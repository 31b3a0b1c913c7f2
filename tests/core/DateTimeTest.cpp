/*
 * Checks the date-time value itself, a count of days from 1899-12-30 with the time of day as its
 * fraction, and its way to text and back. Format settings are passed to each call, so nothing here
 * changes the process's settings and plain tests without the fixture are enough. Tables of cases
 * run one value through many patterns, or many texts through the parser. Parsed results are
 * compared as Iso text, which keeps the expected values readable.
 */
#include "DateTime.h"
#include "DateSettingsFixture.h"

#include <cmath>
#include <limits>

TEST(DateTime, CalendarArithmetic)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
    EXPECT_EQ(EncodeDate(2014, 12, 27) + 0.5, 42000.5);
    EXPECT_EQ(EncodeDate(1, 1, 1), MinDateTime);
    EXPECT_EQ(DayOfWeek(0), 7);                      // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2015, 3, 9)), 2); // a Monday
    EXPECT_EQ(DaysInMonth(2016, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_THROW(EncodeDate(2015, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

    // Before 1899-12-30 the fraction is still the time of day.
    const TDateTimeFields f = DecodeDateTime(-1.25);
    // The whole part -1 is the day before 1899-12-30, and the size of the fraction, 0.25, is six
    // hours after that day's midnight. So -1.25 is 06:00 on the 29th, not 18:00 on the 28th as
    // plain subtraction would give.
    EXPECT_EQ(f.Year, 1899);
    EXPECT_EQ(f.Month, 12);
    EXPECT_EQ(f.Day, 29);
    EXPECT_EQ(f.Hour, 6);
    EXPECT_EQ(EncodeDateTime(f), -1.25);
    EXPECT_EQ(Iso(At(1601, 1, 1, 23, 59, 59, 999)), QString("1601-01-01 23:59:59.999"));

    // A time that rounds up to midnight belongs to the next day.
    EXPECT_EQ(Iso(EncodeDate(2015, 12, 31) + 0.9999999999), QString("2016-01-01 00:00:00.000"));
    // Day and time are counted separately here too: 25570 days back from 1970-01-01, then six
    // hours forward.
    EXPECT_EQ(DateTimeToUnixMSecs(-1.25), (-1 - 25569) * 86400000LL + 6 * 3600000LL);
    for (TDateTime v : {At(1960, 5, 6, 7, 8, 9, 10), At(1601, 6, 1, 12), -1.25})
        EXPECT_EQ(UnixMSecsToDateTime(DateTimeToUnixMSecs(v)), v) << v;
}

TEST(DateTime, ValuesOutsideTheCalendarRaiseInvalidOp)
{
    const TFormatSettings s = UsSettings();
    for (double v :
         {1e10, -1e7, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(FormatDateTime("yyyy", v, s), EInvalidOp) << v;
    // 9999-12-31 is the last day of the calendar, so the day after it must be refused like the far
    // larger values above.
    EXPECT_THROW(FormatDateTime("yyyy", EncodeDate(9999, 12, 31) + 1, s), EInvalidOp);
}

struct PatternCase {
    const char* pattern;
    const char* us;
    const char* german;
};

TEST(DateTime, PatternsUnderTwoFormatSettings)
{
    // Month, day, minute and second have one digit and the milliseconds two, so a pattern that
    // pads with zeros differs visibly from one that does not.
    const TDateTime v = At(2015, 3, 9, 14, 5, 7, 89); // a Monday afternoon
    // The settings decide names, separators and the composite patterns such as "c" and "tt".
    // "ampm" takes its text from the settings and so leaves only "2 " under the German ones, whose
    // texts are empty, while "am/pm" and "A/P" bring their own text. Quoted parts are copied as
    // they stand, and an empty pattern acts like "c".
    const PatternCase cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2015-03-09 14:05:07.089", "2015-03-09 14:05:07.089"},
        {"d/m/yy", "9/3/15", "9.3.15"},
        {"dd/mm/yyyy hh:nn", "09/03/2015 14:05", "09.03.2015 14:05"},
        {"hh:mm", "14:05", "14:05"}, // "mm" right after an hour means minutes
        {"mm", "03", "03"},
        {"dddd, mmmm d", "Monday, March 9", "Montag, März 9"},
        {"ddd mmm", "Mon Mar", "Mo Mrz"},
        {"ddddd", "03/09/2015", "09.03.2015"},
        {"dddddd", "Monday, March 9, 2015", "Montag, 9. März 2015"},
        {"c", "03/09/2015 2:05:07 PM", "09.03.2015 14:05:07"},
        {"", "03/09/2015 2:05:07 PM", "09.03.2015 14:05:07"},
        {"t", "2:05 PM", "14:05"},
        {"tt", "2:05:07 PM", "14:05:07"},
        {"h:nn am/pm", "2:05 pm", "2:05 pm"},
        {"hh:nn A/P", "02:05 P", "02:05 P"},
        {"h ampm", "2 PM", "2 "},
        {"'yyyy' yyyy \"d\"d", "yyyy 2015 d9", "yyyy 2015 d9"},
        {"YYYY-MM-DD_HH-NN-SS", "2015-03-09_14-05-07", "2015-03-09_14-05-07"},
        {"s.z", "7.89", "7.89"},
        {"n:s", "5:7", "5:7"},
    };
    const TFormatSettings us = UsSettings();
    TFormatSettings de = GermanSettings();
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(c.pattern, v, us), QString(c.us));
        EXPECT_EQ(FormatDateTime(c.pattern, v, de), QString(c.german));
    }
    // ":" and "/" stand for the settings' separators.
    de.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("hh:nn", v, de), QString("14.05"));
    // Midnight: "c" shows the date alone; 12-hour clocks show 12.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2015, 3, 9), us), QString("03/09/2015"));
    EXPECT_EQ(FormatDateTime("h:nn ampm", EncodeDate(2015, 3, 9), us), QString("12:00 AM"));
}

TEST(DateTime, SettingsPatternsThatNameThemselvesDoNotLoop)
{
    TFormatSettings s = UsSettings();
    s.ShortDateFormat = "c";
    s.LongTimeFormat = "tt";
    // "c" expands to the short date and long time patterns, which here lead back to "c" and "tt".
    // The call only has to return without an error; its text is left open.
    EXPECT_NO_THROW(FormatDateTime("c", At(2015, 3, 9, 1), s));
}

struct ParseCase {
    const char* text;
    const char* expected; // empty: the text must be refused
};

TEST(DateTime, ParsesUnderUsSettings)
{
    // The order of day and month comes from the settings, so "13/09/2015" fails on month 13. A
    // time alone falls on day 0, hence 1899-12-30, but a bare "14" is neither a date nor a time.
    const ParseCase cases[] = {
        {"03/09/2015", "2015-03-09 00:00:00.000"},
        {" 3/9/2015  2:05 PM ", "2015-03-09 14:05:00.000"},
        {"3/9/2015 14:05:07.5", "2015-03-09 14:05:07.500"},
        {"12/31/1899 12:00 am", "1899-12-31 00:00:00.000"},
        {"14:05", "1899-12-30 14:05:00.000"},
        {"2 pm", "1899-12-30 14:00:00.000"},
        {"", ""},
        {"abc", ""},
        {"13/09/2015", ""},
        {"02/29/2015", ""},
        {"03-09-2015", ""},
        {"03/09/2015 25:00", ""},
        {"03/09/2015 14:05 xyz", ""},
        {"03/09/2015 13:00 PM", ""},
        {"99999999/1/1", ""},
        {"14", ""},
        {"03/09/", ""},
    };
    const TFormatSettings us = UsSettings();
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects shows below that a refused text leaves the variable
        // untouched.
        TDateTime v = -1;
        const bool ok = TryStrToDateTime(c.text, v, us);
        if (*c.expected) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(Iso(v), QString(c.expected));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(v, -1);
            try {
                StrToDateTime(c.text, us);
                // Reached only when StrToDateTime returns, so a text accepted by mistake fails the
                // test instead of passing unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), "'" + QString(c.text) + "' is not a valid date and time");
            }
        }
    }
}

TEST(DateTime, ParsesUnderGermanSettings)
{
    const TFormatSettings de = GermanSettings();
    EXPECT_EQ(Iso(StrToDateTime("09.03.2015 14:05:07,089", de)), QString("2015-03-09 14:05:07.089"));
    EXPECT_EQ(Iso(StrToDateTime("9.3.2015", de)), QString("2015-03-09 00:00:00.000"));
    EXPECT_THROW(StrToDateTime("03/09/2015", de), EConvertError);
    // What the settings write, they read back.
    const TDateTime v = At(2015, 10, 25, 2, 30, 15);
    // The value has no milliseconds because the long time patterns of both settings end at the
    // seconds; a finer value would not come back equal.
    EXPECT_EQ(StrToDateTime(FormatDateTime("c", v, de), de), v);
    EXPECT_EQ(StrToDateTime(FormatDateTime("c", v, UsSettings()), UsSettings()), v);
}
