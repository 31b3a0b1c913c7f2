/*
 * Reads a folder in batches with getdents64 and turns each name into an entry by a statx relative
 * to the open descriptor, so the folder's path is not resolved again per file. Open has to succeed
 * before Next delivers anything; when Next returns false, FLastErrorCode tells a failed read from
 * the plain end. ReadObject gathers the same facts for a single path, and extended attributes are
 * queried separately. System errors leave here as Windows error numbers.
 */
#include "FolderReader.h"

#include "LongPaths.h"
#include "SysErrors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

constexpr long BufferSize = 64 * 1024;
constexpr quint64 UnixEpochAsFileTime = 116444736000000000ULL;
constexpr unsigned StatxMask = STATX_BASIC_STATS | STATX_BTIME;
// A link is described itself, not its target, and looking at an entry does not trigger an
// automount.
constexpr int StatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// The record layout the kernel writes into the buffer. Records vary in length, so the next one is
// found through d_reclen, not through sizeof.
struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

quint64 FileTimeOf(const struct statx_timestamp& ts)
{
    return TFolderEntry::FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

void FillFromStatx(const struct statx& sx, TFolderEntry& entry)
{
    entry.Mode = sx.stx_mode;
    entry.Size = static_cast<qint64>(sx.stx_size);
    // statx counts blocks in units of 512 bytes, whatever the block size of the file system.
    entry.Allocated = static_cast<qint64>(sx.stx_blocks) * 512;
    entry.Inode = sx.stx_ino;
    // Major number in the upper half, minor in the lower: 8:1 becomes 0x800000001. ReadIdentity
    // packs the same way, so the values can be compared.
    entry.Device = (static_cast<quint64>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    entry.HardLinks = sx.stx_nlink;
    entry.Uid = sx.stx_uid;
    entry.Gid = sx.stx_gid;
    entry.AccessTime = FileTimeOf(sx.stx_atime);
    entry.WriteTime = FileTimeOf(sx.stx_mtime);
    entry.ChangeTime = FileTimeOf(sx.stx_ctime);
    // Not every file system records a birth time; 0 stands for unknown.
    entry.CreationTime = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime) : 0;
    entry.IsMountRoot =
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);

    quint32 attributes = 0;
    const mode_t type = sx.stx_mode & S_IFMT;
    if (type == S_IFDIR)
        attributes |= FileAttr::Directory;
    // Only the owner's write bit counts, not whether this process could write. Links are left out
    // because their own mode bits do not control access.
    if (!(sx.stx_mode & S_IWUSR) && type != S_IFLNK)
        attributes |= FileAttr::ReadOnly;
    if (type == S_IFLNK || (entry.IsMountRoot && type == S_IFDIR))
        attributes |= FileAttr::ReparsePoint;
    // An attribute bit has meaning only where the file system declares support for it in the mask,
    // hence both are tested.
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_COMPRESSED)
        attributes |= FileAttr::Compressed;
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED)
        attributes |= FileAttr::Encrypted;
    // A file of 1 MiB with 8 blocks holds 4096 bytes on disk and is marked sparse.
    if (type == S_IFREG && entry.Allocated < entry.Size)
        attributes |= FileAttr::Sparse;
    // Assigned, not merged, because Next may be handed an entry still holding the previous
    // object's bits. The directory bit of links and the hidden bit must therefore be added after
    // this call.
    entry.Attributes = attributes;
}

void FinishName(TFolderEntry& entry)
{
    if (entry.RawName.startsWith('.'))
        entry.Attributes |= FileAttr::Hidden;
}

// Sums the value lengths of the user.* names in a list from listxattr.
qint64 SumUserValues(const char* list, ssize_t length, const std::function<ssize_t(const char*)>& valueSize,
                     bool& any)
{
    qint64 total = 0;
    any = false;
    // Names follow each other, each closed by a zero byte: "user.a" has length 6, so the next name
    // starts 7 bytes on. strnlen keeps the scan inside the list.
    for (ssize_t pos = 0; pos < length;) {
        const char* name = list + pos;
        const size_t len = strnlen(name, static_cast<size_t>(length - pos));
        if (strncmp(name, "user.", 5) == 0) {
            any = true;
            // A negative result, as when the attribute was removed meanwhile, adds no bytes, yet
            // the name still counts as found.
            const ssize_t size = valueSize(name);
            if (size > 0)
                total += size;
        }
        pos += static_cast<ssize_t>(len) + 1;
    }
    return total;
}

bool QueryUserAttributesOfPath(const QByteArray& path, qint64& size)
{
    size = 0;
    QByteArray list(1024, Qt::Uninitialized);
    ssize_t length;
    for (;;) {
        length = llistxattr(path.constData(), list.data(), static_cast<size_t>(list.size()));
        if (length >= 0)
            break;
        if (errno != ERANGE)
            return false;
        const ssize_t needed = llistxattr(path.constData(), nullptr, 0);
        if (needed < 0)
            return false;
        // The list may grow between asking for its length and reading it. The 64 spare bytes
        // absorb small growth, and the loop asks again if they do not suffice.
        list.resize(static_cast<qsizetype>(needed) + 64);
    }
    bool any = false;
    size = SumUserValues(
        list.constData(), length,
        [&](const char* name) { return lgetxattr(path.constData(), name, nullptr, 0); }, any);
    return any;
}

// listxattrat(2): -1 not tried yet, 0 missing, 1 present.
constexpr long SysListxattrat = 465;
// Shared by the whole process. Relaxed access is enough since no other data depends on it; at
// worst several threads probe the call at once.
std::atomic<int> listxattratState{-1};

} // namespace

bool TFolderEntry::IsSymLink() const
{
    return (Mode & S_IFMT) == S_IFLNK;
}

bool TFolderEntry::IsRegular() const
{
    return (Mode & S_IFMT) == S_IFREG;
}

quint64 TFolderEntry::FileTimeFromUnix(qint64 seconds, quint32 nanoseconds)
{
    // Ticks are 100 ns: one second after the Unix epoch gives 10000000 ticks plus the epoch
    // offset. Moments at or before the start of the file time scale come out as 0.
    const qint64 ticks = seconds * 10000000LL + nanoseconds / 100;
    const qint64 value = ticks + static_cast<qint64>(UnixEpochAsFileTime);
    return value > 0 ? static_cast<quint64>(value) : 0;
}

TFolderReader::TFolderReader(const QByteArray& folderPath) : FPath(folderPath) {}

TFolderReader::TFolderReader(const QByteArray& folderPath, THandle parent, const QByteArray& name)
    : FPath(folderPath), FParent(std::move(parent)), FName(name)
{
}

TFolderReader::~TFolderReader()
{
    Close();
}

quint32 TFolderReader::Open()
{
    Close();
    FLastErrorCode = 0;
    FEnd = false;
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    // A child opens its bare name against the parent's descriptor, which FParent keeps alive for
    // it, so the depth of the walk does not lengthen the lookup.
    const int fd =
        FParent ? ::openat(FParent->fd, FName.constData(), flags) : LongPaths::OpenAt(AT_FDCWD, FPath, flags);
    if (fd < 0) {
        const int err = errno;
        // A missing folder is reported as a missing path, not as a missing file.
        FLastErrorCode = err == ENOENT ? WinError::PATH_NOT_FOUND : WinErrorFromErrno(err);
        return FLastErrorCode;
    }
    FHandle = std::make_shared<const TOwnedFd>(fd);
    FIdentityRead = false;
    // The buffer outlives Close and is used again by the next Open.
    if (!FBuffer)
        FBuffer.reset(new char[BufferSize]);
    FBufferLength = FBufferPos = 0;
    return 0;
}

void TFolderReader::ReadIdentity()
{
    if (FIdentityRead || !FHandle)
        return;
    struct statx sx;
    // The empty name with AT_EMPTY_PATH asks about the open descriptor itself, so a rename of the
    // folder does not matter. The result is cached; after a failure the next request tries again.
    if (statx(FHandle->fd, "", AT_EMPTY_PATH, STATX_INO, &sx) == 0) {
        FDevice = (static_cast<quint64>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
        FInode = sx.stx_ino;
        FIdentityRead = true;
    }
}

quint64 TFolderReader::FolderDevice()
{
    ReadIdentity();
    return FDevice;
}

quint64 TFolderReader::FolderInode()
{
    ReadIdentity();
    return FInode;
}

void TFolderReader::Close()
{
    FHandle.reset();
    FBufferLength = FBufferPos = 0;
}

bool TFolderReader::Fill()
{
    // Once the end or an error is reached, no further read is made until Open clears the flag.
    if (FEnd)
        return false;
    const long n = syscall(SYS_getdents64, FHandle->fd, FBuffer.get(), BufferSize);
    if (n <= 0) {
        if (n < 0)
            FLastErrorCode = WinErrorFromErrno(errno);
        FEnd = true;
        return false;
    }
    FBufferLength = n;
    FBufferPos = 0;
    return true;
}

bool TFolderReader::Next(TFolderEntry& entry)
{
    if (!FHandle)
        return false;
    for (;;) {
        if (FBufferPos >= FBufferLength && !Fill())
            return false;
        const auto* d = reinterpret_cast<const linux_dirent64*>(FBuffer.get() + FBufferPos);
        // Advanced before the skips below, which would otherwise meet the same record forever. The
        // record stays valid, as the buffer is refilled only at the top of the loop.
        FBufferPos += d->d_reclen;
        if (IsDotOrDotDot(d->d_name))
            continue;
        const quint32 error = ReadEntry(FHandle->fd, d->d_name, entry);
        if (error == WinError::FILE_NOT_FOUND)
            continue; // deleted after the listing was read
        if (error != 0) {
            // The folder can be listed but not searched: report the name with
            // the kind the listing gave and no sizes.
            entry = TFolderEntry();
            entry.ErrorCode = error;
            if (d->d_type == DT_DIR) {
                entry.Mode = S_IFDIR;
                entry.Attributes = FileAttr::Directory;
            } else if (d->d_type == DT_LNK) {
                entry.Mode = S_IFLNK;
                entry.Attributes = FileAttr::ReparsePoint;
            } else {
                // Devices, sockets and names whose kind the listing leaves unknown are also given
                // as regular files here.
                entry.Mode = S_IFREG;
            }
            entry.Inode = d->d_ino;
        }
        // The name is copied because the next Fill overwrites the buffer. It is set last, after
        // the error branch has cleared the entry.
        entry.RawName = QByteArray(d->d_name);
        FinishName(entry);
        return true;
    }
}

quint32 TFolderReader::ReadEntry(int dirFd, const char* name, TFolderEntry& entry)
{
    struct statx sx;
    // On failure the entry is left untouched; Next relies on the returned error to clear it.
    if (statx(dirFd, name, StatxFlags, StatxMask, &sx) != 0)
        return WinErrorFromErrno(errno);
    entry.ErrorCode = 0;
    FillFromStatx(sx, entry);
    if ((sx.stx_mode & S_IFMT) == S_IFLNK) {
        // A link to a folder is a folder object that carries the link bit.
        struct stat target;
        // Flags of 0 follow the link. A dangling one fails here and remains a link without the
        // directory bit; the sizes stay those of the link.
        if (fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            entry.Attributes |= FileAttr::Directory;
    }
    return 0;
}

quint32 TFolderReader::ReadObject(const QByteArray& path, TFolderEntry& entry)
{
    QByteArray p = path;
    // A trailing slash would make the system follow a final link, and the facts would be those of
    // its target.
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    LongPaths::TStart start;
    if (!LongPaths::OpenStart(AT_FDCWD, p, start))
        return errno == ENOENT ? WinError::PATH_NOT_FOUND : WinErrorFromErrno(errno);
    const quint32 error = ReadEntry(start.Fd, start.Rest.constData(), entry);
    if (error != 0)
        return error;
    const qsizetype slash = p.lastIndexOf('/');
    // "/a/b" gives "b"; the root and a name without any slash stay whole.
    entry.RawName = (slash >= 0 && p.size() > 1) ? p.mid(slash + 1) : p;
    FinishName(entry);
    return 0;
}

bool TFolderReader::QueryUserAttributes(int dirFd, const QByteArray& name, qint64& size)
{
    size = 0;
    // Newer kernels list the attributes relative to the folder in one call.
    if (listxattratState.load(std::memory_order_relaxed) != 0) {
        char buffer[1024];
        const long length =
            syscall(SysListxattrat, dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, buffer, sizeof buffer);
        if (length >= 0) {
            listxattratState.store(1, std::memory_order_relaxed);
            if (length == 0)
                return false;
            bool any = false;
            // Only the listing has a folder-relative call here; the value lengths go through the
            // descriptor's link under /proc.
            const QByteArray path = QByteArray("/proc/self/fd/") + QByteArray::number(dirFd) + '/' + name;
            size = SumUserValues(
                buffer, length, [&](const char* n) { return lgetxattr(path.constData(), n, nullptr, 0); },
                any);
            return any;
        }
        // ENOSYS and EINVAL switch the call off for the whole process. ERANGE only means this list
        // exceeds 1024 bytes, so this one name takes the path below with its growing buffer.
        if (errno == ENOSYS || errno == EINVAL)
            listxattratState.store(0, std::memory_order_relaxed);
        else if (errno != ERANGE)
            return false;
    }
    // Else through the folder's descriptor link, so no path from the root is
    // looked up again.
    return QueryUserAttributesOfPath(QByteArray("/proc/self/fd/") + QByteArray::number(dirFd) + '/' + name,
                                     size);
}

bool TFolderReader::QueryUserAttributes(const QByteArray& path, qint64& size)
{
    size = 0;
    LongPaths::TStart start;
    if (!LongPaths::OpenStart(AT_FDCWD, path, start))
        return false;
    struct stat st;
    // Linux allows user attributes on regular files and folders only, so other kinds, links among
    // them, are answered without a query.
    if (fstatat(start.Fd, start.Rest.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return false;
    // The descriptor form builds a /proc/self/fd path and so needs a really open folder; without
    // one the full path is queried directly.
    return start.Owned ? QueryUserAttributes(start.Fd, start.Rest, size)
                       : QueryUserAttributesOfPath(path, size);
}
