#pragma once

#include "ChartControlTypes.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QAction;
class QMenu;
class QWidget;

// What a chart tells its owner. The chart catches whatever a handler
// throws: it is logged and the chart goes on.
class IChartControlEvent {
public:
    virtual ~IChartControlEvent() = default;
    virtual void Click(IKovMouseEvent& evt) = 0;
    virtual void Hint(IKovHintEvent& evt) = 0;
    virtual void Key(IKovKeyEvent& evt) = 0;
    virtual void PropertyChanged() = 0;
};
using IChartControlEventPtr = std::shared_ptr<IChartControlEvent>;

// One series of a chart: values with legend texts, labels and colours.
// Labels and legend texts may hold the keywords of ChartControlTypes.h.
class IKovSeries {
public:
    virtual ~IKovSeries() = default;
    virtual QString GetSeriesTitle() const = 0;
    virtual void SetSeriesTitle(const QString& pTitle) = 0;
    virtual TArgbColor GetSeriesColor() const = 0;
    virtual void SetSeriesColor(TArgbColor pColor) = 0;
    virtual int GetValueCount() const = 0;
    virtual int GetTransparency() const = 0;       // percent, 0 opaque
    virtual void SetTransparency(int pTransparency) = 0;
    virtual void Sort(int pField, int pDirection) = 0; // TChartSortField, TChartSortDirection
    virtual void AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor) = 0;
    virtual void AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                                   const QString& pLabel) = 0;
    virtual void SetSeriesOption(int pOption, bool pValue) = 0; // TSeriesOption
    virtual void SetOthersSegmentProperties(const IOthersSegmentProperties& pProperties) = 0;
    virtual IOthersSegmentProperties GetOthersSegment() const = 0;
    virtual void SetSegmentColor(int pIndex, TArgbColor pColor) = 0;
};

// What every chart offers. The chart object itself is its first series.
class IKovChart : public IKovSeries {
public:
    virtual QString GetTitle() const = 0;
    virtual void SetTitle(const QString& pTitle) = 0;
    virtual int GetZoom() const = 0;              // percent
    virtual void SetZoom(int pZoom) = 0;
    virtual IChartControlEventPtr GetEvents() const = 0;
    virtual void SetEvents(const IChartControlEventPtr& pEvents) = 0;
    virtual QString GetAxisXFormat() const = 0;
    virtual void SetAxisXFormat(const QString& pFormat) = 0;
    virtual QString GetAxisYFormat() const = 0;
    virtual void SetAxisYFormat(const QString& pFormat) = 0;
    // Removes every series and value; the chart itself stays as first series.
    virtual void Reset() = 0;
    virtual IKovSeries* AddSeries() = 0;
    // A series of the moving average of pReference, titled pTitle.
    virtual IKovSeries* AddAverageSeries(IKovSeries* pReference, const QString& pTitle,
                                         const QString& pLegendText) = 0;
    // (-1, -1): plain white; (-1, c): a gradient from white to ARGB c.
    virtual void setBackground(int pFrom, qint64 pTo) = 0;
    virtual void setOption(int pOption, bool pValue) = 0; // TChartOption
    virtual bool getOption(int pOption) const = 0;
    // Image files by the extension (.png, .bmp, .jpg/.jpeg, .gif); errors
    // raise an exception naming the path.
    virtual void Export(const QString& pFileName) = 0;
    virtual void ExportWithResolution(const QString& pFileName, int pWidth, int pHeight) = 0;
    virtual void ExportToClipBoard() = 0;
    virtual void Print(const QString& pTitle, const QStringList& pHeader, bool pShowPrintDialog) = 0;
    // Bracket a batch of changes: the chart redraws once, at the end.
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
};

class IBarChart {
public:
    virtual ~IBarChart() = default;
    // Values per category-axis label interval; falls as the zoom grows.
    virtual int GetSegmentsPerInterval() const = 0;
    virtual void SetSegmentsPerInterval(int pValue) = 0;
    virtual TBarOrientation GetOrientation() const = 0;
    virtual void SetOrientation(TBarOrientation pValue) = 0;
    virtual TBarStyle GetStyle() const = 0;
    virtual void SetStyle(TBarStyle pValue) = 0;
};

class ILineChart {
public:
    virtual ~ILineChart() = default;
    virtual int GetSegmentsPerInterval() const = 0;
    virtual void SetSegmentsPerInterval(int pValue) = 0;
    virtual int GetSegmentZoom() const = 0;
    virtual void SetSegmentZoom(int pValue) = 0;
    virtual int GetLineThickness() const = 0;
    virtual void SetLineThickness(int pValue) = 0;
    virtual double GetEqualization() const = 0;
    virtual void SetEqualization(double pValue) = 0;
    virtual bool GetShowMarkers() const = 0;
    virtual void SetShowMarkers(bool pValue) = 0;
    virtual bool GetShowZeroPoint() const = 0;
    virtual void SetShowZeroPoint(bool pValue) = 0;
    // A straight line across the chart: vertical at the x value (a
    // TDateTime) when pVertical, else horizontal at the y value.
    virtual void PaintLine(bool pVertical, double pPosition, const QString& pTitle, TArgbColor pColor) = 0;
    // Every series' values as tab-separated lines: the date, then one
    // column per series (a header line of the series titles first).
    virtual QString GetTextualRepresentation() const = 0;
};

class IPieChart {
public:
    virtual ~IPieChart() = default;
    // The value indexes of the selected segments (-1: the others segment).
    virtual QVector<int> GetSelected() const = 0;
    virtual int GetThreshold() const = 0;
    virtual void SetThreshold(int pValue) = 0;
    virtual bool GetisDoughnut() const = 0;
    virtual void SetisDoughnut(bool pValue) = 0;
};

// The native chart control the presenters hold: the chart's members plus
// what the control adds as a widget. BarChart(), LineChart() and PieChart()
// answer the kind's own members, or nullptr for the other kinds.
class IKovChartControl : public IKovChart {
public:
    virtual QWidget* Widget() = 0;
    virtual IBarChart* BarChart() = 0;
    virtual ILineChart* LineChart() = 0;
    virtual IPieChart* PieChart() = 0;
    virtual QMenu* GetPopupMenu() const = 0;
    virtual void SetPopupMenu(QMenu* pMenu) = 0;
    // The menu entry at which the owner inserts shell commands.
    virtual QAction* GetPopUpShellAnchor() const = 0;
    virtual void SetPopUpShellAnchor(QAction* pAnchor) = 0;
    virtual QPoint ClientToScreen(const QPoint& pClientPoint) const = 0;
};
