#pragma once

#include "HierarchicalEnumerator.h"
#include "ViewTypes.h"

// Which elements a tree export visits: a depth limit (vt_DirLevel) or a size
// limit (a size column), whether only what is expanded in the tree view is
// walked, and the kinds of element included.
struct TRecursionLevel {
    TViewType ViewType = vt_DirLevel;
    double Value = 2147483647;
    bool IncludeExpandedOnly = false;
    THierachicalObjectTypes HierarchicalObjectTypes{htFolder, htFileCollection};

    bool operator==(const TRecursionLevel& other) const = default;
};

// A level with these four values.
inline TRecursionLevel InitRecursionLevel(TViewType pViewType, bool pIncludeExpandedOnly,
                                          THierachicalObjectTypes pHierarchicalObjectTypes, double pValue)
{
    return TRecursionLevel{pViewType, pValue, pIncludeExpandedOnly, pHierarchicalObjectTypes};
}
