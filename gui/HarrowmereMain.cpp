// The GUI program.
#include "CoreStartup.h"
#include "ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    const QStringList arguments = QCoreApplication::arguments();
    TCoreStartup::Start(arguments);
    const int code = THarrowmereStartup::Run(arguments, TStartupEnvironment::System());
    TCoreStartup::Stop();
    return code;
}
