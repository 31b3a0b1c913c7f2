// The chart pages of the main window over a scanned folder, on each engine:
// selecting a folder draws every chart kind on its page, another selection or
// page draws again, the distribution's class actions follow the point
// clicked and a double-clicked bar (of sizes and of ages) lists exactly the
// files it counts, a bar's class limits the tree and "Show all Distribution
// intervals" lifts it, the chart takes the wheel and typed keys go on to the
// window, every chart is registered for the image export, the active chart
// goes to the clipboard and to a printer, the pages' tool bars and the
// stacked bars follow their options; pictures of each page under Xvfb.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"
#include "MainWindowTestState.h"

#include "ChartActions.h"
#include "ChartTabs.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DetailsList.h"
#include "DistributionFilesWindow.h"
#include "FileAge.h"
#include "FolderDataHM.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "MainForm.h"
#include "PrinterHelpers.h"
#include "SearchOptions.h"
#include "TreeMapPresenter.h"
#include "TreemapChart.h"
#include "WorkerThreadPool.h"
#include "PrintServerEnvironment.h"
#include "PrivateCupsd.h"
#include "WidgetTestUtils.h"
#include "FileSearchDLG.h"
#include "PatternManager.h"
#include "StartedProgramFixture.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QClipboard>
#include <QDateTime>
#include <QImageReader>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegendMarker>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using WidgetTest::Idle;
using WidgetTest::WaitFor;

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

// One file of the fixture: its path below the root, its size and its age:
// changed and read a minute after midnight that many days before the
// fixture's day.
struct TChartFixtureFile {
    QString Path;
    qint64 Size;
    int AgeDays;
};

// The ages put files on both edges of the age classes (1, 7, 30, 182, 365,
// 730 days and older).
const TChartFixtureFile ChartFixtureFiles[] = {
    {"top.txt", 10, 0},           {"docs/a.txt", 100000, 2},     {"docs/b.txt", 30000, 40},
    {"media/big.bin", 400000, 0}, {"media/mid.bin", 50000, 200}, {"media/sub/x.dat", 60000, 800},
    {"media/sub/y.dat", 12, 3},   {"docs/d1.txt", 20, 1},        {"docs/d7.txt", 20, 7},
    {"docs/d8.txt", 20, 8},       {"docs/d182.txt", 20, 182},    {"docs/d731.txt", 20, 731},
};

QDateTime FixtureFileTime(const QDate& pDay, const TChartFixtureFile& pFile)
{
    return QDateTime(pDay.addDays(-pFile.AgeDays), QTime(0, 1));
}

// The day the fixture's clock shows: in the afternoon the test and the
// programs it starts see the present held back to this day's noon, so that
// no midnight passes between dating the files and counting their ages in
// days (and the clock never runs ahead of the files' times).
QDate HoldClockBeforeMidnight()
{
    const QDateTime real = QDateTime::currentDateTime();
    const double days =
        double(std::min<qint64>(0, real.msecsTo(QDateTime(real.date(), QTime(12, 0))))) / MSecsPerDay;
    SetClockOffsetDays(days);
    qputenv("HARROWMERE_CLOCK_OFFSET_DAYS", QByteArray::number(days, 'f', 9));
    return real.date();
}

void UnpinClock()
{
    SetClockOffsetDays(0);
    qunsetenv("HARROWMERE_CLOCK_OFFSET_DAYS");
}

// Sets the access and change times of a file.
bool SetFileTimes(const QString& pPath, const QDateTime& pTime)
{
    const timespec times[2] = {{time_t(pTime.toSecsSinceEpoch()), 0}, {time_t(pTime.toSecsSinceEpoch()), 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(pPath).constData(), times, 0) == 0;
}

class ChartTabs : public ::testing::TestWithParam<TDBType>, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("chart-tabs");
        root = base + "/root";
        day = HoldClockBeforeMidnight();
        for (const TChartFixtureFile& file : ChartFixtureFiles) {
            WriteFile(root + "/" + file.Path, file.Size);
            ASSERT_TRUE(SetFileTimes(root + "/" + file.Path, FixtureFileTime(day, file)))
                << file.Path.toStdString();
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
        TearDownWindowState();
        UnpinClock();
    }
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
    // The Distributions page on the root with its chart drawn: of the ages of
    // files, or of their sizes.
    void OpenDistribution(bool pByAge)
    {
        options().fShowFileAges = pByAge;
        Open(TMainForm::DistributionSheet);
        Select(RootIndex());
        ASSERT_TRUE(WaitFor([&] { return tabs().DistributionChart->GetValueCount() > 0; }));
        Idle(300);
    }
    void Select(const QModelIndex& pIndex)
    {
        ASSERT_TRUE(pIndex.isValid());
        form->DirectoryTree()->setCurrentIndex(pIndex);
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == model().DataOf(pIndex); }));
        Idle(500);
    }
    // The files of the fixture in a class of the size (or age) distribution:
    // above the class before and at most the class's own border (bytes, or
    // days old); the last class has no upper border.
    QStringList FilesOfClass(int pClass, bool pByAge)
    {
        const IFileAges& classes =
            pByAge ? static_cast<const IFileAges&>(*options().fFileAges) : *options().fSizeDist;
        QStringList paths;
        for (const TChartFixtureFile& file : ChartFixtureFiles) {
            const qint64 value = pByAge ? file.AgeDays : file.Size;
            const bool above = pClass == 0 || value > classes.GetItem(pClass - 1);
            const bool within = pClass == classes.GetCount() - 1 || value <= classes.GetItem(pClass);
            if (above && within)
                paths << root + "/" + file.Path;
        }
        paths.sort();
        return paths;
    }
    // The files a double click on a class's bar lists.
    QStringList ListedAfterDoubleClick(int pClass)
    {
        QWidget* viewport = ViewOf(tabs().DistributionChart)->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, BarCentre(pClass));
        // The double click ends with its release: the scene lets the bar go.
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, BarCentre(pClass));
        EXPECT_TRUE(WaitFor(
            [&] { return tabs().DistributionFiles() && tabs().DistributionFiles()->isVisible(); }));
        QStringList listed = tabs().DistributionFiles() ? tabs().DistributionFiles()->Paths() : QStringList();
        listed.sort();
        if (tabs().DistributionFiles())
            tabs().DistributionFiles()->hide();
        return listed;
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
    // The item with the text in the menu a right click opens; null when the
    // menu does not hold it.
    QAction* MenuItemAfterRightClick(const QPoint& pAt, const QString& pText)
    {
        QWidget* viewport = ViewOf(tabs().DistributionChart)->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pAt);
        Idle(100);
        EXPECT_TRUE(tabs().DistributionPopup->isVisible());
        QAction* found = nullptr;
        for (QAction* action : tabs().DistributionPopup->actions())
            if (action->isVisible() && action->text() == pText)
                found = action;
        tabs().DistributionPopup->close();
        return found;
    }

    QString root, cs;
    QDate day;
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
        }))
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
            [&] { return kind.Chart->GetValueCount() > 0 && DrawsAll(kind.Chart, kind.Parts); }))
            << DrawnTexts(kind.Chart).join('|').toStdString();
        EXPECT_TRUE(kind.Chart->isVisibleTo(form.get()));
    }
    // The distributions count every file of the root.
    t.ShowSizeDistributionAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));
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
    EXPECT_TRUE(WaitFor([&] { return ChartOf(t.DistributionChart)->title().contains("media"); }))
        << ChartOf(t.DistributionChart)->title().toStdString();
    form->SetActivePage(TMainForm::ChartSheet);
    EXPECT_TRUE(
        WaitFor([&] { return DrawsAll(t.PieChart, {"sub"}) && !DrawsAll(t.PieChart, {"docs"}); }))
        << DrawnTexts(t.PieChart).join('|').toStdString();

    // The stacked bar of the Extensions page.
    form->SetActivePage(TMainForm::ExtensionsSheet);
    EXPECT_TRUE(WaitFor(
        [&] {
            return DrawsAll(t.ExtensionsBarChart, {"bin", "dat"});
        }))
        << DrawnTexts(t.ExtensionsBarChart).join('|').toStdString();
}

TEST_P(ChartTabs, TheHistoryPageDrawsThePeriodOfThePickers)
{
    Open(TMainForm::HistorySheet);
    Select(Child(RootIndex(), "media"));
    ::TChartTabs& t = tabs();
    // One scan: begin and end fall on its day, so the period is empty.
    const QDate today = day;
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
    OpenDistribution(false);
    ::TChartTabs& t = tabs();
    // The class of the biggest files and one of small files.
    const int classes = options().fSizeDist->GetCount();
    QList<int> filled;
    for (int k = 0; k < classes; ++k)
        if (!FilesOfClass(k, false).isEmpty())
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
            WaitFor([&] { return t.DistributionFiles() && t.DistributionFiles()->isVisible(); }));
        QStringList listed = t.DistributionFiles()->Paths();
        listed.sort();
        EXPECT_EQ(listed, FilesOfClass(k, false));
    }
    EXPECT_FALSE(options().InSearchMode());
    // "Show Files" of the menu limits the tree to the class clicked last and
    // lists its files flat on the Details page; the double clicks' window is
    // not touched.
    t.DistributionFiles()->hide();
    ClassActionsAfterRightClick(BarCentre(filled.first()));
    t.ShowFilesOfFileAgeAction->trigger();
    EXPECT_TRUE(options().fShowAllFilesOfDistribution);
    EXPECT_TRUE(options().InSearchMode());
    EXPECT_FALSE(t.DistributionFiles()->isVisible());
    EXPECT_EQ(form->ActivePage(), int(TMainForm::DetailsSheet));
    EXPECT_TRUE(form->ShowDetailsPlain());
    const auto listedInDetails = [&] {
        QStringList paths;
        for (TBaseDataHM* element : form->DetailsList()->Elements())
            paths << element->GetFullPath();
        paths.sort();
        return paths;
    };
    EXPECT_TRUE(WaitFor([&] { return listedInDetails() == FilesOfClass(filled.first(), false); }))
        << listedInDetails().join(' ').toStdString();
    form->ClearFileSearchActionExecute();
    form->SetShowDetailsPlain(false);
}

// Every age class, its edges on both sides: the files listed are the ones
// the bar counts.
TEST_P(ChartTabs, ADoubleClickedAgeBarListsExactlyItsFiles)
{
    OpenDistribution(true);
    const int classes = options().fFileAges->GetCount();
    int filled = 0;
    for (int k = 0; k < classes; ++k) {
        SCOPED_TRACE(k);
        const QStringList expected = FilesOfClass(k, true);
        if (expected.isEmpty())
            continue;
        ++filled;
        EXPECT_EQ(ListedAfterDoubleClick(k), expected);
    }
    EXPECT_GE(filled, 6);
}

// "Limit to this Distribution" on an age bar limits the tree to the files of
// that class: the root's and each folder's totals are those files'; a limit
// the tree had stays with it. "Show all Distribution intervals" takes the
// class away again.
TEST_P(ChartTabs, LimitingToAnAgeClassLimitsTheTreeAndShowAllBringsItBack)
{
    OpenDistribution(true);
    ::TChartTabs& t = tabs();
    const auto isTxt = [](const QString& pPath) { return pPath.endsWith(".txt"); };
    // A class with files in both folders, of .txt and of other kinds.
    int chosen = -1;
    QStringList classFiles;
    for (int k = 0; k < options().fFileAges->GetCount() && chosen < 0; ++k) {
        const QStringList files = FilesOfClass(k, true);
        const auto has = [&](const std::function<bool(const QString&)>& pTest) {
            return std::any_of(files.begin(), files.end(), pTest);
        };
        if (has([&](const QString& p) { return p.startsWith(root + "/docs/") && isTxt(p); }) &&
            has([&](const QString& p) { return p.startsWith(root + "/media/"); }) &&
            has([&](const QString& p) { return !isTxt(p); })) {
            chosen = k;
            classFiles = files;
        }
    }
    ASSERT_GE(chosen, 0);
    // The fixture's bytes of the files that pass, below a folder of the root.
    const auto bytes = [&](const QString& pBelow, const std::function<bool(const QString&)>& pPasses) {
        qint64 sum = 0;
        for (const TChartFixtureFile& file : ChartFixtureFiles) {
            const QString path = root + "/" + file.Path;
            if (path.startsWith(pBelow + "/") && pPasses(path))
                sum += file.Size;
        }
        return sum;
    };
    const auto inClass = [&](const QString& pPath) { return classFiles.contains(pPath); };
    const auto any = [](const QString&) { return true; };
    // The tree's totals of the root and of its two folders, as shown (a
    // folder left without files is not shown).
    const auto treeTotals = [&] {
        QList<qint64> totals;
        const QModelIndex top = RootIndex();
        totals << (top.isValid() ? model().DataOf(top)->GetRealSize() : -1);
        for (const QString name : {"docs", "media"}) {
            const QModelIndex child = Child(top, name);
            totals << (child.isValid() ? model().DataOf(child)->GetRealSize() : 0);
        }
        return totals;
    };
    const auto expected = [&](const std::function<bool(const QString&)>& pPasses) {
        return QList<qint64>{bytes(root, pPasses), bytes(root + "/docs", pPasses),
                             bytes(root + "/media", pPasses)};
    };
    const auto shown = [&] {
        QStringList texts;
        for (const qint64 total : treeTotals())
            texts << QString::number(total);
        return texts.join(' ').toStdString();
    };
    const auto limitToChosenClass = [&] {
        ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));
        Idle(300);
        QAction* limit = MenuItemAfterRightClick(BarCentre(chosen), "Limit to this Distribution");
        ASSERT_TRUE(limit);
        EXPECT_TRUE(limit->isEnabled());
        limit->trigger();
    };
    // From the menu on empty plot space, as the user finds it there.
    const auto showAllIntervals = [&] {
        ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));
        QAction* all = MenuItemAfterRightClick(QPoint(3, 3), "Show all Distribution intervals");
        ASSERT_TRUE(all);
        EXPECT_TRUE(all->isEnabled());
        all->trigger();
    };
    ASSERT_EQ(treeTotals(), expected(any));
    EXPECT_FALSE(form->UnLimitDistributionAction->isEnabled());

    limitToChosenClass();
    EXPECT_TRUE(WaitFor([&] { return treeTotals() == expected(inClass); })) << shown();
    EXPECT_EQ(model().DataOf(RootIndex())->GetFileCount(), classFiles.size());
    // The list of the class's files is what "Show Files" gives; the limit
    // opens none.
    EXPECT_FALSE(t.DistributionFiles() && t.DistributionFiles()->isVisible());
    showAllIntervals();
    EXPECT_TRUE(WaitFor([&] { return treeTotals() == expected(any); })) << shown();
    EXPECT_FALSE(options().InSearchMode());

    // Within a limit to .txt files the class's bar counts its .txt files, and
    // so does the tree; without the class the .txt limit is still there.
    form->LimitTreeByGroupedData(vt_FileType, {"txt"}, false);
    ASSERT_TRUE(WaitFor([&] { return treeTotals() == expected(isTxt); })) << shown();
    limitToChosenClass();
    EXPECT_TRUE(WaitFor([&] { return treeTotals() == expected([&](const QString& p) {
                                    return inClass(p) && isTxt(p);
                                }); }))
        << shown();
    showAllIntervals();
    EXPECT_TRUE(WaitFor([&] { return treeTotals() == expected(isTxt); })) << shown();
    EXPECT_TRUE(options().SearchOptions()->StringsOptionExists(vt_FileType, nullptr));
}

// The chart on the page goes to the clipboard as a picture; without a chart
// on the page there is nothing to copy.
TEST_P(ChartTabs, CopyChartPutsTheActiveChartOnTheClipboard)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    t.ShowBarChartAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return t.BarChart->GetValueCount() > 0; }));
    QApplication::clipboard()->clear();
    t.UpdateActions();
    ASSERT_TRUE(t.CopyChartAction->isEnabled());
    t.CopyChartAction->trigger();
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), t.BarChart->HostedControl()->size());
    EXPECT_GT(image.width(), 100);

    form->SetActivePage(TMainForm::DetailsSheet);
    t.UpdateActions();
    EXPECT_FALSE(t.CopyChartAction->isEnabled());
    EXPECT_THROW(t.CopyChart(), EUnknownEnumException);
}

// "Print Chart..." prints the chart of the page, its title above it; without
// a printer it is off and, asked anyway, says so once and prints nothing.
TEST_P(ChartTabs, PrintChartPrintsTheActiveChartWhenAPrinterIsThere)
{
    // The queue added stays for the rest of the program.
    if (GetParam() != FIREBIRD)
        GTEST_SKIP() << "printing does not depend on the engine";
    if (!PrintServer->Server)
        GTEST_SKIP() << PrintServer->Why.toStdString();
    PrivateCupsd& server = *PrintServer->Server;
    TKovPrinter::Reset();
    Open(TMainForm::DistributionSheet);
    Select(Child(RootIndex(), "media"));
    ::TChartTabs& t = tabs();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));

    t.UpdateActions();
    EXPECT_FALSE(t.PrintChartAction->isEnabled());
    const qsizetype before = presenter->requests.size();
    t.PrintChart();
    ASSERT_EQ(presenter->requests.size(), before + 1);
    const QString error = TScriptedPresenter::Texts(presenter->requests.last());
    EXPECT_TRUE(error.contains("Printer Error")) << error.toStdString();

    options().SetNOGUI(true); // no print dialog
    ASSERT_TRUE(server.AddQueue("charts"));
    TKovPrinter::Reset();
    t.UpdateActions();
    ASSERT_TRUE(t.PrintChartAction->isEnabled());
    t.PrintChartAction->trigger();
    ASSERT_TRUE(server.WaitForJob("charts"));
    QFile job(server.Output("charts"));
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    ASSERT_TRUE(job.peek(4) == "%PDF");
    const QString printed = PrivateCupsd::PdfText(job.fileName());
    EXPECT_TRUE(printed.contains("media")) << printed.toStdString();
    QFile title(server.OutputTitle("charts"));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(title.readAll()).contains("media"));
    form.reset();
    TKovPrinter::Reset();
}

// A page's hidden tool bar comes back by "Show Toolbar" of its menu; the
// stacked bar of the Extensions page hides and shows with its option.
TEST_P(ChartTabs, HiddenToolBarsAndStackedBarsComeBack)
{
    options().SetToolbarVisible(3, false); // History
    Open(TMainForm::HistorySheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    QToolBar* bar = form->PageToolBars.at(TMainForm::HistorySheet);
    EXPECT_FALSE(bar->isVisibleTo(form.get()));
    emit t.ChartPopup->aboutToShow();
    EXPECT_TRUE(t.ChartPopup->actions().contains(form->ShowActiveToolbarAction));
    EXPECT_TRUE(form->ShowActiveToolbarAction->isVisible());
    form->ShowActiveToolbarAction->trigger();
    EXPECT_TRUE(bar->isVisibleTo(form.get()));
    EXPECT_TRUE(options().GetToolbarVisible(3));
    emit t.ChartPopup->aboutToShow();
    EXPECT_FALSE(form->ShowActiveToolbarAction->isVisible());
    // The Charts page's bar stays as it is.
    form->SetActivePage(TMainForm::ChartSheet);
    EXPECT_TRUE(form->PageToolBars.at(TMainForm::ChartSheet)->isVisibleTo(form.get()));

    form->SetActivePage(TMainForm::ExtensionsSheet);
    ASSERT_TRUE(WaitFor([&] { return t.ExtensionsBarChart->GetValueCount() > 0; }));
    t.UpdateActions();
    ASSERT_TRUE(t.ShowStackedChartAction->isEnabled());
    EXPECT_TRUE(t.ShowStackedChartAction->isChecked());
    t.ShowStackedChartAction->trigger();
    EXPECT_FALSE(options().fShowExtensionChart);
    EXPECT_TRUE(options().fShowUsersChart);
    EXPECT_FALSE(t.ExtensionsBarChart->isVisibleTo(form.get()));
    EXPECT_FALSE(form->GetVisibleViews().Contains(dvtExtensionsBarChart));
    dynamic_cast<IChartPresenter*>(t.Presenter(dvtExtensionsBarChart).get())->UpdateChart(nullptr);
    ASSERT_FALSE(DrawsAll(t.ExtensionsBarChart, {"bin"}));
    t.ShowStackedChartAction->trigger();
    EXPECT_TRUE(options().fShowExtensionChart);
    EXPECT_TRUE(t.ExtensionsBarChart->isVisibleTo(form.get()));
    // Shown again, it draws the selection at once.
    EXPECT_TRUE(WaitFor([&] { return DrawsAll(t.ExtensionsBarChart, {"bin", "dat"}); }))
        << DrawnTexts(t.ExtensionsBarChart).join('|').toStdString();
    form->SetActivePage(TMainForm::ChartSheet);
    t.UpdateActions();
    EXPECT_FALSE(t.ShowStackedChartAction->isEnabled());
}

TEST_P(ChartTabs, TheChartTakesTheWheelAndTypedKeysReachTheWindow)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    t.ShowBarChartAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return t.BarChart->GetValueCount() > 0; }));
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

// Automation's workbook of the charts the user sees: one sheet with its
// picture per chart; a place that cannot take it: the error, no file.
TEST_P(ChartTabs, TheVisibleChartsGoIntoAWorkbook)
{
    Open(TMainForm::DistributionSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));
    const QString file = base + "/charts.xlsx";
    ASSERT_TRUE(t.SaveActiveChartToExcel(file, 400, 300));
    QProcess unzip;
    unzip.start("unzip", {"-Z1", file});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString entries = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_EQ(entries.count("xl/worksheets/sheet"), 1) << entries.toStdString();
    EXPECT_EQ(entries.count("xl/media/"), 1) << entries.toStdString();

    // Below a file nobody can write, root neither.
    const QString missing = file + "/charts.xlsx";
    const qsizetype before = presenter->requests.size();
    EXPECT_FALSE(t.SaveActiveChartToExcel(missing, 400, 300));
    ASSERT_EQ(presenter->requests.size(), before + 1);
    const QString error = TScriptedPresenter::Texts(presenter->requests.last());
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_P(ChartTabs, SavingAsTextOntoAFileAsksAndAppendsOrReplaces)
{
    Open(TMainForm::DistributionSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    ASSERT_TRUE(WaitFor([&] { return t.DistributionChart->GetValueCount() > 0; }));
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
    // "3D view" off: the folders' pie and bars flat.
    t.Show3DAction->trigger();
    for (const auto& [action, name] : {qMakePair(t.ShowFolderInPieChartAction, QStringLiteral("charts-folders-pie-flat")),
                                       qMakePair(t.ShowBarChartAction, QStringLiteral("charts-folders-bar-flat"))}) {
        if (!action->isEnabled())
            t.ShowPieChartAction->trigger();
        action->trigger();
        Idle(700);
        WidgetTest::SaveScreenShot(form.get(), name);
    }
    t.Show3DAction->trigger();
    form->SetActivePage(TMainForm::ExtensionsSheet);
    Idle(700);
    WidgetTest::SaveScreenShot(form.get(), "charts-extensions-bar");
}

// "3D view" switches the folders' pie and bars between flat and depth, and
// back to the very picture they had.
TEST_P(ChartTabs, Show3DSwitchesThePieAndTheBarsBetweenFlatAndDepth)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    for (const auto& [action, shown] :
         {qMakePair(t.ShowFolderInPieChartAction, static_cast<TKovBaseChart*>(t.PieChart)),
          qMakePair(t.ShowBarChartAction, static_cast<TKovBaseChart*>(t.BarChart))}) {
        TKovBaseChart* chart = shown;
        SCOPED_TRACE(action->objectName().toStdString());
        if (!action->isEnabled())
            t.ShowPieChartAction->trigger();
        action->trigger();
        ASSERT_TRUE(WaitFor([&] { return chart->GetValueCount() > 0 && DrawsAll(chart, {"docs", "media"}); }));
        const bool deep = options().fChart3D;
        EXPECT_EQ(chart->getOption(int(TChartOption::ThreeD)), deep);
        const auto picture = [chart] { return ViewOf(chart)->RenderImage(QSize(600, 400)); };
        const QImage before = picture();
        t.Show3DAction->trigger();
        EXPECT_EQ(options().fChart3D, !deep);
        EXPECT_TRUE(WaitFor([&] { return chart->getOption(int(TChartOption::ThreeD)) == !deep; }));
        EXPECT_TRUE(WaitFor([&] { return t.Show3DAction->isChecked() == !deep; }));
        EXPECT_NE(picture(), before);
        t.Show3DAction->trigger();
        EXPECT_EQ(options().fChart3D, deep);
        EXPECT_TRUE(WaitFor([&] { return chart->GetValueCount() > 0 && picture() == before; }));
    }
}

// The treemap on the Charts page: shown by its action with its track bar,
// 3D switching its shading, a double click selecting the item's folder, and
// under Xvfb a picture per style and one zoomed.
TEST_P(ChartTabs, TheTreemapShowsTheSelectionAndOpensAFolderOnDoubleClick)
{
    Open(TMainForm::ChartSheet);
    Select(RootIndex());
    ::TChartTabs& t = tabs();
    t.ShowTreeMapChartAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return TCustomTreeMapPresenter::ExpansionPool().WorkItemsCount() == 0; }, 20000));
    Idle(500);
    EXPECT_EQ(t.ChartStack->currentWidget(), t.TreeMap);
    EXPECT_TRUE(t.TreeMapTrackBar->isEnabled());
    EXPECT_TRUE(t.ShowTreeMapChartAction->isChecked());
    EXPECT_EQ(form->GetChartPresenter(), tabs().Presenter(dvtTreemap));
    t.TreeMapTrackBar->setValue(7);
    EXPECT_EQ(t.TreeMap->MinimumSize(), 7);
    EXPECT_EQ(options().fTreeMapMinSize, 7);

    // 3D view: the treemap's own option and a cushion.
    const bool chart3D = options().fChart3D;
    t.Show3DAction->trigger();
    EXPECT_TRUE(options().fChartTreeMap3D);
    EXPECT_EQ(options().fChart3D, chart3D);
    EXPECT_EQ(t.TreeMap->PaintAlgorithm(), paCushion);
    t.Show3DAction->trigger();
    EXPECT_EQ(t.TreeMap->PaintAlgorithm(), paBevelStyle);

    // The largest folder ("media") lies somewhere on the map: a double
    // click there selects it; the background selects nothing new.
    TBaseDataHM* media = model().DataOf(Child(RootIndex(), "media"));
    ASSERT_TRUE(media);
    QPoint at(-1, -1);
    const QRect area = t.TreeMap->ChartRect();
    for (int y = area.top() + 2; y < area.bottom() && at.x() < 0; y += 4)
        for (int x = area.left() + 2; x < area.right(); x += 4)
            if (t.TreeMap->GetIDByPosition(QPoint(x, y)) == media->GetNodeID()) {
                at = QPoint(x, y);
                break;
            }
    ASSERT_GE(at.x(), 0);
    QTest::mouseDClick(t.TreeMap, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == media; }));

    if (WidgetTest::ScreenshotDir().isEmpty())
        return;
    Select(RootIndex());
    ASSERT_TRUE(WaitFor([&] { return TCustomTreeMapPresenter::ExpansionPool().WorkItemsCount() == 0; }, 20000));
    const QList<QPair<TPaintAlgorithm, QString>> styles = {
        {paStandard, "treemap-flat"}, {paBevelStyle, "treemap-bevel"}, {paCushion, "treemap-cushion"},
        {paCushionPhong, "treemap-phong"}};
    for (const auto& [style, name] : styles) {
        t.TreeMap->SetPaintAlgorithm(style);
        t.TreeMap->ForceUpdateCachedBitmap();
        Idle(700);
        WidgetTest::SaveScreenShot(form.get(), name);
    }
    t.TreeMap->SetZoomFactor(150);
    t.TreeMap->ForceUpdateCachedBitmap();
    Idle(700);
    WidgetTest::SaveScreenShot(form.get(), "treemap-zoom150");
}

// The treemap shown last comes back with the window and draws the root as
// soon as its first level is read, with no other selection.
TEST_P(ChartTabs, TheTreemapShownLastIsDrawnWhenTheWindowOpens)
{
    options().fChartTypeOnChartPage = dvtTreemap;
    Open(TMainForm::ChartSheet);
    ::TChartTabs& t = tabs();
    EXPECT_EQ(t.ChartStack->currentWidget(), t.TreeMap);
    TBaseDataHM* media = model().DataOf(Child(RootIndex(), "media"));
    ASSERT_TRUE(media);
    const auto drawsMedia = [&] {
        const QRect area = t.TreeMap->ChartRect();
        for (int y = area.top() + 2; y < area.bottom(); y += 4)
            for (int x = area.left() + 2; x < area.right(); x += 4)
                if (t.TreeMap->GetIDByPosition(QPoint(x, y)) == media->GetNodeID())
                    return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(drawsMedia, 20000));
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartTabs, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// A file filter set through its dialog while a folder below the root is
// shown in the pie: the pie shows the folder's filtered sub-folders again
// once the tree has found the folder, without another click.
class StartedCharts : public TStartedProgramFixture {
protected:
    // The value labels a chart shows over its bars.
    static QStringList ShownLabels(TKovBaseChart* pChart)
    {
        QStringList shown;
        for (QGraphicsItem* item : ViewOf(pChart)->scene()->items())
            if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                shown << text->toPlainText();
        return shown;
    }
};

TEST_F(StartedCharts, ThePieShowsTheSelectedFolderAgainAfterAFileFilter)
{
    Run([&](TMainForm& form) {
        ASSERT_TRUE(SelectChild(form, "sub"));
        form.MainPageControl->setCurrentIndex(TMainForm::ChartSheet);
        TKovBaseChart* pie = form.ChartTabs()->PieChart;
        ASSERT_TRUE(WaitFor([&] { return DrawsAll(pie, {"deeper"}); })) << DrawnTexts(pie).join('|').toStdString();
        WidgetTest::OnNextModal([&](QWidget* pWindow) {
            auto* dialog = qobject_cast<TFileSearchDLG*>(pWindow);
            ASSERT_TRUE(dialog);
            dialog->IncludePatternManager->AddString("*.so");
            dialog->OKButton->click();
        });
        form.FileSearchAction->trigger();
        ASSERT_TRUE(form.Options()->InSearchMode());
        EXPECT_TRUE(WaitFor([&] {
            TBaseDataHM* selected = form.SelectedTreeNodeData();
            return selected && selected->GetName() == "sub" && DrawsAll(pie, {"deeper"});
        }, 10000))
            << DrawnTexts(pie).join('|').toStdString();
    });
}

// The bar chart of a folder with one large sub-folder among many small
// ones: the largest bar keeps its value label, as the small ones do, and
// the bar of the others has one. The Users page's one bar of all the
// files (one owner) fills its pane.
TEST_F(StartedCharts, TheLargestBarAndTheOthersBarKeepTheirLabelsAndTheOneUserFillsThePane)
{
    Run([&](TMainForm& form) {
        ::TChartTabs& t = *form.ChartTabs();
        ASSERT_TRUE(SelectChild(form, "many"));
        form.MainPageControl->setCurrentIndex(TMainForm::ChartSheet);
        t.ShowBarChartAction->trigger();
        ASSERT_TRUE(WaitFor([&] { return DrawsAll(t.BarChart, {"x86_64-lin", "Others"}); }))
            << DrawnTexts(t.BarChart).join('|').toStdString();
        Idle(500);
        // The value labels name their bar and its size (the axis's names
        // stand alone).
        const QStringList labels = ShownLabels(t.BarChart);
        const auto labelled = [&](const QString& pBar) {
            return std::any_of(labels.begin(), labels.end(),
                               [&](const QString& pLabel) { return pLabel.contains(pBar) && pLabel.contains(" MB"); });
        };
        EXPECT_TRUE(labelled("x86_64-linux-gnu")) << labels.join('|').toStdString();
        EXPECT_TRUE(labelled("small_")) << labels.join('|').toStdString();
        EXPECT_TRUE(labelled("Others")) << labels.join('|').toStdString();
        WidgetTest::SaveScreenShot(&form, "bar_chart_of_many_folders");

        form.MainPageControl->setCurrentIndex(TMainForm::UsersSheet);
        ASSERT_TRUE(WaitFor([&] { return t.UsersBarChart->GetValueCount() > 0; }));
        Idle(500);
        QChart* chart = ChartOf(t.UsersBarChart);
        auto* bars = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
        ASSERT_TRUE(bars);
        double total = 0;
        for (QBarSet* set : bars->barSets())
            total += set->sum();
        const double end = chart->mapToPosition(QPointF(total, 0), bars).x();
        EXPECT_NEAR(end, chart->plotArea().right(), 2) << "plot " << chart->plotArea().left() << ".."
                                                        << chart->plotArea().right();
        WidgetTest::SaveScreenShot(&form, "users_bar_of_one_owner");
    }, QSize(1400, 900));
}

} // namespace

