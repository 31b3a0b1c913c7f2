/*
 * Copies scan roots from one database to another and can also write ROOTS rows out as INSERT
 * statements. Pump drives the copy: it reads the source's ROOTS rows in ID order, creates the data
 * tables under the same prefix, then has a TRootsCopier insert the row and the four tables. Both
 * classes take their connections from the thread's pool, so dialect, qualifiers and session
 * settings belong to those connections. The column list built by MatchColumns fixes the order of
 * the "?" markers and of the bound values alike. A root that cannot be copied becomes a line in
 * Skipped and the loop goes on with the next one.
 */
#include "DataPump.h"

#include "ConnectionSchemaSteps.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "DBUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Copy works through the tables in this order and stops at the first that fails, so the folders
// are committed before any file row goes in.
const TDBTableType DataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion};

QString DriverMessage(const std::exception& e)
{
    // The cast on a pointer gives null for other exceptions instead of throwing, so those fall
    // through to the general message.
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

// A prefix names tables in CREATE and DROP statements: only a plain name.
bool IsPlainPrefix(const QString& prefix)
{
    // The first character must be a letter or underscore, which also turns away an empty prefix:
    // "scan1" passes, "1scan" and "a b" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return plain.match(prefix).hasMatch();
}

// Strips each trailing underscore: "scan__" becomes "scan". A prefix of underscores alone ends up
// empty and then fails IsPlainPrefix.
QString Bare(QString prefix)
{
    while (prefix.endsWith('_'))
        prefix.chop(1);
    return prefix;
}

// Three columns give "?,?,?"; none give an empty text.
QString Markers(int columns)
{
    QStringList m;
    for (int i = 0; i < columns; ++i)
        m << QStringLiteral("?");
    return m.join(',');
}

// Values travel as the destination's driver takes them.
QVariant Portable(const QVariant& value)
{
    // In Qt 6 a QVariant that holds a null QString does not itself count as null, so such texts
    // pass this test and reach the last one.
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // An empty text stays the empty text (drivers would bind a null QString
    // as NULL, and the service asks for SERVER_NAME = '').
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// The qualifier in front of a database's tables (MySQL: "`db`.").
QString QualifierOf(const QString& connectionString)
{
    return DatabaseQualifierPrefix(connectionString, ConnectionStringToDBType(connectionString), true);
}

} // namespace

// The caller binds columns times rows values, row after row, each row in the order of the column
// list. Table and column names go into the text as they are, since markers can stand for values
// but not for names.
QString BatchInsertQuery(TDBType dialect, const QString& table, const QStringList& columns, int rows)
{
    const QString c = columns.join(',');
    const QString m = Markers(columns.size());
    // Zero or less counts as one row, so the statement has at least one set of markers.
    rows = qMax(1, rows);
    QString sql;
    switch (dialect) {
    case MS_SQL_SERVER:
        // SQL Server refuses explicit values for an identity column unless IDENTITY_INSERT is on,
        // and a session may have it on for one table at a time. So it goes off again at the end of
        // the same batch, before the next table needs it.
        sql = "SET IDENTITY_INSERT " + table + " ON;" + " begin transaction;" + " INSERT INTO " + table +
              " (" + c + ") ";
        // Two rows of two columns give "Select ?,? Union All Select ?,? ;": the last row ends the
        // statement instead of joining another.
        for (int i = 0; i < rows; ++i)
            sql += i + 1 < rows ? " Select " + m + " Union All " : " Select " + m + " ;";
        return sql + " commit transaction;" + " SET IDENTITY_INSERT " + table + " OFF;";
    case MS_ACCESS:
        // This form holds one row whatever the row count says, so the values bound to it must be
        // those of a single row; Pump keeps its batch at 1 for Access.
        return " INSERT INTO " + table + " (" + c + ") SELECT " + m + " ;";
    case ORACLE:
        sql = " INSERT INTO " + table + " (" + c + ") ";
        // Each row is a SELECT of markers from dual, Oracle's one-row table.
        for (int i = 0; i < rows; ++i)
            sql += i + 1 < rows ? " SELECT " + m + " from dual Union " : " SELECT " + m + " from dual ";
        return sql;
    default:
        // MySQL, Firebird (one row a statement there) and DB2: one
        // multi-row VALUES.
        sql = "INSERT INTO " + table + " (" + c + ") Values ";
        // Two rows of two columns give "( ?,? ), ( ?,? )"; the comma is left off after the last
        // row.
        for (int i = 0; i < rows; ++i)
            sql += i + 1 < rows ? " ( " + m + " ), " : " ( " + m + " )";
        return sql;
    }
}

// ---------------------------------------------------------------- copier

TRootsCopier::TRootsCopier(const QString& sourceConStr, const QString& destinationConStr)
    : fSourceDBType(ConnectionStringToDBType(sourceConStr)),
      fDestinationDBType(ConnectionStringToDBType(destinationConStr)),
      fSourceQualifier(QualifierOf(sourceConStr)), fDestinationQualifier(QualifierOf(destinationConStr))
{
    fSource = TDBConnectionPool::ForThread(sourceConStr, 10, 900);
    fDestination = TDBConnectionPool::ForThread(destinationConStr, 10, 900);
    fDestination->SetCommandTimeout(900);
}

TRootsCopier::~TRootsCopier() = default;

// The first test looks at the end of the name and so covers any prefix before WASTED_SPACE, while
// FILETYP must be the whole name. MatchColumns asks here first, so an excluded column is neither
// inserted nor added to the destination.
bool TRootsCopier::Excluded(const QString& column)
{
    return column.endsWith(QStringLiteral("WASTED_SPACE"), Qt::CaseInsensitive) ||
           column.compare(QStringLiteral("FILETYP"), Qt::CaseInsensitive) == 0;
}

// Returns the source's column names, without the excluded ones, in source order. Callers build
// both the INSERT and its values from this one list, so the two stay in step.
QStringList TRootsCopier::MatchColumns(const TDBRecordSet& source, const QString& destTable)
{
    // The condition matches no row; the query is run for its field names alone.
    auto probe = fDestination->Query("SELECT * FROM " + destTable + " WHERE 1=0");
    QSet<QString> present;
    // Names are compared in upper case because the databases report them in different case.
    for (int i = 0; i < probe->FieldCount(); ++i)
        present.insert(probe->FieldName(i).toUpper());
    // Closed before the ALTER statements below, so that no open cursor on the table stands in
    // their way.
    probe->Close();
    QStringList columns;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const QString name = source.FieldName(i);
        if (Excluded(name))
            continue;
        if (!present.contains(name.toUpper())) {
            // A column of an older program's table comes along.
            const TDBColumnType type = ColumnTypeOfColumn(name);
            // Text columns are added with a length of 255; other types pass 0. The table is
            // altered before the INSERT that names the new column.
            fDestination->Execute(GetAlterColumnQuery(fDestinationDBType, TAlterColumnOperation::acAdd,
                                                      destTable, name, QString(), an_DontChange,
                                                      type == ct_UnicodeString ? 255 : 0, type));
        }
        columns << name;
    }
    return columns;
}

bool TRootsCopier::CopyOneRootRow(TDBRecordSet& recordSet)
{
    const QString table = fDestinationQualifier + RootsTableName();
    try {
        const QStringList columns = MatchColumns(recordSet, table);
        QVariantList values;
        // Values are fetched by name, because excluded columns make positions in the list differ
        // from those in the record set.
        for (const QString& c : columns)
            values << Portable(recordSet.Field(c));
        fDestination->Execute(BatchInsertQuery(fDestinationDBType, table, columns, 1), values);
        return true;
    } catch (const EOleException& e) {
        fLastError = "Error while insert new ROOTS entry:\r\n\r\n" + DriverMessage(e);
        return false;
    }
}

// Each table is copied in a transaction of its own. Tables committed earlier therefore stay when a
// later one fails, and it is up to the caller to drop them, as Pump does.
bool TRootsCopier::CopyTable(TDBTableType tableType, const QString& sourceTable, const QString& destTable,
                             int rowCount, const TPumpProgress& progress)
{
    // The count serves the progress display; the loop itself runs until the record set ends.
    const qint64 total = fSource->Query("SELECT COUNT(*) FROM " + sourceTable)->Field(0).toLongLong();
    auto rows = fSource->Query("SELECT * FROM " + sourceTable + " ORDER BY " + PrimaryKeyColumn(tableType));
    // With no rows the destination table is left as it is: no column is added and progress is not
    // called.
    if (rows->Eof())
        return true;
    const QStringList columns = MatchColumns(*rows, destTable);
    QList<int> fields;
    // Positions are looked up once here, so the row loop need not search by name for every value.
    for (const QString& c : columns)
        fields << rows->FieldIndex(c);
    const QString caption = "Copy Information of " + TableTypeDisplayName(tableType);
    const QString full = BatchInsertQuery(fDestinationDBType, destTable, columns, rowCount);
    qint64 done = 0;
    fDestination->BeginTrans();
    try {
        QVariantList values;
        values.reserve(columns.size() * rowCount);
        int inBatch = 0;
        // Sends the collected rows as one statement. With 250 rows and a batch of 100 it runs
        // twice with the full text, then once with a text built for the remaining 50, since the
        // number of markers must equal the number of values.
        auto flush = [&] {
            if (inBatch == 0)
                return;
            const QString sql = inBatch == rowCount
                                    ? full
                                    : BatchInsertQuery(fDestinationDBType, destTable, columns, inBatch);
            fDestination->ExecuteKept(sql, values, false, nullptr);
            done += inBatch;
            // Counts rows as they are sent, and a rollback does not take them off again.
            fRowsCopied += inBatch;
            values.clear();
            inBatch = 0;
        };
        for (; !rows->Eof(); rows->MoveNext()) {
            for (int f : fields)
                values << Portable(rows->Field(f));
            if (++inBatch == rowCount) {
                flush();
                // An empty function means nobody is listening. A false answer is thrown as an
                // exception, so a cancel takes the same way through rollback and LastError as a
                // failed INSERT.
                if (progress && !progress(caption, done, total))
                    throw EBaseDBException("The copy was cancelled.");
            }
        }
        // Sends the last, shorter batch; when the row count is a multiple of the batch size there
        // is nothing left and it returns at once.
        flush();
        fDestination->CommitTrans();
        // The rows are committed by now, so the answer is ignored: a cancel at this point no
        // longer undoes the table.
        if (progress)
            progress(caption, done, total);
        return true;
    } catch (const std::exception& e) {
        // A failing rollback is swallowed so that LastError reports the error that started it.
        try {
            fDestination->RollbackTrans();
        } catch (...) {
        }
        fLastError = "Error while insert new table entry:\r\n\r\n" + DriverMessage(e);
        return false;
    }
}

bool TRootsCopier::Copy(const QString& sourceTablePrefix, const QString& destTablePrefix, int rowCount,
                        const TPumpProgress& progress)
{
    const QString source = fSourceQualifier + TSchemaSteps::WithUnderscore(sourceTablePrefix);
    const QString dest = fDestinationQualifier + TSchemaSteps::WithUnderscore(destTablePrefix);
    // Rows come in key order; a folder may still name a parent of a higher
    // key, so the self-reference waits for the end where the engine allows.
    const bool pauseChecks = fDestinationDBType == MY_SQL;
    if (pauseChecks)
        fDestination->Execute(QStringLiteral("SET FOREIGN_KEY_CHECKS=0"));
    bool ok = true;
    for (TDBTableType t : DataTables) {
        ok = CopyTable(t, PrefixedTableName(t, source), PrefixedTableName(t, dest), qMax(1, rowCount),
                       progress);
        if (!ok)
            break;
    }
    // Runs after a failed copy too: the setting belongs to the session, and later statements on
    // this connection would otherwise go unchecked.
    if (pauseChecks) {
        try {
            fDestination->Execute(QStringLiteral("SET FOREIGN_KEY_CHECKS=1"));
        } catch (const EOleException&) {
        }
    }
    if (ok && fDestinationDBType == FIREBIRD) {
        // New rows of the copy get keys past every copied one.
        for (TDBTableType t : DataTables) {
            const QString table = PrefixedTableName(t, TSchemaSteps::WithUnderscore(destTablePrefix));
            // If the highest copied key is 812, the generator is set to 812 and the next step of
            // one yields 813. For an empty table MAX is NULL, which reads as 0.
            const qint64 max = fDestination->Query("SELECT MAX(" + PrimaryKeyColumn(t) + ") FROM " + table)
                                   ->Field(0)
                                   .toLongLong();
            fDestination->Execute("SET GENERATOR " + SequenceName(table, FIREBIRD) + " TO " +
                                  QString::number(max));
        }
    }
    return ok;
}

// ---------------------------------------------------------------- pump

const QString TDataPump::RootsScriptColumns = QStringLiteral(
    "PATH,SCANINTERVALL,SCANNOW,SCANHOUR,NEXTSCAN_TIME,FOLLOWREPARSEPOINTS,SCAN_PRIORITY,HISTORY_PERIOD,"
    "DATA_TABLE_PREFIX,INCLUDE_ADS,USE_CHGJRL,SERVER_NAME,DATA_BASE,ONLY_INIT_SCANS,SSH_SERVER_NAME,"
    "SSH_SERVER_PORT,SSH_USER_NAME,SSH_USER_PWD,CLEAN_COLLECT,SAVE_MD5_CHECKSUM,REFRESH_ROOTS,SCHEDULE_WEEK_"
    "DAYS,"
    "SCHEDULE_MONTH_DAYS,EXCLUDE_PATTERN,NOTIFICATION,PARENT_ID,FLAGS,ROLE_READ_DATA,COST_VALUE,COST_UNIT");

TDataPump::TDataPump(const QString& sourceConStr, const QString& destinationConStr,
                     const QString& scriptFolder)
    : fSourceConStr(sourceConStr), fDestConStr(destinationConStr), fScriptFolder(scriptFolder),
      fSourceDBType(ConnectionStringToDBType(sourceConStr)),
      fDestDBType(ConnectionStringToDBType(destinationConStr))
{
    // The connections are not kept here; Pump and RootsScript ask the pool again with the same
    // arguments. A database that cannot be opened is thus reported on construction.
    TDBConnectionPool::ForThread(fSourceConStr, 10, 900);
    TDBConnectionPool::ForThread(fDestConStr, 10, 900);
}

namespace {

// Joins 3 and 7 to "3,7" for an IN clause. Callers leave the clause out for an empty list, because
// "in ()" is not valid SQL.
QString IdList(const QList<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

} // namespace

TDataPump::TResult TDataPump::Pump(bool dropExisting, const QList<int>& rootIds, int rowCount,
                                   const TPumpProgress& progress)
{
    TResult result;
    // Access and Firebird get one row per statement, whatever the caller asked for.
    const int batch = fDestDBType == MS_ACCESS || fDestDBType == FIREBIRD ? 1 : qMax(1, rowCount);
    TRootsCopier copier(fSourceConStr, fDestConStr);
    QString sql = "SELECT * FROM " + QualifierOf(fSourceConStr) + "ROOTS";
    if (!rootIds.isEmpty())
        sql += " WHERE ROOT_ID in (" + IdList(rootIds) + ")";
    sql += " ORDER BY ROOT_ID";
    auto roots = copier.SourceConnection()->Query(sql);
    if (roots->Eof()) {
        result.Skipped << QStringLiteral("Could not find any root directories in connected Database.");
        return result;
    }
    TDBConnectionPtr destination = copier.DestinationConnection();
    TConnectionSchemaSteps dest(destination, fScriptFolder);
    const QString destRoots = dest.SchemaQualifier() + "ROOTS";
    // ROOTS must be there before the loop, which looks for taken IDs in it and inserts into it.
    dest.CreateTable(tt_roots, QString());
    dest.CreateEventLogTable();
    for (; !roots->Eof(); roots->MoveNext()) {
        const int id = roots->Field(QStringLiteral("ROOT_ID")).toInt();
        const QString path = roots->Field(QStringLiteral("PATH")).toString();
        const QString name = "ROOT \"" + path + "\"";
        const QString prefix = Bare(roots->Field(QStringLiteral("DATA_TABLE_PREFIX")).toString());
        if (!IsPlainPrefix(prefix)) {
            result.Skipped << name + " was not exported: its data-table prefix is not a plain name.";
            continue;
        }
        // Rows keep their ROOT_ID, so a taken ID would collide. The check comes before the drop
        // and create steps, which leaves the destination's own tables of that prefix alone.
        auto taken =
            destination->Query("SELECT 1 FROM " + destRoots + " WHERE ROOT_ID=" + QString::number(id));
        if (!taken->Eof()) {
            result.Skipped << name + " was not exported: the destination has a root with its ID.";
            continue;
        }
        taken->Close();
        if (dropExisting)
            dest.DropDataTables(prefix, true, false);
        // Without dropExisting, tables already under this prefix end the root here, so they are
        // neither filled nor reached by the clean-up further down.
        if (!dest.CreateDataTables(prefix)) {
            result.Skipped << name + " was not exported: its tables exist in the destination.";
            continue;
        }
        // The copier's counter runs on over all roots, failed ones included; the difference is
        // added to Rows after success alone.
        const qint64 before = copier.RowsCopied();
        bool ok = copier.CopyOneRootRow(*roots);
        if (ok)
            ok = copier.Copy(prefix, prefix, batch, progress);
        if (!ok) {
            // No half copy that looks whole: its row and tables go again.
            const QString remove = "DELETE FROM " + destRoots + " WHERE ROOT_ID=" + QString::number(id);
            // The ID was free and the tables were created earlier in this pass, so the removal is
            // aimed at what this copy put there. If the DELETE fails it is logged, and the tables
            // are still dropped.
            try {
                destination->Execute(remove);
            } catch (const EOleException& e) {
                LogDatabaseError(DriverMessage(e), remove, 1, destination->CommandTimeout());
            }
            dest.DropDataTables(prefix, true, false);
            result.Skipped << name + " was not exported! " + copier.LastError() +
                                  " The partial copy was removed.";
            continue;
        }
        result.Copied << id;
        result.Rows += copier.RowsCopied() - before;
    }
    // Rows inserted with explicit IDs do not move the generator, so it is set once after the loop,
    // from the highest ID in ROOTS.
    if (fDestDBType == FIREBIRD && !result.Copied.isEmpty()) {
        // New roots there get IDs past every copied one.
        const qint64 max =
            copier.DestinationConnection()->Query("SELECT MAX(ROOT_ID) FROM ROOTS")->Field(0).toLongLong();
        copier.DestinationConnection()->Execute("SET GENERATOR " +
                                                SequenceName(QStringLiteral("ROOTS"), FIREBIRD) + " TO " +
                                                QString::number(max));
    }
    return result;
}

// Values are read from the source but quoted for the destination's dialect. ROOT_ID is not among
// the columns, so the script carries no IDs.
QString TDataPump::RootsScript(const QList<int>& rootIds)
{
    TDBConnectionPtr c = TDBConnectionPool::ForThread(fSourceConStr, 10, 900);
    QString sql = "SELECT " + RootsScriptColumns + " FROM " + QualifierOf(fSourceConStr) + "ROOTS";
    if (!rootIds.isEmpty())
        sql += " WHERE ROOT_ID in (" + IdList(rootIds) + ")";
    sql += " ORDER BY ROOT_ID";
    QString text;
    for (auto rows = c->Query(sql); !rows->Eof(); rows->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rows->FieldCount(); ++i) {
            const QVariant v = rows->Field(i);
            // Tested before the types, since a NULL field may still carry a type and would
            // otherwise be written as an empty text or a zero.
            if (v.isNull()) {
                values << QStringLiteral("NULL");
            } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                values << TDbUtils::SqlTextLiteral(v.toString(), fDestDBType);
            } else if (v.typeId() == QMetaType::Bool) {
                values << (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                // Seventeen significant digits are enough to read back the same double, and
                // QString::number writes a decimal point whatever the locale.
                values << QString::number(v.toDouble(), 'g', 17);
            } else {
                values << v.toString();
            }
        }
        text += "INSERT INTO ROOTS (" + RootsScriptColumns + ") Values" + "\r\n" + "( " + values.join(',') +
                " );" + "\r\n";
    }
    return text;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed open, write or
// commit leaves an earlier file of that name unchanged. Each of the three failures raises with the
// file's error text.
void TDataPump::SaveRootsToFile(const QString& fileName, const QList<int>& rootIds)
{
    const QByteArray bytes = RootsScript(rootIds).toUtf8();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception("Cannot write \"" + fileName + "\": " + file.errorString());
}
