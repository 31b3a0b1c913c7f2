#pragma once

#include "ScanDataBase.h"
#include "ScanWriteBehind.h"
#include "ServiceDataBase.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TFileDataHM;
class TFolderDataHM;

// The database writer of a scanning root: the writer itself, seen by the
// root through the interface the model knows, with the queue that lets the
// walk go on while its rows are written.
class TServiceScanDataBase : public TServiceDataBase, public IScanDataBase {
public:
    using TServiceDataBase::TServiceDataBase;
    ~TServiceScanDataBase() override;

    // ---- IScanDataBase
    using TServiceDataBase::SetRootStatus;
    void SetRootStatus(int pRootID, const QString& pStatus, int pFileCount) override;
    void UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus, int pRootID,
                                            const QString& pTablePrefix) override;
    using TServiceDataBase::SetRootError;
    void SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                      bool pUpdateLastScanTime, bool pUpdateNextScanTime) override;
    TDateTime BeginScanTime() const override { return TServiceDataBase::BeginScanTime(); }
    QString RootsTablePreFix() const override { return TServiceDataBase::RootsTablePreFix(); }

    // The root keeps its writer as the interface the model knows; the
    // service hands it over here and finds the whole writer again by the
    // root, without asking the interface what stands behind it.
    static void GiveTo(TCustomRootData& root, std::unique_ptr<TServiceScanDataBase> writer);
    // The writer given to the root while the root still holds it; none else.
    static TServiceScanDataBase* Of(const TCustomRootData& root);

    // The queue of the current scan's rows (made on first use).
    TScanWriteBehind& WriteBehind();

    // The scan's start and end; the stored rows read ahead go with them.
    void BeforeScan(TCustomRootData* root, bool dropGUIIndexes) override;
    void AfterScan(int rootFolderId, int fileCount, bool rootWasScannedBefore) override;

    // The stored files and sub-folders of a known folder for an update
    // scan. The walk meets folders in about the order of their numbering, so
    // the rows of the folders next to this one in that order (as it was when
    // the scan began) are read together and kept until their folders come;
    // a folder outside what was read (new since, or asked for again) is read
    // alone.
    void StoredRowsOfFolder(int folderId, TFileRows& files, TFolderRows& subFolders);
    // Folders read together.
    static constexpr int StoredRowsRange = 400;
    // Threads that read blocks ahead of the walk, each on a connection of
    // its own, and how many blocks away from one the walk asked for they
    // read.
    static constexpr int StoredRowsReaders = 2;
    static constexpr int StoredRowsBlocksAhead = 6;
    // Folders whose read-ahead rows are kept at most: past it the readers
    // wait for the walk to take rows instead of reading further (the walk
    // then reads the blocks it reaches itself).
    void SetStoredRowsKept(int folders);
    // File rows read ahead and kept at most, whatever the folders' count: a
    // tree of large folders would otherwise keep many times the rows of one
    // of small folders. A reader checks the bound before it reads, so a
    // block per reader may pass it. The walk's threads work in several
    // blocks at once, so a bound of a few blocks' rows stops the readers
    // early and leaves most blocks to the walk itself (twice the time of an
    // unchanged update scan of a million files); 100,000 rows (about 25 MiB)
    // leaves the reading to the readers.
    static constexpr int StoredFileRowsKept = 100000;
    void SetStoredFileRowsKept(int rows);
    // The most file rows the readers kept at once in this scan.
    int StoredFileRowsKeptMost() const;
    // Kept rows past this many folders are dropped (rows of folders the
    // walk never reaches pile up only in blocks the walk read itself).
    static constexpr int StoredRowsDropped = 200 * StoredRowsRange;
    // Folders of this scan whose rows were read alone (outside a block).
    int FoldersReadAlone() const;
    // How the walk met the stored rows in this scan: the blocks it read
    // itself and the time its threads spent in StoredRowsOfFolder, all
    // together (waiting for a reader or reading).
    struct TStoredRowsWaits {
        int BlocksReadByWalk = 0;
        int BlocksReadAhead = 0;
        double WalkSeconds = 0;
    };
    TStoredRowsWaits StoredRowsWaits() const;

    // The stored values of a known folder that an update scan met again;
    // FolderUnchanged answers (once) whether the folder's new values are
    // those, so that its size update can be left out.
    void RememberStoredFolder(const TFolderRow& stored);
    bool FolderUnchanged(const TFolderRow& folder);

    // Gives the pages freed since the last time back to the system, at most
    // once in TrimEveryMs (whichever thread comes).
    static void TrimFreedMemory();
    // Pages given back are faulted in again by the next rows: trimmed four
    // times a second, a million-file update scan took a tenth longer.
    static constexpr int TrimEveryMs = 2000;

    // The values the writer binds for a folder or file record.
    static TFolderRow FolderRow(TFolderDataHM& pFolder);
    static TFileRow FileRow(const TFileDataHM& pFile);

private:
    // The root this writer was given to (GiveTo).
    const TCustomRootData* fGivenTo = nullptr;
    void ForgetStoredRows();
    void StartReaders();
    void StopReaders();
    void ReadAhead();
    // The block a reader reads next (the lock held); -1 when none.
    int NextBlockAhead() const;
    // Reads a block through `read` with the lock (held on entry and on
    // return) let go meanwhile, and keeps its rows; false when it failed.
    bool ReadBlock(std::unique_lock<std::mutex>& lock, int block,
                   const std::function<void(const QList<int>&, TStoredFolderRange&)>& read);
    // Puts a block's rows among those kept (the lock held).
    void KeepBlock(int block, TStoredFolderRange& range);

    std::unique_ptr<TScanWriteBehind> fWriteBehind;
    mutable std::mutex fStoredLock;
    std::condition_variable fStoredRead;
    TStoredFolderRange fStored;
    QHash<int, TFolderRow> fStoredFolderValues;
    QHash<int, int> fBlockOfFolder; // folder key -> block
    QHash<int, QList<int>> fBlocks; // block -> folder keys
    bool fBlocksMade = false;
    bool fBlocksMaking = false;
    QSet<int> fBlocksReading; // blocks being read
    QSet<int> fBlocksRead;    // and those read in this scan
    QList<int> fAsked;        // blocks the walk asked for, in that order
    QSet<int> fAskedBlocks;   // and as a set
    bool fReadersStop = false;
    int fStoredRowsKept = 50 * StoredRowsRange;
    int fStoredFileRowsKept = StoredFileRowsKept;
    int fStoredFileRows = 0;     // file rows in fStored
    int fStoredFileRowsMost = 0; // the most of them at once
    // Whether the readers are at one of their bounds (the lock held).
    bool StoredRowsFull() const;
    int fFoldersReadAlone = 0;
    int fBlocksReadByWalk = 0;
    qint64 fWalkWaitNs = 0;
    std::vector<std::thread> fReaders;
};
