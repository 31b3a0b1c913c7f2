/*
 * Brings one root's sizes up to date in three stages that share the item's fields. The constructor
 * decides whether a read is due and copies what it takes, DoWork turns that into sizes and two
 * result flags, and the terminate handler acts on those flags. A separate helper at the end waits
 * until a pool is idle.
 */
#include "QueryRootOriginalSizeWorkItem.h"

#include "CustomRootData.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "SystemUtils.h"
#include "WorkerThreadPool.h"

TQueryRootOriginalSizeWorkItem::TQueryRootOriginalSizeWorkItem(TCustomRootData* pRoot,
                                                               std::function<void(bool pRemoveRow)> pRowDone)
    : fRoot(pRoot)
{
    if (pRoot) {
        SetTag(pRoot->RootID());
        fRootAlive = pRoot->AliveToken();
        fConnectionString = pRoot->GetDataConnectionString();
        // Decided where the root lives; the pool thread only reads.
        fRead = ReadNeeded(pRoot);
        if (fRead) {
            // A merged root has no row of its own: nothing is read, and
            // its sizes stay as they are.
            if (!pRoot->IsVirtualRoot())
                fRootFolderQuery = pRoot->GetRootFolderQuery(true);
            fSizes = pRoot->GetOriginalSizeData();
        }
    }
    SetOnTerminate([this, done = std::move(pRowDone)](TBasicWorkItem*) {
        // A null root leaves this token empty, which also counts as expired, so the row callback
        // is not called then either.
        if (fRootAlive.expired())
            return;
        // A stop requested after the read drops the sizes, yet the row callback below still runs.
        if (fSizesRead && !TerminateRequested())
            fRoot->TakeOriginalSizes(fSizes);
        if (done)
            done(fRemoveFromList);
    });
}

bool TQueryRootOriginalSizeWorkItem::ReadNeeded(TCustomRootData* pRoot)
{
    if (!pRoot || pRoot->GetState().Contains(rsIsContainer) || pRoot->FirstScanTime() == 0)
        return false;
    if (pRoot->GetOriginalSizeData().Files > 0) {
        const bool again =
            pRoot->IsScannedMoreThanOnce() || (pRoot->HasBeenScanned() && pRoot->GetChangeJournalActive());
        // With 500 files known, a root scanned twice is read while its size change is unset; once
        // that is set, the answer is false.
        return again && !pRoot->GetSizeIncrease(vt_SizeChange).IsSet();
    }
    return true;
}

void TQueryRootOriginalSizeWorkItem::DoWork()
{
    if (Terminated() || !fRead || fRootAlive.expired() || fConnectionString.isEmpty())
        return;
    bool ok = false;
    try {
        TGUIDataBase gateway(fConnectionString);
        ok = gateway.QueryRootFolderSizes(fRootFolderQuery, false, true, fSizes);
    } catch (const std::exception&) {
        ok = false;
    }
    fSizesRead = ok;
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    // Set only after a read that was tried and failed; the early return above leaves the row in
    // place.
    if (!ok && options && options->property("HideRootsWithNoAccess").toBool())
        fRemoveFromList = true;
}

bool WaitWhileWorkActive(TWorkerThreadPool& pPool)
{
    while (pPool.GetWorkActive())
        TSystem::Delay(150, true);
    return false;
}
