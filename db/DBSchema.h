#pragma once

#include "DBType.h"

#include <QList>
#include <QString>

#include <optional>

// The scan database's tables, columns, column types, per-root naming,
// creation scripts and the DDL and catalogue queries around them. Everything
// here builds text; nothing is executed.

enum TDBTableType {
    tt_undef,
    tt_roots,
    tt_postscanactions,
    tt_eventlog,
    tt_DirTreeSim,
    tt_folders,
    tt_files,
    tt_folderversion,
    tt_fileversion
};

enum TDBColumnType {
    ct_UnicodeString,
    ct_Boolean,
    ct_SmallInt,
    ct_TinyInt,
    ct_Int64,
    ct_Integer,
    ct_Double,
    ct_None
};

enum TAcceptNullType { an_DontChange, an_Null, an_NotNull };

// What a connection may do with the scan database.
enum TDBAccessType { at_none, at_read, at_write };

// The two kinds of creation script (the ct_ prefix is taken by TDBColumnType).
enum class TDBScriptType { ct_undef, ct_procedure, ct_table };

enum TDBPerformanceObjectType { pt_index, pt_index_nonclustered, pt_index_clustered, pt_statistic };

enum class TAlterColumnOperation { acAdd, acDrop, acAlter };

// --- tables and columns -----------------------------------------------------

QString TableTypeToName(TDBTableType tableType);
QString TableTypeDisplayName(TDBTableType tableType);
QString PrimaryKeyColumn(TDBTableType tableType);
TDBTableType VersionTableTypeOf(TDBTableType tableType);
// The table's columns in stored order, comma-separated; the MD5 flag appends
// the two checksum columns to the files table.
QString TableColumnList(TDBTableType tableType, bool withMD5Columns = false);
// The logical type of a column, from its name (also used when rows move
// between dialects).
TDBColumnType ColumnTypeOfColumn(const QString& columnName);

// --- names ------------------------------------------------------------------

// prefix + table name, nothing in between.
QString PrefixedTableName(TDBTableType tableType, const QString& prefix);
QString RootsTableName(const QString& prefix = QString());
QString PostScanActionsTableName(const QString& prefix = QString());
QString EventLogTableName(const QString& prefix = QString());
QString FoldersTableName(const QString& prefix);
QString FilesTableName(const QString& prefix);
QString FolderVersionTableName(const QString& prefix);
QString FileVersionTableName(const QString& prefix);

// Longest data-table prefix of the dialect: the identifier limit minus 19 on
// SQL Server, Oracle, MySQL and Firebird, minus 20 on Access and DB2.
int MaxDataTablePrefixLength(TDBType dialect);
// The data-table prefix of a root (without the trailing "_"): "T_" + the
// decimal id. When that does not fit the dialect, "TX" + the id in base 36
// (upper case); the two forms never meet, so no two roots share a prefix.
// A negative id raises EInvalidArgumentValue.
QString DataTablePrefix(qint64 rootId, TDBType dialect);

// Names of the objects that belong to a (prefixed, unqualified) table. Each
// is the plain form below whenever that fits the dialect's identifier limit;
// a plain form that does not fit is replaced by a short form built from the
// table's prefix, a kind letter and a table tag (for example
// "T_1234567890_GOV" for the folder-version trigger), which is unique per
// root and table and never equals a plain name.
QString InsertProcedureName(const QString& tableName, TDBType dialect); // "Insert" + table + "Proc"
QString AutoKeyTriggerName(const QString& tableName, TDBType dialect);  // table + "_AUTOKEY"
QString SequenceName(const QString& tableName, TDBType dialect);        // upper(table) + "_SEQ"
QString ForeignKeyName(const QString& tableName, TDBType dialect);      // "FK_" + table
QString IndexName(const QString& tableName, const QString& suffix,
                  TDBType dialect); // "INDEX_" + table + "_" + suffix

// --- creation scripts -------------------------------------------------------

QString DialectScriptExtension(TDBType dialect);
QString TableCreationScriptName(TDBScriptType scriptType, TDBTableType tableType, TDBType dialect);
// Reads the script from the folder (EFileNotFoundException "File "%s" not
// found." when missing). With a prefix (ending in "_") the plain table name,
// and in a procedure script also the paired version table's name, get the
// prefix; the procedure's own name becomes InsertProcedureName of the
// prefixed table. On MySQL every "%s" (or "%0:s") then becomes the quoted
// database name and "." (nothing for an empty name) and "%%" becomes "%".
QString LoadTableCreationScript(TDBScriptType scriptType, TDBTableType tableType, const QString& folder,
                                const QString& databaseName, const QString& prefix, TDBType dialect);

// --- DDL --------------------------------------------------------------------

QString ColumnTypeDDL(TDBColumnType columnType, int length, TDBType dialect,
                      const QString& defaultValue = QString(), TAcceptNullType acceptNull = an_DontChange);
QString GetAlterColumnQuery(TDBType dialect, TAlterColumnOperation operation, const QString& table,
                            const QString& column, const QString& defaultValue, TAcceptNullType acceptNull,
                            int length, TDBColumnType columnType);

QString CreateAutoKeyTriggerQuery(TDBTableType tableType, const QString& tableName, TDBType dialect);
QString DropAutoKeyTriggerQuery(const QString& tableName, TDBType dialect);
QString CreateSequenceQuery(const QString& tableName, TDBType dialect);
QString DropSequenceQuery(const QString& tableName, TDBType dialect);
QString GetCurrentIdentityQuery(const QString& table, const QString& keyColumn, TDBType dialect);
QString GetNextIdentityQuery(const QString& table, const QString& keyColumn, TDBType dialect);

QString IndexKindText(TDBPerformanceObjectType kind);
QString CreateIndexQuery(TDBPerformanceObjectType kind, const QString& indexName, const QString& table,
                         const QString& includeColumns, const QString& columns);

// An index that a table gets when it is created.
struct TIndexDefinition {
    QString Name;
    QString Columns;
    QString IncludeColumns; // only on SQL Server 2005 or later
    bool Clustered = false;
};
// The indices that always belong to a table (not the ones made for a while
// or on request); tableName is prefixed and unqualified.
QList<TIndexDefinition> StandardIndexes(TDBTableType tableType, const QString& tableName, TDBType dialect,
                                        bool sqlServer2005OrLater);
// The index that serves the reads of a branch's file rows (the rows not
// deleted within a range of folder numbers: lists, distributions, charts);
// filesTable is prefixed and unqualified.
TIndexDefinition FileTypesIndex(const QString& filesTable, TDBType dialect, bool sqlServer2005OrLater);

// The foreign key of a root's data table: its column, the table it refers
// to (by that table's primary key) and whether updates and deletions cascade.
struct TForeignKeyDefinition {
    QString Column;
    TDBTableType Referenced = tt_undef;
    bool Cascade = true;
};
// Empty for a table without a foreign key.
std::optional<TForeignKeyDefinition> ForeignKeyOfTable(TDBTableType tableType);

// The foreign key of a root's data table, or empty for a table without one.
// dataPrefix ends with "_"; qualifier is the database qualifier (MySQL).
QString CreateForeignKeyQueryForTable(TDBTableType tableType, const QString& qualifier,
                                      const QString& dataPrefix, TDBType dialect);

// --- catalogue queries ------------------------------------------------------

QString TableExistsQuery(TDBType dialect, const QString& table, const QString& schema = QString(),
                         const QString& owner = QString());
QString TableProbeQuery(const QString& table);
QString ColumnExistsQuery(const QString& table, const QString& column, TDBType dialect);
QString ProcedureExistsQuery(const QString& name, TDBType dialect, const QString& schema = QString());
QString IndexExistsQuery(TDBType dialect, const QString& index, const QString& table = QString());
QString TableSchemaQuery(TDBType dialect, const QString& table);
// MySQL: the names (unqualified, one row each) of those of the tables that
// have a text column, or a default for new ones, that does not compare byte
// for byte as Firebird does (another collation than utf8mb4_bin); empty for
// other dialects. The tables lie in one database: all qualified with it, or
// none (the connection's database). A table that does not exist is not named.
QString NonBinaryCollationQuery(const QStringList& tables, TDBType dialect);
// MySQL: the statement that gives the table and each of its text columns
// the binary collation; empty for other dialects.
QString BinaryCollationQuery(const QString& table, TDBType dialect);
QString RootsWriteProbeQuery(const QString& qualifier);
