/*
 * Starts, stops, configures and installs services through ServiceControlLayer, and runs the
 * process that hosts one. The four control requests go through controlAndWait, which sends the
 * request and then polls GetState until the wanted state shows. Changes to an installed service
 * load its TServiceUnit, alter fields and hand the whole unit back to the manager's Reconfigure.
 * TKOVServiceApplication::Run either installs or uninstalls its own executable, or opens a control
 * server and stays in the Qt event loop until that ends.
 */
#include "ServiceUtils.h"

#include "CommonMessageManager.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// How long SetStartupType waits for the start or stop it asks for.
constexpr quint32 StartupTypeWaitMs = 60000;

// Blanks and case are ignored, so " LOCALHOST " counts as local, as do an empty name and a single
// dot. Any other name must equal this machine's computer name or DNS host name.
bool isLocalComputer(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n == QLatin1String(".") ||
           n.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           n.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) == 0 ||
           n.compare(TSystem::GetDnsHostName(), Qt::CaseInsensitive) == 0;
}

// Returns the request's own error at once if it is not zero. With wait set, success means the
// target state was seen; without it, only that the request was accepted. The request callback
// takes no computer name, so the local check has to come before it.
quint32 controlAndWait(const QString& name, const QString& computer, bool wait, quint32 maxWait,
                       const std::function<quint32()>& request, quint32 target)
{
    if (!isLocalComputer(computer))
        return WinError::NOT_SUPPORTED;
    if (const quint32 rc = request())
        return rc;
    if (!wait)
        return WinError::SUCCESS;
    const quint64 start = TSystem::TickCount();
    // The state is tested before the clock, so a service already in the target state returns
    // without sleeping. A maxWait of 0 sets no time limit. Error codes from GetState simply count
    // as not yet there, and a TIMEOUT does not take the request back.
    while (TServiceControl::GetState(name, computer) != target) {
        if (maxWait != 0 && TSystem::IsTimeElapsed(start, maxWait))
            return WinError::TIMEOUT;
        QThread::msleep(50);
    }
    return WinError::SUCCESS;
}

bool hasSwitch(const QStringList& arguments, const QString& name)
{
    // Starts at 1 because the first argument is the program itself. One leading character is cut
    // off, so "-install" and "/INSTALL" match INSTALL, but "--install" leaves "-install" and does
    // not.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if ((a.startsWith(u'-') || a.startsWith(u'/')) && a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

quint32 TServiceControl::Start(const QString& pServiceName, const QString& pComputerName, bool pWait,
                               quint32 pMaxWaitMs)
{
    return controlAndWait(
        pServiceName, pComputerName, pWait, pMaxWaitMs,
        [&] { return ServiceControlLayer::Manager()->Start(pServiceName); }, ServiceState::Running);
}

quint32 TServiceControl::Stop(const QString& pServiceName, const QString& pComputerName, bool pWait,
                              quint32 pMaxWaitMs)
{
    return controlAndWait(
        pServiceName, pComputerName, pWait, pMaxWaitMs,
        [&] { return ServiceControlLayer::Manager()->Stop(pServiceName); }, ServiceState::Stopped);
}

quint32 TServiceControl::Pause(const QString& pServiceName, const QString& pComputerName, bool pWait,
                               quint32 pMaxWaitMs)
{
    // Pause and Continue call ServiceControlLayer directly, while Start and Stop go through its
    // Manager().
    return controlAndWait(
        pServiceName, pComputerName, pWait, pMaxWaitMs,
        [&] { return ServiceControlLayer::Pause(pServiceName); }, ServiceState::Paused);
}

quint32 TServiceControl::Continue(const QString& pServiceName, const QString& pComputerName, bool pWait,
                                  quint32 pMaxWaitMs)
{
    return controlAndWait(
        pServiceName, pComputerName, pWait, pMaxWaitMs,
        [&] { return ServiceControlLayer::Continue(pServiceName); }, ServiceState::Running);
}

// States and error codes share the one return value: a remote computer gives NOT_SUPPORTED, and an
// exception is logged and becomes Unknown. Callers must therefore compare with particular states
// and not take every number for a state.
quint32 TServiceControl::GetState(const QString& pServiceName, const QString& pComputerName)
{
    if (!isLocalComputer(pComputerName))
        return WinError::NOT_SUPPORTED;
    try {
        return ServiceControlLayer::Manager()->QueryState(pServiceName);
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug(e);
        return ServiceState::Unknown;
    }
}

// An empty result stands for both a remote computer and a unit that could not be loaded.
QString TServiceControl::GetExecutingFile(const QString& pServiceName, const QString& pComputerName)
{
    TServiceUnit unit;
    if (!isLocalComputer(pComputerName) || !TServiceUnit::Load(pServiceName, unit))
        return QString();
    return unit.ExecutablePath;
}

QString TServiceControl::ShortAccountName(const QString& pAccount)
{
    const qsizetype at = pAccount.indexOf(u'@');
    if (at < 0)
        return pAccount;
    const QString user = pAccount.left(at);
    const QString domain = pAccount.mid(at + 1).section(u'.', 0, 0);
    return domain.isEmpty() ? user : domain + "\\" + user;
}

bool TServiceControl::GetLogin(const QString& pServiceName, QString& pAccount)
{
    pAccount.clear();
    TServiceUnit unit;
    if (!TServiceUnit::Load(pServiceName, unit))
        return false;
    // An empty User in a unit means root, the counterpart of UnitUserFor, which clears the user
    // for the system accounts.
    pAccount = unit.User.isEmpty() ? QStringLiteral("root") : ShortAccountName(unit.User);
    return true;
}

TServiceStartType TServiceControl::GetStartupType(const QString& pServiceName)
{
    return ServiceControlLayer::Manager()->StartType(pServiceName);
}

// Stores the start type first and then brings the running state in line with it: the automatic
// types start or resume the service, demand and disabled stop a running one. It can block for up
// to StartupTypeWaitMs. Nothing is reported to the caller; a failed Reconfigure is only logged and
// leaves the running state alone.
void TServiceControl::SetStartupType(const QString& pServiceName, TServiceStartType pStartType,
                                     const QString& pComputerName)
{
    if (!isLocalComputer(pComputerName))
        return;
    TServiceUnit unit;
    if (!TServiceUnit::Load(pServiceName, unit))
        return;
    unit.StartType = pStartType;
    if (const quint32 rc = ServiceControlLayer::Manager()->Reconfigure(unit)) {
        TCommonMessageManager::WriteDebug(
            QStringLiteral("Setting the start type of %1 failed: %2").arg(pServiceName, SysErrorMessage(rc)));
        return;
    }
    const quint32 state = GetState(pServiceName, pComputerName);
    switch (pStartType) {
    case TServiceStartType::stBoot:
    case TServiceStartType::stSystem:
    case TServiceStartType::stAuto:
        if (state == ServiceState::Stopped)
            Start(pServiceName, pComputerName, true, StartupTypeWaitMs);
        else if (state == ServiceState::Paused)
            Continue(pServiceName, pComputerName, true, StartupTypeWaitMs);
        break;
    case TServiceStartType::stDemand:
    case TServiceStartType::stDisabled:
        if (state == ServiceState::Running)
            Stop(pServiceName, pComputerName, true, StartupTypeWaitMs);
        break;
    }
}

bool TServiceControl::SetDescription(const QString& pServiceName, const QString& pDescription)
{
    TServiceUnit unit;
    if (!TServiceUnit::Load(pServiceName, unit))
        return false;
    // Line breaks become blanks to keep the description on one line; a CR LF pair leaves two
    // blanks.
    unit.Description = QString(pDescription).replace(u'\r', u' ').replace(u'\n', u' ');
    return ServiceControlLayer::Manager()->Reconfigure(unit) == WinError::SUCCESS;
}

// Condenses the ordered list of failure actions into one policy. Restart, restart, reboot gives
// RestartOnFailure, MaxRestarts 2 and RebootOnFailure; three restarts alone give MaxRestarts 0,
// meaning no limit. An empty list also gives 0, but with RestartOnFailure false, so the two fields
// must be read together.
TServiceRestartPolicy TServiceControl::RestartPolicyFor(const TServiceFailureActions& pActions)
{
    TServiceRestartPolicy policy;
    policy.ResetPeriodSeconds = pActions.ResetPeriodSeconds;
    quint32 restarts = 0;
    bool delaySet = false;
    for (const TServiceFailureAction& a : pActions.Actions) {
        if (a.Type == faRestart) {
            ++restarts;
            // The policy holds a single delay, so the first restart's delay is used and later ones
            // are ignored. The flag is needed because that first delay may itself be 0.
            if (!delaySet)
                policy.RestartDelayMs = a.DelayMs;
            delaySet = true;
        } else if (a.Type == faReboot) {
            policy.RebootOnFailure = true;
            break; // nothing after a reboot counts
        } else {
            break; // no action (or a command): the service stays down from here on
        }
    }
    policy.RestartOnFailure = restarts > 0;
    // The last entry repeats for every later failure: a final restart
    // means restarts without limit.
    const bool lastRestarts = !pActions.Actions.isEmpty() && pActions.Actions.last().Type == faRestart &&
                              restarts == quint32(pActions.Actions.size());
    // The count comparison matters when the loop stopped early: restart, no action, restart ends
    // in a restart, but only 1 of 3 entries was counted, so the limit is 1 and not unlimited.
    policy.MaxRestarts = lastRestarts ? 0 : restarts;
    return policy;
}

bool TServiceControl::SetFailureActions(const QString& pServiceName, const TServiceFailureActions& pActions)
{
    TServiceUnit unit;
    if (!TServiceUnit::Load(pServiceName, unit))
        return false;
    // Only warns. RestartPolicyFor stops at the command by itself, so entries after it have no
    // effect on the policy either.
    for (const TServiceFailureAction& a : pActions.Actions) {
        if (a.Type == faRunCommand) {
            TCommonMessageManager::WriteWarning(
                QStringLiteral("The service %1 cannot run a command when it fails; that action is left out.")
                    .arg(pServiceName));
            break;
        }
    }
    unit.Restart = RestartPolicyFor(pActions);
    return ServiceControlLayer::Manager()->Reconfigure(unit) == WinError::SUCCESS;
}

// Maps a Windows-style account to a unit user. ".\svc" becomes "svc", while an empty account,
// LocalSystem, NT AUTHORITY\SYSTEM and root give an empty user, which GetLogin reports as root. On
// false pUser is left untouched.
bool TServiceControl::UnitUserFor(const QString& pAccount, QString& pUser)
{
    QString account = pAccount.trimmed();
    if (account.startsWith(QLatin1String(".\\")))
        account = account.mid(2);
    if (account.isEmpty() || account.compare(QLatin1String("LocalSystem"), Qt::CaseInsensitive) == 0 ||
        account.compare(QLatin1String("NT AUTHORITY\\SYSTEM"), Qt::CaseInsensitive) == 0 ||
        account == QLatin1String("root")) {
        pUser.clear();
        return true;
    }
    if (!TServiceUnit::IsValidAccountName(account))
        return false;
    pUser = account;
    return true;
}

// Checks account, service name and path in that order, so the first failure decides the code
// returned, and nothing reaches the manager until all three pass. An exception from the manager is
// logged and reported as INVALID_PARAMETER.
quint32 TServiceControl::Install(const QString& pServiceName, const QString& pDescription,
                                 const QString& pExecutable, const QStringList& pArguments,
                                 const QString& pAccount, const QString& pPassword,
                                 TServiceStartType pStartType)
{
    if (!pPassword.isEmpty())
        TCommonMessageManager::WriteWarning(QStringLiteral(
            "A password for the service account is not needed on this system and is not used."));
    TServiceUnit unit;
    unit.Name = pServiceName;
    unit.Description = QString(pDescription).replace(u'\r', u' ').replace(u'\n', u' ');
    unit.ExecutablePath = pExecutable;
    unit.Arguments = pArguments;
    unit.StartType = pStartType;
    if (!UnitUserFor(pAccount, unit.User))
        return WinError::INVALID_ACCOUNT_NAME;
    if (!TServiceUnit::IsValidServiceName(pServiceName))
        return WinError::INVALID_NAME;
    // The executable must be an absolute path.
    if (!pExecutable.startsWith(u'/'))
        return WinError::INVALID_PARAMETER;
    try {
        return ServiceControlLayer::Manager()->Install(unit);
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug(e);
        return WinError::INVALID_PARAMETER;
    }
}

quint32 TServiceControl::Uninstall(const QString& pServiceName)
{
    const quint32 state = GetState(pServiceName);
    if (state == WinError::SERVICE_DOES_NOT_EXIST)
        return state;
    // The upper bound keeps error codes above Paused from triggering a stop, since GetState
    // returns both kinds of number. The outcome of Stop is not examined, so the uninstall is
    // requested even after a timeout.
    if (state != ServiceState::Stopped && state <= ServiceState::Paused)
        Stop(pServiceName, QString(), true, StartupTypeWaitMs);
    return ServiceControlLayer::Manager()->Uninstall(pServiceName);
}

TKOVServiceApplication::TKOVServiceApplication(const QString& pServiceName) : ServiceName(pServiceName) {}

TKOVServiceApplication::~TKOVServiceApplication() = default;

// INSTALL is looked for before UNINSTALL and wins if both are given. Either one returns its
// WinError code as the exit code without opening the control server. Otherwise the call blocks
// until the event loop ends, so a QCoreApplication must already exist.
int TKOVServiceApplication::Run(const QStringList& pArguments)
{
    if (hasSwitch(pArguments, QStringLiteral("INSTALL"))) {
        TWindowsEventLog::InstallRegisterEventLog(QString());
        const quint32 rc = TServiceControl::Install(ServiceName, Description, TSystem::GetExecutingFile(),
                                                    ServiceArguments, Account, Password, StartType);
        if (rc)
            TWindowsEventLog::LogError(QStringLiteral("The service %1 could not be installed: %2")
                                           .arg(ServiceName, SysErrorMessage(rc)),
                                       1);
        return int(rc);
    }
    if (hasSwitch(pArguments, QStringLiteral("UNINSTALL")))
        return int(TServiceControl::Uninstall(ServiceName));

    fServer = std::make_unique<TServiceControlServer>(ServiceName);
    // Handlers are set before Listen so that they are in place when the first control request can
    // arrive.
    fServer->SetPauseHandler(OnPause);
    fServer->SetContinueHandler(OnContinue);
    if (OnStop)
        fServer->SetStopHandler(OnStop);
    QString error;
    if (!fServer->Listen(error)) {
        TWindowsEventLog::LogError("The service's control socket could not be opened: " + error, 1);
        fServer.reset();
        return int(WinError::CANTOPEN);
    }
    // Runs only once the control socket is open, so a failed Listen never starts the service's
    // work. OnStart has to return, as the event loop is entered after it.
    if (OnStart)
        OnStart();
    const int code = QCoreApplication::exec();
    // Stopped has to be set while the server still exists; the next line destroys it.
    fServer->SetState(ServiceState::Stopped);
    fServer.reset();
    return code;
}
