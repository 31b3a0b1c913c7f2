// History of a root: version rows of changed files and the purge of data
// older than the root's history period.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "Format.h"
#include "SchemaSQL.h"

#include <algorithm>

void TServiceDataBase::InsertFileVersionForCurrentFileData(const TFileRow& file)
{
    if (!file.ScanFlags.Contains(TScanFlag::sfUpdateSizes) ||
        !file.ScanFlags.Contains(TScanFlag::sfCreateNewFileVersion))
        return;
    fThread->Invoke([&] {
        // The stored values are archived before the row is overwritten.
        const std::optional<TFileRow> stored = GetFileRowByID(file.ID);
        if (stored)
            ExecuteInsertFileVersionQuery(*stored, true);
    });
}

void TServiceDataBase::PurgeFileVersions(TDateTime date)
{
    fThread->Invoke([&] {
        const QString versions = FileVersionTableName(FullDataTablePreFix());
        // Ordered, so that the rows of one file arrive together.
        const QString sql =
            Format("SELECT %s FROM %s WHERE %s",
                   {QStringLiteral("FI_ID, ID"), versions, "LASTWRITE_TIME <= " + TimeToSQLText(date)}) +
            " GROUP BY FI_ID, ID ORDER BY FI_ID, ID";
        OpenQuery(false, sql, true, false, 2);
        QList<QPair<int, int>> rows;
        while (!RecordSetEmpty()) {
            rows.append({fRecordSet->Field(0).toInt(), fRecordSet->Field(1).toInt()});
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        TFileIDs ids;
        auto close = [&] {
            if (ids.size() <= 1)
                return;
            std::sort(ids.begin(), ids.end());
            ids.removeFirst(); // the oldest version row of the file stays
            ExecuteStatementOn(false, "DELETE FROM " + versions + " WHERE ID in (" + ids.ToSQLString() + ")",
                               false, true, false, 2);
        };
        int current = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (i == 0 || rows[i].first != current) {
                close();
                ids.clear();
                current = rows[i].first;
            }
            ids.append(rows[i].second);
        }
        close();
    });
}

void TServiceDataBase::DeleteRootDataSince(const TWriterRootLink& root, TDateTime date)
{
    if (!root.FirstScanBefore || !root.FirstScanBefore(date))
        return;
    TStatementLock lock(*this);
    auto finish = [this] {
        if (ReportToEventLog())
            LogEvent(QStringLiteral("Purged old data form database."), 4);
    };
    try {
        fThread->Invoke([&] {
            CloseRecordSet();
            const QString full = FullDataTablePreFix();
            const QString folders = FoldersTableName(full);
            const QString upTo = "DELETION_TIME <= " + TimeToSQLText(date);
            const QString key = ForeignKeyName(PrefixedTableName(tt_folders, fDataTablePreFix), fDBType);
            // Dialects that cannot switch a key off lose it for the DELETE;
            // MySQL switches the checks of its session off instead.
            const bool dropKey = fDBType == MS_ACCESS || fDBType == FIREBIRD;
            try {
                PurgeFileVersions(date);
                DeleteDatedFiles(full, date);
                // The key is dropped and made again (checking every folder
                // row) only when there are folders to purge.
                const QString purged =
                    " FROM " + folders + " WHERE " + DeletedCondition(fDBType) + " AND (" + upTo + ") ";
                OpenQuery(false, "SELECT count(*)" + purged, true, false, 2);
                // No answer at all (a recording writer) counts as folders to purge.
                const bool anyFolder = RecordSetEmptyOrNull() || fRecordSet->Field(0).toLongLong() > 0;
                CloseRecordSet();
                if (anyFolder) {
                    if (dropKey)
                        DropForeignKey(key, FoldersTableName(fDataTablePreFix));
                    else if (fDBType == MY_SQL)
                        ExecuteStatementOn(false, QStringLiteral("SET FOREIGN_KEY_CHECKS=0"), false, true,
                                           false, 2);
                    else
                        EnableForeignKey(key, folders, false);
                    auto restore = [&] {
                        if (dropKey)
                            CreateForeignKey(key, folders, QStringLiteral("PARENT_ID"), folders, false, false,
                                             QStringLiteral("FO_ID"));
                        else if (fDBType == MY_SQL)
                            ExecuteStatementOn(false, QStringLiteral("SET FOREIGN_KEY_CHECKS=1"), false, true,
                                               false, 2);
                        else
                            EnableForeignKey(key, folders, true);
                    };
                    try {
                        ExecuteStatementOn(false, "DELETE" + purged, false, true, false, 2);
                    } catch (...) {
                        restore();
                        throw;
                    }
                    restore();
                }
            } catch (const EBaseDBException& e) {
                ReportDatabaseError("Error while deleting database entries: \r\n" + e.Message(), QString(),
                                    1);
            }
            // The root's history now starts at the date.
            ExecuteStatementOn(true,
                               Format("UPDATE %s SET FIRSTSCAN_TIME = %s WHERE ROOT_ID = %d",
                                      {RootsTableName(), TimeToSQLText(date), root.ID}),
                               false, true, false, 2);
        });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TServiceDataBase::DeleteDatedFiles(const QString& prefix, TDateTime upTo)
{
    const QString files = FilesTableName(prefix);
    const QString time = TimeToSQLText(upTo);
    // Without the index every folder's statement would read the whole table.
    if (fDBType != FIREBIRD || !FilesParentIndexExists()) {
        ExecuteStatementOn(false,
                           "DELETE FROM " + files + " WHERE " + DeletedCondition(fDBType) +
                               " AND (DELETION_TIME <= " + time + ") ",
                           false, true, false, 2);
        return;
    }
    // Folder by folder through the index on PARENT_ID and DELETION_TIME:
    // what is dated, instead of every row. The engine's optimizer reads the
    // whole table for one statement over all folders, and takes the index
    // only with both bounds of the time (the lower one leaves out the rows
    // without a time, which the index holds first). A file's folder is
    // always a row of the folders table (the foreign key); files without a
    // folder are taken as well.
    const QString dated = " AND DELETION_TIME >= -1.7976931348623157e308 AND DELETION_TIME <= " + time;
    ExecuteStatementOn(false,
                       "EXECUTE BLOCK AS DECLARE id INTEGER; BEGIN FOR SELECT FO_ID FROM " +
                           FoldersTableName(prefix) + " INTO :id DO DELETE FROM " + files +
                           " WHERE PARENT_ID = :id" + dated + "; DELETE FROM " + files +
                           " WHERE PARENT_ID IS NULL" + dated + "; END",
                       false, true, false, 2);
}
