#include "ServiceScanDataBase.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <malloc.h>
#include <unordered_map>

namespace {

// The writer each scanning root was given.
std::mutex gGivenLock;
std::unordered_map<const TCustomRootData*, TServiceScanDataBase*> gGiven;

} // namespace

TServiceScanDataBase::~TServiceScanDataBase()
{
    if (fGivenTo) {
        std::lock_guard lock(gGivenLock);
        // A newer writer given to the same root keeps its entry.
        if (auto it = gGiven.find(fGivenTo); it != gGiven.end() && it->second == this)
            gGiven.erase(it);
    }
    StopReaders();
    // The queue writes through this writer: it goes first.
    fWriteBehind.reset();
}

void TServiceScanDataBase::GiveTo(TCustomRootData& root, std::unique_ptr<TServiceScanDataBase> writer)
{
    if (writer) {
        std::lock_guard lock(gGivenLock);
        writer->fGivenTo = &root;
        gGiven[&root] = writer.get();
    }
    // The root's former writer goes here, after the lock is let go.
    root.SetScanDataBase(std::move(writer));
}

TServiceScanDataBase* TServiceScanDataBase::Of(const TCustomRootData& root)
{
    std::lock_guard lock(gGivenLock);
    const auto it = gGiven.find(&root);
    if (it == gGiven.end() || static_cast<IScanDataBase*>(it->second) != root.ScanDataBase())
        return nullptr;
    return it->second;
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
    // The rows the walk, the readers and the writer passed along were made
    // and freed on many threads: the allocator keeps the freed pages of each
    // thread's arena, which would carry one scan's peak into the next. They
    // go back to the system here, between scans.
    malloc_trim(0);
}

void TServiceScanDataBase::TrimFreedMemory()
{
    // Rows are made on the readers' threads and freed on the walk's, and
    // each thread's arena keeps what was freed in it: without this, a scan
    // that reads many rows while its writes wait (a move of the numbering)
    // holds several times the rows it still uses. A trim walks the arenas
    // and costs page faults afterwards, so it runs seldom.
    static std::atomic<qint64> last{0};
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const qint64 now = clock.elapsed();
    qint64 before = last.load();
    if (now - before < TrimEveryMs || !last.compare_exchange_strong(before, now))
        return;
    malloc_trim(0);
}

void TServiceScanDataBase::ForgetStoredRows()
{
    StopReaders();
    std::lock_guard<std::mutex> lock(fStoredLock);
    fStored = TStoredFolderRange();
    fStoredFileRows = 0;
    fStoredFileRowsMost = 0;
    fBlocksRead.clear();
    fStoredFolderValues.clear();
    fBlockOfFolder.clear();
    fBlocks.clear();
    fBlocksMade = false;
    fAsked.clear();
    fAskedBlocks.clear();
    fFoldersReadAlone = 0;
    fBlocksReadByWalk = 0;
    fWalkWaitNs = 0;
}

void TServiceScanDataBase::SetStoredRowsKept(int folders)
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    fStoredRowsKept = folders;
}

void TServiceScanDataBase::SetStoredFileRowsKept(int rows)
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    fStoredFileRowsKept = rows;
}

int TServiceScanDataBase::StoredFileRowsKeptMost() const
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    return fStoredFileRowsMost;
}

bool TServiceScanDataBase::StoredRowsFull() const
{
    return fStored.Folders.size() >= fStoredRowsKept || fStoredFileRows >= fStoredFileRowsKept;
}

int TServiceScanDataBase::FoldersReadAlone() const
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    return fFoldersReadAlone;
}

TServiceScanDataBase::TStoredRowsWaits TServiceScanDataBase::StoredRowsWaits() const
{
    std::lock_guard<std::mutex> lock(fStoredLock);
    TStoredRowsWaits waits;
    waits.BlocksReadByWalk = fBlocksReadByWalk;
    waits.BlocksReadAhead = int(fBlocksRead.size()) - fBlocksReadByWalk;
    waits.WalkSeconds = fWalkWaitNs / 1e9;
    return waits;
}

void TServiceScanDataBase::StartReaders()
{
    // A writer that only records its statements has nothing to read.
    if (IsOffline() || fBlocks.size() < 2)
        return;
    fReadersStop = false;
    for (int i = 0; i < StoredRowsReaders; ++i)
        fReaders.emplace_back([this] { ReadAhead(); });
}

void TServiceScanDataBase::StopReaders()
{
    {
        std::lock_guard<std::mutex> lock(fStoredLock);
        fReadersStop = true;
    }
    fStoredRead.notify_all();
    for (std::thread& t : fReaders)
        t.join();
    fReaders.clear();
}

void TServiceScanDataBase::ReadAhead()
{
    // The walk waits for the stored rows of each folder it enters; these
    // threads read them on connections of their own while the walk and the
    // writes go on, a few blocks ahead of the walk. A reader that cannot
    // connect or read stops: the walk then reads what is missing itself, on
    // the writer's connection.
    TDBConnectionPtr connection;
    try {
        connection = TDBConnection::Create(DataConnectionString());
        connection->Open();
    } catch (const EOleException&) {
        return;
    }
    const TRowQuery query = ConnectionRowQuery(connection);
    const QString prefix = FullDataTablePreFix();
    const TDBType dbType = connection->DBType();
    std::unique_lock<std::mutex> lock(fStoredLock);
    for (;;) {
        int block = -1;
        fStoredRead.wait(lock, [&] {
            if (fReadersStop)
                return true;
            if (StoredRowsFull())
                return false;
            block = NextBlockAhead();
            if (block < 0)
                return false;
            return true;
        });
        if (fReadersStop || block < 0)
            break;
        const bool read = ReadBlock(lock, block, [&](const QList<int>& keys, TStoredFolderRange& range) {
            ReadRowsOfFolders(query, dbType, prefix, keys, range);
        });
        if (!read)
            break;
    }
    lock.unlock();
    connection.reset();
}

int TServiceScanDataBase::NextBlockAhead() const
{
    // The walk's threads move from the blocks they asked for to the blocks
    // beside them, up or down the numbering (sub-folders are taken last
    // first): the nearest block to one asked for is read next, beside the
    // latest asked first.
    for (int distance = 1; distance <= StoredRowsBlocksAhead; ++distance)
        for (auto asked = fAsked.crbegin(); asked != fAsked.crend(); ++asked)
            for (int block : {*asked - distance, *asked + distance})
                if (block >= 0 && block < fBlocks.size() && !fBlocksRead.contains(block) &&
                    !fBlocksReading.contains(block))
                    return block;
    return -1;
}

bool TServiceScanDataBase::ReadBlock(std::unique_lock<std::mutex>& lock, int block,
                                     const std::function<void(const QList<int>&, TStoredFolderRange&)>& read)
{
    fBlocksReading.insert(block);
    const QList<int> keys = fBlocks.value(block);
    lock.unlock();
    TStoredFolderRange range;
    bool done = true;
    try {
        read(keys, range);
    } catch (const EOleException&) {
        done = false;
    }
    lock.lock();
    fBlocksReading.remove(block);
    if (done)
        KeepBlock(block, range);
    fStoredRead.notify_all();
    return done;
}

void TServiceScanDataBase::KeepBlock(int block, TStoredFolderRange& range)
{
    // The readers stop at fStoredRowsKept, so rows the walk still needs
    // are never dropped (each dropped folder would be read alone later, in
    // transactions of its own). Only rows of folders the walk never reaches
    // (excluded, gone) can pile up past that, in blocks the walk read
    // itself: they are dropped past StoredRowsDropped folders.
    fBlocksRead.insert(block);
    if (fStored.Folders.size() > StoredRowsDropped) {
        fStored = TStoredFolderRange();
        fStoredFileRows = 0;
    }
    for (int id : std::as_const(range.Folders)) {
        // A folder already kept stays as it was read first.
        if (fStored.Folders.contains(id))
            continue;
        fStored.Folders.insert(id);
        if (auto f = range.Files.find(id); f != range.Files.end()) {
            fStoredFileRows += int(f->size());
            fStored.Files.insert(id, std::move(*f));
        }
        if (auto d = range.SubFolders.find(id); d != range.SubFolders.end())
            fStored.SubFolders.insert(id, std::move(*d));
    }
    fStoredFileRowsMost = std::max(fStoredFileRowsMost, fStoredFileRows);
}

void TServiceScanDataBase::StoredRowsOfFolder(int folderId, TFileRows& files, TFolderRows& subFolders)
{
    QElapsedTimer timer;
    timer.start();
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
            StartReaders();
            fStoredRead.notify_all();
        }
    }
    // Whole blocks: threads walking the tree in any order read each block
    // once.
    const int block = fBlockOfFolder.value(folderId, -1);
    if (block >= 0 && !fAskedBlocks.contains(block)) {
        fAskedBlocks.insert(block);
        fAsked << block;
        fStoredRead.notify_all();
    }
    fStoredRead.wait(lock, [&] { return !fBlocksReading.contains(block); });
    // A block is read once per scan: a folder asked for again is read alone.
    if (!fStored.Folders.contains(folderId) && block >= 0 && !fBlocksRead.contains(block)) {
        // A failure is left to the folder's own statements below, which
        // reconnect and report.
        ReadBlock(lock, block,
                  [&](const QList<int>& keys, TStoredFolderRange& range) { GetRowsOfFolders(keys, range); });
        ++fBlocksReadByWalk;
    }
    if (fStored.Folders.contains(folderId)) {
        fWalkWaitNs += timer.nsecsElapsed();
        const bool wasFull = StoredRowsFull();
        fStored.Folders.remove(folderId);
        files = fStored.Files.take(folderId);
        fStoredFileRows -= int(files.size());
        subFolders = fStored.SubFolders.take(folderId);
        // Room again for the readers waiting at a bound.
        if (wasFull && !StoredRowsFull())
            fStoredRead.notify_all();
        lock.unlock();
        TrimFreedMemory();
        return;
    }
    ++fFoldersReadAlone;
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
