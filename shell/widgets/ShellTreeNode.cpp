/*
 * Implements a node's walks through the tree and its teardown. Siblings are found by fRow, in the
 * parent's children or, for roots, in the model. Expansion, check states and refreshing are handed
 * to the tree view, so the node holds no logic of its own for them.
 */
#include "ShellTreeNode.h"

#include "ShellChangeNotifier.h"
#include "ShellTree.h"
#include "ShellTreeModel.h"
#include "WorkerThreadPool.h"

TKovShellTreeNode::TKovShellTreeNode(TKovShellTree* tree, TKovShellTreeNode* parent)
    : TextColor(Qt::black), fTree(tree), fParent(parent)
{
}

TKovShellTreeNode::~TKovShellTreeNode()
{
    // Marked first, so DeleteNode ignores this node from now on. Children go next, while their
    // parent still exists, and the tree is told last, once the pending work items have been
    // terminated.
    fDeleting = true;
    fChildren.clear();
    // Icons and check states still on their way must not land in freed memory.
    GlobalThreadPool().TerminateWorkItems(qintptr(this), 0);
    if (fTree)
        fTree->nodeDestroyed(this);
}

// Counts the parents up to the root: a root's grandchild gives 2.
int TKovShellTreeNode::Level() const
{
    int level = 0;
    for (const TKovShellTreeNode* p = fParent; p; p = p->fParent)
        ++level;
    return level;
}

TKovShellTreeNode* TKovShellTreeNode::getNextSibling() const
{
    if (fParent)
        return fRow + 1 < fParent->Count() ? fParent->Item(fRow + 1) : nullptr;
    const TKovShellTreeModel* model = fTree->Items();
    return fRow + 1 < model->RootCount() ? model->Root(fRow + 1) : nullptr;
}

TKovShellTreeNode* TKovShellTreeNode::getPrevSibling() const
{
    if (fRow == 0)
        return nullptr;
    return fParent ? fParent->Item(fRow - 1) : fTree->Items()->Root(fRow - 1);
}

// Without children it climbs until some ancestor has a next sibling. With root A holding B and C,
// followed by root D, the order is A, B, C, D: from C it climbs to A and finds D.
TKovShellTreeNode* TKovShellTreeNode::GetNext() const
{
    if (!fChildren.empty())
        return fChildren.front().get();
    for (const TKovShellTreeNode* n = this; n; n = n->fParent)
        if (TKovShellTreeNode* next = n->getNextSibling())
            return next;
    return nullptr;
}

bool TKovShellTreeNode::Expanded() const
{
    return fTree->isExpanded(fTree->IndexOf(this));
}

TKovShellFolder TKovShellTreeNode::SpecialFolder() const
{
    return AbsoluteItemIdList ? AbsoluteItemIdList->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

QString TKovShellTreeNode::FullPath() const
{
    return AbsoluteItemIdList ? AbsoluteItemIdList->Path() : QString();
}

// Climbs to the root, as only the root's Notifier is read; the result is null if the root has
// none.
TKovShellChangeNotifier* TKovShellTreeNode::ShellChangeNotifier() const
{
    const TKovShellTreeNode* n = this;
    while (n->fParent)
        n = n->fParent;
    return n->Notifier.get();
}

TKovSelectionState TKovShellTreeNode::CheckState()
{
    return fTree->NodeCheckState(this);
}

void TKovShellTreeNode::SetCheckState(TKovSelectionState value)
{
    fTree->SetNodeCheckState(this, value);
}

void TKovShellTreeNode::SetChecked(bool value)
{
    fTree->SetNodeChecked(this, value);
}

void TKovShellTreeNode::Refresh(bool recursive)
{
    fTree->RefreshNode(this, recursive, true);
}

void TKovShellTreeNode::Expand(bool recurse)
{
    fTree->ExpandNode(this, recurse);
}

int TKovShellTreeNode::Compare(const TKovShellTreeNode* other) const
{
    return Compare(other ? other->AbsoluteItemIdList : nullptr);
}

int TKovShellTreeNode::Compare(const IItemIdList& absolute) const
{
    // A node without a list answers -1 without looking at the other side.
    if (!AbsoluteItemIdList)
        return -1;
    return AbsoluteItemIdList->CompareTo(absolute);
}
