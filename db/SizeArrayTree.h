#pragma once

#include "VirtualTreeInterface.h"

class TBasicSizeData;
class TCustomAssocSizeArray;

// Fills a list with the statistics of a size array: percentages relate to
// pRelativeValue from now on, and the tree gets one top-level node per key in
// the array's order, whose data is the key text (a QString the tree copies:
// it lives only as long as the array's keys stay unchanged).
void FillVirtualTree(TCustomAssocSizeArray& pArray, IVirtualTree& pTree, const TBasicSizeData* pRelativeValue);
