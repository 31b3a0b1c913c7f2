/*
 * Moves files into the trash folders of the home directory and of mounted volumes, lists them,
 * restores them and empties the trash. An object in "files" belongs to the ".trashinfo" file of
 * the same name in "info", which records where it came from. MoveToTrash writes that info first
 * and moves the object afterwards; Restore works in the opposite order, so an interruption does
 * not leave a moved object without its origin. Objects are moved by renaming, which is why
 * trashFor picks a trash on the object's own file system. System errors are returned as WinError
 * numbers, with 0 for success.
 */
#include "TrashStore.h"

#include "FileNames.h"
#include "MountTable.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/fs.h>
#include <sys/syscall.h>

namespace {
// Fails with EEXIST when the target exists, where a plain rename would replace it. Check and move
// are one step in the kernel, so a file created by another process in the meantime is not
// overwritten.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return int(
        ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}
// A link to a folder does not count as one, because lstat looks at the link itself. out is filled
// only when the result is true.
bool isDirNoLink(const QString& path, struct stat* out = nullptr)
{
    struct stat st;
    if (::lstat(FileNames::Encode(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (out)
        *out = st;
    return true;
}

bool makePrivateFolder(const QString& path)
{
    if (isDirNoLink(path))
        return true;
    // When mkdir fails, the second look accepts a folder that another process has created since
    // the first.
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           (::mkdir(FileNames::Encode(path).constData(), 0700) == 0 || isDirNoLink(path));
}

// The trash for an object and the form its path takes in the info file.
bool trashFor(const QString& path, QString& trash, QString& infoPath)
{
    // lstat, because a link is trashed as itself: the device that holds the link decides, not that
    // of its target.
    struct stat object;
    if (::lstat(FileNames::Encode(path).constData(), &object) != 0)
        return false;
    const QString home = TTrashStore::HomeTrash();
    // The home trash may not exist yet, so the nearest existing parent shows on which device it
    // would be created.
    QString homeTop = home;
    while (!homeTop.isEmpty() && !QFileInfo::exists(homeTop))
        homeTop = QFileInfo(homeTop).absolutePath();
    struct stat homeStat;
    // On the same device a rename can reach the home trash, and the info file then records the
    // absolute path.
    if (::stat(FileNames::Encode(homeTop).constData(), &homeStat) == 0 && homeStat.st_dev == object.st_dev) {
        trash = home;
        infoPath = path;
        return makePrivateFolder(home + QStringLiteral("/files")) &&
               makePrivateFolder(home + QStringLiteral("/info"));
    }
    TMountEntry mount;
    if (!TMountTable::FindMountFor(path, mount))
        return false;
    // The root becomes an empty string so that the joins below give "/.Trash" and not "//.Trash".
    const QString top = mount.MountPoint == QLatin1String("/") ? QString() : mount.MountPoint;
    const QString uid = QString::number(::getuid());
    // Relative to the top of the volume, so it holds when the volume is mounted elsewhere. With
    // top "/media/usb" (10 characters), "/media/usb/a/b.txt" is cut at 11 and gives "a/b.txt".
    infoPath = path.mid(top.size() + 1);
    // $top/.Trash/<uid> only when .Trash is a real folder with the sticky bit.
    struct stat shared;
    if (isDirNoLink(top + QStringLiteral("/.Trash"), &shared) && (shared.st_mode & S_ISVTX)) {
        trash = top + QStringLiteral("/.Trash/") + uid;
        // If its folders cannot be made, the user's own ".Trash-<uid>" is tried next.
        if (makePrivateFolder(trash + QStringLiteral("/files")) &&
            makePrivateFolder(trash + QStringLiteral("/info")))
            return true;
    }
    trash = top + QStringLiteral("/.Trash-") + uid;
    return makePrivateFolder(trash + QStringLiteral("/files")) &&
           makePrivateFolder(trash + QStringLiteral("/info"));
}

// Removes what the open folder holds, without following a link: a link
// goes as itself, a folder is opened through its own entry (O_NOFOLLOW), so
// a link swapped in meanwhile is not entered. 0 or the first errno.
int removeContents(int pFolder)
{
    // closedir closes the descriptor it was given, while pFolder is still needed for the removals
    // below. The duplicate shares its read position, so callers must pass a freshly opened folder.
    const int listFd = ::dup(pFolder);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return errno;
    }
    // An error does not stop the work: the remaining entries are still tried, and the first errno
    // is returned.
    int first = 0;
    auto note = [&first](int pError) {
        if (!first)
            first = pError;
    };
    // The names are collected before the first removal, since deleting during readdir leaves open
    // what it returns next.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        struct stat st;
        if (::fstatat(pFolder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note(errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(pFolder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                note(errno);
                continue;
            }
            // A folder trashed without write permission still empties.
            if (!(st.st_mode & S_IWUSR) || !(st.st_mode & S_IXUSR))
                ::fchmod(sub, st.st_mode | S_IRWXU);
            // Each level of nesting keeps its descriptor open during the recursion, so very deep
            // trees use many descriptors.
            if (const int error = removeContents(sub))
                note(error);
            ::close(sub);
            // Fails when something was left inside; the earlier error recorded above is the one
            // that is returned.
            if (::unlinkat(pFolder, name.constData(), AT_REMOVEDIR) != 0)
                note(errno);
        } else if (::unlinkat(pFolder, name.constData(), 0) != 0) {
            note(errno);
        }
    }
    return first;
}

} // namespace

QString TTrashEntry::OriginalName() const
{
    const QString p = OriginalPath;
    const int slash = p.lastIndexOf(u'/');
    return slash >= 0 ? p.mid(slash + 1) : p;
}

QString TTrashStore::HomeTrash()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

QStringList TTrashStore::TrashFolders()
{
    QStringList folders;
    // The home trash comes first in the list, and so do its entries in Entries.
    if (QFileInfo(HomeTrash()).isDir())
        folders << HomeTrash();
    const QString uid = QString::number(::getuid());
    for (const TMountEntry& m : TMountTable::Entries()) {
        const QString top = m.MountPoint == QLatin1String("/") ? QString() : m.MountPoint;
        for (const QString& candidate :
             {top + QStringLiteral("/.Trash/") + uid, top + QStringLiteral("/.Trash-") + uid})
            if (QFileInfo(candidate + QStringLiteral("/files")).isDir() && !folders.contains(candidate))
                folders << candidate;
    }
    return folders;
}

// name is the object's name within "files", which may differ from the original one. On false,
// entry may already have been overwritten.
bool TTrashStore::ReadInfo(const QString& trashFolder, const QString& name, TTrashEntry& entry)
{
    QFile file(trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]")
        return false;
    entry = TTrashEntry();
    entry.TrashFolder = trashFolder;
    entry.Name = name;
    for (const QByteArray& line : lines) {
        // Percent decoding works on the bytes, before Decode turns them into a file name. A date
        // that cannot be parsed stays invalid and does not reject the entry.
        if (line.startsWith("Path="))
            entry.OriginalPath = FileNames::Decode(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line.startsWith("DeletionDate="))
            entry.DeletionDate = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    if (entry.OriginalPath.isEmpty())
        return false;
    // A per-volume trash stores paths relative to the volume's top.
    if (!entry.OriginalPath.startsWith(u'/')) {
        QString top = trashFolder;
        // Cuts both forms of volume trash: "/media/usb/.Trash/1000" and "/media/usb/.Trash-1000"
        // both leave "/media/usb". For a trash on the root nothing is left, and the slash added
        // below makes the path absolute.
        top.truncate(top.lastIndexOf(QStringLiteral("/.Trash")));
        entry.OriginalPath = (top.isEmpty() ? QString() : top) + u'/' + entry.OriginalPath;
    }
    return true;
}

QList<TTrashEntry> TTrashStore::Entries()
{
    QList<TTrashEntry> entries;
    for (const QString& folder : TrashFolders()) {
        // Goes by "files", so an info file without its object is not listed, and an object without
        // readable info is skipped. The System filter includes links whose target is gone.
        const QStringList names =
            QDir(folder + QStringLiteral("/files"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            TTrashEntry entry;
            if (ReadInfo(folder, name, entry))
                entries << entry;
        }
    }
    return entries;
}

bool TTrashStore::FindByFilesPath(const QString& filesPath, TTrashEntry& entry)
{
    const int slash = filesPath.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    const QString folder = filesPath.left(slash);
    if (!folder.endsWith(QStringLiteral("/files")))
        return false;
    // Removes the six characters of "/files" to get the trash folder. Something inside a trashed
    // folder, such as ".../files/dir/x", is no entry of its own, as its parent does not end in
    // "/files".
    return ReadInfo(folder.chopped(6), filesPath.mid(slash + 1), entry);
}

bool TTrashStore::IsInTrash(const QString& path)
{
    // The added slash keeps a sibling such as "/a/Trash2" from matching "/a/Trash". The comparison
    // is by text, so the path must be absolute.
    for (const QString& folder : TrashFolders())
        if (path == folder || path.startsWith(folder + u'/'))
            return true;
    return false;
}

quint32 TTrashStore::MoveToTrash(const QString& path, QString* trashedPath)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString trash, infoPath;
    // isSymLink is asked as well because exists follows links and is false for one whose target is
    // gone.
    if (!trashFor(absolute, trash, infoPath))
        return QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink() ? WinError::ACCESS_DENIED
                                                                              : WinError::FILE_NOT_FOUND;
    const QString name = QFileInfo(absolute).fileName();
    // The slash is kept unencoded, so the path remains readable as a path. The date is local time
    // without a zone.
    const QByteArray info =
        "[Trash Info]\nPath=" + FileNames::Encode(infoPath).toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
    // The first try keeps the name, later ones insert a number before the last suffix: "a.txt"
    // becomes "a.2.txt". A dot at the start is no suffix, so ".profile" becomes ".profile.2".
    for (int n = 1; n < 10000; ++n) {
        QString candidate = name;
        if (n > 1) {
            const int dot = name.lastIndexOf(u'.');
            candidate = dot > 0 ? name.left(dot) + QStringLiteral(".%1").arg(n) + name.mid(dot)
                                : name + QStringLiteral(".%1").arg(n);
        }
        const QByteArray infoFile =
            FileNames::Encode(trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo"));
        // Creating the info file exclusively claims the name.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return WinErrorFromErrno(errno);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        const QString target = trash + QStringLiteral("/files/") + candidate;
        // Removing the info file gives the claimed name free again.
        if (!written) {
            ::unlink(infoFile.constData());
            return WinError::CANTWRITE;
        }
        if (renameNoReplace(FileNames::Encode(absolute), FileNames::Encode(target)) != 0) {
            // Saved first, because unlink may change errno.
            const int err = errno;
            ::unlink(infoFile.constData());
            // "files" can hold an object without an info file. Its name looked free above, so the
            // claim is dropped and the next number tried.
            if (err == EEXIST)
                continue;
            return WinErrorFromErrno(err);
        }
        if (trashedPath)
            *trashedPath = target;
        return 0;
    }
    return WinError::ALREADY_EXISTS;
}

quint32 TTrashStore::Restore(const TTrashEntry& entry)
{
    const QByteArray from = FileNames::Encode(entry.FilesPath());
    const QByteArray to = FileNames::Encode(entry.OriginalPath);
    struct stat st;
    // lstat also sees a link whose target is gone, so that is not replaced either.
    if (::lstat(to.constData(), &st) == 0)
        return WinError::ALREADY_EXISTS;
    // A missing parent folder is reported, not created.
    if (!QFileInfo(QFileInfo(entry.OriginalPath).absolutePath()).isDir())
        return WinError::PATH_NOT_FOUND;
    // The target may have appeared since the check above; the rename then fails with EEXIST and
    // the object stays in the trash.
    if (renameNoReplace(from, to) != 0)
        return errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
    // Comes after the move, so a failed restore keeps its entry. An info file left behind is not
    // listed, as Entries goes by "files".
    QFile::remove(entry.InfoPath());
    return 0;
}

quint32 TTrashStore::EmptyTrash()
{
    int first = 0;
    for (const QString& folder : TrashFolders()) {
        // O_NOFOLLOW passes over a trash folder that is itself a link. One that cannot be opened
        // is skipped without an error.
        const int trash = ::open(FileNames::Encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (trash < 0)
            continue;
        for (const char* part : {"files", "info"}) {
            const int sub = ::openat(trash, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue;
            // An error in one folder does not keep the others from being emptied; the first one is
            // reported at the end.
            if (const int error = removeContents(sub); error && !first)
                first = error;
            ::close(sub);
        }
        // The sizes cached for trashed folders name nothing any more.
        struct stat st;
        if (::fstatat(trash, "directorysizes", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(trash, "directorysizes", 0);
        ::close(trash);
    }
    return first ? WinErrorFromErrno(first) : 0;
}
