#include "NodeIDMap.h"

void TNodeIDMap::Add(PVirtualNode pNode)
{
    if (pNode)
        fIDs.insert(pNode, 0);
}

qint64 TNodeIDMap::IdOf(PVirtualNode pNode)
{
    const auto found = fIDs.find(pNode);
    if (found == fIDs.end())
        return 0;
    if (*found == 0) {
        *found = fNext;
        fNext += 2;
        fNodes.insert(*found, pNode);
    }
    return *found;
}

PVirtualNode TNodeIDMap::NodeOf(qint64 pID) const
{
    return fNodes.value(pID, nullptr);
}

void TNodeIDMap::Forget(PVirtualNode pNode)
{
    if (const auto found = fIDs.constFind(pNode); found != fIDs.constEnd()) {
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
