/*
 * Carries a path past PATH_MAX by splitting it into pieces that one system call can take.
 * OpenStart opens the leading folders and leaves a folder descriptor plus a short rest; OpenAt,
 * Stat and Unlink then make their real call on that pair, while the TStart still holds the folder
 * open. PathOf goes the other way, from a descriptor to a path, and uses NameIn to recover the
 * names one by one when the kernel's answer would be too long.
 */
#include "LongPaths.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int OpenOne(int dirFd, const char* path, int flags, quint64 resolve, mode_t mode)
{
    if (resolve == 0)
        return ::openat(dirFd, path, flags, mode);
    open_how how{};
    how.flags = static_cast<quint64>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = resolve;
    // With the resolve bits that confine a lookup, openat2 answers EAGAIN when a rename or mount
    // elsewhere races with a ".." step; that says nothing about the path, so the call is repeated.
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN)
            return static_cast<int>(fd);
    }
}

// The name under which the folder parent holds the object (device, inode).
bool NameIn(int parent, dev_t device, ino_t inode, QByteArray& name)
{
    // A fresh descriptor is needed: PathOf passes one opened with O_PATH, which cannot be listed,
    // and closedir will close whatever fdopendir took over.
    const int fd = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // By the listing's inode first; a mount point lists the inode of the
    // folder below it, so then every folder is asked.
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        ::rewinddir(dir);
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            // The second pass keeps DT_UNKNOWN entries as well, since some file systems do not
            // fill in the type; fstatat then decides.
            if (pass == 0 ? e->d_ino != inode : (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN))
                continue;
            // An inode number is unique within one device, so both are compared. Links are not
            // followed, or a symbolic link to the folder could be taken for the folder itself.
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
                st.st_ino == inode) {
                // Copied here because the entry's memory belongs to the listing and ends with
                // closedir.
                name = QByteArray(e->d_name);
                found = true;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool LongPaths::OpenStart(int dirFd, const QByteArray& path, TStart& start, quint64 resolve)
{
    start = TStart();
    start.Fd = dirFd;
    start.Rest = path;
    while (start.Rest.size() >= PATH_MAX) {
        // The longest run of whole names that one call takes (a name is at
        // most 255 bytes, so there is always one).
        const qsizetype cut = start.Rest.lastIndexOf('/', PATH_MAX - 2);
        // 0 means that the one slash in reach is the leading one, -1 that there is none; neither
        // leaves a folder to open.
        if (cut <= 0) {
            errno = ENAMETOOLONG;
            return false;
        }
        // For a path of 5,000 bytes with the slash found at 4,090, the piece is the first 4,090
        // bytes and the rest the last 909, which ends the loop.
        const QByteArray piece = start.Rest.left(cut);
        const int fd = OpenOne(start.Fd, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, resolve, 0);
        if (fd < 0)
            return false;
        // Replaces the previous folder's holder only now, because the open above was still
        // relative to that folder.
        start.Owned = std::make_shared<TOwnedFd>(fd);
        start.Fd = fd;
        start.Rest = start.Rest.mid(cut + 1);
        // A slash left in front would make the rest absolute, and the next call would ignore
        // start.Fd.
        while (start.Rest.startsWith('/'))
            start.Rest.remove(0, 1);
        // The path ended in slashes, so the rest is the folder just opened; an empty name would
        // fail with ENOENT.
        if (start.Rest.isEmpty())
            start.Rest = ".";
    }
    return true;
}

int LongPaths::OpenAt(int dirFd, const QByteArray& path, int flags, quint64 resolve, mode_t mode)
{
    if (path.size() < PATH_MAX)
        return OpenOne(dirFd, path.constData(), flags, resolve, mode);
    TStart start;
    if (!OpenStart(dirFd, path, start, resolve))
        return -1;
    return OpenOne(start.Fd, start.Rest.constData(), flags, resolve, mode);
}

int LongPaths::Stat(const QByteArray& path, struct stat& st, int flags)
{
    TStart start;
    if (!OpenStart(AT_FDCWD, path, start))
        return -1;
    return ::fstatat(start.Fd, start.Rest.constData(), &st, flags);
}

int LongPaths::Unlink(const QByteArray& path, int flags)
{
    TStart start;
    if (!OpenStart(AT_FDCWD, path, start))
        return -1;
    return ::unlinkat(start.Fd, start.Rest.constData(), flags);
}

QByteArray LongPaths::PathOf(int fd)
{
    char target[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t len = ::readlink(link.constData(), target, PATH_MAX);
    // readlink adds no terminating zero, hence the explicit length. Pipes and sockets answer with
    // text such as "pipe:[123]", which is no path.
    if (len > 0 && target[0] == '/')
        return QByteArray(target, static_cast<qsizetype>(len));
    if (len >= 0 || errno != ENAMETOOLONG)
        return QByteArray();
    // Too long for the system's answer: climb to the root.
    QList<QByteArray> names;
    TOwnedFd current(::openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat here {};
    if (!current.valid() || ::fstat(current.fd, &here) != 0)
        return QByteArray();
    for (;;) {
        TOwnedFd parent(::openat(current.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent.valid() || ::fstat(parent.fd, &above) != 0)
            return QByteArray();
        // The root's ".." is the root itself, so the same device and inode twice in a row mean
        // that the climb is over.
        if (above.st_dev == here.st_dev && above.st_ino == here.st_ino)
            break; // "/"
        QByteArray name;
        if (!NameIn(parent.fd, here.st_dev, here.st_ino, name))
            return QByteArray();
        names.prepend(name);
        // The parent becomes the folder to climb from, and the old descriptor moves into the
        // variable that ends with this round.
        std::swap(current.fd, parent.fd);
        here = above;
    }
    QByteArray path;
    for (const QByteArray& name : std::as_const(names))
        path += '/' + name;
    return path.isEmpty() ? QByteArray("/") : path;
}
