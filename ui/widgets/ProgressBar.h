#pragma once

#include "ProgressControl.h"

#include <QProgressBar>

// A progress bar that mirrors itself on the launcher entry and can run as a
// marquee (nothing countable yet). Its caption is its tool tip.
class TKovProgressBar : public QProgressBar, public IKovProgressControl {
    Q_OBJECT
public:
    explicit TKovProgressBar(QWidget* pParent = nullptr);

    // ---- IKovProgressControl ----
    int GetMax() const override { return fMax; }
    void SetMax(int pValue) override;
    void SetCaption(const QString& pCaption) override { setToolTip(pCaption); }
    void StepIt() override;
    void StepIt(int pDelta, const QString& pLine1, const QString& pLine2) override;
    void StepBy(int pDelta) override;
    // Position 0 and visible / hidden.
    void Show() override;
    void Close() override;
    bool IsCancelled() const override { return false; }

    QString Caption() const { return toolTip(); }
    int Min() const { return fMin; }
    void SetMin(int pValue);
    int Position() const { return fPosition; }
    void SetPosition(int pValue);
    int Step() const { return fStep; }
    void SetStep(int pValue) { fStep = pValue; }
    bool Marquee() const { return fMarquee; }
    void SetMarquee(bool pValue);
    bool ShowInTaskbar() const { return fShowInTaskbar; }
    // Switching it off clears the launcher entry's progress at once.
    void SetShowInTaskbar(bool pValue);
    void UpdateTaskbar();
    void RemoveBorder();

private:
    void ApplyRange();

    int fMin = 0;
    int fMax = 100;
    int fPosition = 0;
    int fStep = 10;
    bool fMarquee = false;
    bool fShowInTaskbar = false;
};
