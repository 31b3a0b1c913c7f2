/*
 * Draws how the size, allocated space or file count of one element developed over time, and
 * projects the line beyond the last scan. For a new time window UpdateChart picks sample points,
 * queues a pool work item for each and keeps the window in the shared THistoryCache under that
 * element. Redraws run through ApplyUserSettings, which rebuilds the series from whatever the
 * cache holds, so the line fills in while points still arrive. Work callbacks reach the presenter
 * through fSelf, which the destructor clears before it stops the pool. The text and CSV output is
 * taken from the drawn line chart, not from the cache.
 */
#include "HistoryChartPresenter.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "DelimitedText.h"
#include "DeletedDataHM.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FileFilters.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "HistoryCache.h"
#include "KOVEdit.h"
#include "OptionObjects.h"
#include "SizeChangeWorkItems.h"
#include "TreeNodeHost.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>
#include <cmath>
#include <cstdlib>
#include <map>

const QString THRMHistoryChartPresenter::NoDeletedHistoryNoteKey =
    QStringLiteral("{F007F5C7-8D19-4546-B41A-646147AABD32}");

namespace {

// The callers here test the result for null and fall back to a default, such as suMega or two
// decimals.
TGlobalOptionsHM* Options()
{
    return TGlobalOptionsHM::Instance();
}

TViewType ShownViewType()
{
    return Options() ? Options()->ViewType() : vt_Size;
}

bool ShowType(THistoryShowType pType)
{
    return Options() && (Options()->fHistoryShowTypes & HistoryShowTypeBit(pType)) != 0;
}

QString ClassNameOf(const TBaseDataHM& pElement)
{
    int status = 0;
    // The demangler allocates the buffer with malloc, so it is freed once the text has been
    // copied; after a failure the raw type name is used instead.
    char* name = abi::__cxa_demangle(typeid(pElement).name(), nullptr, nullptr, &status);
    const QString text = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(pElement).name());
    std::free(name);
    return text;
}

// A time stamp counts days, with the time of day as the fraction: 45000.75 becomes 45000.
// Comparing two results therefore compares calendar days.
double Day(TDateTime pValue)
{
    return std::floor(pValue);
}

// The unit values are given in: the options' unit, or when they leave it to
// the chart, the one the element's own value picks.
TSizeUnit ChartSizeUnit(const IHierarchicalElement* pElement)
{
    if (!Options())
        return suMega;
    TSizeFormat format = Options()->SizeFormat();
    if (format.SizeUnit != suAuto && format.SizeUnit != suDefault)
        return format.SizeUnit;
    if (!pElement)
        return Options()->SizeUnit() == suAuto ? suMega : Options()->SizeUnit();
    // A percentage has no size unit, so the view type set as its default stands in.
    const TViewType viewType = ShownViewType() == vt_Percent ? Options()->fDefaultPercentViewType : ShownViewType();
    double value = 0;
    // With suAuto the element picks the unit that suits its own value. Only the returned unit is
    // used; the number written to value is dropped.
    format.SizeUnit = suAuto;
    const TSizeUnit unit = pElement->GetFormattedValue(viewType, format, value);
    return unit == suAuto || unit == suDefault ? suMega : unit;
}

} // namespace

// fSelf is a shared box that holds this presenter's address. Callbacks keep a weak_ptr to it and
// test both the lock and the address, so one that runs late does nothing.
THRMHistoryChartPresenter::THRMHistoryChartPresenter(IKovChartControl* pChart, TDBAccessEvent pDBAccess)
    : TKovChartBasePresenter(pChart), fDBAccess(std::move(pDBAccess)),
      fSelf(std::make_shared<THRMHistoryChartPresenter*>(this))
{
}

// Clearing fSelf has to come first: TerminateWorkItems processes events while it waits, and a
// redraw delivered there must not enter a presenter that is being destroyed.
THRMHistoryChartPresenter::~THRMHistoryChartPresenter()
{
    *fSelf = nullptr;
    if (fThreadPool) {
        TerminateWorkItems();
        fThreadPool->TerminateThreads(true);
    }
}

// A negative limit waits until the pool is idle. Events are processed meanwhile, so input and
// callbacks can re-enter the presenter before this returns; the short sleep keeps the loop from
// using a whole core.
void THRMHistoryChartPresenter::AwaitWork(qint64 pMilliseconds) const
{
    QElapsedTimer waited;
    waited.start();
    while (WorkActive() && (pMilliseconds < 0 || waited.elapsed() < pMilliseconds)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// The pool is created with the first queued point, so the other methods must expect fThreadPool to
// be null.
TWorkerThreadPool& THRMHistoryChartPresenter::Pool()
{
    if (!fThreadPool) {
        fThreadPool = std::make_unique<TWorkerThreadPool>(false);
        fThreadPool->SetMaxRunningThreads(MaxRunningWorkItems);
        const std::weak_ptr<THRMHistoryChartPresenter*> self = fSelf;
        // This closing redraw lets FillFromCache add the projected part of the line, which it
        // leaves out while more than one work item remains.
        fThreadPool->OnAllWorkItemsDone = [self](TWorkerThreadPool*) {
            if (auto presenter = self.lock(); presenter && *presenter)
                (*presenter)->ApplyUserSettings();
        };
    }
    return *fThreadPool;
}

bool THRMHistoryChartPresenter::WorkActive() const
{
    return fThreadPool && fThreadPool->WorkActive();
}

void THRMHistoryChartPresenter::TerminateWorkItems()
{
    if (!fThreadPool)
        return;
    fThreadPool->TerminateWorkItems();
    // The items hold the shown element and its root: none may run on once
    // the caller frees them. Stopped items end within their next look at
    // the flag (every 100 ms).
    AwaitWork(30000);
}

// Null when nothing is shown or when the shown element is not a TBaseDataHM; the callers check for
// it.
TCustomRootData* THRMHistoryChartPresenter::Root() const
{
    auto* element = dynamic_cast<TBaseDataHM*>(fCurrent);
    return element ? element->GetRoot() : nullptr;
}

namespace {
bool HasScanData(TCustomRootData& pRoot)
{
    return pRoot.LastScanTime() != 0 && pRoot.FoldersTableExists();
}
} // namespace

void THRMHistoryChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    // Points still queried for another element would leave its cache
    // half filled and never queried again: stop them and drop that cache.
    if (pFolder != fCurrent && WorkActive()) {
        TerminateWorkItems();
        // fCurrent still names the previous element here, so its cache has to go before the base
        // class is given the new one.
        THistoryCache::RemoveFromInstance(fCurrent);
    }
    TKovChartBasePresenter::UpdateChart(pFolder);
    ConnectEvents();
    ApplyChartTitle();
    auto* element = dynamic_cast<TBaseDataHM*>(pFolder);
    TCustomRootData* root = element ? element->GetRoot() : nullptr;
    // Nothing is queued in these cases; ChartTitle tells the user when scan data is lacking or the
    // interval is empty.
    if (!root || !HasScanData(*root) || root->HistoryIntervalEmpty())
        return;
    if (dynamic_cast<TDeletedDataHM*>(element)) {
        TDialog::ShowDoNotAskAgainDialog(
            QObject::tr("There is no History available for the item \"%1\"").arg(QObject::tr("[Deleted Folders]")),
            NoDeletedHistoryNoteKey, diInformation);
        return;
    }
    TDateTime begin = root->GetHistoryBegin();
    TDateTime end = root->GetHistoryEnd();
    // The step is a tenth of the window but at least one day: 90 days give a step of 9, 7 days a
    // step of 1. It is taken before end is cut to the last scan, so queried and projected points
    // share the spacing of the full window.
    fHistoryXAxisDelta = end - begin > 10 ? (end - begin) / 10 : 1.0;
    // Only folders and file collections are accepted from here on. The base class already has the
    // element when this throws, and the message names its runtime type.
    if (!dynamic_cast<TFolderDataHM*>(element) && !dynamic_cast<TFileCollectionHM*>(element))
        throw EInvalidArgumentValue(
            QStringLiteral("THRMHistoryChartPresenter.UpdateChart() called with invalid argument pValue (Type: %1)")
                .arg(ClassNameOf(*element)));
    // Past the last scan nothing is queried: the line is extrapolated there.
    if (root->LastScanTime() != 0)
        end = std::min(end, Day(root->GetLastScanTimeForSizeChange()));
    // The cut above can leave no window at all, for instance when that scan time falls on the
    // first day; then no point is queued.
    if (!(begin < end))
        return;
    THistoryCache& caches = THistoryCache::Instance();
    const std::shared_ptr<TSizeAtTimeStampCache> cache = caches.Find(pFolder);
    // An unchanged window needs no new queries. The cached points are drawn again, and those still
    // in work trigger their own redraw.
    if (cache && cache->CheckBeginEndTimeStamps(begin, end)) {
        ApplyUserSettings();
        return;
    }
    // Points still coming for the old window would land in the new one.
    if (WorkActive())
        TerminateWorkItems();
    if (cache) {
        cache->UpdateTimeStamps(begin, end);
        // FillFromCache draws every value it finds in the cache, so points of the old window would
        // show up between the new ones.
        cache->Clear();
    } else {
        caches.Add(pFolder, std::make_unique<TSizeAtTimeStampCache>(begin, end));
    }
    // The end is left out here and queued separately below. A window of 90 days with step 9 gives
    // ten points, at days 0, 9 and so on up to 81.
    for (TDateTime t = begin; t < end; t += fHistoryXAxisDelta)
        QueueHistoryValue(element, root, root->GetCurrentTimeStamp(t));
    // This adds a point at the very start of the window's last day. If the last scan ran on that
    // day it is always queued; otherwise only when the day is today and the root is being scanned
    // or is a virtual one.
    if (Options() && Options()->fHistoryShowLastScanZeroValues) {
        const TDateTime lastScan = root->LastScanTime();
        if (Day(end) != Day(lastScan)) {
            const bool live = root->GetState().Contains(rsScanning) || root->IsVirtualRoot();
            if (live && Day(end) == Day(Now()))
                QueueHistoryValue(element, root, Day(end));
        } else {
            QueueHistoryValue(element, root, Day(lastScan));
        }
    }
    QueueHistoryValue(element, root, root->GetCurrentTimeStamp(end));
    // Draws at once with what is there, so axes, legend and title do not wait for the first
    // result.
    ApplyUserSettings();
}

void THRMHistoryChartPresenter::QueueHistoryValue(TBaseDataHM* pElement, TCustomRootData* pRoot,
                                                  TDateTime pTimeStamp)
{
    const TGUIDataBase* gateway = fDBAccess ? fDBAccess() : nullptr;
    // Without database access the point is left out silently, and the cache gets no value for it.
    if (!gateway)
        return;
    const std::weak_ptr<THRMHistoryChartPresenter*> self = fSelf;
    auto redraw = [self] {
        if (auto presenter = self.lock(); presenter && *presenter)
            (*presenter)->ApplyUserSettings();
    };
    // The item is handed plain pointers to the element, its root and the gateway, so all three
    // must outlive it. Whoever frees them has to stop the work first.
    Pool().AddWorkItem(std::make_shared<THistoryValueWorkItem>(redraw, static_cast<IHierarchicalElement*>(pElement),
                                                               pElement, pTimeStamp, pRoot, gateway,
                                                               TreeNodeHost().SearchFilter()));
}

// Must run before points are added: AddPoint writes into the series made here, and in the file
// view it uses fSizeLineSeries without a null test.
void THRMHistoryChartPresenter::SetUpSeries()
{
    fChart->Reset();
    fSizeLineSeries = fAllocLineSeries = fRefSeriesForAverage = fAverageLineSeries = nullptr;
    // The list has to start empty with the new series, since ChartHint looks up dates by the index
    // of the point.
    fPointTimes.clear();
    // The chart is its own first series; more are added as needed. Every
    // series is a dashed line of its own colour, hidden when pVisible is off.
    bool firstTaken = false;
    const auto nextSeries = [&](TViewType pCaption, TArgbColor pColor, bool pVisible) -> IKovSeries* {
        IKovSeries* series = firstTaken ? fChart->AddSeries() : fChart;
        firstTaken = true;
        series->SetSeriesTitle(ShownViewTypeCaption(pCaption, false));
        series->SetSeriesColor(pColor);
        series->SetSeriesOption(int(TSeriesOption::DashedLine), true);
        if (!pVisible)
            series->SetSeriesOption(int(TSeriesOption::Visible), false);
        return series;
    };
    const bool size = ShowType(THistoryShowType::st_size);
    const bool alloc = ShowType(THistoryShowType::st_alloc);
    // The file view has a single series. With neither size nor allocation chosen it is hidden but
    // still made, because the average needs a reference.
    if (ShownViewType() == vt_Files) {
        fSizeLineSeries = nextSeries(vt_Files, SizeSeriesColor, size || alloc);
        fRefSeriesForAverage = fSizeLineSeries;
        return;
    }
    // With neither type chosen, a hidden allocation series is made just to carry the average. With
    // both chosen there are two series and the average follows allocation; with size alone it
    // follows size.
    if (alloc || !size) {
        fAllocLineSeries = nextSeries(vt_Alloc, AllocSeriesColor, alloc || size);
        fRefSeriesForAverage = fAllocLineSeries;
    }
    if (size) {
        fSizeLineSeries = nextSeries(vt_Size, SizeSeriesColor, true);
        if (!fRefSeriesForAverage)
            fRefSeriesForAverage = fSizeLineSeries;
    }
}

void THRMHistoryChartPresenter::AddPoint(TDateTime pTimeStamp, qint64 pSize, qint64 pAlloc, qint64 pFiles,
                                         bool pOutsideScans)
{
    const auto colorOf = [&](IKovSeries* pSeries) {
        return pOutsideScans ? OutsideScansColor : pSeries->GetSeriesColor();
    };
    // One entry per time stamp, even when both a size and an allocation value are added, so that
    // the index fits either series.
    fPointTimes.append(pTimeStamp);
    const bool marks = Options() && Options()->ChartHistoryShowMarks();
    if (ShownViewType() == vt_Files) {
        const QString label = QLocale().toString(pFiles) + u' ' + QObject::tr("Files");
        fSizeLineSeries->AddValueWithLabel(pTimeStamp, double(pFiles), QString(), colorOf(fSizeLineSeries), label);
        return;
    }
    // The unit depends on the shown element and not on the single point, so all points of the line
    // share one scale with the axis and the hints.
    const TSizeFormat unit(ChartSizeUnit(fCurrent));
    const int decimals = Options() ? Options()->Decimals() : 2;
    const auto add = [&](IKovSeries* pSeries, qint64 pBytes) {
        // SetUpSeries leaves the pointer null for a type that is not drawn.
        if (!pSeries)
            return;
        const double value = unit.FormatValue(pBytes);
        const QString label =
            marks ? QLocale().toString(value, 'f', decimals) + SizeUnitSuffix(unit.SizeUnit) : QString();
        pSeries->AddValueWithLabel(pTimeStamp, value, QString(), colorOf(pSeries), label);
    };
    add(fSizeLineSeries, pSize);
    add(fAllocLineSeries, pAlloc);
}

void THRMHistoryChartPresenter::FillFromCache(TSizeAtTimeStampCache& pCache)
{
    TCustomRootData* root = Root();
    if (!root)
        return;
    const TDateTime firstScan = root->FirstScanTime();
    const TDateTime lastScan = root->LastScanTime();
    // The map puts the points in time order, whatever order the cache lists them in. Entries
    // without a value are skipped.
    std::map<TDateTime, std::shared_ptr<TBasicSizeData>> points;
    for (IEnumeratorPtr<TDateTime> it = pCache.GetEnumerator(); it->MoveNext();) {
        std::shared_ptr<TBasicSizeData> value;
        if (pCache.TryGetValue(it->GetCurrent(), value) && value)
            points.emplace(it->GetCurrent(), value);
    }
    if (points.empty())
        return;
    // Points before the first or after the last scan are not backed by a scan and get their own
    // colour.
    const auto outside = [&](TDateTime t) { return t < firstScan || t > lastScan; };
    ApplyChartTitle();
    // Each BeginEdit needs its EndEdit, also when adding a point throws; hence the catch block
    // that ends the edit and passes the exception on.
    fChart->BeginEdit();
    try {
        for (const auto& [t, value] : points)
            AddPoint(t, value->Size, value->Allocated, value->Files, outside(t));
        // While points are still coming the line is not continued: the
        // youngest one is not known yet.
        if (!fThreadPool || fThreadPool->WorkItemsCount() <= 1) {
            const TDateTime endDay = Day(root->GetHistoryEnd());
            const TDateTime youngest = pCache.GetYoungest();
            if (Day(youngest) < endDay) {
                // Projection starts one step after the youngest point. With youngest 100.4, end
                // day 110 and step 2, the loop adds 102.4 to 108.4 and stops at 110.4, which lies
                // on the end day and is kept. With step 3 it adds 103.4 to 109.4 and stops at
                // 112.4, so the last point moves to 110.0.
                TDateTime t = youngest + fHistoryXAxisDelta;
                TBasicSizeData projected;
                for (; t < endDay; t += fHistoryXAxisDelta) {
                    pCache.CalcSizeDataForFutureTimeStamp(t, projected);
                    AddPoint(t, projected.Size, projected.Allocated, projected.Files, outside(t));
                }
                // The end day belongs to the period: the line always reaches
                // it, at the next step when that falls on it, else at its
                // start. Whether it does must not hang on the time of day
                // the last scan ran.
                if (Day(t) != endDay)
                    t = endDay;
                pCache.CalcSizeDataForFutureTimeStamp(t, projected);
                AddPoint(t, projected.Size, projected.Allocated, projected.Files, outside(t));
            }
        }
        // The average comes after the measured and projected points, once its reference series is
        // filled; an empty reference gets none.
        if (ShowType(THistoryShowType::st_average) && fRefSeriesForAverage &&
            fRefSeriesForAverage->GetValueCount() > 0) {
            const bool marks = Options() && Options()->ChartHistoryShowMarks();
            const QString unit = ShownViewType() == vt_Files ? QString() : SizeUnitSuffix(ChartSizeUnit(fCurrent));
            fAverageLineSeries = fChart->AddAverageSeries(
                fRefSeriesForAverage, ShownViewTypeCaption(vt_AverageFileSize, false),
                marks ? QString::fromLatin1(ChartKeywordValue) + unit : QString());
            fAverageLineSeries->SetSeriesOption(int(TSeriesOption::DashedLine), true);
            fAverageLineSeries->SetSeriesColor(AverageSeriesColor);
        }
        PaintScanLines(pCache);
    } catch (...) {
        fChart->EndEdit();
        throw;
    }
    fChart->EndEdit();
}

void THRMHistoryChartPresenter::PaintScanLines(TSizeAtTimeStampCache& pCache)
{
    ILineChart* line = fChart->LineChart();
    TCustomRootData* root = Root();
    if (!line || !root)
        return;
    // The capacity is a number of bytes, so the line is drawn only for a root and never over file
    // counts. It goes through the same unit as the points, or it would sit at the wrong height.
    if (Options() && Options()->fHistoryShowTotalDiskSpace && fCurrent && fCurrent->IsRoot() &&
        ShownViewType() != vt_Files && root->GetCapacityBytes() > 0)
        line->PaintLine(false, TSizeFormat(ChartSizeUnit(fCurrent)).FormatValue(root->GetCapacityBytes()),
                        QObject::tr("Total Disk Space"), 0xFF000000);
    // Both scan lines compare whole days. A first scan on the day of the oldest point gets no
    // line, nor does a last scan on the final day of the history, whatever the hour.
    if (Day(root->FirstScanTime()) > Day(pCache.GetOldest()))
        line->PaintLine(true, root->FirstScanTime(), QObject::tr("First Scan"), OutsideScansColor);
    if (Day(root->LastScanTime()) < Day(root->GetHistoryEnd()))
        line->PaintLine(true, root->LastScanTime(), QObject::tr("Last Scan"), OutsideScansColor);
}

// The complete redraw, used for changed settings as well as for each result that arrives. It keeps
// nothing from the previous drawing, so it may run at any number of cached points.
void THRMHistoryChartPresenter::ApplyUserSettings()
{
    TKovChartBasePresenter::ApplyUserSettings();
    SetUpSeries();
    // FillFromCache sets the title itself once it has points; without a cache only the title is
    // left to show.
    if (const auto cache = fCurrent ? THistoryCache::Instance().Find(fCurrent) : nullptr)
        FillFromCache(*cache);
    else
        ApplyChartTitle();
    auto* options = Options();
    fChart->setOption(int(TChartOption::ThreeD), false);
    if (ILineChart* line = fChart->LineChart()) {
        // A single size value forms no line and would be invisible, so markers are switched on for
        // it regardless of the option.
        line->SetShowMarkers((options && options->ChartShowPointsInLineSeries()) ||
                             (fSizeLineSeries && fSizeLineSeries->GetValueCount() == 1));
        line->SetShowZeroPoint(options && options->ChartShowZeroInHistory());
        line->SetEqualization(options && options->fChartHistoryEqualizeSeries ? 0.4 : 0);
        line->SetSegmentZoom(options ? options->ChartSegmentZoom() : 0);
    }
    fChart->setOption(int(TChartOption::ShowCategoryAxis), true);
    fChart->setOption(int(TChartOption::ShowPointLabels), options && options->ChartHistoryShowMarks());
    fChart->setOption(int(TChartOption::ShowLegend), options && options->fChartShowLegend);
    // File counts are whole numbers without a unit. Sizes show up to two decimals and the unit
    // that AddPoint converted them to.
    fChart->SetAxisYFormat(ShownViewType() == vt_Files
                               ? QStringLiteral("{#,##0}")
                               : QStringLiteral("{#,##0.##}") + SizeUnitSuffix(ChartSizeUnit(fCurrent)));
}

QString THRMHistoryChartPresenter::ChartTitle() const
{
    QString title = TKovChartBasePresenter::ChartTitle();
    TCustomRootData* root = Root();
    if (!root)
        return title;
    // Missing scan data is tested first, so a root without it gets that message even when its
    // interval is empty too.
    if (!HasScanData(*root))
        title += QStringLiteral(": ") + QObject::tr("There are no historical statistics available by now.");
    else if (root->HistoryIntervalEmpty())
        title += QStringLiteral(": ") + QObject::tr("The history interval is empty.");
    return title;
}

// Names what is drawn: with all three types chosen, a size view lists size, allocation and
// average, while the file view lists only files and average because it has no allocation series.
QString THRMHistoryChartPresenter::GetChartTitleSuffix() const
{
    QStringList parts;
    const bool files = ShownViewType() == vt_Files;
    if (files)
        parts << ShownViewTypeCaption(vt_Files, false);
    else if (ShowType(THistoryShowType::st_size))
        parts << ShownViewTypeCaption(vt_Size, false);
    if (ShowType(THistoryShowType::st_alloc) && !files)
        parts << ShownViewTypeCaption(vt_Alloc, false);
    if (ShowType(THistoryShowType::st_average))
        parts << QObject::tr("Average");
    return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
}

void THRMHistoryChartPresenter::ChartHint(IKovHintEvent& pEvent)
{
    // The date of the point, a line break and its value with the unit.
    QString hint;
    // An index outside the recorded points leaves out the date, and the hint then shows the value
    // alone.
    if (pEvent.Index >= 0 && pEvent.Index < fPointTimes.size())
        hint = TDateUtils::DateTimeToString(fPointTimes[pEvent.Index], dfDate) + u'\n';
    const bool files = ShownViewType() == vt_Files;
    const int decimals = files ? 0 : Options() ? Options()->Decimals() : 2;
    // The value was converted when the point was added, so only the suffix is appended here and no
    // second conversion takes place.
    hint += QLocale().toString(pEvent.Value, 'f', decimals);
    hint += files ? u' ' + QObject::tr("Files") : SizeUnitSuffix(ChartSizeUnit(fCurrent));
    pEvent.HintText = hint;
}

// Returns an empty text when there is no line chart or no table. Otherwise the title, a blank line
// and the table follow each other, with the date heading put before the table's first cell; AsCsv
// relies on that blank line to find the table.
QString THRMHistoryChartPresenter::AsText() const
{
    ILineChart* line = fChart->LineChart();
    const QString table = line ? line->GetTextualRepresentation() : QString();
    if (table.isEmpty())
        return QString();
    return QObject::tr("History of ") + fChart->GetTitle() + QStringLiteral("\r\n\r\n") + QObject::tr("Date") +
           u'\t' + table;
}

QString THRMHistoryChartPresenter::AsCsv(const QString& pSeparator) const
{
    const QString text = AsText();
    if (text.isEmpty())
        return QString();
    // The title's own line break stays inside its field.
    const qsizetype tableStart = text.indexOf(QStringLiteral("\r\n\r\n"));
    QString csv = DelimitedField(text.left(tableStart), pSeparator) + QStringLiteral("\r\n\r\n");
    // The 4 skips the two line breaks after the title: if the title is 10 characters long,
    // tableStart is 10 and the table starts at 14.
    const QStringList lines = text.mid(tableStart + 4).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QStringList fields;
        // Cells are separated at the tabs before DelimitedField sees them, so a separator inside a
        // cell, such as a decimal comma, is treated as part of that cell.
        for (const QString& field : line.split(u'\t'))
            fields << DelimitedField(field, pSeparator);
        csv += fields.join(pSeparator) + QStringLiteral("\r\n");
    }
    return csv;
}

// Tests the same condition under which AsText returns a text, without building it.
bool THRMHistoryChartPresenter::CanCopyTextToClipboard() const
{
    ILineChart* line = fChart->LineChart();
    return line && !line->GetTextualRepresentation().isEmpty();
}

void THRMHistoryChartPresenter::CopyTextToClipboard() const
{
    SetClipboardTextWithRetry(QApplication::clipboard(), AsText());
}

bool THRMHistoryChartPresenter::Export(const TExportOptions& pExportOptions)
{
    // The file shows every point: wait for those still being queried.
    AwaitWork(-1);
    const TFileFilter type = ExportFileType(pExportOptions);
    // Types other than text and CSV are left to the base class, and its success counts only if the
    // file exists afterwards.
    if (type != TFileFilter::ffText && type != TFileFilter::ffCsv)
        return TKovChartBasePresenter::Export(pExportOptions) && QFileInfo::exists(pExportOptions.FilePath);
    // The content is built in the callback, after the wait above, so it includes the points that
    // arrived meanwhile.
    return WriteTextExport(
        pExportOptions.FilePath, type,
        [this](TFileFilter pType, const QString& pSeparator) {
            return pType == TFileFilter::ffText ? AsText() : AsCsv(pSeparator);
        },
        true);
}
