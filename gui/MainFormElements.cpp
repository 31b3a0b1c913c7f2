// The main window's commands on the elements of the tree and the Details
// list: the tree's menus merged with the shell's verbs, the Delete key, the
// marking of deleted elements and the removal of their nodes, reloading a
// node, and annotations.
#include "MainForm.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DirTreeShell.h"
#include "ElementDataHM.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileOperation.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "Path.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace {

// Whether the folder on disk holds anything but folders (a file the scan may
// have recorded); a folder that cannot be read is taken to hold some.
bool HoldsFiles(const QString& pFolder)
{
    if (!QFileInfo(pFolder).exists())
        return false;
    QDir dir(pFolder);
    if (!dir.isReadable())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(),
                       [](const QFileInfo& pEntry) { return pEntry.isSymLink() || !pEntry.isDir(); });
}

// The parent's first child folder whose name is exactly the name.
PVirtualNode ChildFolderNamed(INodeTree& pTree, PVirtualNode pParent, const QString& pName)
{
    for (PVirtualNode child = pTree.FirstChild(pParent); child; child = pTree.NextSibling(child)) {
        TBaseDataHM* element = pTree.NodeData(child);
        if (element && element->IsFolder() && QFileInfo(element->GetFullPath()).fileName() == pName)
            return child;
    }
    return nullptr;
}

} // namespace

void TMainForm::DeleteSelectedFolder(bool pPermanently)
{
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    if (!element || !element->IsFolder() || !root)
        return;
    // A root leaves the database through its own command.
    if (element->IsRoot()) {
        if (!RestrictedMode())
            fRoots->DeleteSelectedRoot();
        return;
    }
    if (RestrictedMode() || root->IsSSHScan() || root->IsExchangeScan())
        return;
    const PVirtualNode node = fDirTree->SelectedNode();
    if (element->StillExisting()) {
        TKovFileOperationPathList paths;
        paths.Add(element->GetFullPath());
        DeleteThroughEngine(paths, pPermanently);
    }
    // Refused, cancelled or partly done: the folder and its rows stay.
    if (!element->StillExisting())
        MarkElementDeleted(node);
}

void TMainForm::DeleteThroughEngine(TKovFileOperationPathList& pPaths, bool pPermanently)
{
    TFileOperationFlags flags;
    flags.Include(fofForce);
    if (!pPermanently)
        flags.Include(fofDeleteToRecycleBin);
    TFileOperation::Execute(&pPaths, QString(), foDelete, flags, fcbKeepExisting, tr("Delete"), QString(), 0, 0,
                            QString());
}

void TMainForm::MarkElementDeleted(PVirtualNode pNode)
{
    INodeTree& tree = fDirTree->NodeTree();
    TBaseDataHM* element = pNode ? tree.NodeData(pNode) : nullptr;
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    if (!element || !root || !fDatabase)
        return;
    const bool selected = fDirTree->SelectedNode() == pNode;
    if (element->IsRoot()) {
        // The root folder row stays; what was below it is gone.
        fDatabase->DBAccess()->SetFolderDeletionTime(static_cast<TFolderDataHM*>(element), Now());
        const QString path = element->GetFullPath();
        RemoveTopFilesWhere(root,
                            [&](TBaseDataHM* pTop) { return TPath::IsSubPathOf(path, pTop->GetFullPath()); });
        fRoots->RemoveRootFromTreeView(root, false);
        ReloadStateViews();
        return;
    }
    if (auto* folder = dynamic_cast<TFolderDataHM*>(element)) {
        fDatabase->DBAccess()->SetFolderDeletionTime(folder, Now());
    } else if (auto* files = dynamic_cast<TFileCollectionHM*>(element)) {
        // A partial delete leaves files behind: only those gone are dated.
        std::vector<std::unique_ptr<TFileDataHM>> gone;
        bool remaining = false;
        for (auto& file : files->GenerateFileList()) {
            if (file->StillExisting())
                remaining = true;
            else
                gone.push_back(std::move(file));
        }
        auto* parent = dynamic_cast<TFolderDataHM*>(files->GetParentFolder());
        if (!remaining && parent && !HoldsFiles(parent->GetFullPath())) {
            // Every file row of the folder stands for a file that is gone: one
            // statement dates them all.
            fDatabase->DBAccess()->SetDeletionTimeForAllFilesOfFolder(parent, Now());
        } else {
            for (const auto& file : gone)
                fDatabase->DBAccess()->SetFileDeletionTime(file.get(), Now());
        }
        if (remaining) {
            // The node stays with what is left.
            QSet<QString> paths;
            for (const auto& file : gone) {
                files->SubSize(*file, true);
                paths << file->GetFullPath();
            }
            RemoveTopFilesWhere(root, [&](TBaseDataHM* pTop) { return paths.contains(pTop->GetFullPath()); });
            fDirTree->viewport()->update();
            if (selected)
                RefreshStatusAndOverview();
            ReloadStateViews();
            return;
        }
    } else {
        return;
    }
    if (selected)
        RefreshStatusAndOverview();
    RemoveTreeNode(pNode);
    ReloadStateViews();
}

void TMainForm::RemoveTreeNode(PVirtualNode pNode)
{
    INodeTree& tree = fDirTree->NodeTree();
    TBaseDataHM* element = pNode ? tree.NodeData(pNode) : nullptr;
    if (!element)
        return;
    if (auto* files = dynamic_cast<TFileCollectionHM*>(element)) {
        // The files of the folder itself, not those of its sub-folders.
        const QString folder = files->Folder() ? files->Folder()->GetFullPath() : QString();
        RemoveTopFilesWhere(element->GetRoot(), [&](TBaseDataHM* pTop) {
            return !folder.isEmpty() && QFileInfo(pTop->GetFullPath()).path() == folder;
        });
    } else {
        const QString path = element->GetFullPath();
        RemoveTopFilesWhere(element->GetRoot(),
                            [&](TBaseDataHM* pTop) { return TPath::IsSubPathOf(path, pTop->GetFullPath()); });
    }
    element->RemoveFromStructure(tree);
    tree.SortTree();
}

void TMainForm::RemoveChildNodeByName(PVirtualNode pNode, const QString& pName)
{
    if (PVirtualNode child = ChildFolderNamed(fDirTree->NodeTree(), pNode, pName))
        RemoveTreeNode(child);
}

void TMainForm::RemoveTopFilesWhere(TCustomRootData* pRoot, const std::function<bool(TBaseDataHM*)>& pTest)
{
    if (fTopFilesList) {
        QList<TBaseDataHM*> rows;
        for (TBaseDataHM* element : fTopFilesList->Elements())
            if (pTest(element))
                rows << element;
        fTopFilesList->RemoveElements(rows);
    }
    // The root's own biggest files too: a later fill must not bring them back.
    if (!pRoot)
        return;
    TTopFilesList& own = pRoot->GetTopFiles();
    QList<TFileDataHM*> gone;
    for (int i = 0; i < own.Count(); ++i)
        if (pTest(own.Item(i)))
            gone << own.Item(i);
    for (TFileDataHM* file : gone)
        own.Remove(file);
}

// ---- the tree's menus ----------------------------------------------------------------------------

void TMainForm::CreateElementPopups()
{
    // The program's commands of a folder or files node, then compression.
    TreeViewPopup = new QMenu(this);
    TreeViewPopup->setObjectName(QStringLiteral("TreeViewPopup"));
    QMenu* own = TreeViewPopup->addMenu(QCoreApplication::applicationName());
    own->setObjectName(QStringLiteral("TreeViewPopupProgram"));
    own->addAction(ReloadSelectedNodeAction);
    own->addAction(RemoveNodeTemporarAction);
    own->addSeparator();
    own->addAction(AddAnnotationAction);
    CreateClipboardCommands();
    own->addSeparator();
    own->addActions({CopyFullPathAction, CopyFilesToClipboardAction});
    TreeViewPopup->addSeparator();
    TreeViewPopup->addAction(CompressAction);
    TreeViewPopup->addAction(DecompressAction);

    // A root's commands; the shell's verbs go into "Windows Explorer".
    RootPopup = new QMenu(this);
    RootPopup->setObjectName(QStringLiteral("RootPopup"));
    RootPopup->addAction(ScanNowAction);
    RootPopup->addAction(DeleteScanAction);
    RootPopup->addSeparator();
    RootPopup->addAction(ReloadSelectedNodeAction);
    RootPopup->addAction(RemoveNodeTemporarAction);
    RootPopup->addActions({CopyFullPathAction, CopyFilesToClipboardAction});
    RootPopup->addSeparator();
    RootPopup->addAction(fContainers->VirtualRootContextMenuItem());
    RootPopup->addAction(fContainers->VirtualRootContextMenuItem2());
    RootPopup->addSeparator();
    QMenu* explorer = RootPopup->addMenu(tr("Windows Explorer"));
    TreePopupWindowsExplorer = explorer->menuAction();
    TreePopupWindowsExplorer->setObjectName(QStringLiteral("TreePopupWindowsExplorer"));
    explorer->addAction(QStringLiteral("Dummy"))->setObjectName(QStringLiteral("Dummy"));

    for (QMenu* popup : {TreeViewPopup, RootPopup})
        connect(popup, &QMenu::aboutToShow, this, &TMainForm::UpdateElementsActions);
}

bool TMainForm::ShellMenuAllowed(const TCustomRootData* pRoot) const
{
    return pRoot && !fRoots->RestrictedMode() && !pRoot->IsSSHScan() && !pRoot->IsExchangeScan() &&
           !pRoot->IsXMLImport();
}

void TMainForm::ShowTreePopup(const QPoint& pPosition)
{
    const PVirtualNode node = fDirTree->SelectedNode();
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    if (!node || !root)
        return;
    QMenu* popup = TreeViewPopup;
    QAction* anchor = nullptr;
    QStringList paths;
    if (element->IsRoot()) {
        UpdateScanActions();
        fContainers->RootPopupPopup(root);
        fContainers->VirtualRootContextMenuItem()->setMenu(
            root->IsVirtualRoot() ? nullptr : fContainers->BuildContainerSubmenu());
        popup = RootPopup;
        anchor = TreePopupWindowsExplorer;
        // A container is no folder of the disk.
        if (!root->IsVirtualRoot())
            paths << element->GetFullPath();
    } else if (auto* files = dynamic_cast<TFileCollectionHM*>(element)) {
        anchor = TreePopupWindowsExplorer;
        QStringList all;
        files->FillFernwicketWithChilds(all);
        for (const QString& path : all)
            if (QFileInfo::exists(path))
                paths << path;
    } else if (element->StillExisting()) {
        paths << element->GetFullPath();
    }
    // The program's menu alone: the shell's place in it stays hidden.
    const auto showOwn = [&] {
        TreePopupWindowsExplorer->setVisible(false);
        popup->exec(pPosition);
        TreePopupWindowsExplorer->setVisible(true);
    };
    if (!ShellMenuAllowed(root) || paths.isEmpty()) {
        showOwn();
        return;
    }
    const bool showErrors = !(fOptions && fOptions->StartedAsAutomationServer());
    // A path the shell cannot show gets the own menu from the shell
    // component itself: it is not shown twice.
    bool shown = false;
    const QMetaObject::Connection seen =
        connect(popup, &QMenu::aboutToShow, this, [&shown] { shown = true; });
    QString verb;
    QStringList done;
    const bool merged = TDirTreeShell::ShowContextMenu(paths, pPosition, fDirTree, popup, &verb, showErrors,
                                                       {}, anchor, &done);
    disconnect(seen);
    if (!merged) {
        if (!shown)
            showOwn();
        return;
    }
    // A refused, cancelled or partial delete keeps what is still there; of a
    // files node only the files gone are marked.
    if (verb.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0 || done.isEmpty() ||
        fDirTree->NodeTree().NodeData(node) != element)
        return;
    if (dynamic_cast<TFileCollectionHM*>(element) || !element->StillExisting())
        MarkElementDeleted(node);
}

// ---- reload and removal --------------------------------------------------------------------------

void TMainForm::ReloadSelectedNode()
{
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    if (!root || root->IsXMLImport())
        return;
    if (element->IsRoot()) {
        fRoots->ReloadSelectedRoot();
        return;
    }
    // The rows refer to the children that are read again.
    ClearDetailsList();
    ClearSelectedSheet();
    const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
    if (auto* folder = dynamic_cast<TFolderDataHM*>(element)) {
        if (INodeReads* reads = NodeReadsOf(root))
            reads->GetTotalFolderInfo(folder, folder->GetPreviousSizesTime(), filter, TQueryColumns());
        fDirTree->ReloadFolderNode(folder);
    } else if (auto* files = dynamic_cast<TFileCollectionHM*>(element)) {
        files->Refresh(files->Folder() ? files->Folder()->GetPreviousSizesTime() : 0, filter);
    }
    fDirTree->viewport()->update();
    FillSelectedSheet();
}

void TMainForm::RemoveNodeTemporarily()
{
    TBaseDataHM* element = SelectedTreeNodeData();
    if (!element)
        return;
    if (element->IsRoot()) {
        fRoots->RemoveSelectedRootFromTreeView();
        return;
    }
    RemoveTreeNode(fDirTree->SelectedNode());
    ReloadStateViews();
}

// ---- annotations ---------------------------------------------------------------------------------

QList<TBaseDataHM*> TMainForm::AnnotationElements() const
{
    TCustomRootData* root = CurrentRoot();
    if (!root || root->IsXMLImport() || fRoots->RestrictedMode() || !root->HasBeenScanned())
        return {};
    if (fElementView == fDetailsList && fDetailsList)
        return fDetailsList->SelectedElements();
    if (fElementView != fDirTree)
        return {};
    QList<TBaseDataHM*> elements;
    for (const QModelIndex& index : fDirTree->selectionModel()->selectedRows())
        if (TBaseDataHM* element = fDirTree->Model()->DataOf(index))
            elements << element;
    // A files node has no annotation of its own.
    if (dynamic_cast<TFileCollectionHM*>(SelectedTreeNodeData()))
        return {};
    return elements;
}

void TMainForm::EditAnnotation()
{
    const QList<TBaseDataHM*> elements = AnnotationElements();
    if (elements.isEmpty())
        return;
    auto* first = dynamic_cast<TElementDataHM*>(elements.first());
    QString text = first ? first->GetAnnotation() : QString();
    if (!TInputQuery::QueryString(QCoreApplication::applicationName() + QStringLiteral(" - File Annotation"),
                                  QStringLiteral("Annotation of the file:"), text))
        return;
    for (TBaseDataHM* element : elements)
        if (auto* annotated = dynamic_cast<TElementDataHM*>(element))
            annotated->UpdateAnnotation(text);
    fDirTree->viewport()->update();
    if (fDetailsList)
        fDetailsList->viewport()->update();
}

void TMainForm::NoteElementView(QWidget* pNow)
{
    // Focus in another window (a menu over a view, a progress window, a
    // dialog) keeps the view: the command still works on it once that
    // window has gone.
    if (!pNow || pNow->window() != window())
        return;
    const auto within = [pNow](QWidget* pView) {
        return pView && (pNow == pView || pView->isAncestorOf(pNow));
    };
    if (within(fDirTree))
        fElementView = fDirTree;
    else if (within(fDetailsList))
        fElementView = fDetailsList;
    else
        fElementView = nullptr;
}

void TMainForm::UpdateElementsActions()
{
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* root = CurrentRoot();
    ReloadSelectedNodeAction->setEnabled(root && !root->IsXMLImport() && element);
    RemoveNodeTemporarAction->setEnabled(element != nullptr);
    AddAnnotationAction->setEnabled(!AnnotationElements().isEmpty());
    CopyFullPathAction->setEnabled(element != nullptr);
    CopyFilesToClipboardAction->setEnabled(element != nullptr);
}

void TMainForm::ConnectElementsActions()
{
    connect(ReloadSelectedNodeAction, &QAction::triggered, this, &TMainForm::ReloadSelectedNode);
    connect(RemoveNodeTemporarAction, &QAction::triggered, this, &TMainForm::RemoveNodeTemporarily);
    connect(AddAnnotationAction, &QAction::triggered, this, &TMainForm::EditAnnotation);
    fElementFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) {
        NoteElementView(pNow);
        UpdateElementsActions();
    });
    connect(fDirTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::UpdateElementsActions);
    CreateElementPopups();
    UpdateElementsActions();
}
