// The gateway's machinery: connections, execution with retries, background
// statements and the probes.
#include "GUIDataBase.h"

#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DBServerUtils.h"
#include "DBUtils.h"
#include "Exceptions.h"
#include "Format.h"
#include "MainThread.h"
#include "PasswordMask.h"
#include "SharedConnections.h"
#include "WindowsEventLog.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

namespace {

// Guards gDisplay only for the moment it is replaced or copied. ReportDatabaseError calls the
// display after releasing the lock.
QMutex gDisplayLock;
std::shared_ptr<IDatabaseErrorDisplay> gDisplay;

// Prefers the driver's own text when the exception is an EDBError; other exceptions give their
// general message.
QString DriverMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

// An empty pointer is allowed: ReportDatabaseError tests it and then falls back to the log.
void SetDatabaseErrorDisplay(std::shared_ptr<IDatabaseErrorDisplay> display)
{
    QMutexLocker lock(&gDisplayLock);
    gDisplay = std::move(display);
}

namespace {
// Head of a chain with one instance per thread, linked through fOuter. An error handed over on one
// thread is therefore not seen by a trap living on another.
thread_local TDatabaseErrorTrap* tInnermostTrap = nullptr;
}

TDatabaseErrorTrap::TDatabaseErrorTrap() : fOuter(tInnermostTrap)
{
    tInnermostTrap = this;
}

// Restores fOuter without checking that this trap is the innermost. Traps must end on the thread
// that made them and in reverse order, as local variables do.
TDatabaseErrorTrap::~TDatabaseErrorTrap()
{
    tInnermostTrap = fOuter;
}

// Keeps the first message only: after "A" and then "B", FirstError() still gives "A". An outer
// trap is not told what an inner one caught, neither at once nor when the inner one ends.
void TDatabaseErrorTrap::Catch(const QString& message)
{
    if (tInnermostTrap && tInnermostTrap->fFirstError.isEmpty())
        tInnermostTrap->fFirstError = PasswordMask::MaskPasswords(message);
}

TGUIDataBase::TGUIDataBase(const QString& connectionString)
    : fConnectionString(connectionString), fCommandTimeout(TADOConnectionAutoDictionary::CommandTimeout())
{
}

TGUIDataBase::~TGUIDataBase()
{
    // A consistency check can run for many minutes on a large root: it
    // stops at its next statement (and says so in the root's status); the
    // other statements are waited for.
    TerminateConsistencyChecks();
    WaitForFireAndForgetQueries();
}

// Copies the settings but no state: the access probe, the record set, the background template and
// the execution count start afresh in the clone.
std::unique_ptr<TGUIDataBase> TGUIDataBase::Clone() const
{
    auto clone = std::make_unique<TGUIDataBase>(fConnectionString);
    clone->fCommandTimeout = fCommandTimeout;
    clone->fConnectionTimeout = fConnectionTimeout;
    return clone;
}

void TGUIDataBase::ConnectionReset()
{
    // With at_none the next HasWriteAccess probes again, and the next background statement builds
    // a template with the time-outs valid then.
    std::lock_guard lock(fLock);
    fAccessType = at_none;
    fFireAndForgetConnection.reset();
}

// ---------------------------------------------------------------- identity

TDBConnectionPtr TGUIDataBase::GetDBConnection()
{
    try {
        auto c = TDBConnectionPool::ForThread(fConnectionString, fConnectionTimeout, fCommandTimeout);
        // Compared on each call so that a changed limit, also the 0 that TNoCommandTimeout sets
        // for a while, reaches a connection that is already open.
        if (c && c->CommandTimeout() != fCommandTimeout)
            c->SetCommandTimeout(fCommandTimeout);
        return c;
    } catch (const EOleException&) {
        // Only the null tells the caller of the failure. Connect makes the same pool call and lets
        // the exception through, for callers that need the reason.
        return nullptr;
    }
}

void TGUIDataBase::Connect()
{
    TDBConnectionPool::ForThread(fConnectionString, fConnectionTimeout, fCommandTimeout);
}

void TGUIDataBase::SetCommandTimeout(int seconds)
{
    // A negative value becomes 0. Statements on the calling thread's connection pick the new value
    // up at their next run; a background template already built keeps its old one until
    // ConnectionReset.
    fCommandTimeout = qMax(0, seconds);
}

void TGUIDataBase::SetConnectionTimeout(int seconds)
{
    fConnectionTimeout = qMax(0, seconds);
}

TDBType TGUIDataBase::GetCurrentDB()
{
    return ConnectionStringToDBType(fConnectionString);
}

QString TGUIDataBase::DatabaseName() const
{
    return GetConnectionStringDatabase(fConnectionString);
}

QString TGUIDataBase::DatabaseNamePrefix()
{
    return DatabaseQualifierPrefix(fConnectionString, GetCurrentDB(), true);
}

bool TGUIDataBase::WindowsAuthenticationUsed() const
{
    return UsesIntegratedSecurity(fConnectionString);
}

bool TGUIDataBase::DatabaseExistsOnConnectedServer(const QString& databaseName)
{
    return DatabaseExistsOnServer(fConnectionString, databaseName);
}

bool TGUIDataBase::HasDatabaseAccess()
{
    return GetDBConnection() != nullptr;
}

// ---------------------------------------------------------------- execution

bool TGUIDataBase::ExecuteOnce(const QString& query, const QVariantList& params, bool queryHasResult)
{
    // Counted before anything can raise, so failed attempts are included.
    ++fExecutions;
    CloseRecordSet();
    // Dropped before the new statement runs: if that raises, no rows of the previous statement are
    // left to be taken for its result.
    fRecordSet.reset();
    // Asks the pool directly instead of GetDBConnection, so a failed connection raises here and
    // goes through the caller's retries like a failed statement.
    TDBConnectionPtr c = TDBConnectionPool::ForThread(fConnectionString, fConnectionTimeout, fCommandTimeout);
    if (c->CommandTimeout() != fCommandTimeout)
        c->SetCommandTimeout(fCommandTimeout);
    fRecordSet = c->Execute(query, params, queryHasResult, &fRecordsAffected);
    return true;
}

bool TGUIDataBase::ExecuteQuery(const QString& query, const QVariantList& params, bool queryHasResult,
                                bool catchError, int retryCount)
{
    std::lock_guard lock(fLock);
    for (;;) {
        try {
            return ExecuteOnce(query, params, queryHasResult);
        } catch (const EOleException& e) {
            // Retries do not depend on the kind of database error. With retryCount 2 the statement
            // runs at most three times, with 0 once; exceptions of other types leave at once.
            if (retryCount > 0) {
                --retryCount;
                // The lock stays held: the statement and its retries are one step.
                QThread::msleep(QRandomGenerator::global()->bounded(5, 50));
                continue;
            }
            // Nothing has been shown, logged or trapped on this path; a caller passing catchError
            // false must report the error itself if it matters, as ColumnExistsInTable does.
            if (!catchError)
                throw;
            ReportDatabaseError(DriverMessage(e), query, true);
            return false;
        }
    }
}

void TGUIDataBase::ReportDatabaseError(const QString& message, const QString& sql, bool tryReconnect)
{
    // Comes before the choice between display and log, so that a trap learns of the error either
    // way.
    TDatabaseErrorTrap::Catch(message);
    std::shared_ptr<IDatabaseErrorDisplay> display;
    {
        // The copied pointer keeps the display alive while it shows the error, even if another one
        // is set meanwhile, and the lock is not held during a call that may last long.
        QMutexLocker lock(&gDisplayLock);
        display = gDisplay;
    }
    if (display && MainThread::IsMainThread()) {
        display->ShowDatabaseError(PasswordMask::MaskPasswords(message + "\r\n" + sql), tryReconnect);
        return;
    }
    LogDatabaseError(message, sql, 1, 0);
}

void TGUIDataBase::LogErrorToEventLog(const QString& text, int eventType, bool withCallStack)
{
    TWindowsEventLog::LogError(PasswordMask::MaskPasswords(text), static_cast<quint32>(eventType), 0,
                               QString(), withCallStack);
}

TDBConnectionPtr TGUIDataBase::FireAndForgetConnection()
{
    std::lock_guard lock(fLock);
    // Built on first use and then kept, with the time-outs of that moment.
    if (!fFireAndForgetConnection) {
        // Only a template: a pool thread opens its own connection with these
        // settings (a connection belongs to the thread that opened it).
        fFireAndForgetConnection = TDBConnection::Create(fConnectionString);
        fFireAndForgetConnection->SetConnectionTimeout(fConnectionTimeout);
        // A limit of 30 becomes 900 and 1200 stays 1200; 0 also becomes 900.
        fFireAndForgetConnection->SetCommandTimeout(qMax(fCommandTimeout, 900));
    }
    return fFireAndForgetConnection;
}

void TGUIDataBase::ExecuteFireAndForgetQuery(const QString& query, bool raiseExceptions,
                                             TSQLQueryTerminateEvent onTerminate)
{
    ExecuteFireAndForgetQuery(QStringList{query}, raiseExceptions, std::move(onTerminate));
}

void TGUIDataBase::ExecuteFireAndForgetQuery(const QStringList& queries, bool raiseExceptions,
                                             TSQLQueryTerminateEvent onTerminate)
{
    const TDBType d = GetCurrentDB();
    if (!TKOVCommonGlobalOptions::AutomatedStart() && d != MS_ACCESS && d != FIREBIRD) {
        // Nobody waits for the statements: a failure goes to the log.
        auto logged = [onTerminate = std::move(onTerminate)](TSQLQueryWorkItem* item) {
            // Logged before the caller's event runs. This handler does not feed a
            // TDatabaseErrorTrap, so background failures cannot be told from the trap of the
            // thread that queued them.
            if (item && !item->ErrorMessage().isEmpty())
                LogDatabaseError(item->ErrorMessage(), item->SQLQuery().join("\r\n"), 1,
                                 item->CommandTimeOut());
            if (onTerminate)
                onTerminate(item);
        };
        QueueFireAndForgetQuery(queries, FireAndForgetConnection(), raiseExceptions, std::move(logged));
        return;
    }
    // At once, on this thread's connection; the event follows before the
    // call returns.
    TDBConnectionPtr c = GetDBConnection();
    if (!c) {
        // GetDBConnection has swallowed the reason, so the attempt is repeated to raise the real
        // exception. The termination event is not called when it does.
        if (raiseExceptions)
            Connect();
        TDatabaseErrorTrap::Catch(QStringLiteral("The database connection could not be opened."));
        LogDatabaseError("The database connection could not be opened.", queries.join("\r\n"), 1, 0);
        // The event gets null here because no work item exists; handlers must test for it.
        if (onTerminate)
            onTerminate(nullptr);
        return;
    }
    // The item gets no event of its own; it is called below, after the error has been trapped and
    // logged. The item is a local variable, so a handler must not keep the pointer.
    TSQLQueryWorkItem item(queries, c, raiseExceptions, nullptr);
    item.DoWork();
    if (!item.ErrorMessage().isEmpty()) {
        TDatabaseErrorTrap::Catch(item.ErrorMessage());
        LogDatabaseError(item.ErrorMessage(), queries.join("\r\n"), 1, c->CommandTimeout());
    }
    if (onTerminate)
        onTerminate(&item);
}

// ---------------------------------------------------------------- probes

bool TGUIDataBase::HasWriteAccess()
{
    std::lock_guard lock(fLock);
    // The answer is kept until ConnectionReset, so the probe normally runs once per connect.
    if (fAccessType == at_none) {
        try {
            ExecuteQuery(RootsWriteProbeQuery(DatabaseNamePrefix()), {}, false, false, 2);
            fAccessType = at_write;
        } catch (const EOleException&) {
            // A database error that outlasts three attempts counts as read-only, whatever its
            // cause. It is raised rather than reported, so the user sees no error for a mere
            // probe.
            fAccessType = at_read;
        }
    }
    return fAccessType == at_write;
}

bool TGUIDataBase::DBIsCaseSensitive(bool defaultValue)
{
    const TDBType d = GetCurrentDB();
    // MariaDB keeps names and paths in binary collations (case-sensitive).
    if (d == IBM_DB2 || d == ORACLE || d == FIREBIRD || d == MY_SQL)
        return true;
    if (d != MS_SQL_SERVER || !IsSQLServer2005orHigher())
        return false;
    // Held over both queries and the reads of their rows; otherwise another thread's statement
    // could replace the record set in between.
    std::lock_guard lock(fLock);
    QString collation;
    if (ExecuteQuery("SELECT collation_name FROM sys.databases WHERE name = ?", {DatabaseName()}, true, true,
                     2) &&
        !RecordSetEmptyOrNull())
        collation = GetStrReturnValue(0);
    // The server's collation stands in when the database's own row is missing, null or unreadable.
    if (collation.isEmpty() && ExecuteQuery("SELECT SERVERPROPERTY('collation')") && !RecordSetEmptyOrNull())
        collation = GetStrReturnValue(0);
    CloseRecordSet();
    if (collation.isEmpty())
        return defaultValue;
    // "Latin1_General_CS_AS" gives true, "Latin1_General_CI_AS" false.
    return collation.contains("_CS_", Qt::CaseInsensitive);
}

QString TGUIDataBase::GetConnectedDBName()
{
    const TDBType d = GetCurrentDB();
    if (d == MS_ACCESS)
        return QString();
    QString sql;
    switch (d) {
    case MY_SQL:
        sql = QStringLiteral("SELECT DATABASE()");
        break;
    case FIREBIRD:
        sql = QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
        break;
    default:
        sql = QStringLiteral("SELECT db_name(dbid) FROM master..sysprocesses WHERE spid=@@SPID");
        break;
    }
    std::lock_guard lock(fLock);
    try {
        // No retry and no report: the name is optional, and a failure of any kind gives an empty
        // string.
        if (!ExecuteQuery(sql, {}, true, false, 0) || RecordSetEmptyOrNull())
            return QString();
        const QString name = GetStrReturnValue(0).trimmed();
        CloseRecordSet();
        return name;
    } catch (...) {
        return QString();
    }
}

bool TGUIDataBase::TableExists(const QString& table)
{
    // Splits at the first dot: "scans.ROOTS" asks for table "ROOTS" in schema "scans". Without a
    // dot the database of the connection string serves as the schema.
    const int dot = table.indexOf('.');
    if (dot >= 0)
        return TableExists(table.mid(dot + 1), table.left(dot));
    return TableExists(table, DatabaseName());
}

bool TGUIDataBase::TableExists(const QString& table, const QString& schema)
{
    const TDBType d = GetCurrentDB();
    if (d == MS_ACCESS) {
        // No Access engine here: a probe of the table answers.
        return TableAccessable(table);
    }
    std::lock_guard lock(fLock);
    // False also when the query itself failed; that error has been reported by then. The emptiness
    // test must precede CloseRecordSet.
    const bool found =
        ExecuteQuery(TableExistsQuery(d, table, schema), {}, true, true, 2) && !RecordSetEmpty();
    CloseRecordSet();
    return found;
}

bool TGUIDataBase::TableAccessable(const QString& table)
{
    std::lock_guard lock(fLock);
    try {
        // Only success counts, not rows: an empty table is accessible. Failures are neither
        // retried nor reported.
        ExecuteQuery(TableProbeQuery(table), {}, true, false, 0);
        CloseRecordSet();
        return true;
    } catch (const EOleException&) {
        return false;
    }
}

bool TGUIDataBase::ProcedureExists(const QString& name)
{
    const TDBType d = GetCurrentDB();
    if (d == MS_ACCESS || d == IBM_DB2)
        return false;
    std::lock_guard lock(fLock);
    try {
        // A failed query is reported and gives false through ExecuteQuery; the catch below covers
        // database errors raised elsewhere in the block, such as while reading the record set.
        const bool found = ExecuteQuery(ProcedureExistsQuery(name, d, DatabaseName()), {}, true, true, 2) &&
                           !RecordSetEmpty();
        CloseRecordSet();
        return found;
    } catch (const EOleException&) {
        return false;
    }
}

bool TGUIDataBase::ColumnExistsInTable(const QString& table, const QString& column)
{
    const TDBType d = GetCurrentDB();
    const QString sql = ColumnExistsQuery(table, column, d);
    std::lock_guard lock(fLock);
    bool found = false;
    try {
        ExecuteQuery(sql, {}, true, false, 2);
    } catch (const EOleException& e) {
        ReportDatabaseError(DriverMessage(e), sql, true);
        CloseRecordSet();
        return false;
    }
    // On MySQL the query answers by returning a row. Elsewhere the result's field names are
    // searched, so a result without rows still proves the column; "Root_Id" matches "ROOT_ID".
    if (d == MY_SQL) {
        found = !RecordSetEmpty();
    } else if (fRecordSet) {
        for (int i = 0; i < fRecordSet->FieldCount() && !found; ++i)
            found = fRecordSet->FieldName(i).compare(column, Qt::CaseInsensitive) == 0;
    }
    CloseRecordSet();
    return found;
}

int TGUIDataBase::GetNextTableID(const QString& table, const QString& idName, int defaultID)
{
    std::lock_guard lock(fLock);
    // A failed query, no row and a null value all end in defaultID, so a caller cannot tell them
    // apart by the result.
    if (!ExecuteQuery(GetNextIdentityQuery(table, idName, GetCurrentDB())) || RecordSetEmptyOrNull()) {
        CloseRecordSet();
        return defaultID;
    }
    // Read before the record set is closed, and under the same lock as the query.
    const int id = GetIntReturnValue(0);
    CloseRecordSet();
    return id;
}

int TGUIDataBase::GetCurrentTableID(const QString& table, const QString& idName, int defaultID)
{
    std::lock_guard lock(fLock);
    if (!ExecuteQuery(GetCurrentIdentityQuery(table, idName, GetCurrentDB())) || RecordSetEmptyOrNull()) {
        CloseRecordSet();
        return defaultID;
    }
    const int id = GetIntReturnValue(0);
    CloseRecordSet();
    return id;
}

int TGUIDataBase::MaxDataTablePrefixLength()
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return ::MaxDataTablePrefixLength(GetCurrentDB());
}

// ---------------------------------------------------------------- size view

qint64 TGUIDataBase::GetSize() const
{
    // The reading methods are not const, hence the cast. The value belongs to whatever statement
    // ran last on this gateway, so the caller must hold the lock from its query up to this read.
    return const_cast<TGUIDataBase*>(this)->GetInt64ReturnValue(0);
}

qint64 TGUIDataBase::GetAllocated() const
{
    return const_cast<TGUIDataBase*>(this)->GetInt64ReturnValue(1);
}

qint32 TGUIDataBase::GetFiles() const
{
    return const_cast<TGUIDataBase*>(this)->GetIntReturnValue(2);
}

void TGUIDataBase::SetSize(qint64)
{
    // The sizes are a view of the current record, so there is nothing to store into; code that
    // writes through IBasicSizeData must not be given a gateway.
    throw ENotImplemented("TCustomDataBase.SetSize()");
}

void TGUIDataBase::SetAllocated(qint64)
{
    throw ENotImplemented("TCustomDataBase.SetAllocated()");
}

void TGUIDataBase::SetFiles(qint32)
{
    throw ENotImplemented("TCustomDataBase.SetFiles()");
}

// ---------------------------------------------------------------- helpers

QString TGUIDataBase::Roots()
{
    return RootsTableName(DatabaseNamePrefix());
}

QString TGUIDataBase::Table(TDBTableType tableType, const QString& tablePrefix)
{
    // A prefix that names its database already (a root kept in another
    // database, as the nodes give it) keeps that database.
    const QString table = PrefixedTableName(tableType, TSchemaSteps::WithUnderscore(tablePrefix));
    // A prefix such as "other.r7" is left without a second qualifier, while "r7" gets the
    // connected database's, which is empty except on MySQL.
    return tablePrefix.contains(u'.') ? table : DatabaseNamePrefix() + table;
}
