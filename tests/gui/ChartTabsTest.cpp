// The chart pages of the main window over a scanned folder, on each engine:
// selecting a folder draws every chart kind on its page, another selection or
// page draws again, the distribution's class actions follow the point
// clicked and a double-clicked bar lists exactly the files it counts, the
// chart takes the wheel and typed keys go on to the window, and every chart
// is registered for the image export; pictures of each page under Xvfb.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"

#include "ChartActions.h"
#include "ChartTabs.h"
#include "CustomRootData.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DistributionFilesWindow.h"
#include "FileAge.h"
#include "FolderDataHM.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "MainForm.h"
#include "WidgetTestUtils.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QDateTime>
#include <QImageReader>
#include <QLegendMarker>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

void Idle(int pMilliseconds = 200)
{
    WaitFor([] { return false; }, pMilliseconds);
}

QChart* ChartOf(TKovBaseChart* pChart)
{
    return static_cast<TKovChartView*>(pChart->HostedControl())->chart();
}

TKovChartView* ViewOf(TKovBaseChart* pChart)
{
    return static_cast<TKovChartView*>(pChart->HostedControl());
}

// The texts of the slices or bars a chart draws and of its legend.
QStringList DrawnTexts(TKovBaseChart* pChart)
{
    QStringList texts;
    for (QLegendMarker* marker : ChartOf(pChart)->legend()->markers())
        texts << marker->label();
    for (QAbstractSeries* series : ChartOf(pChart)->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(series))
            for (QPieSlice* slice : pie->slices())
                texts << slice->label();
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (QBarSet* set : bars->barSets())
                texts << set->label();
    }
    return texts;
}

bool DrawsAll(TKovBaseChart* pChart, const QStringList& pParts)
{
    const QString all = DrawnTexts(pChart).join(u'|');
    for (const QString& part : pParts)
        if (!all.contains(part))
            return false;
    return true;
}

// One file of the fixture: its path below the root and its size.
struct TChartFixtureFile {
    QString Path;
    qint64 Size;
    int AgeDays;
};

const TChartFixtureFile ChartFixtureFiles[] = {
    {"top.txt", 10, 0},           {"docs/a.txt", 100000, 2},     {"docs/b.txt", 30000, 40},
    {"media/big.bin", 400000, 0}, {"media/mid.bin", 50000, 200}, {"media/sub/x.dat", 60000, 800},
    {"media/sub/y.dat", 12, 3},
};

class ChartTabs : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        fOptions = SetUpMainWindowGlobals();
        presenter = std::make_shared<TScriptedPresenter>();
        TDialog::SetPresenter(presenter);
        services = std::make_shared<TFakeServiceManager>();
        ServiceControlLayer::SetManager(services);
        base = TestEnv::makeTempDir("chart-tabs");
        root = base + "/root";
        for (const TChartFixtureFile& file : ChartFixtureFiles) {
            WriteFile(root + "/" + file.Path, file.Size);
            QFile written(root + "/" + file.Path);
            ASSERT_TRUE(written.open(QIODevice::ReadWrite));
            ASSERT_TRUE(written.setFileTime(QDateTime::currentDateTime().addDays(-file.AgeDays),
                                            QFileDevice::FileModificationTime));
        }
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), base, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        ScanWithBench(root, cs);
        options().WriteConnectionString(cs, true);
    }
    void TearDown() override
    {
        form.reset();
        fOptions.reset();
        ResetMainWindowGlobals();
        QDir(base).removeRecursively();
    }
    TGlobalOptionsHM& options() { return *fOptions; }
    ::TChartTabs& tabs() { return *form->ChartTabs(); }
    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    QModelIndex RootIndex() { return model().index(0, 0); }
    QModelIndex Child(const QModelIndex& pParent, const QString& pName)
    {
        for (int i = 0; i < model().rowCount(pParent); ++i) {
            const QModelIndex index = model().index(i, 0, pParent);
            if (model().DataOf(index)->GetName() == pName)
                return index;
        }
        return QModelIndex();
    }
    // The window on the root, its first level shown, on the given page.
    void Open(int pPage)
    {
        options().fTabIndex = pPage;
        form = std::make_unique<TMainForm>(&options());
        form->ProcessCommandLine({"Harrowmere", root});
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() && model().rowCount(RootIndex()) >= 3; }));
        Idle();
    }
    void Select(const QModelIndex& pIndex)
    {
        ASSERT_TRUE(pIndex.isValid());
        form->DirectoryTree()->setCurrentIndex(pIndex);
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == model().DataOf(pIndex); }));
        Idle(500);
    }
    // The files of the fixture whose sizes lie in the size class.
    QStringList FilesOfSizeClass(int pClass)
    {
        const TSizeDistribution& classes = *options().fSizeDist;
        QStringList paths;
        for (const TChartFixtureFile& file : ChartFixtureFiles) {
            const bool above = pClass == 0 || file.Size > classes.GetItem(pClass - 1);
            const bool within = pClass == classes.GetCount() - 1 || file.Size <= classes.GetItem(pClass);
            if (above && within)
                paths << root + "/" + file.Path;
        }
        paths.sort();
        return paths;
    }
    // The middle of the bar of a class.
    QPoint BarCentre(int pClass)
    {
        TKovChartView* view = ViewOf(tabs().DistributionChart);
        auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
        EXPECT_TRUE(bars);
        if (!bars)
            return {};
        const double value = bars->barSets().at(pClass)->at(pClass);
        const QPointF inChart = view->chart()->mapToPosition(QPointF(pClass, value / 2), bars);
        return view->mapFromScene(view->chart()->mapToScene(inChart));
    }
    // The enabled state of the class actions in the menu a right click opens.
    QList<bool> ClassActionsAfterRightClick(const QPoint& pAt)
    {
        QWidget* viewport = ViewOf(tabs().DistributionChart)->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pAt);
        Idle(100);
        EXPECT_TRUE(tabs().DistributionPopup->isVisible());
        tabs().DistributionPopup->close();
        return {tabs().LimitDistributionAction->isEnabled(), tabs().ShowFilesOfFileAgeAction->isEnabled()};
    }

    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
    std::shared_ptr<TScriptedPresenter> presenter;
    std::shared_ptr<TFakeServiceManager> services;
    QString base, root, cs;
    std::unique_ptr<TMainForm> form;
};

TEST_P(ChartTabs, EachChartKindDrawsTheSelectionOnItsPageAndFollowsIt)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    // Folders pie: a slice per child of the root.
    EXPECT_TRUE(WaitFor(
        [&] {
            return DrawsAll(t.PieChart, {"docs", "media"});
        },
        5000))
        << DrawnTexts(t.PieChart).join('|').toStdString();
    EXPECT_EQ(t.ChartStack->currentWidget(), t.PieChart);

    struct TKind {
        QAction* Action;
        TKovBaseChart* Chart;
        int Page;
        QStringList Parts;
    };
    const TKind kinds[] = {
        {t.ShowBarChartAction, t.BarChart, TMainForm::ChartSheet, {"docs", "media"}},
        {t.ShowExtensionInPieChartAction, t.PieChart, TMainForm::ChartSheet, {"bin", "txt", "dat"}},
        {t.ShowFileAgeDistributionAction, t.DistributionChart, TMainForm::DistributionSheet, {}},
        {t.ShowSizeDistributionAction, t.DistributionChart, TMainForm::DistributionSheet, {}},
        {t.ShowFolderInPieChartAction, t.PieChart, TMainForm::ChartSheet, {"docs", "media"}},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Action->objectName().toStdString());
        if (!kind.Action->isEnabled()) {
            t.ShowPieChartAction->trigger();
            Idle();
        }
        kind.Action->trigger();
        EXPECT_EQ(form->ActivePage(), kind.Page);
        EXPECT_TRUE(WaitFor(
            [&] { return kind.Chart->GetValueCount() > 0 && DrawsAll(kind.Chart, kind.Parts); }, 5000))
            << DrawnTexts(kind.Chart).join('|').toStdString();
        EXPECT_TRUE(kind.Chart->isVisibleTo(form.get()));
    }
    // The distributions count every file of the root.
    t.ShowSizeDistributionAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }, 5000));
    double files = 0;
    options().SetViewType(vt_Files);
    form->RefreshSelectedSheet();
    for (QBarSet* set :
         qobject_cast<QAbstractBarSeries*>(ChartOf(t.DistributionChart)->series().value(0))->barSets())
        files += set->sum();
    EXPECT_EQ(files, double(std::size(ChartFixtureFiles)));
    options().SetViewType(vt_Size);

    // Another folder: the page draws it at once; the pie too when its page
    // is shown again.
    Select(Child(RootIndex(), "media"));
    EXPECT_TRUE(WaitFor([&] { return ChartOf(t.DistributionChart)->title().contains("media"); }, 5000))
        << ChartOf(t.DistributionChart)->title().toStdString();
    form->SetActivePage(TMainForm::ChartSheet);
    EXPECT_TRUE(
        WaitFor([&] { return DrawsAll(t.PieChart, {"sub"}) && !DrawsAll(t.PieChart, {"docs"}); }, 5000))
        << DrawnTexts(t.PieChart).join('|').toStdString();

    // The stacked bar of the Extensions page.
    form->SetActivePage(TMainForm::ExtensionsSheet);
    EXPECT_TRUE(WaitFor(
        [&] {
            return DrawsAll(t.ExtensionsBarChart, {"bin", "dat"});
        },
        5000))
        << DrawnTexts(t.ExtensionsBarChart).join('|').toStdString();
}

TEST_P(ChartTabs, TheHistoryPageDrawsThePeriodOfThePickers)
{
    Open(TMainForm::HistorySheet);
    Select(Child(RootIndex(), "media"));
    ::TChartTabs& t = tabs();
    // One scan: begin and end fall on its day, so the period is empty.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(t.HistoryBeginDateTimePicker->date(), today);
    EXPECT_EQ(t.HistoryEndDateTimePicker->date(), today);
    EXPECT_FALSE(t.UpdateHistoryButton->isEnabled() && t.HistoryChart->GetValueCount() > 0);
    t.HistoryBeginDateTimePicker->setDate(today.addDays(-4));
    t.HistoryEndDateTimePicker->setDate(today.addDays(4));
    EXPECT_TRUE(t.UpdateHistoryAction->isEnabled());
    t.UpdateHistoryAction->trigger();
    EXPECT_FALSE(t.UpdateHistoryAction->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return t.HistoryChart->GetValueCount() > 0; }, 20000));
    EXPECT_TRUE(ChartOf(t.HistoryChart)->title().contains("media"))
        << ChartOf(t.HistoryChart)->title().toStdString();
    // The period stays with the root: the pickers show it again.
    form->SetActivePage(TMainForm::ChartSheet);
    form->SetActivePage(TMainForm::HistorySheet);
    EXPECT_EQ(t.HistoryBeginDateTimePicker->date(), today.addDays(-4));
    EXPECT_EQ(t.HistoryEndDateTimePicker->date(), today.addDays(4));
    if (!WidgetTest::ScreenshotDir().isEmpty()) {
        Idle(1500);
        WidgetTest::SaveScreenShot(form.get(), "charts-history");
    }
}

TEST_P(ChartTabs, DistributionActionsFollowTheClickAndADoubleClickedBarListsExactlyItsFiles)
{
    options().fShowFileAges = false;
    Open(TMainForm::DistributionSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }, 5000));
    Idle(300);
    // The class of the biggest files and one of small files.
    const int classes = options().fSizeDist->GetCount();
    QList<int> filled;
    for (int k = 0; k < classes; ++k)
        if (!FilesOfSizeClass(k).isEmpty())
            filled << k;
    ASSERT_GE(filled.size(), 2);

    EXPECT_EQ(ClassActionsAfterRightClick(QPoint(3, 3)), (QList<bool>{false, false}));
    EXPECT_EQ(ClassActionsAfterRightClick(BarCentre(filled.first())), (QList<bool>{true, true}));
    EXPECT_EQ(ClassActionsAfterRightClick(QPoint(3, 3)), (QList<bool>{false, false}));

    for (const int k : {filled.first(), filled.last()}) {
        SCOPED_TRACE(k);
        QTest::mouseDClick(ViewOf(t.DistributionChart)->viewport(), Qt::LeftButton, Qt::NoModifier,
                           BarCentre(k));
        // The double click ends with its release: the scene lets the bar go.
        QTest::mouseRelease(ViewOf(t.DistributionChart)->viewport(), Qt::LeftButton, Qt::NoModifier,
                            BarCentre(k));
        ASSERT_TRUE(
            WaitFor([&] { return t.DistributionFiles() && t.DistributionFiles()->isVisible(); }, 5000));
        QStringList listed = t.DistributionFiles()->Paths();
        listed.sort();
        EXPECT_EQ(listed, FilesOfSizeClass(k));
    }
    // "Show Files" of the menu lists the class clicked last.
    ClassActionsAfterRightClick(BarCentre(filled.first()));
    t.ShowFilesOfFileAgeAction->trigger();
    QStringList listed = t.DistributionFiles()->Paths();
    listed.sort();
    EXPECT_EQ(listed, FilesOfSizeClass(filled.first()));
}

TEST_P(ChartTabs, TheChartTakesTheWheelAndTypedKeysReachTheWindow)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    t.ShowBarChartAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return t.BarChart->GetValueCount() > 0; }, 5000));
    TKovChartView* view = ViewOf(t.BarChart);
    const int before = t.BarChart->GetZoom();
    const QPointF at(view->viewport()->width() / 2, view->viewport()->height() / 2);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(t.BarChart->GetZoom(), before + TKovChartView::WheelZoomStep);
    EXPECT_EQ(options().ChartZoom(), t.BarChart->GetZoom());
    EXPECT_EQ(form->ActivePage(), TMainForm::ChartSheet);
    // The zoom actions step by 10 up to the chart's bound.
    options().SetChartZoom(options().ChartZoomMax() - 10);
    t.UpdateActions();
    ASSERT_TRUE(t.ZoomInAction->isEnabled());
    t.ZoomInAction->trigger();
    EXPECT_EQ(t.BarChart->GetZoom(), options().ChartZoomMax());
    EXPECT_FALSE(t.ZoomInAction->isEnabled());
    t.ZoomOutAction->trigger();
    EXPECT_EQ(t.BarChart->GetZoom(), options().ChartZoomMax() - 10);

    struct TKeys : QObject {
        QList<int> Keys;
        QObject* Window = nullptr;
        bool eventFilter(QObject* pObject, QEvent* pEvent) override
        {
            if (pObject == Window && pEvent->type() == QEvent::KeyPress)
                Keys << static_cast<QKeyEvent*>(pEvent)->key();
            return false;
        }
    } keys;
    keys.Window = form.get();
    form->installEventFilter(&keys);
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_F5);
    form->removeEventFilter(&keys);
    EXPECT_EQ(keys.Keys, (QList<int>{Qt::Key_A, Qt::Key_F5}));
}

TEST_P(ChartTabs, EveryChartIsRegisteredAndExportsTheSelection)
{
    Open(TMainForm::DetailsSheet);
    Select(Child(RootIndex(), "media"));
    IDiskSpaceManagementController* controller = form->Controller();
    for (const TDiskSpaceManagementViewType type :
         {dvtPieChart, dvtBarChart, dvtExtensionsBarChart, dvtUsersBarChart, dvtAgeOfFiles,
          dvtExtensionsPieChart, dvtUsersPieChart, dvtSizeOfFiles})
        EXPECT_EQ(controller->GetPresenter(type), tabs().Presenter(type)) << int(type);
    // An image of a chart not on screen shows the selected folder.
    const QString file = base + "/bar.png";
    const QStringList written = controller->Export(
        TExportOptions::Create(file, TFileFilter::ffUndefined, 500, 400), {dvtBarChart}, false);
    EXPECT_EQ(written, QStringList{file});
    QImageReader image(file);
    EXPECT_EQ(image.size(), QSize(500, 400));
    // The chart the user sees, as automation saves it: a name with
    // characters no file name takes is made valid.
    form->SetActivePage(TMainForm::DistributionSheet);
    EXPECT_TRUE(tabs().SaveActiveChart(base + "/age|size.png", 300, 200));
    EXPECT_EQ(QImageReader(base + "/age_size.png").size(), QSize(300, 200));
    EXPECT_FALSE(tabs().SaveActiveChart(base + "/missing/chart.png", 300, 200));
    EXPECT_TRUE(ChartOf(tabs().BarChart)->title().contains("media"))
        << ChartOf(tabs().BarChart)->title().toStdString();
    form.reset();
}

TEST_P(ChartTabs, SavingAsTextOntoAFileAsksAndAppendsOrReplaces)
{
    Open(TMainForm::DistributionSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }, 5000));
    const QString file = base + "/distribution.csv";
    const auto saveFile = ::TChartTabs::QuerySaveFile;
    const auto askAppend = ::TChartTabs::AskAppend;
    ::TChartTabs::QuerySaveFile = [&](QWidget*, const QString&, bool pOfferText, bool) {
        EXPECT_TRUE(pOfferText);
        return ::TChartTabs::TSaveChoice{file, TFileFilter::ffCsv, false};
    };
    QList<TKovDialogResult> answers = {drYes, drNo, drCancel};
    int asked = 0;
    ::TChartTabs::AskAppend = [&](const QString&) { return answers.value(asked++, drCancel); };
    const auto content = [&] {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    t.SaveChartOrTextAction->trigger();
    const QByteArray once = content();
    EXPECT_FALSE(once.isEmpty());
    EXPECT_EQ(asked, 0);
    // Yes appends, No replaces, Cancel leaves the file as it is; the CSV
    // medium keeps the answer, which is the one the CSV export reads.
    const QByteArray expected[] = {once + once, once, once};
    for (const QByteArray& after : expected) {
        t.SaveChartOrTextAction->trigger();
        EXPECT_EQ(content(), after) << asked;
    }
    EXPECT_EQ(asked, 3);
    ::TChartTabs::QuerySaveFile = saveFile;
    ::TChartTabs::AskAppend = askAppend;
}

// Under Xvfb: the window as a person sees it on each chart page.
TEST_P(ChartTabs, PicturesOfEachChartPage)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    const QList<QPair<QAction*, QString>> shots = {
        {t.ShowFolderInPieChartAction, "charts-folders-pie"},
        {t.ShowBarChartAction, "charts-folders-bar"},
        {t.ShowExtensionInPieChartAction, "charts-extensions-pie"},
        {t.ShowUserInPieChartAction, "charts-users-pie"},
        {t.ShowFileAgeDistributionAction, "charts-age-of-files"},
        {t.ShowSizeDistributionAction, "charts-size-of-files"},
    };
    for (const auto& [action, name] : shots) {
        if (!action->isEnabled())
            t.ShowPieChartAction->trigger();
        action->trigger();
        Idle(700);
        WidgetTest::SaveScreenShot(form.get(), name);
    }
    form->SetActivePage(TMainForm::ExtensionsSheet);
    Idle(700);
    WidgetTest::SaveScreenShot(form.get(), "charts-extensions-bar");
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartTabs, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace
