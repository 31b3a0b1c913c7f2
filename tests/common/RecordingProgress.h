#pragma once

// A progress display that records what a long operation does with it and
// reports a cancel once it was stepped that often.
#include "ProgressControl.h"

class TRecordingProgress : public IKovProgressControl {
public:
    explicit TRecordingProgress(int pCancelAfterSteps = -1) : fCancelAfter(pCancelAfterSteps) {}
    int GetMax() const override { return Max; }
    void SetMax(int pValue) override { Max = pValue; }
    void SetCaption(const QString& pCaption) override { Caption = pCaption; }
    void StepIt() override { ++Steps; }
    void StepIt(int pDelta, const QString&, const QString&) override { Steps += pDelta; }
    void StepBy(int pDelta) override { Steps += pDelta; }
    void Show() override { Shown = true; }
    void Close() override { Closed = true; }
    bool IsCancelled() const override { return fCancelAfter >= 0 && Steps >= fCancelAfter; }

    int Max = 0;
    int Steps = 0;
    bool Shown = false;
    bool Closed = false;
    QString Caption;

private:
    int fCancelAfter;
};
