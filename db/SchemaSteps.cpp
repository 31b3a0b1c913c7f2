/*
 * Creates and drops the database's tables one step at a time, along with the foreign keys, insert
 * procedure, sequences and triggers that hang on them. Creating runs a table's script first and
 * adds the dependent objects only once that has worked; dropping goes through the tables
 * backwards. Statements leave through the virtual functions of the class, and the code keeps no
 * state of its own between calls. A refused statement is reported through SchemaStepFailed and the
 * work goes on, except that a failed creation script is thrown on to the caller when
 * ScriptFailureRaises says so.
 */
#include "SchemaSteps.h"

#include "DBExceptions.h"
#include "DBUtils.h"
#include "FileErrors.h"

namespace {

// Creation order: tt_folders has to stand before tt_folderversion, because making the latter also
// makes the insert procedure of the folders table.
const TDBTableType StepDataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion};
const TDBTableType DataTablesReversed[] = {tt_fileversion, tt_folderversion, tt_files, tt_folders};

QString StepDriverMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

bool HasSequences(TDBType dialect)
{
    return dialect == ORACLE || dialect == FIREBIRD;
}

} // namespace

// New columns belong at the end: if one were put in the middle, a table that already has the last
// column would pass as current without it.
const QList<TRootsUpgradeColumn>& RootsUpgradeColumns()
{
    static const QList<TRootsUpgradeColumn> columns = {
        {"SSH_SERVER_NAME", ct_UnicodeString, 255, ""},
        {"SSH_SERVER_PORT", ct_Integer, 0, ""},
        {"SSH_USER_NAME", ct_UnicodeString, 255, ""},
        {"SSH_USER_PWD", ct_UnicodeString, 255, ""},
        {"CLEAN_COLLECT", ct_Boolean, 0, ""},
        {"SAVE_MD5_CHECKSUM", ct_Boolean, 0, ""},
        {"REFRESH_ROOTS", ct_Boolean, 0, ""},
        {"FULL_PATH_SET", ct_Boolean, 0, "1"},
        {"SCHEDULE_WEEK_DAYS", ct_Integer, 0, "0"},
        {"SCHEDULE_MONTH_DAYS", ct_Int64, 0, "0"},
        {"EXCLUDE_PATTERN", ct_UnicodeString, 500, "~snapshot"},
        {"NOTIFICATION", ct_Integer, 0, "0"},
        {"PARENT_ID", ct_Integer, 0, "NULL"},
        {"FLAGS", ct_Integer, 0, "0"},
        {"ROLE_READ_DATA", ct_UnicodeString, 500, ""},
        {"COST_VALUE", ct_Double, 0, ""},
        {"COST_UNIT", ct_UnicodeString, 255, ""},
        {"DIR_TREE_SIM", ct_Boolean, 0, ""},
    };
    return columns;
}

// Completing a prefix twice does no harm ("ab" and "ab_" both give "ab_"), so the steps can hand
// an already completed prefix to each other. An empty prefix stays empty.
QString TSchemaSteps::WithUnderscore(const QString& prefix)
{
    return prefix.isEmpty() || prefix.endsWith('_') ? prefix : prefix + '_';
}

bool TSchemaSteps::RunCreationScript(TDBScriptType kind, TDBTableType tableType, const QString& prefix)
{
    // Declared outside the try block so that the handler for a refused statement can still report
    // the script's text; a missing script has none to report.
    QString text;
    try {
        text = LoadTableCreationScript(kind, tableType, SchemaScriptFolder(), SchemaDatabaseName(),
                                       WithUnderscore(prefix), SchemaDialect());
        RunSchemaStatement(text);
        return true;
    } catch (const EFileNotFoundException& e) {
        if (ScriptFailureRaises())
            throw;
        SchemaStepFailed(e.Message(), QString(), 1);
    } catch (const EOleException& e) {
        if (ScriptFailureRaises())
            throw;
        SchemaStepFailed(StepDriverMessage(e), text, 1);
    }
    return false;
}

bool TSchemaSteps::CreateTable(TDBTableType tableType, const QString& prefix)
{
    const QString p = WithUnderscore(prefix);
    // False here means that the table was there already, and further down that its script failed;
    // the result alone doesn't tell the two apart.
    if (SchemaTableExists(PrefixedTableName(tableType, p)))
        return false;
    if (!RunCreationScript(TDBScriptType::ct_table, tableType, p))
        return false;
    // From here on the table exists, so a refused foreign key, sequence or trigger is reported but
    // the result stays true.
    CreateForeignKeysForTable(tableType, p);
    // The folder insert procedure writes the folder versions: it comes with
    // the version table.
    if (tableType == tt_folderversion)
        CreateInsertProcedure(p);
    if (HasSequences(SchemaDialect())) {
        CreateSequence(tableType, p);
        CreateAutoKeyTrigger(tableType, p);
    }
    return true;
}

bool TSchemaSteps::CreateEventLogTable()
{
    if (!CreateTable(tt_eventlog, QString()))
        return false;
    const QString table = EventLogTableName(SchemaQualifier());
    const TDBType d = SchemaDialect();
    const TDBPerformanceObjectType kind = d == MS_SQL_SERVER ? pt_index_nonclustered : pt_index;
    // No index can be made in an Access file here.
    if (d == MS_ACCESS)
        return true;
    // Only the first pair spells out its type; the element type of the list is deduced from it. A
    // refused index is reported as a warning, and the other index is still tried.
    for (const auto& [name, column] :
         {std::pair{"EventLog_Index_ROOT", "ROOT_ID"}, {"EventLog_Index_TIME", "EVENTTIME"}}) {
        const QString sql =
            CreateIndexQuery(kind, QString::fromLatin1(name), table, QString(), QString::fromLatin1(column));
        try {
            RunSchemaStatement(sql);
        } catch (const EOleException& e) {
            SchemaStepFailed(StepDriverMessage(e), sql, 2);
        }
    }
    return true;
}

bool TSchemaSteps::CreateDataTables(const QString& prefix)
{
    bool created = false;
    // The call stands left of the || so that it runs even after created has become true; the other
    // way round, the first table made would end the creation of the rest.
    for (TDBTableType t : StepDataTables)
        created = CreateTable(t, prefix) || created;
    return created;
}

bool TSchemaSteps::DropDataTables(const QString& prefix, bool checkExists, bool asViews)
{
    bool ok = true;
    // DropDataTable is called before ok is looked at, so one table that can't be dropped doesn't
    // keep the others from being tried.
    for (TDBTableType t : DataTablesReversed)
        ok = DropDataTable(t, prefix, checkExists, asViews) && ok;
    return ok;
}

bool TSchemaSteps::DropDataTable(TDBTableType tableType, const QString& prefix, bool checkExists, bool asView)
{
    const QString name = PrefixedTableName(tableType, WithUnderscore(prefix));
    if (checkExists && !SchemaTableExists(name))
        return true;
    // The folder insert procedure uses the version tables; Firebird keeps a
    // table while a procedure uses it, so the procedure goes first.
    if (!asView && (tableType == tt_folderversion || tableType == tt_fileversion))
        DropInsertProcedure(prefix);
    const QString sql =
        (asView ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TABLE ")) + SchemaQualifier() + name;
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        SchemaStepFailed(StepDriverMessage(e), sql, 2);
        // Leaving here keeps the sequence of a table that is still there.
        return false;
    }
    if (!asView)
        DropSequence(tableType, prefix);
    return true;
}

void TSchemaSteps::CreateInsertProcedure(const QString& prefix)
{
    const TDBType d = SchemaDialect();
    if (d != MS_SQL_SERVER && d != MY_SQL && d != FIREBIRD)
        return;
    // When the existence test itself fails, creation is tried anyway; DropInsertProcedure does the
    // opposite and gives up.
    try {
        if (SchemaProcedureExists(InsertProcedureName(FoldersTableName(WithUnderscore(prefix)), d)))
            return;
    } catch (const EOleException&) {
    }
    RunCreationScript(TDBScriptType::ct_procedure, tt_folders, prefix);
}

// DropDataTables gets here twice, first for tt_fileversion and then for tt_folderversion; once the
// first call has dropped the procedure, the existence test ends the second.
void TSchemaSteps::DropInsertProcedure(const QString& prefix)
{
    const TDBType d = SchemaDialect();
    if (d == MS_ACCESS || d == IBM_DB2)
        return;
    const QString name = InsertProcedureName(FoldersTableName(WithUnderscore(prefix)), d);
    try {
        if (!SchemaProcedureExists(name))
            return;
    } catch (const EOleException&) {
        return;
    }
    const QString sql = QStringLiteral("DROP PROCEDURE ") + SchemaQualifier() + name;
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        SchemaStepFailed(StepDriverMessage(e), sql, 2);
    }
}

void TSchemaSteps::CreateSequence(TDBTableType tableType, const QString& prefix)
{
    if (!HasSequences(SchemaDialect()))
        return;
    const QString sql =
        CreateSequenceQuery(PrefixedTableName(tableType, WithUnderscore(prefix)), SchemaDialect());
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        SchemaStepFailed(StepDriverMessage(e), sql, 1);
    }
}

void TSchemaSteps::DropSequence(TDBTableType tableType, const QString& prefix)
{
    if (!HasSequences(SchemaDialect()))
        return;
    const QString sql =
        DropSequenceQuery(PrefixedTableName(tableType, WithUnderscore(prefix)), SchemaDialect());
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        // A table made by an older program may have none.
        SchemaStepFailed(StepDriverMessage(e), sql, 2);
    }
}

void TSchemaSteps::CreateAutoKeyTrigger(TDBTableType tableType, const QString& prefix)
{
    if (!HasSequences(SchemaDialect()))
        return;
    const QString sql = CreateAutoKeyTriggerQuery(
        tableType, PrefixedTableName(tableType, WithUnderscore(prefix)), SchemaDialect());
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        SchemaStepFailed(StepDriverMessage(e), sql, 1);
    }
}

void TSchemaSteps::CreateForeignKeysForTable(TDBTableType tableType, const QString& prefix)
{
    const TDBType d = SchemaDialect();
    const QString p = WithUnderscore(prefix);
    // Tables without a foreign key end here with nothing reported.
    if (!ForeignKeyOfTable(tableType))
        return;
    const QString sql = CreateForeignKeyQueryForTable(tableType, SchemaQualifier(), p, d);
    try {
        RunSchemaStatement(sql);
    } catch (const EOleException& e) {
        SchemaStepFailed(StepDriverMessage(e), sql, 2);
    }
}
