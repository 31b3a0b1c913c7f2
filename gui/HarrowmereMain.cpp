// The GUI program.
#include "AutomationServer.h"
#include "CoreStartup.h"
#include "ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Gets argc and argv before QApplication, which takes the options it recognises out of them.
    THarrowmereAutomation::PrepareEnvironment(argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    const QStringList arguments = QCoreApplication::arguments();
    TCoreStartup::Start(arguments);
    TStartupEnvironment environment = TStartupEnvironment::System();
    THarrowmereAutomation::Attach(environment);
    const int code = THarrowmereStartup::Run(arguments, environment);
    // Runs while the application object still exists, as that one goes only when main returns.
    TCoreStartup::Stop();
    return code;
}
