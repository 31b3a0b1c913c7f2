// The writer's construction, connections and reconnection, statement
// execution, transactions, locking, logging and small database utilities.
#include "ServiceDataBase.h"

#include "WindowsEventLog.h"

#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBUtils.h"
#include "FileErrors.h"
#include "Format.h"
#include "RegUtils.h"
#include "SchemaChangeLock.h"
#include "SchemaSQL.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

namespace {

const QString ProductKey = QStringLiteral("Software\\Kov Software\\Harrowmere");
// Stands for a failed connection when the driver gives no usable code of its own. Connect and its
// helpers return 0 for success, so a provider code of 0 is replaced by this one.
constexpr int NoConnectionCode = 21;
// Tells RaiseConnectFailure that the connection opened but the tables could not be made; the text
// then comes from fLastErrorMessage instead of the system's error texts.
constexpr int TableCreationFailedCode = 29;
// Making a root's tables takes seconds; another program's wait for it ends
// after this long.
constexpr int SchemaChangeLockWaitSeconds = 60;

QMutex gStaticsLock;
QString gDatabaseFolder;

// The database's own text of an error, without the statement.
QString ProviderMessage(const std::exception& e)
{
    // StatementError adds the statement to this text later; taking the full message of an EDBError
    // here would show the statement twice.
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

qint64 ProviderCode(const std::exception& e)
{
    // Only an EOleException carries a code. It may be 0 even for a failure, so callers that use 0
    // for success have to replace it.
    if (const auto* ole = dynamic_cast<const EOleException*>(&e))
        return ole->ErrorCode();
    return -1;
}

QChar IdentifierQuote(TDBType dialect)
{
    return dialect == MY_SQL ? QChar('`') : QChar('"');
}

QString Enclosed(const QString& name, TDBType dialect)
{
    // A name that already stands in the dialect's quotes is returned as it is, so enclosing it
    // twice does no harm. The size test keeps a single quote character from counting as both the
    // opening and the closing one.
    const QChar q = IdentifierQuote(dialect);
    if (name.size() >= 2 && name.startsWith(q) && name.endsWith(q))
        return name;
    return q + name + q;
}

} // namespace

// ---------------------------------------------------------------- construction

TServiceDataBase::TServiceDataBase(const QString& connectionString, int timeOut,
                                   const QString& dataTablePreFix, const QString& dataBaseName,
                                   bool createDataTables, bool reCreateDataTables, bool useMD5CheckSum,
                                   bool adjustProcedureSchema)
    : fTimeOut(timeOut), fConnectionString(connectionString),
      fDataBaseName(dataBaseName.isEmpty() ? QString() : CheckedDatabaseName(dataBaseName)),
      fDBType(ConnectionStringToDBType(connectionString)), fDataTablePreFix(dataTablePreFix),
      fUseMD5CheckSum(useMD5CheckSum), fAdjustProcedureSchema(adjustProcedureSchema)
{
    // The writer's thread must exist before anything else, as connecting and each later statement
    // run on it.
    Init();
    QString failed;
    const int code =
        fThread->Invoke([&] { return Connect(false, createDataTables, reCreateDataTables, false, failed); });
    // A destructor does not run for an object whose constructor throws, so the connections are
    // closed here, on the thread that opened them, before the error is raised.
    if (code != 0) {
        fThread->Invoke([this] { CloseConnections(); });
        RaiseConnectFailure(code, failed);
    }
    if (adjustProcedureSchema)
        AdjustInsertFolderProcedureOwner();
}

// Makes a second writer for the same connection string and table prefix, with its own thread and
// connections. A timeOut of 0 takes over the source's. The tables are made where AfterOpen does
// so, but without dropping any first.
TServiceDataBase::TServiceDataBase(TServiceDataBase& source, int timeOut, bool adjustProcedureSchema)
    : TServiceDataBase(source.fConnectionString, timeOut == 0 ? source.fTimeOut : timeOut,
                       source.fDataTablePreFix, QString(), true, false, false, adjustProcedureSchema)
{
}

// A writer without a database: Send hands each statement to the recorder and takes rows from the
// answer function. The dialect comes from the caller, as there is no connection string to derive
// it from.
TServiceDataBase::TServiceDataBase(const TOffline& offline)
    : fConnectionString(), fDBType(offline.Dialect), fDataTablePreFix(offline.DataTablePreFix),
      fRecorder(offline.Recorder), fAnswer(offline.Answer), fOffline(true)
{
    fTimeOut = 30;
    if (!offline.DataBaseName.isEmpty())
        fDataBaseName = CheckedDatabaseName(offline.DataBaseName);
    // On a real connection AfterOpen sets the schema names. It does not run offline, so they are
    // set here, and before PrepareCommands.
    if (fDBType == MY_SQL)
        fRootDBSchema = fDBSchema = fDataBaseName;
    fCurrentSQLServerMajorVersion = offline.SQLServerMajorVersion;
    Init();
    fThread->Invoke([this] {
        fCommand = std::make_unique<TDBCommand>();
        fRootCommand = std::make_unique<TDBCommand>(true);
        PrepareCommands();
    });
}

void TServiceDataBase::Init()
{
    fThread = std::make_unique<TWriterThread>();
}

TServiceDataBase::~TServiceDataBase()
{
    // The background queries are waited for first, then the connections are closed on the writer's
    // thread. Errors end here because an exception leaving a destructor would end the program.
    try {
        WaitForFireAndForgetQueries();
        fThread->Invoke([this] { CloseConnections(); });
    } catch (...) {
    }
}

void TServiceDataBase::CloseConnections()
{
    // The record set reads from a connection, so it goes first. Each Close has its own catch: a
    // connection that is already broken may fail to close and must not keep the rest open.
    if (fRecordSet) {
        try {
            fRecordSet->Close();
        } catch (...) {
        }
        fRecordSet.reset();
    }
    // Both pointers may hold the same connection, as OpenConnections shares it when there is no
    // separate data database. It is then closed twice, and an error from the second call is
    // ignored.
    for (TDBConnectionPtr* c : {&fConnection, &fRootConnection}) {
        if (*c) {
            try {
                (*c)->Close();
            } catch (...) {
            }
            c->reset();
        }
    }
}

void TServiceDataBase::RaiseConnectFailure(int code, const QString& failedConnectionString)
{
    // The texts differ in origin: making the tables leaves its message in fLastErrorMessage, while
    // other codes are looked up as system errors. The exception class differs too, so a caller can
    // tell a database that was reached from one that was not.
    const QString error = code == TableCreationFailedCode ? fLastErrorMessage : SysErrorMessage(code);
    const QString text = QStringLiteral("The connection to the database failed!") + "\r\n" +
                         "Error: " + error + "\r\n" +
                         "Connectionstring: " + MaskConnectionStringPassword(failedConnectionString);
    if (code == TableCreationFailedCode)
        throw EDBInsufficientRightsException(text, -1);
    throw EConnectionFailedException(text, -1);
}

QString TServiceDataBase::DatabaseFolder()
{
    // A folder given to SetDatabaseFolder wins over the search below. Without one, a program in
    // /opt/x/service gets /opt/x/database if that folder exists, else /opt/x/service/database,
    // which is returned without a test.
    QMutexLocker lock(&gStaticsLock);
    if (!gDatabaseFolder.isEmpty())
        return gDatabaseFolder;
    // The service runs from the "service" folder below the programs.
    const QString app = QCoreApplication::applicationDirPath();
    const QString above = QDir::cleanPath(app + "/../database");
    return QFileInfo(above).isDir() ? above : app + "/database";
}

void TServiceDataBase::SetDatabaseFolder(const QString& folder)
{
    QMutexLocker lock(&gStaticsLock);
    gDatabaseFolder = folder;
}

QString TServiceDataBase::CheckedDatabaseName(const QString& name)
{
    // The name becomes part of connection strings and statements, where it cannot be passed as a
    // value. So "my-db_1" is accepted, while "a.b", "a;b" and an empty name raise an error.
    static const QRegularExpression identifier(QStringLiteral("^[\\p{L}\\p{N}_$-]{1,128}$"));
    if (!identifier.match(name).hasMatch())
        throw EInvalidArgumentValue(QStringLiteral("DATA_BASE"), name,
                                    QStringLiteral("A database name may hold only letters, digits, \"_\", "
                                                   "\"$\" and \"-\" (at most 128 characters)."));
    return name;
}

// ---------------------------------------------------------------- connect

bool TServiceDataBase::Reconnect(bool tryReconnect, bool createDataTables, bool reCreateDataTables,
                                 bool logErrors)
{
    QString failed;
    return fThread->Invoke([&] {
        return Connect(tryReconnect, createDataTables, reCreateDataTables, logErrors, failed);
    }) == 0;
}

namespace {
// Attempts, 10 s apart, to reach the database again during a scan.
constexpr int ScanReconnectAttempts = 3;
} // namespace

// Returns 0 once a working connection is there, else an error code. It tests the present
// connection, then opens a new one once, and only with tryReconnect goes on to the loop of further
// attempts. Making tables and preparing the commands belong to an attempt, so a failure there
// counts as a failed connect.
int TServiceDataBase::Connect(bool tryReconnect, bool createDataTables, bool reCreateDataTables,
                              bool logErrors, QString& failedConnectionString)
{
    failedConnectionString.clear();
    // A statement that failed while this thread connects (making the tables
    // runs inside) is not retried by connecting again from within: that
    // would wait for the lock this thread holds, for ever. Its error goes to
    // the connect under way, which fails or tries again as a whole.
    if (fConnectingThread.load() == std::this_thread::get_id())
        return NoConnectionCode;
    {
        // The lock is made at first use, under a lock of its own, so two threads that connect at
        // the same time cannot each make one and then pass each other.
        std::lock_guard creation(fReConnectLockCreation);
        if (!fReConnectLock)
            fReConnectLock = std::make_unique<std::mutex>();
    }
    std::lock_guard reconnect(*fReConnectLock);
    fConnectingThread = std::this_thread::get_id();
    // Clears the thread's mark on each way out, exceptions included. A mark left behind would make
    // the next Connect on this thread return NoConnectionCode at once.
    struct TConnecting {
        std::atomic<std::thread::id>& Thread;
        ~TConnecting() { Thread = std::thread::id(); }
    } connecting{fConnectingThread};
    bool logFlag = logErrors;

    // Another thread may have restored the connection while this one waited for the lock. The test
    // also covers a statement that failed for a reason of its own: the connection still answers
    // and is kept.
    int r = TestConnection();
    if (r != 0) {
        r = OpenConnections(logFlag, failedConnectionString);
        if (r == 0)
            r = AfterOpen(createDataTables, reCreateDataTables, failedConnectionString);
    }
    if (r == 0) {
        UpgradeRootsTable();
        return 0;
    }
    // Once a scan gave its database up, its later statements fail at once
    // instead of each waiting as long again: the scan is ending.
    if (!tryReconnect || (fRoot && fScanDatabaseGone))
        return r;
    // With three as the limit, four openings are tried in this loop: those at 0, 1 and 2 are
    // followed by a wait of about ten seconds, the one at 3 returns. That makes about 30 seconds
    // of waiting, besides the time the openings take.
    int attempts = 0;
    for (;;) {
        r = OpenConnections(logFlag, failedConnectionString);
        if (r == 0)
            r = AfterOpen(createDataTables, reCreateDataTables, failedConnectionString);
        if (r != 0) {
            // A scan waits a while for its database, not for ever: when it
            // stays away the scan ends as failed, and the service closes
            // the root once the database is back.
            if (attempts >= ScanReconnectAttempts) {
                if (fRoot)
                    fScanDatabaseGone = true;
                return r;
            }
            // Sleeps in steps of a second so that an aborted scan is noticed soon. Without a root
            // nobody could abort the wait, so such a caller gets the error after the first second.
            for (int i = 0; i < 10; ++i) {
                QThread::msleep(1000);
                const bool aborted = fRootLink.Aborted && fRootLink.Aborted();
                if (!fRoot || aborted)
                    return r;
            }
        }
        if (++attempts % 60 == 0)
            logFlag = true;
        // An opened connection is not enough; the test query must be answered before the reconnect
        // counts as done.
        if (r == 0 && TestConnection() == 0)
            break;
    }
    LogEvent(
        "Reconnect to Database successful!\r\nConStr: " + MaskConnectionStringPassword(fConnectionString), 4);
    UpgradeRootsTable();
    return 0;
}

QString TServiceDataBase::TestConnectionQuery(TDBType dialect)
{
    return CurrentDateQuery(dialect);
}

int TServiceDataBase::TestConnection()
{
    return fThread->Invoke([this] {
        if (!fOffline && !fConnection)
            return NoConnectionCode;
        // The test needs an answer with a row: an empty result counts as no connection. Offline it
        // is enough that the statement was recorded, as there may be no answer function.
        try {
            const auto rows = Send(false, TestConnectionQuery(fDBType), {}, true);
            if (fOffline)
                return 0;
            return rows && !rows->Eof() ? 0 : NoConnectionCode;
        } catch (const EOleException& e) {
            // A failure whose code is 0 would read as success to Connect, so it is turned into
            // NoConnectionCode.
            const qint64 code = e.ErrorCode();
            return code == 0 ? NoConnectionCode : static_cast<int>(code);
        }
    });
}

QString TServiceDataBase::DataConnectionString() const
{
    // With a database name of its own, the data tables are reached through a changed connection
    // string, while fConnectionString itself still leads to the roots table.
    return fDataBaseName.isEmpty() ? fConnectionString
                                   : SetConnectionStringDatabase(fDataBaseName, fConnectionString);
}

int TServiceDataBase::OpenConnections(bool& logFlag, QString& failedConnectionString)
{
    if (fOffline)
        return 0;
    CloseConnections();
    // An open transaction ends with its connection. The loss is noted before the count is reset,
    // so that CommitTrans and ReconnectForRetry can report it instead of taking the missing
    // transaction for a finished one.
    if (fTransactionCount > 0)
        fTransactionLost = true;
    fTransactionCount = 0;
    // The target is set only after Open has succeeded, so a failed attempt leaves it empty. The
    // result is 0 or a code other than 0, whatever kind of exception was raised.
    auto open = [&](const QString& cs, TDBConnectionPtr& target) {
        try {
            auto c = TDBConnection::Create(cs);
            c->SetCommandTimeout(fTimeOut);
            c->Open();
            target = c;
            return 0;
        } catch (const std::exception& e) {
            OpenFailed(ExceptionMessage(e), cs, logFlag);
            failedConnectionString = cs;
            const qint64 code = ProviderCode(e);
            return code == 0 || !dynamic_cast<const EOleException*>(&e) ? NoConnectionCode : int(code);
        }
    };
    int r = open(DataConnectionString(), fConnection);
    // A second connection is opened only when the data has a database of its own. Otherwise both
    // pointers share one connection, and code that uses the root connection needs no special case.
    if (r == 0 && !fDataBaseName.isEmpty() && fDBType != MS_ACCESS)
        r = open(fConnectionString, fRootConnection);
    else
        fRootConnection = fConnection;
    // When the second connection fails, the first is closed too, so the writer is not left with
    // one of the two.
    if (r != 0)
        CloseConnections();
    return r;
}

void TServiceDataBase::OpenFailed(const QString& message, const QString& connectionString, bool& logFlag)
{
    if (!logFlag)
        return;
    LogEvent("Reconnect to Database failed!\r\nError Message: " + message + "\r\n" +
                 "ConStr: " + MaskConnectionStringPassword(connectionString),
             1, true);
    // One entry for a row of failed attempts is enough; the flag belongs to the caller, who can
    // set it again.
    logFlag = false;
}

// Makes a newly opened connection ready for work: fresh commands, schema names, the data tables if
// wanted, then the prepared commands. Returns 0 or TableCreationFailedCode.
int TServiceDataBase::AfterOpen(bool createDataTables, bool reCreateDataTables,
                                QString& failedConnectionString)
{
    // The base commands.
    fRecordSet.reset();
    // Command objects stay; a reference held across a reconnect stays valid.
    const bool separateRoots = !fDataBaseName.isEmpty() && fDBType != MS_ACCESS;
    if (!fCommand)
        fCommand = std::make_unique<TDBCommand>();
    *fCommand = TDBCommand();
    if (!fRootCommand)
        fRootCommand = std::make_unique<TDBCommand>(separateRoots);
    *fRootCommand = TDBCommand(separateRoots);
    if (fDBType == MY_SQL) {
        fRootDBSchema = GetConnectionStringDatabase(fConnectionString);
        // A MySQL connection string need not name a database; the server is then asked which one
        // the connection uses.
        if (fRootDBSchema.isEmpty())
            fRootDBSchema = GetConnectedDBName();
        fDBSchema = fDataBaseName.isEmpty() ? fRootDBSchema : fDataBaseName;
    } else {
        fDBSchema.clear();
    }
    if (createDataTables && !fDataTablePreFix.isEmpty()) {
        try {
            // One program at a time changes the schema: two services making
            // their roots' tables at the same moment would lose tables.
            const auto lock = LockSchemaChanges("The tables of \"" + fDataTablePreFix + "\" are made");
            // When the first drop reports that it did not succeed, it is tried once more after
            // half a second. The second result is not looked at; CreateTableStructure runs either
            // way.
            if (reCreateDataTables) {
                if (!DropDataTables(DBSchemaPreFix() + fDataTablePreFix, fDBSchema, false, false)) {
                    QThread::msleep(500);
                    DropDataTables(DBSchemaPreFix() + fDataTablePreFix, fDBSchema, false, false);
                }
            }
            CreateTableStructure(fDataTablePreFix, fDBSchema);
        } catch (const Exception& e) {
            // Kept for RaiseConnectFailure, as the code returned here carries no text.
            fLastErrorMessage = e.Message();
            failedConnectionString = fConnectionString;
            return TableCreationFailedCode;
        }
    }
    // Comes last because the schema names and the command objects must be in place first.
    PrepareCommands();
    return 0;
}

std::unique_ptr<TSchemaChangeLock> TServiceDataBase::LockSchemaChanges(const QString& pWhat)
{
    // Waits at most SchemaChangeLockWaitSeconds. If the lock is still taken then, the change goes
    // ahead and only a warning is logged. The caller keeps the returned object for as long as its
    // change lasts, as AfterOpen does.
    auto lock = std::make_unique<TSchemaChangeLock>(fConnectionString, RootsTableName(),
                                                    SchemaChangeLockWaitSeconds);
    if (lock->Busy())
        LogEvent(pWhat +
                     " without the lock that keeps other programs' table changes apart, another program "
                     "kept it too long: " +
                     lock->WhyNot(),
                 2);
    return lock;
}

std::unique_ptr<TSchemaChangeLock> TServiceDataBase::IndexChangeLock()
{
    return LockSchemaChanges("The indices of \"" + fDataTablePreFix + "\" are changed");
}

bool TServiceDataBase::IsConnected()
{
    return fThread->Invoke([this] { return fOffline || (fConnection && fConnection->Connected()); });
}

TDBConnectionPtr TServiceDataBase::GetDBConnection()
{
    return fConnection;
}

// ---------------------------------------------------------------- prefixes

void TServiceDataBase::SetDataTablePreFix(const QString& prefix)
{
    // The prefix changes and the commands are prepared anew in one step on the writer's thread, so
    // none of its statements runs with the new prefix and the old commands.
    fThread->Invoke([&] {
        fDataTablePreFix = prefix;
        PrepareCommands();
    });
}

QString TServiceDataBase::DBSchemaPreFix() const
{
    return fDBSchema.isEmpty() ? QString() : Enclosed(fDBSchema, fDBType) + ".";
}

QString TServiceDataBase::RootsTablePreFix() const
{
    return fRootDBSchema.isEmpty() ? QString() : Enclosed(fRootDBSchema, fDBType) + ".";
}

QString TServiceDataBase::FullDataTablePreFix() const
{
    if (fDataTablePreFix.isEmpty())
        return QString();
    const QString schema = DBSchemaPreFix();
    // A prefix that already starts with the schema is left alone; adding the schema again would
    // name it twice.
    if (schema.isEmpty() || fDataTablePreFix.startsWith(schema, Qt::CaseInsensitive))
        return fDataTablePreFix;
    return schema + fDataTablePreFix;
}

QString TServiceDataBase::RootsTableName() const
{
    return ::RootsTableName(RootsTablePreFix());
}

QString TServiceDataBase::QualifiedTable(const QString& prefix, TDBTableType table) const
{
    return PrefixedTableName(table, prefix);
}

// ---------------------------------------------------------------- state

void TServiceDataBase::SetPaused(bool value)
{
    fPaused = value;
    if (value)
        fThread->Invoke([this] { CloseRecordSet(); });
}

void TServiceDataBase::SetRoot(TCustomRootData* root, TWriterRootLink link)
{
    fRoot = root;
    fRootLink = std::move(link);
}

bool TServiceDataBase::RecordSetEmpty()
{
    // While paused, a reading loop is told that there are no more rows, since SetPaused has closed
    // the record set it was reading.
    if (fPaused)
        return true;
    return TCustomDataBase::RecordSetEmpty();
}

bool TServiceDataBase::NoRowFound()
{
    // Leaves the pause out of account, unlike RecordSetEmpty, so a caller looking for one row does
    // not take a pause for a missing row.
    return TCustomDataBase::RecordSetEmpty();
}

void TServiceDataBase::RecordSetMoveNext()
{
    fThread->Invoke([this] {
        if (fRecordSet)
            fRecordSet->MoveNext();
    });
}

// ---------------------------------------------------------------- locking

bool TServiceDataBase::StatementLockNeeded()
{
    // Access needs the lock for each statement. The other dialects need it only while a root is
    // scanned by several threads; a link without the MultiThreaded function counts as one thread.
    if (fDBType == MS_ACCESS)
        return true;
    return fRoot && fRootLink.MultiThreaded && fRootLink.MultiThreaded();
}

void TServiceDataBase::AcquireLockIf(bool flag)
{
    // On the writer's thread the closure's caller already holds the lock.
    if (flag && !fThread->IsCurrent())
        fLock.lock();
}

// The flag must have the same value as in the matching AcquireLockIf. Otherwise the lock stays
// held, or one is released that was not taken.
void TServiceDataBase::ReleaseLockIf(bool flag)
{
    if (flag && !fThread->IsCurrent())
        fLock.unlock();
}

// ---------------------------------------------------------------- execution

TDBRecordSetPtr TServiceDataBase::Send(bool rootConnection, const QString& sql, const QVariantList& values,
                                       bool withRecords, bool keepPrepared)
{
    // Reset first, so a statement that fails does not leave the row count of the one before.
    fRecordsAffected = -1;
    if (fOffline) {
        if (fRecorder)
            fRecorder(sql, values);
        if (!withRecords || !fAnswer)
            return nullptr;
        // The answer's columns are named F0, F1 and so on, as many as its first row has. No rows
        // gives a null pointer rather than an empty record set, so callers test the pointer before
        // they call Eof.
        QList<QVariantList> rows = fAnswer(sql, values);
        if (rows.isEmpty())
            return nullptr;
        QStringList names;
        for (int i = 0; i < rows.first().size(); ++i)
            names << QStringLiteral("F%1").arg(i);
        return std::make_shared<TDBRecordSet>(names, std::vector<QVariantList>(rows.begin(), rows.end()));
    }
    const TDBConnectionPtr& c = rootConnection ? fRootConnection : fConnection;
    if (!c)
        throw EDBError(EDBError::StatementMessage("The database connection is not open.", sql, fTimeOut), -1,
                       "The database connection is not open.", sql, fTimeOut);
    // HM_STATEMENT_TIMES=MS writes every statement that took at least MS
    // milliseconds to standard error, to see where a scan's time goes.
    static const int slowMs = qEnvironmentVariableIsSet("HM_STATEMENT_TIMES")
                                  ? qEnvironmentVariableIntValue("HM_STATEMENT_TIMES")
                                  : -1;
    // Without the variable, or with a negative value, nothing is timed. The value is read once for
    // the whole process, so changing it later has no effect; 0 writes out each statement.
    if (slowMs < 0)
        return keepPrepared ? c->ExecuteKept(sql, values, withRecords, &fRecordsAffected)
                            : c->Execute(sql, values, withRecords, &fRecordsAffected);
    QElapsedTimer timer;
    timer.start();
    TDBRecordSetPtr rows = keepPrepared ? c->ExecuteKept(sql, values, withRecords, &fRecordsAffected)
                                        : c->Execute(sql, values, withRecords, &fRecordsAffected);
    if (timer.elapsed() >= slowMs)
        fprintf(stderr, "statement %lld ms, %lld rows: %s\n", static_cast<long long>(timer.elapsed()),
                static_cast<long long>(fRecordsAffected), qPrintable(sql.left(300)));
    return rows;
}

TDBRecordSetPtr TServiceDataBase::SendCommand(TDBCommand& command, bool withRecords)
{
    TDBRecordSetPtr rows;
    // A command may turn into several statements in some dialects. They run in order, and the rows
    // of the last one are the result.
    for (const TDBStatement& s : command.Statements(fDBType, withRecords))
        rows = Send(command.OnRootConnection(), s.SQL, s.Values, s.WithRecords, command.KeepPrepared());
    if (command.CommandType() == cmd_StoredProc && rows && !rows->Eof()) {
        // Output and return values come back as the call's row.
        for (int i = 0; i < command.ParamCount(); ++i) {
            TDBParameter& p = command.Param(i);
            if (p.Direction == pd_Input)
                continue;
            int field = rows->FieldIndex(p.Name);
            // A row with a single column gives its value to an output parameter even if the names
            // differ. With more columns, a parameter without a matching name keeps its old value.
            if (field < 0 && rows->FieldCount() == 1)
                field = 0;
            if (field >= 0)
                p.Value = rows->Field(field);
        }
    }
    return rows;
}

// Decides what happens after a failed statement. True means the caller may repeat it, false that
// the caller has to report its error, and an exception that an open transaction was lost and a
// repeat would be wrong.
bool TServiceDataBase::ReconnectForRetry(bool tryReconnect, const QString& message)
{
    // While the service stops, statements are cancelled when they hang: one
    // repeated would only hang again.
    if (!tryReconnect || fNeverTryReconnect || TDBConnection::Stopping())
        return false;
    // Read before Connect, which sets the count to 0 when it opens a new connection.
    const bool wasInTransaction = fTransactionCount > 0;
    QString failed;
    if (Connect(true, true, false, true, failed) != 0)
        return false;
    fReconnectedInScan = true;
    // If the old connection still answered the test, the transaction is still there and
    // fTransactionLost is not set; the statement may then be repeated inside it.
    if (wasInTransaction && fTransactionLost) {
        // The statements of the open transaction went with the old
        // connection; repeating this one alone would write half a batch.
        throw EBaseDBException("The connection to the database was lost inside a transaction; its statements "
                               "were not written: " +
                                   message,
                               -1);
    }
    return true;
}

void TServiceDataBase::ExecuteStatementOn(bool root, const QString& sql, bool logAfterReconnect,
                                          bool tryReconnect, bool setRootError, int eventType)
{
    try {
        Send(root, sql, {}, false);
    } catch (const EOleException& e) {
        const QString message = StatementError(ProviderMessage(e), sql);
        if (!ReconnectForRetry(tryReconnect, message))
            throw EBaseDBException(message, e.ErrorCode());
        // Runs with tryReconnect false, so a statement is repeated once at most. The first error
        // is logged only after the repeat has succeeded; if it fails, its own exception goes to
        // the caller.
        ExecuteStatementOn(root, sql, logAfterReconnect, false, setRootError, eventType);
        if (logAfterReconnect && eventType != 0)
            LogDBError(message, sql, QString(), setRootError, eventType);
    }
}

void TServiceDataBase::ExecuteStatement(const QString& sql, bool logAfterReconnect, bool tryReconnect,
                                        bool setRootError, int eventType)
{
    fThread->Invoke(
        [&] { ExecuteStatementOn(false, sql, logAfterReconnect, tryReconnect, setRootError, eventType); });
}

void TServiceDataBase::ExecuteRootStatement(const QString& sql, bool logAfterReconnect, bool tryReconnect,
                                            bool setRootError, int eventType)
{
    fThread->Invoke(
        [&] { ExecuteStatementOn(true, sql, logAfterReconnect, tryReconnect, setRootError, eventType); });
}

void TServiceDataBase::OpenQuery(bool root, const QString& sql, bool tryReconnect, bool setRootError,
                                 int eventType)
{
    // The previous query's rows are closed first, as rows still pending can keep the connection
    // from taking a new statement.
    CloseRecordSet();
    try {
        fRecordSet = Send(root, sql, {}, true);
    } catch (const EOleException& e) {
        const QString message = ProviderMessage(e);
        if (ReconnectForRetry(tryReconnect, message)) {
            OpenQuery(root, sql, false, setRootError, eventType);
            return;
        }
        // Logged only when no repeat was possible. An eventType of 0 keeps the log quiet, but the
        // exception is raised in either case.
        if (eventType != 0)
            LogDBError(message, sql, QString(), setRootError, eventType);
        throw EBaseDBException(StatementError(message, sql), -1);
    }
}

void TServiceDataBase::ExecuteDataQuery(const QString& sql, TLockType, bool tryReconnect, bool setRootError,
                                        int eventType)
{
    fThread->Invoke([&] { OpenQuery(false, sql, tryReconnect, setRootError, eventType); });
}

void TServiceDataBase::ExecuteRootQuery(const QString& sql, TLockType, bool tryReconnect, bool setRootError,
                                        int eventType)
{
    fThread->Invoke([&] { OpenQuery(true, sql, tryReconnect, setRootError, eventType); });
}

void TServiceDataBase::ExecuteQuery(const QString& sql)
{
    ExecuteDataQuery(sql, lt_Unspecified, true, false, 2);
}

bool TServiceDataBase::ExecuteQuery(const QString& query, const QVariantList& params, bool queryHasResult,
                                    bool catchError, int)
{
    try {
        // With catchError a failure is logged as event type 2 and becomes false. Without it
        // nothing is logged here, as the caller gets the exception and can report it.
        ExecuteParamStatement(query, params, queryHasResult, true, false, catchError ? 2 : 0);
        return true;
    } catch (const EOleException&) {
        if (!catchError)
            throw;
        return false;
    }
}

void TServiceDataBase::ExecuteParamStatementOn(bool root, const QString& sql, const QVariantList& params,
                                               bool openRecords, bool tryReconnect, bool setRootError,
                                               int eventType)
{
    TDBCommand& command = root ? *fRootCommand : *fCommand;
    // Each statement binds exactly its own values: nothing of the previous
    // statement's parameters stays on the shared command.
    command.Clear();
    command.SetCommandText(sql);
    command.SetCommandType(cmd_Text);
    // The parameters are named by their place, "0", "1" and so on. What goes to the database below
    // is the params list itself, not these copies on the command.
    for (int i = 0; i < params.size(); ++i)
        command.Append(TDBParameter{QString::number(i), pt_WideText, 0, pd_Input, params[i]});
    if (openRecords)
        CloseRecordSet();
    try {
        // The values travel with their own types.
        TDBRecordSetPtr rows = Send(command.OnRootConnection(), sql, params, openRecords);
        if (openRecords)
            fRecordSet = rows;
    } catch (const EOleException& e) {
        const QString message = ProviderMessage(e);
        if (!ReconnectForRetry(tryReconnect, message)) {
            if (eventType != 0)
                LogDBError(message, sql, QString(), setRootError, eventType);
            throw EBaseDBException(StatementError(message, sql), -1);
        }
        // Needs no saved copy of the command, unlike ExecuteCommand: the repeat fills the shared
        // command anew from its own arguments. If it fails as well, its exception leaves here and
        // the line below logs nothing.
        ExecuteParamStatementOn(root, sql, params, openRecords, false, setRootError, eventType);
        LogDBError(message, sql, QString(), false, 2);
    }
}

void TServiceDataBase::ExecuteParamStatement(const QString& sql, const QVariantList& params, bool openRecords,
                                             bool tryReconnect, bool setRootError, int eventType)
{
    fThread->Invoke([&] {
        ExecuteParamStatementOn(false, sql, params, openRecords, tryReconnect, setRootError, eventType);
    });
}

void TServiceDataBase::ExecuteRootParamStatement(const QString& sql, const QVariantList& params,
                                                 bool openRecords, bool tryReconnect, bool setRootError,
                                                 int eventType)
{
    fThread->Invoke([&] {
        ExecuteParamStatementOn(true, sql, params, openRecords, tryReconnect, setRootError, eventType);
    });
}

void TServiceDataBase::ExecuteCommand(TDBCommand& command, bool openRecords, bool tryReconnect)
{
    fThread->Invoke([&] {
        if (openRecords)
            CloseRecordSet();
        try {
            TDBRecordSetPtr rows = SendCommand(command, openRecords);
            if (openRecords)
                fRecordSet = rows;
        } catch (const EOleException& e) {
            const QString message = ProviderMessage(e);
            // A reconnect prepares the commands anew, without values: the
            // repeated run needs the statement exactly as it was.
            const TDBCommand before = command;
            if (!ReconnectForRetry(tryReconnect, message))
                throw EBaseDBException(StatementError(message, command.CommandText()), -1);
            command = before;
            // Called on the writer's thread already, so this relies on Invoke running a closure
            // directly when its own thread asks. Waiting for itself would never end.
            ExecuteCommand(command, openRecords, false);
            LogDBError(message, command.CommandText(), QString(), false, 2);
        }
    });
}

void TServiceDataBase::QueueStatement(const QString& sql, bool useRootConnection, bool raiseOnError)
{
    // Offline the statement runs at once instead of in the background, so the recorder gets it in
    // its place among the others.
    if (fOffline) {
        ExecuteStatement(sql, false, false, false, 0);
        return;
    }
    // The background item opens its own connection of its thread.
    auto c = useRootConnection ? fRootConnection : fConnection;
    QueueFireAndForgetQuery(sql, c, raiseOnError, nullptr);
}

QString TServiceDataBase::StatementError(const QString& providerText, const QString& sql) const
{
    QString text = providerText + " (sql query: " + sql + ")";
    // A timeout of 0 or less adds nothing; with 30 the text ends in "Command Timeout: 30 Seconds",
    // which helps to tell a slow statement from a wrong one.
    if (fTimeOut > 0)
        text += Format("\r\nCommand Timeout: %d Seconds", {fTimeOut});
    return text;
}

// ---------------------------------------------------------------- transactions

bool TServiceDataBase::InTransaction()
{
    return fThread->Invoke([this] { return fTransactionCount > 0 && (fOffline || fConnection); });
}

bool TServiceDataBase::BeginTrans(bool tryReconnect)
{
    // True lets callers go on as usual in a dialect without transactions; their statements then
    // take effect one by one.
    if (!DialectHasTransactions(fDBType))
        return true;
    return fThread->Invoke([&] {
        // A loss noted for an earlier transaction must not count against this one, or its
        // CommitTrans would report failure.
        fTransactionLost = false;
        // Rows still pending on the connection would refuse the transaction
        // (MySQL answers "Commands out of sync").
        CloseRecordSet();
        try {
            if (fOffline) {
                Send(false, QStringLiteral("BeginTrans"), {}, false);
                fTransactionCount = 1;
            } else {
                if (!fConnection)
                    throw EDBError("The database connection is not open.", -1,
                                   "The database connection is not open.", "BeginTrans", fTimeOut);
                fTransactionCount = fConnection->BeginTrans();
            }
        } catch (const EOleException& e) {
            const QString message = ProviderMessage(e);
            LogDBError(message, QStringLiteral("BeginTrans"), QString(), false, 2);
            // Nothing of the transaction has been written yet, so starting it again on a new
            // connection loses nothing. The second try may not reconnect.
            if (!ReconnectForRetry(tryReconnect, message))
                throw EBaseDBException(message, -1);
            return BeginTrans(false);
        }
        return true;
    });
}

bool TServiceDataBase::CommitTrans(bool tryReconnect)
{
    if (!DialectHasTransactions(fDBType))
        return true;
    return fThread->Invoke([&] {
        if (fTransactionLost) {
            // The transaction went with a lost connection: nothing of it was
            // written, so this is no success.
            fTransactionLost = false;
            LogDBError("The transaction was lost with its connection; its statements were not written.",
                       QStringLiteral("CommitTrans"), QString(), false, 2);
            return false;
        }
        // Without an open transaction there is nothing to commit, and this counts as success. A
        // lost transaction has been sorted out above, as its count is 0 too.
        if (!(fTransactionCount > 0 && (fOffline || fConnection)))
            return true;
        --fTransactionCount;
        try {
            if (fOffline)
                Send(false, QStringLiteral("CommitTrans"), {}, false);
            else
                fConnection->CommitTrans();
        } catch (const EOleException& e) {
            const QString message = ProviderMessage(e);
            LogDBError(message, QStringLiteral("CommitTrans"), QString(), false, 2);
            // A connection that broke at the commit took the transaction with it.
            fTransactionLost = true;
            fTransactionCount = 0;
            if (!tryReconnect || fNeverTryReconnect)
                throw EBaseDBException(message, -1);
            QString failed;
            if (Connect(true, true, false, true, failed) != 0)
                throw EBaseDBException(message, -1);
            // A new connection does not bring the transaction back. The nested call finds
            // fTransactionLost set, logs the loss and returns false, so the caller learns that the
            // statements have to be written again.
            return CommitTrans(false);
        }
        return true;
    });
}

// Runs the closure inside a transaction and repeats all of it once after a database error. It may
// therefore run twice and has to build its rows anew each time, without relying on what the first
// run left behind.
void TServiceDataBase::WriteAsOneTransaction(const std::function<void()>& writes)
{
    // Taken before the switch to the writer's thread, because AcquireLockIf does nothing there and
    // relies on the caller holding the lock.
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // Inside a transaction that is already open, the statements simply join it. Committing,
        // rolling back and repeating stay with whoever began it.
        if (!DialectHasTransactions(fDBType) || fTransactionCount > 0) {
            writes();
            return;
        }
        const bool neverReconnect = fNeverTryReconnect;
        // Puts the caller's setting back on each way out, exceptions included; otherwise the
        // writer would never reconnect again after a failed batch.
        struct TRestore {
            TServiceDataBase& DB;
            bool Value;
            ~TRestore() { DB.fNeverTryReconnect = Value; }
        } restore{*this, neverReconnect};
        for (int attempt = 0;; ++attempt) {
            try {
                // A statement failing inside must not reconnect and repeat
                // itself alone: the whole transaction is repeated here.
                fNeverTryReconnect = true;
                BeginTrans(false);
                writes();
                // False means the transaction went with its connection. Raising here leads to the
                // catch below and so to the second attempt.
                if (!CommitTrans(false))
                    throw EBaseDBException("The connection to the database was lost; the rows of the "
                                           "transaction were not written.",
                                           -1);
                return;
            } catch (const EOleException& e) {
                // Each rollback lowers the count by one, so nested levels are undone in turn. A
                // rollback that fails ends the loop, as it would on a broken connection, and the
                // count is then set to 0 so that the next attempt starts afresh.
                while (fTransactionCount > 0 && RollbackTrans()) {
                }
                fTransactionCount = 0;
                fNeverTryReconnect = neverReconnect;
                QString failed;
                // Other database errors get a second attempt too: when the connection still
                // answers, Connect returns 0 and the loop goes on. An error that comes back, such
                // as a duplicate key, is raised after attempt 1.
                if (attempt > 0 || neverReconnect || TDBConnection::Stopping() ||
                    Connect(true, true, false, true, failed) != 0)
                    throw EBaseDBException(e.Message(), e.ErrorCode());
            } catch (...) {
                // Errors that do not come from the database are not repeated; the transaction is
                // undone and the exception goes on unchanged.
                while (fTransactionCount > 0 && RollbackTrans()) {
                }
                fTransactionCount = 0;
                throw;
            }
        }
    });
}

bool TServiceDataBase::RollbackTrans()
{
    if (!DialectHasTransactions(fDBType))
        return true;
    return fThread->Invoke([&] {
        // Undoing a transaction that is already lost needs nothing more, so the loss is forgotten
        // here and not reported.
        fTransactionLost = false;
        if (!(fTransactionCount > 0 && (fOffline || fConnection)))
            return true;
        --fTransactionCount;
        try {
            if (fOffline)
                Send(false, QStringLiteral("RollbackTrans"), {}, false);
            else
                fConnection->RollbackTrans();
        } catch (const std::exception& e) {
            LogDBError(ExceptionMessage(e), QStringLiteral("RollbackTrans"), ExceptionClassName(e), false, 2);
            // Logged but not raised: the caller is often handling another error, which this one
            // would replace. The count has been lowered all the same.
            return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------- reads

void TServiceDataBase::QueryRootSchedule(int rootId)
{
    ExecuteRootQuery(Format("SELECT SCANINTERVALL, SCANHOUR, SCHEDULE_WEEK_DAYS, SCHEDULE_MONTH_DAYS, "
                            "NEXTSCAN_TIME FROM %s WHERE ROOT_ID = %d",
                            {RootsTableName(), rootId}),
                     lt_Unspecified, true, false, 2);
}

bool TServiceDataBase::QueryPostScanSearchOptions(TDBRecordSetPtr& recordSet, int rootId)
{
    // The table may be missing, which counts as having no options. The rows go to the caller's
    // record set, so the writer's current one stays open; a failed query gives false as well.
    if (!TableExists(PostScanActionsTableName()))
        return false;
    return fThread->Invoke([&] {
        try {
            recordSet = Send(true,
                             "SELECT ACTION_ID, CONDITIONAL, ACTIONS FROM POSTSCANACTIONS WHERE ROOT_ID=" +
                                 QString::number(rootId),
                             {}, true);
            return recordSet && !recordSet->Eof();
        } catch (const EOleException&) {
            return false;
        }
    });
}

bool TServiceDataBase::SingleRowQuery(const QString& sql, bool rootConnection)
{
    // Calls Send directly, so it has to be called on the writer's thread. The rows are closed
    // before returning to leave the connection free for the next statement, and errors are left to
    // the caller.
    const auto rows = Send(rootConnection, sql, {}, true);
    const bool found = rows && !rows->Eof();
    if (rows)
        rows->Close();
    return found;
}

// ---------------------------------------------------------------- logging

void TServiceDataBase::LogDBError(const QString& message, const QString& sql, const QString& errorType,
                                  bool setRootError, int eventType)
{
    // The two reports do not depend on each other: an eventType of 0 skips the log, while the
    // root's error is still set when setRootError asks for it.
    if (eventType != 0)
        LogDatabaseError(message, sql, eventType, fTimeOut, errorType);
    if (setRootError && fRoot && fRootLink.SetError)
        fRootLink.SetError("Database error: " + message, -1);
}

void TServiceDataBase::ReportDatabaseError(const QString& message, const QString& sql, int eventType)
{
    LogDatabaseError(message, sql, eventType, fTimeOut);
}

void TServiceDataBase::LogEvent(const QString& text, int eventType, bool withCallStack)
{
    // Logging must not stop the work that is being logged, so its own errors are dropped. The
    // password is masked here as well, for callers that pass a text with a plain connection
    // string.
    try {
        QString entry = MaskConnectionStringPassword(text);
        if (withCallStack)
            entry += "\r\n" + GetCallStackText(20);
        TWindowsEventLog::LogError(entry, static_cast<quint32>(eventType), 0,
                                   QStringLiteral("Harrowmere_Agent"));
    } catch (...) {
    }
}

bool TServiceDataBase::ReportToEventLog()
{
    try {
        // A key that cannot be read counts as switched off.
        return TRegUtils::GetKeyBool(ProductKey + "\\ReportToEventLog", HKEY_LOCAL_MACHINE);
    } catch (const Exception&) {
        return false;
    }
}

bool TServiceDataBase::Top100IndexWanted()
{
    try {
        // Opened at the first question and kept for later ones. A missing value or a failed read
        // means that the index is not wanted.
        if (!fRegIniFile)
            fRegIniFile = std::make_unique<TKovRegIniFile>(ProductKey, HKEY_LOCAL_MACHINE);
        return fRegIniFile->ReadBool(QString(), QStringLiteral("Top100Index"), false);
    } catch (const Exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- utilities

QString TServiceDataBase::GetConnectedDBName()
{
    QString sql;
    // Only SQL Server and MySQL are asked. For the others, and after an error, the name is empty,
    // so callers have to test for that before they build a statement with it.
    if (fDBType == MS_SQL_SERVER)
        sql = QStringLiteral("SELECT db_name(dbid) FROM master..sysprocesses WHERE spid=@@SPID");
    else if (fDBType == MY_SQL)
        sql = QStringLiteral("SELECT SCHEMA()");
    else
        return QString();
    return fThread->Invoke([&] {
        try {
            const auto rows = Send(false, sql, {}, true);
            return rows && !rows->Eof() && !rows->IsNull(0) ? rows->Field(0).toString() : QString();
        } catch (const EOleException& e) {
            LogEvent("Error while trying to query the name of the connected database.\r\n" +
                         ProviderMessage(e),
                     2);
            return QString();
        }
    });
}

bool TServiceDataBase::TableExists(const QString& table)
{
    // Splits at the first dot: "hm.S1_FILES" is looked up as table S1_FILES in schema hm. A name
    // without a dot is looked up in the schema of the data tables.
    const int dot = table.indexOf('.');
    if (dot >= 0)
        return TableExists(table.mid(dot + 1), table.left(dot));
    return TableExists(table, fDBSchema);
}

bool TServiceDataBase::TableExists(const QString& table, const QString& schema)
{
    return fThread->Invoke([&] {
        // These tables belong to the root connection, which may lead to another database than the
        // data tables; asked on the data connection, they could seem to be missing.
        const bool root = table.endsWith(QStringLiteral("ROOTS"), Qt::CaseInsensitive) ||
                          table.endsWith(QStringLiteral("EVENTLOG"), Qt::CaseInsensitive) ||
                          table.endsWith(QStringLiteral("POSTSCANACTIONS"), Qt::CaseInsensitive);
        try {
            // For Access the table is simply queried, and success means that it exists. In all
            // dialects a database error gives false, so false can also mean that the question
            // could not be answered.
            if (fDBType == MS_ACCESS) {
                Send(root, TableProbeQuery(table), {}, false);
                return true;
            }
            return SingleRowQuery(TableExistsQuery(fDBType, table, schema), root);
        } catch (const EOleException&) {
            return false;
        }
    });
}

bool TServiceDataBase::ColumnExistsInTable(const QString& table, const QString& column)
{
    return fThread->Invoke([&] {
        const bool root = table.endsWith(QStringLiteral("ROOTS"), Qt::CaseInsensitive);
        try {
            const auto rows = Send(root, ColumnExistsQuery(table, column, fDBType), {}, true);
            if (!rows)
                return false;
            bool found = false;
            // For MySQL a returned row is the answer. For the other dialects the field names of
            // the result are compared, without regard to case, so the column is found even in an
            // empty table.
            if (fDBType == MY_SQL) {
                found = !rows->Eof();
            } else {
                for (int i = 0; i < rows->FieldCount() && !found; ++i)
                    found = rows->FieldName(i).toUpper() == column.toUpper();
            }
            rows->Close();
            return found;
        } catch (const EOleException&) {
            return false;
        }
    });
}

bool TServiceDataBase::AddColumnToTable(const QString& table, const QString& column, TDBColumnType columnType,
                                        int size, TAcceptNullType acceptNull, const QString& defaultValue)
{
    const QString sql = GetAlterColumnQuery(fDBType, TAlterColumnOperation::acAdd, table, column,
                                            defaultValue, acceptNull, size, columnType);
    // Only the roots table itself, with or without a schema in front, is changed on the root
    // connection; any other table is changed on the data connection.
    const bool root = table.compare(QStringLiteral("ROOTS"), Qt::CaseInsensitive) == 0 ||
                      table.endsWith(QStringLiteral(".ROOTS"), Qt::CaseInsensitive);
    try {
        // Neither reconnects nor logs: a refused change, for instance because the column is
        // already there, just gives false.
        if (root)
            ExecuteRootStatement(sql, false, false, false, 0);
        else
            ExecuteStatement(sql, false, false, false, 0);
        return true;
    } catch (const EOleException&) {
        return false;
    }
}

bool TServiceDataBase::ProcedureExists(const QString& name)
{
    // For the remaining dialects the answer is no, without asking the database.
    if (fDBType != MS_SQL_SERVER && fDBType != ORACLE && fDBType != MY_SQL && fDBType != FIREBIRD)
        return false;
    const QString sql = ProcedureExistsQuery(name, fDBType, fDBSchema);
    return fThread->Invoke([&] {
        try {
            return SingleRowQuery(sql, false);
        } catch (const EOleException& e) {
            ReportDatabaseError("Could not figure out if Object exists in database.\r\n" + ProviderMessage(e),
                                sql, 1);
            return false;
        }
    });
}

bool TServiceDataBase::InsertProcedureExists(TDBTableType tableType)
{
    return ProcedureExists(InsertProcedureName(PrefixedTableName(tableType, fDataTablePreFix), fDBType));
}

QString TServiceDataBase::GetProcedureOwner(const QString& name)
{
    if (fDBType != MS_SQL_SERVER)
        return QString();
    return fThread->Invoke([&] {
        // The name goes in as a value, not as text of the statement.
        const auto rows = Send(false, QStringLiteral("EXEC sp_stored_procedures @sp_name=?"), {name}, true);
        QString owner;
        // Field 1, counted from 0, is the second column of the procedure's result, which holds the
        // owner. An unknown procedure gives an empty string; a database error goes to the caller.
        if (rows && !rows->Eof() && rows->FieldCount() > 1)
            owner = rows->Field(1).toString();
        if (rows)
            rows->Close();
        return owner;
    });
}

bool TServiceDataBase::IndexExists(const QString& indexName, const QString& tableName)
{
    const QString sql = IndexExistsQuery(fDBType, indexName, tableName);
    // An empty query means that there is none for this dialect. The answer is then false, although
    // an index may exist.
    if (sql.isEmpty())
        return false;
    return fThread->Invoke([&] {
        try {
            return SingleRowQuery(sql, false);
        } catch (const EOleException&) {
            return false;
        }
    });
}

bool TServiceDataBase::StatisticsExists(const QString& name)
{
    // Statistics are looked up by name with the same query as indices, without a table name.
    return fDBType == MS_SQL_SERVER && IndexExists(name);
}

void TServiceDataBase::SetTransactionLevel(const QString& level)
{
    ExecuteStatement("SET TRANSACTION ISOLATION LEVEL " + level, false, true, false, 2);
}

bool TServiceDataBase::ShrinkDatabase()
{
    if (fDBType != MS_SQL_SERVER)
        return TCustomDataBase::ShrinkDatabase();
    try {
        const QString name = GetConnectedDBName();
        // The statement needs a name, so without one nothing is tried. It goes in brackets because
        // it is part of the statement's text and may hold characters such as a hyphen.
        if (name.isEmpty())
            return false;
        ExecuteStatement("DBCC SHRINKDATABASE (" + TDbUtils::BracketedName(name) + ")", false, false, false, 0);
        return true;
    } catch (const std::exception& e) {
        ReportDatabaseError(ExceptionMessage(e), QString(), 2);
        return false;
    }
}

bool TServiceDataBase::ShrinkTransactionLogFile()
{
    if (fDBType != MS_SQL_SERVER)
        return false;
    return fThread->Invoke([&] {
        try {
            // Type 1 marks log files in this SQL Server view. Only the first one returned is
            // shrunk, and its rows are closed before the next statement uses the same connection.
            const auto rows =
                Send(false, QStringLiteral("SELECT file_id FROM sys.database_files WHERE type=1"), {}, true);
            if (!rows || rows->Eof())
                return false;
            const int id = rows->Field(0).toInt();
            rows->Close();
            Send(false, "DBCC SHRINKFILE (" + QString::number(id) + ", TRUNCATEONLY)", {}, false);
            return true;
        } catch (const EOleException& e) {
            ReportDatabaseError(ProviderMessage(e), QString(), 2);
            return false;
        }
    });
}

bool TServiceDataBase::RecoveryModelIsSimple()
{
    // The recovery model is a matter of SQL Server, so other dialects answer true. A failed query
    // answers false, as if the model were not simple.
    if (fDBType != MS_SQL_SERVER)
        return true;
    const QString name = GetConnectedDBName();
    return fThread->Invoke([&] {
        try {
            const auto rows = Send(false, RecoveryModelQuery(), {name}, true);
            return rows && !rows->Eof() &&
                   rows->Field(0).toString().compare(QLatin1String("SIMPLE"), Qt::CaseInsensitive) == 0;
        } catch (const EOleException& e) {
            ReportDatabaseError(ProviderMessage(e), RecoveryModelQuery(), 2);
            return false;
        }
    });
}

bool TServiceDataBase::SetAutoShrinkDatabase(bool on)
{
    if (fDBType != MS_SQL_SERVER)
        return false;
    const QString name = GetConnectedDBName();
    // The system database master is left alone, as is a connection whose database name could not
    // be found out.
    if (name.isEmpty() || name.toLower() == QLatin1String("master"))
        return false;
    try {
        // WITH NO_WAIT makes the change fail at once, instead of waiting for other sessions, when
        // it cannot be made right away. That failure is returned as false and not logged.
        ExecuteStatement("ALTER DATABASE " + TDbUtils::BracketedName(name) + " SET AUTO_SHRINK " +
                             (on ? QStringLiteral("ON") : QStringLiteral("OFF")) + " WITH NO_WAIT",
                         false, false, false, 0);
        return true;
    } catch (const EOleException&) {
        return false;
    }
}

bool TServiceDataBase::AutoShrinkIsSet()
{
    if (fDBType != MS_SQL_SERVER)
        return false;
    const QString name = GetConnectedDBName();
    return fThread->Invoke([&] {
        try {
            // The name is sent as a value, so it needs no brackets here. A row comes back only
            // when the option is on; no row and a database error both give false.
            const auto rows = Send(false,
                                   QStringLiteral("SELECT 1 FROM master.dbo.sysdatabases WHERE (name=?) and "
                                                  "(DATABASEPROPERTYEX(name, 'IsAutoShrink')=1)"),
                                   {name}, true);
            return rows && !rows->Eof() && !rows->IsNull(0);
        } catch (const EOleException&) {
            return false;
        }
    });
}

void TServiceDataBase::SetRootStatus(int rootId, const QString& status)
{
    SetRootStatus(rootId, status, -1);
}
