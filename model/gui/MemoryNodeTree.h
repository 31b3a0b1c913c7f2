/*
 * Declares an INodeTree without a display, where tests and programs can build a tree and ask for
 * its state afterwards. Calls that only concern painting do nothing, and sorting is merely
 * counted. Node handles are addresses that end with their node, while the numbers from NodeID
 * outlive it harmlessly, because a number whose node has gone finds nothing.
 */
#pragma once

#include "NodeIDMap.h"
#include "TreeNodeHost.h"

#include <memory>
#include <vector>

// A tree control held in memory: the nodes' order, expanders, checks and
// selection, for programs and tests without a display. It does not own the
// node objects (folders own what they load).
class TMemoryNodeTree : public INodeTree {
public:
    TMemoryNodeTree();
    ~TMemoryNodeTree() override;

    PVirtualNode AddChild(PVirtualNode parent, TBaseDataHM* data) override;
    void DeleteNode(PVirtualNode node) override;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void SetCheckType(PVirtualNode node, TCheckType checkType) override;
    void SetCheckState(PVirtualNode node, TCheckState checkState) override;
    void InvalidateNode(PVirtualNode) override {}
    void Expand(PVirtualNode node) override;
    void Select(PVirtualNode node) override { fSelected = node; }
    PVirtualNode FirstChild(PVirtualNode node) override;
    PVirtualNode NextSibling(PVirtualNode node) override;
    TBaseDataHM* NodeData(PVirtualNode node) override;
    bool HasChildren(PVirtualNode node) override;
    int ChildCount(PVirtualNode node) override;
    int TotalCount(PVirtualNode node) override;
    void SetHasChildren(PVirtualNode node, bool value) override;
    PVirtualNode SelectedNode() override { return fSelected; }
    PVirtualNode NodeParent(PVirtualNode node) override;
    void MoveNode(PVirtualNode node, PVirtualNode parent) override;
    // The order of the nodes stays as they were added; the call only counts up for Sorts.
    void SortTree() override { ++fSorts; }
    void SetNodeData(PVirtualNode node, TBaseDataHM* data) override;
    qint64 NodeID(PVirtualNode node) override { return fIDs.IdOf(node); }
    PVirtualNode NodeOfID(qint64 id) override { return fIDs.NodeOf(id); }

    int Sorts() const { return fSorts; }
    bool IsExpanded(PVirtualNode node) const;

private:
    // Defined in the source file, which is why constructor and destructor are defined there too:
    // unique_ptr needs the complete type to free a node.
    struct TNode;
    TNode* Of(PVirtualNode node) const;
    void ForgetIDs(TNode* node);
    // The invisible parent of the top-level nodes; it exists as long as the tree and owns all
    // nodes through their child lists.
    std::unique_ptr<TNode> fRoot;
    TNodeIDMap fIDs;
    PVirtualNode fSelected = nullptr;
    int fSorts = 0;
};
