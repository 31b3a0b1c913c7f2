#pragma once

#include "DBConnection.h"
#include "DBSchema.h"
#include "DBType.h"
#include "WorkItem.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>

class TWorkerThreadPool;
class TSQLQueryWorkItem;
using TSQLQueryWorkItemPtr = std::shared_ptr<TSQLQueryWorkItem>;
// Called when a background statement item is done, with the item.
using TSQLQueryTerminateEvent = std::function<void(TSQLQueryWorkItem*)>;

// Statements run in the background, in list order; only the last one keeps
// its rows. The item runs on the connection it was given when it runs on that
// connection's thread, otherwise on its own thread's connection for the same
// connection string. Pausing holds the item before its next statement;
// terminating it skips the statements not yet run.
class TSQLQueryWorkItem : public TBasicWorkItem {
public:
    TSQLQueryWorkItem(const QString& query, TDBConnectionPtr connection, bool raiseExceptionOnError,
                      TSQLQueryTerminateEvent onTerminate = nullptr);
    TSQLQueryWorkItem(const QStringList& queries, TDBConnectionPtr connection, bool raiseExceptionOnError,
                      TSQLQueryTerminateEvent onTerminate = nullptr);
    ~TSQLQueryWorkItem() override;

    // Runs the statements; with the raise flag a failure raises
    // EBaseDBException (message "; (sql query: " statement ")"), otherwise it
    // is kept in ErrorMessage and the next statement runs. Calls the
    // termination event at the end, on the thread that ran the item.
    void DoWork() override;
    // A failure that left DoWork on a pool: nobody waits for the item, so it
    // goes to the database error log as well.
    void SetError(std::exception_ptr error, const QString& message) override;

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
    // Adds the column (GetAlterColumnQuery); false on a database error. The
    // table must be a plain or qualified SQL name and the column a plain one
    // (EInvalidArgumentValue otherwise). Gateways may override it.
    virtual bool AddColumnToTable(const QString& table, const QString& column, const QString& defaultValue,
                                  TAcceptNullType acceptNull, int length, TDBColumnType columnType);
    virtual bool ColumnExistsInTable(const QString& table, const QString& column) = 0;
    // Gives a folders table made before LONG_FULL_PATH existed the column;
    // true when the table has it (false on a database error).
    bool AddLongFullPathColumn(const QString& foldersTable);
    // Gives MySQL tables made with the server's default collation the
    // binary one, so that names, extensions, owners and notes that differ
    // in letter case or accents stay apart as on Firebird. The tables lie in
    // one database (NonBinaryCollationQuery); one probe asks for all of them.
    // Nothing is done on other dialects, on a table that has it or one that
    // does not exist; false on a database error.
    bool UseBinaryCollation(const QStringList& tables);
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
    // Any other background work on the same pool.
    void QueueWorkItem(const IWorkItemPtr& item);
    // Whether the pool holds (queued or running) an item of the class with
    // the tag; false while the pool was never used.
    bool ContainsQueuedWorkItem(qintptr tag, const TWorkItemClass& itemClass);
    // Drops the queued items of the class and tells the running ones to
    // stop at their next statement.
    void TerminateQueuedWorkItems(const TWorkItemClass& itemClass);
    // Waits until every background statement is done (tests, shutdown).
    void WaitForFireAndForgetQueries();

    bool IsSQLServer2005orHigher();
    bool IsSQLServer2008orHigher();
    bool RecoveryModelIsSimpleMode(const QString& database = QString());
    // SQL Server: the recovery model of the database bound as the one parameter.
    static QString RecoveryModelQuery();
    QString GetMDBFileName();
    qint64 MDBFileSize();

    // Adds MD5_CHECKSUM_LOW and then MD5_CHECKSUM_HIGH where missing (text of
    // 20 on Access, 64-bit integers elsewhere); true when both are there
    // afterwards.
    bool AddMD5CheckSumColumns(const QString& filesTable);
    // Whether the index exists (IndexExistsQuery); on MySQL an unqualified
    // table is looked up in the connected database only. False on a database
    // error, and on Access, whose index catalogue needs the Access engine.
    bool IndexExists(const QString& indexName, const QString& table = QString());

    // The major version in a product version text ("9.00.5000.00" gives 9);
    // -1 when there is none.
    static int MajorVersionOf(const QString& productVersion);

protected:
    TDBRecordSetPtr fRecordSet;
    int fCurrentSQLServerMajorVersion = 0;
    qint64 fRecordsAffected = -1;

private:
    // Created on first use with the pool's default settings.
    TWorkerThreadPool* FireAndForgetQueryThreadPool();

    std::unique_ptr<TWorkerThreadPool> fFireAndForgetQueryThreadPool;
    std::mutex fPoolLock;
};

// Opens a new connection of the calling thread; raises
// EConnectionFailedException ("Connection to database failed!", the
// connection string with its password masked, the driver's message).
TDBConnectionPtr OpenDatabaseConnection(const QString& connectionString);

// The event-log text of a database error.
QString DatabaseErrorLogText(const QString& message, const QString& sql, int commandTimeout,
                             const QString& errorType);
// Writes a database error, every password in it masked; never raises. Event
// types: 1 error, 2 warning, 4 information. By default the text goes to the
// message manager at the matching level.
void LogDatabaseError(const QString& message, const QString& sql, int eventType, int commandTimeout,
                      const QString& errorType = QString());
// Sends LogDatabaseError's (masked) texts elsewhere, for example to the event
// log; an empty writer restores the message manager.
using TDatabaseErrorLogWriter = std::function<void(const QString& text, int eventType)>;
void SetDatabaseErrorLogWriter(TDatabaseErrorLogWriter writer);
