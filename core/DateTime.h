#pragma once

#include "Exceptions.h"
#include "FormatSettings.h"
#include "KovTypes.h"

#include <QString>

// Calendar arithmetic, the date-pattern engine and the date-time parser on
// TDateTime values (days since 1899-12-30, the time of day as the fraction;
// before that day the whole part counts backwards and the fraction is still
// the time of day, so -1.25 is 1899-12-29 06:00).

// The floating-point invalid-operation error: raised for date-time values
// that lie outside the calendar (before year 1, after year 9999, NaN).
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

constexpr TDateTime UnixDateDelta = 25569; // 1970-01-01 00:00
constexpr double MSecsPerDay = 86400000.0;
constexpr TDateTime MinDateTime = -693593.0;        // 0001-01-01 00:00
constexpr TDateTime MaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The date of the day (whole part) and the time of the day (fraction).
// EncodeDate and EncodeTime raise EConvertError for fields out of range;
// TryEncodeDate and TryEncodeTime answer false instead.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
// Joins a date and a time of day (the time is subtracted for dates before 1899-12-30).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The fields of a date-time, the time rounded to the millisecond. Raise
// EInvalidOp for values outside the calendar.
struct TDateTimeFields {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 0; // 1 = Sunday .. 7 = Saturday
};
TDateTimeFields DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
TDateTime EncodeDateTime(const TDateTimeFields& fields);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The current local date-time, date and time of day.
TDateTime Now();
TDateTime Today();

// Moves the clock behind Now() by a number of days (0: the real clock), so
// that tests can stage scans on different days. A process also starts moved
// by the days in HARROWMERE_CLOCK_OFFSET_DAYS, which is how a test moves the
// clock of a scanning program it starts.
void SetClockOffsetDays(double pDays);
double ClockOffsetDays();

// Milliseconds since 1970-01-01 00:00 of a date-time, and back (no time-zone conversion).
qint64 DateTimeToUnixMSecs(TDateTime value);
TDateTime UnixMSecsToDateTime(qint64 msecs);

// Formats a date-time with a pattern. Pattern letters (either case):
//   c        short date, and the long time unless the time is midnight
//   d dd     day;  ddd dddd  short/long day name;  ddddd dddddd  short/long date
//   m mm     month (minutes right after an hour);  mmm mmmm  short/long month name
//   yy yyyy  two- and four-digit year
//   h hh     hour (12-hour clock when the pattern has am/pm, a/p or ampm)
//   n nn     minute;  s ss  second;  z zzz  millisecond
//   t tt     short/long time;  am/pm a/p ampm  the half-day marker
//   /        date separator;  :  time separator;  "..." '...'  literal text
// An empty pattern means "c". Raises EInvalidOp for values outside the calendar.
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& settings);
QString FormatDateTime(const QString& pattern, TDateTime value);

// Reads a date, a time, or a date followed by a time, the way the settings
// write them: the date fields in the order of the short date pattern (day,
// month, year; month, day, year; or year, month, day) separated by the date
// separator; a missing year is the current one; the time as hours, minutes,
// optional seconds and milliseconds separated by the time separator (and
// the decimal separator before milliseconds), with an optional AM/PM marker.
// StrToDateTime raises EConvertError naming the text.
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text);
