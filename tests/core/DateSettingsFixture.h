/*
 * Gives the date tests two fixed sets of format settings, a few POSIX time-zone rules and a
 * fixture that keeps changes to either from leaking into the next test. SetUp saves the process's
 * settings and TZ, a test then changes them through Use and SetTimeZone, and TearDown puts both
 * back. At and Iso turn plain numbers into a date-time value and a value into text that does not
 * depend on the settings in force.
 */
#pragma once

#include "DateUtils.h"
#include "FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

// Two sets of format settings the date tests run under: US-style month/day
// order with a 12-hour clock, and German style with "." and a 24-hour clock.
inline TFormatSettings UsSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "mm/dd/yyyy";
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    s.ShortTimeFormat = "h:nn ampm";
    s.LongTimeFormat = "h:nn:ss ampm";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    return s;
}

inline TFormatSettings GermanSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd.mm.yyyy";
    s.LongDateFormat = "dddd, d. mmmm yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.TimeAMString = "";
    s.TimePMString = "";
    s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    s.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return s;
}

// Posix rules, so that the tests need no time-zone database.
constexpr const char* TzBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* TzNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* TzUtc = "UTC0";

// Changes the zone of the whole process; tzset makes the C library take up the new TZ.
inline void SetTimeZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

// Restores the process's format settings and time zone after each test.
class DateSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        const char* tz = getenv("TZ");
        // An unset TZ is not the same as an empty one, so its presence is remembered apart from
        // its text and TearDown can unset it again.
        hadTz = tz != nullptr;
        if (tz)
            savedTz = tz;
        TDateUtils::ClearShortDateFormatCache();
    }
    void TearDown() override
    {
        SetFormatSettings(saved);
        TDateUtils::ClearShortDateFormatCache();
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Use(const TFormatSettings& s)
    {
        SetFormatSettings(s);
        // The short date pattern is cached, so without this the TDateUtils calls that follow could
        // still use the pattern of the previous settings.
        TDateUtils::ClearShortDateFormatCache();
    }

    TFormatSettings saved;
    bool hadTz = false;
    std::string savedTz;
};

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

inline QString Iso(TDateTime v)
{
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v, TFormatSettings::Invariant());
}
