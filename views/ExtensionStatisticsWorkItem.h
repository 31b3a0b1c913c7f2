#pragma once

#include "StatisticsCollections.h"
#include "WorkItem.h"

#include <memory>

class TBaseDataHM;
class TGUIDataBase;

// Reads the per-extension statistics of one element on a worker, through a
// gateway of its own, and hands them to the element on the main thread, so
// that a view showing extensions never reads on the main thread. The element
// is found again by its node number when the read is done: one that has left
// the tree meanwhile gets nothing.
class TExtensionStatisticsWorkItem : public TBasicWorkItem {
public:
    // pDBAccess is cloned. Made on the main thread.
    TExtensionStatisticsWorkItem(const TBaseDataHM& pElement, TGUIDataBase* pDBAccess);
    ~TExtensionStatisticsWorkItem() override;

    void DoWork() override;

private:
    TNodeTotalsRead fRead;
    std::unique_ptr<TGUIDataBase> fDBAccess;
    TNodeTotals fTotals;
    bool fDone = false;
};
