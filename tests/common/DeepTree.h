#pragma once

// A chain of folders deeper than one system call reaches: each folder has a
// 250-byte name, so a path passes 4,096 bytes after 17 of them. Made and
// removed through folder handles (mkdirat, openat, unlinkat), as no path
// from the root can name what lies below that depth.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DeepTree {

// The name of the folder at level (1 for the first below the top).
inline QByteArray Name(int pLevel)
{
    QByteArray name = QByteArray::number(pLevel).rightJustified(3, '0') + '-';
    return name + QByteArray(250 - name.size(), 'd');
}

// The path of the folder at level (0: the top itself).
inline QString PathAt(const QString& pTop, int pLevel)
{
    QByteArray path = pTop.toUtf8();
    for (int level = 1; level <= pLevel; ++level)
        path += '/' + Name(level);
    return QString::fromUtf8(path);
}

// The folder at level, opened by steps from the top (-1 when it fails).
inline int OpenLevel(const QString& pTop, int pLevel)
{
    int fd = ::open(pTop.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= pLevel && fd >= 0; ++level) {
        const int next = ::openat(fd, Name(level).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Makes the chain of pLevels folders below the existing top.
inline bool Make(const QString& pTop, int pLevels)
{
    int fd = ::open(pTop.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= pLevels && fd >= 0; ++level) {
        const QByteArray name = Name(level);
        if (::mkdirat(fd, name.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Writes a file into the folder at level.
inline bool Write(const QString& pTop, int pLevel, const QByteArray& pName, const QByteArray& pContents)
{
    const int dir = OpenLevel(pTop, pLevel);
    if (dir < 0)
        return false;
    const int fd = ::openat(dir, pName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(dir);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, pContents.constData(), size_t(pContents.size())) == pContents.size();
    ::close(fd);
    return ok;
}

// Runs the call on the folder at level, open as its first argument.
template <typename Call> bool AtLevel(const QString& pTop, int pLevel, Call pCall)
{
    const int dir = OpenLevel(pTop, pLevel);
    if (dir < 0)
        return false;
    const bool ok = pCall(dir);
    ::close(dir);
    return ok;
}

// Removes a file from the folder at level.
inline bool Remove(const QString& pTop, int pLevel, const QByteArray& pName)
{
    return AtLevel(pTop, pLevel, [&](int dir) { return ::unlinkat(dir, pName.constData(), 0) == 0; });
}

// Empties the folder open as fd (which it closes), at any depth.
inline void EmptyFolder(int pFd)
{
    DIR* dir = ::fdopendir(pFd);
    if (!dir) {
        ::close(pFd);
        return;
    }
    QList<QPair<QByteArray, bool>> entries;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const bool folder =
            ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.append({name, folder});
    }
    for (const auto& [name, folder] : std::as_const(entries)) {
        if (folder) {
            const int child =
                ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                EmptyFolder(child);
        }
        ::unlinkat(::dirfd(dir), name.constData(), folder ? AT_REMOVEDIR : 0);
    }
    ::closedir(dir);
}

// Removes a folder and everything below it, however deep.
inline void RemoveAll(const QString& pPath)
{
    const int fd = ::open(pPath.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    EmptyFolder(fd);
    ::rmdir(pPath.toUtf8().constData());
}

} // namespace DeepTree
