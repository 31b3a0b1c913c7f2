#pragma once

#include "DBType.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class QThread;
class TDBConnection;
class TDBRecordSet;
class TFirebirdRowFetch;
using TDBConnectionPtr = std::shared_ptr<TDBConnection>;
using TDBRecordSetPtr = std::shared_ptr<TDBRecordSet>;

// One connection to the scan database, opened from a stored connection
// string. A connection belongs to the thread that created it: every call from
// another thread raises EBaseDBException. Database errors raise EDBError
// (EDBConnectionLost when the server connection broke).
class TDBConnection : public std::enable_shared_from_this<TDBConnection> {
public:
    static TDBConnectionPtr Create(const QString& connectionString);
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    const QString& ConnectionString() const { return FConnectionString; }
    TDBType DBType() const { return FKind; }
    QThread* OwnerThread() const { return FThread; }

    // Seconds; 0 means no limit. The connection time-out applies to the next
    // Open; the command time-out to every later statement.
    int ConnectionTimeout() const { return FConnectionTimeout; }
    void SetConnectionTimeout(int seconds);
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int seconds);

    // Raises EConnectionFailedException with the masked connection string and
    // the driver's message.
    void Open();
    void Close();
    // Open and not known to be broken.
    bool Connected() const;

    // Runs one statement with positional parameters ("?" markers, values in
    // marker order). Returns the rows it affected, -1 when the driver cannot tell.
    qint64 Execute(const QString& sql, const QVariantList& params = {});
    // Runs a statement that returns rows and gives its record set.
    TDBRecordSetPtr Query(const QString& sql, const QVariantList& params = {});
    // Either of the two: with records the record set (null for a statement
    // without rows), and the affected rows in recordsAffected when given.
    TDBRecordSetPtr Execute(const QString& sql, const QVariantList& params, bool withRecords,
                            qint64* recordsAffected);
    // The same for a statement run again and again inside a transaction
    // (bulk inserts, updates by key): it stays prepared until the outermost
    // transaction ends, each later run only binds new values. Outside a
    // transaction it is prepared every time, as every other statement.
    TDBRecordSetPtr ExecuteKept(const QString& sql, const QVariantList& params, bool withRecords,
                                qint64* recordsAffected);
    // Runs a statement that returns rows and gives the driver's query before
    // its first row, for readers that fetch the rows themselves (see
    // FirebirdRowFetch.h); inside a transaction it stays prepared as with
    // ExecuteKept. Finish the query on this thread when done.
    std::shared_ptr<QSqlQuery> ExecuteSelect(const QString& sql, const QVariantList& params = {});
    // Runs a script statement by statement (see SQLScript.h).
    void ExecuteScript(const QString& script);

    // Transactions nest: the outermost level is a database transaction, inner
    // levels are save points, so that rolling back an inner level undoes only
    // its own work. BeginTrans returns the new nesting level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransactionLevel() const { return FTransactionLevel; }
    bool InTransaction() const { return FTransactionLevel > 0; }

    // The Qt connection, for code that needs the driver itself.
    QSqlDatabase Database() const;

    // ---- cancelling, from any thread
    // Asks the server to end every statement of this process that has run
    // for at least pMinRunningMs (on Firebird through the client library,
    // on MariaDB with "KILL QUERY" from a connection of its own; other kinds
    // are left alone). The statement fails with the server's error, its
    // connection stays open. Answers how many were asked to end.
    static int CancelRunningStatements(int pMinRunningMs);
    // Asks the server to end the statement this connection runs now, from
    // any thread, as above; nothing when none runs.
    void CancelStatement();
    // The process is stopping: a failed statement is not repeated after a
    // reconnect (see the writers), cancelled ones would only hang again.
    static void SetStopping(bool pValue);
    static bool Stopping();
    // Statements begun on the application's main thread so far (any
    // connection): views check that painting reads nothing.
    static qint64 MainThreadStatements();

private:
    explicit TDBConnection(const QString& connectionString);
    void CheckThread() const;
    void CheckOpen(const QString& sql) const;
    [[noreturn]] void RaiseError(const QSqlError& error, const QString& sql);
    bool IsLostConnection(const QSqlError& error) const;
    void ApplyCommandTimeout();
    std::unique_ptr<QSqlQuery> Run(const QString& sql, const QVariantList& params, bool forwardOnly);
    std::shared_ptr<QSqlQuery> RunKept(const QString& sql, const QVariantList& params);
    // Prepared statements belong to the transaction they were prepared in:
    // they go before it ends.
    void DropKept();
    void RunPlain(const QString& sql);
    bool IsDefinition(const QString& sql) const;

    // What a cancel from another thread needs, kept while the connection is
    // open: the statement's start, the Firebird attachment, the MariaDB
    // connection's id and how to reach its server.
    void NoteOpened(const struct TDriverParams& params);
    void NoteClosed();
    struct TStatementMark {
        TDBConnection& Connection;
        explicit TStatementMark(TDBConnection& c);
        ~TStatementMark();
    };

    QString FConnectionString;
    QString FName;
    TDBType FKind;
    QThread* FThread;
    int FConnectionTimeout = 15;
    int FCommandTimeout = 30;
    int FTransactionLevel = 0;
    bool FLost = false;
    bool FEmbedded = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> FKept;
    friend class TDBRecordSet;
};

// The rows of one statement, read forward. Fields are read by index or by
// name (ignoring case) from the current row. RecordCount is the driver's
// count, or, where the driver cannot count, the rows are read ahead into
// memory to count them.
class TDBRecordSet {
public:
    TDBRecordSet(TDBConnectionPtr connection, std::shared_ptr<QSqlQuery> query);
    // Rows held in memory, without a connection (stand-ins of tests).
    TDBRecordSet(const QStringList& fieldNames, std::vector<QVariantList> rows);
    ~TDBRecordSet();

    bool Active() const { return FActive; }
    bool Eof() const { return !FActive || FEof; }
    void MoveNext();
    // Back to the first row: possible where the driver keeps the rows on the
    // client (MariaDB), or after RecordCount read them into memory while on
    // the first row; raises EBaseDBException otherwise.
    void MoveFirst();
    int RecordCount();
    void Close();

    int FieldCount() const { return FFieldNames.size(); }
    QString FieldName(int index) const;
    int FieldIndex(const QString& name) const; // -1 when missing
    // Raises EBaseDBException for an index or name that is not a field, or at
    // the end of the rows.
    QVariant Field(int index) const;
    QVariant Field(const QString& name) const;
    bool IsNull(int index) const { return Field(index).isNull(); }
    // Every field of the current row; a copy shares the values (no field is
    // copied), so bulk readers keep rows this way. Raises EBaseDBException
    // at the end of the rows.
    QVariantList Row() const;

private:
    QVariantList RowValues() const;
    // The next row's fields into pValues; false after the last row.
    bool NextRow(QVariantList& pValues);
    void Fetch();

    TDBConnectionPtr FConnection;
    std::shared_ptr<QSqlQuery> FQuery;
    // Firebird's rows read through the client library, not the driver,
    // whose decoding drops a leading U+FEFF of a text (a name may begin
    // with one); null where the driver reads them.
    std::unique_ptr<TFirebirdRowFetch> FFetch;
    // MariaDB's text columns of a binary collation (names), which its
    // driver gives as bytes: read as text that keeps a leading U+FEFF.
    QList<int> FUtf8Columns;
    QStringList FFieldNames;
    // Values only: a driver's full record of a row can cost a catalogue
    // look-up per column, for every row.
    QVariantList FCurrent;
    std::vector<QVariantList> FAll; // the rows from FBase on, once read into memory
    int FBase = 0;
    bool FActive = false;
    bool FEof = true;
    bool FMaterialised = false;
    int FPosition = 0;
    int FCount = -1;
};

// One connection per thread and connection string (compared ignoring case),
// opened on first request and closed when its thread ends.
class TDBConnectionPool {
public:
    // The calling thread's open connection for the string; raises
    // EConnectionFailedException when it cannot be opened. A connection found
    // broken is opened anew.
    static TDBConnectionPtr ForThread(const QString& connectionString, int connectionTimeout = 10,
                                      int commandTimeout = 120);
    // Closes the calling thread's connections.
    static void CloseThreadConnections();
    // Every thread's connections are dropped: the calling thread's at once,
    // other threads' on their next request.
    static void Reset();
};
