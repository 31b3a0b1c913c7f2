#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

// A session bus of the run's own, for a run started without one (a scheduled
// job, a log-in without a desktop): a dbus-daemon that ends with the run, or
// with this process when it is killed. What the daemon writes on its error
// channel (such as its note that it could not raise its file limit) is kept
// aside and shown only when the bus does not come up.
class TPrivateSessionBus {
public:
    static constexpr int StartWaitMilliseconds = 10000;

    TPrivateSessionBus() = default;
    ~TPrivateSessionBus();
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    // Starts the daemon; false with the failure line.
    bool Start(const QString& pDaemon = QStringLiteral("dbus-daemon"));
    const QString& Address() const { return fAddress; }
    const QString& FailureLine() const { return fFailure; }

private:
    QProcess fDaemon;
    QTemporaryFile fErrors;
    QString fAddress;
    QString fFailure;
};
