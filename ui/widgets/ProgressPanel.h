/*
 * Declares the counting panel, which can stand alone or sit inside a progress dialog. Minimum,
 * maximum and position are kept here and mirrored to the bar. The start time doubles as the mark
 * that a run has begun, and the refresh settings decide when stored values reach the labels.
 */
#pragma once

#include "ProgressControl.h"

#include <QGroupBox>

class QLabel;
class TKovProgressBar;

// A framed panel for work that counts items: items left and done, the time
// left (a linear estimate) and the time needed so far, and a bar. The display
// refreshes at most once per RefreshRate ms, and always at the maximum.
class TProgressPanel : public QGroupBox, public IKovProgressControl {
    Q_OBJECT
public:
    explicit TProgressPanel(QWidget* pParent = nullptr);

    // Resets position and clock without making the panel visible; Show does both.
    void Start();
    // ---- IKovProgressControl ----
    int GetMax() const override { return fMax; }
    void SetMax(int pValue) override;
    void SetCaption(const QString& pCaption) override { setTitle(pCaption); }
    void StepIt() override { StepBy(fStep); }
    void StepIt(int pDelta, const QString&, const QString&) override { StepBy(pDelta); }
    void StepBy(int pDelta) override;
    void Show() override;
    void Close() override;
    // The panel has no cancel button, so the answer is fixed.
    bool IsCancelled() const override { return false; }

    int Min() const { return fMin; }
    void SetMin(int pValue);
    int Position() const { return fPosition; }
    void SetPosition(int pValue);
    int Step() const { return fStep; }
    // The amount that StepIt without arguments adds.
    void SetStep(int pValue) { fStep = pValue; }
    quint32 RefreshRate() const { return fRefreshRate; }
    void SetRefreshRate(quint32 pValue) { fRefreshRate = pValue; }
    Qt::Alignment ValueAlign() const { return fValueAlign; }
    // Qt::AlignLeft or Qt::AlignRight.
    void SetValueAlign(Qt::Alignment pValue);
    bool Wait() const { return fWait; }
    // True turns the bar into a marquee for work that cannot be counted yet.
    void SetWait(bool pValue);
    bool AlwaysWait() const { return fAlwaysWait; }
    // Keeps StepBy from ending the wait mode, so the bar stays a marquee while the items are
    // counted.
    void SetAlwaysWait(bool pValue) { fAlwaysWait = pValue; }
    bool ShowHoursIfRequired() const { return fShowHoursIfRequired; }
    void SetShowHoursIfRequired(bool pValue) { fShowHoursIfRequired = pValue; }
    bool ShowInTaskbar() const { return fShowInTaskbar; }
    void SetShowInTaskbar(bool pValue);
    void SetCaptionLeft(const QString& pText);
    void SetCaptionDone(const QString& pText);
    void SetCaptionTimeLeft(const QString& pText);
    void SetCaptionTimeNeeded(const QString& pText);
    // Stays true after Close, since nothing sets the start time back to 0.
    bool Started() const { return fStart != 0; }

    // What the panel shows now.
    QString ItemsLeftText() const;
    // The text of the last refresh, which may be older than Position.
    QString ItemsDoneText() const;
    QString TimeLeftText() const;
    QString TimeNeededText() const;
    TKovProgressBar* Bar() const { return fBar; }

private:
    void Display(bool pForce);

    // ProgressClock milliseconds at the start of the run, 0 before the first one.
    qint64 fStart = 0;
    // Time of the last redraw, against which Display measures the refresh rate.
    qint64 fLastRefresh = 0;
    int fMin = 0;
    int fMax = 0;
    int fStep = 1;
    int fPosition = 0;
    // Milliseconds that must be exceeded between two unforced redraws.
    quint32 fRefreshRate = 400;
    Qt::Alignment fValueAlign = Qt::AlignLeft;
    bool fWait = false;
    bool fAlwaysWait = false;
    bool fShowHoursIfRequired = true;
    // The wish of the caller; the bar follows it from Start until Close.
    bool fShowInTaskbar = true;
    QLabel* fCaptionLeft;
    QLabel* fCaptionDone;
    QLabel* fCaptionTimeLeft;
    QLabel* fCaptionTimeNeeded;
    QLabel* fItemsLeft;
    QLabel* fItemsDone;
    QLabel* fTimeLeft;
    QLabel* fTimeNeeded;
    // A child widget, freed by Qt together with the panel.
    TKovProgressBar* fBar;
};
