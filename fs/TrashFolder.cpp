#include "TrashFolder.h"

#include "FileNames.h"
#include "MountTable.h"
#include "ShellFolders.h"
#include "SysErrors.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TrashFolder {

namespace {

bool isOwnFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Makes the folder with owner-only access unless it is there; false when what
// is there is no folder of ours (a link, say).
bool ensureFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path);
}

bool ensureTrash(const QByteArray& trash)
{
    return ensureFolder(trash) && ensureFolder(trash + "/files") && ensureFolder(trash + "/info");
}

// The trash of the mount's top folder and the object's path relative to it.
QByteArray topTrash(const QByteArray& top)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    // An administrator's shared ".Trash" counts only when it is a real folder
    // with the sticky bit, so that nobody can plant a link there.
    const QByteArray shared = top + "/.Trash";
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ensureTrash(shared + '/' + uid))
        return shared + '/' + uid;
    const QByteArray own = top + "/.Trash-" + uid;
    return ensureTrash(own) ? own : QByteArray();
}

} // namespace

QString HomeTrash()
{
    return GetSpecialFolderPath(TKovShellFolder::SF_LOCAL_APPDATA) + QStringLiteral("/Trash");
}

quint32 MoveToTrash(const QString& path)
{
    QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QByteArray source = FileNames::Encode(absolute);
    struct stat object;
    if (absolute == QStringLiteral("/") || ::lstat(source.constData(), &object) != 0)
        return absolute == QStringLiteral("/") ? WinError::ACCESS_DENIED : WinErrorFromErrno(errno);

    // The home trash when it lies on the object's file system.
    QByteArray trash = FileNames::Encode(HomeTrash());
    QByteArray recorded = source;
    struct stat home;
    const QByteArray dataHome = trash.left(trash.lastIndexOf('/'));
    if (::mkdir(dataHome.constData(), 0700) != 0 && errno != EEXIST)
        return WinErrorFromErrno(errno);
    if (::stat(dataHome.constData(), &home) != 0 || home.st_dev != object.st_dev) {
        TMountEntry mount;
        const QString parent = absolute.left(absolute.lastIndexOf(u'/'));
        if (!TMountTable::FindMountFor(parent.isEmpty() ? QStringLiteral("/") : parent, mount))
            return WinError::NOT_SUPPORTED;
        const QByteArray top =
            FileNames::Encode(mount.MountPoint == QStringLiteral("/") ? QString() : mount.MountPoint);
        trash = topTrash(top);
        if (trash.isEmpty())
            return WinError::ACCESS_DENIED;
        recorded = source.mid(top.size() + 1);
    } else if (!ensureTrash(trash)) {
        return WinError::ACCESS_DENIED;
    }

    // A free name: its information file is made exclusively first, so that
    // two deletions of equal names never take the same one.
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QByteArray info = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + '\n';
    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = n == 1 ? name : name + '.' + QByteArray::number(n);
        const QByteArray infoFile = trash + "/info/" + candidate + ".trashinfo";
        const QByteArray target = trash + "/files/" + candidate;
        const int fd = ::open(infoFile.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return WinErrorFromErrno(errno);
        }
        struct stat taken;
        const bool written = ::write(fd, info.constData(), info.size()) == info.size();
        const bool closed = ::close(fd) == 0;
        if (written && closed && ::lstat(target.constData(), &taken) != 0 &&
            ::rename(source.constData(), target.constData()) == 0)
            return 0;
        const int err = errno;
        ::unlink(infoFile.constData());
        if (!written || !closed || ::lstat(target.constData(), &taken) != 0)
            return WinErrorFromErrno(err);
    }
    return WinError::ALREADY_EXISTS;
}

} // namespace TrashFolder
