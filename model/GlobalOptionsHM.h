#pragma once

#include "CheckedPathList.h"
#include "CommonGlobalOptions.h"
#include "DBType.h"
#include "HierarchicalEnumerator.h"
#include "OptionObjects.h"
#include "OptionTypes.h"
#include "RegUtils.h"
#include "StandardFileTypes.h"
#ifndef HARROWMERE_SERVICE
#include "DiskSpaceGlobalOptions.h"
#endif

#include <functional>
#include <memory>

class TFernwicket;
class TSearchQueryCollectionHM;
// What the options know of the connected database.
struct TDatabaseConfiguration {
    TDBType DBType = UNDEF;
    bool CaseSensitive = true;
    bool SupportsUnicode = true;
};

#ifdef HARROWMERE_SERVICE
using TGlobalOptionsHMBase = TKOVCommonGlobalOptions;
#else
using TGlobalOptionsHMBase = TKOVDiskSpaceGlobalOptions;
#endif

// The product's options object, one per process. The GUI program's build
// holds every user setting of views, charts, lists, exports, moves,
// duplicates, similar folders and database connections; the scan service's
// build (HARROWMERE_SERVICE) publishes nothing of its own and takes what the
// scan engine needs from the machine-wide settings key. Both share the
// machine-wide values under "Software\Kov Software\Harrowmere".
//
// The machine scope counts as writable (the user is an administrator) when
// its store file can be replaced; values marked so are read from it only
// then, and the setters that write it act only then.
class TGlobalOptionsHM : public TGlobalOptionsHMBase {
    Q_OBJECT
#ifndef HARROWMERE_SERVICE
    // ---- Boolean options ----
    Q_PROPERTY(bool AutoStartService MEMBER fAutoStartService)
    Q_PROPERTY(bool ShowScansList MEMBER fShowDrivesPanel)
    Q_PROPERTY(bool Chart3D MEMBER fChart3D)
    Q_PROPERTY(bool Show3D MEMBER fChart3D)
    Q_PROPERTY(bool ChartShowLegend MEMBER fChartShowLegend)
    Q_PROPERTY(bool ShowLegend MEMBER fChartShowLegend)
    Q_PROPERTY(bool ChartVerticalGrid MEMBER fChartVerticalGrid)
    Q_PROPERTY(bool ShowVerticalGrid MEMBER fChartVerticalGrid)
    Q_PROPERTY(bool ChartHorizontalGrid MEMBER fChartHorizontalGrid)
    Q_PROPERTY(bool ShowHorizontalGrid MEMBER fChartHorizontalGrid)
    Q_PROPERTY(bool ChartShowGradient MEMBER fChartShowGradient)
    Q_PROPERTY(bool ShowBackground MEMBER fChartShowGradient)
    Q_PROPERTY(bool ChartShowFreeSpace MEMBER fChartShowFreeSpace)
    Q_PROPERTY(bool FreeSpaceInPie MEMBER fChartShowFreeSpace)
    Q_PROPERTY(bool ChartShowZeroInHistory READ ChartShowZeroInHistory WRITE SetChartShowZeroInHistory)
    Q_PROPERTY(bool ShowZeroInHistoryChart READ ChartShowZeroInHistory WRITE SetChartShowZeroInHistory)
    Q_PROPERTY(bool ChartHistoryShowMarks READ ChartHistoryShowMarks WRITE SetChartHistoryShowMarks)
    Q_PROPERTY(bool HistoryShowMarks READ ChartHistoryShowMarks WRITE SetChartHistoryShowMarks)
    Q_PROPERTY(bool ChartShowLongTooltips MEMBER fChartShowLongTooltips)
    Q_PROPERTY(bool ChartShowPointsInLineSeries READ ChartShowPointsInLineSeries WRITE
                   SetChartShowPointsInLineSeries)
    Q_PROPERTY(bool ChartHistoryEqualizeSeries MEMBER fChartHistoryEqualizeSeries)
    Q_PROPERTY(bool ChartTreeMap3D MEMBER fChartTreeMap3D)
    Q_PROPERTY(bool ChartShowPatterns MEMBER fChartShowPatterns)
    Q_PROPERTY(bool ShowFileAges MEMBER fShowFileAges)
    Q_PROPERTY(bool HistoryShowTotalDiskSpace MEMBER fHistoryShowTotalDiskSpace)
    Q_PROPERTY(bool HistoryShowAreasGrayed MEMBER fHistoryShowAreasGrayed)
    Q_PROPERTY(bool HistoryShowLastScanZeroValues MEMBER fHistoryShowLastScanZeroValues)
    Q_PROPERTY(bool ShowExtensionChart MEMBER fShowExtensionChart)
    Q_PROPERTY(bool ShowUsersChart MEMBER fShowUsersChart)
    Q_PROPERTY(bool PercentBoldMode MEMBER fPercentBoldMode)
    Q_PROPERTY(bool ShowBoldInReport MEMBER fShowBoldInReport)
    Q_PROPERTY(bool GreyOutDeletedFiles READ GreyOutDeletedFiles WRITE SetGreyOutDeletedFiles)
    Q_PROPERTY(bool ColorForCompressed MEMBER fColorForCompressed)
    Q_PROPERTY(bool ShowInidcatorBarsInTree MEMBER fShowInidcatorBarsInTree)
    Q_PROPERTY(bool ShowLongTooltips MEMBER fShowLongTooltips)
    Q_PROPERTY(bool DetermineIconsOnFileExt MEMBER fDetermineIconsOnFileExt)
    Q_PROPERTY(bool PercentFilterFolderMode MEMBER fPercentFilterFolderMode)
    Q_PROPERTY(bool GroupExtensionsByFileType MEMBER fGroupExtensionsByFileType)
    Q_PROPERTY(bool ShowShrinkMDBFileDialog MEMBER fShowShrinkMDBFileDialog)
    Q_PROPERTY(bool ShowSimFoldersDisplayWarning MEMBER fShowSimFoldersDisplayWarning)
    Q_PROPERTY(bool ShowScanNowConfirmationDialog MEMBER fShowScanNowConfirmationDialog)
    Q_PROPERTY(bool ShowOverViewPanel MEMBER fShowOverViewPanel)
    Q_PROPERTY(bool ShowDataToolBar MEMBER fShowDataToolBar)
    Q_PROPERTY(bool ShowScanToolBar MEMBER fShowScanToolBar)
    Q_PROPERTY(bool ShowChartToolbar MEMBER fShowChartToolbar)
    Q_PROPERTY(bool ShowHistoryToolbar MEMBER fShowHistoryToolbar)
    Q_PROPERTY(bool ShowDetailsListToolbar MEMBER fShowDetailsListToolbar)
    Q_PROPERTY(bool ShowExtensionsListToolbar MEMBER fShowExtensionsListToolbar)
    Q_PROPERTY(bool ShowUsersListToolbar MEMBER fShowUsersListToolbar)
    Q_PROPERTY(bool ShowTopFilesListToolbar MEMBER fShowTopFilesListToolbar)
    Q_PROPERTY(bool ShowDuplicatesListToolbar MEMBER fShowDuplicatesListToolbar)
    Q_PROPERTY(bool ShowDistributionToolBar MEMBER fShowDistributionToolBar)
    Q_PROPERTY(bool MovePreserveDirStructure MEMBER fMovePreserveDirStructure)
    Q_PROPERTY(bool MoveIncludedDriveDirectory MEMBER fMoveIncludedDriveDirectory)
    Q_PROPERTY(bool MoveAppendToWrittenDisc MEMBER fMoveAppendToWrittenDisc)
    Q_PROPERTY(bool TopFilesExcludeSystemFiles MEMBER fTopFilesExcludeSystemFiles)
    Q_PROPERTY(bool CheckFolderSizeByChildSizes MEMBER fCheckFolderSizeByChildSizes)
    Q_PROPERTY(bool CheckRootExist MEMBER fCheckRootExist)
    Q_PROPERTY(bool HideUniqueIdOfExchangeItems MEMBER fHideUniqueIdOfExchangeItems)
    Q_PROPERTY(bool EnsureGUIIndices MEMBER fEnsureGUIIndices)
    Q_PROPERTY(bool DuplicatesExcludeSystemFiles MEMBER fDuplicatesExcludeSystemFiles)
    Q_PROPERTY(bool DuplicatesExcludeHardLinks MEMBER fDuplicatesExcludeHardLinks)
    Q_PROPERTY(bool TopFilesLoadPerDirectory MEMBER fTopFilesLoadPerDirectory)
    Q_PROPERTY(bool ShowCheckBoxesInDetails MEMBER fShowCheckBoxesInDetails)
    Q_PROPERTY(bool ShowDetailsPlain MEMBER fShowDetailsPlain)
    Q_PROPERTY(bool FullPathShownForFlatDetails MEMBER fFullPathShownForFlatDetails)
    Q_PROPERTY(int DetailsSortViewType MEMBER fDetailsSortViewType)
    Q_PROPERTY(bool DetailsSortDescending MEMBER fDetailsSortDescending)
    Q_PROPERTY(bool LoadLastOpenedDirectories MEMBER fLoadLastOpenedDirectories)
    Q_PROPERTY(bool FillSelectedSheet MEMBER fFillSelectedSheet)
    Q_PROPERTY(bool WriteOptionsOnAppClose MEMBER fWriteOptionsOnAppClose)
    Q_PROPERTY(bool ModifyRecoveryModelToSimple MEMBER fModifyRecoveryModelToSimple)
    Q_PROPERTY(bool HoldPermissionsOnMove MEMBER fHoldPermissionsOnMove)
    Q_PROPERTY(bool DeleteEmptyFoldersAfterMove MEMBER fDeleteEmptyFoldersAfterMove)
    Q_PROPERTY(bool MoveRenameExistingFiles READ MoveRenameExistingFiles WRITE SetMoveRenameExistingFiles)
    Q_PROPERTY(bool LogMoveOperations MEMBER fLogMoveOperations)
    Q_PROPERTY(bool CreateUndoScriptForMoveOperations MEMBER fCreateUndoScriptForMoveOperations)
    Q_PROPERTY(bool OpenFileAfterExport MEMBER fOpenSavedFiles)
    Q_PROPERTY(bool AppendToExisting MEMBER fAppendToExisting)
    Q_PROPERTY(
        bool ExpandableExcelReport READ ExpandableExcelReport WRITE SetExpandableExcelReport STORED false)
    Q_PROPERTY(bool OLEListExportExpandedOnly MEMBER fOLEListExportExpandedOnly)
    Q_PROPERTY(bool PostScanActions MEMBER fPostScanActions)
    Q_PROPERTY(bool TreeMapUseCriticalSection MEMBER fTreeMapUseCriticalSection)
    Q_PROPERTY(bool OLEEnumerateSingleFiles MEMBER fOLEEnumerateSingleFiles)
    Q_PROPERTY(bool IsWebClient READ IsWebClient WRITE SetIsWebClient)
    Q_PROPERTY(bool DuplicatesLoadPerDirectory MEMBER fDuplicatesLoadPerDirectory)
    Q_PROPERTY(bool ScanADS READ ScanADS WRITE SetScanADS)
    Q_PROPERTY(bool FollowReparsePoints READ FollowReparsePoints WRITE SetFollowReparsePoints)
    Q_PROPERTY(bool ScanMD5CheckSum MEMBER fScanMD5CheckSum)
    Q_PROPERTY(bool CalcDirTreeSim MEMBER fCalcDirTreeSim)
    Q_PROPERTY(
        bool ScanExchangeWithRedemption READ ScanExchangeWithRedemption WRITE SetScanExchangeWithRedemption)
    Q_PROPERTY(bool HideRootsWithNoAccess MEMBER fHideRootsWithNoAccess)
    Q_PROPERTY(bool Verbose MEMBER fVerbose)
    Q_PROPERTY(bool SortByName READ SortByName WRITE SetSortByName)
    // ---- numbers and enumerations ----
    Q_PROPERTY(int VerticalSplitterLeft MEMBER fVerticalSplitterLeft)
    Q_PROPERTY(int TabIndex MEMBER fTabIndex)
    Q_PROPERTY(int OptionsTabIndex MEMBER fOptionsTabIndex)
    Q_PROPERTY(int DistributionsTabIndex MEMBER fDistributionsTabIndex)
    Q_PROPERTY(int FileSearchTabIndex MEMBER fFileSearchTabIndex)
    Q_PROPERTY(int ConfigScanTabIndex MEMBER fConfigScanTabIndex)
    Q_PROPERTY(int ScansListHeight MEMBER fScansListHeight)
    Q_PROPERTY(TDiskSpaceManagementViewType ChartType READ ChartType WRITE SetChartType)
    Q_PROPERTY(TDiskSpaceManagementViewType ChartTypeOnChartPage MEMBER fChartTypeOnChartPage)
    Q_PROPERTY(int ChartOtherSliceValue MEMBER fChartOtherSliceValue)
    Q_PROPERTY(int OtherSliceValue MEMBER fChartOtherSliceValue)
    Q_PROPERTY(quint32 ChartOtherSliceColor MEMBER fChartOtherSliceColor)
    Q_PROPERTY(quint32 ChartFreeSpaceColor MEMBER fChartFreeSpaceColor)
    Q_PROPERTY(int HistoryShowTypes MEMBER fHistoryShowTypes)
    Q_PROPERTY(TViewType FileAgesDateType READ FileAgesDateType WRITE SetFileAgesDateType)
    Q_PROPERTY(
        TViewType SizeDistributionSizeType READ SizeDistributionSizeType WRITE SetSizeDistributionSizeType)
    Q_PROPERTY(int TreeMapMinSize MEMBER fTreeMapMinSize)
    Q_PROPERTY(int BoldValue MEMBER fBoldValue)
    Q_PROPERTY(quint32 IndicatorBarColor1 MEMBER fIndicatorBarColor1)
    Q_PROPERTY(quint32 IndicatorBarColor2 MEMBER fIndicatorBarColor2)
    Q_PROPERTY(int FilterFolderValue MEMBER fFilterFolderValue)
    Q_PROPERTY(int ScanRefreshDelay MEMBER fScanRefreshDelay)
    Q_PROPERTY(int ScanInPogressRefreshDelay MEMBER fScanInPogressRefreshDelay)
    Q_PROPERTY(TViewType ViewType READ ViewType WRITE SetViewType)
    Q_PROPERTY(int ExpandMinSize MEMBER fExpandMinSize)
    Q_PROPERTY(int MoveAction MEMBER fMoveAction)
    Q_PROPERTY(int MovePreserveDirectoryLevel MEMBER fMovePreserveDirectoryLevel)
    Q_PROPERTY(TLinkType MoveLeaveLinkType MEMBER fMoveLeaveLinkType)
    Q_PROPERTY(TFileCollisionBehavior MoveFileCollisionBehavior MEMBER fMoveFileCollisionBehavior)
    Q_PROPERTY(int DefaultCheckStateListIndex MEMBER fDefaultCheckStateListIndex)
    Q_PROPERTY(quint32 DefaultCheckStateFlag READ DefaultCheckStateFlag)
    Q_PROPERTY(int TopFilesCount MEMBER fTopFilesCount)
    Q_PROPERTY(qint64 DuplicatesMinValue MEMBER fDuplicatesMinValue)
    Q_PROPERTY(int DuplicatesCriteria READ DuplicatesCriteria WRITE SetDuplicatesCriteria)
    Q_PROPERTY(int ScanArchiveDistanceDefault MEMBER fScanArchiveDistanceDefault)
    Q_PROPERTY(double DefaultCostPerGB MEMBER fDefaultCostPerGB)
    Q_PROPERTY(TScanType LastSelectedScanType MEMBER fLastSelectedScanType)
    Q_PROPERTY(int SimFolderViewsActive MEMBER fSimFolderViewsActive)
    Q_PROPERTY(int SimFolderScore MEMBER fSimFolderScore)
    Q_PROPERTY(qint64 SimFolderMinSize MEMBER fSimFolderMinSize)
    Q_PROPERTY(TEmailTransportType EmailTransportType MEMBER fEmailTransportType)
    // ---- texts ----
    Q_PROPERTY(QString LastOpenedRoots MEMBER fLastOpenedRoots)
    Q_PROPERTY(QString ChartTitle MEMBER fChartTitle)
    Q_PROPERTY(QString ReportTitle MEMBER fReportTitle)
    // The page "W&eb Access" opens; the command is hidden while it is empty.
    Q_PROPERTY(QString WebAccessAddress MEMBER fWebAccessAddress)
    Q_PROPERTY(QString Locale MEMBER fLocale)
    Q_PROPERTY(bool IncludeDateInExportFileNames MEMBER fIncludeDateInExportFileNames)
    Q_PROPERTY(QString HTMLStyleSheet MEMBER fHTMLStyleSheet)
    Q_PROPERTY(QString XMLStyleSheet MEMBER fXMLStyleSheet)
    Q_PROPERTY(QString ExcelExportPath READ ExcelExportPath WRITE SetExcelExportPath)
    Q_PROPERTY(QString DefaultExcelExportFileW MEMBER fDefaultExcelExportFileW)
    Q_PROPERTY(QString LastSelectedServer MEMBER fLastSelectedServer)
    Q_PROPERTY(QString LastSelectedDatabase MEMBER fLastSelectedDatabase)
    Q_PROPERTY(QString ValidSQLServers MEMBER fValidSQLServers)
    Q_PROPERTY(QString ValidDB2Servers MEMBER fValidDB2Servers)
    Q_PROPERTY(QString ValidORACLEServers MEMBER fValidORACLEServers)
    Q_PROPERTY(QString ValidMySQLServers MEMBER fValidMySQLServers)
    Q_PROPERTY(QString LastSuccessfullMSSQLConnectionString MEMBER fLastSuccessfullMSSQLConnectionString)
    Q_PROPERTY(
        QString LastSuccessfullMSAccessConnectionString MEMBER fLastSuccessfullMSAccessConnectionString)
    Q_PROPERTY(QString LastSuccessfullOracleConnectionString MEMBER fLastSuccessfullOracleConnectionString)
    Q_PROPERTY(QString LastSuccessfullDB2ConnectionString MEMBER fLastSuccessfullDB2ConnectionString)
    Q_PROPERTY(QString LastSuccessfullMySQLConnectionString MEMBER fLastSuccessfullMySQLConnectionString)
    Q_PROPERTY(
        QString LastSuccessfullFireBirdConnectionString MEMBER fLastSuccessfullFireBirdConnectionString)
    Q_PROPERTY(QString MovePath MEMBER fMovePath)
    Q_PROPERTY(QString ZipPath MEMBER fZipPath)
    Q_PROPERTY(QString ExecPath MEMBER fExecPath)
    Q_PROPERTY(QString LogFilePath MEMBER fLogFilePath)
    Q_PROPERTY(QString UndoScriptForMoveOperations MEMBER fUndoScriptForMoveOperations)
    Q_PROPERTY(QString OLEAuthentificatedUser MEMBER fOLEAuthentificatedUser)
    Q_PROPERTY(QString OnlyFoldersOfThisOwner MEMBER fOnlyFoldersOfThisOwner)
    Q_PROPERTY(QString DuplicatesExcludePattern MEMBER fDuplicatesExcludePattern)
    Q_PROPERTY(QString LastSelectedExchangeServer MEMBER fLastSelectedExchangeServer)
    Q_PROPERTY(QString LogFile MEMBER fLogFile)
    Q_PROPERTY(QString DefaultCostUnit MEMBER fDefaultCostUnit)
    // ---- objects ----
    Q_PROPERTY(TSearchQueryCollectionHM* PredefinedSearchOptions MEMBER fPredefinedSearchOptions)
    // ---- the file filter ----
    Q_PROPERTY(QString SearchOptions READ SearchOptionsXML WRITE SetSearchOptionsXML)
    Q_PROPERTY(int LastSelectedSavedFileSearchIndex MEMBER fLastSelectedSavedFileSearchIndex)
    Q_PROPERTY(QString PostScanFilePattern MEMBER fPostScanFilePattern)
    Q_PROPERTY(TFileAges* FileAges MEMBER fFileAges)
    Q_PROPERTY(TSizeDistribution* SizeDist MEMBER fSizeDist)
    Q_PROPERTY(TStandardFileTypes* FileTypes MEMBER fFileTypes)
    Q_PROPERTY(TStringList* ConnectionStrings MEMBER fConnectionStrings)
    Q_PROPERTY(TStringList* CheckStateStrings READ CheckStateStrings)
    Q_PROPERTY(TViewTypeColumns* Columns MEMBER fColumns)
    Q_PROPERTY(TViewTypeColumns* ColumnsV4 MEMBER fColumns)
    Q_PROPERTY(TExportOptionCollection* ExportOptions MEMBER fExportOptions)
    Q_PROPERTY(TDeduplicationOptions* DeduplicationOptions MEMBER fDeduplicationOptions)
    Q_PROPERTY(TSSHLoginInformation* DefaultSSHLogin MEMBER fDefaultSSHLogin)
    Q_PROPERTY(TMediaOptions* Media MEMBER fMedia)
    Q_PROPERTY(TCdoMessage* Mail MEMBER fMail)
    Q_PROPERTY(TCdoTransportSettings* CdoTransportSettings MEMBER fCdoTransportSettings)
    // The last working connection strings hold passwords: never in the clear.
    Q_CLASSINFO("encrypt:LastSuccessfullMSSQLConnectionString", "29751")
    Q_CLASSINFO("encrypt:LastSuccessfullMSAccessConnectionString", "29751")
    Q_CLASSINFO("encrypt:LastSuccessfullOracleConnectionString", "29751")
    Q_CLASSINFO("encrypt:LastSuccessfullDB2ConnectionString", "29751")
    Q_CLASSINFO("encrypt:LastSuccessfullMySQLConnectionString", "29751")
    Q_CLASSINFO("encrypt:LastSuccessfullFireBirdConnectionString", "29751")
#endif

public:
    TGlobalOptionsHM(QObject* pOwner, TSaveBeforeDestroy pSaveOptionsBeforeDestroy, bool pDoSaveAsXML,
                     const QString& pFileName, int pNumberOfBackupFiles, bool pReadOptionsAfterCreation);
    // sbdIntelligent, XML on, "GlobalOptions.config", no backups, read at creation.
    explicit TGlobalOptionsHM(QObject* pOwner);

    // The process-wide options object as this class; null when there is none.
    static TGlobalOptionsHM* Instance();

    // The product's settings key below HKEY_LOCAL_MACHINE (and HKEY_CURRENT_USER).
    static const QString SettingsKey;
    // ---- the program's situation (replaced by tests) ----
    // Whether the machine scope can be written: the administrator test.
    static std::function<bool()> MachineScopeWritable;

    void ReadOptions(bool pReadRegisteredObjects) override;

    // ---- registry access ----
    // The settings key of the machine scope for reading; null when it cannot
    // be opened.
    TKovRegIniFile* RegistryReaderHKLM();
    // The settings key of the machine scope for writing (created when
    // missing); null without write access.
    TKovRegIniFile* RegistryWriterHKLM();
    bool IsUserAnAdmin() const
    {
        return fIsUserAnAdmin;
    }

    // ---- database ----
    const TDatabaseConfiguration& DBConfig() const
    {
        return fDBConfig;
    }
    int DBCommandTimeout() const
    {
        return fDBCommandTimeout;
    }
    void SetDBCommandTimeout(int pValue)
    {
        fDBCommandTimeout = pValue;
    }
    // The kind from the string's provider and ODBC driver; no Unicode only
    // for Oracle over "MSDAORA.1".
    void SetDBOptions(const QString& pConnectionString);
    void SetDBIsCaseSensitive(bool pValue);

    // ---- paths and logs ----
    // The "database" folder of the table scripts.
    const QString& DatabasePath();
    const QString& LogFile() const
    {
        return fLogFile;
    }
    void SetLogFile(const QString& pValue)
    {
        fLogFile = pValue;
    }
    // Appends "<date time>: <text>\r\n" to LogFile in UTF-8.
    void LogToFile(const QString& pText);
    bool Verbose() const
    {
        return fVerbose;
    }
    void SetVerbose(bool pValue)
    {
        fVerbose = pValue;
    }

    const THierarchicalEnumeratorFlags& EnumeratorFlags() const
    {
        return fEnumeratorFlags;
    }
    THierarchicalEnumeratorOptions HierarchicalEnumeratorOptions() const
    {
        return THierarchicalEnumeratorOptions::Create(fEnumeratorFlags, 0);
    }

#ifdef HARROWMERE_SERVICE
    // ---- the service's values of the machine scope ----
    // Read on every call through the writable key; the default without it.
    int GetMaximumThreads() const override;
    int MaxCPUUsage() const;
    int MinIndexFragmentation() const;
    bool CalcMD5CheckSums() const
    {
        return fCalcMD5CheckSums;
    }
    bool CalcDirTreeSim() const
    {
        return fCalcDirTreeSim;
    }
    const QString& MovePath() const
    {
        return fMovePath;
    }
    void SetMovePath(const QString& pValue)
    {
        fMovePath = pValue;
    }
    bool MovePreserveDirStructure() const
    {
        return fMovePreserveDirStructure;
    }
    bool MoveIncludedDriveDirectory() const
    {
        return fMoveIncludedDriveDirectory;
    }
#else
    // ---- connection strings ----
    // The GUI keeps its connection string in its own options file: the scan
    // service is not installed on this computer (or disabled).
    bool ClientMode() const
    {
        return fClientMode;
    }
    // The state of the scan service "Harrowmere_Agent" on this computer
    // (service-manager numbering; 1060 not installed).
    static std::function<int()> ScanServiceState;
    void WriteConnectionString(const QString& pValue, bool pForceRegistry = false);
    QString ReadConnectionString(bool pForceRegistry = false);
    // Appends the string (without its password) to ConnectionStrings when
    // new, and keeps it as the last working string of the current kind.
    void AddConnectionString(const QString& pValue);
    // Raises EUnknownEnumException for a value outside TDBType.
    QString GetLastSuccessfullConnectionString(TDBType pKind) const;
    void SetLastSuccessfullConnectionString(TDBType pKind, const QString& pValue);
    void AddValidSQLServer(const QString& pServer)
    {
        fValidSQLServers += pServer + ";";
    }
    void AddValidDB2Server(const QString& pServer)
    {
        fValidDB2Servers += pServer + ";";
    }
    void AddValidORACLEServer(const QString& pServer)
    {
        fValidORACLEServers += pServer + ";";
    }
    void AddValidMySQLServer(const QString& pServer)
    {
        fValidMySQLServers += pServer + ";";
    }
    TStringList* ConnectionStrings() const
    {
        return fConnectionStrings;
    }

    // ---- registry-backed settings ----
    void SetMaximumThreads(int pValue) override;
    void SetThreadPriority(TThreadPriority pValue) override;
    int ProcessChangeJournalInterval() const
    {
        return fProcessChangeJournalInterval;
    }
    void SetProcessChangeJournalInterval(int pValue);
    TThreadPriority WorkItemPriority() const
    {
        return fWorkItemPriority;
    }
    bool HideFilesAlways() const
    {
        return fHideFilesAlways;
    }
    bool HideUsersList() const
    {
        return fHideUsersList;
    }
    bool ReportToEventLog() const
    {
        return fReportToEventLog;
    }
    const QString& IniFileFullPath() const
    {
        return fIniFileFullPath;
    }
    // The user's own settings key.
    TKovRegIniFile* CurrentUserRegIniFile();
    // The machine writer when there is one, else the user's key; and the
    // machine reader when the writer exists, else the user's key.
    TKovRegIniFile* RegistryWriter();
    TKovRegIniFile* RegistryReader();
    HKEY RootKey() const
    {
        return fIsUserAnAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    }

    // ---- derived options ----
    bool StartedAsAutomationServer() const
    {
        return fStartedAsAutomationServer;
    }
    bool WriteOptions() override;
    // Writes the filter alone (the stored "SearchOptions"): the one setting
    // an automation client's session keeps, since its clients set it to be
    // found again by the next session; everything else stays the user's.
    bool WriteSearchFilter();
    int Decimals() const override
    {
        return SizeUnit() == suByte ? 0 : TGlobalOptionsHMBase::Decimals();
    }
    void SetSizeUnit(TSizeUnit pValue) override;
    void RestoreLastSizeUnit()
    {
        SetSizeUnit(fLastSizeUnit);
    }
    void SetViewType(TViewType pValue) override;
    void SetChartType(TDiskSpaceManagementViewType pValue) override;
    bool TreeMapActive() const
    {
        return fTabIndex == 0 && ChartType() == dvtTreemap;
    }
    bool BarChartActive() const
    {
        return fTabIndex == 0 && ChartType() == dvtBarChart;
    }
    bool PieChartActive() const;
    bool ChartShowZeroInHistory() const
    {
        return fChartShowZeroInHistory;
    }
    bool ChartHistoryShowMarks() const
    {
        return fChartHistoryShowMarks;
    }
    bool ChartShowPointsInLineSeries() const
    {
        return fChartShowPointsInLineSeries;
    }
    bool GetToolbarVisible(int pViewIndex) const;
    void SetToolbarVisible(int pViewIndex, bool pValue);
    bool ShowEmptyFolders() const
    {
        return fShowEmptyFolders && fFilterFolderValue == 0;
    }
    void SetShowEmptyFolders(bool pValue);
    // The Details list and tree options whose change the main window shows
    // at once (through ViewOptionChanged, with the property's name).
    bool ShowCheckBoxesInDetails() const
    {
        return fShowCheckBoxesInDetails;
    }
    void SetShowCheckBoxesInDetails(bool pValue);
    bool ShowDetailsPlain() const
    {
        return fShowDetailsPlain;
    }
    void SetShowDetailsPlain(bool pValue);
    bool ShowLongTooltips() const
    {
        return fShowLongTooltips;
    }
    void SetShowLongTooltips(bool pValue);
    static std::function<void(const char* pOption)> ViewOptionChanged;
    bool DoCheckFolderSizeByChildSizes() const
    {
        return fCheckFolderSizeByChildSizes && fFilterFolderValue == 0;
    }
    bool IsWebClient() const
    {
        return fIsWebClient;
    }
    void SetIsWebClient(bool pValue);
    bool ScanADS() const
    {
        return fEnumeratorFlags.Contains(heoTrackHardLinksAndADS);
    }
    void SetScanADS(bool pValue);
    bool ScanExchangeWithRedemption() const
    {
        return fEnumeratorFlags.Contains(heoLegacy);
    }
    void SetScanExchangeWithRedemption(bool pValue);
    bool SortByName() const
    {
        return SortType() == stName;
    }
    void SetSortByName(bool pValue);
    bool MoveRenameExistingFiles() const
    {
        return fMoveFileCollisionBehavior == fcbRenameExisting;
    }
    void SetMoveRenameExistingFiles(bool pValue);
    // Write only: a shell shortcut leaves a symbolic link behind, anything else nothing.
    void SetStubFileType(TStubFileType pValue);
    bool ExpandableExcelReport() const;
    void SetExpandableExcelReport(bool pValue);
    TViewType FileAgesDateType() const
    {
        return fFileAgesDateType;
    }
    void SetFileAgesDateType(TViewType pValue);
    TViewType SizeDistributionSizeType() const
    {
        return fSizeDistributionSizeType;
    }
    void SetSizeDistributionSizeType(TViewType pValue);
    quint32 DefaultCheckStateFlag() const
    {
        return 1u << fDefaultCheckStateListIndex;
    }
    int DuplicatesCriteria() const
    {
        return fDuplicatesCriteria;
    }
    // An empty set stores the default criteria.
    void SetDuplicatesCriteria(int pValue)
    {
        fDuplicatesCriteria = (pValue & 0xFFFF) == 0 ? 517 : pValue & 0xFFFF;
    }
    TStringList* CheckStateStrings();
    // ---- check marks ----
    // The checked files and folders of the tree and the lists; made on first
    // use, of the kind GreyOutDeletedFiles asks for.
    TCheckedPathList& CheckedPaths();
    // A change makes the checked paths again in the matching kind, with
    // their entries.
    void SetGreyOutDeletedFiles(bool pValue);
    bool GreyOutDeletedFiles() const { return fGreyOutDeletedFiles; }
    void ClearCheckedPaths();
    // The path's state in that list, asked again in its share form when
    // UseAlwaysUNC is set; unchecked while there is no list.
    TCheckState GetCheckStateByPath(const QString& pPath) const;
    QString GetExportPath(TMediaType pMedium) const;
    // Characters a file name may not hold become "_".
    void SetExportPath(TMediaType pMedium, const QString& pPath);
    QString ExcelExportPath() const
    {
        return GetExportPath(cmExcel);
    }
    void SetExcelExportPath(const QString& pPath)
    {
        SetExportPath(cmExcel, pPath);
    }
    // "%PATH%" (any case) replaced by the path, environment variables
    // expanded; the path itself when the option is empty.
    QString GenerateReportTitle(const QString& pPath) const;
    // "_yy-mm-dd_hhnn" of the current time while export file names are to
    // carry the date, else empty.
    QString ExportFileNameInFix() const;
    QString GenerateChartTitle(const QString& pPath) const;
    // Bytes per current size unit.
    qint64 SizeUnitFactor() const;

    // ---- the file filter ----
    // The one filter of the program: every root's tree, list and chart
    // counts only the files it matches. Never null; empty while no filter
    // is set. The options file keeps it as its XML text.
    TSearchOptionCollectionHM* SearchOptions() const
    {
        return fSearchOptions;
    }
    // A filter is set and not empty.
    bool InSearchMode() const;
    // "Filter active", with details ":  " and the filter's label text; empty
    // without a filter.
    QString SearchInformation(bool pDetailed) const;
    QString SearchOptionsXML() const;
    // Text that is not a stored criteria list leaves the filter empty.
    void SetSearchOptionsXML(const QString& pXML);

    // ---- state ----
    bool fAutoStartService = true;
    bool fChartShowLongTooltips = true;
    bool fChartShowPatterns = false;
    bool fHistoryShowTotalDiskSpace = true;
    bool fHistoryShowAreasGrayed = true;
    bool fHistoryShowLastScanZeroValues = true;
    bool fShowExtensionChart = true;
    bool fShowUsersChart = true;
    bool fPercentBoldMode = true;
    bool fShowBoldInReport = true;
    bool fGreyOutDeletedFiles = true;
    bool fColorForCompressed = true;
    bool fShowInidcatorBarsInTree = true;
    bool fShowLongTooltips = true;
    bool fDetermineIconsOnFileExt = true;
    bool fPercentFilterFolderMode = true;
    bool fGroupExtensionsByFileType = true;
    bool fShowShrinkMDBFileDialog = true;
    // The similar-folders tab asks once to turn the statistics on, and says
    // once that they are still being computed.
    bool fShowSimFoldersDisplayWarning = true;
    bool fShowScanNowConfirmationDialog = true;
    bool fShowOverViewPanel = true;
    bool fShowDataToolBar = true;
    bool fShowScanToolBar = true;
    bool fShowChartToolbar = true;
    bool fShowHistoryToolbar = true;
    bool fShowDetailsListToolbar = true;
    bool fShowExtensionsListToolbar = true;
    bool fShowUsersListToolbar = true;
    bool fShowTopFilesListToolbar = true;
    bool fShowDuplicatesListToolbar = true;
    bool fShowDistributionToolBar = true;
    bool fTopFilesExcludeSystemFiles = true;
    bool fCheckFolderSizeByChildSizes = true;
    bool fCheckRootExist = true;
    bool fHideUniqueIdOfExchangeItems = true;
    bool fEnsureGUIIndices = true;
    bool fDuplicatesExcludeSystemFiles = true;
    bool fDuplicatesExcludeHardLinks = true;
    bool fTopFilesLoadPerDirectory = false;
    bool fShowCheckBoxesInDetails = false;
    bool fShowDetailsPlain = false;
    // The flat Details list showed the Full Path column, hidden before: it
    // goes again when the list is no longer flat.
    bool fFullPathShownForFlatDetails = false;
    // The column the user sorted the Details list by (a view type; -1 none)
    // and its direction, kept for the next start.
    int fDetailsSortViewType = -1;
    bool fDetailsSortDescending = false;
    bool fLoadLastOpenedDirectories = false;
    // Selecting a folder fills the active page (off: only the treemap follows).
    bool fFillSelectedSheet = true;
    // Closing the window keeps the lists' columns and the tool bars' places.
    bool fWriteOptionsOnAppClose = true;
    bool fModifyRecoveryModelToSimple = false;
    bool fHoldPermissionsOnMove = false;
    bool fDeleteEmptyFoldersAfterMove = false;
    bool fLogMoveOperations = false;
    bool fCreateUndoScriptForMoveOperations = false;
    bool fAppendToExisting = false;
    bool fOLEListExportExpandedOnly = false;
    bool fPostScanActions = false;
    bool fTreeMapUseCriticalSection = false;
    bool fOLEEnumerateSingleFiles = false;
    bool fIsWebClient = false;
    bool fUseAlwaysUNC = false;
    bool fDuplicatesLoadPerDirectory = false;
    bool fScanMD5CheckSum = false;
    bool fHideRootsWithNoAccess = false;
    bool fShowEmptyFolders = false;
    int fVerticalSplitterLeft = -1;
    int fTabIndex = 0;
    int fOptionsTabIndex = 0;
    int fDistributionsTabIndex = 0;
    int fFileSearchTabIndex = 0;
    int fConfigScanTabIndex = 0;
    int fScansListHeight = 138;
    TViewType fFileAgesDateType = vt_LastChange;
    TViewType fSizeDistributionSizeType = vt_Size;
    int fTreeMapMinSize = 50;
    int fBoldValue = 15;
    quint32 fIndicatorBarColor1 = 0xFFFFFF - 0x0F0F;
    quint32 fIndicatorBarColor2 = 0xFF8080;
    int fFilterFolderValue = 0;
    int fScanRefreshDelay = 5;
    int fScanInPogressRefreshDelay = 1;
    int fExpandMinSize = 10;
    int fMoveAction = 0;
    int fMovePreserveDirectoryLevel = 0;
    TLinkType fMoveLeaveLinkType = ltNone;
    TFileCollisionBehavior fMoveFileCollisionBehavior = fcbKeepExisting;
    int fDefaultCheckStateListIndex = 0;
    int fTopFilesCount = 100;
    qint64 fDuplicatesMinValue = 10240;
    int fDuplicatesCriteria = 517;
    int fScanArchiveDistanceDefault = 365;
    double fDefaultCostPerGB = 1.0;
    TScanType fLastSelectedScanType = TScanType::st_Windows;
    int fSimFolderViewsActive = 1 << sfv_Details;
    int fSimFolderScore = 80;
    qint64 fSimFolderMinSize = 1048576;
    QString fLastOpenedRoots, fChartTitle, fReportTitle, fXMLStyleSheet, fDefaultExcelExportFileW;
    QString fWebAccessAddress;
    QString fTextExportPath, fHTMLExportPath;
    QString fLastSelectedServer, fLastSelectedDatabase;
    QString fValidSQLServers, fValidDB2Servers, fValidORACLEServers, fValidMySQLServers;
    QString fLastSuccessfullMSSQLConnectionString, fLastSuccessfullMSAccessConnectionString,
        fLastSuccessfullOracleConnectionString, fLastSuccessfullDB2ConnectionString,
        fLastSuccessfullMySQLConnectionString, fLastSuccessfullFireBirdConnectionString;
    QString fZipPath, fExecPath, fLogFilePath, fUndoScriptForMoveOperations, fOLEAuthentificatedUser;
    QString fOnlyFoldersOfThisOwner, fDuplicatesExcludePattern, fLastSelectedExchangeServer;
    QString fDefaultCostUnit;
    TSearchQueryCollectionHM* fPredefinedSearchOptions = nullptr;
    TSearchOptionCollectionHM* fSearchOptions = nullptr;
    // The saved search chosen last in the File Search dialog; -1 for none.
    int fLastSelectedSavedFileSearchIndex = -1;
    // The file-name pattern the post-scan actions list applies.
    QString fPostScanFilePattern;
    TFileAges* fFileAges = nullptr;
    TSizeDistribution* fSizeDist = nullptr;
    TStandardFileTypes* fFileTypes = nullptr;
    TStringList* fConnectionStrings = nullptr;
    TStringList* fCheckStateStrings = nullptr;
    std::unique_ptr<TCheckedPathList> fCheckedPaths;
    TExportOptionCollection* fExportOptions = nullptr;
    TDeduplicationOptions* fDeduplicationOptions = nullptr;
    TSSHLoginInformation* fDefaultSSHLogin = nullptr;
#endif
    // ---- shared by both builds ----
    QString fLogFile;
    bool fVerbose = false;
    QString fMovePath;
    bool fMovePreserveDirStructure = true;
    bool fMoveIncludedDriveDirectory = true;
    // A Move To burn grows a written disc instead of waiting for a blank one.
    bool fMoveAppendToWrittenDisc = false;
    bool fCalcDirTreeSim = false;

protected:
    void InitDefaults() override;
    void FreeOptionObjects() override;
#ifndef HARROWMERE_SERVICE
    // Paths: kept in their canonical form, only while they exist.
    std::unique_ptr<TRecentlyUsedStrings> CreateRecentlyUsedList() const override;
#endif

private:
    void ResetRegistryAccess();
    // Whether the file just read is of the old format, whose export settings
    // and chart choices are carried over once.
    bool ReadOldFormat();
    // The value of the machine scope, or the default when it is missing or
    // cannot be read.
    int ReadMachineInteger(const QString& pName, int pDefault) const;
    QString ReadMachineString(const QString& pName, const QString& pDefault) const;

    std::unique_ptr<TKovRegIniFile> fRegistryReaderHKLM;
    std::unique_ptr<TKovRegIniFile> fRegistryWriterHKLM;
    bool fRegistryReaderHKLMTried = false;
    bool fRegistryWriterHKLMTried = false;
    bool fIsUserAnAdmin = false;
    TDatabaseConfiguration fDBConfig;
    int fDBCommandTimeout = 120;
    QString fDatabasePath;
#ifdef HARROWMERE_SERVICE
    THierarchicalEnumeratorFlags fEnumeratorFlags;
    bool fCalcMD5CheckSums = true;
#else
    void WriteMachineValue(const QString& pName, int pValue);
    // The print margins and the recently used paths, kept in the options
    // file beside the published options.
    void ReadPrintingAndRecentPaths();
    void WritePrintingAndRecentPaths();
    QRect PrintMarginsRect() const;

    std::unique_ptr<TKovRegIniFile> fCurrentUserRegIniFile;
    bool fStartedAsAutomationServer = false;
    // Reading the options file: the setters leave the machine scope alone.
    bool fReadingOptions = false;
    bool fClientMode = false;
    int fProcessChangeJournalInterval = 300000;
    TThreadPriority fWorkItemPriority = tpNormal;
    bool fHideFilesAlways = false;
    bool fHideUsersList = false;
    bool fReportToEventLog = false;
    QString fIniFileFullPath;
    QString fLocale;
    bool fIncludeDateInExportFileNames = false;
    TSizeUnit fLastSizeUnit = suMega;
#endif
};

#ifndef HARROWMERE_SERVICE
// The scan service as the service control knows it.
extern const QString ScanServiceName;
// "Service stopped", "Service starting", "Service stopping", "Service
// running", "Service continuing", "Service pausing", "Service paused" for
// the states 1 to 7; empty for anything else.
QString ServiceStateToString(quint32 pState);
// When the scan service of the machine (empty: this one) is stopped or
// paused and the program was not started as automation server, asks whether
// to start it; Yes continues a paused service and starts a stopped one. The
// service's state, or the result of starting or continuing it.
quint32 StartScanServiceIfStopped(const QString& pMachine = QString());
// A stopped service is started; one whose continuing is pending or that is
// not installed is left; any other is stopped (waiting for it) and started
// again. The result
// of the last request, 0 when none was made.
quint32 RestartScanService(const QString& pMachine = QString());
// The one shell-folder object of the program for context menus, made on first
// use: its operations run synchronously, and it shows its errors unless no
// options exist or the program runs as automation server.
TFernwicket& SharedFernwicket();
#endif

// True when the folder exists and listing it gives no error or only 2, 5 or
// 1326 (a folder that is there but not ours to list still is reachable);
// pCode is the listing's error number, 3 when the folder does not exist.
bool FolderIsReachable(const QString& pPath, quint32& pCode);
// The UNC form of a path, unless that form is neither a reachable folder
// nor an existing file; then the path itself.
QString ToUNCIfReachable(const QString& pPath);

// The connection string without its password keys ("Password", "PWD",
// "Jet OLEDB:Database Password", any case): what the history lists keep.
QString ConnectionStringWithoutPassword(const QString& pConnectionString);
