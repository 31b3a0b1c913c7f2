/*
 * Runs a bus daemon as a child process and obtains its address. Start launches it, waits for the
 * one line it prints on standard output and keeps that line as the address; a failure instead
 * leaves a text built from the process error or the daemon's own messages.
 */
#include "PrivateSessionBus.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>

TPrivateSessionBus::~TPrivateSessionBus()
{
    if (fDaemon.state() == QProcess::NotRunning)
        return;
    fDaemon.terminate();
    if (!fDaemon.waitForFinished(5000)) {
        // A daemon that ignores the request for 5 seconds is killed, which it cannot refuse, so
        // the last wait needs no limit.
        fDaemon.kill();
        fDaemon.waitForFinished(-1);
    }
}

bool TPrivateSessionBus::Start(const QString& pDaemon)
{
    const QString failure = QStringLiteral("org.freedesktop.DBus.Error.Spawn.Failed: ");
    if (!fErrors.open()) {
        fFailure = failure + QStringLiteral("no file for the bus's messages: ") + fErrors.errorString();
        return false;
    }
    // A temporary file has its name only once it is open, so this must follow the open.
    fDaemon.setStandardErrorFile(fErrors.fileName());
    // The bus goes with the run even when the run is killed.
    fDaemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    fDaemon.start(pDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (fDaemon.waitForStarted(-1)) {
        QDeadlineTimer deadline(StartWaitMilliseconds);
        // Output may arrive in pieces, so the wait repeats until a whole line is there, the daemon
        // ends or the deadline passes.
        while (!fDaemon.canReadLine() && fDaemon.state() == QProcess::Running && !deadline.hasExpired())
            fDaemon.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
        if (!fAddress.isEmpty())
            return true;
    }
    QString reason = fDaemon.error() == QProcess::FailedToStart
                         ? fDaemon.errorString()
                         : QString::fromUtf8(fErrors.readAll()).trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("it gave no address within %1 seconds").arg(StartWaitMilliseconds / 1000);
    fFailure = failure + QStringLiteral("the session bus \"%1\" did not start: %2").arg(pDaemon, reason);
    return false;
}
