// Local and UNC forms, special-folder placeholders and the folders of the
// system and the product.
#include "Path.h"

#include "FileNames.h"
#include "MountTable.h"
#include "PathList.h"
#include "PrivateTempFolder.h"
#include "SambaShares.h"
#include "ShellApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 ShareCacheLifetimeMs = 3600000;

bool startsWithTwoDelimiters(const QString& p)
{
    return p.size() >= 2 && IsPathDelimiterChar(p[0]) && IsPathDelimiterChar(p[1]);
}

// isLetter() accepts letters of all scripts, so the limit of 128 is what keeps the drive letter to
// A-Z and a-z.
bool hasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p[0].unicode() < 128 && p[0].isLetter() && p[1] == u':';
}

QString withTrailing(const QString& p)
{
    // An empty path stays empty; a delimiter added here would turn "no path" into the root.
    if (p.isEmpty() || IsPathDelimiterChar(p.back()))
        return p;
    return p + PathDelimiterOf(p);
}

// Gives a value from the cache, where folders end in a delimiter, the ending the caller used: for
// /srv/a the result loses the delimiter, for /srv/a/ it keeps it.
QString withoutTrailingLike(const QString& value, const QString& input)
{
    if (!input.isEmpty() && IsPathDelimiterChar(input.back()))
        return value;
    return WithoutTrailingDelimiter(value);
}

// Share values are compared by server and share name without regard to case
// and by the rest of the path as the path's style says.
QString cacheKey(const QString& path)
{
    return IsWindowsStylePath(path) ? path.toCaseFolded() : path;
}

// From local folder (with trailing delimiter) to its UNC form (with trailing
// delimiter); filled with this machine's shares, refilled after an hour, and
// extended by every conversion of ToUNC.
struct TShareCache {
    QMutex lock;
    bool filled = false;
    QElapsedTimer age;
    // The local path is stored beside the key because the key of a Windows-style path is
    // case-folded, and ToLocal hands the local path back in its own spelling.
    QHash<QString, QPair<QString, QString>> entries; // key -> (local path, UNC path)

    // The caller must hold the lock. The flag is tested first because the timer has not been
    // started before the first filling. A refill drops the results added by ToUNC too, so a
    // remembered failure lasts an hour at most.
    void ensureFilled()
    {
        if (filled && age.elapsed() < ShareCacheLifetimeMs)
            return;
        entries.clear();
        const QString host = TPath::ComputerName();
        for (const TSambaShare& share : TSambaShares::Shares()) {
            const QString local = withTrailing(share.Path);
            entries.insert(cacheKey(local), {local, QStringLiteral("//") + host + u'/' + share.Name + u'/'});
        }
        filled = true;
        age.start();
    }
};

TShareCache& shareCache()
{
    static TShareCache c;
    return c;
}

// Splits a UNC path into its three parts: //nas/data/a/b gives "nas", "data" and "/a/b". Returns
// false when the path does not start with two delimiters or names no server. A missing share is no
// failure, so callers that need one test it for being empty.
bool uncPartsOf(const QString& path, QString& server, QString& share, QString& rest)
{
    const QString p = TPath::RevertUnicodeAPICallPath(path);
    if (!startsWithTwoDelimiters(p))
        return false;
    QString body = p.mid(2);
    const bool windows = IsWindowsStylePath(p);
    // Only Windows-style paths get their delimiters unified; in a POSIX path a backslash is an
    // ordinary character of a name.
    if (windows)
        body.replace(u'\\', u'/');
    const qsizetype s1 = body.indexOf(u'/');
    server = s1 < 0 ? body : body.left(s1);
    if (s1 < 0) {
        share.clear();
        rest.clear();
        return !server.isEmpty();
    }
    const qsizetype s2 = body.indexOf(u'/', s1 + 1);
    share = s2 < 0 ? body.mid(s1 + 1) : body.mid(s1 + 1, s2 - s1 - 1);
    rest = s2 < 0 ? QString() : body.mid(s2); // "/a/b" or "/" or empty
    return !server.isEmpty();
}

// The rest of a UNC path below a UNC folder ("" when equal), or a null string
// when it does not lie there. Server and share names ignore case.
QString uncRestBelow(const QString& folder, const QString& path)
{
    QString fs, fsh, frest, ps, psh, prest;
    if (!uncPartsOf(folder, fs, fsh, frest) || !uncPartsOf(path, ps, psh, prest))
        return QString();
    if (fs.compare(ps, Qt::CaseInsensitive) != 0 || fsh.compare(psh, Qt::CaseInsensitive) != 0)
        return QString();
    // Trailing delimiters are cut from both rests, so that //nas/data and //nas/data/ count as the
    // same folder.
    while (frest.endsWith(u'/'))
        frest.chop(1);
    QString r = prest;
    while (r.endsWith(u'/'))
        r.chop(1);
    if (r == frest)
        return QStringLiteral(""); // equal: an empty but non-null rest
    // The added delimiter keeps a folder /a from matching /ab. With folder //nas/data/ and path
    // //NAS/Data/a/b, frest is empty and r is /a/b, which gives "a/b". Unlike server and share,
    // this part is compared with regard to case.
    if (!r.startsWith(frest + u'/'))
        return QString();
    return r.mid(frest.size() + 1);
}

// A comparison of text only: no name is resolved, so another alias or an address of this machine
// does not match.
bool isThisComputer(const QString& server)
{
    return server.compare(TPath::ComputerName(), Qt::CaseInsensitive) == 0 ||
           server.compare(QStringLiteral("LOCALHOST"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TPath::ComputerName()
{
    return QSysInfo::machineHostName();
}

void TPath::ClearShareCache()
{
    TShareCache& c = shareCache();
    QMutexLocker guard(&c.lock);
    c.entries.clear();
    c.filled = false;
}

// Looks for the path itself in the cache, then for its nearest cached ancestor, then in the mount
// table, and stores the outcome. On failure the caller gets the path back unchanged, or a null
// string if it asked for that. The lock is held to the end because the cache is both read and
// extended.
QString TPath::ToUNC(const QString& path, bool returnEmptyOnFailure)
{
    if (IsUncPath(path) || path == QStringLiteral("\\\\") || path == QStringLiteral("//"))
        return path;
    if (path.isEmpty())
        return returnEmptyOnFailure ? QString() : path;
    TShareCache& c = shareCache();
    QMutexLocker guard(&c.lock);
    c.ensureFilled();

    // Keys end in a delimiter, so /srv/a and /srv/a/ share one entry.
    const QString input = withTrailing(path);
    const auto direct = c.entries.constFind(cacheKey(input));
    if (direct != c.entries.constEnd()) {
        const QString& value = direct->second;
        // An entry whose value is not a UNC path records an earlier failure.
        if (returnEmptyOnFailure && !IsUncPath(value))
            return QString();
        if (SamePath(value, path))
            return path;
        return withoutTrailingLike(value, path);
    }

    QString answer;
    bool failed = false;
    QString ancestor = GetParentFolder(input);
    QString previous = input;
    // Walks up one folder at a time and ends when there is no parent or a root returns itself,
    // which would otherwise loop for ever.
    while (!ancestor.isEmpty() && ancestor != previous) {
        const auto hit = c.entries.constFind(cacheKey(ancestor));
        if (hit != c.entries.constEnd()) {
            const QString& value = hit->second;
            if (IsUncPath(value)) {
                // With /srv/data/ stored as //nas/data/, the input /srv/data/a/ leaves the rest
                // "a/" and the answer //nas/data/a/. The ancestor is a prefix of the input that
                // ends in a delimiter, as its key does, so the rest starts with a name.
                QString rest = input.mid(ancestor.size());
                if (IsWindowsStylePath(input) && !IsWindowsStylePath(value))
                    rest.replace(u'\\', u'/');
                answer = withTrailing(value) + rest;
            } else {
                failed = true;
            }
            break;
        }
        previous = ancestor;
        ancestor = GetParentFolder(ancestor);
    }
    if (answer.isEmpty() && !failed) {
        const QString mapped = MappedDriveToUNC(path);
        // MappedDriveToUNC returns its argument when nothing is mounted there, so the result has
        // to be tested for its form.
        if (IsUncPath(mapped))
            answer = withTrailing(mapped);
        else
            failed = true;
    }
    if (failed || answer.isEmpty()) {
        // The failure is stored with the path as its own value, which spares the next call for
        // this path the whole search.
        c.entries.insert(cacheKey(input), {input, input});
        return returnEmptyOnFailure ? QString() : path;
    }
    c.entries.insert(cacheKey(input), {input, answer});
    return withoutTrailingLike(answer, path);
}

// Tries the cache, the mounted network folders, this machine's shares and last the administrative
// drive shares; the first match wins. What is not a UNC path, or finds no match, yields the
// fallback.
QString TPath::ToLocal(const QString& path, bool returnEmptyOnFailure, bool forceConversion)
{
    const QString fallback = returnEmptyOnFailure ? QString() : path;
    if (!IsUncPath(path))
        return fallback;
    {
        TShareCache& c = shareCache();
        QMutexLocker guard(&c.lock);
        c.ensureFilled();
        for (auto it = c.entries.constBegin(); it != c.entries.constEnd(); ++it) {
            const QString& local = it->first;
            const QString& value = it->second;
            // Skips the entries that ToUNC stored for failures; their value is a local path.
            if (hasDriveLetter(value) || !IsUncPath(value))
                continue;
            const QString rest = uncRestBelow(value, path);
            // Null and empty differ here: null means the path lies elsewhere, empty means it is
            // the shared folder itself.
            if (rest.isNull())
                continue;
            if (rest.isEmpty())
                return withoutTrailingLike(local, path);
            QString localRest = rest;
            if (!IsWindowsStylePath(local))
                localRest.replace(u'\\', u'/');
            return withTrailing(local) + localRest;
        }
    }
    // The block above ends before this call, so the lock is no longer held while the mounts are
    // searched.
    const QString mounted = UncToMountedPath(path);
    if (!mounted.isEmpty())
        return mounted;

    QString server, share, rest;
    if (!uncPartsOf(path, server, share, rest) || share.isEmpty())
        return fallback;
    // Without forceConversion only a path on this machine goes on. With it, D$ of a foreign host
    // also becomes D:\, which is then a path as that host sees it.
    if (!forceConversion && !isThisComputer(server))
        return fallback;
    // This machine's own shares.
    if (isThisComputer(server)) {
        for (const TSambaShare& s : TSambaShares::Shares()) {
            if (s.Name.compare(share, Qt::CaseInsensitive) == 0)
                return rest.isEmpty() || rest == u"/" ? s.Path : s.Path + rest;
        }
    }
    // An administrative share of a drive: \\host\D$\x is D:\x.
    if (share.size() == 2 && share[1] == u'$' && share[0].unicode() < 128 && share[0].isLetter()) {
        QString r = rest;
        // uncPartsOf has turned the delimiters of a Windows-style path into slashes; they are
        // turned back here. A share without a rest becomes the root, D:\.
        if (IsWindowsStylePath(path))
            r.replace(u'/', u'\\');
        return share.left(1) + u':' + (r.isEmpty() ? QString(u'\\') : r);
    }
    return fallback;
}

// Builds a UNC form even for a path that is neither mounted nor shared. The host name given counts
// only in that last case; a real mount or share brings its own server.
QString TPath::ToUNCCanonic(const QString& path, const QString& hostName)
{
    if (IsUncPath(path))
        return path;
    const QString mapped = MappedDriveToUNC(path);
    if (IsUncPath(mapped))
        return mapped;
    const QString shared = ToUNC(path, true);
    if (IsUncPath(shared))
        return shared;
    QString host = hostName.isEmpty() ? ComputerName() : hostName;
    if (hasDriveLetter(path)) {
        if (!host.startsWith(QStringLiteral("\\\\")))
            host.prepend(QStringLiteral("\\\\"));
        // D:\x on host nas becomes \\nas\D$\x: the letter, a dollar sign for the colon, and the
        // rest from the third character on.
        return host + u'\\' + path.left(1) + u'$' + path.mid(2);
    }
    // A POSIX path as seen from its host: //host/path.
    if (host.startsWith(QStringLiteral("\\\\")) || host.startsWith(QStringLiteral("//")))
        host = host.mid(2);
    return QStringLiteral("//") + host + (path.startsWith(u'/') ? path : u'/' + path);
}

// Looks up only paths with a single leading slash, after making them canonic. Others come back as
// they are, apart from the reverted API prefix, so a result need not be a UNC path.
QString TPath::MappedDriveToUNC(const QString& path)
{
    const QString p = RevertUnicodeAPICallPath(path);
    if (p.startsWith(u'/') && !startsWithTwoDelimiters(p))
        return GetUniversalName(MakeCanonic(p));
    return p;
}

QString TPath::GetUniversalName(const QString& path)
{
    const QString unc = MountedPathToUnc(path);
    return unc.isEmpty() ? path : unc;
}

// Returns the folder of the share alone; what follows the share name in the argument is dropped. A
// share of another machine, or an unknown one, gives a null string.
QString TPath::NetShareToLocalPath(const QString& sharePath)
{
    QString server, share, rest;
    if (!uncPartsOf(sharePath, server, share, rest) || share.isEmpty() || !isThisComputer(server))
        return QString();
    for (const TSambaShare& s : TSambaShares::Shares())
        if (s.Name.compare(share, Qt::CaseInsensitive) == 0)
            return s.Path;
    return QString();
}

// A local path belongs to this computer, while text that is neither a local nor a UNC path gives a
// null string.
QString TPath::GetServerName(const QString& path)
{
    const QString p = RevertUnicodeAPICallPath(path);
    if (IsUncPath(p)) {
        QString server, share, rest;
        uncPartsOf(p, server, share, rest);
        return server;
    }
    if (IsLocalOrUncPath(p))
        return ComputerName();
    return QString();
}

// Differs from GetServerName in that a local path gives a null string instead of this computer's
// name.
QString TPath::GetDomain(const QString& uncPath)
{
    if (!startsWithTwoDelimiters(uncPath))
        return QString();
    QString server, share, rest;
    uncPartsOf(uncPath, server, share, rest);
    return server;
}

// A local path that ToUNC cannot convert comes back unchanged, and GetServerName then answers with
// this computer's name, so two unshared local paths are on the same server.
bool TPath::ServerEquals(const QString& path1, const QString& path2)
{
    const QString a = IsUncPath(path1) ? path1 : ToUNC(path1);
    const QString b = IsUncPath(path2) ? path2 : ToUNC(path2);
    return GetServerName(a).compare(GetServerName(b), Qt::CaseInsensitive) == 0;
}

namespace {

// The volume of a path: its mount point for POSIX paths, else its drive part.
QString rootOf(const QString& path)
{
    if (path.startsWith(u'/') && !startsWithTwoDelimiters(path)) {
        TMountEntry e;
        if (TMountTable::FindMountFor(path, e))
            return e.MountPoint;
    }
    return TPath::GetDrive(path);
}

// The drive part of a path; all POSIX paths share the root "/".
QString driveOf(const QString& path)
{
    return path.startsWith(u'/') && !IsUncPath(path) ? QStringLiteral("/") : ExtractFileDrive(path);
}

} // namespace

// For the kind Drive all local POSIX paths agree, as driveOf gives "/" for them. Other kinds
// compare mount points first and then the devices.
bool TPath::ShareSameRoot(const QString& path1, const QString& path2, TRootKind kind)
{
    if (kind == TRootKind::Drive)
        return driveOf(path1).compare(driveOf(path2), Qt::CaseInsensitive) == 0;
    if (rootOf(path1).compare(rootOf(path2), PathCaseSensitivity(path1, path2)) != 0)
        return false;
    // One mount point can show two file systems (a bind mount, a file system
    // mounted over another): what exists must lie on one device.
    struct stat st1, st2;
    // lstat() looks at a symbolic link itself, not at its target. If either path does not exist,
    // the equal mount points decide.
    if (path1.startsWith(u'/') && path2.startsWith(u'/') &&
        ::lstat(FileNames::Encode(path1).constData(), &st1) == 0 &&
        ::lstat(FileNames::Encode(path2).constData(), &st2) == 0)
        return st1.st_dev == st2.st_dev;
    return true;
}

// Each path is compared with the first one; an empty list or a single path gives true.
bool TPath::ShareSameRoot(const QStringList& paths, TRootKind kind)
{
    for (qsizetype i = 1; i < paths.size(); ++i)
        if (!ShareSameRoot(paths.first(), paths[i], kind))
            return false;
    return true;
}

// Without unify the spelling alone decides. With it, a share of this machine counts as local, and
// a path on a mounted network folder does not, because it is replaced by its UNC form first.
bool TPath::IsLocalPath(const QString& path, bool unify)
{
    QString p = RevertUnicodeAPICallPath(path);
    if (unify) {
        QString server, share, rest;
        if (startsWithTwoDelimiters(p) && uncPartsOf(p, server, share, rest) && !share.isEmpty() &&
            isThisComputer(server))
            return true;
        p = GetUniversalName(p);
    }
    if (TKovPathList::StartsWithDriveLetter(p))
        return true;
    return !p.isEmpty() && IsPathDelimiterChar(p[0]) && !startsWithTwoDelimiters(p);
}

// Makes a path usable below another folder: D:\x becomes D\x, /srv/x becomes srv/x and \\nas\x
// becomes _UNC_\nas\x. A drive-relative path such as D:x is left alone.
QString TPath::RemoveDriveIndicatorChar(const QString& path)
{
    if (path.isEmpty())
        return path;
    if (startsWithTwoDelimiters(path) || path.startsWith(u'\\'))
        return QStringLiteral("_UNC_") + path.mid(1);
    if (path.startsWith(u'/'))
        return path.mid(1); // the POSIX root has no name of its own
    if (hasDriveLetter(path) && (path.size() == 2 || path[2] == u'\\' || path[2] == u'/'))
        return path.left(1) + path.mid(2);
    return path;
}

// --- folders of the system and the product -----------------------------------

QString TPath::GetCurrentDir()
{
    return QDir::currentPath();
}

QString TPath::GetCurrentDrive()
{
    return GetDrive(GetCurrentDir());
}

QString TPath::GetExecutingModuleDir()
{
    QString dir;
    // applicationDirPath() needs an application object; before one exists the link to the running
    // program in /proc is read instead.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return withTrailing(dir);
}

QString TPath::GetWindowsPath()
{
    return GetWindowsFolder();
}

QString TPath::GetDotNetRootPath()
{
    return Combine(GetWindowsPath(), QStringLiteral("Microsoft.NET/Framework"));
}

QString TPath::GetTempPath()
{
    // Made on first use: leftovers of killed processes go first; the folder
    // and everything in it go at the end.
    static TPrivateTempFolder folder(GetTempDirectory());
    // Without a private folder the shared one is used, as the platform would.
    return folder.Path().isEmpty() ? GetTempDirectory() : folder.Path() + u'/';
}

// Only composes a name and creates no file. Thread 4711 at 12.345 s on the monotonic clock gives
// 12345 ticks and the name kov_471112345. The extension may come with or without its dot.
QString TPath::GetTempFilename(const QString& extension)
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const qint64 ticks = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    QString name =
        GetTempPath() + QStringLiteral("kov_") + QString::number(qint64(::gettid())) + QString::number(ticks);
    if (!extension.isEmpty() && !extension.startsWith(u'.'))
        name += u'.';
    return name + extension;
}

// Returns the name itself if it is free, else the first free one of "report (2).txt", "report
// (3).txt" and so on up to 99999, and throws after that. Nothing is created, so the name is not
// reserved.
QString TPath::GetUniqueFileName(const QString& folder, const QString& name)
{
    const QString base = withTrailing(folder);
    const QString first = base + name;
    // exists() follows links and reports false for a link without a target; the second test keeps
    // such a link's name from being taken as free.
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink())
        return first;
    const QString ext = ExtractFileExtension(name);
    // The extension comes without its dot, hence the extra 1: report.txt has 10 characters, less 3
    // and 1 leaves "report".
    const QString stem = ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
    for (int n = 2; n < 100000; ++n) {
        const QString candidate =
            base + stem + QStringLiteral(" (%1)").arg(n) + (ext.isEmpty() ? QString() : u'.' + ext);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    throw EInvalidPathException(
        QStringLiteral("Call of Windows API function shell32.PathMakeUniqueName() failed for path \"") +
        base + name + u'"');
}

QString TPath::GetUniqueFileName(const QString& fullPath)
{
    return GetUniqueFileName(ExtractFilePath(fullPath), ExtractFileName(fullPath));
}

namespace {

QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

bool ensureFolder(const QString& path)
{
    return QDir().mkpath(path);
}

} // namespace

// An empty application name stands for the application's title. The path ends in a delimiter and
// is returned whether or not creating the folder succeeded.
QString TPath::GetAppDataPath(const QString& applicationName, bool allUsers, bool create)
{
    const QString special =
        GetSpecialFolderPath(allUsers ? TKovShellFolder::SF_COMMON_APPDATA : TKovShellFolder::SF_APPDATA);
    const QString name = applicationName.isEmpty() ? applicationTitle() : applicationName;
    const QString path = withTrailing(special) + QStringLiteral("Kov Software/") + name + u'/';
    if (create && !QFileInfo::exists(path))
        ensureFolder(path);
    return path;
}

// The path is worked out and its folder made once per process, so the application name must be set
// before the first call; a later change has no effect here.
QString TPath::GetAppDataPath()
{
    static QString path;
    static std::once_flag once;
    std::call_once(once, [] { path = GetAppDataPath(QString(), false, true); });
    return path;
}

// Here the literal APPLICATION.TITLE, not an empty name, is replaced by the title. A special
// folder without a path gives a null string, so nothing is created relative to the current folder.
QString TPath::GetProductPathForSpecialFolder(TKovShellFolder folder, const QString& applicationName,
                                              bool create)
{
    const QString special = GetSpecialFolderPath(folder);
    if (special.isEmpty())
        return QString();
    const QString name =
        applicationName == QStringLiteral("APPLICATION.TITLE") ? applicationTitle() : applicationName;
    const QString path = withTrailing(Combine(special, QStringLiteral("Kov Software/") + name));
    if (create && !QFileInfo::exists(path))
        ensureFolder(path);
    return path;
}

namespace {

struct TSpecialFolderLists {
    QMutex lock;
    bool built = false;
    QStringList sortedPaths;        // ascending, without duplicates
    QHash<QString, QString> nameOf; // path -> value name (first in table order)

    // The caller must hold the lock. Where two special folders share one path, the first in table
    // order gives its name, so the result does not depend on the sorting.
    void build()
    {
        sortedPaths.clear();
        nameOf.clear();
        for (int i = 0; i < ShellFolderCount; ++i) {
            const auto folder = TKovShellFolder(i);
            const QString path = GetSpecialFolderPath(folder);
            // The root would swallow every path.
            if (path.isEmpty() || path == u"/")
                continue;
            if (!nameOf.contains(path)) {
                nameOf.insert(path, ShellFolderName(folder));
                sortedPaths.append(path);
            }
        }
        std::sort(sortedPaths.begin(), sortedPaths.end());
        built = true;
    }
};

TSpecialFolderLists& specialLists()
{
    static TSpecialFolderLists l;
    return l;
}

} // namespace

// The paths are refreshed before the lists are marked as stale; the other way round, another
// thread could rebuild them from the old paths in between.
void TPath::ResetSpecialFolderLists()
{
    RefreshSpecialFolderPaths();
    TSpecialFolderLists& l = specialLists();
    QMutexLocker guard(&l.lock);
    l.built = false;
}

// Replaces a leading special folder by its name between percent signs and keeps the rest with its
// delimiter. A path below none of these folders comes back unchanged.
QString TPath::NormalizeSpecialFolder(const QString& path)
{
    TSpecialFolderLists& l = specialLists();
    QMutexLocker guard(&l.lock);
    if (!l.built)
        l.build();
    // From the end: a longer path is tried before a path that is its prefix.
    for (qsizetype i = l.sortedPaths.size() - 1; i >= 0; --i) {
        const QString& folder = l.sortedPaths[i];
        const Qt::CaseSensitivity cs = PathCaseSensitivity(folder, path);
        if (!path.startsWith(folder, cs))
            continue;
        // Only whole folder names: /home/u/Documents2 is not in /home/u/Documents.
        if (path.size() > folder.size() && !IsPathDelimiterChar(path[folder.size()]))
            continue;
        return u'%' + l.nameOf.value(folder) + u'%' + path.mid(folder.size());
    }
    return path;
}

// Replaces placeholders wherever they stand and without regard to case. Names that are not in the
// table stay as they are, percent signs included.
QString TPath::ExpandSpecialFolder(const QString& path)
{
    if (!path.contains(u'%'))
        return path;
    QString result = path;
    for (int i = 0; i < ShellFolderCount; ++i) {
        const auto folder = TKovShellFolder(i);
        const QString placeholder = u'%' + ShellFolderName(folder) + u'%';
        if (result.contains(placeholder, Qt::CaseInsensitive))
            result.replace(placeholder, GetSpecialFolderPath(folder), Qt::CaseInsensitive);
    }
    return result;
}
