#pragma once

#include "DiscRecorder.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace burn {
struct burn_source;
}
struct Iso_Image;
struct Iso_Dir;
class TUdfImageWriter;

// The file system a new disc gets.
enum class TDiscFileSystem : quint8 {
    // UDF, bridged with ISO 9660 and Rock Ridge for readers without UDF
    // (written by an outside program, see TUdfImageWriter).
    Udf,
    // ISO 9660 with Rock Ridge and Joliet.
    Iso9660,
};

// The file system of a disc being built, from files and folders of this
// machine: ISO 9660 with Rock Ridge (names, modes, times, links) and Joliet,
// or UDF. Nothing is read before the image is written; adding an item checks
// that it can be read. A grown disc keeps its ISO 9660 file system.
class TDiscImage {
public:
    explicit TDiscImage(const QString& volumeName, TDiscFileSystem fileSystem = TDiscFileSystem::Iso9660);
    ~TDiscImage();
    TDiscImage(const TDiscImage&) = delete;
    TDiscImage& operator=(const TDiscImage&) = delete;

    // Takes the file system of a written disc, which the image then grows in
    // a new session at the disc's start block: what was on the disc stays
    // where it is, the new items join its folders. Call before SetRootPath.
    // The grown disc holds ISO 9660 only: a UDF file system the disc held
    // (which cannot be grown here) no longer shows, so that no reader sees
    // the old items alone.
    // False (with the reason) when the disc's file system cannot be read.
    bool Import(const TDiscMediaInfo& disc, const TDiscBlockReader& reader, QString& message);
    // The volume name the imported file system carries.
    QString ImportedVolumeName() const;
    // Where the image goes on the disc (the start of the disc for a new one).
    TDiscSession Session() const { return {fSessionStart, fHead.isEmpty() ? nullptr : &fHead}; }

    // The folder on the disc below which the items go ("/backup/2024").
    void SetRootPath(const QString& rootPath);

    // Adds a file or a folder with all it holds. Without a preserve level
    // (-1) the item goes into the root folder under its name; level 0 keeps
    // its whole path, level n drops the first n - 1 folders of the path.
    // Answers 0, 2 (a file that does not exist or cannot be opened),
    // 3 (a folder that does not exist), 5 (cannot be read) or 183 (flat: a
    // file of that name was added already); the message says which.
    quint32 AddPath(const QString& path, int preserveLevel, QString& message);

    qint64 FileCount() const { return fFileCount; }

    TDiscFileSystem FileSystem() const { return fFileSystem; }
    // The bytes a UDF file system takes around its items, for choosing what
    // fits (-1 with the reason when it cannot be told); 0 for ISO 9660,
    // whose share is small enough to leave to the size of the built image.
    qint64 EmptyImageSize(QString& message) const;
    // While this answers true, the making of a UDF image stops.
    void SetCancelCheck(std::function<bool()> canceled) { fCanceled = std::move(canceled); }

    // The image's bytes as a stream for the writer (the caller frees it with
    // burn::burn_source_free) and their number; null when the image cannot be
    // made. With a limit above 0 an image larger than the limit is not made:
    // null with its size and no message.
    burn::burn_source* CreateSource(qint64& size, QString& message, qint64 limit = 0);
    // The first problem (a file that could not be read while the image was
    // written, and worse) reported for this image since the last call; empty
    // when there was none. A file read badly is written as zeros, so a disc
    // with a problem does not hold its items whole.
    QString TakeReportedProblem();

private:
    Iso_Dir* ForceFolders(const QString& relativePath, QString& message);
    burn::burn_source* CreateUdfSource(qint64& size, QString& message, qint64 limit);
    quint32 AddFile(const QString& path, int preserveLevel, QString& message);
    quint32 AddFolder(const QString& path, int preserveLevel, QString& message);

    Iso_Image* fImage = nullptr;
    Iso_Dir* fRoot = nullptr;
    qint64 fFileCount = 0;
    QSet<QString> fFlatNames;
    QByteArray fVolumeName;
    qint64 fSessionStart = 0;
    // Overwritable media: the disc's first blocks as they were, which the
    // image's new volume descriptors are written into.
    QByteArray fHead;
    TDiscFileSystem fFileSystem;
    // UDF: where each added item goes on the disc, and the folder of the
    // root path there.
    std::unique_ptr<TUdfImageWriter> fUdf;
    QString fRootOnDisc;
    std::function<bool()> fCanceled;
};
