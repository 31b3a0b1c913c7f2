/*
 * Brings up the services a program shares and takes them down again. Start registers the
 * enumerators, the snapshot provider and the command-line handler, works off pending deletions,
 * then lets ApplyAccountSettings copy the machine's settings into TDirectorySearch and
 * TPamAuthentication. Start, Stop and Started share gStarted under gStartLock, which makes a
 * repeated Start or Stop return at once.
 */
#include "CoreStartup.h"

#include "CommandLineParser.h"
#include "CommonMessageManager.h"
#include "Debug.h"
#include "DirectorySearch.h"
#include "FileHelpers.h"
#include "FileSystemEnumerator.h"
#include "NestedEnumerators.h"
#include "PamAuthentication.h"
#include "RegUtils.h"
#include "RemoteEnumerators.h"
#include "ShadowCopy.h"
#include "StringUtils.h"
#include "UserAccounts.h"

#include <QMutex>
#include <QThread>

#include <pthread.h>

#include <cstdlib>
#include <ctime>

namespace {

QMutex gStartLock;
bool gStarted = false;

// Names the calling thread, so Start has to run on the main thread. Linux allows 15 characters for
// such a name; this one has 11.
void nameMainThread()
{
    QThread::currentThread()->setObjectName(QStringLiteral("Main Thread"));
    pthread_setname_np(pthread_self(), "Main Thread");
}

QString machineString(const QString& path)
{
    return TRegUtils::GetKeyString(path, HKEY_LOCAL_MACHINE);
}

} // namespace

void TCoreStartup::ApplyAccountSettings(const QString& pProductKey)
{
    try {
        const QString directory = pProductKey + "\\Directory";
        if (TRegUtils::GetKeyExists(directory)) {
            // Begins with the settings in force: an empty account attribute or a timeout of 0 or
            // less keeps the present value, while the server and both DNs are overwritten even by
            // empty strings.
            TDirectorySettings settings = TDirectorySearch::Settings();
            settings.ServerUri = machineString(directory + "\\ServerUri");
            settings.BaseDN = machineString(directory + "\\BaseDN");
            settings.BindDN = machineString(directory + "\\BindDN");
            const QString attribute = machineString(directory + "\\AccountAttribute");
            if (!attribute.isEmpty())
                settings.AccountAttribute = attribute;
            const int timeout = TRegUtils::GetKeyValue(directory + "\\TimeoutSeconds", 0);
            if (timeout > 0)
                settings.TimeoutSeconds = timeout;
            const QString scrambled = machineString(directory + "\\BindPassword");
            // Cleared first, so a password that is missing or fails to unscramble leaves none
            // instead of an earlier one. The inner catch lets the other settings still be stored.
            settings.BindPassword.clear();
            if (!scrambled.isEmpty()) {
                try {
                    settings.BindPassword = UnscrambleText(scrambled, DirectoryPasswordKey);
                } catch (const std::exception& e) {
                    TCommonMessageManager::WriteWarning(
                        "The directory password in the machine settings cannot be read: " +
                        ExceptionMessage(e));
                }
            }
            TDirectorySearch::SetSettings(settings);
        }
        const QString authentication = pProductKey + "\\Authentication";
        if (TRegUtils::GetKeyExists(authentication)) {
            const QString service = machineString(authentication + "\\PamService");
            if (!service.isEmpty())
                TPamAuthentication::SetService(service, machineString(authentication + "\\PamConfigFolder"));
        }
    } catch (const std::exception& e) {
        // A damaged settings store must not keep the program from starting.
        TCommonMessageManager::WriteWarning("The account settings could not be read: " + ExceptionMessage(e));
    }
}

void TCoreStartup::RegisterCommandLineHandlers()
{
    TCommandLineParser::SupplyUser = [](const QString& userName, const QString& password) {
        return TUser::SupplyUser(userName, password);
    };
}

void TCoreStartup::Start(const QStringList& pArguments, const TCoreStartupOptions& pOptions)
{
    // Held until the last step is done, so Started on another thread waits for the whole start.
    // The mutex is not recursive: no step may call Start, Stop or Started.
    QMutexLocker lock(&gStartLock);
    if (gStarted)
        return;
    gStarted = true;
    std::srand(unsigned(std::time(nullptr)));
    nameMainThread();
    TDebug::Start(pArguments);
    TFileSystemEnumerator::RegisterWithFactory();
    TFileFilterEnumerator::RegisterWithFactory();
    // Shares, servers and address ranges are roots of every program: the
    // window checks that a share is reachable before it asks for a scan.
    RegisterRemoteEnumerators();
    TBtrfsShadowCopyProvider::RegisterWithFactory();
    RegisterCommandLineHandlers();
    const int deleted = IOProcessPendingDeletes();
    if (deleted > 0)
        TCommonMessageManager::WriteDebug(
            QStringLiteral("%1 files left for deletion were deleted.").arg(deleted));
    ApplyAccountSettings(pOptions.ProductKey);
}

void TCoreStartup::Stop()
{
    QMutexLocker lock(&gStartLock);
    if (!gStarted)
        return;
    // No registration is undone here, and a later Start runs all its steps again.
    gStarted = false;
    TDebug::Stop();
}

bool TCoreStartup::Started()
{
    QMutexLocker lock(&gStartLock);
    return gStarted;
}
