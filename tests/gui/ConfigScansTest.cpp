// Configure Scans on the real root list and window units: the roots tree with
// containers, Scan Now, Scan Later, Abort, the container commands, Delete
// from Database and the exports, on embedded Firebird and the tests' MariaDB.
#include "GuiUnitsFixture.h"

#include "AddScanDLG.h"
#include "AppPaths.h"
#include "ConfigScansDLG.h"
#include "ConfigScansSettings.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DatabaseConnectionPage.h"
#include "DateTime.h"
#include "EventLogStore.h"
#include "FileSystemEnumerator.h"
#include "GUIDataBase.h"
#include "RootsExportChoosers.h"
#include "SSHLoginInformation.h"
#include "ScheduleTriggerFrame.h"
#include "ServiceControl.h"
#include "TestAgent.h"
#include "TestDatabase.h"
#include "TestMariaDB.h"
#include "TestSshd.h"
#include "VirtualRootData.h"
#include "VirtualTree.h"
#include "WidgetTestUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The window as the dialog sees it, answered by the fixture's real units.
class TConfigScansTestHost : public IConfigScansHost {
public:
    // Both pointers are borrowed from the fixture, which owns the objects and sets them here in
    // SetUp. The overrides below dereference them without a check, so the host can only serve a
    // dialog after that.
    TRootSelection* roots = nullptr;
    TDatabaseConnection* connection = nullptr;
    bool restricted = false;
    // Answers of AskText in order; a null text cancels.
    QStringList texts;
    // One "caption|prompt|value" entry for each AskText call, cancelled calls included, with the
    // value as it was proposed before any answer replaced it.
    QStringList asked;
    // Left empty, it makes ShowAddScanDialog report a cancelled dialog.
    QString addScanPath;
    // Requests to change the window's own tree are only recorded here; nothing is added or
    // removed, so the dialog's tree has to come right by its own code.
    QList<TCustomRootData*> treeAdded, treeRemoved;

    TRootList* RootList() override { return roots->RootList(); }
    TGUIDataBase* DBAccess() override { return connection->DBRootAccess(); }
    bool Connected() override { return connection->Connected(); }
    bool RestrictedMode() override { return restricted; }
    TGlobalOptionsHM* Options() override { return TGlobalOptionsHM::Instance(); }
    // The window's own scan request, with its checks of the folder.
    void ScanRootNow(TCustomRootData* root) override { roots->ScanRootNow(root, true); }
    // Replaces the modal dialog with a fixed answer. Path and type are written even when the path
    // is empty, but the false result then tells the caller to ignore them.
    bool ShowAddScanDialog(QString& path, TScanType& type) override
    {
        path = addScanPath;
        type = TScanType::st_Windows;
        return !path.isEmpty();
    }
    TCustomRootData* ScanDirectory(const QString& path, TScanType type) override
    {
        return roots->ScanDirectory(path, false, type);
    }
    bool RemoveRootFromDatabase(TCustomRootData* root) override { return roots->RemoveRootFromDatabase(root, false); }
    void AddRootToTree(TCustomRootData* root, bool, bool) override { treeAdded << root; }
    void RemoveRootFromTreeView(TCustomRootData* root) override { treeRemoved << root; }
    QString GetUniqueContainerName() override { return "CONTAINER"; }
    void FillSelectedSheet() override {}
    void RepaintScansList() override {}
    // Takes one prepared text per call. An exhausted list cancels, a null first entry is used up
    // and cancels, and anything else, an empty but non-null string included, is given as the
    // answer. With {"a-name", "TEAM"} the first prompt gets "a-name", the second "TEAM", and a
    // third would be cancelled.
    bool AskText(const QString& caption, const QString& prompt, QString& value) override
    {
        asked << caption + "|" + prompt + "|" + value;
        if (texts.isEmpty() || texts.first().isNull()) {
            if (!texts.isEmpty())
                texts.removeFirst();
            return false;
        }
        value = texts.takeFirst();
        return true;
    }
};

} // namespace

// Fixture that puts a real TConfigScansDLG over the root list and database connection of
// TGuiUnitsFixture. A test calls Open first, which connects, adds roots and builds the dialog,
// then drives the dialog's actions and checks the result mostly in the ROOTS table itself, so that
// a value kept only in memory doesn't pass.
class ConfigScans : public TGuiUnitsFixture, protected TDatabaseCheck {
protected:
    // The base comes first because roots and connection, handed to the host below, belong to it.
    void SetUp() override
    {
        TGuiUnitsFixture::SetUp();
        // The program's start-up registers the folder lister that the
        // window's reachability check of a root asks for.
        TFileSystemEnumerator::RegisterWithFactory();
        // This hook, the service manager and the export choosers are process-wide, so TearDown has
        // to set each back to null or the next test would inherit them.
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        ServiceControlLayer::SetManager(services);
        fDir = TestEnv::makeTempDir("configscans");
        host.roots = roots.get();
        host.connection = connection.get();
    }
    // The order matters: the dialog holds a pointer to the host, which points into the base
    // fixture's units, so it goes before they are torn down. The folder is deleted after that,
    // because it was also given to FreshTestDatabase and may still be in use while a connection is
    // open.
    void TearDown() override
    {
        dialog.reset();
        check.reset();
        TGuiUnitsFixture::TearDown();
        QDir(fDir).removeRecursively();
        TRootList::SetUserIncludedTest(nullptr);
        ServiceControlLayer::SetManager(nullptr);
        SetRootsExportChoosers(nullptr);
    }
    // Connects to a fresh database of the engine, adds the roots (folders
    // made under the test's folder) and builds the dialog's tree.
    bool Open(TDBType engine, const QStringList& names)
    {
        QString whyNot;
        cs = FreshTestDatabase(engine, fDir, &whyNot);
        // An empty connection string means that the engine can't be used here. The reason is
        // stored rather than acted on, since GTEST_SKIP only returns from the function it stands
        // in and the skip has to happen in the test body.
        if (cs.isEmpty()) {
            skipReason = whyNot;
            return false;
        }
        connection->SetConnectionString(cs);
        EXPECT_TRUE(connection->InitConnection());
        // Folder creates the directory before the root is added. The check is an EXPECT because
        // the ASSERT macros return without a value and so don't compile in a function returning
        // bool.
        for (const QString& name : names)
            EXPECT_NE(roots->AddRootToDatabase(Folder(name), false), nullptr) << name.toStdString();
        // The list is reloaded before the dialog exists, so its first tree is built from the
        // stored rows.
        roots->RootList()->Refresh(true);
        dialog = std::make_unique<TConfigScansDLG>(&host);
        dialog->RebuildRootsTree(true, 2);
        return true;
    }
    // Gives the path without a trailing slash. mkpath also succeeds for an existing directory, so
    // tests may call this again for a root's folder just to get its path.
    QString Folder(const QString& name)
    {
        const QString path = fDir + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    // Looks for the folder's path first and falls back to the display name, which is how
    // containers such as "GROUP", having no folder under fDir, are found. The result is null when
    // neither matches; the delete test relies on that, while helpers that read RootID from it need
    // an existing root.
    TCustomRootData* Root(const QString& name)
    {
        TCustomRootData* root = nullptr;
        roots->RootList()->PathIsRoot(fDir + "/" + name, root, true, false);
        if (!root)
            root = roots->RootList()->GetRootByDisplayName(name);
        return root;
    }
    // Replaces the selection with the named roots or containers; an empty list leaves nothing
    // selected.
    void Select(const QStringList& names)
    {
        QList<TCustomRootData*> selected;
        for (const QString& name : names)
            selected << Root(name);
        dialog->SelectRoots(selected);
    }
    // Counts stored rows, so it sees a request as the scan service would read it, without a
    // refresh of the root list.
    int ScanNowRows() { return Value("SELECT COUNT(*) FROM ROOTS WHERE SCANNOW=1").toInt(); }
    // Counts the questions among the presenter's recorded requests. They add up over a test, so a
    // test that counts the same question again clears presenter->requests first.
    int Questions(const QString& text) { return dialogsContaining(text); }
    // The container's ROOT_ID in the root's row; -1 for none.
    int Parent(const QString& name)
    {
        const int id = Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {Root(name)->RootID()}).toInt();
        // A NULL parent converts to 0, so NULL and 0 both come out as -1, and a root outside any
        // container compares equal in either form.
        return id > 0 ? id : -1;
    }

    // With the scan service running: Scan Now on three roots after one "Yes
    // to All", a Scan Later time and a daily schedule a few seconds ahead
    // scanned when due, then Abort Scan stopping the scan of a large tree.
    void RunWithAgent(TDBType engine)
    {
        using WidgetTest::WaitFor;
        // "big" has to stay last: the wait below takes names.mid(0, 5), the five roots expected to
        // be scanned, and leaves it out.
        const QStringList names{"one", "two", "three", "later", "daily", "big"};
        if (!Open(engine, names))
            GTEST_SKIP() << skipReason.toStdString();
        for (const QString& name : names)
            TestEnv::writeFile(Folder(name) + "/a.txt", QByteArray(10, 'a'));
        // Large enough that the abort lands while the first scan still runs.
        for (int d = 0; d < 240; ++d) {
            const QString folder = Folder(QString("big/d%1").arg(d));
            // 240 folders with 500 empty files each make 120,000 files. Each temporary QFile
            // closes its file at the end of the statement, so handles don't pile up.
            for (int f = 0; f < 500; ++f)
                QFile(folder + QString("/f%1").arg(f)).open(QIODevice::WriteOnly);
        }
        // Reads the time from the database on each call. It stays null while a root has not had a
        // finished scan, which is what the wait below tests.
        const auto lastScan = [&](const QString& name) {
            return Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {Root(name)->RootID()});
        };

        TGlobalOptionsHM::Instance()->fShowScanNowConfirmationDialog = true;
        presenter->answers = {TConfigScansDLG::AnswerYesToAll};
        Select({"one", "two", "three"});
        dialog->ScanNowActionExecute();
        EXPECT_EQ(Questions("now?"), 1);
        // The agent is not started yet, so nothing can clear the flags between the command and
        // this count.
        EXPECT_EQ(ScanNowRows(), 3);

        // A TDateTime counts days, so 8000 milliseconds are divided by the milliseconds of a day:
        // 8000 / 86,400,000 is about 0.0000926 days, or eight seconds. The later and the daily
        // root share this moment.
        const TDateTime due = Now() + 8000.0 / MSecsPerDay;
        // Takes the place of the date prompt and accepts with the due time, so no modal dialog
        // opens.
        dialog->AskDateTime = [&](const QString&, const QString&, TDateTime& value) {
            value = due;
            return true;
        };
        Select({"later"});
        dialog->ScanLaterActionExecute();
        Select({"daily"});
        TConfigScansSettings* pages = dialog->Settings;
        pages->ScheduleCheckBox->click();
        pages->ScheduleTriggerFrame1->SetStartDateTime(due);
        dialog->ApplySettingsAction->trigger();
        // No change flag may remain after Apply; a leftover would also raise the unsaved-changes
        // question when the selection next moves.
        EXPECT_EQ(pages->ConfigChangedFlags(), 0u);

        // Started only after all five requests are stored, and kept running until the function
        // ends, because the abort part below needs it as well.
        TAgent agent(cs);
        // Holds the moment at which the poll first noticed a scan time for a root, not the stored
        // time. The contains() check keeps later polls from overwriting it.
        QMap<QString, TDateTime> seen;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const QString& name : names.mid(0, 5))
                    if (!seen.contains(name) && !lastScan(name).isNull())
                        seen[name] = Now();
                return seen.size() == 5;
            },
            180000))
            << QStringList(seen.keys()).join(", ").toStdString();
        // The service takes back the Scan Now request of a root it has scanned, so the three flags
        // counted earlier are gone.
        EXPECT_EQ(ScanNowRows(), 0);
        EXPECT_GE(seen["later"], due);
        EXPECT_GE(seen["daily"], due);

        presenter->answers = {TConfigScansDLG::AnswerYes};
        Select({"big"});
        dialog->ScanNowActionExecute();
        ASSERT_TRUE(WaitFor(
            [&] {
                // The running scan is known to the dialog only through the reloaded root list, and
                // the action's state changes only when UpdateActions looks at it again. Both are
                // therefore repeated in each poll.
                roots->RootList()->Refresh(true);
                dialog->UpdateActions();
                return dialog->AbortScanAction->isEnabled();
            },
            120000));
        dialog->AbortScanAction->trigger();
        // Searches the whole event log for an entry that begins with the given words, a colon, a
        // quote and the path of "big". The text after the path is left open.
        const auto logged = [&](const QString& start) {
            for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
                if (r.MessageText.startsWith(start + ": \"" + Root("big")->FullPath()))
                    return true;
            return false;
        };
        EXPECT_TRUE(WaitFor([&] { return logged("Initial scan aborted"); }, 120000));
        // Checked after the abort entry has appeared, when the fate of the scan is settled; a
        // finished entry would mean that the abort came too late.
        EXPECT_FALSE(logged("Initial scan finished"));
    }

    // Shared with ServiceControlLayer, which gets the same object in SetUp. The fixture keeps its
    // own reference so that a test can read the list of started services.
    std::shared_ptr<TFakeServiceManager> services = std::make_shared<TFakeServiceManager>();
    // Declared before the dialog, which keeps its address: members are destroyed in reverse order,
    // so the host outlives the dialog even without the reset in TearDown.
    TConfigScansTestHost host;
    std::unique_ptr<TConfigScansDLG> dialog;
    QString fDir;
    QString skipReason;
};

// A macro because the skip must return from the test body. Callers put the name list in
// parentheses, since commas inside bare braces would split it into several macro arguments. The
// closing semicolon is the caller's.
#define OPEN_OR_SKIP(engine, names)                                                                                    \
    if (!Open(engine, names))                                                                                          \
    GTEST_SKIP() << skipReason.toStdString()

TEST_F(ConfigScans, TheTreeShowsEveryRootWithContainersAboveTheirMembers)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"alpha", "beta", "gamma"}));
    TVirtualRootData* group = roots->RootList()->GetVirtualRoot("GROUP", false);
    ASSERT_NE(group, nullptr);
    // Membership changes in the root list only; the refresh and rebuild after it bring it into the
    // tree.
    group->AddRoot(Root("beta"), true, false);
    roots->RootList()->Refresh(true);
    dialog->RebuildRootsTree(true, 1);

    const TVirtualNode* top = dialog->RootsList->Model()->Root();
    // Three roots and one container make four nodes, but beta sits below GROUP, so three remain at
    // the top.
    ASSERT_EQ(top->Children.size(), 3u); // alpha, gamma, GROUP
    TVirtualNode* groupNode = dialog->NodeOf(group);
    ASSERT_NE(groupNode, nullptr);
    ASSERT_EQ(groupNode->Children.size(), 1u);
    EXPECT_EQ(dialog->RootOf(groupNode->FirstChild()), Root("beta"));
    // The root was added without a trailing slash, and the location column shows it with one.
    EXPECT_EQ(dialog->CellText(Root("alpha"), TConfigScansDLG::colLocation), fDir + "/alpha/");
    EXPECT_EQ(dialog->RootsList->Model()->Columns.size(), int(TConfigScansDLG::ColumnCount));
    EXPECT_EQ(dialog->RootsList->Model()->Columns.value(4), QString("Next Scan"));
    // The first root is selected when nothing was asked for.
    EXPECT_EQ(dialog->SelectedNodeRoots().size(), 1);
}

// The Scan Now question over three roots: answers, questions asked, roots
// asked to scan.
TEST_F(ConfigScans, ScanNowAsksPerRootUntilAnAnswerForAll)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"one", "two", "three"}));
    struct Case {
        const char* name;
        // The presenter gives these out in order, one per question. For Yes followed by No to All,
        // the first root is accepted and the second question settles the other two: two questions,
        // one root flagged. Cancel ends the run at the first question with no root flagged.
        QList<TModalResult> answers;
        int questions;
        int scanned;
    } cases[] = {
        {"yes to all at the first", {TConfigScansDLG::AnswerYesToAll}, 1, 3},
        {"yes, then no to all", {TConfigScansDLG::AnswerYes, TConfigScansDLG::AnswerNoToAll}, 2, 1},
        {"no, no, yes", {TConfigScansDLG::AnswerNo, TConfigScansDLG::AnswerNo, TConfigScansDLG::AnswerYes}, 3, 1},
        {"cancel", {mrCancel}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before has flagged, as the count covers the whole table; the
        // refresh then brings the list in line with it.
        RunSql("UPDATE ROOTS SET SCANNOW=0");
        roots->RootList()->Refresh(true);
        TGlobalOptionsHM::Instance()->fShowScanNowConfirmationDialog = true;
        presenter->requests.clear();
        presenter->answers = c.answers;
        Select({"one", "two", "three"});
        dialog->ScanNowActionExecute();
        EXPECT_EQ(Questions("now?"), c.questions);
        EXPECT_EQ(ScanNowRows(), c.scanned);
    }
    ASSERT_FALSE(presenter->requests.isEmpty());
    // The requests are cleared in each pass, so this looks at the first question of the last case:
    // four buttons besides the standard ones, offered for a selection of several roots.
    EXPECT_EQ(presenter->requests.first().CustomButtons.size(), 4);
}

// Shown while a root waits for its scan here, the dialog offers once to start
// the stopped scan service; a root another computer observes asks nothing.
TEST_F(ConfigScans, ShowingOffersToStartTheServiceForARootWaitingHere)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"here", "there", "also"}));
    const struct {
        const char* name;
        // Names separated by semicolons. In the second case two roots wait, yet one question is
        // expected, because the offer concerns the service and not each root.
        const char* scanNow; // the roots asked to scan now
        int questions;
    } cases[] = {
        {"observed elsewhere", "there", 0},
        {"two roots here", "here;also", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSql("UPDATE ROOTS SET SCANNOW=0, SERVER_NAME=''");
        // "there" is given a foreign observing server in both cases, while the empty name of the
        // others counts as this computer.
        RunSql("UPDATE ROOTS SET SERVER_NAME='another-host' WHERE ROOT_ID=?", {Root("there")->RootID()});
        for (const QString& name : QString(c.scanNow).split(';'))
            RunSql("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=?", {Root(name)->RootID()});
        roots->RootList()->Refresh(true);
        presenter->requests.clear();
        // Yes is prepared even where no question is expected, so an unwanted question would also
        // show up as a started service below.
        presenter->answers = {mrYes};
        services->started.clear();
        dialog->show();
        EXPECT_EQ(Questions("start the service now?"), c.questions);
        EXPECT_EQ(services->started.size(), c.questions);
        // Closed so that the next case is a new showing, which is when the offer is made.
        dialog->close();
    }
}

TEST_F(ConfigScans, ScanLaterWritesTheChosenTimeToEverySelectedRootAndRefusesThePast)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"one", "two"}));
    const TDateTime now = Now();
    TDateTime proposed = 0;
    // Two days ahead. The callback captures it by reference, so the later assignment changes what
    // the same callback answers.
    TDateTime answer = now + 2;
    int asked = 0;
    dialog->AskDateTime = [&](const QString&, const QString& prompt, TDateTime& value) {
        ++asked;
        EXPECT_EQ(prompt, QString("When do you want the directory to be scanned?"));
        proposed = value;
        value = answer;
        return true;
    };
    Select({"one", "two"});
    dialog->ScanLaterActionExecute();
    // One prompt serves the whole selection, and its time is written to both roots.
    EXPECT_EQ(asked, 1);
    // The prompt proposes one hour from now, 1/24 of a day. The tolerance of 1/24/60 is one
    // minute, for the time that passes between reading the clock here and in the dialog.
    EXPECT_NEAR(proposed, now + 1.0 / 24, 1.0 / 24 / 60);
    roots->RootList()->Refresh(true);
    // 1e-5 days is a little under a second, enough to absorb rounding in the stored time.
    EXPECT_NEAR(Root("one")->NextScanTime(), answer, 1e-5);
    EXPECT_NEAR(Root("two")->NextScanTime(), answer, 1e-5);

    answer = now - 1;
    dialog->ScanLaterActionExecute();
    EXPECT_EQ(dialogsContaining("The chosen scan time is in the past."), 1);
    roots->RootList()->Refresh(true);
    // The refused answer must not have touched the earlier time, so this is still two days ahead
    // and not yesterday.
    EXPECT_NEAR(Root("one")->NextScanTime(), now + 2, 1e-5);
}

TEST_F(ConfigScans, AbortScanMarksTheRunningScanAborted)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"busy", "idle"}));
    // A first scan under way: started, not finished.
    RunSql("UPDATE ROOTS SET FIRSTSCAN_TIME=?, LASTSCAN_TIME=NULL WHERE ROOT_ID=?", {Now() - 0.01, Root("busy")->RootID()});
    roots->RootList()->Refresh(true);
    Select({"idle"});
    dialog->UpdateActions();
    EXPECT_FALSE(dialog->AbortScanAction->isEnabled());
    // One running scan in the selection is enough to enable the action, though the command may
    // mark only that root.
    Select({"busy", "idle"});
    dialog->UpdateActions();
    ASSERT_TRUE(dialog->AbortScanAction->isEnabled());
    dialog->AbortScanActionExecute();
    // Only the lowest bit of NOTIFICATION is compared, so other bits of the value don't affect the
    // result.
    EXPECT_EQ(Value("SELECT NOTIFICATION FROM ROOTS WHERE ROOT_ID=?", {Root("busy")->RootID()}).toInt() & 1, 1);
    EXPECT_EQ(Value("SELECT NOTIFICATION FROM ROOTS WHERE ROOT_ID=?", {Root("idle")->RootID()}).toInt() & 1, 0);
}

TEST_F(ConfigScans, AddScanAddsARootAndSelectsIt)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"old"}));
    host.addScanPath = Folder("added");
    dialog->AddScanActionExecute();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 2);
    ASSERT_NE(Root("added"), nullptr);
    // The new root replaces the earlier selection rather than joining it.
    EXPECT_EQ(dialog->SelectedNodeRoots(), QList<TCustomRootData*>{Root("added")});
    EXPECT_NE(dialog->NodeOf(Root("added")), nullptr);
}

// Containers made, joined, renamed, left and deleted set PARENT_ID.
TEST_F(ConfigScans, ContainerCommandsSetTheMembersParent)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"a", "b", "c"}));
    // Made: an existing name is refused first and asked again.
    host.texts = {"a-name", "TEAM"};
    // Created beforehand, so the first prepared text collides and the prompt has to come a second
    // time for "TEAM".
    TVirtualRootData* existing = roots->RootList()->GetVirtualRoot("a-name", false);
    ASSERT_NE(existing, nullptr);
    dialog->AddContainerActionExecute();
    EXPECT_EQ(dialogsContaining("Container \"a-name\" already exists. Please choose another name."), 1);
    ASSERT_NE(roots->RootList()->GetRootByDisplayName("TEAM"), nullptr);
    // The ID is kept because the container is renamed further down; from here on it is found by ID
    // and not by name.
    const int team = roots->RootList()->GetRootByDisplayName("TEAM")->RootID();

    // Joined through the submenu's entry.
    Select({"a", "b"});
    // Called directly, as the handler sets the items' texts, visibility and submenu for the
    // current selection without the menu being shown.
    dialog->RootsPopupPopup();
    EXPECT_EQ(dialog->VirtualRootContextMenuItem->text(), QString("Add to C&ontainer"));
    ASSERT_NE(dialog->VirtualRootContextMenuItem->menu(), nullptr);
    QAction* entry = nullptr;
    for (QAction* a : dialog->VirtualRootContextMenuItem->menu()->actions())
        if (a->text() == "TEAM")
            entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(Parent("a"), team);
    EXPECT_EQ(Parent("b"), team);
    EXPECT_EQ(Parent("c"), -1);
    TVirtualNode* teamNode = dialog->NodeOf(roots->RootList()->GetRootByID(team));
    ASSERT_NE(teamNode, nullptr);
    EXPECT_EQ(teamNode->Children.size(), 2u);

    // Renamed.
    dialog->SelectRoots({roots->RootList()->GetRootByID(team)});
    dialog->RootsPopupPopup();
    EXPECT_EQ(dialog->VirtualRootContextMenuItem->text(), QString("Delete C&ontainer"));
    EXPECT_EQ(dialog->VirtualRootContextMenuItem2->text(), QString("Rename C&ontainer..."));
    // A container has its own delete item, so the command that deletes a root from the database is
    // hidden for it.
    EXPECT_FALSE(dialog->RemoveRootFromDBAction->isVisible());
    host.texts = {"CREW"};
    dialog->VirtualRootContextMenuItem2Click();
    // A container keeps its name in PATH. Only the end is compared, leaving room for whatever
    // stands before the name.
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {team}).toString().endsWith("CREW"), true);

    // Left: one member leaves, the other stays.
    Select({"a"});
    dialog->RootsPopupPopup();
    EXPECT_EQ(dialog->VirtualRootContextMenuItem->text(), QString("Move to C&ontainer"));
    EXPECT_TRUE(dialog->VirtualRootContextMenuItem2->isVisible());
    dialog->VirtualRootContextMenuItem2Click();
    EXPECT_EQ(Parent("a"), -1);
    EXPECT_EQ(Parent("b"), team);

    // Dragged: c dropped on the container joins it; a container is no drop.
    Select({"c"});
    TVirtualNode* crew = dialog->NodeOf(roots->RootList()->GetRootByID(team));
    EXPECT_TRUE(dialog->CanDropOn(crew));
    // After leaving the container, "a" is a plain root at the top level, and a plain root takes no
    // members.
    EXPECT_FALSE(dialog->CanDropOn(dialog->NodeOf(Root("a"))));
    dialog->DropOn(crew);
    EXPECT_EQ(Parent("c"), team);

    // Deleted: the members stay, outside any container.
    dialog->SelectRoots({roots->RootList()->GetRootByID(team)});
    presenter->answers = {mrYes};
    dialog->VirtualRootModifyActionExecute(QString());
    EXPECT_TRUE(Value("SELECT ROOT_ID FROM ROOTS WHERE ROOT_ID=?", {team}).isNull());
    EXPECT_EQ(Parent("b"), -1);
    EXPECT_EQ(Parent("c"), -1);
    // The deleted container is gone and its two members are back at the top, next to "a" and the
    // container made at the start.
    EXPECT_EQ(dialog->RootsList->Model()->Root()->Children.size(), 4u); // a, b, c, a-name
}

TEST_F(ConfigScans, ThePopupAdaptsItsContainerItemsToTheSelection)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"a", "b"}));
    TVirtualRootData* group = roots->RootList()->GetVirtualRoot("GROUP", false);
    group->AddRoot(Root("b"), true, false);
    roots->RootList()->Refresh(true);
    dialog->RebuildRootsTree(false, 1);
    struct Case {
        QStringList selected;
        // Expected state of the popup: the text of the first container item, whether the second is
        // visible, and whether the first opens a submenu. One member in the selection turns "Add
        // to" into "Move to", as {"a", "b"} shows, but the second item stays hidden there. A
        // container mixed with roots leaves only the plain "Add Container" command.
        const char* first;
        bool second;
        bool submenu;
    } cases[] = {
        {{"a"}, "Add to C&ontainer", false, true},
        {{"b"}, "Move to C&ontainer", true, true},
        {{"a", "b"}, "Move to C&ontainer", false, true},
        {{"GROUP"}, "Delete C&ontainer", true, false},
        {{"a", "GROUP"}, "Add C&ontainer...", false, false},
        {{}, "Add C&ontainer...", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(",").toStdString());
        Select(c.selected);
        dialog->RootsPopupPopup();
        EXPECT_EQ(dialog->VirtualRootContextMenuItem->text(), QString(c.first));
        EXPECT_EQ(dialog->VirtualRootContextMenuItem2->isVisible(), c.second);
        EXPECT_EQ(dialog->VirtualRootContextMenuItem->menu() != nullptr, c.submenu);
    }
}

TEST_F(ConfigScans, DeleteFromDatabaseLeavesNoRowNorTableOfTheAcceptedRoots)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"keep", "drop1", "drop2"}));
    // Read while the root still exists; after the deletion Root("drop1") is null and the prefix
    // could not be asked for.
    const QString prefix = Root("drop1")->GetDataTablePrefix();
    // "No" for the first, "Yes to All" for the rest.
    presenter->answers = {mrNo, mrYesToAll};
    // The questions follow this order: No keeps drop1, Yes to All takes drop2 and covers keep
    // without asking. That makes two requests and one remaining row.
    Select({"drop1", "drop2", "keep"});
    dialog->RemoveRootFromDBActionExecute();
    EXPECT_EQ(presenter->requests.size(), 2);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 1);
    EXPECT_NE(Root("drop1"), nullptr);
    EXPECT_EQ(Root("drop2"), nullptr);
    EXPECT_EQ(Root("keep"), nullptr);
    EXPECT_EQ(dialog->RootsList->Model()->Root()->Children.size(), 1u);

    presenter->answers = {mrYes};
    Select({"drop1"});
    dialog->RemoveRootFromDBActionExecute();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 0);
    const QStringList tables = Check()->Database().tables();
    // The test for an empty prefix is needed because every table name starts with an empty string.
    for (const QString& table : tables)
        EXPECT_FALSE(!prefix.isEmpty() && table.startsWith(prefix, Qt::CaseInsensitive)) << table.toStdString();
    EXPECT_TRUE(dialog->RootsList->Model()->Root()->Children.empty());
}

// Export to SQL Server: the destination comes from the standalone prompt;
// the roots' settings go into an SQL script that the MariaDB client runs.
TEST_F(ConfigScans, ExportToSQLServerCopiesTheRootsIntoTheChosenDatabase)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"exported", "other"}));
    TRootsExportChoosers::Install();
    const QString destination = server->CreateDatabase();
    QString title;
    // Registered before the action is triggered, since the trigger doesn't return while the modal
    // prompt is open; the callback runs inside it and has to close it. An ASSERT in the callback
    // leaves only the callback, not the test.
    WidgetTest::OnNextModal([&](QWidget* w) {
        title = w->windowTitle();
        auto* page = w->findChild<TDatabaseConnectionPage*>();
        ASSERT_NE(page, nullptr);
        page->SetSelectedConnectionString(destination);
        qobject_cast<QDialog*>(w)->accept();
    });
    Select({"exported"});
    dialog->UpdateActions();
    ASSERT_TRUE(dialog->ExportToSQLServerAction->isEnabled());
    dialog->ExportToSQLServerAction->trigger();
    EXPECT_TRUE(title.contains("Select database to export")) << title.toStdString();
    auto target = TDBConnection::Create(destination);
    target->Open();
    auto rows = target->Query("SELECT PATH FROM ROOTS");
    QStringList paths;
    for (; !rows->Eof(); rows->MoveNext())
        paths << rows->Field(0).toString();
    // The unselected root must not be copied. The path is stored without the trailing slash that
    // the dialog displays.
    EXPECT_EQ(paths, QStringList{fDir + "/exported"});
}

TEST_F(ConfigScans, TheRootsScriptRunsInTheMariaDBClient)
{
    OPEN_OR_SKIP(MY_SQL, (QStringList{"first", "second"}));
    const QString script = fDir + "/roots.sql";
    TRootsExportChoosers::Install();
    TRootsExportChoosers::ChooseSQLFile = [&] { return script; };
    // With nothing selected the script covers all roots, hence the two rows expected at the end.
    dialog->SelectRoots({});
    dialog->ExportInsertRootsQueryAction->trigger();
    ASSERT_TRUE(QFile::exists(script));

    // Into a fresh scan database of the same server.
    TestMariaDB* server = TestMariaDB::Get();
    const QString fresh = server->CreateDatabase();
    {
        // The block ends this connection before the client runs the script on the same database.
        TGUIDataBase db(fresh);
        ASSERT_TRUE(db.CreateDatebaseStructure());
    }
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The client reads its password from this variable, which keeps it off the command line and
    // avoids a prompt that would wait for input.
    env.insert("MYSQL_PWD", server->Password());
    client.setProcessEnvironment(env);
    client.setStandardInputFile(script);
    // The client accepts --no-defaults only as its first option; it keeps personal option files
    // from changing the run. The numeric address forces TCP on the given port, where "localhost"
    // would select the Unix socket.
    client.start("mariadb", {"--no-defaults", "-h", "127.0.0.1", "-P", QString::number(server->Port()), "-u",
                             server->User(), GetConnectionStringDatabase(fresh)});
    ASSERT_TRUE(client.waitForFinished(60000));
    // In batch mode the client stops at the first failing statement with a non-zero code, so zero
    // means that the whole script ran.
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    auto target = TDBConnection::Create(fresh);
    target->Open();
    auto rows = target->Query("SELECT COUNT(*) FROM ROOTS");
    EXPECT_EQ(rows->Field(0).toInt(), 2);
}

// The pages show what the selection shares; a pending change is offered when
// the selection moves and when the dialog closes, Apply Settings writes it,
// and no answer leaves a change flag behind.
TEST_F(ConfigScans, ThePagesFollowTheSelectionAndPendingChangesAreOffered)
{
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"one", "two"}));
    WidgetTest::InstallModalGuard(60000);
    TConfigScansSettings* pages = dialog->Settings;
    const auto server = [&](const char* name) {
        return Value("SELECT SERVER_NAME FROM ROOTS WHERE ROOT_ID=?", {Root(name)->RootID()}).toString();
    };
    const auto edit = [&](const QString& text) {
        pages->ObservingServerEdit->clear();
        // Typed key by key because QLineEdit emits textEdited for user input but not for setText.
        QTest::keyClicks(pages->ObservingServerEdit, text);
        EXPECT_TRUE(dialog->ApplySettingsAction->isEnabled());
    };
    // The state expected after every answer: no change flag left and nothing to apply.
    const auto settled = [&] {
        EXPECT_EQ(pages->ConfigChangedFlags(), 0u);
        EXPECT_FALSE(dialog->ApplySettingsAction->isEnabled());
    };
    Select({"one"});
    edit("alpha");
    dialog->ApplySettingsAction->trigger();
    EXPECT_EQ(server("one"), "alpha");
    EXPECT_EQ(Questions("have not been saved"), 0);
    settled();
    Select({"one", "two"});
    // The two roots hold "alpha" and an empty name. As they differ, the field is shown empty.
    EXPECT_EQ(pages->ObservingServerEdit->text(), "");

    const struct {
        const char* name;
        TModalResult answer;
        // What root "two" holds afterwards. The discarding case comes first, so the second case
        // still starts from an empty server name.
        QString stored;
    } cases[] = {{"no discards", mrNo, ""}, {"yes applies", mrYes, "beta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select({"two"});
        EXPECT_EQ(pages->ObservingServerEdit->text(), "");
        edit("beta");
        presenter->requests.clear();
        presenter->answers = {c.answer};
        // Moving the selection raises the question. The answer concerns "two", the root being
        // left, and the page must then show the values of "one".
        Select({"one"});
        EXPECT_EQ(Questions("have not been saved"), 1);
        EXPECT_EQ(server("two"), c.stored);
        EXPECT_EQ(pages->ObservingServerEdit->text(), "alpha");
        settled();
    }

    // Closing asks too; Yes applies before the dialog goes.
    dialog->show();
    Select({"two"});
    edit("gamma");
    presenter->requests.clear();
    presenter->answers = {mrYes};
    dialog->CloseButton->click();
    EXPECT_EQ(Questions("have not been saved"), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(server("two"), "gamma");
    settled();
}

// The expert commands of the menu run on the pages: the observing server,
// the database prompt, the consistency check, the conditions and the new
// location, chosen in the Add Scan dialog showing the root's page only.
// An SSH root moves where the Add Scan dialog, preset with its login, points;
// the login given there is the one offered for the next SSH root.
TEST_F(ConfigScans, AnSSHRootMovesWithTheLoginOfTheAddScanDialog)
{
    QString whyNot;
    TestSshd* sshd = TestSshd::Get(&whyNot);
    if (!sshd)
        GTEST_SKIP() << whyNot.toStdString();
    sshd->FillClientDir(AppPaths::SysConfDir() + "/ssh", true);
    OPEN_OR_SKIP(FIREBIRD, QStringList{});
    WidgetTest::InstallModalGuard(60000);
    const QString from = Folder("from"), to = Folder("to");
    const TRootSSHLogin login{"127.0.0.1", sshd->Port(), sshd->User(), QString()};
    const int id = connection->DBRootAccess()->InsertNewRoot("ssh://" + from, false, &login);
    roots->RootList()->Refresh(true);
    dialog->RebuildRootsTree(true, 2);
    TSSHLoginInformation* offered = TGlobalOptionsHM::Instance()->fDefaultSSHLogin;
    ASSERT_NE(offered, nullptr);
    // Wrong values are put in first, so the preset checked below can only come from the root's own
    // login, and the values at the end only from the dialog.
    offered->ServerName = "stale";
    offered->UserName = "nobody";
    QStringList preset;
    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TScanDirectoryDialog*>(w);
        ASSERT_NE(d, nullptr);
        preset << d->ServerNameEdit->text() << d->UserNameEdit->text() << d->EditDirectory->text();
        d->EditDirectory->setText(to);
        d->OKButton->click();
        // If OK was refused, the dialog is still open. Rejecting it ends the modal loop, so the
        // test fails on its checks instead of hanging.
        if (d->isVisible())
            d->reject();
    });
    dialog->SelectRoots({roots->RootList()->GetRootByID(id)});
    dialog->ChangeDirectoryAction->trigger();
    EXPECT_EQ(preset, (QStringList{"127.0.0.1", sshd->User(), from}));
    // The row keeps its ROOT_ID, so the root has been moved and not replaced by a new one.
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "ssh://" + to);
    EXPECT_EQ(offered->ServerName, "127.0.0.1");
    EXPECT_EQ(offered->UserName, sshd->User());
    // This folder lies outside fDir, so TearDown would not remove it.
    QDir(AppPaths::SysConfDir() + "/ssh").removeRecursively();
}

// On both engines: the rules differ for a scan's own database.
class ConfigScansEngines : public ConfigScans, public ::testing::WithParamInterface<TDBType> {};

TEST_P(ConfigScansEngines, TheExpertCommandsRunOnThePages)
{
    const TDBType engine = GetParam();
    OPEN_OR_SKIP(engine, (QStringList{"one"}));
    WidgetTest::InstallModalGuard(60000);
    TConfigScansSettings* pages = dialog->Settings;
    const QString moved = Folder("moved");
    QStringList shown;
    // Prepares the reply to the next modal window and must be called before the action that opens
    // it. It records the window's class and labels in shown, then fills in the text and accepts; a
    // null text rejects. The text is captured by value because the callback runs after this lambda
    // has returned.
    const auto answer = [&](const QString& text) {
        WidgetTest::OnNextModal([&, text](QWidget* w) {
            QStringList labels;
            for (const QLabel* label : w->findChildren<QLabel*>())
                labels << label->text();
            shown << QString(w->metaObject()->className()) + ": " + labels.join(" ");
            // Tested before the general QDialog branch, which would match this dialog too but
            // would accept it without going through its OK button.
            if (auto* d = qobject_cast<TScanDirectoryDialog*>(w)) {
                int visible = 0;
                for (int i = 0; i < d->PageControl->count(); ++i)
                    visible += d->PageControl->isTabVisible(i) ? 1 : 0;
                shown << QString::number(visible) + " page(s)";
                d->EditDirectory->setText(text);
                d->OKButton->click();
                return;
            }
            auto* d = qobject_cast<QDialog*>(w);
            ASSERT_NE(d, nullptr);
            if (text.isNull())
                return d->reject();
            if (auto* e = w->findChild<QLineEdit*>())
                e->setText(text);
            d->accept();
        });
    };
    Select({"one"});
    // Kept for the queries below, since the last step changes the path by which Root("one") finds
    // the root.
    const int id = Root("one")->RootID();

    answer("elsewhere");
    dialog->UpdateServerNameAction->trigger();
    EXPECT_TRUE(shown.value(0).contains("Enter the name of the observing machine"));
    EXPECT_EQ(pages->ObservingServerEdit->text(), "elsewhere");
    EXPECT_EQ(Value("SELECT SERVER_NAME FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "elsewhere");

    // Only a server engine holds a scan's own database.
    EXPECT_EQ(dialog->SetDatabaseAction->isEnabled(), engine == MY_SQL);
    if (engine == MY_SQL) {
        answer(QString());
        dialog->SetDatabaseAction->trigger();
        EXPECT_TRUE(shown.last().contains("Enter the name of the database for the selected directory"));
    }

    presenter->answers = {mrNo};
    dialog->UpdateAfterScanValuesAction->trigger();
    EXPECT_EQ(Questions("Executing this cleanup will take some time"), 1);

    // The conditions command is tried with a file action switched on, and UpdateActions makes the
    // commands follow the changed box. The box is cleared again afterwards so that this change
    // isn't pending when the root is moved.
    pages->MoveFilesCheckBox->setChecked(true);
    dialog->UpdateActions();
    answer(QString());
    dialog->PostScanConditionalsAction->trigger();
    EXPECT_TRUE(shown.last().startsWith("TFileSearchDLG")) << shown.last().toStdString();
    pages->MoveFilesCheckBox->setChecked(false);

    answer(moved);
    dialog->ChangeDirectoryAction->trigger();
    // The Add Scan dialog adds two entries, its labels and then the page count, so the last one is
    // the count.
    EXPECT_EQ(shown.last(), "1 page(s)");
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), moved + "/");
    EXPECT_EQ(pages->ScanLocationEdit->text(), moved + "/");
}

// With the scan service running.
TEST_P(ConfigScansEngines, TheAgentScansWhatTheDialogAsks)
{
    RunWithAgent(GetParam());
}

// Runs each parameterised test once per engine. The returned name becomes the suffix of the test's
// name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, ConfigScansEngines, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB");
                         });

TEST_F(ConfigScans, Pictures)
{
    // Tested before a database is made, so a run without screenshots costs almost nothing. The
    // test saves pictures and checks nothing itself.
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    OPEN_OR_SKIP(FIREBIRD, (QStringList{"projects", "photos", "music"}));
    TVirtualRootData* group = roots->RootList()->GetVirtualRoot("MEDIA", false);
    group->AddRoot(Root("photos"), true, false);
    group->AddRoot(Root("music"), true, false);
    roots->RootList()->Refresh(true);
    dialog->RebuildRootsTree(false, 1);
    Select({"projects"});
    dialog->show();
    WidgetTest::SaveShot(dialog.get(), "configure_scans_dialog");
    Select({"photos"});
    dialog->RootsPopupPopup();
    // popup() returns at once, unlike exec(), so the menu is still open when the picture is taken
    // and has to be hidden afterwards.
    dialog->RootsPopup->popup(dialog->mapToGlobal(QPoint(80, 80)));
    WidgetTest::SaveScreenShot(dialog.get(), "configure_scans_container_menu");
    dialog->RootsPopup->hide();
}
