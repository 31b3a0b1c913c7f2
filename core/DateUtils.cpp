/*
 * Converts date-times between local time, UTC and file times, and turns them into display,
 * file-name and SQL texts. Zone conversions go through whole milliseconds since 1970 and ask the C
 * library for the offset at an instant; for local times offsetAtLocal has to find the offset
 * first. Display texts are built by choosing a pattern from the settings and handing it to
 * FormatDateTime. The short date pattern is cached for the whole process under a mutex and stays
 * until ClearShortDateFormatCache is called, while joined date and time patterns are cached per
 * thread.
 */
#include "DateUtils.h"

#include "StringUtils.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <ctime>
#include <mutex>

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr qint64 FileTimeUnixDeltaMs = 11644473600000LL;

// Looks the text up in the translation context "TDateUtils"; without a translation the English
// text comes back.
QString tr(const char* text)
{
    return QCoreApplication::translate("TDateUtils", text);
}

// Rounds down, where C++ division rounds toward zero: -1 by 1000 gives -1, not 0. A time before
// 1970 thus falls into the second that contains it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The local time zone's offset from UTC in seconds at a UTC instant.
int offsetAtUtc(qint64 unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tmLocal;
    // A time the C library cannot convert is treated as UTC. tm_gmtoff is positive east of
    // Greenwich and includes summer time.
    if (!localtime_r(&t, &tmLocal))
        return 0;
    return static_cast<int>(tmLocal.tm_gmtoff);
}

// The offset that applies to a local wall-clock time given as seconds since
// 1970 read as if it were UTC. Of an hour shown twice (clocks set back) the
// first showing counts; a time skipped by the change is read with the offset
// before the change, so it lands after it.
int offsetAtLocal(qint64 localSeconds)
{
    // The true instant is not known yet, so the offsets a day before and a day after are taken as
    // candidates, one from each side of a possible clock change.
    const int before = offsetAtUtc(localSeconds - 86400);
    const int candidates[3] = {before, offsetAtUtc(localSeconds), offsetAtUtc(localSeconds + 86400)};
    // One offset on either side of the time: every check below would answer
    // with it, so the three further zone lookups are left out.
    if (candidates[1] == before && candidates[2] == before)
        return before;
    bool found = false;
    int best = 0;
    for (int o : candidates) {
        // A candidate holds only if the zone really has that offset at the instant it leads to. In
        // a zone going from +2 h to +1 h at 03:00, both pass for 02:30 and 7200 wins as the first
        // showing. In spring neither passes for the skipped 02:30; the old 3600 then leads to
        // 01:30 UTC, shown as 03:30.
        if (offsetAtUtc(localSeconds - o) != o)
            continue;
        // The larger offset is the earlier instant.
        if (!found || o > best)
            best = o;
        found = true;
    }
    return found ? best : before;
}

// Guards the two variables below. The flag is separate from the text so that an empty format can
// be cached too.
std::mutex gShortDateMutex;
QString gShortDateFormat;
bool gShortDateFormatSet = false;

} // namespace

// ---------------------------------------------------------------------------
// TKovFileTime

TKovFileTime TKovFileTime::FromDateTime(TDateTime localDateTime)
{
    try {
        const qint64 ms = DateTimeToUnixMSecs(TDateUtils::LocalToUTC(localDateTime)) + FileTimeUnixDeltaMs;
        // Times before 1601 cannot be held as an unsigned count from 1601, so they give a default
        // file time, as do values outside the calendar.
        if (ms < 0)
            return TKovFileTime();
        // A file time counts steps of 100 nanoseconds, 10000 to the millisecond. Even the year
        // 9999 stays well inside 64 bits.
        return TKovFileTime(static_cast<quint64>(ms) * 10000ULL);
    } catch (const EInvalidOp&) {
        return TKovFileTime();
    }
}

TKovFileTime TKovFileTime::CurrentUTC()
{
    // The clock moved for tests moves this one too.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() + FileTimeUnixDeltaMs +
                      static_cast<qint64>(std::llround(ClockOffsetDays() * MSecsPerDay));
    return ms < 0 ? TKovFileTime() : TKovFileTime(static_cast<quint64>(ms) * 10000ULL);
}

TDateTime TKovFileTime::ToDateTime() const
{
    const quint64 ticks = Date();
    // Counts with the top bit set give 0, the date that IsValid refuses.
    if (ticks > 0x7FFFFFFFFFFFFFFFULL)
        return 0;
    try {
        // The division drops everything below a millisecond. Counts beyond the year 9999 get
        // through here, but UTCToLocal raises EInvalidOp for them and the answer is 0.
        const qint64 unixMs = static_cast<qint64>(ticks / 10000ULL) - FileTimeUnixDeltaMs;
        return TDateUtils::UTCToLocal(UnixMSecsToDateTime(unixMs));
    } catch (const EInvalidOp&) {
        return 0;
    }
}

// The resolution is in steps of 100 nanoseconds; a difference equal to it already counts. With
// 20000000, two times 19999999 steps apart are equal. Zero or a negative resolution compares
// exactly.
int TKovFileTime::Compare(const TKovFileTime& pFileTime, qint64 pResolution) const
{
    const quint64 a = Date();
    const quint64 b = pFileTime.Date();
    const quint64 resolution = pResolution < 0 ? 0 : static_cast<quint64>(pResolution);
    // The values are compared before they are subtracted, as the unsigned difference would wrap
    // round the other way.
    if (a > b && a - b >= resolution)
        return 1;
    if (a < b && b - a >= resolution)
        return -1;
    return 0;
}

QString TKovFileTime::ToString(bool pWithTime) const
{
    // An upper half of 0 means less than 2^32 steps, about 429 seconds after the start of 1601,
    // and is shown as no time at all.
    if (dwHighDateTime == 0)
        return QString();
    try {
        return TDateUtils::DateTimeToString(ToDateTime(), pWithTime, false);
    } catch (...) {
        return QString();
    }
}

QString TKovFileTime::ToString(TDateFormat pDateFormat) const
{
    // The same rule for an empty time as in the other ToString; here too any exception ends in an
    // empty text.
    if (dwHighDateTime == 0)
        return QString();
    try {
        return TDateUtils::DateTimeToString(ToDateTime(), pDateFormat, false);
    } catch (...) {
        return QString();
    }
}

// ---------------------------------------------------------------------------
// TDateUtils: display

QString TDateUtils::GetShortDateFormat()
{
    // Held while the settings are read as well, so that a thread coming second finds the finished
    // format.
    std::lock_guard<std::mutex> lock(gShortDateMutex);
    if (!gShortDateFormatSet) {
        const TFormatSettings fs = FormatSettings();
        QString f = fs.ShortDateFormat;
        // The separator is written into the cached text, so a later change of the separator or the
        // short date format shows only after ClearShortDateFormatCache.
        f.replace('/', fs.DateSeparator);
        gShortDateFormat = f;
        gShortDateFormatSet = true;
    }
    return gShortDateFormat;
}

void TDateUtils::ClearShortDateFormatCache()
{
    std::lock_guard<std::mutex> lock(gShortDateMutex);
    gShortDateFormat.clear();
    gShortDateFormatSet = false;
}

namespace {

// The pattern of a date and a time. Lists format every row with the same
// one: the last one made is kept per thread and kind, and made anew when a
// setting it comes from changed.
QString DateAndTimePattern(bool pLong, const QString& pDate, const QString& pTime)
{
    struct TPattern {
        QString Date, Time, Joined;
    };
    // One slot for the short and one for the long time, so that using both in turn does not
    // rebuild either.
    thread_local TPattern made[2];
    TPattern& p = made[pLong ? 1 : 0];
    // Joined is null only before the first use, as it holds at least the blank afterwards.
    // Comparing both parts catches a changed setting without a call to clear this cache.
    if (p.Joined.isNull() || p.Date != pDate || p.Time != pTime) {
        p.Date = pDate;
        p.Time = pTime;
        p.Joined = pDate + " " + pTime;
    }
    return p.Joined;
}

} // namespace

QString TDateUtils::GetDateFormat(TDateFormat pDateFormat)
{
    const TFormatSettings& fs = FormatSettings();
    switch (pDateFormat) {
    case dfDate:
        return GetShortDateFormat();
    case dfDateTimeShort:
        return DateAndTimePattern(false, GetShortDateFormat(), fs.ShortTimeFormat);
    case dfDateTimeLong:
        return DateAndTimePattern(true, GetShortDateFormat(), fs.LongTimeFormat);
    case dfDateTimeISO:
        return GetShortDateFormat() + "T" + "hh:nn:ss";
    case dfTimeShort:
        return fs.ShortTimeFormat;
    }
    // Reached only by a number that is none of the enum values above.
    throw EInvalidEnumArgumentException("value");
}

QString TDateUtils::DateTimeToString(const QString& Format, TDateTime DateTime)
{
    return FormatDateTime(Format, DateTime, FormatSettings());
}

QString TDateUtils::DateTimeToString(TDateTime pDateTime, bool pWithTime, bool pCatchInvalidOpError)
{
    // Dates up to and including 1970-01-01 00:00 are shown as empty, and so is NaN, which fails
    // the comparison. EInvalidOp can therefore come only from values past the end of the calendar,
    // and pCatchInvalidOpError decides whether it becomes an empty text.
    if (!IsValid(pDateTime, UnixDateDelta))
        return QString();
    try {
        const TFormatSettings& fs = FormatSettings();
        QString pattern = fs.ShortDateFormat;
        if (pWithTime)
            pattern += " " + fs.ShortTimeFormat;
        return FormatDateTime(pattern, pDateTime, fs);
    } catch (const EInvalidOp&) {
        if (pCatchInvalidOpError)
            return QString();
        throw;
    }
}

QString TDateUtils::DateTimeToString(TDateTime pDateTime, TDateFormat pDateTimeFormat,
                                     bool pCatchInvalidOpError)
{
    // The same limit as in the overload above, so the ISO text also starts after 1970-01-01 00:00.
    if (!IsValid(pDateTime, UnixDateDelta))
        return QString();
    try {
        if (pDateTimeFormat == dfDateTimeISO) {
            // The quotes keep the signs literal: a bare colon would become the time separator of
            // the settings, and a bare T the short time.
            QString text = FormatDateTime("yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz", pDateTime, FormatSettings());
            const int offset = LocalUTCOffsetSeconds(pDateTime);
            if (offset == 0)
                return text + "Z";
            // The sign is written separately, so the minutes are taken without it: -12600 seconds
            // are 210 minutes and give "-03:30".
            const int minutes = std::abs(offset) / 60;
            return text +
                   QString::asprintf("%s%.2d:%.2d", offset < 0 ? "-" : "+", minutes / 60, minutes % 60);
        }
        return FormatDateTime(GetDateFormat(pDateTimeFormat), pDateTime, FormatSettings());
    } catch (const EInvalidOp&) {
        if (pCatchInvalidOpError)
            return QString();
        throw;
    }
}

// ---------------------------------------------------------------------------
// TDateUtils: parsing and comparing

TDateTime TDateUtils::StringToDateTime(const QString& DateStr, const QString& Format, QChar DateSeparator,
                                       QChar TimeSeparator)
{
    // Works on a copy, so the separators and formats set here do not reach the shared settings. A
    // null separator keeps the one of the settings. From the format the parser takes only the
    // order of day, month and year.
    TFormatSettings fs = FormatSettings();
    if (!DateSeparator.isNull())
        fs.DateSeparator = DateSeparator;
    if (!TimeSeparator.isNull())
        fs.TimeSeparator = TimeSeparator;
    fs.ShortDateFormat = Format;
    fs.LongDateFormat = Format;
    return StrToDateTime(DateStr, fs);
}

TDateTime TDateUtils::StringToDateTimeDef(const QString& pDateStr, TDateTime pDefault, const QString& pFormat,
                                          QChar pDateSeparator, QChar pTimeSeparator)
{
    try {
        // Only an unreadable text leads to the default; other exceptions pass through.
        return StringToDateTime(pDateStr, pFormat, pDateSeparator, pTimeSeparator);
    } catch (const EConvertError&) {
        return pDefault;
    }
}

// 0 stands for no date and is refused whatever the border. The border itself is invalid too, and
// NaN fails the comparison.
bool TDateUtils::IsValid(TDateTime pDateTime, TDateTime pInvalidDateBorder)
{
    return pDateTime != 0 && pDateTime > pInvalidDateBorder;
}

// The resolution is in days, so one second is 1.0 / 86400. A difference equal to the resolution
// already counts, and with 0 the comparison is exact.
int TDateUtils::Compare(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution)
{
    const double difference = pDateTime1 - pDateTime2;
    if (std::fabs(difference) < pResolution)
        return 0;
    if (pDateTime1 < pDateTime2)
        return -1;
    return pDateTime1 > pDateTime2 ? 1 : 0;
}

bool TDateUtils::Equal(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution)
{
    return Compare(pDateTime1, pDateTime2, pResolution) == 0;
}

TDateTime TDateUtils::ExtractDate(TDateTime pDateTime)
{
    return std::trunc(pDateTime);
}

// The sign stays: -1.25 gives -0.25. ComposeDateTime takes such a fraction as it is, since it uses
// only its size.
TDateTime TDateUtils::ExtractTime(TDateTime pDateTime)
{
    return pDateTime - std::trunc(pDateTime);
}

// ---------------------------------------------------------------------------
// TDateUtils: calendar steps and prefixes

TDateTime TDateUtils::GetLastDayOfMonth(TDateTime pDateTime)
{
    int y, m, d;
    DecodeDate(pDateTime, y, m, d);
    return ComposeDateTime(EncodeDate(y, m, DaysInMonth(y, m)), pDateTime);
}

// Goes one day past the last of the month, so December needs no case of its own. The time of day
// is kept.
TDateTime TDateUtils::GetFirstDayOfNextMonth(TDateTime pDateTime)
{
    const TDateTime last = GetLastDayOfMonth(pDateTime);
    return ComposeDateTime(std::trunc(last) + 1, last);
}

TDateTime TDateUtils::GetFirstWeekDayOfNextMonth(TDateTime pDateTime, int pWeekDay)
{
    TDateTime d = GetFirstDayOfNextMonth(pDateTime);
    const int v = DayOfWeek(d);
    // 0 accepts whatever weekday the first falls on. Otherwise the step is 1 to 6 days: if the
    // first is a Wednesday (4), Friday (6) is 2 days on and Monday (2) is 2 - 4 + 7 = 5 days on.
    if (pWeekDay != 0 && v != pWeekDay)
        d = ComposeDateTime(std::trunc(d) + (pWeekDay > v ? pWeekDay - v : pWeekDay - v + 7), d);
    return d;
}

QString TDateUtils::GetPrefixByDate(TDateTime pDate)
{
    return FormatDateTime("yyyy-mm-dd", pDate);
}

QString TDateUtils::GetPrefixByDateTime(TDateTime pDateTime)
{
    // Minutes are written as nn and the hyphens are copied as they are, so the text does not
    // depend on the separators of the settings. Its fields run from large to small and sort by
    // time.
    return FormatDateTime("yyyy-mm-dd_hh-nn-ss", pDateTime);
}

QString TDateUtils::GetPrefixByTime(TDateTime pTime)
{
    return FormatDateTime("hh-nn-ss", pTime);
}

// ---------------------------------------------------------------------------
// TDateUtils: time zones

bool TDateUtils::IsUTCSummerTime(TDateTime dateUTC)
{
    int y, m, d;
    DecodeDate(dateUTC, y, m, d);
    const double fiveY = 5.0 * y;
    // Gives the last Sunday of March. For 2024, 2530 + 4 = 2534 leaves no remainder by 7, so it is
    // the 31st; for October 2531 leaves 4, so it is the 27th.
    const int startDay = 31 - static_cast<int>(std::trunc(fiveY / 4 + 4)) % 7;
    const int endDay = 31 - static_cast<int>(std::trunc(fiveY / 4 + 1)) % 7;
    const TDateTime oneOClock = 1.0 / 24;
    const TDateTime start = EncodeDate(y, 3, startDay) + oneOClock;
    const TDateTime end = EncodeDate(y, 10, endDay) + oneOClock;
    return start <= dateUTC && dateUTC <= end;
}

TDateTime TDateUtils::ExtractDaylightFromUTC(TDateTime dateUTC)
{
    return IsUTCSummerTime(dateUTC) ? dateUTC - 1.0 / 24 : dateUTC;
}

TDateTime TDateUtils::UTCToLocal(TDateTime pDateTime)
{
    const qint64 ms = DateTimeToUnixMSecs(pDateTime);
    // The offset is looked up for the second that contains the instant, while the milliseconds are
    // carried over unchanged.
    return UnixMSecsToDateTime(ms + offsetAtUtc(floorDiv(ms, 1000)) * 1000LL);
}

int TDateUtils::LocalUTCOffsetSeconds(TDateTime pLocalDateTime)
{
    return offsetAtLocal(floorDiv(DateTimeToUnixMSecs(pLocalDateTime), 1000));
}

// Not an exact inverse of UTCToLocal: in the hour shown twice, a time from the second showing
// comes back as the first, an hour earlier.
TDateTime TDateUtils::LocalToUTC(TDateTime pDateTime)
{
    const qint64 ms = DateTimeToUnixMSecs(pDateTime);
    return UnixMSecsToDateTime(ms - offsetAtLocal(floorDiv(ms, 1000)) * 1000LL);
}

TDateTime TDateUtils::MoveToNextFullHour(TDateTime pDateTime)
{
    double hours = pDateTime * 24;
    // A value on the hour may come out a hair below it in binary.
    const double nearest = std::round(hours);
    // Without this, a 10:00 that came out as 9.9999999999 hours would be cut to 9 and answer 10:00
    // again instead of 11:00. The tolerance is a few microseconds.
    if (std::fabs(hours - nearest) < 1e-9)
        hours = nearest;
    return (std::trunc(hours) + 1) / 24;
}

// ---------------------------------------------------------------------------
// TDateUtils: texts

QString TDateUtils::DayOfWeekToString(int pDay)
{
    switch (pDay) {
    case 0:
        return QString();
    case 1:
        return tr("Sunday");
    case 2:
        return tr("Monday");
    case 3:
        return tr("Tuesday");
    case 4:
        return tr("Wednesday");
    case 5:
        return tr("Thursday");
    case 6:
        return tr("Friday");
    case 7:
        return tr("Saturday");
    }
    throw EInvalidArgumentValue("pDay", QString::number(pDay), "Day of week must be 0 to 7");
}

QString TDateUtils::DaysOfWeekToString(const TDaysOfWeek& pDaysOfWeek, const QString& pSeparator)
{
    QString result;
    // The days come out from Sunday to Saturday whatever order they were added in, and the
    // separator stands only between names.
    for (int day = 1; day <= 7; ++day) {
        if (!pDaysOfWeek.Contains(day))
            continue;
        if (!result.isEmpty())
            result += pSeparator;
        result += DayOfWeekToString(day);
    }
    return result;
}

QString TDateUtils::DayOfMonthToString(TDayOfMonth pDayOfMonth)
{
    if (pDayOfMonth == md_None)
        return QString();
    if (pDayOfMonth == md_Last)
        return tr("Last");
    return QString::number(static_cast<int>(pDayOfMonth));
}

QString TDateUtils::DaysOfMonthToString(const TDaysOfMonth& pDaysOfMonth, const QString& pSeparator)
{
    QString result;
    // The loop numbers are cast to the enum, so its values 1 to 31 have to be the days themselves.
    for (int day = 1; day <= 31; ++day) {
        const auto d = static_cast<TDayOfMonth>(day);
        if (!pDaysOfMonth.Contains(d))
            continue;
        if (!result.isEmpty())
            result += pSeparator;
        result += DayOfMonthToString(d);
    }
    return result;
}

// Parts that are 0 are left out: 3605 gives "1 hour, 5 seconds", and 90061 gives one of each unit.
// For 0 and for negative input no part is above 0, so the text is empty.
QString TDateUtils::SecondsToTimeString(qint32 pSecondsValue)
{
    const qint32 s = pSecondsValue;
    const qint32 counts[4] = {s / 86400, (s % 86400) / 3600, (s % 3600) / 60, s % 60};
    static const char* const plural[4] = {"days", "hours", "minutes", "seconds"};
    static const char* const singular[4] = {"day", "hour", "minute", "second"};
    QString result;
    for (int i = 0; i < 4; ++i) {
        const qint32 n = counts[i];
        if (n <= 0)
            continue;
        if (i > 0 && !result.isEmpty())
            result += ", ";
        result += QString::number(n) + " " + tr(n >= 2 ? plural[i] : singular[i]);
    }
    return result;
}

QString TDateUtils::ToSQLString(TDateTime pDateTime)
{
    // Fifteen significant digits, no grouping, trailing zeros dropped; the
    // conversion ignores the locale, so the separator is always ".".
    QString text = QString::number(pDateTime, 'g', 15);
    text.replace(',', '.');
    return text;
}

// The offset is in days and is added before the conversion. SQL Server counts its datetime from
// 1900-01-01, which is day 2 here, so an offset can bridge the two counts.
QString TDateUtils::ToMSSQLString(TDateTime pDateTime, double pOffset)
{
    return ToSQLString(pDateTime + pOffset);
}

// ---------------------------------------------------------------------------

TDateTime GetDatePart(TDateTime value)
{
    return TDateUtils::ExtractDate(value);
}

TDateTime GetTimePart(TDateTime value)
{
    return TDateUtils::ExtractTime(value);
}

bool IsDateTimeValid(TDateTime value, TDateTime border)
{
    return TDateUtils::IsValid(value, border);
}

// Lets EInvalidOp through for values past the year 9999, while dates up to 1970-01-01 00:00 still
// give an empty text.
QString DateTimeToFormatString(TDateTime value, TDateFormat format)
{
    return TDateUtils::DateTimeToString(value, format, false);
}
