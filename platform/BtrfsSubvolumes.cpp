/*
 * Answers questions about btrfs subvolumes for a path: the file system type, the root folder of
 * the subvolume that holds it, what that subvolume tells about itself, and where the subvolumes of
 * a file system can be reached. Except in InfoOf, which takes its folder as given, a path is first
 * cut down to its nearest existing folder with links resolved, because mount points can only be
 * compared with real paths. No state is kept between calls; the mounts are read anew for each
 * question that needs them.
 */
#include "BtrfsSubvolumes.h"

#include "FileNames.h"
#include "MountTable.h"
#include "OwnedFd.h"

#include <QFile>

#include <btrfsutil.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Inode number of every subvolume's root folder.
constexpr ino_t SubvolumeRootInode = 256;
// The id of the top subvolume, under which every other one lies.
constexpr quint64 TopSubvolumeId = 5;

using Fd = TOwnedFd;

// "/a/b" gives "/a", and "/a" gives "/" since its slash is at 0. "/" gives itself, so a loop that
// climbs must stop there on its own.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& rest)
{
    if (rest.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + rest : folder + u'/' + rest;
}

// The path with its nearest existing folder resolved: that folder (links and
// ".." taken out) in folder, what lies below it as written in tail. A link
// at the end is not followed. False when nothing of the path exists.
bool resolve(const QString& path, QString& folder, QString& tail)
{
    if (!path.startsWith(u'/'))
        return false;
    QString p = path;
    // A trailing slash would make lstat follow a link at the end, and would leave the first name
    // cut off below empty.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    tail.clear();
    struct stat st;
    // lstat here but stat further up: a link at the end goes to the tail unfollowed, while a link
    // to a folder on the way counts as that folder. With only /mnt existing, /mnt/x/y gives the
    // tail "y", then "x/y", and the folder /mnt.
    bool isFolder = ::lstat(FileNames::Encode(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    while (!isFolder) {
        if (p == u"/")
            return false;
        const QString name = p.mid(p.lastIndexOf(u'/') + 1);
        tail = tail.isEmpty() ? name : name + u'/' + tail;
        p = parentOf(p);
        isFolder = ::stat(FileNames::Encode(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    char real[PATH_MAX];
    if (!::realpath(FileNames::Encode(p).constData(), real))
        return false;
    folder = FileNames::Decode(real);
    return true;
}

bool onBtrfs(const QString& folder)
{
    struct statfs fs;
    return ::statfs(FileNames::Encode(folder).constData(), &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
}

QList<TMountEntry> currentMounts()
{
    // Read afresh: a file system mounted a moment ago must be seen.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return TMountTable::Entries();
    return TMountTable::ParseMountInfo(file.readAll());
}

bool isBelowOrAt(const QString& path, const QString& folder)
{
    // The root has its own case because "//" would match nothing; the slash added below keeps
    // /data2 out of /data.
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

// The entry whose mount point holds the resolved path (the last mounted of
// the longest matching ones).
const TMountEntry* mountFor(const QList<TMountEntry>& mounts, const QString& path)
{
    const TMountEntry* found = nullptr;
    for (const TMountEntry& m : mounts)
        if (isBelowOrAt(path, m.MountPoint) && (!found || m.MountPoint.size() >= found->MountPoint.size()))
            found = &m;
    return found;
}

QByteArray uuidOf(const uint8_t (&uuid)[16])
{
    // All zeros stand for no UUID; the empty result is what makes IsSnapshot false.
    static const uint8_t none[16] = {};
    if (std::memcmp(uuid, none, sizeof none) == 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(uuid), 16);
}

void fill(TBtrfsSubvolume& s, const struct btrfs_util_subvolume_info& info)
{
    s.Id = info.id;
    s.Uuid = uuidOf(info.uuid);
    s.ParentUuid = uuidOf(info.parent_uuid);
    s.CreatedMSecs = qint64(info.otime.tv_sec) * 1000 + info.otime.tv_nsec / 1000000;
}

QString errorText(btrfs_util_error err)
{
    QString text = QString::fromUtf8(btrfs_util_strerror(err));
    // errno adds the system's reason, which means something only when the caller cleared it before
    // the library call.
    if (errno != 0)
        text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')';
    return text;
}

QString notBtrfsText(const QString& path)
{
    const QString type = BtrfsSubvolumes::FileSystemType(path);
    return QStringLiteral("\"%1\" lies on a file system of type %2, not btrfs.")
        .arg(FileNames::ForMessage(path), type.isEmpty() ? QStringLiteral("unknown") : type);
}

} // namespace

namespace BtrfsSubvolumes {

QString FileSystemType(const QString& path)
{
    QString folder, tail;
    if (!resolve(path, folder, tail))
        return {};
    const QList<TMountEntry> mounts = currentMounts();
    const TMountEntry* m = mountFor(mounts, folder);
    return m ? m->FileSystemType : QString();
}

QString RootOf(const QString& path, QString* rest)
{
    QString folder, tail;
    if (!resolve(path, folder, tail) || !onBtrfs(folder))
        return {};
    struct stat st;
    if (::stat(FileNames::Encode(folder).constData(), &st) != 0)
        return {};
    // Each subvolume shows a device number of its own, so a parent with another number lies
    // outside this one and ends the climb.
    const dev_t device = st.st_dev;
    QString root = folder;
    // Up to the subvolume's root folder; where another mount hides it, the
    // highest folder of the subvolume that is reached.
    while (st.st_ino != SubvolumeRootInode && root != u"/") {
        const QString up = parentOf(root);
        struct stat upSt;
        if (::stat(FileNames::Encode(up).constData(), &upSt) != 0 || upSt.st_dev != device)
            break;
        root = up;
        st = upSt;
    }
    if (rest) {
        // With root /mnt/s, folder /mnt/s/a and tail "new.txt" this gives "a/new.txt". When the
        // folder is the root itself, mid starts past the end and below is empty.
        const QString below = root == u"/" ? folder.mid(1) : folder.mid(root.size() + 1);
        *rest = below.isEmpty() ? tail : tail.isEmpty() ? below : below + u'/' + tail;
    }
    return root;
}

bool InfoOf(const QString& folder, TBtrfsSubvolume& subvolume, QString& error)
{
    Fd fd(::open(FileNames::Encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) {
        error = QStringLiteral("\"%1\" cannot be opened: %2")
                    .arg(FileNames::ForMessage(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Checked after the open, so that a folder that is gone is reported as such and not as lying
    // on an unknown type.
    if (!onBtrfs(folder)) {
        error = notBtrfsText(folder);
        return false;
    }
    struct btrfs_util_subvolume_info info;
    errno = 0;
    // Id 0 asks for the subvolume that the descriptor lies in.
    const btrfs_util_error err = btrfs_util_subvolume_info_fd(fd.fd, 0, &info);
    if (err != BTRFS_UTIL_OK) {
        error = errorText(err);
        return false;
    }
    subvolume = TBtrfsSubvolume();
    fill(subvolume, info);
    return true;
}

bool List(const QString& path, QList<TBtrfsSubvolume>& subvolumes, QString& error)
{
    subvolumes.clear();
    QString folder, tail;
    if (!resolve(path, folder, tail)) {
        error = QStringLiteral("\"%1\" does not exist.").arg(FileNames::ForMessage(path));
        return false;
    }
    if (!onBtrfs(folder)) {
        error = notBtrfsText(folder);
        return false;
    }
    // The mounts of the same file system show its subvolumes: each mount's
    // root is a folder below the top subvolume.
    const QList<TMountEntry> mounts = currentMounts();
    const TMountEntry* own = mountFor(mounts, folder);
    QList<TMountEntry> views;
    for (const TMountEntry& m : mounts)
        if (own && m.DevMajor == own->DevMajor && m.DevMinor == own->DevMinor && m.FileSystemType == u"btrfs")
            views.prepend(m); // the last mounted first: it hides the others

    Fd fd(::open(FileNames::Encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) {
        error = QStringLiteral("\"%1\" cannot be opened: %2")
                    .arg(FileNames::ForMessage(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    btrfs_util_subvolume_iterator* it = nullptr;
    errno = 0;
    btrfs_util_error err = btrfs_util_create_subvolume_iterator_fd(fd.fd, TopSubvolumeId, 0, &it);
    if (err != BTRFS_UTIL_OK) {
        error = errorText(err);
        return false;
    }
    for (;;) {
        char* treePath = nullptr;
        struct btrfs_util_subvolume_info info;
        errno = 0;
        err = btrfs_util_subvolume_iterator_next_info(it, &treePath, &info);
        if (err != BTRFS_UTIL_OK)
            break;
        TBtrfsSubvolume s;
        fill(s, info);
        s.TreePath = FileNames::Decode(treePath);
        // The library allocates the path for the caller, so it is freed here once decoded.
        std::free(treePath);
        const QString inTree = u'/' + s.TreePath;
        for (const TMountEntry& m : views) {
            if (!isBelowOrAt(inTree, m.Root))
                continue;
            // For "/snaps/monday" and a mount of "/snaps" at /backup, mid(7) leaves "monday" and
            // the result is /backup/monday. A mount of the subvolume itself leaves nothing, and
            // the mount point alone is the result.
            const QString reached = joined(m.MountPoint, inTree.mid(m.Root == u"/" ? 1 : m.Root.size() + 1));
            uint64_t id = 0;
            // Another mount may cover this place, so the id must match. The id alone is not
            // enough, as a plain folder gives the id of the subvolume around it; the second call
            // makes sure this is the root folder.
            if (btrfs_util_subvolume_id(FileNames::Encode(reached).constData(), &id) == BTRFS_UTIL_OK &&
                id == s.Id && btrfs_util_is_subvolume(FileNames::Encode(reached).constData()) == BTRFS_UTIL_OK) {
                s.ReachedPath = reached;
                break;
            }
        }
        subvolumes.append(s);
    }
    btrfs_util_destroy_subvolume_iterator(it);
    // The end of the list arrives as an error code of its own, the one that means success here.
    // After another code, the entries read before it stay in the list.
    if (err != BTRFS_UTIL_ERROR_STOP_ITERATION) {
        error = errorText(err);
        return false;
    }
    return true;
}

} // namespace BtrfsSubvolumes
