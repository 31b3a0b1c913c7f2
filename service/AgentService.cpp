#include "AgentService.h"

#include "CommandLineParser.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "MDACUtils.h"
#include "MainThread.h"
#include "RegUtils.h"
#include "ServiceUnitFile.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

const QString THarrowmere_Agent::ServiceName = QStringLiteral("Harrowmere_Agent");
const QString THarrowmere_Agent::DisplayName = QStringLiteral("Harrowmere Agent");
const QString THarrowmere_Agent::ServiceDescription = QStringLiteral("Harrowmere File System Scan Service");

namespace {

// The signals that stop the service.
sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Reads the stop signals as data; -1 until the handlers are installed.
int gSignalFd = -1;

} // namespace

// ---- command line ------------------------------------------------------------------------------

int THarrowmere_Agent::ParseCommandLine(const QStringList& pArguments, TAgentCommandLine& pCommandLine,
                                        QString& pMessage)
{
    pCommandLine = TAgentCommandLine();
    TKovCommandLineParser parser(pArguments);
    const TTimeMoments moments{tmCreate};
    parser.RegisterCmdLineSwitch(
        QStringLiteral("INSTALL"),
        [&pCommandLine](const ICommandLineItemPtr& item) {
            pCommandLine.Install = true;
            for (const ICommandLineItemPtr& child : item->GetChildren()) {
                if (child->GetParameter() == QLatin1String("LOG") && !child->GetValue().isEmpty()) {
                    pCommandLine.AccountGiven = true;
                    pCommandLine.Account = child->GetValue();
                } else if (child->GetParameter() == QLatin1String("PWD")) {
                    pCommandLine.PasswordGiven = true;
                }
            }
        },
        moments, veNo, true,
        [](const ICommandLineItemPtr& item) {
            // An account the unit cannot name is refused before anything is written.
            for (const ICommandLineItemPtr& child : item->GetChildren()) {
                QString user;
                if (child->GetParameter() == QLatin1String("LOG") && !child->GetValue().isEmpty() &&
                    !TServiceControl::UnitUserFor(child->GetValue(), user))
                    return false;
            }
            return true;
        });
    parser.RegisterCmdLineSwitch(
        QStringLiteral("UNINSTALL"),
        [&pCommandLine](const ICommandLineItemPtr&) { pCommandLine.Uninstall = true; }, moments, veNo, true);
    // Only meaningful for an installation: children of "INSTALL". A switch
    // given last without its value is ignored.
    parser.RegisterCmdLineSwitch(QStringLiteral("LOG"), TParameterCommand(), moments, veOptional, false);
    parser.RegisterCmdLineSwitch(QStringLiteral("PWD"), TParameterCommand(), moments, veOptional, false);
    try {
        parser.FireMoment(tmCreate);
    } catch (const ECommandLineParserCriticalException& e) {
        pMessage = e.Message();
        pCommandLine = TAgentCommandLine();
        return e.ExitCode();
    }
    return 0;
}

TServiceFailureActions THarrowmere_Agent::FailureActions()
{
    TServiceFailureActions actions;
    actions.ResetPeriodSeconds = 86400;
    actions.Actions = {{faRestart, 10000}, {faRestart, 10000}, {faRestart, 10000}, {faNone, 10000}};
    return actions;
}

// ---- lifecycle ---------------------------------------------------------------------------------

THarrowmere_Agent::THarrowmere_Agent() : fScanController(std::make_unique<TScanController>(false)) {}

THarrowmere_Agent::~THarrowmere_Agent()
{
    fServiceIsTerminating = true;
    if (fServiceThread) {
        ServiceStop();
        fServiceThread->wait();
    }
    EndStatementWatch();
    fScanController.reset();
    fSignalNotifier.reset();
}

int THarrowmere_Agent::Run(const QStringList& pArguments)
{
    TAgentCommandLine commandLine;
    QString message;
    if (const int code = ParseCommandLine(pArguments, commandLine, message)) {
        TScanController::LogEvent(message, EventLogType::Error);
        return code;
    }
    if (const QByteArray units = qgetenv("HARROWMERE_UNITDIR"); !units.isEmpty())
        TServiceUnit::SetUnitFolder(FileNames::Decode(units));

    fApplication = std::make_unique<TKOVServiceApplication>(ServiceName);
    fApplication->Description = ServiceDescription;
    if (commandLine.AccountGiven)
        fApplication->Account = commandLine.Account;
    if (commandLine.PasswordGiven)
        TScanController::LogEvent(
            QStringLiteral("The password given with \"/PWD\" is not used: the service "
                           "account needs none on this system. Do not pass passwords on "
                           "a command line."),
            EventLogType::Warning);

    if (commandLine.Install) {
        const int code = fApplication->Run(QStringList{pArguments.value(0), QStringLiteral("/INSTALL")});
        if (code == 0 && !TServiceControl::SetFailureActions(ServiceName, FailureActions()))
            TScanController::LogEvent(QStringLiteral("Setting service restart option got error:%1\r\n\"%2\"")
                                          .arg(GetLastOSError())
                                          .arg(SysErrorMessage(GetLastOSError())),
                                      EventLogType::Error);
        return code;
    }
    if (commandLine.Uninstall)
        return fApplication->Run(QStringList{pArguments.value(0), QStringLiteral("/UNINSTALL")});

    if (!DataAccessComponentsPresent())
        return int(WinError::INVALID_FUNCTION);
    if (const QByteArray divisor = qgetenv("HARROWMERE_AGENT_WAIT_DIVISOR"); !divisor.isEmpty())
        fScanController->SetWaitDivisor(divisor.toInt());
    if (!InstallSignalHandlers())
        return int(WinError::INVALID_FUNCTION);
    fApplication->OnStart = [this] { ServiceStart(); };
    fApplication->OnPause = [this] { return ServicePause(); };
    fApplication->OnContinue = [this] { return ServiceContinue(); };
    fApplication->OnStop = [this] { ServiceStop(); };
    const int code = fApplication->Run(QStringList{pArguments.value(0)});
    if (fServiceThread)
        fServiceThread->wait();
    EndStatementWatch();
    TScanController::LogEvent(QStringLiteral("The service has been stopped."), EventLogType::Information);
    return code != 0 ? code : fExitCode;
}

bool THarrowmere_Agent::DataAccessComponentsPresent()
{
    // A connection whose driver is missing can never be made: the warning
    // names the package, and the service stops instead of retrying for ever.
    QString connectionString;
    try {
        const QString name = TScanController::SettingsKey + QStringLiteral("\\ConnectionString");
        if (TRegUtils::GetKeyExists(name))
            connectionString = ConnectionStringFromStored(TRegUtils::GetKeyString(name));
    } catch (const std::exception&) {
        // The controller reports an unreadable setting as it does today.
        return true;
    }
    if (connectionString.isEmpty() || TMDACUtils::CheckMDACVersion(connectionString))
        return true;
    TScanController::LogEvent(QStringLiteral("The service stops: a database driver is missing."),
                              EventLogType::Error);
    return false;
}

void THarrowmere_Agent::BlockStopSignals()
{
    const sigset_t set = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool THarrowmere_Agent::InstallSignalHandlers()
{
    // No handler runs for a stop signal in any thread: the database client
    // libraries install handlers of their own (the embedded engine shuts its
    // attachments down on SIGTERM, in the middle of a write), and whichever
    // thread a handler would run on, the scan could not end in order. The
    // signals stay blocked in every thread (threads inherit the mask of the
    // thread that makes them) and are read from a descriptor by the event
    // loop, which stops the service as the control channel's stop does.
    BlockStopSignals();
    if (gSignalFd < 0) {
        const sigset_t set = StopSignals();
        gSignalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        if (gSignalFd < 0)
            return false;
    }
    fSignalNotifier = std::make_unique<QSocketNotifier>(gSignalFd, QSocketNotifier::Read);
    QObject::connect(fSignalNotifier.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        while (::read(gSignalFd, &info, sizeof info) == sizeof info) {
        }
        ServiceStop();
    });
    return true;
}

void THarrowmere_Agent::ServiceStart()
{
    fScanController->StartController();
    fServiceThread.reset(QThread::create([this] { ServiceExecute(); }));
    fServiceThread->setObjectName(QStringLiteral("Service"));
    // The service ends with its execute loop, for whatever reason it ends.
    QObject::connect(
        fServiceThread.get(), &QThread::finished, QCoreApplication::instance(),
        [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    fServiceThread->start();
    TScanController::LogEvent(QStringLiteral("The service has been started."), EventLogType::Information);
}

bool THarrowmere_Agent::ServicePause()
{
    const std::lock_guard<std::mutex> lock(fRequestLock);
    fPauseRequested = true;
    fContinueRequested = false;
    fRequestSignal.notify_all();
    return false;
}

bool THarrowmere_Agent::ServiceContinue()
{
    const std::lock_guard<std::mutex> lock(fRequestLock);
    fContinueRequested = true;
    fPauseRequested = false;
    fRequestSignal.notify_all();
    return false;
}

void THarrowmere_Agent::ServiceStop()
{
    // Only flags and a wake-up here: the scan under way is aborted by the
    // service thread, which owns the controller and its roots. Aborting it
    // from this thread raced with the service thread's own end of the scan
    // and its shutdown, which free the root while it was still being used.
    fServiceIsTerminating = true;
    fScanController->SetTerminating(true);
    {
        const std::lock_guard<std::mutex> lock(fRequestLock);
        fRequestSignal.notify_all();
    }
    // The service thread may itself wait for a statement (the end of a
    // scan): the cancel cannot wait for it.
    StartStatementWatch();
    if (!fServiceThread || fServiceThread->isFinished())
        QCoreApplication::quit();
}

void THarrowmere_Agent::StartStatementWatch()
{
    if (fStatementWatch.joinable())
        return;
    TDBConnection::SetStopping(true);
    fStatementWatchEnd = false;
    fStatementWatch = std::thread([this] {
        while (!fStatementWatchEnd) {
            if (const int n = TDBConnection::CancelRunningStatements(StopStatementGraceMs))
                TScanController::LogEvent(
                    QStringLiteral("%1 database statement(s) running for more than %2 s were cancelled to "
                                   "stop the service.")
                        .arg(n)
                        .arg(StopStatementGraceMs / 1000),
                    EventLogType::Warning);
            for (int i = 0; i < 5 && !fStatementWatchEnd; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

void THarrowmere_Agent::EndStatementWatch()
{
    fStatementWatchEnd = true;
    if (fStatementWatch.joinable())
        fStatementWatch.join();
}

void THarrowmere_Agent::SetControlState(quint32 pState)
{
    MainThread::Queue([this, pState] {
        if (fApplication && fApplication->Server())
            fApplication->Server()->SetState(pState);
    });
}

bool THarrowmere_Agent::Sleep(int pMilliseconds)
{
    std::unique_lock<std::mutex> lock(fRequestLock);
    fRequestSignal.wait_for(lock, std::chrono::milliseconds(pMilliseconds),
                            [this] { return fServiceIsTerminating.load() || fPauseRequested; });
    return !fServiceIsTerminating;
}

void THarrowmere_Agent::ServiceExecute()
{
    // Give the service manager its answer before the first database work.
    if (!Sleep(500))
        return;
    try {
        fScanController->RefreshSettings();
        while (!fServiceIsTerminating) {
            // Control requests between two steps, never during one.
            bool pause = false;
            {
                const std::lock_guard<std::mutex> lock(fRequestLock);
                pause = fPauseRequested;
                fPauseRequested = false;
            }
            if (pause) {
                fScanController->PauseController();
                SetControlState(ServiceState::Paused);
                std::unique_lock<std::mutex> lock(fRequestLock);
                fRequestSignal.wait(lock,
                                    [this] { return fServiceIsTerminating.load() || fContinueRequested; });
                const bool resume = fContinueRequested;
                fContinueRequested = false;
                lock.unlock();
                if (!resume)
                    break;
                fScanController->ContinueController();
                SetControlState(ServiceState::Running);
            }
            if (fServiceIsTerminating || !Sleep(1000))
                break;
            {
                const std::lock_guard<std::mutex> lock(fRequestLock);
                if (fPauseRequested)
                    continue;
            }
            fScanController->RefreshSettings();
            fScanController->ScanRoots();
        }
    } catch (const std::exception& e) {
        TScanController::LogEvent(
            QStringLiteral("Service failed on %1: %2").arg(ServiceName, ExceptionMessage(e)),
            EventLogType::Error);
        fExitCode = 1;
    }
    // A stop request ends a scan still under way; an execute loop that
    // failed lets it finish instead.
    if (fServiceIsTerminating)
        fScanController->StopController();
    // The controller's connection belongs to this thread.
    fScanController->Shutdown(30000);
    TDBConnectionPool::CloseThreadConnections();
}
