/*
 * Turns the program's paths, error numbers and file times into those of the system calls and back.
 * A failed call passes its errno through Error, which looks at the parent folder to choose between
 * a missing file and a missing path.
 */
#include "FileSystemCalls.h"

#include "FileNames.h"
#include "LongPaths.h"
#include "SysErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace FileSystemCalls {

QByteArray Path(const QString& path)
{
    return FileNames::Encode(path);
}

QString ParentOf(const QString& path)
{
    QString p = path;
    // "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty string.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

quint32 Error(int err, const QString& path)
{
    if (err == ENOENT && !path.isEmpty()) {
        const QString parent = ParentOf(path);
        struct stat st;
        if (!parent.isEmpty() && (::stat(Path(parent).constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return 3;
    }
    if (err == ENOENT && path.isEmpty())
        return 3;
    if (err == ELOOP)
        return 1921; // the name cannot be resolved
    return WinErrorFromErrno(err);
}

quint32 LastError(const QString& path)
{
    // errno is passed by value, so the stat call inside Error cannot spoil it.
    return Error(errno, path);
}

int Stat(const QString& path, bool follow, struct statx& st)
{
    if (path.isEmpty())
        return ENOENT;
    // Without following, a link is described itself.
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    // At any depth: a path too long for one call is looked up in pieces.
    LongPaths::TStart start;
    if (!LongPaths::OpenStart(AT_FDCWD, Path(path), start) ||
        ::statx(start.Fd, start.Rest.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return errno;
    return 0;
}

namespace {
constexpr qint64 EpochDelta = 11644473600LL; // seconds from 1601 to 1970
}

quint64 ToFileTime(qint64 seconds, quint32 nanoseconds)
{
    // Times before 1601 become 0. Parts below 100 ns are cut off: 199 ns come back as 100.
    const qint64 s = seconds + EpochDelta;
    if (s < 0)
        return 0;
    return static_cast<quint64>(s) * 10000000ULL + nanoseconds / 100;
}

struct timespec FromFileTime(quint64 fileTime)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(static_cast<qint64>(fileTime / 10000000ULL) - EpochDelta);
    ts.tv_nsec = static_cast<long>((fileTime % 10000000ULL) * 100);
    return ts;
}

} // namespace FileSystemCalls
