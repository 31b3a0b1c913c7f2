/*
 * Makes up names for temporary files and arranges their later removal. A name goes either onto a
 * mutex-guarded list of this process, which is emptied on request or when the registry is
 * destroyed, or onto the list for deletion at the next start, not onto both.
 */
#include "TemporaryFiles.h"

#include "FileHelpers.h"
#include "Path.h"
#include "PrivateTempFolder.h"
#include "SystemUtils.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <unistd.h>

namespace {

// Made after the private folder (the names live in it), so it goes first at
// the end and empties the folder before the folder itself is removed.
struct TTempFileRegistry {
    QMutex Lock;
    QStringList Paths;
    void RemoveAll()
    {
        QStringList paths;
        {
            QMutexLocker lock(&Lock);
            // Taking the list under the lock and deleting after its release lets other threads
            // register names during slow removals.
            paths.swap(Paths);
        }
        for (const QString& path : paths)
            RemovePathNoFollow(path); // failures are ignored
    }
    ~TTempFileRegistry() { RemoveAll(); }
};

TTempFileRegistry& TempFileRegistry()
{
    // Built on first use and destroyed in reverse order of construction, which the order described
    // at the struct relies on.
    static TTempFileRegistry registry;
    return registry;
}

} // namespace

QString TTemporaryFiles::Get(const QString& pFileExtension, bool pDeleteOnRestart)
{
    QString name = TPath::GetTempPath() + QStringLiteral("kov_") + QString::number(qint64(::gettid())) +
                   QString::number(TSystem::TickCount()) +
                   QString::number(QRandomGenerator::global()->bounded(2147483647));
    if (!pFileExtension.isEmpty()) {
        if (!pFileExtension.startsWith(QLatin1Char('.')))
            name += QLatin1Char('.');
        name += pFileExtension;
    }
    if (pDeleteOnRestart) {
        // Such a name stays out of the registry, so RemoveRegistered leaves its file alone.
        IODeleteFileAtReboot(name);
        return name;
    }
    TTempFileRegistry& registry = TempFileRegistry();
    QMutexLocker lock(&registry.Lock);
    registry.Paths.append(name);
    return name;
}

QString TTemporaryFiles::Get(TFileFilter pFileType, bool pDeleteOnRestart)
{
    return Get(GetFileFilterDefaultExt(pFileType), pDeleteOnRestart);
}

QStringList TTemporaryFiles::Registered()
{
    TTempFileRegistry& registry = TempFileRegistry();
    QMutexLocker lock(&registry.Lock);
    return registry.Paths;
}

void TTemporaryFiles::RemoveRegistered()
{
    TempFileRegistry().RemoveAll();
}
