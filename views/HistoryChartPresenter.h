#pragma once

#include "ChartBasePresenter.h"
#include "DateUtils.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class TBaseDataHM;
class TCustomRootData;
class TGUIDataBase;
class TWorkerThreadPool;
class TSizeAtTimeStampCache;

// The history of the shown folder (or files node) as a line chart: its size,
// allocated space, file count and average over the root's history interval.
// The points are queried in the background, at most five at a time, and
// stored in the program's history cache; the chart grows as they arrive. Past
// the last scan the line is continued through the oldest and the youngest
// point (grey, never cached). The same data reads as tab-separated text and
// as CSV.
//
// The main window makes one on the history tab's line chart and registers it
// under dvtHistory:
//     auto history = std::make_shared<THRMHistoryChartPresenter>(chart, [this] { return Gateway(); });
//     controller->RegisterPresenter(dvtHistory, history);
// Freeing it (or TerminateWorkItems) stops and awaits its queries: call
// TerminateWorkItems before the shown element or its root is freed.
class THRMHistoryChartPresenter : public TKovChartBasePresenter {
public:
    // The window's gateway at the moment points are queried (none: no query);
    // each work item reads through a clone of it.
    using TDBAccessEvent = std::function<const TGUIDataBase*()>;

    // The series' colours (ARGB).
    static constexpr TArgbColor SizeSeriesColor = 0xFF00FF00;
    static constexpr TArgbColor AllocSeriesColor = 0xFFFF0000;
    static constexpr TArgbColor AverageSeriesColor = 0xFF008000;
    // Points before the first or after the last scan, and the scan lines.
    static constexpr TArgbColor OutsideScansColor = 0xFF808080;
    // At most this many points are queried at once.
    static constexpr int MaxRunningWorkItems = 5;
    // The do-not-show-again key of the note that deleted items have no history.
    static const QString NoDeletedHistoryNoteKey;

    // Raises EArgumentException when the chart is missing.
    THRMHistoryChartPresenter(IKovChartControl* pChart, TDBAccessEvent pDBAccess);
    ~THRMHistoryChartPresenter() override;

    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
    // Text and CSV write the textual form (CSV quoted where a field needs it,
    // appending as the chosen type's medium says); other types the image.
    // Waits for running queries first.
    bool Export(const TExportOptions& pExportOptions) override;

    // Stops the queued and running queries and waits until they ended.
    void TerminateWorkItems();
    // True while queries are queued or running.
    bool WorkActive() const;

    // "History of " + title, two line breaks, then "Date" and a tab before
    // the chart's own tab-separated table.
    QString AsText() const;
    // The same table as CSV with the separator given.
    QString AsCsv(const QString& pSeparator) const;
    bool CanCopyTextToClipboard() const;
    void CopyTextToClipboard() const;

    // The step between points in days (1 after construction).
    TDateTime HistoryXAxisDelta() const { return fHistoryXAxisDelta; }

    int ZoomMin() const override { return 100; }
    int ZoomMax() const override { return 400; }

protected:
    QString ChartTitle() const override;
    QString GetChartTitleSuffix() const override;
    void ChartHint(IKovHintEvent& pEvent) override;

private:
    TWorkerThreadPool& Pool();
    // Processes events while queries are active, at most that long (-1: no limit).
    void AwaitWork(qint64 pMilliseconds) const;
    void QueueHistoryValue(TBaseDataHM* pElement, TCustomRootData* pRoot, TDateTime pTimeStamp);
    void SetUpSeries();
    void FillFromCache(TSizeAtTimeStampCache& pCache);
    void AddPoint(TDateTime pTimeStamp, qint64 pSize, qint64 pAlloc, qint64 pFiles, bool pOutsideScans);
    void PaintScanLines(TSizeAtTimeStampCache& pCache);
    TCustomRootData* Root() const;

    TDBAccessEvent fDBAccess;
    IKovSeries* fAllocLineSeries = nullptr;
    IKovSeries* fSizeLineSeries = nullptr;
    IKovSeries* fRefSeriesForAverage = nullptr;
    IKovSeries* fAverageLineSeries = nullptr;
    std::unique_ptr<TWorkerThreadPool> fThreadPool;
    TDateTime fHistoryXAxisDelta = 1.0;
    // The time stamps of the points drawn, by value index.
    QVector<TDateTime> fPointTimes;
    // Cut when the presenter goes: a late completion then redraws nothing.
    std::shared_ptr<THRMHistoryChartPresenter*> fSelf;
};
