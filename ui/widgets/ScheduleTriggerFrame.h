#pragma once

#include "DateTime.h"
#include "DateUtils.h"

#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;
class TCheckedComboBox;
class TKOVSpinEdit;

// The editor of one scan schedule: a start date and time, and one of daily
// every n days, weekly every n weeks on chosen week days, or monthly on
// chosen days. The scan configuration embeds it, loads a root's schedule
// between BeginUpdate and EndUpdate and builds the trigger from its values;
// the frame itself makes no trigger.
class TScheduleTriggerFrame : public QWidget {
    Q_OBJECT
public:
    explicit TScheduleTriggerFrame(QWidget* pParent = nullptr);

    // Fired (with the frame) on every change while no update runs.
    std::function<void(TScheduleTriggerFrame*)> OnChange;
    // Receives the proposed start and may move it (weekly and monthly
    // schedules start at their first run).
    std::function<void(TDateTime&)> OnCalculateNewStartScanTime;

    // Events are held back until the matching EndUpdate, which fires the
    // change and the start-time calculation once.
    void BeginUpdate() { ++fUpdateControls; }
    void EndUpdate();

    bool DisableIfScheduleTypeNone() const { return fDisableIfScheduleTypeNone; }
    void SetDisableIfScheduleTypeNone(bool pValue) { fDisableIfScheduleTypeNone = pValue; }
    // By the checked button; st_None when none is.
    TScheduleType ScheduleType() const;
    void SetScheduleType(TScheduleType pValue);
    TDateTime StartTime() const;
    void SetStartTime(TDateTime pValue);
    TDateTime StartDate() const;
    void SetStartDate(TDateTime pValue);
    // The picker's date plus the time picker's time. 0 changes nothing; a
    // value outside the calendar is logged at debug level and ignored.
    TDateTime StartDateTime() const;
    void SetStartDateTime(TDateTime pValue);
    quint32 DaysInterval() const;
    void SetDaysInterval(quint32 pValue);
    quint32 WeeksInterval() const;
    void SetWeeksInterval(quint32 pValue);
    // The days or weeks of a daily or weekly schedule, else 0.
    quint32 Interval() const;
    // Bit 1 Sunday to bit 7 Saturday.
    TDaysOfWeek DaysOfWeek() const;
    void SetDaysOfWeek(const TDaysOfWeek& pValue);
    // Bit 1 to bit 30 the days, bit 31 (md_Last) the last day.
    TDaysOfMonth DaysOfMonth() const;
    void SetDaysOfMonth(const TDaysOfMonth& pValue);

    QDateEdit* StartDatePicker() const { return fStartDatePicker; }
    QTimeEdit* StartTimePicker() const { return fStartTimePicker; }
    QRadioButton* DailyRadioButton() const { return fDailyRadioButton; }
    QRadioButton* WeeklyRadioButton() const { return fWeeklyRadioButton; }
    QRadioButton* MonthlyRadioButton() const { return fMonthlyRadioButton; }
    TKOVSpinEdit* DailySpinEdit() const { return fDailySpinEdit; }
    TKOVSpinEdit* WeeklySpinEdit() const { return fWeeklySpinEdit; }
    QLabel* DailyLabel() const { return fDailyLabel; }
    QLabel* WeeklyLabel() const { return fWeeklyLabel; }
    QLabel* MonthlyLabel() const { return fMonthlyLabel; }
    TCheckedComboBox* WeekDayCheckListEdit() const { return fWeekDayCheckListEdit; }
    TCheckedComboBox* MonthDayCheckListEdit() const { return fMonthDayCheckListEdit; }

private:
    void UpdateControls();
    void RadioButtonClick();
    void ScheduleControlChange();
    void ControlChange();
    void DoChange();
    void DoCalculateStartTime();
    bool Updating() const { return fUpdateControls > 0; }

    int fUpdateControls = 0;
    bool fDisableIfScheduleTypeNone = true;

    QDateEdit* fStartDatePicker = nullptr;
    QTimeEdit* fStartTimePicker = nullptr;
    QRadioButton* fDailyRadioButton = nullptr;
    TKOVSpinEdit* fDailySpinEdit = nullptr;
    QLabel* fDailyLabel = nullptr;
    QRadioButton* fWeeklyRadioButton = nullptr;
    TKOVSpinEdit* fWeeklySpinEdit = nullptr;
    QLabel* fWeeklyLabel = nullptr;
    TCheckedComboBox* fWeekDayCheckListEdit = nullptr;
    QRadioButton* fMonthlyRadioButton = nullptr;
    TCheckedComboBox* fMonthDayCheckListEdit = nullptr;
    QLabel* fMonthlyLabel = nullptr;
};
