/*
 * Holds what the database gateways share: readers of single values, schema helpers, background
 * statements and the logging of database errors. A gateway's ExecuteQuery leaves its rows in
 * fRecordSet, which the readers look at afterwards, so a helper that runs a statement with rows
 * replaces what the caller was reading. Background statements become work items on a worker pool
 * made at first use, and they choose a connection that fits the thread they run on. The destructor
 * ends that pool before it closes the record set. LogDatabaseError masks passwords and hands the
 * text to the installed writer or else to the message manager.
 */
#include "CustomDataBase.h"

#include "CommonMessageManager.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DBServerUtils.h"
#include "DBUtils.h"
#include "FolderFullPath.h"
#include "Format.h"
#include "MainThread.h"
#include "PasswordMask.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <thread>

// ---------------------------------------------------------------- work item

TSQLQueryWorkItem::TSQLQueryWorkItem(const QString& query, TDBConnectionPtr connection,
                                     bool raiseExceptionOnError, TSQLQueryTerminateEvent onTerminate)
    : TSQLQueryWorkItem(QStringList{query}, std::move(connection), raiseExceptionOnError,
                        std::move(onTerminate))
{
}

TSQLQueryWorkItem::TSQLQueryWorkItem(const QStringList& queries, TDBConnectionPtr connection,
                                     bool raiseExceptionOnError, TSQLQueryTerminateEvent onTerminate)
    : fRaiseExceptionOnError(raiseExceptionOnError), fQueries(queries), fConnection(std::move(connection)),
      FOnTerminate(std::move(onTerminate))
{
}

TSQLQueryWorkItem::~TSQLQueryWorkItem()
{
    try {
        if (fRecordSet)
            fRecordSet->Close();
    } catch (...) {
    }
}

int TSQLQueryWorkItem::CommandTimeOut() const
{
    return fConnection ? fConnection->CommandTimeout() : -1;
}

// Without the raise flag a failed statement does not end the loop; with it, the exception leaves
// through here and the remaining statements are not run. A failure to open this thread's
// connection leaves as an exception whatever the flag says, since only ExecuteStatement holds back
// errors.
void TSQLQueryWorkItem::DoWork()
{
    // The destructor fires the termination event on each way out: the normal end, the early
    // returns and an exception. The event must not raise, because an exception out of this
    // destructor ends the program.
    struct TNotify {
        TSQLQueryWorkItem* item;
        ~TNotify()
        {
            if (item->FOnTerminate)
                item->FOnTerminate(item);
        }
    } notify{this};
    if (!fConnection)
        return;
    // A connection serves only its own thread; elsewhere the same database is
    // reached through this thread's connection.
    TDBConnectionPtr connection = fConnection;
    for (int i = 0; i < fQueries.size(); ++i) {
        // Tested inside the loop, so an item without statements opens no connection. After the
        // first switch the owner is the current thread and the test no longer holds, so the
        // statements that follow share one connection.
        if (connection->OwnerThread() != QThread::currentThread()) {
            connection =
                TDBConnectionPool::ForThread(fConnection->ConnectionString(),
                                             fConnection->ConnectionTimeout(), fConnection->CommandTimeout());
        }
        ExecuteStatement(fQueries[i], connection, i == fQueries.size() - 1);
        if (TerminateRequested())
            return;
    }
}

void TSQLQueryWorkItem::ExecuteStatement(const QString& statement, const TDBConnectionPtr& connection,
                                         bool withRecords)
{
    if (Terminated()) // waits while paused
        return;
    // Reset before each statement, so that a failed last statement does not leave the count of an
    // earlier one behind.
    fRecordsAffected = -1;
    try {
        if (withRecords) {
            fRecordSet = connection->Execute(statement, {}, true, &fRecordsAffected);
        } else {
            connection->Execute(statement, {}, false, &fRecordsAffected);
        }
    } catch (const EOleException& e) {
        const auto* db = dynamic_cast<const EDBError*>(&e);
        const QString message = (db ? db->DriverText() : e.Message()) + "; (sql query: " + statement + ")";
        if (fRaiseExceptionOnError)
            throw EBaseDBException(message, e.ErrorCode());
        // A later failure overwrites an earlier one: if the first and second of three statements
        // fail, the second's text remains.
        fErrorMessage = message;
    }
}

void TSQLQueryWorkItem::SetError(std::exception_ptr error, const QString& message)
{
    LogDatabaseError(message, fQueries.join("\r\n"), 1, CommandTimeOut());
    TBasicWorkItem::SetError(std::move(error), message);
}

bool TSQLQueryWorkItem::RecordSetEmptyOrNull() const
{
    return !fRecordSet || fRecordSet->Eof() || fRecordSet->FieldCount() == 0 || fRecordSet->IsNull(0);
}

void TSQLQueryWorkItem::RecordSetMoveNext()
{
    if (fRecordSet)
        fRecordSet->MoveNext();
}

// Tests column 0 as well as the row: a null there gives an empty text for any index.
// GetIntReturnValue below looks at the requested column alone.
QString TSQLQueryWorkItem::GetStrReturnValue(int index) const
{
    return RecordSetEmptyOrNull() ? QString() : fRecordSet->Field(index).toString();
}

int TSQLQueryWorkItem::GetIntReturnValue(int index) const
{
    if (!fRecordSet || fRecordSet->Eof())
        return 0;
    const QVariant v = fRecordSet->Field(index);
    return v.isNull() ? 0 : v.toInt();
}

// ---------------------------------------------------------------- base

TCustomDataBase::TCustomDataBase() = default;

// Gives running background items about half a second in all. On the main thread events are handled
// while waiting, so an item that needs the main thread can get on. The pool goes before the record
// set and the other members, as its items may still be at work until then.
TCustomDataBase::~TCustomDataBase()
{
    if (fFireAndForgetQueryThreadPool) {
        // Items end before their next statement; a statement that is running
        // gets a short while, then the pool ends its workers.
        fFireAndForgetQueryThreadPool->TerminateWorkItems();
        QElapsedTimer waited;
        waited.start();
        while (fFireAndForgetQueryThreadPool->WorkActive() && waited.elapsed() < 500) {
            if (MainThread::IsMainThread())
                QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fFireAndForgetQueryThreadPool.reset();
    }
    CloseRecordSet();
}

QString TCustomDataBase::GetConnectionString()
{
    const TDBConnectionPtr c = GetDBConnection();
    return c ? c->ConnectionString() : QString();
}

int TCustomDataBase::GetCommandTimeout()
{
    const TDBConnectionPtr c = GetDBConnection();
    return c ? c->CommandTimeout() : 0;
}

bool TCustomDataBase::RecordSetEmpty()
{
    try {
        return !fRecordSet || !fRecordSet->Active() || fRecordSet->Eof();
    } catch (const EOleException&) {
        return true;
    }
}

bool TCustomDataBase::UpdateAllColumnEntries(const QString& table, const QString& column, int value)
{
    try {
        return ExecuteQuery(Format("UPDATE %s SET %s = %d", {table, column, value}), {}, false, false, 0);
    } catch (const EOleException&) {
        return false;
    }
}

void TCustomDataBase::CloseRecordSet()
{
    try {
        if (fRecordSet)
            fRecordSet->Close();
    } catch (...) {
    }
}

// The tests run from left to right: a column may only be asked for null once a record set, a row
// and at least one column are known to be there.
bool TCustomDataBase::FirstFieldIsNull()
{
    return !fRecordSet || fRecordSet->Eof() || fRecordSet->FieldCount() == 0 || fRecordSet->IsNull(0);
}

bool TCustomDataBase::RecordSetEmptyOrNull()
{
    return RecordSetEmpty() || FirstFieldIsNull();
}

// Null and empty text give 0, and so does having no record set at all. A record set that has run
// past its last row raises in Field instead, so test RecordSetEmpty first when there may be no
// row.
int TCustomDataBase::GetIntReturnValue(int index)
{
    const QVariant v = fRecordSet ? fRecordSet->Field(index) : QVariant();
    if (v.isNull() || v.toString().isEmpty())
        return 0;
    return v.toInt();
}

int TCustomDataBase::GetIDReturnValue(int index)
{
    return GetIntReturnValue(index);
}

qint64 TCustomDataBase::GetInt64ReturnValue(int index)
{
    const QVariant v = fRecordSet ? fRecordSet->Field(index) : QVariant();
    if (v.isNull() || v.toString().isEmpty())
        return 0;
    return v.toLongLong();
}

QString TCustomDataBase::GetStrReturnValue(int index)
{
    const QVariant v = fRecordSet ? fRecordSet->Field(index) : QVariant();
    return v.isNull() ? QString() : v.toString();
}

// The lock keeps two threads from each making a pool at first use. The plain pointer stays good
// after the lock is released, because the pool is not replaced and goes only in the destructor.
TWorkerThreadPool* TCustomDataBase::FireAndForgetQueryThreadPool()
{
    std::lock_guard lock(fPoolLock);
    if (!fFireAndForgetQueryThreadPool)
        fFireAndForgetQueryThreadPool = std::make_unique<TWorkerThreadPool>();
    return fFireAndForgetQueryThreadPool.get();
}

void TCustomDataBase::ExecuteFireAndForgetQuery(const QString& query, bool raiseExceptions,
                                                TSQLQueryTerminateEvent onTerminate)
{
    QueueFireAndForgetQuery(query, GetDBConnection(), raiseExceptions, std::move(onTerminate));
}

void TCustomDataBase::ExecuteFireAndForgetQuery(const QStringList& queries, bool raiseExceptions,
                                                TSQLQueryTerminateEvent onTerminate)
{
    QueueFireAndForgetQuery(queries, GetDBConnection(), raiseExceptions, std::move(onTerminate));
}

void TCustomDataBase::QueueFireAndForgetQuery(const QString& query, TDBConnectionPtr connection,
                                              bool raiseExceptions, TSQLQueryTerminateEvent onTerminate)
{
    FireAndForgetQueryThreadPool()->AddWorkItem(std::make_shared<TSQLQueryWorkItem>(
        query, std::move(connection), raiseExceptions, std::move(onTerminate)));
}

void TCustomDataBase::QueueFireAndForgetQuery(const QStringList& queries, TDBConnectionPtr connection,
                                              bool raiseExceptions, TSQLQueryTerminateEvent onTerminate)
{
    FireAndForgetQueryThreadPool()->AddWorkItem(std::make_shared<TSQLQueryWorkItem>(
        queries, std::move(connection), raiseExceptions, std::move(onTerminate)));
}

void TCustomDataBase::QueueWorkItem(const IWorkItemPtr& item)
{
    FireAndForgetQueryThreadPool()->AddWorkItem(item);
}

bool TCustomDataBase::ContainsQueuedWorkItem(qintptr tag, const TWorkItemClass& itemClass)
{
    TWorkerThreadPool* pool = nullptr;
    {
        std::lock_guard lock(fPoolLock);
        pool = fFireAndForgetQueryThreadPool.get();
    }
    return pool && pool->ContainsWorkItem(tag, 0, itemClass);
}

void TCustomDataBase::TerminateQueuedWorkItems(const TWorkItemClass& itemClass)
{
    TWorkerThreadPool* pool = nullptr;
    {
        std::lock_guard lock(fPoolLock);
        pool = fFireAndForgetQueryThreadPool.get();
    }
    if (pool)
        pool->TerminateWorkItems(0, 0, itemClass);
}

// Has no time limit, unlike the destructor. On the main thread events are handled between the
// looks, since an item may need the main thread to finish. The pool is looked up once: one first
// created during the wait is not waited for.
void TCustomDataBase::WaitForFireAndForgetQueries()
{
    TWorkerThreadPool* pool = nullptr;
    {
        std::lock_guard lock(fPoolLock);
        pool = fFireAndForgetQueryThreadPool.get();
    }
    while (pool && pool->WorkActive()) {
        if (MainThread::IsMainThread())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Reads the text before the first dot: "15.0.2000.5" gives 15, while an empty text or "v15.0"
// starts with no number and gives -1.
int TCustomDataBase::MajorVersionOf(const QString& productVersion)
{
    bool ok = false;
    const int major = productVersion.section('.', 0, 0).trimmed().toInt(&ok);
    return ok ? major : -1;
}

bool TCustomDataBase::IsSQLServer2005orHigher()
{
    if (GetCurrentDB() != MS_SQL_SERVER)
        return false;
    // The version is asked from the server once and kept. An answer below 1 is not taken as known,
    // so the next call asks again.
    if (fCurrentSQLServerMajorVersion < 1)
        fCurrentSQLServerMajorVersion = GetSQLServerProductVersion(GetDBConnection());
    return fCurrentSQLServerMajorVersion > 8;
}

bool TCustomDataBase::IsSQLServer2008orHigher()
{
    // The call on the left must come first, as it fills in the version compared on the right. SQL
    // Server 2005 is major version 9 and gives false; 2008 is 10 and gives true.
    return IsSQLServer2005orHigher() && fCurrentSQLServerMajorVersion > 9;
}

QString TCustomDataBase::RecoveryModelQuery()
{
    // The name goes in as a parameter, not as text of the statement.
    return QStringLiteral("select convert(sysname,DatabasePropertyEx(?,'Recovery')) as Recovery "
                          "from master..sysdatabases");
}

// An empty name stands for the connected database. The selected expression uses no column of
// sysdatabases, so the rows are all alike and the first is enough. They go into a local record
// set, which leaves the gateway's current one untouched. A database error is logged and counts as
// not simple.
bool TCustomDataBase::RecoveryModelIsSimpleMode(const QString& database)
{
    if (GetCurrentDB() != MS_SQL_SERVER)
        return false;
    const QString name = database.isEmpty() ? GetConnectedDBName() : database;
    const QString sql = RecoveryModelQuery();
    try {
        auto rows = GetDBConnection()->Query(sql, {name});
        return !rows->Eof() && rows->Field(0).toString().compare("SIMPLE", Qt::CaseInsensitive) == 0;
    } catch (const EOleException& e) {
        LogDatabaseError(e.Message(), sql, 1, GetCommandTimeout());
        return false;
    }
}

QString TCustomDataBase::GetMDBFileName()
{
    return GetCurrentDB() == MS_ACCESS ? GetConnectionStringDataSource(GetConnectionString()) : QString();
}

qint64 TCustomDataBase::MDBFileSize()
{
    const QString file = GetMDBFileName();
    return file.isEmpty() ? 0 : QFileInfo(file).size();
}

bool TCustomDataBase::ShrinkDatabase()
{
    if (GetCurrentDB() != MS_ACCESS)
        return false;
    // Access files cannot be compacted on this platform.
    LogDatabaseError(Format("Compressing of database file \"%s\" failed!", {GetMDBFileName()}), QString(), 2,
                     GetCommandTimeout());
    return false;
}

bool TCustomDataBase::AddColumnToTable(const QString& table, const QString& column,
                                       const QString& defaultValue, TAcceptNullType acceptNull, int length,
                                       TDBColumnType columnType)
{
    if (!TDbUtils::IsValidQualifiedName(table))
        throw EInvalidArgumentValue("table", table, "not a valid SQL name");
    // A dotted name such as "T.C" passes the check for qualified names, so the dot is refused
    // separately.
    if (!TDbUtils::IsValidQualifiedName(column) || column.contains('.'))
        throw EInvalidArgumentValue("column", column, "not a valid column name");
    const QString sql = GetAlterColumnQuery(GetCurrentDB(), TAlterColumnOperation::acAdd, table, column,
                                            defaultValue, acceptNull, length, columnType);
    try {
        return ExecuteQuery(sql, {}, false, true, 0);
    } catch (const EOleException&) {
        return false;
    }
}

bool TCustomDataBase::AddLongFullPathColumn(const QString& foldersTable)
{
    if (!TDbUtils::IsValidQualifiedName(foldersTable))
        throw EInvalidArgumentValue("table", foldersTable, "not a valid SQL name");
    if (ColumnExistsInTable(foldersTable, FolderFullPath::LongColumn))
        return true;
    try {
        if (!ExecuteQuery(FolderFullPath::AddLongColumnSQL(foldersTable, GetCurrentDB()), {}, false, true, 0))
            return false;
        if (TDBConnectionPtr connection = GetDBConnection())
            FolderFullPath::FillLongColumn(*connection, foldersTable);
        return true;
    } catch (const EOleException&) {
        return false;
    }
}

bool TCustomDataBase::UseBinaryCollation(const QStringList& tables)
{
    if (GetCurrentDB() != MY_SQL || tables.isEmpty())
        return true;
    for (const QString& table : tables)
        if (!TDbUtils::IsValidQualifiedName(table))
            throw EInvalidArgumentValue("table", table, "not a valid SQL name");
    try {
        if (!ExecuteQuery(NonBinaryCollationQuery(tables, MY_SQL), {}, true, true, 0))
            return false;
        // The names are collected in full before the conversions start, since those run through
        // ExecuteQuery, which handles the current record set as well.
        QStringList named;
        for (const TDBRecordSetPtr& rows = RecordSet(); rows && !rows->Eof(); rows->MoveNext())
            named << rows->Field(0).toString();
        CloseRecordSet();
        // Each such table is rewritten once; afterwards the probe names none.
        bool ok = true;
        for (const QString& table : tables) {
            // Brings the given name to the bare form that the probe lists: "hm.`files`" becomes
            // "`files`" and then "files". Without a dot lastIndexOf gives -1 and the whole text is
            // kept.
            QString name = table.mid(table.lastIndexOf('.') + 1);
            name.remove('`');
            // The statement stands to the left of ok, so the remaining tables are converted even
            // after one has failed, and ok stays false from then on.
            if (named.contains(name))
                ok = ExecuteQuery(BinaryCollationQuery(table, MY_SQL), {}, false, true, 0) && ok;
        }
        return ok;
    } catch (const EOleException&) {
        return false;
    }
}

bool TCustomDataBase::AddMD5CheckSumColumns(const QString& filesTable)
{
    const bool access = GetCurrentDB() == MS_ACCESS;
    bool all = true;
    for (const char* column : {"MD5_CHECKSUM_LOW", "MD5_CHECKSUM_HIGH"}) {
        if (ColumnExistsInTable(filesTable, column))
            continue;
        // 20 characters are enough for any signed 64-bit number as text: -9223372036854775808 has
        // exactly 20. The call is made before the results are combined, so a failure of the first
        // column does not keep the second from being tried.
        const bool added =
            access ? AddColumnToTable(filesTable, column, QString(), an_DontChange, 20, ct_UnicodeString)
                   : AddColumnToTable(filesTable, column, QString(), an_DontChange, 0, ct_Int64);
        all = all && added;
    }
    return all;
}

bool TCustomDataBase::IndexExists(const QString& indexName, const QString& table)
{
    const TDBType dialect = GetCurrentDB();
    // The index catalogue of an Access file is read through the Access
    // engine, which this platform lacks: no index can be found there.
    if (dialect == MS_ACCESS)
        return false;
    // On MySQL a table FILES in the connected database HM is looked up as "HM.FILES"; a name that
    // already has a dot is kept as given.
    QString owner = table;
    if (dialect == MY_SQL && !table.isEmpty() && !table.contains('.')) {
        // Other databases on the same server may hold a table of that name.
        const QString database = GetConnectedDBName();
        if (!database.isEmpty())
            owner = database + '.' + table;
    }
    const QString sql = IndexExistsQuery(dialect, indexName, owner);
    if (sql.isEmpty())
        return false;
    try {
        return ExecuteQuery(sql, {}, true, true, 0) && !RecordSetEmpty();
    } catch (const EOleException&) {
        return false;
    }
}

// ---------------------------------------------------------------- functions

TDBConnectionPtr OpenDatabaseConnection(const QString& connectionString)
{
    auto connection = TDBConnection::Create(connectionString);
    connection->Open();
    return connection;
}

QString DatabaseErrorLogText(const QString& message, const QString& sql, int commandTimeout,
                             const QString& errorType)
{
    QString text = "Database error: \r\n" + message + "\r\n";
    text += Format("SQL: %s", {sql.isEmpty() ? QStringLiteral("(SQL statement not given or empty)") : sql});
    text += "\r\n";
    if (!errorType.isEmpty())
        text += Format("Error Type: %s", {errorType}) + "\r\n";
    if (commandTimeout > 0)
        text += Format("Command Timeout: %d Seconds", {commandTimeout});
    return text;
}

namespace {
QMutex gLogWriterLock;
TDatabaseErrorLogWriter gLogWriter;
} // namespace

void SetDatabaseErrorLogWriter(TDatabaseErrorLogWriter writer)
{
    QMutexLocker lock(&gLogWriterLock);
    gLogWriter = std::move(writer);
}

// Used in handlers that deal with another failure, so nothing raised while building, masking or
// writing the text may get out. The text is masked as a whole after it is put together, because a
// password can stand in the message as well as in the SQL.
void LogDatabaseError(const QString& message, const QString& sql, int eventType, int commandTimeout,
                      const QString& errorType)
{
    try {
        const QString text =
            PasswordMask::MaskPasswords(DatabaseErrorLogText(message, sql, commandTimeout, errorType));
        TDatabaseErrorLogWriter writer;
        {
            // The writer is copied under the lock and called after it, so a slow writer blocks
            // nobody, and a writer may itself log or be replaced without the mutex being locked
            // twice.
            QMutexLocker lock(&gLogWriterLock);
            writer = gLogWriter;
        }
        if (writer) {
            writer(text, eventType);
            return;
        }
        switch (eventType) {
        case 2:
            TCommonMessageManager::WriteWarning(text);
            break;
        case 4:
            TCommonMessageManager::WriteInformation(text);
            break;
        default:
            TCommonMessageManager::WriteError(text);
            break;
        }
    } catch (...) {
    }
}
