/*
 * Drives the pie, bar and line chart controls through their public calls, then reads the result
 * from the Qt objects behind them: series, slices, bar sets, axes, scene texts and rendered
 * pixels. A fixture fixes the number formats, captures messages and installs the chart types
 * before a control is made, because a control without them has no chart. FillFive supplies the
 * data set that many tests share, with a total of 2000 so that shares can be checked by hand.
 * Tests that need laid-out texts, fitted rows or mouse positions show the control first, since
 * those depend on its size on screen. After a change to values or style the series is looked up
 * again and no older pointer is used.
 */
#include "CapturedMessages.h"
#include "ChartAssemblyInstalled.h"
#include "ChartControlEvents.h"
#include "ChartDepthItems.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "MessageManager.h"
#include "PrivateCupsd.h"
#include "ScriptedDialogPresenter.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QClipboard>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHorizontalStackedBarSeries>
#include <QImageReader>
#include <QKeyEvent>
#include <QLegendMarker>
#include <QCategoryAxis>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Number formats and message receivers are shared by the whole process, so this fixture sets them
// before a test and puts the formats back afterwards. Tests are then free to switch the locale
// without cleaning up.
class ChartControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current settings are kept before the invariant ones replace them; TearDown needs
        // this copy.
        fSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        TMessageManager::Clear();
        TMessageManager::Enregister(capture);
        // As the window does when it builds its chart pages.
        if (InstallCharts)
            TDotNetObjectFactory::RegisterChartAssembly();
    }
    void TearDown() override
    {
        // Tests such as the comma cases leave their last settings in force, so the saved ones are
        // restored here and not in the tests.
        TMessageManager::Clear();
        SetFormatSettings(fSettings);
    }
    // The Qt chart behind a control.
    static QChart* QtChart(TKovBaseChart& pChart)
    {
        // The cast is unchecked: the control must have been made with the chart types installed,
        // so that its hosted control is a TKovChartView.
        return static_cast<TKovChartView*>(pChart.HostedControl())->chart();
    }
    // Shared with the message manager, so a test can read the captured lines after the control has
    // logged them.
    std::shared_ptr<TCapturedMessages> capture = std::make_shared<TCapturedMessages>();
    // SetUp reads this once, so a derived fixture has to change it before it calls the base SetUp.
    bool InstallCharts = true;

private:
    TFormatSettings fSettings;
};

// A program that made charts without installing the chart assembly, as a
// broken installation would (each test runs in a process of its own).
class ChartControlsWithoutTheAssembly : public ChartControls {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which would otherwise register the chart types.
        InstallCharts = false;
        ChartControls::SetUp();
    }
};

// Colours are written alpha, red, green, blue, so the leading FF means opaque. QRgb has the same
// layout, which lets the tests compare these values with color().rgba() directly.
constexpr TArgbColor Red = 0xFFFF0000;
constexpr TArgbColor Green = 0xFF00FF00;
constexpr TArgbColor Grey = 0xFF808080;

// The threshold is a share in percent. With Others(5) on the data of FillFive, 30 and 20 of 2000
// (1.5 % and 1 %) fall below it and are drawn as one segment of 50, while 150 (7.5 %) stays by
// itself. Others(0) merges nothing for being small.
IOthersSegmentProperties Others(int pThreshold)
{
    auto others = std::make_shared<TOthersSegmentProperties>();
    others->Threshold = pThreshold;
    others->Caption = "Others";
    others->LegendText = "Others\n#PERCENT{P1}";
    others->Color = Grey;
    return others;
}

// Not a blank picture: the red slice of FillFive is there.
bool HasRed(const QImage& pImage)
{
    // Looking at every fourth pixel both ways reads about a sixteenth of the picture, enough to
    // find a large slice. The colour limits are loose because jpg compression changes pure red
    // slightly.
    for (int y = 0; y < pImage.height(); y += 4)
        for (int x = 0; x < pImage.width(); x += 4) {
            const QColor c = pImage.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

// A folder of five: 75 %, 15 %, 7.5 %, 1.5 % and 1 %.
void FillFive(IKovChartControl& pChart)
{
    // The edit bracket groups the calls into one change. Title, values, others segment and legend
    // are set inside it, so a test reads the chart after EndEdit in its final state.
    pChart.BeginEdit();
    pChart.SetTitle("/data\n(Size)");
    // The three labels use the value, share and legend keywords between them. 1500 by the pattern
    // #,##0.# gives "1,500 MB", 300 of 2000 gives "15.0%", and the third becomes "c (7.5%)".
    pChart.AddValueWithLabel(0, 1500, "a", Red, "#VALY{#,##0.#} MB");
    pChart.AddValueWithLabel(1, 300, "b", Green, "#PERCENT{P1}");
    // The automatic colour leaves the choice to the chart; the pie test expects 0xFFA5A5A5 for
    // this slice.
    pChart.AddValueWithLabel(2, 150, "c", ChartColorAuto, "#LEGENDTEXT (#PERCENT{P1})");
    pChart.AddValue(3, 30, "d", Red);
    pChart.AddValue(4, 20, "e", Red);
    pChart.SetOthersSegmentProperties(Others(5));
    pChart.setOption(int(TChartOption::ShowLegend), true);
    pChart.EndEdit();
}

// Five values go in and four slices come out, yet GetValueCount still answers 5: merging into the
// others segment changes what is drawn, not what is stored.
TEST_F(ChartControls, PieShowsLabelsLegendsColoursAndMergesSmallValuesIntoOthers)
{
    TKovPieChart chart;
    ASSERT_TRUE(chart.HasChart());
    FillFive(chart);
    EXPECT_EQ(chart.GetValueCount(), 5);
    EXPECT_EQ(chart.GetTitle(), "/data\n(Size)");
    QChart* c = QtChart(chart);
    EXPECT_EQ(c->title(), "/data<br>(Size)"); // drawn as rich text
    ASSERT_EQ(c->series().size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(c->series().first());
    ASSERT_TRUE(pie);
    // The last label is the others' legend text: (30 + 20) / 2000 is 2.5 %, and its line break
    // arrives as <br> because slice labels are drawn as rich text.
    const QStringList labels = {"1,500 MB", "15.0%", "c (7.5%)", "Others<br>2.5%"};
    const QList<double> values = {1500, 300, 150, 50};
    const QList<QRgb> colours = {0xFFFF0000, 0xFF00FF00, 0xFFA5A5A5, 0xFF808080};
    // The legend entry of the others segment comes from its Caption, while the label on the slice
    // comes from its LegendText.
    const QStringList legends = {"a", "b", "c", "Others"};
    // The counts are asserted before the loop, because a shorter list would otherwise be indexed
    // past its end.
    ASSERT_EQ(pie->count(), 4);
    const auto markers = c->legend()->markers(pie);
    ASSERT_EQ(markers.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pie->slices()[i]->label(), labels[i]);
        EXPECT_DOUBLE_EQ(pie->slices()[i]->value(), values[i]);
        EXPECT_EQ(pie->slices()[i]->color().rgba(), colours[i]);
        EXPECT_EQ(markers[i]->label(), legends[i]);
    }
    EXPECT_TRUE(c->legend()->isVisible());

    // Sorting smallest first turns the order round; the others stay last.
    chart.Sort(int(TChartSortField::ByValue), int(TChartSortDirection::Ascending));
    // The series is fetched anew after the sort; the pointer from before it may belong to a series
    // that has been replaced.
    pie = qobject_cast<QPieSeries*>(QtChart(chart)->series().first());
    // Ascending order is c 150, b 300, a 1500. The others segment, at 50 the smallest of the four,
    // still stands last.
    EXPECT_EQ(pie->slices()[0]->label(), "c (7.5%)");
    EXPECT_EQ(pie->slices()[2]->label(), "1,500 MB");
    EXPECT_EQ(pie->slices()[3]->label(), "Others<br>2.5%");

    // A colour given to a segment later is drawn.
    chart.SetSegmentColor(2, Green);
    // Segment 2 is still c, known by the x it was added with, although the sort has moved its
    // slice to position 0.
    pie = qobject_cast<QPieSeries*>(QtChart(chart)->series().first());
    EXPECT_EQ(pie->slices()[0]->color().rgba(), 0xFF00FF00u);
}

// A locale that writes 1.234,5.
TFormatSettings CommaSettings()
{
    // Starting from the invariant settings leaves the two separators as the only difference
    // between the locales under test.
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    return comma;
}

// The free space comes as the value at x ChartFreeSpaceSegmentIndex: a
// colour picked for that index reaches its slice, and the values after it
// keep their own numbers.
TEST_F(ChartControls, TheFreeSpaceSliceAnswersToItsOwnIndex)
{
    TKovPieChart chart;
    chart.AddValue(0, 10, "a", Red);
    // Added between x 0 and x 1, so a lookup by position would take this slice for value 1. The
    // test then colours index 1 grey and expects that on b, the third slice.
    chart.AddValue(ChartFreeSpaceSegmentIndex, 30, "Free Space", Grey);
    chart.AddValue(1, 20, "b", Red);
    chart.SetSegmentColor(ChartFreeSpaceSegmentIndex, Green);
    chart.SetSegmentColor(1, Grey);
    // AsAdded keeps the order of the AddValue calls, so the expected colours can be listed as a,
    // free space, b.
    chart.Sort(int(TChartSortField::AsAdded), int(TChartSortDirection::Ascending));
    auto* pie = qobject_cast<QPieSeries*>(QtChart(chart)->series().first());
    ASSERT_EQ(pie->count(), 3);
    const QList<QRgb> colours = {0xFFFF0000, 0xFF00FF00, 0xFF808080};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pie->slices()[i]->color().rgba(), colours[i]) << i;
}

TEST_F(ChartControls, KeywordsFollowTheLocale)
{
    // The cases hold references to their settings, so this object has to outlive the table.
    const TFormatSettings comma = CommaSettings();
    struct Case {
        QString text;
        double value, percent;
        const TFormatSettings& settings;
        QString expected;
    };
    // Shares are passed in percent, not as fractions: 12.345 gives "12,3%". Rounding goes to the
    // nearest, a half upwards: 1234567.25 with one decimal becomes 1,234,567.3. A # decimal is
    // dropped when it is zero (1234 gives "1.234"), while a 0 decimal is kept (1234.5 gives
    // "1234.50").
    const Case cases[] = {
        {"#VALY{#,##0.#} MB", 1234567.25, 0, TFormatSettings::Invariant(), "1,234,567.3 MB"},
        {"#VALY{#,##0.#}", 1234.0, 0, comma, "1.234"},
        {"#PERCENT{P1}", 0, 12.345, comma, "12,3%"},
        {"#LEGENDTEXT: #PERCENT{P1}", 0, 100, TFormatSettings::Invariant(), "mp3: 100.0%"},
        {"no keywords", 5, 5, comma, "no keywords"},
        // Other patterns: optional and fixed decimals, no grouping, whole shares.
        {"#VALY{#,##0.##} GB", 2.5, 0, comma, "2,5 GB"},
        {"#VALY{0.00}", 1234.5, 0, TFormatSettings::Invariant(), "1234.50"},
        {"#PERCENT{P0}", 0, 12.6, TFormatSettings::Invariant(), "13%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKovChartView::ReplaceKeywords(c.text, c.value, c.percent, "mp3", c.settings), c.expected)
            << c.text.toStdString();
}

// What a person reads on a shown chart: the texts of its scene, each as
// plain text with its line breaks as "\n", in no particular order.
QStringList SceneTexts(TKovBaseChart& pChart)
{
    auto* view = static_cast<TKovChartView*>(pChart.HostedControl());
    // Pending layout and paint events run first; without this the scene could still hold the texts
    // from before the last change.
    QApplication::processEvents();
    QStringList texts;
    // Hidden text items are left out, since nobody can read them. Both Unicode separators are
    // turned into "\n", so a label drawn with <br> can be compared with an ordinary two-line
    // string.
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts << text->toPlainText().replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
    return texts;
}

// The helper returns void because ASSERT_TRUE needs that. When the assertion fails it leaves this
// function, and the calling test goes on with the failure recorded.
void Show(TKovBaseChart& pChart)
{
    pChart.resize(640, 440);
    pChart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pChart));
}

// The chart at a fixed size, as files and the clipboard get it.
QImage Picture(TKovBaseChart& pChart)
{
    // Neither the screen nor the control's own size plays a part, so two pictures can be compared
    // pixel by pixel and the control need not be shown.
    return static_cast<TKovChartView*>(pChart.HostedControl())->RenderImage(QSize(640, 440));
}

// Pixels of a darker red than the red values' own: their shaded faces.
int ShadedRed(const QImage& pImage)
{
    int count = 0;
    for (int y = 0; y < pImage.height(); ++y)
        for (int x = 0; x < pImage.width(); ++x) {
            const QColor c = pImage.pixelColor(x, y);
            // Pure red has a red part of 255 and falls outside the range, as do its edges blended
            // with white, so a flat chart counts 0. A darkened face such as 150, 0, 0 counts. The
            // comparison adds 1 or 0.
            count += c.red() >= 90 && c.red() <= 200 && c.green() < 30 && c.blue() < 30;
        }
    return count;
}

// The three-dimensional option draws pies and bars with shaded depth; it
// stays through a refill and turning it off gives the flat picture back.
TEST_F(ChartControls, ThreeDDrawsDepthKeepsThroughARefillAndTurnsBackFlat)
{
    TKovPieChart pie;
    TKovBarChart bar;
    // The list type is spelled out because the two pointers have different types and the compiler
    // could not deduce a common one.
    for (TKovBaseChart* chart : std::initializer_list<TKovBaseChart*>{&pie, &bar}) {
        SCOPED_TRACE(chart->metaObject()->className());
        FillFive(*chart);
        const QImage flat = Picture(*chart);
        // The flat picture is the baseline: with no shaded red in it, whatever is counted after
        // the option is set comes from the depth.
        EXPECT_EQ(ShadedRed(flat), 0);
        chart->setOption(int(TChartOption::ThreeD), true);
        const QImage deep = Picture(*chart);
        EXPECT_NE(deep, flat);
        EXPECT_GT(ShadedRed(deep), 300);
        // The values go and the option has to stay. Filling in the same data again must then give
        // exactly the same picture, which also shows that nothing of the first fill lingers.
        chart->Reset();
        FillFive(*chart);
        EXPECT_TRUE(chart->getOption(int(TChartOption::ThreeD)));
        EXPECT_EQ(Picture(*chart), deep);
        chart->setOption(int(TChartOption::ThreeD), false);
        EXPECT_EQ(Picture(*chart), flat);
    }
}

// Raised bars and cylinders each look their own way, upright and across, in
// two dimensions and in depth: the raised bar's top edge is lit and its
// bottom edge shaded; a cylinder is brightest a third across its thickness.
TEST_F(ChartControls, RaisedAndCylinderBarsLookTheirOwnWay)
{
    // Four combinations of depth and orientation run through the same checks, each on a chart of
    // its own so that no style or option carries over.
    for (const bool threeD : {false, true})
        for (const TBarOrientation orientation : {TBarOrientation::Vertical, TBarOrientation::Horizontal}) {
            const bool horizontal = orientation == TBarOrientation::Horizontal;
            SCOPED_TRACE(std::string(threeD ? "3-D " : "2-D ") + (horizontal ? "across" : "upright"));
            TKovBarChart chart;
            chart.Control()->SetOrientation(orientation);
            chart.BeginEdit();
            chart.AddValue(0, 30, "a", Red);
            chart.AddValue(1, 20, "b", Red);
            chart.setOption(int(TChartOption::ThreeD), threeD);
            chart.EndEdit();
            Show(chart);
            auto* view = static_cast<TKovChartView*>(chart.HostedControl());
            // Each of the three styles gets its picture before the lambdas below look one up;
            // operator[] would quietly add an empty image for a style that is absent.
            std::map<TBarStyle, QImage> looks;
            for (const TBarStyle style : {TBarStyle::Flat, TBarStyle::Raised, TBarStyle::Cylinder}) {
                chart.Control()->SetStyle(style);
                looks[style] = view->grab().toImage();
            }
            // The first bar's front, in the view's pixels.
            QChart* c = view->chart();
            QAbstractSeries* series = c->series().first();
            // Turns a category and a value into a pixel of the view: chart position by the axes of
            // the series, then scene, then view. Bars lying across have their values along x, so
            // the two coordinates change places.
            auto at = [&](double pCategory, double pValue) {
                const QPointF p = c->mapToPosition(horizontal ? QPointF(pValue, pCategory) : QPointF(pCategory, pValue),
                                                   series);
                return QPointF(view->mapFromScene(c->mapToScene(p)));
            };
            // Category 0 reaches from -0.5 to 0.5 on the axis, and 0.4 to either side stays within
            // it; the first bar runs from 0 to 30. For a bar lying across, the first corner is the
            // lower right one, so the rectangle has to be normalized.
            const QRect front = QRectF(at(-0.4, 30), at(0.4, 0)).normalized().toRect();
            // The samples and area shares below need a front of some size; on a bar a few pixels
            // thick the edge and the middle would coincide.
            ASSERT_GT(front.width(), 40);
            ASSERT_GT(front.height(), 40);
            auto differing = [&](TBarStyle pA, TBarStyle pB) {
                int count = 0;
                for (int y = front.top(); y <= front.bottom(); ++y)
                    for (int x = front.left(); x <= front.right(); ++x)
                        count += looks[pA].pixel(x, y) != looks[pB].pixel(x, y);
                return count;
            };
            // The raised style changes the edges and leaves the middle alone, so a twentieth of
            // the front is enough. A cylinder is shaded over its whole thickness and has to differ
            // on a fifth.
            const int area = front.width() * front.height();
            EXPECT_GT(differing(TBarStyle::Flat, TBarStyle::Raised), area / 20);
            EXPECT_GT(differing(TBarStyle::Flat, TBarStyle::Cylinder), area / 5);
            EXPECT_GT(differing(TBarStyle::Raised, TBarStyle::Cylinder), area / 5);
            // Positions are shares of the front's width and height, from 0 up to but not including
            // 1: a share of 1 would land one pixel outside.
            auto lightness = [&](TBarStyle pStyle, double pX, double pY) {
                return looks[pStyle]
                    .pixelColor(int(front.left() + pX * front.width()), int(front.top() + pY * front.height()))
                    .lightness();
            };
            const QPoint middle = front.center();
            const QImage& raised = looks[TBarStyle::Raised];
            // Light falls from the top of the picture in both orientations, so top and bottom are
            // compared even for a bar lying across. Lightness runs from 0 to 255, and 40 is a
            // difference that can be seen.
            EXPECT_GT(raised.pixelColor(middle.x(), front.top() + 2).lightness(),
                      raised.pixelColor(middle.x(), front.bottom() - 2).lightness() + 40);
            // The bevel must not tint the face: the middle of a raised bar has the lightness of a
            // flat one.
            EXPECT_EQ(lightness(TBarStyle::Raised, 0.5, 0.5), lightness(TBarStyle::Flat, 0.5, 0.5));
            // Across the cylinder's thickness: dark, bright, dark.
            auto across = [&](double pShare) {
                return horizontal ? lightness(TBarStyle::Cylinder, 0.5, pShare) : lightness(TBarStyle::Cylinder, pShare, 0.5);
            };
            EXPECT_GT(across(0.35), across(0.04) + 20);
            EXPECT_GT(across(0.35), across(0.96) + 20);
        }
}

// The disc answers clicks and hints for the slice under the mouse, on its
// top and on its rim; a clicked slice moves out.
TEST_F(ChartControls, TheDiscTellsTheSliceUnderTheMouse)
{
    TKovPieChart chart;
    FillFive(chart); // a: 0 to 270 degrees, b: 270 to 324, c: to 351, the others to 360
    chart.setOption(int(TChartOption::ThreeD), true);
    Show(chart);
    auto* view = static_cast<TKovChartView*>(chart.HostedControl());
    // The disc is an item of the scene and is found by its type. The mouse points below are
    // computed from its geometry, so they follow the slices whatever the size of the window.
    TPieDepthItem* disc = nullptr;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* found = dynamic_cast<TPieDepthItem*>(item))
            disc = found;
    ASSERT_TRUE(disc);
    QList<int> clicks;
    QList<int> hints;
    auto sink = std::make_shared<TEventsImplIChartControlEvent>();
    // The handlers write to local lists by reference; those lists must exist for as long as the
    // sink is attached.
    sink->OnClick = [&](IKovMouseEvent& e) { clicks << e.Index; };
    sink->OnHint = [&](IKovHintEvent& e) { hints << e.Index; };
    chart.SetEvents(sink);
    const TPieDepthItem::TGeometry g = disc->Geometry();
    // The angle runs clockwise from the top, as the slices do: 0 is the back of the disc, 90 the
    // right, 180 the front. The share is the part of the way from the centre to the rim, on an
    // ellipse of Radius by HalfHeight, and pDown moves the point down onto the side wall. Cosine
    // is negated because y grows downwards.
    auto at = [&](double pAngle, double pShare, double pDown) {
        const double a = qDegreesToRadians(pAngle);
        const QPointF p = g.Centre + QPointF(g.Radius * pShare * std::sin(a),
                                             -g.HalfHeight * pShare * std::cos(a) + pDown);
        return view->mapFromScene(disc->mapToScene(p));
    };
    struct Case {
        QPoint At;
        int Index;
    };
    // The angles lie well inside their slices: 297 is the middle of b (270 to 324) and 337 is
    // about the middle of c (324 to 351). The last point is a corner of the view away from the
    // disc, which has to report no segment.
    const Case cases[] = {
        {at(135, 0.6, 0), 0},                  // a's top
        {at(180, 1, g.Thickness * 0.6), 0},    // a's rim in front
        {at(297, 0.7, 0), 1},                  // b's top
        {at(337, 0.8, 0), 2},                  // c's top
        {QPoint(3, view->height() - 3), ChartNoSegmentIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Index);
        clicks.clear();
        hints.clear();
        // Off the disc, then onto the point: a hint on entering a slice.
        for (const QPoint& p : {QPoint(3, view->height() - 3), c.At}) {
            // The move goes straight to the viewport, so the position of a real pointer has no
            // influence.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, c.At);
        // Comparing the whole list also shows that one click is reported once.
        EXPECT_EQ(clicks, QList<int>({c.Index}));
        if (c.Index != ChartNoSegmentIndex) {
            // The default of -99 stands in when no hint came, so a missing hint fails the
            // comparison and an empty list is not indexed.
            EXPECT_EQ(hints.value(0, -99), c.Index);
        }
    }
    // A clicked slice is selected and drawn moved out, past the rim.
    chart.SetEvents(nullptr);
    // Asks the disc itself which slice covers a pixel, going back from view to scene to item
    // coordinates.
    auto sliceAt = [&](const QPoint& pAt) { return disc->SliceAt(disc->mapFromScene(view->mapToScene(pAt))); };
    // The point is 8 % outside the rim, so nothing is there while b is in place. This also
    // requires that the earlier click on b, which went to the handler, did not leave the slice
    // moved out.
    EXPECT_EQ(sliceAt(at(297, 1.08, 0)), nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(297, 0.7, 0));
    EXPECT_EQ(chart.PieChart()->GetSelected(), QVector<int>({1}));
    ASSERT_TRUE(sliceAt(at(297, 1.08, 0)));
    // The value 300 identifies b, so it is the clicked slice that reaches past the rim and not a
    // neighbour.
    EXPECT_EQ(sliceAt(at(297, 1.08, 0))->value(), 300);
}

// The first line holds & and <video>, which the rich text of a title would take for markup if they
// were passed on raw. The title has to survive both this and the shortening.
TEST_F(ChartControls, TitlesKeepTheirSecondLineOnEveryKind)
{
    TKovPieChart pie;
    TKovBarChart bar;
    TKovLineChart line;
    // A path wider than the chart: the line is shortened, the second stays.
    const QString title = "/srv/archive/projects/2026/customer-reports/quarterly/music & <video>/exports\n"
                          "Size of Files: \"Size\"";
    for (TKovBaseChart* chart : std::initializer_list<TKovBaseChart*>{&pie, &bar, &line}) {
        SCOPED_TRACE(chart->metaObject()->className());
        chart->SetTitle(title);
        // The x value is a day number because the line chart puts x on a date axis; the pie and
        // the bar take it as a plain index.
        chart->AddValue(46000, 10, "a", Red);
        Show(*chart);
        // Narrowed after it is shown, so the title has to be fitted again to a width it cannot
        // fill with the whole path.
        chart->resize(360, 300);
        const QStringList texts = SceneTexts(*chart);
        // Finding the title by its start means that the shortening has to leave the beginning of
        // the path in place.
        const auto it = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("/srv"); });
        ASSERT_NE(it, texts.end()) << texts.join(" | ").toStdString();
        EXPECT_TRUE(it->endsWith("\nSize of Files: \"Size\"")) << it->toStdString();
    }
}

// The category axis says what the caller's format says, keywords replaced in
// the locale's separators; the values' own labels go to their bars.
TEST_F(ChartControls, BarCategoriesFollowTheAxisFormatAndLabelsStayAtTheBars)
{
    const TFormatSettings comma = CommaSettings();
    struct Case {
        TBarOrientation orientation;
        const TFormatSettings& settings;
        QStringList categories, labels;
    };
    // The values are 1500 and 500, so the shares on the axis are 75 % and 25 %. The second label
    // has a line break of its own and must reach the scene as two lines.
    const Case cases[] = {
        {TBarOrientation::Vertical, TFormatSettings::Invariant(), {"a (75.0%)", "b (25.0%)"}, {"1,500 MB", "b\nfiles"}},
        {TBarOrientation::Horizontal, comma, {"a (75,0%)", "b (25,0%)"}, {"1.500 MB", "b\nfiles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        // The locale is set before the chart exists, so categories and labels are both formatted
        // by it.
        SetFormatSettings(c.settings);
        TKovBarChart chart;
        chart.Control()->SetOrientation(c.orientation);
        chart.SetAxisXFormat("#LEGENDTEXT (#PERCENT{P1})");
        chart.AddValueWithLabel(0, 1500, "a", Red, "#VALY{#,##0.#} MB");
        chart.AddValueWithLabel(1, 500, "b", Green, "#LEGENDTEXT\nfiles");
        chart.setOption(int(TChartOption::ShowCategoryAxis), true);
        EXPECT_EQ(chart.GetAxisXFormat(), "#LEGENDTEXT (#PERCENT{P1})");
        // Upright bars have their categories along the bottom, bars lying across have them along
        // the side.
        auto* axis = qobject_cast<QBarCategoryAxis*>(
            QtChart(chart)->axes(c.orientation == TBarOrientation::Vertical ? Qt::Horizontal : Qt::Vertical).first());
        ASSERT_TRUE(axis);
        EXPECT_EQ(axis->categories(), c.categories);
        // The categories can be read from the axis object right away, but the bars' labels are
        // texts in the scene and need a shown chart.
        Show(chart);
        const QStringList texts = SceneTexts(chart);
        for (const QString& label : c.labels)
            EXPECT_TRUE(texts.contains(label)) << label.toStdString() << " in " << texts.join(" | ").toStdString();
    }
}

// The value axis writes its numbers by the pattern of its format, in the
// locale's separators, with the text around it.
TEST_F(ChartControls, ValueAxesWriteTheFormatsNumbers)
{
    const TFormatSettings comma = CommaSettings();
    struct Case {
        const char* kind;
        QString format;
        const TFormatSettings& settings;
        QStringList expected;
    };
    // The values are 1500 and 2500. Bars grow from zero, so 0 is expected on their axis; a line's
    // axis may start higher, so for lines just the round numbers between are named. The pattern is
    // accepted with #VALY before it or by itself in braces.
    const Case cases[] = {
        {"bar", "#VALY{#,##0.#}", TFormatSettings::Invariant(), {"0", "1,000", "2,500"}},
        {"bar", "{#,##0.##} MB", comma, {"0 MB", "1.000 MB", "2.500 MB"}},
        {"line", "#VALY{#,##0.#} Files", TFormatSettings::Invariant(), {"1,000 Files", "2,000 Files"}},
        {"line", "{#,##0}", comma, {"1.000", "2.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        SetFormatSettings(c.settings);
        std::unique_ptr<TKovBaseChart> chart;
        if (QByteArray(c.kind) == "bar")
            chart = std::make_unique<TKovBarChart>();
        else
            chart = std::make_unique<TKovLineChart>();
        chart->SetAxisYFormat(c.format);
        // The x values are two consecutive days, which gives the line chart a span to draw; for
        // the bars they are two categories.
        chart->AddValue(46000, 1500, "a", Red);
        chart->AddValue(46001, 2500, "b", Green);
        EXPECT_EQ(chart->GetAxisYFormat(), c.format);
        Show(*chart);
        const QStringList texts = SceneTexts(*chart);
        for (const QString& label : c.expected)
            EXPECT_TRUE(texts.contains(label)) << label.toStdString() << " in " << texts.join(" | ").toStdString();
        // No text may show a raw keyword or brace, which would mean that a format reached the
        // screen without being replaced.
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains('#') || text.contains('{')) << text.toStdString();
    }
}

// Each bar is a bar set of its own in one stacked series, with its value in its own category. That
// is how single bars get their own colour and legend entry in a series type that gives both per
// set.
TEST_F(ChartControls, BarsTakeTheirOwnColoursLegendsAndSortedOrder)
{
    TKovBarChart chart;
    ASSERT_TRUE(chart.Control());
    chart.BeginEdit();
    chart.SetTitle("Bars");
    chart.SetAxisXFormat("#LEGENDTEXT");
    chart.AddValue(0, 10, "x", Red);
    chart.AddValue(1, 30, "y", Green);
    chart.AddValue(2, 20, "z", Grey);
    chart.Sort(int(TChartSortField::ByValue), int(TChartSortDirection::Descending));
    chart.setOption(int(TChartOption::ShowCategoryAxis), true);
    chart.EndEdit();
    QChart* c = QtChart(chart);
    EXPECT_EQ(c->title(), "Bars");
    ASSERT_EQ(c->series().size(), 1);
    auto* bars = qobject_cast<QStackedBarSeries*>(c->series().first());
    ASSERT_TRUE(bars);
    const QStringList order = {"y", "z", "x"};
    const QList<QRgb> colours = {0xFF00FF00, 0xFF808080, 0xFFFF0000};
    const QList<double> values = {30, 20, 10};
    ASSERT_EQ(bars->count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QBarSet* set = bars->barSets()[i];
        EXPECT_EQ(set->label(), order[i]);
        EXPECT_EQ(set->color().rgba(), colours[i]);
        // After the descending sort, set i belongs to category i: y with 30 at 0, z with 20 at 1,
        // x with 10 at 2.
        EXPECT_DOUBLE_EQ(set->at(i), values[i]);
        EXPECT_DOUBLE_EQ(set->sum(), values[i]); // nothing in the other categories
    }
    auto* axis = qobject_cast<QBarCategoryAxis*>(c->axes(Qt::Horizontal).first());
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories(), order);
}

TEST_F(ChartControls, ManyBarsDrawTheLargestThatFitAndOneOthersBar)
{
    TKovBarChart chart;
    chart.Control()->SetOrientation(TBarOrientation::Horizontal);
    // Sized and shown before the values arrive, because the height of the view decides how many
    // bars fit.
    chart.resize(600, 400);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // A chart with an others segment (the folder bar chart's).
    chart.SetOthersSegmentProperties(Others(0));
    // The others segment has a threshold of 0, so bars are merged here for want of room and not
    // for being small.
    chart.BeginEdit();
    double total = 0;
    // Value i is i + 1, so v139 is the largest with 140, and the total is 140 * 141 / 2 = 9870.
    for (int i = 0; i < 140; ++i) {
        chart.AddValue(i, i + 1, QStringLiteral("v%1").arg(i), Red);
        total += i + 1;
    }
    chart.EndEdit();
    EXPECT_EQ(chart.GetValueCount(), 140);
    // The categories drawn: the largest values in their order, then the others.
    const auto drawn = [&] {
        // Fetched from the chart on each call, because a resize changes the categories. Without a
        // category axis the list is empty and the size check after the first call fails.
        auto* axis = qobject_cast<QBarCategoryAxis*>(QtChart(chart)->axes(Qt::Vertical).first());
        return axis ? axis->categories() : QStringList();
    };
    // Adds up what is drawn, the others bar included. It has to equal the total of the values put
    // in, so no bar may be lost when the rest is merged.
    const auto sum = [&] {
        double drawnTotal = 0;
        for (QBarSet* set : qobject_cast<QAbstractBarSeries*>(QtChart(chart)->series().first())->barSets())
            drawnTotal += set->sum();
        return drawnTotal;
    };
    const QStringList low = drawn();
    // How many rows fit depends on the font, so a range is given and no exact number.
    ASSERT_GE(low.size(), 9);
    ASSERT_LT(low.size(), 60);
    EXPECT_EQ(low.last(), "Others");
    EXPECT_EQ(low.at(low.size() - 2), "v139");
    // With 20 categories, for example, 19 are values and one is the others bar: the first is v121
    // (140 - 19), and v121 to v139 are the 19 largest in the order they were added.
    EXPECT_EQ(low.first(), QStringLiteral("v%1").arg(140 - (low.size() - 1)));
    EXPECT_DOUBLE_EQ(sum(), total);
    // Each bar drawn is named in full (the axis shows an ellipsis for a name
    // it has no room for), and the others bar, the longest, carries its
    // label (inside its end, where the plot ends), on one line in rows lower
    // than its two.
    chart.setOption(int(TChartOption::ShowCategoryAxis), true);
    chart.setOption(int(TChartOption::ShowPointLabels), true);
    const QStringList labels = static_cast<TKovChartView*>(chart.HostedControl())->PointLabels();
    ASSERT_FALSE(labels.isEmpty());
    // The others label has two lines in the properties but one line where the rows are low, so the
    // break is expected as a space.
    const QString othersLabel = QString(labels.last()).replace(u'\n', u' ');
    // Labels are placed by a later layout pass, so the text is waited for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SceneTexts(chart).contains(othersLabel); }))
        << SceneTexts(chart).join(" | ").toStdString();
    const QStringList texts = SceneTexts(chart);
    for (const QString& name : drawn())
        EXPECT_TRUE(texts.contains(name)) << name.toStdString();
    // An ellipsis can be three dots or the single character U+2026; neither may appear.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026))) << text.toStdString();
    // A taller view has room for more.
    chart.resize(600, 900);
    // The new height takes effect through events, so the categories are polled until there are
    // more of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn().size() > low.size(); }));
    EXPECT_EQ(drawn().last(), "Others");
    EXPECT_DOUBLE_EQ(sum(), total);

    // Classes of a distribution have no others segment: each keeps its bar
    // in its place, however many.
    TKovBarChart classes;
    classes.Control()->SetOrientation(TBarOrientation::Horizontal);
    classes.resize(600, 400);
    classes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&classes));
    classes.BeginEdit();
    for (int i = 0; i < 40; ++i)
        classes.AddValue(i, i + 1, QStringLiteral("c%1").arg(i), Red);
    classes.EndEdit();
    auto* axis = qobject_cast<QBarCategoryAxis*>(QtChart(classes)->axes(Qt::Vertical).first());
    ASSERT_TRUE(axis);
    // At the height where the first chart merged its bars, 40 classes give 40 categories. The
    // first is c0, the smallest value, so nothing has been dropped or reordered.
    EXPECT_EQ(axis->categories().size(), 40);
    EXPECT_EQ(axis->categories().first(), "c0");
}

// Folders' bars lying on their side, each labelled with its name and value
// on two lines as the folders' chart labels them, in rows of one line each:
// the longest bars keep their values; none of them gives way to its
// neighbour while short bars below show theirs.
TEST_F(ChartControls, TheLongestBarsKeepTheirValuesInRowsOfOneLine)
{
    // The two folders differ in shape: one has many small entries after a gentle slope, the other
    // a few very long bars. Small sets how many short bars compete for the rows.
    struct TCase {
        const char* Name;
        std::vector<std::pair<const char*, double>> Largest; // MB, largest first
        int Small;                                           // folders of 0.5 to 4 MB after them
    } const cases[] = {
        {"share",
         {{"fpcsrc", 214.4}, {"locale", 166.4}, {"doc", 145.6}, {"package-lists", 95.8}, {"man", 41.7},
          {"vim", 36.8}, {"fonts", 24.9}, {"icons", 21.5}, {"perl", 18.2}, {"i18n", 15.8}},
         130},
        {"lib",
         {{"google-cloud-sdk", 1909.9}, {"x86_64-linux-gnu", 1229.2}, {"jvm", 588.0}, {"llvm-14", 504.0},
          {"gcc", 246.1}, {"libreoffice", 197.5}, {"python3", 89.8}, {"llvm-15", 61.6}},
         40},
    };
    for (const TCase& c : cases) {
        for (const bool threeD : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (threeD ? " 3D" : " flat"));
            TKovBarChart chart;
            chart.Control()->SetOrientation(TBarOrientation::Horizontal);
            chart.resize(760, 520);
            chart.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
            // Built here and not with Others(), because the label needs a line with the value as
            // well, and the threshold is left at its default.
            auto others = std::make_shared<TOthersSegmentProperties>();
            others->Caption = "Others";
            others->LegendText = "Others\n#VALY{#,##0.#} MB\n#PERCENT{P1}";
            others->Color = Grey;
            chart.SetOthersSegmentProperties(others);
            chart.BeginEdit();
            std::vector<std::pair<QString, double>> bars;
            for (const auto& [name, size] : c.Largest)
                bars.emplace_back(QString::fromLatin1(name), size);
            // The small sizes fall evenly from 4.0 towards 0.5: with 130 of them the last is 4 -
            // 3.5 * 129 / 130, about 0.53. The list is thus already in descending order and needs
            // no sort.
            for (int i = 0; i < c.Small; ++i)
                bars.emplace_back(QStringLiteral("small-%1").arg(i), 4.0 - 3.5 * i / c.Small);
            // The total is needed before the first value is added, since each label states its
            // share of it.
            double total = 0;
            for (const auto& bar : bars)
                total += bar.second;
            for (size_t i = 0; i < bars.size(); ++i) {
                const auto& [name, size] = bars[i];
                // The label is finished text without keywords, such as a name, a line break and
                // "214.4 MB (... %)", so it reaches the chart as it should be read.
                const QString label = QStringLiteral("%1\n%2 MB (%3 %)")
                                          .arg(name, QString::number(size, 'f', 1),
                                               QString::number(size * 100 / total, 'f', 1));
                chart.AddValueWithLabel(double(i), size, name, ChartColorAuto, label);
            }
            chart.setOption(int(TChartOption::ThreeD), threeD);
            chart.setOption(int(TChartOption::ShowCategoryAxis), true);
            chart.EndEdit();
            // The bars drawn, largest first, and whether each shows its value.
            auto* axis = qobject_cast<QBarCategoryAxis*>(QtChart(chart)->axes(Qt::Vertical).first());
            ASSERT_TRUE(axis);
            QStringList drawn = axis->categories();
            drawn.removeAll("Others");
            // The largest folders have to be among the bars drawn; the others bar is taken out
            // first because it is not one of them.
            ASSERT_GE(drawn.size(), int(c.Largest.size()));
            // The condition is never true, so this is a fixed pause in which the layout can
            // settle.
            WidgetTest::WaitFor([] { return false; }, 200);
            const QStringList texts = SceneTexts(chart);
            // The axis also writes the bare name, so a text counts as a bar's label when it begins
            // with the name, is longer than it and contains the value part.
            auto labelled = [&](const QString& pName) {
                return std::any_of(texts.begin(), texts.end(), [&](const QString& pText) {
                    return pText.size() > pName.size() && pText.startsWith(pName) && pText.contains(" MB (");
                });
            };
            QStringList unlabelled;
            // Stays -1 when no bar shows its value, which then fails the first of the two
            // expectations.
            int lastLabelled = -1;
            for (int i = 0; i < drawn.size(); ++i)
                if (labelled(drawn[i]))
                    lastLabelled = i;
            for (int i = 0; i < lastLabelled; ++i)
                if (!labelled(drawn[i]))
                    unlabelled << drawn[i];
            // lastLabelled is the lowest bar that shows its value. It has to reach at least the
            // end of the large ones (index 9 for the ten of "share"), and no bar above it may be
            // without a label: if 0 to 12 show theirs except 4, the list holds bar 4.
            EXPECT_GE(lastLabelled, int(c.Largest.size()) - 1) << texts.join(" | ").toStdString();
            EXPECT_TRUE(unlabelled.isEmpty()) << "without their values: " << unlabelled.join(", ").toStdString()
                                              << "\n" << texts.join(" | ").toStdString();
        }
    }
}

TEST_F(ChartControls, StackedBarIsOneHorizontalBarWithTheOthersSegment)
{
    TKovBarChart chart;
    // In this orientation the values are segments of one bar, so there is a single category and
    // each set holds one number.
    chart.Control()->SetOrientation(TBarOrientation::HorizontalStacked);
    FillFive(chart);
    auto* bars = qobject_cast<QHorizontalStackedBarSeries*>(QtChart(chart)->series().first());
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 4);
    EXPECT_EQ(bars->barSets()[3]->label(), "Others");
    // The others segment is 30 + 20, as in the pie, and comes last.
    EXPECT_DOUBLE_EQ(bars->barSets()[3]->at(0), 50);
    EXPECT_EQ(bars->barSets()[3]->color().rgba(), 0xFF808080u);
    for (QBarSet* set : bars->barSets())
        EXPECT_EQ(set->count(), 1);
    // The gradient style shades towards the segment's colour.
    chart.Control()->SetStyle(TBarStyle::Gradient);
    // Looked up again because the change of style may have rebuilt the series.
    bars = qobject_cast<QHorizontalStackedBarSeries*>(QtChart(chart)->series().first());
    ASSERT_TRUE(bars->barSets()[3]->brush().gradient());
    // The last stop of the gradient is the segment's own colour, so the segment can still be
    // matched with its legend entry.
    EXPECT_EQ(bars->barSets()[3]->brush().gradient()->stops().last().second.rgba(), 0xFF808080u);
    // 7 is no orientation; the setter has to refuse it with an exception and not store it.
    EXPECT_THROW(chart.Control()->SetOrientation(TBarOrientation(7)), EInvalidArgumentValue);
}

// The chart itself stands for the first series, and AddSeries adds a second one. Both take their x
// as day numbers, and a painted mark joins them as a third series.
TEST_F(ChartControls, HistoryLinesOnADateAxisWithMarkedScans)
{
    TKovLineChart chart;
    ILineChart* line = chart.Control();
    ASSERT_TRUE(line);
    const TDateTime day0 = 46000; // 2025-12-09
    chart.BeginEdit();
    chart.SetSeriesTitle("Size");
    chart.SetSeriesColor(Red);
    IKovSeries* alloc = chart.AddSeries();
    alloc->SetSeriesTitle("Allocated");
    // Sizes are 100, 150, 200 and allocations 120, 170, 220, at ten-day steps.
    for (int i = 0; i < 3; ++i) {
        chart.AddValue(day0 + 10 * i, 100 + i * 50, "", ChartColorAuto);
        alloc->AddValue(day0 + 10 * i, 120 + i * 50, "", ChartColorAuto);
    }
    line->PaintLine(true, day0 + 5, "First Scan", Grey);
    chart.EndEdit();
    QChart* c = QtChart(chart);
    ASSERT_EQ(c->series().size(), 3);
    auto* size = qobject_cast<QLineSeries*>(c->series()[0]);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->name(), "Size");
    EXPECT_EQ(size->pen().color().rgba(), 0xFFFF0000u);
    ASSERT_EQ(size->count(), 3);
    // The axis counts milliseconds since 1970. Reading them as UTC keeps the date the same in any
    // time zone: day 46000 plus 10 is 19 December.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(size->at(1).x()), Qt::UTC).date(), QDate(2025, 12, 19));
    EXPECT_DOUBLE_EQ(size->at(2).y(), 200);
    auto* mark = qobject_cast<QLineSeries*>(c->series()[2]);
    EXPECT_EQ(mark->name(), "First Scan");
    // Equal x at both ends makes the mark a vertical line, here five days after the first value.
    EXPECT_DOUBLE_EQ(mark->at(0).x(), mark->at(1).x());
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(mark->at(0).x()), Qt::UTC).date(), QDate(2025, 12, 14));

    // One heading row and three value rows, separated by CR LF; skipping empty parts ignores a
    // line end after the last row.
    const QStringList rows = line->GetTextualRepresentation().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], "Size\tAllocated");
    EXPECT_EQ(rows[2], "2025-12-19\t150.00\t170.00");

    // Sizes that start at nothing get no axis below zero.
    TKovLineChart fromZero;
    fromZero.BeginEdit();
    fromZero.AddValue(day0, 0, "", ChartColorAuto);
    fromZero.AddValue(day0 + 10, 100, "", ChartColorAuto);
    fromZero.EndEdit();
    // The value axis is a QCategoryAxis, which carries texts as labels. value(0) gives null when
    // there is no axis, and the assertion catches that.
    auto* values = qobject_cast<QCategoryAxis*>(QtChart(fromZero)->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->min(), 0);
}

TEST_F(ChartControls, TooManyValuesShowTheErrorCaptionInstead)
{
    TKovPieChart chart;
    // Three values are still drawn; the fourth exceeds the limit and the pie gives way to the
    // message.
    auto others = Others(0);
    others->MaxVisibleValues = 3;
    others->ExceedMaxValuesErrorCaption = "Pie chart can not be drawn";
    others->ExceedMaxValuesErrorText = "Folder \"/x<y>\" can not be displayed as pie chart because it contains more than 3 values.";
    chart.SetOthersSegmentProperties(others);
    for (int i = 0; i < 3; ++i)
        chart.AddValue(i, 10, QString::number(i), ChartColorAuto);
    EXPECT_EQ(QtChart(chart)->series().size(), 1);
    chart.AddValue(3, 10, "3", ChartColorAuto);
    QChart* c = QtChart(chart);
    EXPECT_TRUE(c->series().isEmpty());
    EXPECT_TRUE(c->title().startsWith("Pie chart can not be drawn<br>"));
    // The message is drawn as rich text, so the quotes and angle brackets of a path have to arrive
    // escaped, while the break after the caption is real markup.
    EXPECT_TRUE(c->title().contains("Folder &quot;/x&lt;y&gt;&quot; can not be displayed"));
}

TEST_F(ChartControls, ZoomIsClampedAndTheWheelZoomsInsteadOfScrolling)
{
    QScrollArea area;
    // At 3000 pixels the page is far taller than the area, so a wheel event that the chart did not
    // take would move the scroll bar. The area owns the page, and the page owns the chart.
    auto* page = new QWidget;
    page->setMinimumSize(400, 3000);
    auto* chart = new TKovBarChart(page);
    chart->setGeometry(0, 0, 400, 300);
    area.setWidget(page);
    area.resize(420, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    int changes = 0;
    auto sink = std::make_shared<TEventsImplIChartControlEvent>();
    sink->OnPropertyChanged = [&] { ++changes; };
    chart->SetEvents(sink);

    chart->SetZoom(5000);
    EXPECT_EQ(chart->GetZoom(), TKovChartView::MaxZoom);
    chart->SetZoom(-3);
    EXPECT_EQ(chart->GetZoom(), TKovChartView::MinZoom);
    // Back to 100 so that one wheel step gives a number that is easy to check.
    chart->SetZoom(100);

    auto* view = static_cast<TKovChartView*>(chart->HostedControl());
    const QPointF at(200, 150);
    // An angle of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(chart->GetZoom(), 110);
    // The sink was already attached during the three SetZoom calls, so a count of 1 means that
    // zooming by the wheel is reported and zooming by the program is not.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // Far more notches than the limit allows. At the limit the chart still has to take the event,
    // or the page would begin to scroll.
    for (int i = 0; i < 200; ++i) {
        QWheelEvent more(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &more);
    }
    EXPECT_EQ(chart->GetZoom(), TKovChartView::MaxZoom);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST_F(ChartControls, ImagesAreWrittenAtTheAskedSize)
{
    const QString dir = TestEnv::makeTempDir("chart-images");
    TKovPieChart chart;
    FillFive(chart);
    for (const char* ext : {"png", "jpg", "bmp", "gif"}) {
        SCOPED_TRACE(ext);
        const QString path = dir + "/chart." + ext;
        chart.ExportWithResolution(path, 640, 480);
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(640, 480));
        // The format is recognised from the file's content, so a png written under another
        // extension would be found out. Qt calls the jpg format "jpeg".
        EXPECT_EQ(QImageReader::imageFormat(path), QByteArray(ext) == "jpg" ? QByteArray("jpeg") : QByteArray(ext));
        EXPECT_TRUE(HasRed(image));
    }
    QDir(dir).removeRecursively();

    // The clipboard gets the chart at the control's size.
    chart.resize(320, 240);
    chart.ExportToClipBoard();
    // Compared with the hosted control, since that is the part drawn into the picture.
    EXPECT_EQ(QApplication::clipboard()->image().size(), chart.HostedControl()->size());
}

TEST_F(ChartControls, AnImageThatCannotBeWrittenNamesItsPath)
{
    const QString dir = TestEnv::makeTempDir("chart-gone");
    QDir(dir).removeRecursively(); // runs as root in CI: a missing folder fails for everyone
    TKovBarChart chart;
    chart.AddValue(0, 1, "a", Red);
    for (const char* ext : {"png", "jpg", "bmp", "gif"}) {
        const QString path = dir + "/chart." + ext;
        try {
            chart.ExportWithResolution(path, 100, 100);
            // Reached when the export raised nothing. It records the failure and lets the other
            // formats run.
            ADD_FAILURE() << "no error for " << ext;
        } catch (const EOSError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A window that records the keys that reach it.
class TKeyWindow : public QWidget {
public:
    // Holds Qt's key numbers, whereas the chart's handler gets other codes for the same keys.
    QList<int> keys;

protected:
    // Just records the key and does not call the base class, so the list shows exactly what the
    // chart let through.
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

TEST_F(ChartControls, KeysReachTheHandlerAndWithKeyPreviewTheWindow)
{
    TKeyWindow window;
    auto* chart = new TKovPieChart(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(chart);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<int> handled;
    auto sink = std::make_shared<TEventsImplIChartControlEvent>();
    // Code and modifiers are joined into one number, so a key and its modifiers are checked with a
    // single comparison.
    sink->OnKey = [&](IKovKeyEvent& e) { handled << (e.KeyCode | e.Modifiers); };
    chart->SetEvents(sink);
    QWidget* view = chart->HostedControl();

    // Key preview is on without being asked for; the first half of the test depends on that.
    ASSERT_TRUE(chart->FormKeyPreview());
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The handler gets Windows key codes: 65 for A, 46 for Delete, 17 for Control, 67 for C.
    // Ctrl+C gives two entries because QTest presses the Control key first.
    EXPECT_EQ(handled, (QList<int>{65, 46, 17 | ChartKeyControl, 67 | ChartKeyControl}));
    EXPECT_EQ(window.keys, (QList<int>{Qt::Key_A, Qt::Key_Delete, Qt::Key_Control, Qt::Key_C}));

    // Without key preview the keys of codes 33 to 126 stop at the control.
    chart->SetFormKeyPreview(false);
    window.keys.clear();
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_F5); // 116
    QTest::keyClick(view, Qt::Key_Escape);
    // A (65) and F5 (116) lie in the range that stops at the control, although F5 is not a
    // character; Escape is 27 and passes.
    EXPECT_EQ(window.keys, (QList<int>{Qt::Key_Escape}));
}

TEST_F(ChartControls, AnExceptionInTheClickHandlerIsLoggedNotPassedOn)
{
    TKovBarChart chart;
    chart.resize(300, 200);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.AddValue(0, 1, "a", Red);
    int clicks = 0;
    auto sink = std::make_shared<TEventsImplIChartControlEvent>();
    // The handler counts before it throws, so the count shows that it ran. Qt does not support
    // exceptions passing through its event delivery, so the control has to catch this one.
    sink->OnClick = [&](IKovMouseEvent& e) {
        ++clicks;
        EXPECT_EQ(e.Button, TChartMouseButton::Right);
        throw EKovException("handler broke");
    };
    chart.SetEvents(sink);
    auto* view = static_cast<TKovChartView*>(chart.HostedControl());
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // The log has to say which handler failed as well as what the exception said.
    EXPECT_TRUE(capture->lines.join('\n').contains("click handler failed"));
    EXPECT_TRUE(capture->lines.join('\n').contains("handler broke"));
}

TEST_F(ChartControls, TheFactoryKnowsTheChartAssemblyOnly)
{
    TDotNetObjectFactory& factory = TDotNetObjectFactory::GetFactory();
    try {
        factory.LoadAssembly("Missing.dll");
        ADD_FAILURE() << "loaded a missing assembly";
    } catch (const EOSError& e) {
        // Assemblies are looked for beside the program, and the message gives the full path that
        // was tried.
        EXPECT_EQ(e.Message(), "File not found: " + QCoreApplication::applicationDirPath() + "/Missing.dll");
    }
    factory.LoadAssembly(TDotNetObjectFactory::ChartAssembly);
    try {
        factory.CreateObject("GaugeChart");
        ADD_FAILURE() << "created an unknown type";
    } catch (const EKovException& e) {
        EXPECT_TRUE(e.Message().contains("\"GaugeChart\""));
    }
    TDotNetObject pie = factory.CreateObject("PieChart");
    // The object carries one control and a pointer for each kind of chart. For a pie the common
    // and the pie pointers are set, and those for bar and line are null.
    ASSERT_TRUE(pie.Control && pie.Chart && pie.Pie);
    EXPECT_FALSE(pie.Bar || pie.Line);
    // The control was made without a parent, so the caller has to delete it.
    delete pie.Control;
}

TEST_F(ChartControlsWithoutTheAssembly, WithoutTheChartTypesTheUserHearsOnceAndTheProgramEnds)
{
    // The hook is global, so the old one is kept and put back at the end. For this test it reports
    // a visible main window.
    const auto visible = MainFormVisibleHook;
    MainFormVisibleHook = [] { return true; };
    {
        // Takes the place of real message boxes, which would wait for a user, and records what
        // they would have shown.
        TScriptedDialogs dialogs;
        {
            // Both charts find the types missing, but the title list below holds one entry: the
            // second chart does not repeat the message.
            TKovPieChart pie;
            TKovBarChart bar;
            EXPECT_FALSE(pie.HasChart());
            EXPECT_FALSE(bar.HasChart());
            // Without a chart behind it, a call that needs one raises an exception and is not
            // silently ignored.
            EXPECT_THROW(pie.AddValue(0, 1, "a", Red), EKovException);
        } // destroying charts without a chart touches nothing
        ASSERT_EQ(dialogs.Presenter->Titles, QStringList{"Assembly not found"});
        EXPECT_TRUE(dialogs.Presenter->Texts.first().contains("Please ensure that"));
        // The program ends: its event loop quits by itself (the timer's
        // exit code 1 would tell otherwise). Ctest runs each test alone.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    MainFormVisibleHook = visible;
}

// Printed on a queue of a print server of the test's own: the header's
// lines stand above the chart, as text a reader of the PDF finds.
TEST_F(ChartControls, PrintingPutsTheHeaderAboveTheChart)
{
    PrivateCupsd server;
    QString why;
    // A machine that cannot run a print server skips the test and gives the reason.
    if (!server.StartWithQueue("charts", why))
        GTEST_SKIP() << why.toStdString();
    TKovPieChart chart;
    FillFive(chart);
    const QStringList header = {"Harrowmere - 12/16/2026 07:00", "/data", "Size of Files: 2,000 MB"};
    chart.Print("not used", header, false);
    // The job passes through the queue in another process, so its output is waited for before the
    // file is opened.
    ASSERT_TRUE(server.WaitForJob("charts"));
    QFile job(server.Output("charts"));
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    const QByteArray pdf = job.readAll();
    ASSERT_TRUE(pdf.startsWith("%PDF")) << pdf.left(40).toStdString();
    const QString printed = PrivateCupsd::PdfText(job.fileName());
    ASSERT_FALSE(printed.isEmpty());
    // Starts at -1, the result of indexOf for a missing line, so a line that is not found fails
    // the comparison even when it is the first. Each later line has to be found further on than
    // the one before it.
    qsizetype at = -1;
    for (const QString& line : header) {
        const qsizetype found = printed.indexOf(line);
        EXPECT_GT(found, at) << line.toStdString() << "\n" << printed.toStdString();
        at = found;
    }
    // The job carries the chart's own title, not the one passed.
    QFile title(server.OutputTitle("charts"));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    const QString jobTitle = QString::fromUtf8(title.readAll());
    EXPECT_TRUE(jobTitle.startsWith("/data")) << jobTitle.toStdString();
    // Later printing calls in this process should not be directed to the test's server any more.
    qunsetenv("CUPS_SERVER");
}

// The clipboard of a real X server takes the chart's picture.
TEST(ChartScreenshots, TheClipboardHoldsTheChart)
{
    // Made before the chart so that the types are there when the chart is built, and destroyed
    // after it.
    const TChartAssemblyInstalled charts;
    TKovPieChart chart;
    FillFive(chart);
    chart.resize(400, 300);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Emptied first, so that a picture from an earlier copy cannot satisfy the checks.
    QApplication::clipboard()->clear();
    chart.ExportToClipBoard();
    // The window system exchanges clipboard data through events, which are handled during this
    // wait.
    QTest::qWait(100);
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), chart.HostedControl()->size());
    EXPECT_TRUE(HasRed(image));
}

// Each chart kind as a person sees it (under Xvfb).
TEST(ChartScreenshots, EachChartKind)
{
    const TChartAssemblyInstalled charts;
    // These tests do not use the fixture, so the number format is set here to keep the texts in
    // the pictures the same everywhere.
    SetFormatSettings(TFormatSettings::Invariant());
    // Shows the chart at a fixed size and gives it time to paint before the shot. A failed
    // assertion leaves the lambda, and the remaining pictures are still taken.
    auto shoot = [](TKovBaseChart& pChart, const QString& pName) {
        pChart.resize(640, 440);
        pChart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pChart));
        QTest::qWait(100);
        WidgetTest::SaveShot(&pChart, pName);
    };
    TKovPieChart pie;
    FillFive(pie);
    shoot(pie, "chart_pie");

    TKovBarChart bar;
    bar.BeginEdit();
    bar.SetTitle("/data\n(Size)");
    bar.SetAxisXFormat("#LEGENDTEXT");
    bar.SetAxisYFormat("{#,##0.##} MB");
    const char* names[] = {"docs & <notes>", "music", "video", "src", "tmp"};
    const double sizes[] = {420, 1300, 2600, 180, 60};
    for (int i = 0; i < 5; ++i)
        bar.AddValueWithLabel(i, sizes[i], names[i], ChartColorAuto, "#LEGENDTEXT\n#VALY{#,##0.#} MB");
    // The sizes are listed out of order on purpose of the sort: descending, video (2600) comes
    // first and tmp (60) last.
    bar.Sort(int(TChartSortField::ByValue), int(TChartSortDirection::Descending));
    for (int option : {3, 4, 9})
        bar.setOption(option, true);
    bar.setBackground(-1, 0xFFC7DEF5);
    bar.EndEdit();
    shoot(bar, "chart_bar");

    TKovBarChart stacked;
    stacked.Control()->SetOrientation(TBarOrientation::HorizontalStacked);
    stacked.Control()->SetStyle(TBarStyle::Gradient);
    FillFive(stacked);
    stacked.setOption(int(TChartOption::LabelsInside), true);
    shoot(stacked, "chart_stacked_bar");

    // The bar styles besides flat (above) and gradient (the stacked bar).
    auto shootStyles = [&](const QString& pSuffix) {
        for (const auto& [style, name] : {std::pair{TBarStyle::Outline, "outline"}, std::pair{TBarStyle::Raised, "raised"},
                                          std::pair{TBarStyle::Cylinder, "cylinder"}}) {
            bar.Control()->SetStyle(style);
            shoot(bar, "chart_bar_" + QString::fromLatin1(name) + pSuffix);
        }
        // Back to flat, because the same bar chart is used again for the pictures in depth.
        bar.Control()->SetStyle(TBarStyle::Flat);
    };
    shootStyles(QString());
    TKovBarChart across;
    across.Control()->SetOrientation(TBarOrientation::Horizontal);
    across.Control()->SetStyle(TBarStyle::Cylinder);
    FillFive(across);
    shoot(across, "chart_bar_cylinder_across");

    // The same in depth; the pie with its second slice clicked (moved out)
    // and once as a ring.
    for (TKovBaseChart* chart : std::initializer_list<TKovBaseChart*>{&pie, &bar, &stacked})
        chart->setOption(int(TChartOption::ThreeD), true);
    shoot(pie, "chart_pie_3d");
    shoot(bar, "chart_bar_3d");
    shoot(stacked, "chart_stacked_bar_3d");
    shootStyles("_3d");
    across.setOption(int(TChartOption::ThreeD), true);
    shoot(across, "chart_bar_cylinder_across_3d");
    auto* pieView = static_cast<TKovChartView*>(pie.HostedControl());
    // The disc belongs to the drawing in depth, so it is looked up after the option has been set
    // and the pie shown.
    TPieDepthItem* disc = nullptr;
    for (QGraphicsItem* item : pieView->scene()->items())
        if (auto* found = dynamic_cast<TPieDepthItem*>(item))
            disc = found;
    ASSERT_TRUE(disc);
    const TPieDepthItem::TGeometry g = disc->Geometry();
    // The factors give -0.54 of the radius across and -0.27 of the half height up. That is about
    // 0.6 of the way to the rim at 297 degrees clockwise from the top, inside b, which runs from
    // 270 to 324.
    const QPointF onB = g.Centre + QPointF(-0.6 * g.Radius * 0.9, -0.6 * g.HalfHeight * 0.45);
    QTest::mouseClick(pieView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pieView->mapFromScene(disc->mapToScene(onB)));
    shoot(pie, "chart_pie_3d_selected");
    pie.PieChart()->SetisDoughnut(true);
    shoot(pie, "chart_doughnut_3d");

    TKovLineChart history;
    history.BeginEdit();
    history.SetTitle("History of /data");
    history.SetSeriesTitle("Size");
    history.SetSeriesColor(Red);
    IKovSeries* alloc = history.AddSeries();
    alloc->SetSeriesTitle("Allocated");
    alloc->SetSeriesColor(0xFF0000FF);
    alloc->SetSeriesOption(int(TSeriesOption::DashedLine), true);
    // Eleven points four days apart, from day 46000 to 46040, rise from 100 to 400 as 100 + 3 * i
    // * i; the dashed line runs 10 above. The marks at 46010 and 46030 fall between two points, so
    // they stand apart from the markers.
    for (int i = 0; i <= 10; ++i) {
        history.AddValue(46000 + 4 * i, 100 + i * i * 3, "", ChartColorAuto);
        alloc->AddValue(46000 + 4 * i, 110 + i * i * 3, "", ChartColorAuto);
    }
    history.LineChart()->PaintLine(true, 46010, "First Scan", Grey);
    history.LineChart()->PaintLine(true, 46030, "Last Scan", Grey);
    history.LineChart()->SetShowMarkers(true);
    for (int option : {3, 4, 5})
        history.setOption(option, true);
    history.EndEdit();
    shoot(history, "chart_history");
}

} // namespace
