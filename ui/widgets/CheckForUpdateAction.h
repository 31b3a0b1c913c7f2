#pragma once

#include "CustomThreadPool.h"
#include "KovTypes.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QPointer>

#include <atomic>
#include <memory>

class TDelayedProcedure;
class TCheckForUpdateAction;

// An action of the program's own that stays enabled whatever control has the
// focus: it needs no target to act on.
class TKovCustomAction : public QAction {
    Q_OBJECT
public:
    explicit TKovCustomAction(QObject* pOwner = nullptr);
    bool HandlesTarget(QObject*) const { return true; }
};

// "Show &help": the help topic of the focused control or the active window.
class TShowHelpAction : public TKovCustomAction {
    Q_OBJECT
public:
    explicit TShowHelpAction(QObject* pOwner = nullptr);
    // A missing help file is reported as an error dialog.
    void ExecuteTarget();
};

// The background check: waits its delay, asks the version service once
// (silently) and keeps the newer version's text. It frees itself when done.
class TCheckForUpdateThread : public TKovThread {
public:
    TCheckForUpdateThread(TCheckForUpdateAction* pOwner, int pExecDelay, const QString& pServiceAddress,
                          int pProductNumber);
    const TUpdateCheckResult& Result() const { return fResult; }
    QString NewVersion() const { return fNewVersion; }
    TCheckForUpdateAction* Owner() const { return fOwner; }
    QString ClassName() const override { return QStringLiteral("TCheckForUpdateThread"); }

protected:
    void Execute() override;

private:
    TCheckForUpdateAction* fOwner; // only compared, never used from the thread
    int fExecDelay;
    QString fServiceAddress;
    int fProductNumber;
    TUpdateCheckResult fResult;
    QString fNewVersion;
};

// "Check for &Update...": asks the version service for the newest version on
// demand and, every 14 days, in the background. Without a version-service
// address (a machine setting) it is disabled and never asks.
class TCheckForUpdateAction : public TKovCustomAction {
    Q_OBJECT
public:
    // With pAutomaticCheck the action schedules its automatic check (after
    // StartDelayMs) when the program has a product number and an address.
    explicit TCheckForUpdateAction(QObject* pOwner = nullptr, bool pAutomaticCheck = true);
    ~TCheckForUpdateAction() override;

    // The manual check: stops a running automatic check first.
    void ExecuteTarget();
    // A check with a temporary action that never checks by itself.
    static void CheckForUpdate();
    // The check itself (the dialogs with pInteractive; the up-to-date one
    // only without pSilent). Answers the newer version's text, else empty.
    QString Check(bool pSilent, bool pInteractive);
    // The automatic check as the delayed start runs it: skipped without a
    // visible main form, under NOGUI or "RESTRICTED"; starts the background
    // check when the last automatic one is older than the interval.
    void RunAutomaticCheck();

    void SetAutoCheckDeactivatedByUser(bool pValue);
    bool AutoCheckDeactivatedByUser() const { return fAutoCheckDeactivatedByUser; }
    bool AutomaticCheck() const { return fAutomaticCheck; }
    bool NextUpdateIsMajor() const { return fNextUpdateIsMajor; }
    TDateTime LastAutoCheck() const { return fLastAutoCheck; }
    bool AutomaticCheckRunning() const { return fAutoCheckThread.load() != nullptr; }
    const TUpdateCheckAddresses& Addresses() const { return fAddresses; }

    // The dialogs of a check's result.
    void ShowUpdateAvailable(const QString& pVersion);
    void ShowUpToDate();

    // The delays of the automatic check: from construction to the check of
    // its schedule, and from there to the request; the wait for the main
    // form. Tests shorten them.
    static int StartDelayMs;
    static int CheckDelayMs;
    static int MainFormWaitMs;

    static QString UnableToConnectText() { return QStringLiteral("Unable to connect to the server."); }

private:
    void LoadSettings();
    void SaveSettings();
    void StopAutomaticCheck();
    void AutoCheckThreadEnded(TCheckForUpdateThread* pThread);
    bool WaitForMainForm();
    // The check box of the dialogs and what its state means.
    QString CheckBoxText() const;
    void TakeCheckBoxState(bool pChecked);

    TUpdateCheckAddresses fAddresses;
    bool fAutomaticCheck = true;
    int fAutomaticCheckInterval = 14;
    bool fAutoCheckDeactivatedByUser = false;
    bool fNextUpdateIsMajor = false;
    TDateTime fLastAutoCheck = 0;
    std::atomic<TKovThread*> fAutoCheckThread{nullptr};
    std::shared_ptr<TDelayedProcedure> fWorkItem;
};

// Sets the update check's download client (the program's libcurl client,
// https only); the GUI calls it at start.
void InstallUpdateCheckDownloader();
