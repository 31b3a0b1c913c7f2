#pragma once

#include "FolderReader.h"
#include "HierarchicalEnumerator.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class TFileSystemEnumerator;
using TFileSystemEnumeratorPtr = std::shared_ptr<TFileSystemEnumerator>;

// Lists one folder of a local or mounted file system and answers the
// enumerator contract for each entry. One folder is opened once and read with
// getdents64; each entry costs one statx relative to the open folder, and a
// subfolder is opened relative to it too: paths of any length are walked.
//
// Names are bytes on this system. The enumerator keeps them as they are for
// the way down (children open the exact bytes), and gives them as text with
// invalid UTF-8 replaced by U+FFFD for display.
//
// The attribute word is built from what the system knows: directory from the
// mode, hidden from a leading ".", read-only when the owner cannot write,
// link (0x400) for symbolic links and mount points, compressed and encrypted
// from the statx attributes, sparse when fewer bytes are allocated than the
// length, and 0x8000 once the stream query found user extended attributes.
class TFileSystemEnumerator : public TBaseVisualHierarchicalEnumerator, public ICompressable {
public:
    // Raises EInvalidArgumentValue ("pPath", "no qualified path identifier")
    // for an empty path.
    explicit TFileSystemEnumerator(const QString& path, const THierarchicalEnumeratorOptions& options =
                                                            THierarchicalEnumeratorOptions());
    ~TFileSystemEnumerator() override;

    // An enumerator standing on the object itself (a file or a folder): all
    // getters and CalculateObjectSize answer for it. Raises what Next raises.
    static TFileSystemEnumeratorPtr
    CreateForObject(const QString& path,
                    const THierarchicalEnumeratorOptions& options = THierarchicalEnumeratorOptions());
    // For the factory: an enumerator on a local rooted path, else null (also
    // for "//server" and "//server/share/...", which are the network's).
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& path,
                                                    const THierarchicalEnumeratorOptions& options);
    // "file:" identifiers go through the factory's CreateForPath; null else.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& sourceIdentifier,
                                                const THierarchicalEnumeratorOptions& options);
    // Registers the class with the factory (low priority) and as the factory's
    // last resort, unless it is registered already.
    static void RegisterWithFactory();

    // A new enumerator on the same folder and options, before its first object.
    TFileSystemEnumeratorPtr Clone() const;

    void CalculateObjectSize(ISizeData& sizeData) override;
    bool Next() override;
    void Reset() override;
    QString GetOwner() override;
    TAttributes GetAttributes() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    QString GetEnumeratedPath() override { return fPath; }
    qint64 GetSize() override;
    qint64 GetPlainSize() override;
    QString GetObjectName() override;
    QString GetFullPath() override;
    QString GetDisplayName() override { return GetObjectName(); }
    // The system's icon table; a folder's icon by its full path, a file's by
    // the extension of its name (no disk access).
    int GetImageList() override { return SystemImageList; }
    int GetImageIndex() override { return SystemIconIndex(IsFolder() ? GetFullPath() : GetObjectName(), !IsFolder()); }
    bool IsCompressed() override;
    TKovFileTime LastAccessDate() override { return TKovFileTime(fEntry.AccessTime); }
    TKovFileTime LastChangeDate() override { return TKovFileTime(fEntry.WriteTime); }
    TKovFileTime CreationDate() override { return TKovFileTime(fEntry.CreationTime); }

    bool IsCompressable(bool decompress) override;
    bool ChangeCompression(bool decompress) override;

    // The size on storage: the allocated bytes in whole clusters.
    qint64 GetCompressedSize();
    bool IsSystemObject();
    // The extension of the name with its dot; empty when it has none.
    QString GetFileExtension();
    // The Windows error number of the last listing attempt.
    quint32 GetLastErrorCode() const { return fLastErrorCode; }
    bool FollowLinks() const { return fOptions.Flags.Contains(heoFollowLinks); }
    QString EnumeratedPath() const { return fPath; }
    // Whether the walk may go below the current folder object (the link rule).
    virtual bool MayDescend();

    // What this system knows beyond the contract.
    QByteArray GetRawObjectName() const { return fEntry.RawName; }
    QByteArray GetRawFullPath();
    // The file reference number: the inode.
    quint64 GetFileReferenceNumber() const { return fEntry.Inode; }
    quint32 GetHardLinkCount() const { return fEntry.HardLinks; }
    quint32 GetOwnerId() const { return fEntry.Uid; }
    quint32 GetGroupId() const { return fEntry.Gid; }
    // The Windows error number when the current entry's facts could not be
    // read (it is still listed, with its name and kind only).
    quint32 GetEntryErrorCode() const { return fEntry.ErrorCode; }
    const TFolderEntry& CurrentEntry() const { return fEntry; }
    // The mount point that bounds the link rule (empty until first needed).
    QString RootPath() const { return fRootPath; }

private:
    // The files of several links met in one walk (device and inode): the
    // first link met carries the file's sizes, the others none, so that a
    // tree counts a file once however many of its names it holds.
    class TLinkedFiles;

    struct TFolderIdentity {
        quint64 Device = 0;
        quint64 Inode = 0;
        std::shared_ptr<const TFolderIdentity> Parent;
    };
    using TFolderIdentityPtr = std::shared_ptr<const TFolderIdentity>;

    TFileSystemEnumerator(const TFileSystemEnumerator& parent, const QByteArray& rawPath,
                          TFolderIdentityPtr identity);

    void OpenListing();
    QByteArray ObjectRawPath() const;
    bool HasCurrentObject() const { return fHasCurrent; }
    bool MatchesPattern(const QByteArray& rawName) const;
    void QueryStreams();
    void EnsureRootPath();
    bool ParentWasSymLink();
    bool ResolvesIntoCycle(quint64 device, quint64 inode) const;

    QString fPath;       // the folder listed, ending in "/"; in single-object mode the object's path
    QByteArray fRawPath; // the same as bytes
    QString fPattern;    // a wildcard part of the path, empty for all entries
    quint32 fLastErrorCode = 0;
    QString fFullPath;
    bool fSingleObjectOnly = false;
    qint64 fADSSize = -1;
    bool fLogOffUser = false;
    QString fRootPath;
    quint64 fRootDevice = 0;
    std::optional<bool> fParentWasSymLink;
    TFolderIdentityPtr fIdentity; // the folder listed and the folders above it in this walk
    // Shared by every enumerator of the walk while hard links are tracked.
    std::shared_ptr<TLinkedFiles> fLinkedFiles;
    // Whether the current entry is the first link met of its file (asked once).
    std::optional<bool> fFirstLink;

    std::unique_ptr<TFolderReader> fReader;
    // A subfolder's enumerator opens its folder by name relative to the
    // parent's open folder, so the walk has no depth bound.
    TFolderReader::THandle fParentHandle;
    QByteArray fNameInParent;
    TFolderEntry fEntry;
    bool fHasCurrent = false;
    bool fSingleObjectDone = false;
};
