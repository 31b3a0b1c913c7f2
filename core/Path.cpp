/*
 * Splits, joins, normalizes, compares and classifies paths, mostly by their text alone. Nearly
 * every operation first tells the style of its argument, which decides the delimiter and whether
 * letter case counts, and then works on the drive or share part and the rest separately.
 * MakeCanonic builds on Combine and RemoveRelativeParts, while the comparisons rest on SamePath
 * and on removing one trailing delimiter. Only a few functions look beyond the text: for the
 * current folder, for local and share forms, for environment variables, for the home trash and for
 * btrfs subvolumes.
 */
#include "Path.h"

#include "BtrfsSubvolumes.h"
#include "IPv6Address.h"
#include "PathList.h"
#include "TrashStore.h"

#include <QDir>
#include <QProcessEnvironment>

namespace {

// Only ASCII letters count, since isLetter() alone would accept letters of other alphabets.
bool hasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p[0].unicode() < 128 && p[0].isLetter() && p[1] == u':';
}

// True for every path that begins with a drive root, such as "C:\dir", not just for "C:\" itself;
// a caller that means the bare root must check the length as well.
bool isDriveRoot(const QString& p)
{
    return hasDriveLetter(p) && p.size() >= 3 && p[2] == u'\\';
}

bool startsWithTwoDelimiters(const QString& p)
{
    return p.size() >= 2 && IsPathDelimiterChar(p[0]) && IsPathDelimiterChar(p[1]);
}

bool isBareServer(const QString& p)
{
    return TKovPathList::IsUncServer(p);
}

// An empty path stays empty: a delimiter added to it would turn "no folder" into the root.
QString withTrailing(const QString& p)
{
    if (p.isEmpty() || IsPathDelimiterChar(p.back()))
        return p;
    return p + PathDelimiterOf(p);
}

// The part of a path that ".." never climbs above: "C:\", "C:", "\\server\share\",
// "//server/share/", "\" or "/". Empty for relative paths.
QString protectedRoot(const QString& p)
{
    if (hasDriveLetter(p))
        return isDriveRoot(p) ? p.left(3) : p.left(2);
    if (startsWithTwoDelimiters(p)) {
        const QString drive = ExtractFileDrive(p);
        // Without both a server and a share there is no drive part, so only the two leading
        // delimiters are protected.
        if (drive.isEmpty())
            return p.left(2);
        return p.size() > drive.size() ? p.left(drive.size() + 1) : drive;
    }
    if (!p.isEmpty() && IsPathDelimiterChar(p[0]))
        return p.left(1);
    return QString();
}

} // namespace

// --- the two path styles --------------------------------------------------

bool IsWindowsStylePath(const QString& path)
{
    // A path that starts at "/" is this system's, whatever its names hold: a
    // backslash is an ordinary character of a POSIX name.
    if (path.startsWith(u'/'))
        return false;
    return hasDriveLetter(path) || path.contains(u'\\');
}

QChar PathDelimiterOf(const QString& path)
{
    return IsWindowsStylePath(path) ? u'\\' : u'/';
}

Qt::CaseSensitivity PathCaseSensitivity(const QString& path1, const QString& path2)
{
    return IsWindowsStylePath(path1) && IsWindowsStylePath(path2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Exactly one delimiter goes, so "C:\" becomes "C:" and "/a//" becomes "/a/". A path of one
// character is left alone.
QString WithoutTrailingDelimiter(const QString& path)
{
    if (path.size() > 1 && IsPathDelimiterChar(path.back()))
        return path.left(path.size() - 1);
    return path;
}

// For "//server/share/x" the first scan stops at 8, after the server, and the second at 14, after
// the share, which gives "//server/share". An empty server or an empty share gives an empty
// result.
QString ExtractFileDrive(const QString& path)
{
    if (hasDriveLetter(path))
        return path.left(2);
    if (path.size() >= 2 && IsPathDelimiterChar(path[0]) && IsPathDelimiterChar(path[1])) {
        // Two leading delimiters, server, delimiter, share.
        qsizetype i = 2;
        while (i < path.size() && !IsPathDelimiterChar(path[i]))
            ++i;
        if (i >= path.size() || i == 2)
            return QString();
        qsizetype j = i + 1;
        while (j < path.size() && !IsPathDelimiterChar(path[j]))
            ++j;
        if (j == i + 1)
            return QString();
        return path.left(j);
    }
    return QString();
}

// Both leading delimiters must be the same character, and at least one character must stand before
// the next delimiter. Of the paths with the "\\?\" prefix only those that go on with "UNC\" count;
// "\\?\C:\x" is a drive path.
bool IsUncPath(const QString& path)
{
    if (path.size() < 3 || !IsPathDelimiterChar(path[0]) || path[1] != path[0])
        return false;
    if (path.size() > 3 && path[2] == u'?' && path[3] == u'\\')
        return path.size() > 7 && path.mid(4, 3).compare(QStringLiteral("UNC"), Qt::CaseInsensitive) == 0 &&
               path[7] == u'\\';
    for (qsizetype i = 3; i < path.size(); ++i)
        if (IsPathDelimiterChar(path[i]))
            return true;
    return false;
}

bool IsRootPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (path == u"/")
        return true;
    // "C:\" and "C:" both reduce to their own drive part, and so does a share with or without its
    // last delimiter.
    const QString p = WithoutTrailingDelimiter(path);
    const QString drive = ExtractFileDrive(p);
    return !drive.isEmpty() && p == drive;
}

// The test for "//" keeps a bare "//server" from passing as an absolute POSIX path.
bool IsLocalOrUncPath(const QString& path)
{
    return TKovPathList::StartsWithDriveLetter(path) || IsUncPath(path) ||
           (path.startsWith(u'/') && !path.startsWith(QStringLiteral("//")));
}

// A comparison of text only: "/a" equals "/a/", but "." and ".." are not resolved, so callers that
// need this go through MakeCanonic first.
bool SamePath(const QString& path1, const QString& path2)
{
    return WithoutTrailingDelimiter(path1).compare(WithoutTrailingDelimiter(path2),
                                                   PathCaseSensitivity(path1, path2)) == 0;
}

// Only the part from the last dot of the last element is compared, so "tar.gz" never matches
// "a.tar.gz" while "gz" does. The scan stops at a delimiter or colon, which keeps a dot in a
// folder name from counting.
bool PathHasExtension(const QString& path, const QString& extension)
{
    QString ext = extension;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    const QString p = WithoutTrailingDelimiter(path);
    qsizetype dot = -1;
    for (qsizetype i = p.size() - 1; i >= 0; --i) {
        if (p[i] == u'.') {
            dot = i;
            break;
        }
        if (IsPathDelimiterChar(p[i]) || p[i] == u':')
            break;
    }
    if (dot < 0)
        return false;
    return p.mid(dot).compare(ext, Qt::CaseInsensitive) == 0;
}

// --- long-path rule -------------------------------------------------------

QString TPath::GetUnicodeAPICallPath(const QString& path, bool)
{
    return path;
}

QString TPath::RevertUnicodeAPICallPath(const QString& path)
{
    // The share form must be tested before the plain prefix, which would leave "UNC\server\share"
    // behind. Here the eight characters "\\?\UNC\" give way to "\\", so the result is
    // "\\server\share".
    if (path.size() >= 8 && path.startsWith(QStringLiteral("\\\\?\\")) &&
        path.mid(4, 4).compare(QStringLiteral("UNC\\"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\\\\") + path.mid(8);
    if (path.startsWith(QStringLiteral("\\\\?\\")))
        return path.mid(4);
    return path;
}

bool TPath::IsUnicodeAPICallPath(const QString& path)
{
    return path.size() > 3 && path.startsWith(QStringLiteral("\\\\?\\"));
}

// --- canonical form ---------------------------------------------------------

QString TPath::MakeCanonic(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString p = path;
    // The style is taken before anything is changed, and it fixes the delimiter for all later
    // steps.
    const bool windows = IsWindowsStylePath(p);
    // C:dir is C:\dir.
    if (p.size() >= 3 && hasDriveLetter(p) && p[2] != u'\\' && p[2] != u'/')
        p.insert(2, u'\\');
    const bool unc = startsWithTwoDelimiters(p);
    // Only relative POSIX paths are placed below the current folder; a Windows-style path without
    // a drive stays relative.
    if (!windows && !p.startsWith(u'/'))
        p = Combine(GetCurrentDir(), p);
    // Dots are resolved before doubled delimiters are collapsed, because RemoveRelativeParts keeps
    // the empty parts between two delimiters.
    p = RemoveRelativeParts(p);

    const QChar d = windows ? u'\\' : u'/';
    const QString doubled = QString(2, d);
    if (p.contains(doubled)) {
        QString collapsed;
        collapsed.reserve(p.size());
        for (QChar c : p) {
            if (c == d && !collapsed.isEmpty() && collapsed.back() == d)
                continue;
            collapsed += c;
        }
        // A share path keeps its two leading delimiters.
        if (unc && collapsed.startsWith(d))
            collapsed.prepend(d);
        p = collapsed;
    }
    // A colon cannot stand in the server name of a Windows share path, so an IPv6 address is
    // written in its literal form, with "-" for each ":" and the fixed suffix.
    if (unc) {
        const qsizetype end = p.indexOf(d, 2);
        const QString server = end < 0 ? p.mid(2) : p.mid(2, end - 2);
        if (IsValidIPv6Address(server)) {
            QString literal = server;
            literal.replace(u':', u'-');
            literal += QStringLiteral(".ipv6-literal.net");
            p = p.left(2) + literal + (end < 0 ? QString() : p.mid(end));
        }
    }
    // A closing "*" after a delimiter means the whole folder: "C:\dir\*" becomes "C:\dir\".
    if (p.endsWith(QString(d) + u'*'))
        p.chop(1);
    return p;
}

// Works as a stack: each name is pushed, and ".." pops the last one. For "C:\a\..\b\" the root is
// "C:\", the parts are "a", "..", "b" and an empty one, "b" is left, and the result is "C:\b\". A
// relative path that cancels itself out, such as "a/..", becomes empty.
QString TPath::RemoveRelativeParts(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QChar d = PathDelimiterOf(path);
    const QString root = protectedRoot(path);
    const QString rest = path.mid(root.size());
    const bool trailing = !rest.isEmpty() && rest.back() == d;
    const QStringList parts = rest.split(d);
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == u".")
            continue;
        if (part == u"..") {
            // A ".." already kept must not be popped by the next one, so that "../../x" keeps both
            // steps.
            if (!kept.isEmpty() && kept.back() != u"..") {
                kept.removeLast();
                continue;
            }
            // Above the root there is nothing; a relative path keeps its climb.
            if (root.isEmpty())
                kept.append(part);
            continue;
        }
        if (part.isEmpty() && i == parts.size() - 1)
            continue; // the trailing delimiter, restored below
        kept.append(part);
    }
    QString result = root + kept.join(d);
    // When nothing is left the root already ends as it should, and a relative "./" must not turn
    // into "/".
    if (trailing && !kept.isEmpty())
        result += d;
    if (result.isEmpty() && !path.isEmpty() && root.isEmpty())
        return QString();
    // A bare drive becomes its root.
    if (result.size() == 2 && hasDriveLetter(result))
        result += u'\\';
    return result;
}

// Has two ways of joining. With a rooted base and fewer than 260 characters in both parts
// together, the result has its dots resolved: "C:\a" and "..\b" give "C:\b". Otherwise the parts
// are only put together and a ".." stays in the text. In both cases a rooted second part replaces
// the base. Throws when both parts are empty.
QString TPath::Combine(const QString& basePath, const QString& relativePath)
{
    if (basePath.isEmpty() && relativePath.isEmpty())
        throw EInvalidPathException(QStringLiteral("Both parameters (BasePath and RelativePath) are empty."));
    if (basePath.size() + relativePath.size() < 260 && IsRooted(basePath)) {
        if (relativePath.isEmpty())
            return RemoveRelativeParts(basePath);
        if (IsRooted(relativePath))
            return RemoveRelativeParts(relativePath);
        QString rel = relativePath;
        // A relative part with one leading "\" is still joined (not a POSIX root).
        if (rel.startsWith(u'\\') && !rel.startsWith(QStringLiteral("\\\\")))
            rel.remove(0, 1);
        return RemoveRelativeParts(withTrailing(basePath) + rel);
    }
    if (relativePath.isEmpty())
        return basePath;
    if (basePath.isEmpty() || IsRooted(relativePath))
        return relativePath;
    QString rel = relativePath;
    if (rel.startsWith(QStringLiteral(".\\")) || rel.startsWith(QStringLiteral("./")))
        rel.remove(0, 2);
    // withTrailing supplies the delimiter, so one at the start of the relative part would double
    // it.
    if (!rel.isEmpty() && IsPathDelimiterChar(rel[0]))
        rel.remove(0, 1);
    return withTrailing(basePath) + rel;
}

// Joins from left to right, so a rooted element discards all before it: "/a", "b", "/c" give "/c".
// An empty list throws, and so do two empty strings at the start.
QString TPath::Combine(const QStringList& paths)
{
    if (paths.isEmpty())
        throw EInvalidArgumentValue(QStringLiteral("Array must not be empty."));
    QString result = paths.first();
    for (qsizetype i = 1; i < paths.size(); ++i)
        result = Combine(result, paths[i]);
    return result;
}

// The result keeps its trailing delimiter: "/a/b/" gives "/a/", and "/a" gives "/". A drive root,
// "/" and a name without a folder give an empty string. A lone "\" gives itself back, so a loop
// that climbs with this method must stop when the path no longer gets shorter.
QString TPath::GetParentFolder(const QString& path)
{
    if (isDriveRoot(path) && path.size() == 3)
        return QString();
    if (path == u"/" || path == u".." || path == u".")
        return QString();
    const QString p = WithoutTrailingDelimiter(path);
    qsizetype i = p.size() - 1;
    while (i >= 0 && !IsPathDelimiterChar(p[i]))
        --i;
    if (i < 0)
        return QString();
    const QString parent = p.left(i + 1);
    if (parent == u".." || parent == u".")
        return QString();
    return parent;
}

QString TPath::ExtractFilePath(const QString& filePath)
{
    // A path that can only be a folder is refused with an exception here, whereas GetParentFolder
    // accepts it.
    if (IsRootPath(filePath) || isBareServer(filePath) ||
        (!filePath.isEmpty() && IsPathDelimiterChar(filePath.back())))
        throw EInvalidArgumentValue(QStringLiteral("pFilePath"), filePath,
                                    QStringLiteral("The path \"") + filePath +
                                        QStringLiteral("\" is not a path to a file. Consider using "
                                                       "GetParentFolder() instead."));
    qsizetype i = filePath.size() - 1;
    while (i >= 0 && !IsPathDelimiterChar(filePath[i]))
        --i;
    const QString folder = filePath.left(i + 1);
    // One character is no folder, except the POSIX root.
    if (folder.size() <= 1 && folder != u"/")
        return QString();
    return folder;
}

// A trailing delimiter is ignored, so "/a/b/" gives "b". Roots and bare servers have no name and
// give an empty string.
QString TPath::ExtractFileName(const QString& path)
{
    if (IsRootPath(path) || isBareServer(path))
        return QString();
    const QString p = WithoutTrailingDelimiter(path);
    qsizetype i = p.size() - 1;
    while (i >= 0 && !IsPathDelimiterChar(p[i]))
        --i;
    return p.mid(i + 1);
}

// Returned without its dot. The scan from the end stops at a delimiter or colon, so "dir.d/file"
// has no extension.
QString TPath::ExtractFileExtension(const QString& name, int maxLength)
{
    qsizetype i = name.size() - 1;
    while (i >= 0 && name[i] != u'.' && !IsPathDelimiterChar(name[i]) && name[i] != u':')
        --i;
    if (i < 0 || name[i] != u'.')
        return QString();
    const QString ext = name.mid(i + 1);
    // With a limit set, a longer ending is taken as part of the name, not cut down to fit.
    if (maxLength > 0 && ext.size() > maxLength)
        return QString();
    return ext;
}

QString TPath::ExtractFullPathWithoutExtension(const QString& path)
{
    qsizetype i = path.size() - 1;
    while (i >= 0 && path[i] != u'.' && !IsPathDelimiterChar(path[i]) && path[i] != u':')
        --i;
    if (i < 0 || path[i] != u'.')
        return path;
    return path.left(i);
}

QString TPath::ExtractFullPathWithoutDrive(const QString& path)
{
    if (!path.isEmpty() && IsPathDelimiterChar(path[0]) && !startsWithTwoDelimiters(path))
        return path.mid(1);
    const QString drive = GetDrive(path, false);
    if (drive.isEmpty())
        return path;
    if (path.size() <= drive.size())
        return QString();
    const qsizetype at = path.indexOf(drive, 0, Qt::CaseInsensitive);
    if (at < 0)
        return path;
    QString result = path;
    result.remove(at, drive.size());
    return result;
}

// Each round removes one level, and the root counts as the first: with a count of 2, "/a/b/c"
// becomes "a/b/c" and then "b/c". A count beyond the depth leaves an empty string.
QString TPath::RemoveLeadingParentDirectories(const QString& path, int count)
{
    QString p = path;
    for (int i = 0; i < count && !p.isEmpty(); ++i) {
        if (IsRooted(p) || (!p.isEmpty() && IsPathDelimiterChar(p[0]))) {
            p = ExtractFullPathWithoutDrive(p);
        } else {
            qsizetype j = 0;
            while (j < p.size() && !IsPathDelimiterChar(p[j]))
                ++j;
            p = j < p.size() ? p.mid(j + 1) : QString();
        }
    }
    return p;
}

// Compares the end of the text, so an extension of several parts works here: "a.tar.gz" without
// "tar.gz" is "a".
QString TPath::RemoveFileExtension(const QString& path, const QString& extension)
{
    QString ext = extension;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    if (path.endsWith(ext, Qt::CaseInsensitive))
        return path.left(path.size() - ext.size());
    return path;
}

// Adds and does not replace: "a.txt" with "bak" becomes "a.txt.bak". Trailing dots are dropped
// first, so "a." becomes "a.bak" and not "a..bak".
QString TPath::EnsureFileExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty())
        return path;
    const QString dotted = extension.startsWith(u'.') ? extension : u'.' + extension;
    if (path.endsWith(dotted, Qt::CaseInsensitive))
        return path;
    QString p = path;
    while (p.endsWith(u'.'))
        p.chop(1);
    return p + dotted;
}

QString TPath::ReplaceFileExtension(const QString& path, const QString& extension)
{
    return EnsureFileExtension(ExtractFullPathWithoutExtension(path), extension);
}

QString TPath::ReplaceRootDirectory(const QString& fullPath, const QString& oldRoot, const QString& newRoot)
{
    const QString from = WithoutTrailingDelimiter(oldRoot);
    // Replacing an empty string would insert the new root between all characters of the path.
    if (from.isEmpty())
        return fullPath;
    QString result = fullPath;
    result.replace(from, WithoutTrailingDelimiter(newRoot), PathCaseSensitivity(fullPath, oldRoot));
    return result;
}

// "a.txt" with "_1" becomes "a_1.txt". A name without a dot gets the infix at its end, and "a."
// keeps its dot as "a_1.".
QString TPath::AddFileNameInFix(const QString& name, const QString& infix)
{
    if (infix.isEmpty())
        return name;
    const QString ext = ExtractFileExtension(name);
    const QString base = ExtractFullPathWithoutExtension(name);
    return ext.isEmpty() && !name.endsWith(u'.') ? base + infix : base + infix + u'.' + ext;
}

QString TPath::SplitPathWithWildcards(const QString& path, QString& wildcardPart)
{
    QString bare = path;
    // The "?" of the "\\?\" prefix is no wildcard, so the prefix is taken off before the search.
    while (bare.startsWith(QStringLiteral("\\\\?\\")))
        bare = bare.mid(4);
    wildcardPart.clear();
    if (!bare.contains(u'*') && !bare.contains(u'?'))
        return path;
    QString folder = path;
    auto hasWildcards = [](const QString& s) {
        QString b = s;
        while (b.startsWith(QStringLiteral("\\\\?\\")))
            b = b.mid(4);
        return b.contains(u'*') || b.contains(u'?');
    };
    while (hasWildcards(folder)) {
        const QString parent = GetParentFolder(folder);
        if (parent.size() >= folder.size())
            break;
        folder = parent;
        if (folder.isEmpty())
            break;
    }
    if (hasWildcards(folder))
        folder.clear();
    if (!folder.isEmpty())
        folder = withTrailing(folder);
    wildcardPart = path.mid(folder.size());
    return folder;
}

QString TPath::GetDrive(const QString& path, bool removeTrailingBackslash)
{
    if (path.startsWith(QStringLiteral("\\\\?\\"))) {
        const QString drive = ExtractFileDrive(RevertUnicodeAPICallPath(path));
        return drive.isEmpty() ? QString() : drive + u'\\';
    }
    // For a POSIX path the root is itself the delimiter, so nothing remains when the trailing one
    // is not wanted.
    if (path.startsWith(u'/') && !startsWithTwoDelimiters(path))
        return removeTrailingBackslash ? QString() : QStringLiteral("/");
    const QString drive = ExtractFileDrive(path);
    if (drive.isEmpty() || removeTrailingBackslash)
        return drive;
    return drive + (IsWindowsStylePath(drive) ? u'\\' : u'/');
}

// Counts the names below the drive, as delimiters plus one: "/" is 0, "/a/b" is 2 and "C:\a\" is
// 1. Doubled delimiters count as extra levels unless makeCanonic collapses them first.
int TPath::GetDepth(const QString& path, bool makeCanonic)
{
    const QString p = makeCanonic ? MakeCanonic(path) : path;
    const QString drive = GetDrive(p, false);
    QString rest = p.startsWith(drive, Qt::CaseInsensitive) ? p.mid(drive.size()) : p;
    if (!rest.isEmpty() && IsPathDelimiterChar(rest.back()))
        rest.chop(1);
    if (rest.isEmpty())
        return 0;
    int n = 1;
    for (QChar c : rest)
        if (IsPathDelimiterChar(c))
            ++n;
    return n;
}

// Returns the text from the first place where the folder occurs: "/mnt/data/a" with "data" gives
// "data/a".
QString TPath::GetSubPath(const QString& fullPath, const QString& folder)
{
    const qsizetype at = fullPath.indexOf(folder, 0, PathCaseSensitivity(fullPath, folder));
    return at < 0 ? QString() : fullPath.mid(at);
}

// True when subPath lies below path; mind the order of the arguments. A path is not below itself,
// and an empty one on either side gives false.
bool TPath::IsSubPathOf(const QString& path, const QString& subPath, bool unify)
{
    QString a = WithoutTrailingDelimiter(path);
    QString b = WithoutTrailingDelimiter(subPath);
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Both are turned into local form only when one is a share path and the other is not; two
    // paths of the same kind are compared as they stand.
    if (unify && startsWithTwoDelimiters(a) != startsWithTwoDelimiters(b)) {
        a = ToLocal(a);
        b = ToLocal(b);
    }
    if (SamePath(a, b))
        return false;
    // The delimiter at the end keeps "/a/b" from counting as the parent of "/a/bc". The root
    // already is one, and "//" would match nothing below it.
    const QString prefix = a == u"/" ? a : a + PathDelimiterOf(a);
    return withTrailing(b).startsWith(prefix, PathCaseSensitivity(a, b));
}

bool TPath::IsSubPathOf(const QStringList& paths, const QString& subPath)
{
    for (const QString& p : paths)
        if (IsSubPathOf(p, subPath, true))
            return true;
    return false;
}

// The superior path must be one of the two given, or one of their folders when they are files. No
// common ancestor is searched for: "/a/b" and "/a/c" give false and an empty superior.
bool TPath::GetSuperiorPath(const QString& path1, const QString& path2, bool pathsAreFiles, QString& superior)
{
    superior.clear();
    if (path1.isEmpty() || path2.isEmpty())
        return false;
    QString a = path1, b = path2;
    if (pathsAreFiles) {
        a = GetParentFolder(a);
        b = GetParentFolder(b);
    }
    if (SamePath(a, b)) {
        superior = a;
        return true;
    }
    // A parent is shorter than what lies below it, so a single test in this order is enough for
    // two paths of the same form.
    const QString& shorter = a.size() <= b.size() ? a : b;
    const QString& longer = a.size() <= b.size() ? b : a;
    if (IsSubPathOf(shorter, longer, true)) {
        superior = shorter;
        return true;
    }
    return false;
}

bool TPath::GetSuperiorPath(const QStringList& paths, bool pathsAreFiles, QString& superior)
{
    superior.clear();
    if (paths.isEmpty())
        return false;
    superior = pathsAreFiles ? GetParentFolder(paths.first()) : paths.first();
    for (qsizetype i = 1; i < paths.size(); ++i) {
        // A separate variable is needed because the call clears its output before it reads its
        // inputs; passing superior for both would wipe the path found so far.
        QString next;
        const QString other = pathsAreFiles ? GetParentFolder(paths[i]) : paths[i];
        if (!GetSuperiorPath(superior, other, false, next)) {
            superior.clear();
            return false;
        }
        superior = next;
    }
    return true;
}

// With checkAllConventions a match in either the local or the share form is enough.
bool TPath::Equals(const QString& path1, const QString& path2, bool makeCanonic, bool checkAllConventions)
{
    const QString a = makeCanonic ? MakeCanonic(path1) : path1;
    const QString b = makeCanonic ? MakeCanonic(path2) : path2;
    if (!checkAllConventions)
        return SamePath(a, b);
    if (SamePath(ToLocal(a), ToLocal(b)))
        return true;
    return SamePath(ToUNC(a), ToUNC(b));
}

bool TPath::IsPathDelimiter(const QString& path, int index)
{
    if (index < 1 || index > path.size())
        return false;
    return path[index - 1] == PathDelimiterOf(path);
}

// At 7 pixels a character, 140 pixels hold 20. "/home/user/documents/report.txt" has 31, so it
// becomes "/.../report.txt" with 15. If that is too long the drive is dropped, and then the start
// of the name. A width below 7 returns the path unchanged.
QString TPath::CompactPath(const QString& path, int widthInPixels)
{
    constexpr int averageCharWidth = 7;
    const int maxChars = widthInPixels / averageCharWidth;
    if (path.size() <= maxChars || maxChars <= 0)
        return path;
    const QString ellipsis = QStringLiteral("...");
    const QString name = ExtractFileName(path);
    const QString drive = GetDrive(path, false);
    QString result = drive + ellipsis + PathDelimiterOf(path) + name;
    if (result.size() <= maxChars)
        return result;
    result = ellipsis + PathDelimiterOf(path) + name;
    if (result.size() <= maxChars)
        return result;
    // The end of the name is kept because it holds the extension. qMax prevents a negative count,
    // for which right() would return the whole name.
    return ellipsis + name.right(qMax(0, maxChars - 3));
}

// --- validity ------------------------------------------------------------

bool TPath::IsRooted(const QString& path)
{
    if (startsWithTwoDelimiters(path))
        return true;
    if (isDriveRoot(path))
        return true;
    return path.startsWith(u'/');
}

// Not the opposite of IsRooted: "\dir" and "C:dir" are neither rooted nor relative.
bool TPath::IsRelative(const QString& path)
{
    if (path.isEmpty())
        return true;
    return !(IsPathDelimiterChar(path[0]) || hasDriveLetter(path));
}

bool TPath::IsPath(const QString& path)
{
    if (!IsRooted(path) || isBareServer(path))
        return false;
    const bool windows = IsWindowsStylePath(path);
    for (QChar c : path) {
        if (c == u'*' || c == u'?' || c == u'<' || c == u'>' || c == u'|' || c == u'"' || c == QChar(0x7F) ||
            c == u'\t')
            return false;
        // In a Windows-style path only "\" may separate, so a mixed path is refused.
        if (windows && c == u'/')
            return false;
    }
    return true;
}

QString TPath::GetValidFileName(const QString& name, QChar newChar, bool form83)
{
    QString result = name;
    // Cuts to eight characters and replaces the dots, so no extension remains: "a.b.txt" becomes
    // "a_b_txt".
    if (form83) {
        result = result.left(8);
        result.replace(u'.', newChar);
    }
    static const QString invalid = QStringLiteral(":\\/*?<>|\"\x7F\t");
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (invalid.contains(result[i]) || result[i].unicode() < 32)
            result[i] = newChar;
    }
    // Trim blanks and control characters at both ends.
    qsizetype start = 0, end = result.size();
    while (start < end && result[start].unicode() <= 32)
        ++start;
    while (end > start && result[end - 1].unicode() <= 32)
        --end;
    return result.mid(start, end - start);
}

QString TPath::GetValidDirectoryPath(const QString& path, QChar newChar)
{
    static const QString invalid = QStringLiteral("\"*:<>?|\x7F");
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (IsPathDelimiterChar(c)) {
            while (!result.isEmpty() && result.back() == u' ')
                result.chop(1);
            // The second place always gets its delimiter: the two of a share path.
            if (i == 1 || result.isEmpty() || !IsPathDelimiterChar(result.back()))
                result += c;
            continue;
        }
        if (c == u' ' && !result.isEmpty() && IsPathDelimiterChar(result.back()))
            continue;
        if (c.unicode() < 32 || (invalid.contains(c) && !(c == u':' && i == 1))) {
            // A null character as newChar means that invalid characters are dropped instead of
            // replaced.
            if (newChar != QChar(0))
                result += newChar;
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

QString TPath::GetValidFilePath(const QString& path, QChar newChar)
{
    const QString folder = GetParentFolder(path);
    const QString name = ExtractFileName(path);
    // A root has neither a folder nor a name and is returned unchanged.
    if (folder.isEmpty() && name.isEmpty())
        return path;
    const QString validFolder = GetValidDirectoryPath(folder, newChar);
    const QString validName = GetValidFileName(name, newChar);
    if (validFolder.isEmpty())
        return validName;
    return withTrailing(validFolder) + validName;
}

QString TPath::MakeFilePathValid(const QString& path)
{
    return GetValidDirectoryPath(path, QChar(0));
}

namespace {

// The added "/" keeps "/usrlocal" from counting as part of "/usr".
bool isBelowPosix(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

bool isPosixSystemFolder(const QString& path)
{
    static const QStringList folders = {"/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
                                        "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var"};
    for (const QString& f : folders)
        if (isBelowPosix(path, f))
            return true;
    return false;
}

} // namespace

bool TPath::IsSystemFolder(const QString& path)
{
    if (IsSystemVolumeInformationFolder(path))
        return true;
    if (!IsWindowsStylePath(path))
        return isPosixSystemFolder(WithoutTrailingDelimiter(path));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"windir", "programfiles", "programfiles(x86)", "programdata"}) {
        // Names of environment variables are case-sensitive on POSIX, so all keys are walked
        // through to find the variable in any spelling.
        for (const QString& key : env.keys()) {
            if (key.compare(QLatin1String(var), Qt::CaseInsensitive) != 0)
                continue;
            const QString value = env.value(key);
            // An empty value must be skipped, since every path contains the empty string.
            if (!value.isEmpty() && path.contains(value, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

bool TPath::IsSystemCriticalFolder(const QString& path)
{
    if (!IsSystemFolder(path))
        return false;
    // Places inside system folders whose content is temporary or left over. "/var/tmp/x" is
    // therefore a system path but not a critical one, while "/var/tmp" without a delimiter at its
    // end still is.
    if (path.contains(QStringLiteral("\\TEMP\\"), Qt::CaseInsensitive) ||
        path.contains(QStringLiteral("\\Windows\\SoftwareDistribution\\"), Qt::CaseInsensitive) ||
        path.contains(QStringLiteral("/tmp/")) ||
        path.endsWith(QStringLiteral(".OLD"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".TMP"), Qt::CaseInsensitive))
        return false;
    return true;
}

bool TPath::IsSystemVolumeInformationFolder(const QString& path)
{
    return path.contains(QStringLiteral("\\SYSTEM VOLUME INFORMATION"), Qt::CaseInsensitive) ||
           path.contains(QStringLiteral("/SYSTEM VOLUME INFORMATION"), Qt::CaseInsensitive);
}

bool TPath::IsRecycleBinFolder(const QString& path)
{
    // These are beginnings of names, so "\RECYCLER" and "\$Recycle.Bin" match as well.
    for (const char* mark : {"\\RECYCLE", "\\$RECYCLE", "/RECYCLE", "/$RECYCLE"})
        if (path.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    // The freedesktop Trash: per volume ".Trash" / ".Trash-<uid>", and the home trash.
    if (path.contains(QStringLiteral("/.Trash")))
        return true;
    return isBelowPosix(WithoutTrailingDelimiter(path), TTrashStore::HomeTrash());
}

bool TPath::IsShadowCopy(const QString& path)
{
    if (path.startsWith(QStringLiteral("\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy"),
                        Qt::CaseInsensitive))
        return true;
    // On btrfs: the subvolume that holds the path was made as a snapshot of
    // another one (a link is looked at where it lies, not where it points).
    if (!path.startsWith(u'/'))
        return false;
    const QString root = BtrfsSubvolumes::RootOf(path);
    TBtrfsSubvolume subvolume;
    QString error;
    // When no subvolume is found or its data cannot be read, the answer is false and the error
    // text is dropped.
    return !root.isEmpty() && BtrfsSubvolumes::InfoOf(root, subvolume, error) && subvolume.IsSnapshot();
}
