/*
 * Offers file operations with Windows-style results on top of Linux calls: attributes, times,
 * streams, deletion, copying, moving, links, owners, backups and text files. A typical function
 * asks Stat or a system call and turns errno through Error or LastError into a Windows code, which
 * it returns or throws as EOSError. Attribute bits are derived from statx, and named streams are
 * kept as extended attributes. The larger operations build on the smaller ones: moving falls back
 * on copying, forced deletion on clearing attributes and taking ownership. The list of pending
 * deletes outlives the calls and is guarded by a mutex and a file lock.
 */
#include "FileHelpers.h"

#include "AppPaths.h"
#include "BtrfsSubvolumes.h"
#include "CommonMessageManager.h"
#include "DateTime.h"
#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FileSystemCalls.h"
#include "LongPaths.h"
#include "OwnedFd.h"
#include "Path.h"
#include "ShadowCopy.h"
#include "SysErrors.h"
#include "TrashStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace FileSystemCalls;

namespace {

// Named streams are extended attributes in the "user." namespace. The prefix has five characters,
// and IOGetAlternateDataStreamNames cuts it off by that number, so the two have to change
// together.
const char* const StreamPrefix = "user.";
const char* const AclAttribute = "system.posix_acl_access";
const char* const DefaultAclAttribute = "system.posix_acl_default";

using Fd = TOwnedFd;

// Trailing slashes go first, or the part behind the last slash would be empty: "/a/b/" gives "b".
// For "/" the result is empty, because the loop keeps the last character.
QString fileNameOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// Needed before a link itself is examined: the kernel follows "link/" to its target but not "link"
// when asked for the entry itself. A lone "/" survives, since the loop stops at one character.
QString withoutTrailingDelimiter(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
        p.chop(1);
    return p;
}

// The inode flags (immutable, append-only, compression) of an open object;
// false when the file system keeps none.
bool getInodeFlags(int fd, int& flags)
{
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
}

// O_NOFOLLOW makes the open fail on a symbolic link instead of reaching the flags of its target,
// and O_NONBLOCK keeps it from waiting on a FIFO or device. The caller owns the descriptor; a
// negative one means failure.
int openForFlags(const QString& path)
{
    return ::open(Path(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

// Clears immutable and append-only flags; true when something changed.
bool clearProtectionFlags(const QString& path)
{
    Fd fd(openForFlags(path));
    int flags = 0;
    if (!fd.valid() || !getInodeFlags(fd.fd, flags))
        return false;
    const int protect = FS_IMMUTABLE_FL | FS_APPEND_FL;
    if (!(flags & protect))
        return false;
    flags &= ~protect;
    return ::ioctl(fd.fd, FS_IOC_SETFLAGS, &flags) == 0;
}

// Translates one statx result into Windows attribute bits. The path is needed as well, for the
// leading dot and to look up a link's target. Whether a link or its target is described was
// decided by the caller's Stat call: after a following call the link branch cannot be reached.
quint32 attributesFrom(const struct statx& st, const QString& path)
{
    quint32 a = 0;
    const QString name = fileNameOf(path);
    if (name.startsWith(u'.') && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    // A bit in stx_attributes has a meaning only when the mask says that the file system reports
    // it, hence the double test here and below.
    const bool immutable =
        (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
    if (immutable)
        a |= FILE_ATTRIBUTE_READONLY;
    if ((st.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (st.stx_attributes & STATX_ATTR_COMPRESSED))
        a |= FILE_ATTRIBUTE_COMPRESSED;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (S_ISLNK(st.stx_mode)) {
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct statx target;
        // A link to a folder carries the directory bit beside the reparse bit; a broken link, or
        // one to a file, has the reparse bit without it.
        if (Stat(path, true, target) == 0 && S_ISDIR(target.stx_mode))
            a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(st.stx_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        a |= FILE_ATTRIBUTE_ARCHIVE;
        // All three write bits must be missing: mode 0444 is read-only, 0644 and 0464 are not.
        // Folders are not judged by their mode.
        if ((st.stx_mode & 0222) == 0)
            a |= FILE_ATTRIBUTE_READONLY;
        // stx_blocks counts units of 512 bytes. A file of 1048576 bytes with 8 blocks occupies
        // 4096 bytes and is reported as sparse.
        if (S_ISREG(st.stx_mode) && st.stx_size > 0 &&
            static_cast<quint64>(st.stx_blocks) * 512 < st.stx_size)
            a |= FILE_ATTRIBUTE_SPARSE_FILE;
    }
    return a;
}

TKovFileTime creationTimeOf(const struct statx& st)
{
    if (st.stx_mask & STATX_BTIME)
        return TKovFileTime(ToFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec));
    // Without a birth time the older of change and write time is the best guess.
    const auto& t = (st.stx_ctime.tv_sec < st.stx_mtime.tv_sec) ? st.stx_ctime : st.stx_mtime;
    return TKovFileTime(ToFileTime(t.tv_sec, t.tv_nsec));
}

bool isDriveOrShareRoot(const QString& path)
{
    return IsRootPath(path);
}

// The names of the extended attributes of an object (a link itself).
QList<QByteArray> listAttributes(const QByteArray& sysPath, int fd, int& err)
{
    err = 0;
    // Size and content come from two calls, and the list can grow between them. ERANGE then starts
    // another round, and after four rounds the function gives up with that code. The kernel ends
    // each name with a zero byte, which is why the buffer is split there and empty pieces are
    // removed.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(sysPath.constData(), nullptr, 0);
        if (n < 0) {
            err = errno;
            return {};
        }
        if (n == 0)
            return {};
        QByteArray buf(n, '\0');
        n = fd >= 0 ? ::flistxattr(fd, buf.data(), buf.size())
                    : ::llistxattr(sysPath.constData(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == ERANGE)
                continue; // grew meanwhile
            err = errno;
            return {};
        }
        buf.truncate(n);
        QList<QByteArray> names = buf.split('\0');
        names.removeAll(QByteArray());
        return names;
    }
    err = ERANGE;
    return {};
}

int readAttribute(const QByteArray& sysPath, int fd, const QByteArray& name, QByteArray& value)
{
    // The same two-step reading as in listAttributes. An empty value returns at once, because a
    // second call with size 0 would ask for the length again. The contents of value count only
    // when the result is 0.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = fd >= 0 ? ::fgetxattr(fd, name.constData(), nullptr, 0)
                            : ::lgetxattr(sysPath.constData(), name.constData(), nullptr, 0);
        if (n < 0)
            return errno;
        value = QByteArray(n, '\0');
        if (n == 0)
            return 0;
        n = fd >= 0 ? ::fgetxattr(fd, name.constData(), value.data(), value.size())
                    : ::lgetxattr(sysPath.constData(), name.constData(), value.data(), value.size());
        if (n >= 0) {
            value.truncate(n);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

// These codes mean that the feature itself is missing, as opposed to this one request being
// refused. Callers can then treat a file system without attributes differently from a real
// failure.
bool unsupported(int err)
{
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Copies the named streams (user attributes) from one open file to another.
int copyStreams(int from, int to)
{
    int err = 0;
    const QList<QByteArray> names = listAttributes(QByteArray(), from, err);
    if (err)
        return unsupported(err) ? 0 : err;
    for (const QByteArray& name : names) {
        if (!name.startsWith(StreamPrefix))
            continue;
        QByteArray value;
        err = readAttribute(QByteArray(), from, name, value);
        // The attribute was removed between listing and reading, so there is nothing left to copy.
        if (err == ENODATA)
            continue;
        if (err)
            return err;
        // A target that cannot hold user attributes ends the copy with success: the data stays,
        // the streams are left behind. Other errors, such as a full disk, are returned and make
        // IOCopyFile remove the target.
        if (::fsetxattr(to, name.constData(), value.constData(), value.size(), 0) != 0)
            return unsupported(errno) ? 0 : errno;
    }
    return 0;
}

int copyData(int from, int to)
{
    bool plain = false;
    // Copies with copy_file_range as long as that works and then by read and write. Both ways use
    // and advance the descriptors' own offsets, so the fallback goes on where the first way
    // stopped and nothing is copied twice. Both descriptors must therefore stand at the right
    // place when the function is called.
    for (;;) {
        if (!plain) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            // These codes say that this pair of files cannot be copied in the kernel, for example
            // EXDEV across file systems, so the loop turns to the buffer. Others, such as ENOSPC,
            // would fail there too and are returned.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                plain = true;
                continue;
            }
            return errno;
        }
        char buf[1 << 16];
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // write may take fewer bytes than asked. If 40000 of 65536 bytes were taken, the next
        // round writes the remaining 25536 from buf + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

QString userName(uid_t uid)
{
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    // An unknown user is reported as 0 with a null result, so both are tested. Such an owner
    // appears as digits, for example "1005".
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return QString::number(uid);
}

// Serialises the threads that use the list of pending deletes; the flock on the list does the same
// between processes.
QMutex gPendingLock;

} // namespace

// ---------------------------------------------------------------- attributes

bool IOFileExists(const QString& path)
{
    struct statx st;
    // Links are followed, so a dangling link does not exist here. Everything but a folder counts,
    // devices and FIFOs included.
    return Stat(path, true, st) == 0 && !S_ISDIR(st.stx_mode);
}

bool IOIsReparsePoint(const QString& path)
{
    const quint32 a = IOGetFileAttributes(withoutTrailingDelimiter(path));
    // INVALID_FILE_ATTRIBUTES is an error value and not a set of bits, so it must be ruled out
    // before a bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

quint32 IOGetFindError(const QString& path)
{
    const QString p = withoutTrailingDelimiter(path);
    struct statx st;
    const int err = Stat(p, false, st);
    return err ? Error(err, p) : 0;
}

quint32 IOGetFileAttributes(const QString& path)
{
    struct statx st;
    if (Stat(path, false, st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return attributesFrom(st, path);
}

bool IOSetFileAttribute(const QString& path, quint32 bits)
{
    const quint32 a = IOGetFileAttributes(path);
    // One requested bit that is already present is enough for false, with nothing changed. A
    // caller that asks for several bits has to leave out those already set.
    if (a == INVALID_FILE_ATTRIBUTES || (a & bits))
        return false;
    bool ok = true;
    if (bits & FILE_ATTRIBUTE_READONLY) {
        struct statx st;
        // Takes away the three write bits and keeps the others, set-id bits included: 0644 becomes
        // 0444. Links are refused because chmod would change their target.
        ok = Stat(path, false, st) == 0 && !S_ISLNK(st.stx_mode) &&
             ::chmod(Path(path).constData(), st.stx_mode & 07777 & ~0222) == 0;
    }
    if (ok && (bits & FILE_ATTRIBUTE_COMPRESSED))
        ok = IOSetCompression(path, false) == 0;
    if (bits & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_COMPRESSED))
        ok = false; // the other bits follow from the name or the kind of object
    return ok;
}

bool IOClearFileAttribute(const QString& path, quint32 bits)
{
    const quint32 a = IOGetFileAttributes(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & bits))
        return false;
    bool ok = true;
    if ((bits & FILE_ATTRIBUTE_READONLY) && (a & FILE_ATTRIBUTE_READONLY)) {
        // The kernel refuses chmod on an immutable file, so the protection flags have to go first.
        clearProtectionFlags(path);
        struct statx st;
        ok = Stat(path, false, st) == 0;
        // Only the owner's write bit is added, and only when no write bit is left: 0444 becomes
        // 0644.
        if (ok && !S_ISLNK(st.stx_mode) && !S_ISDIR(st.stx_mode) && (st.stx_mode & 0222) == 0)
            ok = ::chmod(Path(path).constData(), (st.stx_mode & 07777) | S_IWUSR) == 0;
        // The attributes are read afresh because the result of clearProtectionFlags is not looked
        // at: a file that is still immutable is noticed here.
        ok = ok && !(IOGetFileAttributes(path) & FILE_ATTRIBUTE_READONLY);
    }
    if (ok && (bits & FILE_ATTRIBUTE_COMPRESSED) && (a & FILE_ATTRIBUTE_COMPRESSED))
        ok = IOSetCompression(path, true) == 0;
    return ok;
}

bool IOClearReadOnlyAttribute(const QString& path)
{
    return IOClearFileAttribute(path, FILE_ATTRIBUTE_READONLY);
}

bool HasFileExtension(const QString& name, const QString& extension)
{
    return PathHasExtension(name, extension.startsWith(u'.') ? extension : "." + extension);
}

static bool hasAnyExtension(const QString& name, std::initializer_list<const char*> extensions)
{
    const QString n = fileNameOf(name);
    for (const char* e : extensions) {
        // The name must be longer than the extension, so "a.TXT" matches ".txt" while a file
        // called just ".txt" does not.
        if (n.endsWith(QLatin1String(e), Qt::CaseInsensitive) && n.size() > static_cast<qsizetype>(strlen(e)))
            return true;
    }
    return false;
}

bool IsExcelFileName(const QString& name)
{
    return hasAnyExtension(name, {".xls", ".xlsx", ".xlsm"});
}

bool IsImageFileName(const QString& name)
{
    return hasAnyExtension(name, {".bmp", ".jpg", ".png", ".jpeg", ".gif"});
}

bool IsTextFileName(const QString& name)
{
    return hasAnyExtension(name, {".txt", ".csv"});
}

bool IsHtmlFileName(const QString& name)
{
    return hasAnyExtension(name, {".html", ".htm"});
}

bool IsOfficeXmlFileName(const QString& name)
{
    return hasAnyExtension(
        name, {".DOCX", ".DOTX", ".DOCM", ".xlsx", ".XLTX", ".xlsm", ".PPTX", ".vdx", ".vsx", ".vtx"});
}

// ------------------------------------------------------ information, access

bool IOGetFileInformation(const QString& path, TFileInformation& info, bool raise)
{
    struct statx st;
    const int err = Stat(path, false, st);
    if (err) {
        if (raise)
            throw EOSError::CreateWithPath(Error(err, path), path);
        return false;
    }
    info.Attributes = attributesFrom(st, path);
    info.CreationTime = creationTimeOf(st);
    info.LastAccessTime = TKovFileTime(ToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec));
    info.LastWriteTime = TKovFileTime(ToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec));
    // Device number and inode identify a file together. Compare both, since inode numbers repeat
    // between file systems.
    info.VolumeSerialNumber = makedev(st.stx_dev_major, st.stx_dev_minor);
    info.FileSize = static_cast<qint64>(st.stx_size);
    info.NumberOfLinks = st.stx_nlink;
    info.FileIndex = st.stx_ino;
    return true;
}

// On Linux the right to delete lies with the folder, not with the mode of the file: the folder
// must be writable and searchable. Beyond that, an immutable or append-only flag on the entry or
// an immutable flag on the folder forbids it. Nothing is changed by asking, and 0 means that none
// of these obstacles was found.
quint32 IOGetDeleteAccessError(const QString& path)
{
    struct statx st;
    int err = Stat(path, false, st);
    if (err)
        return Error(err, path);
    if ((st.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) &&
        (st.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)))
        return WinError::ACCESS_DENIED;
    QString parent = ParentOf(path);
    if (parent.isEmpty())
        parent = QStringLiteral(".");
    if (::access(Path(parent).constData(), W_OK | X_OK) != 0)
        return LastError(parent);
    struct statx pst;
    if (Stat(parent, true, pst) == 0 && (pst.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
        (pst.stx_attributes & STATX_ATTR_IMMUTABLE))
        return WinError::ACCESS_DENIED;
    return 0;
}

// Probes by opening the file and closing it again. Without O_CREAT and O_TRUNC it is neither
// created nor emptied, and O_NONBLOCK avoids waiting for the other end of a FIFO. Opening a folder
// for writing gives EISDIR, which is reported as ACCESS_DENIED.
static quint32 openError(const QString& path, int flags)
{
    if (path.isEmpty())
        return WinError::PATH_NOT_FOUND;
    Fd fd(::open(Path(path).constData(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == EISDIR ? WinError::ACCESS_DENIED : LastError(path);
    return 0;
}

quint32 IOGetWriteAccessError(const QString& path)
{
    return openError(path, O_WRONLY);
}

quint32 IOGetReadAccessError(const QString& path)
{
    return openError(path, O_RDONLY);
}

// ------------------------------------------------------- sizes, times, ids

qint64 IOGetFileSize(const QString& path, bool raise)
{
    struct statx st;
    const int err = Stat(path, true, st);
    if (err) {
        if (raise)
            throw EOSError::CreateWithPath(Error(err, path), path);
        return 0;
    }
    // Folders answer 0, and so does a failure without raise, so 0 alone does not prove an empty
    // file.
    return S_ISDIR(st.stx_mode) ? 0 : static_cast<qint64>(st.stx_size);
}

qint64 IOGetCompressedFileSize(const QString& path, bool fallBack)
{
    struct statx st;
    // This is the space taken on disk, not the length: a file of 100 bytes in 8 blocks gives 4096.
    if (Stat(path, true, st) == 0)
        return static_cast<qint64>(st.stx_blocks) * 512;
    return fallBack ? IOGetFileSize(path) : -1;
}

bool IOFileIsEmpty(const QString& path, bool defaultValue)
{
    struct statx st;
    if (Stat(path, true, st) != 0 || S_ISDIR(st.stx_mode))
        return defaultValue;
    // A sparse file has a length but may hold no data. It counts as empty when no block is
    // allocated, as with a file of 1 MiB that is one single hole.
    if (attributesFrom(st, path) & FILE_ATTRIBUTE_SPARSE_FILE)
        return IOGetCompressedFileSize(path, true) == 0;
    return st.stx_size == 0;
}

bool IOGetFileTime(const QString& path, TKovFileTime& time, int kind)
{
    if (path.isEmpty())
        return false;
    struct statx st;
    if (Stat(path, true, st) != 0)
        return false;
    switch (kind) {
    case ftLastAccess:
        time = TKovFileTime(ToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec));
        return true;
    case ftLastWrite:
        time = TKovFileTime(ToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec));
        return true;
    case ftCreation:
        time = creationTimeOf(st);
        return true;
    default:
        return false;
    }
}

TDateTime IOGetFileModifiedDate(const QString& path)
{
    TKovFileTime t;
    if (!IOGetFileTime(path, t, ftLastWrite))
        return 0;
    return t.ToDateTime();
}

bool IOSetFileTime(const QString& path, const TKovFileTime& time, int kinds, bool raise, bool create)
{
    const QByteArray p = Path(path);
    if (create) {
        const QString parent = ParentOf(path);
        if (!parent.isEmpty())
            IOForceDirectories(parent);
        // O_CREAT without O_TRUNC: a missing file is created empty, an existing one keeps its
        // contents.
        Fd fd(::open(p.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (raise)
                throw EOSError::CreateWithPath(LastError(path), path);
            return false;
        }
    }
    struct timespec ts[2];
    // UTIME_OMIT leaves a time as it is. kinds holds one bit per kind, 1 << kind, so a set with
    // ftLastWrite alone changes ts[1] and nothing else. A creation bit has no effect, as Linux
    // offers no call that sets the birth time.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_nsec = UTIME_OMIT;
    if (kinds & (1 << ftLastAccess))
        ts[0] = FromFileTime(time.Date());
    if (kinds & (1 << ftLastWrite))
        ts[1] = FromFileTime(time.Date());
    if (::utimensat(AT_FDCWD, p.constData(), ts, 0) != 0) {
        if (raise)
            throw EOSError::CreateWithPath(LastError(path), path);
        return false;
    }
    return true;
}

quint64 IOGetFileReferenceNumber(const QString& path, bool raise)
{
    // Roots answer one fixed number instead of their inode. A failure without raise answers a
    // value with all bits set, which callers must not take for an inode.
    if (isDriveOrShareRoot(path))
        return 0x0005000000000005ULL;
    struct statx st;
    const int err = Stat(path, false, st);
    if (err) {
        if (raise)
            throw EOSError::CreateWithPath(Error(err, path), path);
        return 0xFFFFFFFFFFFFFFFFULL;
    }
    return st.stx_ino;
}

int IOGetNumberOfLinks(const QString& path, int defaultValue)
{
    struct statx st;
    if (Stat(path, false, st) != 0)
        return defaultValue;
    return static_cast<int>(st.stx_nlink);
}

QStringList IOGetAlternateDataStreamNames(const QString& path)
{
    int err = 0;
    QStringList out;
    for (const QByteArray& name : listAttributes(Path(path), -1, err)) {
        // "user.note" is listed as "note". Attributes of other namespaces are not streams, and a
        // bare "user." has no name to show.
        if (name.startsWith(StreamPrefix) && name.size() > 5)
            out.append(QString::fromUtf8(name.mid(5)));
    }
    return out;
}

qint64 IOGetAlternateDataStreamsSize(const QString& path)
{
    qint64 total = 0;
    bool has = false;
    IOGetStreamsAndLinks(path, total, has);
    return total;
}

int IOGetStreamsAndLinks(const QString& path, qint64& totalStreamSize, bool& hasStreams)
{
    // hasStreams is reset here but totalStreamSize is only added to, so the caller has to start it
    // at 0, as IOGetAlternateDataStreamsSize does, or can sum over several files. The function
    // returns the link count, or 1 when the path cannot be examined.
    hasStreams = false;
    struct statx st;
    if (Stat(path, false, st) != 0)
        return 1;
    const QByteArray p = Path(path);
    int err = 0;
    for (const QByteArray& name : listAttributes(p, -1, err)) {
        if (!name.startsWith(StreamPrefix))
            continue;
        const ssize_t n = ::lgetxattr(p.constData(), name.constData(), nullptr, 0);
        if (n < 0)
            continue;
        totalStreamSize += n;
        hasStreams = true;
    }
    return static_cast<int>(st.stx_nlink);
}

quint32 IOReadAlternateDataStream(const QString& path, const QString& name, QByteArray& data)
{
    const int err = readAttribute(Path(path), -1, StreamPrefix + name.toUtf8(), data);
    if (err == ENODATA)
        return WinError::FILE_NOT_FOUND;
    return err ? Error(err, path) : 0;
}

quint32 IOWriteAlternateDataStream(const QString& path, const QString& name, const QByteArray& data)
{
    if (name.isEmpty())
        return WinError::INVALID_NAME;
    const QByteArray attr = StreamPrefix + name.toUtf8();
    if (::lsetxattr(Path(path).constData(), attr.constData(), data.constData(), data.size(), 0) != 0)
        return unsupported(errno) ? WinError::NOT_SUPPORTED : LastError(path);
    return 0;
}

// ------------------------------------------------------------------ delete

quint32 IODeleteFile(const QString& path, bool force, bool deleteEmptyFolder, int& folderResult)
{
    folderResult = 0;
    if (path.isEmpty())
        return WinError::PATH_NOT_FOUND;
    const QByteArray p = Path(path);
    // LastError depends on errno and so has to follow the failed call directly; the lambda keeps
    // the two together for every try.
    auto attempt = [&]() -> quint32 { return LongPaths::Unlink(p, 0) == 0 ? 0 : LastError(path); };
    quint32 err = attempt();
    if (err == WinError::FILE_NOT_FOUND || err == WinError::PATH_NOT_FOUND)
        return err;
    // Escalates step by step: first the file's read-only attribute goes, then the folder is taken
    // over. Each step is followed by a new try only if it reported success. What was changed on
    // the folder is not put back.
    if (force && err == WinError::ACCESS_DENIED) {
        if (IOClearReadOnlyAttribute(path))
            err = attempt();
        if (err == WinError::ACCESS_DENIED) {
            // Deleting is a right on the folder that holds the entry.
            const QString parent = ParentOf(path);
            if (IOTakeOwnershipAndGrantFullAccess(parent.isEmpty() ? QStringLiteral(".") : parent))
                err = attempt();
        }
    }
    // The last resort puts the path on the pending list. The caller then gets
    // ERROR_SUCCESS_REBOOT_REQUIRED, which means not deleted yet, and the folder cleanup below is
    // skipped because err is not 0. The list refuses a relative path, which therefore keeps its
    // error.
    if (force && err != 0 && IODeleteFileAtReboot(path))
        err = ERROR_SUCCESS_REBOOT_REQUIRED;
    if (err == 0 && deleteEmptyFolder) {
        const QString parent = ParentOf(path);
        if (!parent.isEmpty())
            folderResult = DeleteEmptyFolder(parent, true);
    }
    return err;
}

quint32 IODeleteFile(const QString& path, bool force)
{
    int ignored = 0;
    return IODeleteFile(path, force, false, ignored);
}

QString IOPendingDeletesFile()
{
    return AppPaths::DataDir() + "/PendingDeletes.lst";
}

bool IODeleteFileAtReboot(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false; // only absolute paths: the list is worked off elsewhere
    // A file that does not exist yet is accepted: temporary names are
    // registered before their files are written.
    QMutexLocker lock(&gPendingLock);
    AppPaths::Ensure(AppPaths::DataDir());
    const QByteArray file = Path(IOPendingDeletesFile());
    Fd fd(::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    // The lock waits for other processes that append to the list or work it off, and it ends when
    // the descriptor is closed.
    if (!fd.valid() || ::flock(fd.fd, LOCK_EX) != 0)
        return false;
    // Percent-encoded raw bytes: any name, one per line.
    const QByteArray line = Path(path).toPercentEncoding("/") + '\n';
    return ::write(fd.fd, line.constData(), line.size()) == line.size();
}

int IOProcessPendingDeletes()
{
    QMutexLocker lock(&gPendingLock);
    const QByteArray file = Path(IOPendingDeletesFile());
    Fd fd(::open(file.constData(), O_RDWR | O_CLOEXEC));
    if (!fd.valid() || ::flock(fd.fd, LOCK_EX) != 0)
        return 0;
    QFile f;
    // DontCloseHandle keeps the descriptor open through f.close(); it still holds the lock and is
    // needed for emptying the list at the end.
    if (!f.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return 0;
    const QByteArray data = f.readAll();
    f.close();
    int deleted = 0;
    for (const QByteArray& line : data.split('\n')) {
        const QByteArray p = QByteArray::fromPercentEncoding(line);
        if (p.isEmpty() || !p.startsWith('/'))
            continue;
        struct stat st;
        // Names can be registered before their files exist, so a missing entry is normal and is
        // not counted.
        if (::lstat(p.constData(), &st) != 0)
            continue;
        // Never follows a link: a link on the list goes, its target stays.
        const int rc = S_ISDIR(st.st_mode) ? ::rmdir(p.constData()) : ::unlink(p.constData());
        if (rc == 0)
            ++deleted;
    }
    // The list is emptied under the same lock it was read under, so an entry that another process
    // wants to add waits and is not lost. Each entry gets one try, as those that could not be
    // removed are not written back.
    if (::ftruncate(fd.fd, 0) != 0)
        return deleted;
    return deleted;
}

bool IODeleteFileOrFolder(const QString& path, bool toRecycleBin, bool force)
{
    if (path.isEmpty())
        return false;
    // For a root the user is asked first, with No as the default answer, and then the entries
    // below it are deleted one by one.
    if (isDriveOrShareRoot(path)) {
        const QString text =
            QStringLiteral("You are trying to delete all content on drive \"%1\"!").arg(path) +
            "\r\n\r\nAre you sure you want to proceed?";
        if (TDialog::Show("Confirm Delete Operation", text, TKovDialogType::dtConfirmation, {dbYes, dbNo},
                          drNo) != drYes)
            return false;
        bool all = true;
        // The call stands in front of "&& all", so each entry is tried even after one has failed.
        for (const QString& entry : IOGetFileList(path, true, false, true))
            all = IODeleteFileOrFolder(entry, toRecycleBin, force) && all;
        return all;
    }
    struct statx st;
    if (Stat(path, false, st) != 0)
        return false;
    bool ok = false;
    if (toRecycleBin) {
        ok = TTrashStore::MoveToTrash(path) == 0;
    } else if (S_ISDIR(st.stx_mode)) {
        ok = IODeleteFolder(path, false) == 0;
    } else {
        ok = IODeleteFile(path, false) == 0;
    }
    // Force acts only on what is still there. With toRecycleBin set, an entry that could not be
    // moved to the trash is deleted for good here.
    if (force && Stat(path, false, st) == 0) {
        if (S_ISDIR(st.stx_mode))
            ok = IODeleteFolder(path, true) == 0;
        else
            ok = IODeleteFile(path, true) == 0;
    }
    return ok;
}

// -------------------------------------------------------------- copy, move

static void checkBothGiven(const QString& a, const QString& b, const char* text)
{
    if (a.isEmpty() || b.isEmpty())
        throw EInvalidPathException(QString::fromLatin1(text));
}

// Copies the data, then the streams, and then sets owner, permissions and times. A failure in the
// first two removes the target. A failure to set the owner or, with keepTimes, the times leaves a
// complete copy and still returns a code, so a result other than 0 does not prove that there is no
// target file.
quint32 IOCopyFile(const QString& fromFile, const QString& toFile, bool failIfExists, bool keepSecurity,
                   bool keepTimes)
{
    checkBothGiven(fromFile, toFile, "The parameters pFromFile and pToFile may not be empty.");
    Fd src(::open(Path(fromFile).constData(), O_RDONLY | O_CLOEXEC));
    if (!src.valid())
        return LastError(fromFile);
    struct statx st;
    if (::statx(src.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &st) != 0)
        return LastError(fromFile);
    if (S_ISDIR(st.stx_mode))
        return WinError::ACCESS_DENIED;
    // Copying a file onto itself would empty it before reading it.
    struct statx dst0;
    // Device and inode are compared instead of names, so another hard link or a symbolic link to
    // the source is recognised too.
    const bool existed = Stat(toFile, true, dst0) == 0;
    if (existed && dst0.stx_ino == st.stx_ino && dst0.stx_dev_major == st.stx_dev_major &&
        dst0.stx_dev_minor == st.stx_dev_minor)
        return failIfExists ? WinError::FILE_EXISTS : WinError::SHARING_VIOLATION;

    // O_EXCL makes the check for an existing file and its creation one step. The mode given at
    // creation is reduced by the umask; the fchmod below sets the full one.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    Fd dst(::open(Path(toFile).constData(), flags, st.stx_mode & 0777));
    if (!dst.valid())
        return errno == EEXIST ? WinError::FILE_EXISTS : LastError(toFile);
    int err = copyData(src.fd, dst.fd);
    if (!err)
        err = copyStreams(src.fd, dst.fd);
    if (err) {
        ::unlink(Path(toFile).constData());
        return Error(err, toFile);
    }
    quint32 result = 0;
    if (keepSecurity) {
        if (::fchown(dst.fd, st.stx_uid, st.stx_gid) != 0)
            result = LastError(toFile);
        QByteArray acl;
        if (readAttribute(QByteArray(), src.fd, AclAttribute, acl) == 0)
            ::fsetxattr(dst.fd, AclAttribute, acl.constData(), acl.size(), 0);
    }
    // The permissions travel with the file, as its attributes do (set after a
    // change of owner, which clears set-id bits).
    ::fchmod(dst.fd, st.stx_mode & 07777);
    struct timespec ts[2];
    // The write time is always carried over, the access time only with keepTimes. This has to come
    // after the last write to the target, which would set a new write time.
    ts[0].tv_nsec = UTIME_OMIT;
    if (keepTimes) {
        ts[0].tv_sec = st.stx_atime.tv_sec;
        ts[0].tv_nsec = st.stx_atime.tv_nsec;
    }
    ts[1].tv_sec = st.stx_mtime.tv_sec;
    ts[1].tv_nsec = st.stx_mtime.tv_nsec;
    if (::futimens(dst.fd, ts) != 0 && keepTimes && !result)
        result = LastError(toFile);
    return result;
}

namespace {

// A rename reports ENOENT both for a missing source and for a missing destination folder. Looking
// at the source tells the two apart.
quint32 renameError(int err, const QString& from, const QString& to)
{
    if (err == EEXIST || err == ENOTEMPTY)
        return WinError::ALREADY_EXISTS;
    if (err == ENOENT) {
        struct statx st;
        if (Stat(from, false, st) != 0)
            return Error(err, from);
        return WinError::PATH_NOT_FOUND; // the destination's folder is missing
    }
    return Error(err, to);
}

// Across file systems: a link is moved as a link, a file by copying it with
// owner, permissions, streams and times and removing the original.
quint32 moveAcrossDevices(const QString& from, const QString& to, bool replace)
{
    struct statx st;
    int e = Stat(from, false, st);
    if (e)
        return Error(e, from);
    // Folder trees are not copied here; the caller learns from NOT_SAME_DEVICE that a plain rename
    // was impossible.
    if (S_ISDIR(st.stx_mode))
        return WinError::NOT_SAME_DEVICE;
    struct statx existing;
    if (!replace && Stat(to, false, existing) == 0)
        return WinError::ALREADY_EXISTS;
    if (S_ISLNK(st.stx_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Path(from).constData(), target.data(), target.size());
        if (n < 0)
            return LastError(from);
        target.truncate(n);
        // symlink does not overwrite anything, so the old entry has to go first.
        if (replace)
            ::unlink(Path(to).constData());
        if (::symlink(target.constData(), Path(to).constData()) != 0)
            return LastError(to);
        ::lchown(Path(to).constData(), st.stx_uid, st.stx_gid);
    } else {
        const quint32 err = IOCopyFile(from, to, !replace, true, true);
        if (err)
            return err;
    }
    if (::unlink(Path(from).constData()) != 0) {
        const quint32 err = LastError(from);
        ::unlink(Path(to).constData()); // the original stays; no second copy left behind
        return err;
    }
    return 0;
}

quint32 doMove(const QString& from, const QString& to, quint32 flags)
{
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    // Flags of 0 allow copying across file systems just as MOVEFILE_COPY_ALLOWED does. With
    // MOVEFILE_REPLACE_EXISTING alone, EXDEV is handed back as an error.
    const bool copyAllowed = flags == 0 || (flags & MOVEFILE_COPY_ALLOWED);
    const QByteArray f = Path(from), t = Path(to);
    int rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !replace) {
        // File systems without the no-replace flag.
        struct stat st;
        if (::lstat(t.constData(), &st) == 0) {
            // Set by hand so that the tests below see EEXIST and renameError answers
            // ALREADY_EXISTS; the successful lstat has left the old EINVAL standing.
            errno = EEXIST;
        } else {
            rc = ::rename(f.constData(), t.constData());
        }
    }
    if (rc == 0)
        return 0;
    if (errno == EXDEV && copyAllowed)
        return moveAcrossDevices(from, to, replace);
    return renameError(errno, from, to);
}

// Owner and access control list of a file, read before a move and set again after it. hasAcl
// separates a file without a list from one whose list could be read.
struct SavedSecurity {
    uid_t uid = 0;
    gid_t gid = 0;
    QByteArray acl;
    bool hasAcl = false;
};

[[noreturn]] void raiseWithSuffix(quint32 code, const char* suffix)
{
    throw EOSError(SysErrorMessage(code) + QLatin1String(suffix), code);
}

// A note beside the moved file, under a name that is not taken yet: an
// existing file of the user's is never written to.
void writeMoveNote(const QString& from, const QString& to)
{
    const QString line = QStringLiteral("The file \"%1\" has been moved by %2 to \"%3\" (date: %4).")
                             .arg(fileNameOf(from), QCoreApplication::applicationName(), to,
                                  TDateUtils::DateTimeToString(Now(), true)) +
                         "\r\n";
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? from + ".txt" : from + "." + QString::number(n) + ".txt";
        // O_EXCL claims a free name, and EEXIST leads to the next one: for "a.doc" first
        // "a.doc.txt", then "a.doc.2.txt", up to number 999. After any other error no note is
        // written and none is reported.
        Fd fd(::open(Path(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid()) {
            ::close(fd.fd);
            // Marks the descriptor as given up, so that its owner does not close the same number
            // again when it may already belong to another file.
            fd.fd = -1;
            IOWriteTextToFileUTF8(name, line, true);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

} // namespace

// Moves the file, then optionally leaves a link under the old name and restores owner and access
// control list. The security data is read first, while the old path still exists, and the link has
// to wait until the old name is free. An exception from the last part, with "while modify" in its
// text, does not undo the move: the file is at its new place by then.
void IOMoveFile(const QString& fromFile, const QString& toFile, quint32 moveFlags, bool force,
                bool createDestinationFolder, int& folderResult, bool deleteEmptySourceFolder,
                TLinkType linkType, bool keepSecurity, bool keepCreationTime)
{
    checkBothGiven(fromFile, toFile, "The parameters aFileName and NewFileName may not be empty.");
    folderResult = 0;
    SavedSecurity saved;
    if (keepSecurity) {
        const QByteArray p = Path(fromFile);
        int err = readAttribute(p, -1, AclAttribute, saved.acl);
        // ENODATA means that the file has no list beyond its mode bits, and an unsupported call
        // that the file system keeps none. Neither stops the move.
        if (err && err != ENODATA && !unsupported(err))
            raiseWithSuffix(Error(err, fromFile), " (while query access control list of the file)");
        saved.hasAcl = err == 0;
        struct statx st;
        err = Stat(fromFile, false, st);
        if (err)
            raiseWithSuffix(Error(err, fromFile), " (while query file owner)");
        saved.uid = st.stx_uid;
        saved.gid = st.stx_gid;
    }
    if (createDestinationFolder) {
        const QString parent = ParentOf(toFile);
        if (!parent.isEmpty())
            IOForceDirectories(parent);
    }
    quint32 err = doMove(fromFile, toFile, moveFlags);
    if (err == WinError::SHARING_VIOLATION && (moveFlags & MOVEFILE_REPLACE_EXISTING) &&
        IOIsReparsePoint(toFile) && IODeleteFile(toFile) == 0)
        err = doMove(fromFile, toFile, moveFlags);
    if (force && err == WinError::ACCESS_DENIED) {
        const QString parent = ParentOf(toFile);
        if (IOTakeOwnershipAndGrantFullAccess(parent.isEmpty() ? QStringLiteral(".") : parent))
            err = doMove(fromFile, toFile, moveFlags);
    }
    if (err)
        throw EOSError::CreateForCode(err);

    // The source folder is considered for deletion only when no link is wanted, since a link or a
    // note left behind would keep it from being empty.
    if (linkType == ltNone) {
        if (deleteEmptySourceFolder) {
            const QString parent = ParentOf(fromFile);
            if (!parent.isEmpty())
                folderResult = DeleteEmptyFolder(parent, true);
        }
    } else if (IOCreateLink(fromFile, toFile, linkType, keepCreationTime) != 0) {
        // No link could be made, for example a hard link after a move to another file system. The
        // note tells where the file went, and the move still counts as done.
        writeMoveNote(fromFile, toFile);
    }

    if (keepSecurity) {
        const QByteArray p = Path(toFile);
        if (::lchown(p.constData(), saved.uid, saved.gid) != 0)
            raiseWithSuffix(LastError(toFile), " (while modify file owner)");
        if (saved.hasAcl &&
            ::lsetxattr(p.constData(), AclAttribute, saved.acl.constData(), saved.acl.size(), 0) != 0 &&
            !unsupported(errno))
            raiseWithSuffix(LastError(toFile), " (while modify access control list of the file)");
    }
}

void IOMoveFile(const QString& fromFile, const QString& toFile, quint32 moveFlags)
{
    int ignored = 0;
    IOMoveFile(fromFile, toFile, moveFlags, false, false, ignored);
}

quint32 IOTryRenameFile(const QString& fromFile, const QString& toFile)
{
    try {
        int ignored = 0;
        // Flags of 0 mean that an existing target is not replaced and that copying across file
        // systems is allowed. The destination folder is created if needed.
        IOMoveFile(fromFile, toFile, 0, false, true, ignored);
        return 0;
    } catch (const EOSError& e) {
        return e.ErrorCode();
    }
}

void IORenameFile(const QString& fromFile, const QString& toFile)
{
    IOTryRenameFile(fromFile, toFile);
}

// ------------------------------------------------------------------- links

quint32 IOCreateHardLink(const QString& link, const QString& target)
{
    if (link.isEmpty() || target.isEmpty())
        return WinError::PATH_NOT_FOUND;
    if (::link(Path(target).constData(), Path(link).constData()) != 0)
        return errno == EEXIST ? WinError::ALREADY_EXISTS : LastError(errno == ENOENT ? target : link);
    return 0;
}

quint32 IOCreateSymbolicLink(const QString& link, const QString& target, quint32 /*flags*/)
{
    if (link.isEmpty() || target.isEmpty())
        return WinError::PATH_NOT_FOUND;
    // The target is not looked at: a missing one gives a dangling link and still 0.
    if (::symlink(Path(target).constData(), Path(link).constData()) != 0)
        return errno == EEXIST ? WinError::ALREADY_EXISTS : LastError(link);
    return 0;
}

qint32 IOCreateShortcut(const QString& linkPath, const QString& target, const QString& /*arguments*/,
                        const QString& /*iconLocation*/, const QString& /*description*/, int /*showCommand*/)
{
    const QString folder = ParentOf(linkPath);
    if (!folder.isEmpty())
        IOForceDirectories(folder);
    const quint32 err = IOCreateSymbolicLink(linkPath, target);
    if (err == 0)
        return 0;
    errno = 0;
    // Packs the code in the Windows HRESULT form: 5 becomes 0x80070005, which is negative as a
    // qint32. IOCreateLink tests the sign and takes the low 16 bits out again.
    return static_cast<qint32>(0x80070000u | (err & 0xFFFF));
}

quint32 IOCreateLink(const QString& link, const QString& target, TLinkType linkType, bool copyTimes)
{
    quint32 err = 0;
    switch (linkType) {
    case ltHardLink:
        err = IOCreateHardLink(link, target);
        break;
    case ltSymbolicLink:
        err = IOCreateSymbolicLink(link, target);
        break;
    case ltShortCut: {
        const qint32 hr = IOCreateShortcut(link, target);
        err = hr < 0 ? static_cast<quint32>(hr) & 0xFFFF : 0;
        break;
    }
    // Tries one way after the other and returns the error of the last. The third also makes a
    // symbolic link, but IOCreateShortcut creates a missing folder first, so it can succeed where
    // the second failed.
    case ltAuto:
        err = IOCreateHardLink(link, target);
        if (err)
            err = IOCreateSymbolicLink(link, target);
        if (err) {
            const qint32 hr = IOCreateShortcut(link, target);
            err = hr < 0 ? static_cast<quint32>(hr) & 0xFFFF : 0;
        }
        break;
    default:
        throw EUnknownEnumException(QStringLiteral("TLinkType"), static_cast<qint64>(linkType));
    }
    if (err == 0 && copyTimes) {
        struct statx st;
        if (Stat(target, true, st) == 0) {
            struct timespec ts[2];
            // Only the write time is taken over. It is set on the link itself, as
            // AT_SYMLINK_NOFOLLOW keeps the call away from the target.
            ts[0].tv_nsec = UTIME_OMIT;
            ts[1].tv_sec = st.stx_mtime.tv_sec;
            ts[1].tv_nsec = st.stx_mtime.tv_nsec;
            ::utimensat(AT_FDCWD, Path(link).constData(), ts, AT_SYMLINK_NOFOLLOW);
        }
    }
    return err;
}

namespace {

// An absolute target of a link that lies in a snapshot, moved from the
// snapshot's source into the snapshot: the source's root folder replaced by
// the snapshot's. Targets elsewhere stay as they are.
QString mapIntoSnapshot(const QString& link, const QString& target)
{
    // With a snapshot at "/snap/1" of the source "/data", the target "/data/a/b" has the rest
    // "a/b" and becomes "/snap/1/a/b". A path without a root, or one root for both, leaves the
    // target unchanged.
    const QString snapshot = BtrfsSubvolumes::RootOf(link);
    QString rest;
    const QString source = BtrfsSubvolumes::RootOf(target, &rest);
    if (snapshot.isEmpty() || source.isEmpty() || source == snapshot)
        return target;
    try {
        if (TCustomShadowCopyProvider::ContainsShadowCopy(snapshot, source))
            return rest.isEmpty() ? snapshot : (snapshot.endsWith(u'/') ? snapshot : snapshot + u'/') + rest;
    } catch (const EShadowCopyException& e) {
        TCommonMessageManager::WriteDebug(
            QStringLiteral("The target of the link \"%s\" in a snapshot is left as it is: %s"), {link, e.Message()});
    }
    return target;
}

} // namespace

bool IOGetLinkTarget(const QString& path, bool /*allowShortcut*/, QString& target)
{
    target.clear();
    const QString p = withoutTrailingDelimiter(path);
    struct statx st;
    if (Stat(p, false, st) != 0 || !S_ISLNK(st.stx_mode))
        return false;
    QByteArray buf(PATH_MAX, '\0');
    const ssize_t n = ::readlink(Path(p).constData(), buf.data(), buf.size());
    if (n <= 0)
        return false;
    buf.truncate(n);
    target = FileNames::Decode(buf);
    // A relative target counts from the folder of the link: "../c" read from "/a/b/link" gives
    // "/a/b/../c", with the dots left unresolved. An absolute target read from inside a snapshot
    // would name the live source, so it is mapped instead.
    if (!target.startsWith(u'/')) {
        const QString parent = ParentOf(p);
        target =
            (parent.isEmpty() ? QStringLiteral(".") : parent) + (parent.endsWith(u'/') ? "" : "/") + target;
    } else if (TPath::IsShadowCopy(p)) {
        target = mapIntoSnapshot(p, target);
    }
    return true;
}

// ------------------------------------------------------ compression, owners

quint32 IOSetCompression(const QString& path, bool decompress)
{
    Fd fd(openForFlags(path));
    if (!fd.valid())
        return LastError(path);
    int flags = 0;
    if (!getInodeFlags(fd.fd, flags))
        return WinError::INVALID_FUNCTION; // no compression on this file system
    const int wanted = decompress ? (flags & ~FS_COMPR_FL) : (flags | FS_COMPR_FL);
    if (wanted == flags)
        return 0;
    if (::ioctl(fd.fd, FS_IOC_SETFLAGS, &wanted) != 0)
        return (errno == ENOTTY || unsupported(errno) || errno == EINVAL) ? WinError::INVALID_FUNCTION
                                                                          : LastError(path);
    return 0;
}

quint32 IOChangeCompression(const QString& path, bool decompress, quint32& attributes)
{
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    // An immutable file refuses a change of its flags, so the read-only state is lifted before and
    // asked for again afterwards, whatever the outcome. The caller's attributes are updated only
    // on success.
    if (readOnly)
        IOClearReadOnlyAttribute(path);
    const quint32 err = IOSetCompression(path, decompress);
    if (readOnly)
        IOSetFileAttribute(path, FILE_ATTRIBUTE_READONLY);
    if (err == 0) {
        if (decompress)
            attributes &= ~FILE_ATTRIBUTE_COMPRESSED;
        else
            attributes |= FILE_ATTRIBUTE_COMPRESSED;
    }
    return err;
}

quint32 IOTryGetFileOwner(const QString& path, QString& owner)
{
    owner.clear();
    struct statx st;
    const int err = Stat(path, false, st);
    if (err)
        return Error(err, path);
    owner = userName(st.stx_uid);
    return 0;
}

QString IOGetFileOwner(const QString& path)
{
    QString owner;
    const quint32 err = IOTryGetFileOwner(path, owner);
    // On failure the error text takes the place of the owner, so the result suits display but not
    // comparison.
    if (err && owner.isEmpty())
        return SysErrorMessage(err);
    return owner;
}

void IOSetFileOwner(const QString& path, const QString& accountName)
{
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    const QByteArray name = accountName.toLocal8Bit();
    if (getpwnam_r(name.constData(), &pw, buf.data(), buf.size(), &result) != 0 || !result)
        throw EOSError::CreateForCode(WinError::NONE_MAPPED);
    if (::lchown(Path(path).constData(), result->pw_uid, static_cast<gid_t>(-1)) != 0)
        throw EOSError::CreateWithPath(LastError(path), path);
}

bool IOTakeOwnershipAndGrantFullAccess(const QString& path)
{
    struct statx st;
    if (Stat(path, false, st) != 0)
        return false;
    const QByteArray p = Path(path);
    if (st.stx_uid != geteuid() && ::lchown(p.constData(), geteuid(), static_cast<gid_t>(-1)) != 0)
        return false;
    // A link has no permissions of its own, and chmod would change those of its target.
    if (S_ISLNK(st.stx_mode))
        return true;
    clearProtectionFlags(path);
    // The owner's rights are added to the existing ones: a folder with 0555 gets 0755, a file with
    // 0444 gets 0644.
    const mode_t full = S_ISDIR(st.stx_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    return ::chmod(p.constData(), (st.stx_mode & 07777) | full) == 0;
}

// -------------------------------------------------------- backups and text

QString IOBackupFileName(const QString& file, int number)
{
    const QString name = fileNameOf(file);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The number goes in front of the extension. For "a/report.txt" the name has 10 characters
    // with the dot at 6, so cut is 12 - 4 = 8 and number 0 gives "a/report.bak0.txt". A dot at the
    // start is no extension: ".profile" becomes ".profile.bak0".
    const qsizetype cut = dot > 0 ? file.size() - (name.size() - dot) : file.size();
    return file.left(cut) + ".bak" + QString::number(number) + file.mid(cut);
}

quint32 IORotateBackupFiles(const QString& file, int count)
{
    if (!IOFileExists(file))
        return WinError::FILE_NOT_FOUND;
    count = qMax(count, 1);
    // Numbers run from 0, the newest, to count - 1, the oldest, which makes room here. A count
    // below 1 is treated as 1.
    IODeleteFile(IOBackupFileName(file, count - 1), true);
    if (count > 1) {
        int n = count;
        // Looks for the first free number, so that only the backups below it move. With count 4
        // and backups 0 and 1 present, n becomes 2: 1 is renamed to 2 and then 0 to 1. Going down
        // from the highest keeps a backup from overwriting the next one.
        for (int i = 1; i < count; ++i) {
            struct statx st;
            if (Stat(IOBackupFileName(file, i), false, st) != 0) {
                n = i;
                break;
            }
        }
        for (int i = n - 1; i >= 0; --i)
            ::rename(Path(IOBackupFileName(file, i)).constData(),
                     Path(IOBackupFileName(file, i + 1)).constData());
    }
    return IOCopyFile(file, IOBackupFileName(file, 0), true);
}

namespace {

// The encoding named by a byte order mark, and the mark's length.
std::optional<QStringConverter::Encoding> encodingFromBom(const QByteArray& head, int& bomLength)
{
    const auto starts = [&](std::initializer_list<unsigned char> bytes) {
        if (head.size() < static_cast<qsizetype>(bytes.size()))
            return false;
        int i = 0;
        for (unsigned char b : bytes)
            if (static_cast<unsigned char>(head[i++]) != b)
                return false;
        return true;
    };
    bomLength = 0;
    if (starts({0xEF, 0xBB, 0xBF}))
        return bomLength = 3, QStringConverter::Utf8;
    // The four-byte marks are tested before the two-byte ones, because FF FE 00 00 also starts
    // with FF FE and would be taken for UTF-16 LE.
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return bomLength = 4, QStringConverter::Utf32LE;
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return bomLength = 4, QStringConverter::Utf32BE;
    if (starts({0xFF, 0xFE}))
        return bomLength = 2, QStringConverter::Utf16LE;
    if (starts({0xFE, 0xFF}))
        return bomLength = 2, QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

quint32 IOWriteTextToFile(const QString& path, const QString& text, bool append, TTextEncoding encoding)
{
    // Appending nothing does not even create the file. Without append, an empty text still creates
    // or empties it.
    if (append && text.isEmpty())
        return 0;
    const QString parent = ParentOf(path);
    if (!parent.isEmpty() && !IODirectoryExists(parent) && !IOForceDirectories(parent))
        return WinError::PATH_NOT_FOUND;
    const QByteArray p = Path(path);
    struct stat st;
    const bool exists = ::stat(p.constData(), &st) == 0;
    // Appending needs read access too, for the look at the byte order mark. The lseek below puts
    // the offset at the end, and pread does not move it.
    Fd fd(append && exists ? ::open(p.constData(), O_RDWR | O_CLOEXEC)
                           : ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid())
        return LastError(path);
    const off_t size = ::lseek(fd.fd, 0, SEEK_END);
    // Without a given encoding the file's own mark decides, so that the new text matches the old.
    // A file without a mark gets the system's encoding. A given encoding is used as it is, without
    // a look at the file.
    if (append && !encoding && size > 0) {
        QByteArray head(4, '\0');
        const ssize_t n = ::pread(fd.fd, head.data(), 4, 0);
        head.truncate(n > 0 ? n : 0);
        int bom = 0;
        encoding = encodingFromBom(head, bom);
    }
    QByteArray bytes;
    if (encoding) {
        // The mark is written only into an empty file; in the middle of one it would be read as a
        // character.
        QStringEncoder enc(*encoding,
                           size == 0 ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        bytes = enc.encode(text);
    } else {
        QStringEncoder enc(QStringConverter::System);
        bytes = enc.encode(text);
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return LastError(path);
        }
        done += w;
    }
    return 0;
}

quint32 IOWriteTextToFileUTF8(const QString& path, const QString& text, bool append)
{
    return IOWriteTextToFile(path, text, append, QStringConverter::Utf8);
}

void IOReadTextFile(const QString& path, TTextEncoding encoding, bool keepLastAccess, QString& text,
                    int linesToSkip, int linesToKeep)
{
    QString name = path;
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    struct statx before;
    // The times are taken before the file is opened, because reading may already change the access
    // time.
    const bool haveTimes = keepLastAccess && Stat(name, true, before) == 0;
    Fd fd(::open(Path(name).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw EOSError::CreateWithPath(LastError(name), name);
    QFile f;
    if (!f.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EOSError::CreateWithPath(WinError::CANTREAD, name);
    const QByteArray data = f.readAll();
    f.close();
    int bom = 0;
    const auto fromBom = encodingFromBom(data.left(4), bom);
    // A mark in the file overrides the encoding the caller gave; that one applies only to files
    // without a mark.
    if (fromBom)
        encoding = fromBom;
    QStringDecoder dec(encoding ? *encoding : QStringConverter::System);
    const QString all = dec.decode(data.mid(bom));
    // "\r\n" stands first in the pattern, so that it counts as one break and not as two.
    // "a\r\nb\n" splits into "a", "b" and an empty piece, which is dropped below.
    QStringList lines = all.split(QRegularExpression("\r\n|\n|\r"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line
    // Skipping is limited to the range from 0 to the number of lines, and a negative linesToKeep
    // keeps the whole rest. From "a\nb\nc", one line skipped and one kept leaves "b".
    lines = lines.mid(qMin<qsizetype>(qMax(linesToSkip, 0), lines.size()));
    if (linesToKeep >= 0 && lines.size() > linesToKeep)
        lines = lines.mid(0, linesToKeep);
    text = lines.join("\r\n");
    if (haveTimes) {
        // Puts back the access time alone; the write time is omitted and stays as it is now. The
        // text is already set when a failure here raises.
        struct timespec ts[2];
        ts[0].tv_sec = before.stx_atime.tv_sec;
        ts[0].tv_nsec = before.stx_atime.tv_nsec;
        ts[1].tv_nsec = UTIME_OMIT;
        if (::utimensat(AT_FDCWD, Path(name).constData(), ts, 0) != 0)
            throw EOSError::CreateWithPath(LastError(name), name);
    }
}

void IOReadTextFile(const QString& path, bool keepLastAccess, QString& text, int linesToSkip, int linesToKeep)
{
    IOReadTextFile(path, std::nullopt, keepLastAccess, text, linesToSkip, linesToKeep);
}
