/*
 * Exercises the main window through its real widgets: pages and tabs, the views they make visible,
 * command line paths, display actions, list clearing, layouts kept across a restart, restricted
 * mode and shutdown. The window tests mostly share a fixture that supplies program options; a test
 * sets options, builds a TMainForm on them, drives it by calls or triggered actions, and reads
 * back both widgets and options. Options that matter while the window is being built have to be
 * set before the form is made. The caption and status bar tests at the end need no main window:
 * they use static functions, a bare TMainStatusBar or a small host that records the caption.
 */
#include "MainForm.h"

#include "CancelledOptionsScope.h"
#include "DetailsList.h"
#include "FileDataHM.h"
#include "GroupedList.h"
#include "HarrowmereController.h"
#include "MainStatusBar.h"
#include "OptionsDLG.h"
#include "ProgramOptionsGuard.h"
#include "RegUtils.h"
#include "StateDisplays.h"
#include "TreeNodeHost.h"
#include "WidgetTestUtils.h"
#include "WorkItem.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The form with the roots' entry point recorded.
class RecordingForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Replaces the opening of a root, so the paths in the tests need not exist and their order can
    // be compared directly.
    void PathEntered(const QString& pPath) override { Paths << pPath; }
    QStringList Paths;
};

// Member order matters: options is bound from guard.Get(), so guard has to be declared before it.
// The reference is bound once per test; the test that restarts the program asks guard.Get() again
// after each restart instead of using it.
class MainFormTest : public ::testing::Test {
protected:
    // The flag is static and outlives the window, so a test that ends with a hidden window would
    // otherwise pass that state on to the next one.
    void TearDown() override { TKovGlobalOptions::ApplicationShowMainForm = true; }
    TCancelledOptionsScope cancelledOptions;
    TProgramOptionsGuard guard;
    TGlobalOptionsHM& options = *guard.Get();
};

TEST_F(MainFormTest, ElevenPagesInOrderAndAStoredPageBeyondTheLastOneShowsTheLast)
{
    // Set before the form is made, since the stored page is applied during construction. With
    // eleven pages the last index is 10, so 99 has to end at Post Scan.
    options.fTabIndex = 99;
    TMainForm form(&options);
    const QStringList expected{"Charts",          "History",       "Details",         "Extensions",
                               "Users",           "Top 100 Files", "Duplicate Files", "Distributions",
                               "Similar Folders", "Dash Board",    "Post Scan"};
    QStringList captions;
    for (int i = 0; i < form.MainPageControl->count(); ++i)
        captions << form.MainPageControl->tabText(i);
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(form.ActivePage(), TMainForm::PostScanTabSheet);
    // Fewer tool bars than pages: not every page has one of its own.
    EXPECT_EQ(form.PageToolBars.size(), 8);
    // findChildren searches recursively, so any extra label put anywhere inside the status bar
    // changes this count.
    EXPECT_EQ(form.MainStatusBar->findChildren<QLabel*>().size(), TMainStatusBar::PanelCount);
}

TEST_F(MainFormTest, TabsFillTheBarFromTheLeftWhenANearPageFollowsAFarOne)
{
    // Makes the window start without the Post Scan page, which is brought back at the end of the
    // test.
    options.fPostScanActions = false;
    TMainForm form(&options);
    form.SetPageVisible(TMainForm::UsersSheet, false);
    form.resize(800, 600);
    form.show();
    QTabBar* bar = form.MainPageControl->tabBar();
    QCoreApplication::processEvents();
    // Precondition of the whole test: if all tabs fitted, the bar would never scroll and the
    // checks below would pass without proving anything.
    ASSERT_GT(bar->sizeHint().width(), bar->width()) << "the tabs must not fit for the bar to scroll";
    // Each round selects a page far to the right, which scrolls the bar, and then History near the
    // left end. Events are processed after each change so that the bar has laid itself out before
    // its tab rectangles are read.
    for (int page : {int(TMainForm::DashBoardSheet), int(TMainForm::DistributionSheet)}) {
        form.SetActivePage(page);
        QCoreApplication::processEvents();
        form.SetActivePage(TMainForm::HistorySheet);
        QCoreApplication::processEvents();
        // A positive left edge would mean an empty gap before the first tab. Zero or less means
        // that the tabs start at the bar's edge or are scrolled past it; the next check makes sure
        // that the selected tab is still in view.
        EXPECT_LE(bar->tabRect(TMainForm::ChartSheet).left(), 0) << "after page " << page;
        EXPECT_TRUE(bar->tabRect(TMainForm::HistorySheet).intersects(bar->rect()));
    }
    EXPECT_FALSE(bar->isTabVisible(TMainForm::UsersSheet));
    // A hidden page comes back in its place.
    form.SetPageVisible(TMainForm::PostScanTabSheet, true);
    // Users is still hidden here, yet the count is complete: hiding a page keeps its tab, so the
    // page constants stay valid as tab indexes.
    ASSERT_EQ(form.MainPageControl->count(), TMainForm::PageCount);
    EXPECT_EQ(form.MainPageControl->tabText(TMainForm::PostScanTabSheet), "Post Scan");
    form.SetActivePage(TMainForm::PostScanTabSheet);
    EXPECT_EQ(form.ActivePage(), TMainForm::PostScanTabSheet);
}

TEST_F(MainFormTest, VisibleViewsFollowThePageAndTheChartType)
{
    TMainForm form(&options);
    form.show();
    // Each row holds the page, the two options that can change its result, and the views expected
    // in addition to the permanent ones. The chart type matters on the Charts page, and fileAges
    // picks between dvtAgeOfFiles and dvtSizeOfFiles on Distributions.
    struct Case {
        int page;
        TDiskSpaceManagementViewType chartOnChartPage;
        bool fileAges;
        TDiskSpaceManagementViewTypes expected;
    } cases[] = {
        {TMainForm::ChartSheet, dvtPieChart, true, {dvtPieChart}},
        {TMainForm::ChartSheet, dvtTreemap, true, {dvtTreemap}},
        {TMainForm::HistorySheet, dvtPieChart, true, {dvtHistory}},
        {TMainForm::DetailsSheet, dvtPieChart, true, {dvtDetails}},
        {TMainForm::ExtensionsSheet, dvtPieChart, true, {dvtExtensionStats, dvtExtensionsBarChart}},
        {TMainForm::UsersSheet, dvtPieChart, true, {dvtUserStats, dvtUsersBarChart}},
        {TMainForm::TopFilesSheet, dvtPieChart, true, {dvtTop100Files}},
        {TMainForm::DuplicatesSheet, dvtPieChart, true, {}},
        {TMainForm::DistributionSheet, dvtPieChart, true, {dvtAgeOfFiles}},
        {TMainForm::DistributionSheet, dvtPieChart, false, {dvtSizeOfFiles}},
        {TMainForm::SimilarFoldersTab, dvtPieChart, true, {dvtSimilarFolders}},
        {TMainForm::DashBoardSheet, dvtPieChart, true, {}},
    };
    // These three views are visible whatever the page, so they are added to each row's expectation
    // instead of being repeated in the table.
    const TDiskSpaceManagementViewTypes always{dvtDirectoryTree, dvtDrivesList, dvtOverviewPanel};
    for (const Case& c : cases) {
        options.fChartTypeOnChartPage = c.chartOnChartPage;
        options.fShowFileAges = c.fileAges;
        // Going through Details first makes the next call a real page change even when two rows in
        // a row use the same page, as the two Charts rows do. The options are set beforehand so
        // that the change picks them up.
        form.SetActivePage(TMainForm::DetailsSheet);
        form.SetActivePage(c.page);
        TDiskSpaceManagementViewTypes expected = c.expected;
        for (int i = 0; i < DiskSpaceViewTypeCount; ++i)
            if (always.Contains(TDiskSpaceManagementViewType(i)))
                expected.Include(TDiskSpaceManagementViewType(i));
        // Compared as bit masks, so a view too many fails just like a missing one. The first row,
        // for example, expects four bits: the pie chart and the three permanent views.
        EXPECT_EQ(form.GetVisibleViews().ToMask(), expected.ToMask()) << "page " << c.page;
        EXPECT_EQ(options.fTabIndex, c.page);
    }
    // The Dash Board is the active page by now. In the table above even the Duplicates page adds
    // no view of its own.
    EXPECT_FALSE(form.IsVisible(dvtDuplicates));
}

TEST_F(MainFormTest, CommandLinePathsOpenUntilAnotherSwitch)
{
    const QString existing = TestEnv::makeTempDir("root");
    // The first argument is the program's name and is skipped. -EMBEDDING, in either case, hides
    // the window without ending the list of paths, while another switch ends the parsing: after
    // /NOGUI neither "b" nor -EMBEDDING counts, so the window is shown. A leading slash alone does
    // not make a switch, as "/not/there" is taken as a path.
    struct Case {
        QStringList arguments;
        QStringList paths;
        bool shown;
    } cases[] = {
        {{"p", existing, "relative", "-EMBEDDING", "/not/there"},
         {existing, "relative", "/not/there"},
         false},
        {{"p", "a", "-embedding"}, {"a"}, false},
        {{"p", "a", "/NOGUI", "b", "-EMBEDDING"}, {"a"}, true},
        {{"p", "-DEBUGLOG", "a"}, {}, true},
        {{"p"}, {}, true},
    };
    for (const Case& c : cases) {
        RecordingForm form(&options);
        form.ProcessCommandLine(c.arguments);
        EXPECT_EQ(form.Paths, c.paths) << c.arguments.join(' ').toStdString();
        // Rows that expect a shown window come after two that expect a hidden one, so the hidden
        // state must not carry over from one window to the next.
        EXPECT_EQ(form.ShowMainForm(), c.shown) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(MainFormTest, DisplayActionsFollowTheOptions)
{
    TMainForm form(&options);
    form.SizeUnitActionExecute(suGiga);
    EXPECT_EQ(options.SizeUnit(), suGiga);
    form.SizeTypeActionExecute(vt_Size);
    EXPECT_EQ(options.ViewType(), vt_Size);
    // Index 0 stands for sorting by name, as the next check and AlphaBSortAction confirm.
    form.SortActionExecute(0);
    EXPECT_TRUE(options.SortByName());
    // Each action carries its unit in data(), so the loop proves that the chosen unit is marked
    // and that no other one is.
    for (QAction* action : form.SizeUnitActions)
        EXPECT_EQ(action->isChecked(), action->data().toInt() == suGiga);
    for (QAction* action : form.SizeTypeActions)
        EXPECT_EQ(action->isChecked(), action->data().toInt() == vt_Size);
    EXPECT_TRUE(form.AlphaBSortAction->isChecked());
    // Triggering toggles the panel, so the test relies on the option being on at the start.
    form.ShowOverViewPanelAction->trigger();
    EXPECT_FALSE(options.fShowOverViewPanel);
    // The form is never shown, so isVisible() would be false in any case; isHidden() tells whether
    // the band itself was hidden.
    EXPECT_TRUE(form.OverViewBand->isHidden());
}

TEST_F(MainFormTest, WhileTheTreeShowsGrowthTheViewTypeIsItsGrowthAndNoSizeTypeIsMarked)
{
    TMainForm form(&options);
    // Pairs a size type with the growth shown in its place: size-like types share vt_SizeChange,
    // while percent and file count have growth types of their own.
    const struct {
        TViewType type;
        TViewType growth;
    } cases[] = {{vt_Size, vt_SizeChange},
                 {vt_Alloc, vt_SizeChange},
                 {vt_Percent, vt_SizeChangePercent},
                 {vt_CDSize, vt_SizeChange},
                 {vt_Files, vt_FilesChange}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The previous round left the comparison on, so it is switched off before the plain type
        // is checked.
        form.SetShowCompareInTreeView(false);
        options.SetViewType(c.type);
        form.UpdateDisplayActions();
        EXPECT_EQ(form.CurrentViewType(), c.type);
        EXPECT_FALSE(TreeNodeHost().ShowCompareInTreeView());
        form.SetShowCompareInTreeView(true);
        EXPECT_EQ(form.CurrentViewType(), c.growth);
        // The tree's nodes see what the window shows.
        EXPECT_EQ(TreeNodeHost().CurrentViewType(), c.growth);
        EXPECT_TRUE(TreeNodeHost().ShowCompareInTreeView());
        for (QAction* action : form.SizeTypeActions)
            EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
        // Showing growth changes what is displayed but not the stored option, which is why
        // switching it off can return to the user's type.
        EXPECT_EQ(options.ViewType(), c.type);
    }
    form.SetShowCompareInTreeView(false);
    // The last row set vt_Files, so its mark has to return once the comparison is off.
    for (QAction* action : form.SizeTypeActions)
        EXPECT_EQ(action->isChecked(), action->data().toInt() == vt_Files);
}

TEST_F(MainFormTest, ClearingTheListsKeepsTheActiveOneWhenAskedAndTheRootsTopFilesUnlessPerFolder)
{
    TMainForm form(&options);
    TDetailsList* details = form.DetailsList();
    auto* topFiles = qobject_cast<TDetailsList*>(form.TopFilesList);
    auto* extensions = qobject_cast<TGroupedList*>(form.ExtensionsList);
    ASSERT_TRUE(topFiles && extensions);
    // The lists' nodes are given the address of this string, so it is declared outside the lambda
    // and stays valid after fill() returns.
    const QString key = QStringLiteral(".txt");
    const auto fill = [&] {
        for (TDetailsList* list : {details, topFiles}) {
            auto file = std::make_unique<TFileDataHM>();
            // Taken before the call because the order in which arguments are evaluated is not
            // fixed: file.get() next to std::move(file) could already yield null.
            TFileDataHM* row = file.get();
            list->AddRow(row, std::move(file));
        }
        extensions->AddTopLevelNode(const_cast<QString*>(&key));
    };
    // The first two flags are the arguments of ClearLists, the third is the option, and the last
    // three tell which lists still have rows. On the Charts page with onlyPerFolder set, the top
    // files stay while the option is off, since they belong to the root, and go when it is on. In
    // the last row they would go too, but keepActive saves them because their page is active.
    const struct {
        int page;
        bool onlyPerFolder, keepActive, topFilesPerFolder;
        bool details, topFiles, extensions; // kept
    } cases[] = {
        {TMainForm::DetailsSheet, false, false, false, false, false, false},
        {TMainForm::DetailsSheet, false, true, false, true, false, false},
        {TMainForm::TopFilesSheet, false, true, false, false, true, false},
        {TMainForm::ExtensionsSheet, false, true, false, false, false, true},
        {TMainForm::ChartSheet, true, false, false, false, true, false},
        {TMainForm::ChartSheet, true, false, true, false, false, false},
        {TMainForm::TopFilesSheet, true, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "page " << c.page << " per folder " << c.onlyPerFolder << " keep "
                                          << c.keepActive << " top files per folder " << c.topFilesPerFolder);
        options.fTopFilesLoadPerDirectory = c.topFilesPerFolder;
        form.SetActivePage(c.page);
        // With both flags off this empties the lists, so rows kept by the previous case cannot
        // make this one pass.
        form.ClearLists(false, false);
        fill();
        form.ClearLists(c.onlyPerFolder, c.keepActive);
        EXPECT_EQ(details->RowCount() > 0, c.details);
        EXPECT_EQ(topFiles->RowCount() > 0, c.topFiles);
        EXPECT_EQ(extensions->RowCount() > 0, c.extensions);
    }
}

// What the user arranged (Details columns, another list's columns, the tool
// bars' rows) is there again when the program starts the next time; with
// WriteOptionsOnAppClose off only the Details columns are kept.
TEST_F(MainFormTest, TheColumnsAndToolBarsTheUserArrangedComeBackAfterARestart)
{
    // The options are written before the restart, so the next window sees what was stored and not
    // what is still in memory. Each window is closed and destroyed in its own block before this
    // runs.
    const auto restart = [&] {
        ASSERT_TRUE(guard.Get()->WriteOptions());
        guard.Restart();
    };
    {
        TMainForm form(guard.Get());
        form.resize(1000, 700);
        form.show();
        TDetailsList* details = form.DetailsList();
        QHeaderView* header = details->header();
        // The menu entry used below toggles the column, so Owner has to be visible first or it
        // would be shown instead of hidden.
        ASSERT_FALSE(header->isSectionHidden(details->ColumnOfViewType(vt_Owner)));
        // Size first, Allocated wider, Owner hidden through the header's menu.
        header->moveSection(header->visualIndex(details->ColumnOfViewType(vt_Size)), 0);
        header->resizeSection(details->ColumnOfViewType(vt_Alloc), 211);
        // The menu's actions are in the order of the logical columns, so a column number picks its
        // entry even after sections have been moved.
        details->Header()->ColumnMenu()->actions().at(details->ColumnOfViewType(vt_Owner))->trigger();
        // The move has to reach the options at once, before the window closes.
        EXPECT_EQ(guard.Get()->fColumns->Column(vt_Size).Media().GetItem(cmScreen).Order, 0);
        // The Extensions list's second column first, and its first wider.
        form.ExtensionsList->header()->moveSection(1, 0);
        form.ExtensionsList->header()->resizeSection(0, 177);
        // The data bar on a row of its own below the overview.
        form.removeToolBar(form.DataToolBar);
        // The break has to come before the bar is added, since it starts the row that the next bar
        // goes into. Removing a tool bar also hides it, hence the show() afterwards.
        form.addToolBarBreak();
        form.addToolBar(form.DataToolBar);
        form.DataToolBar->show();
        // The layout takes effect with a delay; closing earlier could store positions that do not
        // yet have the new row.
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return form.DataToolBar->y() > form.OverViewBand->y(); }));
        form.close();
    }
    restart();
    {
        TMainForm form(guard.Get());
        form.resize(1000, 700);
        form.show();
        TDetailsList* details = form.DetailsList();
        QHeaderView* header = details->header();
        EXPECT_EQ(header->visualIndex(details->ColumnOfViewType(vt_Size)), 0);
        EXPECT_EQ(header->sectionSize(details->ColumnOfViewType(vt_Alloc)), 211);
        EXPECT_TRUE(header->isSectionHidden(details->ColumnOfViewType(vt_Owner)));
        EXPECT_FALSE(header->isSectionHidden(details->ColumnOfViewType(vt_Name)));
        // Visual position 0 holds logical column 1, which is the move made in the first window.
        // The width below belongs to logical column 0, wherever it stands.
        EXPECT_EQ(form.ExtensionsList->header()->logicalIndex(0), 1);
        EXPECT_EQ(form.ExtensionsList->header()->sectionSize(0), 177);
        EXPECT_TRUE(WidgetTest::WaitFor([&] {
            return form.ScanToolBar->y() < form.OverViewBand->y() && form.OverViewBand->y() < form.DataToolBar->y();
        }));
        EXPECT_TRUE(form.toolBarBreak(form.DataToolBar));

        // From here on the general layout is no longer stored at closing. Both widths are changed
        // again, Allocated from 211 to 123 and the Extensions column from 177 to 99, to show which
        // of them survives.
        guard.Get()->fWriteOptionsOnAppClose = false;
        header->resizeSection(details->ColumnOfViewType(vt_Alloc), 123);
        form.ExtensionsList->header()->resizeSection(0, 99);
        // A column hidden in the options (as the options dialog does) while
        // the list still shows it: closing keeps the options' choice.
        guard.Get()->fColumns->Column(vt_Files).Media().GetItem(cmScreen).Visible = false;
        form.close();
    }
    restart();
    TMainForm form(guard.Get());
    // This window is never shown, so the stored columns must be in place without show().
    TDetailsList* details = form.DetailsList();
    EXPECT_EQ(details->header()->sectionSize(details->ColumnOfViewType(vt_Alloc)), 123);
    EXPECT_TRUE(details->header()->isSectionHidden(details->ColumnOfViewType(vt_Files)));
    // Still the width from the first window: the 99 set while the option was off was not stored.
    EXPECT_EQ(form.ExtensionsList->header()->sectionSize(0), 177);
}

TEST_F(MainFormTest, TheTreesNodesSeeTheGreyOutOption)
{
    TMainForm form(&options);
    // Both values are tried, so a host that ignored the option and returned a constant would fail
    // in one of the rounds.
    for (const bool grey : {true, false}) {
        options.setProperty("GreyOutDeletedFiles", grey);
        EXPECT_EQ(TreeNodeHost().GreyOutDeletedFiles(), grey);
    }
}

TEST(MainFormRestricted, RestrictedModeOffersNothingThatWrites)
{
    // Made without a database, the window would open the real dialog.
    TCancelledOptionsScope cancelledOptions;
    // A plain TEST and not the fixture, because the machine-wide setting has to be written before
    // the options are loaded, and the fixture would create its guard before the test body runs.
    for (bool restricted : {true, false}) {
        {
            // The inner block destroys the settings object before the guard below loads the
            // options.
            TKovRegIniFile machine(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
            machine.WriteBool(QString(), "RestrictedMode", restricted);
        }
        TProgramOptionsGuard guard;
        TMainForm form(guard.Get());
        form.UpdateScanActions();
        EXPECT_EQ(form.Roots()->RestrictedMode(), restricted);
        EXPECT_EQ(form.RootCombo->lineEdit()->isReadOnly(), restricted);
        EXPECT_FALSE(form.ScanNowAction->isEnabled()); // no root either way
        EXPECT_EQ(form.Containers()->VirtualRootAction()->isEnabled(), false);
    }
    // The value is machine-wide and would otherwise still be there for later tests.
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
}

TEST_F(MainFormTest, ControllerHandsOutANewOptionsDialogEachTime)
{
    TMainForm form(&options);
    // Fetched after the form is made, because the instance is expected to be that form's own
    // controller.
    IDiskSpaceManagementController* controller = TDiskSpaceManagementController::Instance();
    ASSERT_EQ(controller, form.Controller());
    // The fixture's scope replaces the function that creates the options dialog and keeps the
    // original in Real; this test puts it back to get actual dialogs.
    THarrowmereController::CreateOptionsUI = cancelledOptions.Real;
    const IOptionsUIPtr first = controller->GetOptionsUI();
    const IOptionsUIPtr second = controller->GetOptionsUI();
    // Both pointers are still held, so the two addresses can differ only if there really are two
    // objects.
    EXPECT_NE(first, second);
    // The Options dialog, owned by the window (its pages: OptionsDLGTest).
    auto* dialog = dynamic_cast<TOptionsDLG*>(first.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &form);
    // No root has been opened, so there is no current folder, while the tree's presenter exists
    // all the same.
    EXPECT_EQ(controller->GetCurrentFolder(), nullptr);
    EXPECT_NE(controller->GetPresenter(dvtDirectoryTree), nullptr);
}

// A work item that runs until it is told to stop.
class EndlessItem : public TBasicWorkItem {
public:
    // Keeps references only: the flags belong to the test and have to outlive the item, which runs
    // on a pool thread.
    EndlessItem(std::atomic<bool>& pStarted, std::atomic<bool>& pEnded) : fStarted(pStarted), fEnded(pEnded)
    {
    }
    void DoWork() override
    {
        fStarted = true;
        while (!Terminated())
            SleepUnlessTerminated(50);
        QThread::msleep(700); // longer than any fixed grace period
        // Set as the very last step, after the delay, so a shutdown that merely asks the item to
        // stop and does not wait for it leaves this false.
        fEnded = true;
    }

private:
    std::atomic<bool>& fStarted;
    std::atomic<bool>& fEnded;
};

TEST_F(MainFormTest, ClosingStopsAndWaitsForTheWorkItems)
{
    // Declared outside the block so that the flags outlive the form and the item still writing to
    // them. They are atomic because the worker thread sets them while this thread reads them.
    std::atomic<bool> started{false}, ended{false};
    {
        TMainForm form(&options);
        GlobalThreadPool().AddWorkItem(std::make_shared<EndlessItem>(started, ended));
        // Without this wait the window could close before the item has begun, and an item that
        // never ran would not set ended.
        while (!started)
            QThread::msleep(5);
    }
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(GlobalThreadPool().WorkActive());
}

TEST(StateDisplays, CaptionTellsTheScanState)
{
    struct Case {
        bool scanned, scanning;
        QString search;
        QString expected;
        // Rows that leave this out get false. When true it replaces the "scan in progress" text,
        // but a folder that is neither scanned nor being scanned still reads "not scanned yet".
        bool serviceStopped = false;
    } cases[] = {
        {true, false, "", "Harrowmere - Allocated - /data"},
        {false, true, "", "Harrowmere - Allocated - /data  \"scan in progress\""},
        {false, false, "", "Harrowmere - Allocated - /data  \"not scanned yet\""},
        {true, false, "Name like *.txt", "Harrowmere - Allocated - /data  [Name like *.txt]"},
        // A requested scan that no service will run says so, scanned before or not.
        {true, true, "", "Harrowmere - Allocated - /data  \"" + TStateDisplays::NoScanServiceText + "\"", true},
        {false, true, "", "Harrowmere - Allocated - /data  \"" + TStateDisplays::NoScanServiceText + "\"", true},
        {false, false, "", "Harrowmere - Allocated - /data  \"not scanned yet\"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStateDisplays::CaptionText("Harrowmere", vt_Alloc, "/data", c.scanned, c.scanning, c.search,
                                              c.serviceStopped),
                  c.expected);
}

// A window without root: only the status bar and the connection state.
class BarOnlyHost : public IStateDisplaysHost {
public:
    // Null here and in the root, selection and overview below: TStateDisplays has to cope with a
    // host that has none of them.
    TGlobalOptionsHM* Options() const override { return nullptr; }
    TCustomRootData* CurrentRoot() const override { return nullptr; }
    TBaseDataHM* SelectedElement() const override { return nullptr; }
    TViewType CurrentViewType() const override { return vt_Size; }
    bool ConnectionInterrupted() const override { return Interrupted; }
    QString SearchInformation() const override { return QString(); }
    // The interface asks for a modifiable bar from a const method, so the constness of the member
    // is cast away.
    TMainStatusBar* StatusBar() const override { return const_cast<TMainStatusBar*>(&Bar); }
    QWidget* OverviewPanel() const override { return nullptr; }
    int FormWidth() const override { return 1000; }
    void SetCaption(const QString& pCaption) override { Caption = pCaption; }
    TMainStatusBar Bar;
    bool Interrupted = false;
    QString Caption;
};

TEST(StateDisplays, HintsLeaveTheConnectionErrorInPlace)
{
    BarOnlyHost host;
    TStateDisplays displays(host);
    // The carriage return and the line feed each become a space, which gives the two spaces
    // expected below, and the trailing space is trimmed.
    displays.ShowHint("Open the\r\nfolder ");
    EXPECT_EQ(host.Bar.PanelText(3), "Open the  folder");
    displays.ShowHint(QString());
    EXPECT_EQ(host.Bar.PanelText(3), QString());
    // While the connection is interrupted, panel 3 belongs to the error text: neither showing a
    // hint nor clearing it may overwrite the message.
    host.Interrupted = true;
    host.Bar.SetPanelText(3, "Database Connection Error!");
    displays.ShowHint("Open the folder");
    displays.ShowHint(QString());
    EXPECT_EQ(host.Bar.PanelText(3), "Database Connection Error!");
    displays.UpdateCaption();
    // Without a root there is no path or state to tell, so the caption falls back to the
    // application's name.
    EXPECT_EQ(host.Caption, QCoreApplication::applicationName());
}

TEST(StateDisplays, DatabasePanelLeavesRoomForTheStatusText)
{
    TMainStatusBar bar;
    // Far wider than the room available, so the panel's width is set by the limit and not by its
    // text.
    bar.SetPanelText(4, QString(400, u'x'));
    const int formWidth = 900;
    bar.LayoutPanels(formWidth);
    // The spacing between the panels and a margin of 8 count as used width, just like the fixed
    // panels.
    const int gaps = bar.layout()->spacing() * TMainStatusBar::PanelCount + 8;
    const int fixed = bar.PanelWidth(0) + bar.PanelWidth(1) + bar.PanelWidth(2) + bar.PanelWidth(5) + gaps;
    // Panel 4 gets what is left once 280 is reserved for the status text. If the fixed part came
    // to 400, it would be 900 - 400 - 280 = 220.
    EXPECT_EQ(bar.PanelWidth(4), formWidth - fixed - 280);
    EXPECT_EQ(bar.PanelWidth(3), 280);
    bar.SetPanelText(4, "Firebird");
    bar.LayoutPanels(1200);
    // In a wide window a short text is not stretched: the panel takes the text's width plus 15.
    EXPECT_EQ(bar.PanelWidth(4), bar.TextWidth("Firebird") + 15);
    // Narrower than the fixed panels: nothing negative.
    bar.LayoutPanels(100);
    EXPECT_EQ(bar.PanelWidth(3), 0);
    EXPECT_EQ(bar.PanelWidth(4), 0);
    // Expected through QLocale, since the grouping character depends on the locale the test runs
    // under.
    EXPECT_EQ(TStateDisplays::CountText(1234567, "Files"), QLocale().toString(1234567) + " Files");
}

// A count or size longer than its panel's designed width ("152.237 dopp.
// Dateien" under German) widens its panel; the status texts give way, and a
// short text takes the designed width again.
TEST(StateDisplays, TheCountAndSizePanelsShowTheirTextsWhole)
{
    TMainStatusBar bar;
    bar.resize(1000, 24);
    bar.show();
    bar.LayoutPanels(1000);
    // Taken from panel 1 but used for panel 2 as well, so the test also demands that both have the
    // same designed width.
    const int designed = bar.PanelWidth(1);
    const int status = bar.PanelWidth(3);
    for (const int panel : {1, 2}) {
        SCOPED_TRACE(panel);
        const QString text = QStringLiteral("152.237 dopp. Dateien");
        bar.SetPanelText(panel, text);
        // Lets the layout reach the label, whose real geometry is measured next. LayoutPanels is
        // not called again: setting the text has to adjust the widths by itself.
        QApplication::processEvents();
        QLabel* label = bar.Panel(panel);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text));
        // The status panel gives up exactly what the other one gained: a panel growing from 100 to
        // 140 takes 40 from it.
        EXPECT_EQ(bar.PanelWidth(3), status - (bar.PanelWidth(panel) - designed));
        bar.SetPanelText(panel, QStringLiteral("5 Dateien"));
        // Returning to the designed width also restores the start for the second round, which
        // compares against the same two values.
        EXPECT_EQ(bar.PanelWidth(panel), designed);
        EXPECT_EQ(bar.PanelWidth(3), status);
    }
}

} // namespace
