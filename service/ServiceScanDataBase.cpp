#include "ServiceScanDataBase.h"

#include "DBExceptions.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"

#include <cmath>

TServiceScanDataBase::~TServiceScanDataBase()
{
    // The queue writes through this writer: it goes first.
    fWriteBehind.reset();
}

void TServiceScanDataBase::SetRootStatus(int pRootID, const QString& pStatus, int pFileCount)
{
    TServiceDataBase::SetRootStatus(pRootID, pStatus, pFileCount);
}

void TServiceScanDataBase::UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder,
                                                              const QString& pStatus, int pRootID,
                                                              const QString&)
{
    if (!pRootFolder) {
        TServiceDataBase::SetRootStatus(pRootID, pStatus, -1);
        return;
    }
    TServiceDataBase::UpdateCurrentRootFolderInformation(FolderRow(*pRootFolder), pStatus, pRootID);
}

void TServiceScanDataBase::SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                                        bool pUpdateLastScanTime, bool pUpdateNextScanTime)
{
    TServiceDataBase::SetRootError(RootLinkFor(pRoot), pMessage, pErrorCode, pUpdateLastScanTime,
                                   pUpdateNextScanTime);
}

TScanWriteBehind& TServiceScanDataBase::WriteBehind()
{
    if (!fWriteBehind)
        fWriteBehind = std::make_unique<TScanWriteBehind>(*this);
    return *fWriteBehind;
}

void TServiceScanDataBase::BeforeScan(TCustomRootData* root, bool dropGUIIndexes)
{
    ForgetStoredRows();
    TServiceDataBase::BeforeScan(root, dropGUIIndexes);
}

void TServiceScanDataBase::AfterScan(int rootFolderId, int fileCount, bool rootWasScannedBefore)
{
    ForgetStoredRows();
    TServiceDataBase::AfterScan(rootFolderId, fileCount, rootWasScannedBefore);
}

void TServiceScanDataBase::ForgetStoredRows()
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    fStored = TStoredFolderRange();
    fBlocksRead.clear();
    fStoredFolderValues.clear();
    fBlockOfFolder.clear();
    fBlocks.clear();
    fBlocksMade = false;
}

void TServiceScanDataBase::StoredRowsOfFolder(int folderId, TFileRows& files, TFolderRows& subFolders)
{
    // Rows read ahead for folders the walk never reached (excluded, gone)
    // are dropped past this many folders rather than kept.
    constexpr int MaxKeptFolders = 50 * StoredRowsRange;
    std::unique_lock<std::mutex> lock(fStoredLock);
    if (!fBlocksMade) {
        // The blocks are cut once per scan from the folders' order at its
        // start: new folders move the numbers, not the blocks.
        fStoredRead.wait(lock, [&] { return !fBlocksMaking; });
        if (!fBlocksMade) {
            fBlocksMaking = true;
            lock.unlock();
            QList<int> keys;
            try {
                keys = GetLiveFolderKeysInNumberOrder();
            } catch (const EOleException&) {
                // Every folder is then read alone, with its own reconnect.
            }
            lock.lock();
            for (qsizetype i = 0; i < keys.size(); ++i) {
                fBlockOfFolder.insert(keys[i], int(i / StoredRowsRange));
                fBlocks[int(i / StoredRowsRange)] << keys[i];
            }
            fBlocksMaking = false;
            fBlocksMade = true;
            fStoredRead.notify_all();
        }
    }
    // Whole blocks: threads walking the tree in any order read each block
    // once.
    const int block = fBlockOfFolder.value(folderId, -1);
    fStoredRead.wait(lock, [&] { return !fBlocksReading.contains(block); });
    // A block is read once per scan: a folder asked for again is read alone.
    if (!fStored.Folders.contains(folderId) && block >= 0 && !fBlocksRead.contains(block)) {
        fBlocksReading.insert(block);
        const QList<int> keys = fBlocks.value(block);
        lock.unlock();
        TStoredFolderRange range;
        bool read = true;
        try {
            GetRowsOfFolders(keys, range);
        } catch (const EOleException&) {
            // The folder's own statements below reconnect and report.
            read = false;
        }
        lock.lock();
        fBlocksReading.remove(block);
        fStoredRead.notify_all();
        if (read) {
            fBlocksRead.insert(block);
            if (fStored.Folders.size() > MaxKeptFolders)
                fStored = TStoredFolderRange();
            for (int id : std::as_const(range.Folders)) {
                // A folder already kept stays as it was read first.
                if (fStored.Folders.contains(id))
                    continue;
                fStored.Folders.insert(id);
                if (auto f = range.Files.find(id); f != range.Files.end())
                    fStored.Files.insert(id, std::move(*f));
                if (auto d = range.SubFolders.find(id); d != range.SubFolders.end())
                    fStored.SubFolders.insert(id, std::move(*d));
            }
        }
    }
    if (fStored.Folders.remove(folderId)) {
        files = fStored.Files.take(folderId);
        subFolders = fStored.SubFolders.take(folderId);
        return;
    }
    lock.unlock();
    GetFilesOfAFolder(folderId, files);
    GetSubFoldersOfAFolder(folderId, subFolders);
}

void TServiceScanDataBase::RememberStoredFolder(const TFolderRow& stored)
{
    TFolderRow values = stored;
    values.Name.clear();
    values.FullPath.clear();
    std::lock_guard<std::mutex> lock(fStoredLock);
    fStoredFolderValues.insert(values.ID, values);
}

bool TServiceScanDataBase::FolderUnchanged(const TFolderRow& folder)
{
    TFolderRow stored;
    {
        std::lock_guard<std::mutex> lock(fStoredLock);
        if (!fStoredFolderValues.contains(folder.ID))
            return false;
        stored = fStoredFolderValues.take(folder.ID);
    }
    // Times are day numbers: a tenth of a millisecond apart is the same time.
    auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    return stored.RealSize == folder.RealSize && stored.AllocatedSize == folder.AllocatedSize &&
           stored.FileCount == folder.FileCount && stored.Attributes == folder.Attributes &&
           stored.Owner == FitText(folder.Owner, 255) && stored.FRN == folder.FRN &&
           same(stored.LastAccessTime, folder.LastAccessTime) &&
           same(stored.LastWriteTime, folder.LastWriteTime);
}

TFolderRow TServiceScanDataBase::FolderRow(TFolderDataHM& pFolder)
{
    TFolderRow row;
    row.ID = pFolder.GetElementID();
    const TBaseDataHM* parent = pFolder.GetParentFolder();
    row.ParentID = parent ? parent->GetElementID() : -1;
    row.NSLeft = pFolder.GetNSLeft();
    row.NSRight = pFolder.GetNSRight();
    row.FRN = pFolder.GetFRN();
    row.Name = pFolder.GetName();
    row.Owner = pFolder.GetOwner();
    row.Attributes = pFolder.GetAttributes();
    row.FullPath = pFolder.GetFullPath();
    row.CreationTime = pFolder.GetCreationDate().ToDateTime();
    row.LastAccessTime = pFolder.GetLastAccessDate().ToDateTime();
    row.LastWriteTime = pFolder.GetLastChangeDate().ToDateTime();
    row.RealSize = pFolder.GetRealSize();
    row.AllocatedSize = pFolder.GetAllocatedSize();
    row.FileCount = pFolder.GetFileCount();
    return row;
}

TFileRow TServiceScanDataBase::FileRow(const TFileDataHM& pFile)
{
    TFileRow row;
    row.ID = pFile.GetElementID();
    row.ParentID = pFile.GetParentID();
    row.ParentNSLeft = pFile.GetParentNSLeft();
    row.Name = pFile.GetName();
    row.RealSize = pFile.GetRealSize();
    row.AllocatedSize = pFile.GetAllocatedSize();
    row.Attributes = pFile.GetAttributes();
    row.HardLinks = pFile.GetHardLinks();
    row.FileType = pFile.GetFileTypeText();
    row.Owner = pFile.GetOwner();
    row.LastAccessTime = pFile.GetLastAccessDate().ToDateTime();
    row.LastWriteTime = pFile.GetLastChangeDate().ToDateTime();
    row.CreationTime = pFile.GetCreationDate().ToDateTime();
    for (int flag = 0; flag < 5; ++flag)
        if (pFile.HasScanFlag(static_cast<TScanFlag>(flag)))
            row.ScanFlags.Include(static_cast<TScanFlag>(flag));
    return row;
}
