// Nested-set numbering of a root's folder tree: the numbers of a folder, the
// shifts that open room for new folders, and the repairs after a scan.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "FileErrors.h"
#include "Format.h"
#include "SchemaSQL.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The files tables of which this process knows that no row lacks its
// folder's number: a table seen empty before a first scan, or one whose
// end-of-scan repair went through, until a shift clears numbers in it.
// Rows lose their numbers only through such a shift, and a scan that ended
// without its end is repaired when the program starts again, so only the
// first scan of a table in a process has to look for rows without a number.
QMutex gNumberedLock;
QSet<QString> gNumbered;

} // namespace

QString TServiceDataBase::FilesTableKey() const
{
    return DataConnectionString() + QLatin1Char('|') + FullDataTablePreFix();
}

bool TServiceDataBase::FilesAllNumbered() const
{
    const QMutexLocker lock(&gNumberedLock);
    return gNumbered.contains(FilesTableKey());
}

void TServiceDataBase::SetFilesAllNumbered(bool numbered)
{
    const QMutexLocker lock(&gNumberedLock);
    if (numbered)
        gNumbered.insert(FilesTableKey());
    else
        gNumbered.remove(FilesTableKey());
}

// ---------------------------------------------------------------- reads

void TServiceDataBase::NestedSetsOfFolder(int folderId, int& nsLeft, int& nsRight)
{
    TDBCommand& c = Command(pc_GetNestedSetsOfFolder);
    c.SetValue(0, folderId);
    ExecuteCommand(c, true, true);
    nsLeft = nsRight = -1;
    if (!NoRowFound()) {
        nsRight = fRecordSet->Field(0).toInt();
        nsLeft = fRecordSet->Field(1).toInt();
    }
    CloseRecordSet();
}

void TServiceDataBase::GetNestedSetsOfFolder(int folderId, int& nsLeft, int& nsRight)
{
    fThread->Invoke([&] { NestedSetsOfFolder(folderId, nsLeft, nsRight); });
}

void TServiceDataBase::GetNestedSetsOfRoot(int, int& nsLeft, int& nsRight)
{
    // The root folder is the folder without parent.
    fThread->Invoke([&] {
        OpenQuery(false,
                  Format("SELECT NS_RIGHT, NS_LEFT FROM %s WHERE PARENT_ID is null",
                         {FoldersTableName(FullDataTablePreFix())}),
                  true, false, 2);
        nsLeft = nsRight = -1;
        if (!NoRowFound()) {
            nsRight = fRecordSet->Field(0).toInt();
            nsLeft = fRecordSet->Field(1).toInt();
        }
        CloseRecordSet();
    });
}

// ---------------------------------------------------------------- shifts

void TServiceDataBase::ShiftNestedSets(int parentNSLeft, int parentNSRight, int count)
{
    fThread->Invoke([&] {
        if (fCommands[pc_ShiftNestedSetsForNewFolders]) {
            TDBCommand& c = Command(pc_ShiftNestedSetsForNewFolders);
            c.SetValue(0, parentNSRight + 1);
            c.SetValue(1, count);
            c.SetValue(2, count);
            c.SetValue(3, parentNSRight + 1);
            c.SetValue(4, parentNSRight);
            c.SetValue(5, parentNSLeft);
            ExecuteCommand(c, false, true);
            return;
        }
        // Lefts behind the parent's subtree, then the rights reaching past
        // it; only then the rights ending exactly at the parent's (step two
        // moved only numbers from R+1 on, so they are still found at R).
        TDBCommand& c1 = Command(pc_UpdateNestedSetsForNewFolders1);
        c1.SetValue(0, count);
        c1.SetValue(1, parentNSRight + 1);
        ExecuteCommand(c1, false, true);
        TDBCommand& c2 = Command(pc_UpdateNestedSetsForNewFolders2);
        c2.SetValue(0, count);
        c2.SetValue(1, parentNSRight + 1);
        ExecuteCommand(c2, false, true);
        TDBCommand& c3 = Command(pc_UpdateNestedSetsForNewFolders3);
        c3.SetValue(0, count);
        c3.SetValue(1, parentNSRight);
        c3.SetValue(2, parentNSLeft);
        ExecuteCommand(c3, false, true);
    });
}

void TServiceDataBase::UpdateFilesNestedSetsForNewFoldersNoTrans(int firstNewNSLeft, int count)
{
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_UpdateParentNSLeft);
        c.SetValue(0, count);
        c.SetValue(1, firstNewNSLeft);
        ExecuteCommand(c, false, true);
    });
}

// ---------------------------------------------------------------- new folders

void TServiceDataBase::InsertNumberedFolder(TFolderRow& folder, int parentId)
{
    ExecuteInsertFolderQuery(folder, parentId, true);
    if (fDBType == MS_ACCESS || fDBType == IBM_DB2) {
        // No procedure there: the key is read back and the version row
        // written here.
        folder.ID = GetLastInsertedID(tt_folders);
        if (folder.ID != -1)
            ExecuteInsertFolderVersionQuery(folder, true);
    }
    StoreLongFolderPath(folder);
}

void TServiceDataBase::InsertFoldersOnUpdateScan(TFolderRows& folders, int parentId)
{
    if (folders.isEmpty())
        return;
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        int left = -1, right = -1;
        NestedSetsOfFolder(parentId, left, right);
        // Without the parent's numbers the new folders would be numbered
        // anywhere: nothing is written, the scan fails instead. (A writer
        // that only records its statements reads no numbers.)
        if (!fOffline && (left < 1 || right < left))
            throw EBaseDBException(
                Format(fReconnectedInScan
                           ? "The connection to the database was lost during the scan: the numbers of the folder "
                             "with the key %d could not be read again; its new sub-folders were not written."
                           : "The numbers of the folder with the key %d could not be read; its new sub-folders "
                             "were not written.",
                       {qint64(parentId)}),
                -1);
        // The three shifting statements stand or fall together: a shift
        // half done would leave overlapping ranges.
        BeginTrans(true);
        TFileNumbers numbers = fFileNumbers;
        try {
            numbers = KeepFileNumbersForShift(right + 1, folders.size());
            ShiftNestedSets(left, right, folders.size());
        } catch (const EOleException&) {
            RollbackTrans();
            throw;
        }
        if (!CommitTrans(true))
            throw EBaseDBException(
                "The connection to the database was lost; the new folders were not numbered.", -1);
        if (numbers.MovedBy != fFileNumbers.MovedBy)
            fCollector.Start(DataConnectionString(), PrefixedTableName(tt_files, FullDataTablePreFix()),
                             numbers.MovedBy);
        fFileNumbers = numbers;
        for (int i = 0; i < folders.size(); ++i) {
            // A lost connection ends the inserts; the reserved numbers stay
            // free, the numbering needs no density.
            if (!DataConnectionOpen())
                break;
            TFolderRow& folder = folders[i];
            folder.NSLeft = folder.NSRight = right + 1 + i;
            folder.ParentID = parentId;
            InsertNumberedFolder(folder, parentId);
        }
    });
}

void TServiceDataBase::AddFolder(TFolderRow& folder, qint64 parentFRN)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        const int parentId = GetFolderIDByFRN(parentFRN);
        int left = -1, right = -1;
        NestedSetsOfFolder(parentId, left, right);
        // Shift, insert and the move of the file numbers are one unit: any
        // part alone leaves folders and files numbered apart.
        BeginTrans(true);
        try {
            ShiftNestedSets(left, right, 1);
            folder.NSLeft = folder.NSRight = right + 1;
            folder.ParentID = parentId;
            InsertNumberedFolder(folder, parentId);
            UpdateFilesNestedSetsForNewFoldersNoTrans(folder.NSLeft, 1);
        } catch (...) {
            RollbackTrans();
            throw;
        }
        if (!CommitTrans(true))
            throw EBaseDBException("The connection to the database was lost; the folder \"" + folder.Name +
                                       "\" was not written.",
                                   -1);
        // Rows of a running update scan still queued with the old numbers
        // are put right at its end.
        if (fUpdateScanRunning)
            fFileNumbers.CheckFrom = std::min(fFileNumbers.CheckFrom, right + 1);
    });
}

TServiceDataBase::TFileNumbers TServiceDataBase::KeepFileNumbersForShift(int first, int count)
{
    TFileNumbers next = fFileNumbers;
    if (!fUpdateScanRunning)
        return next;
    next.CheckFrom = std::min(next.CheckFrom, first);
    const QString files = PrefixedTableName(tt_files, FullDataTablePreFix());
    QString sql;
    if (!next.Moved && next.ClearedFrom == std::numeric_limits<int>::max()) {
        // The first shift of a scan moves the numbers with their folders:
        // one write per row behind it, and they stay valid.
        sql = Format("UPDATE %s SET PARENT_NSLEFT=PARENT_NSLEFT+%d WHERE PARENT_NSLEFT>=%d",
                     {files, count, first});
        next.Moved = true;
        if (fDBType == FIREBIRD && !fOffline) {
            // The old versions of the moved rows can be collected once every
            // transaction older than this one has ended.
            // Without it they are collected by the scan's end instead.
            try {
                OpenQuery(false, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"), false, false,
                          0);
                if (!RecordSetEmptyOrNull())
                    next.MovedBy = fRecordSet->Field(0).toLongLong();
            } catch (const EOleException&) {
            }
            CloseRecordSet();
        }
    } else if (first < next.ClearedFrom) {
        // Later shifts clear the numbers instead, each row at most once
        // however many shifts follow; rows behind an earlier clearing point
        // are clear already, rows in front of this one keep their numbers
        // (their folders do not move).
        sql = "UPDATE " + files + " SET PARENT_NSLEFT = " +
              (fDBType == MS_ACCESS ? QStringLiteral("0") : QStringLiteral("null")) +
              " WHERE PARENT_NSLEFT>=" + QString::number(first);
        if (next.ClearedFrom != std::numeric_limits<int>::max())
            sql += " and PARENT_NSLEFT<" + QString::number(next.ClearedFrom);
        next.ClearedFrom = first;
        SetFilesAllNumbered(false);
    } else {
        return next;
    }
    TLongStatements longStatements(*this, LongStatementTimeOut);
    ExecuteStatementOn(false, sql, false, true, false, 2);
    return next;
}

// ---------------------------------------------------------------- repairs

void TServiceDataBase::SetFilesParentNSLeft()
{
    TStatementLock lock(*this);
    // A failure is raised: files left without their folder's number vanish
    // from every range query, so the scan's end must not pass as done. Only
    // rows without a number or whose folder may have moved are compared, and
    // only those that differ are written.
    const QString prefix = FullDataTablePreFix();
    // The comparison below reads the moved rows: their old versions are
    // better collected beside the scan, if that has begun.
    fCollector.Finish();
    if (fFileNumbers.CheckFrom != std::numeric_limits<int>::max())
        ExecuteStatement(GetRefreshStaleFilesParentNSLeftQuery(fDBType, prefix, fFileNumbers.CheckFrom),
                         false, true, false, 2);
    // Rows left without a number, by this scan or by one that ended before
    // its end: a read of the whole table, left out where none can be.
    if (!FilesAllNumbered() || fFileNumbers.ClearedFrom != std::numeric_limits<int>::max())
        ExecuteStatement(
            GetRefreshStaleFilesParentNSLeftQuery(fDBType, prefix, std::numeric_limits<int>::max()), false,
            true, false, 2);
    SetFilesAllNumbered(true);
    if (ReportToEventLog())
        LogEvent(QStringLiteral("Updated files parent NS left values."), 4);
}

void TServiceDataBase::UpdateFoldersNSRight()
{
    TStatementLock lock(*this);
    const QString prefix = FullDataTablePreFix();
    const QString query = GetMaxOverflowingChildNSRightQuery(fDBType, prefix);
    auto finish = [this] {
        if (ReportToEventLog())
            LogEvent(QStringLiteral("Updated folders NS right values."), 4);
    };
    try {
        fThread->Invoke([&] {
            auto overflow = [&] {
                OpenQuery(false, query, true, false, 2);
                const int v = RecordSetEmptyOrNull() ? 0 : fRecordSet->Field(0).toInt();
                CloseRecordSet();
                return v;
            };
            // Failures are raised: ranges left short would hide folders.
            int v = overflow();
            while (v > 0) {
                ExecuteStatementOn(false, GetPropagateNSRightQuery(v, fDBType, prefix), false, true, false,
                                   2);
                // A pass that lifts nothing would find the same child again
                // and again.
                if (fRecordsAffected == 0)
                    return;
                v = overflow();
            }
        });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TServiceDataBase::ClosePartialTree()
{
    // A first scan numbers each folder as it enters it and writes its right
    // number and totals when it leaves it: the folders it was still in when
    // it failed hold a range of one and no totals (-1).
    TLongStatements longStatements(*this, LongStatementTimeOut);
    SetFilesParentNSLeft();
    UpdateFoldersNSRight();
    CloseFolderTotals();
}

void TServiceDataBase::CloseFolderTotals()
{
    TStatementLock lock(*this);
    const QString prefix = FullDataTablePreFix();
    const QString folders = PrefixedTableName(tt_folders, prefix);
    const QString files = PrefixedTableName(tt_files, prefix);
    struct TTotals {
        int Parent = 0;
        qint64 Files = 0, Size = 0, Allocated = 0;
        bool Known = false;
    };
    QHash<int, TTotals> tree;
    QHash<int, TTotals> own;
    fThread->Invoke([&] {
        OpenQuery(false,
                  "SELECT FO_ID, PARENT_ID, C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE FROM " + folders +
                      " WHERE DELETION_TIME is null",
                  true, false, 2);
        for (; fRecordSet && !fRecordSet->Eof(); fRecordSet->MoveNext()) {
            TTotals t;
            t.Parent = fRecordSet->Field(1).isNull() ? 0 : fRecordSet->Field(1).toInt();
            const QVariant count = fRecordSet->Field(2), size = fRecordSet->Field(3),
                           allocated = fRecordSet->Field(4);
            // The top row holds the running totals shown while scanning,
            // never final in a partial tree: it is always summed again.
            t.Known = t.Parent != 0 && !count.isNull() && !size.isNull() && !allocated.isNull() &&
                      count.toLongLong() >= 0 && size.toLongLong() >= 0 && allocated.toLongLong() >= 0;
            if (t.Known) {
                t.Files = count.toLongLong();
                t.Size = size.toLongLong();
                t.Allocated = allocated.toLongLong();
            }
            tree.insert(fRecordSet->Field(0).toInt(), t);
        }
        CloseRecordSet();
        // The files of the folders without totals, each folder's own.
        OpenQuery(false,
                  "SELECT fi.PARENT_ID, count(*), sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE) FROM " +
                      TableAlias(files, QStringLiteral("fi"), fDBType) + " INNER JOIN " +
                      TableAlias(folders, QStringLiteral("fo"), fDBType) +
                      " ON (fi.PARENT_ID=fo.FO_ID) WHERE fi.DELETION_TIME is null and "
                      "(fo.PARENT_ID is null or fo.C_FILE_COUNT is null or fo.C_FILE_COUNT<0 or "
                      "fo.C_REAL_SIZE is null or fo.C_REAL_SIZE<0 or fo.C_ALLOCATED_SIZE is null or "
                      "fo.C_ALLOCATED_SIZE<0) "
                      "GROUP BY fi.PARENT_ID",
                  true, false, 2);
        for (; fRecordSet && !fRecordSet->Eof(); fRecordSet->MoveNext()) {
            TTotals t;
            t.Files = fRecordSet->Field(1).toLongLong();
            t.Size = fRecordSet->Field(2).toLongLong();
            t.Allocated = fRecordSet->Field(3).toLongLong();
            own.insert(fRecordSet->Field(0).toInt(), t);
        }
        CloseRecordSet();
    });

    // A folder without totals holds its own files and whatever its
    // sub-folders hold: those with totals as they are, the others summed
    // alike. Children come before parents when folders are taken deepest
    // first.
    QHash<int, QList<int>> children;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        if (it->Parent != 0)
            children[it->Parent] << it.key();
    QList<int> open;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        if (!it->Known)
            open << it.key();
    if (open.isEmpty())
        return;
    QHash<int, int> depth;
    std::function<int(int)> depthOf = [&](int id) {
        if (auto d = depth.constFind(id); d != depth.cend())
            return *d;
        depth.insert(id, 0); // a cycle ends here
        const TTotals& t = tree[id];
        const int d = t.Parent != 0 && tree.contains(t.Parent) ? depthOf(t.Parent) + 1 : 0;
        depth.insert(id, d);
        return d;
    };
    for (int id : open)
        depthOf(id);
    std::sort(open.begin(), open.end(), [&](int a, int b) { return depth.value(a) > depth.value(b); });
    const QString update =
        "UPDATE " + folders + " SET C_FILE_COUNT=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=? WHERE FO_ID=?";
    for (int id : open) {
        TTotals& t = tree[id];
        const TTotals mine = own.value(id);
        t.Files = mine.Files;
        t.Size = mine.Size;
        t.Allocated = mine.Allocated;
        for (int child : children.value(id)) {
            const TTotals& c = tree[child];
            t.Files += c.Files;
            t.Size += c.Size;
            t.Allocated += c.Allocated;
        }
        t.Known = true;
        ExecuteParamStatement(update, {int(t.Files), qlonglong(t.Size), qlonglong(t.Allocated), id}, false,
                              true, false, 2);
    }
}
