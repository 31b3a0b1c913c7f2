#pragma once

#include "DateTime.h"
#include "KovTypes.h"

#include <QString>

// Display formats of a date.
enum TDateFormat { dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO, dfTimeShort };
using TDateFormats = TEnumSet<TDateFormat, 5>;

// Which time stamp of a file an option or a column means.
enum class TDateType { dtLastAccess, dtLastChange, dtCreation, dtLastSave, dtNone };

// Day of a month in a schedule; md_Last (31) is the last day of the month.
enum TDayOfMonth {
    md_None,
    md_1,
    md_2,
    md_3,
    md_4,
    md_5,
    md_6,
    md_7,
    md_8,
    md_9,
    md_10,
    md_11,
    md_12,
    md_13,
    md_14,
    md_15,
    md_16,
    md_17,
    md_18,
    md_19,
    md_20,
    md_21,
    md_22,
    md_23,
    md_24,
    md_25,
    md_26,
    md_27,
    md_28,
    md_29,
    md_30,
    md_Last
};
using TDaysOfMonth = TEnumSet<TDayOfMonth, 32>;

// Week days numbered 1 (Sunday) to 7 (Saturday); bit n stands for day n.
using TDaysOfWeek = TEnumSet<int, 8>;

enum class TScheduleType { st_None, st_Daily, st_Weekly, st_Monthly };

// A file time as the stored formats carry it: 100-ns intervals since
// 1601-01-01 UTC, in two 32-bit halves.
struct FILETIME {
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};

constexpr quint64 FileTimeTicksPerDay = 864000000000ULL;
// Days from 1601-01-01 to 1899-12-30.
constexpr double FileTimeDateDelta = 109205.0;

struct TKovFileTime {
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;

    TKovFileTime() = default;
    TKovFileTime(const FILETIME& ft) : dwLowDateTime(ft.dwLowDateTime), dwHighDateTime(ft.dwHighDateTime) {}
    TKovFileTime(quint64 value)
        : dwLowDateTime(static_cast<quint32>(value)), dwHighDateTime(static_cast<quint32>(value >> 32))
    {
    }
    TKovFileTime(qint64 value) : TKovFileTime(static_cast<quint64>(value)) {}
    // A date-time must go through FromDateTime: letting a double turn into
    // the 64-bit count silently would store days as 100-ns ticks.
    TKovFileTime(double) = delete;

    operator FILETIME() const { return FILETIME{dwLowDateTime, dwHighDateTime}; }
    explicit operator quint64() const { return Date(); }
    explicit operator qint64() const { return static_cast<qint64>(Date()); }

    // The whole value: low half + high half x 2^32.
    quint64 Date() const { return (static_cast<quint64>(dwHighDateTime) << 32) | dwLowDateTime; }
    void SetDate(quint64 value) { *this = TKovFileTime(value); }

    // The UTC file time of a local date-time.
    static TKovFileTime FromDateTime(TDateTime localDateTime);
    // The present as a UTC file time, to the millisecond as Now() gives it,
    // read from the system clock without a local-time conversion (those
    // take the C library's time-zone lock, which scan threads contend for).
    static TKovFileTime CurrentUTC();
    // The local date-time of this UTC file time; 0 when it cannot be
    // represented (beyond the calendar of TDateTime).
    TDateTime ToDateTime() const;

    bool operator==(const TKovFileTime& o) const
    {
        return dwLowDateTime == o.dwLowDateTime && dwHighDateTime == o.dwHighDateTime;
    }
    bool operator!=(const TKovFileTime& o) const { return !(*this == o); }
    bool operator<(const TKovFileTime& o) const { return Date() < o.Date(); }
    bool operator<=(const TKovFileTime& o) const { return Date() <= o.Date(); }
    bool operator>(const TKovFileTime& o) const { return Date() > o.Date(); }
    bool operator>=(const TKovFileTime& o) const { return Date() >= o.Date(); }

    // 1 when this value is greater by at least pResolution (100-ns units),
    // -1 when smaller by at least pResolution, else 0.
    int Compare(const TKovFileTime& pFileTime, qint64 pResolution = 0) const;

    // Local display text; empty when the high half is 0 or the value cannot
    // be shown.
    QString ToString(bool pWithTime) const;
    QString ToString(TDateFormat pDateFormat) const;
};

class TDateUtils {
public:
    // The locale's short date pattern with every "/" replaced by the locale's
    // date separator, taken on first use and kept.
    static QString GetShortDateFormat();
    // Forgets the kept short date pattern (after the program changed its
    // format settings).
    static void ClearShortDateFormatCache();
    static QString GetDateFormat(TDateFormat pDateFormat);

    static QString DateTimeToString(const QString& Format, TDateTime DateTime);
    // Empty for 0 and for values up to 1970-01-01 00:00.
    static QString DateTimeToString(TDateTime pDateTime, bool pWithTime, bool pCatchInvalidOpError = true);
    static QString DateTimeToString(TDateTime pDateTime, TDateFormat pDateTimeFormat,
                                    bool pCatchInvalidOpError = true);

    // Parses with the given pattern and separators (a null separator keeps the
    // locale's); raises EConvertError on bad text.
    static TDateTime StringToDateTime(const QString& DateStr, const QString& Format, QChar DateSeparator,
                                      QChar TimeSeparator);
    static TDateTime StringToDateTimeDef(const QString& pDateStr, TDateTime pDefault, const QString& pFormat,
                                         QChar pDateSeparator, QChar pTimeSeparator);

    static bool IsValid(TDateTime pDateTime, TDateTime pInvalidDateBorder = UnixDateDelta);
    static int Compare(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution);
    static bool Equal(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution);
    static TDateTime ExtractDate(TDateTime pDateTime);
    static TDateTime ExtractTime(TDateTime pDateTime);

    static TDateTime GetLastDayOfMonth(TDateTime pDateTime);
    static TDateTime GetFirstDayOfNextMonth(TDateTime pDateTime);
    // pWeekDay 1 (Sunday) .. 7 (Saturday), 0 = any day.
    static TDateTime GetFirstWeekDayOfNextMonth(TDateTime pDateTime, int pWeekDay);

    static QString GetPrefixByDate(TDateTime pDate);         // "yyyy-mm-dd"
    static QString GetPrefixByDateTime(TDateTime pDateTime); // "yyyy-mm-dd_hh-nn-ss"
    static QString GetPrefixByTime(TDateTime pTime);         // "hh-nn-ss"

    // Whether a UTC instant lies in European summer time (last Sunday of
    // March 01:00 to last Sunday of October 01:00, both included).
    static bool IsUTCSummerTime(TDateTime dateUTC);
    static TDateTime ExtractDaylightFromUTC(TDateTime dateUTC);
    // Conversions with the local time zone's rules at that instant.
    static TDateTime UTCToLocal(TDateTime pDateTime);
    static TDateTime LocalToUTC(TDateTime pDateTime);
    // The local time zone's offset from UTC in seconds at a local date-time
    // ("+" east of UTC).
    static int LocalUTCOffsetSeconds(TDateTime pLocalDateTime);
    static TDateTime MoveToNextFullHour(TDateTime pDateTime);

    static QString DayOfWeekToString(int pDay);
    static QString DaysOfWeekToString(const TDaysOfWeek& pDaysOfWeek, const QString& pSeparator);
    static QString DayOfMonthToString(TDayOfMonth pDayOfMonth);
    static QString DaysOfMonthToString(const TDaysOfMonth& pDaysOfMonth, const QString& pSeparator);
    static QString SecondsToTimeString(qint32 pSecondsValue);

    // The SQL literal of a date-time: the day number as a plain decimal with
    // "." whatever the locale (42000.5 for 2014-12-27 12:00).
    static QString ToSQLString(TDateTime pDateTime);
    static QString ToMSSQLString(TDateTime pDateTime, double pOffset);
};

TDateTime GetDatePart(TDateTime value);
TDateTime GetTimePart(TDateTime value);
bool IsDateTimeValid(TDateTime value, TDateTime border = UnixDateDelta);
// As TDateUtils::DateTimeToString with a display format, errors not caught.
QString DateTimeToFormatString(TDateTime value, TDateFormat format);
