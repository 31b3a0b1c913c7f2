/*
 * Makes and removes a temporary folder whose lock file shows whether its process still lives. The
 * constructor clears leftovers, creates the folder and takes the lock; the destructor deletes the
 * folder and then lets the lock go. The kernel drops a flock when its holder ends, however it
 * ends, so RemoveLeftovers can test for dead owners by trying the lock.
 */
#include "PrivateTempFolder.h"

#include "FileNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a folder with a lock file that nobody holds is left over: one without
// a lock file may be being made right now, or not be ours at all.
bool Unused(const QString& pFolder)
{
    const QByteArray lock =
        FileNames::Encode(pFolder + QLatin1Char('/') + QLatin1String(TPrivateTempFolder::LockFileName));
    const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // LOCK_NB makes a held lock fail at once instead of waiting for its owner. The trial lock ends
    // with the close below.
    const bool unlocked = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

} // namespace

bool RemovePathNoFollow(const QString& pPath)
{
    struct stat st {};
    const QByteArray path = FileNames::Encode(pPath);
    // A path that is already gone counts as removed.
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return QDir(pPath).removeRecursively(); // removes links inside, never their targets
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

TPrivateTempFolder::TPrivateTempFolder(const QString& pBase)
{
    RemoveLeftovers(pBase);
    // mkdtemp replaces the X characters in this buffer, so the real name is read back from it. The
    // prefix is appended directly, so pBase has to end with a delimiter.
    QByteArray templ = FileNames::Encode(pBase + QLatin1String(Prefix) + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return;
    fPath = FileNames::Decode(templ);
    const QByteArray lock = templ + '/' + LockFileName;
    fLock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fLock >= 0)
        ::flock(fLock, LOCK_EX);
}

TPrivateTempFolder::~TPrivateTempFolder()
{
    // The lock is still held while the folder goes, so another process's cleanup does not work on
    // it at the same time.
    if (!fPath.isEmpty())
        RemovePathNoFollow(fPath);
    if (fLock >= 0)
        ::close(fLock);
}

int TPrivateTempFolder::RemoveLeftovers(const QString& pBase)
{
    int removed = 0;
    // The names mkdtemp gives: the prefix and six characters.
    const QStringList names = QDir(pBase).entryList({QLatin1String(Prefix) + QStringLiteral("??????")},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = QDir(pBase).filePath(name);
        struct stat st {};
        if (::lstat(FileNames::Encode(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (Unused(folder) && RemovePathNoFollow(folder))
            ++removed;
    }
    return removed;
}
