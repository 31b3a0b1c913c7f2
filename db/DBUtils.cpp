#include "DBUtils.h"

#include "ConnectionString.h"
#include "DBConnection.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "SqlServerBrowser.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

// Sections of an ini file with their key=value pairs, in file order. The
// driver manager's files are plain enough for this.
struct IniSection {
    QString name;
    QList<QPair<QString, QString>> values;
};

QList<IniSection> ReadIniFile(const QString& fileName)
{
    QList<IniSection> sections;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // As the driver manager reads it: the name runs to the "]" or, when
        // that is missing, to the end of the line; what follows is ignored.
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            sections.append({line.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !sections.isEmpty())
            sections.last().values.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// The driver manager's machine-wide files live in ODBCSYSINI (default /etc).
QString OdbcSystemFile(const QString& name)
{
    return QDir(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"))).filePath(name);
}

QString LockFileName(const QString& fileName)
{
    const QFileInfo fi(fileName);
    return fi.path() + '/' + fi.completeBaseName() + QStringLiteral(".ldb");
}

} // namespace

QString TDbUtils::GetQuotedName(const QString& name, const QString& connectionString,
                                bool replaceInvalidChars, bool forceQuoting)
{
    QChar open = '"';
    QChar close = '"';
    const QString provider = [&] {
        const qsizetype p = connectionString.indexOf(QStringLiteral("Provider="));
        if (p < 0)
            return QString();
        const qsizetype start = p + 9;
        const qsizetype end = connectionString.indexOf(';', start);
        return connectionString.mid(start, end < 0 ? -1 : end - start);
    }();
    if (provider.compare(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) == 0 ||
        provider.compare(QStringLiteral("Microsoft.ACE.OLEDB.12.0"), Qt::CaseInsensitive) == 0) {
        open = '[';
        close = ']';
    } else if (provider.startsWith(QStringLiteral("MSDASQL"), Qt::CaseInsensitive)) {
        const qsizetype dsnPos = connectionString.indexOf(QStringLiteral("DSN="), 0, Qt::CaseInsensitive);
        QString driver;
        if (dsnPos >= 0) {
            const qsizetype start = dsnPos + 4;
            const qsizetype end =
                connectionString.indexOf(QRegularExpression(QStringLiteral("[;\"]")), start);
            driver = ODBCDataSourceDriver(connectionString.mid(start, end < 0 ? -1 : end - start));
        }
        if (driver.contains(QStringLiteral("MySQL"), Qt::CaseInsensitive) ||
            connectionString.contains(QStringLiteral("MySQL"), Qt::CaseInsensitive)) {
            open = '`';
            close = '`';
        }
    }

    if (name.startsWith(open) && name.size() > 1 && name.indexOf(close, 1) == name.size() - 1)
        return name;
    const QString n = replaceInvalidChars ? ReplaceInvalidSQLChars(name) : name;
    if (!forceQuoting && !n.contains(' '))
        return n;
    QString inner = n;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

QString TDbUtils::GetUnionQuery(const QStringList& tableNames, bool useSubQuery, const QString& columns)
{
    if (tableNames.isEmpty())
        return QString();
    const auto select = [&](const QString& table) {
        return QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    };
    QString result = select(tableNames.first());
    for (qsizetype i = 1; i < tableNames.size(); ++i)
        result = QStringLiteral("%1 UNION ALL %2").arg(result, select(tableNames.at(i)));
    if (useSubQuery && tableNames.size() > 1)
        result = QStringLiteral("SELECT %1 FROM %2").arg(columns, '(' + result + ')');
    return result;
}

bool TDbUtils::IsAccessDBCorrupt(const QString& fileName, const QString& password, bool)
{
    // The check opens the file through the Access engine; without one the
    // answer would be a guess from the lock file, so the caller learns that
    // the test cannot be made here.
    const QString cs =
        BuildConnectionString(MS_ACCESS, fileName, false, false, -1, QString(), QString(), password, "Admin");
    TDBConnection::Create(cs)->Open();
    return false;
}

namespace {

bool IsPlainNameStart(QChar c)
{
    return c.isLetter() || c == '_';
}

bool IsPlainNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#';
}

QChar ClosingQuote(QChar open)
{
    if (open == '"' || open == '`')
        return open;
    if (open == '[')
        return ']';
    return QChar();
}

// Reads one part of a qualified name from pos; false when there is no valid
// part there. An empty part is allowed when allowEmpty.
bool ReadNamePart(const QString& text, qsizetype& pos, bool allowEmpty)
{
    const qsizetype n = text.size();
    if (pos >= n || text[pos] == '.')
        return allowEmpty;
    const QChar closing = ClosingQuote(text[pos]);
    if (!closing.isNull()) {
        const qsizetype end = text.indexOf(closing, pos + 1);
        if (end <= pos + 1)
            return false;
        for (qsizetype i = pos + 1; i < end; ++i)
            if (text[i].unicode() < 32 || text[i] == QChar(0x7f))
                return false;
        pos = end + 1;
        return true;
    }
    if (!IsPlainNameStart(text[pos]))
        return false;
    ++pos;
    while (pos < n && IsPlainNameChar(text[pos]))
        ++pos;
    return true;
}

// Reads a qualified name from pos up to the first character that cannot
// continue it; false when what stands there is not one.
bool ReadQualifiedName(const QString& text, qsizetype& pos)
{
    if (!ReadNamePart(text, pos, false))
        return false;
    while (pos < text.size() && text[pos] == '.') {
        ++pos;
        // "db..table": the owner may be left out, the table may not.
        const bool nextIsDot = pos < text.size() && text[pos] == '.';
        if (!ReadNamePart(text, pos, nextIsDot))
            return false;
    }
    return true;
}

} // namespace

bool TDbUtils::IsValidQualifiedName(const QString& name)
{
    qsizetype pos = 0;
    return ReadQualifiedName(name, pos) && pos == name.size();
}

bool TDbUtils::IsValidColumnList(const QString& columns)
{
    if (columns.trimmed() == QStringLiteral("*"))
        return true;
    const QStringList items = columns.split(',');
    for (const QString& item : items) {
        if (!IsValidQualifiedName(item.trimmed()))
            return false;
    }
    return true;
}

bool TDbUtils::IsValidViewName(const QString& name)
{
    qsizetype pos = 0;
    if (!ReadQualifiedName(name, pos))
        return false;
    const QString rest = name.mid(pos).trimmed();
    if (rest.isEmpty())
        return pos == name.size();
    return rest.startsWith('(') && rest.endsWith(')') && rest.size() > 2 && rest != QStringLiteral("(*)") &&
           IsValidColumnList(rest.mid(1, rest.size() - 2));
}

QString TDbUtils::UnquotedDatabaseName(const QString& name, TDBType dialect)
{
    const QChar q = dialect == MY_SQL ? QChar('`') : QChar('"');
    if (name.size() > 1 && name.startsWith(q) && name.endsWith(q))
        return name.mid(1, name.size() - 2);
    return name;
}

bool TDbUtils::IsValidDatabaseName(const QString& name, TDBType dialect)
{
    const QString inner = UnquotedDatabaseName(name, dialect);
    if (inner.isEmpty() || inner.size() > GetMaxTableNameLength(dialect) || inner.front() == ' ' ||
        inner.back() == ' ')
        return false;
    for (const QChar c : inner) {
        if (!c.isLetterOrNumber() && c != '_' && c != '$' && c != '-' && c != ' ')
            return false;
    }
    return true;
}

QString TDbUtils::AddUpper(const QString& column, TDBType dialect)
{
    return (dialect == MS_ACCESS ? QStringLiteral("UCASE(") : QStringLiteral("UPPER(")) + column + ')';
}

QString TDbUtils::ReplaceInvalidSQLChars(const QString& name)
{
    QString result = name;
    for (QChar& c : result) {
        switch (c.unicode()) {
        case '.':
            c = ',';
            break;
        case '!':
            c = '|';
            break;
        case '[':
            c = '(';
            break;
        case ']':
            c = ')';
            break;
        case '"':
        case '`':
            c = '\'';
            break;
        default:
            if (c.unicode() < 31)
                c = '_';
        }
    }
    return result;
}

QString TDbUtils::QuoteSqlText(const QString& text)
{
    return SqlTextLiteral(text, UNDEF, 0);
}

QString TDbUtils::SqlTextLiteral(const QString& text, TDBType dialect, int maxLength)
{
    QString t = text;
    if (maxLength > 0 && t.size() > maxLength) {
        qsizetype cut = maxLength;
        if (t.at(cut - 1).isHighSurrogate())
            --cut;
        t.truncate(cut);
    }
    t.replace('\'', QStringLiteral("''"));
    if (dialect == MY_SQL)
        t.replace('\\', QStringLiteral("\\\\"));
    return '\'' + t + '\'';
}

QString TDbUtils::DateTimeToSqlText(TDateTime time)
{
    // 0 is "now", the program's clock like every other time it stores.
    if (time == 0)
        time = Now();
    // Calendar arithmetic only: no time zone may move the wall-clock time.
    qint64 days = static_cast<qint64>(std::floor(time));
    qint64 msecs = std::llround((time - static_cast<double>(days)) * 86400000.0);
    if (msecs >= 86400000) {
        ++days;
        msecs -= 86400000;
    }
    const QDate d = QDate(1899, 12, 30).addDays(days);
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    return QuoteSqlText(QStringLiteral("%1-%2-%3 %4:%5:%6")
                            .arg(d.year())
                            .arg(d.month())
                            .arg(d.day())
                            .arg(t.hour())
                            .arg(t.minute())
                            .arg(t.second()));
}

QString TDbUtils::BracketedName(const QString& name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

void TDbUtils::GetAccessibleMSSQLServers(QStringList& list)
{
    const QStringList found = TSqlServerBrowser::Discover();
    for (const QString& name : found)
        if (!list.contains(name, Qt::CaseInsensitive))
            list << name;
}

int TDbUtils::GetMaxTableNameLength(TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
    case IBM_DB2:
        return 128;
    case ORACLE:
        return 30;
    case FIREBIRD:
        return 31;
    default:
        return 64;
    }
}

QString TDbUtils::GetDropIndexQuery(const QString& index, const QString& table, TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("DROP INDEX %1.%2").arg(table, index);
    case MS_ACCESS:
    case MY_SQL:
        return QStringLiteral("DROP INDEX %1 on %2").arg(index, table);
    default:
        return QStringLiteral("DROP INDEX %1").arg(index);
    }
}

QString TDbUtils::GetRebuildIndexQuery(const QString& index, const QString& table, TDBType dialect)
{
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        return QString();
    case IBM_DB2:
        return QStringLiteral("REBUILD INDEX (%1.%2)").arg(table, index);
    case ORACLE:
        return QStringLiteral("ALTER INDEX %1 REBUILD").arg(index);
    case FIREBIRD:
        return QStringLiteral("ALTER INDEX %1 INACTIVE; ALTER INDEX %1 ACTIVE;").arg(index);
    default:
        return QStringLiteral("ALTER INDEX %1 on %2 REBUILD").arg(index, table);
    }
}

QString TDbUtils::GetCreateForeignKeyQuery(const QString& key, const QString& table, TDBType dialect,
                                           bool deleteCascade, bool updateCascade,
                                           const QString& referencedTable, const QString& column,
                                           const QString& referencedColumn)
{
    QString sql = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4")
                      .arg(table, key, column, referencedTable);
    if (!referencedColumn.isEmpty())
        sql += QStringLiteral(" (%1)").arg(referencedColumn);
    if (updateCascade && dialect != IBM_DB2 && dialect != ORACLE)
        sql += QStringLiteral(" ON UPDATE CASCADE");
    if (deleteCascade && dialect != IBM_DB2)
        sql += QStringLiteral(" ON DELETE CASCADE");
    return sql;
}

QString TDbUtils::GetDropForeignKeyQuery(const QString& key, const QString& table, TDBType dialect)
{
    // MySQL removes a foreign key with DROP FOREIGN KEY; dropping the index of
    // that name instead is refused while the key needs it.
    if (dialect == MY_SQL)
        return QStringLiteral("ALTER TABLE %1 DROP FOREIGN KEY %2").arg(table, key);
    return QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, key);
}

QString TDbUtils::GetEnableForeignKeyQuery(bool enable, const QString& key, TDBType dialect,
                                           const QString& table)
{
    switch (dialect) {
    case MS_SQL_SERVER:
        return QStringLiteral("ALTER TABLE %1 %2 CONSTRAINT %3")
            .arg(table, enable ? QStringLiteral(" CHECK ") : QStringLiteral(" NOCHECK "), key);
    case IBM_DB2:
        return QStringLiteral("ALTER TABLE %1 ALTER FOREIGN KEY %2 %3")
            .arg(table, key, enable ? QStringLiteral(" ENFORCED ") : QStringLiteral(" NOT ENFORCED "));
    case ORACLE:
        return QStringLiteral("ALTER TABLE %1 MODIFY CONSTRAINT %2 %3")
            .arg(table, key, enable ? QStringLiteral(" ENABLE ") : QStringLiteral(" DISABLE "));
    default:
        return QString();
    }
}

QString TDbUtils::CreateServerDatabaseQuery(const QString& databaseName, TDBType dialect)
{
    if (databaseName.isEmpty() || dialect == MS_ACCESS)
        return QString();
    const QChar q = dialect == MY_SQL ? QChar('`') : QChar('"');
    if (databaseName.size() > 1 && databaseName.startsWith(q) &&
        databaseName.indexOf(q, 1) == databaseName.size() - 1)
        return QStringLiteral("CREATE DATABASE ") + databaseName;
    QString inner = databaseName;
    inner.replace(q, QString(2, q));
    return QStringLiteral("CREATE DATABASE ") + q + inner + q;
}

QString TMDBUtils::CreateMDBFile(const QString& fileName, bool, bool, const QString&, bool)
{
    throw EKovException(
        QStringLiteral("Access database files are not available on this platform (\"%1\").").arg(fileName));
}

bool TMDBUtils::CompactMDBFile(const QString&, bool, const QString&)
{
    return false;
}

int TMDBUtils::GetConnectionCount(const QString& fileName)
{
    const QFileInfo lock(LockFileName(fileName));
    if (!lock.exists())
        return 0;
    return std::max<qint64>(1, lock.size() / 64);
}

void GetInstalledODBCDrivers(QStringList& list, const QString& nameMask)
{
    list.clear();
    const QRegularExpression mask(
        QRegularExpression::wildcardToRegularExpression(nameMask.isEmpty() ? QStringLiteral("*") : nameMask,
                                                        QRegularExpression::DefaultWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    for (const IniSection& s :
         ReadIniFile(OdbcSystemFile(qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"))))) {
        if (!s.name.isEmpty() && s.name.compare(QStringLiteral("ODBC"), Qt::CaseInsensitive) != 0 &&
            mask.match(s.name).hasMatch())
            list.append(s.name);
    }
}

QString ODBCDataSourceDriver(const QString& dataSourceName)
{
    const QStringList files = {
        qEnvironmentVariable("ODBCINI", QDir::homePath() + QStringLiteral("/.odbc.ini")),
        OdbcSystemFile(QStringLiteral("odbc.ini"))};
    for (const QString& file : files) {
        for (const IniSection& s : ReadIniFile(file)) {
            if (s.name.compare(dataSourceName, Qt::CaseInsensitive) != 0)
                continue;
            for (const auto& [key, value] : s.values) {
                if (key.compare(QStringLiteral("Driver"), Qt::CaseInsensitive) == 0)
                    return value;
            }
        }
    }
    return QString();
}
