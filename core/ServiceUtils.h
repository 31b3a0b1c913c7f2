#pragma once

#include "ServiceControl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What to do on the n-th failure of a service (the last entry also for every
// later failure).
enum TServiceFailureActionType { faNone, faRestart, faReboot, faRunCommand };

struct TServiceFailureAction {
    TServiceFailureActionType Type = faNone;
    quint32 DelayMs = 0;
};

struct TServiceFailureActions {
    quint32 ResetPeriodSeconds = 0; // failures older than this are forgotten
    QString RebootMessage;
    QString Command;
    QList<TServiceFailureAction> Actions;
};

// Control of the system's services (the scan service is "Harrowmere_Agent").
// The control operations never raise: they answer 0 or an error number
// (1060 the service is not installed, 1460 a wait ran out). An empty
// computer name, "." or this computer's name means this computer; other
// computers cannot be controlled from here (50).
class TServiceControl {
public:
    TServiceControl() = delete;

    // Sends the request; with pWait, waits until the target state is reached
    // (at most pMaxWaitMs, 0 without limit) in 50 ms steps.
    static quint32 Start(const QString& pServiceName, const QString& pComputerName = QString(),
                         bool pWait = false, quint32 pMaxWaitMs = 0);
    static quint32 Stop(const QString& pServiceName, const QString& pComputerName = QString(),
                        bool pWait = false, quint32 pMaxWaitMs = 0);
    static quint32 Pause(const QString& pServiceName, const QString& pComputerName = QString(),
                         bool pWait = false, quint32 pMaxWaitMs = 0);
    static quint32 Continue(const QString& pServiceName, const QString& pComputerName = QString(),
                            bool pWait = false, quint32 pMaxWaitMs = 0);
    // A state 1 to 7 (ServiceState), 1060 when the service is not installed,
    // 50 for another computer, or ServiceState::Unknown when the state could
    // not be read (never a number that reads as a state).
    static quint32 GetState(const QString& pServiceName, const QString& pComputerName = QString());
    // The service's program; empty when the service is not installed.
    static QString GetExecutingFile(const QString& pServiceName, const QString& pComputerName = QString());
    // True when the service is installed; the account it runs as ("root"
    // when no account is set).
    static bool GetLogin(const QString& pServiceName, QString& pAccount);
    // Sets the start type; then starts a stopped (or continues a paused)
    // service for the automatic types and stops a running one for on demand
    // and disabled.
    static void SetStartupType(const QString& pServiceName, TServiceStartType pStartType,
                               const QString& pComputerName = QString());
    static TServiceStartType GetStartupType(const QString& pServiceName);
    static bool SetDescription(const QString& pServiceName, const QString& pDescription);
    // The restart policy the unit can express: restarts with the delay of the
    // first restart action, as many as the actions allow within the reset
    // period, and a reboot after them when an action asks for one. A command
    // to run cannot be expressed and is reported as a warning.
    static bool SetFailureActions(const QString& pServiceName, const TServiceFailureActions& pActions);
    static TServiceRestartPolicy RestartPolicyFor(const TServiceFailureActions& pActions);

    // Installs the service: its unit file with the program, its arguments and
    // the account. The system account is the default ("", "LocalSystem",
    // ".\LocalSystem"); ".\name" is the local account name. A password is
    // never needed here: it is ignored (with a warning) and never stored.
    static quint32 Install(const QString& pServiceName, const QString& pDescription,
                           const QString& pExecutable, const QStringList& pArguments, const QString& pAccount,
                           const QString& pPassword,
                           TServiceStartType pStartType = TServiceStartType::stAuto);
    // Stops the service when it runs and removes its installation.
    static quint32 Uninstall(const QString& pServiceName);

    // "user@dom.example" as "dom\user"; other texts unchanged.
    static QString ShortAccountName(const QString& pAccount);
    // The unit's account for an account text; false when it is none this
    // system can have.
    static bool UnitUserFor(const QString& pAccount, QString& pUser);
};

// The service program's application object: installs or removes the
// service for the switches "INSTALL" and "UNINSTALL" (after "-" or "/"),
// otherwise hosts the control socket and runs the event loop.
class TKOVServiceApplication {
public:
    explicit TKOVServiceApplication(const QString& pServiceName);
    ~TKOVServiceApplication();

    QString ServiceName;
    QString Description;
    QString Account;
    QString Password;
    QStringList ServiceArguments;
    TServiceStartType StartType = TServiceStartType::stAuto;

    // The service's own work; see TServiceControlServer for their meaning.
    std::function<void()> OnStart;
    TServiceControlServer::THandler OnPause;
    TServiceControlServer::THandler OnContinue;
    std::function<void()> OnStop;

    // The exit code of the program.
    int Run(const QStringList& pArguments);
    // The running service's control socket (null outside Run).
    TServiceControlServer* Server() const { return fServer.get(); }

private:
    std::unique_ptr<TServiceControlServer> fServer;
};
