/*
 * Asks the service manager for the scan service's state, passes commands on to it, and shows
 * errors that the service leaves in the machine settings. A timer tick does two jobs: it reports a
 * stored error and then zeroes it, and it asks the host for a repaint when the current state
 * differs from the one last queried. The tick does not store the new state itself;
 * QueryServiceState does, so the repaint requests go on until the state is queried again. A flag
 * keeps a tick from reporting while an earlier error is still being handled.
 */
#include "AgentControl.h"

#include "CommonGlobalOptions.h"
#include "Dialog.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "ServiceControlChannel.h"
#include "ServiceUtils.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// May answer none, so the callers here test the pointer before they use it.
TGlobalOptionsHM* options()
{
    return TGlobalOptionsHM::Instance();
}

} // namespace

const QString TAgentControl::ServiceName = QStringLiteral("Harrowmere_Agent");

TAgentControl::TAgentControl(IAgentControlHost* host, QObject* parent) : QObject(parent), fHost(host)
{
    Wait = [](int ms) { TSystem::Delay(quint32(ms), TSystem::pmAllMessages); };
    fMainTimer.setInterval(MainTimerInterval);
    connect(&fMainTimer, &QTimer::timeout, this, &TAgentControl::MainTimerTimer);
}

bool TAgentControl::IsClient()
{
    // Without an options object the answer is false, the same as for a local program. Callers that
    // go on to read an option must therefore test options() themselves.
    return options() && options()->ClientMode();
}

void TAgentControl::AutoStartService()
{
    if (IsClient() || TKOVCommonGlobalOptions::AutomatedStart() || !options() ||
        !options()->property("AutoStartService").toBool())
        return;
    quint32 result = 0;
    QString hint;
    const quint32 state = TServiceControl::GetState(ServiceName);
    if (state == ServiceState::Stopped)
        result = TServiceControl::Start(ServiceName);
    else if (state == ServiceState::Paused)
        result = TServiceControl::Continue(ServiceName);
    else if (state == NotInstalled) {
        // Asked to start with the program, the agent cannot: the user learns
        // why, and the service page lets them install it or stop asking.
        result = state;
        hint = tr("The scan service \"Harrowmere Agent\" is not installed on this computer, so it cannot be "
                  "started with the program.");
    }
    // Zero means that the service was started or continued, or that its state called for neither,
    // as when it already runs. Any other value, for example 1060 for a service that is not
    // installed, is shown first, and then the service page opens.
    if (result == 0)
        return;
    TDialog::ShowError(result, hint);
    fHost->ShowOptionsPage(ServicePage);
}

void TAgentControl::AgentStateExecute(int tag)
{
    switch (tag) {
    case acStart:
        // One command serves two cases: a paused service is continued, and in any other state a
        // start is requested.
        if (TServiceControl::GetState(ServiceName) == ServiceState::Paused)
            TServiceControl::Continue(ServiceName);
        else
            TServiceControl::Start(ServiceName);
        break;
    case acPause:
        TServiceControl::Pause(ServiceName);
        break;
    case acStop:
        TServiceControl::Stop(ServiceName);
        break;
    default:
        break;
    }
}

quint32 TAgentControl::QueryServiceState()
{
    const quint32 state = TServiceControl::GetState(ServiceName);
    // MainTimerTimer compares against this value. A caller that queries the state without drawing
    // it would hide the change from the timer, and the panel would keep its old picture.
    fLastServiceState = int(state);
    return state;
}

int TAgentControl::StateImageIndex(quint32 state)
{
    switch (state) {
    case ServiceState::Running:
        return 0;
    case ServiceState::Paused:
        return 1;
    case ServiceState::Stopped:
        return 2;
    default:
        return 3;
    }
}

QString TAgentControl::StateText(quint32 state)
{
    switch (state) {
    case ServiceState::Running:
        return QString();
    case ServiceState::Paused:
        return tr("Agent paused");
    case ServiceState::Stopped:
        return tr("Agent stopped");
    case NotInstalled:
        return tr("Agent not installed");
    case ServiceState::Unknown:
        return tr("Agent state unknown");
    default:
        return tr("Agent not running");
    }
}

QString TAgentControl::InstallHint()
{
    // The service program lies in the "service" folder below the window's
    // program; a path with blanks or quotes is quoted for the shell.
    QString agent = QCoreApplication::applicationDirPath() + QStringLiteral("/service/HarrowmereAgent");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // quote in the path closes the string, adds an escaped quote and opens it again. A folder
    // /opt/it's gives '/opt/it'\''s/service/HarrowmereAgent'.
    if (!plain.match(agent).hasMatch())
        agent = QLatin1Char('\'') + agent.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return tr("The scan service is not installed. Install it as root with:") + QLatin1Char('\n') +
           QStringLiteral("sudo ") + agent + QStringLiteral(" /INSTALL");
}

TAgentControl::TMenuState TAgentControl::MenuState(quint32 state)
{
    TMenuState m;
    // An agent that is not installed can be neither started nor stopped.
    if (state == NotInstalled)
        return m;
    // Running gives Pause and Stop, stopped gives Start alone, and paused gives Start and Stop,
    // where Start continues the service. An unknown state also leaves Start and Stop enabled.
    m.Start = state != ServiceState::Running;
    m.Pause = state == ServiceState::Running;
    m.Stop = state != ServiceState::Stopped;
    return m;
}

void TAgentControl::PanelDoubleClicked()
{
    if (!IsClient())
        fHost->ShowOptionsPage(ServicePage);
}

void TAgentControl::StartMainTimer()
{
    if (IsClient() || !options() || !options()->IsUserAnAdmin())
        return;
    fMainTimer.start();
}

void TAgentControl::MainTimerTimer()
{
    // The wait in HandleServiceError processes events for as long as one timer interval, so a tick
    // can arrive before the error is zeroed below. The flag makes that tick skip the report;
    // without it the same error would be handled twice.
    if (!fHandlingServiceError && options()) {
        if (TKovRegIniFile* machine = options()->RegistryWriterHKLM()) {
            const int error = machine->ReadInteger(QString(), QStringLiteral("LastServiceError"), 0);
            if (error != 0) {
                HandleServiceError(error);
                // Zeroed after handling, also for a code that HandleServiceError does not know, so
                // the next tick does not find it again.
                machine->WriteInteger(QString(), QStringLiteral("LastServiceError"), 0);
            }
        }
    }
    // The database size check watches Access files, which have no engine
    // here: there is nothing to shrink.
    if (!IsClient() && int(TServiceControl::GetState(ServiceName)) != fLastServiceState)
        fHost->RepaintStatusBar();
}

void TAgentControl::HandleServiceError(int error)
{
    // Every way out of this method has to reset the flag at the end. An early return added in
    // between would stop the timer from reporting errors.
    fHandlingServiceError = true;
    const QString caption = QCoreApplication::applicationName();
    if (error == seDatabaseConnection) {
        bool check = false;
        const TKovDialogResult answer = TDialog::ShowTaskDialog(
            tr("Probably the user logged on for the service does not have sufficient access rights.") + CRLF +
                tr("We recommend not to use the Integrated Windows Authentication.") + CRLF + CRLF +
                tr("Do you want to configure the database connection?"),
            tr("The scan service \"Harrowmere Agent\" failed to connect to the database."), caption, diError,
            {dbOk, dbCancel}, drOk, QString(), check);
        if (answer == drOk)
            fHost->ShowOptionsPage(DatabasePage);
    } else if (error == seScanPath || error == seScanMessage) {
        TKovRegIniFile* machine = options() ? options()->RegistryWriterHKLM() : nullptr;
        if (machine) {
            const QString path =
                machine->ReadString(QString(), QStringLiteral("LastAccessDeniedPath"), QString());
            const QString message =
                machine->ReadString(QString(), QStringLiteral("LastScanErrorMessage"), QString());
            Wait(5000);
            // Code 32 shows the stored message, and code 16 adds the hints about access rights.
            // Both get the note on timeouts when the word occurs in any case, as in "Connection
            // Timeout".
            QString text = message;
            if (message.contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
                text +=
                    CRLF + tr("Note: A timeout error most likely indicates that the server is not reachable. "
                              "Please check if the server has been started correctly.");
            if (error == seScanPath)
                text +=
                    CRLF + CRLF +
                    tr("The scan service \"Harrowmere Agent\" may not have sufficient access permissions or "
                       "the "
                       "directory no longer exists.") +
                    CRLF +
                    tr("Please find detailed information about this error in your Windows event log.") +
                    CRLF +
                    Format(tr("Information on how to resolve this problem may be found in the %s manual."),
                           {caption});
            bool check = false;
            TDialog::ShowTaskDialog(text, Format(tr("An error occurred while scanning \"%s\"."), {path}),
                                    caption, diError, {dbOk}, drOk, QString(), check);
            // Blanked after the dialog call, so a later error that stores just one of the two
            // texts is not shown with the old other one.
            machine->WriteString(QString(), QStringLiteral("LastScanErrorMessage"), QString());
            machine->WriteString(QString(), QStringLiteral("LastAccessDeniedPath"), QString());
        }
    }
    fHandlingServiceError = false;
}
