#pragma once

#include "CommonGlobalOptions.h"
#include "DateUtils.h"
#include "HierarchicalEnumerator.h"
#include "OptionObjects.h"
#include "AccessControl.h"
#include "CdoMessage.h"
#include "OptionTypes.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QList>

#include <atomic>

// The options layer the family's disk-space programs share: size display,
// chart appearance, view and sort settings, export dialogs, the file
// manager's context-menu entry and the switch that turns asynchronous
// loading off while a caller needs synchronous results. The product's
// options class publishes most of this state under its own names.
class TKOVDiskSpaceGlobalOptions : public TKOVCommonGlobalOptions {
    Q_OBJECT
    Q_PROPERTY(bool ShowDrivesPanel MEMBER fShowDrivesPanel)
    Q_PROPERTY(TDateFormat DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
    Q_PROPERTY(TSizeUnit SizeUnit READ SizeUnit WRITE SetSizeUnit)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(TIncludeUnit IncludeUnit READ IncludeUnit WRITE SetIncludeUnit)
    Q_PROPERTY(TAclStringFormat AclStringFormat READ AclStringFormat WRITE SetAclStringFormat)
public:
    using TKOVCommonGlobalOptions::TKOVCommonGlobalOptions;
    ~TKOVDiskSpaceGlobalOptions() override;

    // The process-wide options object as this class; null when there is
    // none. Raises EInvalidOperation when it is of another class.
    static TKOVDiskSpaceGlobalOptions* Instance();

    void ResetToFactorySettings() override;
    void ReadOptions(bool pReadRegisteredObjects) override;

    // ---- published ----
    TDateFormat DateTimeFormat() const { return fDateTimeFormat; }
    void SetDateTimeFormat(TDateFormat pValue);
    // The copy the date formatting of the lists and exports uses.
    static TDateFormat CurrentDateTimeFormat() { return gCurrentDateTimeFormat.load(); }
    TSizeUnit SizeUnit() const { return fSizeFormat.SizeUnit; }
    virtual void SetSizeUnit(TSizeUnit pValue);
    virtual int Decimals() const { return fSizeFormat.Decimals; }
    virtual void SetDecimals(int pValue);
    TIncludeUnit IncludeUnit() const { return fSizeFormat.IncludeUnit; }
    void SetIncludeUnit(TIncludeUnit pValue);
    // The one process-wide format the access-control texts are written in.
    TAclStringFormat AclStringFormat() const { return ::AclStringFormat(); }
    void SetAclStringFormat(TAclStringFormat pValue) { ::SetAclStringFormat(pValue); }
    const TSizeFormat& SizeFormat() const { return fSizeFormat; }

    // ---- views and charts ----
    TViewType ViewType() const { return fViewType; }
    virtual void SetViewType(TViewType pValue);
    TSortType SortType() const { return fSortType; }
    void SetSortType(TSortType pValue);
    TDiskSpaceManagementViewType ChartType() const { return fChartType; }
    virtual void SetChartType(TDiskSpaceManagementViewType pValue);
    int ChartZoom() const { return fChartZoom; }
    void SetChartZoom(int pValue);
    int ChartZoomMin() const { return fChartZoomMin; }
    void SetChartZoomMin(int pValue);
    int ChartZoomMax() const { return fChartZoomMax; }
    void SetChartZoomMax(int pValue);
    int ChartSegmentZoom() const { return fChartSegmentZoom; }
    void SetChartSegmentZoom(int pValue) { fChartSegmentZoom = pValue; }
    void SetChartShowZeroInHistory(bool pValue);
    void SetChartHistoryShowMarks(bool pValue);
    void SetChartShowPointsInLineSeries(bool pValue);
    bool FollowReparsePoints() const { return fEnumeratorFlags.Contains(heoFollowLinks); }
    void SetFollowReparsePoints(bool pValue);
    void ResetChartColors();

    // ---- asynchronous loading ----
    // The three process-wide switches of asynchronous loading (sizes, growth
    // and scan states of the views).
    static std::atomic<bool> AsyncSizeLoading;
    static std::atomic<bool> AsyncGrowthLoading;
    static std::atomic<bool> AsyncScanStateLoading;
    static bool AsyncAllowed();
    // Nested; the outermost begin saves the switches and turns them off, the
    // outermost end restores them. An end without a begin raises ERangeError.
    static void BeginNoAsync();
    static void EndNoAsync();

    // ---- the file manager's context-menu entry ----
    // An action file "<sub key>.desktop" in $XDG_DATA_HOME/file-manager/actions
    // that offers the program on folders (and, from the background of a
    // folder view, on the folder shown).
    static QString ContextMenuEntryFileName(const QString& pSubKey = QString());
    static bool HasExplorerContextMenuEntry(const QString& pSubKey = QString());
    // Active: writes the entry (caption default "&" + application title, the
    // command line default the program with the folder as its argument; "%1"
    // stands for the folder). Inactive: removes it. Raises EOSError when the
    // file cannot be written.
    static void SetExplorerContextMenuEntry(bool pActive, const QString& pSubKey = QString(),
                                            bool pOnlyForSingleSelection = false,
                                            const QString& pIconPath = QString(),
                                            const QString& pCaption = QString(),
                                            const QString& pCommandLine = QString());

    // ---- state (published by the product's class under its own names) ----
    bool fShowDrivesPanel = true;
    TDateFormat fDateTimeFormat = dfDate;
    TSizeFormat fSizeFormat;
    TViewType fViewType = vt_Alloc;
    TSortType fSortType = stSize;
    TViewType fDefaultPercentViewType = vt_Alloc;
    TViewType fFinalExpandLevelViewType = vt_Alloc;
    // The file type a list export last used; a workbook until one is chosen.
    TFileFilter fLastListExportFileType = TFileFilter::ffExcelSave;
    // The file type the report save dialog offers first, where it offers it.
    TFileFilter fLastReportFileType = TFileFilter::ffText;
    QString fHTMLStyleSheet;
    TDiskSpaceManagementViewType fChartTypeOnChartPage = dvtPieChart;
    int fChartSegmentsPerInterval = 10;
    int fChartZoom = 100;
    int fChartZoomMin = 10;
    int fChartZoomMax = 1000;
    int fChartSegmentZoom = 0;
    bool fChartShowGrid = true;
    bool fChartVerticalGrid = true;
    bool fChartHorizontalGrid = true;
    bool fChartShowGradient = true;
    bool fChartShowFreeSpace = true;
    bool fChartShowLabels = true;
    bool fChartShowLegend = true;
    bool fChart3D = true;
    bool fChartTreeMap3D = false;
    bool fChartShowPointsInLineSeries = false;
    bool fChartHistoryEqualizeSeries = false;
    bool fChartHistoryShowMarks = true;
    bool fChartShowZeroInHistory = false;
    bool fOpenSavedFiles = true;
    quint32 fChartFreeSpaceColor = 0xC000C0;
    quint32 fChartOtherSliceColor = 0xC0C0C0;
    quint32 fColouriseColor = 0x1FFFFFFF;
    bool fShowFileAges = true;
    // The distribution's class was asked for by "Show Files": the filter of
    // the class then lists its files flat in the Details list. Set with each
    // command of the distribution chart, not kept.
    bool fShowAllFilesOfDistribution = false;
    int fChartOtherSliceValue = 2;
    TMediaType fDefaultScreenMediaType = cmScreen;
    int fTreeMapMin2DSize = 5;
    TDiskSpaceManagementViewType fChartType = dvtPieChart;
    THierarchicalEnumeratorFlags fEnumeratorFlags{heoUseBackupPrivilege};
    QString fDefaultExcelExportFile;
    QString fExcelSheetName;
    bool fReadOnlyMode = false;
    TEmailTransportType fEmailTransportType = ettMapi;
    int fHistoryShowTypes = 0;
    quint32 fUniChartColor = 0xF08C41;
    QList<quint32> fChartColors;
    TCdoTransportSettings* fCdoTransportSettings = nullptr;
    // The mail the reports are sent as (its settings, not its body).
    TCdoMessage* fMail = nullptr;
    TMediaOptions* fMedia = nullptr;
    TViewTypeColumns* fColumns = nullptr;

protected:
    void InitDefaults() override;
    void FreeOptionObjects() override;
    // Gives the lists, the tree, the status bar and the exports the size
    // unit, decimals, unit display and percent reference now set here (the
    // copy SizeDisplaySettings() returns), as SetDateTimeFormat does for dates.
    void PublishSizeDisplaySettings() const;

private:
    static std::atomic<TDateFormat> gCurrentDateTimeFormat;
};

// A set of history-chart series as stored (bit i for THistoryShowType i).
constexpr int HistoryShowTypeBit(THistoryShowType pType)
{
    return 1 << int(pType);
}
