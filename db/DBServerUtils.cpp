/*
 * Lists, checks for and creates databases on a server, and helps callers with recordsets and union
 * views on connections they already hold. The functions that take a connection string or a server
 * open a connection of their own for each attempt and drop it on return, so no connection is kept
 * between calls. Database errors, caught as EOleException, become a plain result such as false or
 * -1, whereas unusable names raise an argument exception before any SQL runs. The question to the
 * user leads on to the creation, which connects without naming the new database.
 */
#include "DBServerUtils.h"

#include "CommonMessageManager.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "DBUtils.h"
#include "Dialog.h"
#include "Format.h"
#include "PatternMatching.h"

#include <QRegularExpression>

namespace {

// A fresh connection of the calling thread, closed when the last reference
// goes.
TDBConnectionPtr OpenFresh(const QString& connectionString, int connectionTimeout)
{
    // The timeout is set before Open because it has to govern the connection attempt itself.
    auto connection = TDBConnection::Create(connectionString);
    connection->SetConnectionTimeout(connectionTimeout);
    connection->Open();
    return connection;
}

// The string with its database value emptied, so that the connection reaches
// the server even when that database does not exist (yet).
QString WithoutDatabase(const QString& connectionString)
{
    if (GetConnectionStringDatabase(connectionString).isEmpty())
        return connectionString;
    // The replacement keeps the string's own layout; the marker cannot occur
    // in a stored string.
    const QString marker(QChar(0x1));
    // A database value Scan first turns into the single marker character, and removing that leaves
    // an empty value with the text around it untouched.
    return SetConnectionStringDatabase(marker, connectionString).remove(marker);
}

// Called outside the try blocks of its callers, so a bad name reaches the caller as
// EInvalidArgumentValue and is not turned into a false result.
void CheckDatabaseName(const QString& name, TDBType dialect)
{
    if (!TDbUtils::IsValidDatabaseName(name, dialect))
        throw EInvalidArgumentValue("database name", name, "not a valid database name");
}

// The catalogue query of a dialect; empty where the driver offers none here.
QString CatalogNamesQuery(TDBType dialect)
{
    switch (dialect) {
    case MY_SQL:
        return QStringLiteral("SHOW DATABASES");
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY name");
    // MON$DATABASE describes only the database the connection is attached to, so Firebird yields
    // that one name and not a list of the server's databases.
    case FIREBIRD:
        return QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
    default:
        return QString();
    }
}

} // namespace

// Returns -1 both for a null connection and when the query fails, so callers must test for it
// before comparing versions.
int GetSQLServerProductVersion(const TDBConnectionPtr& connection)
{
    if (!connection)
        return -1;
    try {
        auto rows = connection->Query(QStringLiteral("SELECT SERVERPROPERTY('productversion')"));
        return TCustomDataBase::MajorVersionOf(rows->Field(0).toString());
    } catch (const EOleException&) {
        return -1;
    }
}

// The list is emptied first and filled only after the last row has been read, so a failure halfway
// leaves it empty, never partly filled. The dialect is taken from the opened connection, which
// means that a dialect without a catalogue query gives false only after connecting.
bool GetServerCatalogNames(QStringList* list, const QString& connectionString, int connectionTimeout)
{
    if (!list)
        return false;
    list->clear();
    try {
        auto connection = OpenFresh(connectionString, connectionTimeout);
        const QString sql = CatalogNamesQuery(connection->DBType());
        if (sql.isEmpty())
            return false;
        QStringList names;
        for (auto rows = connection->Query(sql); !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString().trimmed();
        *list = names;
        return true;
    } catch (const EOleException&) {
        return false;
    }
}

bool ListServerDatabases(QStringList& list, TDBType dialect, const QString& server, int connectionTimeout,
                         const QString& odbcDriver, const QString& password, const QString& user,
                         bool integratedSecurity)
{
    QString host = server;
    int port = -1;
    if (dialect == MY_SQL) {
        // "db1:3307" gives host db1 and port 3307. The character before the last colon may not be
        // a colon itself, so "::1" does not match and stays a whole host name with port -1.
        static const QRegularExpression withPort(QStringLiteral("^(.*[^:]):(\\d{1,5})$"));
        const auto m = withPort.match(server);
        if (m.hasMatch()) {
            host = m.captured(1);
            port = m.captured(2).toInt();
        }
    }
    auto build = [&](const QString& pwd, const QString& usr) {
        return BuildConnectionString(dialect, host, integratedSecurity, false, port, odbcDriver, QString(),
                                     pwd, usr);
    };
    if (GetServerCatalogNames(&list, build(password, user), connectionTimeout))
        return true;
    // With both values empty the second attempt would only repeat the first.
    if (password.isEmpty() && user.isEmpty())
        return false;
    // The retry without credentials follows any failure of the first attempt, so an unreachable
    // server can cost the timeout twice.
    return GetServerCatalogNames(&list, build(QString(), QString()), connectionTimeout);
}

// For the fields id, name and size with id excluded, the result is "name,size", or "?,?" with "?"
// as placeholder. Two calls with the same exclusions therefore give column and value lists that
// agree in number and order.
QString RecordsetFieldList(const TDBRecordSet* recordSet, const TPatterns* exclusions,
                           const QString& placeholder)
{
    if (!recordSet || !recordSet->Active())
        return QString();
    QStringList items;
    for (int i = 0; i < recordSet->FieldCount(); ++i) {
        const QString name = recordSet->FieldName(i);
        if (exclusions && exclusions->Matches(name))
            continue;
        items << (placeholder.isEmpty() ? name : placeholder);
    }
    return items.join(',');
}

void CloseRecordsetIfOpen(const TDBRecordSetPtr& recordSet)
{
    if (recordSet && recordSet->Active())
        recordSet->Close();
}

// The names go into the statement as text, so all of them are checked before it is built. Bad
// arguments raise an exception; a statement the database rejects is written to the debug log and
// gives false.
bool CreateUnionView(const TDBConnectionPtr& connection, const QString& viewName,
                     const QStringList& tableNames, bool useSubQuery, const QString& columns)
{
    if (!connection)
        throw EArgumentNilException("connection");
    if (!TDbUtils::IsValidViewName(viewName))
        throw EInvalidArgumentValue("view name", viewName, "not a valid SQL name");
    if (tableNames.isEmpty())
        throw EInvalidArgumentValue("table names", QString(), QString());
    for (const QString& table : tableNames) {
        if (!TDbUtils::IsValidQualifiedName(table))
            throw EInvalidArgumentValue("table name", table, "not a valid SQL name");
    }
    if (!TDbUtils::IsValidColumnList(columns))
        throw EInvalidArgumentValue("columns", columns, "not a list of column names");

    const QString sql =
        Format("CREATE VIEW %s AS %s", {viewName, TDbUtils::GetUnionQuery(tableNames, useSubQuery, columns)});
    try {
        connection->Execute(sql);
        return true;
    } catch (const EOleException& e) {
        const auto* db = dynamic_cast<const EDBError*>(&e);
        TCommonMessageManager::WriteDebug((db ? db->DriverText() : e.Message()) + "; SQL: " + sql);
        return false;
    }
}

// An empty name and Access give false without a message, even when silent is false; silent
// suppresses only the dialog for database errors, not the exception for an invalid name.
bool CreateServerDatabase(const QString& databaseName, const QString& connectionString, bool silent)
{
    const TDBType dialect = ConnectionStringToDBType(connectionString);
    if (databaseName.isEmpty() || dialect == MS_ACCESS)
        return false;
    CheckDatabaseName(databaseName, dialect);
    try {
        auto connection = OpenFresh(WithoutDatabase(connectionString), 60);
        connection->Execute(TDbUtils::CreateServerDatabaseQuery(databaseName, dialect));
        return true;
    } catch (const EOleException& e) {
        if (!silent)
            TDialog::ShowError(e.Message());
        return false;
    }
}

bool DatabaseExistsOnServer(const QString& connectionString, const QString& databaseName)
{
    const TDBType dialect = ConnectionStringToDBType(connectionString);
    // For these two dialects false means that nothing was checked.
    if (dialect == MS_ACCESS || dialect == FIREBIRD)
        return false;
    CheckDatabaseName(databaseName, dialect);
    const QString name = TDbUtils::UnquotedDatabaseName(databaseName, dialect);
    try {
        // Opening with the database named is itself the test for the dialects other than MySQL.
        // Any failure to connect counts as false too, so false does not prove that the database is
        // missing.
        auto connection = OpenFresh(SetConnectionStringDatabase(name, connectionString), 5);
        if (dialect != MY_SQL)
            return true;
        for (auto rows = connection->Query(QStringLiteral("SHOW DATABASES")); !rows->Eof();
             rows->MoveNext()) {
            // Case is ignored, so "Sales" is found when the server lists "sales".
            if (rows->Field(0).toString().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    } catch (const EOleException&) {
        return false;
    }
}

// The default is returned only when the user declines; after a yes the result is that of the
// creation, which shows its own error message.
bool AskToCreateServerDatabase(const QString& connectionString, const QString& databaseName,
                               bool defaultResult)
{
    const QString text =
        Format("The database \"%s\" does not exists on the connected SQL server.", {databaseName}) +
        "\r\n\r\n" + "Do you want to create the database?";
    if (TDialog::Show(text, TKovDialogType::dtConfirmation, {dbYes, dbNo}, drYes) == drYes)
        return CreateServerDatabase(databaseName, connectionString, false);
    return defaultResult;
}
