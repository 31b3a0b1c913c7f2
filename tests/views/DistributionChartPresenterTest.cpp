/*
 * Checks how a presenter turns the size classes of a distribution into bars with labels and
 * legends, and how it answers clicks, zoom changes and exports. Many tests use a recording chart
 * control, reading the values it was sent and raising its events by hand, while others use the
 * real bar chart. FillHistogram comes before drill-down, clicks and exports, since these work on
 * the classes it was given. Size unit, list separator, append flags and zoom live in one global
 * options object shared by all tests, so a guard accompanies the changes.
 */
#include "ChartActions.h"
#include "ChartAssemblyInstalled.h"
#include "DotNetObjectFactory.h"
#include "CsvReader.h"
#include "DistributionChartPresenter.h"
#include "GlobalOptionsHM.h"
#include "ProgramOptionsGuard.h"
#include "RecordingChartControl.h"
#include "ScriptedDialogPresenter.h"
#include "TestEnv.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "WidgetTestUtils.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QAbstractBarSeries>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QtTest/QTest>

namespace {

// Classes of at most 1 KB, at most 1 MB, and above.
std::shared_ptr<TSizeDistribution> ThreeSizeClasses()
{
    // Each border is the inclusive upper end of its class and the lower end of the next. The last
    // class is labelled > 1MB, so the third border does not show up in its label.
    auto classes = std::make_shared<TSizeDistribution>(false, nullptr);
    classes->Add(1024);
    classes->Add(1048576);
    classes->Add(10485760);
    return classes;
}

class DistributionChartPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As the window does when it builds its chart pages.
        TDotNetObjectFactory::RegisterChartAssembly();
        // Labels are compared as fixed texts, so number formats must not depend on the machine's
        // locale.
        QLocale::setDefault(QLocale::c());
        // Bytes: whole numbers, shares without decimals.
        TGlobalOptionsHM::Instance()->SetSizeUnit(suByte);
        distribution = std::make_unique<TFileAgeDistribution>(ThreeSizeClasses());
        // The three classes add up to 4 files and 1000 bytes, the folder totals that most calls of
        // FillHistogram pass along.
        distribution->GetFileAge(0) = Totals(3, 600);
        distribution->GetFileAge(1) = Totals(1, 400);
        distribution->GetFileAge(2) = Totals(0, 0);
    }
    static TBasicSizeData Totals(qint32 pFiles, qint64 pBytes)
    {
        TBasicSizeData data;
        data.Files = pFiles;
        data.Size = pBytes;
        // Allocated is twice the size, so a chart that mixed up the two view types would show 600
        // where 1200 is expected.
        data.Allocated = pBytes * 2;
        return data;
    }

    // Constructed before SetUp runs, so it is already in place when the options are changed there.
    TProgramOptionsGuard options;
    TRecordingChartControl chart;
    std::unique_ptr<TFileAgeDistribution> distribution;
};

TEST_F(DistributionChartPresenterTest, NoChartIsRefused)
{
    EXPECT_THROW(THRMDistributionChartPresenter(nullptr, dvtSizeOfFiles, nullptr), EInvalidArgumentValue);
}

// One call of FillHistogram and what the chart must receive. The folder totals are given
// separately from the distribution because shares are worked out against them.
struct TFillCase {
    const char* Name;
    TViewType ViewType;
    qint64 FolderFiles, FolderSize;
    QStringList Labels;
    QVector<double> Values;
};

TEST_F(DistributionChartPresenterTest, LabelsValuesAndLegendsPerViewType)
{
    const QString b = QStringLiteral(" Bytes");
    // Shares are the class value over the folder's total: 3 of 4 files give 75 %, 600 of 1000
    // bytes give 60 %, 1200 of 2000 allocated give 60 %. With a total of 0 the line with the share
    // is left out. The word Files stays plural even for one file.
    const TFillCase cases[] = {
        {"files", vt_Files, 4, 1000, {"3 Files\n75 %", "1 Files\n25 %", "0 Files\n0 %"}, {3, 1, 0}},
        {"size", vt_Size, 4, 1000, {"600" + b + "\n60 %", "400" + b + "\n40 %", "0" + b + "\n0 %"},
         {600, 400, 0}},
        {"allocated", vt_Alloc, 4, 2000, {"1,200" + b + "\n60 %", "800" + b + "\n40 %", "0" + b + "\n0 %"},
         {1200, 800, 0}},
        // Every file empty: no share to give, and no division by zero.
        {"empty files", vt_Size, 4, 0, {"600" + b, "400" + b, "0" + b}, {600, 400, 0}},
        {"no files", vt_Files, 0, 0, {"3 Files", "1 Files", "0 Files"}, {3, 1, 0}},
    };
    THRMDistributionChartPresenter presenter(&chart, dvtSizeOfFiles, nullptr);
    for (const TFillCase& c : cases) {
        SCOPED_TRACE(c.Name);
        presenter.FillHistogram("Folder\nSize of Files", *distribution, c.FolderFiles, c.FolderSize, c.ViewType);
        // Ends the test before the loop could index past a shorter list.
        ASSERT_EQ(chart.Values.size(), 3);
        EXPECT_EQ(chart.Title, "Folder\nSize of Files");
        EXPECT_EQ(chart.AxisX, "#LEGENDTEXT");
        EXPECT_TRUE(chart.SeriesOptions[int(TSeriesOption::ColorEachPoint)]);
        EXPECT_EQ(chart.EditDepth, 0);
        EXPECT_EQ(chart.Orientation, TBarOrientation::Vertical);
        EXPECT_EQ(chart.Style, TBarStyle::Gradient);
        for (int i = 0; i < 3; ++i) {
            // The position on the axis is the class index, the same number by which clicks and
            // ClassConditions name a bar.
            EXPECT_EQ(chart.Values[i].X, i);
            EXPECT_EQ(chart.Values[i].Label, c.Labels[i]) << i;
            EXPECT_DOUBLE_EQ(chart.Values[i].Y, c.Values[i]) << i;
            EXPECT_EQ(chart.Values[i].Legend, distribution->FileAges()->GetLabel(i));
        }
        // Clears the recording, so the next case is judged by what its own call sends.
        chart.Reset();
    }
}

// Every size a bar counts, and only those, satisfies the bar's conditions.
TEST_F(DistributionChartPresenterTest, DrillDownSelectsExactlyTheFilesTheBarCounts)
{
    THRMDistributionChartPresenter presenter(&chart, dvtSizeOfFiles, nullptr);
    presenter.FillHistogram("t", *distribution, 4, 1000, vt_Size);
    const auto classes = distribution->FileAges();
    // Takes the sizes just below, at and just above each border, where a wrong comparison would
    // show. The values around 2147483648 and above would go wrong if a size passed through a
    // 32-bit integer.
    const qint64 sizes[] = {0, 1, 1023, 1024, 1025, 1048575, 1048576, 1048577, 10485760, 10485761,
                            2147483647LL, 2147483648LL, 5000000000LL};
    for (int k = 0; k < 3; ++k) {
        const auto conditions = presenter.ClassConditions(k);
        for (const qint64 size : sizes) {
            // Conditions are joined by and, starting from true. Size 1024 meets <= 1024 of class 0
            // but fails > 1024 of class 1, so it belongs to exactly one bar.
            bool selected = true;
            for (const TDistributionCondition& c : conditions) {
                // The column follows the view type given to FillHistogram, so the search filters
                // by the quantity the bars show.
                EXPECT_EQ(c.Column, vt_Size);
                if (c.Operator == soHigher)
                    selected = selected && size > c.Value;
                else if (c.Operator == soLowerEqual)
                    selected = selected && size <= c.Value;
                else
                    ADD_FAILURE() << "operator " << int(c.Operator);
            }
            // ClassOf is the reference: a size must be selected for class k exactly when the
            // distribution itself puts it there. Both directions count, so files missed and files
            // too many fail alike.
            EXPECT_EQ(selected, classes->ClassOf(double(size)) == k) << "class " << k << " size " << size;
        }
    }
    // Three classes have the indices 0 to 2. An index on either side gives an empty list and no
    // access outside the classes.
    EXPECT_TRUE(presenter.ClassConditions(3).isEmpty());
    EXPECT_TRUE(presenter.ClassConditions(-1).isEmpty());
}

TEST_F(DistributionChartPresenterTest, ActionsFollowTheHitAndDoubleClickSearchesTheBar)
{
    THRMDistributionChartPresenter presenter(&chart, dvtSizeOfFiles, nullptr);
    presenter.FillHistogram("t", *distribution, 4, 1000, vt_Size);
    QVector<TDistributionCondition> searched;
    int searches = 0;
    bool listed = false;
    // Records the last search and counts all of them, so each step below can tell a new search
    // from an old result.
    presenter.SetSearchEvent([&](IHierarchicalElement*, const QVector<TDistributionCondition>& c, bool all) {
        searched = c;
        listed = all;
        ++searches;
    });
    QMenu menu;
    // Both actions belong to the menu and are deleted with it. The presenter reaches them through
    // the chart's popup menu, which is why they are added before the menu is set.
    auto* show = new TChartShowFilesOfFileAgeAction(&menu);
    auto* limit = new TChartLimitDistributionAction(&menu);
    menu.addAction(show);
    menu.addAction(limit);
    chart.SetPopupMenu(&menu);

    // ValueHit is not set, so this stands for a right click beside the bars.
    IKovMouseEvent background;
    background.Button = TChartMouseButton::Right;
    chart.Events->Click(background);
    // Closes the popup that a right click may have opened, before the actions are checked.
    menu.hide();
    EXPECT_FALSE(show->isEnabled());
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_FALSE(presenter.WasDataPointClicked());

    // Copies the right click and adds the hit on the middle bar.
    IKovMouseEvent bar = background;
    bar.ValueHit = true;
    bar.Index = 1;
    chart.Events->Click(bar);
    menu.hide();
    EXPECT_TRUE(show->isEnabled());
    EXPECT_TRUE(limit->isEnabled());
    EXPECT_EQ(presenter.LastClickedIndex(), 1);

    // Triggering carries no position of its own; the search uses the bar remembered from the last
    // click, index 1.
    show->trigger();
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(listed);
    // Only "Show Files" asks the window to list the limited tree's files.
    EXPECT_TRUE(TGlobalOptionsHM::Instance()->fShowAllFilesOfDistribution);
    EXPECT_EQ(searched, presenter.ClassConditions(1));
    // Searches the same bar, but passes false for the listing and clears the option that Show
    // Files had set.
    limit->trigger();
    EXPECT_EQ(searches, 2);
    EXPECT_FALSE(listed);
    EXPECT_FALSE(TGlobalOptionsHM::Instance()->fShowAllFilesOfDistribution);

    // Goes to another bar than the right click before, so a search with the old index 1 would be
    // noticed below.
    IKovMouseEvent doubleClick;
    doubleClick.Button = TChartMouseButton::Left;
    doubleClick.DoubleClick = true;
    doubleClick.ValueHit = true;
    doubleClick.Index = 0;
    chart.Events->Click(doubleClick);
    EXPECT_EQ(searches, 3);
    EXPECT_EQ(searched, presenter.ClassConditions(0));
    // A double click does what the menu's default item does: it lists, in
    // a window of its own.
    EXPECT_TRUE(listed);
    // This is the difference from Show Files: the search is asked to list, yet the global option
    // stays off.
    EXPECT_FALSE(TGlobalOptionsHM::Instance()->fShowAllFilesOfDistribution);
}

TEST_F(DistributionChartPresenterTest, CsvKeepsEveryClassOneRowAndTextKeepsTabs)
{
    THRMDistributionChartPresenter presenter(&chart, dvtSizeOfFiles, nullptr);
    // A title holding the separator and a quote, labels holding line breaks.
    presenter.FillHistogram("C:, \"odd\" folder", *distribution, 4, 1000, vt_Size);
    const QString dir = TestEnv::makeTempDir("distcsv");
    // With a comma as separator, the comma in the title forces quoting; unquoted, the title would
    // split into two fields.
    TGlobalOptionsHM::Instance()->fMedia->Settings(cmCSV).fListSeparator = lsComma;
    const QString csv = dir + "/dist.csv";
    // No file type is passed, so the .csv ending selects the format, as .txt does below.
    ASSERT_TRUE(presenter.Export(TExportOptions::Create(csv)));
    // Reading through a real CSV parser tests the quoting as other programs see it: the line break
    // within a label has to stay inside its field and not start a new row.
    const QString rows = CsvRowsAsJson(csv);
    EXPECT_EQ(rows, "[[\"C:, \\\"odd\\\" folder\"], [\"<= 1KB\", \"600 Bytes\\n60 %\"], "
                    "[\"1KB - 1MB\", \"400 Bytes\\n40 %\"], [\"> 1MB\", \"0 Bytes\\n0 %\"]]");

    const QString text = dir + "/dist.txt";
    ASSERT_TRUE(presenter.Export(TExportOptions::Create(text)));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Plain text is not quoted. Each field of a class row is followed by a tab, the last one too,
    // and rows end in CR LF, while the break inside a label remains a single LF. The file is
    // opened without text mode, so these bytes are compared as written.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "C:, \"odd\" folder\r\n<= 1KB\t600 Bytes\n60 %\t\r\n1KB - 1MB\t400 Bytes\n40 %\t\r\n"
              "> 1MB\t0 Bytes\n0 %\t\r\n");
    QDir(dir).removeRecursively();
}

// The save dialog stores "append?" in the chosen type's medium; the export
// reads that same medium.
TEST_F(DistributionChartPresenterTest, AppendFollowsTheChosenTypesMedium)
{
    THRMDistributionChartPresenter presenter(&chart, dvtSizeOfFiles, nullptr);
    presenter.FillHistogram("t", *distribution, 4, 1000, vt_Size);
    const QString dir = TestEnv::makeTempDir("distappend");
    const QString csv = dir + "/dist.csv";
    auto& media = *TGlobalOptionsHM::Instance()->fMedia;
    // The two mediums are set to opposite values. If the CSV export read the text medium's flag,
    // the second export would append to the first.
    media.Settings(cmText).fAppendtoExistingFiles = true;
    media.Settings(cmCSV).fAppendtoExistingFiles = false;
    ASSERT_TRUE(presenter.Export(TExportOptions::Create(csv)));
    ASSERT_TRUE(presenter.Export(TExportOptions::Create(csv)));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two exports have run by now, but with appending off the second replaced the first, so this
    // is the content of a single one.
    const QByteArray once = file.readAll();
    file.close();
    media.Settings(cmCSV).fAppendtoExistingFiles = true;
    ASSERT_TRUE(presenter.Export(TExportOptions::Create(csv)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Appending adds a complete second export, title included, behind the untouched first one.
    EXPECT_EQ(file.readAll(), once + once);
    QDir(dir).removeRecursively();
}

// An image that cannot be written fails, though a file of its name is there.
TEST_F(DistributionChartPresenterTest, AnImageThatCannotBeWrittenFailsWhereItsNameIsTaken)
{
    // Uses the real bar chart, as an image has to be drawn and written.
    TKovBarChart bar;
    THRMDistributionChartPresenter presenter(&bar, dvtSizeOfFiles, nullptr);
    presenter.FillHistogram("t", *distribution, 4, 1000, vt_Size);
    const QString dir = TestEnv::makeTempDir("distimage");
    const QString taken = dir + "/taken.png";
    // Creates a folder under the image's name. The name then exists, but cannot be opened for
    // writing as a file, so a check for existence after the export would wrongly report success.
    ASSERT_TRUE(QDir().mkpath(taken));
    TScriptedDialogs dialogs;
    EXPECT_FALSE(presenter.Export(TExportOptions::Create(taken, TFileFilter::ffUndefined, 100, 100)));
    // The user must be told which path failed, so the dialog has to contain all of it.
    EXPECT_TRUE(dialogs.Presenter->Texts.join('\n').contains(taken)) << dialogs.Presenter->Texts.join('\n').toStdString();
    QDir(dir).removeRecursively();
}

TEST_F(DistributionChartPresenterTest, UserZoomIsPutBackIntoTheBounds)
{
    THRMDistributionChartPresenter presenter(&chart, dvtAgeOfFiles, nullptr);
    // Brings the bounds 2 and 1000 into effect before the zoom is changed.
    presenter.ApplyUserSettings();
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoomMin(), 2);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoomMax(), 1000);
    // Above the upper bound: 5000 becomes 1000, both in the chart and in the stored option, so the
    // next start does not bring the bad value back.
    chart.Zoom = 5000;
    chart.Events->PropertyChanged();
    EXPECT_EQ(chart.Zoom, 1000);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoom(), 1000);
    // Below the lower bound: 1 becomes 2, again in both places.
    chart.Zoom = 1;
    chart.Events->PropertyChanged();
    EXPECT_EQ(chart.Zoom, 2);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoom(), 2);
}

} // namespace

namespace {

// The distribution drawn by the real bar chart: one coloured bar per class,
// in class order, labelled by the class, over the title the presenter gives.
class DistributionOnTheBarChart : public DistributionChartPresenterTest {
protected:
    // Reaches the Qt chart behind the control. The cast is not checked at run time, so it holds
    // only for charts whose hosted control is a TKovChartView.
    static QChart* QtChart(TKovBaseChart& pChart)
    {
        return static_cast<TKovChartView*>(pChart.HostedControl())->chart();
    }
};

TEST_F(DistributionOnTheBarChart, BarsFollowTheClasses)
{
    TKovBarChart bar;
    THRMDistributionChartPresenter presenter(&bar, dvtSizeOfFiles, nullptr);
    presenter.FillHistogram("/data\nSize of Files: \"Size\"", *distribution, 4, 1000, vt_Size);
    QChart* c = QtChart(bar);
    // The control draws its texts as rich text: escaped, lines broken by <br>.
    EXPECT_EQ(c->title(), "/data<br>Size of Files: &quot;Size&quot;");
    ASSERT_EQ(c->series().size(), 1);
    // Gives null for a series of another kind, which the next check turns into a failure before it
    // is used.
    auto* bars = qobject_cast<QAbstractBarSeries*>(c->series().first());
    ASSERT_TRUE(bars);
    // Each class is a bar set of its own, not one value within a shared set; that is how each can
    // have its own label and brush.
    ASSERT_EQ(bars->count(), 3);
    const QStringList classes = {"<= 1KB", "1KB - 1MB", "> 1MB"};
    const QList<double> values = {600, 400, 0};
    QSet<QRgb> colours;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QBarSet* set = bars->barSets()[i];
        // Class labels contain < and >, so the first one arrives as &lt;= 1KB.
        EXPECT_EQ(set->label(), classes[i].toHtmlEscaped());
        // The sum gives the value of the class without depending on where in the set it is stored.
        EXPECT_DOUBLE_EQ(set->sum(), values[i]);
        // Gradient bars: the class's colour is the gradient's last stop.
        ASSERT_TRUE(set->brush().gradient());
        colours.insert(set->brush().gradient()->stops().last().second.rgba());
    }
    EXPECT_EQ(colours.size(), 3); // every class its own colour
}

} // namespace

// Borders of 64 KB, 1 MB and 100 MB, wider than those of the other tests.
static std::shared_ptr<TSizeDistribution> ThreeSizeClassesForShot()
{
    auto classes = std::make_shared<TSizeDistribution>(false, nullptr);
    for (const qint64 border : {65536LL, 1048576LL, 104857600LL})
        classes->Add(border);
    return classes;
}

// Under Xvfb: what a person sees of the size distribution.
TEST(ChartScreenshots, SizeDistribution)
{
    const TChartAssemblyInstalled charts;
    TProgramOptionsGuard options;
    QLocale::setDefault(QLocale::c());
    TGlobalOptionsHM::Instance()->SetSizeUnit(suByte);
    TFileAgeDistribution distribution(ThreeSizeClassesForShot());
    // Only files and sizes are filled in, since the picture shows the size view and needs no
    // allocated bytes.
    distribution.GetFileAge(0).Files = 40;
    distribution.GetFileAge(0).Size = 20000;
    distribution.GetFileAge(1).Files = 12;
    distribution.GetFileAge(1).Size = 900000;
    distribution.GetFileAge(2).Files = 3;
    distribution.GetFileAge(2).Size = 31000000;
    TKovBarChart bar;
    THRMDistributionChartPresenter presenter(&bar, dvtSizeOfFiles, nullptr);
    // The totals match the classes: 40 + 12 + 3 files are 55, and 20000 + 900000 + 31000000 bytes
    // are 31920000. The last class holds about 97 % of that, so its bar towers over the others.
    presenter.FillHistogram("/data\nSize of Files: \"Size\"", distribution, 55, 31920000, vt_Size);
    bar.resize(640, 440);
    bar.show();
    // The picture is taken from a window that is really on screen; if it does not appear in time,
    // the test ends here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Keeps the event loop running a little longer, so pending layout and paint events are handled
    // before the shot.
    QTest::qWait(100);
    WidgetTest::SaveShot(&bar, "distribution_size");
}
