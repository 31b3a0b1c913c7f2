/*
 * Translates between database kinds, OLE DB style connection strings and the texts shown to users.
 * A table indexed by kind supplies provider names for building, and ProviderToDBType maps them
 * back when a string is read. Reading rests on GetConnectionStringValue; MySQL and Firebird keep
 * their details in a nested ODBC string inside Extended Properties, which is cut out first and
 * then searched the same way. Values come back with an opening quote if they had one, so callers
 * that need the bare value pass them through UnquotedConnectionStringValue. The functions keep no
 * state between calls apart from constant tables and compiled patterns.
 */
#include "ConnectionString.h"

#include "Exceptions.h"
#include "Format.h"
#include "StringUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// Key number of a stored connection string.
constexpr quint16 StoredConnectionStringKey = 29752;

// One row per kind; an empty text means that the kind has none.
struct TKindInfo {
    const char* provider;
    const char* alternative;
    const char* description;
    const char* displayName;
    const char* name;
};

// The row number is the ordinal of TDBType, so rows must stay in the order of the enumeration.
// UNDEF has a row of its own: its provider is an empty text, not an error. MySQL and Firebird
// share one provider, so the provider alone cannot tell them apart.
const TKindInfo kKinds[] = {
    {"", "", "", "", "UNDEF"},
    {"SQLOLEDB.1", "SQLOLEDB.1", "Microsoft OLE DB Provider for SQL Server", "MS SQL Server",
     "MS_SQL_SERVER"},
    {"Microsoft.Jet.OLEDB.4.0", "Microsoft.Jet.OLEDB.4.0", "Microsoft JET 4.0 OLE DB Provider", "MS Access",
     "MS_ACCESS"},
    {"IBMDADB2.1", "IBMDADB2.DB2COPY1", "IBM OLE DB Provider for DB2", "IBM DB2", "IBM_DB2"},
    {"OraOLEDB.Oracle.1", "MSDAORA.1", "Oracle Provider for OLE DB", "Oracle", "ORACLE"},
    {"MSDASQL.1", "MSDASQL.1", "My SQL ODBC 5.1 Driver", "My SQL", "MY_SQL"},
    {"MSDASQL.1", "MSDASQL.1", "Firebird/InterBase(r) driver", "Firebird", "FIREBIRD"},
};

// Null for an ordinal outside the table, which a cast from a stored number can produce; callers
// choose between a fallback text and KindInfoOrRaise.
const TKindInfo* KindInfo(TDBType kind)
{
    const int i = static_cast<int>(kind);
    if (i < 0 || i >= static_cast<int>(std::size(kKinds)))
        return nullptr;
    return &kKinds[i];
}

const TKindInfo& KindInfoOrRaise(TDBType kind)
{
    const TKindInfo* info = KindInfo(kind);
    if (!info)
        throw EUnknownEnumException("TDBType", static_cast<qint64>(kind), DBTypeName(kind));
    return *info;
}

const QString kDefaultFirebirdDriver = QStringLiteral("{Firebird/InterBase(r) driver}");

// The Extended Properties value without its enclosing double quotes.
QString ExtendedProperties(const QString& connectionString)
{
    QString ext = GetConnectionStringValue(connectionString, QStringLiteral(";Extended Properties="));
    if (ext.startsWith('"'))
        ext.remove(0, 1);
    if (ext.endsWith('"'))
        ext.chop(1);
    return ext;
}

// Looks up a key in the nested ODBC string. From ;Extended Properties="Driver={X};SERVER=h" the
// outer search yields Driver={X};SERVER=h, and the key "SERVER=" then gives "h". The keys carry no
// leading ";" because the first item of the nested string has none before it.
QString ODBCValue(const QString& connectionString, const QString& key)
{
    const QString ext = ExtendedProperties(connectionString);
    return ext.isEmpty() ? QString() : GetConnectionStringValue(ext, key);
}

// Whether the provider is one of the native SQL Server clients
// ("SQLNCLI*.*"). The pattern is built once: the dialect is asked for every
// level a tree loads.
bool IsNativeSQLServerClient(const QString& provider)
{
    static const QRegularExpression re(
        QRegularExpression::wildcardToRegularExpression(QStringLiteral("SQLNCLI*.*")),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(provider).hasMatch();
}

} // namespace

QString DBTypeName(TDBType kind)
{
    const TKindInfo* info = KindInfo(kind);
    return info ? QString::fromLatin1(info->name) : QString::number(static_cast<int>(kind));
}

QString DBTypeToProvider(TDBType kind, bool alternative)
{
    const TKindInfo& info = KindInfoOrRaise(kind);
    return QString::fromLatin1(alternative ? info.alternative : info.provider);
}

QString DBTypeToProviderDescription(TDBType kind)
{
    return QString::fromLatin1(KindInfoOrRaise(kind).description);
}

QString DBTypeToDisplayName(TDBType kind)
{
    const TKindInfo* info = KindInfo(kind);
    return info ? QString::fromLatin1(info->displayName) : QString();
}

// Accepts both the main and the alternative provider of a kind, in any case. For the shared ODBC
// provider the driver name decides: one that starts with "{Firebird" means Firebird, and anything
// else, an empty name included, means MySQL.
TDBType ProviderToDBType(const QString& provider, const QString& odbcDriver)
{
    auto is = [&](const char* p) { return provider.compare(QLatin1String(p), Qt::CaseInsensitive) == 0; };
    if (is("Microsoft.Jet.OLEDB.4.0"))
        return MS_ACCESS;
    if (is("SQLOLEDB.1") || IsNativeSQLServerClient(provider))
        return MS_SQL_SERVER;
    if (is("IBMDADB2.1") || is("IBMDADB2.DB2COPY1"))
        return IBM_DB2;
    if (is("OraOLEDB.Oracle.1") || is("MSDAORA.1"))
        return ORACLE;
    if (is("MSDASQL.1"))
        return odbcDriver.startsWith(QLatin1String("{Firebird"), Qt::CaseInsensitive) ? FIREBIRD : MY_SQL;
    return UNDEF;
}

TDBType ConnectionStringToDBType(const QString& connectionString)
{
    return ProviderToDBType(GetConnectionStringProvider(connectionString),
                            GetConnectionStringODBCDriver(connectionString));
}

namespace {

// The first occurrence of the key that is not inside a double-quoted value.
int TopLevelKeyPosition(const QString& connectionString, const QString& key)
{
    bool quoted = false;
    for (int i = 0; i < connectionString.size(); ++i) {
        // The key is tested before the quote state changes. In ;Data Source="x;User ID=y";User
        // ID=z the first ";User ID=" is skipped as quoted; at the ";" after the closing quote the
        // state is already back to unquoted, so the second one is found.
        if (!quoted && connectionString.mid(i, key.size()) == key)
            return i;
        if (connectionString[i] == '"')
            quoted = !quoted;
    }
    return -1;
}

} // namespace

QString GetConnectionStringValue(const QString& connectionString, const QString& key, bool topLevelOnly)
{
    const int pos = topLevelOnly ? TopLevelKeyPosition(connectionString, key) : connectionString.indexOf(key);
    if (pos < 0 || key.isEmpty())
        return QString();
    const int start = pos + key.size();
    int end;
    // For ;Password="a;b";X=1 the result is "a;b with the opening quote and without the closing
    // one; the ";" inside does not end it. A value with no terminator runs to the end of the
    // string.
    if (start < connectionString.size() && connectionString[start] == '"')
        end = connectionString.indexOf('"', start + 1);
    else
        end = connectionString.indexOf(';', start);
    return end < 0 ? connectionString.mid(start) : connectionString.mid(start, end - start);
}

QString GetConnectionStringProvider(const QString& cs)
{
    // The provider opens the string, so its key has no ";" before it. The keys that do start with
    // ";" cannot match an item at the very beginning.
    return GetConnectionStringValue(cs, "Provider=");
}
QString GetConnectionStringDataSource(const QString& cs)
{
    return GetConnectionStringValue(cs, ";Data Source=", true);
}
QString GetConnectionStringLocation(const QString& cs)
{
    return GetConnectionStringValue(cs, ";Location=");
}
QString GetConnectionStringUserID(const QString& cs)
{
    return GetConnectionStringValue(cs, ";User ID=", true);
}

QString GetConnectionStringDatabase(const QString& cs)
{
    // SQL Server style strings name the database in Initial Catalog; strings that lack it are
    // searched for the ODBC database instead.
    const QString catalog = GetConnectionStringValue(cs, ";Initial Catalog=", true);
    return catalog.isEmpty() ? GetConnectionStringODBCDatabase(cs) : catalog;
}

QString GetConnectionStringPassword(const QString& cs)
{
    // Access keeps the password under a key of its own, the same one BuildConnectionString writes
    // for that kind.
    if (ConnectionStringToDBType(cs) == MS_ACCESS)
        return GetConnectionStringValue(cs, ";Jet OLEDB:Database Password=");
    return GetConnectionStringValue(cs, ";Password=", true);
}

QString GetConnectionStringODBCDriver(const QString& cs)
{
    return ODBCValue(cs, "Driver=");
}
QString GetConnectionStringODBCServer(const QString& cs)
{
    return ODBCValue(cs, "SERVER=");
}

QString GetConnectionStringODBCDatabase(const QString& cs)
{
    // "Dbname=" is the Firebird key and holds the database file; "DATABASE=" is the MySQL key.
    const QString db = ODBCValue(cs, "Dbname=");
    return db.isEmpty() ? ODBCValue(cs, "DATABASE=") : db;
}

int GetConnectionStringODBCPort(const QString& cs)
{
    bool ok = false;
    const int port = ODBCValue(cs, "Port=").trimmed().toInt(&ok);
    return ok ? port : -1;
}

bool UsesIntegratedSecurity(const QString& cs)
{
    if (cs.contains(QLatin1String(";Integrated Security=SSPI"), Qt::CaseInsensitive))
        return true;
    // BuildConnectionString leaves the user out of an Access string with integrated security, so a
    // missing User ID is how that choice is read back.
    return ConnectionStringToDBType(cs) == MS_ACCESS && GetConnectionStringUserID(cs).isEmpty();
}

QString BuildConnectionString(TDBType kind, const QString& dataSource, bool integratedSecurity,
                              bool alternativeProvider, int port, const QString& odbcDriver,
                              const QString& database, const QString& password, const QString& user)
{
    auto item = [](const QString& key, const QString& value) { return ";" + key + "=" + value; };
    QString s = "Provider=" + DBTypeToProvider(kind, alternativeProvider);

    // DB2 takes the database name as Data Source and the server as Location, the reverse of what
    // the parameter names suggest. MySQL and Firebird get neither here, since their server or file
    // goes into Extended Properties below.
    if (kind == IBM_DB2)
        s += item("Data Source", database);
    else if (kind != MY_SQL && kind != FIREBIRD)
        s += item("Data Source", dataSource);

    if (kind == IBM_DB2)
        s += item("Location", dataSource);
    else if (kind != MY_SQL && !database.isEmpty())
        s += item("Initial Catalog", database);

    // Only SQL Server gets an explicit SSPI item; for other kinds integrated security just means
    // that no user or password is written at this level.
    if (integratedSecurity) {
        s += item("Persist Security Info", "False");
        if (kind == MS_SQL_SERVER)
            s += item("Integrated Security", "SSPI");
    } else {
        s += item("User ID", user);
        s += item(kind == MS_ACCESS ? "Jet OLEDB:Database Password" : "Password", password);
        s += item("Persist Security Info", "True");
    }

    // The nested string is enclosed in double quotes so that its own ";" do not end the outer
    // value. Server h, port 3306 and database d give ;Extended
    // Properties="Driver=...;SERVER=h;Port=3306;DATABASE=d". A port of 0 or less is left out.
    if (kind == MY_SQL) {
        s += ";Extended Properties=\"Driver=" + odbcDriver + item("SERVER", dataSource);
        if (port > 0)
            s += item("Port", QString::number(port));
        if (!database.isEmpty())
            s += item("DATABASE", database);
        s += '"';
    } else if (kind == FIREBIRD) {
        // The data source is the database file and goes into Dbname. Password and user are added
        // only when not empty, and the port is not used for this kind.
        s += ";Extended Properties=\"Driver=" + (odbcDriver.isEmpty() ? kDefaultFirebirdDriver : odbcDriver);
        s += item("Dbname", dataSource);
        if (!password.isEmpty())
            s += item("PWD", password);
        if (!user.isEmpty())
            s += item("UID", user);
        s += '"';
    }
    return s;
}

QString SetConnectionStringDatabase(const QString& database, const QString& cs)
{
    const TDBType kind = ConnectionStringToDBType(cs);
    // For Access and Firebird the file is the database, so there is nothing to replace; an empty
    // name also leaves the string as it is.
    if (kind == MS_ACCESS || kind == FIREBIRD || database.isEmpty())
        return cs;
    int pos = cs.indexOf(QLatin1String("Initial Catalog"));
    if (pos < 0)
        pos = cs.indexOf(QLatin1String("DATABASE="));
    if (pos < 0)
        return cs + ";Initial Catalog=" + database;
    const int eq = cs.indexOf('=', pos);
    QString result = cs.left(eq + 1) + database;
    const int semi = cs.indexOf(';', eq + 1);
    const int quote = cs.indexOf('"', eq + 1);
    int rest = -1;
    // The old value ends at the nearer of ";" and the double quote. In DATABASE=old" at the end of
    // a MySQL string there is no ";" (-1), so qMax picks the quote and the closing quote of
    // Extended Properties survives. When both are -1 the old value was last and nothing follows.
    if (semi >= 0 && quote >= 0)
        rest = qMin(semi, quote);
    else
        rest = qMax(semi, quote);
    if (rest >= 0)
        result += cs.mid(rest);
    return result;
}

QString DatabaseQualifierPrefix(const QString& cs, TDBType kind, bool quoted)
{
    if (kind != MY_SQL)
        return QString();
    QString db = GetConnectionStringDatabase(cs);
    if (db.isEmpty())
        return QString();
    if (quoted)
        db = "`" + db + "`";
    // A name in back-quotes ends with a back-quote and so gets its dot: shop becomes `shop`. with
    // the dot outside. Only an unquoted name that already ends with a dot is left alone.
    if (!db.endsWith('.'))
        db += '.';
    return db;
}

QString MaskConnectionStringPassword(const QString& cs, QChar maskChar)
{
    // "Password=" also covers "Jet OLEDB:Database Password=".
    static const QRegularExpression key(QStringLiteral("(password|pwd)\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString mask(ConnectionStringPasswordMaskLength, maskChar);
    QString out;
    int from = 0;
    auto it = key.globalMatch(cs);
    // Copies the text up to each password value, adds the mask and continues at the end of that
    // value. "Password=xy;Z=1" becomes "Password=********;Z=1". An empty value is masked as well,
    // so it looks like any other.
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() < from)
            continue; // inside a value already masked
        int start = m.capturedEnd();
        int end;
        if (start < cs.size() && (cs[start] == '"' || cs[start] == '{')) {
            const QChar close = cs[start] == '"' ? QChar('"') : QChar('}');
            ++start;
            end = cs.indexOf(close, start);
        } else {
            // An unquoted value also stops at a double quote, because a PWD at the end of Extended
            // Properties is followed by the quote that closes the nested string.
            end = start;
            while (end < cs.size() && cs[end] != ';' && cs[end] != '"')
                ++end;
        }
        // An opening quote or brace that is never closed masks the whole rest of the string.
        if (end < 0)
            end = cs.size();
        out += cs.mid(from, start - from) + mask;
        from = end;
    }
    out += cs.mid(from);
    return out;
}

QString ConnectionStringTarget(const QString& cs)
{
    const QString ds = GetConnectionStringDataSource(cs);
    if (!ds.isEmpty())
        return ds;
    switch (ConnectionStringToDBType(cs)) {
    case FIREBIRD:
        return GetConnectionStringODBCDatabase(cs);
    case MY_SQL:
        return GetConnectionStringODBCServer(cs);
    default:
        return ds;
    }
}

QString GetConnectionDescription(const QString& cs, bool withAuthentication, const QString& separator)
{
    const TDBType kind = ConnectionStringToDBType(cs);
    auto item = [](const QString& label, const QString& value) {
        return Format("%s: \"%s\"", {label, value});
    };
    QStringList items;
    items << item(QStringLiteral("Database"), DBTypeToDisplayName(kind));
    items << item(kind == MS_ACCESS || kind == FIREBIRD ? QStringLiteral("File") : QStringLiteral("Server"),
                  ConnectionStringTarget(cs));
    if (withAuthentication)
        items << item(QStringLiteral("Authentication mode"), UsesIntegratedSecurity(cs)
                                                                 ? QStringLiteral("Windows Authentication")
                                                                 : QStringLiteral("SQL Authentication"));
    return items.join(separator);
}

QString DatabaseStatusBarText(TDBType kind, const QString& dataSource, const QString& database)
{
    if (kind == UNDEF)
        return QString();
    QString text = DBTypeToDisplayName(kind) + ": ";
    if (kind == MS_ACCESS) {
        // Without a separator both searches give -1, and mid(0) keeps the whole name. For
        // C:\data\main.mdb only main.mdb is shown.
        const int slash = qMax(dataSource.lastIndexOf('\\'), dataSource.lastIndexOf('/'));
        text += dataSource.mid(slash + 1);
    } else {
        text += dataSource;
    }
    if ((kind == MS_SQL_SERVER || kind == IBM_DB2 || kind == MY_SQL) && !database.isEmpty())
        text += "/" + database;
    return text + "     ";
}

static QString InFolder(const QString& folder, const QString& name)
{
    // An empty folder gives the bare name, not "/name", which would point at the root.
    if (folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\'))
        return folder + name;
    return folder + "/" + name;
}

QString DefaultMDBFileName(const QString& folder)
{
    return InFolder(folder, "Harrowmere.mdb");
}

QString DefaultMDBConnectionString(const QString& folder)
{
    // The string carries no User ID, so UsesIntegratedSecurity answers true for it.
    return "Provider=" + DBTypeToProvider(MS_ACCESS) + ";Data Source=" + DefaultMDBFileName(folder) +
           ";Persist Security Info=False";
}

QString DefaultFDBFileName(const QString& folder)
{
    return InFolder(folder, "Harrowmere.fdb");
}

QString FirebirdFileConnectionString(const QString& file)
{
    // Gives a string whose Extended Properties hold the default driver, Dbname with the file and
    // UID=SYSDBA; PWD is missing there because the password is empty.
    return BuildConnectionString(FIREBIRD, file, false, false, 0, QString(), QString(), QString(), "SYSDBA");
}

QString UnquotedConnectionStringValue(QString value)
{
    // The closing quote goes only together with an opening one. Both a fully quoted value and the
    // form GetConnectionStringValue returns, with the opening quote alone, come out bare; a single
    // quote character becomes empty.
    if (value.startsWith('"')) {
        value.remove(0, 1);
        if (value.endsWith('"'))
            value.chop(1);
    }
    return value;
}

QString QuotedConnectionStringValue(const QString& value)
{
    // Reading ends a quoted value at the next double quote, so one inside it would cut the value
    // short when read back.
    if (value.contains('"'))
        throw EInvalidArgumentValue(
            QStringLiteral("The value \"%1\" cannot be written into a connection string: "
                           "it holds a double quote.")
                .arg(value));
    return '"' + value + '"';
}

void TKOVDBConnectData::AssignFrom(const QString& cs)
{
    Application = QCoreApplication::applicationName();
    Server = UnquotedConnectionStringValue(GetConnectionStringDataSource(cs));
    Database = UnquotedConnectionStringValue(GetConnectionStringDatabase(cs));
    IntegratedSecurity = UsesIntegratedSecurity(cs);
    // With integrated security Password and User keep what they held before; an object that is
    // used again is not cleared.
    if (!IntegratedSecurity) {
        Password = UnquotedConnectionStringValue(GetConnectionStringPassword(cs));
        User = UnquotedConnectionStringValue(GetConnectionStringUserID(cs));
    }
}

QString StoredConnectionString(const QString& connectionString)
{
    // Must use the same key number as ConnectionStringFromStored, which reverses this step.
    return ScrambleText(connectionString, StoredConnectionStringKey);
}

QString ConnectionStringFromStored(const QString& stored)
{
    // A text that UnscrambleText rejects with an Exception is taken for a plain connection string,
    // so the caller gets a string to use instead of an error.
    try {
        return UnscrambleText(stored, StoredConnectionStringKey);
    } catch (const Exception&) {
        return stored;
    }
}
