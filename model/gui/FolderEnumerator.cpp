
/*
 * Walks the direct children of one node: first the loaded child nodes of the included types, then,
 * when files are wanted, the folder's files through a nested enumerator over a files node. The
 * filtered variant repeats that step until the recursion level accepts an element. The functions
 * at the end choose the enumerator for a node and, where the level asks for it, expand the folder
 * beforehand, because the child pass sees only nodes already loaded.
 */
#include "FolderEnumerator.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"

namespace {

TFolderDataHM* EnumeratedAsFolder(TBaseDataHM* pNode)
{
    return pNode && pNode->IsFolder() ? static_cast<TFolderDataHM*>(pNode) : nullptr;
}

// The tree a folder is loaded into: the root's directory tree, or one kept
// in memory for walks without a display.
INodeTree& TreeOf(TFolderDataHM* pFolder)
{
    if (INodeTree* tree = TreeNodeHost().RootTree(pFolder->GetRoot()))
        return *tree;
    // Static because a reference is returned; every folder whose root has no tree shares this one.
    static TMemoryNodeTree detached;
    return detached;
}

} // namespace

TFolderEnumerator::TFolderEnumerator(TBaseDataHM* pFolder, THierachicalObjectTypes pIncludedObjects,
                                     bool pOwnsFolder, bool pOwnsEnumeratedItems)
    : fFolder(pFolder), fOwnsFolder(pOwnsFolder), fOwnsEnumeratedItems(pOwnsEnumeratedItems),
      fIncludedObjects(pIncludedObjects)
{
}

// The nested enumerator points to a files node that may belong to the folder, so it is dropped
// before the folder is deleted.
TFolderEnumerator::~TFolderEnumerator()
{
    fFilesEnumerator.reset();
    fCurrentFile.reset();
    if (fOwnsFolder)
        delete fFolder;
}

bool TFolderEnumerator::Included(const TBaseDataHM* pItem) const
{
    return fIncludedObjects.Contains(pItem->GetHierarchicalObjectType());
}

TBaseDataHM* TFolderEnumerator::ChildAt(size_t pIndex) const
{
    TFolderDataHM* folder = EnumeratedAsFolder(fFolder);
    if (!folder || pIndex >= folder->LoadedChildren().size())
        return nullptr;
    return folder->LoadedChildren()[pIndex].get();
}

// fFolder must be a files node, as the cast is unchecked. Without ownership of the items,
// fCurrentFile holds the file only until the next call replaces it.
TBaseDataHM* TFolderEnumerator::NextFile()
{
    auto* files = static_cast<TFileCollectionHM*>(fFolder);
    if (fOwnsEnumeratedItems)
        return files->GetNextOwnedFile();
    fCurrentFile = files->GetNextFile();
    return fCurrentFile.get();
}

bool TFolderEnumerator::DoMoveNext()
{
    const bool filesNode = fFolder && fFolder->GetHierarchicalObjectType() == htFileCollection;
    if (!fInitialized) {
        // Set before anything can fail, so a start that ends early is not repeated: later calls
        // find neither a sub item nor a files enumerator and return false.
        fInitialized = true;
        if (!fFolder)
            return false;
        if (fIncludedObjects.Contains(htFolder) || fIncludedObjects.Contains(htFileCollection)) {
            while ((fCurrentSubItem = ChildAt(fChildIndex)) && !Included(fCurrentSubItem))
                ++fChildIndex;
        }
        if (!fCurrentSubItem && filesNode && fIncludedObjects.Contains(htFile)) {
            try {
                static_cast<TFileCollectionHM*>(fFolder)->Reset(2);
            } catch (const EOleException&) {
                return false;
            }
            fCurrentSubItem = NextFile();
        }
        if (TFolderDataHM* folder = EnumeratedAsFolder(fFolder); folder && fIncludedObjects.Contains(htFile)) {
            TFileCollectionHM* files = folder->LoadedFilesNode();
            bool ownsFiles = false;
            // Without a loaded files node a collection is created for this walk, and fOwnFiles
            // keeps it alive for the nested enumerator. If that fails, the error is logged and the
            // child nodes are still listed, only without files.
            if (!files) {
                try {
                    INodeReads* reads = NodeReadsOf(folder->GetRoot());
                    fOwnFiles = std::make_unique<TFileCollectionHM>(
                        reads ? reads->NodeConnection() : TDBConnectionPtr(), folder,
                        folder->GetPreviousSizesTime(), false, false, TreeNodeHost().SearchFilter());
                    files = fOwnFiles.get();
                    ownsFiles = true;
                } catch (const EOleException& e) {
                    LogNodeWarning("Error while creating TFileCollectionHM: " + ExceptionMessage(e));
                }
            } else if (fIncludedObjects.Contains(htFileCollection)) {
                // With file collections included, the files of a loaded files node are left out of
                // this walk.
                files = nullptr;
            }
            // The nested enumerator includes htFile alone and does not own the files node, which
            // stays with the folder or fOwnFiles.
            if (files)
                fFilesEnumerator = std::make_shared<TFolderEnumerator>(files, THierachicalObjectTypes{htFile},
                                                                       false, ownsFiles);
        }
    } else if (fCurrentSubItem) {
        if (filesNode) {
            fCurrentSubItem = NextFile();
        } else {
            ++fChildIndex;
            // With children folder, files node, folder and only htFolder included, the index moves
            // from 0 past 1 to 2. The next call reaches 3, where ChildAt returns null and the
            // child pass ends.
            while ((fCurrentSubItem = ChildAt(fChildIndex)) && !Included(fCurrentSubItem))
                ++fChildIndex;
        }
    }
    if (fCurrentSubItem)
        return true;
    // Reached once no child node is left; fCurrentSubItem stays null from then on, so DoGetCurrent
    // answers from the files enumerator.
    return fFilesEnumerator && fFilesEnumerator->MoveNext();
}

IHierarchicalElement* TFolderEnumerator::DoGetCurrent() const
{
    if (fCurrentSubItem)
        return fCurrentSubItem;
    return fFilesEnumerator ? fFilesEnumerator->GetCurrent() : nullptr;
}

TFolderEnumeratorFiltered::TFolderEnumeratorFiltered(TBaseDataHM* pFolder,
                                                     const TRecursionLevel& pRecursionLevel, bool pOwnsFolder,
                                                     bool pOwnsEnumeratedItems)
    : TFolderEnumerator(pFolder, pRecursionLevel.HierarchicalObjectTypes, pOwnsFolder, pOwnsEnumeratedItems),
      fRecursionLevel(pRecursionLevel)
{
}

bool TFolderEnumeratorFiltered::DoMoveNext()
{
    bool result;
    // Files of the nested enumerator are filtered here too, since DoGetCurrent returns them once
    // the child nodes are used up.
    do
        result = TFolderEnumerator::DoMoveNext();
    while (result && !fRecursionLevel.ShouldInclude(DoGetCurrent()));
    return result;
}

INodeTree& WalkTreeOf(TFolderDataHM* pFolder)
{
    return TreeOf(pFolder);
}

IElementEnumeratorPtr GetEnumerator(TBaseDataHM* pNode)
{
    if (!pNode || pNode->GetHierarchicalObjectType() == htFile)
        return std::make_shared<TEmptyElementEnumerator>();
    if (pNode->GetHierarchicalObjectType() == htFileCollection)
        return std::make_shared<TFolderEnumerator>(pNode, THierachicalObjectTypes{htFile}, false, false);
    return std::make_shared<TFolderEnumerator>(pNode, THierachicalObjectTypes{htFolder, htFileCollection},
                                               false, false);
}

IElementEnumeratorPtr GetEnumeratorFiltered(TBaseDataHM* pNode, const TRecursionLevel& pLevel)
{
    if (!pNode || pNode->GetHierarchicalObjectType() == htFile)
        return std::make_shared<TEmptyElementEnumerator>();
    // Handled before the cases below so that nothing gets expanded: only what is already loaded is
    // walked.
    if (pLevel.Equals(TRecursionLevel::Expanded()))
        return std::make_shared<TFolderEnumerator>(pNode, pLevel.HierarchicalObjectTypes, false, false);
    if (pNode->GetHierarchicalObjectType() == htFileCollection)
        return std::make_shared<TFolderEnumeratorFiltered>(pNode, pLevel, false, false);
    TFolderDataHM* folder = EnumeratedAsFolder(pNode);
    if (pLevel.IsFull()) {
        folder->ExpandTreeNode(TreeOf(folder), nullptr, true, true);
        return std::make_shared<TFolderEnumerator>(folder, pLevel.HierarchicalObjectTypes, false, false);
    }
    // For files alone the folder is not expanded; its files node is walked directly, and a failure
    // to get it is logged and gives an empty enumeration.
    if (pLevel.HierarchicalObjectTypes == THierachicalObjectTypes{htFile}) {
        TFileCollectionHM* files = nullptr;
        try {
            files = folder->FilesNode();
        } catch (const EOleException& e) {
            LogNodeWarning("Error while creating TFileCollectionHM: " + ExceptionMessage(e));
        }
        if (!files)
            return std::make_shared<TEmptyElementEnumerator>();
        return std::make_shared<TFolderEnumeratorFiltered>(files, pLevel, false, true);
    }
    // A level limited to expanded nodes must not load anything, so a collapsed folder yields
    // nothing; other levels expand it first.
    if (pLevel.IncludeExpandedOnly) {
        if (!folder->IsExpanded())
            return std::make_shared<TEmptyElementEnumerator>();
    } else {
        folder->ExpandTreeNode(TreeOf(folder), nullptr, true, true);
    }
    return std::make_shared<TFolderEnumeratorFiltered>(folder, pLevel, false, false);
}
