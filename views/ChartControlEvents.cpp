/*
 * Passes chart events on to the assigned handlers, testing each first because calling an empty
 * std::function throws std::bad_function_call.
 */
#include "ChartControlEvents.h"

void TEventsImplIChartControlEvent::Click(IKovMouseEvent& evt)
{
    if (OnClick)
        OnClick(evt);
}

void TEventsImplIChartControlEvent::Hint(IKovHintEvent& evt)
{
    if (OnHint)
        OnHint(evt);
}

void TEventsImplIChartControlEvent::Key(IKovKeyEvent& evt)
{
    if (OnKey)
        OnKey(evt);
}

void TEventsImplIChartControlEvent::PropertyChanged()
{
    if (OnPropertyChanged)
        OnPropertyChanged();
}
