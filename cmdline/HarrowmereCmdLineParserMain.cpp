// The console front end of Harrowmere.
#include "AutomationClient.h"
#include "CmdLineParser.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    HarrowmereCmdLineParser parser;
    if (!parser.Parse(arguments)) {
        for (const QString& line : parser.Messages())
            std::printf("%s\n", qPrintable(line));
        return HarrowmereCmdLineParser::ParseFailure;
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        qEnvironmentVariableIsEmpty("HM_NO_BUS_RERUN")) {
        // Without a session bus (a scheduled job) the run gets a bus of its own.
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (!runner.isEmpty()) {
            qputenv("HM_NO_BUS_RERUN", "1");
            QProcess rerun;
            rerun.setProcessChannelMode(QProcess::ForwardedChannels);
            rerun.start(runner, QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath()} +
                                    arguments);
            if (!rerun.waitForStarted(-1) || !rerun.waitForFinished(-1) ||
                rerun.exitStatus() != QProcess::NormalExit)
                return 1;
            return rerun.exitCode();
        }
    }
    TAutomationClient client(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("harrowmere-run")));
    if (!client.Connected()) {
        std::printf("%s\n", qPrintable(client.FailureLine()));
        return 1;
    }
    const QString program =
        QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/Harrowmere")).absoluteFilePath();
    bool ok = client.Start(program);
    if (ok) {
        QThread::msleep(100);
        ok = client.Run(parser.Calls());
    }
    client.Release();
    if (!ok) {
        std::printf("%s\n", qPrintable(client.FailureLine()));
        return 1;
    }
    return 0;
}
