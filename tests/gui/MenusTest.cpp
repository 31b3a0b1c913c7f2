/*
 * Exercises the main window's menus, toolbars and page commands by firing their actions, then
 * reads the result back from the options, the active page, the dialogs asked for or the file
 * system. The fixture builds the window over guarded options, and a test that changes an option
 * directly calls UpdateMenuActions before it looks at visibility or enabled state. Where a command
 * would open a dialog or a browser, the test first puts a recorder or a scripted answer in its
 * place. The parameterized tests at the end scan a planted folder first, because they compare the
 * files listed, and repeat for two database engines.
 */
#include "MainForm.h"

#include "ScannedFolderFixture.h"

#include "CancelledOptionsScope.h"
#include "ChartTabs.h"
#include "DetailsPopup.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "FileDataHM.h"
#include "HarrowmereController.h"
#include "LabelledFile.h"
#include "ProgramOptionsGuard.h"
#include "Network.h"
#include "ScriptedDialogPresenter.h"
#include "SmbClient.h"
#include "SoftwareCentre.h"
#include "TestSmbd.h"
#include "TestEnv.h"
#include "TrashStore.h"
#include "WidgetTestUtils.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The menu's entries, one a line: the path of captions, a submenu's own
// entries below it, "-" for a separator, the shortcut in brackets.
QStringList MenuLines(const QList<QAction*>& pActions, const QString& pPath)
{
    // Walks the actions depth first and passes each submenu the line of its parent plus " > " as
    // prefix, so "&File" leads to "&File > &Export" and then to "&File > &Export > -".
    QStringList lines;
    for (QAction* action : pActions) {
        // A hidden action is left out together with its whole submenu, so the result holds what a
        // user could see and not what was merely created.
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            lines << pPath + "-";
            continue;
        }
        QString line = pPath + action->text();
        // PortableText gives the same key names on every platform and in every language, which
        // lets the expected text say "Ctrl+O" literally.
        if (!action->shortcut().isEmpty())
            line += " [" + action->shortcut().toString(QKeySequence::PortableText) + "]";
        lines << line;
        // menu() is null for a plain command, so the recursion ends there; a submenu's entries
        // directly follow the line of the action that opens it.
        if (QMenu* sub = action->menu())
            lines << MenuLines(sub->actions(), line + " > ");
    }
    return lines;
}

// The options dialog records the pages it is opened on.
class TRecordedOptions : public IOptionsUI {
public:
    // Keeps a reference to the caller's list, which must therefore outlive this object.
    explicit TRecordedOptions(QList<int>& pPages) : fPages(pPages) {}
    // Returns at once instead of waiting for a user, so the action that opened the dialog finishes
    // inside trigger() and the page can be checked on the next line.
    int ShowModal(int pPage) override
    {
        fPages << pPage;
        return 2;
    }

private:
    QList<int>& fPages;
};

// Builds a new window for each test. The members are initialized in the order they are declared,
// and that order matters: the folder and the options must exist before the constructor's body uses
// them.
class MenusTest : public ::testing::Test {
protected:
    // The search folders and the start page are set before the window is created, so its
    // construction already works with them; a test that changes the folders later has to build the
    // menu again.
    MenusTest()
    {
        // No software centre unless a test installs one.
        TSoftwareCentre::SetSearchFolders({noCentre}, {noCentre});
        options.fTabIndex = TMainForm::ChartSheet;
        form = std::make_unique<TMainForm>(&options);
    }
    ~MenusTest() override
    {
        // The window goes first, while the options it was given a pointer to still exist and
        // before the static settings below change under it.
        form.reset();
        // This flag is static and outlasts the fixture, so it is set again here for the tests that
        // follow one that ran without a GUI.
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TSoftwareCentre::SetSearchFolders({}, {});
    }
    const QString noCentre = TestEnv::makeTempDir(QStringLiteral("no-software-centre"));
    TCancelledOptionsScope cancelledOptions;
    TProgramOptionsGuard guard;
    // Refers to the object the guard holds, so the guard has to be declared above it; both the
    // tests and the window work on this one object.
    TGlobalOptionsHM& options = *guard.Get();
    std::unique_ptr<TMainForm> form;
};

// Compares the whole menu bar as one list, so an entry that is added, lost, renamed, moved or
// given another shortcut makes the test fail.
TEST_F(MenusTest, TheMenuBarHoldsTheCommandsInTheirOrderWithCaptionsAndShortcuts)
{
    // The web access entry is hidden while there is no address, and the list below expects it
    // under Help. The address is therefore set first and the actions are refreshed after it.
    options.fWebAccessAddress = "https://example.org/web";
    form->UpdateMenuActions();
    // The ampersands are part of the captions and mark the access keys. A shortcut stands only at
    // the entry that owns it: the text export has Ctrl+Shift+T under File, while the same export
    // for the selected folder shows none.
    const QStringList expected{
        "&File",
        "&File > &Select Directory...",
        "&File > -",
        "&File > &Load XML Report... [Ctrl+O]",
        "&File > Save Report As &XML... [Ctrl+S]",
        "&File > Send b&y email",
        "&File > &Export",
        "&File > &Export > &Copy to Clipboard [Ctrl+Shift+C]",
        "&File > &Export > Save to &Text File... [Ctrl+Shift+T]",
        "&File > &Export > &Save to CSV File...",
        "&File > &Export > Save to &Excel File... [Ctrl+E]",
        "&File > &Export > Save to &HTML File... [Ctrl+H]",
        "&File > &Export > Save to &PDF File... [Ctrl+Shift+P]",
        "&File > &Export > -",
        "&File > &Export > C&ustomize...",
        "&File > -",
        "&File > &Print Report... [Ctrl+P]",
        "&File > P&rint Chart...",
        "&File > Page Set&up...",
        "&File > -",
        "&File > Recent &Files",
        "&File > -",
        "&File > Ex&it [Alt+F4]",
        "&Branch",
        "&Branch > &Reload",
        "&Branch > R&emove from Tree",
        "&Branch > -",
        "&Branch > E&xpand",
        "&Branch > E&xpand > &Full Expand",
        "&Branch > E&xpand > -",
        "&Branch > E&xpand > To Level &1",
        "&Branch > E&xpand > To Level &2",
        "&Branch > E&xpand > To Level &3",
        "&Branch > E&xpand > To Level &4",
        "&Branch > E&xpand > To Level &5",
        "&Branch > E&xpand > To Level &6",
        "&Branch > E&xpand > -",
        "&Branch > E&xpand > Expand Folder &over: xxx MB",
        "&Branch > E&xpand > Set &Minimum Size",
        "&Branch > -",
        "&Branch > Export &Selected Folder",
        "&Branch > Export &Selected Folder > &Copy to Clipboard",
        "&Branch > Export &Selected Folder > Save to &Text File...",
        "&Branch > Export &Selected Folder > Save to &CSV File...",
        "&Branch > Export &Selected Folder > Save to &Excel File...",
        "&Branch > Export &Selected Folder > Save to &HTML File...",
        "&Branch > Export &Selected Folder > Save to &PDF File...",
        "&Branch > Export &Selected Folder > -",
        "&Branch > Export &Selected Folder > &Print Report...",
        "S&can",
        "S&can > &Select Directory...",
        "S&can > -",
        "S&can > S&can Directory Now",
        "S&can > &Delete Directory from Database",
        "S&can > -",
        "S&can > C&onfigure Scans...",
        "&View",
        "&View > Tool&bars",
        "&View > Tool&bars > &Scan",
        "&View > Tool&bars > &Data",
        "&View > Tool&bars > &Overview",
        "&View > Tool&bars > -",
        "&View > Tool&bars > &Charts",
        "&View > Tool&bars > &History",
        "&View > Tool&bars > D&etails",
        "&View > Tool&bars > E&xtensions",
        "&View > Tool&bars > &Users",
        "&View > Tool&bars > &Top 100 Files",
        "&View > Tool&bars > Du&plicate Files",
        "&View > Tool&bars > D&istributions",
        "&View > Show List of &Scans",
        "&View > -",
        "&View > &Right Pane",
        "&View > &Right Pane > &Pie Chart",
        "&View > &Right Pane > &Bar Chart",
        "&View > &Right Pane > Tree &Map",
        "&View > &Right Pane > -",
        "&View > &Right Pane > &History",
        "&View > &Right Pane > &Details",
        "&View > &Right Pane > &Extensions",
        "&View > &Right Pane > &Users",
        "&View > &Right Pane > &Top 100 Files",
        "&View > &Right Pane > Dup&licate Files",
        "&View > &Right Pane > Age of &Files",
        "&View > &Right Pane > &Size of Files",
        "&View > &Right Pane > S&imilar Folders",
        "&View > -",
        "&View > D&ecimals",
        "&View > D&ecimals > &0",
        "&View > D&ecimals > &1",
        "&View > D&ecimals > &2",
        "&View > D&ecimals > &3",
        "&View > -",
        "&View > Si&ze [Ctrl+1]",
        "&View > &Allocated Space [Ctrl+2]",
        "&View > &Percent [Ctrl+3]",
        "&View > Optica&l media [Ctrl+4]",
        "&View > Number of &Files [Ctrl+5]",
        "&View > -",
        "&View > Values in B&ytes [Ctrl+B]",
        "&View > Values in &KB [Ctrl+K]",
        "&View > Values in &MB [Ctrl+M]",
        "&View > Values in &GB [Ctrl+G]",
        "&View > Values in &TB [Ctrl+T]",
        "&View > Automat&ic Unit [Ctrl+I]",
        "&View > -",
        "&View > S&how Details Flat",
        "&View > Hi&de Empty Folders",
        "&View > Sho&w size changes in tree",
        "&View > Show Checkbo&xes",
        "&View > Save Check States to Database",
        "&View > Load Check States from Database",
        "&View > -",
        "&View > &Options...",
        "&Sort",
        "&Sort > Sort By &Name",
        "&Sort > Sort By &Size",
        "&Tools",
        "&Tools > Group all Scans in &Container",
        "&Tools > &Move Checked Files...",
        "&Tools > -",
        "&Tools > &Show Previous Scan Sizes",
        "&Tools > &Deactivate Previous Sizes",
        "&Tools > -",
        "&Tools > &Empty Trash",
        "&Tools > Connect &Network Drive",
        "&Tools > -",
        "&Tools > O&ptions...",
        "S&earch / Filter",
        "S&earch / Filter > &Configure...",
        "S&earch / Filter > &Deactivate Filter",
        "S&earch / Filter > -",
        "&Help",
        "&Help > Show &help [F1]",
        "&Help > &F.A.Q.",
        "&Help > &Quickstart",
        "&Help > W&eb Access",
        "&Help > &What's New?",
        "&Help > -",
        "&Help > Check for &Update...",
        "&Help > -",
        "&Help > &About...",
    };
    // The empty path makes the top captions start their lines without a prefix.
    const QStringList lines = MenuLines(form->menuBar()->actions(), QString());
    EXPECT_EQ(lines, expected) << lines.join('\n').toStdString();
    // Offered only where the machine's settings name a version service (none here).
    EXPECT_FALSE(form->CheckForUpdateAction->isEnabled());
}

TEST_F(MenusTest, EveryCommandIsNamedForItsMemberAndEachExportCarriesItsMedium)
{
    // The medium is stored as the action's data. Report and selected-folder commands share values,
    // such as cmText for both text exports, so the medium alone does not tell which of the two was
    // chosen.
    const QList<std::pair<QAction*, int>> exports{
        {form->CopyToClipboardAction, cmScreen},     {form->TextExportAction, cmText},
        {form->CSVExportAction, cmCSV},              {form->ExcelExportAction, cmExcel},
        {form->HTMLExportAction, cmHTML},            {form->PDFExportAction, cmPDF},
        {form->PrintAction, cmPrinter},              {form->ExportEmailAction, cmMail},
        {form->CopySubfolderToClipboardAction, cmScreen}, {form->TextSubfolderExportAction, cmText},
        {form->CSVSubfolderExportAction, cmCSV},     {form->ExcelSubfolderExportAction, cmExcel},
        {form->HTMLSubfolderExportAction, cmHTML},   {form->PDFSubFolderExportAction, cmPDF},
        {form->PrintSubfolderAction, cmPrinter},     {form->XMLExportAction, cmXML},
        {form->DirectPrintAction, cmPrinter}};
    for (const auto& [action, medium] : exports) {
        // Stops the test on a null member before the next line dereferences it.
        ASSERT_TRUE(action);
        EXPECT_EQ(action->data().toInt(), medium) << action->objectName().toStdString();
    }
    // Each member is the window's action of its own name.
    const QList<std::pair<const char*, QAction*>> named{
        {"XMLImportAction", form->XMLImportAction},
        {"CustomizeExportAction", form->CustomizeExportAction},
        {"ReloadSelectedNodeAction", form->ReloadSelectedNodeAction},
        {"RemoveNodeTemporarAction", form->RemoveNodeTemporarAction},
        {"CompressAction", form->CompressAction},
        {"DecompressAction", form->DecompressAction},
        {"CompressListAction", form->CompressListAction},
        {"DecompressListAction", form->DecompressListAction},
        {"AddAnnotationAction", form->AddAnnotationAction},
        {"SaveCheckStatesToDatabaseAction", form->SaveCheckStatesToDatabaseAction},
        {"LoadCheckStatesFromDatabaseAction", form->LoadCheckStatesFromDatabaseAction},
        {"MoveAction", form->MoveAction},
        {"MoveDetailsAction", form->MoveDetailsAction},
        {"MoveDuplicatesAction", form->MoveDuplicatesAction},
        {"ShowCheckboxesAction", form->ShowCheckboxesAction},
        {"ShowDetailsPlainAction", form->ShowDetailsPlainAction},
        {"EmptyRecycleBinAction", form->EmptyRecycleBinAction},
        {"ResetToolbarsAction", form->ResetToolbarsAction}};
    for (const auto& [name, action] : named) {
        ASSERT_TRUE(action) << name;
        // findChild searches by object name through all descendants, so this fails both when the
        // action bears another name and when the name leads to a different object.
        EXPECT_EQ(form->findChild<QAction*>(name), action) << name;
    }
    // The duplicates page and the Details list show the window's commands.
    EXPECT_EQ(form->Duplicates()->MoveDuplicatesAction, form->MoveDuplicatesAction);
    // Compares pointers: the list must hold the very same QAction, so that its text, enabled state
    // and trigger are shared with the window.
    EXPECT_EQ(form->DetailsPopup()->MoveDetailsAction, form->MoveDetailsAction);
    EXPECT_TRUE(form->DetailsPopup()->Menu()->actions().contains(form->AddAnnotationAction));
}

TEST_F(MenusTest, ATabToolbarToggleShowsItsPageAndItsBarAndIsKeptInTheOptionsFile)
{
    struct TCase {
        QAction* Action;
        int Page;
        // A pointer to a member lets the one loop below read and write a different option in each
        // case, with options.*test.Option.
        bool TGlobalOptionsHM::*Option;
    };
    const QList<TCase> cases{
        {form->ShowChartsToolbarAction, TMainForm::ChartSheet, &TGlobalOptionsHM::fShowChartToolbar},
        {form->ShowHistoryToolbarAction, TMainForm::HistorySheet, &TGlobalOptionsHM::fShowHistoryToolbar},
        {form->ShowDetailsToolbarAction, TMainForm::DetailsSheet, &TGlobalOptionsHM::fShowDetailsListToolbar},
        {form->ShowExtensionsToolbarAction, TMainForm::ExtensionsSheet,
         &TGlobalOptionsHM::fShowExtensionsListToolbar},
        {form->ShowUsersToolbarAction, TMainForm::UsersSheet, &TGlobalOptionsHM::fShowUsersListToolbar},
        {form->ShowTop100FilesToolbarAction, TMainForm::TopFilesSheet, &TGlobalOptionsHM::fShowTopFilesListToolbar},
        {form->ShowDuplicateFilesToolbarAction, TMainForm::DuplicatesSheet,
         &TGlobalOptionsHM::fShowDuplicatesListToolbar},
        {form->ShowDistributionToolbarAction, TMainForm::DistributionSheet,
         &TGlobalOptionsHM::fShowDistributionToolBar}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Action->objectName().toStdString());
        // Another page is shown while the bar is switched off and on again.
        const int other = test.Page == TMainForm::ChartSheet ? TMainForm::HistorySheet : TMainForm::ChartSheet;
        // Starting from a different page makes the later check of the active page meaningful. The
        // charts case starts on the history page, and the other cases start on the charts page.
        form->SetActivePage(other);
        // Sets the option directly, so that the trigger has to turn it off whatever value it had
        // before.
        options.*test.Option = true;
        test.Action->trigger();
        EXPECT_FALSE(options.*test.Option);
        EXPECT_EQ(form->ActivePage(), test.Page);
        // The window is not shown in this test, so isVisible() would be false for every bar.
        // isHidden() tells whether the bar itself was hidden.
        EXPECT_TRUE(form->PageToolBars[test.Page]->isHidden());
        // Brings the check mark in line with the option, which was set above without going through
        // the action.
        form->UpdateMenuActions();
        EXPECT_FALSE(test.Action->isChecked());
        ASSERT_TRUE(options.WriteOptions());
        // Puts the opposite value in memory after writing, so the false found after ReadOptions
        // can only have come from the file.
        options.*test.Option = true;
        options.ReadOptions(false);
        EXPECT_FALSE(options.*test.Option) << "read back from the options file";

        // The way back starts from the other page again, so switching a bar on must also bring its
        // page to the front.
        form->SetActivePage(other);
        test.Action->trigger();
        EXPECT_TRUE(options.*test.Option);
        EXPECT_EQ(form->ActivePage(), test.Page);
        EXPECT_FALSE(form->PageToolBars[test.Page]->isHidden());
        EXPECT_TRUE(test.Action->isChecked());
    }
}

// Hides the bars through their options, then resets for several screen widths and checks both the
// line breaks and the places the bars really take.
TEST_F(MenusTest, ResetToolbarsShowsEveryBarAndPutsTheDataBarBesideTheScanBarOnAWideScreen)
{
    form->resize(1200, 700);
    // The window must be shown, because the checks below use isVisible() and the y positions of a
    // real layout.
    form->show();
    for (bool TGlobalOptionsHM::*option :
         {&TGlobalOptionsHM::fShowScanToolBar, &TGlobalOptionsHM::fShowDataToolBar,
          &TGlobalOptionsHM::fShowOverViewPanel, &TGlobalOptionsHM::fShowChartToolbar,
          &TGlobalOptionsHM::fShowDetailsListToolbar, &TGlobalOptionsHM::fShowHistoryToolbar})
        options.*option = false;
    // The options were written directly, so both updates are needed to carry them over to the
    // bars.
    form->UpdateDisplayActions();
    form->UpdatePageToolBars();
    // Makes sure the starting state is really a hidden bar; otherwise the reset would have nothing
    // to prove.
    ASSERT_TRUE(form->DataToolBar->isHidden());

    // Wide and narrow alternate, so each reset has to undo the arrangement of the one before. The
    // last two stand on either side of the limit: 1600 puts the data bar beside the scan bar, 1599
    // puts it below.
    for (int width : {1920, 1280, 1600, 1599}) {
        SCOPED_TRACE(width);
        form->ResetToolbars(width);
        // Lets the pending layout events run, since the y positions read below are only up to date
        // afterwards.
        QCoreApplication::processEvents();
        for (QToolBar* bar : {form->ScanToolBar, form->DataToolBar, form->OverViewBand})
            EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
        const bool beside = width >= 1600;
        // toolBarBreak is true when a new line begins before the bar, so it must be the opposite
        // of standing beside the scan bar.
        EXPECT_EQ(form->toolBarBreak(form->DataToolBar), !beside);
        EXPECT_TRUE(form->toolBarBreak(form->OverViewBand));
        if (beside)
            EXPECT_EQ(form->DataToolBar->y(), form->ScanToolBar->y());
        else
            EXPECT_GT(form->DataToolBar->y(), form->ScanToolBar->y());
        // y grows downwards, so the overview band lies under the data bar at every width.
        EXPECT_GT(form->OverViewBand->y(), form->DataToolBar->y());
    }
    // The reset must also turn the options back on, not only show the widgets; all six were
    // switched off before the loop.
    EXPECT_TRUE(options.fShowScanToolBar && options.fShowDataToolBar && options.fShowOverViewPanel);
    EXPECT_TRUE(options.fShowChartToolbar && options.fShowDetailsListToolbar && options.fShowHistoryToolbar);
    EXPECT_FALSE(form->PageToolBars[TMainForm::ChartSheet]->isHidden());
}

TEST_F(MenusTest, TheFlatDetailsListAsksFirstExceptWithoutGui)
{
    {
        // The scripted answer refuses the question, so the option and its check mark must both
        // stay off.
        TScriptedDialogs no({mrNo});
        form->ShowDetailsPlainActionExecute();
        EXPECT_FALSE(options.ShowDetailsPlain());
        EXPECT_FALSE(form->ShowDetailsPlainAction->isChecked());
        ASSERT_EQ(no.Presenter->Texts.size(), 1);
        EXPECT_TRUE(no.Presenter->Texts[0].contains("This option could result in a long Details list."));
    }
    options.SetNOGUI(true);
    // The answer would again be No, so if the question were still asked the option would stay off.
    // That it is on afterwards shows that nothing was asked, as does the empty list of texts.
    TScriptedDialogs none({mrNo});
    form->ShowDetailsPlainActionExecute();
    EXPECT_TRUE(options.ShowDetailsPlain());
    EXPECT_TRUE(none.Presenter->Texts.isEmpty());
    // Turning it off never asks.
    form->ShowDetailsPlainActionExecute();
    EXPECT_FALSE(options.ShowDetailsPlain());
    EXPECT_TRUE(none.Presenter->Texts.isEmpty());
}

TEST_F(MenusTest, DialogCommandsOpenTheirOptionsPage)
{
    QList<int> pages;
    // The factory hands out the recorder in place of the real dialog. The lambda holds the page
    // list by reference, so what ShowModal appends is seen directly by the loop below.
    THarrowmereController::CreateOptionsUI = [&pages](TMainForm*) {
        return std::make_shared<TRecordedOptions>(pages);
    };
    // The file groups command is enabled only while extensions are grouped, and trigger() does
    // nothing on a disabled action. The option therefore has to be set, and the actions refreshed,
    // before the loop.
    options.fGroupExtensionsByFileType = true;
    options.fShowFileAges = false;
    // The number is the page that ShowModal must receive; both general options commands pass the
    // same -1.
    const QList<std::pair<QAction*, int>> cases{{form->OptionsAction, -1},
                                                {form->ToolsOptionsAction, -1},
                                                {form->ConfigureFileGroupsAction, 2},
                                                {form->Duplicates()->ShowDuplicatesOptionsAction, 3},
                                                {form->DistributionOptionsAction, 4}};
    form->UpdateMenuActions();
    for (const auto& [action, page] : cases) {
        // Emptied for each case, so the comparison with a list of one element also proves that the
        // dialog was opened exactly once.
        pages.clear();
        action->trigger();
        EXPECT_EQ(pages, QList<int>{page}) << action->objectName().toStdString();
    }
    EXPECT_EQ(options.fDistributionsTabIndex, 1);
    options.fGroupExtensionsByFileType = false;
    form->UpdateMenuActions();
    EXPECT_FALSE(form->ConfigureFileGroupsAction->isEnabled());
}

TEST_F(MenusTest, RightPaneCommandsShowTheirPage)
{
    // The similar folders command comes last on purpose: the chart type checked after the loop is
    // the one it leaves behind.
    const QList<std::pair<QAction*, int>> cases{{form->ShowDetailsAction, TMainForm::DetailsSheet},
                                                {form->ShowExtensionsAction, TMainForm::ExtensionsSheet},
                                                {form->ShowUsersAction, TMainForm::UsersSheet},
                                                {form->ShowTopFilesAction, TMainForm::TopFilesSheet},
                                                {form->ShowDuplicateFilesAction, TMainForm::DuplicatesSheet},
                                                {form->ShowSimilarFoldersAction, TMainForm::SimilarFoldersTab}};
    for (const auto& [action, page] : cases) {
        action->trigger();
        EXPECT_EQ(form->ActivePage(), page) << action->objectName().toStdString();
        EXPECT_TRUE(action->isChecked());
    }
    EXPECT_EQ(options.ChartType(), dvtSimilarFolders);
    // The details command was checked in the first round, so this shows that choosing another page
    // takes the mark away again.
    EXPECT_FALSE(form->ShowDetailsAction->isChecked());
}

TEST_F(MenusTest, WebAccessOpensItsAddressAndIsHiddenWithoutOne)
{
    QStringList opened;
    // The hook is static, so the previous function is kept and put back once the command has run;
    // the replacement refers to a local list and must not outlive this test.
    const auto previous = TDialog::OpenAddress;
    // Records the address and reports success, so no browser is started.
    TDialog::OpenAddress = [&opened](const QString& pAddress) {
        opened << pAddress;
        return true;
    };
    form->UpdateMenuActions();
    EXPECT_FALSE(form->WebAccess->isVisible());
    options.fWebAccessAddress = "https://example.org/access";
    form->UpdateMenuActions();
    EXPECT_TRUE(form->WebAccess->isVisible());
    form->WebAccess->trigger();
    TDialog::OpenAddress = previous;
    EXPECT_EQ(opened, QStringList{"https://example.org/access"});
}

TEST_F(MenusTest, EmptyRecycleBinEmptiesTheTrashButNoFolderALinkInItPointsAt)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("menus-trash"));
    const QString trash = TTrashStore::HomeTrash();
    // The test empties the trash for real, so it stops here unless the trash lies below the data
    // folder set in the environment.
    ASSERT_TRUE(trash.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "a test's own trash";
    // This file sits in the folder that the link will point at, and it must survive the emptying.
    const QString kept = TestEnv::writeFile(dir + "/linked/kept.txt", "kept");
    QString trashed;
    // MoveToTrash returns 0 on success and fills in the path the file has inside the trash, which
    // is checked again after emptying.
    ASSERT_EQ(TTrashStore::MoveToTrash(TestEnv::writeFile(dir + "/gone.txt", "gone"), &trashed), 0u);
    // The link is put straight into the folder of trashed files and not moved there through the
    // store. Its target is the folder with the kept file.
    ASSERT_TRUE(QFile::link(dir + "/linked", trash + "/files/linked"));
    // Emptying reaches every trash of the user: only where the test's own is alone.
    if (TTrashStore::TrashFolders() != QStringList{trash}) {
        // GTEST_SKIP leaves the function at once, so both folders have to be removed before it.
        QDir(dir).removeRecursively();
        QDir(trash).removeRecursively();
        GTEST_SKIP() << "this computer has other trash folders of this user";
    }
    form->EmptyRecycleBinAction->trigger();
    EXPECT_FALSE(QFile::exists(trashed));
    // isSymLink() looks at the link itself. exists() would follow it to its target and so would
    // not notice a link left dangling.
    EXPECT_FALSE(QFileInfo(trash + "/files/linked").isSymLink());
    EXPECT_TRUE(TTrashStore::Entries().isEmpty());
    // The unchanged content shows that emptying removed the link without descending into the
    // folder behind it.
    EXPECT_EQ(TestEnv::readFile(kept), "kept");
    QDir(dir).removeRecursively();
    QDir(trash).removeRecursively();
}

TEST_F(MenusTest, AddRemoveSoftwareShowsOnlyWhereASoftwareCentreIsInstalled)
{
    EXPECT_FALSE(form->SoftwareDLGAction->isVisible());
    EXPECT_FALSE(MenuLines(form->ToolsMenu->actions(), "").join('\n').contains("Software"));

    const QString programs = TestEnv::makeTempDir(QStringLiteral("software-centre"));
    // A small shell script plays the software centre. When run it creates a file named after
    // itself with ".ran" added, here "plasma-discover.ran", as proof of the start.
    const QString centre = TestEnv::writeFile(programs + "/plasma-discover", "#!/bin/sh\ntouch \"$0.ran\"\n");
    // A newly written file is not executable, and without this permission the script could not be
    // started.
    QFile::setPermissions(centre, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TSoftwareCentre::SetSearchFolders({programs}, {programs});
    // The window was built while the search folder held no program, so the menu is built again to
    // take up the new one.
    form->BuildMainMenu();
    EXPECT_TRUE(form->SoftwareDLGAction->isVisible());
    EXPECT_TRUE(form->ScanToolBar->actions().contains(form->SoftwareDLGAction));
    form->SoftwareDLGAction->trigger();
    // The program runs as a process of its own, so the marker file may appear some time after
    // trigger() has returned.
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return QFile::exists(centre + ".ran"); }, 20000));
}

// The share is connected with the login typed into the form: its folders
// can be listed afterwards with that login.
TEST_F(MenusTest, ConnectNetworkDriveConnectsTheShareWithTheLoginTyped)
{
    QString whyNot;
    TestSmbd* smb = TestSmbd::Get(&whyNot);
    if (!smb)
        GTEST_SKIP() << whyNot.toStdString();
    TSmbClient::SetPort(quint16(smb->Port()));
    TSmbClient::RegisterWithNetwork();
    const QString share = "//" + smb->Address() + "/data";
    // The clean-up sits in a destructor so that it also runs when a failed ASSERT leaves the test
    // early. It disconnects the share before it resets the port.
    struct TReset {
        QString share;
        ~TReset()
        {
            TNetwork::DisconnectNetworkResource(share, true);
            TSmbClient::SetPort(0);
        }
    } reset{share};
    QList<TSmbFileInfo> entries;
    QString error;
    // Without a login the listing must fail at first. If the share were open to guests, the
    // success at the end would say nothing about the login typed in.
    ASSERT_NE(TSmbClient::ListFolder(smb->Address(), "data", "", entries, error), 0u) << "no guest access";

    WidgetTest::InstallModalGuard(30000);
    // Must be registered before the trigger, because the modal dialog holds up trigger() until
    // something closes it.
    WidgetTest::OnNextModal([&](QWidget* w) {
        // The fields are told apart only by their order: share, user, password. The count and the
        // password echo mode are checked first, so a changed form is noticed before text goes into
        // the wrong field.
        const QList<QLineEdit*> edits = w->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 3);
        EXPECT_EQ(edits[2]->echoMode(), QLineEdit::Password);
        // The share is typed with backslashes, two before the address and one before "data", while
        // the clean-up names the same share with forward slashes.
        edits[0]->setText("\\\\" + smb->Address() + "\\data");
        edits[1]->setText(smb->User());
        edits[2]->setText(smb->Password());
        qobject_cast<QDialog*>(w)->accept();
    });
    form->NetworkDriveConnectAction->trigger();
    // The same call as before the dialog, again without a login, so a result of 0 depends on the
    // connection made in between.
    EXPECT_EQ(TSmbClient::ListFolder(smb->Address(), "data", "", entries, error), 0u) << error.toStdString();
}

// The File and View menus and the bars reset for the screen's width, as a
// person sees them (run on 1280 and 1920 pixel wide X screens).
TEST_F(MenusTest, Pictures)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    const int width = form->screen()->availableGeometry().width();
    // Leaves a margin of 20 pixels and caps the width: a 1280 pixel screen gives 1260, and a 1920
    // pixel one gives 1900 - 20 = 1880.
    form->resize(std::min(width, 1900) - 20, 600);
    form->move(0, 0);
    form->show();
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return form->isVisible(); }));
    form->ResetToolbarsAction->trigger();
    WidgetTest::Idle(300);
    EXPECT_EQ(form->toolBarBreak(form->DataToolBar), width < 1600);
    WidgetTest::SaveShot(form.get(), QStringLiteral("main_window_toolbars_reset_%1").arg(width));
    // The menus are pictured only on the narrow screen; a wide one ends here with the toolbar
    // picture.
    if (width >= 1600)
        return;
    for (QMenu* menu : {form->FileMenu, form->ViewMenu}) {
        form->UpdateMenuActions();
        const QRect item = form->menuBar()->actionGeometry(menu->menuAction());
        // The item's rectangle is in the menu bar's coordinates, so it is mapped to the screen.
        // popup() returns at once, unlike exec(), which leaves the test free to take the picture.
        menu->popup(form->menuBar()->mapToGlobal(item.bottomLeft()));
        WidgetTest::Idle(300);
        WidgetTest::SaveScreenShot(form.get(), "main_window_menu_" + menu->objectName());
        menu->hide();
    }
}

} // namespace

namespace MenusTesting {

using WidgetTest::WaitFor;

// "Per Directory" on the Top 100 Files and Duplicate Files bars, over a
// folder whose "sub" holds one duplicate pair and "other" another.
class PerDirectoryButton : public TScannedFolderFixture, public ::testing::WithParamInterface<TDBType> {
protected:
    TDBType Engine() const override { return GetParam(); }
    // The order counts: the files must exist before the scan, and the folder must be scanned
    // before the window opens on it and "sub" can be selected.
    void PlantAndScan() override
    {
        // Pairs of one name, size and time (the default criteria).
        const QDateTime day(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        // Four files make two pairs. Size and time are the same for all, so only the names x.bin
        // and y.bin keep the pairs apart; each pair lies wholly inside "sub" or "other".
        for (const QString path : {"sub/x.bin", "sub/deep/x.bin", "other/y.bin", "other/more/y.bin"})
            WriteLabelledFile(folder + "/" + path, QFileInfo(path).baseName().toLatin1(), 6000, day);
        ScanWithBench(folder, cs);
        options().fDuplicatesMinValue = 1;
        Open(folder);
        ASSERT_TRUE(form->SelectPathInTree(folder + "/sub"));
        // Waits until the selection's data really is "sub", since the per-directory lists depend
        // on the selected folder.
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData()->GetFullPath() == folder + "/sub"; }));
    }
    // The files the page's list shows, below the scanned folder.
    QStringList Listed(int pPage)
    {
        QStringList paths;
        if (pPage == TMainForm::TopFilesSheet) {
            // Cuts off the scanned folder and the slash after it: with "/tmp/d", six characters
            // long, "/tmp/d/sub/x.bin" is read from position 7 and leaves "sub/x.bin".
            for (TBaseDataHM* element : dynamic_cast<TDetailsList*>(form->TopFilesList)->Elements())
                paths << element->GetFullPath().mid(folder.size() + 1);
        } else {
            TDuplicatesList& list = *form->Duplicates()->List;
            // When the load does not succeed, the empty list matches neither expected list, so a
            // caller inside WaitFor simply tries again.
            if (!form->Duplicates()->LoadAllDuplicateFiles(false))
                return {};
            // The top nodes are the duplicate groups; their files are put into one flat list so
            // that both pages can be compared with the same expectations.
            for (TVirtualNode* group = list.Model()->Root()->FirstChild(); group; group = group->NextSibling())
                for (TFileDataHM* file : list.FilesOf(group))
                    paths << file->GetFullPath().mid(folder.size() + 1);
        }
        // The pages may order their files differently, so the paths are sorted; the expected lists
        // in the test are written in the same sorted order.
        paths.sort();
        return paths;
    }
};

// On each page the button shows that page's option; a click flips it alone
// and reloads the list for the folder selected in the tree (or the root).
TEST_P(PerDirectoryButton, FlipsThePagesOptionAndReloadsItsList)
{
    const QStringList all{"other/more/y.bin", "other/y.bin", "sub/deep/x.bin", "sub/x.bin"};
    const QStringList sub{"sub/deep/x.bin", "sub/x.bin"};
    struct TCase {
        int Page;
        bool TGlobalOptionsHM::* Option;
        bool TGlobalOptionsHM::* Other;
    };
    for (const TCase& c : {TCase{TMainForm::TopFilesSheet, &TGlobalOptionsHM::fTopFilesLoadPerDirectory,
                                 &TGlobalOptionsHM::fDuplicatesLoadPerDirectory},
                           TCase{TMainForm::DuplicatesSheet, &TGlobalOptionsHM::fDuplicatesLoadPerDirectory,
                                 &TGlobalOptionsHM::fTopFilesLoadPerDirectory}}) {
        SCOPED_TRACE(c.Page);
        // The two options start with opposite values, so a button that showed the other page's
        // option would be checked here and fail. They are set before the page is activated, when
        // the button has to show the right one.
        options().*c.Option = false;
        options().*c.Other = true;
        form->SetActivePage(c.Page);
        QAction* button = form->LoadPerDirectoryAction;
        ASSERT_TRUE(form->PageToolBars.value(c.Page)->actions().contains(button));
        EXPECT_FALSE(button->isChecked());
        // The full list is awaited first, so that the shorter one after the click is a real
        // change. Listed is called again on each try because the list may still be filling.
        ASSERT_TRUE(WaitFor([&] { return Listed(c.Page) == all; })) << Listed(c.Page).join(' ').toStdString();

        button->trigger();
        EXPECT_TRUE(options().*c.Option);
        // The other page's option was on from the start and must still be on, which shows that the
        // click changed only its own.
        EXPECT_TRUE(options().*c.Other);
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(WaitFor([&] { return Listed(c.Page) == sub; })) << Listed(c.Page).join(' ').toStdString();

        // The second click must bring back the files outside "sub" as well, so the list has to be
        // loaded anew and not merely filtered further.
        button->trigger();
        EXPECT_FALSE(options().*c.Option);
        EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(WaitFor([&] { return Listed(c.Page) == all; })) << Listed(c.Page).join(' ').toStdString();
    }
    // The Duplicate Files bar holds the window's button, not one of its own.
    EXPECT_EQ(form->Duplicates()->LoadPerDirectoryAction, form->LoadPerDirectoryAction);
}

// Runs the test once on Firebird and once on MySQL, with EngineName supplying the name of each
// run.
INSTANTIATE_TEST_SUITE_P(Engines, PerDirectoryButton, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace MenusTesting
