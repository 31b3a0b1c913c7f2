/*
 * Turns a size array's keys into top-level tree nodes, after setting its reference value.
 */
#include "SizeArrayTree.h"

#include "AssocSizeArray.h"

void FillVirtualTree(TCustomAssocSizeArray& pArray, IVirtualTree& pTree, const TBasicSizeData* pRelativeValue)
{
    pArray.RelativeValue = pRelativeValue;
    for (const QString& key : pArray.Keys())
        pTree.AddTopLevelNode(const_cast<QString*>(&key));
}
