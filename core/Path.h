#pragma once

#include "Exceptions.h"
#include "ShellFolders.h"

#include <QString>
#include <QStringList>

// The path functions through which the system reads, joins, compares and
// converts paths: the free functions of the two path styles (Path.cpp) and of
// what the running system says about a path (PathSystem.cpp), and the class
// TPath below.
//
// Local paths are POSIX ("/" delimiter, letter case significant). Paths in the
// Windows form that arrive in stored data ("C:\...", "\\server\share\...") are
// still handled: every operation tells the style from the form of its
// argument, uses that style's delimiter, and ignores letter case only between
// Windows-style paths. A network share is //server/share (or \\server\share);
// a mounted CIFS share maps to its mount point and back.

// --- The two path styles ----------------------------------------------------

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
bool SamePath(const QString& path1, const QString& path2);
bool PathHasExtension(const QString& path, const QString& extension);

// --- What the running system says about a path ------------------------------

// A share path, or a POSIX path on a network file system mount.
bool IsNetworkPath(const QString& path);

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

// --- The path algebra -------------------------------------------------------

class EInvalidPathException : public EKovException {
public:
    using EKovException::EKovException;
};

// Static path operations on paths of either style (see above): their algebra
// in Path.cpp, their local, share and special-folder forms in PathForms.cpp.
//
// The long-path prefix and the file-system redirection guard belong to another
// system: here GetUnicodeAPICallPath hands every path back unchanged, and
// RevertUnicodeAPICallPath still strips the prefixes that stored paths carry.
class TPath {
public:
    static constexpr int MaxPathWithoutPrefix = 247;

    // Long-path rule.
    static QString GetUnicodeAPICallPath(const QString& path, bool pathIsCanonic = false);
    static QString RevertUnicodeAPICallPath(const QString& path);
    static bool IsUnicodeAPICallPath(const QString& path);

    // Canonical form and algebra.
    static QString MakeCanonic(const QString& path);
    static QString RemoveRelativeParts(const QString& path);
    static QString Combine(const QString& basePath, const QString& relativePath);
    static QString Combine(const QStringList& paths);
    static QString GetParentFolder(const QString& path);
    static QString ExtractFilePath(const QString& filePath);
    static QString ExtractFileName(const QString& path);
    static QString ExtractFileExtension(const QString& name, int maxLength = 0);
    static QString ExtractFullPathWithoutExtension(const QString& path);
    static QString ExtractFullPathWithoutDrive(const QString& path);
    static QString RemoveLeadingParentDirectories(const QString& path, int count);
    static QString RemoveFileExtension(const QString& path, const QString& extension);
    static QString EnsureFileExtension(const QString& path, const QString& extension);
    static QString ReplaceFileExtension(const QString& path, const QString& extension);
    static QString ReplaceRootDirectory(const QString& fullPath, const QString& oldRoot,
                                        const QString& newRoot);
    static QString AddFileNameInFix(const QString& name, const QString& infix);
    // The nearest folder without wildcards (with trailing delimiter); the rest
    // goes to wildcardPart.
    static QString SplitPathWithWildcards(const QString& path, QString& wildcardPart);
    // "C:\", "\\server\share\", "//server/share/", "/" for POSIX paths.
    static QString GetDrive(const QString& path, bool removeTrailingBackslash = false);
    static int GetDepth(const QString& path, bool makeCanonic = false);
    static QString GetSubPath(const QString& fullPath, const QString& folder);
    static bool IsSubPathOf(const QString& path, const QString& subPath, bool unify = false);
    static bool IsSubPathOf(const QStringList& paths, const QString& subPath);
    static bool GetSuperiorPath(const QString& path1, const QString& path2, bool pathsAreFiles,
                                QString& superior);
    static bool GetSuperiorPath(const QStringList& paths, bool pathsAreFiles, QString& superior);
    static bool Equals(const QString& path1, const QString& path2, bool makeCanonic = false,
                       bool checkAllConventions = false);
    // True when the character at the 1-based index is a delimiter of the path's style.
    static bool IsPathDelimiter(const QString& path, int index);
    // Shortened with an ellipsis to about the width (average character width assumed).
    static QString CompactPath(const QString& path, int widthInPixels);

    // Validity and classification.
    static bool IsRooted(const QString& path);
    static bool IsRelative(const QString& path);
    static bool IsAbsolute(const QString& path) { return !IsRelative(path); }
    static bool IsPath(const QString& path);
    static QString GetValidFileName(const QString& name, QChar newChar = u'_', bool form83 = false);
    static QString GetValidDirectoryPath(const QString& path, QChar newChar = u'_');
    static QString GetValidFilePath(const QString& path, QChar newChar = u'_');
    static QString MakeFilePathValid(const QString& path);
    // Windows forms as stored; on POSIX paths the operating system's folders
    // (/bin, /boot, /dev, /etc, /lib*, /proc, /run, /sbin, /sys, /usr, /var).
    static bool IsSystemFolder(const QString& path);
    static bool IsSystemCriticalFolder(const QString& path);
    static bool IsSystemVolumeInformationFolder(const QString& path);
    static bool IsSystemVolumeVolumeInformationFolder(const QString& path)
    {
        return IsSystemVolumeInformationFolder(path);
    }
    // Windows recycle bins and the freedesktop Trash folders.
    static bool IsRecycleBinFolder(const QString& path);
    // A Windows shadow-copy device path, or a path inside a btrfs snapshot.
    static bool IsShadowCopy(const QString& path);

    // Local and UNC forms (shares of this machine from the Samba configuration,
    // mounted shares from the mount table).
    static QString ToUNC(const QString& path, bool returnEmptyOnFailure = false);
    static QString ToLocal(const QString& path, bool returnEmptyOnFailure = false,
                           bool forceConversion = false);
    static QString ToUNCCanonic(const QString& path, const QString& hostName = QString());
    static QString MappedDriveToUNC(const QString& path);
    static QString GetUniversalName(const QString& path);
    static QString NetShareToLocalPath(const QString& sharePath);
    static QString GetServerName(const QString& path);
    static QString GetDomain(const QString& uncPath);
    static bool ServerEquals(const QString& path1, const QString& path2);
    // What ShareSameRoot compares. Volume: the mount point of a POSIX path,
    // else the drive or share with its trailing delimiter, letter case as the
    // paths' styles say. Drive: only the drive part, so that all POSIX paths
    // share the root "/"; drive letters and server and share names ignore
    // letter case.
    enum class TRootKind { Volume, Drive };
    static bool ShareSameRoot(const QString& path1, const QString& path2, TRootKind kind = TRootKind::Volume);
    // True for fewer than two paths.
    static bool ShareSameRoot(const QStringList& paths, TRootKind kind = TRootKind::Volume);
    static bool IsLocalPath(const QString& path, bool unify = false);
    // A form usable inside file names: C:\dir -> C\dir, \\s\sh -> _UNC_\s\sh,
    // //s/sh -> _UNC_/s/sh, /home/x -> home/x.
    static QString RemoveDriveIndicatorChar(const QString& path);
    // This machine's name.
    static QString ComputerName();
    // Forgets the share cache (after the shares or mounts changed).
    static void ClearShareCache();

    // Folders of the system and the product.
    static QString GetCurrentDir();
    static QString GetCurrentDrive();
    static QString GetExecutingModuleDir();
    static QString GetWindowsPath();
    static QString GetDotNetRootPath();
    // A private folder of this process for temporary files (made with mkdtemp
    // below the temporary-files folder), with trailing "/".
    static QString GetTempPath();
    static QString GetTempFilename(const QString& extension);
    static QString GetUniqueFileName(const QString& folder, const QString& name);
    static QString GetUniqueFileName(const QString& fullPath);
    static QString GetAppDataPath(const QString& applicationName, bool allUsers, bool create);
    static QString GetAppDataPath();
    static QString GetProductPathForSpecialFolder(TKovShellFolder folder, const QString& applicationName,
                                                  bool create);
    static QString NormalizeSpecialFolder(const QString& path);
    static QString ExpandSpecialFolder(const QString& path);
    // Rebuilds the special-folder lists from the current special folders.
    static void ResetSpecialFolderLists();
};
