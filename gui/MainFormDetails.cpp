// The main window's Details page: filling the list for the tree's selection,
// renaming and deleting its elements, and the growth of its rows.
#include "MainForm.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DetailsList.h"
#include "DetailsPopup.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileOperation.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "SizeChangeWorkItems.h"
#include "SizeIncrease.h"
#include "SizeObject.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"
#include "VirtualStringTreeActions.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QToolBar>

namespace {

// The loaded folder deepest below pFrom whose path holds pPath.
TFolderDataHM* DeepestLoadedFolder(TFolderDataHM* pFrom, const QString& pPath)
{
    TFolderDataHM* found = pFrom;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const std::unique_ptr<TBaseDataHM>& child : found->LoadedChildren()) {
            auto* folder = dynamic_cast<TFolderDataHM*>(child.get());
            if (folder && folder->IsFolder() &&
                pPath.startsWith(folder->IncludePathDelimiter(folder->GetFullPath()))) {
                found = folder;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

// What the Details list shows of the set on the medium, to tell a change.
QByteArray ShownColumnsKey(TViewTypeColumns& pColumns, TMediaType pMedium)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << int(pMedium);
    for (const TColumn* column : pColumns.AllColumns()) {
        const TColumnInfo& info = column->Media().GetItem(pMedium);
        out << int(column->ViewType()) << info.Order << info.Visible << info.Width;
    }
    return key;
}

} // namespace

TDetailsList* TMainForm::DetailsList()
{
    if (!fDetailsList) {
        QWidget* page = MainPageControl->widget(DetailsSheet);
        fDetailsList = new TDetailsList(page);
        if (auto* layout = page->layout()) {
            // The list takes the page's stretch.
            if (QLayoutItem* stretch = layout->itemAt(layout->count() - 1); stretch && stretch->spacerItem())
                delete layout->takeAt(layout->count() - 1);
            layout->addWidget(fDetailsList);
        }
        fDetailsList->OnDeleteKey = [this](bool pPermanently) { DeleteSelectedDetails(true, pPermanently); };
        fDetailsList->OnSizeChangeNeeded = [this](TBaseDataHM* pElement, TViewType pViewType) {
            QueryDetailsSizeChanges(pElement, true, pViewType);
        };
        fDetailsList->OnHeaderClick = [this](int pColumn) { return DetailsListHeaderClick(pColumn); };
        fDetailsList->OnColumnsArranged = [this](bool pMoved) {
            if (pMoved)
                DetailsListHeaderDragged();
            else
                TakeDetailsColumns();
        };
        fDetailsList->OnColumnVisibilityChanged = [this](int pColumn, bool pVisible) {
            DetailsListColumnVisibilityChanged(pColumn, pVisible);
        };
        ApplyDetailsColumns();
        ConnectDetailsCheckBoxes(fDetailsList);
        InstallListHandling(fDetailsList);
        DetailsPopup();
        InstallDetailsDragDrop();
        InstallDetailsCompression();
        InstallDetailsEditing();
        FillDetailsToolBar();
    }
    return fDetailsList;
}

void TMainForm::ApplyDetailsColumns()
{
    TDetailsList* list = DetailsList();
    UpdatePercentColumnCaptions();
    TViewTypeColumns* columns = fOptions ? fOptions->fColumns : nullptr;
    if (!columns) {
        // Without options: the default columns in view-type order.
        QList<TViewType> types;
        const TViewTypes shown = TreeNodeHost().Columns();
        for (int i = 0; i < ViewTypeCount; ++i)
            if (shown.Contains(TViewType(i)))
                types << TViewType(i);
        if (types != list->Columns())
            list->SetColumns(types);
        return;
    }
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    const QByteArray key = ShownColumnsKey(*columns, medium);
    // The user's own widths stay until the set itself changes.
    if (key == fDetailsColumnsShown && list->Columns().size() == columns->Count())
        return;
    list->ApplyColumnSet(*columns);
    fDetailsColumnsShown = key;
}

bool TMainForm::TakeDetailsColumns()
{
    TViewTypeColumns* columns = fOptions ? fOptions->fColumns : nullptr;
    if (!columns || !fDetailsList || fDetailsList->Columns().size() != columns->Count())
        return false;
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    // A set changed elsewhere since the list showed it (the options dialog,
    // automation) is the newer one: the list takes it at its next fill.
    if (ShownColumnsKey(*columns, medium) != fDetailsColumnsShown)
        return false;
    fDetailsList->ExtractColumnSet(*columns);
    fDetailsColumnsShown = ShownColumnsKey(*columns, medium);
    return true;
}

void TMainForm::DetailsListHeaderDragged()
{
    // The overview lists the columns in their order.
    if (TakeDetailsColumns())
        ReloadOverViewPanel();
}

void TMainForm::DetailsListColumnVisibilityChanged(int pColumn, bool pVisible)
{
    TViewTypeColumns* columns = fOptions ? fOptions->fColumns : nullptr;
    if (!columns || !fDetailsList)
        return;
    TBusyCursor busy;
    const TViewType type = fDetailsList->ViewTypeOfColumn(pColumn);
    if (!columns->Contains(type))
        return;
    const TMediaType medium = TViewTypeColumns::CurrentMediaType();
    columns->Column(type).Media().GetItem(medium).Visible = pVisible;
    columns->InvalidateColumnOrder();
    fDetailsColumnsShown = ShownColumnsKey(*columns, medium);
    ReloadOverViewPanel();
}

QToolBar* TMainForm::DetailsToolBar() const
{
    return PageToolBars.value(DetailsSheet);
}

void TMainForm::FillDetailsToolBar()
{
    QToolBar* bar = DetailsToolBar();
    TDetailsPopup* popup = DetailsPopup();
    AddListCommands(bar);
    DeleteSelectedAction = bar->addAction(tr("Delete"));
    DeleteSelectedAction->setObjectName(QStringLiteral("DeleteSelectedAction"));
    DeleteSelectedAction->setToolTip(tr("Delete the selected items (Shift: permanently)"));
    connect(DeleteSelectedAction, &QAction::triggered, this, [this] {
        DeleteSelectedDetails(true, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    // Off until the element commands give it its work.
    bar->addAction(popup->MoveDetailsAction);
    bar->addAction(ShowDetailsPlainAction);
    ShowDetailsPlainAction->setChecked(fShowDetailsPlain);
    // Off until the element commands give it its work; the annotation filter
    // buttons (hidden) come with them.
    bar->addAction(popup->EditAnnotationAction);

    TDetailsList* list = fDetailsList;
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::UpdateDetailsActions);
    connect(list->model(), &QAbstractItemModel::modelReset, this, &TMainForm::UpdateDetailsActions);
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateDetailsActions);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &TMainForm::UpdateDetailsActions);
    UpdateDetailsActions();
}

void TMainForm::UpdateDetailsActions()
{
    if (!fDetailsList || !DeleteSelectedAction)
        return;
    TCustomRootData* root = CurrentRoot();
    TDetailsPopup::TState state;
    state.Restricted = RestrictedMode();
    state.WritableRoot = root && !root->IsSSHScan() && !root->IsExchangeScan();
    state.Selected = int(fDetailsList->SelectedElements().size());
    state.AllUnchecked = !fDetailsList->HasCheckedRows();
    DetailsPopup()->Update(state);
    UpdateCompressionActions();
    // Edit Annotation is the window's command: it follows the view the
    // commands work on, not the list's selection alone.
    UpdateElementsActions();
    UpdateListCommandActions();
    DeleteSelectedAction->setEnabled(!state.Restricted && state.WritableRoot && state.Selected > 0);
    ShowDetailsPlainAction->setChecked(fShowDetailsPlain);
}

bool TMainForm::DetailsListHeaderClick(int pColumn)
{
    TDetailsList* list = DetailsList();
    if (pColumn < 0 || pColumn >= list->Columns().size())
        return false;
    const TViewType type = list->Columns().at(pColumn);
    if (TSizeObject::IsSizeChangeViewType(type))
        QueryAllSizeChangesForViewType(list, type, false);
    else if (fShowDetailsPlain && (type == vt_FullPath || type == vt_PathWithoutName || type == vt_DirLevel))
        QueryAllPaths(list);
    // The common click sorts: the header does not sort by itself.
    ListHeaderClick(list, pColumn);
    // The user's sort is the list's from now on, also after a restart.
    if (fOptions) {
        fOptions->fDetailsSortViewType = int(type);
        fOptions->fDetailsSortDescending = list->Header()->sortIndicatorOrder() == Qt::DescendingOrder;
    }
    return false;
}

void TMainForm::StepEntries(IKovProgressControl* pProgress, int pDone, int pTotal)
{
    if (pProgress)
        pProgress->StepIt(pDone ? 1 : 0,
                          tr("Entries left:") + QLatin1Char(' ') + QString::number(pTotal - pDone),
                          tr("Entries done:") + QLatin1Char(' ') + QString::number(pDone));
}

void TMainForm::QueryAllPaths(TVirtualStringTreeEx* pList)
{
    if (!pList)
        return;
    const auto& rows = pList->Model()->Root()->Children;
    const int total = int(rows.size());
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    if (progress) {
        progress->SetCaption(QCoreApplication::applicationName());
        progress->SetMax(total);
        StepEntries(progress.get(), 0, total);
        progress->Show();
    }
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    struct TEnd {
        IKovProgressControl* Progress;
        ~TEnd()
        {
            if (Progress)
                Progress->Close();
            QGuiApplication::restoreOverrideCursor();
        }
    } end{progress.get()};
    int done = 0;
    for (const auto& node : rows) {
        // Rows are elements; only files keep their folder's path apart.
        if (auto* file = dynamic_cast<TFileDataHM*>(static_cast<TBaseDataHM*>(node->Data)))
            file->QueryPath();
        ++done;
        if (!progress)
            continue;
        StepEntries(progress.get(), done, total);
        if (progress->IsCancelled())
            break;
    }
}

void TMainForm::SetShowDetailsPlain(bool pValue)
{
    fShowDetailsPlain = pValue;
    // The option's change comes back through ApplyViewOption.
    if (fOptions)
        fOptions->SetShowDetailsPlain(pValue);
    else
        ApplyViewOption(QStringLiteral("ShowDetailsPlain"));
}

void TMainForm::ApplyViewOption(const QString& pOption)
{
    if (pOption == QLatin1String("ShowDetailsPlain")) {
        if (fOptions)
            fShowDetailsPlain = fOptions->ShowDetailsPlain();
        // A flat list is a list of files: the root shows them from now on.
        if (fShowDetailsPlain)
            if (TCustomRootData* root = CurrentRoot())
                root->SetShowFiles(true);
        if (ShowDetailsPlainAction)
            ShowDetailsPlainAction->setChecked(fShowDetailsPlain);
        // Filled again in the mode, with the columns the option set.
        ClearDetailsList();
        FillDetailsList();
    } else if (pOption == QLatin1String("ShowCheckBoxesInDetails")) {
        ApplyDetailsCheckBoxes();
        if (fDetailsList)
            fDetailsList->viewport()->update();
        fDirTree->viewport()->update();
    } else if (pOption == QLatin1String("ShowLongTooltips")) {
        fDirTree->Model()->LongHints = !fOptions || fOptions->ShowLongTooltips();
    }
}

TDetailsPopup* TMainForm::DetailsPopup()
{
    if (!fDetailsPopup) {
        TDetailsList* list = DetailsList();
        fDetailsPopup = new TDetailsPopup(list);
        fDetailsPopup->OnMoveChecked = [this] { MoveCheckedFiles(msDetails); };
        AdoptDetailsPopupActions(fDetailsPopup);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, &TMainForm::DetailsListContextPopup);
    }
    return fDetailsPopup;
}

void TMainForm::DetailsListContextPopup(const QPoint& pPosition)
{
    TDetailsList* list = DetailsList();
    if (list->RowCount() == 0)
        return;
    // The menu's commands work on the list it was opened over; the view
    // before comes back once the chosen command has taken its elements.
    QMenu* menu = DetailsPopup()->Menu();
    const QPointer<QWidget> before = fElementView;
    fElementView = list;
    auto* restore = new QObject(menu);
    connect(
        menu, &QMenu::aboutToHide, restore,
        [this, before, restore] {
            fElementView = before;
            UpdateElementsActions();
            restore->deleteLater();
        },
        Qt::QueuedConnection);
    UpdateDetailsActions();
    // The annotation limits join the list's own items once they exist.
    if (LimitTreeByGroupedDataAction && !menu->actions().contains(LimitTreeByGroupedDataAction)) {
        menu->addSeparator();
        menu->addActions({LimitTreeByGroupedDataAction, ShowAllFilesOfGroupedDataAction,
                          UnLimitTreeByGroupedDataAction, ExportGroupedDataToClipbordAction});
    }
    UpdateListLimitActions();
    menu->popup(list->viewport()->mapToGlobal(pPosition));
}

void TMainForm::ClearDetailsList()
{
    if (!fDetailsList)
        return;
    // Nothing computes for the rows that go.
    if (fDetailsList->RowCount() != 0)
        TerminateSizeChangeWorkItems();
    fDetailsList->Clear();
}

void TMainForm::FillDetailsList()
{
    TDetailsList* list = DetailsList();
    TBaseDataHM* selection = SelectedTreeNodeData();
    // The level read for the list has come: its folders join the files.
    if (fDetailsAwaitLevel && fDetailsAwaitLevel == selection && fDetailsAwaitLevel->IsExpanded()) {
        fDetailsAwaitLevel = nullptr;
        ClearDetailsList();
    }
    if (!selection || list->RowCount() != 0)
        return;
    // A level the tree is reading already fills the list when it comes.
    if (auto* folder = dynamic_cast<TFolderDataHM*>(selection); folder && folder->IsExpanding()) {
        folder->SetFillDetailsAfterExpanding();
        return;
    }
    // A folder lists its sub-folders once the tree has read them: the read
    // runs in the background, the files are listed meanwhile, and the list
    // is filled again when the level has come.
    if (auto* folder = dynamic_cast<TFolderDataHM*>(selection);
        folder && !fShowDetailsPlain && folder->HasSubfolders() && !folder->IsExpanded() &&
        folder->GetVirtualNode()) {
        folder->SetFillDetailsAfterExpanding();
        fDirTree->DirTreeExpanding(folder->GetVirtualNode());
        if (folder->IsExpanded()) {
            folder->SubFolderState(fsFillDetailsAfterExpanding);
        } else {
            fDetailsAwaitLevel = folder;
        }
    }
    ApplyDetailsColumns();
    // Until the user picks a column the list has the window's own sort, and
    // the header says so.
    if (list->Header()->sortIndicatorSection() < 0) {
        const int kept = fOptions ? fOptions->fDetailsSortViewType : -1;
        const int column = kept >= 0 && kept < ViewTypeCount ? list->ColumnOfViewType(TViewType(kept)) : -1;
        if (column >= 0)
            list->Header()->setSortIndicator(column, fOptions->fDetailsSortDescending ? Qt::DescendingOrder
                                                                                      : Qt::AscendingOrder);
        else
            SortListByViewType(list, fOptions && fOptions->SortByName() ? vt_Name : CurrentViewType());
    }
    ApplyDetailsCheckBoxes();
    TDetailsList::TFillRequest request;
    request.Selection = selection;
    request.Flat = fShowDetailsPlain;
    if (TCustomRootData* root = CurrentRoot())
        request.ShowFiles = root->GetShowFiles();
    request.Connection = fDatabase ? fDatabase->NativeConnection() : nullptr;
    request.SearchOptions = TreeNodeHost().SearchFilter();
    request.Time = selection->GetPreviousSizesTime();
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    bool filled = false;
    try {
        filled = list->Fill(request);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    list->FitNumberColumns();
    // Cancel while a flat list was read: the list goes back to the folder's
    // own rows, and the button with it.
    if (!filled && request.Flat && list->FillCancelled() && fShowDetailsPlain)
        SetShowDetailsPlain(false);
}

bool TMainForm::QueryDetailsSizeChanges(TBaseDataHM* pElement, bool pUseThread, TViewType pViewType)
{
    TCustomRootData* root = CurrentRoot();
    if (!pElement || !root || root->IsXMLImport() || !fDatabase)
        return false;
    TDateTime begin = 0, end = 0;
    if (!TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, pViewType, begin, end))
        return false;
    TSizeIncrease* growth = pElement->GetSizeIncrease(pViewType);
    if (!growth)
        return false;
    growth->SetIsCalculating(true);
    auto item = std::make_shared<TCustomSizeChangesWorkItem>(
        pElement, growth, begin, end, root->GetLastScanTimeForSizeChange(), root->FirstScanTime(),
        fDatabase->DBAccess(), TreeNodeHost().SearchFilter());
    item->SetAfterComplete([this](TCustomSizeChangesWorkItem&) {
        if (fDetailsList)
            fDetailsList->viewport()->update();
    });
    if (pUseThread) {
        SizeChangesPool().AddWorkItem(item);
    } else {
        item->DoWork();
        item->Complete();
    }
    return true;
}

void TMainForm::InstallDetailsEditing()
{
    // F2 only: a double click opens the element.
    fDetailsList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    TVirtualTreeModel* model = fDetailsList->Model();
    // The view asks every row's flags when it lays the rows out: whether the
    // element can be renamed (a look at the file system) is asked only of
    // the row an editor opens on, and of the new name.
    model->OnCanEdit = [this](const TVirtualNode* pNode, int pColumn) {
        return pColumn == 0 && fDetailsList->ElementOf(pNode) && !RestrictedMode();
    };
    fDetailsList->OnBeforeEdit = [this](const TVirtualNode* pNode, int) {
        TBaseDataHM* element = fDetailsList->ElementOf(pNode);
        return element && element->CanRename();
    };
    model->OnNewText = [this](TVirtualNode* pNode, int, const QString& pText) {
        TBusyCursor busy;
        TBaseDataHM* element = fDetailsList->ElementOf(pNode);
        if (!element || !element->CanRename())
            return false;
        const bool renamed = RenameDetailsElement(element, pText);
        // A renamed folder is the tree's node too.
        if (renamed && element && element->GetHierarchicalObjectType() == htFolder)
            fDirTree->viewport()->update();
        return renamed;
    };
}

bool TMainForm::RenameDetailsElement(TBaseDataHM* pElement, const QString& pNewName)
{
    if (!pElement || RestrictedMode() || !pElement->CanRename() || !fDatabase)
        return false;
    const QString oldName = pElement->GetName();
    if (!pElement->Rename(pNewName))
        return false;
    TCustomRootData* root = pElement->GetRoot();
    const QString prefix = root ? root->DataTablePrefix() : QString();
    TGUIDataBase* db = fDatabase->DBAccess();
    const bool stored = pElement->IsFolder()
                            ? db->RenameFolder(pElement->GetElementID(), pElement->GetName(), prefix)
                            : db->RenameFile(pElement->GetElementID(), pElement->GetName(), prefix);
    if (!stored) {
        // The database keeps the old name (its error was shown): the disk
        // takes it back, so that both name the same file.
        pElement->Rename(oldName);
        return false;
    }
    for (TDetailsList* list : {fDetailsList, fTopFilesList})
        if (list)
            list->viewport()->update();
    fDirTree->viewport()->update();
    return true;
}

void TMainForm::DeleteSelectedDetails(bool pExecute, bool pPermanently)
{
    DeleteListSelection(fDetailsList, pExecute, pPermanently);
}

void TMainForm::DeleteListSelection(TDetailsList* pList, bool pExecute, bool pPermanently)
{
    TCustomRootData* root = CurrentRoot();
    if (!pList || RestrictedMode() || !root || root->IsSSHScan() || root->IsExchangeScan())
        return;
    const QList<TBaseDataHM*> elements = pList->SelectedElements();
    if (elements.isEmpty())
        return;
    TKovFileOperationPathList paths;
    for (TBaseDataHM* element : elements)
        paths.Add(element->GetFullPath());
    QStringList skipped;
    if (pExecute) {
        DeleteThroughEngine(paths, pPermanently);
        if (paths.HasSkippedItems())
            skipped = paths.SkippedItems().Strings();
    }
    // A cancelled or partial delete: only what is gone is marked deleted.
    for (TBaseDataHM* element : elements)
        if (element->StillExisting() && !skipped.contains(element->GetFullPath()))
            skipped << element->GetFullPath();
    MarkElementsDeleted(pList, elements, skipped);
}

void TMainForm::RemoveVanishedSelection()
{
    if (!fDetailsList)
        return;
    QList<TBaseDataHM*> vanished;
    for (TBaseDataHM* element : fDetailsList->SelectedElements())
        if (!element->StillExisting())
            vanished << element;
    MarkListElementsDeleted(vanished, QStringList());
}

void TMainForm::MarkListElementsDeleted(const QList<TBaseDataHM*>& pElements, const QStringList& pSkipped)
{
    MarkElementsDeleted(fDetailsList, pElements, pSkipped);
}

void TMainForm::MarkElementsDeleted(TDetailsList* pList, const QList<TBaseDataHM*>& pElements,
                                    const QStringList& pSkipped)
{
    TCustomRootData* root = CurrentRoot();
    // The Top 100 Files may lie anywhere in the root: their folders are
    // found from the root folder down.
    const bool topFiles = pList == fTopFilesList;
    QList<TBaseDataHM*> gone;
    for (TBaseDataHM* element : pElements)
        if (!pSkipped.contains(element->GetFullPath()))
            gone << element;
    if (gone.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    if (root && fDatabase)
        fDatabase->DBAccess()->SetElementsDeletionTimes(
            gone, Now(), root->IsVirtualRoot() ? QString() : root->DataTablePrefix(), pSkipped);
    TBaseDataHM* selection = SelectedTreeNodeData();
    auto* selected = topFiles && root ? root->GetRootFolder() : dynamic_cast<TFolderDataHM*>(selection);
    auto* selectedFiles = topFiles ? nullptr : dynamic_cast<TFileCollectionHM*>(selection);
    QList<TBaseDataHM*> folders;
    for (TBaseDataHM* element : gone) {
        if (element->IsFolder()) {
            folders << element;
            continue;
        }
        if (!fShowDetailsPlain && !topFiles) {
            TFileCollectionHM* files = selectedFiles ? selectedFiles
                                       : selected    ? selected->LoadedFilesNode()
                                                     : nullptr;
            if (files)
                files->SubSize(*element, true);
            else if (selected)
                selected->SubSize(*element, true);
            continue;
        }
        if (!selected)
            continue;
        // The folder totals lose the file wherever it lies; a files node only
        // when it is the file's own folder's.
        TFolderDataHM* holder = DeepestLoadedFolder(selected, element->GetFullPath());
        holder->SubSize(*element, true);
        if (holder->IncludePathDelimiter(holder->GetFullPath()) ==
            holder->IncludePathDelimiter(QFileInfo(element->GetFullPath()).path()))
            if (TFileCollectionHM* files = holder->LoadedFilesNode())
                files->SubSize(*element, false);
    }
    pList->RemoveElements(gone);
    // The root's own biggest files go with their rows.
    if (topFiles && fTopFilesCached && root)
        for (TBaseDataHM* element : gone)
            root->GetTopFiles().Remove(static_cast<TFileDataHM*>(element));
    // The list refers to them no more: the tree lets the folders go.
    for (TBaseDataHM* folder : folders)
        if (PVirtualNode node = folder->GetVirtualNode())
            fDirTree->Model()->DeleteNode(node);
    QGuiApplication::restoreOverrideCursor();
    UpdateStatusBar();
    fDirTree->viewport()->update();
    ReloadStateViews();
}
