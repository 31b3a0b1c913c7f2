// The GUI program.
#include "AutomationServer.h"
#include "CoreStartup.h"
#include "CrashReportDialog.h"
#include "ExceptionLog.h"
#include "KovApplication.h"
#include "ProgramStartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

int main(int argc, char** argv)
{
    THarrowmereAutomation::PrepareEnvironment(argc, argv);
    // Qt's start looks into the run-time folder and warns when XDG_RUNTIME_DIR
    // is unset (a root shell, a scheduled job). It gets a private folder for
    // its start only, so that the program's own run-time files stay where the
    // scan service looks for them.
    std::optional<QTemporaryDir> startFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        startFolder.emplace(QDir::tempPath() + QStringLiteral("/harrowmere-start-XXXXXX"));
        if (startFolder->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(startFolder->path()));
    }
    TKovApplication app(argc, argv);
    if (startFolder) {
        qunsetenv("XDG_RUNTIME_DIR");
        startFolder.reset();
    }
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    TExceptionLogUtils::Install();
    TCrashReportDialog::Register();
    const QStringList arguments = QCoreApplication::arguments();
    TCoreStartup::Start(arguments);
    TStartupEnvironment environment = TStartupEnvironment::System();
    THarrowmereAutomation::Attach(environment);
    const int code = THarrowmereStartup::Run(arguments, environment);
    TCoreStartup::Stop();
    return code;
}
