
/*
 * Keeps a tree of nodes in memory behind the INodeTree interface. Each node owns its children, and
 * the handle callers hold is the address of the node itself, with null standing for an invisible
 * root. Since children are held by pointer, handles stay valid while sibling lists grow or nodes
 * move, and end with DeleteNode. Deleting also takes the numbers of the whole subtree out of fIDs.
 */
#include "MemoryNodeTree.h"

#include <algorithm>

struct TMemoryNodeTree::TNode {
    // The data object is only referred to; deleting the node does not free it.
    TBaseDataHM* Data = nullptr;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
    // Set apart from Children so that a node can show an expander before its children are loaded.
    bool HasChildren = false;
    bool Expanded = false;
    TCheckType CheckType = TCheckType::ctNone;
    TCheckState CheckState = TCheckState::csUncheckedNormal;
};

TMemoryNodeTree::TMemoryNodeTree() : fRoot(std::make_unique<TNode>()) {}
TMemoryNodeTree::~TMemoryNodeTree() = default;

// Translates a handle to its node; null gives the root, so top-level nodes are added and walked by
// the same code as all others. A handle of a deleted node must not be passed.
TMemoryNodeTree::TNode* TMemoryNodeTree::Of(PVirtualNode node) const
{
    return node ? reinterpret_cast<TNode*>(node) : fRoot.get();
}

PVirtualNode TMemoryNodeTree::AddChild(PVirtualNode parent, TBaseDataHM* data)
{
    TNode* p = Of(parent);
    auto node = std::make_unique<TNode>();
    node->Data = data;
    node->Parent = p;
    p->Children.push_back(std::move(node));
    p->HasChildren = true;
    return reinterpret_cast<PVirtualNode>(p->Children.back().get());
}

void TMemoryNodeTree::DeleteNode(PVirtualNode node)
{
    TNode* n = Of(node);
    // Only the invisible root has no parent, so a null handle deletes nothing.
    if (!n->Parent)
        return;
    if (fSelected == node)
        fSelected = nullptr;
    // Must come before the erase, which frees the subtree that ForgetIDs walks.
    ForgetIDs(n);
    auto& siblings = n->Parent->Children;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [n](const auto& c) { return c.get() == n; }),
        siblings.end());
}

void TMemoryNodeTree::ForgetIDs(TNode* node)
{
    fIDs.Forget(reinterpret_cast<PVirtualNode>(node));
    for (const auto& child : node->Children)
        ForgetIDs(child.get());
}

void TMemoryNodeTree::SetCheckType(PVirtualNode node, TCheckType checkType)
{
    Of(node)->CheckType = checkType;
}

void TMemoryNodeTree::SetCheckState(PVirtualNode node, TCheckState checkState)
{
    Of(node)->CheckState = checkState;
}

void TMemoryNodeTree::Expand(PVirtualNode node)
{
    Of(node)->Expanded = true;
}

bool TMemoryNodeTree::IsExpanded(PVirtualNode node) const
{
    return Of(node)->Expanded;
}

PVirtualNode TMemoryNodeTree::FirstChild(PVirtualNode node)
{
    TNode* n = Of(node);
    return n->Children.empty() ? nullptr : reinterpret_cast<PVirtualNode>(n->Children.front().get());
}

// Searches the parent's list, so a step costs time in proportion to the number of siblings. The
// last child, and a null handle, give null.
PVirtualNode TMemoryNodeTree::NextSibling(PVirtualNode node)
{
    TNode* n = Of(node);
    if (!n->Parent)
        return nullptr;
    auto& siblings = n->Parent->Children;
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == n)
            return reinterpret_cast<PVirtualNode>(siblings[i + 1].get());
    return nullptr;
}

TBaseDataHM* TMemoryNodeTree::NodeData(PVirtualNode node)
{
    return Of(node)->Data;
}

// Children that exist count even when the flag was set to false.
bool TMemoryNodeTree::HasChildren(PVirtualNode node)
{
    return Of(node)->HasChildren || !Of(node)->Children.empty();
}

int TMemoryNodeTree::ChildCount(PVirtualNode node)
{
    return int(Of(node)->Children.size());
}

// The node itself counts: with two children, one of which has a child of its own, the result is 1
// + 2 + 1 = 4.
int TMemoryNodeTree::TotalCount(PVirtualNode node)
{
    int count = 1;
    for (const auto& child : Of(node)->Children)
        count += TotalCount(reinterpret_cast<PVirtualNode>(child.get()));
    return count;
}

void TMemoryNodeTree::SetHasChildren(PVirtualNode node, bool value)
{
    Of(node)->HasChildren = value;
}

// A top-level node answers null, so the invisible root is never handed out.
PVirtualNode TMemoryNodeTree::NodeParent(PVirtualNode node)
{
    TNode* parent = Of(node)->Parent;
    return parent && parent != fRoot.get() ? reinterpret_cast<PVirtualNode>(parent) : nullptr;
}

// Appends the node with its whole subtree to the end of the target's children, also when the
// target is already its parent. Its address does not change, so handle, number and selection
// remain valid.
void TMemoryNodeTree::MoveNode(PVirtualNode node, PVirtualNode parent)
{
    TNode* n = Of(node);
    TNode* target = Of(parent);
    if (!n->Parent || n == target)
        return;
    // Walks from the target up to the root. Meeting the node on the way means the target lies
    // inside its subtree, and the move would cut that subtree off in a ring owning itself.
    for (TNode* up = target; up; up = up->Parent)
        if (up == n)
            return; // not below itself
    auto& siblings = n->Parent->Children;
    const auto at =
        std::find_if(siblings.begin(), siblings.end(), [n](const auto& c) { return c.get() == n; });
    if (at == siblings.end())
        return;
    // Ownership is taken out of the list first; erasing the entry directly would free the node.
    std::unique_ptr<TNode> moved = std::move(*at);
    siblings.erase(at);
    moved->Parent = target;
    target->Children.push_back(std::move(moved));
    target->HasChildren = true;
}

void TMemoryNodeTree::SetNodeData(PVirtualNode node, TBaseDataHM* data)
{
    Of(node)->Data = data;
}
