#pragma once

#include "CustomDataBase.h"
#include "DBSchema.h"
#include "NodeReads.h"
#include "RootGateway.h"
#include "SchemaSteps.h"
#include "SizeData.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TCustomRootData;
class TBaseDataHM;
class TFileDataHM;
class TFolderDataHM;
class TFileDictionary;
class TFileCollectionHM;
class TFileAgeDistribution;
class TSizeData;

// The SSH login of a Unix root as ROOTS stores it: the password in its
// stored (encrypted) form.
struct TRootSSHLogin {
    QString ServerName;
    int Port = 22;
    QString UserName;
    QString EncryptedPassword;
};

// Where the GUI shows a database error. The main window fills it; until then
// (and always off the main thread) an error goes to the event log with its
// statement, every password masked.
class IDatabaseErrorDisplay {
public:
    virtual ~IDatabaseErrorDisplay() = default;
    // The error text is the database's message, "\r\n" and the statement.
    virtual void ShowDatabaseError(const QString& text, bool tryReconnect) = 0;
};
void SetDatabaseErrorDisplay(std::shared_ptr<IDatabaseErrorDisplay> display);

// While one lives, the database errors that statements of its thread report
// (shown or logged, also those of statements run at once in place of a
// background one) are kept here as well, so that a caller that must not
// succeed on a failed write can tell. Traps nest; the innermost one keeps.
class TDatabaseErrorTrap {
public:
    TDatabaseErrorTrap();
    ~TDatabaseErrorTrap();
    TDatabaseErrorTrap(const TDatabaseErrorTrap&) = delete;
    TDatabaseErrorTrap& operator=(const TDatabaseErrorTrap&) = delete;
    // The first error caught, every password masked; empty when none.
    const QString& FirstError() const { return fFirstError; }
    // Hands an error to the thread's innermost trap, when there is one.
    static void Catch(const QString& message);

private:
    TDatabaseErrorTrap* fOuter;
    QString fFirstError;
};

// The GUI program's road into the scan database. Every statement runs on the
// calling thread's connection for the gateway's connection string (a Qt
// connection belongs to one thread); the gateway's lock (re-entrant) is held
// around each statement with its retries, and callers that read the record
// set of a statement hold it across both steps (EnterCriticalSection).
// Work on other threads uses a clone: same connection string, own lock and
// record set.
class TGUIDataBase : public TCustomDataBase,
                     public virtual IBasicSizeData,
                     public INodeReads,
                     protected TSchemaSteps,
                     public IRootGateway {
public:
    explicit TGUIDataBase(const QString& connectionString);
    // A new gateway for the connection string (its own connections and lock).
    std::unique_ptr<IRootGateway> CreateGateway(const QString& connectionString) const override;
    TCustomDataBase* DataBase() override { return this; }
    INodeReads* NodeReads() override { return this; }
    ~TGUIDataBase() override;

    std::unique_ptr<TGUIDataBase> Clone() const;
    // Forgets the access probe and the background connection; called
    // whenever the program (re)connects.
    void ConnectionReset();

    // --- identity -------------------------------------------------------------------
    // The calling thread's open connection; null when it cannot be opened.
    TDBConnectionPtr GetDBConnection() override;
    QString GetConnectionString() override { return fConnectionString; }
    int GetCommandTimeout() override { return fCommandTimeout; }
    void SetCommandTimeout(int seconds);
    int ConnectionTimeout() const { return fConnectionTimeout; }
    void SetConnectionTimeout(int seconds);
    TDBType GetCurrentDB() override;
    // Outside text made fit for a text column of the connected database (the
    // model's column fitting for its dialect and character set), cut to
    // pMaxLength characters; an empty text stays empty, never null.
    QString FitText(const QString& pText, int pMaxLength);
    // The database the connection string names.
    QString DatabaseName() const;
    // On MySQL the quoted database name and "."; empty elsewhere.
    QString DatabaseNamePrefix();
    bool WindowsAuthenticationUsed() const;
    bool DatabaseExistsOnConnectedServer(const QString& databaseName);
    bool HasDatabaseAccess();
    // Opens the calling thread's connection; raises EConnectionFailedException
    // (password masked) when it cannot.
    void Connect();

    void EnterCriticalSection() { fLock.lock(); }
    void LeaveCriticalSection() { fLock.unlock(); }
    std::recursive_mutex& Lock() { return fLock; }

    // --- execution ------------------------------------------------------------------
    // One statement with positional parameters: a database error is retried
    // twice more (retryCount) after 5 to 49 ms; the last one is raised
    // (catchError false) or reported once and answered with false.
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool queryHasResult, bool catchError,
                      int retryCount) override;
    bool ExecuteQuery(const QString& query) { return ExecuteQuery(query, {}, true, true, 2); }
    // Statements nobody waits for: on a pool thread's own connection, or at
    // once on Firebird and in automated runs (the termination event is then
    // called before the call returns).
    void ExecuteFireAndForgetQuery(const QString& query, bool raiseExceptions,
                                   TSQLQueryTerminateEvent onTerminate) override;
    void ExecuteFireAndForgetQuery(const QStringList& queries, bool raiseExceptions,
                                   TSQLQueryTerminateEvent onTerminate) override;
    // The connection that background statements take their settings from
    // (connection string, a command time-out of at least 900 s).
    TDBConnectionPtr FireAndForgetConnection();
    static void LogErrorToEventLog(const QString& text, int eventType, bool withCallStack);
    // How often a statement ran, retries included (tests).
    int ExecutionCount() const { return fExecutions.load(); }

    // --- probes ---------------------------------------------------------------------
    bool HasWriteAccess();
    TDBAccessType AccessType() const { return fAccessType; }
    // Name and path columns compare case-sensitively on every engine that
    // runs here (binary collation on MariaDB); SQL Server reads its collation.
    bool DBIsCaseSensitive(bool defaultValue);
    QString GetConnectedDBName() override;
    bool TableExists(const QString& table) override;
    bool TableExists(const QString& table, const QString& schema) override;
    bool TableAccessable(const QString& table);
    bool ProcedureExists(const QString& name);
    bool ColumnExistsInTable(const QString& table, const QString& column) override;
    int GetNextTableID(const QString& table, const QString& idName, int defaultID);
    int GetCurrentTableID(const QString& table, const QString& idName, int defaultID);
    int MaxDataTablePrefixLength();

    // --- the current record as a size record (columns 0, 1, 2) -------------------
    qint64 GetSize() const override;
    qint64 GetAllocated() const override;
    qint32 GetFiles() const override;
    void SetSize(qint64) override;
    void SetAllocated(qint64) override;
    void SetFiles(qint32) override;

    // --- root rows and requests ------------------------------------------------------
    // The new root's ROOT_ID, taken from the insert itself; its tables are
    // named by DataTablePrefix. Raises ECommandExecuteDBException after the
    // retries.
    int InsertNewRoot(const QString& rootPath, bool scanNow, const TRootSSHLogin* sshLoginInfo,
                      int retryCount = 2);
    // False, dropping nothing, while the ROOTS row is still there.
    bool DeleteRoot(TCustomRootData* root);
    bool DeleteRoot(int rootId, const QString& dataTablePrefix, bool isVirtual);
    bool UpdateRootPath(TCustomRootData* root, const QString& newRootPath, const TRootSSHLogin* sshLogin,
                        int newFlags);
    void UpdateRootNotifications(int rootId, quint32 notification);
    void SetRootStatus(int rootId, const QString& status) override;
    void UpdateRootExcludePattern(TCustomRootData* root);
    void UpdateRootExcludePattern(int rootId, const QString& patternsText);
    void UpdateRootParentID(int rootId, int newParentId);
    void ClearRootParentID(int rootId);
    void UpdateRootDataTablePrefix(int rootId, const QString& dataTablePrefix);
    void UpdateRootCredentials(int rootId, const QString& userName, const QString& encPassword);
    void UpdateRootCredentialsUser(int rootId, const QString& userName);
    void UpdateRootCredentialsPassword(int rootId, const QString& encPassword);
    // The priority's ordinal, idle 0 up to time-critical 6.
    void UpdateAllRootsScanPriority(int scanPriority);
    void UpdateAllRootsFullPathSet(bool value);
    void UpdateAllRootsCostValue(double value);
    void UpdateAllRootsCostUnit(const QString& value);
    // Starts the root's data-consistency check (the work item comes from
    // the factory the GUI sets): at once on Access, on every other engine
    // in the background.
    void SynchronizeRootTableContent(TCustomRootData* root);
    // Tells the running consistency checks to stop at their next statement
    // and drops the queued ones.
    void TerminateConsistencyChecks();
    // Whether a check of the root started here runs (here, or queued or
    // running in the background).
    bool ConsistencyCheckExecuting(int rootId);
    // The factory's items are of the given class and tagged with the root's
    // ID: that is how a running check is found.
    using TConsistencyCheckFactory = std::function<IWorkItemPtr(TCustomRootData* root, TGUIDataBase* db)>;
    static void SetConsistencyCheckFactory(TConsistencyCheckFactory factory,
                                           TWorkItemClass itemClass = TWorkItemClass());
    // The server name a new root gets: this computer's host name when the
    // scan service is installed here, else empty (replaced by tests).
    static std::function<QString()> LocalServerName;

    // --- schema ---------------------------------------------------------------------
    bool CreateDatebaseStructure();
    bool CreateTable(TDBTableType tableType, const QString& tablePrefix);
    bool CreateRootsTable();
    bool CreateLogEventTable();
    bool CreatePostScanActionsTable();
    bool CreateTableStructure(const QString& tablePrefix, bool dropExisting);
    bool DropDataTables(const QString& tablePrefix, bool checkExists, bool tablesAreViews);
    void CreateIndex(const QString& indexName, const QString& tableName, const QString& columnNames,
                     bool isClustered, bool checkIfExists, const QString& includeColumnNames = QString());
    void DropIndex(const QString& indexName, const QString& tableName);
    bool AddColumnToTable(const QString& table, const QString& column, const QString& defaultValue,
                          TAcceptNullType acceptNull, int length, TDBColumnType columnType) override;
    bool DropColumnFromTable(const QString& table, const QString& column);
    bool RenameColumnInTable(const QString& table, const QString& column, const QString& newColumn,
                             TDBColumnType columnType, int length, TAcceptNullType acceptNull,
                             const QString& defaultValue);
    bool AlterColumnInTable(const QString& table, const QString& column, TDBColumnType columnType, int length,
                            TAcceptNullType acceptNull, const QString& defaultValue);
    void DropNoMoreNeededStuctsFromOlderVersions(const QString& tablePrefix);
    void RenewFoldersInsertProcedure(const QString& tablePrefix) override;
    QString GetTableOwner(const QString& table);
    bool SetRecoveryModelToSimpleMode(const QString& database);
    bool SetLogFileLimit(const QString& database, int fileLimitInKB);
    // SQL Server only: the Windows account (domain\user) gets a server
    // login, a user of this database and the db_owner role; each statement
    // that fails goes to the event log and the next still runs.
    void EnsureUserPermissions(const QString& userWithDomain);
    void EnsureUserPermissions(const QString& userName, const QString& domain);
    static QStringList UserPermissionStatements(const QString& userWithDomain);
    // The cost unit a ROOTS table gets when the column is added.
    static QString DefaultCostUnit();
    // The folder of the creation scripts (the options' database folder
    // unless set, for tests).
    static void SetScriptFolder(const QString& folder);
    static QString ScriptFolder();

    // --- element edits and check states ----------------------------------------------
    void SetFileAnnotation(int fileId, const QString& annotation, const QString& tablePrefix) override;
    void SetFolderAnnotation(int folderId, const QString& annotation, const QString& tablePrefix) override;
    // False when the statement failed (the error was reported).
    bool RenameFolder(int folderId, const QString& newName, const QString& tablePrefix);
    bool RenameFile(int fileId, const QString& newName, const QString& tablePrefix);
    // Marks the file deleted when it is not yet; subtracts its sizes from
    // the folders above it only when the mark changed the row.
    void SetFileDeletionTime(int fileId, int parentNSLeft, const TBasicSizeData& size, TDateTime deletionTime,
                             const QString& tablePrefix);
    // A file to mark deleted: its key, its folder's number and its sizes.
    struct TFileDeletion {
        int FileID = -1;
        int ParentNSLeft = -1;
        TBasicSizeData Size{qint64(0)};
    };
    // The same for a batch of files in one transaction: every mark with
    // what it subtracts, or, when a statement fails, none of them (false,
    // the error reported).
    bool SetFilesDeletionTime(const QList<TFileDeletion>& files, TDateTime deletionTime,
                              const QString& tablePrefix);
    // The folder and every folder below (never the root folder); unless a
    // scan runs also the files below and the ancestors' totals, by what the
    // marks changed.
    void SetFolderDeletionTime(int folderId, int nsLeft, int nsRight, TDateTime deletionTime,
                               const QString& tablePrefix, bool rootScanning);
    // Every file of the folder not yet marked; unless a scan runs, the
    // folder and its ancestors lose what the marks changed.
    void SetDeletionTimeForAllFilesOfFolder(int folderId, int folderNSLeft, TDateTime deletionTime,
                                            const QString& tablePrefix, bool rootScanning);
    // Stores the file's new hard-link count and sizes; the folders above
    // lose the difference old minus new.
    void UpdateFileHardLinks(int fileId, int parentNSLeft, int hardLinks, const TBasicSizeData& newSize,
                             const TBasicSizeData& oldSize, const QString& tablePrefix);
    void UpdateFileAttributes(int fileId, quint32 attributes, const QString& tablePrefix);
    void UpdateFolderAttributes(int folderId, quint32 attributes, const QString& tablePrefix);
    void UpdateCompressionForAllSubItems(int nsLeft, int nsRight, bool decompress,
                                         const QString& tablePrefix);
    // Clears the list's bit everywhere and sets it for the IDs in runs of at
    // most 1000, in one transaction: a failure keeps the list as it was.
    bool UpdateFoldersCheckState(const QList<int>& checkedFolderIds, quint32 checkFlag,
                                 const QString& tablePrefix);
    bool UpdateFilesCheckState(const QList<int>& checkedFileIds, quint32 checkFlag,
                               const QString& tablePrefix);
    // --- the same for nodes: an empty prefix is the node's root's -------------------
    void SetFileDeletionTime(TFileDataHM* file, TDateTime deletionTime,
                             const QString& tablePrefix = QString());
    // Files of one root (the prefix is the first file's root's when empty).
    bool SetFilesDeletionTime(const std::vector<TFileDataHM*>& files, TDateTime deletionTime,
                              const QString& tablePrefix = QString());
    void SetFolderDeletionTime(TFolderDataHM* folder, TDateTime deletionTime,
                               const QString& tablePrefix = QString());
    void SetDeletionTimeForAllFilesOfFolder(TFolderDataHM* folder, TDateTime deletionTime);
    // Every element in order up to the first empty entry; elements whose
    // full path is among the skipped ones are left alone.
    void SetElementsDeletionTimes(const QList<TBaseDataHM*>& elements, TDateTime deletionTime,
                                  const QString& tablePrefix = QString(),
                                  const QStringList& skippedFiles = {});
    // The file's new link count and sizes; the folders above lose old minus new.
    void UpdateFileHardLinks(TFileDataHM* file, const TSizeData& oldFileSize,
                             const QString& tablePrefix = QString());
    void UpdateFileAttributes(TFileDataHM* file);
    void UpdateFolderAttributes(TFolderDataHM* folder);
    void UpdateCompressionForAllSubItems(TFolderDataHM* folder, bool decompress);
    bool UpdateFilesCheckState(const TFileDictionary& checkedFiles, quint32 checkFlag,
                               const QString& tablePrefix);

    // FULL_PATH of the folders carrying the list's bit, without a trailing
    // "/", for the selection list. With a current root path, paths stored
    // under another form of the root's path (the root folder's stored path)
    // are given under the current one; without a root-folder row, none.
    QStringList CheckedFolderPaths(quint32 checkFlag, const QString& tablePrefix,
                                   const QString& currentRootPath = QString());

    // --- reads ------------------------------------------------------------------
    // FULL_PATH of the folder; empty when there is none (errors go to the event log).
    QString QueryFolderPath(int folderId, const QString& tablePrefix) override;
    QHash<int, QString> QueryFolderPaths(const QList<int>& folderIds, const QString& tablePrefix) override;
    // Files not deleted whose checksum is missing; -1 on an error.
    int NumberOfMD5CheckSumsToCalculate(const QString& filesTableName);
    // The file's checksum as 32 lower-case hexadecimal digits; empty without one.
    QString QueryMD5CheckSum(int fileId, const QString& filesTableName);
    static QString MD5CheckSumText(qint64 low, qint64 high);
    // NS_LEFT and NS_RIGHT of the deleted folders right below the folder, in
    // row order; a database error reaches the caller.
    void QueryDeletedSubFolderNestedSetValues(int folderId, const QString& foldersTable,
                                              QList<int>& nsLeftValues, QList<int>& nsRightValues) override;

    // --- reads of folder nodes ------------------------------------------------------
    TDBConnectionPtr NodeConnection() override { return GetDBConnection(); }
    // The folder count from the count query (reparse points as the filter
    // says); NS_RIGHT - NS_LEFT when it gives none or fails.
    void QueryFolderCount(TFolderDataHM* folder, TDateTime time) override;
    // Sectors of 2048 bytes, the folders' own included; unchanged on a failure.
    void QueryFolderCDSize(TFolderDataHM* folder, TDateTime time) override;
    void QueryFolderWastedSpace(TFolderDataHM* folder, TDateTime time) override;
    // True on a failure: the expander then shows and the load finds out.
    bool HasLiveSubFolder(TFolderDataHM* folder) override;
    // Totals from the file rows; at an earlier time the version rows' part
    // is added. Errors reach the caller.
    void GetTotalFolderInfo(TFolderDataHM* folder, TDateTime lastWriteTime,
                            const TSearchOptionCollectionHM* searchOptions, TQueryColumns columns) override;
    // The root's top folder from its row (cached sizes when the root shows
    // the present without a filter); a new node, or the root's own one
    // refilled. None without a row set.
    std::unique_ptr<TFolderDataHM> QueryRootFolderByRoot(TCustomRootData* root, bool showDBErrors,
                                                         bool useCachedSizes);
    // Fills the root folder again from its row (sizes reset for a merged root).
    void ReloadRootFolder(TFolderDataHM* folder) override;
    // While the first scan runs: the totals of the file rows below the folder.
    void ReloadRootFolderOnInitalScan(TFolderDataHM* folder) override;
    // Every class of the folder's file-age (or size) distribution from the
    // file rows below it at the time; false when a query failed.
    bool FillDistribution(TFolderDataHM* folder, bool fileAges, TDateTime lastWriteTime);
    // The same for a files node: its folder's own files only.
    bool FillDistribution(TFileCollectionHM* files, bool fileAges, TDateTime lastWriteTime);
    // Every class of the distribution from the folder's file rows (with
    // those of its sub-folders when asked); false when a query failed.
    bool FillDistribution(TFolderDataHM* folder, TFileAgeDistribution* distribution, bool fileAges,
                          bool includeSubFolders, TDateTime lastWriteTime) override;
    // The totals of one class of a distribution; false (entry zero) for none.
    bool FillDistributionSizeData(const QString& intervalCondition, TFolderDataHM* folder,
                                  bool includeSubFolders, TDateTime lastWriteTime, TBasicSizeData& entry);

    // The size reads run statements the folder nodes build; the gateway
    // runs them under its lock and falls back as the tree expects.
    // The root's root-folder row (no record set for a merged root, or, when
    // asked, for a root whose FOLDERS table is missing); errors go to the
    // error display when asked, else to the event log.
    bool OpenRootFolderRecordSet(TCustomRootData* root, const QString& rootFolderQuery, bool showDBErrors,
                                 bool checkTableExists);
    // The cached totals of the row from column 7, or every value -1 (to be
    // computed) without cached sizes; unchanged without a row.
    bool QuerySizeDataByRoot(TCustomRootData* root, const QString& rootFolderQuery, bool showDBErrors,
                             bool useCachedSizes, bool checkTableExists, TSizeData& sizeData);
    // The same read of a root-folder query alone, for a worker that must not
    // touch the root (the main thread may delete it meanwhile).
    bool QueryRootFolderSizes(const QString& rootFolderQuery, bool showDBErrors, bool useCachedSizes,
                              TSizeData& sizeData);
    // The count query's value; NS_RIGHT - NS_LEFT when it gives none or fails.
    int QueryFolderCount(const QString& countQuery, int nsLeft, int nsRight);
    // Sectors of 2048 bytes: the folder count, the query's value and one;
    // unchanged (current) when the query fails.
    int QueryFolderCDSize(const QString& cdSizeQuery, int folderCount, int current);
    // The query's value, 0 for none; unchanged (current) when it fails.
    qint64 QueryFolderWastedSpace(const QString& wastedQuery, qint64 current);
    // Real size, allocated size and file count of the interval's row; an
    // empty result gives zeros and false.
    bool FillDistributionSizeData(const QString& distributionQuery, TBasicSizeData& entry);

    // --- post-scan actions -----------------------------------------------------------
    void InsertIntoPostScanActions(int rootId, const QString& actionsAsXML, const QString& conditionsAsXML,
                                   bool overrideExistingRootAction);
    bool PostScanActionForRootExists(int rootId);
    void QueryFirstPostScanAction(int rootId, QString& actionsXML, QString& conditionalsXML);
    void DeletePostScanActions(int rootId);

protected:
    // TSchemaSteps: statements of the schema run on this gateway.
    TDBType SchemaDialect() override { return GetCurrentDB(); }
    void RunSchemaStatement(const QString& sql) override;
    bool SchemaTableExists(const QString& table) override { return TableExists(table); }
    bool SchemaProcedureExists(const QString& name) override { return ProcedureExists(name); }
    QString SchemaQualifier() override { return DatabaseNamePrefix(); }
    QString SchemaDatabaseName() override { return DatabaseName(); }
    QString SchemaScriptFolder() override { return ScriptFolder(); }
    void SchemaStepFailed(const QString& message, const QString& sql, int eventType) override;

    // The error display, or the event log off the main thread.
    static void ReportDatabaseError(const QString& message, const QString& sql, bool tryReconnect);
    // "UPDATE <ROOTS> SET <set> WHERE ROOT_ID=<id>" with bound values.
    bool UpdateRootColumns(int rootId, const QString& setClause, const QVariantList& values = {});
    QString Roots();
    QString Table(TDBTableType tableType, const QString& tablePrefix);
    bool UpdateCheckState(TDBTableType tableType, const QList<int>& ids, quint32 checkFlag,
                          const QString& tablePrefix);
    void SubtractFromAncestors(int left, int right, qint64 files, qint64 size, qint64 allocated,
                               const QString& tablePrefix);

    // Runs the work in one transaction of the calling thread's connection;
    // a database error rolls it back and is reported with the statement.
    bool InTransaction(const std::function<void(QString& sql)>& work);
    // The mark of one file and its subtraction, inside a transaction.
    void MarkFileDeleted(QString& sql, const TFileDeletion& file, TDateTime deletionTime,
                         const QString& tablePrefix);

    // An ALTER DATABASE on SQL Server for a checked database name (the
    // connected one when empty); errors are shown, the result false.
    bool RunAlterDatabase(const QString& database, const std::function<QString(const QString&)>& statement);
    // Lifts the command time-out while it lives (long schema work).
    class TNoCommandTimeout {
    public:
        explicit TNoCommandTimeout(TGUIDataBase& db) : fDB(db), fTimeout(db.fCommandTimeout)
        {
            db.fCommandTimeout = 0;
        }
        ~TNoCommandTimeout() { fDB.fCommandTimeout = fTimeout; }

    private:
        TGUIDataBase& fDB;
        int fTimeout;
    };

private:
    bool ExecuteOnce(const QString& query, const QVariantList& params, bool queryHasResult);
    // The root-folder query's row as the record set; errors as for
    // OpenRootFolderRecordSet.
    bool OpenRootFolderQuery(const QString& rootFolderQuery, bool showDBErrors);
    // The open row's cached totals (column 7 on), or every value -1.
    void TakeRootFolderSizes(bool useCachedSizes, TSizeData& sizeData);

    QString fConnectionString;
    int fCommandTimeout;
    int fConnectionTimeout = 10;
    TDBAccessType fAccessType = at_none;
    TDBConnectionPtr fFireAndForgetConnection;
    std::recursive_mutex fLock;
    std::atomic<int> fExecutions{0};
    // The roots whose check runs on the calling thread now (Access).
    std::mutex fChecksLock;
    QSet<int> fChecksRunningHere;
};
