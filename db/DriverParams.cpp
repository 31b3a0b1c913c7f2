/*
 * Turns a stored connection string into the driver name, database name, credentials and options
 * that a Qt SQL connection is opened with. The database kind found in the string picks the branch,
 * and each branch reads the keys its driver needs, falling back to a second spelling where the
 * first is empty. Firebird and MySQL fill separate fields, while SQL Server packs everything into
 * one ODBC string.
 */
#include "DriverParams.h"

#include "ConnectionString.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "Format.h"

#include <QRegularExpression>

namespace {

// A value stored in double quotes comes back with its opening quote.
QString UnquotedParam(QString value)
{
    // Takes at most one quote from each end, and each end by itself, so a value with just the
    // opening quote is handled too.
    if (value.startsWith('"'))
        value.remove(0, 1);
    if (value.endsWith('"'))
        value.chop(1);
    return value;
}

// Falls back to the ODBC key UID= when the usual user key is missing or empty; PasswordOf does the
// same with PWD=.
QString UserOf(const QString& cs)
{
    QString user = UnquotedParam(GetConnectionStringUserID(cs));
    if (user.isEmpty())
        user = GetConnectionStringValue(cs, "UID=");
    return user;
}

QString PasswordOf(const QString& cs)
{
    QString password = UnquotedParam(GetConnectionStringPassword(cs));
    if (password.isEmpty())
        password = GetConnectionStringValue(cs, "PWD=");
    return password;
}

} // namespace

bool FirebirdNameHasServer(const QString& name)
{
    if (name.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) && name.contains("://"))
        return true;
    // "host:path" or "host/port:path"; a single letter before ":" is a drive.
    static const QRegularExpression server(QStringLiteral("^([^/\\\\:]{2,}|\\[[^\\]]+\\])(/[^:]+)?:"));
    // "host:/data/a.fdb" and "[::1]:/data/a.fdb" match. "C:\a.fdb" does not, as the name before
    // the colon needs two characters, nor does "/data/a.fdb", which starts with a slash.
    return server.match(name).hasMatch();
}

// Inside braces a closing brace is written twice, so "a;b}c" becomes "{a;b}}c}". Values without
// special characters, the empty one included, come back unchanged.
QString ODBCAttributeValue(const QString& value)
{
    if (!value.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))))
        return value;
    QString v = value;
    v.replace("}", "}}");
    return "{" + v + "}";
}

TDriverParams DriverParamsFromConnectionString(const QString& cs)
{
    TDriverParams p;
    p.Kind = ConnectionStringToDBType(cs);
    switch (p.Kind) {
    case FIREBIRD: {
        p.Driver = "QIBASE";
        p.DatabaseName = GetConnectionStringODBCDatabase(cs);
        if (p.DatabaseName.isEmpty())
            p.DatabaseName = GetConnectionStringDataSource(cs);
        p.UserName = UserOf(cs);
        p.Password = PasswordOf(cs);
        // Without a user name both fields are replaced, so a password given alone is not used.
        if (p.UserName.isEmpty()) {
            p.UserName = FirebirdAdministratorUser();
            p.Password = FirebirdAdministratorPassword();
        }
        p.Embedded = !FirebirdNameHasServer(p.DatabaseName);
        p.ConnectOptions = "ISC_DPB_LC_CTYPE=UTF8";
        break;
    }
    case MY_SQL: {
        p.Driver = "QMYSQL";
        p.HostName = GetConnectionStringODBCServer(cs);
        if (p.HostName.isEmpty())
            p.HostName = GetConnectionStringDataSource(cs);
        const int port = GetConnectionStringODBCPort(cs);
        // With -1 Qt leaves the choice of port to the driver.
        p.Port = port > 0 ? port : -1;
        p.DatabaseName = GetConnectionStringDatabase(cs);
        p.UserName = UserOf(cs);
        p.Password = PasswordOf(cs);
        // Updates count the rows they match, as the other dialects do, so that
        // "no row affected" means "no such row".
        p.ConnectOptions = "CLIENT_FOUND_ROWS";
        break;
    }
    case MS_SQL_SERVER: {
        // SQL Server goes through ODBC with the FreeTDS driver. The data source
        // is "host", "host\instance" or "host,port".
        p.Driver = "QODBC";
        QString server = UnquotedParam(GetConnectionStringDataSource(cs));
        QString port;
        // "host,1433" is split into server "host" and port "1433", because the ODBC string takes
        // the port as an attribute of its own. "host\instance" has no comma and stays whole.
        const int comma = server.indexOf(',');
        if (comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        QString odbc = "DRIVER={FreeTDS};SERVER=" + ODBCAttributeValue(server);
        if (!port.isEmpty())
            odbc += ";PORT=" + ODBCAttributeValue(port);
        const QString db = UnquotedParam(GetConnectionStringDatabase(cs));
        if (!db.isEmpty())
            odbc += ";DATABASE=" + ODBCAttributeValue(db);
        // User and password go into the attribute list braced: the driver
        // would append them unbraced.
        if (!UsesIntegratedSecurity(cs)) {
            odbc += ";UID=" + ODBCAttributeValue(UserOf(cs));
            odbc += ";PWD=" + ODBCAttributeValue(PasswordOf(cs));
        }
        odbc += ";ClientCharset=UTF-8";
        // QODBC accepts a whole connection string as the database name, so host, port, user and
        // password keep their defaults in the struct.
        p.DatabaseName = odbc;
        break;
    }
    case MS_ACCESS:
    case IBM_DB2:
    case ORACLE:
        throw EConnectionFailedException(
            Format("%s databases are not available on this platform.", {DBTypeToDisplayName(p.Kind)}));
    default:
        throw EConnectionFailedException("The connection string names no known database kind.");
    }
    return p;
}
