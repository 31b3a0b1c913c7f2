/*
 * Finds the delimiter for a root's record paths and appends it where it is missing.
 */
#include "RecordPaths.h"

#include "CustomRootData.h"
#include "Path.h"

QChar RecordPathDelimiter(const TCustomRootData* pRoot, const QString& pPath)
{
    // Without a root, or when a non-Windows root names no delimiter, the path's own form decides.
    if (pRoot && !pRoot->IsWindowsScan()) {
        const QString delimiter = pRoot->GetPathDelimiter();
        if (!delimiter.isEmpty())
            return delimiter.front();
    }
    return PathDelimiterOf(pPath);
}

QString IncludeRecordDelimiter(const TCustomRootData* pRoot, const QString& pPath)
{
    if (pPath.isEmpty())
        return pPath;
    const QChar delimiter = RecordPathDelimiter(pRoot, pPath);
    return pPath.endsWith(delimiter) ? pPath : pPath + delimiter;
}
