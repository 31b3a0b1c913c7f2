#pragma once

#include "DBType.h"

#include <QString>

// How a stored connection string is opened with a Qt SQL driver.
struct TDriverParams {
    TDBType Kind = UNDEF;
    QString Driver;       // "QIBASE", "QMYSQL", "QODBC"
    QString DatabaseName; // file or "host:file" (Firebird), database (MariaDB), ODBC string
    QString HostName;
    int Port = -1;
    QString UserName;
    QString Password;
    QString ConnectOptions;
    // A Firebird file opened in-process (no server in the name).
    bool Embedded = false;
};

// Raises EConnectionFailedException for kinds that cannot be opened here
// (Access, Oracle, DB2: "not available on this platform") or an unknown kind.
TDriverParams DriverParamsFromConnectionString(const QString& connectionString);

// True when a Firebird database name names a server ("host:file",
// "host/port:file", "inet://..."); a plain file is opened in-process.
bool FirebirdNameHasServer(const QString& databaseName);

// An ODBC attribute value, braced when it holds characters that would end or
// change the attribute list.
QString ODBCAttributeValue(const QString& value);
