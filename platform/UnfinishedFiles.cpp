/*
 * Keeps a process-wide table of paths still being written, keyed by ids that the owning objects
 * hold in fId. Construction adds an entry, the destructor or Complete drops it, and RemoveAll
 * undoes whatever is still listed. One mutex guards both the table and the id counter, so Complete
 * and RemoveAll cannot interleave.
 */
#include "UnfinishedFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <map>
#include <mutex>

#include <unistd.h>

namespace {

struct TEntry {
    QString Path;
    qint64 KeepBytes = -1;
    bool Folder = false;
};

std::mutex& Lock()
{
    // Never destroyed: RemoveAll keeps it locked until the process ends.
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<quint64, TEntry>& Entries()
{
    static auto* entries = new std::map<quint64, TEntry>;
    return *entries;
}

// Starts at 1 because an fId of 0 means the object owns no entry.
quint64 gNextId = 1;

} // namespace

TUnfinishedFile::TUnfinishedFile(const QString& pPath, qint64 pKeepBytes)
    : TUnfinishedFile(pPath, pKeepBytes, TKind::File)
{
    // The delegated constructor has already registered the path and released the lock, so
    // RemoveAll can run during this wait.
    const int pause = qEnvironmentVariableIntValue("HARROWMERE_UNFINISHED_FILE_PAUSE_MS");
    if (pause > 0)
        QThread::msleep(ulong(pause));
}

TUnfinishedFile::TUnfinishedFile(const QString& pPath, qint64 pKeepBytes, TKind pKind)
{
    const std::lock_guard guard(Lock());
    fId = gNextId++;
    Entries()[fId] = {pPath, pKeepBytes, pKind == TKind::Folder};
}

TUnfinishedFile TUnfinishedFile::Folder(const QString& pPath)
{
    return TUnfinishedFile(pPath, -1, TKind::Folder);
}

TUnfinishedFile::TUnfinishedFile(TUnfinishedFile&& pOther) noexcept : fId(pOther.fId)
{
    // Without this the moved-from object's destructor would erase the entry its new owner still
    // needs.
    pOther.fId = 0;
}

TUnfinishedFile::~TUnfinishedFile()
{
    if (!fId)
        return;
    const std::lock_guard guard(Lock());
    Entries().erase(fId);
}

void TUnfinishedFile::Complete(const std::function<void()>& pStep)
{
    const std::lock_guard guard(Lock());
    pStep();
    Entries().erase(fId);
    fId = 0;
}

void TUnfinishedFile::RemoveAll()
{
    // No guard here: the mutex stays held on return, so later constructors, Complete calls and
    // destructors of listed objects block.
    Lock().lock();
    for (const auto& [id, entry] : Entries()) {
        if (entry.Folder) {
            QDir(entry.Path).removeRecursively();
        } else if (entry.KeepBytes >= 0) {
            // What it held before stays; nothing else can be done if this fails.
            [[maybe_unused]] const int cut =
                ::truncate(QFile::encodeName(entry.Path).constData(), entry.KeepBytes);
        } else {
            QFile::remove(entry.Path);
        }
    }
    Entries().clear();
}

QStringList TUnfinishedFile::Paths()
{
    const std::lock_guard guard(Lock());
    QStringList paths;
    for (const auto& [id, entry] : Entries())
        paths << entry.Path;
    return paths;
}
