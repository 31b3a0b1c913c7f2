// The main window's growth: the tree's size-change work items, the roots'
// growth for the overview and the list of scans, and the earlier state of a
// root shown by "Show Previous Scan Sizes".
#include "MainForm.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DeletedDataHM.h"
#include "DetailsList.h"
#include "Dialog.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "Exceptions.h"
#include "ExportSizeChanges.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "GroupedList.h"
#include "InputQuery.h"
#include "MainThread.h"
#include "ProgressControl.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "RootList.h"
#include "RootSelection.h"
#include "SizeChangeWorkItems.h"
#include "SizeIncrease.h"
#include "TreeNodeHost.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>

#include <cmath>
#include <functional>

namespace {

// At most this many size queries run at once.
constexpr int MaxSizeChangeThreads = 8;

// The growth kinds that are reset together. ResetGrowth clears them on a tree element and
// ResetNodeSizeChanges on each shown root, so a kind left out here would keep its old value after
// the history or the shown day changes.
constexpr TViewType SizeChangeViewTypes[] = {vt_SizeChange, vt_SizeChangePercent, vt_SizeChangeLastWeek,
                                             vt_SizeChangeLastMonth, vt_FilesChange};

// Sets the element's growth values back so that they can be computed anew. It must not run while a
// work item still writes into the same values, which is why ResetNodeSizeChanges ends the work
// items first.
void ResetGrowth(TBaseDataHM* pElement)
{
    if (!pElement)
        return;
    // An element need not have a growth value of each kind; a null one is passed over.
    for (TViewType type : SizeChangeViewTypes)
        if (TSizeIncrease* growth = pElement->GetSizeIncrease(type))
            growth->Reset();
}

} // namespace

// Creates the pool on first use and hands out the same one afterwards. Code that only wants to end
// running work, such as ResetGroupedListSizeChanges, tests the member itself and so creates no
// pool for nothing.
TWorkerThreadPool& TMainForm::SizeChangesPool()
{
    if (!fSizeChangesThreadPool) {
        fSizeChangesThreadPool = std::make_unique<TWorkerThreadPool>();
        fSizeChangesThreadPool->SetMaxRunningThreads(MaxSizeChangeThreads);
    }
    return *fSizeChangesThreadPool;
}

// Covers the folder, its loaded children other than files, and its node of deleted items.
void TMainForm::StartSizeChangeQueries(TFolderDataHM* pFolder)
{
    StartTreeNodeSizeChanges(pFolder, true);
}

// Queues a size-growth query for the element and, if asked, for its children. Nothing is computed
// here: each value arrives later through its work item, whose completion repaints the tree.
// Without a root, a database gateway or a history interval the call does nothing.
void TMainForm::StartTreeNodeSizeChanges(TBaseDataHM* pElement, bool pWithChildren)
{
    TCustomRootData* root = pElement ? pElement->GetRoot() : nullptr;
    TGUIDataBase* gateway = fDatabase ? fDatabase->DBAccess() : nullptr;
    if (!root || !gateway)
        return;
    // The interval comes from pElement's root and holds for all elements queued by this call,
    // while the scan times below are taken from each element's own root.
    TDateTime begin = 0, end = 0;
    // An empty history interval has no growth to show.
    if (!TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChange, begin, end))
        return;
    QList<TBaseDataHM*> elements{pElement};
    if (pWithChildren)
        if (auto* folder = dynamic_cast<TFolderDataHM*>(pElement)) {
            // Children that are not loaded yet are left out; the loop never loads any itself.
            for (const std::unique_ptr<TBaseDataHM>& child : folder->LoadedChildren())
                if (child->GetHierarchicalObjectType() != htFile)
                    elements << child.get();
            if (folder->GetDeletedNode())
                elements << folder->GetDeletedNode();
        }
    for (TBaseDataHM* element : elements) {
        TSizeIncrease* growth = element->GetSizeIncrease(vt_SizeChange);
        // Values that need no calculation are skipped, so calling this again for the same folder
        // does not repeat finished queries.
        if (!growth || !growth->CalculationNeeded())
            continue;
        // Below a container the children can belong to member roots, whose scan times differ from
        // the container's; an element without a root falls back to pElement's.
        TCustomRootData* elementRoot = element->GetRoot() ? element->GetRoot() : root;
        // A container's own folder holds no rows; its members' folders do.
        if (elementRoot->IsVirtualRoot() && element == elementRoot->GetRootFolder())
            continue;
        // Marked before the item is queued. Set afterwards, the mark could hit a value that a
        // quick worker has already finished.
        growth->SetIsCalculating(true);
        // The item gets plain pointers to the element and its growth value. Both must live until
        // the item has run or been terminated, so work is ended before nodes are reset or removed.
        auto item = std::make_shared<TCustomSizeChangesWorkItem>(
            element, growth, begin, end, elementRoot->GetLastScanTimeForSizeChange(),
            elementRoot->FirstScanTime(), gateway, TreeNodeHost().SearchFilter());
        // With the tree sorted by name a new value changes no order, so a repaint is enough;
        // otherwise the nodes are sorted again as each value comes in.
        item->SetAfterComplete([this](TCustomSizeChangesWorkItem&) {
            // The node shows its value; sorted by value, it moves to its place.
            if (fOptions && !fOptions->SortByName() && ShowCompareInTreeView)
                fDirTree->Model()->SortTree();
            fDirTree->viewport()->update();
        });
        SizeChangesPool().AddWorkItem(item);
    }
}

// Discards the growth values in the tree and of the shown roots. If the tree shows the comparison,
// the queries for the open part of the tree are started again.
void TMainForm::ResetNodeSizeChanges()
{
    // Work items write into the values reset below, so they end first; a late result would
    // otherwise fill a value just cleared.
    TerminateSizeChangeWorkItems();
    TDirTreeModel* model = fDirTree->Model();
    // Visits all nodes the model holds, depth first, collapsed ones included, since those may hold
    // values from an earlier expansion. It is a std::function because the lambda calls itself.
    std::function<void(PVirtualNode)> walk = [&](PVirtualNode pParent) {
        for (PVirtualNode node = model->FirstChild(pParent); node; node = model->NextSibling(node)) {
            ResetGrowth(model->NodeData(node));
            walk(node);
        }
    };
    walk(nullptr);
    // The roots keep their own growth objects, apart from those of the tree's nodes, so the walk
    // above does not reach them.
    for (TCustomRootData* root : ShownRoots())
        for (TViewType type : SizeChangeViewTypes)
            root->GetSizeIncrease(type).Reset();
    if (ShowCompareInTreeView) {
        // Top-level folders are queried in any case, deeper ones only when expanded. With root R,
        // its open folder A and the closed folder B in A, queries start for R and A; B gets its
        // value as a child of A, but B's children are not queried.
        std::function<void(PVirtualNode)> restart = [&](PVirtualNode pParent) {
            for (PVirtualNode node = model->FirstChild(pParent); node; node = model->NextSibling(node)) {
                auto* folder = dynamic_cast<TFolderDataHM*>(model->NodeData(node));
                if (folder && (pParent == nullptr || folder->IsExpanded())) {
                    StartTreeNodeSizeChanges(folder, true);
                    restart(node);
                }
            }
        };
        restart(nullptr);
    }
    fDirTree->viewport()->update();
    ReloadOverViewPanel();
}

// An earlier state can be chosen only if the first and last scan lie on different days. Scans at
// 45000.25 and 45000.75 both round down to day 45000, which gives false; 45000.9 and 45001.1 give
// true.
bool TMainForm::ShowPreviousScanSizesEnabled() const
{
    const TCustomRootData* root = CurrentRoot();
    return root && root->FirstScanTime() != 0 &&
           std::floor(root->FirstScanTime()) != std::floor(root->LastScanTime());
}

// Lets the user pick a day between the first and last scan and passes it to SetPreviousScanDay,
// which decides what time that day stands for.
void TMainForm::ShowPreviousScanSizes()
{
    TCustomRootData* root = CurrentRoot();
    if (!root)
        return;
    // Equal times mean a single scan and zero means none; in both cases there is no earlier state
    // to show.
    if (root->FirstScanTime() == 0 || root->LastScanTime() == 0 ||
        root->FirstScanTime() == root->LastScanTime()) {
        TDialog::Show(tr("This function can only be used for directories that are scanned at least twice."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        return;
    }
    TDateTime day = root->PreviousSizesTime() != 0 ? root->PreviousSizesTime()
                    : root->LastScanTime() != 0    ? root->LastScanTime()
                                                   : Now();
    // The time of day is dropped, as it is for the two limits, so that the proposed day is
    // compared with them as a whole day.
    day = std::floor(day);
    // The picker writes the chosen day back into day. If it is cancelled, the root keeps the state
    // it shows.
    if (!TInputQuery::DatePicker(tr("Simulate Previous File System"),
                                 tr("Choose a day, for which the file system should be simulated."), day,
                                 std::floor(root->FirstScanTime()), std::floor(root->LastScanTime()),
                                 TDateKind::dtkDate, false))
        return;
    SetPreviousScanDay(day);
}

// Turns a day into the time the root is shown at, where zero means the current state. The part of
// pDay after the decimal point is ignored.
void TMainForm::SetPreviousScanDay(TDateTime pDay)
{
    TCustomRootData* root = CurrentRoot();
    if (!root)
        return;
    const TDateTime day = std::floor(pDay);
    TDateTime shown = day;
    // The day of the last scan and today both mean the current state. On the day of the first scan
    // its exact time is used: with a first scan at 45000.75, midnight (45000.0) would lie before
    // any data. Other days stand for their midnight.
    if (day == std::floor(root->LastScanTime()) || day == std::floor(Now()))
        shown = 0;
    else if (day == std::floor(root->FirstScanTime()))
        shown = root->FirstScanTime();
    ApplyPreviousSizesTime(root, shown);
}

// Returns to the current state. The test for zero spares a full rebuild of the views when no
// earlier state is shown.
void TMainForm::DeactivatePreviousSizes()
{
    if (TCustomRootData* root = CurrentRoot())
        if (root->PreviousSizesTime() != 0)
            ApplyPreviousSizesTime(root, 0);
}

// Stores the new time, then drops what was built for the old one and adds the root to the tree
// again. A pTime of zero returns to the current state.
void TMainForm::ApplyPreviousSizesTime(TCustomRootData* pRoot, TDateTime pTime)
{
    pRoot->SetPreviousSizesTime(pTime);
    // The container is set to the same time, so that it and this member show the same day.
    if (pRoot->Container())
        pRoot->Container()->SetPreviousSizesTime(pTime);
    // Every view is built again for the new point in time; no folder of the
    // old tree may still be read in the background when it goes.
    fDirTree->StopAllLoads();
    TerminateSizeChangeWorkItems();
    ResetNodeSizeChanges();
    ClearAllViews(false, false);
    fRoots->AddRootToTree(pRoot, QString(), true, false, true, true);
    UpdateCaption();
    // The action can be used only while an earlier state is shown.
    if (DeactivateRebuildDirAction)
        DeactivateRebuildDirAction->setEnabled(pTime != 0);
}

// Installs two callbacks that the exports and the roots call for growth values. Both keep a
// pointer to this window, so they may be called only while it exists.
void TMainForm::InstallRootGrowthWork()
{
    // Printed reports and tree texts compute the growth they print first.
    SetExportSizeChangeQuery([this](TBaseDataHM* pElement, TViewType pViewType) {
        // Without a database the export goes on with the growth values it already has.
        if (fDatabase)
            TCustomSizeChangesWorkItem::QuerySizeChangesForExport(
                pElement, pViewType, fDatabase->DBAccess(), TreeNodeHost().SearchFilter(), CurrentRoot());
    });
    // Computes one root's growth of one kind. It is written to run on a worker thread: it opens
    // its own gateway and hands changes of the value's state and of the window to the main thread
    // through Synchronize.
    TCustomRootData::SetSizeGrowthWork([this](TCustomRootData* pRoot, TViewType pIncreaseType,
                                              TDBConnectionPtr pConnection, TDateTime pStartDate,
                                              TSizeIncrease& pIncrease) {
        TDateTime begin = 0, end = 0;
        const bool hasInterval =
            pRoot && pConnection &&
            TCustomSizeChangesWorkItem::GetSizeChangeInterval(*pRoot, pIncreaseType, begin, end);
        // No interval is not an error: the value stops showing as calculating but is not marked as
        // failed.
        if (!hasInterval) {
            MainThread::Synchronize([&] { pIncrease.SetIsCalculating(false); });
            return;
        }
        // A start date given by the caller replaces the start of the default interval; the end
        // stays as it is.
        if (pStartDate != 0)
            begin = pRoot->GetCurrentTimeStamp(pStartDate);
        // The worker's own gateway on the connection's database.
        TGUIDataBase gateway(pConnection->ConnectionString());
        // Owns a root folder read just for this query when the root has none loaded. It is
        // declared outside the block because the work item uses the folder until the end of the
        // function.
        std::unique_ptr<TFolderDataHM> temporary;
        TFolderDataHM* folder = pRoot->GetRootFolder();
        if (!folder) {
            temporary = gateway.QueryRootFolderByRoot(pRoot, false, true);
            folder = temporary.get();
        }
        if (!folder) {
            MainThread::Synchronize([&] { pIncrease.SetCalculationFailed(true); });
            return;
        }
        // The item lives on the stack and runs right here, so the gateway, the folder and
        // pIncrease outlast it without shared ownership.
        TRootSizeChangesWorkItem item(pRoot, folder, &pIncrease, pIncreaseType, begin, end, &gateway);
        // Once a member root's value is stored, it is also added to its container's growth. The
        // container is looked up by its ID and may be missing, in which case the lookup gives
        // null.
        item.SetAfterStore([this](TCustomSizeChangesWorkItem& pItem) {
            auto& rootItem = static_cast<TRootSizeChangesWorkItem&>(pItem);
            TRootSizeChangesWorkItem::AddToContainer(
                *rootItem.Root(), rootItem.IncreaseType(), *rootItem.SizeIncrease(),
                [this](int pRootID) { return RootList() ? RootList()->GetRootByID(pRootID) : nullptr; });
        });
        // The exception stops here so that Complete below is reached after a failure too, and the
        // value does not stay in its calculating state.
        try {
            item.DoWork();
        } catch (...) {
            // Logged by the query; the value shows as failed.
        }
        MainThread::Synchronize([&] {
            item.Complete();
            ReloadOverViewPanel();
        });
    });
}

// Computes the growth of one kind for the list's rows, with a progress window that can be
// cancelled, then sorts the list again. The rows are first collected as functions, so that the
// Details list and the grouped lists share one loop.
void TMainForm::QueryAllSizeChangesForViewType(TVirtualStringTreeEx* pList, TViewType pViewType,
                                               bool pOnlyVisible)
{
    // Each row's query, in the list's order. The scans list comes with its
    // own work.
    QList<std::function<void()>> rows;
    if (pList && pList == fDetailsList) {
        for (const auto& node : pList->Model()->Root()->Children) {
            auto* element = static_cast<TBaseDataHM*>(node->Data);
            if (!element)
                throw EUnknownValueException(
                    QStringLiteral("Data of unexpected type inside the Details list: (none)"));
            // The test runs when the row's turn comes, not when it is collected, so a value set in
            // the meantime is not queried again.
            rows << [this, element, pViewType] {
                const TSizeIncrease* growth = element->GetSizeIncrease(pViewType);
                if (growth && !growth->IsSet())
                    QueryDetailsSizeChanges(element, false, pViewType);
            };
        }
    } else if (auto* grouped = qobject_cast<TGroupedList*>(pList); grouped && pViewType == vt_SizeChange) {
        // The key is copied into the function instead of the node, so the query does not depend on
        // the node still existing when it runs.
        for (const TVirtualNode* node : grouped->KeyRows(pOnlyVisible))
            rows << [this, grouped, key = grouped->KeyOf(node)] {
                // Passing false computes the value within the call instead of queuing it; the
                // progress would otherwise count rows whose values are still to come.
                QueryExtensionUserSizeChanges(grouped, key, false);
            };
    } else {
        return;
    }
    TWorkerThreadPool& pool = SizeChangesPool();
    // The rows are computed here; queued items wait meanwhile.
    pool.SetPaused(true);
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    const int total = int(rows.size());
    if (progress) {
        progress->SetCaption(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                             tr("Calculate Size Growth"));
        progress->SetMax(total);
        StepEntries(progress.get(), 0, total);
        progress->Show();
    }
    bool cancelled = false;
    // Sorted again, the progress gone and the pool running on every way out.
    struct TEnd {
        TVirtualStringTreeEx* List;
        IKovProgressControl* Progress;
        TWorkerThreadPool& Pool;
        // Sorting waits until the end, when the values are there; sorting after each row would
        // move rows while the loop still runs. The destructor also runs when a row's query throws,
        // so the pool cannot stay paused.
        ~TEnd()
        {
            List->SortTree();
            List->viewport()->update();
            if (Progress)
                Progress->Close();
            Pool.SetPaused(false);
        }
    };
    {
        // Declared after the progress window and thus destroyed before it, which keeps the pointer
        // it holds valid. The block ends before the wait below, because a paused pool would not
        // work off its queue.
        TEnd end{pList, progress.get(), pool};
        int done = 0;
        for (const std::function<void()>& row : rows) {
            row();
            StepEntries(progress.get(), ++done, total);
            // Tested after a row is finished, so cancelling never cuts a query short; rows already
            // computed keep their values. Cancelled after the second of five rows, the list has
            // two new values at most.
            if (progress && progress->IsCancelled()) {
                cancelled = true;
                break;
            }
        }
    }
    // After a full run the call returns only when the items queued earlier are done as well; after
    // a cancel the user is not kept waiting for them.
    if (!cancelled)
        WaitWhileWorkActive(pool);
}

// Computes the growth kinds whose columns the list shows, and does nothing for lists other than
// the grouped ones and the Details list.
void TMainForm::QueryAllSizeChangesForList(TVirtualStringTreeEx* pList)
{
    if (auto* grouped = qobject_cast<TGroupedList*>(pList)) {
        // A negative result means that the list has no such column. A hidden column is left out
        // too, since its queries would cost time for values nobody sees.
        const int column = grouped->ColumnOfViewType(vt_SizeChange);
        if (column >= 0 && !grouped->isColumnHidden(column))
            QueryAllSizeChangesForViewType(grouped, vt_SizeChange, false);
        return;
    }
    if (!pList || pList != fDetailsList)
        return;
    const TViewTypes shown = TreeNodeHost().Columns();
    const TViewTypes growth{vt_SizeChange, vt_SizeChangePercent, vt_SizeChangeLastWeek,
                            vt_SizeChangeLastMonth};
    // Each shown growth column is a run of its own, with its own progress. Cancelling one run does
    // not keep the following columns from being computed.
    for (int i = 0; i < ViewTypeCount; ++i)
        if (growth.Contains(TViewType(i)) && shown.Contains(TViewType(i)))
            QueryAllSizeChangesForViewType(pList, TViewType(i), false);
}
