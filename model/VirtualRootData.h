#pragma once

#include "CustomRootData.h"

#include "FileMetaData.h"
#include "RootList.h"

// The metadata cache of a merged root's elements: their texts would have to
// come from each member's own kind, so the merged view answers none.
class TVirtualRootMetaDataCache : public TCustomMetaDataCache {
public:
    QString GetMetaData(const QString&, TViewType, bool, bool) override { return QString(); }
};

// A merged root: a ROOTS row of its own ("merged://name") whose members are
// the roots with its ROOT_ID as PARENT_ID. Its data tables are views that
// join the members' tables; each view row carries its member's ROOT_ID, so
// that rows whose keys repeat across members stay apart. Sizes are the
// members' sums, and settings are read from and written to the members.
class TVirtualRootData : public TCustomRootData {
public:
    TVirtualRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);
    ~TVirtualRootData() override;

    QString GetClassName() const override { return QStringLiteral("TVirtualRootData"); }
    TScanType GetScanType() const override { return TScanType::st_Virtual; }
    QString GetUrlPrefix() const override { return QStringLiteral("merged:"); }
    const TCustomRootDataList* MemberRoots() const override;
    std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache() const override;

    // The members, built from the program's root list on first use; none
    // without a list or without an own ROOT_ID.
    TCustomRootDataList* GetIncludedRoots();
    bool IsEmpty();
    // A member that goes away leaves the list without further change.
    void ForgetMember(TCustomRootData* pRoot);
    void AddRoot(TCustomRootData* pRoot, bool pUpdateEnvironment, bool pAddToDirectoryTree);
    void AddRoots(const TCustomRootDataList& pRoots, bool pUpdateEnvironment, bool pAddToDirectoryTree);
    void RemoveRoot(TCustomRootData* pRoot, bool pRemovePermanently, bool pRemoveFromDirectoryTree);
    void RemoveRoots(const TCustomRootDataList& pRoots, bool pRemovePermanently,
                     bool pRemoveFromDirectoryTree);
    void UngroupAllRoots(bool pDeleteRoot);
    bool Rename(const QString& pNewName);
    // After a change of members: the views anew, the top files cleared.
    void UpdateEnvironment();

    // The union views over the members that were scanned at least once.
    bool CreateUnionViews();
    bool DropUnionViews();
    bool RecreateUnionViews();
    // The statement that makes one of the views (tests read it).
    QString UnionViewStatement(TDBTableType pTableType, bool pWithMD5);

    // --- replaced operations ----------------------------------------------------------------
    bool Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties) override;
    using TCustomRootData::Refresh;
    bool Equals(const TCustomRootData* pRoot) const override { return pRoot == this; }
    bool HasBeenScanned() override;
    bool InScanProgress() const override;
    void Scan(TBaseDataHM* pElement) override;
    bool AbortScan() override;
    QString GetScanState() override { return QStringLiteral("container"); }
    TRootStates GetState() override;
    bool IsLocalFolder() const override;
    bool PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const override;
    quint32 QueryVolumeInformation() override;
    bool StillExisting() override { return false; }
    qint64 GetFreeSpaceBytes() const override;
    qint64 GetCapacityBytes() const override;
    qint64 GetUsedSpaceBytes() const override;
    quint32 GetClusterSize() const override;
    TDateTime GetLastDuration() const override;
    QString GetStatusText() const override;
    QString GetServerNames() const override;
    QString GetRemoteDatabase() const override;
    QString GetUserName() const override;
    QString GetPassword() const override;
    QString GetCostUnit() const override;
    double GetCostPerGB() const override;
    qint32 GetArchiveInterval() const override;
    bool GetFollowLinks() const override;
    bool GetTrackHardLinksAndADS() const override;
    bool GetChangeJournalActive() const override;
    bool GetCalcMD5CheckSums() const override;
    bool GetCalcDirTreeSim() const override;
    const TCustomScheduleTrigger* GetScheduleTrigger() const override;
    TPathPatterns* GetExcludePatterns() override;
    void SetCalcMD5CheckSums(bool pValue) override;
    void SetCalcDirTreeSim(bool pValue) override;
    void SetArchiveInterval(qint32 pValue) override;
    void ApplyExcludePatterns(const QStringList& pPatterns) override;
    void UpdateScanCredentials(const QString& pUserName, const QString& pPassword) override;
    void UpdateScanCredentialsUser(const QString& pUserName) override;
    void UpdateScanCredentialsPassword(const QString& pPassword) override;
    TDateTime GetHistoryBegin() override;
    TDateTime GetHistoryEnd() override;
    void CalculateSizeGrowth(TDateTime pStartDate, TViewType pIncreaseType,
                             bool pCalcualteAsynchronous) override;
    bool UpdateDatabaseStructure() override { return RecreateUnionViews(); }
    void CheckDataConsistency() override;
    // The members' biggest files merged, the biggest kept.
    void QueryTopFiles() override;
    bool CheckDataConsistencyExecuting() override;
    void PrepareBeforeDelete() override;
    QString GetScheduleText() override { return QString(); }
    QString GetFirstScanText() override { return QString(); }
    QString GetLastScanText() override { return QString(); }
    QString GetNextScanText() override { return QString(); }
    QString GetRemoveMessage() override;
    int GetStateImageIndex() const override { return -1; }
    int GetCustomImageIndex() const override { return 102; }
    int GetNotScannedOverlayIndex() const override { return -1; }

    // Adds the other's sizes field by field; a value unset (-1) on either
    // side leaves the sum unset.
    static void AddSizes(TSizeData& pTarget, const TSizeData& pSource);
    // Subtracts; a value unset on either side leaves the result unset.
    static void SubSizes(TSizeData& pTarget, const TSizeData& pSource);

private:
    // The program's root list (the owner).
    TRootList* Program() const { return OwnerRootList(); }
    void MarkDriveSpaceUnset();

    std::unique_ptr<TCustomRootDataList> fIncludedRoots;
    mutable qint64 fSummedFreeSpace = -1;
    mutable qint64 fSummedCapacity = -1;
};
