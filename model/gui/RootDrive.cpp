// A root's drive facts, read off the main thread and applied on it.
#include "CustomRootData.h"

#include "DirectoryHelpers.h"
#include "Format.h"
#include "GlobalOptions.h"
#include "MainThread.h"
#include "Path.h"
#include "RootKinds.h"
#include "RootOptions.h"
#include "SizeFormat.h"
#include "SysErrors.h"
#include "SystemImageList.h"
#include "ThreadUtils.h"
#include "VolumeInformation.h"

#include <QCoreApplication>

#include <mutex>

namespace {

// Guards gInvalidator, which may be set on one thread while another calls it.
std::mutex gInvalidatorLock;
std::function<void()> gInvalidator;

// Copies the callback under the lock and calls it after the release. A callback that itself sets
// the invalidator would otherwise wait for a lock its own thread holds.
void InvalidateScansList()
{
    std::function<void()> invalidate;
    {
        std::lock_guard lock(gInvalidatorLock);
        invalidate = gInvalidator;
    }
    if (invalidate)
        invalidate();
}

// What a drive query finds; read on any thread, applied on one.
struct TDriveFacts {
    // -1 stands for not known; GetDriveInformation leaves such values out of its text.
    qint64 Capacity = -1;
    qint64 FreeSpace = -1;
    qint64 UsedSpace = -1;
    bool SpaceRead = false;
    quint32 Error = 0;
    QString FileSystem;
    QString VolumeName;
    quint32 ClusterSize = 512;
};

// Works only on its parameters and a local result, touching no root, so it can run on a worker
// thread. pAvailable false skips the volume query but not the one for space.
TDriveFacts ReadDriveFacts(const QString& pFullPath, const QString& pDriveRoot, bool pAvailable)
{
    TDriveFacts facts;
    qint64 capacity = -1;
    qint64 freeSpace = -1;
    qint64 usedSpace = -1;
    if (GetVolumeSpace(pFullPath, capacity, freeSpace, usedSpace)) {
        facts.Capacity = capacity;
        facts.FreeSpace = freeSpace;
        facts.UsedSpace = usedSpace;
        facts.SpaceRead = true;
    } else {
        // The path's own error is preferred, then the last system error, then a fixed one. Error
        // is therefore nonzero whenever the space could not be read, and the callers rely on that
        // to tell failure from success.
        facts.Error = GetPathErrorCode(pFullPath);
        if (facts.Error == 0)
            facts.Error = GetLastOSError();
        if (facts.Error == 0)
            facts.Error = WinError::PATH_NOT_FOUND;
    }
    TVolumeInformationCache::TVolumeInformation info;
    // The checks run from cheap to costly; the disk is asked only for an available root with a
    // known drive. If any of them fails, the cluster size keeps its preset 512 and the volume name
    // stays empty.
    if (pAvailable && !pDriveRoot.isEmpty() && IODirectoryExists(pFullPath) &&
        TVolumeInformationCache::GetDriveInformation(pDriveRoot, info, true)) {
        facts.FileSystem = info.FileSystem;
        facts.VolumeName = info.VolumeName;
        facts.ClusterSize = static_cast<quint32>(info.ClusterSize);
    } else {
        facts.FileSystem = QCoreApplication::translate("TCustomRootData", "Unknown FS");
    }
    return facts;
}

} // namespace

// Replaces the earlier callback; an empty function switches the notification off.
void TCustomRootData::SetScansListInvalidator(std::function<void()> pInvalidate)
{
    std::lock_guard lock(gInvalidatorLock);
    gInvalidator = std::move(pInvalidate);
}

// The first answer is kept in fAvailability (0 undecided, 1 available, 2 missing), so the disk is
// not asked again on each call.
bool TCustomRootData::RootExists()
{
    if (fAvailability == 0) {
        const TRootOptionValues options = TRootOptions::Current();
        const bool missing = !options.CheckRootExist || (options.GreyOutDeletedFiles && !StillExisting());
        fAvailability = missing ? 2 : 1;
    }
    return fAvailability == 1;
}

// Reads on the calling thread and returns the error, 0 for success. Unlike QueryVolumeInformation
// it reads again when a former query has ended; only while one is running (state 2) does it return
// 0 with nothing read.
quint32 TCustomRootData::ReadVolumeData()
{
    if (fVolumeQueryState == 2)
        return 0;
    fVolumeQueryState = 2;
    const TDriveFacts facts = ReadDriveFacts(fFullPath, fDriveRoot, RootExists());
    // When the space could not be read, the sizes from before are kept instead of being
    // overwritten with -1.
    if (facts.SpaceRead) {
        fCapacity = facts.Capacity;
        fFreeSpace = facts.FreeSpace;
        fUsedSpace = facts.UsedSpace;
    }
    fFileSystemName = facts.FileSystem;
    fVolumeName = facts.VolumeName;
    fClusterSize = facts.ClusterSize;
    // Ends the running state: 1 for read, 3 for failed.
    fVolumeQueryState = facts.Error != 0 ? 3 : 1;
    return facts.Error;
}

// Starts at most one query per root, since any state but 0 returns at once. Without a GUI or
// application object it reads directly and returns the error; otherwise the 0 only says that the
// query was queued.
quint32 TCustomRootData::QueryVolumeInformation()
{
    if (fVolumeQueryState != 0)
        return 0;
    const TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    if (!options || options->NOGUI() || !QCoreApplication::instance())
        return ReadVolumeData();
    // The availability is settled here, on the main thread, so that the
    // worker touches no field of the root.
    fVolumeQueryState = 2;
    const bool available = RootExists();
    // Shared by both closures: the worker fills it, and the closure on the main thread applies it
    // once the work is done.
    auto facts = std::make_shared<TDriveFacts>();
    // Expires with the root. The second closure holds a plain this pointer and must check it
    // before touching any field, as the root can be deleted while the worker waits for a slow
    // drive.
    const std::weak_ptr<bool> alive = fAlive;
    const QString path = fFullPath;
    const QString drive = fDriveRoot;
    TProcedureWorkItem::Create(
        [facts, path, drive, available] { *facts = ReadDriveFacts(path, drive, available); },
        [this, alive, facts] {
            // The work-done closure runs on the main thread.
            if (alive.expired())
                return;
            if (facts->SpaceRead) {
                fCapacity = facts->Capacity;
                fFreeSpace = facts->FreeSpace;
                fUsedSpace = facts->UsedSpace;
            }
            fFileSystemName = facts->FileSystem;
            fVolumeName = facts->VolumeName;
            fClusterSize = facts->ClusterSize;
            fVolumeQueryState = facts->Error != 0 ? 3 : 1;
            fTitle.clear();
            InvalidateScansList();
        });
    return 0;
}

void TCustomRootData::DetermineImageIndex()
{
    fImageIndex = StillExisting() ? TKovSystemImageList::GetIndexFromPath(GetLocalPath())
                                  : TKovSystemImageList::GetFolderIconNumber();
}

// -2 means not determined yet. While the worker looks, the plain folder icon is returned but not
// stored, so the next call after the result arrives gets the real one.
int TCustomRootData::GetImageIndex()
{
    if (fImageIndex != -2)
        return fImageIndex;
    const int folderIcon = TKovSystemImageList::GetFolderIconNumber();
    // If deleted files are not greyed out, the folder icon is final and the disk is never asked.
    if (!TRootOptions::Current().GreyOutDeletedFiles) {
        fImageIndex = folderIcon;
        return fImageIndex;
    }
    const TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    // Roots that never look at the disk, and programs without event loop,
    // decide at once.
    const bool readsDisk = !IsSSHScan() && !IsExchangeScan() && !IsVirtualRoot();
    if (!readsDisk || !options || options->NOGUI() || !QCoreApplication::instance()) {
        DetermineImageIndex();
        return fImageIndex;
    }
    // One look-up per root, however often the list paints it meanwhile. The
    // worker touches no field of the root: the index is applied on the main
    // thread.
    if (!fImageIndexQueued) {
        fImageIndexQueued = true;
        // Preset to the folder icon, which therefore remains the result when the directory does
        // not exist.
        auto index = std::make_shared<int>(folderIcon);
        const std::weak_ptr<bool> alive = fAlive;
        const QString path = fFullPath;
        const QString localPath = GetLocalPath();
        TProcedureWorkItem::Create(
            [index, path, localPath] {
                if (IODirectoryExists(path))
                    *index = TKovSystemImageList::GetIndexFromPath(localPath);
            },
            [this, alive, index] {
                if (alive.expired())
                    return;
                fImageIndex = *index;
                // The list was painted with the folder icon meanwhile and has to ask again.
                InvalidateScansList();
            });
    }
    return folderIcon;
}

QString TCustomRootData::GetDrive() const
{
    return TPath::GetDrive(RootLocalForm(fDriveRoot));
}

double TCustomRootData::GetCapacity() const
{
    return TSizeFormat(suAuto).FormatValue(GetCapacityBytes());
}

double TCustomRootData::GetFreeSpace() const
{
    return TSizeFormat(suAuto).FormatValue(GetFreeSpaceBytes());
}

// With 50 GB free of 200 GB the result is 25.0. An unknown or zero capacity, or unknown free
// space, gives 0 and avoids the division.
double TCustomRootData::GetFreePercent() const
{
    const qint64 capacity = GetCapacityBytes();
    const qint64 freeSpace = GetFreeSpaceBytes();
    if (capacity <= 0 || freeSpace < 0)
        return 0;
    return static_cast<double>(freeSpace) / static_cast<double>(capacity) * 100.0;
}

// Empty for a cluster size of 0, so no meaningless unit text appears.
QString TCustomRootData::GetClusterString() const
{
    const quint32 cluster = GetClusterSize();
    if (cluster == 0)
        return QString();
    return TSizeFormat::Plain.Format(cluster) + " " +
           QCoreApplication::translate("TCustomRootData", "Bytes per Cluster");
}

// Reads local roots on the calling thread, so the values are there when the call returns. A root
// already queried, or one imported from XML, is left alone.
void TCustomRootData::ReadVolumeDataForReport()
{
    if (fVolumeQueryState != 0 || IsXMLImport())
        return;
    if (IsSSHScan() || IsExchangeScan() || IsVirtualRoot())
        QueryVolumeInformation();
    else
        ReadVolumeData();
}

// Each known part is followed by the separator and the cluster text closes the line. With ", " as
// separator and the used space unknown, the order is drive, capacity, free space, cluster size,
// with no gap where the used space would stand.
QString TCustomRootData::GetDriveInformation(const TSizeFormat& pSizeFormat, const QString& pSeparator)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("TCustomRootData", text); };
    const qint64 capacity = GetCapacityBytes();
    const qint64 freeSpace = GetFreeSpaceBytes();
    const qint64 usedSpace = GetUsedSpaceBytes();
    // What is not known is left out rather than shown as an empty field.
    QString text;
    if (const QString drive = GetDrive(); !drive.isEmpty())
        text += tr("Drive: ") + drive + pSeparator;
    if (capacity != -1)
        text += tr("Capacity: ") + pSizeFormat.Format(capacity) + pSeparator;
    if (usedSpace != -1)
        text += tr("Used: ") + pSizeFormat.Format(usedSpace) + pSeparator;
    if (freeSpace != -1)
        text += tr("Free: ") + pSizeFormat.Format(freeSpace) + pSeparator;
    return text + GetClusterString();
}
