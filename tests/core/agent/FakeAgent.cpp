// A stand-in for the scan service: hosts the control socket of the service
// application object and does nothing else.
//   FakeAgent --name <service> [--pause-stays-pending]
#include "ServiceUtils.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("HarrowmereAgent"));
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--name"));
    TKOVServiceApplication service(at >= 0 && at + 1 < args.size() ? args[at + 1]
                                                                   : QStringLiteral("Harrowmere_Agent"));
    if (args.contains(QStringLiteral("--pause-stays-pending")))
        service.OnPause = [] { return false; };
    return service.Run(args);
}
