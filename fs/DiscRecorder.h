#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// libburn declares its types in this namespace for C++.
namespace burn {
struct burn_source;
}

// The size of a block on a data disc.
constexpr qint64 DiscBlockSize = 2048;

// What a recorder's medium allows.
enum TBurnDiscStatus : quint8 {
    bdNoDevice,
    bdDiscNotWritable,
    bdDiscNotBlank,
    bdDiscReady,
};

// What one look at a recorder found.
struct TDiscMediaInfo {
    TBurnDiscStatus Status = bdDiscNotWritable;
    // The text the insert-disc form shows about the medium.
    QString AdvancedInfo;
    QString ProfileName;
    // Write-once media: blank as the drive reports it. Overwritable media and
    // images: no ISO 9660 volume descriptor at block 16.
    bool HeuristicallyBlank = false;
    // A written disc whose file system a new session can grow: write-once
    // media left open, overwritable media and images holding an ISO 9660
    // volume. StartBlock is where that session goes.
    bool Appendable = false;
    // Overwritable: the volume descriptors at the disc's start are rewritten
    // to point to the new session (write-once media keep a table of sessions).
    bool Overwritable = false;
    qint64 StartBlock = 0;
    qint64 FreeBlocks = 0;
};

// Where a session goes: a first one at the disc's start; a grown one at the
// start block, and on overwritable media the first blocks (the volume
// descriptors, and up to a UDF anchor where the disc had one) replaced by
// Head once the session is written. Head is filled
// while the image is written (it belongs to the image).
struct TDiscSession {
    qint64 StartBlock = 0;
    const QByteArray* Head = nullptr;
};

// Reads blocks of a disc while the recorder is taken; false on a read error.
using TDiscBlockReader = std::function<bool(qint64 block, char* buffer)>;

// Where a write stands, as the writer reports it.
enum class TDiscWritePhase : quint8 {
    Preparing,
    Writing,
    Closing,
    Completed,
};

struct TDiscWriteProgress {
    TDiscWritePhase Phase = TDiscWritePhase::Preparing;
    qint64 StartSector = 0;
    qint64 Sectors = 0;
    qint64 Sector = 0;
};

// One recorder: a drive of this machine ("/dev/sr0") or an image file that
// stands for a drive holding a randomly writable disk ("stdio:/path/x.iso").
// Each call takes the drive for its own duration and gives it back, so no
// drive stays locked while nothing burns.
class TDiscRecorder {
public:
    explicit TDiscRecorder(const QString& address);

    QString UniqueId() const { return fAddress; }
    bool IsImage() const;
    // The device or image file the address names.
    QString DevicePath() const;

    TDiscMediaInfo Examine() const;
    // Writes the stream as one data track and waits for the end. The handler
    // sees the writer's state every tenth of a second; while cancelRequested
    // answers true the writer is cancelled (once). Answers 0, 1223 when
    // cancelled, or 1117 with the writer's message.
    quint32 Write(burn::burn_source* source, bool finalize, const std::function<void(const TDiscWriteProgress&)>& progress,
                  const std::function<bool()>& cancelRequested, QString& errorMessage,
                  const TDiscSession& session = TDiscSession()) const;
    // Takes the recorder for the reader's use; false when it cannot be taken.
    bool ReadBlocks(const std::function<void(const TDiscBlockReader&)>& use) const;
    bool EjectMedia() const;

    // False when the recorder library cannot be set up.
    static bool LibraryAvailable();
    // The drives libburn finds (scanned once per process, then again only on
    // request), followed by the image recorders.
    static QStringList RecorderAddresses(bool rescanDrives = false);
    // Makes the image file a recorder of this process; a capacity above 0
    // stands in for the free space of the file system that holds it.
    static void AddImageRecorder(const QString& imagePath, qint64 capacity = 0);
    static void RemoveImageRecorder(const QString& imagePath);
    // The recorder whose device (or a link to it), mount point or image the
    // absolute path names or lies below; empty when none does. The rest of
    // the path, the folder on the disc, goes to folderOnDisc.
    static QString RecorderOfPath(const QString& path, QString* folderOnDisc = nullptr);

private:
    QString fAddress;
};
