#pragma once

#include "DBSchema.h"
#include "DBType.h"

#include <QList>
#include <QString>

// A ROOTS column that newer versions added, in the order an older table
// gains them; the newest one (the last) says that a table is current.
struct TRootsUpgradeColumn {
    const char* Name;
    TDBColumnType Type;
    int Size;
    const char* Default;
};
const QList<TRootsUpgradeColumn>& RootsUpgradeColumns();

// The steps that create and drop the scan database's tables with the objects
// that belong to them (foreign keys, insert procedure, sequences, auto-key
// triggers), shared by every program that keeps the schema. A user of the
// steps says how a statement runs, how existence is tested and where a
// failed step is reported; the order and content of the steps is here.
//
// Prefixes are a root's data-table prefix with or without its "_" (empty for
// the central tables); table names handed to the database get the
// qualifier (SchemaQualifier) in front.
class TSchemaSteps {
public:
    virtual ~TSchemaSteps() = default;

    // --- what a user of the steps provides ----------------------------------
    virtual TDBType SchemaDialect() = 0;
    // Runs one statement; raises EOleException when the database refuses it.
    virtual void RunSchemaStatement(const QString& sql) = 0;
    // Whether the (prefixed, unqualified) table or view exists.
    virtual bool SchemaTableExists(const QString& table) = 0;
    virtual bool SchemaProcedureExists(const QString& name) = 0;
    // The qualifier in front of table names ("`db`." on MySQL, else empty).
    virtual QString SchemaQualifier() = 0;
    // The database name the creation scripts carry (MySQL).
    virtual QString SchemaDatabaseName() = 0;
    // The folder of the creation scripts.
    virtual QString SchemaScriptFolder() = 0;
    // A step failed; the work goes on with the next one. Event types as in
    // the event log: 1 error, 2 warning.
    virtual void SchemaStepFailed(const QString& message, const QString& sql, int eventType) = 0;

    // A failed creation script is raised to the caller instead of reported.
    virtual bool ScriptFailureRaises() { return false; }

    // --- the steps ---------------------------------------------------------------
    // Runs the creation script of the kind for the table; false (reported)
    // when the script is missing or the database refused it.
    bool RunCreationScript(TDBScriptType kind, TDBTableType tableType, const QString& prefix);
    // Creates the table when it does not exist: script, foreign key, the
    // folder insert procedure with the folder-version table, and on Oracle
    // and Firebird the key sequence and its trigger. True when the table was
    // made here.
    bool CreateTable(TDBTableType tableType, const QString& prefix);
    // EVENTLOG with its indices on ROOT_ID and EVENTTIME; true when made here.
    bool CreateEventLogTable();
    // CreateTable of the four data tables in order (folders, files, folder
    // versions, file versions); true when any of them was made.
    bool CreateDataTables(const QString& prefix);
    // Drops the four data tables in reverse order, each attempted; true when
    // every drop succeeded. With checkExists a missing table counts as
    // dropped. asViews: a merged root's views (no sequence, no procedure).
    bool DropDataTables(const QString& prefix, bool checkExists, bool asViews);
    bool DropDataTable(TDBTableType tableType, const QString& prefix, bool checkExists, bool asView);

    // Only the folders table has an insert procedure (SQL Server, MySQL,
    // Firebird); made unless it exists.
    virtual void CreateInsertProcedure(const QString& prefix);
    void DropInsertProcedure(const QString& prefix);
    // Oracle and Firebird only; nothing elsewhere.
    virtual void CreateSequence(TDBTableType tableType, const QString& prefix);
    void DropSequence(TDBTableType tableType, const QString& prefix);
    virtual void CreateAutoKeyTrigger(TDBTableType tableType, const QString& prefix);
    void CreateForeignKeysForTable(TDBTableType tableType, const QString& prefix);

    static QString WithUnderscore(const QString& prefix);
};
