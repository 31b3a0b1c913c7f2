#pragma once

#include "HierarchicalEnumerator.h"
#include "ScanWriteBehind.h"
#include "WorkItem.h"

#include <QString>

#include <memory>

class EOSError;
class TCustomRootData;
class TFolderDataHM;
class TServiceScanDataBase;

// The walk of one folder of a scan root, run on the root's worker pool.
//
// An initial scan walks the whole tree below the folder depth first in the
// one job, numbering folders as it goes. An update scan matches a folder's
// entries by name against the rows the database holds for it: unchanged
// files cost nothing, changed ones are updated, new ones inserted, rows not
// met again are marked not detected; known and new sub-folders are handed to
// further jobs while the machine has processor time to spare. A folder's
// sizes are written once its walk and every walk below it are finished.
class TScanJob : public TBasicWorkItem {
public:
    // New rows are written in batches once more than this many wait, changed
    // rows once more than the second number wait.
    static constexpr int InsertBatchLimit = 75;
    static constexpr int UpdateBatchLimit = 110;
    // Processor use (percent) below which sub-folders go to other threads.
    static constexpr int HandOffCPULimit = 80;

    // The first job of a scan: the root folder. Without an enumerator for
    // the root's path the job does nothing; without a writer nothing is
    // written.
    TScanJob(TCustomRootData* pRoot, TFolderDataHM* pRootFolder, TServiceScanDataBase* pDBAccess,
             bool pScanIsInitialScan);
    // A sub-folder's job of an update scan.
    TScanJob(TCustomRootData* pRoot, bool pScanIsInitialScan, TServiceScanDataBase* pDBAccess,
             IHierarchicalEnumeratorPtr pEnumerator, TFolderDataHM* pFolder, TFolderDataHM* pRootFolder);
    ~TScanJob() override;

    void DoWork() override;
    // Pausing and resuming are a state, not a failure: they show in the
    // root's status, never in its error.
    void SetPause(bool pValue) override;

    bool ScanIsInitialScan() const { return fScanIsInitialScan; }
    bool MayHandOffSubFolder() const;
    static bool QueryOwners() { return true; }
    static void LogScanError(const QString& pText, int pEventType, bool pWithCallStack);

    // Makes this the job the roots start their scans with.
    static void RegisterScanJobFactory();

private:
    struct TWalk;

    // pKey: where the folder's database key is (or will be, once the
    // queued row is written).
    void ScanFolderInitial(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator,
                           const TPendingFolderKey& pKey);
    void ScanKnownFolder(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator);
    void ScanNewFolder(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator);
    void CompleteFolder(TFolderDataHM* pFolder);
    void UpdateSizesUpwards(TFolderDataHM* pFolder);

    // The pause point: waits while paused; true when the job must stop.
    bool Stop() { return Terminated(); }
    // Moves on; an operating-system error ends the folder's listing (logged,
    // stored in the folder's row) and answers false.
    bool NextEntry(TWalk& pWalk);
    void EnumerationFailed(TWalk& pWalk, quint32 pCode, const QString& pMessage);
    bool Excluded(IHierarchicalEnumerator& pEnumerator) const;
    void FlushInserts(TWalk& pWalk);
    void FlushUpdates(TWalk& pWalk);
    void AppendInsert(TWalk& pWalk, std::unique_ptr<class TFileDataHM> pFile);
    void AppendUpdate(TWalk& pWalk, std::unique_ptr<class TFileDataHM> pFile);
    // Inserts the new folders under the parent and walks them (handed off or
    // here), the list's order given.
    void WalkNewFolders(TFolderDataHM* pParent, TWalk& pWalk, bool pLastFirst);
    void HandOffOrRun(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator, bool pKnown);
    // A database failure ends this branch of the scan and marks the scan as
    // failed, so that the rows it did not reach are not taken for deleted.
    void DatabaseFailed(const std::exception& pError);
    // The connection to a Unix host was lost: the scan fails as a whole.
    void HostFailed(const EOSError& pError);
    TDateTime LastScanTime() const;

    TServiceScanDataBase* fDBAccess = nullptr;
    bool fScanIsInitialScan = false;
    TCustomRootData* fRoot = nullptr;
    TFolderDataHM* fFolderToScan = nullptr;
    IHierarchicalEnumeratorPtr fFolderEnumerator;
    TFolderDataHM* fRootFolder = nullptr;
};
