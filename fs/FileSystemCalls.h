#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>

struct statx;

// The small layer between the file helpers and the system calls: path
// encoding, error numbers and time conversions.
namespace FileSystemCalls {

// The path as the system call takes it (file names are bytes).
QByteArray Path(const QString& path);

// The system's error number for a failed call on the path: a missing entry
// whose folder is missing too is "path not found" (3), else "file not found" (2).
quint32 Error(int err, const QString& path);
// The same for the calling thread's errno.
quint32 LastError(const QString& path);

// lstat-like (follow = false) or stat-like query with the birth time when the
// file system keeps one; answers 0 or errno.
int Stat(const QString& path, bool follow, struct statx& st);

// 100-ns intervals since 1601-01-01 UTC and back.
quint64 ToFileTime(qint64 seconds, quint32 nanoseconds);
struct timespec FromFileTime(quint64 fileTime);

// The folder part of a path without trailing "/" ("/" for a top-level entry,
// empty when the path has no folder part).
QString ParentOf(const QString& path);

} // namespace FileSystemCalls
