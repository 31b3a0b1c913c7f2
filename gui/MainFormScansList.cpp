// The list of scans below the directory tree.

#include "MainForm.h"

#include "BusyCursor.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DirTreeShell.h"
#include "GlobalOptionsHM.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "RootList.h"
#include "ScansList.h"
#include "SimilarFoldersTab.h"
#include "VirtualStringTreeActions.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

// Builds the list of scans with its popup, fills it from the root list and runs its commands. A
// fill clears the rows, adds one for each root that passes the checks in AddScansListRoot, and
// leaves the size of a non-container root to a work item, whose callback later updates or removes
// the row. Clearing ends the queued work items first. The popup and the commands read the
// ScansList member and not the list made here, so the member must be set before one of them runs.
TScansList* TMainForm::CreateScansList(QWidget* pParent)
{
    auto* list = new TScansList(pParent);
    list->SizeFormat = [this] { return fOptions ? fOptions->SizeFormat() : TSizeFormat::Default; };
    // Size changes are worked out in a thread for a user, but on the calling thread under
    // automation, so that the values are there when the call returns.
    list->OnSizeChangeNeeded = [this](TCustomRootData* pRoot, TRootViewType pType) {
        QueryScansListSizeChanges(pRoot, pType, !TKOVCommonGlobalOptions::AutomatedStart());
    };
    list->OnDeleteKey = [this] { RemoveSelectedScansFromDatabase(); };
    list->OnOpenSelected = [this] { AddSelectedScansToTree(); };

    // Typing finds a root by its name as in the other lists.
    InstallListIncrementalSearch(list);

    ScansListPopup = new QMenu(list);
    ScansListPopup->setObjectName(QStringLiteral("ScansListPopup"));
    UpdateScansListAction = ScansListPopup->addAction(tr("&Update List of Scans"), this, [this] { FillScansList(true); });
    UpdateScansListAction->setObjectName(QStringLiteral("UpdateScansListAction"));
    // Copy and Save act on this list whichever page is shown.
    CopyScansListAction = new TVirtualStringTreeCopy(this);
    // Drops the connections the action's own class may have made to this signal. CopyList then
    // runs alone; otherwise one click could also start the class's default handling.
    disconnect(CopyScansListAction, &QAction::triggered, nullptr, nullptr);
    CopyScansListAction->setObjectName(QStringLiteral("CopyScansListAction"));
    CopyScansListAction->setText(tr("&Copy to Clipboard"));
    CopyScansListAction->setStatusTip(tr("Copy selected items to the clipboard"));
    CopyScansListAction->SelectedOnly = true;
    CopyScansListAction->Tree = list;
    connect(CopyScansListAction, &QAction::triggered, this, [this] { CopyList(ScansList, *CopyScansListAction); });
    ScansListPopup->addAction(CopyScansListAction);
    SaveScansListAction = new TVirtualStringTreeSave(this);
    disconnect(SaveScansListAction, &QAction::triggered, nullptr, nullptr);
    SaveScansListAction->setObjectName(QStringLiteral("SaveScansListAction"));
    SaveScansListAction->setText(tr("&Save List..."));
    SaveScansListAction->setStatusTip(tr("Save the contents of the list to a file"));
    SaveScansListAction->Tree = list;
    connect(SaveScansListAction, &QAction::triggered, this, [this] { SaveList(ScansList, *SaveScansListAction); });
    ScansListPopup->addAction(SaveScansListAction);
    ScansListPopup->addSeparator();
    DirectScanScansListAction = ScansListPopup->addAction(tr("Scan Directory Now"), this, [this] {
        for (TCustomRootData* root : ScansList->SelectedRoots())
            fRoots->ScanRootNow(root, false);
    });
    DirectScanScansListAction->setObjectName(QStringLiteral("DirectScanScansListAction"));
    DirectScanScansListAction->setStatusTip(tr("Rescan the directories selected in this list"));
    DeleteRootScansListAction =
        ScansListPopup->addAction(tr("Delete Directory from Database"), this, [this] { RemoveSelectedScansFromDatabase(); });
    DeleteRootScansListAction->setObjectName(QStringLiteral("DeleteRootScansListAction"));
    DeleteRootScansListAction->setStatusTip(tr("Remove the directories selected in this list from the database"));
    ScansListPopup->addSeparator();
    ShowScansListAction = ScansListPopup->addAction(tr("Show List of &Scans"));
    ShowScansListAction->setObjectName(QStringLiteral("ShowScansListAction"));
    ShowScansListAction->setCheckable(true);
    ShowScansListAction->setChecked(fOptions && fOptions->fShowDrivesPanel);
    // Bound to triggered and not to toggled: setChecked, as used in SetScansListShown and in the
    // popup's handler, does not emit triggered, so neither calls back into this slot.
    connect(ShowScansListAction, &QAction::triggered, this, &TMainForm::SetScansListShown);
    // Whoever shows the popup (this window or the shell's menu), its items
    // follow the selection and the mode.
    connect(ScansListPopup, &QMenu::aboutToShow, this, [this] {
        const bool selected = !ScansList->SelectedRoots().isEmpty();
        // Both write to the database: never in restricted mode.
        const bool writable = selected && !RestrictedMode();
        DirectScanScansListAction->setEnabled(writable);
        DeleteRootScansListAction->setEnabled(writable);
        const bool rows = ScansList->RowCount() > 0;
        CopyScansListAction->setEnabled(rows);
        SaveScansListAction->setEnabled(rows);
        ShowScansListAction->setChecked(fOptions && fOptions->fShowDrivesPanel);
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &TMainForm::ScansListContextPopup);
    return list;
}

// Tries the shell's context menu with ScansListPopup merged in and falls back to the popup alone.
// The first selected root decides: if it is an SSH or Exchange scan the shell is not asked, even
// when local roots follow in the selection.
void TMainForm::ScansListContextPopup(const QPoint& pPosition)
{
    const QList<TCustomRootData*> selected = ScansList->SelectedRoots();
    if (selected.isEmpty())
        return;
    const QPoint at = ScansList->viewport()->mapToGlobal(pPosition);
    TCustomRootData* root = selected.first();
    // The shell's commands work on the roots' folders on this machine only.
    if (!RestrictedMode() && !root->IsSSHScan() && !root->IsExchangeScan()) {
        QStringList paths;
        for (TCustomRootData* each : selected)
            if (!each->IsSSHScan() && !each->IsExchangeScan())
                paths << each->GetLocalPath();
        // A folder the shell cannot show may get the popup alone from the
        // shell component itself: it is not shown twice.
        bool shown = false;
        const QMetaObject::Connection seen =
            connect(ScansListPopup, &QMenu::aboutToShow, this, [&shown] { shown = true; });
        const bool merged = TDirTreeShell::ShowContextMenu(paths, at, this, ScansListPopup);
        // The lambda writes to a local variable by reference, so the connection has to end before
        // the method returns; a later opening of the popup would write to a dead variable.
        disconnect(seen);
        if (merged || shown)
            return;
    }
    ScansListPopup->popup(at);
}

// Stores the choice in the options and in the menu's check mark even while there is no list yet.
// Showing refills the list with sizes read anew; hiding keeps the rows.
void TMainForm::SetScansListShown(bool pShown)
{
    if (fOptions)
        fOptions->fShowDrivesPanel = pShown;
    if (ShowScansListAction)
        ShowScansListAction->setChecked(pShown);
    if (!ScansList)
        return;
    ScansList->setVisible(pShown);
    if (pShown)
        FillScansList(true);
}

void TMainForm::QueryAllScansListSizeChanges()
{
    if (!ScansList)
        return;
    TBusyCursor busy;
    for (TCustomRootData* root : ScansList->Roots())
        for (int column = 0; column < TScansList::ColumnCount; ++column) {
            const TRootViewType type = TScansList::RootViewTypeOfColumn(column);
            if (!ScansList->header()->isSectionHidden(column))
                QueryScansListSizeChanges(root, type, false);
        }
    ScansList->viewport()->update();
}

void TMainForm::RefillScansList()
{
    FillScansList(true);
}

void TMainForm::ClearScansList()
{
    if (!ScansList)
        return;
    // Reads still queued for rows about to go are of no use.
    GlobalThreadPool().TerminateWorkItems(0, 0, TWorkItemClass::Of<TQueryRootOriginalSizeWorkItem>());
    ScansList->Clear();
}

// With pUpdateSizes the roots drop their stored original sizes before these are queried again;
// without it the sizes are not reset first.
void TMainForm::FillScansList(bool pUpdateSizes)
{
    if (!ScansList)
        return;
    TRootList* roots = RootList();
    // No roots (a new, empty database): no rows, none kept of the old list.
    if (!roots || roots->IsEmpty()) {
        ClearScansList();
        return;
    }
    TBusyCursor busy;
    ScansList->BeginUpdate();
    ClearScansList();
    for (TCustomRootData* root : *roots)
        AddScansListRoot(root, pUpdateSizes);
    ScansList->EndUpdate();
    ScansList->SortTree();
}

// Adds one row and starts the query of its sizes. XML imports and roots that fail the database
// test get no row, so the list can be shorter than the root list.
void TMainForm::AddScansListRoot(TCustomRootData* pRoot, bool pResetSizes)
{
    if (!ScansList || !pRoot || pRoot->IsXMLImport() || !pRoot->TestDatabaseAccess())
        return;
    if (pResetSizes)
        pRoot->ResetOriginalSizes();
    // A container gets its row but no work item, so its original size is not queried from here.
    if (pRoot->GetState().Contains(rsIsContainer)) {
        ScansList->AddRoot(pRoot);
        return;
    }
    // The row goes in before the work item starts, as the callback expects to find it, to update
    // it or to take it out.
    ScansList->AddRoot(pRoot);
    // The item can finish after the list is destroyed. The guarded pointer is then null and the
    // callback does nothing.
    const QPointer<TScansList> list = ScansList;
    const int id = pRoot->RootID();
    auto item = std::make_shared<TQueryRootOriginalSizeWorkItem>(pRoot, [list, pRoot, id](bool pRemoveRow) {
        if (!list)
            return;
        if (pRemoveRow)
            list->RemoveRoot(id);
        else
            list->RootChanged(pRoot);
    });
    // An automation client waits for its answer: the sizes are read at once.
    if (TKOVCommonGlobalOptions::AutomatedStart()) {
        // The pool is bypassed here, so the completion step is called by hand, if the item has
        // one, and the row is up to date on return.
        item->DoWork();
        if (const auto done = item->GetOnWorkDone())
            done();
    } else {
        GlobalThreadPool().AddWorkItem(item);
    }
}

// Adds rows for roots the list lacks, matched by root id, and leaves present rows alone; rows of
// roots that have gone are not removed here.
void TMainForm::AddNewRootsToScansList()
{
    TRootList* roots = RootList();
    if (!ScansList || !roots || !ShowDrivesPanel())
        return;
    for (TCustomRootData* root : *roots)
        if (!ScansList->HasRoot(root->RootID()))
            AddScansListRoot(root, true);
}

void TMainForm::RemoveRootFromScansList(int pRootId)
{
    if (ScansList)
        ScansList->RemoveRoot(pRootId);
}

// Returns false just for a null root. True does not mean that something was calculated: roots
// without enough history and other column types return true as well.
bool TMainForm::QueryScansListSizeChanges(TCustomRootData* pRoot, TRootViewType pType, bool pUseThread)
{
    if (!pRoot)
        return false;
    // Growth needs something to compare with. A root scanned twice goes on, and so does one
    // scanned once with an active change journal; one scan without a journal ends here.
    if (!pRoot->IsScannedMoreThanOnce() && (!pRoot->HasBeenScanned() || !pRoot->GetChangeJournalActive()))
        return true;
    switch (pType) {
    case rt_SizeChange:
    case rt_SizeChangePercent:
        pRoot->CalculateSizeGrowth(pRoot->FirstScanTime(), TCustomRootData::RootViewTypeToViewType(pType),
                                   pUseThread);
        break;
    // The start is cut to a whole day: with Now() at 45000.75 the difference is 44993.75, and
    // 44993 is passed. A root that fails FirstScanBeforeOneWeek is skipped.
    case rt_SizeChangeLastWeek:
        if (pRoot->FirstScanBeforeOneWeek())
            pRoot->CalculateSizeGrowth(double(qint64(Now() - 7)), vt_SizeChangeLastWeek, pUseThread);
        break;
    case rt_SizeChangeLastMonth:
        if (pRoot->FirstScanBeforeOneMonth())
            pRoot->CalculateSizeGrowth(double(qint64(Now() - 30)), vt_SizeChangeLastMonth, pUseThread);
        break;
    default:
        break;
    }
    return true;
}

void TMainForm::SortScansList(TRootViewType pType)
{
    if (ScansList)
        ScansList->SortByRootViewType(pType);
}

void TMainForm::AddSelectedScansToTree()
{
    // The ids are taken before RefreshGlobalRoots, after which the old root pointers may no longer
    // be valid.
    const QList<int> ids = [this] {
        QList<int> result;
        for (TCustomRootData* root : ScansList->SelectedRoots())
            result << root->RootID();
        return result;
    }();
    if (ids.isEmpty())
        return;
    fRoots->RefreshGlobalRoots(false);
    TRootList* roots = RootList();
    for (int id : ids)
        if (TCustomRootData* root = roots ? roots->GetRootByID(id) : nullptr)
            fRoots->AddRootToTree(root, QString(), false, false, false, true);
    // The rows are rebuilt on the current root objects; false keeps the original sizes from being
    // reset.
    FillScansList(false);
    if (ActivePage() == SimilarFoldersTab && fSimilarFolders)
        fSimilarFolders->FillSimilarFolders();
}

void TMainForm::RemoveSelectedScansFromDatabase()
{
    // The list's Delete key writes to the database: never in restricted mode.
    if (!ScansList || RestrictedMode())
        return;
    // Copied up front because removals can change both the root list and the selection this is
    // read from.
    QList<int> ids;
    for (TCustomRootData* root : ScansList->SelectedRoots())
        ids << root->RootID();
    for (int id : ids) {
        // A removal refreshes the root list: each root is looked up anew.
        TRootList* roots = RootList();
        if (TCustomRootData* root = roots ? roots->GetRootByID(id) : nullptr)
            fRoots->RemoveRootFromDatabase(root, true);
    }
}
