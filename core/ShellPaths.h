#pragma once

#include "ShellFolders.h"

#include <QString>

// Path functions the shell components share with the rest of the system.
//
// Local paths are POSIX ("/" delimiter, letter case significant). Paths in the
// Windows form that arrive from stored data ("C:\...", "\\server\share\...")
// are still understood: the form of a path tells its style, and only two
// Windows-style paths compare without regard to case. A network share is
// //server/share (or \\server\share).

// Windows style: a drive letter with its colon at the start, or any "\".
bool IsWindowsStylePath(const QString& path);
// "\" for Windows-style paths, "/" for POSIX ones.
QChar PathDelimiterOf(const QString& path);
// Case-insensitive only when both paths are Windows-style.
Qt::CaseSensitivity PathCaseSensitivity(const QString& path1, const QString& path2);
inline bool IsPathDelimiterChar(QChar c)
{
    return c == u'\\' || c == u'/';
}
// One trailing "\" or "/" removed; the POSIX root "/" stays.
QString WithoutTrailingDelimiter(const QString& path);

// The drive part: "C:" for a drive path, "\\server\share" or "//server/share"
// for a share path; empty for POSIX paths (whose root is "/") and bare servers.
QString ExtractFileDrive(const QString& path);

bool IsUncPath(const QString& path);
// Only a drive or share root (trailing delimiter or not), or the POSIX root "/".
bool IsRootPath(const QString& path);
// A drive path, a share path or an absolute POSIX path.
bool IsLocalOrUncPath(const QString& path);
// A share path, or a POSIX path on a network file system mount.
bool IsNetworkPath(const QString& path);
bool SamePath(const QString& path1, const QString& path2);
bool PathHasExtension(const QString& path, const QString& extension);

// The mount point of a mounted share for //server/share/rest (or
// \\server\share\rest), followed by the rest in POSIX form; empty when the
// share is not mounted here. Server and share names ignore letter case.
QString UncToMountedPath(const QString& uncPath);
// The reverse: //server/share/rest for a path below a mounted share; empty
// when the path lies on no mounted share.
QString MountedPathToUnc(const QString& path);

// True when a file or folder exists; a root, when it can be reached.
bool PathExists(const QString& path);
bool IsRootReachable(const QString& rootPath);
// Total size and the free size available to the caller; -1 and false on failure.
bool GetVolumeSpace(const QString& path, qint64& totalSize, qint64& freeSize);
// The same and the used size as df counts it: every block not free, the
// blocks kept for the superuser included.
bool GetVolumeSpace(const QString& path, qint64& totalSize, qint64& freeSize, qint64& usedSize);
// The size of a file (0 for a folder); -1 when it is not found.
qint64 GetFileSizeByFind(const QString& path);
// 0 when the path exists, else the system's error number: 3 (path not found)
// for an empty path or a missing folder on the way, 2 (file not found) when
// only the last element is missing, 5 for access denied, and so on.
quint32 GetPathErrorCode(const QString& path);

// The operating system's own folder ("/").
QString GetWindowsFolder();
// No 32-bit processes on a 64-bit system to tell apart here: false.
bool IsWow64();

// The target of a link file: a symbolic link's target (absolute), or the local
// path of a desktop entry of the type Link; empty when it cannot be read.
QString GetShortcutTarget(const QString& linkPath);

// Environment variables written %NAME% or ${NAME} are expanded (unknown ones
// stay), then "%DATE%" becomes the date as yyyy-mm-dd and "%TIME%" the time as
// hh-nn-ss (any case), and "%MYDOCUMENTS%" the documents folder. Never raises.
QString ExpandPathVariables(const QString& text);
QString ExpandEnvironmentStrings(const QString& text);

// Natural order as the file manager sorts: runs of digits compare by value,
// other characters without regard to case. <0, 0 or >0.
int CompareTextLogical(const QString& a, const QString& b);

// The file manager's size text: with the kilobyte flag "1,234 KB" (kilobytes
// rounded up), else "123 bytes", "1.20 KB", "12.3 MB" (three significant
// digits). Empty when the text holds "-1".
QString FormatShellSize(bool kilobytes, qint64 size);
