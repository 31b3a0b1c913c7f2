/*
 * Runs SQL over Qt's drivers on connections that each belong to the thread that created them. Open
 * turns the connection string into driver values; after that a statement goes through Run, or
 * through RunKept to reuse a prepared query inside a transaction, and RaiseError turns a driver
 * error into an exception. Rows come back as a TDBRecordSet, which holds the current row and keeps
 * the connection alive. The table gLive, guarded by gLiveLock, lets other threads cancel running
 * statements. The pool at the end keeps connections per thread and connection string.
 */
#include "DBConnection.h"

#include "BoundTexts.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DBFailureWatch.h"
#include "DBText.h"
#include "DriverParams.h"
#include "FirebirdEmbedded.h"
#include "FirebirdRowFetch.h"
#include "Format.h"
#include "ReportTargets.h"
#include "SQLScript.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <ibase.h>

namespace {

std::atomic<quint64> gConnectionCounter{0};

QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

qint64 NativeCode(const QSqlError& error)
{
    bool ok = false;
    const qint64 code = error.nativeErrorCode().trimmed().toLongLong(&ok);
    return ok ? code : -1;
}

// The open connections of the process, for cancels from other threads.
struct TLiveConnection {
    TDBType Kind = UNDEF;
    QThread* Owner = nullptr;
    qint64 StatementSince = 0; // steady ms; 0: no statement running
    isc_db_handle FirebirdHandle = 0;
    qint64 ServerId = -1; // MariaDB's connection id
    TDriverParams Params;
};
std::mutex gLiveLock;
// Keyed by the object's address, so an entry must be gone before its connection is; the destructor
// and Close see to that through NoteClosed. Entries are read and changed only with gLiveLock held.
QHash<const TDBConnection*, TLiveConnection> gLive;
std::atomic<bool> gStopping{false};
std::atomic<quint64> gCancelCounter{0};

qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "KILL QUERY" for the MariaDB connection with the id, from a connection of
// the calling thread's own.
// The driver's connection values, and its connect options followed by the
// extra ones given.
void SetConnectionValues(QSqlDatabase& pDb, const TDriverParams& pParams, const QStringList& pExtraOptions)
{
    pDb.setDatabaseName(pParams.DatabaseName);
    pDb.setHostName(pParams.HostName);
    pDb.setPort(pParams.Port);
    pDb.setUserName(pParams.UserName);
    pDb.setPassword(pParams.Password);
    QStringList options;
    if (!pParams.ConnectOptions.isEmpty())
        options << pParams.ConnectOptions;
    pDb.setConnectOptions((options + pExtraOptions).join(';'));
}

// Runs without gLiveLock, as connecting can take seconds. KILL QUERY ends the statement and leaves
// the connection itself open. If this extra connection cannot be opened, nothing is reported and
// the statement runs on.
void KillMariaDBQuery(const TDriverParams& pParams, qint64 pId)
{
    const QString name = "hm-cancel-" + QString::number(++gCancelCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(pParams.Driver, name);
        SetConnectionValues(db, pParams, {QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5")});
        if (db.open()) {
            // The id is the server's number, not outside text.
            QSqlQuery q(db);
            q.exec("KILL QUERY " + QString::number(pId));
            q.finish();
            db.close();
        }
    }
    // Qt requires that no QSqlDatabase or QSqlQuery of this name is left here; the end of the
    // block above has destroyed both.
    QSqlDatabase::removeDatabase(name);
}

// Asks the server to end the connection's statement, with gLiveLock held:
// Firebird at once (the attachment cannot be closed meanwhile), MariaDB by
// a kill the caller sends after letting go of the lock. False for kinds
// that cannot be asked.
bool CancelUnderLock(TLiveConnection& pConnection, QList<QPair<TDriverParams, qint64>>& pKills)
{
    if (pConnection.Kind == FIREBIRD && pConnection.FirebirdHandle != 0) {
        ISC_STATUS_ARRAY status{};
        return fb_cancel_operation(status, &pConnection.FirebirdHandle, fb_cancel_raise) == 0;
    }
    if (pConnection.Kind == MY_SQL && pConnection.ServerId >= 0) {
        pKills.append({pConnection.Params, pConnection.ServerId});
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- cancelling

void TDBConnection::NoteOpened(const TDriverParams& params)
{
    TLiveConnection live;
    live.Kind = FKind;
    live.Owner = FThread;
    if (FKind == FIREBIRD) {
        const QVariant handle = QSqlDatabase::database(FName, false).driver()->handle();
        // The variant is read through a raw pointer, so its type is checked first; another type
        // leaves the handle at 0, and the connection's statements cannot be cancelled.
        if (handle.isValid() && handle.metaType() == QMetaType::fromType<isc_db_handle>())
            live.FirebirdHandle = *static_cast<const isc_db_handle*>(handle.constData());
    } else if (FKind == MY_SQL) {
        try {
            // Must run before gLiveLock is taken: Run marks its statement through TStatementMark,
            // which locks the same mutex, and a second lock by one thread would hang. The
            // connection is not yet in gLive, so this query itself cannot be cancelled.
            auto q = Run(QStringLiteral("SELECT CONNECTION_ID()"), {}, true);
            if (q->next())
                live.ServerId = q->value(0).toLongLong();
        } catch (const EOleException&) {
            // Without its id the connection's statements cannot be cancelled.
        }
        live.Params = params;
    }
    const std::lock_guard<std::mutex> lock(gLiveLock);
    gLive.insert(this, live);
}

// Waits for a cancel that holds the lock; once this returns, no other thread can reach the
// Firebird handle through gLive.
void TDBConnection::NoteClosed()
{
    const std::lock_guard<std::mutex> lock(gLiveLock);
    gLive.remove(this);
}

namespace {
std::atomic<qint64> gMainThreadStatements{0};
} // namespace

qint64 TDBConnection::MainThreadStatements()
{
    return gMainThreadStatements.load();
}

// Notes the start time for the cancel methods; the destructor clears it on success and on an
// exception alike. A connection not in gLive, such as one still being opened, is left unmarked.
// Main-thread statements are only ever added up, so the number for a stretch of work is the
// difference of two readings.
TDBConnection::TStatementMark::TStatementMark(TDBConnection& c) : Connection(c)
{
    if (const QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        ++gMainThreadStatements;
    const std::lock_guard<std::mutex> lock(gLiveLock);
    if (auto it = gLive.find(&Connection); it != gLive.end())
        it->StatementSince = SteadyMs();
}

TDBConnection::TStatementMark::~TStatementMark()
{
    const std::lock_guard<std::mutex> lock(gLiveLock);
    if (auto it = gLive.find(&Connection); it != gLive.end())
        it->StatementSince = 0;
}

// Asks statements of other threads to end once they have run for the given time, and returns how
// many were asked, not how many ended. With 5000, a statement begun 12 seconds ago is asked now
// and, as its start is moved to now, again in 5 seconds at the earliest. The calling thread's own
// connections are passed over.
int TDBConnection::CancelRunningStatements(int pMinRunningMs)
{
    QList<QPair<TDriverParams, qint64>> kills;
    int asked = 0;
    {
        const std::lock_guard<std::mutex> lock(gLiveLock);
        const qint64 now = SteadyMs();
        for (auto it = gLive.begin(); it != gLive.end(); ++it) {
            TLiveConnection& c = *it;
            if (c.StatementSince == 0 || now - c.StatementSince < pMinRunningMs ||
                c.Owner == QThread::currentThread())
                continue;
            // Asked again only after as long again, should it still run.
            c.StatementSince = now;
            asked += CancelUnderLock(c, kills) ? 1 : 0;
        }
    }
    // The kills open connections of their own, so they are sent after the lock is released; while
    // it is held, no statement elsewhere can start or end its mark.
    for (const auto& kill : std::as_const(kills))
        KillMariaDBQuery(kill.first, kill.second);
    return asked;
}

// May be called from any thread, as it uses gLive and not the Qt connection of this object. The
// caller must keep the object alive. With no statement running it does nothing.
void TDBConnection::CancelStatement()
{
    QList<QPair<TDriverParams, qint64>> kills;
    {
        const std::lock_guard<std::mutex> lock(gLiveLock);
        const auto it = gLive.find(this);
        if (it == gLive.end() || it->StatementSince == 0)
            return;
        CancelUnderLock(*it, kills);
    }
    for (const auto& kill : std::as_const(kills))
        KillMariaDBQuery(kill.first, kill.second);
}

void TDBConnection::SetStopping(bool pValue)
{
    gStopping = pValue;
}

bool TDBConnection::Stopping()
{
    return gStopping.load();
}

// ---------------------------------------------------------------- connection

namespace {

// Static initialisation runs on the main thread.
const std::thread::id gMainThreadId = std::this_thread::get_id();

} // namespace

TDBConnectionPtr TDBConnection::Create(const QString& connectionString)
{
    return TDBConnectionPtr(new TDBConnection(connectionString));
}

// Connects to nothing yet. The thread that constructs the object becomes its owner, and Open on
// another thread raises. The counter gives each connection a Qt name of its own, such as hm-db-1.
TDBConnection::TDBConnection(const QString& connectionString)
    : FConnectionString(connectionString), FName("hm-db-" + QString::number(++gConnectionCounter)),
      FKind(ConnectionStringToDBType(connectionString)), FThread(QThread::currentThread())
{
}

TDBConnection::~TDBConnection()
{
    NoteClosed();
    // A worker thread that ends after the application object is gone may do so
    // while the process exits and Qt's table of connections is torn down: its
    // connections are left to the process's end.
    if (!QCoreApplication::instance() && std::this_thread::get_id() != gMainThreadId)
        return;
    // Removing the last reference closes the connection. This may run while
    // the thread ends, after Qt has let go of it, so the connection is not
    // looked up by thread here.
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::removeDatabase(FName);
}

QSqlDatabase TDBConnection::Database() const
{
    CheckThread();
    return QSqlDatabase::database(FName, false);
}

void TDBConnection::CheckThread() const
{
    if (QThread::currentThread() != FThread)
        throw EBaseDBException("A database connection was used outside the thread that opened it.");
}

void TDBConnection::SetConnectionTimeout(int seconds)
{
    FConnectionTimeout = qMax(0, seconds);
}

// Negative values become 0, which MariaDB takes as no limit. While closed the value is only
// stored, and Open applies it.
void TDBConnection::SetCommandTimeout(int seconds)
{
    FCommandTimeout = qMax(0, seconds);
    if (Connected())
        ApplyCommandTimeout();
}

void TDBConnection::ApplyCommandTimeout()
{
    // MariaDB aborts statements that run longer on the server side. Firebird 3
    // and the ODBC driver have no statement limit; there the value is only
    // reported with errors.
    if (FKind == MY_SQL)
        RunPlain("SET SESSION max_statement_time=" + QString::number(FCommandTimeout));
}

// Also serves to connect again after a loss, as Close first ends what is left of the old
// connection. A failure to read the string, find the driver or connect leaves as
// EConnectionFailedException, with the connection string in its text and the password masked.
void TDBConnection::Open()
{
    CheckThread();
    Close();
    auto failed = [&](const QString& reason, qint64 code) {
        return EConnectionFailedException("Connection to database failed!\r\n" +
                                              MaskConnectionStringPassword(FConnectionString) + "\r\n" +
                                              reason,
                                          code);
    };
    TDriverParams p;
    try {
        p = DriverParamsFromConnectionString(FConnectionString);
        FEmbedded = p.Embedded;
        if (p.Kind == FIREBIRD && p.Embedded) {
            PrepareFirebirdEnvironment(p.DatabaseName);
            // A report written over the live database would end every scan.
            TReportTargets::AddOwnFile(p.DatabaseName, QStringLiteral("database file"));
        }
    } catch (const EConnectionFailedException& e) {
        throw failed(e.Message(), e.ErrorCode());
    }
    if (!QSqlDatabase::isDriverAvailable(p.Driver))
        throw failed(Format("The database driver %s is not installed.", {p.Driver}), -1);

    QSqlDatabase db = QSqlDatabase::contains(FName) ? QSqlDatabase::database(FName, false)
                                                    : QSqlDatabase::addDatabase(p.Driver, FName);
    QStringList options;
    if (FConnectionTimeout > 0) {
        if (p.Kind == MY_SQL)
            options << "MYSQL_OPT_CONNECT_TIMEOUT=" + QString::number(FConnectionTimeout);
        else if (p.Kind == MS_SQL_SERVER)
            options << "SQL_ATTR_LOGIN_TIMEOUT=" + QString::number(FConnectionTimeout);
    }
    SetConnectionValues(db, p, options);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db.setPassword(QString());
        const EConnectionFailedException error = failed(ErrorText(e), NativeCode(e));
        TDBFailureWatch::Note(error.Message(), error.ErrorCode());
        throw error;
    }
    // The order matters: on MariaDB ApplyCommandTimeout and NoteOpened run statements, and
    // CheckOpen refuses them while FLost is set.
    FLost = false;
    FTransactionLevel = 0;
    ApplyCommandTimeout();
    NoteOpened(p);
}

void TDBConnection::Close()
{
    CheckThread();
    DropKept();
    // Comes before the close below, so that no other thread can cancel on a handle that is being
    // closed.
    NoteClosed();
    if (QSqlDatabase::contains(FName)) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        // A transaction still open is ended first: the Firebird driver keeps
        // its handle through a close, and the connection opened again would
        // run every statement in that dead transaction ("invalid
        // transaction handle") until the program ends.
        if (FTransactionLevel > 0 && db.isOpen())
            db.rollback();
        db.close();
    }
    FTransactionLevel = 0;
}

// Reports what this side knows and asks the server nothing. A loss not yet noticed still counts as
// connected until a statement fails; FLost then overrules Qt, which may go on calling the
// connection open.
bool TDBConnection::Connected() const
{
    if (FLost || !QSqlDatabase::contains(FName))
        return false;
    return QSqlDatabase::database(FName, false).isOpen();
}

void TDBConnection::CheckOpen(const QString& sql) const
{
    CheckThread();
    // Looked at before Connected, which is false for a lost connection too, so that callers get
    // EDBConnectionLost and can tell a loss from a connection that is simply not open.
    if (FLost) {
        TDBFailureWatch::Note("The connection to the database server was lost.", -1);
        throw EDBConnectionLost(EDBError::StatementMessage("The connection to the database server was lost.",
                                                           sql, FCommandTimeout),
                                -1, "The connection to the database server was lost.", sql, FCommandTimeout);
    }
    if (!Connected())
        throw EDBError(
            EDBError::StatementMessage("The database connection is not open.", sql, FCommandTimeout), -1,
            "The database connection is not open.", sql, FCommandTimeout);
}

bool TDBConnection::IsLostConnection(const QSqlError& error) const
{
    const qint64 code = NativeCode(error);
    switch (FKind) {
    case MY_SQL:
        // server gone, lost during query, lost (extended), connection killed,
        // server shutting down
        return code == 2006 || code == 2013 || code == 2055 || code == 1927 || code == 1053;
    case FIREBIRD:
        return code == -902 && (ErrorText(error).contains("connection", Qt::CaseInsensitive) ||
                                ErrorText(error).contains("shutdown", Qt::CaseInsensitive));
    default:
        return false;
    }
}

// Always raises. After a loss the server's transaction is gone, so the level falls to 0 and the
// kept statements are dropped; CheckOpen refuses further statements until Open succeeds.
void TDBConnection::RaiseError(const QSqlError& error, const QString& sql)
{
    const QString text = ErrorText(error);
    const qint64 code = NativeCode(error);
    if (IsLostConnection(error)) {
        FLost = true;
        FTransactionLevel = 0;
        DropKept();
        const QString lost = "The connection to the database server was lost: " + text;
        TDBFailureWatch::Note(lost, code);
        throw EDBConnectionLost(EDBError::StatementMessage(lost, sql, FCommandTimeout), code, text, sql,
                                FCommandTimeout);
    }
    throw EDBError(EDBError::StatementMessage(text, sql, FCommandTimeout), code, text, sql, FCommandTimeout);
}

std::unique_ptr<QSqlQuery> TDBConnection::Run(const QString& markedSql, const QVariantList& markedParams,
                                              bool forwardOnly)
{
    CheckOpen(markedSql);
    // Outside texts marked in the statement are bound, never part of its text.
    QVariantList params = markedParams;
    const QString sql = BoundTexts::Resolve(markedSql, params, FKind);
    QSqlDatabase db = QSqlDatabase::database(FName, false);
    auto q = std::make_unique<QSqlQuery>(db);
    // Drivers that count rows hold the whole result on the client anyway;
    // there the record set can also move back to its first row.
    q->setForwardOnly(forwardOnly && !db.driver()->hasFeature(QSqlDriver::QuerySize));
    bool ok;
    // Covers preparing and executing and ends with this method, so the later fetching of rows is
    // not seen as a running statement by the cancel methods.
    const TStatementMark running(*this);
    if (params.isEmpty()) {
        ok = q->exec(sql);
    } else {
        ok = q->prepare(sql);
        if (ok) {
            for (const QVariant& v : params)
                q->addBindValue(v);
            ok = q->exec();
        }
    }
    if (!ok)
        RaiseError(q->lastError(), BoundTexts::ForDisplay(markedSql));
    return q;
}

namespace {

// More distinct kept statements than this are not expected of one writer;
// past it the cache starts over rather than growing.
constexpr int MaxKeptStatements = 64;

} // namespace

// Prepares a statement once and afterwards only binds new values to it. The cache key is the text
// that BoundTexts::Resolve returns.
std::shared_ptr<QSqlQuery> TDBConnection::RunKept(const QString& markedSql, const QVariantList& markedParams)
{
    CheckOpen(markedSql);
    QVariantList params = markedParams;
    const QString sql = BoundTexts::Resolve(markedSql, params, FKind);
    // Two references are normal, the cache's and q. A third belongs to a record set or caller
    // still reading; a new query then takes the place in the cache, and the old one lives on until
    // its reader lets go.
    std::shared_ptr<QSqlQuery> q = FKept.value(sql);
    // A kept query still read by a record set is left to it.
    if (!q || q.use_count() > 2) {
        q = std::make_shared<QSqlQuery>(QSqlDatabase::database(FName, false));
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            FKept.remove(sql);
            RaiseError(q->lastError(), BoundTexts::ForDisplay(markedSql));
        }
        if (FKept.size() >= MaxKeptStatements)
            FKept.clear();
        FKept.insert(sql, q);
    }
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(i, params[i]);
    const TStatementMark running(*this);
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        FKept.remove(sql);
        RaiseError(error, BoundTexts::ForDisplay(markedSql));
    }
    return q;
}

void TDBConnection::DropKept()
{
    FKept.clear();
}

// Keeps statements only inside a transaction and only with parameters; otherwise it is the same as
// Execute. CommitTrans, RollbackTrans and Close drop them, so none stays in the cache past the
// outermost transaction.
TDBRecordSetPtr TDBConnection::ExecuteKept(const QString& sql, const QVariantList& params, bool withRecords,
                                           qint64* recordsAffected)
{
    if (FTransactionLevel == 0 || params.isEmpty())
        return Execute(sql, params, withRecords, recordsAffected);
    std::shared_ptr<QSqlQuery> q = RunKept(sql, params);
    if (recordsAffected)
        *recordsAffected = q->isSelect() ? -1 : q->numRowsAffected();
    if (withRecords)
        return std::make_shared<TDBRecordSet>(shared_from_this(), std::move(q));
    q->finish();
    return nullptr;
}

bool TDBConnection::IsDefinition(const QString& sql) const
{
    // Firebird cannot count the rows of definitions and complains when asked.
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return FKind == FIREBIRD && ddl.match(sql).hasMatch();
}

void TDBConnection::RunPlain(const QString& sql)
{
    Run(sql, {}, true);
}

qint64 TDBConnection::Execute(const QString& sql, const QVariantList& params)
{
    qint64 affected = -1;
    Execute(sql, params, false, &affected);
    return affected;
}

TDBRecordSetPtr TDBConnection::Query(const QString& sql, const QVariantList& params)
{
    return Execute(sql, params, true, nullptr);
}

TDBRecordSetPtr TDBConnection::Execute(const QString& sql, const QVariantList& params, bool withRecords,
                                       qint64* recordsAffected)
{
    auto q = Run(sql, params, true);
    if (recordsAffected)
        *recordsAffected = q->isSelect() || IsDefinition(sql) ? -1 : q->numRowsAffected();
    if (!withRecords)
        return nullptr;
    return std::make_shared<TDBRecordSet>(shared_from_this(), std::move(q));
}

std::shared_ptr<QSqlQuery> TDBConnection::ExecuteSelect(const QString& sql, const QVariantList& params)
{
    if (FTransactionLevel > 0 && !params.isEmpty())
        return RunKept(sql, params);
    return Run(sql, params, true);
}

void TDBConnection::ExecuteScript(const QString& script)
{
    for (const QString& statement : SplitSQLScript(script))
        Execute(statement);
}

static QString SavePointName(int level)
{
    return "HM_SAVEPOINT_" + QString::number(level);
}

// Nested calls use savepoints. The first raises the level from 0 to 1, the second sets
// HM_SAVEPOINT_1 and makes it 2; the matching commit or rollback at level 2 takes level - 1 and so
// finds the same name. The level rises only after the server has agreed.
int TDBConnection::BeginTrans()
{
    CheckOpen("BEGIN TRANSACTION");
    if (FTransactionLevel == 0) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        if (!db.transaction())
            RaiseError(db.lastError(), "BEGIN TRANSACTION");
    } else if (FKind == MS_SQL_SERVER) {
        RunPlain("SAVE TRANSACTION " + SavePointName(FTransactionLevel));
    } else {
        RunPlain("SAVEPOINT " + SavePointName(FTransactionLevel));
    }
    return ++FTransactionLevel;
}

// Only the outermost commit makes the changes lasting. An inner one releases its savepoint or, on
// SQL Server, which has no statement for that, just lowers the level. If the commit fails, the
// level stays as it was, so the caller can still roll back; after a lost connection it is 0.
void TDBConnection::CommitTrans()
{
    CheckOpen("COMMIT");
    if (FTransactionLevel == 0)
        throw EBaseDBException("No transaction is open.");
    if (FTransactionLevel == 1) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        DropKept();
        if (!db.commit())
            RaiseError(db.lastError(), "COMMIT");
    } else if (FKind != MS_SQL_SERVER) {
        RunPlain("RELEASE SAVEPOINT " + SavePointName(FTransactionLevel - 1));
    }
    --FTransactionLevel;
}

// An inner rollback undoes the work since its savepoint and leaves the outer transaction open. The
// savepoint itself stays on the server; the next BeginTrans at this level sets one of the same
// name in its place.
void TDBConnection::RollbackTrans()
{
    CheckOpen("ROLLBACK");
    if (FTransactionLevel == 0)
        throw EBaseDBException("No transaction is open.");
    if (FTransactionLevel == 1) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        DropKept();
        if (!db.rollback())
            RaiseError(db.lastError(), "ROLLBACK");
    } else if (FKind == MS_SQL_SERVER) {
        RunPlain("ROLLBACK TRANSACTION " + SavePointName(FTransactionLevel - 1));
    } else {
        RunPlain("ROLLBACK TO SAVEPOINT " + SavePointName(FTransactionLevel - 1));
    }
    --FTransactionLevel;
}

// ---------------------------------------------------------------- record set

TDBRecordSet::TDBRecordSet(TDBConnectionPtr connection, std::shared_ptr<QSqlQuery> query)
    : FConnection(std::move(connection)), FQuery(std::move(query))
{
    FActive = FQuery && FQuery->isActive() && FQuery->isSelect();
    if (!FActive) {
        FQuery.reset();
        return;
    }
    const QSqlRecord r = FQuery->record();
    for (int i = 0; i < r.count(); ++i) {
        FFieldNames << r.fieldName(i);
        // CHAR and VARCHAR (254, 253): no blob holds bytes of another kind.
        const QSqlField field = r.field(i);
        // A text column can arrive as bytes from this driver; its index is kept so that RowValues
        // turns it into text. Byte columns of other types stay bytes.
        if (FConnection->DBType() == MY_SQL && field.metaType() == QMetaType::fromType<QByteArray>() &&
            (field.typeID() == 253 || field.typeID() == 254))
            FUtf8Columns << i;
    }
    if (FQuery->isForwardOnly() && TFirebirdRowFetch::ServesCursor(*FQuery)) {
        try {
            FFetch = std::make_unique<TFirebirdRowFetch>(*FQuery);
        } catch (const EOleException&) {
            // A column the client-library reader does not type (dates,
            // blobs): the driver reads the rows.
        }
    }
    // The first row is read at once, so Eof and Field can be used right after construction; an
    // error in that read leaves the constructor.
    Fetch();
}

TDBRecordSet::TDBRecordSet(const QStringList& fieldNames, std::vector<QVariantList> rows)
    : FFieldNames(fieldNames), FAll(std::move(rows)), FActive(true), FMaterialised(true)
{
    FCount = static_cast<int>(FAll.size());
    Fetch();
}

TDBRecordSet::~TDBRecordSet() = default;

QVariantList TDBRecordSet::RowValues() const
{
    QVariantList values;
    values.reserve(FFieldNames.size());
    for (int i = 0; i < FFieldNames.size(); ++i)
        values << FQuery->value(i);
    for (int i : FUtf8Columns) {
        const QVariant& value = values.at(i);
        if (!value.isNull()) {
            const QByteArray bytes = value.toByteArray();
            values[i] = DBTextFromUtf8(bytes.constData(), bytes.size());
        }
    }
    return values;
}

// Reads from FFetch when there is one, otherwise from the driver; rows are not taken from both in
// turn, as they share one cursor. False means the end or, from the driver, an error that the
// caller must look up in lastError.
bool TDBRecordSet::NextRow(QVariantList& pValues)
{
    if (FFetch) {
        try {
            if (FFetch->FetchNext(pValues))
                return true;
        } catch (const EDBError&) {
            FFetch.reset();
            FQuery->finish();
            throw;
        }
        FFetch.reset();
        return false;
    }
    if (!FQuery->next())
        return false;
    pValues = RowValues();
    return true;
}

void TDBRecordSet::Fetch()
{
    if (FMaterialised) {
        // FAll begins with the row at FBase. If RecordCount was called at position 3, FBase is 3,
        // and after a MoveNext position 4 is FAll[1].
        const int i = FPosition - FBase;
        FEof = i >= static_cast<int>(FAll.size());
        if (!FEof)
            FCurrent = FAll[i];
        return;
    }
    if (FQuery && NextRow(FCurrent)) {
        FEof = false;
        return;
    }
    FEof = true;
    FCurrent.clear();
    // The driver's next gives false at the end and on an error alike; without the test of
    // lastError a broken read would look like a complete result.
    if (FQuery) {
        if (FQuery->lastError().isValid())
            FConnection->RaiseError(FQuery->lastError(), FQuery->lastQuery());
        // Releases the statement (and on Firebird its read transaction).
        if (FQuery->isForwardOnly())
            FQuery->finish();
    }
}

void TDBRecordSet::MoveNext()
{
    if (FConnection)
        FConnection->CheckThread();
    if (Eof())
        return;
    ++FPosition;
    Fetch();
}

// On the first row nothing is done. Otherwise it takes a query that can scroll, or rows held in
// memory from the very first one: if RecordCount read them in from a later row, FBase is not 0 and
// the earlier rows are gone.
void TDBRecordSet::MoveFirst()
{
    if (FConnection)
        FConnection->CheckThread();
    if (!FActive || FPosition == 0)
        return;
    if (FQuery && !FQuery->isForwardOnly() && !FMaterialised) {
        FPosition = 0;
        FEof = !FQuery->first();
        FCurrent = FEof ? QVariantList() : RowValues();
        return;
    }
    if (!FMaterialised || FBase != 0)
        throw EBaseDBException("The record set can only be read forward.");
    FPosition = 0;
    Fetch();
}

// Takes the driver's size where there is one; else reads all remaining rows into memory. With 10
// rows and the position at 4, FAll gets rows 4 to 9, so the count is 4 + 6 = 10. The current row
// stays current, and the count is kept for later calls.
int TDBRecordSet::RecordCount()
{
    if (FCount >= 0)
        return FCount;
    if (!FActive)
        return FCount = 0;
    FConnection->CheckThread();
    if (FQuery && FQuery->driver()->hasFeature(QSqlDriver::QuerySize) && FQuery->size() >= 0)
        return FCount = FQuery->size();
    // Read the rest into memory, the current row first: from the first row
    // when still on it, so that the record set can go back to it.
    FBase = FPosition;
    if (!FEof)
        FAll.push_back(FCurrent);
    if (FQuery) {
        for (QVariantList row; NextRow(row);)
            FAll.push_back(row);
        if (FQuery->lastError().isValid())
            FConnection->RaiseError(FQuery->lastError(), FQuery->lastQuery());
        FQuery->finish();
    }
    FCount = FBase + static_cast<int>(FAll.size());
    FMaterialised = true;
    return FCount;
}

// The fetcher was built on the query, so it goes first. The call of finish speaks to the driver
// and is therefore made only on the connection's own thread. Calling Close again does no harm.
void TDBRecordSet::Close()
{
    FFetch.reset();
    if (FQuery && FConnection && QThread::currentThread() == FConnection->OwnerThread())
        FQuery->finish();
    FQuery.reset();
    FAll.clear();
    FActive = false;
    FEof = true;
    FCurrent.clear();
}

QString TDBRecordSet::FieldName(int index) const
{
    return FFieldNames.value(index);
}

int TDBRecordSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Raises when there is no current row, which includes a closed record set, and for an index out of
// range; a null from here therefore means a null in the data.
QVariant TDBRecordSet::Field(int index) const
{
    if (Eof())
        throw EBaseDBException("The record set has no current row.");
    if (index < 0 || index >= FFieldNames.size())
        throw EBaseDBException(Format("The record set has no field %d.", {index}));
    return FCurrent.value(index);
}

QVariantList TDBRecordSet::Row() const
{
    if (Eof())
        throw EBaseDBException("The record set has no current row.");
    return FCurrent;
}

QVariant TDBRecordSet::Field(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EBaseDBException(Format("The record set has no field \"%s\".", {name}));
    return Field(index);
}

// ---------------------------------------------------------------- pool

namespace {

std::atomic<quint64> gPoolGeneration{0};

struct TThreadConnections {
    QHash<QString, TDBConnectionPtr> Connections;
    quint64 Generation = 0;
};

// A connection belongs to its own thread, so Reset does not empty the other threads' tables. It
// raises the generation instead, and each thread clears its table when it next comes through here.
TThreadConnections& ThreadConnections()
{
    thread_local TThreadConnections connections;
    const quint64 g = gPoolGeneration.load();
    if (connections.Generation != g) {
        connections.Connections.clear();
        connections.Generation = g;
    }
    return connections;
}

} // namespace

// Gives the thread's open connection for the string or opens one. The time-outs apply to a newly
// opened connection only; an existing one keeps its own. A lost or closed connection is replaced
// once the new one has opened, so if opening fails the next call tries again.
TDBConnectionPtr TDBConnectionPool::ForThread(const QString& connectionString, int connectionTimeout,
                                              int commandTimeout)
{
    auto& mine = ThreadConnections();
    const QString key = connectionString.toLower();
    auto it = mine.Connections.find(key);
    if (it != mine.Connections.end() && it.value()->Connected())
        return it.value();
    auto connection = TDBConnection::Create(connectionString);
    connection->SetConnectionTimeout(connectionTimeout);
    connection->SetCommandTimeout(commandTimeout);
    connection->Open();
    mine.Connections.insert(key, connection);
    return connection;
}

void TDBConnectionPool::CloseThreadConnections()
{
    // Drops the pool's references; a connection still held elsewhere stays open until its last
    // holder lets go.
    ThreadConnections().Connections.clear();
}

void TDBConnectionPool::Reset()
{
    ++gPoolGeneration;
    ThreadConnections();
}
