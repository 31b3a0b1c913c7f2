#pragma once

#include "DBConnection.h"
#include "DBType.h"

#include <QString>
#include <QStringList>

class TPatterns;

// The helpers that talk to a database server rather than to the scan schema:
// its version, its databases, creating a database or a union view, and the
// field list of a record set. Names from outside (database, view and table
// names, column lists) are checked before they reach SQL text or a connection
// string; a name that fails raises EInvalidArgumentValue naming it.

// The major version of the SQL Server of the connection ("SELECT
// SERVERPROPERTY('productversion')", the number before the first "."); -1 on
// a database error or without a connection.
int GetSQLServerProductVersion(const TDBConnectionPtr& connection);

// Fills the list with the databases of the server the string points at, read
// over a fresh connection with the given connection time-out (seconds). False
// without a list or on a database error (the list is then empty). A Firebird
// connection knows only its own database: that one is listed.
bool GetServerCatalogNames(QStringList* list, const QString& connectionString, int connectionTimeout);

// The databases of a server, from a connection string built for it (no
// database); when that fails, once more without user and password. On MySQL
// the server may carry its port as "host:port". True when a list was read.
bool ListServerDatabases(QStringList& list, TDBType dialect, const QString& server, int connectionTimeout,
                         const QString& odbcDriver, const QString& password, const QString& user,
                         bool integratedSecurity);

// The field names of an open record set, separated by ",", without those
// that match the exclusion patterns; with a placeholder, the placeholder
// stands in for each name ("?,?,?"). Empty without a record set or when it
// is closed.
QString RecordsetFieldList(const TDBRecordSet* recordSet, const TPatterns* exclusions = nullptr,
                           const QString& placeholder = QString());
void CloseRecordsetIfOpen(const TDBRecordSetPtr& recordSet);

// Runs "CREATE VIEW name AS union" (TDbUtils::GetUnionQuery) on the
// connection. A database error goes to the message manager at debug level
// (the message, "; SQL: " and the statement) and gives false. The view name
// (optionally with its column list), the table names and the columns must be
// plain or quoted SQL names; a null connection raises EArgumentNilException.
bool CreateUnionView(const TDBConnectionPtr& connection, const QString& viewName,
                     const QStringList& tableNames, bool useSubQuery, const QString& columns);

// Creates the database on the server of the connection string (a fresh
// connection without the string's own database, connection time-out 60 s,
// "CREATE DATABASE" with the quoted name). False for an empty name and for
// Access; a database error is shown in an error dialog unless silent, and
// gives false.
bool CreateServerDatabase(const QString& databaseName, const QString& connectionString, bool silent);

// Whether the database exists on the server of the connection string: the
// string with its database replaced by the name can be opened (on MySQL the
// server's database list must also hold the name, ignoring case). Always
// false for Access and Firebird; a database error gives false.
bool DatabaseExistsOnServer(const QString& connectionString, const QString& databaseName);

// Asks whether to create the missing database (Yes/No, default Yes); on Yes
// creates it (not silent) and answers whether that worked, on No answers the
// caller's default. Without anyone to answer, the question goes to the event
// log and the default Yes is taken.
bool AskToCreateServerDatabase(const QString& connectionString, const QString& databaseName,
                               bool defaultResult);
