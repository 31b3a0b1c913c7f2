/*
 * Reads the full paths of a folder branch with one range query over NS_LEFT, keyed by FO_ID, and
 * later hands them to files through their parent's ID. A folder whose stored path is not whole
 * costs one further read, made after the main rows are consumed.
 */
#include "FolderPaths.h"

#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "FolderFullPath.h"
#include "NodeQueryTexts.h"
#include "RecordPaths.h"

#include <QList>

TFolderPaths TFolderPaths::OfBranch(const TFolderDataHM& pTop, TDBConnection& pConnection)
{
    TFolderPaths paths;
    const TNodeQueryScope scope = NodeQueryScope(pTop);
    if (scope.MergedRoot || scope.VirtualRootFolder || scope.Id < 0)
        return paths;
    const TCustomRootData* root = pTop.GetRoot();
    const QString table = FoldersTableName(scope.Prefix);
    try {
        TDBRecordSetPtr rows = pConnection.Query(
            "SELECT FO_ID, FULL_PATH FROM " + table + " WHERE NS_LEFT >= ? AND NS_LEFT <= ?",
            {scope.NSLeft, scope.NSRight});
        // Paths too long for their column are built from the folder chain
        // once the rows are read.
        QList<int> unstored;
        for (; !rows->Eof(); rows->MoveNext()) {
            const int id = rows->Field(0).toInt();
            const QVariant path = rows->Field(1);
            if (FolderFullPath::IsWhole(path))
                paths.fPaths.emplace(id, IncludeRecordDelimiter(root, path.toString()));
            else
                unstored << id;
        }
        // The record set is released before the same connection runs the per-folder reads.
        rows.reset();
        for (const int id : unstored)
            paths.fPaths.emplace(id, IncludeRecordDelimiter(root, FolderFullPath::Read(pConnection, table, id)));
    } catch (const EOleException&) {
        // A failure midway also drops the paths collected so far, so the result covers the whole
        // branch or nothing.
        paths.fPaths.clear();
    }
    return paths;
}

void TFolderPaths::GiveParentPath(TFileDataHM& pFile) const
{
    if (const auto path = fPaths.find(pFile.GetParentID()); path != fPaths.end() && !path->second.isEmpty())
        pFile.SetParentPathCache(path->second);
}
