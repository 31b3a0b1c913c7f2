// What the running system says about a path: mounts, volumes, files, links
// and variables.
#include "Path.h"

#include "DesktopEntry.h"
#include "FileNames.h"
#include "MountTable.h"
#include "PathList.h"
#include "SysErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// System calls get the path in the bytes that FileNames::Encode yields, so the calls in this group
// go through here and not through a plain UTF-8 conversion.
QByteArray nativePath(const QString& path)
{
    return FileNames::Encode(path);
}

// Looks at the first two characters only, so "C:", "C:\a" and "c:a" match alike. Letters outside
// ASCII are refused, although isLetter alone would let them through.
bool startsWithDriveLetter2(const QString& p)
{
    return p.size() >= 2 && p[0].isLetter() && p[0].unicode() < 128 && p[1] == u':';
}

struct TUncParts {
    QString Server;
    QString Share;
    QString Rest; // "/a/b" in POSIX form, or empty
};

// The long form is rewritten to the short one first: "\\?\UNC\srv\data\a" loses its first 8
// characters and becomes "\\srv\data\a". The body "srv/data/a" then has its slashes at 3 and 8,
// which gives Server "srv", Share "data" and Rest "/a". A path without a share returns false, and
// parts may be partly filled by then.
bool splitUnc(const QString& path, TUncParts& parts)
{
    QString p = path;
    if (p.size() > 8 && p.startsWith(QStringLiteral("\\\\?\\")) &&
        p.mid(4, 4).compare(QStringLiteral("UNC\\"), Qt::CaseInsensitive) == 0)
        p = QStringLiteral("\\\\") + p.mid(8);
    if (!IsUncPath(p))
        return false;
    QString body = p.mid(2);
    body.replace(u'\\', u'/');
    const qsizetype s1 = body.indexOf(u'/');
    if (s1 <= 0)
        return false;
    parts.Server = body.left(s1);
    const qsizetype s2 = body.indexOf(u'/', s1 + 1);
    parts.Share = s2 < 0 ? body.mid(s1 + 1) : body.mid(s1 + 1, s2 - s1 - 1);
    parts.Rest = s2 < 0 ? QString() : body.mid(s2);
    // Trailing slashes go, so "\\srv\data\" and "\\srv\data" both end with an empty Rest and
    // compare equal.
    while (parts.Rest.endsWith(u'/'))
        parts.Rest.chop(1);
    return !parts.Share.isEmpty();
}

bool statvfsOf(const QString& path, struct statvfs& st)
{
    return ::statvfs(nativePath(path).constData(), &st) == 0;
}

} // namespace

// UNC paths count as remote by their form alone, mounted or not. Other paths need a leading "/"
// and are judged by the mount that holds them, so relative and drive-letter paths are never
// network paths here.
bool IsNetworkPath(const QString& path)
{
    if (IsUncPath(path))
        return true;
    if (!path.startsWith(u'/'))
        return false;
    TMountEntry e;
    return TMountTable::FindMountFor(path, e) && e.IsRemote();
}

// Both the wanted path and each mount's source are split into server, share and rest, and the
// match is made on those parts. The result is empty when the text is no share path or no mount
// covers it, and callers take that as "not reachable here".
QString UncToMountedPath(const QString& uncPath)
{
    TUncParts want;
    if (!splitUnc(uncPath, want))
        return QString();
    QString result;
    for (const TMountEntry& e : TMountTable::Entries()) {
        if (!e.IsSmbShare())
            continue;
        TUncParts have;
        if (!splitUnc(e.Source, have))
            continue;
        if (have.Server.compare(want.Server, Qt::CaseInsensitive) != 0 ||
            have.Share.compare(want.Share, Qt::CaseInsensitive) != 0)
            continue;
        // A mount of a folder inside the share covers only that folder.
        QString rest = want.Rest;
        // With a source of "//srv/data/docs" on "/mnt/d", the wanted rest "/docs/x" loses the 5
        // characters of "/docs" and gives "/mnt/d/x". The added "/" in the prefix test keeps a
        // sibling such as "/docsold" from matching.
        if (!have.Rest.isEmpty()) {
            if (rest.compare(have.Rest, Qt::CaseInsensitive) == 0)
                rest.clear();
            else if (rest.startsWith(have.Rest + u'/', Qt::CaseInsensitive))
                rest = rest.mid(have.Rest.size());
            else
                continue;
        }
        // The last mount of the share wins, as it hides earlier ones.
        result = e.MountPoint == u"/" ? (rest.isEmpty() ? QStringLiteral("/") : rest) : e.MountPoint + rest;
    }
    return result;
}

// The reverse of UncToMountedPath: for "//srv/data" mounted on "/mnt/d", "/mnt/d/x" gives
// "//srv/data/x". The slashes stay as the mount table writes them. The result is empty for a path
// that is not on an SMB mount and for one that starts with "//" already.
QString MountedPathToUnc(const QString& path)
{
    TMountEntry e;
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) ||
        !TMountTable::FindMountFor(path, e) || !e.IsSmbShare())
        return QString();
    QString source = e.Source;
    while (source.endsWith(u'/'))
        source.chop(1);
    // A mount on "/" has no prefix to cut, as removing its one character would also remove the
    // slash that joins source and rest.
    const QString rest = e.MountPoint == u"/" ? path : path.mid(e.MountPoint.size());
    return rest == u"/" ? source : source + rest;
}

// A bare server has no share that could be mounted, so it is reported as reachable without asking
// the system. A share has to be mounted, and the resulting local path has to answer statvfs.
bool IsRootReachable(const QString& rootPath)
{
    if (TKovPathList::IsUncServer(rootPath))
        return true;
    QString local = rootPath;
    if (IsUncPath(rootPath)) {
        local = UncToMountedPath(rootPath);
        if (local.isEmpty())
            return false;
    } else if (!rootPath.startsWith(u'/')) {
        return false; // drive letters do not exist here
    }
    struct statvfs st;
    return statvfsOf(local, st);
}

bool PathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Roots take their own way because GetPathErrorCode would answer BAD_NETPATH for a bare
    // server, which has no share to map.
    if (IsRootPath(path))
        return IsRootReachable(path);
    return GetPathErrorCode(path) == WinError::SUCCESS;
}

bool GetVolumeSpace(const QString& path, qint64& totalSize, qint64& freeSize)
{
    qint64 usedSize = -1;
    return GetVolumeSpace(path, totalSize, freeSize, usedSize);
}

// The three results are set to -1 first, so a caller that ignores the return value sees "unknown"
// and not old numbers.
bool GetVolumeSpace(const QString& path, qint64& totalSize, qint64& freeSize, qint64& usedSize)
{
    totalSize = -1;
    freeSize = -1;
    usedSize = -1;
    QString local = IsUncPath(path) ? UncToMountedPath(path) : path;
    if (!local.startsWith(u'/'))
        return false;
    struct statvfs st;
    if (!statvfsOf(local, st))
        return false;
    totalSize = qint64(st.f_blocks) * qint64(st.f_frsize);
    // f_bavail leaves out the blocks reserved for root, while f_bfree below counts them as free.
    // With 1000 blocks, 200 free and 150 available, used is 800 and free is 150, so the two need
    // not add up to the total.
    freeSize = qint64(st.f_bavail) * qint64(st.f_frsize);
    usedSize = (qint64(st.f_blocks) - qint64(st.f_bfree)) * qint64(st.f_frsize);
    return true;
}

// Gives -1 when nothing can be read and 0 for a folder. lstat is used, so a link answers with its
// own size and not with that of its target.
qint64 GetFileSizeByFind(const QString& path)
{
    const QString local = IsUncPath(path) ? UncToMountedPath(path) : WithoutTrailingDelimiter(path);
    struct stat st;
    // A Windows-style path would otherwise be looked up as a relative name in the current folder.
    if (!local.startsWith(u'/') && IsWindowsStylePath(local))
        return -1;
    if (local.isEmpty() || ::lstat(nativePath(local).constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

quint32 GetPathErrorCode(const QString& path)
{
    if (path.isEmpty())
        return WinError::PATH_NOT_FOUND;
    QString local = path;
    if (IsUncPath(path)) {
        local = UncToMountedPath(path);
        if (local.isEmpty())
            return WinError::BAD_NETPATH;
    } else if (startsWithDriveLetter2(path)) {
        return WinError::PATH_NOT_FOUND;
    }
    // A trailing slash would make lstat follow a link, and it would make the parent search below
    // take "/a/b" as the parent of "/a/b/".
    local = WithoutTrailingDelimiter(local);
    struct stat st;
    // The link itself is asked, so a link whose target is gone still counts as present.
    if (::lstat(nativePath(local).constData(), &st) == 0)
        return WinError::SUCCESS;
    // Kept at once, as the stat call on the parent may overwrite errno.
    const int err = errno;
    if (err == ENOENT) {
        // Only the last element missing is "file not found"; a missing folder
        // on the way is "path not found", as callers tell the two apart.
        const qsizetype slash = local.lastIndexOf(u'/');
        // "/a/b.txt" is checked against "/a", "/b.txt" against "/" and a bare "b.txt" against the
        // current folder.
        const QString parent =
            slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QStringLiteral(".")) : local.left(slash);
        struct stat pst;
        if (::stat(nativePath(parent).constData(), &pst) == 0 && S_ISDIR(pst.st_mode))
            return WinError::FILE_NOT_FOUND;
        return WinError::PATH_NOT_FOUND;
    }
    if (err == ENOTDIR)
        return WinError::PATH_NOT_FOUND;
    return WinErrorFromErrno(err);
}

QString GetWindowsFolder()
{
    return QStringLiteral("/");
}

bool IsWow64()
{
    return false;
}

// Symbolic links are read directly, and ".desktop" files count when their Type is Link. Anything
// else gives an empty text, and so does an address that leads to no local file. The target need
// not exist.
QString GetShortcutTarget(const QString& linkPath)
{
    // By the path's own bytes, so that a name that is not UTF-8 is found and
    // a target that is not UTF-8 comes back whole.
    const QByteArray native = nativePath(linkPath);
    struct stat st;
    if (linkPath.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return QString();
    if (S_ISLNK(st.st_mode)) {
        QByteArray buf(PATH_MAX, '\0');
        // readlink writes no closing zero, so its return value is the only sign of where the
        // target ends.
        const ssize_t n = ::readlink(native.constData(), buf.data(), buf.size());
        if (n <= 0)
            return QString();
        buf.truncate(n);
        const QString target = FileNames::Decode(buf);
        // A relative target counts from the folder of the link: "../x" in "/home/u/l" becomes
        // "/home/x". cleanPath works on the text alone and does not resolve further links on the
        // way.
        return QDir::cleanPath(target.startsWith(u'/') ? target
                                                       : QFileInfo(linkPath).absolutePath() + u'/' + target);
    }
    if (!linkPath.endsWith(QStringLiteral(".desktop")))
        return QString();
    TDesktopEntry entry;
    entry.Load(linkPath);
    const bool isLink = entry.Value(TDesktopEntry::MainGroup(), QStringLiteral("Type")) == u"Link";
    const QString url = entry.Value(TDesktopEntry::MainGroup(), QStringLiteral("URL"));
    if (!isLink || url.isEmpty())
        return QString();
    const QUrl u(url);
    // Percent codes are turned back into raw bytes before decoding, so that a name that is not
    // UTF-8 survives. A URL with a host goes through toLocalFile instead, which keeps the host in
    // the path.
    if (u.isLocalFile() && u.host().isEmpty())
        return FileNames::Decode(QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1()));
    if (u.isLocalFile())
        return u.toLocalFile();
    return url.startsWith(u'/') ? url : QString();
}

namespace {

// The exact name wins over one that differs only in case. found is separate from the value because
// a variable may be set and empty.
QString lookupEnv(const QProcessEnvironment& env, const QString& name, bool& found)
{
    found = env.contains(name);
    if (found)
        return env.value(name);
    // Stored texts write Windows variable names in any case.
    for (const QString& key : env.keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            return env.value(key);
        }
    }
    return QString();
}

bool isNameChar(QChar c, bool first)
{
    return c == u'_' || (c.unicode() < 128 && (c.isLetter() || (!first && c.isDigit())));
}

} // namespace

// Handles "%NAME%" and "${NAME}" in one pass from left to right; an inserted value is not searched
// again for variables. Unknown names stay in the text as they were written.
QString ExpandPathVariables(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'%') {
            const qsizetype end = text.indexOf(u'%', i + 1);
            // In "100% of %HOME%" the first pair encloses " of ", which is no variable, so only
            // that "%" is copied and the next one can still open "%HOME%". An empty name, as in
            // "%%", and a missing closing "%" end the same way.
            if (end > i + 1) {
                bool found = false;
                const QString value = lookupEnv(env, text.mid(i + 1, end - i - 1), found);
                if (found) {
                    out += value;
                    i = end + 1;
                    continue;
                }
            }
            // Not a known variable: the "%" stays and the search goes on from the next one.
            out += c;
            ++i;
            continue;
        }
        // This form takes the name in its exact case and only with letters, digits and "_". If the
        // name is malformed or unset, "$" is copied like an ordinary character and the rest
        // follows one by one.
        if (c == u'$' && i + 1 < text.size() && text[i + 1] == u'{') {
            const qsizetype end = text.indexOf(u'}', i + 2);
            if (end > i + 2) {
                const QString name = text.mid(i + 2, end - i - 2);
                bool valid = true;
                for (qsizetype k = 0; k < name.size(); ++k)
                    valid = valid && isNameChar(name[k], k == 0);
                bool found = false;
                const QString value = valid ? env.value(name) : QString();
                found = valid && env.contains(name);
                if (found) {
                    out += value;
                    i = end + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    // These placeholders come after the loop, so an environment variable called DATE or TIME takes
    // precedence. One moment serves both, which keeps date and time consistent around midnight.
    // Placeholders that came in with a variable's value are replaced too.
    const QDateTime now = QDateTime::currentDateTime();
    out.replace(QStringLiteral("%DATE%"), now.toString(QStringLiteral("yyyy-MM-dd")), Qt::CaseInsensitive);
    out.replace(QStringLiteral("%TIME%"), now.toString(QStringLiteral("HH-mm-ss")), Qt::CaseInsensitive);
    if (out.contains(QStringLiteral("%MYDOCUMENTS%"), Qt::CaseInsensitive))
        out.replace(QStringLiteral("%MYDOCUMENTS%"), GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL),
                    Qt::CaseInsensitive);
    return out;
}

QString ExpandEnvironmentStrings(const QString& text)
{
    return ExpandPathVariables(text);
}
