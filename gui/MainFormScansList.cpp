// The list of scans below the directory tree.

#include "MainForm.h"

#include "BusyCursor.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "RootList.h"
#include "ScansList.h"
#include "SimilarFoldersTab.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

TScansList* TMainForm::CreateScansList(QWidget* pParent)
{
    auto* list = new TScansList(pParent);
    list->SizeFormat = [this] { return fOptions ? fOptions->SizeFormat() : TSizeFormat::Default; };
    list->OnSizeChangeNeeded = [this](TCustomRootData* pRoot, TRootViewType pType) {
        QueryScansListSizeChanges(pRoot, pType, !TKOVCommonGlobalOptions::AutomatedStart());
    };
    list->OnDeleteKey = [this] { RemoveSelectedScansFromDatabase(); };
    list->OnOpenSelected = [this] { AddSelectedScansToTree(); };

    ScansListPopup = new QMenu(list);
    ScansListPopup->setObjectName(QStringLiteral("ScansListPopup"));
    UpdateScansListAction = ScansListPopup->addAction(tr("&Update List of Scans"), this, [this] { FillScansList(true); });
    UpdateScansListAction->setObjectName(QStringLiteral("UpdateScansListAction"));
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
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &TMainForm::ShowScansListPopup);
    return list;
}

void TMainForm::ShowScansListPopup(const QPoint& pPosition)
{
    const bool selected = !ScansList->SelectedRoots().isEmpty();
    // Both write to the database: never in restricted mode.
    const bool writable = selected && !RestrictedMode();
    DirectScanScansListAction->setEnabled(writable);
    DeleteRootScansListAction->setEnabled(writable);
    ScansListPopup->popup(ScansList->viewport()->mapToGlobal(pPosition));
}

void TMainForm::RefillScansList()
{
    FillScansList(true);
}

void TMainForm::ClearScansList()
{
    if (ScansList)
        ScansList->Clear();
}

void TMainForm::FillScansList(bool pUpdateSizes)
{
    TRootList* roots = RootList();
    if (!ScansList || !roots || roots->IsEmpty())
        return;
    // Reads still queued for rows about to go are of no use.
    GlobalThreadPool().TerminateWorkItems(0, 0, TWorkItemClass::Of<TQueryRootOriginalSizeWorkItem>());
    TBusyCursor busy;
    ScansList->BeginUpdate();
    ScansList->Clear();
    for (TCustomRootData* root : *roots)
        AddScansListRoot(root, pUpdateSizes);
    ScansList->EndUpdate();
    ScansList->SortTree();
}

void TMainForm::AddScansListRoot(TCustomRootData* pRoot, bool pResetSizes)
{
    if (!ScansList || !pRoot || pRoot->IsXMLImport() || !pRoot->TestDatabaseAccess())
        return;
    if (pResetSizes)
        pRoot->ResetOriginalSizes();
    if (pRoot->GetState().Contains(rsIsContainer)) {
        ScansList->AddRoot(pRoot);
        return;
    }
    ScansList->AddRoot(pRoot);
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
        item->DoWork();
        if (const auto done = item->GetOnWorkDone())
            done();
    } else {
        GlobalThreadPool().AddWorkItem(item);
    }
}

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

bool TMainForm::QueryScansListSizeChanges(TCustomRootData* pRoot, TRootViewType pType, bool pUseThread)
{
    if (!pRoot)
        return false;
    if (!pRoot->IsScannedMoreThanOnce() && (!pRoot->HasBeenScanned() || !pRoot->GetChangeJournalActive()))
        return true;
    switch (pType) {
    case rt_SizeChange:
    case rt_SizeChangePercent:
        pRoot->CalculateSizeGrowth(pRoot->FirstScanTime(), TCustomRootData::RootViewTypeToViewType(pType),
                                   pUseThread);
        break;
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
    FillScansList(false);
    if (ActivePage() == SimilarFoldersTab && fSimilarFolders)
        fSimilarFolders->FillSimilarFolders();
}

void TMainForm::RemoveSelectedScansFromDatabase()
{
    // The list's Delete key writes to the database: never in restricted mode.
    if (!ScansList || RestrictedMode())
        return;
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
