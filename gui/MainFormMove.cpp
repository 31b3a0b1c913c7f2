// Move To: the checked (else selected) files of the tree, the Details list or
// the duplicates list are collected, the Move To dialog chooses the
// operation, the file-operation engine runs it, and what left its old place
// is dated deleted in the database, with a shortcut or link to where it went
// when asked for.
#include "MainForm.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DetailsList.h"
#include "DetailsPopup.h"
#include "Dialog.h"
#include "DirTreeModel.h"
#include "DirectoryHelpers.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileDictionary.h"
#include "FileNames.h"
#include "FileOperation.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "KovPathEdit.h"
#include "MoveToDialog.h"
#include "TreeNodeHost.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>

#include <sys/stat.h>

#include <cerrno>

namespace {

// Every file below the collection is first read into a list of owning pointers. A kept file is
// released from that list to pFiles, while one that fails the check stays in the list and is freed
// with it on return.
void AddMoveFiles(TMultiRootFileDictionary& pFiles, TFileCollectionHM& pCollection, bool pOnlyChecked)
{
    std::vector<std::unique_ptr<TFileDataHM>> list;
    pCollection.AddAllFilesToList(list);
    for (auto& file : list) {
        const TCheckState state = file->GetCheckState();
        if (!pOnlyChecked || state == TCheckState::csCheckedNormal || state == TCheckState::csCheckedPressed)
            pFiles.Add(file.release());
    }
}

// The files an element stands for: itself, every file below a folder, the
// own files of a files node's folder; pOnlyChecked keeps the checked ones.
void AddElementFiles(TMultiRootFileDictionary& pFiles, TBaseDataHM* pElement, const TDBConnectionPtr& pConnection,
                     bool pOnlyChecked)
{
    // A single file is added whatever its check state, since pOnlyChecked is not consulted here. A
    // copy goes in, so the dictionary holds an object apart from the one the tree or list shows.
    if (auto* file = dynamic_cast<TFileDataHM*>(pElement)) {
        pFiles.Add(new TFileDataHM(file));
    } else if (auto* folder = dynamic_cast<TFolderDataHM*>(pElement)) {
        // The fifth argument separates the two collections: true here takes in the files of the
        // subfolders, false in the files node branch below keeps to the folder's own files.
        TFileCollectionHM files(pConnection, folder, folder->GetPreviousSizesTime(), false, true,
                                TreeNodeHost().SearchFilter());
        AddMoveFiles(pFiles, files, pOnlyChecked);
    } else if (auto* node = dynamic_cast<TFileCollectionHM*>(pElement)) {
        // A files node without a folder adds nothing.
        if (TFolderDataHM* parent = node->Folder()) {
            TFileCollectionHM files(pConnection, parent, parent->GetPreviousSizesTime(), false, false,
                                    TreeNodeHost().SearchFilter());
            AddMoveFiles(pFiles, files, pOnlyChecked);
        }
    }
}

// The pressed state counts as checked too. AddMoveFiles makes the same test inline, so a change to
// what counts as checked has to be made in both places.
bool IsChecked(TCheckState pState)
{
    return pState == TCheckState::csCheckedNormal || pState == TCheckState::csCheckedPressed;
}

bool IsMixed(TCheckState pState)
{
    return pState == TCheckState::csMixedNormal || pState == TCheckState::csMixedPressed;
}

// The tree's checked nodes, the highest of a branch only; a mixed node's
// loaded children are walked, a mixed node without loaded children gives
// its checked files. False when nothing is checked.
bool AddCheckedTreeFiles(TMultiRootFileDictionary& pFiles, INodeTree& pTree, PVirtualNode pParent,
                         const TDBConnectionPtr& pConnection)
{
    // Becomes true when a checked or mixed node is met, even if that node yields no file. A
    // checked empty folder therefore still keeps CollectMoveFiles from falling back on the
    // selected node.
    bool any = false;
    for (PVirtualNode node = pTree.FirstChild(pParent); node; node = pTree.NextSibling(node)) {
        TBaseDataHM* element = pTree.NodeData(node);
        // A node without data is passed over together with its children.
        if (!element)
            continue;
        const TCheckState state = element->GetCheckState();
        // A checked node is taken whole and its children are not walked, otherwise the files below
        // it would be added once for the node and again for each checked child.
        if (IsChecked(state)) {
            AddElementFiles(pFiles, element, pConnection, false);
            any = true;
        } else if (IsMixed(state)) {
            // If the walk of the loaded children returns false it has added nothing, so reading
            // the node's checked files afterwards cannot add a file twice. With no children loaded
            // the walk is skipped and the files are read at once.
            if (!pTree.FirstChild(node) || !AddCheckedTreeFiles(pFiles, pTree, node, pConnection))
                AddElementFiles(pFiles, element, pConnection, true);
            any = true;
        }
    }
    return any;
}

// The table's operation as the engine's type and flags.
void MapMoveAction(int pMoveAction, const QString& pDestination, TMainForm::TMoveRequest& pRequest)
{
    // Only adds to the flags, so what the caller has set before stays. An action outside the table
    // throws, which MoveCheckedFiles catches and shows before anything is run.
    switch (pMoveAction) {
    // The recycle bin and the final delete share one type; the flag alone tells them apart.
    case TMoveToDialog::maRecycleBin:
        pRequest.Type = foDelete;
        pRequest.Flags.Include(fofDeleteToRecycleBin);
        return;
    case TMoveToDialog::maDelete:
        pRequest.Type = foDelete;
        return;
    case TMoveToDialog::maMoveToPath:
        // The destination decides the type: a CD-ROM path turns the move into a burn. The flag to
        // delete the files afterwards keeps it a move, and MoveCheckedFiles reads the same flag to
        // know whether the sources leave their place.
        pRequest.Type = IsCDROMDrivePath(pDestination) ? foBurnDisc : foMove;
        if (pRequest.Type == foBurnDisc)
            pRequest.Flags.Include(fofDeleteFilesAfterOperation);
        return;
    case TMoveToDialog::maZip:
        pRequest.Type = foZip;
        return;
    case TMoveToDialog::maExecute:
        pRequest.Type = foExec;
        pRequest.Flags.Include(fofMultiThreading);
        return;
    case TMoveToDialog::maCopyToPath:
        // A burn started as a copy goes without the delete flag, so its sources stay and nothing
        // is recorded for them.
        pRequest.Type = IsCDROMDrivePath(pDestination) ? foBurnDisc : foCopy;
        return;
    }
    throw Exception(QStringLiteral("TSearchForm.MoveCheckedActionExecute: Unknown type of file operation selected!"));
}

// lstat does not follow a symbolic link, so a link whose target is missing still counts as
// present. Just ENOENT means gone: with another error, such as a folder that may not be searched,
// the file is taken as still there and is not dated deleted.
bool GoneFromDisk(const QString& pPath)
{
    struct stat st;
    return ::lstat(FileNames::Encode(pPath).constData(), &st) != 0 && errno == ENOENT;
}

} // namespace

// Works from the stored options, not from the dialog, so MoveCheckedFiles has to write the
// dialog's answers back before it calls this. Passes on the exception of MapMoveAction for an
// unknown action.
TMainForm::TMoveRequest TMainForm::MoveRequestOf(const TGlobalOptionsHM& pOptions)
{
    TMoveRequest request;
    request.Destination = pOptions.property("MovePath").toString();
    // Assigned before MapMoveAction runs, because that call only includes further flags; an
    // assignment after it would wipe them out.
    request.Flags = {fofCheckLongPaths, fofCreateDestination, fofForce};
    MapMoveAction(pOptions.property("MoveAction").toInt(), request.Destination, request);
    const TFileOperationType type = request.Type;
    if (pOptions.property("DeleteEmptyFoldersAfterMove").toBool())
        request.Flags.Include(fofDeleteEmptyFolders);
    // Permissions are asked for where files are written as files: move, copy and burn. With a zip,
    // a delete or a run program the option has no effect.
    if (pOptions.property("HoldPermissionsOnMove").toBool() && (type == foMove || type == foCopy || type == foBurnDisc))
        request.Flags.Include(fofPreservePermissions);
    if (type == foMove || type == foCopy || type == foZip || type == foBurnDisc) {
        if (pOptions.property("MovePreserveDirStructure").toBool()) {
            request.Flags.Include(fofPreserveDirStructure);
            // The drive goes into the path only for a zip, and only when the directory structure
            // is kept as well.
            if (type == foZip && pOptions.property("MoveIncludedDriveDirectory").toBool())
                request.Flags.Include(fofIncludeDriveInDestPath);
        }
    }
    // MovePath may still hold the destination of an earlier move, so a delete drops it from the
    // request. The stored option itself is not touched.
    if (type == foDelete)
        request.Destination.clear();
    // With the option off, LogFile stays as the new request has it, even if a path is stored. The
    // undo script below is handled the same way.
    if (pOptions.property("LogMoveOperations").toBool())
        request.LogFile = pOptions.property("LogFilePath").toString();
    if (pOptions.property("CreateUndoScriptForMoveOperations").toBool())
        request.UndoScript = pOptions.property("UndoScriptForMoveOperations").toString();
    request.PreserveLevel = pOptions.property("MovePreserveDirectoryLevel").toInt();
    request.Collision = pOptions.property("MoveFileCollisionBehavior").value<TFileCollisionBehavior>();
    request.AppendToWrittenDisc = type == foBurnDisc && pOptions.property("MoveAppendToWrittenDisc").toBool();
    return request;
}

// Serves twice: UpdateMoveActions enables the action by it, and MoveCheckedFiles tests it again
// before it starts. That method then uses fOptions and fRoots without a null test of its own, so
// both conditions must remain here.
bool TMainForm::MoveCheckedFilesAllowed() const
{
    if (!fRoots)
        return false;
    TCustomRootData* root = CurrentRoot();
    // The tree needs at least one top node even when the files come from the Details or the
    // duplicates list. Roots from SSH and Exchange scans are refused.
    return fOptions && fDatabase && !const_cast<TMainForm*>(this)->RestrictedMode() && root && !root->IsSSHScan() &&
           !root->IsExchangeScan() && NodeTree() && NodeTree()->FirstChild(nullptr);
}

// MoveAction hands itself to MoveActionExecute, which picks the list by name and focus, whereas
// the duplicates action names its source directly.
void TMainForm::ConnectMoveActions()
{
    connect(MoveAction, &QAction::triggered, this, [this] { MoveActionExecute(MoveAction); });
    // The duplicates page shows this action in place of its own.
    connect(MoveDuplicatesAction, &QAction::triggered, this, [this] { MoveCheckedFiles(msDuplicates); });
    // The current root can change with the current tree node, so the enabled state is worked out
    // again on each such change. The call at the end sets the state before the first change comes.
    if (fDirTree)
        connect(fDirTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TMainForm::UpdateMoveActions);
    UpdateMoveActions();
}

// Sets MoveAction alone; the duplicates action is held back by the same test at the start of
// MoveCheckedFiles.
void TMainForm::UpdateMoveActions()
{
    if (MoveAction)
        MoveAction->setEnabled(MoveCheckedFilesAllowed());
}

// Each step accepts either the sender's name or the focus of the list, duplicates before Details,
// with the tree as the fallback. For example, MoveAction triggered while the Details list has the
// focus moves the Details files. A null sender leaves the choice to the focus alone.
void TMainForm::MoveActionExecute(QAction* pSender)
{
    const QString name = pSender ? pSender->objectName() : QString();
    TDuplicatesList* duplicates = fDuplicates ? fDuplicates->List : nullptr;
    if (name == QLatin1String("MoveDuplicatesAction") || (duplicates && duplicates->hasFocus()))
        MoveCheckedFiles(msDuplicates);
    else if (name == QLatin1String("MoveDetailsAction") || (fDetailsList && fDetailsList->hasFocus()))
        MoveCheckedFiles(msDetails);
    else
        MoveCheckedFiles(msTree);
}

// Checked elements take precedence: each case returns as soon as it has found one, and the
// selection is used only when there was none. Selected elements are added whole, without regard to
// the check state of the files below them.
void TMainForm::CollectMoveFiles(TMoveSource pSource, TMultiRootFileDictionary& pFiles)
{
    pFiles.Reset();
    const TDBConnectionPtr connection = fDatabase ? fDatabase->NativeConnection() : TDBConnectionPtr();
    QList<TBaseDataHM*> selected;
    switch (pSource) {
    case msTree:
        // The null parent starts the walk at the top nodes of the tree.
        if (NodeTree() && AddCheckedTreeFiles(pFiles, *NodeTree(), nullptr, connection))
            return;
        if (TBaseDataHM* element = SelectedTreeNodeData())
            selected << element;
        break;
    case msDetails: {
        if (!fDetailsList)
            return;
        // Set for a checked row even if the row yields no file, so that a checked empty folder
        // does not make the selection be moved instead.
        bool any = false;
        for (const auto& row : fDetailsList->Model()->Root()->Children) {
            TBaseDataHM* element = fDetailsList->ElementOf(row.get());
            if (element && IsChecked(element->GetCheckState())) {
                AddElementFiles(pFiles, element, connection, false);
                any = true;
            }
        }
        if (any)
            return;
        selected = fDetailsList->SelectedElements();
        break;
    }
    case msDuplicates: {
        TDuplicatesList* list = fDuplicates ? fDuplicates->List : nullptr;
        if (!list)
            return;
        // The checked file rows; a checked group's own box adds nothing:
        // its checked files come with the walk, and a file the user left
        // unchecked below it stays where it is.
        bool any = false;
        for (TVirtualNode* node = list->Model()->Root()->FirstChild(); node; node = node->NextInTree()) {
            if (node->CheckState != Qt::Checked)
                continue;
            // Set before the file is looked up, so a checked row without a file also keeps the
            // selection from being used.
            any = true;
            if (TFileDataHM* file = list->FileOf(node))
                pFiles.Add(new TFileDataHM(file));
        }
        if (any)
            return;
        selected = list->SelectedElements();
        break;
    }
    }
    for (TBaseDataHM* element : selected)
        AddElementFiles(pFiles, element, connection, false);
}

// Collects the files, asks in the dialog, stores the answers, runs the engine, then records what
// is gone from the disk. The order matters: MoveRequestOf and LeaveLinkToMovedFile both read the
// stored options, and RecordMovedFiles looks at the disk the engine has left.
void TMainForm::MoveCheckedFiles(TMoveSource pSource)
{
    if (!MoveCheckedFilesAllowed())
        return;
    TGlobalOptionsHM& options = *fOptions;
    TMultiRootFileDictionary files(true);
    try {
        // Lives inside the try block, so the busy cursor is gone before the error message or the
        // Move To dialog appears.
        TBusyCursor busy;
        CollectMoveFiles(pSource, files);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
        return;
    }

    TMoveToDialog dialog(this);
    dialog.SetNumberOfFiles(files.GetCount());
    dialog.SetDecimals(options.Decimals());
    dialog.SetTotalSizeOfFiles(files.TotalFileSize());
    // A stored value out of range is brought back to the nearest end: -1 becomes 0, and one above
    // maCopyToPath becomes maCopyToPath. An operation numbered after maCopyToPath would need this
    // bound raised.
    dialog.SetMoveAction(qBound(0, options.property("MoveAction").toInt(), int(TMoveToDialog::maCopyToPath)));
    dialog.SetMovePath(options.property("MovePath").toString());
    dialog.SetPreservePermissions(options.property("HoldPermissionsOnMove").toBool());
    dialog.SetDeleteEmptyFoldersAfterMove(options.property("DeleteEmptyFoldersAfterMove").toBool());
    dialog.SetPreserveDirStructure(options.property("MovePreserveDirStructure").toBool());
    dialog.SetIncludedDriveDirectory(options.property("MoveIncludedDriveDirectory").toBool());
    if (options.property("MovePreserveDirStructure").toBool())
        dialog.SetPreserveDirectoryLevel(options.property("MovePreserveDirectoryLevel").toInt());
    dialog.SetFileCollisionBehavior(options.property("MoveFileCollisionBehavior").value<TFileCollisionBehavior>());
    dialog.SetMoveLeaveLinkType(options.property("MoveLeaveLinkType").value<TLinkType>());
    dialog.SetAppendToWrittenDisc(options.property("MoveAppendToWrittenDisc").toBool());
    dialog.LogPathEdit->SetPath(options.property("LogFilePath").toString());
    dialog.LogCheck->setChecked(options.property("LogMoveOperations").toBool());
    dialog.UndoPathEdit->SetPath(options.property("UndoScriptForMoveOperations").toString());
    dialog.UndoCheck->setChecked(options.property("CreateUndoScriptForMoveOperations").toBool());

    // There are three outcomes: mrCancel drops all answers, mrOk stores them and runs the
    // operation, and any other result stores them and stops there.
    const int result = dialog.ShowModal();
    if (result == mrCancel)
        return;
    options.setProperty("MoveAction", dialog.MoveAction());
    options.setProperty("MovePath", dialog.MovePath());
    options.setProperty("HoldPermissionsOnMove", dialog.PreservePermissions());
    options.setProperty("DeleteEmptyFoldersAfterMove", dialog.DeleteEmptyFoldersAfterMove());
    options.setProperty("MovePreserveDirStructure", dialog.PreserveDirStructure());
    options.setProperty("MoveIncludedDriveDirectory", dialog.IncludedDriveDirectory());
    // -1 from the dialog means that it has no level to give; the level stored before is then kept.
    if (dialog.PreserveDirectoryLevel() != -1)
        options.setProperty("MovePreserveDirectoryLevel", dialog.PreserveDirectoryLevel());
    options.setProperty("MoveFileCollisionBehavior", QVariant::fromValue(dialog.FileCollisionBehavior()));
    options.setProperty("MoveLeaveLinkType", QVariant::fromValue(dialog.MoveLeaveLinkType()));
    options.setProperty("MoveAppendToWrittenDisc", dialog.AppendToWrittenDisc());
    options.setProperty("LogMoveOperations", dialog.LogCheck->isChecked());
    // The path is stored only with its box checked. With the box off, the path of an earlier run
    // stays in the options and is offered again next time.
    if (dialog.LogCheck->isChecked())
        options.setProperty("LogFilePath", dialog.LogPathEdit->Path());
    options.setProperty("CreateUndoScriptForMoveOperations", dialog.UndoCheck->isChecked());
    if (dialog.UndoCheck->isChecked())
        options.setProperty("UndoScriptForMoveOperations", dialog.UndoPathEdit->Path());
    if (result != mrOk)
        return;

    TMoveRequest request;
    try {
        // Must come after the answers are stored above, since the request is built from the
        // options alone.
        request = MoveRequestOf(options);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
        return;
    }
    const TFileOperationType type = request.Type;
    // A delete needs no destination, and a burn gets its type from a CD-ROM path, so these two are
    // not tested for an empty path.
    if ((type == foMove || type == foCopy || type == foZip || type == foExec) &&
        options.property("MovePath").toString().isEmpty()) {
        TDialog::ShowError(tr("Destination path is empty."));
        return;
    }
    TKovFileOperationPathList paths;
    try {
        files.FillPathList(paths, false);
    } catch (const std::exception& e) {
        // Without every file's whole path nothing is moved or deleted.
        TDialog::ShowError(e, QString());
        return;
    }
    if (!request.Flags.Has(fofDeleteEmptyFolders) && paths.IsEmpty()) {
        const QString none = tr("The selected directories do not include any files.");
        if (type != foDelete) {
            TDialog::Show(none + u' ' + tr("Please select at least one file to perform this operation.") + u' ' +
                              tr("The operation will be canceled."),
                          TKovDialogType::dtInformation, {dbOk}, drOk);
            return;
        }
        if (TDialog::Show(none + u' ' + tr("Do you want to delete them anyway?"), TKovDialogType::dtConfirmation,
                          {dbYes, dbNo}, drNo) != drYes)
            return;
        request.Flags.Include(fofDeleteEmptyFolders);
    }
    if (paths.IsEmpty())
        return;

    quint32 code = 0;
    {
        TBusyCursor busy;
        // The path list goes in by pointer and is read again after the run, for its skipped items
        // here and for its written targets in RecordMovedBatch.
        code = TFileOperation::Execute(&paths, request.Destination, {type, request.Flags, request.Collision, request.AppendToWrittenDisc},
                                       tr("Move To"), request.LogFile, 0, quint64(dialog.TotalSizeOfFiles()), nullptr,
                                       request.UndoScript, request.PreserveLevel);
    }
    const int skipped = paths.HasSkippedItems() ? paths.SkippedItems().Count() : 0;
    // A run with an error code still counts as done if it skipped some of the paths but not all.
    // With 10 paths, 3 skipped is done and 10 skipped is not; an error code with nothing skipped
    // is not done either.
    const bool done = code == 0 || (skipped > 0 && skipped < paths.Count());
    // A copy, a run program and a burn that keeps the sources leave every
    // file where it was: rows and marks stay.
    const bool sourcesLeave = type == foMove || type == foDelete || type == foZip ||
                              (type == foBurnDisc && request.Flags.Has(fofDeleteFilesAfterOperation));
    if (!sourcesLeave)
        return;
    // Whatever the engine answered (a cancel halfway included), the files
    // that are gone are recorded; the marks clear after a run that did its work.
    const int recorded = RecordMovedFiles(files, paths);
    // A failed run that took no file away ends here, with rows and marks as they were. One that
    // did take some away goes on to the reload.
    if (!done && recorded == 0)
        return;
    // Comes after the recording, so the deletion times are already written when the root is
    // reloaded.
    if (TCustomRootData* root = CurrentRoot())
        fRoots->ReloadRoot(root, SelectedNodePath());
    // After a run that broke off the marks stay, so the user can start it again for the files that
    // remain.
    if (done)
        options.ClearCheckedPaths();
    RefreshSelectedSheet();
    if (fDirTree)
        fDirTree->viewport()->update();
}

// Returns the number of files dated deleted. What counts is the state of the disk, not the
// engine's code; a batch the database does not accept adds nothing to the number.
int TMainForm::RecordMovedFiles(TMultiRootFileDictionary& pFiles, const TKovFileOperationPathList& pPaths)
{
    if (RestrictedMode() || !fDatabase)
        return 0;
    int recorded = 0;
    // Taken once, so that all files of one run carry the same deletion time.
    const TDateTime now = Now();
    const int total = pFiles.GetCount();
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    if (progress) {
        progress->SetCaption(tr("Updating Database..."));
        progress->SetMax(total);
        progress->Show();
    }
    int done = 0;
    // The files that are gone are marked a batch at a time, each batch in
    // one transaction.
    std::vector<TFileDataHM*> batch;
    // The batch is emptied even when its update failed: its files are not tried again, and the
    // next batch starts clear of them. An empty batch does nothing, so the call after each root
    // needs no test.
    const auto record = [&] {
        if (!batch.empty() && RecordMovedBatch(batch, now, pPaths))
            recorded += int(batch.size());
        batch.clear();
    };
    for (const auto& [rootId, entry] : pFiles.Entries()) {
        for (TFileDataHM* file : entry->Files()) {
            // Leaves only the inner loop. The files gathered so far are still recorded below, and
            // while the cancel stands the next root stops at its first file.
            if (progress && progress->IsCancelled())
                break;
            // A file the run skipped or never reached is still there; so is
            // one whose removal failed after it was written elsewhere.
            if (GoneFromDisk(file->GetFullPath())) {
                batch.push_back(file);
                if (int(batch.size()) >= MovedFilesPerTransaction)
                    record();
            }
            // Counts each file looked at, gone or not, so that the progress reaches the total.
            // With 5 files and 2 looked at, it reads 3 left and 2 done.
            ++done;
            if (progress)
                progress->StepIt(1, tr("Files left:") + u' ' + QString::number(total - done),
                                 tr("Files done:") + u' ' + QString::number(done));
        }
        // A batch holds the files of one root.
        record();
    }
    if (progress)
        progress->Close();
    return recorded;
}

// All files of the batch get their deletion time in one call. Links are made only once that has
// succeeded, and false tells RecordMovedFiles not to count the batch.
bool TMainForm::RecordMovedBatch(const std::vector<TFileDataHM*>& pFiles, TDateTime pTime,
                                 const TKovFileOperationPathList& pPaths)
{
    if (pFiles.empty() || !fDatabase || !fDatabase->DBAccess())
        return false;
    QString prefix;
    // The first file speaks for the whole batch, which holds files of one root. If it knows no
    // root, the table prefix is taken from the current root; for a virtual root the prefix stays
    // empty.
    if (!pFiles.front()->GetRoot()) {
        TCustomRootData* root = CurrentRoot();
        if (root && !root->IsVirtualRoot())
            prefix = root->DataTablePrefix();
    }
    if (!fDatabase->DBAccess()->SetFilesDeletionTime(pFiles, pTime, prefix))
        return false;
    // A file the engine wrote nowhere has no entry among the targets and gives an empty string, on
    // which LeaveLinkToMovedFile returns.
    for (TFileDataHM* file : pFiles)
        LeaveLinkToMovedFile(file, pPaths.WrittenTargets().value(file->GetFullPath()));
    return true;
}

// Called for files already found gone from the disk. It reads the action stored by
// MoveCheckedFiles, so a zip leaves no link, while a move that became a burn can, as its stored
// action is still maMoveToPath.
void TMainForm::LeaveLinkToMovedFile(TFileDataHM* pFile, const QString& pWrittenTarget)
{
    // Only a file the engine wrote elsewhere gets a pointer to it.
    if (!fOptions || fOptions->property("MoveAction").toInt() != TMoveToDialog::maMoveToPath ||
        pWrittenTarget.isEmpty())
        return;
    // A type other than these two leaves nothing behind.
    const TLinkType link = fOptions->property("MoveLeaveLinkType").value<TLinkType>();
    if (link == ltShortCut)
        pFile->CreateShortCut(pWrittenTarget);
    else if (link == ltAuto)
        pFile->CreateLink(pWrittenTarget);
}
