// The console front end of Harrowmere.
#include "AutomationClient.h"
#include "CmdLineParser.h"
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    HarrowmereCmdLineParser parser;
    parser.ProgramName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (!parser.Parse(QCoreApplication::arguments().mid(1))) {
        for (const QString& line : parser.Messages())
            std::printf("%s\n", qPrintable(line));
        return parser.ExitCode();
    }
    // Without a session bus the run brings one of its own, which the program
    // it starts inherits.
    TPrivateSessionBus privateBus;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        if (!privateBus.Start()) {
            std::printf("%s\n", qPrintable(privateBus.FailureLine()));
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", privateBus.Address().toUtf8());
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
