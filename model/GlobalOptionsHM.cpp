/*
 * Keeps the program-wide options, with one half for the scan service and one for the GUI, chosen
 * at compile time by HARROWMERE_SERVICE. InitDefaults sets each value first, then ReadOptions lets
 * the options file override it, and in the GUI the machine registry overrides that where the user
 * may write there. The registry helpers cache their key objects and the fact that a key could not
 * be had, so ResetRegistryAccess has to run before access is judged anew. Roots do not ask the
 * options object directly: a callback registered at program start copies the values they need. The
 * free functions at the end control the scan service and test whether paths can be reached.
 */
#include "GlobalOptionsHM.h"
#include "RootOptions.h"

#include "CommonMessageManager.h"
#include "ConnectionString.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "Fernwicket.h"
#include "FileNames.h"
#include "Path.h"
#include "RTTIUtils.h"
#include "RecentlyUsed.h"
#include "RegistryStore.h"
#include "SearchOptions.h"
#include "SecretCipher.h"
#include "ServiceControlChannel.h"
#include "ServiceUtils.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

// The same key path is used below HKEY_LOCAL_MACHINE for machine-wide values and below
// HKEY_CURRENT_USER for the user's own.
const QString TGlobalOptionsHM::SettingsKey = QStringLiteral("Software\\Kov Software\\Harrowmere");

// Decides whether this process may change machine-wide settings. It is a replaceable function,
// which may also be empty, so callers test it before the call. The GUI takes the answer as "is an
// admin", and RegistryWriterHKLM gives no writer when it is false.
std::function<bool()> TGlobalOptionsHM::MachineScopeWritable = [] {
    const std::shared_ptr<RegistryHive> hive = TRegUtils::Hive(HKEY_LOCAL_MACHINE);
    return hive && hive->IsWritable();
};

#ifndef HARROWMERE_SERVICE
// The GUI program's start installs the service control; before that (and in
// programs that never do) the service counts as not installed here.
std::function<int()> TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
#endif

namespace {

// Both builds put this file into the application data folder; the full path is made in
// InitDefaults.
const QString kLogFileName = QStringLiteral("Harrowmere_Log.txt");

#ifndef HARROWMERE_SERVICE
// Uses the class name as translation context, so that free functions such as ServiceStateToString
// find their texts in the same place as the methods.
QString Tr(const char* pText)
{
    return QCoreApplication::translate("TGlobalOptionsHM", pText);
}
#endif

// A registry failure while reading a machine-wide value leaves the default.
template <typename F, typename T> T ReadOrDefault(F pRead, T pDefault, const QString& pName)
{
    // Only the program's own Exception type is caught; anything else passes on to the caller. The
    // failure leaves a warning with the setting's name, so a default that took effect this way can
    // be traced in the log.
    try {
        return pRead();
    } catch (const Exception& e) {
        TCommonMessageManager::WriteWarning(
            QStringLiteral("Cannot read the setting \"%1\": %2").arg(pName, e.Message()));
        return pDefault;
    }
}

} // namespace

// Example: Provider=P;Password="a;b";User ID=u gives Provider=P;User ID=u. The semicolon inside
// the quotes does not split, so the whole password entry goes and no piece of it is left behind.
QString ConnectionStringWithoutPassword(const QString& pConnectionString)
{
    // Split at ";" outside quotes and braces, drop the password entries.
    QStringList parts;
    QString current;
    // Null outside quotes and braces, else the character that ends the quoted value. A doubled
    // quote closes and at once opens again, so "a"";b" stays one value. With a quote that is not
    // closed, the rest of the string belongs to the current entry.
    QChar closing;
    for (QChar c : pConnectionString) {
        if (!closing.isNull()) {
            current += c;
            if (c == closing)
                closing = QChar();
            continue;
        }
        // The separator itself is not stored; the join at the end puts it back between the entries
        // that remain.
        if (c == u';') {
            parts.append(current);
            current.clear();
            continue;
        }
        if (c == u'"' || c == u'\'')
            closing = c;
        else if (c == u'{')
            closing = u'}';
        current += c;
    }
    // The last entry has no separator after it. For a string that ends in ";" this appends an
    // empty part, which keeps the closing ";" in the result: A=1;PWD=x; becomes A=1;.
    parts.append(current);
    QStringList kept;
    for (const QString& part : parts) {
        // The name is trimmed and compared without regard to case, so " pwd = x" is dropped too.
        // An entry without "=" is kept whatever its text.
        const QString key = part.section(u'=', 0, 0).trimmed();
        if (part.contains(u'=') &&
            (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
             key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
             key.compare(QLatin1String("Jet OLEDB:Database Password"), Qt::CaseInsensitive) == 0))
            continue;
        kept.append(part);
    }
    return kept.join(u';');
}

// ---- construction ----

TGlobalOptionsHM::TGlobalOptionsHM(QObject* pOwner, TSaveBeforeDestroy pSaveOptionsBeforeDestroy,
                                   bool pDoSaveAsXML, const QString& pFileName, int pNumberOfBackupFiles,
                                   bool pReadOptionsAfterCreation)
    : TGlobalOptionsHMBase(pOwner, pSaveOptionsBeforeDestroy, pDoSaveAsXML, pFileName, pNumberOfBackupFiles,
                           pReadOptionsAfterCreation)
{
}

// The usual form: saved as XML in GlobalOptions.config, without backup files, and read right after
// creation.
TGlobalOptionsHM::TGlobalOptionsHM(QObject* pOwner)
    : TGlobalOptionsHM(pOwner, sbdIntelligent, true, QStringLiteral("GlobalOptions.config"), 0, true)
{
}

namespace {

// Roots read their starting values from the process-wide options object, and
// from the defaults while none exists.
const bool RootOptionsSourceSet = [] {
    // The constant exists for the side effect of its initialiser, which registers the callback
    // while the program's static objects are set up. The callback itself runs later, at each
    // request for starting values, and so sees the options as they are then.
    TRootOptions::SetSource([] {
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        TRootOptionValues values = TRootOptionValues::Defaults();
        if (!options)
            return values;
        // Set only when a live options object was found, which lets the receiver tell real options
        // from plain defaults.
        values.OptionsExist = true;
        values.EnumeratorFlags = options->EnumeratorFlags();
        // Read by name through Qt's meta-object, because the two builds do not have the same
        // properties. A property the class lacks gives an invalid QVariant, and the default stays.
        const QVariant costPerGB = options->property("DefaultCostPerGB");
        if (costPerGB.isValid())
            values.DefaultCostPerGB = costPerGB.toDouble();
        // Here an empty text counts as not set, so a missing property and an empty unit both leave
        // the default unit.
        const QString unit = options->property("DefaultCostUnit").toString();
        if (!unit.isEmpty())
            values.DefaultCostUnit = unit;
        values.DBType = options->DBConfig().DBType;
        values.MaxSubThreads = options->GetMaximumThreads();
        // Display options exist in the GUI build only; the service keeps the defaults.
        const auto flag = [options](const char* pName, bool& pValue) {
            // Testing for validity first matters: toBool on an invalid value gives false and would
            // overwrite a default of true.
            const QVariant value = options->property(pName);
            if (value.isValid())
                pValue = value.toBool();
        };
        flag("UseAlwaysUNC", values.UseAlwaysUNC);
        flag("GreyOutDeletedFiles", values.GreyOutDeletedFiles);
        flag("HideUniqueIdOfExchangeItems", values.HideUniqueIdOfExchangeItems);
        values.OLEAuthentificatedUser = options->property("OLEAuthentificatedUser").toString();
        flag("CheckRootExist", values.CheckRootExist);
        if (const QVariant criteria = options->property("DuplicatesCriteria"); criteria.isValid())
            values.DuplicatesCriteria = criteria.toInt();
#ifndef HARROWMERE_SERVICE
        values.HideFilesAlways = options->HideFilesAlways();
        values.ReportToEventLog = options->ReportToEventLog();
        values.DBCommandTimeout = options->DBCommandTimeout();
        if (const QVariant count = options->property("TopFilesCount"); count.isValid())
            values.TopFilesCount = count.toInt();
#endif
#ifdef HARROWMERE_SERVICE
        values.MaxCPUUsage = options->MaxCPUUsage();
#endif
        return values;
    });
    return true;
}();

} // namespace

TGlobalOptionsHM* TGlobalOptionsHM::Instance()
{
    // Null while no options object exists, and also when the existing one is of another class, so
    // callers must test the result.
    return qobject_cast<TGlobalOptionsHM*>(TKovGlobalOptions::Instance());
}

// ---- registry access ----

void TGlobalOptionsHM::ResetRegistryAccess()
{
    // The "tried" flags are cleared with the objects. Otherwise the accessors would go on
    // returning null without a new attempt. Pointers handed out earlier are dead after this call.
    fRegistryReaderHKLM.reset();
    fRegistryWriterHKLM.reset();
    fRegistryReaderHKLMTried = false;
    fRegistryWriterHKLMTried = false;
#ifndef HARROWMERE_SERVICE
    fCurrentUserRegIniFile.reset();
#endif
}

TKovRegIniFile* TGlobalOptionsHM::RegistryReaderHKLM()
{
    // The key is tried once and a failure is remembered, so that repeated calls neither ask for
    // access again nor throw. Null means that machine-wide values cannot be read. This object
    // keeps ownership.
    if (!fRegistryReaderHKLMTried) {
        fRegistryReaderHKLMTried = true;
        try {
            if (TRegUtils::HasAccess(SettingsKey, KEY_READ, QString(), HKEY_LOCAL_MACHINE))
                fRegistryReaderHKLM = std::make_unique<TKovRegIniFile>(SettingsKey, HKEY_LOCAL_MACHINE);
        } catch (const Exception&) {
            fRegistryReaderHKLM.reset();
        }
    }
    return fRegistryReaderHKLM.get();
}

TKovRegIniFile* TGlobalOptionsHM::RegistryWriterHKLM()
{
    // Works like the reader, but with write access as its condition. Many methods use a null
    // result as the test for "no machine-wide settings for this user". The answer holds until
    // ResetRegistryAccess, even if MachineScopeWritable would answer differently by then.
    if (!fRegistryWriterHKLMTried) {
        fRegistryWriterHKLMTried = true;
        try {
            if (MachineScopeWritable && MachineScopeWritable())
                fRegistryWriterHKLM = std::make_unique<TKovRegIniFile>(SettingsKey, HKEY_LOCAL_MACHINE);
        } catch (const Exception&) {
            fRegistryWriterHKLM.reset();
        }
    }
    return fRegistryWriterHKLM.get();
}

int TGlobalOptionsHM::ReadMachineInteger(const QString& pName, int pDefault) const
{
    // Opens a key object of its own for each read instead of using the cached reader. The method
    // can therefore be const, and it works whether or not RegistryReaderHKLM was called before.
    return ReadOrDefault(
        [&] {
            TKovRegIniFile key(SettingsKey, HKEY_LOCAL_MACHINE);
            return key.ReadInteger(QString(), pName, pDefault);
        },
        pDefault, pName);
}

QString TGlobalOptionsHM::ReadMachineString(const QString& pName, const QString& pDefault) const
{
    return ReadOrDefault(
        [&] {
            TKovRegIniFile key(SettingsKey, HKEY_LOCAL_MACHINE);
            return key.ReadString(QString(), pName, pDefault);
        },
        pDefault, pName);
}

// ---- database and files ----

namespace {

// Criteria rendered without a database of their own follow the options'
// database: its literals (MySQL doubles backslashes) and its case rule.
void PublishSearchContext(const TDatabaseConfiguration& pConfig)
{
    // The context receives copies of the two values, so a later change of the configuration does
    // not reach it by itself. That is why SetDBOptions and SetDBIsCaseSensitive both publish
    // again.
    TSearchSQLContext::SetCurrent(TSearchSQLContext{pConfig.DBType, pConfig.CaseSensitive});
}

// New roots count a hard-linked file once, as du does: the walk reads the
// link count with every file anyway, so that costs a set of the files with
// more links, and the attribute query it brings along one call per file.
THierarchicalEnumeratorFlags DefaultEnumeratorFlags(bool pNoElevation)
{
    // The backup privilege is left out only when the registry value DisableRightsElevation is not
    // 0; both builds pass that value in here.
    THierarchicalEnumeratorFlags flags{heoTrackHardLinksAndADS};
    if (!pNoElevation)
        flags.Include(heoUseBackupPrivilege);
    return flags;
}

} // namespace

void TGlobalOptionsHM::SetDBOptions(const QString& pConnectionString)
{
    // The database type comes from the provider together with the ODBC driver, since a provider
    // for ODBC alone does not tell which database is behind it.
    fDBConfig.DBType = ProviderToDBType(GetConnectionStringProvider(pConnectionString),
                                        GetConnectionStringODBCDriver(pConnectionString));
    // False for one combination only: Oracle reached through the provider MSDAORA.1. Oracle
    // through another provider, and each other database type, counts as able to take Unicode.
    fDBConfig.SupportsUnicode =
        !(fDBConfig.DBType == ORACLE &&
          GetConnectionStringProvider(pConnectionString).compare("MSDAORA.1", Qt::CaseInsensitive) == 0);
    PublishSearchContext(fDBConfig);
}

void TGlobalOptionsHM::SetDBIsCaseSensitive(bool pValue)
{
    fDBConfig.CaseSensitive = pValue;
    PublishSearchContext(fDBConfig);
}

const QString& TGlobalOptionsHM::DatabasePath()
{
    // Worked out on first use and then kept; InitDefaults clears it to have it determined again.
    if (fDatabasePath.isEmpty()) {
        const QDir program(ExecutableFolder());
#ifdef HARROWMERE_SERVICE
        // The service lives in a folder below the GUI program's.
        fDatabasePath = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../database")));
#else
        // For a program in /opt/app this is /opt/app/database when that folder exists, else
        // /opt/database. cleanPath removes the ".." from the second form, so the stored path can
        // be compared and shown as it is.
        const QString inside = program.absoluteFilePath(QStringLiteral("database"));
        fDatabasePath = QFileInfo(inside).isDir()
                            ? inside
                            : QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../database")));
#endif
    }
    return fDatabasePath;
}

void TGlobalOptionsHM::LogToFile(const QString& pText)
{
    // Before InitDefaults has set the path there is nowhere to write, and the text is dropped.
    if (fLogFile.isEmpty())
        return;
    // The folder may not exist at the first message. The file is opened and closed with each
    // message, and one that cannot be opened loses the message without an error, so logging does
    // not disturb the caller.
    QDir().mkpath(QFileInfo(fLogFile).absolutePath());
    QFile file(fLogFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((TDateUtils::DateTimeToString(Now(), true) + ": " + pText + "\r\n").toUtf8());
}

#ifdef HARROWMERE_SERVICE

// ---- the service build ----

void TGlobalOptionsHM::InitDefaults()
{
    // Set before the base class takes its defaults, so that these already run in service mode.
    TKovGlobalOptions::ServiceMode = true;
    TKOVCommonGlobalOptions::InitDefaults();
    fLogFile = QDir(GetAppDataPath()).filePath(kLogFileName);
    // Has to come before the first registry access below, or a repeated initialisation would work
    // with the old key objects and the old answer about access.
    ResetRegistryAccess();
    fDatabasePath.clear();
    DatabasePath();
    // Without read access the registry is not asked at all, and no warning is written for each
    // value. The defaults then stand: not verbose, a time-out of 300, and both calculations
    // switched on.
    const bool readable = RegistryReaderHKLM() != nullptr;
    fVerbose = readable && ReadMachineInteger(QStringLiteral("verbose"), 0) != 0;
    fDBCommandTimeout = readable ? ReadMachineInteger(QStringLiteral("timeout"), 300) : 300;
    const bool noElevation = readable && ReadMachineInteger(QStringLiteral("DisableRightsElevation"), 0) != 0;
    fEnumeratorFlags = DefaultEnumeratorFlags(noElevation);
    // Only the value 1 switches these on.
    fCalcMD5CheckSums = (readable ? ReadMachineInteger(QStringLiteral("CalcMD5CheckSums"), 1) : 1) == 1;
    // A missing value counts as 1 and so as on; 0 switches off, and so does 2.
    fCalcDirTreeSim = (readable ? ReadMachineInteger(QStringLiteral("CalcDirTreeSim"), 1) : 1) == 1;
    fMovePath.clear();
    fMovePreserveDirStructure = true;
    fMoveIncludedDriveDirectory = true;
    // Forgets the database type and its case rule; SetDBOptions has to follow before the type can
    // be relied on.
    fDBConfig = TDatabaseConfiguration();
}

void TGlobalOptionsHM::FreeOptionObjects()
{
    ResetRegistryAccess();
    TKOVCommonGlobalOptions::FreeOptionObjects();
}

void TGlobalOptionsHM::ReadOptions(bool pReadRegisteredObjects)
{
    TKOVCommonGlobalOptions::ReadOptions(pReadRegisteredObjects);
}

int TGlobalOptionsHM::GetMaximumThreads() const
{
    // The stored number counts only where the machine scope is writable; otherwise it is 8. Both
    // the scope and the value are asked at each call and not cached in this object.
    if (!MachineScopeWritable || !MachineScopeWritable())
        return 8;
    return ReadMachineInteger(QStringLiteral("MaxSubThreads"), 8);
}

int TGlobalOptionsHM::MaxCPUUsage() const
{
    // The same rule as for the threads, with 80 as the fallback.
    if (!MachineScopeWritable || !MachineScopeWritable())
        return 80;
    return ReadMachineInteger(QStringLiteral("MaxCPUUsage"), 80);
}

int TGlobalOptionsHM::MinIndexFragmentation() const
{
    // The same rule again, with 20 as the fallback.
    if (!MachineScopeWritable || !MachineScopeWritable())
        return 20;
    return ReadMachineInteger(QStringLiteral("MinIndexFragmentation"), 20);
}

#else

// ---- the GUI build ----

void TGlobalOptionsHM::InitDefaults()
{
    TKOVDiskSpaceGlobalOptions::InitDefaults();
    fLogFile = QDir(GetAppDataPath()).filePath(kLogFileName);
    ResetRegistryAccess();
    // COM starts a local automation server with this switch. Such a session has no user in front
    // of it, so the main form and the GUI are turned off here, and later methods neither ask
    // questions nor save settings.
    fStartedAsAutomationServer = FindCmdLineSwitch(QStringLiteral("EMBEDDING"));
    if (fStartedAsAutomationServer) {
        SetAutomatedStartFlag(true);
        ApplicationShowMainForm = false;
        SetNOGUI(true);
    }
    // A file name given earlier wins. Only without one does the machine registry name the options
    // file, and where that value is missing too, the name is GlobalOptions.config.
    if (XMLFileName().isEmpty() && RegistryReaderHKLM())
        SetXMLFileName(ReadMachineString(QStringLiteral("GlobalOptionsFullPath"),
                                         QStringLiteral("GlobalOptions.config")));
    // "Admin" means here that the machine-wide registry can be written, not membership in a group.
    fIsUserAnAdmin = MachineScopeWritable && MachineScopeWritable();
    fEmailTransportType = ettSmtp;

    // An empty ScanServiceState function is treated like a service that is not installed, which
    // makes this program a client.
    const int state = ScanServiceState ? ScanServiceState() : 1060;
    // No access to the service manager reads as unknown here (5 is also a
    // state); it makes a client as before.
    fClientMode = state == 5 || state == 1060 || state == 1243 || quint32(state) == ServiceState::Unknown;
    fDBConfig = TDatabaseConfiguration();
    fIniFileFullPath = QDir(ExecutableFolder()).filePath(QStringLiteral("Harrowmere.ini"));
    fLocale = QStringLiteral("en_us");
    fWorkItemPriority = tpNormal;
    fProcessChangeJournalInterval = 300000;
    fHideFilesAlways = fHideUsersList = fReportToEventLog = false;
    fDatabasePath.clear();
    fLastSizeUnit = suMega;
    DoNotAskAgainList()->AddOrSetValue(QStringLiteral("{F1D6B140-DCEB-4052-A263-53A42FCBCCE5}"), 1);

    fAutoStartService = true;
    // Follows from the automation switch evaluated above, so it must stay below that line.
    // ReadOptions enforces it once more, because the options file may hold another value.
    fShowDrivesPanel = !fStartedAsAutomationServer;
    fChart3D = fChartShowLegend = fChartVerticalGrid = fChartHorizontalGrid = true;
    fChartShowGradient = fChartShowFreeSpace = fChartHistoryShowMarks = fChartShowLongTooltips = true;
    fShowFileAges = fHistoryShowTotalDiskSpace = fHistoryShowAreasGrayed = true;
    fHistoryShowLastScanZeroValues = fShowExtensionChart = fShowUsersChart = true;
    fPercentBoldMode = fShowBoldInReport = fGreyOutDeletedFiles = fColorForCompressed = true;
    fShowInidcatorBarsInTree = fShowLongTooltips = fDetermineIconsOnFileExt = true;
    fPercentFilterFolderMode = fGroupExtensionsByFileType = fShowShrinkMDBFileDialog = true;
    fShowSimFoldersDisplayWarning = true;
    fShowScanNowConfirmationDialog = fShowOverViewPanel = fShowDataToolBar = fShowScanToolBar = true;
    fShowChartToolbar = fShowHistoryToolbar = fShowDetailsListToolbar = fShowExtensionsListToolbar = true;
    fShowUsersListToolbar = fShowTopFilesListToolbar = fShowDuplicatesListToolbar = true;
    fShowDistributionToolBar = fMovePreserveDirStructure = fMoveIncludedDriveDirectory = true;
    fTopFilesExcludeSystemFiles = fCheckFolderSizeByChildSizes = fCheckRootExist = true;
    fHideUniqueIdOfExchangeItems = fEnsureGUIIndices = true;
    fDuplicatesExcludeSystemFiles = fDuplicatesExcludeHardLinks = true;
    fFillSelectedSheet = fWriteOptionsOnAppClose = true;

    fTopFilesLoadPerDirectory = fChartShowZeroInHistory = fChartShowPointsInLineSeries = false;
    fChartHistoryEqualizeSeries = fChartTreeMap3D = fChartShowPatterns = fShowCheckBoxesInDetails =
        fShowDetailsPlain = fFullPathShownForFlatDetails = fDetailsSortDescending = false;
    fDetailsSortViewType = -1;
    fLoadLastOpenedDirectories = fModifyRecoveryModelToSimple = fHoldPermissionsOnMove = false;
    fDeleteEmptyFoldersAfterMove = fLogMoveOperations = fCreateUndoScriptForMoveOperations = false;
    fMoveAppendToWrittenDisc = false;
    fOpenSavedFiles = fAppendToExisting = fOLEListExportExpandedOnly = fPostScanActions = false;
    fTreeMapUseCriticalSection = fOLEEnumerateSingleFiles = fIsWebClient = fUseAlwaysUNC = false;
    fDuplicatesLoadPerDirectory = fScanMD5CheckSum = fCalcDirTreeSim = false;
    fHideRootsWithNoAccess = fVerbose = fShowEmptyFolders = false;
    fSortType = stSize;

    fVerticalSplitterLeft = -1;
    fTabIndex = fOptionsTabIndex = fDistributionsTabIndex = fFileSearchTabIndex = fConfigScanTabIndex = 0;
    fScansListHeight = 138;
    fChartType = fChartTypeOnChartPage = dvtPieChart;
    fChartOtherSliceValue = 2;
    fChartOtherSliceColor = 0xC0C0C0;
    fChartFreeSpaceColor = 0xC000C0;
    // A set of bits, one for each type of value the history shows. WriteOptions puts the same
    // single bit back when the set is empty.
    fHistoryShowTypes = HistoryShowTypeBit(THistoryShowType::st_alloc);
    fFileAgesDateType = vt_LastChange;
    fSizeDistributionSizeType = vt_Size;
    fTreeMapMinSize = 50;
    fBoldValue = 15;
    // The window colour of the default desktop scheme is white.
    fIndicatorBarColor1 = 0xFFFFFF - 0x0F0F;
    fIndicatorBarColor2 = 0xFF8080;
    fFilterFolderValue = 0;
    fScanRefreshDelay = 5;
    fScanInPogressRefreshDelay = 1;
    fViewType = vt_Alloc;
    fExpandMinSize = 10;
    fMoveAction = 0;
    fMovePreserveDirectoryLevel = 0;
    fMoveLeaveLinkType = ltNone;
    fMoveFileCollisionBehavior = fcbKeepExisting;
    fDefaultCheckStateListIndex = 0;
    fTopFilesCount = 100;
    fDuplicatesMinValue = 10240;
    fDuplicatesCriteria = 517;
    fScanArchiveDistanceDefault = 365;
    fDefaultCostPerGB = 1.0;
    fLastSelectedScanType = TScanType::st_Windows;
    // Another bit set, with one bit per view at the position of its enum value.
    fSimFolderViewsActive = 1 << sfv_Details;
    fSimFolderScore = 80;
    fSimFolderMinSize = 1048576;

    // Cleared one by one because InitDefaults can run on an object already in use; texts from the
    // options read before must not survive it. A new text option belongs in this list as well.
    for (QString* text : {&fLastOpenedRoots,
                          &fChartTitle,
                          &fReportTitle,
                          &fHTMLStyleSheet,
                          &fXMLStyleSheet,
                          &fDefaultExcelExportFile,
                          &fDefaultExcelExportFileW,
                          &fTextExportPath,
                          &fHTMLExportPath,
                          &fLastSelectedServer,
                          &fLastSelectedDatabase,
                          &fValidSQLServers,
                          &fValidDB2Servers,
                          &fValidORACLEServers,
                          &fValidMySQLServers,
                          &fLastSuccessfullMSSQLConnectionString,
                          &fLastSuccessfullMSAccessConnectionString,
                          &fLastSuccessfullOracleConnectionString,
                          &fLastSuccessfullDB2ConnectionString,
                          &fLastSuccessfullMySQLConnectionString,
                          &fLastSuccessfullFireBirdConnectionString,
                          &fMovePath,
                          &fZipPath,
                          &fExecPath,
                          &fLogFilePath,
                          &fUndoScriptForMoveOperations,
                          &fOLEAuthentificatedUser,
                          &fOnlyFoldersOfThisOwner,
                          &fDuplicatesExcludePattern,
                          &fLastSelectedExchangeServer})
        text->clear();
    // The currency comes from the user's locale and the word from the translation, so this default
    // differs between machines.
    fDefaultCostUnit = QLocale().currencySymbol() + "/" + Tr("year");

    // The option objects are made only when missing, so a repeated run keeps those that exist, and
    // after FreeOptionObjects they are made anew.
    if (!fPredefinedSearchOptions)
        fPredefinedSearchOptions = new TSearchQueryCollectionHM(this);
    // Unlike its neighbours, the search filter is also emptied here, by assigning a fresh
    // collection to the existing object. The object and the pointers to it stay valid.
    if (!fSearchOptions)
        fSearchOptions = new TSearchOptionCollectionHM(true);
    *fSearchOptions = TSearchOptionCollectionHM(true);
    fLastSelectedSavedFileSearchIndex = -1;
    fPostScanFilePattern.clear();
    if (!fFileAges)
        fFileAges = new TFileAges(this);
    if (!fSizeDist)
        fSizeDist = new TSizeDistribution(this);
    if (!fFileTypes)
        fFileTypes = new TStandardFileTypes(this);
    if (!fConnectionStrings)
        fConnectionStrings = new TStringList(this);
    if (!fExportOptions)
        fExportOptions = new TExportOptionCollection(this);
    if (!fDeduplicationOptions)
        fDeduplicationOptions = new TDeduplicationOptions(this);
    if (!fDefaultSSHLogin)
        fDefaultSSHLogin = new TSSHLoginInformation(this);

    // The database time-out and the enumerator flags come from the registry.
    fDBCommandTimeout = fIsUserAnAdmin
                            ? ReadMachineInteger(QStringLiteral("timeout"), 120)
                            : ReadOrDefault(
                                  [] {
                                      // Users who cannot write machine-wide settings have a
                                      // time-out of their own below HKEY_CURRENT_USER. In both
                                      // places a missing or unreadable value gives 120.
                                      TKovRegIniFile key(SettingsKey, HKEY_CURRENT_USER);
                                      return key.ReadInteger(QString(), QStringLiteral("timeout"), 120);
                                  },
                                  120, QStringLiteral("timeout"));
    // The reader is tested first, so a machine without a readable key yields false without a
    // warning in the log.
    const bool noElevation =
        RegistryReaderHKLM() && ReadMachineInteger(QStringLiteral("DisableRightsElevation"), 0) != 0;
    fEnumeratorFlags = DefaultEnumeratorFlags(noElevation);
}

void TGlobalOptionsHM::FreeOptionObjects()
{
    // Sets the member to null after the deletion. InitDefaults and the methods that test these
    // pointers rely on it, and a second call does no harm, as deleting null does nothing.
    auto release = [](auto*& p) {
        delete p;
        p = nullptr;
    };
    release(fPredefinedSearchOptions);
    release(fSearchOptions);
    release(fExportOptions);
    release(fFileAges);
    release(fSizeDist);
    release(fConnectionStrings);
    release(fDefaultSSHLogin);
    fCurrentUserRegIniFile.reset();
    release(fFileTypes);
    release(fDeduplicationOptions);
    release(fCheckStateStrings);
    ResetRegistryAccess();
    // The base class comes last, after everything that this class adds has been released.
    TKOVDiskSpaceGlobalOptions::FreeOptionObjects();
}

void TGlobalOptionsHM::ReadOptions(bool pReadRegisteredObjects)
{
    {
        // While the flag is set, the property setters change the value in memory but do not write
        // it to the machine registry. Without it, merely reading an options file would change
        // settings for the whole machine. The guard clears the flag when the block ends, also
        // after an exception.
        fReadingOptions = true;
        auto done = qScopeGuard([this] { fReadingOptions = false; });
        TKOVDiskSpaceGlobalOptions::ReadOptions(pReadRegisteredObjects);
    }
    ReadPrintingAndRecentPaths();
    // Runs after the file was read, so the machine-wide values win over those in the file. A user
    // without write access there keeps what the file says.
    if (RegistryWriterHKLM()) {
        fHideFilesAlways = ReadMachineInteger(QStringLiteral("HideFilesAlways"), 0) != 0;
        fHideUsersList = ReadMachineInteger(QStringLiteral("HideUsersList"), 0) != 0;
        // Calls the base class setter directly: the setter of this class would write the value
        // just read back to the registry. A missing entry leaves the present number.
        TKOVCommonGlobalOptions::SetMaximumThreads(
            ReadMachineInteger(QStringLiteral("MaxSubThreads"), GetMaximumThreads()));
        // A number outside the range of the enum is ignored here, and the priority stays as it
        // was.
        const int priority = ReadMachineInteger(QStringLiteral("ServicePriority"), int(GetThreadPriority()));
        if (priority >= tpIdle && priority <= tpTimeCritical)
            TKOVCommonGlobalOptions::SetThreadPriority(TThreadPriority(priority));
        const int workItemPriority = ReadMachineInteger(QStringLiteral("WorkItemPriority"), tpNormal);
        // Here, other than with the service priority, a number out of range resets the value to
        // normal.
        fWorkItemPriority = workItemPriority >= tpIdle && workItemPriority <= tpTimeCritical
                                ? TThreadPriority(workItemPriority)
                                : tpNormal;
        // The spelling of the entry's name must stay the same as in
        // SetProcessChangeJournalInterval, or values already stored would no longer be found.
        fProcessChangeJournalInterval =
            ReadMachineInteger(QStringLiteral("ProcessChangeJournalIntervall"), 300000);
        fIniFileFullPath = ReadMachineString(QStringLiteral("HarrowmereIni"), fIniFileFullPath);
        fReportToEventLog = ReadMachineInteger(QStringLiteral("ReportToEventLog"), 0) != 0;
    }
    // An automation client's session never shows the scans list.
    if (fStartedAsAutomationServer)
        fShowDrivesPanel = false;
    // The file can hold a number that is no valid column for this option. Anything outside vt_Size
    // to vt_Files falls back to vt_Size.
    if (fViewType < vt_Size || fViewType > vt_Files)
        fViewType = vt_Size;
    if (ReadOldFormat()) {
        // Brings settings of the old format into the present form. The single export list is
        // spread over the media, provided both objects exist and the section is there.
        IOptionsReaderWriter& rw = OptionsReaderWriter();
        rw.MoveToFirstLevelSection();
        if (fExportOptions && fMedia && rw.SectionExists(QStringLiteral("ExportOptions")))
            fExportOptions->ApplyToMediaOptions(*fMedia);
        // Makes the chart type fit the tab that was open. Tab 0 holding a file-age chart becomes a
        // pie chart, tab 7 holding a pie chart becomes the file-age chart, and tab 3 takes the
        // extensions bar chart whatever was stored.
        if (fTabIndex == 0 && fChartType != dvtPieChart && fChartType != dvtBarChart &&
            fChartType != dvtTreemap && fChartType != dvtExtensionsPieChart && fChartType != dvtUsersPieChart)
            fChartType = dvtPieChart;
        else if (fTabIndex == 7 && fChartType != dvtAgeOfFiles && fChartType != dvtSizeOfFiles)
            fChartType = dvtAgeOfFiles;
        else if (fTabIndex == 3)
            fChartType = dvtExtensionsBarChart;
    }
}

bool TGlobalOptionsHM::ReadOldFormat()
{
    // The old format kept one export list for all media and had no
    // per-medium section; every file this program writes has that section,
    // and the AppVersion it writes is no older format's, however low.
    const TVersion written = LastReadAppVersion();
    // A version of 0.0 or below, or one from 5.3 on, is not the old format. A file of version 5.2
    // is old when it has no Media section and current when it has one.
    if (written <= TVersion(0, 0) || written >= TVersion(5, 3))
        return false;
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    return !rw.SectionExists(QStringLiteral("Media"));
}

bool TGlobalOptionsHM::WriteOptions()
{
    // An automation client's session never changes the user's settings.
    if (fStartedAsAutomationServer)
        return true;
    // Wasted space is not kept as the selected view over a restart. The value in memory changes as
    // well, not just the one written.
    if (fViewType == vt_Wasted)
        fViewType = vt_Size;
    // Keeps at least one type in the history, so that it does not come up empty at the next start.
    if (fHistoryShowTypes == 0)
        fHistoryShowTypes = HistoryShowTypeBit(THistoryShowType::st_alloc);
    WritePrintingAndRecentPaths();
    return TKOVDiskSpaceGlobalOptions::WriteOptions();
}

namespace {

// Reading and writing share these names; a change to them would lose the margins and recent paths
// already stored.
const QString PrintMarginsSection = QStringLiteral("PrintMargins");
const QString RecentlyUsedSection = QStringLiteral("RecentlyUsedFilePaths");

} // namespace

std::unique_ptr<TRecentlyUsedStrings> TGlobalOptionsHM::CreateRecentlyUsedList() const
{
    return std::make_unique<TRecentlyUsedPaths>(MaxRecentlyUsedFilePaths);
}

void TGlobalOptionsHM::ReadPrintingAndRecentPaths()
{
    // Each of the two parts starts again from the first-level section, so neither depends on where
    // the other left the reader.
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    // The four margins as the sides of a rectangle: its right and bottom
    // are the left and top plus its width and height.
    const QRect margins = ReadRect(PrintMarginsSection, PrintMarginsRect());
    // A margin is never negative.
    PrintMarginLeft = std::max(0, margins.left());
    PrintMarginTop = std::max(0, margins.top());
    // Takes left plus width because QRect::right() is one less for historical reasons. With left
    // 10 and right 20 the stored width is 10, and 10 + 10 gives 20 again, while right() would give
    // 19 and lose one unit at each start.
    PrintMarginRight = std::max(0, margins.left() + margins.width());
    PrintMarginBottom = std::max(0, margins.top() + margins.height());
    // Follows the four assignments, as the new margins must be in place before they are applied.
    ApplyPrintMargins();
    rw.MoveToFirstLevelSection();
    RecentlyUsedFilePaths().ReadProperties(rw, RecentlyUsedSection);
}

QRect TGlobalOptionsHM::PrintMarginsRect() const
{
    // The size is the plain difference and may be negative: left 20 and right 10 give a width of
    // -10, and the sum on reading leads back to 10. The current margins also serve as the default
    // when none are stored.
    return QRect(QPoint(PrintMarginLeft, PrintMarginTop),
                 QSize(PrintMarginRight - PrintMarginLeft, PrintMarginBottom - PrintMarginTop));
}

void TGlobalOptionsHM::WritePrintingAndRecentPaths()
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    WriteRect(PrintMarginsSection, PrintMarginsRect());
    rw.MoveToFirstLevelSection();
    RecentlyUsedFilePaths().WriteProperties(rw, RecentlyUsedSection);
}

bool TGlobalOptionsHM::WriteSearchFilter()
{
    // Saves the filter alone, without the other options. The property is found through the
    // meta-object, so that it is written under the same name as in a full save.
    const QMetaProperty property = TRTTI::FindProperty(metaObject(), QStringLiteral("SearchOptions"));
    if (!property.isValid())
        return false;
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    TKOVSerializer::WritePropertyValue(this, rw, property, QString::fromLatin1(property.name()));
    return rw.EnsureWriteSettings(true);
}

// ---- registry-backed settings ----

void TGlobalOptionsHM::WriteMachineValue(const QString& pName, int pValue)
{
    // The caller must have checked that RegistryWriterHKLM is not null, as the three setters below
    // do. A failed write is shown with the full key name and does not reach the caller, so the
    // value in memory may then differ from the registry.
    try {
        RegistryWriterHKLM()->WriteInteger(QString(), pName, pValue);
    } catch (const Exception& e) {
        TDialog::ShowError(e.Message() + "; HKLM\\" + SettingsKey + "\\" + pName);
    }
}

void TGlobalOptionsHM::SetMaximumThreads(int pValue)
{
    // Without write access to the machine scope the call changes nothing, not even in memory.
    if (!RegistryWriterHKLM() || pValue == GetMaximumThreads())
        return;
    TKOVCommonGlobalOptions::SetMaximumThreads(pValue);
    // Writes what the getter returns after the base setter ran, not pValue itself, so the registry
    // gets the number that is really in effect.
    if (!fReadingOptions)
        WriteMachineValue(QStringLiteral("MaxSubThreads"), GetMaximumThreads());
}

void TGlobalOptionsHM::SetThreadPriority(TThreadPriority pValue)
{
    // The same rule as for the threads: no machine scope, no change. An unchanged value is not
    // written again.
    if (!RegistryWriterHKLM() || pValue == GetThreadPriority())
        return;
    TKOVCommonGlobalOptions::SetThreadPriority(pValue);
    if (!fReadingOptions)
        WriteMachineValue(QStringLiteral("ServicePriority"), int(pValue));
}

void TGlobalOptionsHM::SetProcessChangeJournalInterval(int pValue)
{
    if (!RegistryWriterHKLM() || pValue == fProcessChangeJournalInterval)
        return;
    fProcessChangeJournalInterval = pValue;
    // While options are being read the value goes to memory only; ReadOptions takes the machine's
    // own value afterwards.
    if (!fReadingOptions)
        WriteMachineValue(QStringLiteral("ProcessChangeJournalIntervall"), pValue);
}

TKovRegIniFile* TGlobalOptionsHM::CurrentUserRegIniFile()
{
    // Opened at first use and kept until ResetRegistryAccess or FreeOptionObjects; the caller does
    // not own it.
    if (!fCurrentUserRegIniFile)
        fCurrentUserRegIniFile = std::make_unique<TKovRegIniFile>(SettingsKey, HKEY_CURRENT_USER);
    return fCurrentUserRegIniFile.get();
}

TKovRegIniFile* TGlobalOptionsHM::RegistryWriter()
{
    // Settings go to the machine when the user may write there, else to the user's own key.
    if (TKovRegIniFile* machine = RegistryWriterHKLM())
        return machine;
    return CurrentUserRegIniFile();
}

TKovRegIniFile* TGlobalOptionsHM::RegistryReader()
{
    // Asks for the writer although it only reads. Values are thus read from where RegistryWriter
    // puts them: a user who can read the machine key but not write it works with the user's key in
    // both directions.
    if (RegistryWriterHKLM())
        if (TKovRegIniFile* machine = RegistryReaderHKLM())
            return machine;
    return CurrentUserRegIniFile();
}

// ---- connection strings ----

void TGlobalOptionsHM::WriteConnectionString(const QString& pValue, bool pForceRegistry)
{
    // The string is turned into its stored form before it is written, here and in the registry;
    // ReadConnectionString converts it back.
    const auto writeToOptionsFile = [&] {
        WriteString(QStringLiteral("ConnectionString"), StoredConnectionString(pValue));
    };
    // A client keeps its connection in the options file, unless the registry is forced. Even when
    // forced, the file is the last resort if the machine key cannot be written.
    if (fClientMode && !pForceRegistry) {
        writeToOptionsFile();
    } else if (TKovRegIniFile* machine = RegistryWriterHKLM()) {
        machine->WriteString(QString(), QStringLiteral("ConnectionString"), StoredConnectionString(pValue));
        machine->WriteBool(QString(), QStringLiteral("InitialDatabaseConnectionDone"), true);
        // TDateTime counts in days, so this is the date ten days from today.
        machine->WriteInteger(QString(), QStringLiteral("NextMDBCompact"), int(Today()) + 10);
    } else {
        writeToOptionsFile();
    }
    AddConnectionString(pValue);
}

QString TGlobalOptionsHM::ReadConnectionString(bool pForceRegistry)
{
    // An empty entry in the options file does not end the search; the registry is then asked as
    // for a program that is no client.
    if (fClientMode && !pForceRegistry) {
        const QString stored = ReadString(QStringLiteral("ConnectionString"), QString());
        if (!stored.isEmpty())
            return ConnectionStringFromStored(stored);
    }
    const auto userValue = [] {
        return ReadOrDefault(
            [] {
                TKovRegIniFile key(SettingsKey, HKEY_CURRENT_USER);
                return ConnectionStringFromStored(
                    key.ReadString(QString(), QStringLiteral("ConnectionString"), QString()));
            },
            QString(), QStringLiteral("ConnectionString"));
    };
    // Who can write the machine key gets the machine's string, even when it is empty, and the
    // user's own is not looked at.
    if (RegistryWriterHKLM())
        return ConnectionStringFromStored(ReadMachineString(QStringLiteral("ConnectionString"), QString()));
    // Who can only read the machine key gets the user's own string first and the machine's when
    // there is none. Without read access the user's string is all there is.
    if (RegistryReaderHKLM()) {
        const QString user = userValue();
        return user.isEmpty()
                   ? ConnectionStringFromStored(ReadMachineString(QStringLiteral("ConnectionString"), QString()))
                   : user;
    }
    return userValue();
}

void TGlobalOptionsHM::AddConnectionString(const QString& pValue)
{
    // The list for the user to choose from holds each string once and without its password.
    // Strings that differ in the password alone therefore become one entry.
    const QString withoutPassword = ConnectionStringWithoutPassword(pValue);
    if (fConnectionStrings && !withoutPassword.isEmpty() &&
        !fConnectionStrings->Strings.contains(withoutPassword))
        fConnectionStrings->Strings.append(withoutPassword);
    // Filed under the database type set at this moment, so SetDBOptions must have run for the same
    // connection string before.
    SetLastSuccessfullConnectionString(fDBConfig.DBType, pValue);
}

QString TGlobalOptionsHM::GetLastSuccessfullConnectionString(TDBType pKind) const
{
    // Has no default branch, so that compilers can warn when a new database type is not handled. A
    // number outside the enum reaches the exception at the end.
    switch (pKind) {
    case UNDEF:
        return QString();
    case MS_SQL_SERVER:
        return fLastSuccessfullMSSQLConnectionString;
    case MS_ACCESS:
        return fLastSuccessfullMSAccessConnectionString;
    case IBM_DB2:
        return fLastSuccessfullDB2ConnectionString;
    case ORACLE:
        return fLastSuccessfullOracleConnectionString;
    case MY_SQL:
        return fLastSuccessfullMySQLConnectionString;
    case FIREBIRD:
        return fLastSuccessfullFireBirdConnectionString;
    }
    throw EUnknownEnumException(QStringLiteral("TDBType"), int(pKind));
}

void TGlobalOptionsHM::SetLastSuccessfullConnectionString(TDBType pKind, const QString& pValue)
{
    switch (pKind) {
    case MS_SQL_SERVER:
        fLastSuccessfullMSSQLConnectionString = pValue;
        break;
    case MS_ACCESS:
        fLastSuccessfullMSAccessConnectionString = pValue;
        break;
    case IBM_DB2:
        fLastSuccessfullDB2ConnectionString = pValue;
        break;
    case ORACLE:
        fLastSuccessfullOracleConnectionString = pValue;
        break;
    case MY_SQL:
        fLastSuccessfullMySQLConnectionString = pValue;
        break;
    case FIREBIRD:
        fLastSuccessfullFireBirdConnectionString = pValue;
        break;
    // Other than the getter, this ignores UNDEF and unknown types, since there is no place to keep
    // their string.
    default:
        break;
    }
}

// ---- derived options ----

void TGlobalOptionsHM::SetSizeUnit(TSizeUnit pValue)
{
    // Remembers the unit before it is replaced, and only on a real change. Going from suMega to
    // suGiga keeps suMega as the last unit, and setting suGiga a second time does not overwrite
    // it.
    if (pValue != SizeUnit())
        fLastSizeUnit = SizeUnit();
    TKOVDiskSpaceGlobalOptions::SetSizeUnit(pValue);
}

void TGlobalOptionsHM::SetViewType(TViewType pValue)
{
    if (pValue == fViewType)
        return;
    // A number of files cannot be compared with the total disk space, so that line of the history
    // is switched off. Going back to a size view does not switch it on again.
    if (pValue == vt_Files)
        fHistoryShowTotalDiskSpace = false;
    TKOVDiskSpaceGlobalOptions::SetViewType(pValue);
}

void TGlobalOptionsHM::SetChartType(TDiskSpaceManagementViewType pValue)
{
    // The treemap starts at a zoom of 100. The two distribution charts share one page, and
    // fShowFileAges says which of them it shows, so it has to follow the chart type.
    if (pValue == dvtTreemap)
        fChartZoom = 100;
    else if (pValue == dvtAgeOfFiles)
        fShowFileAges = true;
    else if (pValue == dvtSizeOfFiles)
        fShowFileAges = false;
    TKOVDiskSpaceGlobalOptions::SetChartType(pValue);
}

bool TGlobalOptionsHM::PieChartActive() const
{
    // The chart type alone is not enough: it keeps its value while another tab is open.
    return fTabIndex == 0 && (ChartType() == dvtPieChart || ChartType() == dvtExtensionsPieChart ||
                              ChartType() == dvtUsersPieChart);
}

bool TGlobalOptionsHM::GetToolbarVisible(int pViewIndex) const
{
    // Several views share one flag: 0 to 2 the chart toolbar, 9 and 10 the distribution toolbar.
    // The numbers must match those in SetToolbarVisible.
    switch (pViewIndex) {
    case 0:
    case 1:
    case 2:
        return fShowChartToolbar;
    case 3:
        return fShowHistoryToolbar;
    case 4:
        return fShowDetailsListToolbar;
    case 5:
        return fShowExtensionsListToolbar;
    case 6:
        return fShowUsersListToolbar;
    case 7:
        return fShowTopFilesListToolbar;
    case 8:
        return fShowDuplicatesListToolbar;
    case 9:
    case 10:
        return fShowDistributionToolBar;
    default:
        return false;
    }
}

void TGlobalOptionsHM::SetToolbarVisible(int pViewIndex, bool pValue)
{
    // The switch only picks the flag and the assignment follows once at the end. Hiding the
    // toolbar of view 1 hides it for 0 and 2 too. An unknown index returns before the pointer is
    // used.
    bool* flag = nullptr;
    switch (pViewIndex) {
    case 0:
    case 1:
    case 2:
        flag = &fShowChartToolbar;
        break;
    case 3:
        flag = &fShowHistoryToolbar;
        break;
    case 4:
        flag = &fShowDetailsListToolbar;
        break;
    case 5:
        flag = &fShowExtensionsListToolbar;
        break;
    case 6:
        flag = &fShowUsersListToolbar;
        break;
    case 7:
        flag = &fShowTopFilesListToolbar;
        break;
    case 8:
        flag = &fShowDuplicatesListToolbar;
        break;
    case 9:
    case 10:
        flag = &fShowDistributionToolBar;
        break;
    default:
        return;
    }
    *flag = pValue;
}

void TGlobalOptionsHM::SetShowEmptyFolders(bool pValue)
{
    fShowEmptyFolders = pValue;
    // A minimum size would still hide empty folders, so it is reset. Switching the option off
    // leaves the filter as it is.
    if (pValue)
        fFilterFolderValue = 0;
}

// Receives the name of the option that changed. It is empty until somebody installs it, so the
// setters test it before the call.
std::function<void(const char*)> TGlobalOptionsHM::ViewOptionChanged;

void TGlobalOptionsHM::SetShowCheckBoxesInDetails(bool pValue)
{
    if (pValue == fShowCheckBoxesInDetails)
        return;
    fShowCheckBoxesInDetails = pValue;
    if (ViewOptionChanged)
        ViewOptionChanged("ShowCheckBoxesInDetails");
}

// With the path column hidden, switching to the flat list shows it and notes that in
// fFullPathShownForFlatDetails; switching back hides it and clears the note. A column the user had
// shown already gets no note and stays visible.
void TGlobalOptionsHM::SetShowDetailsPlain(bool pValue)
{
    fShowDetailsPlain = pValue;
    // Flat rows come from many folders: the path tells them apart. A column
    // shown for that alone goes again with the flat list.
    if (fColumns && fColumns->Contains(vt_FullPath)) {
        // A reference into the column's own settings: the assignments below change the column
        // itself.
        bool& visible = fColumns->Column(vt_FullPath).Media().GetItem(cmScreen).Visible;
        if (pValue && !visible) {
            visible = true;
            fFullPathShownForFlatDetails = true;
        } else if (!pValue && fFullPathShownForFlatDetails) {
            visible = false;
            fFullPathShownForFlatDetails = false;
        }
        // The order of the visible columns is kept elsewhere and must be worked out again after a
        // column came or went.
        fColumns->InvalidateColumnOrder();
    }
    if (ViewOptionChanged)
        ViewOptionChanged("ShowDetailsPlain");
}

void TGlobalOptionsHM::SetShowLongTooltips(bool pValue)
{
    fShowLongTooltips = pValue;
    if (ViewOptionChanged)
        ViewOptionChanged("ShowLongTooltips");
}

void TGlobalOptionsHM::SetIsWebClient(bool pValue)
{
    fIsWebClient = pValue;
    // The web client brings two other options with it: UNC paths are used and deleted files are
    // not greyed out. Passing false later does not bring their earlier values back.
    if (pValue) {
        fUseAlwaysUNC = true;
        SetGreyOutDeletedFiles(false);
    }
}

void TGlobalOptionsHM::SetScanADS(bool pValue)
{
    // One flag stands for hard links and alternate data streams together, so switching it off also
    // ends the counting of a hard-linked file once.
    if (pValue)
        fEnumeratorFlags.Include(heoTrackHardLinksAndADS);
    else
        fEnumeratorFlags.Exclude(heoTrackHardLinksAndADS);
}

void TGlobalOptionsHM::SetScanExchangeWithRedemption(bool pValue)
{
    if (pValue)
        fEnumeratorFlags.Include(heoLegacy);
    else
        fEnumeratorFlags.Exclude(heoLegacy);
}

void TGlobalOptionsHM::SetSortByName(bool pValue)
{
    SetSortType(pValue ? stName : stSize);
}

void TGlobalOptionsHM::SetMoveRenameExistingFiles(bool pValue)
{
    fMoveFileCollisionBehavior = pValue ? fcbRenameExisting : fcbKeepExisting;
}

void TGlobalOptionsHM::SetStubFileType(TStubFileType pValue)
{
    // A shell shortcut is mapped to a symbolic link; each other stub type means that a move leaves
    // no link behind.
    fMoveLeaveLinkType = pValue == TStubFileType::sfShellShortCut ? ltSymbolicLink : ltNone;
}

bool TGlobalOptionsHM::ExpandableExcelReport() const
{
    return fMedia && fMedia->Settings(cmExcel).fExpandableReport;
}

void TGlobalOptionsHM::SetExpandableExcelReport(bool pValue)
{
    if (fMedia)
        fMedia->Settings(cmExcel).fExpandableReport = pValue;
}

void TGlobalOptionsHM::SetFileAgesDateType(TViewType pValue)
{
    // Only the three date columns make sense for file ages; another column falls back to the last
    // change, which is also the default.
    fFileAgesDateType = pValue == vt_LastChange || pValue == vt_LastAccess || pValue == vt_CreationDate
                            ? pValue
                            : vt_LastChange;
}

void TGlobalOptionsHM::SetSizeDistributionSizeType(TViewType pValue)
{
    fSizeDistributionSizeType = pValue == vt_Size || pValue == vt_Alloc ? pValue : vt_Size;
}

TCheckedPathList& TGlobalOptionsHM::CheckedPaths()
{
    // Made at first use. Paths that no longer exist are kept when deleted files are not greyed
    // out, the same inversion that SetGreyOutDeletedFiles applies to an existing list.
    if (!fCheckedPaths)
        fCheckedPaths = std::make_unique<TCheckedPathList>(!fGreyOutDeletedFiles);
    return *fCheckedPaths;
}

void TGlobalOptionsHM::SetGreyOutDeletedFiles(bool pValue)
{
    if (pValue == fGreyOutDeletedFiles)
        return;
    fGreyOutDeletedFiles = pValue;
    // The list takes the matching kind and keeps its entries.
    if (fCheckedPaths)
        fCheckedPaths->SetKeepsInvalidPaths(!pValue);
}

void TGlobalOptionsHM::ClearCheckedPaths()
{
    if (fCheckedPaths)
        fCheckedPaths->Clear();
}

TCheckState TGlobalOptionsHM::GetCheckStateByPath(const QString& pPath) const
{
    // Does not create the list: without one, nothing has been checked yet.
    if (!fCheckedPaths)
        return TCheckState::csUncheckedNormal;
    const TCheckState state = fCheckedPaths->StateOf(pPath);
    // The normal unchecked state can also mean that the path is not in the list. With UNC paths in
    // use the entry may be stored under its UNC form, so that is looked up before the answer
    // stands.
    if (state != TCheckState::csUncheckedNormal || !fUseAlwaysUNC)
        return state;
    return fCheckedPaths->StateOf(TPath::ToUNC(pPath));
}

TStringList* TGlobalOptionsHM::CheckStateStrings()
{
    // The texts are translated once, at first use, and keep that language until FreeOptionObjects
    // releases them.
    if (!fCheckStateStrings) {
        fCheckStateStrings = new TStringList(this);
        fCheckStateStrings->Strings = {Tr("GUI default"), Tr("Web Client"), Tr("Custom 1"), Tr("Custom 2"),
                                       Tr("Custom 3")};
    }
    return fCheckStateStrings;
}

QString TGlobalOptionsHM::GetExportPath(TMediaType pMedium) const
{
    switch (pMedium) {
    case cmExcel:
        return fDefaultExcelExportFile;
    // Text and CSV share one path, here and in SetExportPath, so setting one changes the other.
    case cmText:
    case cmCSV:
        return fTextExportPath;
    case cmHTML:
        return fHTMLExportPath;
    default:
        return QString();
    }
}

void TGlobalOptionsHM::SetExportPath(TMediaType pMedium, const QString& pPath)
{
    // Characters that Windows does not allow in file names become "_": a<b>?.xls turns into
    // a_b__.xls. Colons and slashes stay, because the text is a whole path. The caller's string is
    // not changed.
    QString path = pPath;
    for (QChar& c : path)
        if (c.unicode() < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'?' || c == u'*')
            c = u'_';
    switch (pMedium) {
    case cmExcel:
        fDefaultExcelExportFile = path;
        break;
    case cmText:
    case cmCSV:
        fTextExportPath = path;
        break;
    case cmHTML:
        fHTMLExportPath = path;
        break;
    default:
        break;
    }
}

namespace {

QString GenerateTitle(const QString& pTemplate, const QString& pPath)
{
    // For the template "%PATH% on %COMPUTERNAME%" the parts are "" and " on %COMPUTERNAME%"; the
    // second is expanded and the path is then put between them. Empty parts must be kept, or the
    // path would be lost at the start or end. A template without %PATH% gives a title without the
    // path.
    if (pTemplate.isEmpty())
        return pPath;
    // Only the template's own variables are expanded: a path holding "%...%"
    // is shown as it is.
    const QStringList parts = pTemplate.split(QLatin1String("%PATH%"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    QStringList expanded;
    for (const QString& part : parts)
        expanded << TSystem::ExpandEnvironmentStrings(part);
    return expanded.join(pPath);
}

} // namespace

QString TGlobalOptionsHM::ExportFileNameInFix() const
{
    if (!fIncludeDateInExportFileNames)
        return QString();
    // In the pattern MM is the month and mm the minute. There is no colon, which Windows would not
    // accept in a file name.
    return QDateTime::currentDateTime().toString(QStringLiteral("_yy-MM-dd_HHmm"));
}

QString TGlobalOptionsHM::GenerateReportTitle(const QString& pPath) const
{
    return GenerateTitle(fReportTitle, pPath);
}

QString TGlobalOptionsHM::GenerateChartTitle(const QString& pPath) const
{
    return GenerateTitle(fChartTitle, pPath);
}

qint64 TGlobalOptionsHM::SizeUnitFactor() const
{
    // The automatic unit counts as megabytes, since a single factor is needed here.
    switch (SizeUnit()) {
    case suByte:
        return 1;
    case suKilo:
        return 1024;
    case suMega:
    case suAuto:
        return 1048576;
    case suGiga:
        return 1073741824;
    case suTera:
        return 1099511627776LL;
    default:
        throw EUnknownEnumException(QStringLiteral("TSizeUnit"), int(SizeUnit()));
    }
}

bool TGlobalOptionsHM::InSearchMode() const
{
    // A collection that exists but holds no condition is not a filter.
    return fSearchOptions && !fSearchOptions->IsEmpty();
}

QString TGlobalOptionsHM::SearchInformation(bool pDetailed) const
{
    if (!InSearchMode())
        return QString();
    QString text = Tr("Filter active");
    if (pDetailed)
        text += QStringLiteral(":  ") + fSearchOptions->ToLabelString();
    return text;
}

QString TGlobalOptionsHM::SearchOptionsXML() const
{
    return InSearchMode() ? fSearchOptions->ToXMLString() : QString();
}

void TGlobalOptionsHM::SetSearchOptionsXML(const QString& pXML)
{
    // The XML is read into a separate collection first, so text that breaks off half-way cannot
    // leave half a filter in force. Empty or unreadable XML clears the filter. The existing object
    // is assigned to, not replaced.
    if (!fSearchOptions)
        fSearchOptions = new TSearchOptionCollectionHM(true);
    TSearchOptionCollectionHM read(true);
    if (pXML.isEmpty() || !read.FromXMLString(pXML))
        read = TSearchOptionCollectionHM(true);
    *fSearchOptions = read;
}

const QString ScanServiceName = QStringLiteral("Harrowmere_Agent");

QString ServiceStateToString(quint32 pState)
{
    // In the order of the Windows service states, which start at 1: state 4 is found at index 3,
    // "Service running". Error codes such as 1060 lie outside the range and give an empty text.
    static const char* const texts[] = {"Service stopped", "Service starting",   "Service stopping",
                                        "Service running", "Service continuing", "Service pausing",
                                        "Service paused"};
    if (pState < 1 || pState > 7)
        return QString();
    return Tr(texts[pState - 1]);
}

quint32 StartScanServiceIfStopped(const QString& pMachine)
{
    const quint32 state = TServiceControl::GetState(ScanServiceName, pMachine);
    // Only a stopped or paused service is dealt with; for the rest the state is returned. The
    // return value thus has two meanings: a state when nothing was done, else the result of the
    // start or continue.
    if (state != ServiceState::Stopped && state != ServiceState::Paused)
        return state;
    // Nobody could answer a question in an automation session, so the service is left as it is.
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (options && options->StartedAsAutomationServer())
        return state;
    // Begins with a space of its own, because the sentence below has none before its "%s". For the
    // local machine it is empty and the sentence still reads correctly.
    const QString where =
        pMachine.isEmpty()
            ? QString()
            : QStringLiteral(" ") + Tr("on the observing server \"%s\"").replace("%s", pMachine);
    const QString question =
        Tr("The scan service \"Harrowmere Agent\" is not running%s.").replace("%s", where) +
        QStringLiteral("\r\n") + Tr("This service has to be started to execute scans on this machine.") +
        QStringLiteral("\r\n\r\n") + Tr("Do you want to start the service now?");
    if (TDialog::Show(question, TKovDialogType::dtConfirmation, {dbYes, dbNo}, drYes) != drYes)
        return state;
    // A paused service is still running as a process, so it has to be continued and cannot be
    // started.
    if (state == ServiceState::Paused)
        return TServiceControl::Continue(ScanServiceName, pMachine);
    return TServiceControl::Start(ScanServiceName, pMachine);
}

quint32 RestartScanService(const QString& pMachine)
{
    const quint32 state = TServiceControl::GetState(ScanServiceName, pMachine);
    if (state == ServiceState::Stopped)
        return TServiceControl::Start(ScanServiceName, pMachine);
    // A service that is just continuing, or is not installed, needs no restart, and 0 reports this
    // as no error.
    if (state == ServiceState::ContinuePending || state == 1060)
        return 0;
    // A service whose state could not be read is not stopped behind its back.
    if (state == ServiceState::Unknown)
        return state;
    // A stop that does not come within a minute leaves the service as it is.
    const quint32 stopped = TServiceControl::Stop(ScanServiceName, pMachine, true, 60000);
    // The start is tried only after a stop that succeeded; otherwise the caller gets the code of
    // the failed stop.
    if (stopped != 0)
        return stopped;
    return TServiceControl::Start(ScanServiceName, pMachine);
}

TFernwicket& SharedFernwicket()
{
    // Made at the first call and shared from then on. Whether errors are shown is decided at that
    // moment, so the options object should exist by then; without one, no messages are shown.
    static TFernwicket shared = [] {
        TFernwicket f;
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        f.ShowErrorMessages = options && !options->StartedAsAutomationServer();
        f.AsyncContextMenuOperations = false;
        return f;
    }();
    return shared;
}

#endif

bool FolderIsReachable(const QString& pPath, quint32& pCode)
{
    // The path is converted to the file system's encoding once, for stat and opendir alike. An
    // empty path, a missing one and a file all end with code 3.
    const QByteArray local = FileNames::Encode(pPath);
    struct stat info {};
    if (pPath.isEmpty() || ::stat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        pCode = 3;
        return false;
    }
    pCode = 0;
    if (DIR* dir = ::opendir(local.constData())) {
        // readdir returns null both at the end of the folder and on an error; only errno tells
        // them apart, so it must be 0 before the loop. The loop reads to the end because an error
        // may show up only after the first entries.
        errno = 0;
        while (::readdir(dir)) {
        }
        if (errno != 0)
            pCode = WinErrorFromErrno(errno);
        ::closedir(dir);
    } else {
        pCode = WinErrorFromErrno(errno);
    }
    // Some errors still count as reachable: the folder was found, even if its content cannot be
    // listed. A caller that needs the content must therefore look at pCode as well as at the
    // result.
    return pCode == 0 || pCode == 2 || pCode == 5 || pCode == 1326;
}

QString ToUNCIfReachable(const QString& pPath)
{
    const QString unc = TPath::ToUNC(pPath, true);
    // No UNC form exists for this path, so it is returned unchanged.
    if (unc.isEmpty())
        return pPath;
    quint32 code = 0;
    // The folder test refuses files, hence the second test for a path to a single file. If neither
    // holds, the original path is returned, so the caller gets the path it passed in at worst.
    if (FolderIsReachable(unc, code) || QFileInfo(unc).isFile())
        return unc;
    return pPath;
}
