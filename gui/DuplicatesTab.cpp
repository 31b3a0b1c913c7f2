/*
 * Fills the Duplicate Files page and runs its commands. A fill creates group rows only; the files
 * of a group are read from the database when the view opens it or a command needs them, through
 * AddDupFilesToNode. Commands act on rows that are checked or selected, and the pass over the
 * whole tree in UpdateActions decides which commands are enabled. Replacing, comparing and
 * deleting work on the files themselves, then bring the database or the rows into line. Reloading
 * must clear the list first, since a fill leaves a list that already has groups alone.
 */
#include "DuplicatesTab.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DatabaseConnection.h"
#include "DeduplicateDialog.h"
#include "DirTreeShell.h"
#include "Dialog.h"
#include "DuplicateFileGroup.h"
#include "DuplicatesList.h"
#include "Exceptions.h"
#include "Format.h"
#include "DateTime.h"
#include "Path.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "MountTable.h"
#include "NodeQueryTexts.h"
#include "ProgressControl.h"
#include "RootList.h"
#include "StatisticsCollections.h"
#include "Streams.h"
#include "TreeNodeHost.h"
#include "VirtualStringTreeActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

#include <sys/stat.h>

#include <cmath>
#include <map>

namespace {

// The criteria bits of a root.
constexpr int CriterionLastChange = 0x200;
constexpr int CriterionMD5 = 0x800;

QString Title(const QString& pWhat)
{
    // The name comes from the running application, so captions follow whatever name was set at
    // start.
    return QCoreApplication::applicationName() + QStringLiteral(" - ") + pWhat;
}

// Reports pDone of pTotal files to the progress window, or does nothing without one. With pDone 3
// and pTotal 10 it passes a step of 1 and the numbers 7 left and 3 done. A pDone of 0 passes a
// step of 0, so that only the texts change.
void Step(IKovProgressControl* pProgress, int pDone, int pTotal)
{
    if (pProgress)
        pProgress->StepIt(pDone ? 1 : 0, QObject::tr("Files left:") + u' ' + QString::number(pTotal - pDone),
                          QObject::tr("Files done:") + u' ' + QString::number(pDone));
}

// Gives the mount point that holds the file, or an empty string when no mount is found.
// ChooseReference uses the result as a key, so files without a known mount are counted together as
// one drive.
QString DriveOf(const TFileDataHM* pFile)
{
    TMountEntry mount;
    return TMountTable::FindMountFor(pFile->GetFullPath(), mount) ? mount.MountPoint : QString();
}

// A run without a progress window has nothing to cancel it, so a null pointer counts as not
// cancelled and the loops run to their end.
bool Cancelled(const IKovProgressControl* pProgress)
{
    return pProgress && pProgress->IsCancelled();
}

} // namespace

// The controls come first: CreateActions connects to the list, gives its menus the list as parent,
// fills the tool bar and ends with UpdateActions, which walks the list's rows.
TDuplicatesTab::TDuplicatesTab(TMainForm& pForm) : fForm(pForm)
{
    CreateControls();
    CreateActions();
}

// The list's callbacks are plain function members that capture this object, so they have to be
// emptied by hand. The signal connections made with this object as context need no such step, as
// Qt drops them when the object goes.
TDuplicatesTab::~TDuplicatesTab()
{
    fForm.DuplicatesList = nullptr;
    // The list outlives the page's commands by a little.
    List->OnLoadGroupFiles = nullptr;
    List->OnCheckedChanged = nullptr;
    List->OnDeleteKey = nullptr;
    List->OnEnterKey = nullptr;
}

void TDuplicatesTab::CreateControls()
{
    QWidget* page = fForm.MainPageControl->widget(TMainForm::DuplicatesSheet);
    // The lookup gives a null pointer when the page has no tool bar, which is why CreateActions
    // tests it before adding buttons.
    ToolBar = fForm.PageToolBars.value(TMainForm::DuplicatesSheet);
    List = new TDuplicatesList(page);
    // takeAt hands the item over to the caller, so the spacer must be deleted here. In an empty
    // layout the index is -1, itemAt returns null and the list is simply added.
    if (auto* layout = page->layout()) {
        // The list takes the page's stretch.
        if (QLayoutItem* stretch = layout->itemAt(layout->count() - 1); stretch && stretch->spacerItem())
            delete layout->takeAt(layout->count() - 1);
        layout->addWidget(List);
    }
    fForm.DuplicatesList = List;
    fForm.InstallListHandling(List);
    // Called when a group's files are wanted. The result tells whether the files are there, also
    // when they had been loaded before.
    List->OnLoadGroupFiles = [this](TVirtualNode* pNode, bool pSilent) {
        const bool loaded = AddDupFilesToNode(pNode, pSilent);
        // A group that keeps fewer than two files is no group: it goes
        // once the view has finished opening it.
        if (List->GroupOf(pNode) && pNode->Children.size() < 2) {
            const QPointer<TDuplicatesList> list = List;
            const void* group = List->GroupOf(pNode);
            // The queued call runs from the event loop, after the current opening has returned;
            // deleting the row at once would take it from under the view. The number of children
            // is tested again then, because it may have changed in the meantime.
            QMetaObject::invokeMethod(
                this,
                [list, pNode, group] {
                    if (list && list->GroupOf(pNode) == group && pNode->Children.size() < 2)
                        list->DeleteNode(pNode);
                },
                Qt::QueuedConnection);
        }
        return loaded;
    };
    List->OnCheckedChanged = [this] {
        fForm.RequestSelectionStatus();
        UpdateActions();
    };
    List->OnDeleteKey = [this] { DeleteSelectedDuplicates(); };
    List->OnEnterKey = [this] { OpenSelectedFiles(); };
    // A double click opens a selected file row; a group row opens or
    // closes as the view does it.
    connect(List, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& pIndex) {
        TVirtualNode* node = List->Model()->NodeOf(pIndex);
        // A double click on a row that is not selected, or on a row without a file, ends here
        // without opening anything.
        TFileDataHM* file = node && node->Selected ? List->FileOf(node) : nullptr;
        if (!file)
            return;
        const TBusyCursor busy;
        // Opened with the desktop's application, never run as a program.
        TDirTreeShell::InvokeVerb({file->GetFullPath()}, QStringLiteral("open"), true, &fForm);
    });
    // Both a changed selection and a reset model alter what the commands can act on, so both lead
    // to UpdateActions.
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDuplicatesTab::UpdateActions);
    connect(List->Model(), &QAbstractItemModel::modelReset, this, &TDuplicatesTab::UpdateActions);
}

void TDuplicatesTab::CreateActions()
{
    // Makes an action owned by this tab, with the hint as both tool tip and status bar text.
    // Connecting it and placing it in menus is left to the code below.
    const auto action = [this](const QString& pName, const QString& pCaption, const QString& pHint) {
        auto* created = new QAction(pCaption, this);
        created->setObjectName(pName);
        created->setToolTip(pHint);
        created->setStatusTip(pHint);
        return created;
    };
    ReloadDuplicateFilesAction = action(QStringLiteral("ReloadDuplicateFilesAction"), tr("Reload"),
                                        tr("Reload the Duplicated Files list"));
    // Clearing has to come before filling, because FillDuplicatesList returns at once while the
    // list still holds groups.
    connect(ReloadDuplicateFilesAction, &QAction::triggered, this, [this] {
        ClearDuplicatesList();
        FillDuplicatesList();
        fForm.UpdateStatusBar();
    });
    DeduplicateAction = action(QStringLiteral("DeduplicateAction"), tr("Deduplicate Checked Files..."),
                               tr("Replace checked duplicate files by hardlinks"));
    connect(DeduplicateAction, &QAction::triggered, this, [this] {
        // True means the run finished without a failure, so the total of checked files starts
        // again from zero. False also covers a cancelled dialog, where the check marks still
        // stand, so the total is counted anew from the rows.
        if (Deduplicate(TMarkState::msChecked))
            List->ResetCheckedTotal();
        else
            List->RecalculateCheckedTotal();
    });
    ReplaceSelectedDuplicatesByHardLinksAction =
        action(QStringLiteral("ReplaceSelectedDuplicatesByHardLinksAction"), tr("Deduplicate Selected Files..."),
               tr("Replace selected duplicate files by hardlinks"));
    connect(ReplaceSelectedDuplicatesByHardLinksAction, &QAction::triggered, this,
            [this] { Deduplicate(TMarkState::msSelected); });
    CompareSelectedDuplicatesByteByByteAction =
        action(QStringLiteral("CompareSelectedDuplicatesByteByByteAction"), tr("Compare Files Byte by Byte"),
               tr("Compare selected duplicates byte by byte and remove non equal files"));
    connect(CompareSelectedDuplicatesByteByByteAction, &QAction::triggered, this,
            [this] { CompareDuplicatesByteByByte(TMarkState::msSelected); });
    CheckOldFilesAction = action(QStringLiteral("CheckOldFilesAction"), tr("Check Older Files"),
                                 tr("Check all files of the selected file group but not the file with the "
                                    "latest last change date"));
    connect(CheckOldFilesAction, &QAction::triggered, this, &TDuplicatesTab::CheckOlderFiles);
    MoveDuplicatesAction = action(QStringLiteral("MoveDuplicatesAction"), tr("Move Checked Duplicates..."),
                                  tr("Move, zip or delete checked duplicates"));
    MoveDuplicatesAction->setEnabled(false);
    connect(MoveDuplicatesAction, &QAction::triggered, this,
            [this] { fForm.MoveCheckedFiles(TMainForm::msDuplicates); });
    CheckSelectedItemsAction =
        action(QStringLiteral("DuplicatesCheckSelectedItemsAction"), tr("Check Selected Items"),
               tr("Check all selected list items. If a file group is selected all children are checked too"));
    // Setting the check states does not by itself renew the total or the enabled commands here, so
    // both follow explicitly. Unchecking below keeps the same order.
    connect(CheckSelectedItemsAction, &QAction::triggered, this,
            [this] { List->SetAllCheckStates(Qt::Checked, true); List->RecalculateCheckedTotal(); UpdateActions(); });
    UncheckSelectedItemsAction =
        action(QStringLiteral("DuplicatesUncheckSelectedItemsAction"), tr("Uncheck Selected Items"),
               tr("Uncheck all selected list items. If a file group is selected all children are unchecked too"));
    connect(UncheckSelectedItemsAction, &QAction::triggered, this,
            [this] { List->SetAllCheckStates(Qt::Unchecked, true); List->RecalculateCheckedTotal(); UpdateActions(); });
    ExpandAllAction = action(QStringLiteral("DuplicatesExpandAllAction"), tr("Expand All"), QString());
    // The files are loaded before the rows are opened, so that they can be fetched together
    // instead of group by group. A cancelled load returns false and leaves the groups closed.
    connect(ExpandAllAction, &QAction::triggered, this, [this] {
        if (LoadAllDuplicateFiles(false))
            List->expandAll();
    });
    CollapseAllAction = action(QStringLiteral("DuplicatesCollapseAllAction"), tr("Collapse All"), QString());
    connect(CollapseAllAction, &QAction::triggered, List, &QTreeView::collapseAll);
    // The window's button, shared with the Top 100 Files page: it toggles and
    // reloads the list of the page shown (LoadPerDirectoryActionExecute).
    LoadPerDirectoryAction = fForm.LoadPerDirectoryAction;
    ShowDuplicatesOptionsAction = action(QStringLiteral("ShowDuplicatesOptionsAction"),
                                         tr("Show Duplicates Options"), tr("Show Duplicates Options"));
    // The options dialog's duplicates page; what it changes reloads the
    // list through the dialog's own reload.
    connect(ShowDuplicatesOptionsAction, &QAction::triggered, this, [this] { fForm.ShowOptionsPage(3); });

    if (ToolBar) {
        ToolBar->addAction(ReloadDuplicateFilesAction);
        ToolBar->addSeparator();
        ToolBar->addAction(MoveDuplicatesAction);
        ToolBar->addAction(DeduplicateAction);
        ToolBar->addAction(LoadPerDirectoryAction);
        ToolBar->addAction(ShowDuplicatesOptionsAction);
    }
    // The page's commands: the popup's first item, and the popup alone
    // where no row is selected.
    const auto fillCommands = [this](QMenu* pMenu) {
        for (QAction* command : {static_cast<QAction*>(fForm.CopyListAction), fForm.ListEmailAction,
                                 fForm.PrintListAction, static_cast<QAction*>(fForm.SaveListAction)})
            if (command)
                pMenu->addAction(command);
        pMenu->addSeparator();
        pMenu->addActions({ExpandAllAction, CollapseAllAction});
        pMenu->addSeparator();
        pMenu->addActions({MoveDuplicatesAction, DeduplicateAction});
        pMenu->addSeparator();
        pMenu->addAction(ShowDuplicatesOptionsAction);
        if (fForm.ShowActiveToolbarAction)
            pMenu->addAction(fForm.ShowActiveToolbarAction);
    };
    Popup = new QMenu(List);
    Popup->setObjectName(QStringLiteral("DuplicatesPopup"));
    CommandsMenu = Popup->addMenu(QStringLiteral("Harrowmere"));
    fillCommands(CommandsMenu);
    if (fForm.OpenFolderAction)
        Popup->addAction(fForm.OpenFolderAction);
    Popup->addActions({CheckSelectedItemsAction, UncheckSelectedItemsAction, CheckOldFilesAction,
                       CompareSelectedDuplicatesByteByByteAction, ReplaceSelectedDuplicatesByHardLinksAction});
    // The window's compression commands act on the selected file rows.
    for (QAction* action : {fForm.CompressListAction, fForm.DecompressListAction})
        if (action)
            Popup->addAction(action);
    PopupSubMenu = new QMenu(List);
    PopupSubMenu->setObjectName(QStringLiteral("DuplicatesPopupSubMenu"));
    fillCommands(PopupSubMenu);
    // Without this policy the widget would not emit customContextMenuRequested, and
    // ShowContextMenu would not be reached.
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List, &QWidget::customContextMenuRequested, this, &TDuplicatesTab::ShowContextMenu);
    // Sets the first enabled states while the list is still empty; later calls come from the
    // selection, the model and the commands.
    UpdateActions();
}

// The condition for commands that change files or the database: there must be a current root, it
// must be neither an SSH nor an Exchange scan, and the window must not be in restricted mode.
// UpdateActions uses it to grey out commands, and Deduplicate and DeleteSelectedDuplicates test it
// again since they can be reached in other ways, such as the Delete key.
bool TDuplicatesTab::Writable() const
{
    TCustomRootData* root = fForm.CurrentRoot();
    return root && !root->IsSSHScan() && !root->IsExchangeScan() && !fForm.RestrictedMode();
}

// One pass over the rows collects three facts: whether a file row is checked, how many rows are
// selected, and which selected row comes first. File rows not loaded yet are not in the tree, and
// a check mark on a group row alone does not set the checked flag.
void TDuplicatesTab::UpdateActions()
{
    const bool root = fForm.CurrentRoot() != nullptr;
    const bool writable = Writable();
    bool checked = false;
    int selected = 0;
    TVirtualNode* firstSelected = nullptr;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextInTree()) {
        checked = checked || (node->CheckState == Qt::Checked && List->IsFileNode(node));
        if (node->Selected) {
            if (!firstSelected)
                firstSelected = node;
            ++selected;
        }
    }
    ReloadDuplicateFilesAction->setEnabled(root);
    // Replacing files writes to the disk and to the database.
    DeduplicateAction->setEnabled(checked && writable);
    ReplaceSelectedDuplicatesByHardLinksAction->setEnabled(selected > 0 && writable);
    const bool firstIsGroup = firstSelected && List->GroupOf(firstSelected);
    // A comparison needs two files. Two selected rows are enough, as is a single selected group,
    // which brings its own files; one selected file has no partner and leaves the command
    // disabled.
    CompareSelectedDuplicatesByteByByteAction->setEnabled(selected > 1 ||
                                                          (firstIsGroup && root && Writable()));
    CheckOldFilesAction->setEnabled(firstIsGroup);
    // Unlike the replace command for checked files, moving is also offered when rows are merely
    // selected.
    MoveDuplicatesAction->setEnabled((checked || selected > 0) && writable);
    CheckSelectedItemsAction->setEnabled(selected > 0);
    UncheckSelectedItemsAction->setEnabled(selected > 0);
    // The shared button shows this page's option only while the page is shown.
    if (TGlobalOptionsHM* options = fForm.Options(); options && LoadPerDirectoryAction &&
                                                     fForm.ActivePage() == TMainForm::DuplicatesSheet)
        LoadPerDirectoryAction->setChecked(options->fDuplicatesLoadPerDirectory);
}

// Opens the selected files of one group. The first selected row in tree order sets the level, and
// only its following siblings are looked at: with files selected in the first and third group,
// those of the first are opened. If the first selected row is a group, its siblings hold no files
// and nothing happens.
void TDuplicatesTab::OpenSelectedFiles()
{
    TVirtualNode* first = nullptr;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node && !first; node = node->NextInTree())
        if (node->Selected)
            first = node;
    if (!first)
        return;
    // The paths are gathered before anything is opened, which gives the progress window its
    // maximum and lets the loop below work without touching the rows.
    QStringList paths;
    for (TVirtualNode* node = first; node; node = node->NextSibling())
        if (TFileDataHM* file = node->Selected ? List->FileOf(node) : nullptr)
            paths << file->GetFullPath();
    if (paths.isEmpty())
        return;
    std::unique_ptr<IKovProgressControl> progress = fForm.CreateProgress();
    if (progress) {
        progress->SetCaption(QCoreApplication::applicationName());
        progress->SetMax(int(paths.size()));
        progress->Show();
    }
    int done = 0;
    for (const QString& path : paths) {
        if (Cancelled(progress.get()))
            break;
        // The desktop's application for the file; a file is never run.
        TDirTreeShell::InvokeVerb({path}, QStringLiteral("open"), true, &fForm);
        Step(progress.get(), ++done, int(paths.size()));
    }
    if (progress)
        progress->Close();
}

// Chooses between three menus: the general commands when no row is selected, the page's popup for
// several rows, a group or a root that may not be changed, and the shell's menu joined with the
// popup for exactly one file.
void TDuplicatesTab::ShowContextMenu(const QPoint& pAt)
{
    // The states are renewed before a menu opens, so that it shows what is possible with the
    // current selection.
    UpdateActions();
    fForm.UpdateListActions();
    const QPoint global = List->viewport()->mapToGlobal(pAt);
    int selected = 0;
    TVirtualNode* fileRow = nullptr;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected) {
            ++selected;
            if (List->IsFileNode(node))
                fileRow = node;
        }
    // With nothing selected and no groups in the list, no menu appears at all.
    if (selected == 0) {
        if (List->GroupCount() > 0)
            PopupSubMenu->popup(global);
        return;
    }
    TCustomRootData* root = fForm.CurrentRoot();
    if (selected != 1 || !fileRow || !Writable() || !root) {
        Popup->popup(global);
        return;
    }
    // One file: the shell's verbs with the page's items.
    const QString path = List->FileOf(fileRow)->GetFullPath();
    TGlobalOptionsHM* options = fForm.Options();
    // When the program runs as an automation server there may be nobody to close a message box, so
    // errors are kept silent.
    const bool showErrors = !(options && options->StartedAsAutomationServer());
    QString verb;
    if (!TDirTreeShell::ShowContextMenu({path}, global, List, Popup, &verb, showErrors)) {
        if (showErrors)
            TDialog::ShowError(tr("The specified file was not found") + QStringLiteral(": \"%1\"").arg(path),
                               TKovDialogType::dtError);
        return;
    }
    // The row goes only with the file: a cancelled or failed delete keeps it.
    struct stat st;
    // lstat looks at the directory entry itself and does not follow a symbolic link. A link whose
    // target is missing therefore still counts as present, and its row stays.
    if (verb.compare(QStringLiteral("DELETE"), Qt::CaseInsensitive) == 0 &&
        ::lstat(FileNames::Encode(path).constData(), &st) != 0) {
        RemoveDeletedFileRow(fileRow);
        fForm.UpdateStatusBar();
    }
}

// Gives the folders whose tables must be read for pFolder. An ordinary root, or a folder below a
// merged root, gives just pFolder; the top of a merged root gives one folder for each member that
// has a scan time and a root folder. The result can be empty, in which case a group gets no files.
std::vector<TFolderDataHM*> TDuplicatesTab::LoadFolders(TFolderDataHM* pFolder) const
{
    TCustomRootData* root = fForm.CurrentRoot();
    const TCustomRootDataList* members = root ? root->MemberRoots() : nullptr;
    // A merged root's rows repeat their members' keys: each member's
    // folder is read in its own tables.
    if (!members || pFolder != root->GetRootFolder())
        return {pFolder};
    std::vector<TFolderDataHM*> folders;
    for (TCustomRootData* member : *members)
        if (member->FirstScanTime() != 0)
            if (TFolderDataHM* folder = member->GetRootFolder())
                folders.push_back(folder);
    return folders;
}

// The dialog is created on first use and then kept, with the main window as its parent. Since the
// same object is shown again, Deduplicate sets its options and figures before each showing.
TDeduplicateDialog* TDuplicatesTab::DeduplicateDialog()
{
    if (!fDialog) {
        fDialog = new TDeduplicateDialog(&fForm);
        fDialog->setProperty("helpContext", 562);
    }
    return fDialog;
}

void TDuplicatesTab::ClearDuplicatesList()
{
    List->Clear();
}

// Fills an empty list with the duplicate groups of the current root. It does nothing when groups
// are already present, when there is no scanned root, or when the root is an XML import. File rows
// are not made here; they follow when a group is opened.
void TDuplicatesTab::FillDuplicatesList()
{
    TCustomRootData* root = fForm.CurrentRoot();
    if (List->GroupCount() != 0 || !root || !root->HasBeenScanned() || root->IsXMLImport())
        return;
    TGlobalOptionsHM* options = fForm.Options();
    // With the per-directory option the groups are those below the node selected in the tree,
    // otherwise those of the whole root. Without a selected node the list stays empty.
    TBaseDataHM* start = options && options->fDuplicatesLoadPerDirectory ? fForm.SelectedTreeNodeData()
                                                                         : root->GetRootFolder();
    if (!start)
        return;
    // A start node that shows the sizes of an earlier scan has no duplicates to offer, so the user
    // is told and taken to the details page.
    if (start->GetPreviousSizesTime() != 0) {
        TDialog::Show(tr("There are no statistics about the duplicate files available when \"Tools > Show "
                         "Previous Scan Sizes\" is activated."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        fForm.SetActivePage(TMainForm::DetailsSheet);
        return;
    }
    TGUIDataBase* db = fForm.Database() ? fForm.Database()->DBAccess() : nullptr;
    // The notice about missing checksums matters only when MD5 is one of the root's criteria,
    // since only then are files without a checksum left out of the groups.
    if ((root->GetDuplicatesCriteria() & CriterionMD5) && db) {
        // A merged root's tables join its members': made anew first, so
        // that they carry the checksums and the members scanned since.
        if (root->MemberRoots())
            root->UpdateDatabaseStructure();
        const int missing = db->NumberOfMD5CheckSumsToCalculate(FilesTableName(RootFullDataTablePrefix(root)));
        if (missing > 0)
            TDialog::ShowDoNotAskAgainDialog(
                tr("The MD5 checksum is calculated by the Harrowmere Agent when no other scans are in progress.") +
                    u'\n' + tr("The duplicates list will now include only files with MD5 checksum.") +
                    QStringLiteral("\n\n") +
                    tr("You can customize the duplicates options at \"Tools > Options > Duplicates\"."),
                Format(tr("There are still %s files for which the MD5 checksum has not been calculated yet."),
                       {Format(QStringLiteral("%.0n"), {double(missing)})}),
                diInformation, {dbOk}, drOk, QStringLiteral("{BA309F30-2529-48a7-B737-928CE2E76D48}"));
    }
    const TDBConnectionPtr connection = fForm.Database() ? fForm.Database()->NativeConnection() : nullptr;
    if (!connection)
        return;
    const TBusyCursor busy;
    // Updates stay suspended from here until the rows are filled and sorted, so the view does not
    // follow each change. The exit for a database error has to end the update as well, or the list
    // would stay frozen.
    List->BeginUpdate();
    std::unique_ptr<IKovProgressControl> progress = fForm.CreateProgress();
    if (progress)
        progress->SetCaption(Title(tr("Fill list")));
    try {
        List->FillGroups(connection, start, progress.get());
    } catch (const EBaseDBException& e) {
        List->EndUpdate();
        if (fForm.Database())
            fForm.Database()->ShowDatabaseError(e.Message(), false);
        return;
    }
    if (progress)
        progress->Close();
    // A default order is set only when the header has no sort mark yet, so a column the user chose
    // survives a reload. The default is the path upwards or the size downwards, depending on the
    // option.
    if (List->header()->sortIndicatorSection() < 0 || !List->header()->isSortIndicatorShown()) {
        const bool byName = options && options->SortByName();
        List->header()->setSortIndicatorShown(true);
        List->header()->setSortIndicator(TDuplicatesList::ViewTypeColumn(byName ? vt_FullPath : vt_Size),
                                         byName ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    List->SortTree(nullptr);
    List->EndUpdate();
    UpdateActions();
}

// Makes sure a group has its file rows and returns whether it has been dealt with. Rows already
// present give true without a query; a row that is no group, a missing root, connection or folder,
// and a failed query give false. pSilent is for calls made while the view is fetching: the update
// lock and the sort are then left out.
bool TDuplicatesTab::AddDupFilesToNode(TVirtualNode* pNode, bool pSilent)
{
    TDuplicateFileGroup* group = List->GroupOf(pNode);
    if (!group)
        return false;
    if (!pNode->Children.empty())
        return true;
    TCustomRootData* root = fForm.CurrentRoot();
    const TDBConnectionPtr connection = fForm.Database() ? fForm.Database()->NativeConnection() : nullptr;
    if (!root || !connection)
        return false;
    TFolderDataHM* folder = root->GetRootFolder();
    bool subFolders = true;
    TGlobalOptionsHM* options = fForm.Options();
    // The files must come from the same part of the tree as the groups did. A selected folder is
    // read with its subfolders, a selected collection of files stands for its folder without
    // subfolders, and anything else falls back to the root folder.
    if (options && options->fDuplicatesLoadPerDirectory) {
        TBaseDataHM* selected = fForm.SelectedTreeNodeData();
        if (auto* selectedFolder = dynamic_cast<TFolderDataHM*>(selected); selectedFolder && selectedFolder->IsFolder())
            folder = selectedFolder;
        else if (auto* files = dynamic_cast<TFileCollectionHM*>(selected)) {
            folder = files->Folder();
            subFolders = false;
        }
    }
    if (!folder)
        return false;
    if (!pSilent)
        List->BeginUpdate();
    bool loaded = true;
    // For a merged root the loop adds the files of several members under the same group row. An
    // error ends the loop, goes to the event log instead of a message box and turns the result to
    // false; rows added before it remain.
    try {
        for (TFolderDataHM* loadFolder : LoadFolders(folder))
            List->LoadGroupFiles(pNode, connection, loadFolder, subFolders);
        // Not while the view fetches the rows it asked for.
        if (!pSilent)
            List->SortTree(pNode);
    } catch (const std::exception& e) {
        TGUIDataBase::LogErrorToEventLog(ExceptionMessage(e), 1, false);
        loaded = false;
    }
    if (!pSilent)
        List->EndUpdate();
    return loaded;
}

// Loads the files before opening the row, so callers can read the group's children straight
// afterwards. A group that is already loaded is only opened.
void TDuplicatesTab::ExpandGroup(TVirtualNode* pGroupNode)
{
    if (pGroupNode->Children.empty())
        AddDupFilesToNode(pGroupNode, true);
    List->setExpanded(List->Model()->IndexOf(pGroupNode), true);
}

// Loads the files of the selected groups or of all groups, and returns false only when the user
// cancels. A group that cannot be read does not change the result.
bool TDuplicatesTab::LoadAllDuplicateFiles(bool pOnlySelected)
{
    // The previous value is kept and put back at the end, so a caller that had already locked the
    // selection finds it still locked.
    const bool locked = List->SelectionLocked;
    List->SelectionLocked = true;
    List->BeginUpdate();
    std::unique_ptr<IKovProgressControl> progress = fForm.CreateProgress();
    const int total = List->GroupCount();
    if (progress) {
        progress->SetCaption(Title(tr("Query Duplicate Files")));
        progress->SetMax(total);
        progress->Show();
    }
    // Fresh from the fill: every group's files in one statement.
    if (!pOnlySelected) {
        TCustomRootData* root = fForm.CurrentRoot();
        const TDBConnectionPtr connection = fForm.Database() ? fForm.Database()->NativeConnection() : nullptr;
        TGlobalOptionsHM* options = fForm.Options();
        // Not for a merged root: its members' files load member by member.
        if (root && connection && !root->MemberRoots() && !(options && options->fDuplicatesLoadPerDirectory)) {
            // A failure of the single statement is only logged, because the loop below loads
            // whatever groups are still without files, one at a time.
            try {
                List->LoadAllGroupFiles(connection, root->GetRootFolder(), true);
            } catch (const std::exception& e) {
                TGUIDataBase::LogErrorToEventLog(ExceptionMessage(e), 1, false);
            }
        }
    }
    int done = 0;
    bool complete = true;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextSibling()) {
        if (Cancelled(progress.get())) {
            complete = false;
            break;
        }
        if (!pOnlySelected || node->Selected) {
            // For a group filled by the single statement this returns at once without sorting, so
            // the separate sort after it is what puts those rows in order.
            AddDupFilesToNode(node, false);
            List->SortTree(node);
        }
        // Groups that are passed over count as done too, so the count reaches the total when only
        // selected groups are loaded.
        Step(progress.get(), ++done, total);
    }
    if (progress)
        progress->Close();
    List->EndUpdate();
    List->SelectionLocked = locked;
    return complete;
}

// In each selected group, checks the files except the newest one. It starts from the first
// selected row, which must be a group, and goes on through its siblings; if the first selected row
// is a file, nothing is changed.
void TDuplicatesTab::CheckOlderFiles()
{
    TVirtualNode* first = nullptr;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node && !first; node = node->NextInTree())
        if (node->Selected)
            first = node;
    if (!first || !List->GroupOf(first))
        return;
    for (TVirtualNode* group = first; group; group = group->NextSibling()) {
        if (!group->Selected || !List->GroupOf(group))
            continue;
        // The files have to be there before they can be compared by date and marked.
        AddDupFilesToNode(group, false);
        // The marks show in the open group.
        List->expand(List->Model()->IndexOf(group));
        // The comparison is strict, so of several files with the same latest date the first row
        // wins. With dates of 1 May, 3 May and 3 May the second file stays unchecked, and the
        // first and third are checked.
        TVirtualNode* newest = nullptr;
        for (const auto& child : group->Children)
            if (TFileDataHM* file = List->FileOf(child.get()))
                if (!newest || file->GetLastChangeDate().Date() > List->FileOf(newest)->GetLastChangeDate().Date())
                    newest = child.get();
        for (const auto& child : group->Children)
            List->Model()->SetCheckState(child.get(), child.get() == newest ? Qt::Unchecked : Qt::Checked);
        // The group is set after its children, and to the partial state, because one of its files
        // is left unchecked.
        List->Model()->SetCheckState(group, Qt::PartiallyChecked);
    }
    List->RecalculateCheckedTotal();
    List->viewport()->update();
    UpdateActions();
}

// ---- Deduplication ----

TDuplicatesTab::TReferenceChoice TDuplicatesTab::ChooseReference(const std::vector<TFileDataHM*>& pFiles,
                                                                 const std::vector<bool>& pMarked)
{
    // pFiles and pMarked run in parallel, one flag per file. The reference is the file that is
    // kept and linked to; FirstToReplace is where replacing starts. If either stays null,
    // DeduplicateGroup has nothing to do.
    TReferenceChoice choice;
    std::vector<TFileDataHM*> marked, others;
    for (size_t i = 0; i < pFiles.size(); ++i)
        (pMarked[i] ? marked : others).push_back(pFiles[i]);
    if (marked.empty())
        return choice;
    if (marked.size() == 1) {
        // A single marked file is itself to be replaced, so the reference must come from the
        // unmarked ones. The same drive is tried first because a hard link cannot cross file
        // systems.
        choice.FirstToReplace = marked.front();
        // An unmarked file on the same drive, else the oldest unmarked one.
        for (TFileDataHM* other : others)
            if (TPath::ShareSameRoot(other->GetFullPath(), marked.front()->GetFullPath())) {
                choice.Reference = other;
                return choice;
            }
        // Reached when no unmarked file shares the drive. The strict comparison keeps the first of
        // equally old files. If there are no unmarked files, the reference stays null and the
        // marked file is left as it is.
        for (TFileDataHM* other : others)
            if (!choice.Reference || other->GetLastChangeDate().Date() < choice.Reference->GetLastChangeDate().Date())
                choice.Reference = other;
        return choice;
    }
    // The drive holding most marked files gives the reference: the file at
    // which a drive's count first passes the best count so far.
    std::map<QString, int> counts;
    int best = 0;
    // For marked files on drives A, B, B, A the first file sets the best count to 1, the second
    // only equals it, and the third raises B to 2 and becomes the reference. The last brings A to
    // 2, which is no longer more than the best. Taking the fullest drive lets more files become
    // hard links.
    for (TFileDataHM* file : marked) {
        const int count = ++counts[DriveOf(file)];
        if (count > best) {
            best = count;
            choice.Reference = file;
        }
    }
    // Replacing starts with the first marked file that is not the reference. In the example above
    // that is the first file; had the first been the reference, it would be the second. There are
    // at least two marked files here, so marked[1] exists.
    choice.FirstToReplace = marked.front() == choice.Reference ? marked[1] : marked.front();
    return choice;
}

// Replaces the marked files of one group by links to a reference and records the new link counts.
// It returns true when there was nothing to choose, and false when no file was replaced or one of
// them failed.
bool TDuplicatesTab::DeduplicateGroup(TVirtualNode* pGroupNode, TMarkState pMarkState,
                                      TKOVFileOperationLogFileStream* pLog,
                                      const std::shared_ptr<IKovProgressControl>& pProgress, bool pUseSymbolicLinks)
{
    // A group that was not opened yet has no children, and the loop below would find no files.
    ExpandGroup(pGroupNode);
    std::vector<TFileDataHM*> files;
    std::vector<bool> marked;
    for (const auto& child : pGroupNode->Children)
        if (TFileDataHM* file = List->FileOf(child.get())) {
            files.push_back(file);
            marked.push_back(TVirtualNodeHelper::Matches(child.get(), pMarkState));
        }
    const TReferenceChoice choice = ChooseReference(files, marked);
    if (!choice.Reference || !choice.FirstToReplace)
        return true;
    if (pProgress && marked.size() > 1)
        pProgress->StepIt();
    const QString target = choice.Reference->GetFullPath();
    std::vector<TFileDataHM*> linked{choice.Reference};
    int replaced = 0;
    bool success = true;
    bool started = false;
    for (size_t i = 0; i < files.size(); ++i) {
        TFileDataHM* file = files[i];
        // Marked files from FirstToReplace onwards are replaced, with the reference itself
        // skipped. With a, b and c marked and b as the reference, a and c become links and b keeps
        // its data.
        started = started || file == choice.FirstToReplace;
        if (!started || !marked[i] || file == choice.Reference)
            continue;
        // Cancelling leaves the loop but not the method: files replaced so far still get their
        // link counts updated below.
        if (Cancelled(pProgress.get()))
            break;
        // The file step compares both files byte for byte and checks that
        // neither changed before the link takes the file's place.
        switch (file->ReplaceByHardLink(target, pUseSymbolicLinks, nullptr, pLog, pProgress)) {
        case 0: {
            ++replaced;
            // A file on another file system became a symbolic link: no
            // link count of the reference's.
            struct stat now;
            // lstat is needed to see the link itself; stat would follow it and report the
            // reference's file type. Only entries that are not symbolic links share the
            // reference's data and therefore its link count.
            if (::lstat(FileNames::Encode(file->GetFullPath()).constData(), &now) == 0 && !S_ISLNK(now.st_mode))
                linked.push_back(file);
            break;
        }
        case 2: // another drive and no symbolic links: left alone (logged)
            break;
        default:
            success = false;
            break;
        }
    }
    // Also reached when all files were left alone because they lie on other drives, so such a
    // group counts as not successful.
    if (replaced == 0)
        return false;
    // Only the reference is in the list when the replaced files all became symbolic links. The
    // reference's link count has not changed then.
    if (linked.size() < 2)
        return success;
    // The reference may have had links before: the count is the disk's.
    struct stat st;
    // If the reference had 2 links and two more files now point to its data, the file system
    // reports 4, although only three files are in the list here. Counting the list would give the
    // wrong number.
    if (::lstat(FileNames::Encode(target).constData(), &st) != 0)
        return false;
    TGUIDataBase* db = fForm.Database() ? fForm.Database()->DBAccess() : nullptr;
    for (TFileDataHM* file : linked) {
        if (file->GetHardLinks() == qint32(st.st_nlink))
            continue;
        // The size record is copied before the count changes, as the database update receives the
        // old record next to the changed file.
        const TSizeData before = file->SizeRecord();
        file->SetHardLinks(qint32(st.st_nlink));
        // The file's own root gives the tables (a member of a merged root).
        if (db)
            db->UpdateFileHardLinks(file, before);
    }
    return success;
}

// Shows the dialog with the totals of the marked files, then replaces them group by group, reloads
// the list and returns whether all groups succeeded. A root that may not be changed, a cancelled
// dialog and a refusal to go on without a log give false.
bool TDuplicatesTab::Deduplicate(TMarkState pMarkState)
{
    if (!Writable())
        return false;
    TGlobalOptionsHM* options = fForm.Options();
    TDeduplicationOptions* dedupOptions = options ? options->fDeduplicationOptions : nullptr;
    // What the dialog shows: every marked file, and the duplicates among them.
    int totalFiles = 0, duplicates = 0;
    qint64 totalSize = 0, duplicatesSize = 0;
    bool anyMarked = false;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node;) {
        // A marked group is counted from its own figures, since its files may not be loaded. The
        // walk then jumps over its subtree, so its files are not counted a second time.
        if (TDuplicateFileGroup* group = List->GroupOf(node); group && TVirtualNodeHelper::Matches(node, pMarkState)) {
            anyMarked = true;
            const int count = group->GetFileCount();
            totalFiles += count;
            totalSize += group->GetRealSize();
            if (count > 1) {
                duplicates += count - 1;
                // One file of the group is kept, so its share is taken off. With a real size of
                // 3000 for 3 files, 3000 / 3 * 2 gives 2000. The division is done in floating
                // point and rounded, as the size need not divide evenly.
                duplicatesSize += qint64(std::llround(double(group->GetRealSize()) / count * (count - 1)));
            }
            node = node->NextAfterSubtree();
            continue;
        }
        if (List->GroupOf(node)) {
            // For a group that is not marked itself, its marked files are counted. Three marked
            // files of 500 add 1500 to the total size, 2 to the duplicates and 1000 to their size;
            // one marked file adds no duplicate.
            int m = 0;
            qint64 firstSize = 0;
            for (const auto& child : node->Children)
                if (TFileDataHM* file = List->FileOf(child.get()); file && TVirtualNodeHelper::Matches(child.get(), pMarkState)) {
                    if (m++ == 0)
                        firstSize = file->GetRealSize();
                    totalSize += file->GetRealSize();
                }
            if (m > 0) {
                anyMarked = true;
                totalFiles += m;
                duplicates += m - 1;
                duplicatesSize += firstSize * (m - 1);
            }
            node = node->NextAfterSubtree();
            continue;
        }
        node = node->NextInTree();
    }
    TDeduplicateDialog* dialog = DeduplicateDialog();
    dialog->ApplyOptions(dedupOptions);
    dialog->SetSizeFormat(options ? options->SizeFormat() : TSizeFormat());
    dialog->SetTotalNumberOfFiles(totalFiles);
    dialog->SetTotalSizeOfFiles(totalSize);
    dialog->SetNumberOfDuplicates(duplicates);
    dialog->SetSizeOfDuplicates(duplicatesSize);
    const int result = dialog->ShowModal();
    // A result other than cancel stores the dialog's settings, but only mrOk starts the run.
    // Options can thus be kept without replacing any file.
    if (result != mrCancel)
        dialog->ApplyToOptions(dedupOptions);
    if (result != mrOk)
        return false;
    // With nothing marked the dialog has still served to change the options, and the empty run
    // counts as a success.
    if (!anyMarked)
        return true;

    std::unique_ptr<TKOVFileOperationLogFileStream> log;
    // Logging needs the option and a path. When the folder or the log cannot be made, the user
    // decides: yes goes on with no log, which the later calls receive as a null pointer, and no
    // ends the run before any file is touched.
    if (dedupOptions && dedupOptions->fLoggingActive && !dedupOptions->fLogFilePath.isEmpty()) {
        try {
            QDir().mkpath(QFileInfo(dedupOptions->fLogFilePath).absolutePath());
            log = std::make_unique<TKOVFileOperationLogFileStream>(dedupOptions->fLogFilePath, true);
        } catch (const std::exception& e) {
            if (TDialog::ShowError(ExceptionMessage(e) + QStringLiteral("\n\n") +
                                       tr("Do you want to continue without logging?"),
                                   TKovDialogType::dtError, {dbYes, dbNo}, drNo) != drYes)
                return false;
        }
    }
    // Shared ownership is used here because the pointer is passed down to the file step as a
    // shared pointer. Without a user interface it stays null and the run cannot be cancelled.
    std::shared_ptr<IKovProgressControl> progress;
    if (!(options && options->NOGUI()))
        progress = fForm.CreateProgress();
    if (progress) {
        progress->SetCaption(tr("Replace Duplicates by Hard Links"));
        progress->SetMax(totalFiles);
        progress->Show();
    }
    const bool symLinks = dedupOptions && dedupOptions->fUseSymLinksForOtherDrives;
    bool success = true;
    // Group rows first collected: the walk must not meet rows a group's
    // loading adds.
    std::vector<std::pair<TVirtualNode*, TMarkState>> work;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextSibling()) {
        if (TVirtualNodeHelper::Matches(node, pMarkState)) {
            // A marked group is queued with msAll, since its files need not carry the mark
            // themselves. Otherwise the group is queued once, at its first marked file, and keeps
            // the original mark so that DeduplicateGroup picks out the same files.
            work.emplace_back(node, TMarkState::msAll);
            continue;
        }
        for (const auto& child : node->Children)
            if (TVirtualNodeHelper::Matches(child.get(), pMarkState)) {
                work.emplace_back(node, pMarkState);
                break;
            }
    }
    for (const auto& [group, state] : work) {
        if (Cancelled(progress.get()))
            break;
        // The call stands before the && on purpose: with the operands swapped, one failed group
        // would stop all later groups from being worked on.
        success = DeduplicateGroup(group, state, log.get(), progress, symLinks) && success;
    }
    if (progress)
        progress->Close();
    // The log is closed before the reload, which belongs to the list and no longer to the file
    // operations.
    log.reset();
    // Set before the reload, so that the new fill already runs with hard links excluded.
    if (options)
        options->fDuplicatesExcludeHardLinks = true;
    // The reload clears the rows, so the node pointers collected above must not be used after this
    // point.
    ReloadDuplicateFilesAction->trigger();
    if (TCustomRootData* root = fForm.CurrentRoot())
        fForm.ReloadRoot(root);
    return success;
}

// ---- Byte comparison ----

QString TDuplicatesTab::CompareResultMessage(int pCount)
{
    // Gets the count returned by the comparison; zero leads to the message that no differences
    // were found.
    if (pCount < 1)
        return tr("No files with different content detected.");
    return QStringLiteral("%1 files with different content detected.").arg(pCount) + u' ' +
           QStringLiteral("These files are now removed from the %1.").arg(QStringLiteral("\"Duplicate files\""));
}

// Compares the marked files by content, moves files that differ out of their group and returns how
// many were counted as different. Whole groups and single marked files are treated separately, and
// groups left with fewer than two files are removed.
int TDuplicatesTab::CompareDuplicatesByteByByte(TMarkState pMarkState)
{
    int count = 0;
    std::unique_ptr<IKovProgressControl> progress = fForm.CreateProgress();
    int total = 0;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        total += TVirtualNodeHelper::Matches(node, pMarkState);
    if (progress) {
        progress->SetCaption(tr("Comparing Content of Selected Files"));
        progress->SetMax(total);
        progress->Show();
    }
    const TBusyCursor busy;
    List->BeginUpdate();
    // The groups to compare, whole or by their marked files; collected
    // first, as the comparison moves and deletes rows.
    std::vector<std::pair<TVirtualNode*, bool>> work;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextSibling()) {
        // A marked group is compared as a whole, whatever its files' own marks are. Otherwise one
        // marked file is enough to queue the group, but only its marked files are compared.
        if (TVirtualNodeHelper::Matches(node, pMarkState)) {
            work.emplace_back(node, true);
            continue;
        }
        for (const auto& child : node->Children)
            if (TVirtualNodeHelper::Matches(child.get(), pMarkState)) {
                work.emplace_back(node, false);
                break;
            }
    }
    int done = 0;
    for (const auto& [node, whole] : work) {
        if (Cancelled(progress.get()))
            break;
        Step(progress.get(), ++done, int(work.size()));
        TDuplicateFileGroup* group = List->GroupOf(node);
        if (!group)
            continue;
        // Collects the new groups the comparison makes from files that match each other but not
        // the rest. They are added to the list only after the group at hand is finished.
        std::vector<std::unique_ptr<TDuplicateFileGroup>> newGroups;
        if (whole) {
            // The whole group is compared through its child rows, so these must be loaded first.
            // The other branch needs no loading, because a marked file can only be found in a
            // group that has its rows.
            ExpandGroup(node);
            count += group->CompareChildNodesByteByByte(newGroups);
            // A file left alone has no duplicate any more. It is counted here because its row
            // disappears with the group below.
            if (node->Children.size() == 1)
                ++count;
        } else {
            std::vector<TFileDataHM*> files;
            for (const auto& child : node->Children)
                if (TFileDataHM* file = List->FileOf(child.get()); file && TVirtualNodeHelper::Matches(child.get(), pMarkState))
                    files.push_back(file);
            // A single marked file has nothing to be compared with, so the comparison is left out.
            if (files.size() > 1)
                count += TDuplicateFileGroup::CompareFileListByteByByte(files, List, group, false, &newGroups);
            // Adds 1 when one file is left and 0 when the group is empty, for the same reason as
            // above.
            if (node->Children.size() < 2)
                count += int(node->Children.size());
        }
        // The list takes over ownership of the new groups.
        for (auto& made : newGroups)
            List->AddGroup(std::move(made));
        if (node->Children.size() < 2)
            List->DeleteNode(node);
    }
    List->EndUpdate();
    if (progress)
        progress->Close();
    // Checked rows may have moved or gone, so the total is counted again before the result is
    // shown.
    List->RecalculateCheckedTotal();
    TDialog::Show(CompareResultMessage(count), TKovDialogType::dtInformation, {dbOk}, drOk);
    UpdateActions();
    return count;
}

// ---- Deleting ----

void TDuplicatesTab::RemoveDeletedFileRow(TVirtualNode* pNode)
{
    // Callers must have made sure that the file is gone from the disk, because no test for it is
    // made here.
    TFileDataHM* file = List->FileOf(pNode);
    if (!file)
        return;
    // The deletion time is written while the row is still in place, as the file is reached through
    // it. In restricted mode the database is left untouched and only the row goes.
    if (!fForm.RestrictedMode())
        if (TGUIDataBase* db = fForm.Database() ? fForm.Database()->DBAccess() : nullptr)
            // The file's own root gives the tables (a member of a merged root).
            db->SetFileDeletionTime(file, Now());
    List->RemoveFileRow(pNode);
    List->viewport()->update();
}

// Deletes the selected files one after the other through the shell's command and removes the rows
// of those that are really gone. Selected group rows are ignored.
void TDuplicatesTab::DeleteSelectedDuplicates()
{
    if (!Writable())
        return;
    // The rows are collected first, because removing one during the walk would change the tree
    // that NextInTree follows.
    std::vector<TVirtualNode*> rows;
    for (TVirtualNode* node = List->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected && List->IsFileNode(node))
            rows.push_back(node);
    bool removed = false;
    for (TVirtualNode* node : rows) {
        TFileDataHM* file = List->FileOf(node);
        // The path is copied before the command runs, so the check afterwards looks at the place
        // where the file was.
        const QString path = file->GetFullPath();
        file->InvokeContextMenuCommand(QStringLiteral("DELETE"));
        // A cancelled or failed delete leaves the row and the database alone.
        struct stat st;
        if (::lstat(FileNames::Encode(path).constData(), &st) == 0)
            continue;
        RemoveDeletedFileRow(node);
        // The status bar is brought up to date once after the loop, and only if a row was removed.
        removed = true;
    }
    if (removed)
        fForm.UpdateStatusBar();
}
