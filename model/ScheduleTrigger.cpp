/*
 * Works out when a scheduled scan is next due, and turns schedules into ROOTS column values and
 * back into a kind and interval. A trigger's scan time holds a date and a time of day in one
 * number; CalcNextScanTime keeps the time of day and adds the whole days that the helper for the
 * schedule type finds. Each kind's Assign stores its settings first and then moves the scan time
 * to the first matching day, so comparisons and texts work with the moved time. Only the service
 * build applies the week interval when it looks for the next day.
 */
#include "ScheduleTrigger.h"

#include "DateTime.h"
#include "Format.h"
#include "FormatSettings.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// One translation context serves the texts of all trigger kinds, so a new text has to be listed
// under the base class name.
QString tr(const char* text)
{
    return QCoreApplication::translate("TCustomScheduleTrigger", text);
}

// The time of day in whole milliseconds, so that the same clock time on two
// different days compares equal although the fractions differ in their last bits.
qint64 TimeOfDayMSecs(TDateTime value)
{
    return std::llround((value - std::trunc(value)) * MSecsPerDay);
}

// Gives 0 (today) to 7 days, or -1 when no day from 1 to 7 is chosen. With today 5 and days 2 and
// 6 chosen, the distances are 4 and 1, so the result is 1.
int DaysToNextScheduledWeekDay(const TDaysOfWeek& pDaysOfWeek, TDateTime pDate, bool pTimeHasPassed)
{
    const int today = DayOfWeek(pDate);
    int result = INT_MAX;
    for (int day = 1; day <= 7; ++day) {
        if (!pDaysOfWeek.Contains(day))
            continue;
        int k = day - today;
        // Today's run is already over, so the same week day counts again a week later; without
        // this the result would be a time in the past.
        if (k == 0 && pTimeHasPassed)
            k = 7;
        else if (k < 0)
            k += 7;
        result = std::min(result, k);
    }
    return result == INT_MAX ? -1 : result;
}

#ifdef HARROWMERE_SERVICE
// The service performs the runs, so it also honours the week interval: the
// next chosen week day is pushed on by whole weeks until the interval since
// the last run is kept.
int ApplyWeekInterval(int pDays, quint32 pWeekInterval, TDateTime pDate, TDateTime pLastScan)
{
    // An interval of 1 needs no push, and a result of 0 or -1 is passed through as it is.
    if (pWeekInterval <= 1 || pDays <= 0)
        return pDays;
    // Signed and 64 bits wide, because the subtraction below can take it under zero, where the
    // unsigned parameter type would wrap.
    qint64 interval = pWeekInterval;
    // The last scan's time of day cancels out, leaving the days from the last scan's date to the
    // candidate day. With interval 2, last scan on day 100 and today day 103, a candidate 4 days
    // ahead has span 7, so the loop raises 4 to 11 and the run falls on day 114, two weeks after
    // the last.
    const double span = std::trunc(pDate) + pDays + (pLastScan - std::trunc(pLastScan)) - pLastScan;
    if (span > 7.0)
        interval -= static_cast<qint64>(std::floor(span / 7.0));
    qint64 days = pDays;
    while (days <= (interval - 1) * 7)
        days += 7;
    return static_cast<int>(days);
}
#endif

// Days from the date to the next chosen day of a month. A chosen day that a
// month does not have (30 in February) is skipped in that month; the last
// day is the month's own last day. Looking month by month keeps the result
// on a chosen day even when the following month is shorter than this one.
int DaysToNextScheduledMonthDay(const TDaysOfMonth& pDaysOfMonth, TDateTime pDate, bool pTimeHasPassed)
{
    // For day 30 on 31 January of a common year, January's 30th is past and February has none, so
    // 30 March is taken, 58 days ahead. For the last day, once today's time has passed, 28
    // February is taken, 28 days ahead.
    int year = 0, month = 0, day = 0;
    DecodeDate(pDate, year, month, day);
    const TDateTime date = std::trunc(pDate);
    int result = INT_MAX;
    for (int m = md_1; m <= md_Last; ++m) {
        if (!pDaysOfMonth.Contains(static_cast<TDayOfMonth>(m)))
            continue;
        int y = year, mo = month;
        // Every chosen day occurs within the next two months; a year is ample.
        for (int step = 0; step < 13; ++step) {
            const int length = DaysInMonth(y, mo);
            // The enumerator's number is used directly as the day of the month; only md_Last is
            // replaced, by the length of the month being looked at.
            const int target = m == md_Last ? length : m;
            const bool exists = target <= length;
            // In the starting month the day must still lie ahead, or be today with its time not
            // yet passed; in later months every existing day qualifies.
            const bool ahead = step > 0 || target > day || (target == day && !pTimeHasPassed);
            if (exists && ahead) {
                const int k = static_cast<int>(EncodeDate(y, mo, target) - date);
                result = std::min(result, k);
                // The first hit is the nearest date for this chosen day; the outer loop then keeps
                // the smallest distance over all chosen days.
                break;
            }
            if (++mo > 12) {
                mo = 1;
                ++y;
            }
        }
    }
    return result == INT_MAX ? -1 : result;
}

} // namespace

// --- base ---------------------------------------------------------------------------

std::unique_ptr<TCustomScheduleTrigger>
TCustomScheduleTrigger::CreateScheduleTrigger(TScheduleType pScheduleType, TDateTime pScanTime,
                                              quint32 pInterval, const TDaysOfWeek& pDaysOfWeek,
                                              const TDaysOfMonth& pDaysOfMonth)
{
    // Gives null, not an exception, when the values make no schedule, so callers must check the
    // result. The caller owns the trigger.
    switch (pScheduleType) {
    case TScheduleType::st_Daily:
        return std::make_unique<TDailyScheduleTrigger>(pScanTime, pInterval);
    case TScheduleType::st_Weekly: {
        // Element 0 is no real week day, so a set holding only 0 counts as empty. The trigger
        // still gets the set as passed in.
        const TDaysOfWeek days = pDaysOfWeek - TDaysOfWeek{0};
        if (days.IsEmpty() || pInterval == 0)
            return nullptr;
        return std::make_unique<TWeeklyScheduleTrigger>(pScanTime, pInterval, pDaysOfWeek);
    }
    case TScheduleType::st_Monthly: {
        const TDaysOfMonth days = pDaysOfMonth - TDaysOfMonth{md_None};
        if (days.IsEmpty())
            return nullptr;
        return std::make_unique<TMonthlyScheduleTrigger>(pScanTime, pDaysOfMonth);
    }
    default:
        return nullptr;
    }
}

TDateTime TCustomScheduleTrigger::CalcNextScanTime(TScheduleType pScheduleType, quint32 pInterval,
                                                   const TDaysOfWeek& pDaysOfWeek,
                                                   const TDaysOfMonth& pDaysOfMonth,
                                                   TDateTime pLastScanDateTime,
                                                   TDateTime pFirstPosibleDateTime)
{
    const TDateTime last = pLastScanDateTime;
    TDateTime first = pFirstPosibleDateTime;
    // Stands before the replacement of 0 by the current time, so without a schedule the caller
    // gets its own value back, even 0.
    if (pScheduleType != TScheduleType::st_Daily && pScheduleType != TScheduleType::st_Weekly &&
        pScheduleType != TScheduleType::st_Monthly)
        return first;
    if (first == 0)
        first = Now();
    // The search starts at the later of the two times, so a first possible time before the last
    // scan time cannot pull the result back.
    const TDateTime from = first > last ? first : last;
    // An equal time of day has not passed. A start time used as both arguments therefore stays on
    // its own day if that day matches.
    const bool timeHasPassed = TimeOfDayMSecs(last) < TimeOfDayMSecs(from);

    int days = 0;
    switch (pScheduleType) {
    case TScheduleType::st_Daily:
        days = timeHasPassed ? static_cast<int>(pInterval) : 0;
        break;
    case TScheduleType::st_Weekly:
        days = DaysToNextScheduledWeekDay(pDaysOfWeek, from, timeHasPassed);
#ifdef HARROWMERE_SERVICE
        days = ApplyWeekInterval(days, pInterval, from, last);
#endif
        break;
    default:
        days = DaysToNextScheduledMonthDay(pDaysOfMonth, from, timeHasPassed);
        break;
    }
    // Last time 100.25 (06:00), first possible 103.5 (noon) and a daily interval of 2 give 103 + 2
    // + 0.25 = 105.25. With first possible 103.0 the time has not passed, and the result is
    // 103.25.
    return std::trunc(from) + days + (last - std::trunc(last));
}

TDateTime TCustomScheduleTrigger::GetNextScanTime(TDateTime pFirstPosibleDateTime) const
{
    return CalcNextScanTime(GetScheduleType(), GetInterval(), GetDaysOfTheWeek(), GetDaysOfTheMonth(),
                            fScanTime, pFirstPosibleDateTime);
}

bool TCustomScheduleTrigger::Equals(TDateTime pScanTime) const
{
    // Compares date and time of day together, within ScanTimeResolution, so rounding in the stored
    // fraction does not make two schedules differ.
    return TDateUtils::Compare(fScanTime, pScanTime, ScanTimeResolution) == 0;
}

// Each kind compares only what it uses: a monthly schedule ignores the interval, a daily one the
// day sets. pScanTime is compared as given, without the move to a matching day that Assign makes.
// Any other type gives false, so two absent schedules do not count as equal here.
bool TCustomScheduleTrigger::Equals(TScheduleType pScheduleType, TDateTime pScanTime, quint32 pInterval,
                                    const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth) const
{
    switch (pScheduleType) {
    case TScheduleType::st_Daily:
        return GetScheduleType() == TScheduleType::st_Daily && Equals(pScanTime) &&
               GetInterval() == pInterval;
    case TScheduleType::st_Weekly:
        return GetScheduleType() == TScheduleType::st_Weekly && Equals(pScanTime) &&
               GetInterval() == pInterval && GetDaysOfTheWeek() == pDaysOfWeek;
    case TScheduleType::st_Monthly:
        return GetScheduleType() == TScheduleType::st_Monthly && Equals(pScanTime) &&
               GetDaysOfTheMonth() == pDaysOfMonth;
    default:
        return false;
    }
}

// The other trigger's scan time has already been moved by its own Assign, so two different starts
// that lead to the same first run can be equal.
bool TCustomScheduleTrigger::Equals(const TCustomScheduleTrigger* pTrigger) const
{
    if (!pTrigger)
        return false;
    return Equals(pTrigger->GetScheduleType(), pTrigger->ScanTime(), pTrigger->GetInterval(),
                  pTrigger->GetDaysOfTheWeek(), pTrigger->GetDaysOfTheMonth());
}

QString TCustomScheduleTrigger::TimeText() const
{
    return FormatDateTime(FormatSettings().ShortTimeFormat, fScanTime);
}

QString TCustomScheduleTrigger::StartText() const
{
    return Format(tr("starting with the %s"), {TDateUtils::DateTimeToString(fScanTime, false)});
}

QString TCustomScheduleTrigger::ToString() const
{
    return TimeText() + " / " + StartText();
}

// Copies the fields without running Assign, so the scan time is not worked out again. Each kind
// overrides this, since the base version would copy only the base part.
std::unique_ptr<TCustomScheduleTrigger> TCustomScheduleTrigger::Clone() const
{
    return std::make_unique<TCustomScheduleTrigger>(*this);
}

// --- daily --------------------------------------------------------------------------

TDailyScheduleTrigger::TDailyScheduleTrigger(TDateTime pScanTime, quint32 pIntervalInDays)
{
    // While a constructor runs, virtual getters resolve to the class being built, so the
    // calculation inside Assign uses this kind's settings and not those of a class derived from
    // it.
    Assign(pScanTime, pIntervalInDays);
}

void TDailyScheduleTrigger::Assign(TDateTime pScanTime, quint32 pIntervalInDays)
{
    TCustomScheduleTrigger::Assign(pScanTime);
    fScanInterval = pIntervalInDays;
    // The start is both the last and the first possible time, so the time has not passed and a
    // nonzero start stays as it is. A start of 0 is replaced by the current time inside the
    // calculation, which gives a coming date.
    fScanTime = GetNextScanTime(pScanTime);
}

QString TDailyScheduleTrigger::ToString() const
{
    const QString every = fScanInterval == 1
                              ? tr("every day")
                              : Format(tr("every %d days"), {static_cast<qint64>(fScanInterval)});
    return TimeText() + " / " + every + " / " + StartText();
}

std::unique_ptr<TCustomScheduleTrigger> TDailyScheduleTrigger::Clone() const
{
    return std::make_unique<TDailyScheduleTrigger>(*this);
}

// Null fails the cast as well and is left to the base test, like a trigger of another kind.
bool TDailyScheduleTrigger::EqualsObject(const TCustomScheduleTrigger* pOther) const
{
    if (dynamic_cast<const TDailyScheduleTrigger*>(pOther))
        return Equals(pOther);
    return TCustomScheduleTrigger::EqualsObject(pOther);
}

// --- weekly -------------------------------------------------------------------------

TWeeklyScheduleTrigger::TWeeklyScheduleTrigger(TDateTime pScanTime, quint32 pWeekInterval,
                                               const TDaysOfWeek& pDaysOfTheWeek)
{
    Assign(pScanTime, pWeekInterval, pDaysOfTheWeek);
}

void TWeeklyScheduleTrigger::Assign(TDateTime pScanTime, quint32 pWeekInterval,
                                    const TDaysOfWeek& pDaysOfTheWeek)
{
    TCustomScheduleTrigger::Assign(pScanTime);
    fWeekInterval = pWeekInterval;
    fDaysOfTheWeek = pDaysOfTheWeek;
    // Comes after the interval and the days are stored, because the calculation reads them through
    // the getters. With an interval of 1, a start two days before the only chosen week day moves
    // on by two days; a start on a chosen day stays.
    fScanTime = GetNextScanTime(pScanTime);
}

QString TWeeklyScheduleTrigger::ToString() const
{
    QString weeks;
    // Every week is the normal case and gets no extra text; the interval is named from 2 upwards.
    if (fWeekInterval >= 2)
        weeks = " " + Format(tr("all %d weeks"), {static_cast<qint64>(fWeekInterval)}) + " ";
    return TimeText() + " / " + tr("each") + " " + TDateUtils::DaysOfWeekToString(fDaysOfTheWeek, ", ") +
           weeks + " / " + StartText();
}

std::unique_ptr<TCustomScheduleTrigger> TWeeklyScheduleTrigger::Clone() const
{
    return std::make_unique<TWeeklyScheduleTrigger>(*this);
}

bool TWeeklyScheduleTrigger::EqualsObject(const TCustomScheduleTrigger* pOther) const
{
    if (dynamic_cast<const TWeeklyScheduleTrigger*>(pOther))
        return Equals(pOther);
    return TCustomScheduleTrigger::EqualsObject(pOther);
}

// --- monthly ------------------------------------------------------------------------

TMonthlyScheduleTrigger::TMonthlyScheduleTrigger(TDateTime pScanTime, const TDaysOfMonth& pDaysOfTheMonth)
{
    Assign(pScanTime, pDaysOfTheMonth);
}

void TMonthlyScheduleTrigger::Assign(TDateTime pScanTime, const TDaysOfMonth& pDaysOfTheMonth)
{
    TCustomScheduleTrigger::Assign(pScanTime);
    fDaysOfTheMonth = pDaysOfTheMonth;
    // Needs the day set stored above. A start on the 10th with only day 15 chosen moves to the
    // 15th at the same time of day.
    fScanTime = GetNextScanTime(pScanTime);
}

QString TMonthlyScheduleTrigger::ToString() const
{
    return TimeText() + " / " +
           Format(tr("monthly each %s"), {TDateUtils::DaysOfMonthToString(fDaysOfTheMonth, ", ")}) + " / " +
           StartText();
}

std::unique_ptr<TCustomScheduleTrigger> TMonthlyScheduleTrigger::Clone() const
{
    return std::make_unique<TMonthlyScheduleTrigger>(*this);
}

bool TMonthlyScheduleTrigger::EqualsObject(const TCustomScheduleTrigger* pOther) const
{
    if (dynamic_cast<const TMonthlyScheduleTrigger*>(pOther))
        return Equals(pOther);
    return TCustomScheduleTrigger::EqualsObject(pOther);
}

// --- ROOTS encoding -----------------------------------------------------------------

TScheduleRowValues TScheduleRowValues::FromTrigger(const TCustomScheduleTrigger* pTrigger)
{
    TScheduleRowValues values;
    // Without a trigger the row keeps the struct's initial values.
    if (!pTrigger)
        return values;
    const TDateTime scanTime = pTrigger->ScanTime();
    // Only the fraction of the day is taken, so 18:00 gives 0.75 whatever the start date is.
    values.ScanHour = scanTime - std::trunc(scanTime);
    switch (pTrigger->GetScheduleType()) {
    case TScheduleType::st_Daily:
    case TScheduleType::st_Weekly:
        values.ScanInterval = pTrigger->GetInterval();
        break;
    default:
        // A monthly schedule has no interval of its own, so ScanInterval keeps its initial value.
        break;
    }
    if (pTrigger->GetScheduleType() == TScheduleType::st_Weekly)
        values.WeekDays = static_cast<quint32>(pTrigger->GetDaysOfTheWeek().ToMask());
    // Narrowed to 32 bits first and then reinterpreted as signed, so the highest bit survives in
    // the signed column as a negative number.
    if (pTrigger->GetScheduleType() == TScheduleType::st_Monthly)
        values.MonthDays = static_cast<qint32>(static_cast<quint32>(pTrigger->GetDaysOfTheMonth().ToMask()));
    return values;
}

// The kind is not stored but follows from which columns are filled, so the order of the tests
// matters: the no-schedule marker comes first, week days win over month days, and a row with
// neither is daily.
TScheduleType TScheduleRowValues::ScheduleType() const
{
    if (ScanHour == NoScheduleScanHour)
        return TScheduleType::st_None;
    if (WeekDays > 0)
        return TScheduleType::st_Weekly;
    // Tested as a bit pattern: a set holding the last day is negative in the
    // signed column and is still a monthly schedule.
    if (MonthDays != 0)
        return TScheduleType::st_Monthly;
    return TScheduleType::st_Daily;
}

quint32 TScheduleRowValues::Interval() const
{
    const double days = std::trunc(ScanInterval);
    // Written as a negated test so that NaN gives 0 too, along with zero, negative values and
    // fractions below 1; 2.7 gives 2.
    if (!(days > 0))
        return 0;
    // Capped before the cast, because converting a double beyond the range of quint32 is
    // undefined.
    return days >= 4294967295.0 ? 4294967295u : static_cast<quint32>(days);
}
