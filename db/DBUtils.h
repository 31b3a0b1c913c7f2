#pragma once

#include "DBType.h"
#include "KovTypes.h"

#include <QString>
#include <QStringList>

// Schema-independent helpers of every SQL dialect: quoting of names and texts,
// date literals, index and foreign-key DDL, identifier limits and the checks
// of names that come from outside. Only IsAccessDBCorrupt opens a connection.
class TDbUtils {
public:
    // Quotes a name for the database of the connection string: [ ] for
    // Access files, back-quotes for the MySQL ODBC route, double quotes
    // otherwise (also for an empty connection string). A name already in the
    // quote characters is returned as it is; any other name is quoted when
    // forced or when it holds a blank. A closing quote character inside a name
    // that gets quoted is doubled, so the name cannot end the quoting early.
    static QString GetQuotedName(const QString& name, const QString& connectionString = QString(),
                                 bool replaceInvalidChars = false, bool forceQuoting = false);
    static QString GetUnionQuery(const QStringList& tableNames, bool useSubQuery, const QString& columns);
    // Whether the Access file is damaged. There is no Access engine on this
    // platform: raises EConnectionFailedException ("... not available on this
    // platform.") instead of guessing from the file and its lock file.
    static bool IsAccessDBCorrupt(const QString& fileName, const QString& password,
                                  bool lockFileMeansCorrupt);
    static QString AddUpper(const QString& column, TDBType dialect);
    static QString ReplaceInvalidSQLChars(const QString& name);

    // A SQL Server identifier in brackets, every "]" in it doubled: whatever
    // the name holds, it stays one name.
    static QString BracketedName(const QString& name);
    // 'text' with every single quote doubled (no dialect: see SqlTextLiteral).
    static QString QuoteSqlText(const QString& text);
    // The one builder of text literals, for the places where a bound parameter
    // is impossible: cut to the column length (maxLength > 0; a surrogate pair
    // is never split), then single quotes doubled, then on MySQL backslashes
    // doubled, and always enclosed in single quotes.
    static QString SqlTextLiteral(const QString& text, TDBType dialect, int maxLength = 0);
    // 'Y-M-D H:N:S' without leading zeros; 0 means now.
    static QString DateTimeToSqlText(TDateTime time);

    // Adds the SQL Server instances that answer a browser query on the
    // network (TSqlServerBrowser::Discover), each once; waits for answers
    // (1.5 s by default), so callers keep it off the window's thread.
    static void GetAccessibleMSSQLServers(QStringList& list);

    // Longest identifier of the dialect: 128 SQL Server and DB2, 30 Oracle,
    // 31 Firebird, 64 all others.
    static int GetMaxTableNameLength(TDBType dialect);

    static QString GetDropIndexQuery(const QString& index, const QString& table, TDBType dialect);
    static QString GetRebuildIndexQuery(const QString& index, const QString& table, TDBType dialect);
    // With a referenced column the REFERENCES clause names it; MySQL needs it.
    static QString GetCreateForeignKeyQuery(const QString& key, const QString& table, TDBType dialect,
                                            bool deleteCascade, bool updateCascade,
                                            const QString& referencedTable, const QString& column,
                                            const QString& referencedColumn = QString());
    static QString GetDropForeignKeyQuery(const QString& key, const QString& table, TDBType dialect);
    static QString GetEnableForeignKeyQuery(bool enable, const QString& key, TDBType dialect,
                                            const QString& table);

    // Names that end up in SQL text or in a connection string must be checked
    // first, so that they cannot change what the statement or the string does.
    //
    // A table or view name, optionally qualified ("db.owner.table", an empty
    // owner as in "db..table" allowed): each part a plain identifier (a letter
    // or "_", then letters, digits, "_", "$" or "#") or a name enclosed in
    // "...", [...] or `...` that holds neither its closing character nor a
    // control character.
    static bool IsValidQualifiedName(const QString& name);
    // A select list of column names separated by commas (each may be
    // qualified, blanks around the commas allowed), or "*".
    static bool IsValidColumnList(const QString& columns);
    // A view name as CREATE VIEW takes it: a qualified name, optionally
    // followed by its column list in parentheses ("V (A, B)").
    static bool IsValidViewName(const QString& name);
    // A database name on a server: letters, digits, "_", "$", "-" and blanks
    // inside (not at either end), at most the dialect's identifier length;
    // one enclosing pair of the dialect's quote characters is allowed.
    static bool IsValidDatabaseName(const QString& name, TDBType dialect);
    // The name without one enclosing pair of the dialect's quote characters.
    static QString UnquotedDatabaseName(const QString& name, TDBType dialect);

    // "CREATE DATABASE " + the name quoted for the dialect (back-quotes on
    // MySQL, double quotes elsewhere) unless it is already enclosed; empty for
    // an empty name and for Access.
    static QString CreateServerDatabaseQuery(const QString& databaseName, TDBType dialect);
};

// Access database files. There is no engine for them on this platform:
// creating and compacting fail with a clear error; the connection count only
// reads the lock file.
class TMDBUtils {
public:
    static QString CreateMDBFile(const QString& fileName, bool newestFormat, bool overwrite,
                                 const QString& password, bool showErrors);
    static bool CompactMDBFile(const QString& fileName, bool backup, const QString& password);
    // Size of the lock file (extension ".ldb") / 64, at least 1; 0 without one.
    static int GetConnectionCount(const QString& fileName);
};

// ODBC drivers from the driver manager's configuration (odbcinst.ini) whose
// description matches the wildcard mask.
void GetInstalledODBCDrivers(QStringList& list, const QString& nameMask);
// The driver of a data source name: the user's odbc.ini first, then the
// machine's.
QString ODBCDataSourceDriver(const QString& dataSourceName);
