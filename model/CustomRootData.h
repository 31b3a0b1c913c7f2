#pragma once

#include "DBConnection.h"
#include "DBSchema.h"
#include "DBType.h"
#include "ViewTypes.h"
#include "HierarchicalEnumerator.h"
#include "KovTypes.h"
#include "OptionTypes.h"
#include "RootsRecord.h"
#include "ScheduleTrigger.h"
#include "TreeNodeHost.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class IFieldRow;
class IScanDataBase;
class IWorkItem;
class TBaseDataHM;
class TFolderDataHM;
class TWorkerThreadPool;
class TCustomDataBase;
class TCustomRootDataList;
class TPathPatterns;
class TSizeData;
class IRootGateway;
class TSizeFormat;
class TSizeIncrease;
class TTopFilesList;
class INodeTree;
class IKovProgressControl;
class TCustomMetaDataCache;
class QPoint;
struct TRootSSHLogin;

// Transient state bits of a root.
enum TRootState {
    rsInitializing,
    rsScanning,
    rsComparing,
    rsExporting,
    rsRemoving,
    rsTerminated,
    rsPreviousState,
    rsIsDrive,
    rsCompared,
    rsIsContainer,
    rsIsAccessible
};
using TRootStates = TEnumSet<TRootState, 11>;

// The columns of the scans list.
enum TRootViewType {
    rt_Path,
    rt_LocalPath,
    rt_Alloc,
    rt_Files,
    rt_SizeChange,
    rt_SizeChangePercent,
    rt_SizeChangeLastWeek,
    rt_SizeChangeLastMonth,
    rt_Free,
    rt_FreePercent,
    rt_ScanSchedule,
    rt_FirstScan,
    rt_LastScan,
    rt_NextScan,
    rt_LastDuration,
    rt_State,
    rt_ObservingServer,
    rt_Database
};

// The parts of a root's report title.
enum TTitleInfoType {
    itPath,
    itDriveInfo,
    itScanSettings,
    itLimitToUserExtension,
    itVolumeName,
    itAdditionalStatusText,
    itSourceAndScanTime,
    itAvailableSpace,
    itPercentOfVolume
};
using TTitleInfoTypes = TEnumSet<TTitleInfoType, 9>;

// The kind of a path by its URL prefix (any case): "exchange://",
// "ssh://", "sql://", "merged://"; anything else is a Windows path.
TScanType GetScanTypeByPath(const QString& pPath);

// The key number under which the ROOTS row keeps scan passwords; the GUI
// program and the service must use the same one.
constexpr quint16 RootPasswordKey = 0x5253;

// The ROOTS row keeps a scan password's stored (encrypted) form in a column
// of this many characters; a stored form cut to it no longer decrypts.
constexpr int StoredPasswordColumn = 255;
// The most bytes (in UTF-8) of a password whose stored form fits.
int MaxStorablePasswordBytes();
// Raises EKovException, naming the limit, for a password whose stored form
// would not fit whole; nothing is stored then.
void CheckStorablePassword(const QString& pPassword);

// One scan root: the in-memory form of one ROOTS row. The root never scans
// by itself; it shows what its row says and (with later members) writes
// requests into it. Kinds derive from it; objects are made through a kind's
// constructor followed by AfterConstruction, which reads the row.
class TCustomRootData {
public:
    virtual ~TCustomRootData();
    TCustomRootData(const TCustomRootData&) = delete;
    TCustomRootData& operator=(const TCustomRootData&) = delete;

    // --- rows ---------------------------------------------------------------------
    // "SELECT <the ROOTS columns> FROM <pPrefix>ROOTS".
    static QString GetRootsQuery(const QString& pPrefix);
    // st_Linux when the row has an SSH server name; else the kind of its path.
    static TScanType ScanTypeOfRow(const TRootsRecord& pRecord);
    // The error text with which a paused scan marks its row.
    static QString ScanPausedText();
    // A root of the row's kind (ScanTypeOfRow), read from the row and
    // appended to pOwner; none for a kind without a class. Defined with the
    // kinds (RootKinds.cpp).
    static TCustomRootData* CreateNewRoot(TCustomRootDataList* pOwner, const TRootsRecord& pRecord);

    // Reads the row the root was constructed for (nothing without one).
    void AfterConstruction(const TRootsRecord* pRecord);
    // Copies the row into the root; true when something that is shown
    // changed. Without pSetConfigProperties the schedule and the scan
    // settings are not read. None reads nothing and answers false.
    virtual bool Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties);
    // The current row of a record set; none or one at its end reads nothing.
    bool Refresh(const TDBRecordSetPtr& pRecordSet, bool pSetConfigProperties);

    // --- identity and kind ------------------------------------------------------------
    int RootID() const { return fRootID; }
    const QString& FullPath() const { return fFullPath; }
    const QString& DriveRoot() const { return fDriveRoot; }
    virtual QString GetClassName() const { return QStringLiteral("TCustomRootData"); }
    virtual TScanType GetScanType() const { return TScanType::st_Unknown; }
    virtual bool IsXMLImport() const { return false; }
    bool IsWindowsScan() const { return GetScanType() == TScanType::st_Windows; }
    bool IsSSHScan() const { return GetScanType() == TScanType::st_Linux; }
    bool IsExchangeScan() const { return GetScanType() == TScanType::st_Exchange; }
    bool IsSQLScan() const { return GetScanType() == TScanType::st_SQL; }
    bool IsVirtualRoot() const { return GetScanType() == TScanType::st_Virtual; }
    // Both exist and have the same ROOT_ID.
    virtual bool Equals(const TCustomRootData* pRoot) const;
    virtual QString GetUrlPrefix() const { return QString(); }
    virtual QString GetPathDelimiter() const { return QStringLiteral("\\"); }
    virtual QString GetLocalPath() const { return fFullPath; }
    virtual QString PrepareDisplayName(const QString& pFileName) const { return pFileName; }
    virtual bool CanRename(const QString&) const { return false; }
    virtual bool IsLocalFolder() const { return false; }
    virtual bool IsNTFSDrive() const { return false; }

    // --- hooks the kinds replace -----------------------------------------------------------
    TCustomRootDataList* Owner() const { return fOwner; }
    // The path without the URL prefix and a following "//".
    virtual QString GetPlainPath() const { return GetPathWithoutURLPrefix(); }
    QString GetPathWithoutURLPrefix() const;
    // pPath with the URL prefix and "//" in front unless it already has them.
    QString AddUrlPrefix(const QString& pPath) const;
    virtual QString GetPathForEnumeratorFactory() const { return AddUrlPrefix(fFullPath); }
    // The same path (case and a trailing delimiter ignored), or with
    // pParamMayBeALocalPath the same as the local path.
    virtual bool PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const;
    // How names below the root compare.
    virtual Qt::CaseSensitivity GetNameComparer() const { return Qt::CaseInsensitive; }
    // One step of the root's enumerator succeeds; an EOSError is retried
    // pRetryCount times a second apart, other errors pass on. The service
    // reports a failure once per run of failures.
    virtual bool IsAccessible(int pRetryCount);
    // The root's folder still exists.
    virtual bool StillExisting();
    // Reads the drive facts once; 0 or the error number. In the GUI program
    // the facts are read on a worker and applied on the main thread, and the
    // answer is 0 at once.
    virtual quint32 QueryVolumeInformation();
#ifndef HARROWMERE_SERVICE
    // Repaints the scans list after drive facts arrived (the main window sets it).
    static void SetScansListInvalidator(std::function<void()> pInvalidate);
#endif
    // Empty until the drive facts are read.
    QString GetFileSystemName();
    QString GetVolumeName();
    virtual int GetCustomImageIndex() const { return -1; }
#ifndef HARROWMERE_SERVICE
    // The root's icon as an index of the system image list, which the GUI
    // draws by its name: the folder icon, or with GreyOutDeletedFiles the
    // path's own icon once it is known (looked up on the worker pool once,
    // the scans list repainted afterwards; the folder icon until then).
    virtual int GetImageIndex();
    // The path's own icon when the path still exists, else the folder icon.
    void DetermineImageIndex();
#endif
    // The scan password as the row stores it, and back. A stored value that
    // cannot be decrypted raises ESecretDecryptError.
    QString GetStoredPassword() const;
    void SetStoredPassword(const QString& pStoredPassword);
    // The members of a merged root; none for every other kind.
    virtual const TCustomRootDataList* MemberRoots() const { return nullptr; }
    // The merged root that holds this root (not owned); none without one.
    TCustomRootData* Container() const { return fContainer; }
    void SetContainer(TCustomRootData* pContainer) { fContainer = pContainer; }
#ifndef HARROWMERE_SERVICE
    // The kept title, the plain path on first use.
    virtual QString GetTitle();
    // The end of a root-level element of an XML report: "Filesystem",
    // "BytesPerCluster" (a decimal number, else EConvertError) and "Title"
    // are taken (names compared exactly); false for any other tag.
    bool XMLReadEndTag(const QString& pTagName, const QString& pContent);
    // Opens an XML report as read-only roots of the list, their folders
    // added to the tree. Errors are shown (event log when unattended); false
    // when the file holds no report; a report of expanded folders only
    // warns. XMLReportReader.cpp.
    static bool ReadRootFromXMLFile(TCustomRootDataList& pRoots, INodeTree& pTree, const QString& pFileName,
                                    IKovProgressControl* pProgress);
#endif

    // --- scan times and state ---------------------------------------------------------
    TDateTime FirstScanTime() const
    {
        return fFirstScanTime;
    }
    TDateTime LastScanTime() const
    {
        return fLastScanTime;
    }
    TDateTime NextScanTime() const
    {
        return fNextScanTime;
    }
    virtual TDateTime GetLastDuration() const
    {
        return fLastDuration;
    }
    virtual QString GetStatusText() const
    {
        return fStatusText;
    }
    const QString& ErrorText() const
    {
        return fErrorText;
    }
    qint32 ErrorCode() const
    {
        return fErrorCode;
    }
    bool ScanPaused() const
    {
        return fScanPaused;
    }
    bool ScanNow() const
    {
        return fScanNow;
    }
    quint32 Notifications() const
    {
        return fNotifications;
    }
    qint32 TotalFiles() const
    {
        return fTotalFiles;
    }
    qint64 NextUsn() const
    {
        return fNextUsn;
    }
    // The first scan time lies after 1970 and the last one does not.
    virtual bool InScanProgress() const;
    // A last duration and a FOLDERS table exist.
    virtual bool HasBeenScanned();
    TRootStates StateBits() const
    {
        return fState;
    }
    void SetStateBits(const TRootStates& pValue)
    {
        fState = pValue;
    }
    virtual int GetNotScannedOverlayIndex() const
    {
        return 98;
    }

    // --- drive --------------------------------------------------------------------------
    virtual qint64 GetCapacityBytes() const
    {
        return fCapacity;
    }
    virtual qint64 GetFreeSpaceBytes() const
    {
        return fFreeSpace;
    }
    // The bytes in use on the volume as df counts them; -1 until the
    // volume was read (capacity minus free space is not it: the free space
    // leaves out the blocks kept for the superuser).
    virtual qint64 GetUsedSpaceBytes() const
    {
        return fUsedSpace;
    }
    virtual quint32 GetClusterSize() const
    {
        return fClusterSize;
    }

    // --- settings --------------------------------------------------------------------------
    virtual QString GetServerNames() const
    {
        return fServerNames;
    }
    // fServerNames split at ";" (quoted names whole), built on first use.
    const QStringList& ServerNameList();
    virtual QString GetRemoteDatabase() const
    {
        return fRemoteDatabase;
    }
    const QString& DataTablePrefix() const
    {
        return fDataTablePrefix;
    }
    // The prefix with its trailing "_"; empty without a prefix.
    QString GetDataTablePrefix() const;
    quint8 ScanPriority() const
    {
        return fScanPriority;
    }
    virtual qint32 GetArchiveInterval() const
    {
        return fArchiveInterval;
    }
    const THierarchicalEnumeratorFlags& EnumeratorFlags() const
    {
        return fEnumeratorOptions;
    }
    THierarchicalEnumeratorOptions GetEnumeratorOptions() const;
    virtual bool GetFollowLinks() const
    {
        return fEnumeratorOptions.Contains(heoFollowLinks);
    }
    virtual bool GetTrackHardLinksAndADS() const
    {
        return fEnumeratorOptions.Contains(heoTrackHardLinksAndADS);
    }
    virtual bool GetChangeJournalActive() const
    {
        return fChangeJournalActive;
    }
    virtual bool GetCleanCollect() const
    {
        return fCleanCollect;
    }
    virtual bool GetCalcMD5CheckSums() const
    {
        return fCalcMD5CheckSums;
    }
    virtual bool GetCalcDirTreeSim() const
    {
        return fCalcDirTreeSim;
    }
    // Only the Windows kind computes checksums and similarity: the base stores false.
    virtual void SetCalcMD5CheckSums(bool)
    {
        fCalcMD5CheckSums = false;
    }
    virtual void SetCalcDirTreeSim(bool)
    {
        fCalcDirTreeSim = false;
    }
    bool FullPathSet() const
    {
        return fFullPathSet;
    }
    qint32 ParentID() const
    {
        return fParentID;
    }
    virtual TPathPatterns* GetExcludePatterns();
    // The exclude patterns as the row stores them: joined with ":", an entry
    // holding ":" or a double quote enclosed in double quotes.
    QString ExcludePatternsText();
    // Patterns joined as the row stores them (EXCLUDE_PATTERN).
    static QString JoinExcludePatterns(const QStringList& pPatterns);
#ifndef HARROWMERE_SERVICE
    const QString& AuthorizedUsers() const
    {
        return fAuthorizedUsers;
    }
    virtual QString GetCostUnit() const
    {
        return fCostUnit;
    }
    virtual double GetCostPerGB() const
    {
        return fCostPerGB;
    }
#else
    bool OnlyInitScans() const
    {
        return fOnlyInitScans;
    }
    // While the service prepares the root's data after a scan, a changed
    // LAST_DURATION is not taken from the row.
    void SetPreparingScanData(bool pValue)
    {
        fPreparingScanData = pValue;
    }
#endif

    // --- credentials (held by the kinds) ----------------------------------------------------
    virtual QString GetUserName() const
    {
        return QString();
    }
    virtual QString GetPassword() const
    {
        return QString();
    }
    virtual void SetUserName(const QString&) {}
    virtual void SetPassword(const QString&) {}
    virtual qint64 GetLogOnToken() const
    {
        return -1;
    }
    virtual bool LogOnUser()
    {
        return true;
    }
    virtual void LogOffUser() {}
    virtual bool Disconnect()
    {
        return true;
    }

    // --- schedule ------------------------------------------------------------------------
    virtual const TCustomScheduleTrigger* GetScheduleTrigger() const
    {
        return fScheduleTrigger.get();
    }
    // Replaces the trigger (none for st_None or settings that cannot fire);
    // the next scan time becomes 0 with pResetNextScanTime, else pScanTime.
    // pUpdateDatabase writes the schedule into the row.
    void SetScheduleTrigger(TScheduleType pScheduleType, TDateTime pScanTime, quint32 pInterval,
                            const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth,
                            bool pResetNextScanTime, bool pUpdateDatabase);
    bool ScheduledScanActive() const
    {
        return fScheduleTrigger != nullptr;
    }
    // fNextScanTime when set; else the trigger's next run after now; else 0.
    TDateTime GetNextScanTime() const;
    // "UPDATE ROOTS SET [SCANHOUR=..,] NEXTSCAN_TIME=.., SCANINTERVALL=..,
    // SCHEDULE_WEEK_DAYS=.., SCHEDULE_MONTH_DAYS=.. WHERE ROOT_ID=..".
    QString BuildScheduleUpdateQuery(bool pWithScanHour) const;

    // --- sizes -------------------------------------------------------------------------------
    // Created on first use with all values 0; during a scan its file count is
    // the number of files scanned so far.
    TSizeData& SizeData();

    // --- database ----------------------------------------------------------------------------
    // The database object of the root's data: the owner list's gateway.
    TCustomDataBase* GetDataBase();
    // The GUI's gateway of the root's data (the list's or the root's own for
    // another database); none in the service.
    IRootGateway* DataGateway();
    // The ROOTS table name.
    QString RootsTable(bool pIncludeSchemaName) const;
    QString FoldersTable(bool pIncludeSchemaName) const;
    // A true answer is kept; a false one is asked again next time.
    bool FoldersTableExists();
    // The database kind the row's values are read for: the options' kind, or
    // the kind of the root's database when the options name none.
    TDBType RowDBType();

#ifndef HARROWMERE_SERVICE
    // --- scan requests and state (GUI) ---------------------------------------------------
    // Asks the service for a scan of the whole root (SCANNOW) unless one
    // runs; a partial scan (an element given) raises ENotImplemented.
    virtual void Scan(TBaseDataHM* pElement);
    void Scan()
    {
        Scan(nullptr);
    }
    void SetScanNowRequest(bool pValue);
    // False when no scan runs; else the abort bit (1) goes into NOTIFICATION.
    virtual bool AbortScan();
    // Skips the next scheduled scan.
    void CancleNextScan();
    void DeactivateScheduledScan()
    {
        fScheduleTrigger.reset();
    }
    // The next scan at that time, written into the row; the schedule stays.
    void UpdateNextScanTime(TDateTime pValue);
    // Days between scans of the schedule; 0 without one.
    int GetScanInterval() const;
    // A daily schedule of that many days; 0 removes the schedule.
    void SetScanInterval(int pValue);
    // "UPDATE <ROOTS> SET <column>=<value> WHERE ROOT_ID=<id>"; for values
    // that are no outside text (numbers, flags), which are bound instead.
    QString BuildRootUpdateQuery(const QString& pColumn, const QString& pValue, bool pQuoted) const;
    // The state bits with rsInitializing (never scanned completely) and
    // rsScanning added.
    virtual TRootStates GetState();
    void SetState(const TRootStates& pValue)
    {
        fState = pValue;
    }
    // "update scan running", "initial scan running", "not scanned yet",
    // "error in last scan" or "scanned".
    virtual QString GetScanState();
    double GetPercentOfScan();
    bool IsScannedMoreThanOnce();
    bool FirstScanWasAborted();
    bool FirstScanBefore(TDateTime pTimeStampe) const;
    bool FirstScanBeforeOneWeek() const;
    bool FirstScanBeforeOneMonth() const;
    // Asks the user for the observing server and writes it.
    void UpdateServerName();
    // The text input the GUI offers (caption, prompt, value); none unattended.
    using TTextQuery = std::function<bool(const QString& pCaption, const QString& pPrompt, QString& pValue)>;
    static void SetTextQuery(TTextQuery pQuery);
    // Writes SERVER_NAME (bound); the root takes it on its next refresh.
    void UpdateServerName(const QString& pServerName);
    // Starts the scan service on this computer when it is the first
    // observing server (or none is named); another computer's service cannot
    // be started from here and is only logged.
    void StartObservingServiceIfNotRunning();

    // --- settings written to the row (GUI) ------------------------------------------------
    void SetFollowLinks(bool pValue);
    void SetTrackHardLinksAndADS(bool pValue);
    void SetChangeJournalActive(bool pValue);
    void SetCleanCollect(bool pValue);
    virtual void SetArchiveInterval(qint32 pValue);
    void SetCostUnit(const QString& pValue);
    void SetCostPerGB(double pValue);
    void UpdateAuthorizedUsers(const QString& pAuthorizedUsers);
    // Writes DATA_BASE on server databases; a name the dialect cannot take
    // raises EInvalidArgumentValue and writes nothing.
    void UpdateDatabase(const QString& pDatabase);
    void SetParentID(qint32 pValue);
    virtual void ApplyExcludePatterns(const QStringList& pPatterns);
    void UpdateLastScanTime(TDateTime pValue);
    void UpdateLastError(const QString& pErrorMessage);
    void ClearLastError()
    {
        UpdateLastError(QString());
    }
    bool UpdatePathAndSSHLogin(const QString& pNewRootPath, const TRootSSHLogin* pSSHLogin);
    bool UpdatePath(const QString& pNewRootPath)
    {
        return UpdatePathAndSSHLogin(pNewRootPath, nullptr);
    }
    virtual void UpdateScanCredentials(const QString& pUserName, const QString& pPassword);
    virtual void UpdateScanCredentialsUser(const QString& pUserName);
    virtual void UpdateScanCredentialsPassword(const QString& pPassword);

    // --- tables, database and upkeep (GUI) -------------------------------------------------
    // The database name (quoted when asked) and "." for a root in another
    // database; on MySQL the connected database's qualifier; else empty.
    QString GetDatabasePrefix(bool pAddDoubleQuotes);
    QString FullDataTablePreFix();
    QString FilesTable(bool pIncludeSchemaName);
    QString FolderVersionTable(bool pIncludeSchemaName);
    QString FileVersionTable(bool pIncludeSchemaName);
    QString DirTreeSimTable(bool pIncludeSchemaName);
    QString ForeignKeyName(TDBTableType pTableType) const;
    QString InsertFoldersProcedureName() const;
    QString GetDataTableOwner();
    QString GetDataTableOwnerPrefix();
    // The root folder's row: the select list with the stored sizes when
    // pUseCachedData, without them otherwise.
    QString GetRootFolderQuery(bool pUseCachedData);
    // The list's connection string, with the root's database when it has one.
    QString GetDataConnectionString();
    // The list's gateway for the root rows.
    TCustomDataBase* GetListDataBase() const
    {
        return fListDataBase;
    }
    virtual bool UpdateDatabaseStructure();
    // Both make their indices through the given gateway (one of a worker's
    // own), else through the root's.
    void EnsureGUIIndices(IRootGateway* pGateway = nullptr);
    // The index the reads of a branch's file rows go through (folder
    // contents, file types, owners, distributions, charts); made once.
    void EnsureIndexForFileTypeStatistics(IRootGateway* pGateway = nullptr);
    virtual void CheckDataConsistency();
    virtual bool CheckDataConsistencyExecuting();
    bool TestDatabaseAccess();
    virtual void PrepareBeforeDelete();
    virtual bool RemoveFromDatabase();

    // --- drive (GUI) -------------------------------------------------------------------------
    QString GetDrive() const;
    // The byte counts in the options' size unit.
    double GetCapacity() const;
    double GetFreeSpace() const;
    // Free space in percent of the capacity; 0 when either is unknown.
    double GetFreePercent() const;
    QString GetClusterString() const;
    QString GetDriveInformation(const TSizeFormat& pSizeFormat, const QString& pSeparator);
    // A report shows the drive's facts at once: a volume not read yet is
    // read now, on the calling thread (roots without a local volume ask
    // their own kind).
    void ReadVolumeDataForReport();
    // The drive facts of the volume (run on a worker in the GUI); the error
    // number, 0 when all were read.
    quint32 ReadVolumeData();
    // Available (fAvailability 1), determined once as the options ask.
    bool RootExists();
    quint8 VolumeQueryState() const
    {
        return fVolumeQueryState.load();
    }

    // --- sizes, growth and history (GUI) --------------------------------------------------------
    // The root folder from the root's data with its totals (read from the
    // files when the row has none); takes its numbers and sizes. None when
    // it cannot be read, or, unless asked to make one, when there is no row.
    // pReadTotals reads the totals that a filter or an earlier day shows
    // into the folder in place of the root's own reads (elsewhere, with a
    // connection of its own); database errors reach this function.
    using TTotalsRead =
        std::function<void(TFolderDataHM& pFolder, TDateTime pTime, const TSearchOptionCollectionHM* pFilter)>;
    std::unique_ptr<TFolderDataHM> QueryRootFolder(bool pShowDBErrors, bool pCreateNewFolder,
                                                   const TTotalsRead& pReadTotals = {});
    // The same with the stored (unfiltered) totals, which the root keeps as
    // its unfiltered sizes; a copy of the kept folder when asked and there.
    std::unique_ptr<TFolderDataHM> QueryRootFolderWithOriginalSizes(bool pUseCachedFolder,
                                                                    IRootGateway* pDBAccess);
    qint32 RootFolderID() const
    {
        return fRootFolderID;
    }
    // The biggest files, room for twice the options' count; made on first use.
    TTopFilesList& GetTopFiles();
    // Fills the list from the root's data (as of the chosen earlier time).
    virtual void QueryTopFiles();
    void ClearTopFiles();
    bool TopFilesEmpty() const;
    void SetSizeData(const TSizeData* pValue);
    // Subtracts the sizes here and in the container.
    void SubSize(const TSizeData& pValue);
    // The unfiltered sizes; every value -1 until read.
    TSizeData& GetOriginalSizeData();
    void ResetOriginalSizes();
    // Reads the unfiltered sizes through the gateway; false when it fails.
    bool QueryOriginalSizes(IRootGateway* pDBAccess, bool pCheckTableExists);
    // Unfiltered sizes read elsewhere (on a worker) take their place.
    void TakeOriginalSizes(const TSizeData& pSizes);
    // Whether the shown tree holds fewer files than the root (a file filter
    // narrows it); false without a shown root folder. Unfiltered sizes not
    // read yet are read first.
    bool IsFiltered();
    // Follows a scan that has not completed: the owner list is read again
    // with its settings, and the shown root folder takes its totals from the
    // data as it stands (through pDBAccess, the root's gateway by default).
    // Runs on any thread: the reads go on the calling thread, what they give
    // reaches the list, the root and its folder on the main thread, and only
    // while pAlive (the root's AliveToken, taken where the root lives) says
    // the root is still there.
    static void RefreshRootFolder(TCustomRootData* pRoot, const std::weak_ptr<bool>& pAlive,
                                  IRootGateway* pDBAccess);
    // vt_SizeChange, vt_SizeChangePercent, vt_FilesChange: since the last
    // scan; vt_SizeChangeLastWeek, vt_SizeChangeLastMonth; others raise.
    TSizeIncrease& GetSizeIncrease(TViewType pViewType);
    // Computes a growth value with its own connection; a connection that
    // cannot be opened is logged and marks the value failed.
    virtual void CalculateSizeGrowth(TDateTime pStartDate, TViewType pIncreaseType, bool pCalcualteAsynchronous);
    // The work that computes a growth value on the given connection (made by
    // the charts); without one the value stays as it is.
    using TSizeGrowthWork = std::function<void(TCustomRootData* pRoot, TViewType pIncreaseType,
                                               TDBConnectionPtr pConnection, TDateTime pStartDate,
                                               TSizeIncrease& pIncrease)>;
    static void SetSizeGrowthWork(TSizeGrowthWork pWork);
    // Sets the history window (0: follow the scans).
    void SetHistoryInterval(TDateTime pBegin, TDateTime pEnd)
    {
        fHistoryBeginTime = pBegin;
        fHistoryEndTime = pEnd;
    }
    // The window as set (0: follows the scans).
    TDateTime HistoryBeginTime() const { return fHistoryBeginTime; }
    TDateTime HistoryEndTime() const { return fHistoryEndTime; }
    virtual TDateTime GetHistoryBegin();
    virtual TDateTime GetHistoryEnd();
    bool HistoryIntervalEmpty();
    // The earlier point in time the root's views show ("Show Previous Scan
    // Sizes"); 0 for the current state. Every size query of the root reads it.
    TDateTime PreviousSizesTime() const { return fPreviousSizesTime; }
    void SetPreviousSizesTime(TDateTime pValue) { fPreviousSizesTime = pValue; }
    TDateTime GetLastScanTimeForSizeChange() const;
    TDateTime GetCurrentTimeStamp(TDateTime pTimeStamp) const;
    virtual quint16 GetDuplicatesCriteria() const;
    bool GetShowFiles() const;
    // The flat Details list shows the files of a branch: it switches them on.
    void SetShowFiles(bool pValue) { fShowFiles = pValue; }
    double GetCostOfSize(qint64 pBytes) const;

    // --- scans-list texts (GUI) ------------------------------------------------------------------
    static TViewType RootViewTypeToViewType(TRootViewType pViewType);
    static TRootViewType ViewTypeToRootViewType(TViewType pViewType);
    QString GetFormattedString(TRootViewType pViewType, const TSizeFormat& pSizeFormat, bool pUseOriginalSizes);
    int Compare(TCustomRootData* pData, TRootViewType pCompareType, bool pUseOriginalSizes);
    // The column's number for charts and exports, scaled by the format, and
    // the unit used.
    TSizeUnit GetFormattedSizeValueAndUnit(TRootViewType pViewType, const TSizeFormat& pSizeFormat, double& pValue);
    double GetFormattedSizeValue(TRootViewType pViewType, const TSizeFormat& pSizeFormat);
    // The growth colour of the size-change columns, else the window text's.
    quint32 GetIncreaseColor(TRootViewType pViewType);
    virtual QString GetScheduleText();
    virtual QString GetFirstScanText();
    virtual QString GetLastScanText();
    virtual QString GetNextScanText();
    QString GetLastDurationText() const;
    QString GetTitleString(const TTitleInfoTypes& pIncludeTitleInfo);
    virtual QString GetRemoveMessage();
    virtual int GetStateImageIndex() const;

    // Expires when the root goes: work that ends later looks here first.
    std::weak_ptr<bool> AliveToken() const
    {
        return fAlive;
    }

    // --- the root's node in the directory tree (GUI) -------------------------------------
    // The tree the root's nodes are shown in (the host's); none without.
    INodeTree* GetTree() const;
    PVirtualNode TreeNode() const
    {
        return fTreeNode;
    }
    // Binds the node; with a node the root takes the sizes of the node's
    // folder, and the folder's since-last-scan growth when the root has none.
    void SetTreeNode(PVirtualNode pNode);
    // The folder of the root's node; none without a node.
    virtual TFolderDataHM* GetRootFolder() const;
    // The node object of a node of the root's tree.
    TBaseDataHM* TreeData(PVirtualNode pNode) const;
    // Shows the root folder: linked to the kept node when the root has one
    // (RemoveFromTree keeping it), else added under the container's node (or
    // at the top level) and selected when asked. The root keeps the folder
    // until it leaves the tree. None without a tree or a folder.
    PVirtualNode ShowRootFolder(std::unique_ptr<TFolderDataHM> pFolder, bool pSelect);
    // Takes the container; the node moves under the container's node, or to
    // the top level for none.
    void SetParentRoot(TCustomRootData* pRoot);
    // Repaints the root's node and the nodes of its containers upwards.
    void InvalidateTreeNode();
    // Takes the root out of the shown roots and the tree: with
    // pKeepRootNode the node stays without children and the folder is
    // reset, else the node and the folder go.
    virtual void RemoveFromTree(bool pKeepRootNode);
    // Adds the root to the shown roots unless an equal root is there (an
    // XML report root is always added).
    void AddToShownRoots();
    // The loaded folder with that path, expanding the folders on the way
    // down from pStartFolder (none: the root folder); none when no folder of
    // the root has the path.
    TFolderDataHM* FindFolder(const QString& pPathToSearch, TFolderDataHM* pStartFolder);

    // --- shell commands on elements of the root (GUI) ---------------------------------------
    // The shell's context menu for the elements at the screen position;
    // false when the host shows none.
    bool ShowContextMenu(const QList<TBaseDataHM*>& pFolders, const QPoint& pPosition);
    // Runs the verb on the elements (a files node stands for its files).
    bool InvokeContextMenuCommand(const QList<TBaseDataHM*>& pFolders, const QString& pCommand);
    // The "properties" verb on the root's path.
    void ShowPropDialog();
    // A new, empty metadata cache for the root's elements; the caller owns
    // it. The base reads the local file system; each remote or merged kind
    // answers its own.
    virtual std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache() const;
#endif

#ifdef HARROWMERE_SERVICE
    // --- scan (service) -------------------------------------------------------------------
    // The machine-wide settings key the service reports its state in.
    static const QString SettingsKey;
    // Called when the root's scan pool has run its last work item.
    using TScanFinishedEvent = std::function<void(TWorkerThreadPool*)>;
    // Makes the first scan job of a scan: the walk of the root folder with the
    // root's writer (either may be absent). The service installs it.
    using TScanJobFactory = std::function<std::shared_ptr<IWorkItem>(
        TCustomRootData* pRoot, TFolderDataHM* pRootFolder, IScanDataBase* pDataBase, bool pInitialScan)>;
    static void SetScanJobFactory(TScanJobFactory pFactory);

    // Reports a scan error: to the event log (unless silent), into the ROOTS
    // row through the writer, and for the GUI into the machine-wide values
    // "LastServiceError" (16), "LastScanErrorMessage" and "LastAccessDeniedPath"
    // (unless silent). No message: the text of the thread's last system
    // error, whose code then is the error code.
    virtual void ReportError(const QString& pMessage, int pErrorCode, bool pSilent);
    // The event-log text in front of a scan error, "%s" standing for the path.
    virtual QString ScanErrorPrefix() const;
    // Starts a scan of the whole root on its pool; a partial scan (an element
    // given) raises ENotImplemented.
    virtual void Scan(TBaseDataHM* pElement, TScanFinishedEvent pFinished);
    void Scan()
    {
        Scan(nullptr, TScanFinishedEvent());
    }
    // No completed scan yet, or SQL Server with no history or only initial scans.
    bool IsInitialScanDue();
    // Clears a registry error report of this path, sets up the pool (one per
    // root, last in first out, at most pMaxThreads running, idle workers end
    // after 1000 ms) and queues the job.
    void StartScanPool(const std::shared_ptr<IWorkItem>& pJob, int pMaxThreads, int pMaxCPUUsage,
                       TScanFinishedEvent pFinished, bool pInitialScan);
    // The options' MaxSubThreads; 8 without options.
    virtual int GetMaxThreads() const;
    void PauseScan(bool pPaused);
    void TerminateScanItems();
    bool Aborted() const
    {
        return fAborted.load();
    }
    // True terminates the running scan items first.
    void SetAborted(bool pValue);
    QString AbortMessage() const;
    // Records the abort (and, asked to, reports it in the registry with
    // "LastServiceError" 32) and terminates the scan items.
    bool AbortScan(const QString& pMessage, bool pLogToRegistry);
    // Progress into ROOTS, at most once per status interval; database errors
    // are ignored.
    void UpdateScanStatus(const QString& pCurrentPath, bool pInitialScan);
    // The ROOTS update written when a scan ends (remembers the file count).
    QString GetUpdateAfterScanQuery(int pNewFileCount);
    // The roots that want the service's attention on this server.
    static QString GetScanStateChangedQuery(const QString& pServerName, const QString& pRootsPrefix,
                                            bool pNotificationsOnly, TDBType pDialect);
    // "SELECT SCANINTERVALL, SCANHOUR, SCHEDULE_WEEK_DAYS, SCHEDULE_MONTH_DAYS,
    // NEXTSCAN_TIME FROM <ROOTS> WHERE ROOT_ID = <id>".
    QString GetScheduleQuery(const QString& pRootsPrefix) const;
    // Takes the schedule from a row of GetScheduleQuery; true when it replaced
    // the trigger.
    bool RefreshScheduleTrigger(const IFieldRow& pRow);
    // 0 without an active schedule, else its next run after now.
    TDateTime CalculateNextScanTime() const;
    // Days of a daily schedule, weeks of a weekly one, else 0.
    quint32 ScheduleInterval() const;
    // Run by every new worker of the scan pool: takes on the root's logon
    // token when it has one.
    void ImpersonateLogOnToken();
    // Capacity, free space, file system, volume name and cluster size of the
    // root's volume; answers the last system error.
    quint32 ReadVolumeData();
    // Asked once: this computer may scan the root and its path is a folder.
    bool Reachable();
    // Frees the root folder and the writer of a scan.
    void FreeScanObjects();
    // The owner of a path below the root; empty for plain roots.
    virtual QString GetOwnerByPath(const QString& pPath);
    // While set, reading the row keeps LAST_DURATION.
    void BeginPreperationAfterScan()
    {
        fPreparingScanData = true;
    }
    void EndPreperationAfterScan()
    {
        fPreparingScanData = false;
    }
    bool PreparingScanData() const
    {
        return fPreparingScanData;
    }

    TWorkerThreadPool* ScanPool() const
    {
        return fScanPool.get();
    }
    // Guards folder completion.
    std::recursive_mutex& ScanLock()
    {
        return fScanLock;
    }
    TFolderDataHM* RootFolder() const
    {
        return fRootFolder.get();
    }
    void SetRootFolder(std::unique_ptr<TFolderDataHM> pFolder);
    IScanDataBase* ScanDataBase() const
    {
        return fScanDataBase.get();
    }
    void SetScanDataBase(std::unique_ptr<IScanDataBase> pDataBase);
    bool ScanMultiThreaded() const
    {
        return fScanMultiThreaded.load();
    }
    bool ErrorWritten() const
    {
        return fErrorWritten.load();
    }
    void SetErrorWritten(bool pValue)
    {
        fErrorWritten = pValue;
    }
    bool UpdateNextScanTimeAtEnd() const
    {
        return fUpdateNextScanTime;
    }
    void SetUpdateNextScanTimeAtEnd(bool pValue)
    {
        fUpdateNextScanTime = pValue;
    }
    bool LastErrorReported() const
    {
        return fLastErrorReported.load();
    }
    // The error text and code the writer stored for the root.
    void SetLastError(const QString& pText, qint32 pCode);
    void SetLastScanTime(TDateTime pValue)
    {
        fLastScanTime = pValue;
    }
    void SetLastDuration(TDateTime pValue)
    {
        fLastDuration = pValue;
    }
    int NewFileCount() const
    {
        return fNewFileCount;
    }
#endif

protected:
    // pListDataBase is the owner list's database object (not owned); the
    // root takes the list's gateway with it.
    TCustomRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);

    virtual void SetFullPath(const QString& pValue);
    void SetRemoteDatabase(const QString& pValue);
    void UpdateScheduleScan();
    void UpdateNextScanTime();
#ifndef HARROWMERE_SERVICE
    // The gateway's root statements; none without a GUI gateway.
    IRootGateway* RootGateway() const;
    // One column of the row, the value bound; run now through the list's
    // gateway (errors reported there).
    bool WriteRootColumns(const QString& pAssignments, const QVariantList& pValues);
    // A text as the row's columns take it: at most 255 characters.
    static QString RowText(const QString& pText);
    // Sets the flag column; switching on also sets the notification bit and
    // REFRESH_ROOTS so that the service acts on it.
    void WriteServiceFlag(const QString& pColumn, bool pValue, quint32 pNotification);
    // New unfiltered sizes: the growth values take them as reference and a
    // merged root holding this one sums again.
    void OriginalSizesRead();
    // The owner list when it is the program's root list.
    class TRootList* OwnerRootList() const;
#endif
#ifdef HARROWMERE_SERVICE
    // The least time between two progress writes (milliseconds).
    void SetStatusInterval(quint64 pMilliseconds)
    {
        fStatusInterval = pMilliseconds;
    }
    // Takes on the logon token; false on failure with the system error set.
    virtual bool ImpersonateToken(qint64 pToken);
    // This computer is named by the root's server list (an empty list names any).
    bool ServerMayScan();
    // Writes the three report values when the machine-wide key is writable;
    // registry errors go to the event log.
    void WriteRegistryReport(int pServiceError, const QString& pMessage, const QString& pPath);
#endif

    TCustomRootDataList* fOwner = nullptr;
    TCustomRootData* fContainer = nullptr;
    qint32 fRootID = -1;
    QString fFullPath;
    QString fDriveRoot;
    QString fServerNames;
    std::unique_ptr<QStringList> fServerNameList;
    QString fRemoteDatabase;
    QString fDataTablePrefix;
    TDateTime fFirstScanTime = 0;
    TDateTime fLastScanTime = 0;
    TDateTime fNextScanTime = 0;
    TDateTime fLastDuration = 0;
    QString fStatusText;
    QString fErrorText;
    qint32 fErrorCode = 0;
    bool fScanPaused = false;
    bool fScanNow = false;
    quint32 fNotifications = 0;
    qint32 fTotalFiles = 0;
    qint64 fNextUsn = 0;
    qint64 fCapacity = -1;
    qint64 fFreeSpace = -1;
    qint64 fUsedSpace = -1;
    quint32 fClusterSize = 1;
    QString fFileSystemName = QStringLiteral("@");
    QString fVolumeName = QStringLiteral("@");
    // 0 not asked, 2 running, 1 done, 3 failed.
    std::atomic<quint8> fVolumeQueryState{0};
    // Thread priority from idle (0) to time-critical (6); 3 is normal.
    quint8 fScanPriority = 3;
    qint32 fArchiveInterval = 0;
    THierarchicalEnumeratorFlags fEnumeratorOptions;
    bool fChangeJournalActive = false;
    bool fCleanCollect = false;
    bool fCalcMD5CheckSums = false;
    bool fCalcDirTreeSim = false;
    bool fFullPathSet = true;
    qint32 fParentID = -1;
#ifndef HARROWMERE_SERVICE
    QString fAuthorizedUsers;
    double fCostPerGB = 1.0;
    QString fCostUnit;
    QString fTitle;
    qint32 fImageIndex = -2;
    bool fImageIndexQueued = false;
    quint8 fAvailability = 0;
    bool fShowFiles = true;
    TDateTime fPreviousSizesTime = 0;
    TDateTime fHistoryBeginTime = 0;
    TDateTime fHistoryEndTime = 0;
    std::unique_ptr<TSizeData> fUnfilteredSizeData;
    std::unique_ptr<TFolderDataHM> fCachedRootFolder;
    std::unique_ptr<TTopFilesList> fTopFiles;
    // Lives as long as the root: work that finishes later applies nothing
    // to a root that is gone.
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
    // The root's node in the directory tree and the folder it shows.
    PVirtualNode fTreeNode = nullptr;
    std::unique_ptr<TFolderDataHM> fShownRootFolder;
    // Since the last scan, last week, last month.
    std::unique_ptr<TSizeIncrease> fSizeIncreases[3];
#else
    bool fOnlyInitScans = false;
    bool fPreparingScanData = false;
#endif
    std::unique_ptr<TPathPatterns> fExcludePatterns;
    std::unique_ptr<TCustomScheduleTrigger> fScheduleTrigger;
    std::unique_ptr<TSizeData> fSizeData;
    qint32 fRootFolderID = -1;
    qint32 fRootNSLeft = -1;
    qint32 fRootNSRight = -1;
    TCustomDataBase* fListDataBase = nullptr;
    // The GUI's gateway that came with the list's database object; none in
    // the service.
    IRootGateway* fListGateway = nullptr;
    TCustomDataBase* fDataBase = nullptr;
    // The gateway of the root's data: the list's, or the root's own for data
    // in another database of the server.
    IRootGateway* fDataGateway = nullptr;
    std::unique_ptr<IRootGateway> fOwnGateway;
    QString fDatabasePrefixCache;
    QString fDataTableOwnerCache;
    TRootStates fState;
    std::optional<bool> fDatabaseAccess;
    std::optional<bool> fFoldersTableExists;
#ifdef HARROWMERE_SERVICE
    std::recursive_mutex fScanLock;
    std::unique_ptr<TFolderDataHM> fRootFolder;
    std::unique_ptr<IScanDataBase> fScanDataBase;
    std::atomic<bool> fScanMultiThreaded{false};
    std::atomic<bool> fAborted{false};
    mutable std::mutex fAbortLock;
    QString fAbortMessage;
    std::atomic<bool> fErrorWritten{false};
    bool fUpdateNextScanTime = false;
    quint64 fStatusInterval = 1000;
    std::atomic<quint64> fLastStatusTick{0};
    std::atomic<bool> fStatusWritten{false};
    // 0 not asked, 1 reachable, 2 not.
    quint8 fReachable = 0;
    std::atomic<bool> fLastErrorReported{false};
    int fNewFileCount = 0;
    // Declared last: its workers go before anything they use.
    std::unique_ptr<TWorkerThreadPool> fScanPool;
#endif
};
