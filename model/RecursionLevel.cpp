/*
 * Describes which elements a tree walk takes in, with ready-made limits and the test for a single
 * element. ShouldInclude checks kind and value only; IncludeExpandedOnly is left to the walk.
 */
#include "RecursionLevel.h"

#include "SizeFormat.h"

#ifndef HARROWMERE_SERVICE
#include "HierarchicalElement.h"
#endif

#include <QCoreApplication>

TRecursionLevel TRecursionLevel::Create(TViewType pViewType, double pValue, bool pIncludeExpandedOnly,
                                        THierachicalObjectTypes pHierarchicalObjectTypes)
{
    return {pViewType, pValue, pIncludeExpandedOnly, pHierarchicalObjectTypes};
}

TRecursionLevel TRecursionLevel::Full()
{
    // The largest 32-bit signed integer stands for no depth limit.
    return Create(vt_DirLevel, 2147483647, false, THierachicalObjectTypes{htFolder, htFileCollection});
}

TRecursionLevel TRecursionLevel::AllFiles()
{
    return Create(vt_DirLevel, 2147483647, false, THierachicalObjectTypes{htFile});
}

TRecursionLevel TRecursionLevel::Expanded()
{
    return Create(vt_DirLevel, 2147483647, true, THierachicalObjectTypes{htFolder, htFileCollection});
}

bool TRecursionLevel::Equals(const TRecursionLevel& pCompareTo) const
{
    return ViewType == pCompareTo.ViewType && Value == pCompareTo.Value &&
           IncludeExpandedOnly == pCompareTo.IncludeExpandedOnly &&
           HierarchicalObjectTypes == pCompareTo.HierarchicalObjectTypes;
}

bool TRecursionLevel::IsFull() const
{
    // Any level limit above 100 counts as unlimited. AllFiles fails here because it lacks the
    // folder kinds.
    return ViewType == vt_DirLevel && Value > 100 && HierarchicalObjectTypes.Contains(htFolder) &&
           HierarchicalObjectTypes.Contains(htFileCollection) && !IncludeExpandedOnly;
}

#ifndef HARROWMERE_SERVICE
bool TRecursionLevel::ShouldInclude(const IHierarchicalElement* pData) const
{
    if (!pData || !HierarchicalObjectTypes.Contains(pData->GetHierarchicalObjectType()))
        return false;
    // Size limits are in bytes: the values are compared unscaled.
    const double value = pData->GetFormattedValue(ViewType, TSizeFormat::Plain);
    // A level limit is a maximum, other columns a minimum: with Value 3, level 3 passes and level
    // 4 does not, while a size of 4 bytes passes.
    return ViewType == vt_DirLevel ? value <= Value : value >= Value;
}
#endif

QString TRecursionLevel::ToString() const
{
    // Bytes to megabytes of 1024 * 1024, rounded: 5242880 gives "5 MB".
    return QString::asprintf("%.0f", Value / 1048576) + QCoreApplication::translate("TRecursionLevel", " MB");
}
