/*
 * Declares a progress control that wraps a panel and delays its window. Callers use it through
 * IKovProgressControl: Show first, then steps, with IsCancelled polled in between, and Close at
 * the end. The panel exists from construction on, so maximum and position can be set before there
 * is a window.
 */
#pragma once

#include "ProgressControl.h"

#include <QObject>
#include <QPointer>
#include "ProgressForm.h"
#include <QString>

class QPushButton;
class TKOVProgressForm;
class TProgressPanel;
class QWidget;

// A progress panel in a small stay-on-top window with Cancel, shown only
// when the work takes longer than Delay ms and is not already past half.
class TProgressDialog : public QObject, public IKovProgressControl {
    Q_OBJECT
public:
    explicit TProgressDialog(QObject* pOwner = nullptr);
    TProgressDialog(QObject* pOwner, const QString& pCaptionForm, const QString& pCaptionLeft,
                    const QString& pCaptionDone, quint32 pDelay);
    ~TProgressDialog() override;

    // ---- IKovProgressControl ----
    int GetMax() const override;
    void SetMax(int pValue) override;
    void SetCaption(const QString& pCaption) override;
    // The plain step is fixed at 1 here; the panel's own Step is not consulted.
    void StepIt() override { StepBy(1); }
    void StepIt(int pDelta, const QString&, const QString&) override { StepBy(pDelta); }
    void StepBy(int pDelta) override;
    // Prepares the window and starts timing; the window shows later.
    void Show() override;
    void Close() override;
    bool IsCancelled() const override { return fCancelled; }

    void Start();
    void ZipProgress(QObject* pSender, int pPercent);

    bool Cancelled() const { return fCancelled; }
    bool DialogClosed() const { return fDialogClosed; }
    bool Paused() const { return fPaused; }
    void SetPaused(bool pValue);
    bool DisableCancelButton() const { return fDisableCancelButton; }
    void SetDisableCancelButton(bool pValue);
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int pValue);
    quint32 Delay() const { return fDelay; }
    // Read at each step, so a change also affects a run in progress.
    void SetDelay(quint32 pValue) { fDelay = pValue; }
    bool ShowModal() const { return fShowModal; }
    void SetShowModal(bool pValue) { fShowModal = pValue; }
    QString CaptionCancel() const { return fCancelCaption; }
    // Read when Show builds the window; a later change does not reach the existing button.
    void SetCaptionCancel(const QString& pValue) { fCancelCaption = pValue; }
    int WindowHeight() const;
    int WindowWidth() const;
    int Position() const;
    void SetPosition(int pValue);

    TProgressPanel* Panel() const { return fProgressPanel; }
    // Null until the first Show.
    TKOVProgressForm* Form() const { return fForm; }
    // Null until the first Show, and afterwards too if the cancel caption was empty then.
    QPushButton* CancelButton() const { return fCancelButton; }
    bool WindowShowing() const;

private:
    void ShowIfWorthwhile();

    QPointer<TKOVProgressForm> fForm;
    // Owned by this object until Show hands it to the window.
    TProgressPanel* fProgressPanel;
    int fHeight = 0;
    // Planned size, answered by WindowWidth while there is no window.
    int fWidth = 360;
    QString fCaptionForm;
    int fBorderWidth = 0;
    QPushButton* fCancelButton = nullptr;
    bool fCancelled = false;
    bool fShowModal = true;
    QString fCancelCaption;
    // Set by Start in ProgressClock milliseconds; StepBy measures the delay from it.
    qint64 fStartTickCount = 0;
    quint32 fDelay = 1000;
    // True from the start, so resuming from a pause cannot show a dialog that was never opened.
    bool fDialogClosed = true;
    bool fPaused = false;
    bool fDisableCancelButton = false;
    // True while this dialog has an override cursor that Close must take back.
    bool fCursorSet = false;
};
