#pragma once

#include "Exceptions.h"
#include "ProgressControl.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressDialog;
class QTimer;
class QWidget;

// The owner of a progress window is not a widget.
class EInvalidContainer : public Exception {
public:
    using Exception::Exception;
};

// The animations the progress window can show (as theme icons).
enum TCommonAVI {
    aviNone,
    aviFindFolder,
    aviFindFile,
    aviFindComputer,
    aviCopyFiles,
    aviCopyFile,
    aviRecycleFile,
    aviEmptyRecycle,
    aviDeleteFile
};

// Flags of the progress window.
namespace ProgressDialogFlags {
constexpr quint32 Modal = 0x1;
constexpr quint32 AutoTime = 0x2;
constexpr quint32 NoMinimize = 0x8;
constexpr quint32 Marquee = 0x20;
} // namespace ProgressDialogFlags
using TProgressDialogOptions = quint32;

// A progress window with a title, three text lines (the third a footer or
// the linear time estimate), a bar and Cancel. Show/Close pairs nest; the
// window is application-modal while it is up but never blocks the caller.
// StepIt may also come from a worker thread: the window is then updated on
// the main thread.
class TWinProgressDialog : public QObject, public IKovProgressControl {
    Q_OBJECT
public:
    // Raises EInvalidContainer when the owner is not a widget.
    explicit TWinProgressDialog(QObject* pOwner);
    TWinProgressDialog(QObject* pOwner, TProgressDialogOptions pFlags);
    TWinProgressDialog(QWidget* pParent, bool pAutoCalcFooter, TCommonAVI pAnimation);
    ~TWinProgressDialog() override;

    // Creates and shows the window; true when it is up.
    bool Execute(QWidget* pParent);

    // ---- IKovProgressControl ----
    int GetMax() const override { return fMax; }
    void SetMax(int pValue) override;
    void SetCaption(const QString& pCaption) override;
    void StepIt() override;
    void StepIt(int pDelta, const QString& pLine1, const QString& pLine2) override;
    void StepBy(int pDelta) override;
    void Show() override;
    void Close() override;
    bool IsCancelled() const override;

    void StepIt(int pDelta, const QString& pLine1, const QString& pLine2, bool pResetFootor);
    // Non-empty lines replace the text lines; the footer is cleared on request.
    void UpdateTextLines(const QString& pLine1, const QString& pLine2, bool pResetFootor);
    void ZipProgress(QObject* pSender, int pProgress, bool& pAbort);

    int Position() const { return fPosition; }
    void SetPosition(int pValue);
    QString Caption() const { return fCaption; }
    QString TextLine1() const { return fLine1; }
    void SetTextLine1(const QString& pValue);
    QString TextLine2() const { return fLine2; }
    void SetTextLine2(const QString& pValue);
    QString TextFooter() const { return fFooter; }
    void SetTextFooter(const QString& pValue);
    QString CancelMessage() const { return fCancelMessage; }
    void SetCancelMessage(const QString& pValue);
    bool Marquee() const { return fFlags & ProgressDialogFlags::Marquee; }
    void SetMarquee(bool pValue) { SetFlag(ProgressDialogFlags::Marquee, pValue); }
    bool Modal() const { return fFlags & ProgressDialogFlags::Modal; }
    void SetModal(bool pValue) { SetFlag(ProgressDialogFlags::Modal, pValue); }
    bool AutoCalcFooter() const { return fFlags & ProgressDialogFlags::AutoTime; }
    void SetAutoCalcFooter(bool pValue) { SetFlag(ProgressDialogFlags::AutoTime, pValue); }
    TCommonAVI Animation() const { return fAnimation; }
    void SetAnimation(TCommonAVI pValue) { fAnimation = pValue; }
    QString ItemUnit() const { return fItemUnit; }
    void SetItemUnit(const QString& pValue) { fItemUnit = pValue; }
    QString StatusCaption() const { return fStatusCaption; }
    void SetStatusCaption(const QString& pValue) { fStatusCaption = pValue; }
    qint64 TextLineDelay() const { return fTextLineDelay; }
    void SetTextLineDelay(qint64 pValue) { fTextLineDelay = pValue; }
    std::function<void(TWinProgressDialog*)> OnCancel;

    // The window while it is up (for tests and screenshots).
    QProgressDialog* Window() const { return fDialog; }
    // The three lines as the window shows them.
    QString ShownLine(int pIndex) const;

private:
    void Init();
    void SetFlag(quint32 pFlag, bool pValue);
    void Refresh();
    void RefreshLater();
    QString FooterText() const;

    int fShowCount = 0;
    qint64 fTimer = 0;
    QPointer<QWidget> fParent;
    QPointer<QProgressDialog> fDialog;
    QLabel* fLabel = nullptr;
    QString fCaption, fLine1, fLine2, fFooter, fCancelMessage;
    QString fShown[3];
    int fMax = 0;
    int fPosition = 0;
    quint32 fFlags = 0;
    TCommonAVI fAnimation = aviNone;
    qint64 fLine1LastUpdate = 0;
    qint64 fLine2LastUpdate = 0;
    qint64 fTextLineDelay = 1000;
    qint64 fStartMs = 0;
    // The position the time estimate counts from, and whether one was set
    // since the window came up.
    qint64 fStartPosition = 0;
    bool fPaceStarted = false;
    QTimer* fCancelTimer = nullptr;
    QString fItemUnit;
    QString fStatusCaption;
    bool fRefreshQueued = false;
    bool fCancelled = false;
};
