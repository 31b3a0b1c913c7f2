/*
 * Keeps one growth computation for the whole process and runs it for size-change columns.
 */
#include "ExportSizeChanges.h"

#include "SizeObject.h"

#include <mutex>

namespace {

std::mutex gLock;
TExportSizeChangeQuery gQuery;

} // namespace

void SetExportSizeChangeQuery(TExportSizeChangeQuery pQuery)
{
    std::lock_guard lock(gLock);
    gQuery = std::move(pQuery);
}

void QueryExportSizeChange(TBaseDataHM* pElement, TViewType pViewType)
{
    if (!pElement || !TSizeObject::IsSizeChangeViewType(pViewType))
        return;
    TExportSizeChangeQuery query;
    {
        // Copied under the lock but run outside it, so a slow query blocks nobody and may itself
        // set another.
        std::lock_guard lock(gLock);
        query = gQuery;
    }
    if (query)
        query(pElement, pViewType);
}
