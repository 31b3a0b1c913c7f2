/*
 * Keeps the option state for size display, views, charts and exports, and hands process-wide
 * copies of the part that display code reads without an options object. InitDefaults fills the
 * fields and creates the helper objects, ReadOptions publishes again once the base class has read,
 * and FreeOptionObjects takes the helpers away. The size setters store the field first, then
 * publish the copy, and some then send a change notice. Separate static parts count nested
 * requests to switch asynchronous loading off and maintain the desktop action file that puts the
 * program in the file manager's menu.
 */
#include "DiskSpaceGlobalOptions.h"

#include "Exceptions.h"
#include "SizeDisplaySettings.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

// Static and atomic, so date formatting on another thread can read it without a lock and without
// an options object.
std::atomic<TDateFormat> TKOVDiskSpaceGlobalOptions::gCurrentDateTimeFormat{dfDate};
std::atomic<bool> TKOVDiskSpaceGlobalOptions::AsyncSizeLoading{true};
std::atomic<bool> TKOVDiskSpaceGlobalOptions::AsyncGrowthLoading{true};
std::atomic<bool> TKOVDiskSpaceGlobalOptions::AsyncScanStateLoading{true};

namespace {

// Depth of open BeginNoAsync calls; 0 means asynchronous loading is allowed.
std::atomic<int> gAsyncLevel{0};
// The switches as the outermost BeginNoAsync found them, in the order sizes, growth, scan states.
bool gSavedAsync[3] = {true, true, true};

QString ApplicationTitle()
{
    // The fallback keeps the menu entry's file name and default caption from being empty when no
    // application name is set.
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

// One argument of an Exec line, quoted by the desktop-entry rules.
QString QuoteExecArgument(const QString& pArgument)
{
    QString quoted;
    for (QChar c : pArgument) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash: /opt/a$b becomes "/opt/a\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// A value of a desktop-entry key: one line, backslashes escaped.
QString EntryValue(const QString& pValue)
{
    QString out;
    // A raw line break would end the value and let the rest be read as another key, so breaks and
    // tabs turn into spaces and other control characters are dropped.
    for (QChar c : pValue) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n' || c == u'\r' || c == u'\t')
            out += u' ';
        else if (c.unicode() < 0x20)
            continue;
        else
            out += c;
    }
    return out;
}

} // namespace

TKOVDiskSpaceGlobalOptions* TKOVDiskSpaceGlobalOptions::Instance()
{
    TKovGlobalOptions* instance = TKovGlobalOptions::Instance();
    if (!instance)
        return nullptr;
    // The cast goes by the object's run-time class, so an instance of a derived class passes too.
    auto* options = qobject_cast<TKOVDiskSpaceGlobalOptions*>(instance);
    if (!options)
        throw EInvalidOperation(
            QStringLiteral("The global options are a %1, not a TKOVDiskSpaceGlobalOptions.")
                .arg(QString::fromLatin1(instance->metaObject()->className())));
    return options;
}

void TKOVDiskSpaceGlobalOptions::InitDefaults()
{
    // The fields below are mostly set directly and not through their setters, so no change notice
    // goes out for each of them; the size settings are published once, at the end.
    TKOVCommonGlobalOptions::InitDefaults();
    fShowDrivesPanel = true;
    // Goes through the setter because the static copy has to be reset as well.
    SetDateTimeFormat(dfDate);
    fSizeFormat = TSizeFormat(suMega, 1, TSizeFormat::Default.IncludeUnit);
    fViewType = vt_Alloc;
    fSortType = stSize;
    fDefaultPercentViewType = vt_Alloc;
    fFinalExpandLevelViewType = vt_Alloc;
    fLastListExportFileType = TFileFilter::ffExcelSave;
    fLastReportFileType = TFileFilter::ffText;
    fHTMLStyleSheet.clear();
    fChartTypeOnChartPage = dvtPieChart;
    fChartSegmentsPerInterval = 10;
    fChartZoom = 100;
    fChartZoomMin = 10;
    fChartZoomMax = 1000;
    fChartSegmentZoom = 0;
    fChartShowGrid = fChartVerticalGrid = fChartHorizontalGrid = fChartShowGradient = true;
    fChartShowFreeSpace = fChartShowLabels = fChartShowLegend = fChart3D = true;
    fChartTreeMap3D = false;
    fChartShowPointsInLineSeries = false;
    fChartHistoryEqualizeSeries = false;
    fChartHistoryShowMarks = true;
    fChartShowZeroInHistory = false;
    fOpenSavedFiles = true;
    fColouriseColor = 0x1FFFFFFF;
    fShowFileAges = true;
    fChartOtherSliceValue = 2;
    fDefaultScreenMediaType = cmScreen;
    fTreeMapMin2DSize = 5;
    fChartType = dvtPieChart;
    fEnumeratorFlags = THierarchicalEnumeratorFlags{heoUseBackupPrivilege};
    fDefaultExcelExportFile.clear();
    fExcelSheetName.clear();
    // Comes from the command line, so going back to the defaults does not lift read-only mode in a
    // program started with the switch.
    fReadOnlyMode = FindCmdLineSwitch(QStringLiteral("READONLY"));
    fEmailTransportType = ettMapi;
    fHistoryShowTypes =
        HistoryShowTypeBit(THistoryShowType::st_size) | HistoryShowTypeBit(THistoryShowType::st_alloc);
    // The helper objects are created only where the pointer is null: a repeated call keeps the
    // existing ones and their settings, while a call after FreeOptionObjects builds new ones.
    if (!fCdoTransportSettings)
        fCdoTransportSettings = new TCdoTransportSettings(this);
    if (!fMail)
        fMail = new TCdoMessage(this);
    if (!fMedia)
        fMedia = new TMediaOptions(this);
    if (!fColumns)
        fColumns = new TColumns(this);
    ResetChartColors();
    PublishSizeDisplaySettings();
}

// Asks the base class's Instance(), since the one here throws for an object of another class and
// an exception must not leave a destructor. Destroying an options object that is not the process's
// current one leaves the published settings alone.
TKOVDiskSpaceGlobalOptions::~TKOVDiskSpaceGlobalOptions()
{
    // The process's options are gone: the displays fall back to the
    // defaults, not to the settings of an object that no longer exists.
    if (TKovGlobalOptions::Instance() == this)
        SetSizeDisplaySettings(TSizeDisplaySettings{});
}

void TKOVDiskSpaceGlobalOptions::ReadOptions(bool pReadRegisteredObjects)
{
    TKOVCommonGlobalOptions::ReadOptions(pReadRegisteredObjects);
    // Must follow the base call, so that the shared copy carries the values as they stand after
    // reading.
    PublishSizeDisplaySettings();
}

void TKOVDiskSpaceGlobalOptions::PublishSizeDisplaySettings() const
{
    // Built from the getters and not copied from fSizeFormat, because Decimals() is virtual and a
    // derived class may answer differently from the field.
    SetSizeDisplaySettings(
        TSizeDisplaySettings{TSizeFormat(SizeUnit(), Decimals(), IncludeUnit()), fDefaultPercentViewType});
}

// Each pointer is nulled after its delete, so a second call does nothing harmful and InitDefaults
// can tell that the object has to be created again.
void TKOVDiskSpaceGlobalOptions::FreeOptionObjects()
{
    TKOVCommonGlobalOptions::FreeOptionObjects();
    delete fColumns;
    fColumns = nullptr;
    fChartColors.clear();
    delete fMedia;
    fMedia = nullptr;
    delete fCdoTransportSettings;
    fCdoTransportSettings = nullptr;
    delete fMail;
    fMail = nullptr;
}

void TKOVDiskSpaceGlobalOptions::ResetToFactorySettings()
{
    TKOVCommonGlobalOptions::ResetToFactorySettings();
    // InitDefaults leaves existing columns untouched, so they are reset here; the pointer is null
    // after FreeOptionObjects.
    if (fColumns)
        fColumns->Initialize(true);
}

// Replaces the whole list, so customised colours are lost. Sends no change notice.
void TKOVDiskSpaceGlobalOptions::ResetChartColors()
{
    fUniChartColor = 0xF08C41;
    fChartOtherSliceColor = 0xC0C0C0;
    fChartFreeSpaceColor = 0xC000C0;
    fChartColors = {15764545, 4306172,  671968,  9593861, 12566463, 6896410, 8578047,  14523410,
                    4942794,  0xDB5C00, 8966899, 8479568, 11057649, 689120,  12489592, 2306051,
                    755384,   16576,    2330219, 4163021, 49344,    2263842, 1993170,  32896,
                    11186720, 6333684,  0xC000,  9157775, 2237106,  342660,  0xC0};
}

void TKOVDiskSpaceGlobalOptions::SetDateTimeFormat(TDateFormat pValue)
{
    fDateTimeFormat = pValue;
    gCurrentDateTimeFormat = pValue;
}

void TKOVDiskSpaceGlobalOptions::SetSizeUnit(TSizeUnit pValue)
{
    // An unchanged unit returns early and causes no notice.
    if (pValue == fSizeFormat.SizeUnit)
        return;
    fSizeFormat.SizeUnit = pValue;
    // Published before the notice, so that whoever redraws in response already reads the new unit.
    PublishSizeDisplaySettings();
    NotifyChange(ualConfigChanged);
}

// Publishes the new value but sends no change notice, unlike SetSizeUnit.
void TKOVDiskSpaceGlobalOptions::SetDecimals(int pValue)
{
    fSizeFormat.Decimals = pValue;
    PublishSizeDisplaySettings();
}

void TKOVDiskSpaceGlobalOptions::SetIncludeUnit(TIncludeUnit pValue)
{
    fSizeFormat.IncludeUnit = pValue;
    PublishSizeDisplaySettings();
}

// The percent reference follows the view. Starting from vt_Alloc, choosing vt_Files makes the
// reference vt_Files; a later change to a view outside the four listed cases turns it into
// vt_Size, whereas a reference of vt_Size or vt_Alloc would have stayed.
void TKOVDiskSpaceGlobalOptions::SetViewType(TViewType pValue)
{
    if (pValue == fViewType)
        return;
    fViewType = pValue;
    switch (pValue) {
    case vt_Size:
    case vt_Alloc:
    case vt_CDSize:
    case vt_Files:
        fDefaultPercentViewType = pValue;
        // The expand level's view type moves along only while it is itself one of the two size
        // views; another choice there is kept.
        if ((pValue == vt_Size || pValue == vt_Alloc) &&
            (fFinalExpandLevelViewType == vt_Size || fFinalExpandLevelViewType == vt_Alloc))
            fFinalExpandLevelViewType = pValue;
        break;
    default:
        if (fDefaultPercentViewType != vt_Size && fDefaultPercentViewType != vt_Alloc)
            fDefaultPercentViewType = vt_Size;
        break;
    }
    PublishSizeDisplaySettings();
    NotifyChange(ualConfigChanged);
}

void TKOVDiskSpaceGlobalOptions::SetSortType(TSortType pValue)
{
    if (pValue == fSortType)
        return;
    fSortType = pValue;
    NotifyChange(ualConfigChanged);
}

void TKOVDiskSpaceGlobalOptions::SetChartType(TDiskSpaceManagementViewType pValue)
{
    if (pValue == fChartType)
        return;
    fChartType = pValue;
    // Only these types are remembered for the chart page. After dvtBarChart, choosing a type not
    // listed changes fChartType but leaves the page on the bar chart.
    switch (pValue) {
    case dvtPieChart:
    case dvtBarChart:
    case dvtTreemap:
    case dvtExtensionsPieChart:
    case dvtUsersPieChart:
        fChartTypeOnChartPage = pValue;
        break;
    default:
        break;
    }
    NotifyChange(ualFull);
}

void TKOVDiskSpaceGlobalOptions::SetChartZoom(int pValue)
{
    if (pValue != fChartZoom) {
        fChartZoom = pValue;
        return;
    }
    if (fChartZoom > fChartZoomMax)
        fChartZoom = fChartZoomMax;
    else if (fChartZoom < fChartZoomMin)
        fChartZoom = fChartZoomMin;
}

void TKOVDiskSpaceGlobalOptions::SetChartZoomMin(int pValue)
{
    fChartZoomMin = pValue;
    // Raising the minimum pulls the zoom up with it: at zoom 100, a minimum of 150 gives zoom 150.
    // Lowering it leaves the zoom as it is.
    if (fChartZoom < pValue)
        fChartZoom = pValue;
}

void TKOVDiskSpaceGlobalOptions::SetChartZoomMax(int pValue)
{
    fChartZoomMax = pValue;
    // The counterpart for the upper limit: at zoom 100, a maximum of 80 gives zoom 80.
    if (fChartZoom > pValue)
        fChartZoom = pValue;
}

// Notifies even when the value is unchanged, as do the next two setters.
void TKOVDiskSpaceGlobalOptions::SetChartShowZeroInHistory(bool pValue)
{
    fChartShowZeroInHistory = pValue;
    NotifyChange(ualConfigChanged);
}

void TKOVDiskSpaceGlobalOptions::SetChartHistoryShowMarks(bool pValue)
{
    fChartHistoryShowMarks = pValue;
    NotifyChange(ualConfigChanged);
}

void TKOVDiskSpaceGlobalOptions::SetChartShowPointsInLineSeries(bool pValue)
{
    fChartShowPointsInLineSeries = pValue;
    NotifyChange(ualConfigChanged);
}

void TKOVDiskSpaceGlobalOptions::SetFollowReparsePoints(bool pValue)
{
    // Only the link flag changes; other flags in the set, such as heoUseBackupPrivilege, stay.
    if (pValue)
        fEnumeratorFlags.Include(heoFollowLinks);
    else
        fEnumeratorFlags.Exclude(heoFollowLinks);
}

// ---- asynchronous loading ----

bool TKOVDiskSpaceGlobalOptions::AsyncAllowed()
{
    // Goes by the nesting depth alone; the three switches may be off although this returns true.
    return gAsyncLevel.load() == 0;
}

void TKOVDiskSpaceGlobalOptions::BeginNoAsync()
{
    // Only the step from 0 to 1 saves. A nested call would find the switches already off and
    // overwrite the saved values with false.
    if (++gAsyncLevel == 1) {
        gSavedAsync[0] = AsyncSizeLoading.exchange(false);
        gSavedAsync[1] = AsyncGrowthLoading.exchange(false);
        gSavedAsync[2] = AsyncScanStateLoading.exchange(false);
    }
}

void TKOVDiskSpaceGlobalOptions::EndNoAsync()
{
    const int level = --gAsyncLevel;
    if (level < 0) {
        // Takes the decrement back before throwing, so an unmatched end leaves the depth as it was
        // and the next begin still counts from 0.
        ++gAsyncLevel;
        throw ERangeError(QStringLiteral("lAsyncLevel was <0, which indicates an asynchronous call count "
                                         "between BeginNoAsnyc() and EndNoAsync()."));
    }
    // With two begins the depth runs 1, 2, 1, 0, and only the last end gets here. A switch that
    // was off before the first begin stays off.
    if (level == 0) {
        AsyncSizeLoading = gSavedAsync[0];
        AsyncGrowthLoading = gSavedAsync[1];
        AsyncScanStateLoading = gSavedAsync[2];
    }
}

// ---- context-menu entry ----

QString TKOVDiskSpaceGlobalOptions::ContextMenuEntryFileName(const QString& pSubKey)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The default location that the XDG base directory rules give for an unset or empty variable.
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + "/.local/share";
    QString name = pSubKey.isEmpty() ? ApplicationTitle() : pSubKey;
    // The sub key names a file: no folder parts.
    name.replace(u'/', u'_');
    // With the slashes replaced, "tools/scan" has become tools_scan; the two special folder names
    // give way to the application title.
    if (name == u"." || name == u"..")
        name = ApplicationTitle();
    return dataHome + "/file-manager/actions/" + name + ".desktop";
}

bool TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry(const QString& pSubKey)
{
    // A file that cannot be opened counts as no entry.
    QFile file(ContextMenuEntryFileName(pSubKey));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // 5 is the length of "Name=". The line is trimmed first, so a name made only of blanks
        // does not count.
        if (line.startsWith(QLatin1String("Name=")) && line.size() > 5)
            return true;
    }
    return false;
}

void TKOVDiskSpaceGlobalOptions::SetExplorerContextMenuEntry(bool pActive, const QString& pSubKey,
                                                             bool pOnlyForSingleSelection,
                                                             const QString& pIconPath,
                                                             const QString& pCaption,
                                                             const QString& pCommandLine)
{
    const QString fileName = ContextMenuEntryFileName(pSubKey);
    // Removing an entry that does not exist succeeds silently, and the remaining arguments are not
    // used.
    if (!pActive) {
        if (QFile::exists(fileName) && !QFile::remove(fileName))
            throw EOSError::CreateWithPath(WinError::ACCESS_DENIED, fileName);
        return;
    }
    const QString caption = pCaption.isEmpty() ? "&" + ApplicationTitle() : pCaption;
    QString command = pCommandLine.isEmpty()
                          ? QuoteExecArgument(QCoreApplication::applicationFilePath()) + " \"%1\""
                          : pCommandLine;
    // The folder is passed by the file manager's field code, never inside quotes.
    command.replace(QLatin1String("\"%1\""), QLatin1String("%f"));
    command.replace(QLatin1String("\"%V\""), QLatin1String("%f"));
    // The bare forms come after the quoted ones: done first, they would turn "%1" into "%f" with
    // the quotes still around it.
    command.replace(QLatin1String("%1"), QLatin1String("%f"));
    command.replace(QLatin1String("%V"), QLatin1String("%f"));
    // An accelerator marker "&" has no meaning in a menu entry file; "&&" is one "&".
    QString name = caption;
    // A private-use character holds the place of "&&" while single markers are removed: "&Scan &&
    // Sort" ends as "Scan & Sort". Removing first would lose both halves of the pair.
    name.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    name.remove(u'&');
    name.replace(QChar(0xE000), u'&');

    QString text = QStringLiteral("[Desktop Entry]\nType=Action\n");
    text += "Name=" + EntryValue(name) + "\n";
    text += "Tooltip=" + EntryValue(name) + "\n";
    if (!pIconPath.isEmpty())
        text += "Icon=" + EntryValue(pIconPath) + "\n";
    text += QStringLiteral("Profiles=folder;\nTargetContext=true\nTargetLocation=true\n\n");
    // The group's suffix has to match the name listed under Profiles above.
    text += QStringLiteral("[X-Action-Profile folder]\nName=") + EntryValue(name) + "\n";
    text += QStringLiteral("MimeTypes=inode/directory;\n");
    if (pOnlyForSingleSelection)
        text += QStringLiteral("SelectionCount==1\n");
    // EntryValue doubles the backslashes that quoting added, so \$ is stored as \\$ and reading
    // the value gives \$ back.
    text += "Exec=" + EntryValue(command) + "\n";

    // The actions folder may not exist yet. Should creating it fail, opening the file below fails
    // too and raises the error.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous entry intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EOSError::CreateWithPath(WinError::ACCESS_DENIED, fileName);
}
