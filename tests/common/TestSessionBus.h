#pragma once

// A private session bus for one test: a dbus-daemon of its own that activates
// services from "$XDG_DATA_HOME/dbus-1/services" (the test's folder). While
// it lives, DBUS_SESSION_BUS_ADDRESS names it, so that programs the test
// starts find it; the daemon is stopped and the variable restored at the end.
#include "TestEnv.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <stdexcept>

class TTestSessionBus {
public:
    TTestSessionBus()
    {
        const QString folder = TestEnv::makeTempDir(QStringLiteral("bus"));
        const QString config = TestEnv::writeFile(
            folder + QStringLiteral("/session.conf"),
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>\n"
                "<servicedir>%2/dbus-1/services</servicedir><auth>EXTERNAL</auth>\n"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(folder, qEnvironmentVariable("XDG_DATA_HOME"))
                .toUtf8());
        fOldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        fDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!fDaemon.waitForStarted(10000) || !fDaemon.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon did not start");
        fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", fAddress.toUtf8());
    }
    ~TTestSessionBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        fDaemon.terminate();
        if (!fDaemon.waitForFinished(5000)) {
            fDaemon.kill();
            fDaemon.waitForFinished(5000);
        }
        if (fOldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", fOldAddress);
    }
    TTestSessionBus(const TTestSessionBus&) = delete;
    TTestSessionBus& operator=(const TTestSessionBus&) = delete;

    const QString& Address() const { return fAddress; }
    // The test's own connection to the bus.
    QDBusConnection Connection() const
    {
        return QDBusConnection::connectToBus(fAddress, QStringLiteral("test"));
    }

private:
    QProcess fDaemon;
    QString fAddress;
    QByteArray fOldAddress;
};
