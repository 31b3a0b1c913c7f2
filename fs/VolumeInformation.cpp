/*
 * Tells which volume a path lies on and what is known of it: file system, label, allocation unit
 * and drive type. GetDriveInformation reduces the path to a key with DriveKey, looks in one
 * process-wide cache, and on a miss asks the mount table, statvfs and the label directory before
 * storing the answer. KeepsCompressionFlag builds on that cached answer, while
 * GetDriveClusterSize, GetDriveTypeOfPath and IsDriveLetterPath don't read the cache. The two
 * redirectable directories share a lock that is held just long enough to copy or set a path, not
 * during file access.
 */
#include "VolumeInformation.h"

#include "FileNames.h"
#include "MountTable.h"
#include "Path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QReadWriteLock>

#include "ThreadSafeCache.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

constexpr qint32 DefaultClusterSize = 4096;
// Inclusive upper bound; it fits a qint32, so the narrowing cast in GetDriveClusterSize loses
// nothing.
constexpr qint32 MaxClusterSize = 33554432;

// One process-wide cache from drive key to volume facts, entries valid for
// the cache's default lifetime (24 hours).
struct TVolumeCache {
    TThreadSafeCache<QString, TVolumeInformationCache::TVolumeInformation> entries;
    QReadWriteLock lock; // guards labelDir
    QString labelDir = QStringLiteral("/dev/disk/by-label");
    // Guarded by lock as well: the setter writes it under the write lock, GetDriveTypeOfPath
    // copies it under the read lock.
    QString blockDir = QStringLiteral("/sys/dev/block");
};

TVolumeCache& volumeCache()
{
    // Built on first use; the language makes this initialisation happen once even when several
    // threads arrive together.
    static TVolumeCache c;
    return c;
}

QString labelDirectory()
{
    TVolumeCache& c = volumeCache();
    QReadLocker guard(&c.lock);
    return c.labelDir;
}

bool isCdfs(const QString& fs)
{
    // Whole names are compared, ignoring case. The answer steers both the choice of statvfs field
    // for the cluster size and the DRIVE_CDROM result.
    return fs.compare(QStringLiteral("CDFS"), Qt::CaseInsensitive) == 0 ||
           fs.compare(QStringLiteral("iso9660"), Qt::CaseInsensitive) == 0 ||
           fs.compare(QStringLiteral("udf"), Qt::CaseInsensitive) == 0;
}

// Labels are the names of links to the device in the label directory, with
// blanks and other bytes written as \xNN.
QString labelOf(const TMountEntry& mount)
{
    if (!mount.Source.startsWith(QStringLiteral("/dev/")))
        return QString();
    const QString device = QFileInfo(mount.Source).canonicalFilePath();
    QDir dir(labelDirectory());
    for (const QFileInfo& link : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!link.isSymLink())
            continue;
        const QString target = link.symLinkTarget();
        const QString resolved = link.canonicalFilePath();
        // device is empty when the source node doesn't exist. Without the isEmpty test, a dangling
        // link, whose resolved path is empty too, would count as a match.
        const bool same =
            target == mount.Source || (!device.isEmpty() && (target == device || resolved == device));
        if (!same)
            continue;
        QByteArray raw = FileNames::Encode(link.fileName());
        QByteArray decoded;
        for (int i = 0; i < raw.size(); ++i) {
            // Needs four bytes from i on. "My\x20Disk" has the backslash at i = 2: "20" gives byte
            // 32, i moves to 5 and the loop's own step to 6, the "D". An escape with bad hex
            // digits is kept as plain text.
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
                bool ok = false;
                const int v = raw.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    decoded.append(char(v));
                    i += 3;
                    continue;
                }
            }
            decoded.append(raw[i]);
        }
        // Decoded as a whole, since a UTF-8 character may be spread over several \xNN escapes.
        return QString::fromUtf8(decoded);
    }
    return QString();
}

// The local folder of a drive key: the mount point itself, or the mount point
// of a mounted share.
QString localFolderOf(const QString& key)
{
    if (IsUncPath(key))
        return UncToMountedPath(key);
    // A drive-letter key such as "C:" has no local folder, so the callers take their failure path.
    return key.startsWith(u'/') ? key : QString();
}

} // namespace

QString TVolumeInformationCache::DriveKey(const QString& pathOrDrive)
{
    if (pathOrDrive.startsWith(u'/') && !IsUncPath(pathOrDrive)) {
        TMountEntry e;
        if (TMountTable::FindMountFor(pathOrDrive, e))
            return e.MountPoint;
        return QStringLiteral("/");
    }
    // Drive letters and share names ignore case.
    return TPath::GetDrive(pathOrDrive, false).toUpper();
}

void TVolumeInformationCache::SetLabelDirectory(const QString& dir)
{
    TVolumeCache& c = volumeCache();
    QWriteLocker guard(&c.lock);
    // Entries already cached keep the label they were stored with until they are removed, expire
    // or are asked for with useCache false.
    c.labelDir = dir;
}

void TVolumeInformationCache::SetBlockDeviceDirectory(const QString& dir)
{
    TVolumeCache& c = volumeCache();
    QWriteLocker guard(&c.lock);
    c.blockDir = dir;
}

bool TVolumeInformationCache::GetDriveInformation(const QString& pathOrDrive, TVolumeInformation& info,
                                                  bool useCache)
{
    const QString key = DriveKey(pathOrDrive);
    TVolumeCache& c = volumeCache();
    if (useCache && c.entries.TryGetValue(key, info))
        return true;
    // Resets what the caller passed in, so each failure below leaves the defaults: empty names and
    // cluster size 4096.
    info = TVolumeInformation();
    if (key.size() < 2 && key != u"/")
        return false;
    const QString local = localFolderOf(key);
    TMountEntry mount;
    struct statvfs st;
    // statvfs serves here only to prove that the volume answers; GetDriveClusterSize calls it
    // again for the figures.
    if (local.isEmpty() || !TMountTable::FindMountFor(local, mount) ||
        ::statvfs(FileNames::Encode(local).constData(), &st) != 0)
        return false; // not cached: an unreachable volume is asked again next time
    info.FileSystem = mount.FileSystemType;
    bool fatOrCdfs = false;
    info.ClusterSize = GetDriveClusterSize(local, info.FileSystem, fatOrCdfs);
    info.VolumeName = labelOf(mount);
    // Also reached with useCache false, which therefore refreshes the entry for later callers.
    c.entries.Add(key, info);
    return true;
}

TVolumeInformationCache::TVolumeInformation
TVolumeInformationCache::GetDriveInformation(const QString& pathOrDrive, bool useCache)
{
    TVolumeInformation info;
    GetDriveInformation(pathOrDrive, info, useCache);
    return info;
}

void TVolumeInformationCache::RemoveDriveInformation(const QString& pathOrDrive)
{
    // The entry is shared by all paths with the same key, so removing it for one path makes the
    // next query for the others ask the system again.
    const QString key = DriveKey(pathOrDrive);
    volumeCache().entries.Remove(key);
}

qint32 GetDriveClusterSize(const QString& drive, const QString& fileSystemName, bool& isFatOrCdfs)
{
    // Set before the early returns, so the caller can use it even when the size falls back to
    // 4096. "vfat" and "exfat" both contain FAT.
    isFatOrCdfs =
        isCdfs(fileSystemName) || fileSystemName.contains(QStringLiteral("FAT"), Qt::CaseInsensitive);
    const QString local = localFolderOf(drive);
    struct statvfs st;
    if (local.isEmpty() || ::statvfs(FileNames::Encode(local).constData(), &st) != 0)
        return DefaultClusterSize;
    // On CD file systems the block size is the sector size.
    const qint64 unit = isCdfs(fileSystemName) ? qint64(st.f_bsize) : qint64(st.f_frsize);
    // Checked in 64 bits before narrowing: 0 or 33554433 gives 4096, while 33554432 is still
    // accepted.
    if (unit <= 0 || unit > MaxClusterSize)
        return DefaultClusterSize;
    return qint32(unit);
}

bool KeepsCompressionFlag(const QString& path)
{
    // A volume that cannot be asked has an empty file system name and so gives false.
    return !path.isEmpty() &&
           TVolumeInformationCache::GetDriveInformation(path).FileSystem == QLatin1String("btrfs");
}

TDriveType GetDriveTypeOfPath(const QString& drive)
{
    QString local = drive;
    if (IsUncPath(drive)) {
        local = UncToMountedPath(drive);
        if (local.isEmpty())
            return DRIVE_NO_ROOT_DIR;
    }
    TMountEntry e;
    if (!local.startsWith(u'/') || !TMountTable::FindMountFor(local, e))
        return DRIVE_NO_ROOT_DIR;
    // Order matters: remote, CD and memory file systems are recognised first, so that the block
    // device lookup only decides for what remains.
    if (e.IsRemote())
        return DRIVE_REMOTE;
    if (isCdfs(e.FileSystemType))
        return DRIVE_CDROM;
    if (e.FileSystemType == u"tmpfs" || e.FileSystemType == u"ramfs")
        return DRIVE_RAMDISK;
    if (e.DevMajor != 0) {
        // Block devices say in sysfs whether their medium is removable; a
        // partition's flag sits on its parent device.
        QString blockDir;
        {
            // Copies the path and lets go of the lock before the sysfs files are read.
            TVolumeCache& c = volumeCache();
            QReadLocker guard(&c.lock);
            blockDir = c.blockDir;
        }
        const QString dev = blockDir + QStringLiteral("/%1:%2").arg(e.DevMajor).arg(e.DevMinor);
        // For partition 8:1 the entry "8:1" is a link into the device tree, so "8:1/../removable"
        // lands in the folder of the whole disk. The first file that opens decides; if neither
        // does, the drive counts as fixed.
        for (const QString& flag :
             {dev + QStringLiteral("/removable"), dev + QStringLiteral("/../removable")}) {
            QFile f(flag);
            if (f.open(QIODevice::ReadOnly))
                return f.readAll().trimmed() == "1" ? DRIVE_REMOVABLE : DRIVE_FIXED;
        }
        return DRIVE_FIXED;
    }
    // Virtual file systems (proc, sysfs, overlay ...).
    return e.FileSystemType == u"overlay" ? DRIVE_FIXED : DRIVE_UNKNOWN;
}

bool IsDriveLetterPath(const QString& text, bool refuseRemoteDrives)
{
    // Exactly three characters: "c:\" passes, "C:" and "C:\Temp" don't.
    if (text.size() == 3 && text[1] == u':' && text[2] == u'\\') {
        const QChar c = text[0].toUpper();
        // No drive letters exist here, so none of them is remote.
        return c >= u'A' && c <= u'Z';
    }
    if (!text.startsWith(u'/') || IsUncPath(text))
        return false;
    TMountEntry e;
    if (!TMountTable::FindMountPoint(text, e))
        return false;
    return !(refuseRemoteDrives && e.IsRemote());
}
