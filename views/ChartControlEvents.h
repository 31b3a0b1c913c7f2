#pragma once

#include "IKovChartControl.h"

#include <functional>

// The event sink a presenter gives its chart: each event calls the handler
// assigned to it; an unassigned one does nothing.
class TEventsImplIChartControlEvent : public IChartControlEvent {
public:
    std::function<void(IKovMouseEvent&)> OnClick;
    std::function<void(IKovHintEvent&)> OnHint;
    std::function<void(IKovKeyEvent&)> OnKey;
    std::function<void()> OnPropertyChanged;

    void Click(IKovMouseEvent& evt) override;
    void Hint(IKovHintEvent& evt) override;
    void Key(IKovKeyEvent& evt) override;
    void PropertyChanged() override;
};
