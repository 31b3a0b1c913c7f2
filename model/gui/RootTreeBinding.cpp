// A root's side of the directory tree: its node, the folder the node shows,
// the container's node above it, the search for a loaded folder, and the
// shell commands on its elements.
#include "CustomRootData.h"

#include "CommonGlobalOptions.h"
#include "FileCollectionHM.h"
#include "FileMetaData.h"
#include "FolderDataHM.h"
#include "Path.h"
#include "RootList.h"
#include "RootPropertiesDialog.h"
#include "SizeData.h"
#include "SizeIncrease.h"

#include <QPoint>

INodeTree* TCustomRootData::GetTree() const
{
    return TreeNodeHost().RootTree(this);
}

void TCustomRootData::SetTreeNode(PVirtualNode pNode)
{
    fTreeNode = pNode;
    TFolderDataHM* folder = GetRootFolder();
    if (!folder)
        return;
    SizeData() = folder->SizeRecord();
    TSizeIncrease* folderGrowth = folder->GetSizeChange();
    TSizeIncrease& own = GetSizeIncrease(vt_SizeChange);
    if (folderGrowth && folderGrowth->IsSet() && !own.IsSet())
        own.Assign(*folderGrowth);
}

TFolderDataHM* TCustomRootData::GetRootFolder() const
{
    return fTreeNode ? dynamic_cast<TFolderDataHM*>(TreeData(fTreeNode)) : nullptr;
}

TBaseDataHM* TCustomRootData::TreeData(PVirtualNode pNode) const
{
    INodeTree* tree = GetTree();
    return tree && pNode ? tree->NodeData(pNode) : nullptr;
}

PVirtualNode TCustomRootData::ShowRootFolder(std::unique_ptr<TFolderDataHM> pFolder, bool pSelect)
{
    INodeTree* tree = GetTree();
    if (!tree || !pFolder)
        return nullptr;
    // The folder the node showed until now goes only after the node has the new one.
    std::unique_ptr<TFolderDataHM> previous = std::move(fShownRootFolder);
    fShownRootFolder = std::move(pFolder);
    TFolderDataHM* folder = fShownRootFolder.get();
    if (fTreeNode) {
        tree->DeleteNodeChildren(fTreeNode);
        tree->SetNodeData(fTreeNode, folder);
        folder->LinkRootFolderToRootNode(fTreeNode, *tree);
    } else {
        const PVirtualNode parent = fContainer ? fContainer->TreeNode() : nullptr;
        fTreeNode = tree->AddChild(parent, folder);
        folder->SetVirtualNode(fTreeNode);
        folder->UpdateHasChildren(*tree, false);
        if (pSelect)
            tree->Select(fTreeNode);
    }
    SetTreeNode(fTreeNode);
    AddToShownRoots();
    return fTreeNode;
}

void TCustomRootData::SetParentRoot(TCustomRootData* pRoot)
{
    fContainer = pRoot;
    INodeTree* tree = GetTree();
    if (!fTreeNode || !tree)
        return;
    const PVirtualNode parent = pRoot ? pRoot->TreeNode() : nullptr;
    if (tree->NodeParent(fTreeNode) != parent)
        tree->MoveNode(fTreeNode, parent);
}

void TCustomRootData::InvalidateTreeNode()
{
    INodeTree* tree = GetTree();
    if (!tree)
        return;
    for (TCustomRootData* root = this; root; root = root->Container())
        if (root->TreeNode())
            tree->InvalidateNode(root->TreeNode());
}

void TCustomRootData::RemoveFromTree(bool pKeepRootNode)
{
    struct TRemoving {
        TRootStates& State;
        explicit TRemoving(TRootStates& state) : State(state) { State.Include(rsRemoving); }
        ~TRemoving() { State.Exclude(rsRemoving); }
    } removing(fState);
    ShownRoots().Extract(this);
    ClearTopFiles();
    INodeTree* tree = GetTree();
    if (!tree || !fTreeNode) {
        if (!pKeepRootNode)
            fShownRootFolder.reset();
        return;
    }
    tree->BeginUpdate();
    if (pKeepRootNode) {
        tree->DeleteNodeChildren(fTreeNode);
        if (TFolderDataHM* folder = GetRootFolder()) {
            folder->ClearLoadedChildren();
            folder->Reset();
        }
        tree->SetHasChildren(fTreeNode, false);
    } else {
        tree->DeleteNode(fTreeNode);
        fTreeNode = nullptr;
        fShownRootFolder.reset();
    }
    tree->EndUpdate();
}

void TCustomRootData::AddToShownRoots()
{
    TCustomRootDataList& shown = ShownRoots();
    if (shown.IndexOf(this) >= 0)
        return;
    if (!IsXMLImport())
        for (TCustomRootData* root : shown)
            if (root->Equals(this))
                return;
    shown.Add(this);
}

TFolderDataHM* TCustomRootData::FindFolder(const QString& pPathToSearch, TFolderDataHM* pStartFolder)
{
    INodeTree* tree = GetTree();
    // Down the chain of folders that hold the path, each step among the
    // folder's loaded children. Not by the tree's sibling order: a sorted
    // level (by name, size or any shown value) puts folders before the first
    // one loaded and the level's files node between them.
    TFolderDataHM* folder = pStartFolder ? pStartFolder : GetRootFolder();
    const auto holds = [&](TFolderDataHM* pFolder) {
        const QString path = pFolder->GetFullPath();
        return TPath::Equals(path, pPathToSearch, true) || TPath::IsSubPathOf(path, pPathToSearch, true);
    };
    if (!folder || !holds(folder))
        return nullptr;
    while (!TPath::Equals(folder->GetFullPath(), pPathToSearch, true)) {
        // Below this folder: load its children and go down.
        if (tree && folder->GetVirtualNode()) {
            folder->ExpandTreeNode(*tree, nullptr, false, false);
            tree->Expand(folder->GetVirtualNode());
        }
        TFolderDataHM* next = nullptr;
        for (const auto& loaded : folder->LoadedChildren()) {
            auto* child = dynamic_cast<TFolderDataHM*>(loaded.get());
            if (child && holds(child)) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}

namespace {

// The paths the shell acts on: a files node stands for its files.
QStringList ShellPathsOf(const QList<TBaseDataHM*>& pElements)
{
    QStringList paths;
    for (TBaseDataHM* element : pElements) {
        if (!element)
            continue;
        if (auto* files = dynamic_cast<TFileCollectionHM*>(element))
            files->FillFernwicketWithChilds(paths);
        else
            paths << element->GetFullPath();
    }
    return paths;
}

// The shell shows its own errors only to a program that has options and may ask.
bool ShellShowsErrors()
{
    return TreeNodeHost().HasOptions() && !TKOVCommonGlobalOptions::AutomatedStart();
}

} // namespace

bool TCustomRootData::ShowContextMenu(const QList<TBaseDataHM*>& pFolders, const QPoint& pPosition)
{
    const QStringList paths = ShellPathsOf(pFolders);
    return !paths.isEmpty() && TreeNodeHost().ShowShellContextMenu(paths, pPosition);
}

bool TCustomRootData::InvokeContextMenuCommand(const QList<TBaseDataHM*>& pFolders, const QString& pCommand)
{
    const QStringList paths = ShellPathsOf(pFolders);
    if (paths.isEmpty())
        return false;
    return TreeNodeHost().ShellInvokeVerbOnObjects(paths, pCommand, ShellShowsErrors());
}

namespace {

TRootPropertiesDialog& RootPropertiesDialog()
{
    static TRootPropertiesDialog dialog;
    return dialog;
}

} // namespace

void SetRootPropertiesDialog(TRootPropertiesDialog pDialog)
{
    RootPropertiesDialog() = std::move(pDialog);
}

void TCustomRootData::ShowPropDialog()
{
    if (RootPropertiesDialog() && RootPropertiesDialog()(this))
        return;
    TreeNodeHost().ShellInvokeVerbOnObjects({GetLocalPath()}, QStringLiteral("properties"),
                                            ShellShowsErrors());
}

std::unique_ptr<TCustomMetaDataCache> TCustomRootData::CreateMetaDataCache() const
{
    return std::make_unique<TMetaDataCache>();
}
