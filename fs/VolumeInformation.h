#pragma once

#include <QString>

// Drive types as the system numbers them.
enum TDriveType {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

// Volume facts asked once per drive and kept for 24 hours: the size
// computations need the allocation unit of every tree they walk. A "drive" is
// the mount point that holds a path; a share path uses its mount point when the
// share is mounted here, else its share root.
class TVolumeInformationCache {
public:
    struct TVolumeInformation {
        QString VolumeName; // the label, from /dev/disk/by-label
        qint32 ClusterSize = 4096;
        QString FileSystem; // as the mount table names it ("ext4", "vfat", "cifs")
    };

    // True when the volume could be asked or the cache had it. A volume that
    // cannot be asked gives label and file system empty, cluster size 4096, and
    // is asked again next time.
    static bool GetDriveInformation(const QString& pathOrDrive, TVolumeInformation& info,
                                    bool useCache = true);
    static TVolumeInformation GetDriveInformation(const QString& pathOrDrive, bool useCache = true);
    static void RemoveDriveInformation(const QString& pathOrDrive);

    // The key under which a path's volume is kept.
    static QString DriveKey(const QString& pathOrDrive);
    // The label directory (default /dev/disk/by-label); tests point it elsewhere.
    static void SetLabelDirectory(const QString& dir);
    // The folder of the block devices whose "removable" flags tell removable
    // drives (default /sys/dev/block); tests point it elsewhere.
    static void SetBlockDeviceDirectory(const QString& dir);
};

// The allocation unit of the volume in bytes: the fragment size statvfs
// reports (on CD file systems the sector size); 4096 when it cannot be asked
// or lies outside 1 byte .. 32 MiB. isFatOrCdfs tells FAT and CD file systems.
qint32 GetDriveClusterSize(const QString& drive, const QString& fileSystemName, bool& isFatOrCdfs);

TDriveType GetDriveTypeOfPath(const QString& drive);

// Whether the file system that holds the path keeps a compression flag per
// file (FS_COMPR_FL) and compresses what carries it: btrfs. Others store the
// flag without effect or refuse it, so compression is offered only here.
bool KeepsCompressionFlag(const QString& path);

// A drive root: "X:\" exactly (either case), or a mount point; with
// refuseRemoteDrives false for network mounts.
bool IsDriveLetterPath(const QString& text, bool refuseRemoteDrives = false);
