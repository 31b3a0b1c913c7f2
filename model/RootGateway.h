#pragma once

#include "DBSchema.h"

#include <QString>
#include <QVariantList>

#include <concepts>
#include <memory>

class INodeReads;
class TCustomDataBase;
class TCustomRootData;
class TFolderDataHM;
class TSizeData;
struct TRootSSHLogin;

// What a root asks of the GUI program's database gateway beyond the common
// database object: the statements on its ROOTS row, its tables and its
// upkeep. The gateway (a library above the model) implements it; a root is
// given it by its list when it is made and does without where there is none
// (the scan service).
class IRootGateway {
public:
    virtual ~IRootGateway() = default;

    // The same object as the common database object and as the node reads.
    virtual TCustomDataBase* DataBase() = 0;
    virtual INodeReads* NodeReads() = 0;
    // A gateway of the same kind for another connection string (a root whose
    // data lives in another database of the server).
    virtual std::unique_ptr<IRootGateway> CreateGateway(const QString& connectionString) const = 0;

    // --- ROOTS row --------------------------------------------------------------------
    virtual int InsertNewRoot(const QString& rootPath, bool scanNow, const TRootSSHLogin* sshLoginInfo,
                              int retryCount) = 0;
    virtual void UpdateRootNotifications(int rootId, quint32 notification) = 0;
    virtual void UpdateRootExcludePattern(TCustomRootData* root) = 0;
    virtual void UpdateRootParentID(int rootId, int newParentId) = 0;
    virtual void ClearRootParentID(int rootId) = 0;
    virtual void UpdateRootCredentials(int rootId, const QString& userName, const QString& encPassword) = 0;
    virtual void UpdateRootCredentialsUser(int rootId, const QString& userName) = 0;
    virtual void UpdateRootCredentialsPassword(int rootId, const QString& encPassword) = 0;
    virtual bool UpdateRootPath(TCustomRootData* root, const QString& newRootPath,
                                const TRootSSHLogin* sshLogin, int newFlags) = 0;
    virtual bool DeleteRoot(TCustomRootData* root) = 0;
    virtual void SynchronizeRootTableContent(TCustomRootData* root) = 0;
    // Whether a consistency check of the root runs or waits to run.
    virtual bool ConsistencyCheckExecuting(int rootId) = 0;

    // --- tables and upkeep ---------------------------------------------------------------
    virtual bool HasDatabaseAccess() = 0;
    virtual bool TableAccessable(const QString& table) = 0;
    virtual bool ProcedureExists(const QString& name) = 0;
    // The folders' insert procedure of a root's tables (prefix with or
    // without its "_") dropped and made again from its script, so that it
    // writes the columns the tables have now.
    virtual void RenewFoldersInsertProcedure(const QString& tablePrefix) = 0;
    virtual QString GetTableOwner(const QString& table) = 0;
    virtual bool DropDataTables(const QString& tablePrefix, bool checkExists, bool tablesAreViews) = 0;
    virtual void CreateIndex(const QString& indexName, const QString& tableName, const QString& columnNames,
                             bool isClustered, bool checkIfExists, const QString& includeColumnNames) = 0;
    virtual void DropIndex(const QString& indexName, const QString& tableName) = 0;
    virtual bool DropColumnFromTable(const QString& table, const QString& column) = 0;
    virtual bool AlterColumnInTable(const QString& table, const QString& column, TDBColumnType columnType,
                                    int length, TAcceptNullType acceptNull, const QString& defaultValue) = 0;
    virtual bool QuerySizeDataByRoot(TCustomRootData* root, const QString& rootFolderQuery, bool showDBErrors,
                                     bool useCachedSizes, bool checkTableExists, TSizeData& sizeData) = 0;
    // The root's top folder from its row; a reset one without a row.
    virtual std::unique_ptr<TFolderDataHM> QueryRootFolderByRoot(TCustomRootData* root, bool showDBErrors,
                                                                 bool useCachedSizes) = 0;
    // Fills the root folder again from its row (sizes reset for a merged root).
    virtual void ReloadRootFolder(TFolderDataHM* folder) = 0;
    // While the first scan runs: the totals of the file rows below the folder.
    virtual void ReloadRootFolderOnInitalScan(TFolderDataHM* folder) = 0;
    virtual void EnterCriticalSection() = 0;
    virtual void LeaveCriticalSection() = 0;
};

// The database object a root list and its roots are given when they are made:
// the common object always, and the GUI's gateway where the program has one.
// A database object that is also a gateway brings both.
struct TRootAccess {
    TCustomDataBase* DataBase = nullptr;
    IRootGateway* Gateway = nullptr;

    TRootAccess() = default;
    TRootAccess(TCustomDataBase* pDataBase) : DataBase(pDataBase) {}
    template <class TGateway>
        requires std::derived_from<TGateway, IRootGateway>
    TRootAccess(TGateway* pGateway) : DataBase(pGateway), Gateway(pGateway)
    {
    }
};
