#pragma once

#include "FileNames.h"
#include "OwnedFd.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Attribute bits of an enumerated object, laid out like the Windows attribute
// word that the database stores.
namespace FileAttr {
constexpr quint32 ReadOnly = 0x1;
constexpr quint32 Hidden = 0x2;
constexpr quint32 System = 0x4;
constexpr quint32 Directory = 0x10;
constexpr quint32 Archive = 0x20;
constexpr quint32 Temporary = 0x100;
constexpr quint32 Sparse = 0x200;
constexpr quint32 ReparsePoint = 0x400;
constexpr quint32 Compressed = 0x800;
constexpr quint32 Offline = 0x1000;
constexpr quint32 NotContentIndexed = 0x2000;
constexpr quint32 Encrypted = 0x4000;
constexpr quint32 AlternateStreams = 0x8000;
} // namespace FileAttr

// One entry of a folder as the system sees it. Times are 100-ns units since
// 1601-01-01 UTC (0: not known).
struct TFolderEntry {
    QByteArray RawName; // the name's bytes exactly as stored
    quint32 Attributes = 0;
    quint32 Mode = 0;     // st_mode: type and permission bits
    qint64 Size = 0;      // length in bytes (for a symbolic link: of its target text)
    qint64 Allocated = 0; // bytes on disk: st_blocks * 512
    quint64 Inode = 0;
    quint64 Device = 0; // major << 32 | minor
    quint32 HardLinks = 1;
    quint32 Uid = 0;
    quint32 Gid = 0;
    quint64 AccessTime = 0;
    quint64 WriteTime = 0;
    quint64 ChangeTime = 0;
    quint64 CreationTime = 0;
    bool IsMountRoot = false; // another file system (or a bind mount) is mounted here
    // The Windows error number when the entry's facts could not be read
    // (the entry is still reported, with what the folder listing told).
    quint32 ErrorCode = 0;

    bool IsDirectory() const { return Attributes & FileAttr::Directory; }
    bool IsSymLink() const;
    bool IsRegular() const;
    // The name as text, reversibly (see FileNames): what the database stores.
    QString Name() const { return FileNames::Decode(RawName); }

    // The file time of a POSIX time.
    static quint64 FileTimeFromUnix(qint64 seconds, quint32 nanoseconds);
};

// Reads one folder level: the folder is opened once, its entries come from
// getdents64 and each entry's facts from one statx relative to the open
// folder, so no entry costs a path lookup from the root. "." and ".." are
// skipped. A reader belongs to one thread at a time.
//
// A subfolder's reader opens it relative to its parent's open folder, so no
// path is looked up from the root and depth has no bound (a path of 4,096
// bytes and more is walked like any other). The parent's descriptor is
// shared: it stays open while a subfolder still has to be listed.
class TFolderReader {
public:
    using THandle = std::shared_ptr<const TOwnedFd>;

    explicit TFolderReader(const QByteArray& folderPath);
    // The folder name of the folder open as parent; folderPath is its path
    // for messages only.
    TFolderReader(const QByteArray& folderPath, THandle parent, const QByteArray& name);
    ~TFolderReader();
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    // Opens the folder; 0 or the Windows error number (a missing folder
    // gives 3, "path not found").
    quint32 Open();
    bool IsOpen() const { return FHandle != nullptr; }
    // The next entry; false at the end of the folder or when reading fails
    // (then LastErrorCode tells why). An entry that vanished between the
    // listing and its statx is passed over: it no longer exists.
    bool Next(TFolderEntry& entry);
    void Close();

    const QByteArray& FolderPath() const { return FPath; }
    int Fd() const { return FHandle ? FHandle->fd : -1; }
    // The open folder, for the readers of its subfolders.
    const THandle& Handle() const { return FHandle; }
    quint32 LastErrorCode() const { return FLastErrorCode; }
    // Device and inode of the open folder itself (asked on first use).
    quint64 FolderDevice();
    quint64 FolderInode();

    // Facts of one object by path (the object itself, links not followed),
    // at any depth. 0 or the Windows error number.
    static quint32 ReadObject(const QByteArray& path, TFolderEntry& entry);
    // Fills an entry from statx of name relative to dirFd (links not followed).
    static quint32 ReadEntry(int dirFd, const char* name, TFolderEntry& entry);

    // The user extended attributes of an entry of the folder open as dirFd:
    // true when it has any; size is the sum of their value lengths. Only
    // regular files and folders can carry them, other kinds answer false at
    // once. Nothing is raised.
    static bool QueryUserAttributes(int dirFd, const QByteArray& name, qint64& size);
    static bool QueryUserAttributes(const QByteArray& path, qint64& size);

private:
    bool Fill();
    void ReadIdentity();

    QByteArray FPath;
    THandle FParent;
    QByteArray FName;
    THandle FHandle;
    quint32 FLastErrorCode = 0;
    quint64 FDevice = 0;
    quint64 FInode = 0;
    bool FIdentityRead = false;
    std::unique_ptr<char[]> FBuffer;
    long FBufferLength = 0;
    long FBufferPos = 0;
    bool FEnd = false;
};
