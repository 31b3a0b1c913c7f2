#pragma once

#include "DotNetControl.h"
#include "IKovChartControl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

// A chart control as the forms place it: it hosts the chart the object
// factory makes for its type name ("BarChart", "LineChart", "PieChart") and
// hands the chart's members on. When the chart assembly or its types are
// missing, the user is told once ("Assembly not found") and the program
// ends safely; the control then stays empty and its members raise
// EKovException.
class TKovBaseChart : public TDotNetControl, public IKovChartControl {
    Q_OBJECT
public:
    TKovBaseChart(const QString& pTypeName, QWidget* pParent = nullptr);
    ~TKovBaseChart() override;

    // Whether the control's chart was made.
    bool HasChart() const { return HostedObject().Chart != nullptr; }

    // IKovSeries
    QString GetSeriesTitle() const override;
    void SetSeriesTitle(const QString& pTitle) override;
    TArgbColor GetSeriesColor() const override;
    void SetSeriesColor(TArgbColor pColor) override;
    int GetValueCount() const override;
    int GetTransparency() const override;
    void SetTransparency(int pTransparency) override;
    void Sort(int pField, int pDirection) override;
    void AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor) override;
    void AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                           const QString& pLabel) override;
    void SetSeriesOption(int pOption, bool pValue) override;
    void SetOthersSegmentProperties(const IOthersSegmentProperties& pProperties) override;
    IOthersSegmentProperties GetOthersSegment() const override;
    void SetSegmentColor(int pIndex, TArgbColor pColor) override;

    // IKovChart
    QString GetTitle() const override;
    void SetTitle(const QString& pTitle) override;
    int GetZoom() const override;
    void SetZoom(int pZoom) override;
    IChartControlEventPtr GetEvents() const override;
    void SetEvents(const IChartControlEventPtr& pEvents) override;
    QString GetAxisXFormat() const override;
    void SetAxisXFormat(const QString& pFormat) override;
    QString GetAxisYFormat() const override;
    void SetAxisYFormat(const QString& pFormat) override;
    void Reset() override;
    IKovSeries* AddSeries() override;
    IKovSeries* AddAverageSeries(IKovSeries* pReference, const QString& pTitle, const QString& pLegendText) override;
    void setBackground(int pFrom, qint64 pTo) override;
    void setOption(int pOption, bool pValue) override;
    bool getOption(int pOption) const override;
    void Export(const QString& pFileName) override;
    void ExportWithResolution(const QString& pFileName, int pWidth, int pHeight) override;
    void ExportToClipBoard() override;
    // Prints under the control's own title; the title passed is not used.
    void Print(const QString& pTitle, const QStringList& pHeader, bool pShowPrintDialog) override;
    void BeginEdit() override;
    void EndEdit() override;

    // IKovChartControl
    QWidget* Widget() override { return this; }
    IBarChart* BarChart() override { return HostedObject().Bar; }
    ILineChart* LineChart() override { return HostedObject().Line; }
    IPieChart* PieChart() override { return HostedObject().Pie; }
    QMenu* GetPopupMenu() const override { return fPopupMenu; }
    void SetPopupMenu(QMenu* pMenu) override { fPopupMenu = pMenu; }
    QAction* GetPopUpShellAnchor() const override { return fPopUpShellAnchor; }
    void SetPopUpShellAnchor(QAction* pAnchor) override { fPopUpShellAnchor = pAnchor; }
    QPoint ClientToScreen(const QPoint& pClientPoint) const override
    {
        return TDotNetControl::ClientToScreen(pClientPoint);
    }

    // The title of the error shown when the charts cannot be made.
    static const QString AssemblyNotFoundTitle;

protected:
    TDotNetObject CreateControlObject() override;

private:
    IKovChart& Chart() const;

    QString fTypeName;
    QPointer<QMenu> fPopupMenu;
    QPointer<QAction> fPopUpShellAnchor;
};
