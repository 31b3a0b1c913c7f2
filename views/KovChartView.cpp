#include "KovChartView.h"

#include "ChartDepthItems.h"
#include "ChartImageWriter.h"
#include "ChartTextFormat.h"
#include "CommonMessageManager.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Format.h"
#include "FormatSettings.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QKeyEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtMath>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTimeZone>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

// Above this many bars a one-series bar chart keeps one bar set per colour.
constexpr size_t ManyBars = 32;

// The depth of bars and pies goes above the plot's grid and axes (2 and 3 in
// Qt's stacking) and below the series (4): Qt's bars are the boxes' fronts.
// The point labels lie above all.
constexpr double DepthZValue = 3.5;
// The faces of raised bars and cylinders go over the series, below the
// legend (5).
constexpr double FaceZValue = 4.5;

// The colours of values that bring none.
const QRgb Palette[] = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47,
                        0xFF264478, 0xFF9E480E, 0xFF636363, 0xFF997300, 0xFF255E91, 0xFF43682B};

QColor ToQColor(TArgbColor pColor, int pIndex, int pTransparency)
{
    QColor color = pColor == ChartColorAuto ? QColor::fromRgba(Palette[pIndex % std::size(Palette)])
                                            : QColor::fromRgba(static_cast<QRgb>(pColor));
    if (pTransparency > 0)
        color.setAlpha(std::clamp(255 * (100 - pTransparency) / 100, 0, 255));
    return color;
}

// Gives the value axis round ticks over the range, about as many as asked
// and at most as fine as the format can tell apart, each labelled by the
// format in the locale's separators (Qt's own axis labels know printf
// formats only). With pSetRange the axis then spans whole ticks.
void SetValueAxisTicks(QCategoryAxis* pAxis, double pMin, double pMax, const QString& pFormat, int pTicks,
                       bool pSetRange)
{
    for (const QString& label : pAxis->categoriesLabels())
        pAxis->remove(label);
    if (!(pMax > pMin))
        pMax = pMin + 1;
    const double raw = (pMax - pMin) / std::max(1, pTicks);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= raw) {
            step = factor * magnitude;
            break;
        }
    step = std::max(step, std::pow(10.0, -ChartTextFormat::MaxDecimals(pFormat)));
    const double first = std::floor(pMin / step + 1e-9) * step;
    const int count = int(std::ceil((pMax - first) / step - 1e-9));
    const TFormatSettings& settings = FormatSettings();
    pAxis->setStartValue(first - step);
    for (int k = 0; k <= count; ++k) {
        double tick = first + k * step;
        if (std::abs(tick) < step * 1e-9)
            tick = 0;
        const QString label = ChartTextFormat::AxisLabel(pFormat, tick, settings);
        if (!pAxis->categoriesLabels().contains(label))
            pAxis->append(label, tick);
    }
    if (pSetRange)
        pAxis->setRange(first, first + count * step);
}

QCategoryAxis* MakeValueAxis()
{
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The ticks leave their labels room (RetickValueAxis): none is cut.
    axis->setTruncateLabels(false);
    return axis;
}

// Titles and labels are drawn as rich text: what the text holds is escaped
// (a folder may be named "<b>"), its line breaks become breaks.
QString ToChartText(QString pText)
{
    // A label's closing line break would draw as an empty line.
    while (pText.endsWith(u'\n'))
        pText.chop(1);
    return pText.toHtmlEscaped().replace("\n", "<br>");
}

// A bar's label, centred; on one line its lines are joined by blanks.
QString LabelHtml(const QString& pText, bool pOneLine)
{
    QString text = pText;
    if (pOneLine) {
        while (text.endsWith(u'\n'))
            text.chop(1);
        text.replace(u'\n', u' ');
    }
    return QStringLiteral("<div align=\"center\">%1</div>").arg(ToChartText(text));
}

} // namespace

int TKovChartView::VirtualKeyOf(const QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Delete: return 46;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    default: break;
    }
    const int key = pEvent->key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // the virtual key codes of digits and letters are their upper-case characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    return key < 0x100 ? key : 0;
}

// ---------------------------------------------------------------------------
// One series: its values in the order they are drawn; each keeps the index
// it was added with, which is what clicks and hints report.
class TKovChartView::TSeries : public IKovSeries {
public:
    struct TValue {
        double X = 0;
        double Y = 0;
        QString Legend;
        TArgbColor Color = ChartColorAuto;
        QString Label;
        bool HasLabel = false;
        // What clicks and hints report: the value's number among the
        // series' values, or ChartFreeSpaceSegmentIndex for the free space.
        int Index = 0;
        int Order = 0; // the order it was added in
    };

    explicit TSeries(TKovChartView* pOwner) : fOwner(pOwner) {}

    QString GetSeriesTitle() const override { return Title; }
    void SetSeriesTitle(const QString& pTitle) override { Title = pTitle; fOwner->Rebuild(); }
    TArgbColor GetSeriesColor() const override { return Color; }
    void SetSeriesColor(TArgbColor pColor) override { Color = pColor; fOwner->Rebuild(); }
    int GetValueCount() const override { return int(Values.size()); }
    int GetTransparency() const override { return Transparency; }
    void SetTransparency(int pTransparency) override
    {
        Transparency = std::clamp(pTransparency, 0, 100);
        fOwner->Rebuild();
    }
    void Sort(int pField, int pDirection) override
    {
        if (pField < 0 || pField > int(TChartSortField::ByValue) || pDirection < 0
            || pDirection > int(TChartSortDirection::Descending))
            throw EInvalidArgumentValue("Sort", QString("%1, %2").arg(pField).arg(pDirection),
                                        "unknown sort field or direction");
        const bool descending = pDirection == int(TChartSortDirection::Descending);
        std::stable_sort(Values.begin(), Values.end(), [&](const TValue& a, const TValue& b) {
            int c = 0;
            switch (TChartSortField(pField)) {
            case TChartSortField::AsAdded: c = a.Order < b.Order ? -1 : a.Order > b.Order; break;
            case TChartSortField::ByLabel: c = a.Legend.localeAwareCompare(b.Legend); break;
            case TChartSortField::ByValue: c = a.Y < b.Y ? -1 : a.Y > b.Y; break;
            }
            return descending ? c > 0 : c < 0;
        });
        fOwner->Rebuild();
    }
    void AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor) override
    {
        Add({pX, pY, pLegendText, pColor, QString(), false});
    }
    void AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                           const QString& pLabel) override
    {
        Add({pX, pY, pLegendText, pColor, pLabel, true});
    }
    void SetSeriesOption(int pOption, bool pValue) override
    {
        if (pOption < 0 || pOption >= SeriesOptionCount)
            throw EInvalidArgumentValue("SetSeriesOption", QString::number(pOption), "unknown series option");
        Options[pOption] = pValue;
        fOwner->Rebuild();
    }
    void SetOthersSegmentProperties(const IOthersSegmentProperties& pProperties) override
    {
        Others = pProperties;
        fOwner->Rebuild();
    }
    IOthersSegmentProperties GetOthersSegment() const override { return Others; }
    void SetSegmentColor(int pIndex, TArgbColor pColor) override
    {
        if (pIndex == ChartOthersSegmentIndex) {
            if (!Others)
                Others = std::make_shared<TOthersSegmentProperties>();
            Others->Color = pColor;
        }
        for (TValue& value : Values)
            if (value.Index == pIndex)
                value.Color = pColor;
        fOwner->Rebuild();
    }

    bool Option(TSeriesOption pOption) const { return Options[int(pOption)]; }

    // The free space comes as the value at x ChartFreeSpaceSegmentIndex;
    // clicks, hints and colours name it by that index, the others count on.
    void Add(TValue pValue)
    {
        pValue.Order = int(Values.size());
        pValue.Index = pValue.X == ChartFreeSpaceSegmentIndex ? ChartFreeSpaceSegmentIndex : fNextIndex++;
        Values.push_back(pValue);
        fOwner->Rebuild();
    }

    // What is drawn: the values in order, those below the threshold merged
    // into one others entry (Index -1) at the end; with more than pMost left
    // (0: no limit) only the largest stay beside the others entry.
    std::vector<TValue> Shown(int pThreshold, double& pTotal, size_t pMost = 0) const
    {
        std::vector<TValue> shown = AboveThreshold(pThreshold, pTotal);
        if (pMost == 0 || shown.size() <= pMost)
            return shown;
        TValue others = OthersValue();
        if (shown.back().Index == ChartOthersSegmentIndex) {
            others = shown.back();
            shown.pop_back();
        }
        std::vector<const TValue*> bySize;
        for (const TValue& v : shown)
            bySize.push_back(&v);
        std::stable_sort(bySize.begin(), bySize.end(), [](auto* a, auto* b) { return a->Y > b->Y; });
        std::set<int> kept;
        for (size_t i = 0; i + 1 < pMost && i < bySize.size(); ++i)
            kept.insert(bySize[i]->Index);
        std::vector<TValue> largest;
        for (const TValue& v : shown) {
            if (kept.count(v.Index))
                largest.push_back(v);
            else
                others.Y += v.Y;
        }
        largest.push_back(others);
        return largest;
    }

    // The values with those below the threshold merged into the others
    // entry.
    std::vector<TValue> AboveThreshold(int pThreshold, double& pTotal) const
    {
        pTotal = 0;
        for (const TValue& v : Values)
            pTotal += std::max(0.0, v.Y);
        if (pThreshold <= 0 || pTotal <= 0)
            return Values;
        // The largest ShowAtLeast values stay whatever their share.
        std::set<int> kept;
        if (Others && Others->ShowAtLeast > 0) {
            std::vector<const TValue*> bySize;
            for (const TValue& v : Values)
                bySize.push_back(&v);
            std::stable_sort(bySize.begin(), bySize.end(), [](auto* a, auto* b) { return a->Y > b->Y; });
            for (int i = 0; i < Others->ShowAtLeast && i < int(bySize.size()); ++i)
                kept.insert(bySize[i]->Index);
        }
        std::vector<TValue> shown;
        TValue others = OthersValue();
        int merged = 0;
        for (const TValue& v : Values) {
            if (!kept.count(v.Index) && v.Y * 100.0 / pTotal < pThreshold) {
                others.Y += v.Y;
                ++merged;
            } else
                shown.push_back(v);
        }
        if (merged > 0)
            shown.push_back(others);
        return shown;
    }

    // The others entry, without a value yet.
    TValue OthersValue() const
    {
        TValue others;
        others.Index = ChartOthersSegmentIndex;
        others.Legend = Others && !Others->Caption.isEmpty() ? Others->Caption : QString("Others");
        others.Color = Others ? Others->Color : ChartColorAuto;
        if (Others && !Others->LegendText.isEmpty()) {
            others.Label = Others->LegendText;
            others.HasLabel = true;
        }
        return others;
    }

    QString Title;
    TArgbColor Color = ChartColorAuto;
    int Transparency = 0;
    bool Options[SeriesOptionCount] = {true, false, false};
    IOthersSegmentProperties Others;
    std::vector<TValue> Values;
    // An average series follows the values of its reference.
    const TSeries* AverageOf = nullptr;
    QString AverageLegend;

private:
    TKovChartView* fOwner;
    int fNextIndex = 0;
};

struct TKovChartView::TLine {
    bool Vertical = false;
    double Position = 0;
    QString Title;
    TArgbColor Color = ChartColorAuto;
};

// ---------------------------------------------------------------------------

TKovChartView::TKovChartView(TKind pKind, QWidget* pParent) : QChartView(pParent), fKind(pKind)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    fOptions[int(TChartOption::ShowValueAxis)] = true;
    fOptions[int(TChartOption::Antialiasing)] = true;
    fSeries.push_back(std::make_unique<TSeries>(this));
    Rebuild();
}

TKovChartView::~TKovChartView() = default;

TKovChartView::TSeries& TKovChartView::First() const { return *fSeries.front(); }

QString TKovChartView::ReplaceKeywords(const QString& pText, double pValue, double pPercent,
                                       const QString& pLegendText, const TFormatSettings& pSettings)
{
    return ChartTextFormat::ReplaceKeywords(pText, pValue, pPercent, pLegendText, pSettings);
}

// ---- IKovSeries: the first series ----
QString TKovChartView::GetSeriesTitle() const { return First().GetSeriesTitle(); }
void TKovChartView::SetSeriesTitle(const QString& pTitle) { First().SetSeriesTitle(pTitle); }
TArgbColor TKovChartView::GetSeriesColor() const { return First().GetSeriesColor(); }
void TKovChartView::SetSeriesColor(TArgbColor pColor) { First().SetSeriesColor(pColor); }
int TKovChartView::GetValueCount() const { return First().GetValueCount(); }
int TKovChartView::GetTransparency() const { return First().GetTransparency(); }
void TKovChartView::SetTransparency(int pTransparency) { First().SetTransparency(pTransparency); }
void TKovChartView::Sort(int pField, int pDirection) { First().Sort(pField, pDirection); }
void TKovChartView::AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor)
{
    First().AddValue(pX, pY, pLegendText, pColor);
}
void TKovChartView::AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                                      const QString& pLabel)
{
    First().AddValueWithLabel(pX, pY, pLegendText, pColor, pLabel);
}
void TKovChartView::SetSeriesOption(int pOption, bool pValue) { First().SetSeriesOption(pOption, pValue); }
void TKovChartView::SetOthersSegmentProperties(const IOthersSegmentProperties& pProperties)
{
    First().SetOthersSegmentProperties(pProperties);
}
IOthersSegmentProperties TKovChartView::GetOthersSegment() const { return First().GetOthersSegment(); }
void TKovChartView::SetSegmentColor(int pIndex, TArgbColor pColor) { First().SetSegmentColor(pIndex, pColor); }

// ---- IKovChart ----
QString TKovChartView::GetTitle() const { return fTitle; }
void TKovChartView::SetTitle(const QString& pTitle)
{
    fTitle = pTitle;
    Rebuild();
}
int TKovChartView::GetZoom() const { return fZoom; }
void TKovChartView::SetZoom(int pZoom)
{
    fZoom = std::clamp(pZoom, MinZoom, MaxZoom);
    ApplyZoom();
}
IChartControlEventPtr TKovChartView::GetEvents() const { return fEvents; }
void TKovChartView::SetEvents(const IChartControlEventPtr& pEvents) { fEvents = pEvents; }
QString TKovChartView::GetAxisXFormat() const { return fAxisXFormat; }
void TKovChartView::SetAxisXFormat(const QString& pFormat)
{
    fAxisXFormat = pFormat;
    Rebuild();
}
QString TKovChartView::GetAxisYFormat() const { return fAxisYFormat; }
void TKovChartView::SetAxisYFormat(const QString& pFormat)
{
    fAxisYFormat = pFormat;
    Rebuild();
}

void TKovChartView::Reset()
{
    fSeries.clear();
    fSeries.push_back(std::make_unique<TSeries>(this));
    fLines.clear();
    fSelected.clear();
    Rebuild();
}

IKovSeries* TKovChartView::AddSeries()
{
    fSeries.push_back(std::make_unique<TSeries>(this));
    Rebuild();
    return fSeries.back().get();
}

IKovSeries* TKovChartView::AddAverageSeries(IKovSeries* pReference, const QString& pTitle, const QString& pLegendText)
{
    const TSeries* reference = nullptr;
    for (const auto& series : fSeries)
        if (series.get() == pReference)
            reference = series.get();
    if (!reference)
        throw EInvalidArgumentValue("AddAverageSeries", "reference", "the series is not one of this chart's");
    fSeries.push_back(std::make_unique<TSeries>(this));
    fSeries.back()->AverageOf = reference;
    fSeries.back()->Title = pTitle;
    fSeries.back()->AverageLegend = pLegendText;
    Rebuild();
    return fSeries.back().get();
}

void TKovChartView::setBackground(int pFrom, qint64 pTo)
{
    fBackgroundFrom = pFrom;
    fBackgroundTo = pTo;
    ApplyLegendAndBackground();
}

void TKovChartView::setOption(int pOption, bool pValue)
{
    if (pOption < 0 || pOption >= ChartOptionCount || pOption == 8)
        throw EInvalidArgumentValue("setOption", QString::number(pOption), "unknown chart option");
    fOptions[pOption] = pValue;
    Rebuild();
}

bool TKovChartView::getOption(int pOption) const
{
    return pOption >= 0 && pOption < ChartOptionCount && fOptions[pOption];
}

QImage TKovChartView::RenderImage(const QSize& pSize) const
{
    QSize size = pSize.isEmpty() ? this->size() : pSize;
    if (size.isEmpty())
        size = QSize(800, 600);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QChart* c = chart();
    const QRectF old = c->geometry();
    auto* self = const_cast<TKovChartView*>(this);
    self->ApplyTitle(size.width());
    c->setGeometry(QRectF(QPointF(0, 0), size));
    if (c->layout())
        c->layout()->activate();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        c->scene()->render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    self->ApplyTitle(isVisible() ? width() : 0);
    c->setGeometry(old);
    if (c->layout())
        c->layout()->activate();
    return image;
}

void TKovChartView::Export(const QString& pFileName) { WriteChartImage(RenderImage(), pFileName); }

void TKovChartView::ExportWithResolution(const QString& pFileName, int pWidth, int pHeight)
{
    if (pWidth <= 0 || pHeight <= 0)
        throw EInvalidArgumentValue("ExportWithResolution", QString("%1 x %2").arg(pWidth).arg(pHeight),
                                    "the image size must be positive");
    WriteChartImage(RenderImage(QSize(pWidth, pHeight)), pFileName);
}

void TKovChartView::ExportToClipBoard() { QApplication::clipboard()->setImage(RenderImage()); }

void TKovChartView::Print(const QString& pTitle, const QStringList& pHeader, bool pShowPrintDialog)
{
    QPrinter printer(QPrinter::HighResolution);
    // A job's name is one line: the print system drops one with breaks.
    printer.setDocName(QString(pTitle).replace(u'\n', u' ').simplified());
    if (pShowPrintDialog) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw EOSError(QString("Cannot print the chart \"%1\": the printer could not be opened.").arg(pTitle), 1);
    const QRect page = painter.viewport();
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    int y = lineHeight;
    for (const QString& line : pHeader) {
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    y += lineHeight;
    const QRect target(0, y, page.width(), page.height() - y);
    const QImage image = RenderImage(QSize(800, 800 * target.height() / std::max(1, target.width())));
    painter.drawImage(target, image);
}

void TKovChartView::BeginEdit() { ++fEditDepth; }

void TKovChartView::EndEdit()
{
    if (fEditDepth > 0 && --fEditDepth == 0)
        Rebuild();
}

// ---- IBarChart, ILineChart ----
int TKovChartView::GetSegmentsPerInterval() const { return fSegmentsPerInterval; }
void TKovChartView::SetSegmentsPerInterval(int pValue) { fSegmentsPerInterval = std::max(1, pValue); }
TBarOrientation TKovChartView::GetOrientation() const { return fOrientation; }
void TKovChartView::SetOrientation(TBarOrientation pValue)
{
    if (int(pValue) < 0 || int(pValue) > int(TBarOrientation::HorizontalStacked))
        throw EInvalidArgumentValue("Orientation", QString::number(int(pValue)), "unknown bar orientation");
    fOrientation = pValue;
    Rebuild();
}
TBarStyle TKovChartView::GetStyle() const { return fStyle; }
void TKovChartView::SetStyle(TBarStyle pValue)
{
    if (int(pValue) < 0 || int(pValue) > int(TBarStyle::Gradient))
        throw EInvalidArgumentValue("Style", QString::number(int(pValue)), "unknown bar style");
    fStyle = pValue;
    Rebuild();
}
int TKovChartView::GetSegmentZoom() const { return fSegmentZoom; }
void TKovChartView::SetSegmentZoom(int pValue) { fSegmentZoom = pValue; }
int TKovChartView::GetLineThickness() const { return fLineThickness; }
void TKovChartView::SetLineThickness(int pValue)
{
    fLineThickness = std::clamp(pValue, 1, 20);
    Rebuild();
}
double TKovChartView::GetEqualization() const { return fEqualization; }
void TKovChartView::SetEqualization(double pValue)
{
    fEqualization = std::clamp(pValue, 0.0, 1.0);
    Rebuild();
}
bool TKovChartView::GetShowMarkers() const { return fShowMarkers; }
void TKovChartView::SetShowMarkers(bool pValue)
{
    fShowMarkers = pValue;
    Rebuild();
}
bool TKovChartView::GetShowZeroPoint() const { return fShowZeroPoint; }
void TKovChartView::SetShowZeroPoint(bool pValue)
{
    fShowZeroPoint = pValue;
    Rebuild();
}
void TKovChartView::PaintLine(bool pVertical, double pPosition, const QString& pTitle, TArgbColor pColor)
{
    fLines.push_back({pVertical, pPosition, pTitle, pColor});
    Rebuild();
}

QString TKovChartView::GetTextualRepresentation() const
{
    std::vector<const TSeries*> columns;
    for (const auto& series : fSeries)
        if (!series->AverageOf && series->Option(TSeriesOption::Visible) && !series->Values.empty())
            columns.push_back(series.get());
    if (columns.empty())
        return QString();
    std::map<double, std::vector<QString>> rows;
    for (size_t c = 0; c < columns.size(); ++c)
        for (const auto& v : columns[c]->Values) {
            auto& row = rows[v.X];
            row.resize(columns.size());
            row[c] = FormatFixed(v.Y, 2, FormatSettings());
        }
    QStringList titles;
    for (const TSeries* series : columns)
        titles << series->Title;
    QString text = titles.join('\t') + "\r\n";
    for (auto& [x, values] : rows) {
        values.resize(columns.size());
        text += FormatDateTime(FormatSettings().ShortDateFormat, x) + '\t' + QStringList(values.begin(), values.end()).join('\t')
                + "\r\n";
    }
    return text;
}

// ---- IPieChart ----
QVector<int> TKovChartView::GetSelected() const { return fSelected; }
int TKovChartView::GetThreshold() const { return fThreshold; }
void TKovChartView::SetThreshold(int pValue)
{
    fThreshold = std::clamp(pValue, 0, 100);
    Rebuild();
}
bool TKovChartView::GetisDoughnut() const { return fDoughnut; }
void TKovChartView::SetisDoughnut(bool pValue)
{
    fDoughnut = pValue;
    Rebuild();
}

// ---- drawing ----

void TKovChartView::Rebuild()
{
    if (fEditDepth > 0)
        return;
    fBarsFitted = 0;
    fSliceIndex.clear();
    fBarSetIndex.clear();
    fGroupedBars.clear();
    fPointLabels.clear(); // the items go with the old chart
    fPointLabelOrder.clear();
    fLabelSeries = nullptr;
    fValueAxis = nullptr;
    fCategoryAxis = nullptr;
    fCategoryTexts.clear();
    fPieDepth = nullptr; // the items go with the old chart
    fBarDepth = nullptr;
    fBarFaces = nullptr;
    fHoveredSlice = nullptr;
    auto* c = new QChart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignRight);
    QChart* old = chart();
    setChart(c);
    delete old;
    const auto& others = First().Others;
    fMaxValuesError = others && others->MaxVisibleValues > 0 && GetValueCount() > others->MaxVisibleValues;
    ApplyTitle(isVisible() ? width() : 0);
    if (fMaxValuesError) {
        c->legend()->setVisible(false);
        ApplyLegendAndBackground();
        c->legend()->setVisible(false);
        return;
    }
    switch (fKind) {
    case TKind::Pie: BuildPie(); break;
    case TKind::Bar: BuildBar(); break;
    case TKind::Line: BuildLine(); break;
    }
    ApplyLegendAndBackground();
    ApplyZoom();
}

void TKovChartView::ApplyTitle(int pWidth)
{
    // Qt shortens a title wider than the chart to its first line; each line
    // is fitted here instead: a path line loses its middle, the error text
    // wraps at its spaces.
    QStringList lines;
    if (fMaxValuesError) {
        const auto& others = First().Others;
        lines << others->ExceedMaxValuesErrorCaption << others->ExceedMaxValuesErrorText.split(u'\n');
    } else
        lines = fTitle.split(u'\n');
    const QFontMetricsF metrics(chart()->titleFont());
    // Without a width (not shown yet) the lines stand as they are.
    // The chart's margins, its frame and the title's own margins take their part.
    const QMargins margins = chart()->margins();
    const double room = pWidth > 0 ? std::max(60.0, pWidth - margins.left() - margins.right() - 40.0)
                                   : std::numeric_limits<double>::max();
    QStringList fitted;
    for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) <= room)
            fitted << line;
        else if (!fMaxValuesError)
            fitted << metrics.elidedText(line, Qt::ElideMiddle, room);
        else {
            QString current;
            for (const QString& word : line.split(u' ')) {
                const QString longer = current.isEmpty() ? word : current + u' ' + word;
                if (!current.isEmpty() && metrics.horizontalAdvance(longer) > room) {
                    fitted << metrics.elidedText(current, Qt::ElideMiddle, room);
                    current = word;
                } else
                    current = longer;
            }
            fitted << metrics.elidedText(current, Qt::ElideMiddle, room);
        }
    }
    chart()->setTitle(ToChartText(fitted.join(u'\n')));
}

void TKovChartView::BuildPie()
{
    const TSeries& series = First();
    double total = 0;
    const int threshold = fThreshold > 0 ? fThreshold : (series.Others ? series.Others->Threshold : 0);
    const auto shown = series.Shown(threshold, total);
    auto* pie = new QPieSeries();
    pie->setName(series.Title);
    if (fDoughnut)
        pie->setHoleSize(0.35);
    const TFormatSettings& settings = FormatSettings();
    int n = 0;
    for (const auto& v : shown) {
        const double percent = total > 0 ? v.Y * 100.0 / total : 0;
        const QString label = ReplaceKeywords(v.HasLabel ? v.Label : v.Legend, v.Y, percent, v.Legend, settings);
        auto* slice = pie->append(ToChartText(label), std::max(0.0, v.Y));
        slice->setColor(ToQColor(v.Color, n++, series.Transparency));
        // White borders part the slices; a whole pie has nothing to part,
        // and its border would draw a radius across it.
        slice->setBorderColor(shown.size() > 1 ? QColor(Qt::white) : slice->color());
        slice->setLabelVisible(true);
        slice->setExploded(fSelected.contains(v.Index));
        fSliceIndex.emplace_back(slice, v.Index);
    }
    chart()->addSeries(pie);
    connect(chart(), &QChart::plotAreaChanged, this, [this, pie] { PlacePieLabels(pie); });
    // The legend names each value by its legend text, not by its label.
    const auto markers = chart()->legend()->markers(pie);
    for (int i = 0; i < markers.size() && i < int(shown.size()); ++i)
        markers[i]->setLabel(ToChartText(ReplaceKeywords(shown[i].Legend, shown[i].Y, total > 0 ? shown[i].Y * 100 / total : 0,
                                             shown[i].Legend, settings)));
    if (fOptions[int(TChartOption::ThreeD)]) {
        // The disc is drawn instead of the flat pie, which keeps the slices
        // and the legend (a hidden series' entries are shown again).
        pie->setVisible(false);
        for (QLegendMarker* marker : markers)
            marker->setVisible(true);
        fPieDepth = new TPieDepthItem(chart(), pie);
        fPieDepth->setZValue(DepthZValue);
        TPieDepthItem* depth = fPieDepth;
        connect(chart(), &QChart::plotAreaChanged, depth, [depth] { depth->Relayout(); });
    }
    connect(pie, &QPieSeries::pressed, this, [this](QPieSlice* pSlice) {
        for (const auto& [slice, index] : fSliceIndex)
            if (slice == pSlice) {
                fPressedIndex = index;
                fPressedHit = true;
            }
    });
    connect(pie, &QPieSeries::doubleClicked, this, [this](QPieSlice* pSlice) {
        for (const auto& [slice, index] : fSliceIndex)
            if (slice == pSlice) {
                fPressedIndex = index;
                fPressedHit = true;
            }
    });
    connect(pie, &QPieSeries::hovered, this, [this, total](QPieSlice* pSlice, bool pState) {
        if (!pState)
            return;
        for (const auto& [slice, index] : fSliceIndex)
            if (slice == pSlice)
                FireHint(index, 0, pSlice->value(), total > 0 ? pSlice->value() * 100 / total : 0, pSlice->label());
    });
}

void TKovChartView::BuildBar()
{
    const TFormatSettings& settings = FormatSettings();
    const bool stacked = fOrientation == TBarOrientation::HorizontalStacked;
    const bool horizontal = fOrientation != TBarOrientation::Vertical;
    const bool valueLabels = fOptions[int(TChartOption::ShowPointLabels)] || fOptions[int(TChartOption::LabelsInside)];
    std::vector<const TSeries*> visible;
    for (const auto& series : fSeries)
        if (series->Option(TSeriesOption::Visible) && !series->AverageOf)
            visible.push_back(series.get());
    if (visible.empty())
        return;
    QAbstractBarSeries* bars = nullptr;
    QStringList categories;
    // The category axis says what the caller's format says (the legend text
    // without one); a value's own label is drawn at its bar. Unique texts:
    // the axis merges equal ones.
    auto addCategory = [&](const TSeries::TValue& pValue, double pPercent) {
        const QString format = fAxisXFormat.isEmpty() ? QString::fromLatin1(ChartKeywordLegendText) : fAxisXFormat;
        QString text = ToChartText(ReplaceKeywords(format, pValue.Y, pPercent, pValue.Legend, settings));
        while (categories.contains(text))
            text += QChar(0x200B);
        categories << text;
    };
    auto styleSet = [this, horizontal](QBarSet* pSet, const QColor& pColor) {
        pSet->setColor(pColor);
        if (fStyle == TBarStyle::Outline) {
            pSet->setBrush(Qt::NoBrush);
            pSet->setPen(QPen(pColor, 2));
        } else if (fStyle == TBarStyle::Cylinder) {
            // The legend's swatch shaded as the cylinders are.
            QLinearGradient gradient = horizontal ? QLinearGradient(0, 0, 0, 1) : QLinearGradient(0, 0, 1, 0);
            gradient.setCoordinateMode(QGradient::ObjectMode);
            gradient.setColorAt(0, pColor.darker(140));
            gradient.setColorAt(0.35, pColor.lighter(150));
            gradient.setColorAt(1, pColor.darker(180));
            pSet->setBrush(gradient);
            pSet->setPen(QPen(pColor.darker(120)));
        } else if (fStyle == TBarStyle::Gradient) {
            QLinearGradient gradient(0, 0, 1, 0);
            gradient.setCoordinateMode(QGradient::ObjectMode);
            gradient.setColorAt(0, pColor.lighter(150));
            gradient.setColorAt(1, pColor);
            pSet->setBrush(gradient);
            pSet->setPen(QPen(pColor.darker(120)));
        } else
            pSet->setPen(QPen(pColor.darker(120)));
    };
    double minValue = 0, maxValue = 0;
    // The labels drawn at the bars: the category, and the stretch of the
    // value axis the bar covers.
    struct TPending {
        QString Text;
        double Category, From, To;
        QColor Colour;
        // The bar of the values merged into one.
        bool Others = false;
    };
    std::vector<TPending> pending;
    // The bars as boxes, for the three-dimensional look and the faces of
    // raised bars and cylinders.
    std::vector<TBarDepthItem::TBox> boxes;
    if (visible.size() > 1 && !stacked) {
        // Series side by side (a folder compared with its earlier scan): one
        // bar set per series, the first series' values name the categories.
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                          : static_cast<QAbstractBarSeries*>(new QBarSeries());
        int s = 0;
        for (const TSeries* series : visible) {
            auto* set = new QBarSet(ToChartText(series->Title));
            for (const auto& v : series->Values) {
                *set << v.Y;
                minValue = std::min(minValue, v.Y);
                maxValue = std::max(maxValue, v.Y);
            }
            styleSet(set, ToQColor(series->Color, s, series->Transparency));
            bars->append(set);
            fBarSetIndex.emplace_back(set, s++);
        }
        // Qt puts the sets side by side within the bar width of a category.
        const double width = bars->barWidth();
        const double count = double(visible.size());
        for (size_t k = 0; k < visible.size(); ++k)
            for (size_t i = 0; i < visible[k]->Values.size(); ++i)
                if (const double y = visible[k]->Values[i].Y; y != 0) {
                    const double left = double(i) - width / 2 + double(k) * width / count;
                    boxes.push_back({left, left + width / count, 0, y,
                                     ToQColor(visible[k]->Color, int(k), visible[k]->Transparency), fStyle});
                }
        double total = 0;
        for (const auto& v : visible.front()->Values)
            total += std::max(0.0, v.Y);
        for (const auto& v : visible.front()->Values)
            addCategory(v, total > 0 ? v.Y * 100 / total : 0);
        bars->setLabelsVisible(valueLabels);
        bars->setLabelsFormat("@value");
    } else {
        // One series: every value is a bar set of its own, so that it takes
        // its own colour and legend entry; stacking lets each fill its
        // category (or, for the stacked orientation, the one bar).
        const TSeries& series = *visible.front();
        double total = 0;
        const int threshold = series.Others ? series.Others->Threshold : 0;
        // More bars than the view has room for would be slivers under
        // labels printed over each other, and take long to draw: where the
        // chart has an others segment (the folders', not a distribution's
        // ordered classes) the largest stay, the rest make one others bar.
        fBarsFitted = stacked || !series.Others ? 0 : BarsThatFit(horizontal);
        const auto shown = series.Shown(threshold, total, fBarsFitted);
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries())
                          : static_cast<QAbstractBarSeries*>(new QStackedBarSeries());
        const bool eachColor = series.Option(TSeriesOption::ColorEachPoint) || series.Color == ChartColorAuto;
        // Many bars share their colour's set; the category axis names them.
        const bool grouped = !stacked && shown.size() > ManyBars;
        QHash<QRgb, QBarSet*> colourSets;
        double stackedEnd = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const auto& v = shown[i];
            const double percent = total > 0 ? v.Y * 100.0 / total : 0;
            const QString legend = ToChartText(ReplaceKeywords(v.Legend, v.Y, percent, v.Legend, settings));
            if (grouped) {
                const TArgbColor color = v.Color != ChartColorAuto || eachColor ? v.Color : series.Color;
                const QColor barColour = ToQColor(color, int(i), series.Transparency);
                QBarSet*& set = colourSets[barColour.rgba()];
                if (!set) {
                    set = new QBarSet(QString());
                    set->append(QList<qreal>(qsizetype(shown.size()), 0.0));
                    styleSet(set, barColour);
                    bars->append(set);
                    fBarSetIndex.emplace_back(set, -1);
                }
                set->replace(qsizetype(i), v.Y);
                if (v.Y != 0)
                    boxes.push_back({double(i) - 0.4, double(i) + 0.4, 0, v.Y, barColour, fStyle});
                fGroupedBars.emplace_back(v.Index, legend);
                addCategory(v, percent);
                if (v.HasLabel && !v.Label.isEmpty())
                    pending.push_back({ReplaceKeywords(v.Label, v.Y, percent, v.Legend, settings), double(i), 0, v.Y,
                                       barColour, v.Index == ChartOthersSegmentIndex});
                else if (valueLabels)
                    pending.push_back({ChartTextFormat::AxisLabel(fAxisYFormat, v.Y, settings), double(i), 0, v.Y,
                                       barColour, v.Index == ChartOthersSegmentIndex});
                minValue = std::min(minValue, v.Y);
                maxValue = std::max(maxValue, v.Y);
                continue;
            }
            auto* set = new QBarSet(legend);
            QString label;
            if (v.HasLabel && !v.Label.isEmpty())
                label = ReplaceKeywords(v.Label, v.Y, percent, v.Legend, settings);
            else if (valueLabels)
                label = stacked ? v.Legend : ChartTextFormat::AxisLabel(fAxisYFormat, v.Y, settings);
            const TArgbColor color = v.Color != ChartColorAuto || eachColor ? v.Color : series.Color;
            const QColor barColour = ToQColor(color, int(i), series.Transparency);
            if (stacked) {
                *set << v.Y;
                if (!label.isEmpty())
                    pending.push_back({label, 0, stackedEnd, stackedEnd + v.Y, barColour});
                if (v.Y != 0)
                    boxes.push_back({-0.4, 0.4, stackedEnd, stackedEnd + v.Y, barColour, fStyle});
                stackedEnd += v.Y;
                maxValue = std::max(maxValue, stackedEnd);
            } else {
                for (size_t k = 0; k < shown.size(); ++k)
                    *set << (k == i ? v.Y : 0.0);
                addCategory(v, percent);
                if (!label.isEmpty())
                    pending.push_back({label, double(i), 0, v.Y, barColour, v.Index == ChartOthersSegmentIndex});
                if (v.Y != 0)
                    boxes.push_back({double(i) - 0.4, double(i) + 0.4, 0, v.Y, barColour, fStyle});
                minValue = std::min(minValue, v.Y);
                maxValue = std::max(maxValue, v.Y);
            }
            styleSet(set, barColour);
            bars->append(set);
            fBarSetIndex.emplace_back(set, v.Index);
        }
        if (stacked)
            categories << ToChartText(series.Title);
        bars->setBarWidth(0.8);
        bars->setLabelsVisible(false);
    }
    bars->setName(visible.front()->Title);
    chart()->addSeries(bars);
    if (fStyle == TBarStyle::Cylinder) {
        // The cylinders are drawn in the bars' place, round where the bars
        // have corners; the legend keeps its shaded swatches.
        for (QLegendMarker* marker : chart()->legend()->markers(bars))
            marker->setBrush(marker->brush());
        for (QBarSet* set : bars->barSets()) {
            set->setBrush(Qt::NoBrush);
            set->setPen(Qt::NoPen);
        }
    }
    // A value without a legend text (a compared folder's bars, bars that
    // share their colour's set) has no entry.
    for (QLegendMarker* marker : chart()->legend()->markers(bars))
        if (QTextDocumentFragment::fromHtml(marker->label()).toPlainText().trimmed().isEmpty())
            marker->setVisible(false);
    auto* categoryAxis = new QBarCategoryAxis();
    categoryAxis->append(categories);
    categoryAxis->setVisible(fOptions[int(TChartOption::ShowCategoryAxis)]);
    categoryAxis->setGridLineVisible(fOptions[int(TChartOption::VerticalGrid)]);
    QCategoryAxis* valueAxis = MakeValueAxis();
    valueAxis->setVisible(fOptions[int(TChartOption::ShowValueAxis)]);
    valueAxis->setGridLineVisible(fOptions[int(TChartOption::HorizontalGrid)]);
    chart()->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart()->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(categoryAxis);
    bars->attachAxis(valueAxis);
    fLabelsInside = fOptions[int(TChartOption::LabelsInside)] || stacked;
    if (!pending.empty() && !fLabelsInside && !horizontal) {
        // Room above the columns for their labels.
        maxValue *= 1.2;
        minValue *= 1.2;
    }
    SetValueAxisTicks(valueAxis, minValue, maxValue, fAxisYFormat, 5, true);
    // The one stacked bar is the whole: it fills the plot rather than
    // stopping short of the next round tick.
    if (stacked && maxValue > minValue)
        valueAxis->setRange(minValue, maxValue);
    WatchValueAxis(valueAxis);
    fLabelSeries = bars;
    const bool threeD = fOptions[int(TChartOption::ThreeD)];
    auto follow = [&](TBarItem* pItem) {
        const auto relayout = [pItem] { pItem->Relayout(); };
        connect(chart(), &QChart::plotAreaChanged, pItem, relayout);
        connect(valueAxis, &QValueAxis::rangeChanged, pItem, relayout);
        connect(categoryAxis, &QBarCategoryAxis::rangeChanged, pItem, relayout);
    };
    if (fStyle == TBarStyle::Raised || fStyle == TBarStyle::Cylinder) {
        fBarFaces = new TBarFaceItem(chart(), bars, horizontal, boxes, threeD);
        fBarFaces->setZValue(FaceZValue);
        follow(fBarFaces);
    }
    if (threeD) {
        // The back faces rise above and right of the plot: the chart keeps room.
        const int room = int(std::ceil(TBarDepthItem::MaxDepth));
        chart()->setMargins(chart()->margins() + QMargins(0, room, room, 0));
        fBarDepth = new TBarDepthItem(chart(), bars, horizontal, std::move(boxes), !stacked);
        fBarDepth->setZValue(DepthZValue);
        follow(fBarDepth);
    }
    if (!horizontal) {
        fCategoryAxis = categoryAxis;
        fCategoryTexts = categories;
        connect(chart(), &QChart::plotAreaChanged, this, &TKovChartView::FitCategoryLabels);
    }
    // Where labels would cover one another, the first placed stays: the
    // bar of the merged values (it stands for many) and then the longest
    // bars keep theirs, and the short ones give way. The labels themselves
    // stay in the bars' order.
    fPointLabelOrder.resize(pending.size());
    std::iota(fPointLabelOrder.begin(), fPointLabelOrder.end(), size_t(0));
    std::stable_sort(fPointLabelOrder.begin(), fPointLabelOrder.end(), [&pending](size_t pA, size_t pB) {
        if (pending[pA].Others != pending[pB].Others)
            return pending[pA].Others;
        return std::abs(pending[pA].To - pending[pA].From) > std::abs(pending[pB].To - pending[pB].From);
    });
    for (const TPending& p : pending) {
        auto* item = new QGraphicsTextItem(chart());
        item->setHtml(LabelHtml(p.Text, false));
        item->setZValue(100);
        item->setAcceptedMouseButtons(Qt::NoButton);
        item->setAcceptHoverEvents(false);
        fPointLabels.push_back({item, p.Text, p.Category, p.From, p.To, p.Colour, item->boundingRect().height()});
    }
    connect(chart(), &QChart::plotAreaChanged, this, &TKovChartView::PlacePointLabels);
    connect(valueAxis, &QValueAxis::rangeChanged, this, &TKovChartView::PlacePointLabels);
    const bool perValue = !(visible.size() > 1 && !stacked);
    auto indexOf = [this, perValue](int pIndex, QBarSet* pSet, int& pSeries) {
        pSeries = 0;
        for (const auto& [set, index] : fBarSetIndex)
            if (set == pSet) {
                if (index < 0)
                    return pIndex >= 0 && size_t(pIndex) < fGroupedBars.size() ? fGroupedBars[size_t(pIndex)].first
                                                                              : pIndex;
                if (perValue)
                    return index;
                pSeries = index;
            }
        return pIndex;
    };
    connect(bars, &QAbstractBarSeries::pressed, this, [this, indexOf](int pIndex, QBarSet* pSet) {
        fPressedIndex = indexOf(pIndex, pSet, fPressedSeries);
        fPressedHit = true;
    });
    connect(bars, &QAbstractBarSeries::doubleClicked, this, [this, indexOf](int pIndex, QBarSet* pSet) {
        fPressedIndex = indexOf(pIndex, pSet, fPressedSeries);
        fPressedHit = true;
    });
    connect(bars, &QAbstractBarSeries::hovered, this, [this, indexOf](bool pStatus, int pIndex, QBarSet* pSet) {
        if (!pStatus)
            return;
        int series = 0;
        const int index = indexOf(pIndex, pSet, series);
        const bool grouped = pIndex >= 0 && size_t(pIndex) < fGroupedBars.size();
        FireHint(index, series, pSet->at(pIndex), 0,
                 grouped ? fGroupedBars[size_t(pIndex)].second : pSet->label());
    });
}

size_t TKovChartView::BarsThatFit(bool pHorizontal) const
{
    constexpr size_t FewestBars = 8;
    constexpr int TitleAndAxis = 100;
    const double line = QFontMetricsF(font()).height();
    if (pHorizontal) {
        // Bars on their side: the category axis draws a name only where its
        // line and the padding above and below it fit beside its bar, else
        // nothing but an ellipsis; it spaces the names as for one more.
        // The title, axis and margins take what they took in the last
        // layout (the plot is laid out after a resize).
        const QRectF plot = chart()->plotArea();
        const double around = plot.height() > 0 && plot.height() < chart()->size().height()
                                  ? chart()->size().height() - plot.height()
                                  : TitleAndAxis;
        const double room = height() - around;
        return std::max(FewestBars, size_t(std::max(0.0, room / (line + 12) - 1)));
    }
    // A bar and the gap to the next take at least a line and a half of the
    // labels' text; the title, axis and margins take their part of the
    // view.
    const int room = width() - TitleAndAxis;
    return std::max(FewestBars, size_t(std::max(0.0, room / (line * 1.5))));
}

void TKovChartView::PlacePieLabels(QPieSeries* pPie)
{
    // Labels of neighbouring thin slices would print over each other, and
    // over the title: the larger slices keep theirs. Where a label lands
    // follows Qt's drawing: an arm out of the slice's middle, then a
    // horizontal stretch with the text above it.
    const QRectF plot = chart()->plotArea();
    const QPointF centre(plot.left() + plot.width() * pPie->horizontalPosition(),
                         plot.top() + plot.height() * pPie->verticalPosition());
    const double radius = std::min(plot.width(), plot.height()) * pPie->pieSize() / 2;
    const QList<QPieSlice*> slices = pPie->slices();
    std::vector<QPieSlice*> bySize(slices.begin(), slices.end());
    std::stable_sort(bySize.begin(), bySize.end(), [](QPieSlice* a, QPieSlice* b) { return a->value() > b->value(); });
    std::vector<QRectF> placed;
    for (QPieSlice* slice : bySize) {
        const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
        const double arm = radius * slice->labelArmLengthFactor();
        const QPointF elbow = centre + QPointF(std::sin(angle), -std::cos(angle)) * (radius + arm);
        const QPointF end = elbow + QPointF(std::sin(angle) >= 0 ? arm : -arm, 0);
        QTextDocument text;
        text.setDefaultFont(slice->labelFont());
        text.setHtml(slice->label());
        const QSizeF size = text.size();
        const QRectF rect(std::sin(angle) >= 0 ? end.x() - arm : end.x() - size.width() + arm, end.y() - size.height(),
                          size.width(), size.height());
        const bool crowded = rect.top() < plot.top() - size.height() / 2
                             || std::any_of(placed.begin(), placed.end(), [&](const QRectF& o) { return o.intersects(rect); });
        slice->setLabelVisible(!crowded);
        if (!crowded)
            placed.push_back(rect);
    }
}

void TKovChartView::WatchValueAxis(QCategoryAxis* pAxis)
{
    fValueAxis = pAxis;
    connect(pAxis, &QValueAxis::rangeChanged, this, &TKovChartView::RetickValueAxis);
    connect(chart(), &QChart::plotAreaChanged, this, &TKovChartView::RetickValueAxis);
}

void TKovChartView::RetickValueAxis()
{
    // Zooming and resizing change what the axis spans and how long it is:
    // as many ticks as their labels leave room for.
    if (!fValueAxis || fReticking)
        return;
    fReticking = true;
    const QRectF plot = chart()->plotArea();
    const bool across = fValueAxis->orientation() == Qt::Horizontal;
    const QFontMetricsF metrics(fValueAxis->labelsFont());
    const TFormatSettings& settings = FormatSettings();
    double extent = metrics.height() * 1.5;
    if (across)
        for (const double value : {fValueAxis->min(), fValueAxis->max()})
            extent = std::max(extent, metrics.horizontalAdvance(ChartTextFormat::AxisLabel(fAxisYFormat, value, settings)));
    const double length = across ? plot.width() : plot.height();
    const int ticks = std::clamp(int(length / (extent + 24)), 1, 8);
    SetValueAxisTicks(fValueAxis, fValueAxis->min(), fValueAxis->max(), fAxisYFormat, ticks, false);
    fReticking = false;
}

void TKovChartView::FitCategoryLabels()
{
    // Qt cuts a category text wider than its column: its words go on more
    // lines instead, and only a single word too wide for a column is cut.
    if (!fCategoryAxis || fFittingCategories || fCategoryTexts.isEmpty())
        return;
    fFittingCategories = true;
    // Qt elides a label a little before it fills its column: a margin keeps
    // wrapped lines clear of that.
    const double room = std::max(20.0, chart()->plotArea().width() / fCategoryTexts.size() * 0.7 - 6);
    const QFontMetricsF metrics(fCategoryAxis->labelsFont());
    QStringList fitted;
    for (const QString& text : fCategoryTexts) {
        QStringList lines;
        for (const QString& line : text.split(QStringLiteral("<br>"))) {
            QString current;
            for (const QString& word : line.split(u' ')) {
                const QString longer = current.isEmpty() ? word : current + u' ' + word;
                if (!current.isEmpty() && metrics.horizontalAdvance(QTextDocumentFragment::fromHtml(longer).toPlainText()) > room) {
                    lines << current;
                    current = word;
                } else
                    current = longer;
            }
            lines << current;
        }
        fitted << lines.join(QStringLiteral("<br>"));
    }
    const QStringList shown = fCategoryAxis->categories();
    if (shown != fitted)
        for (int i = 0; i < shown.size() && i < fitted.size(); ++i)
            if (shown[i] != fitted[i])
                fCategoryAxis->replace(shown[i], fitted[i]);
    fFittingCategories = false;
}

QStringList TKovChartView::PointLabels() const
{
    QStringList texts;
    for (const TPointLabel& label : fPointLabels)
        texts << label.Text;
    return texts;
}

void TKovChartView::PlacePointLabels()
{
    if (!fLabelSeries)
        return;
    QChart* c = chart();
    const QRectF plot = c->plotArea();
    const bool horizontal = fOrientation != TBarOrientation::Vertical;
    // A point of the bars in the chart's coordinates: value along the value
    // axis, category across.
    auto at = [&](double pValue, double pCategory) {
        return c->mapToPosition(horizontal ? QPointF(pValue, pCategory) : QPointF(pCategory, pValue), fLabelSeries);
    };
    std::vector<QRectF> placed;
    for (const size_t index : fPointLabelOrder) {
        if (index >= fPointLabels.size())
            continue;
        TPointLabel& label = fPointLabels[index];
        const QPointF from = at(label.From, label.Category);
        const QPointF to = at(label.To, label.Category);
        const QPointF sideA = at(label.To, label.Category - 0.4);
        const QPointF sideB = at(label.To, label.Category + 0.4);
        const double thickness = horizontal ? std::abs(sideA.y() - sideB.y()) : std::abs(sideA.x() - sideB.x());
        const double length = horizontal ? std::abs(to.x() - from.x()) : std::abs(to.y() - from.y());
        // A label of several lines beside bars lying on their side whose
        // rows are lower than it would cover its neighbours' labels, and
        // every second bar, however long, would lose its value: in such
        // rows it takes one line.
        const bool oneLine = horizontal && !fLabelsInside && label.FullHeight > thickness / 0.8 &&
                             label.Text.trimmed().contains(u'\n');
        if (oneLine != label.OneLine) {
            label.OneLine = oneLine;
            label.Item->setHtml(LabelHtml(label.Text, oneLine));
        }
        const QSizeF size = label.Item->boundingRect().size();
        const double along = horizontal ? size.width() : size.height();
        const double across = horizontal ? size.height() : size.width();
        QPointF topLeft;
        bool fits = true;
        // Dark text beside a bar, light text on it.
        bool onBar = fLabelsInside;
        if (fLabelsInside) {
            // In the middle of its stretch, when it fits there.
            const QPointF middle = (from + to) / 2;
            topLeft = middle - QPointF(size.width() / 2, size.height() / 2);
            fits = along <= length && across <= thickness + 2;
        } else if (horizontal) {
            // Beyond the bar's end; where the plot ends first, inside the
            // bar's end.
            const bool negative = label.To < label.From;
            topLeft = QPointF(negative ? to.x() - size.width() - 2 : to.x() + 2, to.y() - size.height() / 2);
            if (topLeft.x() + size.width() > plot.right() || topLeft.x() < plot.left()) {
                topLeft.setX(negative ? to.x() + 2 : to.x() - size.width() - 2);
                onBar = true;
                fits = along + 4 <= length;
            }
        } else {
            const bool negative = label.To < label.From;
            topLeft = QPointF(to.x() - size.width() / 2, negative ? to.y() + 2 : to.y() - size.height() - 2);
            if (topLeft.y() < plot.top() || topLeft.y() + size.height() > plot.bottom()) {
                topLeft.setY(negative ? to.y() - size.height() - 2 : to.y() + 2);
                onBar = true;
                fits = along + 4 <= length;
            }
        }
        if (fBarDepth && !onBar) {
            // Beyond the bar's back face, where the eye takes its end.
            const QPointF depth = fBarDepth->Depth();
            topLeft += horizontal ? QPointF(depth.x(), depth.y() / 2) : QPointF(depth.x() / 2, depth.y());
        }
        // A label taller than the first or last bar's row (or wider than its
        // column) moves inside the plot rather than being left out.
        if (horizontal && size.height() <= plot.height())
            topLeft.setY(std::clamp(topLeft.y(), plot.top(), plot.bottom() - size.height()));
        else if (!horizontal && size.width() <= plot.width())
            topLeft.setX(std::clamp(topLeft.x(), plot.left(), plot.right() - size.width()));
        const QColor dark(0x30, 0x30, 0x30);
        label.Item->setDefaultTextColor(onBar && label.Colour.lightness() < 140 ? QColor(Qt::white) : dark);
        const QRectF rect(topLeft, size);
        // One label over another helps nobody: the later one stays hidden.
        const bool overlaps = std::any_of(placed.begin(), placed.end(),
                                          [&](const QRectF& pOther) { return pOther.intersects(rect.adjusted(2, 2, -2, -2)); });
        const bool shown = fits && !overlaps && plot.adjusted(-2, -2, 2, 2).contains(rect);
        label.Item->setPos(topLeft);
        label.Item->setVisible(shown);
        if (shown)
            placed.push_back(rect);
    }
}

void TKovChartView::BuildLine()
{
    auto* xAxis = new QDateTimeAxis();
    xAxis->setFormat("yyyy-MM-dd");
    xAxis->setGridLineVisible(fOptions[int(TChartOption::VerticalGrid)]);
    xAxis->setVisible(true);
    QCategoryAxis* yAxis = MakeValueAxis();
    yAxis->setGridLineVisible(fOptions[int(TChartOption::HorizontalGrid)]);
    chart()->addAxis(xAxis, Qt::AlignBottom);
    chart()->addAxis(yAxis, Qt::AlignLeft);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    auto extend = [&](double x, double y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    const bool marks = fShowMarkers || fOptions[int(TChartOption::ShowPointLabels)];
    int s = 0;
    for (const auto& series : fSeries) {
        if (!series->Option(TSeriesOption::Visible))
            continue;
        std::vector<QPointF> points;
        if (series->AverageOf) {
            // The running mean of the reference's values up to each point.
            double sum = 0;
            int n = 0;
            for (const auto& v : series->AverageOf->Values) {
                sum += v.Y;
                points.emplace_back(v.X, sum / ++n);
            }
        } else {
            double smoothed = 0;
            bool first = true;
            for (const auto& v : series->Values) {
                smoothed = first ? v.Y : fEqualization * smoothed + (1 - fEqualization) * v.Y;
                first = false;
                points.emplace_back(v.X, smoothed);
            }
        }
        if (points.empty())
            continue;
        auto* line = new QLineSeries();
        line->setName(ToChartText(series->Title));
        QPen pen(ToQColor(series->Color, s++, series->Transparency), fLineThickness);
        if (series->Option(TSeriesOption::DashedLine) || series->AverageOf)
            pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setPointsVisible(marks);
        for (const QPointF& p : points) {
            line->append(double(DateTimeToUnixMSecs(p.x())), p.y());
            extend(p.x(), p.y());
        }
        chart()->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
        // Values with a colour of their own (other than the series') are
        // drawn in it, with the stretch that leads to them.
        if (!series->AverageOf) {
            const TArgbColor own = series->Color;
            for (size_t i = 0; i < series->Values.size() && i < points.size(); ++i) {
                const TArgbColor color = series->Values[i].Color;
                if (color == ChartColorAuto || color == own)
                    continue;
                auto* stretch = new QLineSeries();
                QPen stretchPen(ToQColor(color, 0, series->Transparency), fLineThickness);
                if (series->Option(TSeriesOption::DashedLine))
                    stretchPen.setStyle(Qt::DashLine);
                stretch->setPen(stretchPen);
                stretch->setColor(stretchPen.color());
                stretch->setPointsVisible(true);
                if (i > 0)
                    stretch->append(double(DateTimeToUnixMSecs(points[i - 1].x())), points[i - 1].y());
                stretch->append(double(DateTimeToUnixMSecs(points[i].x())), points[i].y());
                chart()->addSeries(stretch);
                stretch->attachAxis(xAxis);
                stretch->attachAxis(yAxis);
                for (QLegendMarker* marker : chart()->legend()->markers(stretch))
                    marker->setVisible(false);
            }
        }
        const int seriesIndex = s - 1;
        const auto nearest = [line](const QPointF& pPoint) {
            const auto pts = line->points();
            int best = -1;
            for (int i = 0; i < pts.size(); ++i)
                if (best < 0 || std::abs(pts[i].x() - pPoint.x()) < std::abs(pts[best].x() - pPoint.x()))
                    best = i;
            return best;
        };
        connect(line, &QLineSeries::pressed, this, [this, nearest, seriesIndex](const QPointF& pPoint) {
            const int best = nearest(pPoint);
            fPressedIndex = best;
            fPressedSeries = seriesIndex;
            fPressedHit = best >= 0;
        });
        connect(line, &QLineSeries::hovered, this,
                [this, line, nearest, seriesIndex](const QPointF& pPoint, bool pState) {
                    const int best = nearest(pPoint);
                    if (pState && best >= 0)
                        FireHint(best, seriesIndex, line->at(best).y(), 0, line->name());
                });
    }
    for (const TLine& l : fLines) {
        if (l.Vertical)
            extend(l.Position, minY);
        else
            extend(minX, l.Position);
    }
    if (fShowZeroPoint)
        minY = std::min(minY, 0.0);
    if (!any) {
        minX = Today();
        maxX = minX + 1;
    }
    if (maxX <= minX)
        maxX = minX + 1;
    if (maxY <= minY)
        maxY = minY + 1;
    const double margin = (maxY - minY) * 0.05;
    // Values that are never negative (sizes, counts) get no axis below zero.
    const double low = minY >= 0 ? (fShowZeroPoint ? 0 : std::max(0.0, minY - margin)) : minY - margin;
    SetValueAxisTicks(yAxis, low, maxY + margin, fAxisYFormat, 5, true);
    WatchValueAxis(yAxis);
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(DateTimeToUnixMSecs(minX), Qt::UTC),
                    QDateTime::fromMSecsSinceEpoch(DateTimeToUnixMSecs(maxX), Qt::UTC));
    for (const TLine& l : fLines) {
        auto* line = new QLineSeries();
        line->setName(ToChartText(l.Title));
        line->setPen(QPen(ToQColor(l.Color, 0, 0), 1, Qt::DashDotLine));
        if (l.Vertical) {
            line->append(double(DateTimeToUnixMSecs(l.Position)), yAxis->min());
            line->append(double(DateTimeToUnixMSecs(l.Position)), yAxis->max());
        } else {
            line->append(double(DateTimeToUnixMSecs(minX)), l.Position);
            line->append(double(DateTimeToUnixMSecs(maxX)), l.Position);
        }
        chart()->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
}

void TKovChartView::ApplyLegendAndBackground()
{
    QChart* c = chart();
    c->legend()->setVisible(fOptions[int(TChartOption::ShowLegend)] && !fMaxValuesError);
    if (fBackgroundFrom == -1 && fBackgroundTo != -1) {
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, QColor::fromRgba(static_cast<QRgb>(fBackgroundTo)));
        c->setBackgroundBrush(gradient);
    } else
        c->setBackgroundBrush(Qt::white);
    setRenderHint(QPainter::Antialiasing, fOptions[int(TChartOption::Antialiasing)]);
}

void TKovChartView::ApplyZoom()
{
    QChart* c = chart();
    if (fKind == TKind::Pie) {
        for (QAbstractSeries* s : c->series())
            if (auto* pie = qobject_cast<QPieSeries*>(s)) {
                pie->setPieSize(std::min(1.0, 0.6 * fZoom / 100.0));
                PlacePieLabels(pie);
            }
        if (fPieDepth)
            fPieDepth->Relayout();
        return;
    }
    c->zoomReset();
    if (fZoom != 100)
        c->zoom(fZoom / 100.0);
    if (fBarDepth)
        fBarDepth->Relayout();
    if (fBarFaces)
        fBarFaces->Relayout();
    // At 100 % about ten labels fit; zooming in leaves fewer values per label.
    const double perLabel = std::ceil(GetValueCount() * 10.0 / std::max(1, fZoom));
    fSegmentsPerInterval = std::max(1, int(perLabel));
}

// ---- input, with the handlers' exceptions kept inside ----

template <typename F> void TKovChartView::Guarded(const char* pWhat, F&& pCall)
{
    try {
        pCall();
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteError(QString("The chart's %1 handler failed").arg(pWhat), &e);
    } catch (...) {
        TCommonMessageManager::WriteError(QString("The chart's %1 handler failed with an unknown exception").arg(pWhat));
    }
}

void TKovChartView::FireClick(TChartMouseButton pButton, bool pDoubleClick, const QPoint& pPosition)
{
    if (fKind == TKind::Pie && pButton == TChartMouseButton::Left) {
        if (!fPressedHit)
            fSelected.clear();
        else if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            if (!fSelected.removeOne(fPressedIndex))
                fSelected << fPressedIndex;
        } else
            fSelected = {fPressedIndex};
        for (const auto& [slice, index] : fSliceIndex)
            slice->setExploded(fSelected.contains(index));
        if (fPieDepth)
            fPieDepth->update();
    }
    IKovMouseEvent evt;
    evt.Button = pButton;
    evt.DoubleClick = pDoubleClick;
    evt.ValueHit = fPressedHit;
    evt.Index = fPressedHit ? fPressedIndex : ChartNoSegmentIndex;
    evt.SeriesIndex = fPressedSeries;
    evt.Position = pPosition;
    if (fEvents)
        Guarded("click", [&] { fEvents->Click(evt); });
}

void TKovChartView::FireHint(int pIndex, int pSeriesIndex, double pValue, double pPercent, const QString& pHintText)
{
    IKovHintEvent evt;
    evt.Index = pIndex;
    evt.SeriesIndex = pSeriesIndex;
    evt.Value = pValue;
    evt.Percentage = pPercent;
    evt.HintText = pHintText;
    if (fEvents)
        Guarded("hint", [&] { fEvents->Hint(evt); });
    setToolTip(evt.HintText);
}

void TKovChartView::FirePropertyChanged()
{
    if (fEvents)
        Guarded("property change", [&] { fEvents->PropertyChanged(); });
}

void TKovChartView::paintEvent(QPaintEvent* pEvent)
{
    try {
        QChartView::paintEvent(pEvent);
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteError("Painting the chart failed", &e);
    } catch (...) {
        TCommonMessageManager::WriteError("Painting the chart failed with an unknown exception");
    }
}

void TKovChartView::wheelEvent(QWheelEvent* pEvent)
{
    // The wheel zooms the chart; the page around it does not scroll.
    pEvent->accept();
    const int steps = pEvent->angleDelta().y() / 120;
    if (steps == 0)
        return;
    const int old = fZoom;
    SetZoom(fZoom + steps * WheelZoomStep);
    if (fZoom != old)
        FirePropertyChanged();
}

void TKovChartView::keyPressEvent(QKeyEvent* pEvent)
{
    IKovKeyEvent evt;
    evt.KeyCode = VirtualKeyOf(pEvent);
    const auto modifiers = pEvent->modifiers();
    evt.Modifiers = (modifiers & Qt::ShiftModifier ? ChartKeyShift : 0)
                    | (modifiers & Qt::ControlModifier ? ChartKeyControl : 0)
                    | (modifiers & Qt::AltModifier ? ChartKeyAlt : 0);
    if (fEvents)
        Guarded("key", [&] { fEvents->Key(evt); });
    // The host decides whether the window sees the key too.
    pEvent->ignore();
}

void TKovChartView::mousePressEvent(QMouseEvent* pEvent)
{
    fPressedHit = false;
    fPressedIndex = ChartNoSegmentIndex;
    fPressedSeries = 0;
    QChartView::mousePressEvent(pEvent);
    PressDepthSlice(pEvent->position().toPoint());
    pEvent->accept();
}

void TKovChartView::PressDepthSlice(const QPoint& pPosition)
{
    if (QPieSlice* slice = DepthSliceAt(pPosition))
        for (const auto& [shown, index] : fSliceIndex)
            if (shown == slice) {
                fPressedIndex = index;
                fPressedHit = true;
            }
}

QPieSlice* TKovChartView::DepthSliceAt(const QPoint& pPosition) const
{
    return fPieDepth ? fPieDepth->SliceAt(fPieDepth->mapFromScene(mapToScene(pPosition))) : nullptr;
}

void TKovChartView::mouseMoveEvent(QMouseEvent* pEvent)
{
    QChartView::mouseMoveEvent(pEvent);
    if (!fPieDepth)
        return;
    // The disc tells its slices itself: the hint as the flat pie gives it,
    // once on entering a slice.
    QPieSlice* slice = DepthSliceAt(pEvent->position().toPoint());
    if (slice == fHoveredSlice)
        return;
    fHoveredSlice = slice;
    if (slice)
        for (const auto& [shown, index] : fSliceIndex)
            if (shown == slice)
                FireHint(index, 0, slice->value(), slice->percentage() * 100, slice->label());
}

static TChartMouseButton ChartButton(Qt::MouseButton pButton)
{
    switch (pButton) {
    case Qt::LeftButton: return TChartMouseButton::Left;
    case Qt::RightButton: return TChartMouseButton::Right;
    case Qt::MiddleButton: return TChartMouseButton::Middle;
    default: return TChartMouseButton::None;
    }
}

void TKovChartView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    QChartView::mouseReleaseEvent(pEvent);
    FireClick(ChartButton(pEvent->button()), false, pEvent->position().toPoint());
    pEvent->accept();
}

void TKovChartView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    fPressedHit = false;
    fPressedIndex = ChartNoSegmentIndex;
    QChartView::mouseDoubleClickEvent(pEvent);
    PressDepthSlice(pEvent->position().toPoint());
    FireClick(ChartButton(pEvent->button()), true, pEvent->position().toPoint());
    pEvent->accept();
}

void TKovChartView::resizeEvent(QResizeEvent* pEvent)
{
    ApplyTitle(pEvent->size().width());
    QChartView::resizeEvent(pEvent);
    // Room for more or fewer bars than drawn: built again for the new size.
    if (fKind == TKind::Bar && fBarsFitted > 0) {
        const size_t fit = BarsThatFit(fOrientation != TBarOrientation::Vertical);
        if (fit != fBarsFitted && size_t(GetValueCount()) > std::min(fit, fBarsFitted)) {
            Rebuild();
            return;
        }
    }
    ApplyZoom();
}
