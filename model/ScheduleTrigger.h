#pragma once

#include "DateUtils.h"
#include "KovTypes.h"

#include <QString>

#include <memory>

// The schedule of a scan root: daily every n days, weekly on chosen week
// days, or monthly on chosen days of the month, always at one time of day.
// A trigger computes its next run after a moment, compares itself with
// stored settings and describes itself for the scans list. Whoever creates a
// trigger owns it.
class TCustomScheduleTrigger {
public:
    explicit TCustomScheduleTrigger(TDateTime pScanTime = 0) { TCustomScheduleTrigger::Assign(pScanTime); }
    virtual ~TCustomScheduleTrigger() = default;
    TCustomScheduleTrigger(const TCustomScheduleTrigger&) = default;
    TCustomScheduleTrigger& operator=(const TCustomScheduleTrigger&) = delete;

    // Two scan times closer than this (1/43920 day, about 1.97 s) are the same.
    static constexpr double ScanTimeResolution = 1.0 / 43920.0;

    // A trigger of the type, or none for st_None, for settings that cannot
    // fire (weekly without days or with a week interval of 0, monthly
    // without days) and for unknown types.
    static std::unique_ptr<TCustomScheduleTrigger>
    CreateScheduleTrigger(TScheduleType pScheduleType, TDateTime pScanTime, quint32 pInterval,
                          const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth);

    // The first run at or after pFirstPosibleDateTime (0: now) and not
    // before pLastScanDateTime, at the time of day of pLastScanDateTime.
    // st_None answers pFirstPosibleDateTime unchanged.
    static TDateTime CalcNextScanTime(TScheduleType pScheduleType, quint32 pInterval,
                                      const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth,
                                      TDateTime pLastScanDateTime, TDateTime pFirstPosibleDateTime);

    TDateTime ScanTime() const { return fScanTime; }
    TScheduleType ScheduleType() const { return GetScheduleType(); }

    virtual TScheduleType GetScheduleType() const { return TScheduleType::st_None; }
    virtual quint32 GetInterval() const { return 1; }
    virtual TDaysOfWeek GetDaysOfTheWeek() const { return {}; }
    virtual TDaysOfMonth GetDaysOfTheMonth() const { return {}; }
    // The text of the scans list: "10:00 / every day / starting with the ...".
    virtual QString ToString() const;
    virtual std::unique_ptr<TCustomScheduleTrigger> Clone() const;

    // Stores the scan time as it is (the kinds' forms move it to the first run).
    void Assign(TDateTime pScanTime) { fScanTime = pScanTime; }
    TDateTime GetNextScanTime(TDateTime pFirstPosibleDateTime) const;

    bool Equals(TDateTime pScanTime) const;
    // False for st_None; otherwise true when this trigger is of that type and
    // its scan time and the values its type holds are equal.
    bool Equals(TScheduleType pScheduleType, TDateTime pScanTime, quint32 pInterval,
                const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth) const;
    // False for none.
    bool Equals(const TCustomScheduleTrigger* pTrigger) const;
    // The general object comparison: a trigger of the same kind by its
    // values, any other object by identity.
    virtual bool EqualsObject(const TCustomScheduleTrigger* pOther) const { return pOther == this; }

protected:
    // The time of day of the scan time in the short time format.
    QString TimeText() const;
    // "starting with the " + the date of the scan time (empty up to 1970).
    QString StartText() const;

    TDateTime fScanTime = 0;
};

class TDailyScheduleTrigger : public TCustomScheduleTrigger {
public:
    TDailyScheduleTrigger(TDateTime pScanTime, quint32 pIntervalInDays);

    using TCustomScheduleTrigger::Assign;
    void Assign(TDateTime pScanTime, quint32 pIntervalInDays);

    quint32 ScanInterval() const { return fScanInterval; }

    TScheduleType GetScheduleType() const override { return TScheduleType::st_Daily; }
    quint32 GetInterval() const override { return fScanInterval; }
    QString ToString() const override;
    std::unique_ptr<TCustomScheduleTrigger> Clone() const override;
    bool EqualsObject(const TCustomScheduleTrigger* pOther) const override;

private:
    quint32 fScanInterval = 1;
};

class TWeeklyScheduleTrigger : public TCustomScheduleTrigger {
public:
    TWeeklyScheduleTrigger(TDateTime pScanTime, quint32 pWeekInterval, const TDaysOfWeek& pDaysOfTheWeek);

    using TCustomScheduleTrigger::Assign;
    void Assign(TDateTime pScanTime, quint32 pWeekInterval, const TDaysOfWeek& pDaysOfTheWeek);

    const TDaysOfWeek& DaysOfTheWeek() const { return fDaysOfTheWeek; }
    quint32 WeekInterval() const { return fWeekInterval; }

    TScheduleType GetScheduleType() const override { return TScheduleType::st_Weekly; }
    quint32 GetInterval() const override { return fWeekInterval; }
    TDaysOfWeek GetDaysOfTheWeek() const override { return fDaysOfTheWeek; }
    QString ToString() const override;
    std::unique_ptr<TCustomScheduleTrigger> Clone() const override;
    bool EqualsObject(const TCustomScheduleTrigger* pOther) const override;

private:
    TDaysOfWeek fDaysOfTheWeek;
    quint32 fWeekInterval = 1;
};

class TMonthlyScheduleTrigger : public TCustomScheduleTrigger {
public:
    TMonthlyScheduleTrigger(TDateTime pScanTime, const TDaysOfMonth& pDaysOfTheMonth);

    using TCustomScheduleTrigger::Assign;
    void Assign(TDateTime pScanTime, const TDaysOfMonth& pDaysOfTheMonth);

    const TDaysOfMonth& DaysOfTheMonth() const { return fDaysOfTheMonth; }

    TScheduleType GetScheduleType() const override { return TScheduleType::st_Monthly; }
    TDaysOfMonth GetDaysOfTheMonth() const override { return fDaysOfTheMonth; }
    QString ToString() const override;
    std::unique_ptr<TCustomScheduleTrigger> Clone() const override;
    bool EqualsObject(const TCustomScheduleTrigger* pOther) const override;

private:
    TDaysOfMonth fDaysOfTheMonth;
};

// A schedule as the ROOTS row stores it (SCANHOUR, SCANINTERVALL,
// SCHEDULE_WEEK_DAYS, SCHEDULE_MONTH_DAYS).
struct TScheduleRowValues {
    // A scan hour of exactly 1.0 means no schedule.
    static constexpr TDateTime NoScheduleScanHour = 1.0;

    // Whose time of day is the scan time.
    TDateTime ScanHour = NoScheduleScanHour;
    // Days of a daily trigger, weeks of a weekly one, else 0.
    double ScanInterval = 0;
    // The week-day set as its bits.
    quint32 WeekDays = 0;
    // The month-day set as its bits, as the signed 32-bit column holds it:
    // the last day (bit 31) makes the value negative.
    qint32 MonthDays = 0;

    static TScheduleRowValues FromTrigger(const TCustomScheduleTrigger* pTrigger);

    // None when the scan hour is 1.0; else weekly when week days are stored;
    // else monthly when month days are stored; else daily.
    TScheduleType ScheduleType() const;
    TDaysOfWeek DaysOfWeek() const { return TDaysOfWeek::FromMask(WeekDays & 0xFFu); }
    TDaysOfMonth DaysOfMonth() const { return TDaysOfMonth::FromMask(static_cast<quint32>(MonthDays)); }
    // The interval as a whole number (the column is a floating-point one).
    quint32 Interval() const;
};
