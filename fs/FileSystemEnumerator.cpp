/*
 * Lists a folder, the matches of a wildcard pattern or one single object, and serves as the local
 * file system's node in a walk through a tree. Next opens the listing on its first call and then
 * moves from entry to entry; the getters describe the current entry, so they depend on a Next that
 * answered true. GetChildHierachicalEnumerator makes the enumerator for the current folder after
 * MayDescend has ruled out loops and links back into the scanned file system. Parent and child
 * share the set of hard-linked files already met and a chain of folder identities. Paths are kept
 * twice: as raw bytes for the system calls and decoded for the callers.
 */
#include "FileSystemEnumerator.h"

#include "CommonMessageManager.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FilterMask.h"
#include "HierarchicalEnumeratorFactory.h"
#include "LongPaths.h"
#include "MountTable.h"
#include "Path.h"
#include "Privileges.h"
#include "Sid.h"
#include "SizeData.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "UserAccounts.h"
#include "VolumeInformation.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Bits of one value: an uncompressed file with streams gives 1 | 4 = 5.
constexpr quint8 CompressionUncompressed = 1;
constexpr quint8 CompressionCompressed = 2;
constexpr quint8 CompressionStreams = 4;

bool HasWildcard(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

bool IsExistingFolder(const QByteArray& rawPath)
{
    struct stat st;
    // Links are followed here, so a link to a folder counts as a folder.
    return LongPaths::Stat(rawPath, st, 0) == 0 && S_ISDIR(st.st_mode);
}

// A retry of a listing that was refused: raises the right to read every
// folder (CAP_DAC_READ_SEARCH) for this thread. False when that right cannot
// be had or was asked for within the last 500 ms.
bool EnableBackupPrivilegeForRetry()
{
    return TPrivilege::GetBackupPrivilege();
}

// The real path of a path (all links resolved); empty when it cannot be had.
QByteArray RealPath(const QByteArray& path)
{
    // With a null buffer realpath allocates the result itself, which is why it is copied and freed
    // here.
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    QByteArray result(resolved);
    free(resolved);
    return result;
}

bool IsSameOrBelow(const QByteArray& path, const QByteArray& folder)
{
    // The root needs its own case, because the general test expects a "/" right after the folder's
    // name. That test keeps "/database" from counting as below "/data".
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

} // namespace

// The files with several links that were already met, by device and inode. One set is shared by
// all enumerators of a walk, and the lock allows them to ask from different threads.
class TFileSystemEnumerator::TLinkedFiles {
public:
    // True the first time the file is met in the walk.
    bool FirstSight(quint64 pDevice, quint64 pInode)
    {
        const std::lock_guard guard(fLock);
        // Asking also marks the file as seen, so a second question about the same file gets false.
        return fSeen.insert({pDevice, pInode}).second;
    }

private:
    std::mutex fLock;
    std::set<std::pair<quint64, quint64>> fSeen;
};

TFileSystemEnumerator::TFileSystemEnumerator(const QString& path,
                                             const THierarchicalEnumeratorOptions& options)
    : TBaseVisualHierarchicalEnumerator(options), fPath(path)
{
    // Made in the enumerator that starts the walk; children and clones take over the pointer.
    if (options.Flags.Contains(heoTrackHardLinksAndADS))
        fLinkedFiles = std::make_shared<TLinkedFiles>();
    if (path.isEmpty())
        throw EInvalidArgumentValue(QStringLiteral("pPath"), path,
                                    QStringLiteral("no qualified path identifier"));
    fRawPath = FileNames::Encode(path);
}

// Makes the enumerator of a subfolder. It reads the parent's current entry, so it must be built
// while the parent still stands on that folder. The parent's open handle and the entry's raw name
// let the child open its folder relative to the parent instead of by its whole path.
TFileSystemEnumerator::TFileSystemEnumerator(const TFileSystemEnumerator& parent, const QByteArray& rawPath,
                                             TFolderIdentityPtr identity)
    : TBaseVisualHierarchicalEnumerator(parent.fOptions), fRawPath(rawPath), fRootPath(parent.fRootPath),
      fRootDevice(parent.fRootDevice),
      fParentWasSymLink(parent.fEntry.IsSymLink() || parent.fEntry.IsMountRoot),
      fIdentity(std::move(identity)), fLinkedFiles(parent.fLinkedFiles),
      fParentHandle(parent.fReader ? parent.fReader->Handle() : nullptr), fNameInParent(parent.fEntry.RawName)
{
    fPath = FileNames::Decode(rawPath);
}

TFileSystemEnumerator::~TFileSystemEnumerator()
{
    // The reader goes first, while the thread still acts as the logged-on user who opened the
    // folder.
    fReader.reset();
    if (fLogOffUser)
        TUser::LogOff();
}

TFileSystemEnumeratorPtr TFileSystemEnumerator::CreateForObject(const QString& path,
                                                                const THierarchicalEnumeratorOptions& options)
{
    QString objectPath = path;
    while (objectPath.size() > 1 && objectPath.endsWith(u'/'))
        objectPath.chop(1);
    auto result = std::make_shared<TFileSystemEnumerator>(objectPath, options);
    // Set before Next, so that OpenListing does not look for a pattern: a "*" in the name is taken
    // literally. A missing object gives an enumerator without a current entry, other errors throw.
    result->fSingleObjectOnly = true;
    result->Next();
    // Both paths are set after Next, because OpenListing reads the object through the old ones and
    // Next clears fFullPath.
    result->fPath = TPath::ExtractFilePath(objectPath);
    result->fFullPath = path;
    return result;
}

IHierarchicalEnumeratorPtr TFileSystemEnumerator::CreateForPath(const QString& path,
                                                                const THierarchicalEnumeratorOptions& options)
{
    // "//server" and "//server/share/..." name the network (the share and
    // folder enumerators take them), not local folders.
    if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")))
        return nullptr;
    return std::make_shared<TFileSystemEnumerator>(path, options);
}

IHierarchicalEnumeratorPtr TFileSystemEnumerator::CreateFor(const QString& sourceIdentifier,
                                                            const THierarchicalEnumeratorOptions& options)
{
    static const QString prefix = QStringLiteral("file:");
    if (!sourceIdentifier.startsWith(prefix, Qt::CaseInsensitive))
        return nullptr;
    // The rest of the identifier goes back to the factory and not straight to this class, so the
    // factory chooses the enumerator for it.
    return THierarchicalEnumeratorFactory::CreateForPath(
        THierarchicalEnumeratorFactory::ExtractPath(prefix, sourceIdentifier), options);
}

void TFileSystemEnumerator::RegisterWithFactory()
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const QString name = QStringLiteral("TFileSystemEnumerator");
    // Makes repeated calls harmless; the lock covers the test and the registration together.
    if (THierarchicalEnumeratorFactory::RegisteredClassNames().contains(name))
        return;
    const auto cls = THierarchicalEnumeratorClass::Of<TFileSystemEnumerator>(name);
    THierarchicalEnumeratorFactory::RegisterEnumerator(cls, false);
    THierarchicalEnumeratorFactory::SetLastResort(cls);
}

TFileSystemEnumeratorPtr TFileSystemEnumerator::Clone() const
{
    // The constructor refuses an empty path, hence the "/" as a substitute. The clone has no
    // reader and no current entry, so its first Next starts a listing of its own and leaves the
    // position of this one alone.
    auto clone =
        std::make_shared<TFileSystemEnumerator>(fPath.isEmpty() ? QStringLiteral("/") : fPath, fOptions);
    clone->fRawPath = fRawPath;
    // The pattern was already cut off the path if this enumerator has been opened, so it has to be
    // handed over separately.
    clone->fPattern = fPattern;
    clone->fRootPath = fRootPath;
    clone->fRootDevice = fRootDevice;
    clone->fIdentity = fIdentity;
    clone->fLinkedFiles = fLinkedFiles;
    clone->fParentHandle = fParentHandle;
    clone->fNameInParent = fNameInParent;
    return clone;
}

// Settles what is to be listed, opens it and retries a refused access with more rights. The
// decision is made once: afterwards the path ends in "/" or fSingleObjectOnly is set, and opening
// again after Reset skips it.
void TFileSystemEnumerator::OpenListing()
{
    // Decide what to read: a folder (path ending in "/"), the folder of a
    // wildcard pattern, or one object.
    if (!fSingleObjectOnly && !fRawPath.endsWith('/')) {
        const qsizetype slash = fPath.lastIndexOf(u'/');
        if (slash >= 0 && HasWildcard(fPath.mid(slash + 1))) {
            fPattern = fPath.mid(slash + 1);
            fPath = fPath.left(slash + 1);
            // Cut at its own last "/", since the raw and the decoded path can differ in length.
            fRawPath = fRawPath.left(fRawPath.lastIndexOf('/') + 1);
        } else if (IsExistingFolder(fRawPath)) {
            fPath += u'/';
            fRawPath += '/';
        } else {
            fSingleObjectOnly = true;
        }
    }

    if (fSingleObjectOnly) {
        fLastErrorCode = TFolderReader::ReadObject(fRawPath, fEntry);
        if (fLastErrorCode != 0 && TSystem::IsAccessDeniedError(fLastErrorCode) &&
            fOptions.Flags.Contains(heoUseBackupPrivilege) && EnableBackupPrivilegeForRetry())
            fLastErrorCode = TFolderReader::ReadObject(fRawPath, fEntry);
    } else {
        // The reader is kept over a Reset, so a new listing only opens it again.
        if (!fReader)
            fReader = fParentHandle ? std::make_unique<TFolderReader>(fRawPath, fParentHandle, fNameInParent)
                                    : std::make_unique<TFolderReader>(fRawPath);
        fLastErrorCode = fReader->Open();
        if (fLastErrorCode != 0 && TSystem::IsAccessDeniedError(fLastErrorCode) &&
            fOptions.Flags.Contains(heoUseBackupPrivilege) && EnableBackupPrivilegeForRetry())
            fLastErrorCode = fReader->Open();
        // The last attempt, made once in the life of the enumerator: fLogOffUser stays set, and
        // the destructor logs off by it.
        if (fLastErrorCode != 0 && TSystem::IsAccessDeniedError(fLastErrorCode) && !fLogOffUser &&
            TUser::LogOn(fOptions.Flags.Contains(heoUseBackupPrivilege)) == 0) {
            // A cached log-on of a user who may read the folder; this thread
            // acts as that user until the enumerator goes.
            fLogOffUser = true;
            fLastErrorCode = fReader->Open();
        }
        // Only the start of a walk gets here without an identity. A child was given one that is
        // chained to its parent.
        if (fLastErrorCode == 0 && !fIdentity)
            fIdentity = std::make_shared<TFolderIdentity>(
                TFolderIdentity{fReader->FolderDevice(), fReader->FolderInode(), nullptr});
    }

    // Looked up once for a walk: children copy the options of their parent, including the size
    // found here.
    if (fOptions.ClusterSize == 0)
        fOptions.ClusterSize = TVolumeInformationCache::GetDriveInformation(fPath).ClusterSize;

    // A missing single object is no exception: Next just answers false for it.
    if (fLastErrorCode != 0 && fLastErrorCode != WinError::FILE_NOT_FOUND)
        throw EOSError::CreateWithPath(fLastErrorCode, fPath);
}

bool TFileSystemEnumerator::MatchesPattern(const QByteArray& rawName) const
{
    // Patterns match as every pattern list of the program does: letters
    // without regard to case (names themselves stay case-sensitive).
    return fPattern.isEmpty() || PathMatchSpec(FileNames::Decode(rawName), fPattern);
}

bool TFileSystemEnumerator::Next()
{
    // These three are caches for the current entry and have to be dropped before moving on, or the
    // next entry would answer with the values of the last one.
    fFullPath.clear();
    fADSSize = -1;
    fFirstLink.reset();

    // A single object is given once. The second call ends the listing, and a third one would read
    // the object again.
    if (fSingleObjectOnly && fSingleObjectDone) {
        Reset();
        return false;
    }
    // Opens at the start and again after Reset. An open reader means the listing is still under
    // way.
    if (!fHasCurrent && !(fReader && fReader->IsOpen())) {
        fHasCurrent = false;
        OpenListing();
        if (fSingleObjectOnly) {
            fSingleObjectDone = true;
            fHasCurrent = fLastErrorCode == 0;
            if (!fHasCurrent)
                Reset();
            return fHasCurrent;
        }
    }
    while (fReader->Next(fEntry)) {
        if (!MatchesPattern(fEntry.RawName))
            continue;
        fHasCurrent = true;
        return true;
    }
    // A read error halfway ends the listing like its normal end, with false. The entries given
    // before stay valid, and only the warning and fLastErrorCode tell the difference.
    if (fReader->LastErrorCode() != 0) {
        fLastErrorCode = fReader->LastErrorCode();
        TCommonMessageManager::WriteWarning(QStringLiteral("Listing of %s ended early: %s"),
                                            {fPath, SysErrorMessage(fLastErrorCode)});
    }
    Reset();
    return false;
}

void TFileSystemEnumerator::Reset()
{
    // Closes the listing but keeps path, pattern and identity, so the next call of Next begins
    // again at the first entry.
    if (fReader)
        fReader->Close();
    fHasCurrent = false;
    fSingleObjectDone = false;
    fFullPath.clear();
}

QString TFileSystemEnumerator::GetObjectName()
{
    return fEntry.Name();
}

QString TFileSystemEnumerator::GetFullPath()
{
    // Built on demand and kept until Next or Reset. The folder path ends in "/", so the name can
    // be appended directly.
    if (fFullPath.isEmpty())
        fFullPath = fSingleObjectOnly ? FileNames::Decode(ObjectRawPath()) : fPath + fEntry.Name();
    return fFullPath;
}

QByteArray TFileSystemEnumerator::ObjectRawPath() const
{
    QByteArray path = fRawPath;
    // With a trailing "/" the system would follow a symbolic link instead of taking the link
    // itself. The root "/" is left as it is.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray TFileSystemEnumerator::GetRawFullPath()
{
    // For system calls: the bytes of the name are never decoded and encoded again on the way.
    return fSingleObjectOnly ? ObjectRawPath() : fRawPath + fEntry.RawName;
}

TAttributes TFileSystemEnumerator::GetAttributes()
{
    return fEntry.Attributes;
}

qint64 TFileSystemEnumerator::GetPlainSize()
{
    // A folder's own length is no content: the walk adds what lies below it.
    return fEntry.IsDirectory() ? 0 : fEntry.Size;
}

bool TFileSystemEnumerator::IsCompressed()
{
    return (fEntry.Attributes & (attrCompressed | attrSparseFile)) != 0;
}

bool TFileSystemEnumerator::IsSystemObject()
{
    return (fEntry.Attributes & attrSystem) != 0;
}

QString TFileSystemEnumerator::GetFileExtension()
{
    const QString name = fEntry.Name();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place begins a hidden name, not an extension: ".profile" has none, "a.tar.gz"
    // has ".gz".
    return dot > 0 ? name.mid(dot) : QString();
}

QString TFileSystemEnumerator::GetOwner()
{
    return TSID2Username::GetUserNameFromCache(TSid::ForUid(fEntry.Uid), GetFullPath());
}

void TFileSystemEnumerator::QueryStreams()
{
    // -1 means not asked yet, and Next sets it back. The result is 0 when the entry has no user
    // attributes, so the query runs once for each entry.
    if (fADSSize != -1)
        return;
    fADSSize = 0;
    qint64 size = 0;
    bool any = false;
    if (fSingleObjectOnly || !fReader || !fReader->IsOpen())
        any = TFolderReader::QueryUserAttributes(fRawPath, size);
    else if (fEntry.IsRegular() || (fEntry.IsDirectory() && !fEntry.IsSymLink()))
        any = TFolderReader::QueryUserAttributes(fReader->Fd(), fEntry.RawName, size);
    if (any) {
        fADSSize = size;
        // A side effect on the entry: GetAttributes shows this bit only after the streams were
        // queried.
        fEntry.Attributes |= attrAlternateStreams;
    }
}

qint64 TFileSystemEnumerator::GetCompressedSize()
{
    if (fEntry.IsDirectory())
        return 0;
    return TSizeData::ToWholeClusters(fEntry.Allocated, fOptions.ClusterSize);
}

qint64 TFileSystemEnumerator::GetSize()
{
    qint64 size = fOptions.Flags.Contains(heoSizeOnStorage) ? GetCompressedSize() : GetPlainSize();
    // The streams are added to either kind of size here, while CalculateObjectSize reports the
    // plain size and marks the streams only as a bit.
    if (fOptions.Flags.Contains(heoTrackHardLinksAndADS)) {
        QueryStreams();
        if (fADSSize > 0)
            size += fADSSize;
    }
    return size;
}

void TFileSystemEnumerator::CalculateObjectSize(ISizeData& sizeData)
{
    if (!fHasCurrent)
        throw EInvalidOp(
            QStringLiteral("TFileSystemEnumerator does not have a current object. Did you call Next()?"));

    const bool track = fOptions.Flags.Contains(heoTrackHardLinksAndADS);
    const bool folder = fEntry.IsDirectory();
    const qint64 size = GetPlainSize();
    bool streams = false;
    if (track) {
        QueryStreams();
        streams = (fEntry.Attributes & attrAlternateStreams) != 0;
    }

    // The system reports the bytes on disk itself (st_blocks), slack, extended
    // attribute blocks and holes included, so no cluster arithmetic is needed.
    qint64 allocated = folder ? 0 : fEntry.Allocated;
    quint8 compression = streams ? CompressionStreams : 0;
    if (fEntry.Attributes & (attrCompressed | attrSparseFile))
        compression |= CompressionCompressed;
    else
        compression |= CompressionUncompressed;
    // A file of 5000 bytes that occupies 8192 wastes 3192. Compressed and sparse files are set to
    // 0 below, since their space on disk does not follow from their length.
    qint64 wasted = allocated > size ? allocated - size : 0;
    if (fEntry.Attributes & (attrCompressed | attrSparseFile))
        wasted = 0;

    sizeData.SetSize(size);
    sizeData.SetFiles(1);
    sizeData.SetCompression(compression);
    // Sectors of 2048 bytes, rounded up: 5000 bytes need (5000 + 2047) / 2048 = 3, an empty file
    // needs 0.
    const qint64 sectors = (size + 2047) / 2048;
    sizeData.SetCDSectors(static_cast<qint32>(qMin<qint64>(sectors, INT_MAX)));
    sizeData.SetHardlinks(1);
    if (track && !folder && fEntry.HardLinks >= 2) {
        // A file takes its space once, as du counts it: the first of its
        // links met in the walk holds its sizes, every other link none. (A
        // share of the space per link would count a file whose other links
        // lie outside the tree only in part, and its length in full.)
        sizeData.SetHardlinks(static_cast<qint32>(qMin<quint32>(fEntry.HardLinks, INT_MAX)));
        // The answer is kept until the next entry, because FirstSight says true only once: a
        // second calculation for the same entry would otherwise report no size.
        if (!fFirstLink)
            fFirstLink = !fLinkedFiles || fLinkedFiles->FirstSight(fEntry.Device, fEntry.Inode);
        if (!*fFirstLink) {
            sizeData.SetSize(0);
            sizeData.SetCDSectors(0);
            allocated = 0;
            wasted = 0;
        }
    }
    sizeData.SetAllocated(allocated);
    sizeData.SetWasted(wasted);
}

void TFileSystemEnumerator::EnsureRootPath()
{
    // The root is found once and then inherited by children and clones made afterwards.
    if (!fRootPath.isEmpty())
        return;
    // For a single object the folder around it is resolved, as the object itself may be a link
    // that leads elsewhere.
    QByteArray real =
        RealPath(fSingleObjectOnly ? FileNames::Encode(TPath::ExtractFilePath(fPath)) : fRawPath);
    if (real.isEmpty())
        real = fRawPath;
    TMountEntry mount;
    fRootPath =
        TMountTable::FindMountFor(FileNames::Decode(real), mount) ? mount.MountPoint : QStringLiteral("/");
    struct stat st;
    // Major and minor number are packed into one value: 8 and 1 give 0x800000001. MayDescend packs
    // its target the same way, and the comparison of the two depends on it.
    if (stat(FileNames::Encode(fRootPath).constData(), &st) == 0)
        fRootDevice = (static_cast<quint64>(major(st.st_dev)) << 32) | minor(st.st_dev);
}

bool TFileSystemEnumerator::ParentWasSymLink()
{
    // Unset until asked. A child got its value in the constructor; only the start of a walk has to
    // look for itself, and a clone likewise.
    if (!fParentWasSymLink.has_value()) {
        QByteArray listed = fRawPath;
        // Without the trailing "/" lstat sees the link itself and not the folder behind it.
        while (listed.size() > 1 && listed.endsWith('/'))
            listed.chop(1);
        struct stat st;
        if (lstat(listed.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            fParentWasSymLink = true;
        } else {
            bool allLinks = false;
            try {
                // Works on a clone, so that looking through the folder does not move this
                // enumerator. If the listing fails, the answer is false and links are not entered
                // on its account.
                allLinks = AllSubFoldersAreLinks(Clone());
            } catch (const std::exception&) {
                allLinks = false;
            }
            fParentWasSymLink = allLinks;
        }
    }
    return *fParentWasSymLink;
}

bool TFileSystemEnumerator::ResolvesIntoCycle(quint64 device, quint64 inode) const
{
    // Goes from the listed folder itself up to the start of the walk. Device and inode must both
    // match.
    for (const TFolderIdentity* f = fIdentity.get(); f; f = f->Parent.get())
        if (f->Device == device && f->Inode == inode)
            return true;
    return false;
}

bool TFileSystemEnumerator::MayDescend()
{
    if (!IsLink())
        return true;
    // Links are entered when the options ask for it, or when the listed folder was itself reached
    // through a link or counts as one that holds only links.
    if (!FollowLinks() && !ParentWasSymLink())
        return false;

    EnsureRootPath();
    // Where the link leads: the folder's identity (links followed) and, for a
    // symbolic link, its real path. A link that cannot be resolved has no
    // target and may be entered (listing it then reports why it fails).
    struct stat target;
    auto statTarget = [&] {
        // Looked up relative to the open folder when there is one. The final 0 follows the link to
        // its target.
        if (fReader && fReader->IsOpen())
            return fstatat(fReader->Fd(), fEntry.RawName.constData(), &target, 0);
        return LongPaths::Stat(GetRawFullPath(), target, 0);
    };
    int rc = statTarget();
    // errno has to be read right after the failed lookup, before another call can change it.
    if (rc != 0 && TSystem::IsAccessDeniedError(WinErrorFromErrno(errno)) &&
        fOptions.Flags.Contains(heoUseBackupPrivilege) && EnableBackupPrivilegeForRetry())
        rc = statTarget();
    if (rc != 0)
        return true;
    const quint64 device = (static_cast<quint64>(major(target.st_dev)) << 32) | minor(target.st_dev);

    // A folder that is already open above this one in the walk would loop.
    if (ResolvesIntoCycle(device, target.st_ino))
        return false;
    // A link into the scanned file system is counted where it lies, never
    // through the link.
    if (device == fRootDevice)
        return false;
    if (fEntry.IsSymLink()) {
        // The test asks whether the root lies at or below the target. With the root "/mnt/data" a
        // link to "/mnt" is refused, as following it would lead back into the scanned tree.
        const QByteArray real = RealPath(GetRawFullPath());
        if (!real.isEmpty() && IsSameOrBelow(FileNames::Encode(fRootPath), real))
            return false; // the root or one of its ancestors
    }
    return true;
}

IHierarchicalEnumeratorPtr TFileSystemEnumerator::GetChildHierachicalEnumerator()
{
    // Null tells the walk that there is nothing below this entry to visit.
    if (!fHasCurrent || !fEntry.IsDirectory() || fSingleObjectOnly)
        return nullptr;
    if (!MayDescend())
        return nullptr;
    quint64 device = fEntry.Device;
    quint64 inode = fEntry.Inode;
    // The identity has to be that of the folder behind the link, since ResolvesIntoCycle compares
    // targets. If the target cannot be read, the link's own numbers are kept.
    if (fEntry.IsSymLink()) {
        struct stat target;
        if (fstatat(fReader->Fd(), fEntry.RawName.constData(), &target, 0) == 0) {
            device = (static_cast<quint64>(major(target.st_dev)) << 32) | minor(target.st_dev);
            inode = target.st_ino;
        }
    }
    // Has to happen before the child crosses into another file system: a child without a root
    // would take the mount point on the far side as its root.
    if (fRootPath.isEmpty() && (fEntry.IsSymLink() || fEntry.IsMountRoot))
        EnsureRootPath();
    auto identity = std::make_shared<TFolderIdentity>(TFolderIdentity{device, inode, fIdentity});
    // The added "/" makes the child's OpenListing skip its decision, so a folder named "a*b" is
    // listed as a folder and not read as a pattern.
    auto child = std::shared_ptr<TFileSystemEnumerator>(
        new TFileSystemEnumerator(*this, fRawPath + fEntry.RawName + '/', std::move(identity)));
    return child;
}

bool TFileSystemEnumerator::IsCompressable(bool decompress)
{
    if (!KeepsCompressionFlag(fPath))
        return false;
    // Without a current entry the answer is for the listed path in general.
    if (!fHasCurrent)
        return true;
    return decompress ? IsCompressed() : !IsCompressed();
}

bool TFileSystemEnumerator::ChangeCompression(bool decompress)
{
    if (!fHasCurrent)
        return false;
    // O_NOFOLLOW makes the open fail on a symbolic link, so its target is never changed by
    // mistake. O_NONBLOCK keeps the open from waiting on a pipe without a writer.
    constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
    const int fd = fReader && fReader->IsOpen() ? openat(fReader->Fd(), fEntry.RawName.constData(), openFlags)
                                                : LongPaths::OpenAt(AT_FDCWD, GetRawFullPath(), openFlags);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first and written back with one bit changed, so the other flags of the
    // file survive. The content is not rewritten here.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = decompress ? (flags & ~FS_COMPR_FL) : (flags | FS_COMPR_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    if (ok) {
        // Keeps the entry in step with the file, so that IsCompressed is right without reading the
        // entry again.
        if (decompress)
            fEntry.Attributes &= ~attrCompressed;
        else
            fEntry.Attributes |= attrCompressed;
    }
    return ok;
}
