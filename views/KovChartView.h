#pragma once

#include "IKovChartControl.h"

#include <QChartView>
#include <QColor>
#include <QVector>

#include <memory>
#include <vector>

class QPieSlice;
class QPieSeries;
class QBarSet;
class QGraphicsTextItem;
class QCategoryAxis;
class QBarCategoryAxis;
class TPieDepthItem;
class TBarDepthItem;
class TBarFaceItem;
struct TFormatSettings;

// The chart component itself: one Qt chart view that draws a bar, line or
// pie chart from the series its owner fills. The owner (TKovBaseChart)
// hosts it and hands the presenters its members. Events go to the sink the
// owner gives; what a handler or the painting throws is logged here and
// goes no further.
class TKovChartView : public QChartView, public IKovChart, public IBarChart, public ILineChart, public IPieChart {
    Q_OBJECT
public:
    enum class TKind { Bar, Line, Pie };
    // The zoom the control accepts at all, in percent; the presenters
    // narrow it further.
    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 1000;
    static constexpr int WheelZoomStep = 10;

    explicit TKovChartView(TKind pKind, QWidget* pParent = nullptr);
    ~TKovChartView() override;

    TKind Kind() const { return fKind; }
    // True while the chart shows the others segment's error caption
    // instead of its values.
    bool ShowsMaxValuesError() const { return fMaxValuesError; }

    // Replaces the label keywords: the value with up to one decimal and
    // grouped thousands, the share with one decimal and "%", the legend text.
    static QString ReplaceKeywords(const QString& pText, double pValue, double pPercent, const QString& pLegendText,
                                   const TFormatSettings& pSettings);

    // The Windows virtual key code of a key (letters upper case), which the
    // key event reports; 0 for keys without one.
    static int VirtualKeyOf(const QKeyEvent* pEvent);

    // IKovSeries (the first series)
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
    void Print(const QString& pTitle, const QStringList& pHeader, bool pShowPrintDialog) override;
    void BeginEdit() override;
    void EndEdit() override;

    // IBarChart, ILineChart (SegmentsPerInterval is shared)
    int GetSegmentsPerInterval() const override;
    void SetSegmentsPerInterval(int pValue) override;
    TBarOrientation GetOrientation() const override;
    void SetOrientation(TBarOrientation pValue) override;
    TBarStyle GetStyle() const override;
    void SetStyle(TBarStyle pValue) override;
    int GetSegmentZoom() const override;
    void SetSegmentZoom(int pValue) override;
    int GetLineThickness() const override;
    void SetLineThickness(int pValue) override;
    double GetEqualization() const override;
    void SetEqualization(double pValue) override;
    bool GetShowMarkers() const override;
    void SetShowMarkers(bool pValue) override;
    bool GetShowZeroPoint() const override;
    void SetShowZeroPoint(bool pValue) override;
    void PaintLine(bool pVertical, double pPosition, const QString& pTitle, TArgbColor pColor) override;
    QString GetTextualRepresentation() const override;

    // IPieChart
    QVector<int> GetSelected() const override;
    int GetThreshold() const override;
    void SetThreshold(int pValue) override;
    bool GetisDoughnut() const override;
    void SetisDoughnut(bool pValue) override;

    // The texts drawn at the bars, in the order of the bars: the values'
    // labels with their keywords replaced (with the point-label options,
    // the values of those without one).
    QStringList PointLabels() const;

    // The chart drawn at the size given (the widget's own size when empty).
    QImage RenderImage(const QSize& pSize = QSize()) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    class TSeries;
    struct TLine;

    TSeries& First() const;
    void Rebuild();
    void BuildPie();
    void BuildBar();
    // How many bars of one series the view has room for across them (the
    // rest is drawn as one others bar); at least a few.
    size_t BarsThatFit(bool pHorizontal) const;
    void BuildLine();
    void ApplyZoom();
    // The title (or the error caption and text) fitted to the width.
    void ApplyTitle(int pWidth);
    void ApplyLegendAndBackground();
    void FireClick(TChartMouseButton pButton, bool pDoubleClick, const QPoint& pPosition);
    void FireHint(int pIndex, int pSeriesIndex, double pValue, double pPercent, const QString& pHintText);
    void FirePropertyChanged();
    // Puts the labels of the bars at their bars, hiding those that do not
    // fit or would cover another.
    void PlacePointLabels();
    // The value axis' ticks follow its range and length.
    void WatchValueAxis(QCategoryAxis* pAxis);
    void RetickValueAxis();
    // Shows the labels of the pie's slices that have room.
    void PlacePieLabels(QPieSeries* pPie);
    // Breaks the column texts into lines that fit their columns.
    void FitCategoryLabels();
    // The slice of the pie drawn in depth under a point of the view.
    QPieSlice* DepthSliceAt(const QPoint& pPosition) const;
    // A press on it: the slice hit is the one pressed.
    void PressDepthSlice(const QPoint& pPosition);
    // Runs a sink call; whatever it throws is logged, never passed on.
    template <typename F> void Guarded(const char* pWhat, F&& pCall);

    TKind fKind;
    std::vector<std::unique_ptr<TSeries>> fSeries;
    std::vector<TLine> fLines;
    IChartControlEventPtr fEvents;
    QString fTitle;
    QString fAxisXFormat;
    QString fAxisYFormat;
    int fZoom = 100;
    int fEditDepth = 0;
    bool fOptions[ChartOptionCount] = {};
    int fBackgroundFrom = -1;
    qint64 fBackgroundTo = -1;
    int fSegmentsPerInterval = 1;
    TBarOrientation fOrientation = TBarOrientation::Vertical;
    TBarStyle fStyle = TBarStyle::Flat;
    int fSegmentZoom = 100;
    int fLineThickness = 2;
    double fEqualization = 0;
    bool fShowMarkers = false;
    bool fShowZeroPoint = false;
    int fThreshold = 0;
    bool fDoughnut = false;
    bool fMaxValuesError = false;
    // The room for bars the chart was built for: a resize that changes it
    // builds it again.
    size_t fBarsFitted = 0;
    QVector<int> fSelected;
    // What the Qt series drawn show, by value index (-1: the others segment).
    std::vector<std::pair<QPieSlice*, int>> fSliceIndex;
    std::vector<std::pair<QBarSet*, int>> fBarSetIndex;
    // A chart of many bars has one bar set per colour (a set per value
    // would make Qt draw a bar for every value in every category): per
    // category its value's index and hint text.
    std::vector<std::pair<int, QString>> fGroupedBars;
    struct TPointLabel {
        QGraphicsTextItem* Item;
        QString Text;
        double Category, From, To;
        QColor Colour; // of the bar
        double FullHeight; // with all its lines
        // Set on one line, its lines joined by blanks: beside bars lying on
        // their side whose rows are lower than the label's lines.
        bool OneLine = false;
    };
    std::vector<TPointLabel> fPointLabels;
    // The labels' indexes in the order they claim their place.
    std::vector<size_t> fPointLabelOrder;
    // With the three-dimensional option: what draws the pie or the bars'
    // depth (they go with the chart), and the slice the mouse is over; the
    // faces of raised bars and cylinders.
    TPieDepthItem* fPieDepth = nullptr;
    TBarDepthItem* fBarDepth = nullptr;
    TBarFaceItem* fBarFaces = nullptr;
    QPieSlice* fHoveredSlice = nullptr;
    QAbstractSeries* fLabelSeries = nullptr;
    bool fLabelsInside = false;
    QCategoryAxis* fValueAxis = nullptr;
    bool fReticking = false;
    // The category axis of columns and its texts as given.
    QBarCategoryAxis* fCategoryAxis = nullptr;
    QStringList fCategoryTexts;
    bool fFittingCategories = false;
    // The segment the mouse went down on, for the click event.
    int fPressedIndex = ChartNoSegmentIndex;
    int fPressedSeries = 0;
    bool fPressedHit = false;
};
