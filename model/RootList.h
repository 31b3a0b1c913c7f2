#pragma once

#include "CustomRootData.h"
#include "DBConnection.h"
#include "RootGateway.h"
#include "SelectionState.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TPathPatterns;
class TVirtualRootData;

enum TPathScannedType { ps_IsRoot, ps_Included, ps_NotScanned };

// What a selection of roots consists of.
enum class TSelectionState {
    ssNone,
    ssOnlyRoots,
    ssOnlyRootsInContainers,
    ssOnlyRootsMixed,
    ssOnlyContainers,
    ssMixed
};

// A list of roots that reads one setting over all of them at once. Whether it
// frees its roots is chosen at construction.
class TCustomRootDataList {
public:
    explicit TCustomRootDataList(bool pOwnsObjects);
    virtual ~TCustomRootDataList();
    TCustomRootDataList(const TCustomRootDataList&) = delete;
    TCustomRootDataList& operator=(const TCustomRootDataList&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    bool IsEmpty() const { return fItems.isEmpty(); }
    TCustomRootData* Items(int pIndex) const { return fItems.at(pIndex); }
    TCustomRootData* operator[](int pIndex) const { return fItems.at(pIndex); }
    QList<TCustomRootData*>::const_iterator begin() const { return fItems.cbegin(); }
    QList<TCustomRootData*>::const_iterator end() const { return fItems.cend(); }
    bool OwnsObjects() const { return fOwnsObjects; }

    // Appends the root (once); an owning list frees it from then on.
    void Add(TCustomRootData* pRoot);
    int IndexOf(const TCustomRootData* pRoot) const;
    // Removes the root at the index (freed by an owning list).
    void Delete(int pIndex);
    // Removes the root (freed by an owning list); false when it is not listed.
    bool Remove(TCustomRootData* pRoot);
    // Removes the root without freeing it.
    TCustomRootData* Extract(TCustomRootData* pRoot);
    void Clear();
    // Stable; pCompare answers <0, 0 or >0.
    void Sort(const std::function<int(const TCustomRootData*, const TCustomRootData*)>& pCompare);

    // The database object that roots made for this list use for their
    // statements, and the GUI's gateway behind it (none in the service).
    TCustomDataBase* DBRootAccess() const { return fDBRootAccess.DataBase; }
    IRootGateway* DBRootGateway() const { return fDBRootAccess.Gateway; }
    void SetDBRootAccess(TRootAccess pAccess) { fDBRootAccess = pAccess; }

    // --- one setting over all roots ---------------------------------------------------------
    // The roots' state when all agree, else ssGrayed; ssGrayed for no roots.
    TKovSelectionState GetFollowLinks() const;
    TKovSelectionState GetTrackHardLinksAndADS() const;
    TKovSelectionState GetCalcMD5CheckSums() const;
    TKovSelectionState GetCalcDirTreeSim() const;
    TKovSelectionState GetChangeJournalActive() const;
    // -2 when the roots differ or there are none.
    qint32 GetArchiveInterval() const;
    // The first root's trigger when all equal it (or no root has one); none
    // when they differ.
    const TCustomScheduleTrigger* GetScheduleTrigger() const;
    // Every root whose schedule differs gets pValue's schedule (none: no
    // schedule), written to its row with the next scan time reset; a merged
    // root passes it to its members.
    void ApplyScheduleTrigger(const TCustomScheduleTrigger* pValue);
    // Every root is a local folder on an NTFS drive (true for none).
    bool GetEnableNTFSChangeJournal() const;
    // The first list a root returns; none when a later one differs.
    TPathPatterns* GetExcludePatterns() const;
    QString GetFullPath() const;
    QString GetServerNames() const;
    QString GetRemoteDatabase() const;
    // "INVALID" when they differ or there are none.
    QString GetUserName() const;
    QString GetPassword() const;
    bool GetAllInScanProgressOrScanNowSet() const;
    bool GetAnyInScanProgress() const;
#ifndef HARROWMERE_SERVICE
    QString GetAuthorizedUsers() const;
    QString GetCostUnit() const;
    // -1 when they differ or there are none.
    double GetCostPerGB() const;
#endif
    TSelectionState GetSelection() const;
    // The container of the roots; none when two differ.
    TCustomRootData* GetParent() const;

    // --- tests over the roots (members of merged roots included where said) -------------------
    bool AnyRootLocatedOnARemoteDatabase() const;
    bool AnyRootScannedInDatabase(const QString& pDatabaseName) const;
    // The ROOT_IDs in list order; none for an empty list.
    std::unique_ptr<QList<int>> GetRootIDs() const;
    int VitualRootCount() const;
    bool PhysicalRootsIncluded() const;
    bool OnlyWindowsScansIncluded() const;
    bool AnyWindowsScansIncluded() const;
    bool AnyExchangeScansIncluded() const;
    bool AnyRedemptionScansIncluded() const;
    bool OnlyExchangeScansIncluded() const;

private:
    QList<TCustomRootData*> fItems;
    bool fOwnsObjects;
    TRootAccess fDBRootAccess;
};

// The order of the root list: local paths in natural order.
class TRootPathComparer {
public:
    static int Compare(const TCustomRootData* pLeft, const TCustomRootData* pRight);
};

// What the view controller sees of the root list.
class IScanRoots {
public:
    virtual ~IScanRoots() = default;
    virtual void RefreshAll() = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
};

using TRootEvent = std::function<void(TCustomRootData* pRoot)>;
using TAfterRootRefreshEvent = std::function<void(bool pChanged, bool pConnected)>;

// All roots of the connected scan database, one object of the right kind per
// ROOTS row, kept current by Refresh. Rows the user may not see are kept
// apart as excluded roots, rebuilt on every read.
class TRootList : public TCustomRootDataList, public IScanRoots {
public:
    // pIncludedDatabases (not copied, may be none) names the databases whose
    // roots are shown; none means no restriction. Reads ROOTS at once.
    TRootList(TDBConnectionPtr pConnection, const QStringList* pIncludedDatabases,
              TRootAccess pDBRootAccess);
    ~TRootList() override;

    // Takes the connection, empties the list and reads ROOTS again.
    void ReConnect(TDBConnectionPtr pConnection);
    // Re-reads ROOTS; true when a root was added or removed or a known root
    // reported a change. Not connected or a failed read: false, nothing changed.
    bool Refresh(bool pSetConfigProps);
    void RefreshAll() override { Refresh(true); }
    void Clear() override { TCustomRootDataList::Clear(); }
    int Count() const override { return TCustomRootDataList::Count(); }
    bool IsConnected() const;

    const QString& DatabasePrefix() const { return fDatabasePrefix; }
    TDBType CurrentDB() const { return fCurrentDB; }
    QString ConnectionString() const;
    TRootEvent BeforeDeleteRoot() const { return fBeforeDeleteRoot; }
    void SetBeforeDeleteRoot(TRootEvent pEvent) { fBeforeDeleteRoot = std::move(pEvent); }
    const TCustomRootDataList& ExcludedRoots() const { return fExcludedRoots; }
    // The message of the last failed read of ROOTS.
    const QString& LastErrorMessage() const { return fLastErrorMsg; }

    // --- lookups (none or -1 when nothing matches) -----------------------------------------
    TCustomRootData* GetRootByID(int pRootID) const;
    bool RootExists(int pRootID) const { return GetRootByID(pRootID) != nullptr; }
    // By display form (any case); listed roots first, then excluded ones.
    TCustomRootData* GetRootByDisplayName(const QString& pRootName) const;
    // The index of the first root whose path equals pPath (within the
    // excluded roots when found only there), -1 when none.
    int PathIsRoot(const QString& pPath, TCustomRootData*& pRoot, bool pParamMayBeALocalPath,
                   bool pRegardExcludedRoots) const;
    bool RootExists(const QString& pPath) const;
    // ps_IsRoot, ps_Included under a root (plain text prefix, any case), or
    // ps_NotScanned; pDefaultRoot is tried first.
    TPathScannedType PathIsScanned(const QString& pPath, TCustomRootData*& pRoot, bool pParamMayBeALocalPath,
                                   bool pRegardExcludedRoots, TCustomRootData* pDefaultRoot) const;
    // The plain paths of the merged roots in list order.
    void GetAllVitrualRootNames(QStringList& pVirtualRootNames) const;
#ifndef HARROWMERE_SERVICE
    // The merged root of that name (any ASCII case); made with a new ROOTS
    // row when there is none. None when no row can be made.
    TVirtualRootData* GetVirtualRoot(const QString& pName, bool pAddToDirectoryTree);
    // Ungroups the members (deleting the merged root's row when asked) and
    // frees the merged root.
    void RemoveVirtualRoot(TVirtualRootData* pRoot, bool pDeleteFromDatabase);
#endif

    static QString ToLocal(const QString& pPath);
    static TScanType GetScanTypeByPath(const QString& pPath) { return ::GetScanTypeByPath(pPath); }

#ifndef HARROWMERE_SERVICE
    // Refresh(false) every pRefreshInterval ms: read on a thread of its own,
    // applied on the main thread, where the event gets each result. Nothing when already active.
    void ActivateIntervalRefresh(int pRefreshInterval, TAfterRootRefreshEvent pAfterRefreshEvent);
    // Stops the thread; a read in progress ends first, and no result of the
    // stopped thread reaches the event afterwards.
    void DeActivateIntervalRefresh();
    void PauseIntervalRefresh();
    void ContinueIntervalRefresh();
    bool IntervalRefreshActive() const
    {
        return fRefreshThread != nullptr;
    }
    // When a root asked to scan now may be scanned by this computer (no
    // observing server, or this one among them), the local scan service is
    // started or continued if it is stopped or paused, the user asked first.
    void StartLocalServiceIfNeeded();

    // Whether the user is named by the users-and-groups text (patterns
    // separated by ";" or ",", a domain part ignored) or is a member of a
    // group it names. Tests replace the test.
    using TUserIncludedTest = std::function<bool(const QString& pUser, const QString& pUsersAndGroups)>;
    static bool IsUserIncluded(const QString& pUser, const QString& pUsersAndGroups);
    static void SetUserIncludedTest(TUserIncludedTest pTest);
#else
    // This computer's name, for the service's own choice of roots.
    const QString& ComputerName() const
    {
        return fComputerName;
    }
#endif

private:
    class TRefreshThread;

    bool IsHidden(const TRootsRecord& pRecord) const;
    // The connection for the calling thread: the list's own on its thread,
    // a pooled one for the same database elsewhere.
    TDBConnectionPtr ThreadConnection() const;
    // A refresh in two steps: the interval refresh reads ROOTS on its own
    // thread and applies the rows on the main thread, so roots are made,
    // changed and freed only where the window uses them.
    bool ReadRootsRecords(std::vector<TRootsRecord>& pRecords);
    bool ApplyRootsRecords(const std::vector<TRootsRecord>& pRecords, bool pSetConfigProps);

    TDBConnectionPtr fConnection;
    TDBType fCurrentDB = UNDEF;
    QString fDatabasePrefix;
    std::mutex fErrorLock;
    std::unique_ptr<std::recursive_mutex> fLock;
    std::mutex fLockCreation;
    const QStringList* fIncludeDatabases;
    QString fLastErrorMsg;
    TRootEvent fBeforeDeleteRoot;
    TCustomRootDataList fExcludedRoots{true};
#ifndef HARROWMERE_SERVICE
    std::unique_ptr<TRefreshThread> fRefreshThread;
#else
    QString fComputerName;
#endif
};

// The roots that have a node in the directory tree (not owned).
TCustomRootDataList& ShownRoots();
