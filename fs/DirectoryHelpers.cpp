/*
 * Lists, creates, counts and deletes folders through system calls, and tells which computer or
 * disc a path belongs to. listFolder supplies the entries for listing, counting, the empty check
 * and tree deletion. Results are mostly error codes with 0 for success, but the functions that
 * return lists or item counts drop a listing error and give what was read. Tree deletion works
 * from the bottom up: the entries of a folder go first, then the folder itself through
 * removeTreeFolder and IORemoveFolder, which may go on to remove emptied parents.
 */
#include "DirectoryHelpers.h"

#include "Dialog.h"
#include "DiscRecorder.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileSystemCalls.h"
#include "LongPaths.h"
#include "MountTable.h"
#include "Path.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace FileSystemCalls;

namespace {

struct Entry {
    QString name;
    bool isDir = false;   // a real folder, never a link to one
    bool isLink = false;  // a symbolic link, whatever it points to
    // Filled in only when listFolder is called with findMounts; otherwise it stays false even for
    // a mount point.
    bool isMount = false; // a folder where another file system is mounted
};

// The root keeps its slash: "/a//" becomes "/a", and "//" becomes "/".
QString withoutTrailingDelimiter(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// Avoids a doubled slash below the root: "/" and "etc" give "/etc".
QString join(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + "/" + name;
}

quint32 listingError(int err, const QString& folder)
{
    if (err == ENOENT)
        return WinError::PATH_NOT_FOUND; // the folder is a part of the path listed
    if (err == ENOTDIR)
        return WinError::DIRECTORY;
    return Error(err, folder);
}

// The entries of one folder, sorted by name; at most `limit` of them when
// limit > 0. Answers 0 or the listing's error.
quint32 listFolder(const QString& folder, std::vector<Entry>& out, int limit = 0, bool findMounts = false)
{
    // After an error the list is empty or holds what was read before the error, so callers that
    // need completeness must check the result.
    out.clear();
    if (folder.isEmpty())
        return WinError::PATH_NOT_FOUND;
    // At any depth: a path too long for one call is opened in pieces.
    const int fd = LongPaths::OpenAt(AT_FDCWD, Path(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listingError(errno, folder);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Saved before close(), which may overwrite errno. The descriptor is still ours here; once
        // fdopendir succeeds, closedir releases it.
        const int err = errno;
        ::close(fd);
        return listingError(err, folder);
    }
    quint32 result = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const struct dirent* d = ::readdir(dir);
        if (!d) {
            if (errno)
                result = listingError(errno, folder);
            break;
        }
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
            continue;
        Entry e;
        e.name = FileNames::Decode(QByteArray(d->d_name));
        unsigned char type = d->d_type;
        // Some file systems report no type, so it is looked up without following links. Sockets,
        // devices and the like are folded into DT_REG, as only folders and links matter here. If
        // the lookup fails, the entry counts as neither.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        e.isDir = type == DT_DIR;
        e.isLink = type == DT_LNK;
        if (e.isDir && findMounts) {
            struct statx sx;
            // The attribute bit means something only when the mask says the kernel reports it;
            // without that the folder is treated as no mount point.
            e.isMount = ::statx(::dirfd(dir), d->d_name, AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
                        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        }
        out.push_back(e);
        // Stops before the sorting, so a limited list holds the first entries the system delivers,
        // not the first by name.
        if (limit > 0 && static_cast<int>(out.size()) >= limit)
            break;
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return result;
}

bool matchesMask(const QString& name, const QString& mask)
{
    // "*.*" stands for every name, also one without a dot such as "Makefile", which fnmatch would
    // reject.
    if (mask.isEmpty() || mask == "*" || mask == "*.*")
        return true;
    return ::fnmatch(Path(mask).constData(), Path(name).constData(), 0) == 0;
}

bool hasWildcard(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// "/" or the root of a mounted file system; Windows-form drive roots too.
bool isDriveRoot(const QString& path)
{
    if (IsRootPath(path))
        return true;
    struct statx st;
    // Links are not followed, so a link to a mount point is no drive root.
    if (Stat(path, false, st) != 0 || !S_ISDIR(st.stx_mode))
        return false;
    return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The third character must begin a name: "//server/share" qualifies, "///tmp" and "//" do not.
// Forms starting with "\\?\" pass as well and are sorted out by uncServer.
bool isUncPath(const QString& path)
{
    return (path.startsWith("\\\\") || path.startsWith("//")) && path.size() > 2 && path[2] != u'/' &&
           path[2] != u'\\';
}

QString uncServer(const QString& path)
{
    QString p = path;
    // The prefix has 8 characters: "\\?\UNC\srv\share" becomes "\\srv\share" and then "srv". Other
    // "\\?\" forms name no server and give an empty text.
    if (p.startsWith("\\\\?\\UNC\\", Qt::CaseInsensitive))
        p = "\\\\" + p.mid(8);
    else if (p.startsWith("\\\\?\\"))
        return QString();
    p = p.mid(2);
    const qsizetype end = p.indexOf(QRegularExpression("[\\\\/]"));
    return end < 0 ? p : p.left(end);
}

bool isThisComputer(const QString& server)
{
    return server.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) == 0 ||
           server.compare("LOCALHOST", Qt::CaseInsensitive) == 0;
}

// The mounted file system that holds the absolute path.
bool mountFor(const QString& path, TMountEntry& found)
{
    return TMountTable::FindMountFor(path, found);
}

// The server of a network mount's source ("//server/share", "server:/export").
QString serverOfSource(const QString& source)
{
    if (source.startsWith("//"))
        return uncServer(source);
    const qsizetype colon = source.indexOf(u':');
    // "user@host:/export" gives "host". A source without a colon, such as "/dev/sda1", or with one
    // at the very start has no server and gives an empty text.
    if (colon > 0) {
        QString host = source.left(colon);
        const qsizetype at = host.indexOf(u'@');
        return at >= 0 ? host.mid(at + 1) : host;
    }
    return QString();
}

// Removes only an empty folder, since AT_REMOVEDIR acts like rmdir.
quint32 removeFolderOnce(const QString& folder)
{
    if (LongPaths::Unlink(Path(folder), AT_REMOVEDIR) == 0)
        return 0;
    if (errno == ENOTDIR)
        return WinError::DIRECTORY;
    return LastError(folder);
}

// Copies owner, group, permissions and access control lists from the
// template folder onto a new one.
void copyFolderSecurity(const QString& from, const QString& to)
{
    struct stat st;
    const QByteArray f = Path(from), t = Path(to);
    if (::stat(f.constData(), &st) != 0)
        return;
    if (::lchown(t.constData(), st.st_uid, st.st_gid) != 0) {
        // Not allowed for an ordinary user: the rest still applies.
    }
    ::chmod(t.constData(), st.st_mode & 07777);
    // The lists come after chmod, because chmod changes the group mask of a list the folder
    // already has. Where the template has no list, the new folder's own is left alone.
    for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"}) {
        char buf[8192];
        const ssize_t n = ::getxattr(f.constData(), name, buf, sizeof buf);
        if (n > 0)
            ::setxattr(t.constData(), name, buf, static_cast<size_t>(n), 0);
    }
}

} // namespace

// Links are followed, so a link to a folder counts here, unlike Entry::isDir, which is true for
// real folders only.
bool IODirectoryExists(const QString& path)
{
    struct statx st;
    return Stat(path, true, st) == 0 && S_ISDIR(st.stx_mode);
}

bool IOIsDirectory(const QString& path)
{
    return IODirectoryExists(path);
}

bool IOForceDirectories(const QString& path)
{
    return IOForceDirectoriesWithTemplate(path, QString()) == 0;
}

// Creates missing parents first, climbing both paths in step: for "/a/b/c" with the template
// "/x/y/z", c takes its rights from z, b from y and a from x. Folders that already exist return
// early and keep their rights.
quint32 IOForceDirectoriesWithTemplate(const QString& path, const QString& templateFolder)
{
    if (path.isEmpty())
        return 0;
    // A relative path is completed first, so that the climb through the parents ends at an
    // existing folder.
    QString p = path.startsWith(u'/') ? path : join(QDir::currentPath(), path);
    p = withoutTrailingDelimiter(p);
    QString tmpl = templateFolder.isEmpty() ? QString() : withoutTrailingDelimiter(templateFolder);
    if (IODirectoryExists(p))
        return 0;
    const QString parent = ParentOf(p);
    if (parent.isEmpty() || parent == p)
        return 0;
    const quint32 err = IOForceDirectoriesWithTemplate(parent, tmpl.isEmpty() ? QString() : ParentOf(tmpl));
    // ALREADY_EXISTS from a parent would read as if the requested path itself were taken, so it is
    // turned into PATH_NOT_FOUND.
    if (err)
        return err == WinError::ALREADY_EXISTS ? WinError::PATH_NOT_FOUND : err; // a file on the way
    auto create = [&]() -> quint32 {
        if (::mkdir(Path(p).constData(), 0777) == 0)
            return 0;
        if (errno == EEXIST && IODirectoryExists(p))
            return 0; // created meanwhile by someone else
        return LastError(p);
    };
    quint32 result = create();
    // Creating an entry is a right on the parent, so access is gained there and the creation tried
    // just once more.
    if (result == WinError::ACCESS_DENIED && IOTakeOwnershipAndGrantFullAccess(parent))
        result = create();
    // A template that has climbed up to a drive root is not applied, so the root's rights are not
    // put on an ordinary folder.
    if (result == 0 && !tmpl.isEmpty() && !isDriveRoot(tmpl) && IODirectoryExists(tmpl))
        copyFolderSecurity(tmpl, p);
    return result;
}

// Links to folders are left out, and a folder that cannot be read gives an empty list.
QStringList IOGetSubFolders(const QString& folder, bool fullPaths)
{
    QStringList out;
    std::vector<Entry> entries;
    const QString f = withoutTrailingDelimiter(folder);
    listFolder(f, entries);
    for (const Entry& e : entries) {
        if (e.isDir)
            out.append(fullPaths ? join(f, e.name) : e.name);
    }
    return out;
}

QStringList IOGetFileList(const QString& path, bool fullPaths, bool recurse, bool includeFolders)
{
    QString folder = withoutTrailingDelimiter(path);
    QString mask = QStringLiteral("*");
    // The last part becomes the mask when it has wildcards or is no existing folder, so the path
    // of a single file finds just that file.
    if (!IODirectoryExists(folder) || hasWildcard(folder.mid(folder.lastIndexOf(u'/') + 1))) {
        mask = folder.mid(folder.lastIndexOf(u'/') + 1);
        folder = ParentOf(folder);
        if (folder.isEmpty())
            folder = QStringLiteral(".");
    }
    QStringList out;
    std::vector<Entry> entries;
    listFolder(folder, entries);
    for (const Entry& e : entries) {
        // Tested before the kind of entry, so a folder must match the mask too in order to be
        // listed or entered.
        if (!matchesMask(e.name, mask))
            continue;
        const QString full = join(folder, e.name);
        if (e.isDir) {
            if (includeFolders)
                out.append(fullPaths ? full : e.name);
            // The mask is appended again so that the next level splits it off in the same way.
            if (recurse)
                out += IOGetFileList(join(full, mask), fullPaths, recurse, includeFolders);
        } else {
            out.append(fullPaths ? full : e.name);
        }
    }
    return out;
}

// Counts at all depths: two files and a subfolder with three files give 5, or 6 with countFolders.
// Links count as items and are not entered, so a link back to a parent cannot cause an endless
// loop.
qint64 IOCountFolderItems(const QString& folder, bool countFolders)
{
    qint64 count = 0;
    std::vector<Entry> entries;
    const QString f = withoutTrailingDelimiter(folder);
    listFolder(f, entries);
    for (const Entry& e : entries) {
        if (e.isDir)
            count += (countFolders ? 1 : 0) + IOCountFolderItems(join(f, e.name), countFolders);
        else
            ++count;
    }
    return count;
}

quint32 GetFolderAccessError(const QString& folder)
{
    std::vector<Entry> entries;
    // One entry is enough to show that the folder can be read; an empty folder also answers 0.
    return listFolder(withoutTrailingDelimiter(folder), entries, 1);
}

// Answers 0 for nothing found, 1 for content and 2 for a folder that cannot be listed.
// DeleteEmptyFolder relies on 2 being different from 0.
int GetFolderContentState(const QString& folder, bool filesOnly)
{
    if (isUncPath(folder)) {
        QString rest = folder.mid(2);
        while (rest.endsWith(u'/') || rest.endsWith(u'\\'))
            rest.chop(1);
        if (!rest.contains(u'/') && !rest.contains(u'\\'))
            return 1; // a bare server
    }
    const QString f = withoutTrailingDelimiter(folder);
    std::vector<Entry> entries;
    // One entry settles whether there is anything at all, but with filesOnly the first ones may be
    // folders, so the whole list is needed.
    if (listFolder(f, entries, filesOnly ? 0 : 1) != 0)
        return 2;
    for (const Entry& e : entries) {
        if (!filesOnly)
            return 1;
        // Links are followed here: a link to a folder is no file.
        if (!e.isDir && !(e.isLink && IODirectoryExists(join(f, e.name))))
            return 1;
    }
    return 0;
}

// The form of the path decides first, then the mount that holds it: below a mount of "srv:/export"
// the answer is "srv". Names for this machine, such as "localhost", are replaced by its computer
// name.
QString GetServerNameOfPath(const QString& path)
{
    if (isUncPath(path) || path.startsWith("\\\\?\\UNC\\", Qt::CaseInsensitive)) {
        const QString server = uncServer(path);
        if (server.isEmpty())
            throw EInvalidArgumentValue("pPath", path, "Parameter is no valid path.");
        return isThisComputer(server) ? TSystem::GetComputerName() : server;
    }
    const bool windowsDrive =
        path.size() >= 3 && path[0].isLetter() && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    if (windowsDrive)
        return TSystem::GetComputerName();
    if (!path.startsWith(u'/'))
        throw EInvalidArgumentValue("pPath", path, "Parameter is no absolute path.");
    TMountEntry m;
    if (mountFor(path, m) && m.IsRemote()) {
        const QString server = serverOfSource(m.Source);
        if (server.isEmpty())
            throw EInvalidArgumentValue("pPath", path, "Parameter is no valid path.");
        return server;
    }
    return TSystem::GetComputerName();
}

bool IsPathOnLocalComputer(const QString& path)
{
    if (isUncPath(path) || path.startsWith("\\\\?\\UNC\\", Qt::CaseInsensitive))
        return isThisComputer(uncServer(path));
    TMountEntry m;
    if (path.startsWith(u'/') && mountFor(path, m))
        return !m.IsRemote();
    // Relative paths and paths for which no mount is found count as local.
    return true;
}

bool IsCDROMDrivePath(const QString& path)
{
    if (isUncPath(path) || !path.startsWith(u'/'))
        return false;
    TMountEntry m;
    if (mountFor(path, m) && (m.FileSystemType == "iso9660" || m.FileSystemType == "udf"))
        return true;
    // A recorder (its device, a link to it, its mount point, an image) and a
    // folder on its disc: a place files can be burned to.
    return !TDiscRecorder::RecorderOfPath(path).isEmpty();
}

// On success count holds the removed folders, including emptied parents: if b held only c and a
// holds more, removing "/a/b/c" gives 2. A parent that cannot be removed is no error.
quint32 IORemoveFolder(const QString& folder, bool deleteEmptiedParents, int& count)
{
    count = 0;
    const QString f = withoutTrailingDelimiter(folder);
    if (f.isEmpty())
        return WinError::PATH_NOT_FOUND;
    quint32 err = removeFolderOnce(f);
    if (err == WinError::DIR_NOT_EMPTY) {
        // Something that was being deleted may still be going away.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        err = removeFolderOnce(f);
    }
    if (err)
        return err;
    count = 1;
    if (deleteEmptiedParents) {
        const QString parent = ParentOf(f);
        if (!parent.isEmpty() && parent != f)
            count += DeleteEmptyFolder(parent, true);
    }
    return 0;
}

quint32 IORemoveFolder(const QString& folder)
{
    int ignored = 0;
    return IORemoveFolder(folder, false, ignored);
}

// Climbs until a folder has content, cannot be listed or cannot be removed, and answers how many
// went.
int DeleteEmptyFolder(const QString& folder, bool alsoParents)
{
    const QString f = withoutTrailingDelimiter(folder);
    if (f.isEmpty() || GetFolderContentState(f, false) != 0)
        return 0;
    if (IORemoveFolder(f) != 0)
        return 0;
    if (!alsoParents)
        return 1;
    const QString parent = ParentOf(f);
    if (parent.isEmpty() || parent == f)
        return 1;
    return 1 + DeleteEmptyFolder(parent, true);
}

namespace {

bool cancelled(const IKovProgressControlPtr& progress)
{
    return progress && progress->IsCancelled();
}

// Adds to the caller's count without resetting it. With force, each obstacle is cleared in turn,
// and the removal is repeated after each success.
quint32 removeTreeFolder(const QString& folder, bool force, bool deleteEmptiedParents,
                         const IKovProgressControlPtr& progress, int& count)
{
    if (cancelled(progress))
        return WinError::CANCELLED;
    int removed = 0;
    quint32 err = IORemoveFolder(folder, deleteEmptiedParents, removed);
    // IORemoveFolder resets removed on every call, so adding it after each attempt counts nothing
    // twice.
    count += removed;
    // Expected with deleteEmptiedParents: deleting the last entry may already have taken this
    // folder along.
    if (err == WinError::FILE_NOT_FOUND || err == WinError::PATH_NOT_FOUND)
        return 0; // already gone
    if (err && force) {
        if (IOClearReadOnlyAttribute(folder)) {
            err = IORemoveFolder(folder, deleteEmptiedParents, removed);
            count += removed;
        }
        // Removing an entry is a right on the folder that holds it.
        const QString parent = ParentOf(folder);
        if (err && IOTakeOwnershipAndGrantFullAccess(parent.isEmpty() ? QStringLiteral(".") : parent)) {
            err = IORemoveFolder(folder, deleteEmptiedParents, removed);
            count += removed;
        }
    }
    return err;
}

} // namespace

// Without force, an entry that cannot be deleted does not stop the loop; it shows up when the
// folder itself, still not empty, refuses to go. Cancelling leaves what is already deleted gone,
// with count telling the folders removed so far.
quint32 IODeleteFolderTree(const QString& folder, bool force, bool deleteEmptiedParents,
                           const IKovProgressControlPtr& progress, int& count)
{
    count = 0;
    const QString f = withoutTrailingDelimiter(folder);
    if (f.isEmpty())
        return WinError::PATH_NOT_FOUND;
    struct statx st;
    const int statErr = Stat(f, false, st);
    if (statErr)
        return listingError(statErr, f);
    if (S_ISLNK(st.stx_mode)) {
        // A link to a folder: the link goes, what it points to stays.
        int folders = 0;
        const quint32 err = IODeleteFile(f, force, deleteEmptiedParents, folders);
        count += folders;
        return err;
    }
    const bool root = isDriveRoot(f);
    if (root) {
        const QString text = QStringLiteral("You are trying to delete all content on drive \"%1\"!").arg(f) +
                             "\r\n\r\nAre you sure you want to proceed?";
        // Any answer but yes cancels, and No is the preset one.
        if (TDialog::Show("Confirm Delete Operation", text, TKovDialogType::dtConfirmation, {dbYes, dbNo},
                          drNo) != drYes)
            return WinError::CANCELLED;
    }
    std::vector<Entry> entries;
    const quint32 listErr = listFolder(f, entries, 0, true);
    if (listErr)
        return listErr;
    quint32 result = WinError::PATH_NOT_FOUND;
    // A drive root is emptied but not removed itself, so an empty one is already a success.
    if (entries.empty())
        return root ? 0 : removeTreeFolder(f, force, deleteEmptiedParents, progress, count);
    for (const Entry& e : entries) {
        if (cancelled(progress))
            return WinError::CANCELLED;
        const QString full = join(f, e.name);
        if (e.isMount) {
            // Another file system: its content is not part of this tree.
            result = IORemoveFolder(full);
        } else if (e.isDir) {
            int sub = 0;
            result = IODeleteFolderTree(full, force, deleteEmptiedParents, progress, sub);
            count += sub;
            // Only a cancellation is passed up at once; after other errors the remaining entries
            // still get their turn.
            if (result == WinError::CANCELLED)
                return result;
        } else {
            int folders = 0;
            result = IODeleteFile(full, force, deleteEmptiedParents, folders);
            count += folders;
            if (progress)
                progress->StepIt();
            // With force, a file that still resists ends the whole deletion with an exception. The
            // reboot and restart codes are let through.
            if (force && result != 0 && result != ERROR_SUCCESS_REBOOT_REQUIRED &&
                result != ERROR_SUCCESS_RESTART_REQUIRED)
                throw EOSError::CreateForCode(result);
        }
    }
    if (root)
        return result;
    return removeTreeFolder(f, force, deleteEmptiedParents, progress, count);
}

quint32 IODeleteFolder(const QString& folder, bool force)
{
    int ignored = 0;
    return IODeleteFolderTree(folder, force, false, nullptr, ignored);
}
