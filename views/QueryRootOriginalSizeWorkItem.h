#pragma once

#include "SizeData.h"
#include "WorkItem.h"

#include <QString>

#include <functional>
#include <memory>

class TCustomRootData;
class TWorkerThreadPool;

// Reads a root's drive-level (unfiltered) sizes for its row of the list of
// scans, on a gateway of its own; done, the row is repainted, or removed
// when the sizes could not be read and roots without access are hidden.
class TQueryRootOriginalSizeWorkItem : public TBasicWorkItem {
public:
    // pRowDone runs on the main thread with whether the row goes.
    TQueryRootOriginalSizeWorkItem(TCustomRootData* pRoot, std::function<void(bool pRemoveRow)> pRowDone);

    void DoWork() override;
    // Whether the root's sizes are to be read: no container, scanned once,
    // and, when sizes with files are known already, scanned again (or
    // complete and following the change journal) with no size change yet.
    static bool ReadNeeded(TCustomRootData* pRoot);
    bool RemoveFromList() const { return fRemoveFromList; }

private:
    // The root is the main thread's: the pool thread reads into fSizes from
    // what the constructor took of it, and the sizes reach the root on the
    // main thread when the work is done, if the root is still there.
    TCustomRootData* fRoot;
    std::weak_ptr<bool> fRootAlive;
    QString fConnectionString;
    QString fRootFolderQuery;
    TSizeData fSizes;
    bool fRead = false;
    bool fSizesRead = false;
    bool fRemoveFromList = false;
};

// While the pool has work, waits 150 ms at a time handling the window's
// events; answers false.
bool WaitWhileWorkActive(TWorkerThreadPool& pPool);
