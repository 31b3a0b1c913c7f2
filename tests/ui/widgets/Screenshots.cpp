/*
 * Builds dialogs, controls and whole frames with sample data and saves a picture of each. Plain
 * windows are shown, given a moment to paint and then shot. A modal dialog blocks its caller, so
 * the shot and the closing action are queued first with OnNextModal and run while the dialog is
 * open. There are few assertions, since the pictures are the result. Several tests replace
 * process-wide hooks such as the clock or the command line and have to put them back before they
 * end.
 */
#include "AboutBox.h"
#include "ButtonEx.h"
#include "CheckBoxFileDialog.h"
#include "ColumnSettings.h"
#include "ComboBoxes.h"
#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "CoolBar.h"
#include "CrashReportDialog.h"
#include "CheckedComboBox.h"
#include "Dialog.h"
#include "DistributionListEditor.h"
#include "EmailFrame.h"
#include "FileGroupsEditFrame.h"
#include "GlobalOptions.h"
#include "GroupBox.h"
#include "InputQuery.h"
#include "Int64Edit.h"
#include "KOVEdit.h"
#include "LinkLabel.h"
#include "ListViewEx.h"
#include "ListViewNavigation.h"
#include "MediaOptionsFrame.h"
#include "PageControl.h"
#include "ProgramOptionsGuard.h"
#include "Panel.h"
#include "PatternManager.h"
#include "ProgressClock.h"
#include "ProgressDialog.h"
#include "ProgressForm.h"
#include "ProgressPanel.h"
#include "QtDialogPresenter.h"
#include "ScheduleTriggerFrame.h"
#include "SetupPage.h"
#include "SpinEdit.h"
#include "SplashScreen.h"
#include "StandardFileTypes.h"
#include "TaskDialogForm.h"
#include "TestEnv.h"
#include "VirtualTree.h"
#include "WidgetTestUtils.h"
#include "WinProgressDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;
using WidgetTest::SaveShot;

// Pictures of the key windows for people to look at (build/screenshots);
// run under Xvfb by ctest. Without a screenshot folder they are skipped.
namespace {

// Installs the real Qt dialogs for the length of one test and takes them out again, so that other
// tests in the same program do not open windows.
class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
        // therefore must cope with hooks that were never replaced.
        if (WidgetTest::ScreenshotDir().isEmpty())
            GTEST_SKIP() << "no screenshot folder (HM_SCREENSHOT_DIR)";
        TQtDialogPresenter::Register();
        // Reports success without opening anything, so a link in a dialog cannot start a browser
        // during the run.
        TDialog::OpenAddress = [](const QString&) { return true; };
    }
    void TearDown() override
    {
        TDialog::SetPresenter(nullptr);
        TDialog::OpenAddress = fOpenAddress;
    }
    // Shoots the next dialog and presses the button answering the result.
    static void ShootAndPress(const QString& name, TModalResult result)
    {
        // Has to be called before the dialog is opened, because the call that opens it does not
        // return until it is closed. The captures are by value, as the callback runs after this
        // function has ended.
        OnNextModal([=](QWidget* w) {
            QTest::qWait(150);
            SaveShot(w, name);
            auto* form = qobject_cast<TKovTaskDialogForm*>(w);
            ASSERT_TRUE(form);
            // Pressing the button ends the modal loop and lets the test go on to its next dialog,
            // so the result must belong to a button the dialog has.
            form->ButtonFor(result)->click();
        });
    }
    // Initialised when the fixture is constructed, before SetUp replaces the hook, so it holds the
    // value TearDown puts back.
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
};

} // namespace

TEST_F(Screenshots, Dialogs)
{
    ShootAndPress("dialog-confirmation", mrNo);
    TDialog::Show("Delete the selected scan roots?", "Their scans and history are removed from the database.",
                  TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo);
    ShootAndPress("dialog-error-with-help", mrClose);
    TDialog::ShowError("Scan failed",
                       "The folder \"/srv/data/projects_2024\" could not be read.\r\nPermission denied.",
                       TKovDialogType::dtError, {dbClose}, drClose);
    // 101 is the result of a custom command link; the one standard button here is Cancel.
    ShootAndPress("dialog-task-command-links", 101);
    bool state = false;
    TDialog::ShowTaskDialog("The database already holds scans of this root.", "How do you want to go on?",
                            "Harrowmere", diQuestion, {dbCancel},
                            {"&Update the existing scans", "&Start afresh"},
                            {"Keeps the history and adds a new scan.", "Removes the old scans first."}, 100,
                            "Do this for all roots", state);
    ShootAndPress("dialog-do-not-ask-again", mrOk);
    TDialog::ShowDoNotAskAgainDialog("The export is written in the background; you can go on working.",
                                     "Export started", diInformation, {dbOk}, drOk, "{SHOT-1}");
    ShootAndPress("dialog-check-box", 101);
    TDialog::ShowCheckBoxDialog("Some files are in use. Skip them?", diWarning, {dbCancel}, drCancel,
                                "Apply to all files", state, {"Skip", "Retry"}, true);
}

TEST_F(Screenshots, ProgressWindows)
{
    // The progress code reads this variable as its clock. The test moves it by hand, so the times
    // and rates in the pictures do not depend on the speed of the machine.
    qint64 now = 1000;
    ProgressClock::Set([&] { return now; });
    TProgressDialog dialog;
    dialog.SetMax(12000);
    dialog.Show();
    // The clock moves before the step, so the step is seen as having taken time. In the end 5000
    // of 12000 are done, about 42 percent.
    now += 1500;
    dialog.StepBy(4000);
    now += 500;
    dialog.StepBy(1000);
    // The window need not appear at once, so its presence is checked before it is shot.
    ASSERT_TRUE(dialog.WindowShowing());
    SaveShot(dialog.Form(), "progress-dialog");
    dialog.Close();

    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    TWinProgressDialog win(&owner);
    win.SetCaption("Exporting");
    win.SetAnimation(aviCopyFiles);
    win.SetAutoCalcFooter(true);
    win.SetMax(2400);
    win.Show();
    win.StepIt(1, QString(), QString());
    now += 2000;
    // With the single step before it this makes 600 of 2400, a quarter of the bar.
    win.StepIt(599, QString(), QString());
    // Far longer than the window is wide, to show how a path that does not fit is drawn.
    win.SetTextLine2("/srv/data/projects/2024/a-rather-long-folder-name/with/many/levels/report-final.xlsx");
    QTest::qWait(100);
    SaveShot(win.Window(), "progress-shell-style");
    win.Close();
    // The clock function refers to the local variable now, so it has to be removed before this
    // function returns.
    ProgressClock::Set(nullptr);
}

TEST_F(Screenshots, SplashAndAbout)
{
    // Just a program name, so the arguments of the test run do not reach the splash screen. The
    // hook is set back to the application's arguments once the splash is hidden.
    TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"program"}; };
    TSplashScreen::Show();
    TSplashScreen::ShowStatusMessage("Opening the scan database...");
    QTest::qWait(200);
    SaveShot(TSplashScreen::Form(), "splash");
    TSplashScreen::Hide(0);
    TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };

    TKovAboutBox box;
    box.EMail = "support@harrowmere.com";
    box.ProductHomeUrl = "https://www.harrowmere.com/harrowmere";
    box.AdditionalCopyRightText = "Uses Qt (LGPL 3) and GoogleTest (BSD).";
    box.OnShow = [](TKovAboutForm* form) {
        // Execute blocks until the form closes, so the shot is put on a timer from OnShow. With
        // the form as context the timer is dropped if the form goes away first, and accept() lets
        // Execute return.
        QTimer::singleShot(200, form, [form] {
            SaveShot(form, "about");
            form->accept();
        });
    };
    box.Execute();
}

TEST_F(Screenshots, InputQueries)
{
    // Queues the shot for the next query and then cancels it. It must be called anew before each
    // query, since one call serves one modal window.
    const auto shoot = [](const QString& name) {
        OnNextModal([=](QWidget* w) {
            QTest::qWait(150);
            SaveShot(w, name);
            // The button is found by its caption, so the loop works for every query form here
            // without knowing its class, provided the caption stays "Cancel".
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->text() == "Cancel")
                    b->click();
        });
    };
    QString value = "Weekly report";
    shoot("query-string");
    TInputQuery::QueryString("Rename", "New name of the report:", value);
    QString user = "admin", password = "x";
    shoot("query-user-password");
    TInputQuery::UserAndPwd("Log on to the server", "User name:", "Password:", u'*', user, password);
    int count = 25;
    shoot("query-integer");
    TInputQuery::QueryInteger("Largest files", "Number of files to list:", count, 1, 1000, 5);
    // The whole part counts days and the fraction is the time of day, so .75 stands for 18:00.
    TDateTime when = 46000.75;
    shoot("query-date-time");
    TInputQuery::DatePicker("Scan date", "Show the scan taken at:", when, 0, 0, TDateKind::dtkDate, false);
    QString chosen;
    shoot("query-combo-box");
    TInputQuery::ComboBox("Chart", "Chart type:", {"Pie", "Bar", "Treemap"}, chosen, nullptr, true, true);
}

TEST_F(Screenshots, SaveDialogWithCheckBoxes)
{
    TKovSaveDialogProperties p = TKovSaveDialogProperties::Create("Export the report");
    p.FileFilters =
        TFileFilters{TFileFilter::ffHtml, TFileFilter::ffCsv, TFileFilter::ffXml, TFileFilter::ffAllFiles};
    p.FileFilterSelected = TFileFilter::ffHtml;
    p.CheckBoxCaption1 = "O&pen file after saving";
    p.CheckState1 = true;
    p.CheckBoxCaption2 = "&Include column headers";
    // A new, empty folder keeps the files of the machine out of the picture.
    p.DefaultFolder = TestEnv::makeTempDir("shot-save");
    // Lives on the stack, which is enough because the dialog call below returns only after the
    // dialog has closed.
    QAction settings("Export &settings...");
    OnNextModal([](QWidget* w) {
        w->resize(760, 480);
        QTest::qWait(300);
        SaveShot(w, "save-dialog-check-boxes");
        // The window is known here only as a QWidget, so the slot is called by name. Rejecting
        // closes the dialog without choosing a file.
        QMetaObject::invokeMethod(w, "reject");
    });
    TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, p, &settings);
}

TEST_F(Screenshots, EditsAndControls)
{
    QWidget form;
    form.setWindowTitle("Edits");
    // Adding a widget to the layout makes it a child of the form, so the controls created with new
    // below are deleted together with the form.
    auto* layout = new QFormLayout(&form);
    auto* spin = new TKOVSpinEdit;
    spin->SetMaxValue(500);
    spin->SetValue(120);
    layout->addRow("Spin edit:", spin);
    auto* checked = new TKOVSpinEdit;
    checked->SetShowCheckBox(true);
    checked->SetChecked(true);
    checked->SetValue(30);
    layout->addRow("With check box:", checked);
    // SetChecked is not called here, so this one shows the box in its initial state while still
    // holding the value 7.
    auto* unchecked = new TKOVSpinEdit;
    unchecked->SetShowCheckBox(true);
    unchecked->SetValue(7);
    layout->addRow("Switched off:", unchecked);
    auto* size = new TSizeValueEdit;
    // 512 times 1048576 is 536870912 bytes, or 512 MB; the LL suffix makes the product 64 bits
    // wide.
    size->SetValue(512 * 1048576LL);
    size->setMinimumWidth(220);
    layout->addRow("Size edit:", size);
    auto* dates = new TDateFormatComboBox;
    layout->addRow("Date format:", dates);
    auto* edit = new TKOVEdit;
    // The allowed characters are set before the text, and "4711" consists of digits alone.
    edit->SetValidChars("0123456789");
    edit->SetText("4711");
    layout->addRow("Digits only:", edit);
    auto* link = new TKovLinkLabel;
    link->setText("<a href=\"x\">Test the mail settings</a>");
    layout->addRow("Link label:", link);
    auto* buttons = new QHBoxLayout;
    auto* left = new TButtonEx("&Import...");
    left->SetTextAlign(Qt::AlignLeft);
    left->setMinimumWidth(140);
    buttons->addWidget(left);
    auto* panel = new TKovPanel;
    panel->GradientActive = true;
    panel->GradientColor1 = 0xF0E0C0;
    panel->GradientColor2 = 0xA05020;
    panel->GradientColor3 = clNone;
    panel->setMinimumSize(140, 28);
    buttons->addWidget(panel);
    layout->addRow("Button, panel:", buttons);
    form.resize(420, 320);
    form.show();
    QTest::qWait(200);
    SaveShot(&form, "edits");
}

TEST_F(Screenshots, PagesWithNavigationList)
{
    QWidget form;
    form.setWindowTitle("Options");
    auto* layout = new QHBoxLayout(&form);
    auto* pages = new TKovPageControl;
    const char* names[] = {"General", "Database", "Scan service", "Mail", "Charts"};
    for (const char* name : names) {
        auto* page = new QWidget;
        // The navigation items find their page by this name. Spaces are removed, so "Scan service"
        // becomes "ScanserviceSheet", and the table below has to spell it the same way.
        page->setObjectName(QString(name).remove(' ') + "Sheet");
        auto* pageLayout = new QVBoxLayout(page);
        auto* box = new TKovGroupBox(QString(name) + " settings");
        auto* boxLayout = new QFormLayout(box);
        boxLayout->addRow("Setting one:", new QLineEdit("value"));
        boxLayout->addRow("Setting two:", new QLineEdit);
        pageLayout->addWidget(box);
        pageLayout->addStretch();
        pages->addTab(page, name);
    }
    auto* nav = new TListViewNavigation;
    nav->SetPageControl(pages);
    nav->MenuGroups = {{"Program", 0, {}}, {"Scanning", 1, {}}};
    const struct {
        const char* caption;
        int group;
        const char* page;
    } items[] = {{"General", 0, "GeneralSheet"},
                 {"Mail", 0, "MailSheet"},
                 {"Database", 1, "DatabaseSheet"},
                 {"Scan service", 1, "ScanserviceSheet"}};
    for (const auto& i : items) {
        TMenuItem m;
        m.SetCaption(i.caption);
        m.GroupIndex = i.group;
        // This is the link between item and page; the group index puts the item under "Program"
        // (0) or "Scanning" (1).
        m.FocusControlName = i.page;
        nav->MenuItems.append(m);
    }
    // The table leaves out "Charts", so that page is the one still without an item. The call comes
    // after the page control and the hand-made items are set, as it has to know both.
    nav->AddMissingPages();
    nav->setFixedWidth(170);
    layout->addWidget(nav);
    // A second page control, to show the tabs on the left side next to the one steered by the
    // list.
    auto* left = new TKovPageControl;
    left->setTabPosition(QTabWidget::West);
    for (const char* name : {"Roots", "Schedule", "Filters", "Advanced"})
        left->addTab(new QLabel(QString("The %1 page").arg(name)), name);
    layout->addWidget(pages, 1);
    layout->addWidget(left, 1);
    nav->SetSelectedItemIndex(2);
    form.resize(900, 340);
    form.show();
    QTest::qWait(200);
    SaveShot(&form, "pages-navigation-list");
}

TEST_F(Screenshots, VirtualTreeWithMasterCheckBoxAndSortColumn)
{
    TVirtualStringTreeEx tree;
    tree.setWindowTitle("Top files");
    tree.setObjectName("lvTopFiles_List");
    TVirtualTreeModel* m = tree.Model();
    m->Columns = {"Name", "Size", "Files", "Last change"};
    m->ColumnAlignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft};
    const char* names[] = {"projects", "photos", "backup", "music", "documents"};
    // A file's size follows from its place; a folder shows the sum of its
    // three files, as a user would expect.
    const auto fileMB = [](int folder, int file) { return (folder * 3 + file) * 23 + 10; };
    // The texts are computed on request and not stored in the nodes. For folder 0 the files have
    // 10, 33 and 56 MB, so its own row shows 99 MB; folder 1 comes to 306 MB.
    m->OnGetText = [&](const TVirtualNode* n, int column) -> QString {
        const bool folder = n->Level() == 0;
        // A top-level node is the folder itself; for a file the folder's place has to be read from
        // its parent.
        const int folderIndex = folder ? n->Index : n->Parent->Index;
        const int seed = folderIndex * 3 + (folder ? 0 : n->Index);
        switch (column) {
        case 0:
            return folder ? QString(names[n->Index % 5]) : QString("file-%1.dat").arg(n->Index);
        case 1:
            return QString("%1 MB").arg(folder ? fileMB(folderIndex, 0) + fileMB(folderIndex, 1) +
                                                     fileMB(folderIndex, 2)
                                               : fileMB(folderIndex, n->Index));
        case 2:
            return folder ? QString("3") : QString();
        default:
            // The seed is cut to one digit each time, giving months 01 to 09 and days 10 to 19.
            // The last file of the last folder has seed 14 and shows 2026-06-14.
            return QString("2026-0%1-1%2").arg(seed % 9 + 1).arg(seed % 10);
        }
    };
    for (int i = 0; i < 5; ++i) {
        TVirtualNode* t = m->AddChild(nullptr);
        // The second folder alone is unticked, and its files copy its state, so the master check
        // box has a mixed set to stand for.
        t->CheckState = i == 1 ? Qt::Unchecked : Qt::Checked;
        for (int j = 0; j < 3; ++j)
            m->AddChild(t)->CheckState = t->CheckState;
    }
    tree.SetShowMasterCheckbox(true);
    // The rows are in ascending size; the arrow says so.
    tree.header()->setSortIndicator(1, Qt::AscendingOrder);
    // Just the first folder is opened, so the picture has both file rows and closed folders.
    tree.FullExpand(m->Root()->FirstChild());
    tree.resize(560, 380);
    tree.header()->resizeSection(0, 190);
    tree.show();
    QTest::qWait(200);
    SaveShot(&tree, "virtual-tree");
}

TEST_F(Screenshots, ListViewsWithSortArrowAndEmptyMessage)
{
    QWidget form;
    form.setWindowTitle("Lists");
    auto* layout = new QHBoxLayout(&form);
    auto* list = new TListViewEx;
    list->setHeaderLabels({"Extension", "Size", "Files"});
    // The sizes are ready-made texts with a decimal comma, and the rows are entered with the
    // largest size first.
    const char* rows[][3] = {{"*.iso", "4.812,0 MB", "3"},
                             {"*.mkv", "999 MB", "41"},
                             {"*.zip", "12,5 MB", "7"},
                             {"*.pdf", "300 KB", "212"}};
    // Each item adds itself to the list given as its parent and is deleted with it.
    for (const auto& r : rows)
        new QTreeWidgetItem(list, QStringList{r[0], r[1], r[2]});
    list->SetSortDirection(TSortDirection::sdDescending);
    list->SetSortColumn(2);
    // Gets a header but no rows, since the message is meant for an empty list.
    auto* empty = new TListViewEx;
    empty->setHeaderLabels({"Pattern"});
    empty->EmptyListMessage = "No patterns yet. Type one on the right and press Add Pattern.";
    layout->addWidget(list, 3);
    layout->addWidget(empty, 2);
    form.resize(720, 260);
    form.show();
    QTest::qWait(200);
    SaveShot(&form, "list-views");
}

TEST_F(Screenshots, PatternManagerAndFileGroups)
{
    TKovPatternManager patterns;
    patterns.setWindowTitle("Exclude patterns");
    patterns.Assign({"*.tmp", "<||*.bak", "/var/cache/*", "*\\Temp\\*", "*.iso"}, true);
    patterns.SetSorted(true);
    // The text is put in the entry field and not added, so it shows a pattern in the middle of
    // being typed.
    patterns.Edit()->setText("*.log");
    patterns.resize(460, 220);
    patterns.show();
    QTest::qWait(200);
    SaveShot(&patterns, "pattern-manager");

    TFileGroupsEditFrame groups;
    groups.setWindowTitle("File groups");
    TStandardFileTypes standard;
    // The groups come from a freshly made set of standard types, so no saved settings influence
    // the picture.
    groups.Assign(standard);
    groups.resize(620, 520);
    groups.show();
    QTest::qWait(200);
    SaveShot(&groups, "file-groups");
}

TEST_F(Screenshots, ColumnChoice)
{
    TColumns columns;
    QWidget form;
    form.setWindowTitle("Columns");
    auto* layout = new QHBoxLayout(&form);
    auto* check = new QListWidget;
    // One set of columns is shown twice: for the screen in a plain list and, further down, for XML
    // in a tree with a header.
    TColumnSettings::AssignTo(columns, check, cmScreen);
    auto* list = new QTreeWidget;
    list->setHeaderLabels({"XML export columns"});
    TColumnSettings::AssignTo(columns, list, cmXML);
    layout->addWidget(check);
    layout->addWidget(list);
    form.resize(560, 420);
    form.show();
    QTest::qWait(200);
    SaveShot(&form, "column-choice");
}

TEST_F(Screenshots, LogOnPage)
{
    // The page is opened by a static call that hands out no form before it returns, so the name is
    // filled in and the page closed from this callback.
    OnNextModal([](QWidget* w) {
        auto* page = qobject_cast<TServiceLogOnForm*>(w);
        // A failed cast means some other window came up first; the callback then stops before it
        // uses a null pointer.
        ASSERT_TRUE(page);
        page->UserNameEdit()->setText("scanner");
        QTest::qWait(150);
        SaveShot(w, "log-on-page");
        page->reject();
    });
    TServiceLogOnForm::QueryInnoSetupPage();
}

TEST_F(Screenshots, CoolBar)
{
    QMainWindow window;
    window.setWindowTitle("Harrowmere");
    auto* bar = new TKovCoolBar;
    auto* menu = new QMenuBar;
    menu->setObjectName("MainMenu");
    for (const char* m : {"&File", "&Edit", "&View", "&Scan", "&Help"})
        menu->addMenu(m);
    bar->AddBand(menu);
    auto* scan = new QToolBar;
    scan->setObjectName("tbScan");
    for (const char* action : {"Scan", "Stop", "Save"})
        scan->addAction(action);
    bar->AddBand(scan, 220, true);
    auto* view = new QToolBar;
    view->setObjectName("tbView");
    for (const char* action : {"Back", "Forward", "Up", "Zoom"})
        view->addAction(action);
    bar->AddBand(view);
    // The bar takes the place of the window's menu bar, which is why the menu is its first band.
    // The window becomes its owner.
    window.setMenuWidget(bar);
    window.setCentralWidget(new QLabel("  The views"));
    window.resize(640, 200);
    window.show();
    QTest::qWait(200);
    SaveShot(&window, "cool-bar");
}

// The schedule editor in a plain host, once per schedule type; the weekly
// one with its day list open.
TEST_F(Screenshots, ScheduleTriggerFrame)
{
    struct Shot {
        TScheduleType type;
        const char* name;
    };
    // Each type gets its own host and frame, so days or intervals set for one picture do not carry
    // over to the next.
    for (const Shot& shot : {Shot{TScheduleType::st_Daily, "schedule-daily"},
                             Shot{TScheduleType::st_Weekly, "schedule-weekly"},
                             Shot{TScheduleType::st_Monthly, "schedule-monthly"}}) {
        QWidget host;
        host.setWindowTitle("Schedule");
        auto* frame = new TScheduleTriggerFrame(&host);
        (new QHBoxLayout(&host))->addWidget(frame);
        frame->SetStartDateTime(EncodeDate(2026, 12, 16) + EncodeTime(22, 0, 0, 0));
        frame->SetScheduleType(shot.type);
        if (shot.type == TScheduleType::st_Weekly) {
            // Monday, Wednesday and Friday, as the numbering starts with 1 for Sunday. The type is
            // already set, so these days replace the one it picked by itself.
            frame->SetDaysOfWeek(TDaysOfWeek{2, 4, 6});
        } else if (shot.type == TScheduleType::st_Monthly) {
            frame->SetDaysOfMonth(TDaysOfMonth{md_1, md_15, md_Last});
        } else {
            frame->SetDaysInterval(3);
        }
        host.resize(470, 170);
        host.show();
        QTest::qWait(150);
        if (shot.type == TScheduleType::st_Weekly) {
            // The open list is a window of its own on top of the host, so this case uses
            // SaveScreenShot where the others use SaveShot. The longer wait gives the list time to
            // appear.
            frame->WeekDayCheckListEdit()->showPopup();
            QTest::qWait(250);
            WidgetTest::SaveScreenShot(&host, shot.name);
            frame->WeekDayCheckListEdit()->hidePopup();
        } else {
            SaveShot(&host, shot.name);
        }
    }
}

TEST_F(Screenshots, DistributionEditors)
{
    TDistributionListEditor::Register();
    TFileAges ages;
    TSizeDistribution sizes;
    // Both lists go through the base class pointer, so one loop body can ask either for its
    // editor.
    for (const auto& [list, name] : {std::pair<TDistributionList*, const char*>{&ages, "distribution-file-ages"},
                                     std::pair<TDistributionList*, const char*>{&sizes, "distribution-sizes"}}) {
        QWidget host;
        host.setWindowTitle("Distribution");
        (new QHBoxLayout(&host))->addWidget(list->CreateEditor(&host));
        host.resize(360, 300);
        host.show();
        QTest::qWait(150);
        SaveShot(&host, name);
    }
    // The makers are static members and would otherwise stay set for the tests that run after this
    // one.
    TFileAges::EditorMaker = nullptr;
    TSizeDistribution::EditorMaker = nullptr;
}

// The export-format frame for CSV and HTML, columns chosen by hand.
TEST_F(Screenshots, MediaOptionsFrame)
{
    // Declared first and kept to the end of the test, since the options used below are reached
    // through it.
    TProgramOptionsGuard guard;
    TGlobalOptionsHM* options = guard.Get();
    // Changes the CSV settings alone; the HTML picture uses whatever the options hold for it.
    options->fMedia->Settings(cmCSV).fUseDetailsViewColumns = false;
    for (const auto& [medium, name] : {std::pair<TMediaType, const char*>{cmCSV, "export-frame-csv"},
                                       std::pair<TMediaType, const char*>{cmHTML, "export-frame-html"}}) {
        QWidget host;
        host.setWindowTitle("Export formats");
        auto* frame = new TMediaOptionsFrame(&host);
        (new QHBoxLayout(&host))->addWidget(frame);
        // Set before the options are applied, so the frame can already ask for the columns while
        // it fills its controls. It receives a pointer to the options' own columns, not a copy.
        frame->OnGetCurrentColumns = [&](TMediaOptionsFrame*, TViewTypeColumns*& columns) {
            columns = options->fColumns;
        };
        frame->ApplyOptionsToMediaFrameControls(options, medium);
        // Selects the second entry, so the picture shows the list with a current row.
        frame->ColumnList()->setCurrentItem(frame->ColumnList()->topLevelItem(1));
        host.resize(560, 560);
        host.show();
        QTest::qWait(150);
        SaveShot(&host, name);
    }
}

// The mail settings with a valid recipient list (comma-separated), a sender
// that is no address and a server name: one red mark among green ones.
TEST_F(Screenshots, EmailFrame)
{
    QWidget host;
    host.setWindowTitle("Mail settings");
    auto* frame = new TEmailFrame(&host);
    (new QHBoxLayout(&host))->addWidget(frame);
    TCdoTransportSettings settings;
    settings.SetServerAddress("smtp.example.com");
    settings.SetServerPort(587);
    settings.SetAuthenticationType(cdoBasic);
    settings.SetUsername("reporter");
    settings.SetPassword("secret");
    TCdoMessage mail;
    mail.SetMailTo("admin@example.com, storage-team@example.com");
    mail.SetMailFrom("reports at example.com");
    // Transport settings and message are handed over separately: the first holds server and
    // log-on, the second the addresses.
    frame->SetCdoTransportSettings(settings);
    frame->SetMail(mail);
    host.show();
    // The size is taken after the frame has been filled and shown, so that its layout already
    // counts the contents.
    host.resize(host.sizeHint());
    QTest::qWait(150);
    SaveShot(&host, "email-frame");
}

TEST_F(Screenshots, CrashDialogAndApology)
{
    // The report is filled by hand, so the picture needs no real exception and looks the same on
    // each run.
    TCrashReport report;
    report.Title = "Harrowmere Error Log V1.0.0.0";
    report.ExceptionClass = "EOSError";
    report.ExceptionMessage = "Access is denied. Path: /srv/data/projects_2024";
    report.CallStack = "libhm_core.so TKovThread::ThreadMain() +0x8c\r\nHarrowmere main +0x1f2\r\n";
    report.SetField("Bitness", "64 Bit Edition");
    report.SetField("CrashedThreadID", "$1A2F");
    report.SetField(".NET Version (4.x)", ".NET 4.x not found!");
    TCrashReportDialog dialog(report);
    // Shown with show() and not modally, so the test keeps control and can press a button between
    // the two shots.
    dialog.show();
    QTest::qWait(150);
    SaveShot(&dialog, "crash-dialog");
    // Switches the same dialog to its detailed report, which the second picture captures after
    // another wait.
    dialog.Button("show bug report")->click();
    QTest::qWait(150);
    SaveShot(&dialog, "crash-dialog-report");
    dialog.close();
    // The apology is an ordinary modal message, so its shot has to be queued before Show is
    // called. Closing the window is enough here, as the result is not used.
    OnNextModal([](QWidget* w) {
        QTest::qWait(150);
        SaveShot(w, "crash-apology");
        w->close();
    });
    TDialog::Show(TExceptionLogUtils::ApologyText(), TKovDialogType::dtError, {dbOk}, drOk);
}
