#pragma once

#include "CustomDataBase.h"
#include "DBCommand.h"
#include "DBSchema.h"
#include "VersionCollector.h"
#include "WriterRows.h"
#include "WriterThread.h"

#include <QDateTime>
#include <QStringList>

#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class IRowFields;
class TCustomRootData;
class TFolderDataHM;
class TKovRegIniFile;
class TSchemaChangeLock;

// What the writer learns of its current root. The root record fills these
// when it hands itself to the writer; the writer never reaches into the
// root otherwise.
struct TWriterRootLink {
    // The root's scan was aborted: a waiting reconnect gives up.
    std::function<bool()> Aborted;
    // The root is scanned with several threads writing at once.
    std::function<bool()> MultiThreaded;
    // Stores a database error as the root's error (message, error code).
    std::function<void(const QString& message, int errorCode)> SetError;

    // The root's ROOT_ID and path.
    int ID = 0;
    QString Path;
    // Keeps the root's in-memory error in step with its row: the text, the
    // code (a code below 0 leaves the code as it is) and the flag that an
    // error was written.
    std::function<void(const QString& message, int errorCode)> ErrorWritten;
    // The root's next scan time by its schedule.
    std::function<TDateTime()> NextScanTime;
    // The root's first scan lies before the time (and is a real one).
    std::function<bool(TDateTime time)> FirstScanBefore;
    // Marks the root's MD5 checksums as done.
    std::function<void()> MD5CalculationDone;
};

// Lock types of a query; the record sets here are read-only, so the value
// only documents the caller's intent.
enum TLockType { lt_Unspecified, lt_ReadOnly, lt_Optimistic };

// The scan service's database writer: its one road into the scan database.
//
// The writer owns a thread (TWriterThread) that holds its connections and
// prepared commands; every statement runs there, whichever thread asks for
// it, and the caller waits for the result. A failing statement reopens the
// connections once and is repeated once. The statement lock serialises the
// multi-statement operations of several scan threads on one writer.
class TServiceDataBase : public TCustomDataBase {
public:
    // Opens the connections (raises EConnectionFailedException, or
    // EDBInsufficientRightsException when the data tables cannot be made).
    TServiceDataBase(const QString& connectionString, int timeOut, const QString& dataTablePreFix,
                     const QString& dataBaseName, bool createDataTables, bool reCreateDataTables,
                     bool useMD5CheckSum, bool adjustProcedureSchema);
    // A writer for another thread: the source's connection string and
    // data-table prefix, no database name, the given time-out (0: the
    // source's); missing data tables are made, never re-made.
    TServiceDataBase(TServiceDataBase& source, int timeOut, bool adjustProcedureSchema);

    // A writer without a database, for building and checking statement
    // texts: every statement goes to the recorder (which may raise a
    // database error to act as a failing server) and a query answers the
    // rows Answer gives for it (none without Answer).
    using TStatementRecorder = std::function<void(const QString& sql, const QVariantList& values)>;
    using TStatementAnswer = std::function<QList<QVariantList>(const QString& sql, const QVariantList& values)>;
    struct TOffline {
        TDBType Dialect = UNDEF;
        QString DataTablePreFix;
        QString DataBaseName;
        TStatementRecorder Recorder;
        int SQLServerMajorVersion = 10;
        TStatementAnswer Answer;
    };
    explicit TServiceDataBase(const TOffline& offline);
    // Only records its statements (no connection).
    bool IsOffline() const { return fOffline; }
    // The connection string of the data tables' connection.
    QString DataConnectionString() const;

    ~TServiceDataBase() override;

    // ---- TCustomDataBase
    TDBConnectionPtr GetDBConnection() override;
    QString GetConnectionString() override { return fConnectionString; }
    int GetCommandTimeout() override { return fTimeOut; }
    TDBType GetCurrentDB() override { return fDBType; }
    bool ColumnExistsInTable(const QString& table, const QString& column) override;
    using TCustomDataBase::ExecuteQuery;
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool queryHasResult, bool catchError,
                      int retryCount) override;
    bool RecordSetEmpty() override;
    // Whether the last query found no row, paused or not: the pause ends the
    // walks over results, but a single read must answer what is stored (a
    // folder's numbers read as missing would fail the scan).
    bool NoRowFound();
    QString GetConnectedDBName() override;
    bool TableExists(const QString& table) override;
    bool TableExists(const QString& table, const QString& schema) override;
    bool ShrinkDatabase() override;
    void SetRootStatus(int rootId, const QString& status) override;

    // ---- connection
    // The connect routine under the reconnect lock; true when connected.
    bool Reconnect(bool tryReconnect, bool createDataTables, bool reCreateDataTables, bool logErrors);
    bool IsConnected();
    // 0 when the current-date query answers a row, 21 without a connection
    // or without a row, else the database's error code.
    int TestConnection();

    // ---- properties
    const QString& DataTablePreFix() const { return fDataTablePreFix; }
    void SetDataTablePreFix(const QString& prefix);
    const QString& DataBaseName() const { return fDataBaseName; }
    const QString& DBSchema() const { return fDBSchema; }
    const QString& RootDBSchema() const { return fRootDBSchema; }
    QString DBSchemaPreFix() const;
    QString RootsTablePreFix() const;
    QString FullDataTablePreFix() const;
    QString RootsTableName() const;
    int TimeOut() const { return fTimeOut; }
    TDateTime BeginScanTime() const { return fBeginScanTime; }
    void SetBeginScanTime(TDateTime t) { fBeginScanTime = t; }
    TDateTime LastScanTime() const { return fLastScanTime; }
    void SetLastScanTime(TDateTime t) { fLastScanTime = t; }
    bool UseMD5CheckSum() const { return fUseMD5CheckSum; }
    const QString& LastErrorMessage() const { return fLastErrorMessage; }
    bool Paused() const { return fPaused; }
    void SetPaused(bool value);
    bool NeverTryReconnect() const { return fNeverTryReconnect; }
    void SetNeverTryReconnect(bool value) { fNeverTryReconnect = value; }
    TCustomRootData* Root() const { return fRoot; }
    void SetRoot(TCustomRootData* root, TWriterRootLink link = {});
    // True when the last statement affected a row.
    bool RecordsAffected() const { return fRecordsAffected > 0; }
    // The writer's thread (closures of the writer's operations run there).
    TWriterThread& WriterThread() { return *fThread; }
    // Runs a closure on the writer's thread and waits for it.
    template <typename F> auto InWriterThread(F&& closure)
    {
        return fThread->Invoke(std::forward<F>(closure));
    }

    // The program's database folder with the creation scripts: "database"
    // beside the programs (above the service folder); settable for tests.
    static QString DatabaseFolder();
    static void SetDatabaseFolder(const QString& folder);

    // ---- locking
    bool StatementLockNeeded();
    void AcquireLockIf(bool flag);
    void ReleaseLockIf(bool flag);
    void Lock() { AcquireLockIf(StatementLockNeeded()); }
    void Unlock() { ReleaseLockIf(StatementLockNeeded()); }
    // Holds the statement lock when needed for its lifetime; the decision is
    // taken once, so the release matches the acquisition.
    class TStatementLock {
    public:
        explicit TStatementLock(TServiceDataBase& db, bool force = false)
            : fDB(db), fHeld(force || db.StatementLockNeeded())
        {
            fDB.AcquireLockIf(fHeld);
        }
        ~TStatementLock() { fDB.ReleaseLockIf(fHeld); }
        TStatementLock(const TStatementLock&) = delete;
        TStatementLock& operator=(const TStatementLock&) = delete;

    private:
        TServiceDataBase& fDB;
        bool fHeld;
    };

    // Holds the statement lock for its lifetime exactly when the flag is set.
    class TLockIf {
    public:
        TLockIf(TServiceDataBase& db, bool flag) : fDB(db), fFlag(flag) { fDB.AcquireLockIf(fFlag); }
        ~TLockIf() { fDB.ReleaseLockIf(fFlag); }
        TLockIf(const TLockIf&) = delete;
        TLockIf& operator=(const TLockIf&) = delete;

    private:
        TServiceDataBase& fDB;
        bool fFlag;
    };

    // ---- statements
    void ExecuteStatement(const QString& sql, bool logAfterReconnect = false, bool tryReconnect = true,
                          bool setRootError = false, int eventType = 2);
    void ExecuteRootStatement(const QString& sql, bool logAfterReconnect = false, bool tryReconnect = true,
                              bool setRootError = false, int eventType = 2);
    void ExecuteDataQuery(const QString& sql, TLockType lockType = lt_Unspecified, bool tryReconnect = true,
                          bool setRootError = false, int eventType = 2);
    void ExecuteRootQuery(const QString& sql, TLockType lockType = lt_Unspecified, bool tryReconnect = true,
                          bool setRootError = false, int eventType = 2);
    void ExecuteQuery(const QString& sql);
    void ExecuteParamStatement(const QString& sql, const QVariantList& params, bool openRecords = false,
                               bool tryReconnect = true, bool setRootError = false, int eventType = 2);
    void ExecuteRootParamStatement(const QString& sql, const QVariantList& params, bool openRecords = false,
                                   bool tryReconnect = true, bool setRootError = false, int eventType = 2);
    // Runs a prepared command with the values already assigned. Procedure
    // calls that answer values store them in the command's output parameters.
    void ExecuteCommand(TDBCommand& command, bool openRecords = false, bool tryReconnect = true);
    // Hands the statement to the background pool and returns at once.
    void QueueStatement(const QString& sql, bool useRootConnection, bool raiseOnError);
    // Moves the shared record set on (the record set lives on the writer's thread).
    void RecordSetMoveNext();

    // ---- transactions (the data connection; Access has none)
    bool BeginTrans(bool tryReconnect = true);
    // False when the transaction was lost with its connection: its
    // statements were not written and the caller must write them again.
    bool CommitTrans(bool tryReconnect = true);
    bool RollbackTrans();
    bool InTransaction();
    // Runs the writes of the closure as one transaction on the writer's
    // thread: a failure inside it rolls all of them back, and after one
    // reconnect the closure runs again as a whole, so that nothing of it is
    // lost or written twice; a second failure raises EBaseDBException. The
    // closure must be safe to run twice. Inside an open transaction, or on a
    // dialect without transactions, it simply runs.
    void WriteAsOneTransaction(const std::function<void()>& writes);
    // The MySQL tables are InnoDB tables, which keep transactions.
    static bool DialectHasTransactions(TDBType dialect) { return dialect != MS_ACCESS; }

    // ---- reads
    void QueryRootSchedule(int rootId);
    // Opens the post-scan actions of a root; false without the table, rows or on an error.
    bool QueryPostScanSearchOptions(TDBRecordSetPtr& recordSet, int rootId);

    // ---- logging
    // LogDatabaseError with the writer's time-out; with setRootError and a
    // current root the message also becomes the root's error.
    void LogDBError(const QString& message, const QString& sql, const QString& errorType, bool setRootError,
                    int eventType);
    void ReportDatabaseError(const QString& message, const QString& sql, int eventType);
    // One entry in the system's event log (1 error, 2 warning, 4 information).
    static void LogEvent(const QString& text, int eventType, bool withCallStack = false);
    // The machine-wide switches "ReportToEventLog" and "Top100Index".
    bool ReportToEventLog();
    bool Top100IndexWanted();

    // ---- database utilities
    bool ProcedureExists(const QString& name);
    bool InsertProcedureExists(TDBTableType tableType);
    QString GetProcedureOwner(const QString& name);
    bool IndexExists(const QString& indexName, const QString& tableName = QString());
    bool StatisticsExists(const QString& name);
    void SetTransactionLevel(const QString& level);
    bool ShrinkTransactionLogFile();
    // SQL Server: whether the connected database's recovery model is
    // "SIMPLE" (false when it cannot be read); true on other dialects.
    bool RecoveryModelIsSimple();
    bool SetAutoShrinkDatabase(bool on);
    bool AutoShrinkIsSet();
    bool AddColumnToTable(const QString& table, const QString& column, TDBColumnType columnType, int size,
                          TAcceptNullType acceptNull, const QString& defaultValue);
    // Raises EInvalidArgumentValue unless the name is a plain identifier
    // (letters, digits, "_", "$", at most 128 characters): database names go
    // into statements where no parameter can stand.
    static QString CheckedDatabaseName(const QString& name);

    // ---- statement texts
    // The INSERT of the insert commands: one row, or several (Oracle
    // "INSERT ALL ... SELECT * FROM dual", elsewhere one VALUES list).
    static QString BuildInsert(TDBType dialect, TDBTableType tableType, const QString& table, int rows);
    // Firebird: several rows in one EXECUTE BLOCK with typed parameters.
    static QString BuildExecuteBlockInsert(TDBTableType tableType, const QString& table, int rows);
    // The dialect's multi-row insert text for that many rows, made once per
    // table and row count (writer's thread only).
    const QString& MultiRowInsertText(TDBTableType tableType, const QString& table, int rows);
    // The dialect's current-date query (empty for UNDEF; ENotImplemented otherwise).
    static QString TestConnectionQuery(TDBType dialect);
    // Rows per multi-row statement.
    static int MultiRowInsertChunk(TDBType dialect);

    // ---- prepared commands (rebuilt after every connect)
    enum TPreparedCommand {
        pc_InsertFile,
        pc_InsertFiles,
        pc_InsertFolder,
        pc_InsertFileVersion,
        pc_InsertFilesVersion,
        pc_InsertFolderVersion,
        pc_GetFilesOfAFolder,
        pc_GetSubFoldersOfAFolder,
        pc_GetNestedSetsOfFolder,
        pc_UpdateCachedFolderSizes,
        pc_UpdateCachedFolderSizesOnInitialScan,
        pc_UpdateCurrentFileInfo,
        pc_UpdateCurrentFileInfoWithMD5,
        pc_UpdateCurrentFileInfoWithHardlinks,
        pc_UpdateCurrentFileInfoWithMD5AndHardlinks,
        pc_UpdateCurrentFileInfoNoSizes,
        pc_UpdateCurrentFileInfoNoSizesWithMD5,
        pc_UpdateCurrentFilesInfo,
        pc_SetRootStatus,
        pc_SetRootStatusNoFileCount,
        pc_GetNSLeftAndIDByFolderFRN,
        pc_FolderPathByNsLeft,
        pc_GetFileIDAndLastWriteTimeByNameAndParentFRN,
        pc_GetFolderIDByNameAndParentID,
        pc_FRNExistsInDataBase,
        pc_UpdateParentNSLeft,
        pc_UpdateFolderByChangeJournal,
        pc_UpdateNestedSetsForNewFolders1,
        pc_UpdateNestedSetsForNewFolders2,
        pc_UpdateNestedSetsForNewFolders3,
        // The three shifts above as one statement that writes each moved
        // row once (dialects with CASE).
        pc_ShiftNestedSetsForNewFolders,
        pc_Count
    };
    TDBCommand& Command(TPreparedCommand which) { return *fCommands[which]; }
    // The parameters appended only for a run on Access (time values).
    static QStringList TrailingParameters(TPreparedCommand which);
    void PrepareCommands();
    void AdjustInsertFolderProcedureOwner();

    // ---- insert executors
    void ExecuteInsertFileQuery(const TFileRow& file, bool tryReconnect = true);
    void ExecuteInsertFilesQuery(const TFileRows& files, bool tryReconnect = true);
    // The stored row of each file, read by its ID, for the version rows.
    using TStoredFileRowReader = std::function<TFileRow(int fileId)>;
    void SetStoredFileRowReader(TStoredFileRowReader reader) { fStoredFileRowReader = std::move(reader); }
    void ExecuteInsertFileVersionQuery(const TFileRow& file, bool tryReconnect = true);
    void ExecuteInsertFilesVersionQuery(const TFileRows& files, bool tryReconnect = true);
    // A parent ID below 0 takes folder.ParentID. Sets folder.ID where the
    // dialect returns it.
    void ExecuteInsertFolderQuery(TFolderRow& folder, int parentID, bool tryReconnect = true);
    void ExecuteInsertFolderVersionQuery(const TFolderRow& folder, bool tryReconnect = true);
    // New files of a scan as one unit: multi-row statements (Firebird in
    // execute blocks inside one transaction, others as the dialect allows).
    // A batch that fails with a lost connection is written again once after
    // a reconnect; a second failure raises, so the scan is marked failed.
    void InsertFiles(const TFileRows& files);
    // Texts made fit for a column of the length: a longer text keeps its
    // first length - 1 characters (a surrogate pair stays whole); -1: no limit.
    static QString FitText(const QString& text, int maxLength);

    // ---- nested-set numbering of the folder tree
    // (-1, -1) when no row has the ID.
    void GetNestedSetsOfFolder(int folderId, int& nsLeft, int& nsRight);
    // The numbers of the folder without parent; (-1, -1) when there is none.
    void GetNestedSetsOfRoot(int rootId, int& nsLeft, int& nsRight);
    // Numbers and inserts sibling folders found by an update scan under the
    // parent folder: the numbers behind the parent's subtree are moved in one
    // transaction, then the folders get them in list order (their IDs are set).
    void InsertFoldersOnUpdateScan(TFolderRows& folders, int parentId);
    // Numbers and inserts one folder reported new by the change journal.
    // Shift, insert and the move of the file numbers are one transaction.
    void AddFolder(TFolderRow& folder, qint64 parentFRN);
    // Files at or behind the first new number move up by the count (no lock,
    // no transaction: the caller holds them).
    void UpdateFilesNestedSetsForNewFoldersNoTrans(int firstNewNSLeft, int count);
    // Every file's PARENT_NSLEFT := NS_LEFT of its folder; raises on failure.
    void SetFilesParentNSLeft();
    // Lifts right numbers that lie below a child's, one level per pass;
    // raises on failure.
    void UpdateFoldersNSRight();
    // After an update scan that ended without its end (the database went
    // away, the service stopped or crashed): derives the numbers again so
    // that the tables hold a whole tree.
    void FinishInterruptedUpkeep();
    // After a first scan that failed or was aborted: the ranges of the
    // folders it had not left yet are closed over the rows below them, and
    // their totals (still -1) summed from what was stored, so that the
    // partial tree is a whole one of what it holds.
    void ClosePartialTree();
    // Opens the numbers R+1 .. R+n behind the parent (L, R); no lock, no
    // transaction of its own.
    void ShiftNestedSets(int parentNSLeft, int parentNSRight, int count);
    // The totals of the folders without them, from their files and sub-folders.
    void CloseFolderTotals();

    // ---- folder and file rows
    // The undeleted rows below a folder, appended to the list; the count.
    int GetFilesOfAFolder(int folderId, TFileRows& files);
    int GetSubFoldersOfAFolder(int folderId, TFolderRows& folders);
    // The rows GetFilesOfAFolder and GetSubFoldersOfAFolder give, for every
    // folder not deleted whose NS_LEFT lies in [fromNSLeft, toNSLeft], in
    // three statements.
    void GetRowsOfFolderRange(int fromNSLeft, int toNSLeft, TStoredFolderRange& range);
    // The same for the folders of the keys given (in two statements when the
    // keys run together, else per 200 keys); file rows without their
    // creation time, which an update scan does not compare.
    void GetRowsOfFolders(QList<int> keys, TStoredFolderRange& range);
    // The statements of GetRowsOfFolders, sent through the query given (a
    // statement with its values, and what to do with each of its rows in
    // order), so that a connection of another thread can read them too.
    using TRowVisitor = std::function<void(const IRowFields&)>;
    using TRowQuery = std::function<void(const QString&, const QVariantList&, const TRowVisitor&)>;
    // The query of a connection: on Firebird the rows are fetched through
    // the client library on the statement's handle, elsewhere through the
    // driver's record set.
    static TRowQuery ConnectionRowQuery(const TDBConnectionPtr& connection);
    static void ReadRowsOfFolders(const TRowQuery& query, TDBType dbType, const QString& fullPrefix,
                                  QList<int> keys, TStoredFolderRange& range);
    // The keys of the folders not deleted, in the order of their numbers.
    QList<int> GetLiveFolderKeysInNumberOrder();
    // Look-ups by file reference number (EFileNotFoundException when none).
    void GetNSLeftAndIDByFolderFRN(qint64 frn, int& id, int& nsLeft);
    int GetFolderIDByFRN(qint64 frn);
    int GetFolderNSLeftByFRN(qint64 frn);
    QString GetFolderPathByFRN(qint64 frn, int& folderNSLeft, bool& isSystemFolder);
    // The names of the folder's ancestors joined by "/", the root folder's
    // row (the root path) first. With a table prefix the statement is
    // composed for that prefix's folders table.
    QString GetFolderPathByNsLeft(int nsLeft, bool& isSystemFolder, const QString& tablePrefix = QString(),
                                  bool lock = true);
    QString GetFolderPathByNsLeft(int nsLeft, const QString& tablePrefix = QString(), bool lock = true);
    // The paths of all folders of the prefix's folders table (as above), by
    // FO_ID, from one read of the table: for work on many folders at once.
    QHash<int, QString> GetFolderPaths(const QString& tablePrefix);
    int GetFolderIDByNameAndParentFRN(const QString& name, qint64 parentFRN);
    int GetFileIDAndLastWriteTimeByNameAndParentFRN(const QString& name, qint64 parentFRN,
                                                    TDateTime& lastWriteTime);
    int GetFileIDByNameAndParentFRN(const QString& name, qint64 parentFRN);
    // Deleted folders count; the name is compared exactly.
    bool FRNExistsInDataBase(qint64 frn, const QString& folderName);
    // The stored row of a file, or nothing.
    std::optional<TFileRow> GetFileRowByID(int fileId);
    // The key of the last row inserted on this connection, -1 when unknown.
    int GetLastInsertedID(TDBTableType tableType);

    void InsertFolderOnInitialScan(TFolderRow& folder);
    // Folders of an initial scan in order, in as few round trips as the
    // engine allows; parentInList[i] >= 0 names an earlier folder of the
    // list as the parent of folder i (its key is not known before). The IDs
    // (and parent IDs) are set.
    void InsertFoldersOnInitialScan(TFolderRows& folders, const QList<int>& parentInList);
    void InsertFile(const TFileRow& file);
    // Inserts a file reported by the change journal below the folder of
    // the FRN (the row's parent ID and NS_LEFT are set).
    void AddSingleFile(TFileRow& file, qint64 parentFRN, bool updateParentFolderSizes);
    // Archives the stored row when the flags ask for it, then overwrites it.
    void UpdateFile(const TFileRow& file, bool useLock = true);
    void UpdateFiles(const TFileRows& files);
    // Raises EBaseDBException when the connection is gone: sizes that were not
    // written must fail the scan.
    void UpdateCachedFolderSizes(const TFolderRow& folder, bool updateNSRight, bool useLock = true);
    // The same for many folders in order, in as few round trips as the
    // engine allows; no lock (the scan's queue writes them).
    void UpdateCachedFolderSizes(const TFolderRows& folders, bool updateNSRight);
    void UpdateFolderByChangeJournal(const TFolderRow& folder);
    // Keeps the totals of all ancestors right after one element changed;
    // true when the totals changed. A changed file's stored row is read.
    bool UpdateParentFolderInfo(const TFolderRow& folder, int parentNSLeft);
    bool UpdateParentFolderInfo(const TFileRow& file, int parentNSLeft);
    // One statement over every folder from the parent (NS_LEFT n) up.
    struct TElementTotals {
        qint64 RealSize = 0;
        qint64 AllocatedSize = 0;
        int FileCount = 0;
        TDateTime LastAccessTime = 0;
        TDateTime LastWriteTime = 0;
    };
    void UpdateAncestorFolders(const TElementTotals& element, int nsLeft, bool newElement,
                               bool totalsChanged);
    static QString UpdateAncestorFoldersQuery(const QString& foldersTable, const TElementTotals& element,
                                              int nsLeft, bool newElement, bool totalsChanged);
    void SetFolderErrorCode(int folderId, int errorCode);
    // Errors are logged, not raised.
    // Writes both path columns of the folder row (errors go to the event log).
    void UpdateFoldersFullPath(int folderId, const QString& fullPath, const QString& tablePrefix);
    // Keeps the path of a folder just written whole when it does not fit
    // FULL_PATH (which then holds NULL).
    void StoreLongFolderPath(const TFolderRow& folder);
    void SetMD5CheckSumOfFile(qint64 low, qint64 high, int parentId, int fileId, const QString& filesTable);
    // Checksums of several files in one transaction. A file that could not
    // be hashed gets no low half and 0 as the high half, which every reader
    // takes as "no checksum" and the selection below skips.
    struct TStoredMD5 {
        int ParentID = 0;
        int FileID = 0;
        bool Failed = false;
        qint64 Low = 0;
        qint64 High = 0;
    };
    // Callers on several threads at once share one transaction (one commit
    // costs more than a folder's rows); each caller's files are stored
    // together or not at all, and when the shared transaction fails every
    // caller's files are tried again in a transaction of their own, so that
    // a caller sees only its own failure.
    void SetMD5CheckSums(const QList<TStoredMD5>& files, const QString& filesTable);
    // The same without waiting: the files go behind the statements handed
    // to the writer so far (a later statement of this writer sees them), and
    // done runs on the writer's thread with the store's failure or null. A
    // writer paused by then drops them (they are offered again).
    using TMD5StoreDone = std::function<void(std::exception_ptr error)>;
    void SetMD5CheckSumsLater(const QList<TStoredMD5>& files, const QString& filesTable, TMD5StoreDone done);
    // The statement that stores the checksums of that many files: on
    // Firebird an EXECUTE BLOCK of one UPDATE per file, elsewhere one UPDATE
    // (rows 1). Parameters per file: low half, high half, PARENT_ID, FI_ID.
    static QString BuildMD5Update(TDBType dialect, const QString& filesTable, int rows);
    // Files per multi-file checksum statement (1: one statement per file).
    static int MD5UpdateChunk(TDBType dialect);
    // Selects up to the maximum files without checksum (and not failed) of
    // the files table of the prefix and hands them over grouped by folder, in PARENT_ID order.
    // True when files were found or the writer is paused.
    using TMD5GroupHandler = std::function<void(TFileRows group)>;
    bool CalculateNextMD5CheckSum(int maximum, const QString& filesTablePrefix,
                                  const TMD5GroupHandler& handOver);

    // ---- version rows and purging
    void InsertFileVersionForCurrentFileData(const TFileRow& file);
    // Removes history older than the date (only when the root's first scan
    // lies before it) and moves the root's FIRSTSCAN_TIME to the date.
    void DeleteRootDataSince(const TWriterRootLink& root, TDateTime date);
    // Keeps the oldest version row per file up to the date.
    void PurgeFileVersions(TDateTime date);

    // ---- scan start and end
    // Takes the root for this writer (the ROOTS row turns to scanning in one
    // conditional statement), inserts or refreshes the root folder's row and
    // readies the tables. Raises EHRMDatabaseException when the row is
    // missing or another scan holds the root.
    virtual void BeforeScan(TCustomRootData* root, bool dropGUIIndexes);
    // Re-derives the numbers, dates what the scan did not find, purges old
    // history and writes the root's end-of-scan row, waiting for it (one
    // retry after a reconnect); raises when that row cannot be written.
    virtual void AfterScan(int rootFolderId, int fileCount, bool rootWasScannedBefore);
    // The root folder's row: inserted (numbered behind the last folder) when
    // the tables hold none, else read into the record.
    void InsertRoot(TFolderDataHM* rootFolder, TDateTime scanTime, bool updateRootIfExists);
    bool RootExists(int rootId);
    // False also when the query fails.
    bool RootIsScanning(int rootId);
    // One conditional UPDATE that empties LASTSCAN_TIME only while the root
    // is not scanning: true when this writer took the root.
    bool MarkRootAsScanning(TCustomRootData* root);
    QString BuildRootResetStatement(TCustomRootData* root, TDateTime scanTime, bool withFirstScanTime) const;
    // Raises when the row cannot be written: a scan without its root row
    // would hang its folders on nothing.
    void InsertRootFolderRow(TFolderDataHM* rootFolder);
    // What the writer needs to know of a scanning root, taken from the root.
    static TWriterRootLink RootLinkFor(TCustomRootData* root);

    // ---- deletion marking
    // DETECTEDWHILESCAN=0 for the files, up to 51 IDs a statement; false
    // without IDs.
    bool SetFilesNotDetectedWhileScan(const QList<int>& fileIds);
    void SetFoldersNotDetectedWhileScan(const QList<int>& folderIds);
    void SetFolderNotDetectedWhileScan(int folderId);
    // End of an update scan: undetected folders pass their state to their
    // whole subtree, then folders and files not found get the time. Nothing
    // is marked when the root's row holds an error.
    void SetDeletionTimes(int rootFolderId, TDateTime deletionTime);
    // Whether the root's row says that the scan before ended with its end
    // done (a scan time and no error): then no file row lacks its folder's
    // number, and the only files not found but undated lie in folders not
    // found or were reported by this scan. Read before the root is taken.
    bool EarlierScanEnded(int rootId);
    // A folder deleted as a whole (subtree included) and a single file, with
    // their totals taken off every ancestor; EFileNotFoundException when the
    // row is not there.
    void SetFolderDeletionTimeByFRNandFolderName(qint64 frn, const QString& folderName,
                                                 TDateTime deletionTime, bool recursive);
    void SetFileDeletionTimeByParentFRNAndFileName(qint64 parentFRN, const QString& fileName,
                                                   TDateTime deletionTime);
    void SetFolderNotDetectedWhileScanIncludeSubFolder(int nsLeft, int nsRight);
    void SetFolderDeletionTimeIncludeSubFolder(int nsLeft, int nsRight, TDateTime deletionTime);
    void SetFilesDetectedWhileScanAndDeletionTime(int nsLeft, int nsRight, TDateTime deletionTime);

    // ---- root status, errors and event-log rows
    void SetRootStatus(int rootId, const QString& status, int fileCount);
    void UpdateCurrentRootFolderInformation(const TFolderRow& rootFolder, const QString& status, int rootId);
    // Never raises for database errors; the root's in-memory error is set in
    // every case.
    void SetRootError(const TWriterRootLink& root, const QString& message, int errorCode,
                      bool updateLastScanTime, bool updateNextScanTime);
    // Clears the request columns only while NOTIFICATION still holds the
    // value that was read: a request written in between stays for the next poll.
    void ClearRootNotifications(int rootId, int notificationRead);
    void SetRootNextUSN(const QString& tablePrefix, qint64 nextUSN);
    void MarkRootMD5CalculationDone(const TWriterRootLink& root);
    // A root ID of 0 or below: every root. Errors are logged, not raised.
    void UpdateRootFullPathSet(int rootId, bool value);
    void UpdateAllRootsFullPathSet(bool value);
    // One EVENTLOG row of a post-scan action; the destination is the move
    // path followed by the file's path made usable inside a path.
    void LogAction(const QString& fileFullPath, int rootId, int eventId, TDateTime time,
                   const QString& actionCondition, const QString& movePath);

    // ---- schema objects
    void CreateFromScript(TDBScriptType script, TDBTableType table, const QString& databaseFolder,
                          const QString& dataTablePrefix, const QString& dbSchema);
    void CreateAutoKeyTrigger(TDBTableType table, const QString& dataTablePrefix);
    void CreateSequence(TDBTableType table, const QString& tablePrefix);
    void CreateForeignKey(const QString& keyName, const QString& tableName, const QString& columnName,
                          const QString& refTableName, bool updateCascade, bool deleteCascade,
                          const QString& refColumnName = QString());
    void EnableForeignKey(const QString& keyName, const QString& tableName, bool enable);
    void DropForeignKey(const QString& keyName, const QString& tableName);
    bool DropDataTables(const QString& dataTablePrefix, const QString& dbSchema, bool checkExists,
                        bool logError);
    bool DropDataTable(TDBTableType table, const QString& prefix, bool dropOnlyTable, bool checkExists,
                       bool logError);
    void DropInsertProcedure(TDBTableType table, const QString& prefix);
    void DropAutoKeyTrigger(TDBTableType table, const QString& prefix);
    bool TriggerExist(TDBTableType table, const QString& prefix);
    void DropSequence(TDBTableType table, const QString& prefix);
    bool SequenceExist(TDBTableType table, const QString& prefix);
    bool RowsExistsInTable(const QString& tableName);
    void MoveAllContent(const QString& fromPrefix, const QString& toPrefix);
    void MoveTableContent(TDBTableType table, const QString& fromPrefix, const QString& toPrefix);
    void RenameDataTables(const QString& fromPrefix, const QString& toPrefix);
    // The tables of a prefix, made from the scripts when missing; true when made.
    bool CreateTable(TDBTableType table, const QString& dataTablePrefix, const QString& dbSchema);
    // True when a table was made; new files tables get the MD5 columns.
    bool CreateTableStructure(const QString& dataTablePrefix, const QString& dbSchema);
    void CreateRootsTable();
    void CreateLogEventTable(bool checkIfExists);
    void CreateInsertProcedure(TDBTableType table);
    void CreateInsertProcedure(TDBTableType table, const QString& dataTablePrefix, const QString& dbSchema);
    void AddFullPathColumn(const QString& foldersTable);
    // Replaces the target prefix's tables by the source's: on SQL Server the
    // old tables are dropped, the new ones made and filled in one
    // transaction, and the source goes only after that succeeded.
    void MoveDataTables(const QString& fromPrefix, const QString& toPrefix);

    // ---- indexes and upkeep
    void CreateIndex(const QString& indexName, const QString& tableName, const QString& columnNames,
                     bool isClustered, bool checkIfExists, const QString& includeColumnNames = QString());
    bool DropIndex(const QString& indexName, const QString& tableName, bool checkIfExists);
    void RebuildIndex(const QString& indexName, const QString& tableName);
    void UpdateStatistics(const QString& tableName);
    void CreateStatistic(const QString& statName, const QString& tableName, const QString& columnName);
    void CreatePerformanceObject(TDBPerformanceObjectType kind, const QString& objectName,
                                 const QString& tableName, const QString& columnsNames,
                                 const QString& includeColumnNames);
    void RebuildFragmentedIndexes();
    void AlterDatabaseSizeGrowth(int newGrowthInKB);
    static QString FragmentationQuery(TDBType dialect, int threshold, const QString& dataTablePrefix);
    // Percentage; 100 or more switches the rebuild off. The machine
    // setting "MinIndexFragmentation" of the service's options, read on
    // every request, unless a fixed value was set (a negative one goes back
    // to the setting).
    static int MinIndexFragmentation();
    static void SetMinIndexFragmentation(int percent);
    // Whether the system runs Access index creation (never on this platform).
    static bool AccessIndexCreationSupported() { return false; }
    // The indices of a table kind; legacy indices are dropped.
    void CreateIndexForTable(const QString& tableName, TDBTableType tableType);
    void DropGUIIndizes();
    // The index the GUI reads a branch's file rows through, made after a
    // scan so that the first look at the root does not wait for it.
    void EnsureIndexForFileTypeStatistics();
    void DropIndizesBeforNSUpdate();
    void EnsureScanIndices(bool initialScan);
    // The update scan's index on the files' PARENT_ID and DELETION_TIME,
    // which the end's restricted dating and purge read through.
    QString FilesParentIndexName() const;
    bool FilesParentIndexExists();
    void EnsureUpdateNestedFoldersFlagsIndices();
    void DropUpdateNestedFoldersFlagsIndices();
    // Raises on errors.
    void CreateChangeJournalIndizes(const QString& dataTablePrefix, const QString& dbSchema);
    void DropChangeJournalIndizes();
    void CreateStatisticsForTable(const QString& tableName, TDBTableType tableType);
    // Keeps this program's changes of tables and indexes apart from other
    // programs' on the same database until the answer is destroyed; when
    // another program kept the lock too long, that is logged naming pWhat
    // and the change goes on without it.
    std::unique_ptr<TSchemaChangeLock> LockSchemaChanges(const QString& pWhat);
    // The lock for a change of this root's indexes. The single index
    // changes take it just before they change something; a group of them
    // (a scan's start, its end) takes it once around all.
    std::unique_ptr<TSchemaChangeLock> IndexChangeLock();

protected:
    // Runs after every connect and reconnect: adds the ROOTS columns of
    // newer versions to an older table.
    virtual void UpgradeRootsTable();

private:
    // Raises the data connection's command time-out to at least `seconds`
    // for its lifetime (statements over whole tables) and puts the old value
    // back at its end, also when a statement failed.
    // Statements over a root's whole tables may take this long.
    static constexpr int LongStatementTimeOut = 1800;
    class TLongStatements {
    public:
        TLongStatements(TServiceDataBase& db, int seconds);
        ~TLongStatements();
        TLongStatements(const TLongStatements&) = delete;
        TLongStatements& operator=(const TLongStatements&) = delete;

    private:
        void Set(int seconds);
        TServiceDataBase& fDB;
        int fOld = 0;
        bool fRaised = false;
    };

private:
    void Init();
    int Connect(bool tryReconnect, bool createDataTables, bool reCreateDataTables, bool logErrors,
                QString& failedConnectionString);
    int OpenConnections(bool& logFlag, QString& failedConnectionString);
    int AfterOpen(bool createDataTables, bool reCreateDataTables, QString& failedConnectionString);
    void OpenFailed(const QString& message, const QString& connectionString, bool& logFlag);
    void CloseConnections();
    // On the writer's thread, inside the transaction of a shift of `count`
    // numbers from `first` on: keeps the file rows' numbers from pointing at
    // other folders (moves or clears them); answers the state to take once
    // the shift is committed.
    struct TFileNumbers;
    TFileNumbers KeepFileNumbersForShift(int first, int count);
    // Whether this process knows that every row of the files table has its
    // folder's number (see SetFilesParentNSLeft).
    QString FilesTableKey() const;
    bool FilesAllNumbered() const;
    void SetFilesAllNumbered(bool numbered);
    void RaiseConnectFailure(int code, const QString& failedConnectionString);

    // The one place a statement meets the database (writer's thread only).
    TDBRecordSetPtr Send(bool rootConnection, const QString& sql, const QVariantList& values,
                         bool withRecords, bool keepPrepared = false);
    TDBRecordSetPtr SendCommand(TDBCommand& command, bool withRecords);
    // After a failure: reconnect when allowed. True when the statement may
    // be repeated; raises when the connection was replaced inside a
    // transaction (its work is gone).
    bool ReconnectForRetry(bool tryReconnect, const QString& message);
    // What differs between the insert executors; RunInsert does the rest.
    struct TInsertSteps {
        std::function<void()> Send = nullptr;    // binds the values and sends the command
        std::function<void()> Release = nullptr; // undoes the command's preparation; may be empty
        std::function<void()> Repeat = nullptr;  // the whole insert once more, without reconnecting
        std::function<void(const QString& message, const QString& text)> Log = nullptr;
        // Errors other than the provider's, before they pass on; may be empty.
        std::function<void(const std::exception& e)> OtherFailure = nullptr;
    };
    // Sends one insert (writer's thread) and releases the command. A provider
    // error releases it too, then reconnects and repeats the insert once where
    // allowed; otherwise it is logged and raised as EBaseDBException.
    void RunInsert(const TDBCommand& command, bool tryReconnect, const TInsertSteps& steps);
    void ExecuteStatementOn(bool root, const QString& sql, bool logAfterReconnect, bool tryReconnect,
                            bool setRootError, int eventType);
    void OpenQuery(bool root, const QString& sql, bool tryReconnect, bool setRootError, int eventType);
    void ExecuteParamStatementOn(bool root, const QString& sql, const QVariantList& params, bool openRecords,
                                 bool tryReconnect, bool setRootError, int eventType);
    QString ProcedureSchemaOwner();
    // The database's text of a failed statement with the statement and the
    // command time-out.
    QString StatementError(const QString& providerText, const QString& sql) const;
    bool SingleRowQuery(const QString& sql, bool tryReconnect);
    QString QualifiedTable(const QString& prefix, TDBTableType table) const;
    void AttachTrailing(TPreparedCommand which);
    void DetachTrailing(TPreparedCommand which);
    void BindFileRow(TDBCommand& command, int base, const TFileRow& file);
    void BindFileVersionRow(TDBCommand& command, int base, const TFileRow& stored);
    void WriteFilesOnce(const TFileRows& files, bool perRow);
    void WriteFilesInChunks(const TFileRows& files, bool perRow);
    // Writer-thread bodies of the operations above.
    void NestedSetsOfFolder(int folderId, int& nsLeft, int& nsRight);
    void InsertNumberedFolder(TFolderRow& folder, int parentId);
    void UpdateCurrentFileRow(const TFileRow& file);
    void UpdateFileRowsBatch(const TFileRows& files);
    void WriteCachedFolderSizes(const TFolderRow& folder, bool updateNSRight);
    void WriteCachedFolderSizes(const TFolderRows& folders, bool updateNSRight);
    void WriteRootStatus(int rootId, const QString& status, int fileCount);
    bool DataConnectionOpen() const;
    TFileRow FileRowFromRecord(const TDBRecordSetPtr& rows, int parentId) const;
    int LookUpID(TPreparedCommand which, const QString& name, int parentId, TDateTime* lastWriteTime);
    QVariant FRNValue(qint64 frn) const;
    void DropIndexReported(const QString& indexName, const QString& tableName, bool& stop);
    bool CreateIndexReported(const QString& indexName, const QString& tableName, const QString& columns,
                             bool clustered);
    QString QualifiedDataTable(TDBTableType tableType) const;

    // Fields in the order of the writer's description.
    int fTransactionCount = 0;
    int fTimeOut = 0;
    TCustomRootData* fRoot = nullptr;
    TWriterRootLink fRootLink;
    TDateTime fBeginScanTime = 0;
    TDateTime fLastScanTime = 0;
    // The file rows' folder numbers during an update scan: the first shift
    // of the folder numbers moves them along; later shifts clear them from
    // their first moved number on (rows from ClearedFrom on were cleared).
    // From CheckFrom on a row's number may differ from its folder's (numbers
    // queued before a shift): the end of the scan compares those rows.
    // Outside an update scan every row is compared (CheckFrom INT_MIN).
    struct TFileNumbers {
        int CheckFrom = std::numeric_limits<int>::min();
        int ClearedFrom = std::numeric_limits<int>::max();
        bool Moved = false;
        // The transaction that moved them (0: unknown).
        qint64 MovedBy = 0;
    };
    bool fUpdateScanRunning = false;
    TFileNumbers fFileNumbers;
    // The files this scan reported not found, for the dating at its end
    // (SetDeletionTimes); the earlier scan's end, as EarlierScanEnded read it.
    struct TNotFoundFiles {
        QList<int> IDs;
        bool Overflow = false; // too many to name: the whole table is dated
    };
    std::mutex fNotFoundLock;
    TNotFoundFiles fNotFound;
    bool fEarlierScanEnded = false;
    // The end's dating and purge, restricted to what can need them where the
    // dialect allows (ServiceDataBaseDeletions.cpp, ServiceDataBaseVersions.cpp).
    void DateFilesNotFound(const QString& prefix, TDateTime deletionTime);
    void DeleteDatedFiles(const QString& prefix, TDateTime upTo);
    // Collects the old versions of the moved file rows beside the scan.
    TVersionCollector fCollector;
    QString fConnectionString;
    QString fDataBaseName;
    TDBType fDBType = UNDEF;
    TDBConnectionPtr fRootConnection;
    TDBConnectionPtr fConnection;
    std::unique_ptr<TDBCommand> fCommands[pc_Count];
    // Per command, the parameters appended only for a run on Access.
    QList<TDBParameter> fTrailing[pc_Count];
    std::unique_ptr<TDBCommand> fCommand;
    std::unique_ptr<TDBCommand> fRootCommand;
    std::recursive_mutex fLock;
    std::unique_ptr<std::mutex> fReConnectLock;
    std::mutex fReConnectLockCreation;
    // The thread inside Connect, holding fReConnectLock; a statement that
    // fails inside it (the tables are made there) must not connect again.
    std::atomic<std::thread::id> fConnectingThread{};
    QString fDataTablePreFix;
    QString fDBSchema;
    QString fRootDBSchema;
    std::unique_ptr<TKovRegIniFile> fRegIniFile;
    QString fLastErrorMessage;
    bool fUseMD5CheckSum = false;
    std::atomic<bool> fPaused{false};
    // The scan's reconnect attempts ran out: no further attempt this scan.
    std::atomic<bool> fScanDatabaseGone{false};
    bool fNeverTryReconnect = false;
    QHash<QString, QString> fMultiRowInsertTexts;
    // Checksum stores waiting for the writer's thread; the first closure to
    // run takes all of them into one transaction.
    struct TMD5Store {
        QList<TStoredMD5> Files;
        QString Table;
        std::exception_ptr Error;
        TMD5StoreDone Done;
    };
    std::mutex fMD5StoresLock;
    QList<std::shared_ptr<TMD5Store>> fMD5Stores;
    // Writes the waiting stores (writer's thread).
    void WriteWaitingMD5Stores();
    void WriteMD5Stores(const QList<std::shared_ptr<TMD5Store>>& stores);
    void WriteMD5Rows(TDBConnection& connection, const QString& table, const QList<TStoredMD5>& files);
    // The connection was replaced while a transaction was open.
    bool fTransactionLost = false;
    // A reconnect since the scan began: rows sent before it may be gone.
    bool fReconnectedInScan = false;
    bool fAdjustProcedureSchema = false;
    TStatementRecorder fRecorder;
    TStatementAnswer fAnswer;
    bool fOffline = false;
    TStoredFileRowReader fStoredFileRowReader;
    std::unique_ptr<TWriterThread> fThread;
};
