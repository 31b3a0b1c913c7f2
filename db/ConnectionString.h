#pragma once

#include "DBType.h"

#include <QString>

// Database kinds and the stored connection strings that name them. The
// string format is the stored one ("Provider=...;Data Source=...;..."); the
// access layer (DBConnection.h) turns it into a driver connection.

// Provider texts and names of a kind. Provider and description raise
// EUnknownEnumException for a value outside TDBType; the display name is
// empty instead.
QString DBTypeToProvider(TDBType kind, bool alternative = false);
QString DBTypeToProviderDescription(TDBType kind);
QString DBTypeToDisplayName(TDBType kind);
// The enumeration name of a kind ("FIREBIRD"); the ordinal for others.
QString DBTypeName(TDBType kind);

TDBType ProviderToDBType(const QString& provider, const QString& odbcDriver);
TDBType ConnectionStringToDBType(const QString& connectionString);

// The value after the first (case-sensitive) occurrence of the key, up to the
// next ";" - or, when it starts with a double quote, up to the next double
// quote (the opening quote belongs to the value). Empty when the key is missing.
// With topLevelOnly, an occurrence of the key inside a double-quoted value
// (a database name holding ";Data Source=...") is not taken for the key.
QString GetConnectionStringValue(const QString& connectionString, const QString& key,
                                 bool topLevelOnly = false);
// A value as stored in double quotes given back without them.
QString UnquotedConnectionStringValue(QString value);
// A value for a connection string, always in double quotes, so that no ";"
// or key in it is read as a part of the string; a value holding a double
// quote cannot be written and raises EInvalidArgumentValue.
QString QuotedConnectionStringValue(const QString& value);

QString GetConnectionStringProvider(const QString& connectionString);
QString GetConnectionStringDataSource(const QString& connectionString);
QString GetConnectionStringDatabase(const QString& connectionString);
QString GetConnectionStringLocation(const QString& connectionString);
QString GetConnectionStringUserID(const QString& connectionString);
QString GetConnectionStringPassword(const QString& connectionString);
QString GetConnectionStringODBCDriver(const QString& connectionString);
QString GetConnectionStringODBCServer(const QString& connectionString);
QString GetConnectionStringODBCDatabase(const QString& connectionString);
// -1 when missing or not a number.
int GetConnectionStringODBCPort(const QString& connectionString);

bool UsesIntegratedSecurity(const QString& connectionString);

// A connection string as settings keep it: encrypted under the installation's
// key, so that its password is never stored in the clear.
QString StoredConnectionString(const QString& connectionString);
// The connection string a stored value holds; one written in the clear by an
// older version is used as it is (and stored encrypted at the next write).
QString ConnectionStringFromStored(const QString& stored);

QString BuildConnectionString(TDBType kind, const QString& dataSource, bool integratedSecurity,
                              bool alternativeProvider, int port, const QString& odbcDriver,
                              const QString& database, const QString& password, const QString& user);

QString SetConnectionStringDatabase(const QString& database, const QString& connectionString);

// On MySQL the database of the string followed by "." (in back-quotes when
// asked); empty for other kinds and when the string names no database.
QString DatabaseQualifierPrefix(const QString& connectionString, TDBType kind, bool quoted);

// Length of the mask that replaces every password value: fixed, so that the
// display tells nothing about the password.
constexpr int ConnectionStringPasswordMaskLength = 8;

// The string for display and logs: the value of every password key
// ("Password=", "PWD=", "Jet OLEDB:Database Password=", any case, anywhere)
// replaced by a fixed-length mask.
QString MaskConnectionStringPassword(const QString& connectionString, QChar maskChar = QChar('*'));

// The file or server the string points at: its data source, or for MySQL and
// Firebird strings (which carry none) the ODBC server or database file.
QString ConnectionStringTarget(const QString& connectionString);

QString GetConnectionDescription(const QString& connectionString, bool withAuthentication,
                                 const QString& separator);
QString DatabaseStatusBarText(TDBType kind, const QString& dataSource, const QString& database);

// The Access defaults of the stored format. Access files cannot be opened on
// this platform, so nothing is created.
QString DefaultMDBFileName(const QString& folder);
QString DefaultMDBConnectionString(const QString& folder);

// The default database of a new installation: the embedded Firebird file
// "Harrowmere.fdb" in the folder.
QString DefaultFDBFileName(const QString& folder);
// The connection string of an embedded Firebird file (no password: the
// embedded engine does not authenticate).
QString FirebirdFileConnectionString(const QString& file);

// What the connection classes take to connect.
struct TKOVDBConnectData {
    QString Application;
    QString Database;
    bool IntegratedSecurity = false;
    QString Password;
    QString Server;
    QString User;

    void AssignFrom(const QString& connectionString);
};
