#pragma once

#include "ScanController.h"
#include "ServiceUtils.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QThread;
class QSocketNotifier;

// What the scan service's command line asks for.
struct TAgentCommandLine {
    bool Install = false;
    bool Uninstall = false;
    // "/LOG" with an account: the account the installed service runs as.
    bool AccountGiven = false;
    QString Account;
    // "/PWD" was given. Its value is never kept: no secret belongs on a
    // command line, and the service account needs no password here.
    bool PasswordGiven = false;
};

// The scan service "Harrowmere_Agent". It runs in the foreground under a
// service manager: the main thread runs the event loop with the control
// socket (pause, continue, stop), the service thread runs the execute loop
// that drives the scan controller about once a second. SIGTERM and SIGINT
// stop it like a stop request: they are blocked in every thread and read by
// the event loop, so that no library's handler ever runs for them.
class THarrowmere_Agent {
public:
    static const QString ServiceName;
    static const QString DisplayName;
    static const QString ServiceDescription;

    // Reads the switches: "INSTALL" and "UNINSTALL", after "INSTALL" the
    // optional "LOG" (account) and "PWD" (password). Answers 0, or the exit
    // code with the reason: 87 for a switch in the wrong place, 160 for an
    // invalid value.
    static int ParseCommandLine(const QStringList& pArguments, TAgentCommandLine& pCommandLine,
                                QString& pMessage);
    // Three restarts 10 s apart, then none; failures forgotten after a day.
    static TServiceFailureActions FailureActions();

    THarrowmere_Agent();
    ~THarrowmere_Agent();
    THarrowmere_Agent(const THarrowmere_Agent&) = delete;
    THarrowmere_Agent& operator=(const THarrowmere_Agent&) = delete;

    // Blocks SIGTERM and SIGINT in the calling thread. Called first in
    // main(), before any thread exists, so that every thread inherits it.
    static void BlockStopSignals();
    // Whether the drivers of the configured connection are installed; when
    // not, the warning naming them is logged. True without a connection.
    static bool DataAccessComponentsPresent();

    // The whole program after the application object exists; the exit code.
    int Run(const QStringList& pArguments);

    // Service handlers (main thread). Pause, continue and stop are handed to
    // the service thread, which acts between two controller steps (a stop
    // aborts the scan under way there); pause and continue answer false
    // because the request is still under way.
    void ServiceStart();
    bool ServicePause();
    bool ServiceContinue();
    void ServiceStop();
    bool IsTerminating() const { return fServiceIsTerminating.load(); }

    TScanController& ScanController() { return *fScanController; }

private:
    void ServiceExecute();
    void SetControlState(quint32 pState);
    bool InstallSignalHandlers();
    bool Sleep(int pMilliseconds);

    // From the stop on: cancels every statement that runs longer than this,
    // so that a statement waiting on a lock (or a server that does not
    // answer) cannot hold the stop beyond the service manager's patience.
    static constexpr int StopStatementGraceMs = 5000;
    void StartStatementWatch();
    void EndStatementWatch();

    std::unique_ptr<TScanController> fScanController;
    std::thread fStatementWatch;
    std::atomic<bool> fStatementWatchEnd{false};
    std::unique_ptr<TKOVServiceApplication> fApplication;
    std::unique_ptr<QThread> fServiceThread;
    std::unique_ptr<QSocketNotifier> fSignalNotifier;
    std::atomic<bool> fServiceIsTerminating{false};
    std::mutex fRequestLock;
    std::condition_variable fRequestSignal;
    bool fPauseRequested = false;
    bool fContinueRequested = false;
    int fExitCode = 0;
};
