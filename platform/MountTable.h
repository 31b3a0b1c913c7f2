#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The mounted file systems of this machine: on Linux a "drive" is a mount point.
// The table comes from /proc/self/mountinfo; tests hand in a fixture text.
struct TMountEntry {
    int MountId = 0;
    int ParentId = 0;
    quint32 DevMajor = 0;
    quint32 DevMinor = 0;
    QString Root;           // the folder of the file system that is mounted
    QString MountPoint;     // where it is mounted, without trailing "/" (except "/")
    QString FileSystemType; // "ext4", "cifs", "fuse.sshfs", ...
    QString Source;         // "/dev/sda1", "//server/share", "host:/export"
    QString MountOptions;
    QString SuperOptions;

    // cifs, smb3, nfs, nfs4, sshfs and fuse.sshfs are network file systems.
    bool IsRemote() const;
    // A CIFS/SMB mount, whose source is //server/share.
    bool IsSmbShare() const;
};

class TMountTable {
public:
    // Parses the text of a mountinfo file; malformed lines are skipped.
    static QList<TMountEntry> ParseMountInfo(const QByteArray& text);

    // The current table: the fixture when one is set, else the system's file,
    // re-read at most once a second.
    static QList<TMountEntry> Entries();

    // The entry whose mount point holds the absolute POSIX path (the longest
    // matching mount point, the last one mounted when several share it).
    // False when the path is not absolute or no entry matches.
    static bool FindMountFor(const QString& path, TMountEntry& entry);
    // The entry mounted exactly at the folder (trailing "/" ignored).
    static bool FindMountPoint(const QString& mountPoint, TMountEntry& entry);

    // Tests: use this text instead of the system's file until cleared.
    static void SetFixture(const QByteArray& mountInfoText);
    static void ClearFixture();
};

// Octal escapes of mountinfo fields ("\040" for a blank) decoded.
QString DecodeMountInfoField(const QByteArray& field);
