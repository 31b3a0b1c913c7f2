/*
 * Starts the GUI program as a child process and drives it over D-Bus. Start launches the process
 * and polls the bus until that process owns the automation name, Run sends the calls to its unique
 * name, and Release ends it. Start, or Use with a known name, has to come before Run, because both
 * set the service that Run addresses. Failures are kept as one line of text, an error name
 * followed by a message.
 */
#include "AutomationClient.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString BusName = QStringLiteral("Harrowmere.Application");

} // namespace

TAutomationClient::TAutomationClient(QDBusConnection pBus) : fBus(std::move(pBus))
{
    if (!fBus.isConnected())
        fFailure = fBus.lastError().name() + QStringLiteral(": ") + fBus.lastError().message();
}

TAutomationClient::~TAutomationClient()
{
    // Does nothing when Release was already called or no process was started.
    Release();
}

// Several instances can queue for the same bus name, and only one is its primary owner. Going
// through the whole queue and comparing process ids finds the instance started here, even behind
// another one. The result is empty if it is not there yet.
QString TAutomationClient::OwnerWithPid(qint64 pPid) const
{
    QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListQueuedOwners"));
    list << BusName;
    const QDBusMessage reply = fBus.call(list);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    for (const QString& owner : reply.arguments().value(0).toStringList()) {
        const auto pid = fBus.interface()->servicePid(owner);
        if (pid.isValid() && qint64(pid.value()) == pPid)
            return owner;
    }
    return QString();
}

bool TAutomationClient::Start(const QString& pProgram)
{
    fProcess.setProgram(pProgram);
    fProcess.setArguments({QStringLiteral("-EMBEDDING")});
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.setStandardOutputFile(QProcess::nullDevice());
    // The instance goes with the run even when the run is killed: it stops
    // its report and removes the unfinished file instead of writing on alone.
    fProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Linux ties the parent-death signal to the thread that started the child, so Start belongs on
    // a thread that lives as long as the run.
    fProcess.start();
    if (!fProcess.waitForStarted(-1)) {
        fFailure = QStringLiteral("QProcess.FailedToStart: ") + fProcess.errorString();
        return false;
    }
    QDeadlineTimer deadline(StartWaitMilliseconds);
    while (!deadline.hasExpired()) {
        // A started process is not yet on the bus, so an empty result only means another turn.
        fService = OwnerWithPid(fProcess.processId());
        if (!fService.isEmpty())
            return true;
        // Looked for often: every report waits for this start.
        if (fProcess.waitForFinished(10)) {
            fFailure = QStringLiteral("Harrowmere.Error.Code%1: The program \"%2\" ended before it served.")
                           .arg(fProcess.exitCode())
                           .arg(pProgram);
            return false;
        }
    }
    fFailure =
        QStringLiteral("org.freedesktop.DBus.Error.Timeout: \"%1\" did not serve %2 within %3 seconds.")
            .arg(pProgram, BusName)
            .arg(StartWaitMilliseconds / 1000);
    return false;
}

bool TAutomationClient::Run(const QList<TAutomationCall>& pCalls)
{
    for (const TAutomationCall& call : pCalls) {
        // Calls go to the unique name, so another instance holding the well-known name does not
        // receive them.
        QDBusMessage message = QDBusMessage::createMethodCall(
            fService, call.OnFilter ? fFilterPath : QStringLiteral("/Application"),
            call.OnFilter ? QStringLiteral("Harrowmere.ISearchFilter")
                          : QStringLiteral("Harrowmere.IApplication"),
            call.Member);
        message.setArguments(call.Arguments);
        const QDBusMessage reply = fBus.call(message, QDBus::Block, NoTimeLimit);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            fFailure = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            return false;
        }
        // Later calls marked OnFilter go to the object path this reply returned, so the Filter
        // call has to stand before them in the list.
        if (call.Member == QStringLiteral("Filter"))
            fFilterPath = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    }
    return true;
}

void TAutomationClient::Release()
{
    if (fProcess.state() == QProcess::NotRunning)
        return;
    // Leaving the bus releases the instance; it ends on its own.
    // The connection closes once no object refers to it any more.
    const QString name = fBus.name();
    // The name is read first because this assignment drops the member's reference to the
    // connection.
    fBus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
    // The process gets 10 seconds to end by itself and 5 more after SIGTERM before it is killed;
    // the last wait collects it.
    if (!fProcess.waitForFinished(10000)) {
        fProcess.terminate();
        if (!fProcess.waitForFinished(5000))
            fProcess.kill();
        fProcess.waitForFinished(-1);
    }
}
