// The console front end of Harrowmere.
#include "AutomationClient.h"
#include "CmdLineParser.h"
#include "FileNames.h"
#include "PrivateSessionBus.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

#include <cstdio>

namespace {

// A line on the standard output, an argument quoted in it byte for byte.
void PrintLine(const QString& pLine)
{
    std::printf("%s\n", FileNames::Encode(pLine).constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The console speaks the language of the program it drives: that
    // program's bundle beside it, when the locale asks for German.
    TTranslation::Initialize(QCoreApplication::applicationDirPath() + QStringLiteral("/Harrowmere"));
    HarrowmereCmdLineParser parser;
    parser.ProgramName = QFileInfo(FileNames::Decode(argv[0])).fileName();
    // Paths are bytes: each argument keeps every byte, also one that is not
    // UTF-8, so that a report is written under exactly the name given.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileNames::Decode(argv[i]);
    if (!parser.Parse(arguments)) {
        for (const QString& line : parser.Messages())
            PrintLine(line);
        return parser.ExitCode();
    }
    // Without a session bus the run brings one of its own, which the program
    // it starts inherits.
    TPrivateSessionBus privateBus;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        if (!privateBus.Start()) {
            PrintLine(privateBus.FailureLine());
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", privateBus.Address().toUtf8());
    }
    TAutomationClient client(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("harrowmere-run")));
    if (!client.Connected()) {
        PrintLine(client.FailureLine());
        return 1;
    }
    const QString program =
        QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/Harrowmere")).absoluteFilePath();
    // The instance registers its objects before it takes its name on the
    // bus: once the name is there it serves.
    bool ok = client.Start(program);
    if (ok)
        ok = client.Run(parser.Calls());
    client.Release();
    if (!ok) {
        PrintLine(client.FailureLine());
        return 1;
    }
    return 0;
}
