// The main window's commands on the elements of the tree: the Delete key,
// the marking of deleted elements and the removal of their nodes.
#include "MainForm.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileOperation.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "Path.h"
#include "TopFilesList.h"

#include <QFileInfo>
#include <QSet>

namespace {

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
        TFileOperationFlags flags;
        flags.Include(fofForce);
        if (!pPermanently)
            flags.Include(fofDeleteToRecycleBin);
        // The engine asks before it deletes for good.
        TFileOperation::Execute(&paths, QString(), foDelete, flags, fcbKeepExisting, tr("Delete"), QString(),
                                0, 0, QString());
    }
    // Refused, cancelled or partly done: the folder and its rows stay.
    if (!element->StillExisting())
        MarkElementDeleted(node);
}

void TMainForm::MarkElementDeleted(PVirtualNode pNode)
{
    INodeTree& tree = fDirTree->NodeTree();
    TBaseDataHM* element = pNode ? tree.NodeData(pNode) : nullptr;
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    if (!element || !root || !fDatabase)
        return;
    const bool selected = fDirTree->SelectedNode() == pNode;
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
        for (const auto& file : gone)
            fDatabase->DBAccess()->SetFileDeletionTime(file.get(), Now());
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
