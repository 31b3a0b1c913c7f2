// Deletion marking: rows of what a scan did not find lose their detected
// state during the scan and get their deletion time at its end; the change
// journal dates single folders (with their subtree) and files at once.
#include "ServiceDataBase.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileErrors.h"
#include "Format.h"
#include "SchemaSQL.h"

#include <algorithm>

namespace {

// IDs per not-detected statement.
constexpr int NotDetectedBatch = 51;
// IDs per dating statement, and the most a scan keeps: past it the whole
// table is read once instead of this many statements.
constexpr int DatingBatch = 200;
constexpr int NotFoundKept = 20000;

QString EmptyName(TDBType dialect)
{
    return dialect == MS_ACCESS ? QStringLiteral("''") : QStringLiteral("null");
}

// Every folder whose range holds the given range, the folder itself included.
QString AncestorRangeCondition(int nsLeft, int nsRight)
{
    return Format(" WHERE NS_LEFT<=%d and NS_RIGHT>=%d", {nsLeft, nsRight});
}

// The folders of a subtree (NS_LEFT between the two numbers), as markers.
QString SubtreeRangeCondition()
{
    return QStringLiteral(" WHERE NS_LEFT>=? and NS_LEFT<=?");
}

} // namespace

bool TServiceDataBase::SetFilesNotDetectedWhileScan(const QList<int>& fileIds)
{
    if (fileIds.isEmpty())
        return false;
    {
        // Kept before the rows are marked: an ID too many is harmless, the
        // dating tests each row again.
        const std::lock_guard<std::mutex> lock(fNotFoundLock);
        if (!fNotFound.Overflow && fNotFound.IDs.size() + fileIds.size() <= NotFoundKept)
            fNotFound.IDs += fileIds;
        else
            fNotFound = {{}, true};
    }
    const QString head = "UPDATE " + PrefixedTableName(tt_files, FullDataTablePreFix()) +
                         " SET DETECTEDWHILESCAN=0 WHERE FI_ID in (";
    for (qsizetype i = 0; i < fileIds.size(); i += NotDetectedBatch) {
        QStringList ids;
        for (qsizetype j = i; j < std::min(i + NotDetectedBatch, fileIds.size()); ++j)
            ids << QString::number(fileIds[j]);
        TStatementLock lock(*this);
        ExecuteStatement(head + ids.join(',') + ')', false, true);
    }
    return true;
}

void TServiceDataBase::SetFoldersNotDetectedWhileScan(const QList<int>& folderIds)
{
    for (int id : folderIds)
        SetFolderNotDetectedWhileScan(id);
}

void TServiceDataBase::SetFolderNotDetectedWhileScan(int folderId)
{
    const QString sql = "UPDATE " + PrefixedTableName(tt_folders, FullDataTablePreFix()) +
                        " SET FLAGS=FLAGS-1 WHERE FO_ID=? and " +
                        DetectedWhileScanSQL(fDBType, tt_folders, false);
    TStatementLock lock(*this);
    ExecuteParamStatement(sql, {folderId}, false, true, false, 2);
}

void TServiceDataBase::SetDeletionTimes(int, TDateTime deletionTime)
{
    TStatementLock lock(*this);
    const QString prefix = FullDataTablePreFix();
    const int rootId = fRoot ? fRoot->RootID() : fRootLink.ID;
    if (ColumnExistsInTable(RootsTableName(), QStringLiteral("ERROR"))) {
        const QString sql =
            "SELECT ERROR FROM " + RootsTableName() + " WHERE ROOT_ID=" + QString::number(rootId);
        const QString error = fThread->Invoke([&] {
            OpenQuery(true, sql, true, false, 2);
            const QString text = RecordSetEmptyOrNull() ? QString() : fRecordSet->Field(0).toString();
            CloseRecordSet();
            return text;
        });
        // A scan that recorded an error has not seen everything.
        if (!error.isEmpty())
            return;
    }
    const bool report = ReportToEventLog();
    auto runIgnoringErrors = [&](const QString& sql, const QString& note) {
        if (report && !note.isEmpty())
            LogEvent(note + "\r\n" + sql, 4);
        try {
            ExecuteStatement(sql, false, true);
        } catch (const EOleException&) {
        }
    };
    runIgnoringErrors(GetClearDetectedFlagOfDeletedFoldersQuery(fDBType, prefix),
                      QStringLiteral("Set DetectedWhileScan to 0 for all folders with deletion time"));
    DropUpdateNestedFoldersFlagsIndices();

    // One tree level per run, until a run changes nothing: however deep a
    // vanished subtree is, every folder in it is dated.
    const QString children = GetClearDetectedFlagOfChildrenQuery(fDBType, prefix);
    if (report)
        LogEvent("Set DetectedWhileScan for subfolders\r\n" + children, 4);
    int runs = 0;
    for (;;) {
        const qint64 changed = fThread->Invoke([&] {
            ExecuteStatementOn(false, children, false, true, false, 2);
            return fRecordsAffected;
        });
        ++runs;
        if (changed <= 0)
            break;
    }
    if (report)
        LogEvent(Format("Set DetectedWhileScan for subfolders Finished (%d Queries needed).", {runs}), 4);

    runIgnoringErrors(GetMarkUndetectedFoldersDeletedQuery(fDBType, prefix, -1, -1, deletionTime),
                      QStringLiteral("Set folders deletion time"));
    runIgnoringErrors(GetResetChangedUndetectedFilesQuery(fDBType, prefix), QString());
    if (report)
        LogEvent(QStringLiteral("Set files deletion time"), 4);
    // A file left undated here would stay live for ever once the next scan
    // trusts this one: a failure is the root's error, so the next scan dates
    // the whole table.
    try {
        DateFilesNotFound(prefix, deletionTime);
    } catch (const EOleException& e) {
        const QString message = "Error while setting the deletion time of files not found: " + e.Message();
        ReportDatabaseError(message, QString(), 1);
        if (fRootLink.SetError)
            fRootLink.SetError(message, -1);
    }
}

bool TServiceDataBase::EarlierScanEnded(int rootId)
{
    const QString sql =
        Format("SELECT LASTSCAN_TIME, ERROR FROM %s WHERE ROOT_ID=%d", {RootsTableName(), rootId});
    try {
        return fThread->Invoke([&] {
            OpenQuery(true, sql, false, false, 0);
            const bool ended = !NoRowFound() && !fRecordSet->Field(0).isNull() &&
                               fRecordSet->Field(0).toDouble() != 0 &&
                               fRecordSet->Field(1).toString().isEmpty();
            CloseRecordSet();
            return ended;
        });
    } catch (const EOleException&) {
        // A row that cannot be read (a ROOTS table without ERROR) says nothing.
        fThread->Invoke([&] { CloseRecordSet(); });
        return false;
    }
}

void TServiceDataBase::DateFilesNotFound(const QString& prefix, TDateTime deletionTime)
{
    TNotFoundFiles notFound;
    {
        const std::lock_guard<std::mutex> lock(fNotFoundLock);
        std::swap(notFound, fNotFound);
    }
    const QString whole = GetMarkUndetectedFilesDeletedQuery(fDBType, prefix, -1, -1, deletionTime);
    // Files not found and undated are those this scan reported, those in
    // folders not found (the scan's, and the GUI's when its check stopped
    // half way) and those an earlier scan left when it ended without its
    // end. Only the last need the whole table; the rest are found through
    // their keys and their folders.
    if (!fEarlierScanEnded || notFound.Overflow || (fDBType != FIREBIRD && fDBType != MY_SQL) ||
        !FilesParentIndexExists()) {
        ExecuteStatement(whole, false, true, false, 2);
        return;
    }
    std::sort(notFound.IDs.begin(), notFound.IDs.end());
    notFound.IDs.erase(std::unique(notFound.IDs.begin(), notFound.IDs.end()), notFound.IDs.end());
    for (qsizetype i = 0; i < notFound.IDs.size(); i += DatingBatch) {
        QStringList ids;
        for (int id : notFound.IDs.mid(i, DatingBatch))
            ids << QString::number(id);
        ExecuteStatement(whole + " and FI_ID in (" + ids.join(',') + ')', false, true, false, 2);
    }
    const QString files = FilesTableName(prefix);
    const QString folders = FoldersTableName(prefix);
    const QString notDetected = DetectedWhileScanSQL(fDBType, tt_folders, true, QStringLiteral("fo"));
    const QString time = TimeToSQLText(deletionTime);
    // Driven by the folders not found, each one's undated files through the
    // index on PARENT_ID and DELETION_TIME.
    if (fDBType == FIREBIRD)
        ExecuteStatement("MERGE INTO " + files + " fi USING (SELECT FO_ID FROM " + folders + " fo WHERE " +
                             notDetected +
                             ") fo ON (fi.PARENT_ID = fo.FO_ID AND fi.DELETION_TIME IS NULL) WHEN MATCHED "
                             "AND fi.DETECTEDWHILESCAN = 0 THEN UPDATE SET DELETION_TIME = " +
                             time,
                         false, true, false, 2);
    else
        ExecuteStatement("UPDATE " + files + " fi, " + folders + " fo SET fi.DELETION_TIME = " + time +
                             " WHERE fi.PARENT_ID = fo.FO_ID AND " + notDetected +
                             " AND fi.DELETION_TIME IS NULL AND fi.DETECTEDWHILESCAN = 0",
                         false, true, false, 2);
}

void TServiceDataBase::SetFolderNotDetectedWhileScanIncludeSubFolder(int nsLeft, int nsRight)
{
    const QString sql = "UPDATE " + PrefixedTableName(tt_folders, FullDataTablePreFix()) +
                        " SET FLAGS=FLAGS-1" + SubtreeRangeCondition() + " AND " +
                        DetectedWhileScanSQL(fDBType, tt_folders, false);
    TStatementLock lock(*this);
    ExecuteParamStatement(sql, {nsLeft, nsRight}, false, true, false, 2);
}

void TServiceDataBase::SetFolderDeletionTimeIncludeSubFolder(int nsLeft, int nsRight, TDateTime deletionTime)
{
    const QString sql = Format("UPDATE %s SET DELETION_TIME=%s, CURRENT_NAME=%s",
                               {PrefixedTableName(tt_folders, FullDataTablePreFix()),
                                TimeToSQLText(deletionTime), EmptyName(fDBType)}) +
                        SubtreeRangeCondition();
    TStatementLock lock(*this);
    ExecuteParamStatement(sql, {nsLeft, nsRight}, false, true, false, 2);
}

void TServiceDataBase::SetFilesDetectedWhileScanAndDeletionTime(int nsLeft, int nsRight,
                                                                TDateTime deletionTime)
{
    const QString sql = Format("UPDATE %s SET DELETION_TIME=%s, CURRENT_NAME=%s, DETECTEDWHILESCAN=0 WHERE "
                               "PARENT_NSLEFT>=? and PARENT_NSLEFT<=?",
                               {PrefixedTableName(tt_files, FullDataTablePreFix()),
                                TimeToSQLText(deletionTime), EmptyName(fDBType)});
    TStatementLock lock(*this);
    ExecuteParamStatement(sql, {nsLeft, nsRight}, false, true, false, 2);
}

void TServiceDataBase::SetFolderDeletionTimeByFRNandFolderName(qint64 frn, const QString& folderName,
                                                               TDateTime deletionTime, bool)
{
    TStatementLock lock(*this);
    const QString folders = PrefixedTableName(tt_folders, FullDataTablePreFix());
    // The name travels as a bound value: a quote in it cannot change the statement.
    const QString sql =
        Format("SELECT C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE, NS_LEFT, NS_RIGHT FROM %s "
               "WHERE CURRENT_NAME=? AND FRN=?",
               {folders});
    const QVariantList row = fThread->Invoke([&] {
        ExecuteParamStatementOn(false, sql, {folderName, FRNValue(frn)}, true, true, false, 2);
        QVariantList v;
        if (!NoRowFound())
            for (int i = 0; i < 5; ++i)
                v << fRecordSet->Field(i);
        CloseRecordSet();
        return v;
    });
    if (row.isEmpty())
        throw EFileNotFoundException("Could not detect folder (FRN: " + QString::number(frn) + ").");
    const int nsLeft = row[3].toInt();
    const int nsRight = row[4].toInt();
    ExecuteStatement(Format("UPDATE %s SET C_FILE_COUNT=C_FILE_COUNT-(%d), C_REAL_SIZE=C_REAL_SIZE-(%d), "
                            "C_ALLOCATED_SIZE=C_ALLOCATED_SIZE-(%d)",
                            {folders, row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong()}) +
                         AncestorRangeCondition(nsLeft, nsRight),
                     false, true);
    SetFolderNotDetectedWhileScanIncludeSubFolder(nsLeft, nsRight);
    SetFolderDeletionTimeIncludeSubFolder(nsLeft, nsRight, deletionTime);
    SetFilesDetectedWhileScanAndDeletionTime(nsLeft, nsRight, deletionTime);
}

void TServiceDataBase::SetFileDeletionTimeByParentFRNAndFileName(qint64 parentFRN, const QString& fileName,
                                                                 TDateTime deletionTime)
{
    TStatementLock lock(*this);
    int parentId = -1, parentNSLeft = -1;
    GetNSLeftAndIDByFolderFRN(parentFRN, parentId, parentNSLeft);
    const QString files = PrefixedTableName(tt_files, FullDataTablePreFix());
    const QString sql = Format("SELECT FI_ID, C_REAL_SIZE, C_ALLOCATED_SIZE FROM %s WHERE CURRENT_NAME=? AND "
                               "PARENT_ID=%d",
                               {files, parentId});
    const QVariantList row = fThread->Invoke([&] {
        ExecuteParamStatementOn(false, sql, {fileName}, true, true, false, 2);
        QVariantList v;
        if (!NoRowFound())
            v = {fRecordSet->Field(0), fRecordSet->Field(1), fRecordSet->Field(2)};
        CloseRecordSet();
        return v;
    });
    if (row.isEmpty())
        throw EFileNotFoundException("Could not detect file (Name: " + fileName +
                                     "; Parent-FRN :" + QString::number(parentFRN));
    ExecuteStatement(Format("UPDATE %s SET DELETION_TIME=%s, CURRENT_NAME=%s WHERE FI_ID=%d",
                            {files, TimeToSQLText(deletionTime), EmptyName(fDBType), row[0].toInt()}),
                     false, true);
    ExecuteStatement(Format("UPDATE %s SET C_FILE_COUNT=C_FILE_COUNT-1, C_REAL_SIZE=C_REAL_SIZE-(%d), "
                            "C_ALLOCATED_SIZE=C_ALLOCATED_SIZE-(%d)",
                            {PrefixedTableName(tt_folders, FullDataTablePreFix()), row[1].toLongLong(),
                             row[2].toLongLong()}) +
                         AncestorRangeCondition(parentNSLeft, parentNSLeft),
                     false, true);
}
