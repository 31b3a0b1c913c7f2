// Schema upkeep by the service: the ROOTS columns of newer versions, the
// central tables, the insert procedure, and the indices a scan needs or
// drops while it runs.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "DBUtils.h"
#include "Format.h"
#include "SchemaChangeLock.h"
#include "SchemaSteps.h"

namespace {

// Picks the text for a report: an EDBError gives its driver text, any other exception goes through
// ExceptionMessage. The pointer form of dynamic_cast yields null on a mismatch instead of
// throwing, so the function can be used inside a catch block.
QString UpkeepProviderMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

// ---------------------------------------------------------------- tables

void TServiceDataBase::UpgradeRootsTable()
{
    // Two names are in play: the existence check takes the global function's name plus the schema,
    // while the column calls and the UPDATE use the name from the unqualified call.
    const QString roots = RootsTableName();
    // The newest column says the table is current; nothing else is looked at.
    if (!TableExists(::RootsTableName(), fRootDBSchema) ||
        ColumnExistsInTable(roots, QStringLiteral("DIR_TREE_SIM")))
        return;
    // Held until the method returns, so each added column and the update that fills it run under
    // the same lock.
    TStatementLock lock(*this);
    for (const TRootsUpgradeColumn& c : RootsUpgradeColumns()) {
        const QString name = QLatin1String(c.Name);
        // A table that already has some of the columns gets just the missing ones. The fill-in
        // below therefore runs only for a column added in this call and does not overwrite values
        // stored earlier.
        if (ColumnExistsInTable(roots, name))
            continue;
        // When the column could not be added, the fill-in is skipped too, because its statement
        // would name a column that does not exist.
        if (!AddColumnToTable(roots, name, c.Type, c.Size, an_DontChange, QLatin1String(c.Default)))
            continue;
        // Existing rows need a value the new column cannot work out for itself. For FLAGS the
        // statement has no WHERE clause, so every root already stored gets FLAGS = 1.
        if (name == QLatin1String("FULL_PATH_SET"))
            UpdateAllRootsFullPathSet(false); // no folder of an older version carries its path
        else if (name == QLatin1String("FLAGS"))
            ExecuteRootStatement(Format("UPDATE %s SET %s = %d", {roots, name, 1}), false, true, false, 2);
    }
}

void TServiceDataBase::CreateRootsTable()
{
    // The roots' own database: on MySQL a name alone would be found in any
    // database of the server.
    CreateTable(tt_roots, QString(), fRootDBSchema);
}

void TServiceDataBase::CreateLogEventTable(bool checkIfExists)
{
    // An existing table ends the method here, so its indices are not looked at either. With
    // checkIfExists false the CREATE is issued without asking.
    if (checkIfExists && TableExists(EventLogTableName(), fRootDBSchema))
        return;
    CreateTable(tt_eventlog, QString(), fRootDBSchema);
    // Must follow the creation of the table. CreateIndexForTable qualifies tt_eventlog with the
    // roots' prefix, not the data tables' one, which matches the schema used above.
    CreateIndexForTable(EventLogTableName(), tt_eventlog);
}

void TServiceDataBase::CreateInsertProcedure(TDBTableType table)
{
    CreateInsertProcedure(table, fDataTablePreFix, fDBSchema);
}

void TServiceDataBase::CreateInsertProcedure(TDBTableType table, const QString& dataTablePrefix,
                                             const QString& dbSchema)
{
    // Other database types get no procedure and no error.
    if (fDBType != MS_SQL_SERVER && fDBType != ORACLE && fDBType != MY_SQL && fDBType != FIREBIRD)
        return;
    // Only the name is compared. A procedure that exists stays as it is, so a changed script does
    // not reach a database that already has one.
    if (ProcedureExists(InsertProcedureName(PrefixedTableName(table, dataTablePrefix), fDBType)))
        return;
    try {
        CreateFromScript(TDBScriptType::ct_procedure, table, DatabaseFolder(), dataTablePrefix, dbSchema);
    } catch (const EBaseDBException& e) {
        // The failure is reported and not passed on; a caller cannot tell from the return that the
        // procedure is absent.
        ReportDatabaseError("Failed to create Insert procedure.\r\n" + e.Message(), QString(), 1);
    }
}

void TServiceDataBase::AddFullPathColumn(const QString& foldersTable)
{
    if (!ColumnExistsInTable(foldersTable, QStringLiteral("FULL_PATH")))
        AddColumnToTable(foldersTable, QStringLiteral("FULL_PATH"), ct_UnicodeString, 500, an_Null,
                         QString());
}

// ---------------------------------------------------------------- indices

QString TServiceDataBase::QualifiedDataTable(TDBTableType tableType) const
{
    // Gives the qualified name that index statements need as their target. Index names are built
    // from the table name without the schema, so the two must not be mixed up.
    return DBSchemaPreFix() + PrefixedTableName(tableType, fDataTablePreFix);
}

// The stop flag links a series of drops: the first failure sets it, and later calls with the same
// flag return before asking the database anything. An index that is absent is not an error.
void TServiceDataBase::DropIndexReported(const QString& indexName, const QString& tableName, bool& stop)
{
    if (stop || !IndexExists(indexName, tableName))
        return;
    const auto schemaLock = IndexChangeLock();
    // Built outside the try block so that the report can include the statement that failed.
    const QString sql = TDbUtils::GetDropIndexQuery(indexName, tableName, fDBType);
    try {
        ExecuteStatement(sql, false, false, false, 0);
    } catch (const EOleException& e) {
        ReportDatabaseError("Error while dropping Index: \r\n" + UpkeepProviderMessage(e), sql, 2);
        stop = true;
    }
}

// Returns false only when the CREATE statement failed and was reported. True also covers an index
// that was already there and an Access database where creation is not supported, so it does not
// prove that the index exists.
bool TServiceDataBase::CreateIndexReported(const QString& indexName, const QString& tableName,
                                           const QString& columns, bool clustered)
{
    if (fDBType == MS_ACCESS && !AccessIndexCreationSupported())
        return true;
    if (IndexExists(indexName, tableName))
        return true;
    // Looked for again under the lock: another program may have made it.
    const auto schemaLock = IndexChangeLock();
    if (IndexExists(indexName, tableName))
        return true;
    // Only SQL Server distinguishes the two kinds; elsewhere the clustered argument has no effect.
    TDBPerformanceObjectType kind = pt_index;
    if (fDBType == MS_SQL_SERVER)
        kind = clustered ? pt_index_clustered : pt_index_nonclustered;
    const QString sql = CreateIndexQuery(kind, indexName, tableName, QString(), columns);
    try {
        ExecuteStatement(sql, false, false, false, 0);
        return true;
    } catch (const EOleException& e) {
        ReportDatabaseError("Error while creating Index: \r\n" + UpkeepProviderMessage(e), sql, 2);
        return false;
    }
}

void TServiceDataBase::CreateIndexForTable(const QString& tableName, TDBTableType tableType)
{
    TStatementLock lock(*this);
    // Access can refuse to change a table that an open record set still uses, so the record set is
    // closed first, on the thread that works with it.
    if (fDBType == MS_ACCESS)
        fThread->Invoke([this] { CloseRecordSet(); });
    const QString qualified = (tableType == tt_eventlog ? RootsTablePreFix() : DBSchemaPreFix()) + tableName;
    for (const TIndexDefinition& i :
         StandardIndexes(tableType, tableName, fDBType, IsSQLServer2005orHigher()))
        CreateIndex(i.Name, qualified, i.Columns, i.Clustered, true, i.IncludeColumns);
    // These names are joined directly to the table name and do not come from IndexName: for a
    // table T, the first folders entry is IX_NS_LEFTT.
    QStringList legacy;
    switch (tableType) {
    case tt_folders:
        legacy = {"IX_NS_LEFT", "IX_NS_RIGHT"};
        break;
    case tt_files:
        // Optional index on the file size. DropGUIIndizes drops the same suffix, 8, so a change of
        // suffix has to be made in both places.
        if (Top100IndexWanted())
            CreateIndex(IndexName(tableName, QStringLiteral("8"), fDBType), qualified,
                        QStringLiteral("C_REAL_SIZE"), false, true);
        legacy = {"IX_PARENT_NSLEFT", "IX_Deletion"};
        break;
    case tt_fileversion:
        legacy = {"IX_Attributes", "IX_Data", "FileIndex"};
        break;
    default:
        break;
    }
    for (const QString& l : legacy)
        DropIndex(l + tableName, qualified, true);
}

void TServiceDataBase::DropGUIIndizes()
{
    const QString files = FilesTableName(fDataTablePreFix);
    const QString folders = FoldersTableName(fDataTablePreFix);
    // Collected first so that a single stop flag can cover both tables.
    QList<QPair<QString, QString>> drops;
    for (const char* suffix : {"1", "7", "8", "FILE_TYPES"})
        drops.append({IndexName(files, QLatin1String(suffix), fDBType), QualifiedDataTable(tt_files)});
    // Suffix 5 is the index EnsureUpdateNestedFoldersFlagsIndices creates, so that method has to
    // run after this one if the index is needed.
    for (const char* suffix : {"2", "3", "5"})
        drops.append({IndexName(folders, QLatin1String(suffix), fDBType), QualifiedDataTable(tt_folders)});
    if (fDBType == MS_ACCESS)
        drops.append(
            {IndexName(folders, QStringLiteral("FOLDER_COUNT"), fDBType), QualifiedDataTable(tt_folders)});
    bool stop = false;
    for (const auto& d : drops)
        DropIndexReported(d.first, d.second, stop);
}

void TServiceDataBase::EnsureIndexForFileTypeStatistics()
{
    // Goes through CreateIndex because CreateIndexReported has no parameter for include columns.
    const TIndexDefinition index =
        FileTypesIndex(FilesTableName(fDataTablePreFix), fDBType, IsSQLServer2005orHigher());
    CreateIndex(index.Name, QualifiedDataTable(tt_files), index.Columns, index.Clustered, true,
                index.IncludeColumns);
}

void TServiceDataBase::DropIndizesBeforNSUpdate()
{
    // On MySQL this index serves the foreign key to the parent folder once it
    // exists, and the server refuses to drop it.
    if (fDBType == MY_SQL)
        return;
    bool stop = false;
    // EnsureScanIndices makes this index again, but only when it is called with initialScan false.
    DropIndexReported(FilesParentIndexName(), QualifiedDataTable(tt_files), stop);
    if (ReportToEventLog())
        LogEvent(QStringLiteral("Indices dropped"), 4);
}

void TServiceDataBase::EnsureScanIndices(bool initialScan)
{
    if (fDBType == MS_ACCESS)
        fThread->Invoke([this] { CloseRecordSet(); });
    if (!initialScan) {
        // PARENT_ID comes first so that one folder's files can be found by deletion time;
        // DeleteDatedFiles relies on this order on Firebird. On SQL Server 2005 or higher the
        // index is clustered.
        CreateIndexReported(FilesParentIndexName(), QualifiedDataTable(tt_files),
                            QStringLiteral("PARENT_ID, DELETION_TIME"),
                            IsSQLServer2005orHigher());
        EnsureUpdateNestedFoldersFlagsIndices();
    }
    if (ReportToEventLog())
        LogEvent(QStringLiteral("Indices created."), 4);
}

QString TServiceDataBase::FilesParentIndexName() const
{
    // The create, drop and existence checks of this index share this name, so they cannot drift
    // apart.
    return IndexName(FilesTableName(fDataTablePreFix), QStringLiteral("2"), fDBType);
}

bool TServiceDataBase::FilesParentIndexExists()
{
    // Checks the name, not the columns: an index with the same name but other columns would count
    // as present.
    return IndexExists(FilesParentIndexName(), QualifiedDataTable(tt_files));
}

void TServiceDataBase::EnsureUpdateNestedFoldersFlagsIndices()
{
    if (fDBType == MS_ACCESS)
        fThread->Invoke([this] { CloseRecordSet(); });
    CreateIndexReported(IndexName(FoldersTableName(fDataTablePreFix), QStringLiteral("5"), fDBType),
                        QualifiedDataTable(tt_folders), QStringLiteral("NS_LEFT, NS_RIGHT, FLAGS, FO_ID"),
                        false);
}

void TServiceDataBase::DropUpdateNestedFoldersFlagsIndices()
{
    // Only one drop follows, so the flag is not read afterwards; a failure shows up in the report
    // alone.
    bool stop = false;
    DropIndexReported(IndexName(FoldersTableName(fDataTablePreFix), QStringLiteral("5"), fDBType),
                      QualifiedDataTable(tt_folders), stop);
}

void TServiceDataBase::CreateChangeJournalIndizes(const QString& dataTablePrefix, const QString& dbSchema)
{
    if (fDBType == MS_ACCESS && !AccessIndexCreationSupported())
        return;
    const QString folders = FoldersTableName(dataTablePrefix);
    // Quotes the schema in the dialect's way: a schema abc becomes `abc`. on MySQL and "abc".
    // elsewhere. An empty schema gives no qualifier at all.
    const QString qualifier =
        dbSchema.isEmpty() ? QString() : (fDBType == MY_SQL ? '`' + dbSchema + "`." : '"' + dbSchema + "\".");
    const QString index = IndexName(folders, QStringLiteral("FRN"), fDBType);
    if (IndexExists(index, qualifier + folders))
        return;
    const auto schemaLock = IndexChangeLock();
    // Asked again under the lock, since another program may have created the index after the first
    // look.
    if (IndexExists(index, qualifier + folders))
        return;
    // Unlike in CreateIndexReported, an exception from this statement is not caught here and
    // reaches the caller.
    ExecuteStatement(CreateIndexQuery(fDBType == MS_SQL_SERVER ? pt_index_nonclustered : pt_index, index,
                                      qualifier + folders, QString(), QStringLiteral("FRN")),
                     false, false, false, 2);
}

void TServiceDataBase::DropChangeJournalIndizes()
{
    bool stop = false;
    // Uses this object's own prefix and schema, so it does not undo a CreateChangeJournalIndizes
    // call made for another prefix or schema.
    DropIndexReported(IndexName(FoldersTableName(fDataTablePreFix), QStringLiteral("FRN"), fDBType),
                      QualifiedDataTable(tt_folders), stop);
}

void TServiceDataBase::CreateStatisticsForTable(const QString& tableName, TDBTableType tableType)
{
    if (fDBType != MS_SQL_SERVER)
        return;
    TStatementLock lock(*this);
    const QString first = "Stat_" + tableName + "_1";
    // The first statistic stands for the pair: when it exists, the second is not checked.
    if (StatisticsExists(first))
        return;
    QString columns1, columns2;
    switch (tableType) {
    case tt_folders:
        columns1 = QStringLiteral("CURRENT_NAME, PARENT_ID, DELETION_TIME");
        columns2 = QStringLiteral("PARENT_ID, DELETION_TIME, FO_ID, CURRENT_NAME");
        break;
    case tt_files:
        columns1 = QStringLiteral("PARENT_ID, FI_ID");
        columns2 = QStringLiteral("DELETION_TIME, DETECTEDWHILESCAN");
        break;
    case tt_fileversion:
        columns1 = QStringLiteral("ATTRIBUTES, LASTWRITE_TIME");
        columns2 = QStringLiteral("FI_ID, ATTRIBUTES");
        break;
    default:
        // Other table types have no statistics, and nothing is created for them.
        return;
    }
    const QString table = DBSchemaPreFix() + tableName;
    CreateStatistic(first, table, columns1);
    CreateStatistic("Stat_" + tableName + "_2", table, columns2);
}
