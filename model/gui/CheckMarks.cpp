/*
 * Turns ticking and unticking an element into edits of the host's checked-path list; no check
 * state is stored on the elements here. SetElementChecked is the entry: it adds the element and
 * lets JoinCheckedParents climb the parent links, or hands over to Uncheck, which first breaks up
 * an entry that covers the element. Both see just the children that are loaded.
 */
#include "CheckMarks.h"

#include "BaseDataHM.h"
#include "CheckedPathList.h"
#include "FolderDataHM.h"
#include "Path.h"
#include "TreeNodeHost.h"

#include <vector>

namespace {

bool IsFilesNode(const TBaseDataHM& pElement)
{
    return pElement.GetHierarchicalObjectType() == htFileCollection;
}

bool IsChecked(TCheckState pState)
{
    return pState == TCheckState::csCheckedNormal || pState == TCheckState::csCheckedPressed;
}

// A folder whose loaded children are all checked becomes one entry; then its parent is asked.
void JoinCheckedParents(TBaseDataHM& pElement, TCheckedPathList& pList)
{
    for (TBaseDataHM* up = pElement.GetParentFolder(); up && up->IsFolder(); up = up->GetParentFolder()) {
        auto* folder = static_cast<TFolderDataHM*>(up);
        const auto& children = folder->LoadedChildren();
        // Without the test for no children, an empty folder would pass the loop below, which finds
        // nothing unchecked in it, and become an entry.
        if (!folder->IsExpanded() || children.empty())
            return;
        for (const auto& child : children)
            if (!IsChecked(child->GetCheckState()))
                return;
        folder->AddToSelectionList(pList);
    }
}

void Uncheck(TBaseDataHM& pElement, TCheckedPathList& pList)
{
    const QString path = pElement.GetFullPath();
    const QString cover = pList.CoveringEntry(path);
    // A files node stands for its folder's own files and carries the folder's path.
    const bool filesNode = IsFilesNode(pElement);
    if (!cover.isEmpty() && (filesNode || !SamePath(cover, path))) {
        // The element, then the folders up to the one whose entry holds it.
        std::vector<TBaseDataHM*> chain{&pElement};
        for (TBaseDataHM* up = pElement.GetParentFolder(); up && up->IsFolder(); up = up->GetParentFolder()) {
            chain.push_back(up);
            if (SamePath(up->GetFullPath(), cover))
                break;
        }
        pList.Remove(cover);
        // Goes from the covering folder down and leaves out chain[i - 1], the step towards the
        // element. With the chain file, B, A and an entry for A, A's children except B are added,
        // then B's children except the file.
        for (size_t i = chain.size() - 1; i > 0; --i) {
            const auto* folder = static_cast<TFolderDataHM*>(chain[i]);
            for (const auto& child : folder->LoadedChildren())
                if (child.get() != chain[i - 1])
                    child->AddToSelectionList(pList);
        }
    }
    if (filesNode)
        pElement.RemoveFromSelectionList(pList);
    else
        pList.RemoveWithSubEntries(path);
}

} // namespace

bool SetElementChecked(TBaseDataHM& pElement, bool pChecked)
{
    ITreeNodeHost& host = TreeNodeHost();
    TCheckedPathList* list = host.GlobalCheckedPaths();
    if (!list || (host.GreyOutDeletedFiles() && !pElement.Exists()))
        return false;
    if (pChecked) {
        pElement.AddToSelectionList(*list);
        JoinCheckedParents(pElement, *list);
    } else {
        Uncheck(pElement, *list);
    }
    return true;
}
