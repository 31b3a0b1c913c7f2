// The writer's schema objects (tables from scripts, keys, sequences,
// triggers, moves) and index upkeep.
#include "ServiceDataBase.h"

#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DBUtils.h"
#include "FileErrors.h"
#include "GlobalOptionsHM.h"
#include "Format.h"
#include "SchemaChangeLock.h"
#include "SchemaSteps.h"

#include <QMutex>
#include <QThread>

namespace {

// Creates, drops, moves and renames the data tables with their keys, sequences, triggers and
// procedures, and keeps indexes in order. Table creation goes through a small adapter that lets
// the shared schema steps call back into TServiceDataBase, whose fDBType decides which objects a
// dialect gets. Statements end in ExecuteStatement, and lookups that read rows run on fThread.
// Index changes take IndexChangeLock first. Creation walks the tables with folders first, and
// drops and renames walk them backwards. Key, trigger and index failures are mostly logged, while
// failed table scripts reach the caller.
const TDBTableType DataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion};
const TDBTableType DataTablesReversed[] = {tt_fileversion, tt_folderversion, tt_files, tt_folders};

// "abc" becomes "abc_", while "abc_" and the empty prefix stay as they are. Applying it twice
// therefore changes nothing, and tables without a prefix get no leading underscore.
QString WithUnderscore(const QString& prefix)
{
    return prefix.isEmpty() || prefix.endsWith('_') ? prefix : prefix + '_';
}

// Prefers the driver's own text when the exception is an EDBError, and falls back to the general
// exception text for everything else.
QString Message(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

// The schema steps every program shares, run by the writer: a failed table
// script reaches the caller, the writer's own insert procedure step (which
// also serves Oracle) is kept.
class TWriterSchemaSteps : public TSchemaSteps {
public:
    TWriterSchemaSteps(TServiceDataBase& db, const QString& dbSchema) : fDB(db), fSchema(dbSchema) {}
    TDBType SchemaDialect() override { return fDB.CurrentDB(); }
    void RunSchemaStatement(const QString& sql) override
    {
        fDB.ExecuteStatement(sql, false, false, false, 2);
    }
    bool SchemaTableExists(const QString& table) override { return fDB.TableExists(table, fSchema); }
    bool SchemaProcedureExists(const QString& name) override { return fDB.ProcedureExists(name); }
    // For a schema named hr this gives `hr`. on MySQL and "hr". elsewhere, with the dot included,
    // so that a table name can follow directly. No schema gives no qualifier at all.
    QString SchemaQualifier() override
    {
        if (fSchema.isEmpty())
            return QString();
        return SchemaDialect() == MY_SQL ? '`' + fSchema + "`." : '"' + fSchema + "\".";
    }
    QString SchemaDatabaseName() override { return fSchema; }
    QString SchemaScriptFolder() override { return TServiceDataBase::DatabaseFolder(); }
    void SchemaStepFailed(const QString& message, const QString& sql, int eventType) override
    {
        TServiceDataBase::LogEvent(message + (sql.isEmpty() ? QString() : "\r\n" + sql), eventType);
    }
    bool ScriptFailureRaises() override { return true; }
    void CreateInsertProcedure(const QString& prefix) override
    {
        // The underscore is added here because the prefix is handed on as the final one. The
        // sequence and trigger steps below pass it raw, since their methods add the underscore
        // themselves.
        fDB.CreateInsertProcedure(tt_folders, WithUnderscore(prefix), fSchema);
    }
    void CreateSequence(TDBTableType table, const QString& prefix) override
    {
        fDB.CreateSequence(table, prefix);
    }
    void CreateAutoKeyTrigger(TDBTableType table, const QString& prefix) override
    {
        fDB.CreateAutoKeyTrigger(table, prefix);
    }

private:
    // Only a reference: the adapter must not outlive the database object. CreateTable uses it as a
    // temporary for one call.
    TServiceDataBase& fDB;
    QString fSchema;
};

} // namespace

// ---------------------------------------------------------------- scripts and objects

void TServiceDataBase::CreateFromScript(TDBScriptType script, TDBTableType table,
                                        const QString& databaseFolder, const QString& dataTablePrefix,
                                        const QString& dbSchema)
{
    // Nothing is caught here, so a script that cannot be loaded or run stops the caller instead of
    // leaving it to go on without the table.
    const QString text =
        LoadTableCreationScript(script, table, databaseFolder, dbSchema, dataTablePrefix, fDBType);
    ExecuteStatement(text, false, false, false, 2);
}

void TServiceDataBase::CreateAutoKeyTrigger(TDBTableType table, const QString& dataTablePrefix)
{
    // Only these two dialects get a separate trigger and sequence for the key; for the others the
    // call does nothing.
    if (fDBType != ORACLE && fDBType != FIREBIRD)
        return;
    const QString name = PrefixedTableName(table, WithUnderscore(dataTablePrefix));
    try {
        ExecuteStatement(CreateAutoKeyTriggerQuery(table, name, fDBType), false, false, false, 2);
    } catch (const EBaseDBException& e) {
        // A failed trigger is logged and not raised, so the creation of the remaining objects goes
        // on.
        LogDBError("Failed to create TRIGGER for table " + TableTypeToName(table) + ".\r\n" + e.Message(),
                   QString(), QString(), false, 1);
    }
}

void TServiceDataBase::CreateSequence(TDBTableType table, const QString& tablePrefix)
{
    if (fDBType != ORACLE && fDBType != FIREBIRD)
        return;
    const QString name = PrefixedTableName(table, WithUnderscore(tablePrefix));
    try {
        ExecuteStatement(CreateSequenceQuery(name, fDBType), false, false, false, 2);
    } catch (const EBaseDBException& e) {
        LogDBError("Failed to create SEQUENCE for table " + TableTypeToName(table) + ".\r\n" + e.Message(),
                   QString(), QString(), false, 1);
    }
}

void TServiceDataBase::CreateForeignKey(const QString& keyName, const QString& tableName,
                                        const QString& columnName, const QString& refTableName,
                                        bool updateCascade, bool deleteCascade, const QString& refColumnName)
{
    try {
        // The query builder takes deleteCascade before updateCascade, the reverse of this method's
        // own parameters. Both are bool, so a swap would compile without a word.
        ExecuteStatement(TDbUtils::GetCreateForeignKeyQuery(keyName, tableName, fDBType, deleteCascade,
                                                            updateCascade, refTableName, columnName,
                                                            refColumnName),
                         false, false, false, 2);
    } catch (const EBaseDBException& e) {
        LogEvent("Failed to create Foreign Key \"" + keyName + "\" :\r\n" + e.Message(), 2);
    }
}

// Unlike creating and dropping a key, a failure here is not caught: the caller learns that the key
// kept its former state.
void TServiceDataBase::EnableForeignKey(const QString& keyName, const QString& tableName, bool enable)
{
    ExecuteStatement(TDbUtils::GetEnableForeignKeyQuery(enable, keyName, fDBType, tableName), false, false,
                     false, 2);
}

void TServiceDataBase::DropForeignKey(const QString& keyName, const QString& tableName)
{
    try {
        // The schema is put in front here, so the table name must come without one.
        // CreateForeignKey, in contrast, uses the name as it is given.
        ExecuteStatement(TDbUtils::GetDropForeignKeyQuery(keyName, DBSchemaPreFix() + tableName, fDBType),
                         false, false, false, 2);
    } catch (const EBaseDBException& e) {
        LogEvent("Failed to drop Foreign Key \"" + keyName + "\" :\r\n" + e.Message(), 2);
    }
}

bool TServiceDataBase::DropDataTables(const QString& dataTablePrefix, const QString&, bool checkExists,
                                      bool logError)
{
    bool ok = true;
    // Oracle and Firebird tables have a sequence beside them that must go too; false makes
    // DropDataTable take care of it.
    const bool dropOnlyTable = !(fDBType == ORACLE || fDBType == FIREBIRD);
    // The drop stands to the left of "&& ok" on purpose: turned round, the first failure would
    // short-circuit the rest and the remaining tables would not be tried.
    for (TDBTableType t : DataTablesReversed)
        ok = DropDataTable(t, dataTablePrefix, dropOnlyTable, checkExists, logError) && ok;
    if (dropOnlyTable) {
        // The folder insert procedure belongs to the tables: left behind, it
        // would stop the tables of the prefix from being made again.
        try {
            DropInsertProcedure(tt_folders, dataTablePrefix);
        } catch (const EBaseDBException& e) {
            if (logError)
                LogEvent("Error while trying to delete the insert procedure of \"" + dataTablePrefix +
                             "\": " + e.Message(),
                         2);
            ok = false;
        }
    }
    return ok;
}

bool TServiceDataBase::DropDataTable(TDBTableType table, const QString& prefix, bool dropOnlyTable,
                                     bool checkExists, bool logError)
{
    // The prefix is used as it comes, with no underscore added, and may already carry the schema,
    // as MoveDataTables passes it.
    const QString name = PrefixedTableName(table, prefix);
    // A table that is not there counts as dropped. Without checkExists the DROP itself fails on a
    // missing table and the result is false.
    if (checkExists && !TableExists(name))
        return true;
    try {
        if (!dropOnlyTable && (table == tt_folderversion || table == tt_fileversion)) {
            // Firebird keeps a table while a procedure uses it: the folder
            // insert procedure (which writes the folder versions) goes first.
            DropInsertProcedure(VersionTableTypeOf(table), prefix);
        }
        ExecuteStatement("DROP TABLE " + name, false, false, false, 2);
        // Reached only when DROP TABLE went through, so a table that could not be dropped keeps
        // its sequence and can still hand out keys.
        if (!dropOnlyTable)
            DropSequence(table, prefix);
        return true;
    } catch (const EBaseDBException& e) {
        if (logError)
            LogEvent("Error while trying to delete table \"" + name + "\": " + e.Message(), 2);
        return false;
    }
}

void TServiceDataBase::DropInsertProcedure(TDBTableType table, const QString& prefix)
{
    if (fDBType == MS_ACCESS || fDBType == IBM_DB2)
        return;
    if (table != tt_folders && table != tt_files)
        return;
    // Only the folders table has an insert procedure; the name carries no qualifier.
    QString bare = prefix;
    // "hr.abc_" is cut to "abc_": the procedure's name is built from the bare prefix, and the
    // schema is put back in front only for the DROP below.
    const int dot = bare.lastIndexOf('.');
    if (dot >= 0)
        bare = bare.mid(dot + 1);
    const QString name = InsertProcedureName(FoldersTableName(bare), fDBType);
    // A missing procedure is no error, so the method can be called again after an earlier drop.
    if (!ProcedureExists(name))
        return;
    QString schema;
    if (!fDBSchema.isEmpty()) {
        const QChar q = fDBType == MY_SQL ? QChar('`') : QChar('"');
        // A schema name already quoted is taken over unchanged, otherwise hr becomes "hr" or, on
        // MySQL, `hr`. The dot is added only if it is not there yet.
        schema = fDBSchema.startsWith(q) ? fDBSchema : q + fDBSchema + q;
        if (!schema.endsWith('.'))
            schema += '.';
    }
    ExecuteStatement("DROP PROCEDURE " + schema + name, false, false, false, 2);
}

bool TServiceDataBase::TriggerExist(TDBTableType table, const QString& prefix)
{
    // Every dialect but Oracle answers false, which also turns DropAutoKeyTrigger into a no-op
    // there, Firebird included.
    if (fDBType != ORACLE)
        return false;
    return fThread->Invoke([&] {
        // Both sides are put in upper case, so the case in which the trigger was created does not
        // matter. SequenceExist compares the name exactly as SequenceName returns it.
        return SingleRowQuery("SELECT 1 FROM ALL_TRIGGERS WHERE UPPER(Trigger_name) = '" +
                                  AutoKeyTriggerName(PrefixedTableName(table, prefix), fDBType).toUpper() +
                                  "'",
                              false);
    });
}

void TServiceDataBase::DropAutoKeyTrigger(TDBTableType table, const QString& prefix)
{
    if (!TriggerExist(table, prefix))
        return;
    ExecuteStatement(DropAutoKeyTriggerQuery(PrefixedTableName(table, prefix), fDBType), false, false, false,
                     2);
}

bool TServiceDataBase::SequenceExist(TDBTableType table, const QString& prefix)
{
    if (fDBType != ORACLE)
        return false;
    return fThread->Invoke([&] {
        return SingleRowQuery("select 1 from ALL_SEQUENCES where Sequence_name = '" +
                                  SequenceName(PrefixedTableName(table, prefix), fDBType) + "'",
                              false);
    });
}

void TServiceDataBase::DropSequence(TDBTableType table, const QString& prefix)
{
    // Oracle asks first and leaves when the sequence is missing. Firebird drops without asking,
    // because SequenceExist answers false for it, so a missing sequence raises an error there. All
    // other dialects leave here.
    if (fDBType == ORACLE ? !SequenceExist(table, prefix) : fDBType != FIREBIRD)
        return;
    ExecuteStatement(DropSequenceQuery(PrefixedTableName(table, prefix), fDBType), false, false, false, 2);
}

bool TServiceDataBase::RowsExistsInTable(const QString& tableName)
{
    return fThread->Invoke([&] {
        try {
            return SingleRowQuery("SELECT 1 FROM " + tableName, false);
        } catch (const EOleException&) {
            // A query that fails counts as "no rows". False therefore does not tell an empty table
            // from one that is missing or cannot be read.
            return false;
        }
    });
}

void TServiceDataBase::MoveTableContent(TDBTableType table, const QString& fromPrefix,
                                        const QString& toPrefix)
{
    const QString target = PrefixedTableName(table, toPrefix);
    const QString source = PrefixedTableName(table, fromPrefix);
    // The same list serves the INSERT and the SELECT, so values stay in their columns even if the
    // two tables order them differently. SQL Server also demands a column list while
    // IDENTITY_INSERT is on.
    const QString columns = TableColumnList(table, false);
    // No transaction statements in the batch: the caller holds one around
    // all tables, so a failed copy commits nothing.
    ExecuteStatement("SET IDENTITY_INSERT " + target + " ON;" + " INSERT INTO " + target + " (" + columns +
                         ") " + " SELECT " + columns + " FROM " + source + ";" + " SET IDENTITY_INSERT " +
                         target + " OFF;",
                     false, false, false, 2);
}

void TServiceDataBase::MoveAllContent(const QString& fromPrefix, const QString& toPrefix)
{
    if (fDBType != MS_SQL_SERVER)
        return;
    // Folders are filled before files and both before the versions, so rows that refer to another
    // table find their targets.
    for (TDBTableType t : DataTables)
        MoveTableContent(t, fromPrefix, toPrefix);
}

void TServiceDataBase::RenameDataTables(const QString& fromPrefix, const QString& toPrefix)
{
    for (TDBTableType t : DataTablesReversed)
        ExecuteParamStatement(QStringLiteral("EXEC sp_rename ?, ?"),
                              {PrefixedTableName(t, fromPrefix), PrefixedTableName(t, toPrefix)}, false,
                              false, false, 2);
}

bool TServiceDataBase::CreateTable(TDBTableType table, const QString& dataTablePrefix,
                                   const QString& dbSchema)
{
    return TWriterSchemaSteps(*this, dbSchema).CreateTable(table, dataTablePrefix);
}

bool TServiceDataBase::CreateTableStructure(const QString& dataTablePrefix, const QString& dbSchema)
{
    const QString qualifier =
        dbSchema.isEmpty() ? QString() : (fDBType == MY_SQL ? '`' + dbSchema + "`." : '"' + dbSchema + "\".");
    // Becomes true as soon as one table was made and stays so; the result does not say that all
    // four are new.
    bool created = false;
    QStringList earlier;
    for (TDBTableType t : DataTables) {
        const bool made = CreateTable(t, dataTablePrefix, dbSchema);
        created = made || created;
        // Tables that CreateTable did not make are taken as existing ones and collected for the
        // collation step after the loop.
        if (!made)
            earlier << qualifier + PrefixedTableName(t, WithUnderscore(dataTablePrefix));
        // At this point created covers folders as well as files: if folders was made and files was
        // already there, the checksum columns are still looked after.
        if (t == tt_files && created)
            AddMD5CheckSumColumns(qualifier + FilesTableName(dataTablePrefix));
        // A folders table from an earlier version gains the column of long
        // paths before anything is written to it.
        if (t == tt_folders && !made)
            AddLongFullPathColumn(qualifier + FoldersTableName(dataTablePrefix));
    }
    // MySQL tables of an earlier version compare their texts as the server's
    // default does: they take the binary collation.
    if (fDBType == MY_SQL)
        UseBinaryCollation(earlier);
    return created;
}

void TServiceDataBase::MoveDataTables(const QString& fromPrefix, const QString& toPrefix)
{
    if (fDBType != MS_SQL_SERVER) {
        // Only SQL Server copies table contents; elsewhere nothing moves and
        // nothing is dropped.
        return;
    }
    // Begin, copy and commit run in one Invoke, so the whole transaction stays on the connection's
    // thread.
    fThread->Invoke([&] {
        // Dropping and copying need the schema in the prefix. CreateTableStructure gets the bare
        // prefix, because it builds its own qualifier from fDBSchema.
        const QString schema = DBSchemaPreFix();
        // Drop, re-create and fill the target in one transaction (SQL Server
        // undoes table changes with it): a failure leaves the old tables.
        BeginTrans(false);
        try {
            // Whatever the target tables held is lost. The two prefixes must differ: with equal
            // ones this line would drop the source before it is copied.
            DropDataTables(schema + toPrefix, fDBSchema, true, false);
            CreateTableStructure(toPrefix, fDBSchema);
            MoveAllContent(schema + fromPrefix, schema + toPrefix);
        } catch (...) {
            RollbackTrans();
            throw;
        }
        // A commit that did not go through must stop here, or the drop below would remove the only
        // copy of the rows.
        if (!CommitTrans(false))
            throw EBaseDBException(
                "The tables of \"" + fromPrefix + "\" were not moved: the connection was lost.", -1);
        // The source goes only after the commit, so a complete set of tables exists at every
        // moment of the move.
        DropDataTables(schema + fromPrefix, fDBSchema, true, false);
    });
}

// ---------------------------------------------------------------- indexes and upkeep

namespace {
QMutex gFragmentationLock;
// A negative value means that nothing was set and the global options decide. Guarded by
// gFragmentationLock.
int gMinIndexFragmentationValue = -1;
} // namespace

int TServiceDataBase::MinIndexFragmentation()
{
    {
        QMutexLocker lock(&gFragmentationLock);
        if (gMinIndexFragmentationValue >= 0)
            return gMinIndexFragmentationValue;
    }
    // The lock is already released here, so the options are not asked while holding it. Without an
    // options object the threshold is 20 percent.
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    return options ? options->MinIndexFragmentation() : 20;
}

void TServiceDataBase::SetMinIndexFragmentation(int percent)
{
    QMutexLocker lock(&gFragmentationLock);
    // Takes precedence over the options from now on. A negative number gives the choice back to
    // them, and 100 or more switches the rebuilding off.
    gMinIndexFragmentationValue = percent;
}

void TServiceDataBase::CreateIndex(const QString& indexName, const QString& tableName,
                                   const QString& columnNames, bool isClustered, bool checkIfExists,
                                   const QString& includeColumnNames)
{
    if (fDBType == MS_ACCESS && !AccessIndexCreationSupported())
        return;
    // A first look without the lock, so that the usual case of an existing index does not wait for
    // other index changes.
    if (checkIfExists && IndexExists(indexName, tableName))
        return;
    const auto schemaLock = IndexChangeLock();
    // Asked again under the lock: another thread may have created the index between the first look
    // and the moment the lock was obtained.
    if (checkIfExists && IndexExists(indexName, tableName))
        return;
    TDBPerformanceObjectType kind = pt_index;
    // Only SQL Server tells clustered from nonclustered here; for other dialects isClustered has
    // no effect.
    if (fDBType == MS_SQL_SERVER)
        kind = isClustered ? pt_index_clustered : pt_index_nonclustered;
    CreatePerformanceObject(kind, indexName, tableName, columnNames, includeColumnNames);
}

void TServiceDataBase::CreatePerformanceObject(TDBPerformanceObjectType kind, const QString& objectName,
                                               const QString& tableName, const QString& columnsNames,
                                               const QString& includeColumnNames)
{
    // CreateIndexQuery takes the included columns before the key columns, the other way round from
    // this method. Both are strings, so a mix-up would only show in the finished index.
    const QString sql = CreateIndexQuery(kind, objectName, tableName, includeColumnNames, columnsNames);
    try {
        ExecuteStatement(sql, false, false, false, 2);
    } catch (const EOleException& e) {
        // The failure is not raised on any dialect, and on Access it is not even logged. Callers
        // that depend on the index have to ask IndexExists.
        if (fDBType != MS_ACCESS)
            LogDBError("Error while creating database performance object:\r\n" + Message(e), sql, QString(),
                       false, 2);
    }
}

void TServiceDataBase::CreateStatistic(const QString& statName, const QString& tableName,
                                       const QString& columnName)
{
    CreatePerformanceObject(pt_statistic, statName, tableName, columnName, QString());
}

// True only when the DROP statement ran. False covers both an index that was not there and a drop
// that failed, of which only the second is logged.
bool TServiceDataBase::DropIndex(const QString& indexName, const QString& tableName, bool checkIfExists)
{
    if (checkIfExists && !IndexExists(indexName, tableName))
        return false;
    const auto schemaLock = IndexChangeLock();
    const QString sql = TDbUtils::GetDropIndexQuery(indexName, tableName, fDBType);
    try {
        ExecuteStatement(sql, false, false, false, 2);
        return true;
    } catch (const EOleException& e) {
        LogDBError("Error while dropping index \"" + indexName + "\":\r\n" + Message(e), sql, QString(),
                   false, 2);
        return false;
    }
}

void TServiceDataBase::RebuildIndex(const QString& indexName, const QString& tableName)
{
    if (fDBType == MS_ACCESS || fDBType == MY_SQL)
        return;
    const QString sql = TDbUtils::GetRebuildIndexQuery(indexName, tableName, fDBType);
    // An empty text means that there is no rebuild statement for this dialect.
    if (sql.isEmpty())
        return;
    // RebuildFragmentedIndexes already holds this lock when it calls, so the lock must allow the
    // same thread to take it twice.
    const auto schemaLock = IndexChangeLock();
    try {
        if (fDBType == FIREBIRD) {
            // Two statements; the driver runs one at a time.
            for (const QString& part : sql.split(';', Qt::SkipEmptyParts))
                if (!part.trimmed().isEmpty())
                    ExecuteStatement(part.trimmed(), false, false, false, 0);
        } else {
            ExecuteStatement(sql, false, false, false, 0);
        }
    } catch (const EOleException&) {
    }
}

void TServiceDataBase::UpdateStatistics(const QString& tableName)
{
    if (fDBType != MS_SQL_SERVER)
        return;
    try {
        // Statistics only help the query planner, so a failure is passed over in silence.
        ExecuteStatement("UPDATE STATISTICS " + tableName, false, false, false, 0);
    } catch (const EOleException&) {
    }
}

QString TServiceDataBase::FragmentationQuery(TDBType dialect, int threshold, const QString& dataTablePrefix)
{
    if (dialect != MS_SQL_SERVER)
        return QString();
    // With threshold 20 and prefix "abc_" this asks for indexes above, not at, 20 percent in
    // tables like 'abc_%'. Quotes in the prefix are doubled to keep the literal closed, and an
    // empty prefix leaves just '%', which matches every table.
    return Format(
        "SELECT ind.NAME, OBJECT_NAME(ind.OBJECT_ID), indstats.avg_fragmentation_in_percent FROM "
        "sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, NULL, NULL) indstats INNER JOIN sys.indexes "
        "ind ON ind.OBJECT_ID = indstats.OBJECT_ID and ind.index_id = indstats.index_id "
        "WHERE (indstats.avg_fragmentation_in_percent > %d) and (OBJECT_NAME(ind.OBJECT_ID) like '%s')",
        {threshold, QString(dataTablePrefix).replace('\'', "''") + "%"});
}

void TServiceDataBase::RebuildFragmentedIndexes()
{
    const int threshold = MinIndexFragmentation();
    // Fragmentation is a percentage and the query asks for more than the threshold, so from 100 on
    // nothing could match.
    if (threshold >= 100)
        return;
    const QString sql = FragmentationQuery(fDBType, threshold, fDataTablePreFix);
    if (sql.isEmpty())
        return;
    QStringList tables;
    // All rows are gathered before the first rebuild, as the rebuild statements would otherwise
    // run while the record set is still being read.
    QList<QPair<QString, QString>> indexes;
    try {
        fThread->Invoke([&] {
            OpenQuery(false, sql, true, false, 0);
            while (!RecordSetEmpty()) {
                // SQL Server also lists tables without a clustered index as heaps, whose index
                // name is null; there is nothing to rebuild by name.
                if (!fRecordSet->IsNull(0))
                    indexes.append({fRecordSet->Field(0).toString(), fRecordSet->Field(1).toString()});
                fRecordSet->MoveNext();
            }
        });
    } catch (const EOleException&) {
        // If the fragmentation cannot be read, for instance for lack of rights, the upkeep is
        // skipped and the scan that called it goes on.
        return;
    }
    // Taken once around all rebuilds and the statistics, so no other index change comes in
    // between. With nothing to rebuild the lock is not touched.
    const auto schemaLock = indexes.isEmpty() ? nullptr : IndexChangeLock();
    for (const auto& i : indexes) {
        RebuildIndex(i.first, i.second);
        tables << i.second;
    }
    for (const QString& t : tables)
        UpdateStatistics(t);
}

void TServiceDataBase::AlterDatabaseSizeGrowth(int newGrowthInKB)
{
    // The configured name wins; the one in the connection string is only the fallback. If both are
    // empty, there is no database to alter and the method leaves.
    const QString name =
        fDataBaseName.isEmpty() ? GetConnectionStringDatabase(fConnectionString) : fDataBaseName;
    if (name.isEmpty())
        return;
    // The primary data file's logical name is the database's name.
    const QString sql = "ALTER DATABASE " + TDbUtils::BracketedName(name) +
                        " MODIFY FILE( NAME = N" + TDbUtils::QuoteSqlText(name) +
                        " , FILEGROWTH = " + QString::number(newGrowthInKB) + "KB )";
    // MODIFY FILE is SQL Server syntax and the dialect is not tested here. A failure, such as a
    // data file with another logical name, is logged and the growth setting stays as it was.
    try {
        ExecuteStatement(sql, false, false, false, 2);
    } catch (const Exception& e) {
        LogDBError("Error while creating database performance object:\r\n" + Message(e), sql, QString(),
                   false, 2);
    }
}
