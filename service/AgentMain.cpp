// The scan service program: runs in the foreground under a service manager,
// or installs ("/INSTALL") and removes ("/UNINSTALL") its service.
#include "AgentService.h"

#include "CommandLineParser.h"
#include "CoreStartup.h"
#include "CustomDataBase.h"
#include "EventLogStore.h"
#include "ExceptionLog.h"
#include "GlobalOptions.h"
#include "GlobalOptionsHM.h"
#include "KovCoreApplication.h"
#include "MapiMessage.h"
#include "Privileges.h"
#include "RemoteRoots.h"
#include "ScanJob.h"
#include "ServiceDataBase.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the mask.
    THarrowmere_Agent::BlockStopSignals();
    TKovCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(THarrowmere_Agent::DisplayName);
    TExceptionLogUtils::Install();
    const QStringList arguments = QCoreApplication::arguments();
    TCommandLineParser::SetParameters(arguments);
    TKovGlobalOptions::ServiceMode = true;
    TCoreStartup::Start(arguments);
    // The standard switches; a mail handed over on the command line is sent
    // and the service's program ends at once.
    TMapiMessage::RegisterCommandLineHandler();
    if (TCommandLineParser::HandleStandardOptions()) {
        TCoreStartup::Stop();
        return TCommandLineParser::ExitCode();
    }
    // Roots scan through the service's scan job; remote roots list through
    // their own enumerators, SSH roots connect before their scans.
    TScanJob::RegisterScanJobFactory();
    InstallRemoteRoots();
    // Database errors are entries of the service's event log.
    SetDatabaseErrorLogWriter(
        [](const QString& pText, int pEventType) { TServiceDataBase::LogEvent(pText, pEventType); });

    int code = 0;
    {
        auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
        if (options->HierarchicalEnumeratorOptions().Flags.Contains(heoUseBackupPrivilege) &&
            !TPrivilege::GetPrivilege(TPrivilege::SE_BACKUP_NAME))
            TScanController::LogEvent(QStringLiteral("Backup-Privilege denied"), EventLogType::Warning);
        THarrowmere_Agent agent;
        code = agent.Run(arguments);
    }
    TCoreStartup::Stop();
    return code;
}
