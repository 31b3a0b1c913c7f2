/*
 * Setters store their argument in public members that a test can also read directly, and no widget
 * stands behind them. One object plays both chart control and bar chart, so values added through
 * the pointer from BarChart() land in the same Values list. Line chart, pie chart, added series
 * and widget are null, and several setters drop their argument, so a getter does not always return
 * what was set.
 */
#pragma once

#include "IKovChartControl.h"

#include <QMenu>
#include <QWidget>

#include <map>
#include <stdexcept>

// A bar chart control that keeps what the presenter gives it, so that a test
// reads back values, labels, legends, colours, order, titles and options.
class TRecordingChartControl : public IKovChartControl, public IBarChart {
public:
    // AddValueWithLabel fills this by position, so the member order must match its braces;
    // swapping X and Y would still compile.
    struct TValue {
        double X = 0;
        double Y = 0;
        QString Legend;
        TArgbColor Color = 0;
        QString Label;
    };
    QVector<TValue> Values;
    QString Title, SeriesTitle, AxisX, AxisY;
    int Zoom = 100;
    // Kept apart because a chart option and a series option may share a number. A missing key
    // means never set, which differs here from a stored false.
    std::map<int, bool> Options, SeriesOptions;
    IChartControlEventPtr Events;
    // Held but not deleted here, so whoever sets the menu keeps it alive.
    QMenu* Menu = nullptr;
    TBarOrientation Orientation = TBarOrientation::Vertical;
    TBarStyle Style = TBarStyle::Flat;
    // Zero once BeginEdit and EndEdit balance: two begins and one end leave 1, a surplus end gives
    // -1.
    int EditDepth = 0;
    QString ExportedTo;

    // IKovSeries
    QString GetSeriesTitle() const override { return SeriesTitle; }
    void SetSeriesTitle(const QString& pTitle) override { SeriesTitle = pTitle; }
    TArgbColor GetSeriesColor() const override { return 0; }
    void SetSeriesColor(TArgbColor) override {}
    int GetValueCount() const override { return int(Values.size()); }
    int GetTransparency() const override { return 0; }
    void SetTransparency(int) override {}
    // Does nothing, so Values stays in the order of the add calls.
    void Sort(int, int) override {}
    void AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor) override
    {
        AddValueWithLabel(pX, pY, pLegendText, pColor, QString());
    }
    void AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                           const QString& pLabel) override
    {
        Values.append({pX, pY, pLegendText, pColor, pLabel});
    }
    void SetSeriesOption(int pOption, bool pValue) override { SeriesOptions[pOption] = pValue; }
    void SetOthersSegmentProperties(const IOthersSegmentProperties&) override {}
    IOthersSegmentProperties GetOthersSegment() const override { return nullptr; }
    void SetSegmentColor(int, TArgbColor) override {}

    // IKovChart
    QString GetTitle() const override { return Title; }
    void SetTitle(const QString& pTitle) override { Title = pTitle; }
    int GetZoom() const override { return Zoom; }
    void SetZoom(int pZoom) override { Zoom = pZoom; }
    IChartControlEventPtr GetEvents() const override { return Events; }
    void SetEvents(const IChartControlEventPtr& pEvents) override { Events = pEvents; }
    QString GetAxisXFormat() const override { return AxisX; }
    void SetAxisXFormat(const QString& pFormat) override { AxisX = pFormat; }
    QString GetAxisYFormat() const override { return AxisY; }
    void SetAxisYFormat(const QString& pFormat) override { AxisY = pFormat; }
    // Clears values and title only; zoom, axis formats, options and series title survive into the
    // next fill.
    void Reset() override
    {
        Values.clear();
        Title.clear();
    }
    IKovSeries* AddSeries() override { return nullptr; }
    IKovSeries* AddAverageSeries(IKovSeries*, const QString&, const QString&) override { return nullptr; }
    void setBackground(int, qint64) override {}
    void setOption(int pOption, bool pValue) override { Options[pOption] = pValue; }
    bool getOption(int pOption) const override
    {
        // A lookup with find adds no entry, which a const method could not do. After setOption(3,
        // false), options 3 and 4 both read false, but only 3 is in the map.
        auto it = Options.find(pOption);
        return it != Options.end() && it->second;
    }
    void Export(const QString& pFileName) override { ExportedTo = pFileName; }
    // Shares ExportedTo with Export, so the later call wins; the resolution is not kept.
    void ExportWithResolution(const QString& pFileName, int, int) override { ExportedTo = pFileName; }
    void ExportToClipBoard() override {}
    void Print(const QString&, const QStringList&, bool) override {}
    void BeginEdit() override { ++EditDepth; }
    void EndEdit() override { --EditDepth; }

    // IKovChartControl
    QWidget* Widget() override { return nullptr; }
    IBarChart* BarChart() override { return this; }
    ILineChart* LineChart() override { return nullptr; }
    IPieChart* PieChart() override { return nullptr; }
    QMenu* GetPopupMenu() const override { return Menu; }
    void SetPopupMenu(QMenu* pMenu) override { Menu = pMenu; }
    QAction* GetPopUpShellAnchor() const override { return nullptr; }
    void SetPopUpShellAnchor(QAction*) override {}
    QPoint ClientToScreen(const QPoint& pClientPoint) const override { return pClientPoint; }

    // IBarChart
    int GetSegmentsPerInterval() const override { return 10; }
    // Ignored: the getter still answers 10 after a call with 5.
    void SetSegmentsPerInterval(int) override {}
    TBarOrientation GetOrientation() const override { return Orientation; }
    void SetOrientation(TBarOrientation pValue) override { Orientation = pValue; }
    TBarStyle GetStyle() const override { return Style; }
    void SetStyle(TBarStyle pValue) override { Style = pValue; }
};
