#pragma once

// A tree control's node, opaque to everything below the widgets.
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

// What the layers below the widgets do with a lazily filled tree view: add a
// top-level node carrying a pointer of their own, mark a node as having
// children that the view asks for when the node is expanded, and ask which
// index a node's data stands for.
class IVirtualTree {
public:
    virtual ~IVirtualTree() = default;
    virtual PVirtualNode AddTopLevelNode(void* pUserData) = 0;
    virtual void SetHasChildren(PVirtualNode pNode, bool pHasChildren) = 0;
    // The index a node's data stands for (a group row's group); -1 when it
    // stands for none.
    virtual int NodeDataIndex(PVirtualNode) const { return -1; }
};
