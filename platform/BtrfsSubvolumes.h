#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The subvolumes of btrfs file systems, read through libbtrfsutil. Every
// subvolume's root folder is inode 256 of a tree of its own; a snapshot is a
// subvolume made from another, whose UUID it keeps as its parent UUID.
struct TBtrfsSubvolume {
    quint64 Id = 0;
    QByteArray Uuid;        // 16 bytes
    QByteArray ParentUuid;  // the subvolume this one is a snapshot of; empty when none
    qint64 CreatedMSecs = 0; // creation time, milliseconds since 1970-01-01 UTC
    // Filled by List only: the path below the file system's top subvolume
    // ("snaps/monday"), and the folder under which this machine reaches the
    // subvolume's root through some mount of the file system (empty when no
    // mount shows it).
    QString TreePath;
    QString ReachedPath;

    bool IsSnapshot() const { return !ParentUuid.isEmpty(); }
};

namespace BtrfsSubvolumes {

// The type of the file system that holds the path's nearest existing folder
// ("btrfs", "ext4", "tmpfs"); empty when nothing of the path exists.
QString FileSystemType(const QString& path);

// The root folder of the subvolume that holds the absolute path, with every
// existing folder on the way resolved (a link at the end is itself looked at,
// not its target; a part that does not exist is kept as written). rest gets
// the path below that folder ("" for the folder itself). Empty when the path
// is not on btrfs or nothing of it exists.
QString RootOf(const QString& path, QString* rest = nullptr);

// What the subvolume holding the folder tells about itself (needs no
// privileges). False with the reason when the folder cannot be opened or is
// not on btrfs.
bool InfoOf(const QString& folder, TBtrfsSubvolume& subvolume, QString& error);

// Every subvolume of the file system that holds the path (the top one
// excepted), each with where it is reached. Needs CAP_SYS_ADMIN; false with
// the reason otherwise.
bool List(const QString& path, QList<TBtrfsSubvolume>& subvolumes, QString& error);

} // namespace BtrfsSubvolumes
