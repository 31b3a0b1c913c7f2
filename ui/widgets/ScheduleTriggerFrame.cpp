/*
 * Lets the user edit when a schedule runs: a start date and time plus a daily, weekly or monthly
 * rule. The radio buttons hold the schedule type, and UpdateControls enables the row that belongs
 * to it. Changes to the rule pass through ScheduleControlChange, which checks the combination, has
 * the owner calculate a new start and then reports the change. Changes to the start itself are
 * just reported. While an update is open both callbacks are held back, and EndUpdate makes up for
 * them.
 */
#include "ScheduleTriggerFrame.h"

#include "CheckedComboBox.h"
#include "Dialog.h"
#include "MessageManager.h"
#include "SpinEdit.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

#include <cmath>

namespace {

constexpr int WeekDayCount = 7;
// The item at index 30 stands for "last" and is stored as day 31.
constexpr int MonthDayCount = 31; // 1 to 30 and "last"

// Conversions between TDateTime and the Qt types go through year, month and day here, and through
// hours down to milliseconds below, so neither side depends on how the other counts.
QDate ToQDate(TDateTime pValue)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(pValue, year, month, day);
    return QDate(year, month, day);
}

QTime ToQTime(TDateTime pValue)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(pValue, hour, minute, second, msec);
    return QTime(hour, minute, second, msec);
}

TDateTime FromQDate(const QDate& pDate)
{
    return EncodeDate(pDate.year(), pDate.month(), pDate.day());
}

TDateTime FromQTime(const QTime& pTime)
{
    return EncodeTime(pTime.hour(), pTime.minute(), pTime.second(), pTime.msec());
}

} // namespace

TScheduleTriggerFrame::TScheduleTriggerFrame(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("ScheduleTriggerFrame"));
    resize(450, 151);
    auto* grid = new QGridLayout(this);

    auto* startLabel = new QLabel(tr("S&tart:"), this);
    fStartDatePicker = new QDateEdit(this);
    fStartDatePicker->setCalendarPopup(true);
    fStartDatePicker->setObjectName(QStringLiteral("StartDatePicker"));
    startLabel->setBuddy(fStartDatePicker);
    fStartTimePicker = new QTimeEdit(this);
    fStartTimePicker->setObjectName(QStringLiteral("StartTimePicker"));
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(fStartDatePicker);
    startRow->addWidget(fStartTimePicker);
    startRow->addStretch();
    grid->addWidget(startLabel, 0, 0);
    grid->addLayout(startRow, 0, 1, 1, 3);

    fDailyRadioButton = new QRadioButton(tr("&Every"), this);
    // Checked before UpdateControls runs at the end, so the frame opens with the daily row enabled
    // and the other two disabled.
    fDailyRadioButton->setChecked(true);
    fDailySpinEdit = new TKOVSpinEdit(this);
    // An interval below 1 would make no sense, so the lower limit is set before the value.
    fDailySpinEdit->SetMinValue(1);
    fDailySpinEdit->SetValue(1);
    fDailySpinEdit->setMinimumWidth(60);
    fDailyLabel = new QLabel(tr("day(s)"), this);
    grid->addWidget(fDailyRadioButton, 1, 0);
    grid->addWidget(fDailySpinEdit, 1, 1);
    grid->addWidget(fDailyLabel, 1, 2, 1, 2);

    fWeeklyRadioButton = new QRadioButton(tr("E&very"), this);
    fWeeklySpinEdit = new TKOVSpinEdit(this);
    fWeeklySpinEdit->SetMinValue(1);
    fWeeklySpinEdit->SetValue(1);
    fWeeklySpinEdit->setMinimumWidth(60);
    fWeeklyLabel = new QLabel(tr("&week(s), on:"), this);
    fWeekDayCheckListEdit = new TCheckedComboBox(this);
    // The order matters: DaysOfWeek and SetDaysOfWeek take index 0 as day 1, so Sunday must stay
    // first and Saturday last.
    fWeekDayCheckListEdit->SetItems({tr("Sunday"), tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                                     tr("Friday"), tr("Saturday")});
    fWeeklyLabel->setBuddy(fWeekDayCheckListEdit);
    grid->addWidget(fWeeklyRadioButton, 2, 0);
    grid->addWidget(fWeeklySpinEdit, 2, 1);
    grid->addWidget(fWeeklyLabel, 2, 2);
    grid->addWidget(fWeekDayCheckListEdit, 2, 3);

    fMonthlyRadioButton = new QRadioButton(tr("On da&y"), this);
    fMonthDayCheckListEdit = new TCheckedComboBox(this);
    QStringList days;
    // Indexes 0 to 29 become the days 1 to 30, and "last" follows at index 30. DaysOfMonth relies
    // on this order.
    for (int day = 1; day <= 30; ++day)
        days << QString::number(day);
    days << tr("last");
    fMonthDayCheckListEdit->SetItems(days);
    fMonthlyLabel = new QLabel(tr("of every month"), this);
    grid->addWidget(fMonthlyRadioButton, 3, 0);
    grid->addWidget(fMonthDayCheckListEdit, 3, 1, 1, 2);
    grid->addWidget(fMonthlyLabel, 3, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    // Qt emits clicked for the user's clicks but not for setChecked, which is why SetScheduleType
    // has to call UpdateControls itself.
    for (QRadioButton* button : {fDailyRadioButton, fWeeklyRadioButton, fMonthlyRadioButton})
        connect(button, &QRadioButton::clicked, this, &TScheduleTriggerFrame::RadioButtonClick);
    connect(fDailySpinEdit, &TKOVSpinEdit::Changed, this, &TScheduleTriggerFrame::ScheduleControlChange);
    connect(fWeeklySpinEdit, &TKOVSpinEdit::Changed, this, &TScheduleTriggerFrame::ScheduleControlChange);
    connect(fWeekDayCheckListEdit, &TCheckedComboBox::Changed, this, &TScheduleTriggerFrame::ScheduleControlChange);
    connect(fMonthDayCheckListEdit, &TCheckedComboBox::Changed, this, &TScheduleTriggerFrame::ScheduleControlChange);
    // The pickers skip ScheduleControlChange. The calculation there writes to these same pickers,
    // so sending their signals through it would start the calculation again from its own result
    // and replace what the user entered.
    connect(fStartDatePicker, &QDateEdit::dateChanged, this, &TScheduleTriggerFrame::ControlChange);
    connect(fStartTimePicker, &QTimeEdit::timeChanged, this, &TScheduleTriggerFrame::ControlChange);

    UpdateControls();
    fStartDatePicker->setDate(QDate::currentDate());
}

// Closes one level of a possibly nested update. Only when Updating no longer holds are the change
// reported and the start time calculated, once for all the edits made in between.
void TScheduleTriggerFrame::EndUpdate()
{
    // The counter stops at 0, so a surplus call cannot make it negative and upset the next update.
    if (fUpdateControls > 0)
        --fUpdateControls;
    if (Updating())
        return;
    DoChange();
    // If the calculation moves a picker, the picker's own signal reports that as a further change.
    DoCalculateStartTime();
}

TScheduleType TScheduleTriggerFrame::ScheduleType() const
{
    if (fDailyRadioButton->isChecked())
        return TScheduleType::st_Daily;
    if (fWeeklyRadioButton->isChecked())
        return TScheduleType::st_Weekly;
    if (fMonthlyRadioButton->isChecked())
        return TScheduleType::st_Monthly;
    // Reached when no button is checked, a state that SetScheduleType can set up.
    return TScheduleType::st_None;
}

void TScheduleTriggerFrame::SetScheduleType(TScheduleType pValue)
{
    // Exclusive buttons cannot all be off; the group lets go while they are set.
    for (QRadioButton* button : {fDailyRadioButton, fWeeklyRadioButton, fMonthlyRadioButton})
        button->setAutoExclusive(false);
    // For st_None all three comparisons are false, so all buttons go off and UpdateControls then
    // disables all three rows.
    fDailyRadioButton->setChecked(pValue == TScheduleType::st_Daily);
    fWeeklyRadioButton->setChecked(pValue == TScheduleType::st_Weekly);
    fMonthlyRadioButton->setChecked(pValue == TScheduleType::st_Monthly);
    for (QRadioButton* button : {fDailyRadioButton, fWeeklyRadioButton, fMonthlyRadioButton})
        button->setAutoExclusive(true);
    // Checking a button by code does what the user's click on it does to
    // the other controls.
    UpdateControls();
    // With this option the whole frame is greyed out for st_None and comes back with the next real
    // type.
    if (fDisableIfScheduleTypeNone)
        setEnabled(pValue != TScheduleType::st_None);
}

TDateTime TScheduleTriggerFrame::StartTime() const
{
    return FromQTime(fStartTimePicker->time());
}

void TScheduleTriggerFrame::SetStartTime(TDateTime pValue)
{
    fStartTimePicker->setTime(ToQTime(pValue));
}

TDateTime TScheduleTriggerFrame::StartDate() const
{
    return FromQDate(fStartDatePicker->date());
}

void TScheduleTriggerFrame::SetStartDate(TDateTime pValue)
{
    fStartDatePicker->setDate(ToQDate(pValue));
}

TDateTime TScheduleTriggerFrame::StartDateTime() const
{
    // The sum works because a TDateTime counts days, with the time of day as the fraction: 6:00
    // adds 0.25 to the date.
    return StartDate() + StartTime();
}

// Sets both pickers or neither. The value is checked completely before the first picker is
// touched, and a value that cannot be used is written to the debug log instead of raising an
// exception.
void TScheduleTriggerFrame::SetStartDateTime(TDateTime pValue)
{
    // 0 means that there is no start time; the pickers keep what they show.
    if (pValue == 0)
        return;
    // NaN has to be tested for separately, since both range comparisons are false for it. The test
    // comes before ToQDate, so that only values within the valid range are decoded.
    if (!std::isfinite(pValue) || pValue < MinDateTime || pValue > MaxDateTime) {
        TMessageManager::Write(QStringLiteral("EDateTimeError: ") +
                                   tr("Invalid date-time value: %1").arg(pValue, 0, 'g', 15),
                               mlDebug);
        return;
    }
    const QDate date = ToQDate(pValue);
    // The picker's limits can be narrower than those of TDateTime. Testing them here keeps the
    // time from being set beside a date that was not taken.
    if (date < fStartDatePicker->minimumDate() || date > fStartDatePicker->maximumDate()) {
        TMessageManager::Write(QStringLiteral("EDateTimeError: ") +
                                   tr("Date %1 is outside the picker's range").arg(date.toString(Qt::ISODate)),
                               mlDebug);
        return;
    }
    // Each picker signals its own change, so outside an update the owner can be called twice, the
    // first time with the new date and the old time.
    fStartDatePicker->setDate(date);
    fStartTimePicker->setTime(ToQTime(pValue));
}

quint32 TScheduleTriggerFrame::DaysInterval() const
{
    return quint32(fDailySpinEdit->Value());
}

void TScheduleTriggerFrame::SetDaysInterval(quint32 pValue)
{
    fDailySpinEdit->SetValue(pValue);
}

quint32 TScheduleTriggerFrame::WeeksInterval() const
{
    return quint32(fWeeklySpinEdit->Value());
}

void TScheduleTriggerFrame::SetWeeksInterval(quint32 pValue)
{
    fWeeklySpinEdit->SetValue(pValue);
}

// The interval of the chosen type, in days or weeks. Monthly schedules and st_None have none and
// answer 0.
quint32 TScheduleTriggerFrame::Interval() const
{
    switch (ScheduleType()) {
    case TScheduleType::st_Daily:
        return DaysInterval();
    case TScheduleType::st_Weekly:
        return WeeksInterval();
    default:
        return 0;
    }
}

// The set counts from 1 and the list from 0: a tick on Monday, index 1, includes day 2. The ticks
// are read whatever the schedule type is.
TDaysOfWeek TScheduleTriggerFrame::DaysOfWeek() const
{
    TDaysOfWeek result;
    for (int i = 0; i < WeekDayCount; ++i)
        if (fWeekDayCheckListEdit->IsChecked(i))
            result.Include(i + 1);
    return result;
}

void TScheduleTriggerFrame::SetDaysOfWeek(const TDaysOfWeek& pValue)
{
    // Each of the seven items is written, so a day missing from the set loses its tick.
    for (int i = 1; i <= WeekDayCount; ++i)
        fWeekDayCheckListEdit->SetChecked(i - 1, pValue.Contains(i));
}

// Works like DaysOfWeek, with a tick on "last" at index 30 giving day 31.
TDaysOfMonth TScheduleTriggerFrame::DaysOfMonth() const
{
    TDaysOfMonth result;
    for (int i = 0; i < MonthDayCount; ++i)
        if (fMonthDayCheckListEdit->IsChecked(i))
            result.Include(TDayOfMonth(i + 1));
    return result;
}

void TScheduleTriggerFrame::SetDaysOfMonth(const TDaysOfMonth& pValue)
{
    // Writes all 31 items, so earlier ticks do not survive; day 31 in the set ticks "last".
    for (int i = 1; i <= MonthDayCount; ++i)
        fMonthDayCheckListEdit->SetChecked(i - 1, pValue.Contains(TDayOfMonth(i)));
}

// Brings the three rows in line with the radio buttons. It runs after a click, after
// SetScheduleType and once in the constructor, and has to run after any other change to the
// buttons made by code.
void TScheduleTriggerFrame::UpdateControls()
{
    const bool daily = fDailyRadioButton->isChecked();
    fDailySpinEdit->setEnabled(daily);
    fDailyLabel->setEnabled(daily);

    // When no weekday is ticked, index 1 is chosen below, which is Monday. Existing ticks are left
    // alone, also while the row is disabled, so they are back when the user returns to it.
    const bool weekly = fWeeklyRadioButton->isChecked();
    fWeeklySpinEdit->setEnabled(weekly);
    fWeekDayCheckListEdit->setEnabled(weekly);
    fWeeklyLabel->setEnabled(weekly);
    // A weekly schedule without a day would never run.
    if (weekly && fWeekDayCheckListEdit->CheckedCount() == 0)
        fWeekDayCheckListEdit->SetChecked(1, true);

    const bool monthly = fMonthlyRadioButton->isChecked();
    fMonthDayCheckListEdit->setEnabled(monthly);
    fMonthlyLabel->setEnabled(monthly);
    // The monthly rule needs a day as well: index 0 ticks the 1st.
    if (monthly && fMonthDayCheckListEdit->CheckedCount() == 0)
        fMonthDayCheckListEdit->SetChecked(0, true);
}

// The controls are updated first, so a day ticked by default is already there when the start time
// is calculated.
void TScheduleTriggerFrame::RadioButtonClick()
{
    UpdateControls();
    ScheduleControlChange();
}

void TScheduleTriggerFrame::ScheduleControlChange()
{
    // The weekly trigger runs on every chosen day of each n-th week only
    // with one day; more days with an interval above 1 are not supported.
    if (WeeksInterval() > 1 && fWeekDayCheckListEdit->CheckedCount() > 1) {
        TDialog::ShowError(tr("Sorry, but more than once a week is not supported when using a week interval > 1.") +
                           QStringLiteral("\n") + tr("The week interval will be reset to 1."));
        // With an interval of 2 and both Monday and Friday ticked, the interval goes back to 1 and
        // the ticks stay. The test above then no longer applies, so a change signal caused by this
        // reset does not bring the message up again.
        SetWeeksInterval(1);
    }
    // Calculated before the change is reported, so the final report finds the new start time in
    // the pickers.
    DoCalculateStartTime();
    ControlChange();
}

void TScheduleTriggerFrame::ControlChange()
{
    DoChange();
}

// The single place that calls OnChange. It stays silent without a handler and during an update,
// for which EndUpdate reports later.
void TScheduleTriggerFrame::DoChange()
{
    if (OnChange && !Updating())
        OnChange(this);
}

// Offers the current start to the owner's handler and puts back what the variable holds
// afterwards. SetStartDateTime does the checking, so a result of 0 or one out of range leaves the
// pickers as they were.
void TScheduleTriggerFrame::DoCalculateStartTime()
{
    // Without a handler the start the user entered stands. During an update the half-changed
    // settings are not used for a calculation.
    if (!OnCalculateNewStartScanTime || Updating())
        return;
    TDateTime value = StartDateTime();
    OnCalculateNewStartScanTime(value);
    SetStartDateTime(value);
}
