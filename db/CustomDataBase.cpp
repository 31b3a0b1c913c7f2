#include "CustomDataBase.h"

#include "ConnectionString.h"
#include "DBExceptions.h"
#include "Format.h"

#include <QFileInfo>
#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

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

void TSQLQueryWorkItem::DoWork()
{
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
        if (connection->OwnerThread() != QThread::currentThread()) {
            connection =
                TDBConnectionPool::ForThread(fConnection->ConnectionString(),
                                             fConnection->ConnectionTimeout(), fConnection->CommandTimeout());
        }
        ExecuteStatement(fQueries[i], connection, i == fQueries.size() - 1);
        if (FTerminated)
            return;
    }
}

void TSQLQueryWorkItem::ExecuteStatement(const QString& statement, const TDBConnectionPtr& connection,
                                         bool withRecords)
{
    while (FPaused && !FTerminated)
        QThread::msleep(100);
    if (FTerminated)
        return;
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
        fErrorMessage = message;
    }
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

TCustomDataBase::~TCustomDataBase()
{
    if (fFireAndForgetQueryThreadPool) {
        {
            std::lock_guard lock(FItemsLock);
            for (auto& w : FItems)
                if (auto item = w.lock())
                    item->Terminate();
        }
        // Items end at their next statement; the pool waits for them.
        fFireAndForgetQueryThreadPool->waitForDone(500);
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

bool TCustomDataBase::FirstFieldIsNull()
{
    return !fRecordSet || fRecordSet->Eof() || fRecordSet->FieldCount() == 0 || fRecordSet->IsNull(0);
}

bool TCustomDataBase::RecordSetEmptyOrNull()
{
    return RecordSetEmpty() || FirstFieldIsNull();
}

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

QThreadPool* TCustomDataBase::FireAndForgetQueryThreadPool()
{
    if (!fFireAndForgetQueryThreadPool)
        fFireAndForgetQueryThreadPool = std::make_unique<QThreadPool>();
    return fFireAndForgetQueryThreadPool.get();
}

void TCustomDataBase::Queue(TSQLQueryWorkItemPtr item)
{
    {
        std::lock_guard lock(FItemsLock);
        std::erase_if(FItems, [](const auto& w) { return w.expired(); });
        FItems.push_back(item);
    }
    FireAndForgetQueryThreadPool()->start([item] {
        try {
            item->DoWork();
        } catch (const Exception& e) {
            // Nobody waits for the item: the error goes to the event log.
            LogDatabaseError(e.Message(), item->SQLQuery().join("\r\n"), 1, item->CommandTimeOut());
        }
    });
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
    Queue(std::make_shared<TSQLQueryWorkItem>(query, std::move(connection), raiseExceptions,
                                              std::move(onTerminate)));
}

void TCustomDataBase::QueueFireAndForgetQuery(const QStringList& queries, TDBConnectionPtr connection,
                                              bool raiseExceptions, TSQLQueryTerminateEvent onTerminate)
{
    Queue(std::make_shared<TSQLQueryWorkItem>(queries, std::move(connection), raiseExceptions,
                                              std::move(onTerminate)));
}

void TCustomDataBase::WaitForFireAndForgetQueries()
{
    if (fFireAndForgetQueryThreadPool)
        fFireAndForgetQueryThreadPool->waitForDone();
}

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
    if (fCurrentSQLServerMajorVersion < 1) {
        try {
            auto rows = GetDBConnection()->Query("SELECT SERVERPROPERTY('productversion')");
            fCurrentSQLServerMajorVersion = rows->Eof() ? -1 : MajorVersionOf(rows->Field(0).toString());
        } catch (const EOleException&) {
            fCurrentSQLServerMajorVersion = -1;
        }
    }
    return fCurrentSQLServerMajorVersion > 8;
}

bool TCustomDataBase::IsSQLServer2008orHigher()
{
    return IsSQLServer2005orHigher() && fCurrentSQLServerMajorVersion > 9;
}

bool TCustomDataBase::RecoveryModelIsSimpleMode(const QString& database)
{
    if (GetCurrentDB() != MS_SQL_SERVER)
        return false;
    const QString name = database.isEmpty() ? GetConnectedDBName() : database;
    // The name goes in as a parameter, not as text of the statement.
    const QString sql = "select convert(sysname,DatabasePropertyEx(?,'Recovery')) as Recovery "
                        "from master..sysdatabases";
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

void LogDatabaseError(const QString& message, const QString& sql, int eventType, int commandTimeout,
                      const QString& errorType)
{
    try {
        const QString text = DatabaseErrorLogText(message, sql, commandTimeout, errorType);
        QMutexLocker lock(&gLogWriterLock);
        if (gLogWriter)
            gLogWriter(MaskConnectionStringPassword(text), eventType);
        else
            qWarning("%s", qPrintable(MaskConnectionStringPassword(text)));
    } catch (...) {
    }
}
