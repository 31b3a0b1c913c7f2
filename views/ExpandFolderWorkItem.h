#pragma once

#include "WorkItem.h"

#include <memory>
#include <vector>

class INodeTree;
class TFolderDataHM;
class TGUIDataBase;
class TCustomDataBase;

// Loads one level of a folder on a worker: its files node (when it has
// files worth showing) and its sub-folders with their totals, read through
// a gateway of its own in one transaction; the level is then handed to the
// folder and its tree on the main thread in one call. A stop leaves the
// folder unexpanded, with what was added by then: the next request loads
// the level again and adds what is missing, none of its children twice.
class TExpandFolderWorkItem : public TBasicWorkItem {
public:
    // pDBAccess is cloned; the tree is the one the folder's root is shown in.
    TExpandFolderWorkItem(TFolderDataHM* pFolder, TGUIDataBase* pDBAccess);
    ~TExpandFolderWorkItem() override;

    void DoWork() override;
    // How many children the folder took (not those it held already).
    int Added() const { return fAdded; }

    // Called on the main thread after each child was added (repaint the
    // treemaps); none: nothing.
    static void SetAfterChildAdded(std::function<void()> pHandler);

    // Leaves the read transaction open on the worker's connection for the
    // loads that follow on the same thread: a map asks for hundreds of
    // folders at once, and on a database that syncs every transaction's
    // start and end to disk those syncs cost more than the reads. Only for
    // items run by a pool whose OnWorkerIdle calls EndKeptReadTransaction,
    // so that the transaction ends as soon as the worker runs out of work.
    // A kept transaction is joined for at most a second, and not after
    // RenewReadTransactions: loads never show data older than that.
    void SetKeepsReadTransaction(bool pValue) { fKeepsReadTransaction = pValue; }
    // Commits the read transaction a load of the calling thread kept open;
    // nothing when none is.
    static void EndKeptReadTransaction();
    // Later loads read in new transactions (the maps' data was reloaded).
    static void RenewReadTransactions();

private:
    // Adds the children in order on the main thread, in one call; stops
    // at a stop request (the rest are dropped).
    // pHidden, given with the whole level: the sizes of what the filters
    // left out of it, which the folder's totals still hold.
    void Hand(std::vector<std::unique_ptr<class TBaseDataHM>>& pChildren, const class TSizeData* pHidden = nullptr);

    TFolderDataHM* fFolder;
    std::unique_ptr<TGUIDataBase> fDBAccess;
    INodeTree* fTree;
    int fAdded = 0;
    bool fKeepsReadTransaction = false;
};
