#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>

#include <memory>

// The vocabulary shared by the chart controls and the presenters that drive
// them. The presenters speak in numbers (option numbers, sort codes,
// orientations, styles); this file is the one place that says what each
// number means, so that the controls and the presenters cannot disagree.

// Colours handed to a chart are ARGB (0xAARRGGBB). 0 (transparent black)
// means "no colour given": the chart takes the next one of its palette.
using TArgbColor = qint64;
inline constexpr TArgbColor ChartColorAuto = 0;

// The label keywords a chart replaces when it draws: the value's share of
// the series total with one decimal, the value itself, and the value's
// legend text (also used as the category-axis format).
inline constexpr char ChartKeywordPercent[] = "#PERCENT{P1}";
inline constexpr char ChartKeywordValue[] = "#VALY{#,##0.#}";
inline constexpr char ChartKeywordLegendText[] = "#LEGENDTEXT";

// Segment indexes that are not value indexes.
inline constexpr int ChartOthersSegmentIndex = -1;
inline constexpr int ChartFreeSpaceSegmentIndex = -2;
// A click or hint over no segment at all.
inline constexpr int ChartNoSegmentIndex = -3;

// setOption numbers.
enum class TChartOption : int {
    ThreeD = 0,             // pies as a tilted disc, bars as boxes (lines stay flat)
    ShowPointLabels = 1,    // labels (or, on lines, markers) at the values
    Antialiasing = 2,
    ShowLegend = 3,
    HorizontalGrid = 4,     // grid lines across the value axis
    VerticalGrid = 5,       // grid lines across the category axis
    ShowValueAxis = 6,
    LabelsInside = 7,       // point labels inside the bars instead of above
    ShowCategoryAxis = 9,
};
inline constexpr int ChartOptionCount = 10;

// SetSeriesOption numbers.
enum class TSeriesOption : int {
    Visible = 0,
    DashedLine = 1,         // lines: dashed; bars: outlined only
    ColorEachPoint = 2,     // every value gets its own palette colour
};
inline constexpr int SeriesOptionCount = 3;

// Sort (field, direction): (0, 0) is the order values were added in,
// (2, 1) is the largest value first.
enum class TChartSortField : int { AsAdded = 0, ByLabel = 1, ByValue = 2 };
enum class TChartSortDirection : int { Ascending = 0, Descending = 1 };

// IBarChart.Orientation.
enum class TBarOrientation : int {
    Vertical = 0,           // columns
    Horizontal = 1,         // bars from the left
    HorizontalStacked = 2,  // one bar made of every value
};

// IBarChart.Style. Outline draws the bars' edges only; Raised bevels each bar
// (lit top and left edges, shaded bottom and right ones); Cylinder draws
// each bar as a cylinder shaded across, with an elliptical end; the gradient
// style shades each bar from its colour to a lighter one.
enum class TBarStyle : int { Flat = 0, Outline = 1, Raised = 2, Cylinder = 3, Gradient = 4 };

// The others segment: values below Threshold (percent of the series total)
// are merged into one segment with this caption, legend text and colour.
// When a series holds more than MaxVisibleValues values (0: no limit) the
// chart draws nothing but the error caption and text.
class TOthersSegmentProperties {
public:
    int Threshold = 0;
    int ShowAtLeast = 0;
    QString Caption;
    QString LegendText;
    TArgbColor Color = 0;
    QString ExceedMaxValuesErrorText;
    QString ExceedMaxValuesErrorCaption;
    int MaxVisibleValues = 0;
};
using IOthersSegmentProperties = std::shared_ptr<TOthersSegmentProperties>;

// Mouse buttons as the click event reports them.
enum class TChartMouseButton : int { None = 0, Left = 1, Right = 2, Middle = 3 };

// A click on the chart. Index is the value index of the segment hit (or
// ChartOthersSegmentIndex / ChartFreeSpaceSegmentIndex); ValueHit is false
// when the click hit no segment (Index is then ChartNoSegmentIndex).
class IKovMouseEvent {
public:
    TChartMouseButton Button = TChartMouseButton::None;
    bool DoubleClick = false;
    bool ValueHit = false;
    int Index = ChartNoSegmentIndex;
    int SeriesIndex = 0;
    QPoint Position; // in the control's coordinates
};

// A hint over a segment. The handler may replace HintText.
class IKovHintEvent {
public:
    int Index = ChartNoSegmentIndex;
    int SeriesIndex = 0;
    double Value = 0;
    double Percentage = 0; // of the series total
    QString HintText;      // the chart's own hint
};

// A key typed over the chart: Windows virtual key codes and modifier bits.
inline constexpr int ChartKeyShift = 0x10000;
inline constexpr int ChartKeyControl = 0x20000;
inline constexpr int ChartKeyAlt = 0x40000;
class IKovKeyEvent {
public:
    int KeyCode = 0;
    int Modifiers = 0; // ChartKeyShift | ChartKeyControl | ChartKeyAlt
};
