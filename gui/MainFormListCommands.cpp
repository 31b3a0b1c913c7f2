// The main window's list commands: copying, saving, printing and sending the
// list of the active page, the export's title, and the files of the tree's
// selection onto the clipboard or into a file.
#include "MainForm.h"

#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBFailureWatch.h"

#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DateUtils.h"
#include "DetailsList.h"
#include "Dialog.h"
#include "DiskSpaceManagementController.h"
#include "DuplicatesTab.h"
#include "FileCollectionHM.h"
#include "FileFilters.h"
#include "FileHelpers.h"
#include "FolderDataHM.h"
#include "GuiClipboard.h"
#include "HarrowmereController.h"
#include "OptionObjects.h"
#include "PrinterHelpers.h"
#include "ReportPrinter.h"
#include "ScansList.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "TreeNodeHost.h"
#include "TreeViewExport.h"
#include "ViewTypeList.h"
#include "VirtualStringTreeActions.h"
#include "VirtualTree.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

namespace {

// Which rows the mail takes: every visible row, or the selected ones.
enum TMailRows { mrVisible = 4, mrSelected = 2 };

// Metadata is computed in the calling thread while an export runs, and
// back in the background on every way out.
struct TExportScope {
    TMainForm& Form;
    ~TExportScope() { Form.FinishListExport(); }
};

int SelectedRowCount(const QTreeView* pList)
{
    return pList->selectionModel() ? int(pList->selectionModel()->selectedRows().size()) : 0;
}

} // namespace

void TMainForm::CreateListCommands()
{
    if (CopyListAction)
        return;
    // The actions run their own step only after the window has prepared the
    // list: their built-in handlers make way for the window's.
    CopyListAction = new TVirtualStringTreeCopy(this);
    disconnect(CopyListAction, &QAction::triggered, nullptr, nullptr);
    CopyListAction->setObjectName(QStringLiteral("CopyListAction"));
    CopyListAction->setText(tr("&Copy List"));
    CopyListAction->setToolTip(tr("Copy the contents of this list to the clipboard. If more than one item is "
                                  "selected, copy only selected items."));
    CopyListAction->SelectedOnly = true;
    connect(CopyListAction, &QAction::triggered, this, &TMainForm::CopyActiveList);

    SaveListAction = new TVirtualStringTreeSave(this);
    disconnect(SaveListAction, &QAction::triggered, nullptr, nullptr);
    SaveListAction->setObjectName(QStringLiteral("SaveListAction"));
    SaveListAction->setText(tr("&Save List..."));
    SaveListAction->setToolTip(tr("Save the list content to a file"));
    connect(SaveListAction, &QAction::triggered, this, &TMainForm::SaveActiveList);

    PrintListAction = new QAction(tr("&Print List..."), this);
    PrintListAction->setObjectName(QStringLiteral("PrintListAction"));
    PrintListAction->setToolTip(tr("Print the contents of this list"));
    connect(PrintListAction, &QAction::triggered, this, &TMainForm::PrintActiveList);

    ListEmailAction = new QAction(tr("S&end List"), this);
    ListEmailAction->setObjectName(QStringLiteral("ListEmailAction"));
    ListEmailAction->setToolTip(tr("Send the list content via email.") + u'\n' +
                                tr("If two or more items are selected, only the selected items will be "
                                   "exported."));
    connect(ListEmailAction, &QAction::triggered, this, &TMainForm::EmailActiveList);

    CreateClipboardCommands();
    for (const int page : {DetailsSheet, ExtensionsSheet, UsersSheet, TopFilesSheet, DuplicatesSheet})
        AddListCommands(PageToolBars.value(page));
    UpdateListCommandActions();
}

void TMainForm::CreateClipboardCommands()
{
    if (CopyFullPathAction)
        return;
    CopyFullPathAction = new QAction(tr("Copy Full Path to Clip&board"), this);
    CopyFullPathAction->setObjectName(QStringLiteral("CopyFullPathAction"));
    CopyFullPathAction->setToolTip(
        tr("Copies the path of the currently selected directory to the clipboard as text"));
    connect(CopyFullPathAction, &QAction::triggered, this, [this] {
        if (TBaseDataHM* element = SelectedTreeNodeData())
            TGuiClipboard::SetTextWithRetry(element->GetFullPath());
    });

    CopyFilesToClipboardAction = new QAction(tr("Copy &List of Files"), this);
    CopyFilesToClipboardAction->setObjectName(QStringLiteral("CopyFilesToClipboardAction"));
    CopyFilesToClipboardAction->setToolTip(
        tr("Copies a list of all files in the scanned branch to the clipboard"));
    connect(CopyFilesToClipboardAction, &QAction::triggered, this, &TMainForm::CopyFilesToClipboard);
    addActions({CopyFullPathAction, CopyFilesToClipboardAction});
}

void TMainForm::AddListCommandsMenu(QMenu* pPopup)
{
    QMenu* commands = pPopup->addMenu(QStringLiteral("Harrowmere"));
    for (QAction* action : {static_cast<QAction*>(CopyListAction), ListEmailAction, PrintListAction,
                            static_cast<QAction*>(SaveListAction), ShowActiveToolbarAction})
        if (action)
            commands->addAction(action);
    pPopup->addSeparator();
}

void TMainForm::AddListCommands(QToolBar* pBar)
{
    CreateListCommands();
    if (!pBar || pBar->actions().contains(CopyListAction))
        return;
    // Ahead of the page's own commands, whenever these come.
    QAction* first = pBar->actions().value(0);
    pBar->insertActions(first, {CopyListAction, ListEmailAction, PrintListAction, SaveListAction});
    pBar->insertSeparator(first);
}

void TMainForm::UpdateListCommandActions()
{
    if (!CopyListAction)
        return;
    QTreeView* list = GetActiveList();
    // Rows coming and going change what the commands may do: each list is
    // watched once.
    if (list && list->model() && !list->property("hmListCommandsWatched").toBool()) {
        list->setProperty("hmListCommandsWatched", true);
        QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::modelReset, this, &TMainForm::UpdateListCommandActions);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateListCommandActions);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TMainForm::UpdateListCommandActions);
    }
    const bool rows = list && list->model() && list->model()->rowCount() > 0;
    const bool root = CurrentRoot() != nullptr;
    CopyListAction->Tree = list;
    SaveListAction->Tree = list;
    CopyListAction->setEnabled(rows);
    SaveListAction->setEnabled(rows);
    ListEmailAction->setEnabled(root && rows);
    // Asking for a printer costs a look at the print server: once a page,
    // when there is something to print.
    const int page = ActivePage();
    if (root && rows && PrintListAction->property("hmPrinterPage") != page) {
        PrintListAction->setProperty("hmPrinterPage", page);
        PrintListAction->setProperty("hmPrinter", TKovPrinter::PrinterAvailable(false));
    }
    PrintListAction->setEnabled(root && rows && PrintListAction->property("hmPrinter").toBool());
    CopyFullPathAction->setEnabled(SelectedTreeNodeData() != nullptr);
    CopyFilesToClipboardAction->setEnabled(SelectedTreeNodeData() != nullptr);
}

void TMainForm::PrepareListExport(QTreeView* pList, bool pSelectedOnly, bool pExpandedOnly)
{
    fForceSyncMetaData = true;
    auto* list = qobject_cast<TVirtualStringTreeEx*>(pList);
    if (!list)
        return;
    if (pList == ScansList) {
        if (!pSelectedOnly)
            QueryAllScansListSizeChanges();
        return;
    }
    if (list == fDetailsList) {
        if (!pSelectedOnly)
            QueryAllSizeChangesForList(list);
        return;
    }
    // The duplicate groups' files are read in one go.
    if (list == DuplicatesList && fDuplicates) {
        if (!pExpandedOnly)
            fDuplicates->LoadAllDuplicateFiles(pSelectedOnly);
        return;
    }
    // Rows whose children come when they open get them now, so that closed
    // rows are written whole.
    if (!pExpandedOnly) {
        QAbstractItemModel* model = list->model();
        const QItemSelectionModel* selection = list->selectionModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (pSelectedOnly && !(selection && selection->isRowSelected(row, QModelIndex())))
                continue;
            if (model->canFetchMore(index))
                model->fetchMore(index);
        }
    }
    // The other lists compute the growth they show.
    if (pSelectedOnly)
        return;
    if (IViewTypeList* typed = ViewTypeListOf(list)) {
        const int column = typed->ColumnOfViewType(vt_SizeChange);
        if (column >= 0 && !list->header()->isSectionHidden(column))
            QueryAllSizeChangesForViewType(list, vt_SizeChange, false);
    }
}

void TMainForm::FinishListExport()
{
    fForceSyncMetaData = false;
}

QString TMainForm::ListExportName(QTreeView* pList) const
{
    if (!pList)
        return QString();
    if (pList == ScansList)
        return tr("List of scans");
    if (pList == fDetailsList)
        return tr("Details list");
    if (pList == ExtensionsList)
        return tr("Extensions list");
    if (pList == UsersList)
        return tr("Users list");
    if (pList == TopFilesList)
        return tr("Top 100 files list");
    if (pList == DuplicatesList)
        return tr("Duplicate files");
    return CleanMenuCaption(MainPageControl->tabText(MainPageControl->currentIndex()));
}

QString TMainForm::ListExportPath(QTreeView* pList) const
{
    TCustomRootData* root = CurrentRoot();
    const bool perRoot = (pList == DuplicatesList && !fOptions->fDuplicatesLoadPerDirectory) ||
                         (pList == TopFilesList && !fOptions->fTopFilesLoadPerDirectory);
    if (perRoot && root)
        return root->FullPath();
    TBaseDataHM* element = SelectedTreeNodeData();
    return element ? element->GetFullPath() : QString();
}

void TMainForm::ModifyListCaptionForExport(QTreeView* pList, const QString& pFileName, bool pAddCurrentDate)
{
    if (!pList)
        return;
    QString caption = ListExportName(pList);
    if (pAddCurrentDate)
        caption += u' ' + TDateUtils::GetPrefixByDateTime(Now());
    if (!IsExcelFileName(pFileName) && pList != ScansList)
        caption = QStringLiteral("%1: \"%2\"").arg(caption, ListExportPath(pList));
    pList->setWindowTitle(caption);
}

void TMainForm::CopyActiveList()
{
    CopyList(GetActiveList(), *CopyListAction);
}

void TMainForm::CopyList(QTreeView* pList, TVirtualStringTreeCopy& pAction)
{
    if (!pList || !pList->model())
        return;
    // One selected row is no choice: the whole list is copied.
    const int selected = SelectedRowCount(pList);
    const bool selectedOnly = pAction.SelectedOnly && selected > 1;
    const bool expandedOnly = pAction.ExpandedOnly && !(pAction.data().toInt() == 1 && selected <= 1);
    TExportScope scope{*this};
    PrepareListExport(pList, selectedOnly, expandedOnly);
    const bool wasExpandedOnly = pAction.ExpandedOnly;
    pAction.ExpandedOnly = expandedOnly;
    pAction.ExecuteTarget(pList);
    pAction.ExpandedOnly = wasExpandedOnly;
}

void TMainForm::SaveActiveList()
{
    SaveList(GetActiveList(), *SaveListAction);
}

void TMainForm::SaveList(QTreeView* pList, TVirtualStringTreeSave& pAction)
{
    if (!pList || !pList->model())
        return;
    pAction.Tree = pList;
    // The dialog suggests a name; without dialog the given one is taken.
    if (pAction.ShowDialog)
        pAction.FileName = QCoreApplication::applicationName() + u' ' +
                           (pList == ScansList ? ListExportName(pList)
                                               : CleanMenuCaption(MainPageControl->tabText(MainPageControl->currentIndex())));
    TExportScope scope{*this};
    pAction.OnFileNameSelected = [this, pList, &pAction](QString& pFileName) {
        PrepareListExport(pList, pAction.SelectedOnly && SelectedRowCount(pList) > 1, pAction.ExpandedOnly);
        // The separator of the medium the file's kind belongs to.
        const TFileFilter kind = TFileFilterUtils::GetFileType(pFileName);
        if (fOptions->fMedia && kind != TFileFilter::ffUndefined) {
            try {
                pAction.Separator =
                    fOptions->fMedia->Settings(TFileFilterUtils::FileFilterToMediaType(kind)).GetListSeparator();
            } catch (const EUnknownEnumException&) {
                // A kind without a medium keeps the action's separator.
            }
        }
        ModifyListCaptionForExport(pList, pFileName, true);
    };
    pAction.ExecuteTarget(pList);
    pAction.OnFileNameSelected = nullptr;
}

bool TMainForm::PrintActiveList()
{
    QTreeView* list = GetActiveList();
    if (!list || !list->model() || !TKovPrinter::PrinterReady(true))
        return false;
    TExportScope scope{*this};
    PrepareListExport(list, false, false);
    return THRMReportPrinter::PrintActiveList(*list, SelectedTreeNodeData(), ListExportName(list),
                                              ListExportPath(list), false, true);
}

bool TMainForm::EmailActiveList()
{
    return EmailList(GetActiveList());
}

bool TMainForm::EmailList(QTreeView* pList)
{
    QTreeView* list = pList;
    TCustomRootData* root = CurrentRoot();
    if (!list || !list->model() || !root)
        return false;
    // Nothing sends mail until a sender is registered: said, not pretended.
    if (!TDiskSpaceManagementController::ListMailExporter) {
        TDialog::ShowError(tr("The list cannot be sent: no e-mail sender is set up in this program."),
                           TKovDialogType::dtError);
        return false;
    }
    TBusyCursor busy;
    {
        TExportScope scope{*this};
        PrepareListExport(list, false, false);
    }
    TDiskSpaceManagementViewTypes charts;
    if (IsVisible(fOptions->ChartType()))
        charts.Include(fOptions->ChartType());
    const int mailRows = SelectedRowCount(list) < 2 ? mrVisible : mrSelected;
    return Controller()->PerformEmailListExport(list, root->FullPath(),
                                                fOptions->GenerateReportTitle(root->FullPath()), charts,
                                                mailRows);
}

namespace {

// The selected element, else the current root's folder.
TBaseDataHM* ShownElementOf(const TMainForm& pForm)
{
    if (TBaseDataHM* selected = pForm.SelectedTreeNodeData())
        return selected;
    return pForm.CurrentRoot() ? pForm.CurrentRoot()->GetRootFolder() : nullptr;
}

// The files of a selected files node (read again) or of every folder below
// a selected folder (the root's without selection), through the filter;
// none for other elements.
TFileCollectionHM* FilesOfSelection(TBaseDataHM* pElement, const TDBConnectionPtr& pConnection,
                                    std::unique_ptr<TFileCollectionHM>& pOwned)
{
    if (auto* files = dynamic_cast<TFileCollectionHM*>(pElement)) {
        files->Reset();
        return files;
    }
    if (auto* folder = dynamic_cast<TFolderDataHM*>(pElement)) {
        // With its totals: the copy and the progress go by the file count.
        pOwned = std::make_unique<TFileCollectionHM>(pConnection, folder, 0, true, true,
                                                     TreeNodeHost().SearchFilter());
        return pOwned.get();
    }
    return nullptr;
}

} // namespace

quint32 TMainForm::SaveFilesFullPath(const QString& pFileName, bool pAppend, QString* pDatabaseError)
{
    const TDBConnectionPtr connection = fDatabase ? fDatabase->NativeConnection() : nullptr;
    if (!connection)
        return WinError::INVALID_PARAMETER;
    TBusyCursor busy;
    quint32 code = 0;
    QString databaseError;
    // A list read without the database's rows would be cut or empty and
    // still written: a connection that lost its server is opened again and
    // the list read once more (the server may be back); when it is still
    // away, the failure is the database's own.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TDBFailureWatch database;
        try {
            if (attempt > 0 || !connection->Connected())
                connection->Open();
            std::unique_ptr<TFileCollectionHM> owned;
            TFileCollectionHM* files = FilesOfSelection(ShownElementOf(*this), connection, owned);
            if (!files)
                return WinError::INVALID_PARAMETER;
            std::unique_ptr<IKovProgressControl> progress = CreateProgress();
            code = files->SaveFilesFullPath(pFileName, QStringLiteral("\n"), pAppend, progress.get());
        } catch (const EOleException& e) {
            if (!database.Failed()) {
                databaseError = e.Message();
                code = WinError::CANTREAD;
                break;
            }
        }
        if (!database.Failed()) {
            databaseError.clear();
            break;
        }
        code = WinError::CANTREAD;
        databaseError = database.Message();
    }
    if (pDatabaseError)
        *pDatabaseError = databaseError;
    if (code != 0 && !databaseError.isEmpty())
        TDialog::ShowError(tr("Error while exporting files:") + u'\n' + databaseError, TKovDialogType::dtWarning);
    else if (code != 0 && code != quint32(TTreeViewExport::ErrorCancelled))
        TDialog::ShowError(tr("Error while exporting files:") + u'\n' + SysErrorMessage(code),
                           TKovDialogType::dtWarning);
    return code;
}

bool TMainForm::CopyFilesToClipboard()
{
    std::unique_ptr<TFileCollectionHM> owned;
    TFileCollectionHM* files =
        fDatabase ? FilesOfSelection(ShownElementOf(*this), fDatabase->NativeConnection(), owned) : nullptr;
    if (!files)
        return false;
    TBusyCursor busy;
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    return files->CopyToClipboard(progress.get());
}

bool TMainForm::PrintCurrentRootSilent(TBaseDataHM* pNode)
{
    TCustomRootData* root = CurrentRoot();
    if (!root || !pNode || !TKovPrinter::PrinterReady(true))
        return false;
    LoadBranchForExport(pNode, cmPrinter);
    // The report is painted as one job: when the call returns the job has
    // reached the print server, so nothing waits for an end of printing.
    return THRMReportPrinter::PrintTreeReport(pNode, root);
}

QString TMainForm::GetTreeCaption(TBaseDataHM* pNode, bool pIncludeSize, bool pIncludePrefix)
{
    return pNode ? pNode->GetCaption(pIncludeSize, pIncludePrefix) : QString();
}
