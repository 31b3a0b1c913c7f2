// A root's data tables, the database they live in, their upkeep and the
// root's removal.
#include "CustomRootData.h"

#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBSchema.h"
#include "DBUtils.h"
#include "Format.h"
#include "RootGateway.h"
#include "RootList.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "SystemUtils.h"
#include "VirtualRootData.h"
#include "WindowsEventLog.h"

#include <QDeadlineTimer>
#include <QThread>

// Gives the text that goes before a table name to reach its database, including the final dot. A
// remote database name applies in every dialect; without one, only MySQL gets a prefix.
QString TCustomRootData::GetDatabasePrefix(bool pAddDoubleQuotes)
{
    TCustomDataBase* list = fListDataBase;
    if (!fRemoteDatabase.isEmpty()) {
        QString name = fRemoteDatabase;
        // Quoting comes before the dot is added, so that the dot stands outside the quotes. An
        // unquoted name Sizes becomes "Sizes.", and a name that already ends in a dot is left
        // alone.
        if (pAddDoubleQuotes)
            name = TDbUtils::GetQuotedName(name, list ? list->ConnectionString() : QString(), false, true);
        return name.endsWith('.') ? name : name + '.';
    }
    TCustomDataBase* db = GetDataBase();
    if (!db || db->CurrentDB() != MY_SQL)
        return QString();
    if (!pAddDoubleQuotes)
        return DatabaseQualifierPrefix(db->ConnectionString(), MY_SQL, false);
    // Only the quoted form is cached; the plain one is built at each call and must not be stored
    // here, or later statements would get it unquoted.
    if (fDatabasePrefixCache.isEmpty())
        fDatabasePrefixCache = DatabaseQualifierPrefix(db->ConnectionString(), MY_SQL, true);
    return fDatabasePrefixCache;
}

// The database goes in front for MySQL only. In other dialects the name stays bare, even with a
// remote database set, because the connection from GetDataConnectionString already leads there.
QString TCustomRootData::FullDataTablePreFix()
{
    TCustomDataBase* db = GetDataBase();
    if (db && db->CurrentDB() == MY_SQL)
        return GetDatabasePrefix(true) + GetDataTablePrefix();
    return GetDataTablePrefix();
}

// Pass true for names used in statements and index checks, and false where the bare name is
// wanted, as in the calls of TableExists in this class. The same holds for the other table name
// methods.
QString TCustomRootData::FilesTable(bool pIncludeSchemaName)
{
    return (pIncludeSchemaName ? FullDataTablePreFix() : GetDataTablePrefix()) + TableTypeToName(tt_files);
}

QString TCustomRootData::FolderVersionTable(bool pIncludeSchemaName)
{
    return (pIncludeSchemaName ? FullDataTablePreFix() : GetDataTablePrefix()) +
           TableTypeToName(tt_folderversion);
}

QString TCustomRootData::FileVersionTable(bool pIncludeSchemaName)
{
    return (pIncludeSchemaName ? FullDataTablePreFix() : GetDataTablePrefix()) +
           TableTypeToName(tt_fileversion);
}

QString TCustomRootData::DirTreeSimTable(bool pIncludeSchemaName)
{
    return (pIncludeSchemaName ? FullDataTablePreFix() : GetDataTablePrefix()) +
           TableTypeToName(tt_DirTreeSim);
}

QString TCustomRootData::ForeignKeyName(TDBTableType pTableType) const
{
    return "FK_" + PrefixedTableName(pTableType, GetDataTablePrefix());
}

// The name depends on the dialect, so creating, testing and renewing the procedure must all go
// through this method to meet the same one.
QString TCustomRootData::InsertFoldersProcedureName() const
{
    const TDBType dialect = fListDataBase ? fListDataBase->CurrentDB() : UNDEF;
    return InsertProcedureName(FoldersTableName(GetDataTablePrefix()), dialect);
}

QString TCustomRootData::GetDataTableOwner()
{
    // Only an owner that was found is remembered. An empty answer, for instance before the tables
    // exist, is asked for again at the next call.
    if (fDataTableOwnerCache.isEmpty())
        if (IRootGateway* gateway = DataGateway())
            fDataTableOwnerCache = gateway->GetTableOwner(FoldersTable(true));
    return fDataTableOwnerCache;
}

QString TCustomRootData::GetDataTableOwnerPrefix()
{
    const QString owner = GetDataTableOwner();
    return owner.isEmpty() ? QString() : owner + '.';
}

// Selects the one folder without a parent, which is the root folder. Note that the flag is passed
// on negated: true here leaves out what the column list would otherwise add for uncached data.
QString TCustomRootData::GetRootFolderQuery(bool pUseCachedData)
{
    TCustomDataBase* db = GetDataBase();
    const TDBType dialect = db ? db->CurrentDB() : UNDEF;
    return Format(
        "SELECT %s FROM %s fo WHERE PARENT_ID is null",
        {SelectColumnList(tt_folders, true, dialect, !pUseCachedData, GetClusterSize()), FoldersTable(true)});
}

QString TCustomRootData::GetDataConnectionString()
{
    const QString list = fListDataBase ? fListDataBase->ConnectionString() : QString();
    // A remote database replaces only the database in the list's connection string; the other
    // settings are shared with the list.
    return fRemoteDatabase.isEmpty() ? list : SetConnectionStringDatabase(fRemoteDatabase, list);
}

// Brings the tables of an existing root up to the current columns. Having nothing to upgrade,
// because there is no database, gateway or folders table, counts as success.
bool TCustomRootData::UpdateDatabaseStructure()
{
    TCustomDataBase* db = GetDataBase();
    IRootGateway* gateway = DataGateway();
    if (!db || !gateway)
        return true;
    const QString folders = FoldersTable(true);
    if (!db->TableExists(FoldersTable(false)))
        return true;
    // Results are gathered with &=, which always evaluates its right side, so one failed step does
    // not keep the later ones from being tried.
    bool ok = db->AddLongFullPathColumn(folders);
    // MySQL tables of earlier versions take the binary collation of texts.
    ok &=
        db->UseBinaryCollation({folders, FilesTable(true), FolderVersionTable(true), FileVersionTable(true)});
    // CHECK_STATE in the folders table marks the structure as current. With it present everything
    // below is skipped, so only the two steps above run at each call.
    if (db->ColumnExistsInTable(folders, "CHECK_STATE"))
        return ok;
    bool renewProcedure = false;
    // Each column is tested on its own, so a table that has one of them but not the other gets
    // just what it lacks.
    if (!db->ColumnExistsInTable(folders, "FLAGS")) {
        ok &= db->AddColumnToTable(folders, "FLAGS", QString(), an_DontChange, 0, ct_Integer);
        ok &= db->UpdateAllColumnEntries(folders, "FLAGS", 1);
        renewProcedure = true;
    }
    if (!db->ColumnExistsInTable(folders, "FULL_PATH")) {
        ok &= db->AddColumnToTable(folders, "FULL_PATH", QString(), an_Null, 500, ct_UnicodeString);
        renewProcedure = true;
    }
    // Added after FLAGS and FULL_PATH because it is the mark tested above: if an exception stops
    // the work before this point, the next call takes it up again.
    ok &= db->AddColumnToTable(folders, "CHECK_STATE", "0", an_DontChange, 0, ct_Integer);
    ok &= db->UpdateAllColumnEntries(folders, "CHECK_STATE", 0);
    // The procedure was made for the columns the table had then: it is made
    // again for the new ones (the scan service's upkeep keeps one that exists).
    if (renewProcedure && gateway->ProcedureExists(InsertFoldersProcedureName()))
        gateway->RenewFoldersInsertProcedure(GetDataTablePrefix());
    const QString files = FilesTable(true);
    // The files table is optional. A root without one is still upgraded in its other tables.
    if (db->TableExists(FilesTable(false))) {
        if (!db->ColumnExistsInTable(files, "CHECK_STATE")) {
            ok &= db->AddColumnToTable(files, "CHECK_STATE", "0", an_DontChange, 0, ct_Integer);
            ok &= db->UpdateAllColumnEntries(files, "CHECK_STATE", 0);
        }
        if (!db->ColumnExistsInTable(files, "C_HARDLINKS"))
            ok &= db->AddColumnToTable(files, "C_HARDLINKS", QString(), an_DontChange, 0, ct_Integer);
    }
    const QString fileVersion = FileVersionTable(true);
    // The old NAME column is kept but made nullable, so that new rows can be stored without it. On
    // DB2 it is dropped instead.
    if (db->TableExists(FileVersionTable(false)) && db->ColumnExistsInTable(fileVersion, "NAME"))
        ok &= db->CurrentDB() == IBM_DB2 ? gateway->DropColumnFromTable(fileVersion, "\"NAME\"")
                                         : gateway->AlterColumnInTable(fileVersion, "NAME", ct_UnicodeString,
                                                                       255, an_Null, QString());
    const QString folderVersion = FolderVersionTable(true);
    // Treated like NAME above: dropped on DB2, made nullable elsewhere.
    if (db->TableExists(FolderVersionTable(false)) && db->ColumnExistsInTable(folderVersion, "RENAME_TIME"))
        ok &= db->CurrentDB() == IBM_DB2 ? gateway->DropColumnFromTable(folderVersion, "\"RENAME_TIME\"")
                                         : gateway->AlterColumnInTable(folderVersion, "RENAME_TIME",
                                                                       ct_Double, 0, an_Null, QString());
    return ok;
}

// Creates the missing indexes that the views need and leaves existing ones alone, so it can be
// called repeatedly. With a gateway passed in, its own database is used for the checks, so that
// both speak of the same connection.
void TCustomRootData::EnsureGUIIndices(IRootGateway* pGateway)
{
    IRootGateway* gateway = pGateway ? pGateway : DataGateway();
    TCustomDataBase* db = pGateway ? pGateway->DataBase() : GetDataBase();
    if (!db || !gateway)
        return;
    const TDBType dialect = db->CurrentDB();
    const bool newSQLServer = dialect == MS_SQL_SERVER && db->IsSQLServer2005orHigher();
    // The names are those the scan service drops before a scan: fitted to
    // the dialect's name length, so that a long prefix still gets them.
    const auto ensure = [&](TDBTableType type, const QString& suffix, const QString& columns, bool clustered,
                            const QString& included) {
        const QString table = PrefixedTableName(type, GetDataTablePrefix());
        const QString qualified = type == tt_files ? FilesTable(true) : FoldersTable(true);
        // The index name is built from the bare table name, while the existence test and the
        // creation use the qualified one.
        const QString name = IndexName(table, suffix, dialect);
        if (!db->IndexExists(name, qualified))
            gateway->CreateIndex(name, qualified, columns, clustered, true, included);
    };
    if (db->TableExists(FilesTable(false))) {
        // Oracle indexes the upper-case form of the name, because a plain index on the column
        // would not serve a search by UPPER(CURRENT_NAME).
        ensure(tt_files, "1", dialect == ORACLE ? "UPPER(CURRENT_NAME), PARENT_ID" : "CURRENT_NAME, PARENT_ID",
               false, QString());
        // A table can have only one clustered index. On SQL Server 2005 or higher this one is
        // clustered and index 7 is not; in the other dialects index 7 asks for it.
        if (dialect != MS_ACCESS)
            ensure(tt_files, "2", "PARENT_ID, DELETION_TIME", newSQLServer, QString());
        // On newer SQL Servers the two size columns are included in the index, so size sums can be
        // answered from it without reading the table rows.
        ensure(tt_files, "7", "FI_ID, PARENT_NSLEFT, DELETION_TIME, CREATION_TIME", !newSQLServer,
               newSQLServer ? "C_REAL_SIZE, C_ALLOCATED_SIZE" : QString());
    }
    if (db->TableExists(FoldersTable(false)))
        ensure(tt_folders, "3", "NS_LEFT, NS_RIGHT", false, QString());
}

void TCustomRootData::EnsureIndexForFileTypeStatistics(IRootGateway* pGateway)
{
    IRootGateway* gateway = pGateway ? pGateway : DataGateway();
    TCustomDataBase* db = pGateway ? pGateway->DataBase() : GetDataBase();
    if (!db || !gateway)
        return;
    const TDBType dialect = db->CurrentDB();
    // Name, columns and clustering all come from one definition. The bare table name goes in here,
    // and the qualified one is used for the statements below.
    const TIndexDefinition index = FileTypesIndex(FilesTable(false), dialect,
                                                  dialect == MS_SQL_SERVER && db->IsSQLServer2005orHigher());
    const QString qualified = FilesTable(true);
    if (db->IndexExists(index.Name, qualified))
        return;
    gateway->CreateIndex(index.Name, qualified, index.Columns, index.Clustered, false, index.IncludeColumns);
}

// Starts a check only for a scanned root that has both its files and folders tables, and not while
// another check of the same root is running.
void TCustomRootData::CheckDataConsistency()
{
    IRootGateway* gateway = RootGateway();
    TCustomDataBase* db = GetDataBase();
    if (!gateway || !db || !HasBeenScanned() || CheckDataConsistencyExecuting())
        return;
    if (db->TableExists(FilesTable(false)) && db->TableExists(FoldersTable(false)))
        gateway->SynchronizeRootTableContent(this);
}

bool TCustomRootData::CheckDataConsistencyExecuting()
{
    IRootGateway* gateway = RootGateway();
    return gateway && gateway->ConsistencyCheckExecuting(fRootID);
}

bool TCustomRootData::TestDatabaseAccess()
{
    // The answer is kept for the life of this object, a refusal as well as a success, so access
    // granted later is not noticed here.
    if (!fDatabaseAccess.has_value()) {
        IRootGateway* gateway = DataGateway();
        bool access = gateway && gateway->HasDatabaseAccess();
        // Only a completed scan guarantees that tables should exist. For an unscanned root, access
        // to the database alone is enough.
        if (access && HasBeenScanned())
            access = FoldersTableExists() && gateway->TableAccessable(FoldersTable(true));
        fDatabaseAccess = access;
    }
    return *fDatabaseAccess;
}

// Asks a running scan to stop and waits for it. It blocks the calling thread, and the scan may
// still be running on return if the time runs out.
void TCustomRootData::PrepareBeforeDelete()
{
    TRootList* list = OwnerRootList();
    if (list)
        list->Refresh(false);
    if (InScanProgress()) {
        AbortScan();
        QThread::msleep(1);
        QDeadlineTimer deadline(10000);
        // The refresh in each round is what lets InScanProgress change, so without a list there is
        // nothing to wait for. With a second's sleep per round and a limit of 10000 ms, this makes
        // about ten rounds.
        while (InScanProgress() && list && !deadline.hasExpired()) {
            QThread::msleep(1000);
            list->Refresh(false);
        }
    } else if (TRootOptions::Current().ReportToEventLog) {
        TWindowsEventLog::LogError(Format("TCustomRootData.PrepareBeforeDelete detected that InScanProgress "
                                          "for Root \"%s\" is not set.",
                                          {fFullPath}),
                                   4, 0);
    }
}

bool TCustomRootData::RemoveFromDatabase()
{
    fState.Include(rsRemoving);
    // The destructor takes the removing state back on every way out, including an exception from
    // the gateway; otherwise the root would stay marked as being removed.
    struct TClear {
        TRootStates& state;
        ~TClear() { state.Exclude(rsRemoving); }
    } clear{fState};
    TCustomRootData* container = fContainer;
    // A root may know its container only by ID, when the pointer has not been set; the list then
    // finds it.
    if (!container && fParentID != -1)
        if (TRootList* list = OwnerRootList())
            container = list->GetRootByID(fParentID);
    // The merged root gives up this member first, while the member's data still exists; DeleteRoot
    // comes afterwards. The cast gives null for a missing container or one of another kind, and
    // the step is skipped.
    if (auto* merged = dynamic_cast<TVirtualRootData*>(container))
        merged->RemoveRoot(this, true, false);
    IRootGateway* gateway = RootGateway();
    return gateway && gateway->DeleteRoot(this);
}
