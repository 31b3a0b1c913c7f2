// Creation and upgrade of the scan database's tables, columns and indices.
#include "GUIDataBase.h"

#include "DBExceptions.h"
#include "DBUtils.h"
#include "Dialog.h"
#include "Format.h"
#include "KOVDBConnection.h"
#include "GlobalOptionsHM.h"
#include "SchemaChangeLock.h"
#include "SchemaSQL.h"

#include <QLocale>
#include <QMutex>

namespace {

// Guards the script folder, which is shared by all gateways and may be set and read from different
// threads.
QMutex gScriptFolderLock;
QString gScriptFolder;

QString SchemaDriverMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

void TGUIDataBase::SetScriptFolder(const QString& folder)
{
    QMutexLocker lock(&gScriptFolderLock);
    gScriptFolder = folder;
}

// A folder given to SetScriptFolder wins, then the database path of the options; without an
// options object the result is empty.
QString TGUIDataBase::ScriptFolder()
{
    {
        // The inner block releases the lock before the options object is asked.
        QMutexLocker lock(&gScriptFolderLock);
        if (!gScriptFolder.isEmpty())
            return gScriptFolder;
    }
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    return options ? options->DatabasePath() : QString();
}

// Joins the system's currency symbol and "/year", for example "$/year" under a US locale. An
// upgrade writes it to roots whose COST_UNIT column has just been added.
QString TGUIDataBase::DefaultCostUnit()
{
    return QLocale::system().currencySymbol() + "/" + QStringLiteral("year");
}

void TGUIDataBase::RunSchemaStatement(const QString& sql)
{
    ExecuteQuery(sql, {}, false, false, 2);
}

// Event type 1 goes to ReportDatabaseError; any other type is just logged, together with the
// command time-out in force.
void TGUIDataBase::SchemaStepFailed(const QString& message, const QString& sql, int eventType)
{
    if (eventType == 1)
        ReportDatabaseError(message, sql, false);
    else
        LogDatabaseError(message, sql, eventType, fCommandTimeout);
}

// The class name in the call is needed: without it the method would call itself.
bool TGUIDataBase::CreateTable(TDBTableType tableType, const QString& tablePrefix)
{
    return TSchemaSteps::CreateTable(tableType, tablePrefix);
}

// ROOTS exists once for all roots and therefore has no table prefix; the same holds for the
// post-scan actions.
bool TGUIDataBase::CreateRootsTable()
{
    return CreateTable(tt_roots, QString());
}

bool TGUIDataBase::CreateLogEventTable()
{
    return CreateEventLogTable();
}

bool TGUIDataBase::CreatePostScanActionsTable()
{
    return CreateTable(tt_postscanactions, QString());
}

// With dropExisting the tables under this prefix, and all scan data in them, are lost before the
// new ones are made.
bool TGUIDataBase::CreateTableStructure(const QString& tablePrefix, bool dropExisting)
{
    if (dropExisting)
        TSchemaSteps::DropDataTables(tablePrefix, true, false);
    return CreateDataTables(tablePrefix);
}

bool TGUIDataBase::DropDataTables(const QString& tablePrefix, bool checkExists, bool tablesAreViews)
{
    return TSchemaSteps::DropDataTables(tablePrefix, checkExists, tablesAreViews);
}

// Makes an index if it can and returns nothing: callers cannot rely on the index being there
// afterwards, whether another program held the lock or the statement failed.
void TGUIDataBase::CreateIndex(const QString& indexName, const QString& tableName, const QString& columnNames,
                               bool isClustered, bool checkIfExists, const QString& includeColumnNames)
{
    const TDBType d = GetCurrentDB();
    // No Access engine here to make an index with.
    if (d == MS_ACCESS)
        return;
    // Spares the wait for the schema lock in the usual case that the index is already there.
    if (checkIfExists && IndexExists(indexName, tableName))
        return;
    // Another window, or a service, may make the same index at this moment:
    // one program at a time changes the schema, and the next one finds the
    // index made. Two embedded Firebird processes making one index side by
    // side would wait on each other for ever. When another program keeps the
    // lock past the statement time-out, the index is left for a later
    // opening and the data is read without it.
    const TSchemaChangeLock lock(fConnectionString, Roots(), fCommandTimeout > 0 ? fCommandTimeout : 30);
    if (lock.Busy()) {
        LogDatabaseError(Format("The index \"%s\" is not made now: another program changes the tables.",
                                {indexName}) +
                             "\r\n" + lock.WhyNot(),
                         QString(), 2, fCommandTimeout);
        return;
    }
    // Asked again now that the lock is held, and whatever checkIfExists says: another program may
    // have made the index while this one waited.
    if (IndexExists(indexName, tableName))
        return;
    // isClustered matters on SQL Server only; the other engines get a plain index.
    TDBPerformanceObjectType kind = pt_index;
    if (d == MS_SQL_SERVER)
        kind = isClustered ? pt_index_clustered : pt_index_nonclustered;
    // A failed statement is passed over, because a missing index costs speed and not correct
    // results.
    try {
        ExecuteQuery(CreateIndexQuery(kind, indexName, tableName, includeColumnNames, columnNames), {}, false,
                     false, 1);
    } catch (const EOleException&) {
    }
}

// An error, for example because the index is not there, is ignored, so the call can be repeated
// freely.
void TGUIDataBase::DropIndex(const QString& indexName, const QString& tableName)
{
    try {
        ExecuteQuery(TDbUtils::GetDropIndexQuery(indexName, tableName, GetCurrentDB()), {}, false, false, 2);
    } catch (const EOleException&) {
    }
}

bool TGUIDataBase::AddColumnToTable(const QString& table, const QString& column, const QString& defaultValue,
                                    TAcceptNullType acceptNull, int length, TDBColumnType columnType)
{
    // Names cannot be bound as parameters and go into the statement text, so they are checked
    // first. A qualified table name may hold a dot; a column name with one is refused, as it would
    // name a table as well.
    if (!TDbUtils::IsValidQualifiedName(table) || !TDbUtils::IsValidQualifiedName(column) ||
        column.contains('.'))
        throw EInvalidArgumentValue("column", table + "." + column, "not a valid SQL name");
    return ExecuteQuery(GetAlterColumnQuery(GetCurrentDB(), TAlterColumnOperation::acAdd, table, column,
                                            defaultValue, acceptNull, length, columnType),
                        {}, false, true, 2);
}

void TGUIDataBase::RenewFoldersInsertProcedure(const QString& tablePrefix)
{
    TSchemaSteps::DropInsertProcedure(tablePrefix);
    TSchemaSteps::CreateInsertProcedure(tablePrefix);
}

bool TGUIDataBase::DropColumnFromTable(const QString& table, const QString& column)
{
    if (!TDbUtils::IsValidQualifiedName(table) || !TDbUtils::IsValidQualifiedName(column) ||
        column.contains('.'))
        throw EInvalidArgumentValue("column", table + "." + column, "not a valid SQL name");
    // Dropping needs no default, length or type: the last arguments just fill the places.
    return ExecuteQuery(GetAlterColumnQuery(GetCurrentDB(), TAlterColumnOperation::acDrop, table, column,
                                            QString(), an_DontChange, 0, ct_None),
                        {}, false, true, 2);
}

// Renames by adding the new column, copying the values and dropping the old column. The drop comes
// last, so a failure while adding or copying leaves the old column with its data. After a failed
// copy the new column remains in the table.
bool TGUIDataBase::RenameColumnInTable(const QString& table, const QString& column, const QString& newColumn,
                                       TDBColumnType columnType, int length, TAcceptNullType acceptNull,
                                       const QString& defaultValue)
{
    if (!AddColumnToTable(table, newColumn, defaultValue, acceptNull, length, columnType))
        return false;
    try {
        ExecuteQuery(Format("UPDATE %s SET %s = %s", {table, newColumn, column}), {}, false, false, 2);
    } catch (const std::exception&) {
        return false;
    }
    return DropColumnFromTable(table, column);
}

// Changes type, length, null rule or default. Most engines do it in one ALTER statement; three of
// them rebuild the column when the null rule changes.
bool TGUIDataBase::AlterColumnInTable(const QString& table, const QString& column, TDBColumnType columnType,
                                      int length, TAcceptNullType acceptNull, const QString& defaultValue)
{
    const TDBType d = GetCurrentDB();
    // On Access, Db2 and Oracle a changed null rule moves the data to a temporary column and back:
    // a column SIZE becomes SIZET and then SIZE again, now with the new definition. an_DontChange
    // keeps even these engines on the single statement below.
    if ((d == MS_ACCESS || d == IBM_DB2 || d == ORACLE) && acceptNull != an_DontChange) {
        const QString temporary = column + "T";
        if (ColumnExistsInTable(table, temporary))
            DropColumnFromTable(table, temporary);
        // The way back is started only if the first move succeeded.
        return RenameColumnInTable(table, column, temporary, columnType, length, acceptNull, defaultValue) &&
               RenameColumnInTable(table, temporary, column, columnType, length, acceptNull, defaultValue);
    }
    if (!TDbUtils::IsValidQualifiedName(table) || !TDbUtils::IsValidQualifiedName(column) ||
        column.contains('.'))
        throw EInvalidArgumentValue("column", table + "." + column, "not a valid SQL name");
    return ExecuteQuery(GetAlterColumnQuery(d, TAlterColumnOperation::acAlter, table, column, defaultValue,
                                            acceptNull, length, columnType),
                        {}, false, true, 2);
}

// Each column is looked up before it is dropped, so the method can run on tables of any age and be
// repeated.
void TGUIDataBase::DropNoMoreNeededStuctsFromOlderVersions(const QString& tablePrefix)
{
    // Pairs of table type and column name. A column that falls out of use later needs just another
    // pair here.
    const struct {
        TDBTableType table;
        const char* column;
    } olds[] = {{tt_files, "C_WASTED_SPACE"},     {tt_folders, "C_WASTED_SPACE"},
                {tt_fileversion, "WASTED_SPACE"}, {tt_fileversion, "FILETYP"},
                {tt_fileversion, "LATEST"},       {tt_fileversion, "NAME"},
                {tt_fileversion, "RENAME_TIME"},  {tt_folderversion, "RENAME_TIME"}};
    for (const auto& o : olds) {
        const QString table = Table(o.table, tablePrefix);
        if (ColumnExistsInTable(table, o.column))
            DropColumnFromTable(table, o.column);
    }
}

// Makes ROOTS, or adds the missing columns to one that is already there. The result is true when
// the table is new or the upgrade loop was passed, and false when ROOTS could not be made and does
// not exist.
bool TGUIDataBase::CreateDatebaseStructure()
{
    const TDBType d = GetCurrentDB();
    // Asked on SQL Server only, and only while the recovery mode is not yet simple. Any answer but
    // yes leaves the mode alone, and the method goes on either way.
    if (d == MS_SQL_SERVER && !RecoveryModelIsSimpleMode()) {
        const TKovDialogResult answer = TDialog::ShowDoNotAskAgainDialog(
            "Within a scan Harrowmere performs a lot of updates on the database. When using the \"Full\" "
            "recovery "
            "mode the transaction log file of your database will grow very fast. This will slow down your "
            "scans "
            "and may lead to issues in case the transaction log reaches its size limitation.\r\n\r\nDo you "
            "want "
            "to change the recovery mode to \"Simple\"?",
            "We strongly recommend using the \"Simple\" recovery mode for this database.", diInformation,
            {dbYes, dbNo}, drYes, QStringLiteral("{577D49F6-697E-4971-94A5-8125073D6551}"));
        if (answer == drYes)
            SetRecoveryModelToSimpleMode(QString());
    }
    // Lifted for the rest of the method, since adding and filling columns in a large database may
    // take long.
    const TNoCommandTimeout noTimeout(*this);

    try {
        // A table made just now has the current columns, so no upgrade follows.
        if (CreateRootsTable())
            return true;
    } catch (const EOleException&) {
        return false;
    }
    const QString roots = Roots();
    // CreateRootsTable returned false without an exception, which leaves open whether the table
    // was there before. Only an existing table can be upgraded.
    if (!TableExists(RootsTableName()))
        return false;
    // This column serves as the mark of an upgraded table: when it is there, the loop is skipped
    // altogether. A column added to RootsUpgradeColumns later therefore does not reach such tables
    // unless this test changes too. An upgrade that stopped before adding it is taken up again at
    // the next call.
    if (ColumnExistsInTable(roots, QStringLiteral("DIR_TREE_SIM")))
        return true;
    for (const TRootsUpgradeColumn& c : RootsUpgradeColumns()) {
        const QString name = QString::fromLatin1(c.Name);
        if (ColumnExistsInTable(roots, name))
            continue;
        // An empty default or the text NULL means that the existing rows are left null. Otherwise
        // a default of 0 gives "SET name=0 WHERE name IS NULL", and a text default is turned into
        // a quoted literal first.
        const QString defaultValue = QString::fromLatin1(c.Default);
        // A column that cannot be added is passed over, and the remaining ones still get their
        // turn.
        if (!AddColumnToTable(roots, name, defaultValue, an_DontChange, c.Size, c.Type))
            continue;
        // Not every engine gives the rows already there a new column's
        // default: they get it here.
        if (!defaultValue.isEmpty() && defaultValue != "NULL")
            ExecuteQuery("UPDATE " + roots + " SET " + name + "=" +
                             (c.Type == ct_UnicodeString
                                  ? TDbUtils::SqlTextLiteral(defaultValue, GetCurrentDB())
                                  : defaultValue) +
                             " WHERE " + name + " IS NULL",
                         {}, false, true, 2);
        // These four get their first value in every row, not just where the column is null. This
        // happens only in the run that added the column, as existing columns are skipped above, so
        // costs a user has entered since then are not overwritten.
        if (name == "FULL_PATH_SET")
            UpdateAllRootsFullPathSet(false);
        else if (name == "FLAGS")
            UpdateAllColumnEntries(roots, name, 1);
        else if (name == "COST_VALUE")
            UpdateAllRootsCostValue(1.0);
        else if (name == "COST_UNIT")
            UpdateAllRootsCostUnit(DefaultCostUnit());
    }
    return true;
}

// Gives the schema that holds the table, on SQL Server and Oracle. Other engines, and a query
// without a result, give an empty text.
QString TGUIDataBase::GetTableOwner(const QString& table)
{
    const TDBType d = GetCurrentDB();
    if (d != MS_SQL_SERVER && d != ORACLE)
        return QString();
    std::lock_guard lock(fLock);
    const QString sql = TableSchemaQuery(d, table);
    if (sql.isEmpty() || !ExecuteQuery(sql) || RecordSetEmptyOrNull())
        return QString();
    const QString owner = GetStrReturnValue(0);
    CloseRecordSet();
    return owner;
}

namespace {

// A database name that goes into an ALTER DATABASE statement's text: only a
// plain name (shown as an error otherwise); empty when it is none.
QString AlterableDatabaseName(const QString& name)
{
    if (!TDbUtils::IsValidDatabaseName(name, MS_SQL_SERVER)) {
        TDialog::ShowError("Not a valid database name: \"" + name + "\"");
        return QString();
    }
    // Quoting is taken off because the callers put their own brackets around the name.
    return TDbUtils::UnquotedDatabaseName(name, MS_SQL_SERVER);
}

} // namespace

// Common path for ALTER DATABASE on SQL Server: picks the database, checks its name, has the
// callback build the text and runs it. Other engines and refused names give false before the
// callback is called.
bool TGUIDataBase::RunAlterDatabase(const QString& database,
                                    const std::function<QString(const QString&)>& statement)
{
    if (GetCurrentDB() != MS_SQL_SERVER)
        return false;
    // An empty name means the database this gateway is connected to.
    const QString name = AlterableDatabaseName(database.isEmpty() ? GetConnectedDBName() : database);
    if (name.isEmpty())
        return false;
    // An EOleException is shown to the user and turned into false, so callers need no handler for
    // it.
    try {
        return ExecuteQuery(statement(name), {}, false, false, 2);
    } catch (const EOleException& e) {
        TDialog::ShowError(SchemaDriverMessage(e));
        return false;
    }
}

bool TGUIDataBase::SetRecoveryModelToSimpleMode(const QString& database)
{
    return RunAlterDatabase(
        database, [](const QString& name) { return "ALTER DATABASE [" + name + "] SET RECOVERY SIMPLE"; });
}

bool TGUIDataBase::SetLogFileLimit(const QString& database, int fileLimitInKB)
{
    // The log file is addressed by its logical name, taken to be the database name with "_log":
    // database Scans and a limit of 2048 give NAME = N'Scans_log', MAXSIZE = 2048KB. The captured
    // reference is fine because the callback runs before RunAlterDatabase returns.
    return RunAlterDatabase(database, [&](const QString& name) {
        return "ALTER DATABASE [" + name + "] MODIFY FILE ( NAME = N" +
               TDbUtils::QuoteSqlText(name + "_log") + ", MAXSIZE = " + QString::number(fileLimitInKB) +
               "KB )";
    });
}

// The order matters: the database user refers to the login, and the role takes the user as its
// member. The last statement passes the name as a text, so there quotes are escaped and brackets
// are not doubled.
QStringList TGUIDataBase::UserPermissionStatements(const QString& userWithDomain)
{
    // An identifier in brackets ends at "]": one in the name is doubled.
    QString bracketed = userWithDomain;
    // A name such as DOM\a]b becomes [DOM\a]]b] in the statement.
    bracketed.replace("]", "]]");
    return {
        "CREATE LOGIN [" + bracketed + "] FROM WINDOWS",
        "CREATE USER [" + bracketed + "] FOR LOGIN [" + bracketed + "]",
        "EXEC sp_addrolemember N'db_owner', N" + TDbUtils::QuoteSqlText(userWithDomain),
    };
}

// Domain "DOM" and domain "DOM\" both give DOM\svc for the user svc, since the backslash is added
// only where it is missing.
void TGUIDataBase::EnsureUserPermissions(const QString& userName, const QString& domain)
{
    // Without a domain the account is the user alone: "\user" names none.
    if (domain.isEmpty())
        EnsureUserPermissions(userName);
    else
        EnsureUserPermissions((domain.endsWith('\\') ? domain : domain + '\\') + userName);
}

// Runs the three statements of UserPermissionStatements on a connection of its own. Nothing is
// returned or thrown for a failed grant: the event log is the only place that tells.
void TGUIDataBase::EnsureUserPermissions(const QString& userWithDomain)
{
    if (GetCurrentDB() != MS_SQL_SERVER || userWithDomain.isEmpty())
        return;
    // The grants go through the SQL Server connection class, on the
    // database and with the authentication of this gateway.
    IKOVCustomDBConnectionPtr connection;
    // When the connection cannot be made, the reason is logged and no statement is tried.
    try {
        connection = TKOVCustomDBConnection::FindClass(TKOVDBType::dtMSQL)();
        TKOVDBConnectData data;
        data.AssignFrom(fConnectionString);
        connection->Connect(data);
    } catch (const std::exception& e) {
        LogErrorToEventLog(ExceptionMessage(e), 1, false);
        return;
    }
    // Each statement once; one that fails (the login or user exists, no
    // right to make it) is logged and the next still runs.
    for (const QString& sql : UserPermissionStatements(userWithDomain)) {
        // The handler sits inside the loop so that an existing login does not keep the user and
        // the role membership from being set up.
        try {
            connection->ExecSQL(sql);
        } catch (const std::exception& e) {
            LogErrorToEventLog(ExceptionMessage(e) + "\r\n" + sql, 1, false);
        }
    }
    // The statements have run by now, so an error while disconnecting changes nothing and is
    // ignored.
    try {
        connection->Disconnect();
    } catch (const std::exception&) {
    }
}
