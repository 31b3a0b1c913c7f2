#pragma once

#include "OwnedFd.h"

#include <QByteArray>

#include <memory>

#include <sys/stat.h>

// Paths of PATH_MAX (4,096) bytes and more: no single system call takes
// them, so they are opened a piece at a time, each piece relative to the
// folder the one before opened. Trees have no depth bound; what the walk
// reaches, these calls reach too.
namespace LongPaths {

// Where a path leads once its leading folders are open: the folder to start
// from (Fd) and the rest, which one call can take. For a short path Fd is the
// given folder itself and Rest the whole path.
struct TStart {
    std::shared_ptr<TOwnedFd> Owned; // the folder opened on the way, if any
    int Fd = -1;
    QByteArray Rest;
};

// Opens the leading folders of path (relative to dirFd, or absolute) until
// the rest is shorter than PATH_MAX. resolve holds openat2's RESOLVE_* bits
// for each piece (0: plain openat). False with errno set when a folder on
// the way cannot be opened.
bool OpenStart(int dirFd, const QByteArray& path, TStart& start, quint64 resolve = 0);

// openat, or openat2 with the resolve bits, for a path of any length.
int OpenAt(int dirFd, const QByteArray& path, int flags, quint64 resolve = 0, mode_t mode = 0);

// fstatat of a path of any length (flags: AT_SYMLINK_NOFOLLOW or 0); 0 or
// -1 with errno set.
int Stat(const QByteArray& path, struct stat& st, int flags);

// unlinkat of a path of any length (flags: AT_REMOVEDIR or 0); 0 or -1 with
// errno set.
int Unlink(const QByteArray& path, int flags);

// The path of an open folder, also where the system's own answer
// (/proc/self/fd) would be too long: then found by climbing through ".."
// and looking up each folder's name in its parent. Empty when it cannot be
// had.
QByteArray PathOf(int fd);

} // namespace LongPaths
