#pragma once

#include "DBConnection.h"
#include "DBType.h"

#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;
class TSQLQueryWorkItem;
using TSQLQueryWorkItemPtr = std::shared_ptr<TSQLQueryWorkItem>;
// Called when a background statement item is done, with the item.
using TSQLQueryTerminateEvent = std::function<void(TSQLQueryWorkItem*)>;

// Statements run in the background, in list order; only the last one keeps
// its rows. The item runs on the connection it was given when it runs on that
// connection's thread, otherwise on its own thread's connection for the same
// connection string.
class TSQLQueryWorkItem {
public:
    TSQLQueryWorkItem(const QString& query, TDBConnectionPtr connection, bool raiseExceptionOnError,
                      TSQLQueryTerminateEvent onTerminate = nullptr);
    TSQLQueryWorkItem(const QStringList& queries, TDBConnectionPtr connection, bool raiseExceptionOnError,
                      TSQLQueryTerminateEvent onTerminate = nullptr);
    ~TSQLQueryWorkItem();

    // Runs the statements; with the raise flag a failure raises
    // EBaseDBException (message "; (sql query: " statement ")"), otherwise it
    // is kept in ErrorMessage and the next statement runs. Calls the
    // termination event at the end.
    void DoWork();

    void SetPaused(bool paused) { FPaused = paused; }
    bool Paused() const { return FPaused; }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    const QString& ErrorMessage() const { return fErrorMessage; }
    // The connection's command time-out; -1 without a connection.
    int CommandTimeOut() const;
    const QStringList& SQLQuery() const { return fQueries; }

    bool RecordSetEmptyOrNull() const;
    void RecordSetMoveNext();
    // True when the last statement affected more than 0 rows.
    bool RecordsAffected() const { return fRecordsAffected > 0; }
    QString GetStrReturnValue(int index) const;
    int GetIntReturnValue(int index) const;
    TDBRecordSetPtr RecordSet() const { return fRecordSet; }

private:
    void ExecuteStatement(const QString& statement, const TDBConnectionPtr& connection, bool withRecords);

    TDBRecordSetPtr fRecordSet;
    bool fRaiseExceptionOnError;
    QStringList fQueries;
    qint64 fRecordsAffected = -1;
    TDBConnectionPtr fConnection;
    QString fErrorMessage;
    TSQLQueryTerminateEvent FOnTerminate;
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FTerminated{false};
};

// The common base of the database gateways: the connection, the dialect, the
// current record set and its readers, background statements, and the tests
// both gateways share.
class TCustomDataBase {
public:
    TCustomDataBase();
    virtual ~TCustomDataBase();
    TCustomDataBase(const TCustomDataBase&) = delete;
    TCustomDataBase& operator=(const TCustomDataBase&) = delete;

    virtual TDBConnectionPtr GetDBConnection() = 0;
    virtual QString GetConnectionString();
    // Seconds; 0 without a connection.
    virtual int GetCommandTimeout();
    virtual TDBType GetCurrentDB() = 0;
    virtual bool ColumnExistsInTable(const QString& table, const QString& column) = 0;
    // Runs one statement with positional parameters (none: an empty list); a
    // statement with rows leaves them as the current record set.
    virtual bool ExecuteQuery(const QString& query, const QVariantList& params, bool queryHasResult,
                              bool catchError, int retryCount) = 0;
    virtual bool RecordSetEmpty();
    virtual bool UpdateAllColumnEntries(const QString& table, const QString& column, int value);
    virtual QString GetConnectedDBName() = 0;
    virtual void ExecuteFireAndForgetQuery(const QString& query, bool raiseExceptions,
                                           TSQLQueryTerminateEvent onTerminate);
    virtual void ExecuteFireAndForgetQuery(const QStringList& queries, bool raiseExceptions,
                                           TSQLQueryTerminateEvent onTerminate);
    virtual bool TableExists(const QString& table) = 0;
    virtual bool TableExists(const QString& table, const QString& schema) = 0;
    virtual bool ShrinkDatabase();
    virtual void SetRootStatus(int rootId, const QString& status) = 0;

    QString ConnectionString() { return GetConnectionString(); }
    TDBConnectionPtr DBConnection() { return GetDBConnection(); }
    TDBType CurrentDB() { return GetCurrentDB(); }

    void CloseRecordSet();
    bool FirstFieldIsNull();
    bool RecordSetEmptyOrNull();
    int GetIntReturnValue(int index);
    int GetIDReturnValue(int index);
    qint64 GetInt64ReturnValue(int index);
    QString GetStrReturnValue(int index);
    TDBRecordSetPtr RecordSet() const { return fRecordSet; }
    qint64 RecordsAffectedCount() const { return fRecordsAffected; }

    // Background statements on a given connection (see TSQLQueryWorkItem).
    void QueueFireAndForgetQuery(const QString& query, TDBConnectionPtr connection, bool raiseExceptions,
                                 TSQLQueryTerminateEvent onTerminate);
    void QueueFireAndForgetQuery(const QStringList& queries, TDBConnectionPtr connection,
                                 bool raiseExceptions, TSQLQueryTerminateEvent onTerminate);
    // Waits until every background statement is done (tests, shutdown).
    void WaitForFireAndForgetQueries();

    bool IsSQLServer2005orHigher();
    bool IsSQLServer2008orHigher();
    bool RecoveryModelIsSimpleMode(const QString& database = QString());
    QString GetMDBFileName();
    qint64 MDBFileSize();

    // The major version in a product version text ("9.00.5000.00" gives 9);
    // -1 when there is none.
    static int MajorVersionOf(const QString& productVersion);

protected:
    TDBRecordSetPtr fRecordSet;
    int fCurrentSQLServerMajorVersion = 0;
    qint64 fRecordsAffected = -1;

private:
    QThreadPool* FireAndForgetQueryThreadPool();
    void Queue(TSQLQueryWorkItemPtr item);

    std::unique_ptr<QThreadPool> fFireAndForgetQueryThreadPool;
    std::mutex FItemsLock;
    std::vector<std::weak_ptr<TSQLQueryWorkItem>> FItems;
};

// Opens a new connection of the calling thread; raises
// EConnectionFailedException ("Connection to database failed!", the
// connection string with its password masked, the driver's message).
TDBConnectionPtr OpenDatabaseConnection(const QString& connectionString);

// The event-log text of a database error.
QString DatabaseErrorLogText(const QString& message, const QString& sql, int commandTimeout,
                             const QString& errorType);
// Writes a database error to the system's event log (event types 1 error,
// 2 warning); never raises.
void LogDatabaseError(const QString& message, const QString& sql, int eventType, int commandTimeout,
                      const QString& errorType = QString());
// Where LogDatabaseError writes; the program start-up points it at the event
// log. Without one the text goes to the Qt message log.
using TDatabaseErrorLogWriter = std::function<void(const QString& text, int eventType)>;
void SetDatabaseErrorLogWriter(TDatabaseErrorLogWriter writer);
