#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

// Waits (two minutes at most, while pFrontEnd runs) until the instance on
// the bus holds open a file whose path starts with pPrefix: a report under
// way. Its process id, or 0.
inline uint WaitForInstanceHoldingFile(const QDBusConnection& pBus, const QProcess& pFrontEnd,
                                       const QString& pPrefix)
{
    const auto holds = [&pPrefix](uint pPid) {
        QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pPid), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (fds.hasNext())
            if (QFileInfo(fds.next()).symLinkTarget().startsWith(pPrefix))
                return true;
        return false;
    };
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && pFrontEnd.state() == QProcess::Running) {
        const uint pid = pBus.interface()->servicePid(QStringLiteral("Harrowmere.Application")).value();
        if (pid && holds(pid))
            return pid;
        QThread::msleep(20);
    }
    return 0;
}
