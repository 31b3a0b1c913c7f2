/*
 * Takes the sort order from the options or the window's column, and compares siblings by handing
 * them to the tree's own comparison.
 */
#include "ChildOrder.h"

#include "BaseDataHM.h"
#include "DiskSpaceGlobalOptions.h"
#include "TreeNodeHost.h"

TChildOrder TChildOrder::OfWindow()
{
    const auto* options = TKOVDiskSpaceGlobalOptions::Instance();
    if (options && options->SortType() == stName)
        return TChildOrder(vt_Name);
    return TChildOrder(TreeNodeHost().CurrentViewType());
}

bool TChildOrder::Before(const IHierarchicalElement* pFirst, const IHierarchicalElement* pSecond) const
{
    // An element of another type casts to null, which the node overload answers with false.
    return fSorted && Before(dynamic_cast<const TBaseDataHM*>(pFirst), dynamic_cast<const TBaseDataHM*>(pSecond));
}

bool TChildOrder::Before(const TBaseDataHM* pFirst, const TBaseDataHM* pSecond) const
{
    if (!fSorted || !pFirst || !pSecond)
        return false;
    // Strictly below zero: equal siblings give false both ways, as std::stable_sort requires.
    return TBaseDataHM::CompareSiblings(*pFirst, *pSecond, fViewType == vt_Name, fViewType) < 0;
}
