// Every chart kind over a scanned folder, as the presenters fill the real
// chart controls: read back through the chart interface and the Qt series
// they draw (values, labels with their keywords replaced, legends, colours,
// order, titles), the zoom kept in the presenter's bounds and, past 1000
// values, the error caption instead of a chart.
#include "GatewayFixture.h"

#include "DotNetObjectFactory.h"
#include "ChartColorConversion.h"
#include "CustomRootData.h"
#include "DistributionChartPresenter.h"
#include "ExpandFolderWorkItem.h"
#include "FolderChartPresenters.h"
#include "FolderDataHM.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "MemoryNodeTree.h"
#include "ProgramOptionsGuard.h"
#include "RootList.h"
#include "SizeArrayChartPresenters.h"
#include "StatisticsCollections.h"
#include "StatisticsRow.h"
#include "WidgetTestUtils.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QDateTime>
#include <QHorizontalStackedBarSeries>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <functional>

namespace {

// The host of a program that reads the grouped totals of a folder from the
// scan's file rows, as the charts of extensions and owners ask for them.
class TStatisticsHost : public TShownRootHost {
public:
    TStatisticsHost() { ShownTree = &Tree; }
    TNodeTotals QueryExtensionTotals(const TBaseDataHM* pNode) override
    {
        TFileTypDataCollectionHM rows(Database->GetDBConnection(), pNode, 0, nullptr);
        return Totals(rows);
    }
    TNodeTotals QueryOwnerTotals(const TBaseDataHM* pNode) override
    {
        TUserDataCollectionHM rows(Database->GetDBConnection(), pNode, 0, nullptr);
        return Totals(rows);
    }
    TMemoryNodeTree Tree;
    TGUIDataBase* Database = nullptr;

private:
    static TNodeTotals Totals(TSpecifiedDataCollectionHM& pRows)
    {
        TNodeTotals totals;
        while (auto row = pRows.GetNextData())
            totals.append({row->Key(), TBasicSizeData(row->SizeRecord())});
        return totals;
    }
};

// What a chart shows, read from the Qt series it draws.
struct TShown {
    QString Title;
    QStringList Legends; // per value (bar sets' labels, pie legend markers)
    QStringList Labels;  // per value: slice labels, or the texts at the bars
    QList<double> Values;
    QList<QRgb> Colours;
    QStringList Categories;
};

QString Plain(const QString& pRichText)
{
    QString text = QTextDocumentFragment::fromHtml(pRichText).toPlainText();
    text.remove(QChar(0x200B));
    return text.replace(QChar::LineSeparator, '\n');
}

TShown ReadBack(TKovBaseChart& pChart)
{
    auto* view = static_cast<TKovChartView*>(pChart.HostedControl());
    QChart* c = view->chart();
    TShown shown;
    shown.Title = Plain(c->title());
    if (c->series().isEmpty())
        return shown;
    if (auto* pie = qobject_cast<QPieSeries*>(c->series().first())) {
        const auto markers = c->legend()->markers(pie);
        for (int i = 0; i < pie->count(); ++i) {
            QPieSlice* slice = pie->slices()[i];
            shown.Labels << Plain(slice->label());
            shown.Values << slice->value();
            shown.Colours << slice->color().rgba();
            shown.Legends << (i < markers.size() ? Plain(markers[i]->label()) : QString());
        }
    } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(c->series().first())) {
        for (QBarSet* set : bars->barSets()) {
            shown.Legends << Plain(set->label());
            shown.Values << set->sum();
            const QBrush brush = set->brush();
            shown.Colours << (brush.gradient() ? brush.gradient()->stops().last().second.rgba() : set->color().rgba());
        }
        shown.Labels = view->PointLabels();
        for (QAbstractAxis* axis : c->axes())
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                for (const QString& category : categories->categories())
                    shown.Categories << Plain(category).replace('\n', ' '); // lines as they fit the column
    }
    return shown;
}

QRgb Argb(quint32 pBgr) { return QRgb(BgrToArgb(pBgr)); }

} // namespace

class ChartKindsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // As the window does when it builds its chart pages.
        TDotNetObjectFactory::RegisterChartAssembly();
        if (IsSkipped())
            return;
        host.Database = db.get();
        SetTreeNodeHost(&host);
        auto* o = options.Get();
        o->SetSizeUnit(suByte);
        o->SetViewType(vt_Size);
        o->fChartOtherSliceValue = 2;
        o->fChartShowLegend = true;
        o->fChartShowLabels = true;
        o->fChartColors = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
        o->fChartFreeSpaceColor = 0xC0C0C0;
        o->fChartOtherSliceColor = 0x808080;
        o->fUniChartColor = 0x804000;
        // 1,000,000 bytes: music 90 %, docs 9 %, the top's own file 0.9 %,
        // tiny 0.1 %; music is old, docs recent.
        folder = TestEnv::makeTempDir("chartkinds");
        WriteFile(folder + "/music/a.mp3", 600000);
        WriteFile(folder + "/music/b.mp3", 300000);
        WriteFile(folder + "/docs/c.txt", 50000);
        WriteFile(folder + "/docs/d.pdf", 40000);
        WriteFile(folder + "/tiny/e.txt", 1000);
        WriteFile(folder + "/top.bin", 9000);
        const QDateTime now = QDateTime::currentDateTime();
        SetModified(folder + "/music/a.mp3", now.addDays(-400));
        SetModified(folder + "/music/b.mp3", now.addDays(-400));
        SetModified(folder + "/docs/c.txt", now.addDays(-3));
        SetModified(folder + "/docs/d.pdf", now.addDays(-3));
        ScanWithBench(folder, cs);
        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
        TExpandFolderWorkItem(top, db.get()).DoWork();
        ASSERT_EQ(top->LoadedChildren().size(), 4u);
    }
    void TearDown() override
    {
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        TGatewayFixture::TearDown();
    }
    static void SetModified(const QString& pPath, const QDateTime& pTime)
    {
        QFile file(pPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(pTime, QFileDevice::FileModificationTime));
    }
    TBaseDataHM* Child(const QString& pName) const
    {
        for (const auto& child : top->LoadedChildren())
            if (child->DisplayName() == pName || (pName.isEmpty() && !child->IsFolder()))
                return child.get();
        ADD_FAILURE() << "no child " << pName.toStdString();
        return nullptr;
    }
    // Turns the wheel far up over the chart, then far down: the zoom the
    // presenter leaves at each end.
    static std::pair<int, int> WheelZoomBounds(TKovBaseChart& pChart)
    {
        auto* view = static_cast<TKovChartView*>(pChart.HostedControl());
        std::pair<int, int> bounds;
        for (int direction : {1, -1}) {
            for (int i = 0; i < 120; ++i) {
                const QPointF at(100, 100);
                QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view->viewport(), &wheel);
            }
            (direction > 0 ? bounds.second : bounds.first) = pChart.GetZoom();
        }
        return bounds;
    }

    TProgramOptionsGuard options;
    TStatisticsHost host;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
};

TEST_P(ChartKindsTest, EachKindShowsTheScannedFolder)
{
    const QString path = QDir(folder).absolutePath();
    const QString files = Child("")->DisplayName();
    const QRgb others = Argb(0x808080);
    TExtensionSizeArray* extensions = top->GetExtensionSizeArray();
    TUserSizeArray* users = top->GetUserSizeArray();
    ASSERT_EQ(extensions->Keys().size(), 4) << extensions->Keys().join(",").toStdString();
    const QString owner = users->Keys().value(0);
    ASSERT_EQ(users->Keys().size(), 1);
    auto extCaption = [&](const char* pKey) { return extensions->GetChartCaption(pKey); };
    // A child's slice takes the options' colour of its place among the children.
    auto colour = [&](const QString& pName) {
        const auto& children = top->LoadedChildren();
        for (size_t n = 0; n < children.size(); ++n)
            if (children[n].get() == Child(pName))
                return Argb(options.Get()->fChartColors[int(n) % options.Get()->fChartColors.size()]);
        return QRgb(0);
    };
    // No colour kept for a key: the chart's own by the value's place.
    const QList<QRgb> palette = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47,
                                 0xFF264478, 0xFF9E480E, 0xFF636363, 0xFF997300, 0xFF255E91};
    // The classes as the options define them; the fixture's files fall
    // into three of each.
    const QStringList ages = {"1 Day", "1 Day - 1 Week", "1 Week - 1 Month", "1 Month - 6 Months",
                              "6 Months - 1 Year", "1 Year - 2 Years", "> 2 Years"};
    const QStringList sizes = {"<= 512 Bytes", "512 Bytes - 1KB", "1KB - 2KB", "2KB - 4KB", "4KB - 8KB", "8KB - 16KB",
                               "16KB - 32KB", "32KB - 1MB", "1MB - 2MB", "2MB - 10MB", "> 10MB"};
    auto classLabels = [](const QList<double>& pBytes) {
        QStringList labels;
        for (const double bytes : pBytes)
            labels << QLocale(QLocale::English).toString(qint64(bytes)) + " Bytes\n" +
                          QString::number(bytes / 10000, 'f', 0) + " %";
        return labels;
    };
    const QList<double> ageBytes = {10000, 90000, 0, 0, 0, 900000, 0};
    const QList<double> sizeBytes = {0, 1000, 0, 0, 0, 9000, 0, 990000, 0, 0, 0};

    struct TKind {
        const char* Name;
        std::function<TKovBaseChart*()> MakeChart;
        std::function<TKovChartBasePresenter*(IKovChartControl*)> MakePresenter;
        std::function<void()> Prepare;
        TShown Expected;
        std::pair<int, int> Zoom;
    };
    auto pie = [] { return new TKovPieChart; };
    auto bar = [] { return new TKovBarChart; };
    auto age = [&](IKovChartControl* c) {
        return new THRMDistributionChartPresenter(c, dvtAgeOfFiles, [&](IHierarchicalElement*) {
            db->FillDistribution(top, true, 0);
        });
    };
    auto size = [&](IKovChartControl* c) {
        return new THRMDistributionChartPresenter(c, dvtSizeOfFiles, [&](IHierarchicalElement*) {
            db->FillDistribution(top, false, 0);
        });
    };
    const QString sizeTitle = path + "\n(Size)";
    const QList<TKind> kinds = {
        {"folder pie",
         pie,
         [](IKovChartControl* c) { return new THRMFolderPieChartPresenter(c); },
         nullptr,
         {sizeTitle,
          {"music", "docs", "Others"},
          {"900,000 Bytes\n90.0%", "90,000 Bytes\n9.0%", "10,000 Bytes\n1.0%"},
          {900000, 90000, 10000},
          {colour("music"), colour("docs"), others},
          {}},
         {35, 200}},
        // The volume's free space beside every child (nothing merged here).
        {"folder pie of a drive",
         pie,
         [](IKovChartControl* c) { return new THRMFolderPieChartPresenter(c); },
         [&] {
             root->SetStateBits(root->StateBits().Include(rsIsDrive));
             options.Get()->fChartOtherSliceValue = 0;
         },
         {},
         {35, 200}},
        {"folder bar",
         bar,
         [](IKovChartControl* c) { return new THRMFolderBarChartPresenter(c); },
         nullptr,
         {sizeTitle,
          {"music", "docs", files, "tiny"},
          // The share is of the percent reference the options give, as in
          // the tree's percent column: the size, the view type last chosen.
          {"music\n900,000 Bytes (90.0 %)", "docs\n90,000 Bytes (9.0 %)", files + "\n9,000 Bytes (0.9 %)",
           "tiny\n1,000 Bytes (0.1 %)"},
          {900000, 90000, 9000, 1000},
          {colour("music"), colour("docs"), colour(""), colour("tiny")},
          {"music", "docs", files, "tiny"}},
         {2, 500}},
        {"folder bar compared",
         bar,
         [](IKovChartControl* c) { return new THRMFolderBarChartPresenter(c); },
         [&] {
             root->SetStateBits(root->StateBits().Include(rsCompared));
             Child("music")->GetSizeChange()->SetValues(300000, 1);
             Child("docs")->GetSizeChange()->SetValues(-10000, -1);
             Child("tiny")->GetSizeChange()->SetValues(0, 0);
             Child("")->GetSizeChange()->SetValues(9000, 1);
         },
         {sizeTitle,
          {"", "", "", ""},
          {"music\n300,000 Bytes\n50 %", files + "\n9,000 Bytes\n0 %", "tiny\n0 Bytes\n0 %",
           "docs\n-10,000 Bytes\n-10 %"},
          {300000, 9000, 0, -10000},
          {colour("music"), colour(""), colour("tiny"), colour("docs")},
          {"", "", "", ""}},
         {2, 500}},
        {"extensions pie",
         pie,
         [](IKovChartControl* c) { return new THRMSizeArrayPieChartPresenter(c, dvtExtensionsPieChart); },
         nullptr,
         {sizeTitle + "\nExtensions",
          {extCaption(".mp3"), extCaption(".txt"), extCaption(".pdf"), "Others"},
          {"90.0%", "5.1%", "4.0%", "0.9%"},
          {900000, 51000, 40000, 9000},
          {palette[0], palette[1], palette[2], others},
          {}},
         {35, 200}},
        {"users pie",
         pie,
         [](IKovChartControl* c) { return new THRMSizeArrayPieChartPresenter(c, dvtUsersPieChart); },
         nullptr,
         {sizeTitle + "\nUsers",
          {users->GetChartCaption(owner)},
          {"100.0%"},
          {1000000},
          {palette[0]},
          {}},
         {35, 200}},
        {"extensions stacked bar",
         bar,
         [](IKovChartControl* c) { return new THRMSizeArrayStackedBarChartPresenter(c, dvtExtensionsBarChart); },
         nullptr,
         // In the array's own order, without a title of its own.
         {"",
          {extCaption(".mp3"), extCaption(".pdf"), extCaption(".txt"), "Others"},
          {extCaption(".mp3"), extCaption(".pdf"), extCaption(".txt"), "Others"},
          {900000, 40000, 51000, 9000},
          palette.mid(0, 4),
          {""}},
         {35, 200}},
        {"users stacked bar",
         bar,
         [](IKovChartControl* c) { return new THRMSizeArrayStackedBarChartPresenter(c, dvtUsersBarChart); },
         nullptr,
         {"",
          {users->GetChartCaption(owner)},
          {users->GetChartCaption(owner)},
          {1000000},
          {palette[0]},
          {""}},
         {35, 200}},
        {"age of files",
         bar,
         age,
         nullptr,
         {path + "\nAge of Files: \"Last Modified\"", ages, classLabels(ageBytes), ageBytes, palette.mid(0, 7), ages},
         {2, 1000}},
        {"size of files",
         bar,
         size,
         nullptr,
         {path + "\nSize of Files: \"Size\"", sizes, classLabels(sizeBytes), sizeBytes, palette, sizes},
         {2, 1000}},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        root->SetStateBits(root->StateBits().Exclude(rsIsDrive).Exclude(rsCompared));
        options.Get()->fChartOtherSliceValue = 2;
        options.Get()->SetChartZoom(100); // the zoom the last kind's wheel left is shared
        if (kind.Prepare)
            kind.Prepare();
        std::unique_ptr<TKovBaseChart> chart(kind.MakeChart());
        std::unique_ptr<TKovChartBasePresenter> presenter(kind.MakePresenter(chart.get()));
        presenter->ApplyUserSettings();
        presenter->UpdateChart(top);
        chart->resize(640, 440);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        const TShown shown = ReadBack(*chart);
        TShown expected = kind.Expected;
        if (QByteArray(kind.Name) == "folder pie of a drive") {
            const qint64 free = root->GetFreeSpaceBytes();
            ASSERT_GT(free, 1000000);
            const QLocale english(QLocale::English);
            auto label = [&](qint64 pBytes) {
                return english.toString(pBytes) + " Bytes\n" + QString::number(pBytes * 100.0 / (free + 1000000), 'f', 1) + '%';
            };
            expected = {sizeTitle,
                        {"Free Space", "music", "docs", files, "tiny"},
                        {label(free), label(900000), label(90000), label(9000), label(1000)},
                        {double(free), 900000, 90000, 9000, 1000},
                        {Argb(0xC0C0C0), colour("music"), colour("docs"), colour(""), colour("tiny")},
                        {}};
        }
        if (!expected.Values.isEmpty()) {
            EXPECT_EQ(shown.Title, expected.Title);
            EXPECT_EQ(shown.Legends, expected.Legends);
            EXPECT_EQ(shown.Labels, expected.Labels);
            EXPECT_EQ(shown.Values, expected.Values);
            EXPECT_EQ(shown.Colours, expected.Colours);
            EXPECT_EQ(shown.Categories, expected.Categories);
        }
        // Under Xvfb: what a person sees of each kind.
        if (GetParam() == FIREBIRD)
            WidgetTest::SaveShot(chart.get(), "chart_kind_" + QString(kind.Name).replace(' ', '_'));
        EXPECT_EQ(WheelZoomBounds(*chart), kind.Zoom);
    }
}

// In the files view a bar's share is of the folder's files, as the tree
// gives it, not of its bytes.
TEST_P(ChartKindsTest, TheFolderBarsShareTheFilesInTheFilesView)
{
    options.Get()->SetViewType(vt_Files);
    TKovBarChart chart;
    THRMFolderBarChartPresenter presenter(&chart);
    presenter.ApplyUserSettings();
    presenter.UpdateChart(top);
    chart.resize(640, 440);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Six files: two in music, one in tiny (by bytes 90 % and 0.1 %).
    const QStringList labels = ReadBack(chart).Labels;
    EXPECT_TRUE(labels.contains("music\n2 Files (33.3 %)")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("tiny\n1 Files (16.7 %)")) << labels.join('|').toStdString();
}

// Palette colours equal or close to the Others or Free Space colour are
// moved off them; the others stay. Bars take the same colours as slices.
TEST_P(ChartKindsTest, NoFolderLooksLikeTheOthersOrFreeSpaceSegment)
{
    const QRgb others = Argb(0x808080), free = Argb(0xC0C0C0), kept = Argb(0xFF0000);
    options.Get()->fChartColors = {0x808080, 0xBFBFBF, 0xFF0000, 0x838383};
    options.Get()->fChartOtherSliceValue = 0;
    for (const bool barChart : {false, true}) {
        SCOPED_TRACE(barChart ? "bar" : "pie");
        std::unique_ptr<TKovBaseChart> chart(barChart ? static_cast<TKovBaseChart*>(new TKovBarChart)
                                                      : new TKovPieChart);
        std::unique_ptr<TKovChartBasePresenter> presenter;
        if (barChart)
            presenter = std::make_unique<THRMFolderBarChartPresenter>(chart.get());
        else
            presenter = std::make_unique<THRMFolderPieChartPresenter>(chart.get());
        presenter->ApplyUserSettings();
        presenter->UpdateChart(top);
        chart->resize(640, 440);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        const TShown shown = ReadBack(*chart);
        ASSERT_EQ(shown.Colours.size(), 4);
        EXPECT_EQ(QSet<QRgb>(shown.Colours.begin(), shown.Colours.end()).size(), 4);
        EXPECT_FALSE(shown.Colours.contains(others));
        EXPECT_FALSE(shown.Colours.contains(free));
        EXPECT_TRUE(shown.Colours.contains(kept));
    }
}

// More extensions than a pie can show: the error caption and text, naming
// the folder, and no slices.
TEST_P(ChartKindsTest, PastAThousandValuesThePieShowsTheErrorCaption)
{
    // A database of its own: two roots scanned by the benchmark program share
    // their tables.
    const QString many = TestEnv::makeTempDir("chartkinds-many");
    for (int i = 0; i < 1001; ++i)
        WriteFile(many + "/f" + QString::number(i) + ".x" + QString::number(i), 10);
    QString why;
    const QString connection = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("chartkinds-manydb"), &why);
    ASSERT_FALSE(connection.isEmpty()) << why.toStdString();
    ScanWithBench(many, connection);
    TGUIDataBase manyDb(connection);
    host.Database = &manyDb;
    TRootList manyRoots(manyDb.GetDBConnection(), nullptr, &manyDb);
    ASSERT_EQ(manyRoots.Count(), 1);
    TCustomRootData* manyRoot = manyRoots[0];
    manyRoot->ShowRootFolder(manyDb.QueryRootFolderByRoot(manyRoot, false, true), true);
    {
        TKovPieChart chart;
        THRMSizeArrayPieChartPresenter presenter(&chart, dvtExtensionsPieChart);
        presenter.ApplyUserSettings();
        presenter.UpdateChart(manyRoot->GetRootFolder());
        presenter.ApplyUserSettings();
        EXPECT_EQ(chart.GetValueCount(), 1001);
        auto* view = static_cast<TKovChartView*>(chart.HostedControl());
        EXPECT_TRUE(view->ShowsMaxValuesError());
        EXPECT_TRUE(view->chart()->series().isEmpty());
        const QString title = Plain(view->chart()->title());
        EXPECT_TRUE(title.startsWith("Pie chart can not be drawn\n")) << title.toStdString();
        EXPECT_TRUE(title.contains("\"" + manyRoot->GetRootFolder()->GetFullPath() + "\""));
        EXPECT_TRUE(title.contains("more than 1000 values"));
    }
    ShownRoots().Clear();
    host.Database = db.get();
    QDir(many).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartKindsTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
