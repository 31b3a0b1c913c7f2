// The writer's side of a scan's start and end: taking the root, its root
// folder row, the preparation of the tables and what follows the last job.
#include "ServiceDataBase.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DateTime.h"
#include "FolderDataHM.h"
#include "FolderFullPath.h"
#include "Format.h"
#include "RecordSetFieldRow.h"
#include "SchemaChangeLock.h"
#include "SchemaSQL.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// A row of values for the root folder record.
class TValuesRow : public IFieldRow {
public:
    explicit TValuesRow(QVariantList values) : fValues(std::move(values)) {}
    bool HasRecord() const override { return true; }
    QVariant Field(int index) const override { return index < fValues.size() ? fValues[index] : QVariant(); }

private:
    QVariantList fValues;
};

} // namespace

TServiceDataBase::TLongStatements::TLongStatements(TServiceDataBase& db, int seconds) : fDB(db)
{
    fOld = fDB.fThread->Invoke([&] { return fDB.fConnection ? fDB.fConnection->CommandTimeout() : 0; });
    fRaised = fOld < seconds;
    if (fRaised)
        Set(seconds);
}

TServiceDataBase::TLongStatements::~TLongStatements()
{
    if (!fRaised)
        return;
    try {
        Set(fOld);
    } catch (...) {
        // A connection that went takes its time-out with it.
    }
}

void TServiceDataBase::TLongStatements::Set(int seconds)
{
    fDB.fThread->Invoke([&] {
        if (fDB.fConnection && fDB.fConnection->Connected())
            fDB.fConnection->SetCommandTimeout(seconds);
    });
}

TWriterRootLink TServiceDataBase::RootLinkFor(TCustomRootData* root)
{
    TWriterRootLink link;
    if (!root)
        return link;
    link.ID = root->RootID();
    link.Path = root->FullPath();
    link.Aborted = [root] { return root->Aborted(); };
    link.MultiThreaded = [root] { return root->ScanMultiThreaded(); };
    link.SetError = [root](const QString& message, int code) { root->ReportError(message, code, true); };
    link.ErrorWritten = [root](const QString& message, int code) {
        root->SetLastError(message, code >= 0 ? code : root->ErrorCode());
        root->SetErrorWritten(true);
    };
    link.NextScanTime = [root] { return root->CalculateNextScanTime(); };
    link.FirstScanBefore = [root](TDateTime time) {
        return root->FirstScanTime() > 1 && root->FirstScanTime() < time;
    };
    return link;
}

bool TServiceDataBase::RootExists(int rootId)
{
    const QString sql = Format("SELECT ROOT_ID FROM %s WHERE ROOT_ID=%d", {RootsTableName(), rootId});
    return fThread->Invoke([&] {
        OpenQuery(true, sql, true, false, 2);
        const bool found = !NoRowFound();
        CloseRecordSet();
        return found;
    });
}

bool TServiceDataBase::RootIsScanning(int rootId)
{
    const QString sql = Format(
        "SELECT FIRSTSCAN_TIME FROM %s WHERE ROOT_ID=%d and FIRSTSCAN_TIME %s and LASTSCAN_TIME %s",
        {RootsTableName(), rootId, NullTestSQL(fDBType, true, false), NullTestSQL(fDBType, false, false)});
    try {
        return fThread->Invoke([&] {
            OpenQuery(true, sql, true, false, 0);
            const bool found = !NoRowFound();
            CloseRecordSet();
            return found;
        });
    } catch (const EOleException&) {
        return false;
    }
}

bool TServiceDataBase::MarkRootAsScanning(TCustomRootData* root)
{
    // Testing and marking in one statement: two services that both see the
    // root free cannot both take it, the row count tells the loser. A root
    // never scanned gets its first scan time here, so that the row counts
    // as scanning for everybody else from this statement on.
    // The first scan time stays once a scan has finished; the row, not the
    // root object (which may not have been read again since), tells.
    const QString empty = fDBType == MS_ACCESS ? QStringLiteral("0") : QStringLiteral("null");
    QString set = "LASTSCAN_TIME=" + empty;
    if (fDBType == MS_ACCESS) {
        if (root->GetLastDuration() == 0 || root->FirstScanTime() == 0)
            set += ", FIRSTSCAN_TIME=" + TimeToSQLText(Now());
    } else {
        set += ", FIRSTSCAN_TIME=CASE WHEN FIRSTSCAN_TIME is null or LAST_DURATION is null or LAST_DURATION=0 "
               "THEN " +
               TimeToSQLText(Now()) + " ELSE FIRSTSCAN_TIME END";
    }
    const QString sql =
        Format("UPDATE %s SET %s WHERE ROOT_ID=%d and (FIRSTSCAN_TIME %s or LASTSCAN_TIME %s)",
               {RootsTableName(), set, root->RootID(), NullTestSQL(fDBType, false, false),
                NullTestSQL(fDBType, true, false)});
    return fThread->Invoke([&] {
        ExecuteStatementOn(true, sql, false, true, false, 2);
        return fRecordsAffected > 0;
    });
}

QString TServiceDataBase::BuildRootResetStatement(TCustomRootData* root, TDateTime scanTime,
                                                  bool withFirstScanTime) const
{
    const bool access = fDBType == MS_ACCESS;
    const QString e = access ? QStringLiteral("0") : QStringLiteral("null");
    const QString x = access ? QStringLiteral("''") : QStringLiteral("null");
    auto bytes = [access](qint64 value) { return access && value != -1 ? value / 1024 : value; };
    QString sql =
        "UPDATE " + RootsTableName() + " SET SCANNOW=0, NEXTSCAN_TIME=" + e + ", LASTSCAN_TIME=" + e;
    if (withFirstScanTime)
        sql += ", FIRSTSCAN_TIME=" + TimeToSQLText(scanTime);
    sql += ", CLUSTER_SIZE=" + QString::number(root->GetClusterSize()) +
           ", CAPACITY=" + QString::number(bytes(root->GetCapacityBytes())) +
           ", FREESPACE=" + QString::number(bytes(root->GetFreeSpaceBytes())) + ", STATUS='', ERROR=" + x +
           ", ERROR_CODE=0, SCANNED_FILES=0 WHERE ROOT_ID=" + QString::number(root->RootID());
    return sql;
}

void TServiceDataBase::InsertRootFolderRow(TFolderDataHM* rootFolder)
{
    const QString folders = PrefixedTableName(tt_folders, FullDataTablePreFix());
    const int number = fThread->Invoke([&] {
        OpenQuery(false, "SELECT max(NS_RIGHT) FROM " + folders, true, false, 2);
        const int n = RecordSetEmptyOrNull() ? 1 : fRecordSet->Field(0).toInt() + 1;
        CloseRecordSet();
        return n;
    });
    rootFolder->InitNestSets(number);
    const QString sql =
        Format("INSERT INTO %s (PARENT_ID, NS_LEFT, NS_RIGHT, FRN, CREATION_TIME, CURRENT_NAME, "
               "C_OWNER, FLAGS, FULL_PATH) VALUES (NULL , %d, %d, %s, ?, ?, ?, %d, ?)",
               {folders, number, number, Int64ToSQLText(fDBType, rootFolder->GetFRN()), 1});
    const QVariantList values{rootFolder->GetCreationDate().ToDateTime(), FitText(fRoot->FullPath(), 255),
                              rootFolder->GetOwner(), FolderFullPath::StoredValue(fRoot->GetLocalPath())};
    // Unlike a lost status line, a missing root row leaves every folder of
    // the scan without its parent: the error reaches the caller.
    ExecuteParamStatement(sql, values, false, true, false, 1);
}

void TServiceDataBase::InsertRoot(TFolderDataHM* rootFolder, TDateTime scanTime, bool updateRootIfExists)
{
    TCustomRootData* root = fRoot;
    const int rootId = root->RootID();
    if (!RootExists(rootId))
        throw EHRMDatabaseException(Format("No entry with ID %d found in database table ROOTS.", {rootId}));
    const QString lastScan =
        Format("SELECT LASTSCAN_TIME FROM %s WHERE ROOT_ID = %d", {RootsTableName(), rootId});
    const QVariant previous = fThread->Invoke([&] {
        OpenQuery(true, lastScan, true, false, 2);
        const QVariant v = NoRowFound() ? QVariant() : fRecordSet->Field(0);
        CloseRecordSet();
        return v;
    });
    if (!MarkRootAsScanning(root))
        throw EHRMDatabaseException(Format("The root with the ID %d is already scanning.", {rootId}));
    if (!previous.isNull() && previous.toDouble() != 0)
        fLastScanTime = previous.toDouble();

    const QString folders = PrefixedTableName(tt_folders, FullDataTablePreFix());
    const QVariantList row = fThread->Invoke([&] {
        OpenQuery(false,
                  "SELECT FO_ID, NS_LEFT, NS_RIGHT, C_FILE_COUNT FROM " + folders +
                      " WHERE PARENT_ID is null",
                  true, false, 2);
        QVariantList v;
        if (!NoRowFound())
            v = {fRecordSet->Field(0), fRecordSet->Field(1), fRecordSet->Field(2), fRecordSet->Field(3)};
        CloseRecordSet();
        return v;
    });
    if (row.isEmpty()) {
        fLastScanTime = 0;
        ExecuteRootStatement(BuildRootResetStatement(root, scanTime, true), false, true);
        InsertRootFolderRow(rootFolder);
        const int id = GetLastInsertedID(tt_folders);
        if (!FolderFullPath::Fits(fRoot->GetLocalPath()))
            UpdateFoldersFullPath(id, fRoot->GetLocalPath(), FullDataTablePreFix());
        rootFolder->AssignRoot(TValuesRow({id}), root, true);
        return;
    }
    rootFolder->AssignRoot(TValuesRow(row), root, false);
    if (updateRootIfExists)
        ExecuteRootStatement(BuildRootResetStatement(root, scanTime, false), false, true);
}

void TServiceDataBase::BeforeScan(TCustomRootData* root, bool dropGUIIndexes)
{
    fBeginScanTime = Now();
    fLastScanTime = 0;
    fReconnectedInScan = false;
    SetRoot(root, RootLinkFor(root));
    TFolderDataHM* rootFolder = root->RootFolder();
    if (!rootFolder)
        rootFolder = TFolderDataHM::CreateRootFolder(root, nullptr);
    const bool initial = root->IsInitialScanDue();

    {
        const auto lock = IndexChangeLock();
        if (dropGUIIndexes)
            DropGUIIndizes();
        DropChangeJournalIndizes();
        EnsureScanIndices(initial);
    }

    TStatementLock lock(*this);
    fUpdateScanRunning = false;
    fFileNumbers = {};
    {
        const std::lock_guard<std::mutex> notFound(fNotFoundLock);
        fNotFound = {};
    }
    // Read before the root is taken: taking it empties the scan time.
    fEarlierScanEnded = !initial && !fOffline && EarlierScanEnded(root->RootID());
    InsertRoot(rootFolder, fBeginScanTime, true);
    if (initial && !fOffline) {
        // A first scan into an empty table writes every row with its
        // folder's number; a table that cannot be read is left to the
        // repair at the end of the next scan.
        const bool empty = fThread->Invoke([&] {
            bool none = false;
            try {
                OpenQuery(false,
                          "SELECT MIN(FI_ID) FROM " + PrefixedTableName(tt_files, FullDataTablePreFix()),
                          false, false, 0);
                none = RecordSetEmptyOrNull();
            } catch (const EOleException&) {
            }
            CloseRecordSet();
            return none;
        });
        if (empty)
            SetFilesAllNumbered(true);
    }
    if (!initial) {
        const QString folders = PrefixedTableName(tt_folders, FullDataTablePreFix());
        const QString empty = fDBType == MS_ACCESS ? QStringLiteral("0") : QStringLiteral("null");
        TLongStatements longStatements(*this, LongStatementTimeOut);
        // The files keep their folder numbers: only a shift for new folders
        // (InsertFoldersOnUpdateScan) touches them, a scan that adds no
        // folder rewrites none. Only rows that change are written.
        fUpdateScanRunning = true;
        fFileNumbers.CheckFrom = std::numeric_limits<int>::max();
        // Numbers are cleared only by a scan's shifts, and a scan's end puts
        // them back before it writes its scan time; one that ended without
        // (its time written by the closing of an interrupted scan or by
        // hand) leaves an error in the row.
        if (fEarlierScanEnded)
            SetFilesAllNumbered(true);
        ExecuteStatement("UPDATE " + folders + " SET ERROR_CODE = " + empty + " WHERE ERROR_CODE" +
                             NullTestSQL(fDBType, true, false),
                         false, true);
        ExecuteStatement("UPDATE " + folders + " SET FLAGS=1 WHERE FLAGS is null", false, true);
    }
    AdjustInsertFolderProcedureOwner();
    if (!initial)
        RebuildFragmentedIndexes();
}

void TServiceDataBase::FinishInterruptedUpkeep()
{
    TLongStatements longStatements(*this, LongStatementTimeOut);
    SetFilesParentNSLeft();
    UpdateFoldersNSRight();
}

void TServiceDataBase::AfterScan(int rootFolderId, int fileCount, bool rootWasScannedBefore)
{
    TCustomRootData* root = fRoot;
    if (!root)
        return;
    struct TPreparation {
        TCustomRootData* Root;
        explicit TPreparation(TCustomRootData* r) : Root(r) { Root->BeginPreperationAfterScan(); }
        ~TPreparation() { Root->EndPreperationAfterScan(); }
    } preparation(root);

    const bool aborted = root->Aborted();
    root->SetLastScanTime(aborted && fLastScanTime != 0 ? fLastScanTime : fBeginScanTime);
    SetRootStatus(
        root->RootID(),
        QCoreApplication::translate("TServiceDataBase", "Processing database updates after scan..."),
        fileCount);

    if (rootWasScannedBefore) {
        const bool onlyInitial =
            root->RowDBType() == MS_SQL_SERVER && (root->GetArchiveInterval() == 0 || root->OnlyInitScans());
        {
            TLongStatements longStatements(*this, LongStatementTimeOut);
            try {
                // The index on PARENT_ID stays: the numbers are no longer
                // rewritten as a whole, and the deletion dating below finds
                // the files of vanished folders through it.
                SetFilesParentNSLeft();
                fUpdateScanRunning = false;
                fFileNumbers = {};
                if (!aborted && !onlyInitial && !root->ErrorWritten())
                    SetDeletionTimes(rootFolderId, fBeginScanTime);
                if (!onlyInitial)
                    UpdateFoldersNSRight();
                const int period = root->GetArchiveInterval();
                if (!aborted && period != -1 && !onlyInitial)
                    DeleteRootDataSince(fRootLink, fBeginScanTime - std::max(period, 0));
            } catch (...) {
                EnsureScanIndices(true);
                throw;
            }
            EnsureScanIndices(true);
        }
        RebuildFragmentedIndexes();
    } else if (aborted || root->ErrorWritten()) {
        // A failure here leaves the root open: it is closed, with the tree,
        // by the closing of interrupted scans (at once on a stop, else when
        // the database is back).
        ClosePartialTree();
    }

    root->SetLastDuration(Now() - fBeginScanTime);
    const QString schedule = root->GetScheduleQuery(RootsTablePreFix());
    try {
        fThread->Invoke([&] {
            OpenQuery(true, schedule, true, false, 2);
            if (!NoRowFound()) {
                const TRecordSetFieldRow row(fRecordSet.get());
                root->RefreshScheduleTrigger(row);
            }
            CloseRecordSet();
        });
    } catch (const EOleException& e) {
        LogEvent("Error while reading the schedule of a root: \r\n" + e.Message(), 2);
    }

    // The end-of-scan row is what turns the root from scanning to scanned:
    // it is run here and waited for (reconnecting and repeating once), so
    // that a failure reaches the caller instead of leaving the root
    // "scanning" for ever.
    const QString afterScan = root->GetUpdateAfterScanQuery(fileCount);
    {
        TStatementLock lock(*this, fDBType == MS_ACCESS);
        ExecuteRootStatement(afterScan, false, true);
    }
    root->Disconnect();
    fThread->Invoke([&] { CloseRecordSet(); });
}
