/*
 * Gives the shared behaviour behind the enumerator base classes and keeps one process-wide
 * function that turns a path into an icon index. The path loop and the link test both drive an
 * enumerator through Next, so either one uses up the listing it is given.
 */
#include "HierarchicalEnumerator.h"

#include "Exceptions.h"

#include <mutex>

namespace {

// The position in this table is the numeric value of the flag, so a change of
// THierarchicalEnumeratorFlag must be repeated here and in the 8 of the loop below.
const char* const kFlagNames[] = {"heoFollowLinks", "heoTrackHardLinksAndADS", "heoSizeOnStorage",
                                  "heoNoCaching",   "heoIgnoreItemAttributes", "heoUseBackupPrivilege",
                                  "heoLegacy",      "heoNoRecursive"};

} // namespace

QString EnumeratorFlagsToString(const THierarchicalEnumeratorFlags& flags)
{
    QString text;
    for (int i = 0; i < 8; ++i)
        if (flags.Contains(static_cast<THierarchicalEnumeratorFlag>(i)))
            text += QLatin1String(kFlagNames[i]) + ';';
    return text;
}

TStringsHierarchicalObjectEnumeratorPtr TBaseHierarchicalEnumerator::GetEnumerator()
{
    return std::make_shared<TStringsHierarchicalObjectEnumerator>(shared_from_this());
}

bool TBaseHierarchicalEnumerator::AllSubFoldersAreLinks(const IHierarchicalEnumeratorPtr& enumerator)
{
    if (!enumerator)
        return true;
    while (enumerator->Next())
        if (enumerator->IsFolder() && !enumerator->IsLink())
            return false;
    return true;
}

int TBaseVisualHierarchicalEnumerator::GetImage(TImageKind pImageKind, int, int& pImageList)
{
    pImageList = GetImageList();
    return pImageKind == ikNormal || pImageKind == ikSelected ? GetImageIndex() : -1;
}

namespace {

std::mutex gIconLookupLock;
TSystemIconIndexLookup gIconLookup;

} // namespace

void SetSystemIconIndexLookup(TSystemIconIndexLookup pLookup)
{
    std::lock_guard lock(gIconLookupLock);
    gIconLookup = std::move(pLookup);
}

int SystemIconIndex(const QString& pPath, bool pByName)
{
    TSystemIconIndexLookup lookup;
    {
        std::lock_guard lock(gIconLookupLock);
        // Calling the copy after the lock is gone lets a slow look-up run without blocking other
        // threads.
        lookup = gIconLookup;
    }
    return lookup ? lookup(pPath, pByName) : -1;
}
