#pragma once

#ifndef HARROWMERE_SERVICE

#include "HierarchicalEnumerator.h"
#include "ViewTypes.h"

#include <QString>

class IHierarchicalElement;

// Which elements a walk of the tree visits: a limit on a column (the
// directory level, or a size), whether only expanded nodes count, and the
// element kinds.
struct TRecursionLevel {
    TViewType ViewType = vt_DirLevel;
    double Value = 2147483647;
    bool IncludeExpandedOnly = false;
    THierachicalObjectTypes HierarchicalObjectTypes;

    static TRecursionLevel Create(TViewType pViewType, double pValue, bool pIncludeExpandedOnly,
                                  THierachicalObjectTypes pHierarchicalObjectTypes);
    static TRecursionLevel Full();
    static TRecursionLevel AllFiles();
    static TRecursionLevel Expanded();
    bool Equals(const TRecursionLevel& pCompareTo) const;
    // The directory level above 100 (unlimited), folders and files nodes,
    // not only expanded ones.
    bool IsFull() const;
    // The element's kind is included and its value is at most the limit
    // (directory level) or at least it (any other column).
    bool ShouldInclude(const IHierarchicalElement* pData) const;
    // A size limit in whole megabytes.
    QString ToString() const;
};

#endif
