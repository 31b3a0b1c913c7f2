/*
 * Keeps two hashes, node to number and number to node, that are changed together so that each
 * entry has its counterpart in the other.
 */
#include "NodeIDMap.h"

qint64 TNodeIDMap::IdOf(PVirtualNode pNode)
{
    if (!pNode)
        return 0;
    if (const auto found = fIDs.constFind(pNode); found != fIDs.constEnd())
        return *found;
    const qint64 id = fNext;
    // The step of 2 from the start value 2 gives 2, 4, 6 and so on, leaving 0 free to mean no
    // node.
    fNext += 2;
    fIDs.insert(pNode, id);
    fNodes.insert(id, pNode);
    return id;
}

PVirtualNode TNodeIDMap::NodeOf(qint64 pID) const
{
    return fNodes.value(pID, nullptr);
}

void TNodeIDMap::Forget(PVirtualNode pNode)
{
    if (const auto found = fIDs.constFind(pNode); found != fIDs.constEnd()) {
        // The number is read through the iterator, so this removal has to come before the erase
        // that ends it.
        fNodes.remove(*found);
        fIDs.erase(found);
    }
}

void TNodeIDMap::Clear()
{
    // Numbers already handed out stay used: fNext goes on counting.
    fIDs.clear();
    fNodes.clear();
}
