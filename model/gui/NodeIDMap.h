#pragma once

#include "TreeNodeHost.h"

#include <QHash>

// The numbers by which views outside the tree (treemap items, automation
// elements) name a tree's nodes. A number is positive and even, stays with
// its node for the node's life and is never given to another node, so a
// number kept past its node finds nothing instead of a node that took the
// freed place. Numbers are handed out on first request.
class TNodeIDMap {
public:
    // The node's number; 0 for none.
    qint64 IdOf(PVirtualNode pNode);
    // The node of a number; none for a number not handed out or whose node has gone.
    PVirtualNode NodeOf(qint64 pID) const;
    // The node goes: its number finds nothing from now on.
    void Forget(PVirtualNode pNode);
    void Clear();

private:
    QHash<PVirtualNode, qint64> fIDs;
    QHash<qint64, PVirtualNode> fNodes;
    qint64 fNext = 2;
};
