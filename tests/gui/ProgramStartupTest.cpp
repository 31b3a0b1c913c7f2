/*
 * Drives the program's start-up from plain argument lists and checks the exit code, what was
 * stored and what was shown. The StartupTest fixture fills a TStartupEnvironment with lambdas that
 * read its own members, so a test sets a member, calls Run or one of the single steps, and then
 * looks at the lists the lambdas filled. The update tests go further and let Run work on a real
 * Firebird database. Much of the state is static (options flags, hooks, translation, script
 * folder, LC_ALL), so tests that change it put it back before the next one runs.
 */
#include "ProgramStartup.h"

#include "CancelledOptionsScope.h"
#include "CapturedMessages.h"
#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "FirebirdEmbedded.h"
#include "DBConnection.h"
#include "DBSchema.h"
#include "Dialog.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "MessageManager.h"
#include "OptionsDLG.h"
#include "ProgramOptionsGuard.h"
#include "RegUtils.h"
#include "ScriptedDialogPresenter.h"
#include "StartedProgram.h"
#include "TestEnv.h"
#include "Translation.h"
#include "WidgetTestUtils.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Start-up with recorded surroundings: the service state and the log-on
// page's answer are set by the test, started programs are only recorded.
class StartupTest : public ::testing::Test {
protected:
    // The lambdas capture this and not values, so a member changed in the middle of a test counts
    // from the next call on; the environment need not be filled again.
    void SetUp() override
    {
        folder = TestEnv::makeTempDir("program");
        environment.ProgramFolder = folder;
        environment.ServiceState = [this] { return serviceState; };
        // One entry per started program, with the program path first and its arguments after it.
        // Nothing is run; the exit code is whatever installerCode holds at that moment.
        environment.RunProgram = [this](const QString& pProgram, const QStringList& pArguments) {
            started << (QStringList{pProgram} + pArguments);
            return installerCode;
        };
        environment.QueryServiceLogOn = [this] { return logOnAnswer; };
        environment.ReadStandardInput = [this] { return standardInput; };
        // Adds two entries per question, the title and then the current string, so an empty list
        // means that the page was not asked for.
        environment.QueryConnectionString = [this](const QString& pTitle, const QString& pCurrent) {
            queried << pTitle << pCurrent;
            return queryAnswer;
        };
    }
    // Start-up writes to the machine's settings key and sets the static automated start flag; both
    // would outlive the fixture and change the outcome of the next test.
    void TearDown() override
    {
        // Removes the fixture's own folder and not environment.ProgramFolder, which a test may
        // have pointed at the real program folder.
        QDir(folder).removeRecursively();
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    }
    QString MakeAgent()
    {
        const QString agent = TestEnv::writeFile(folder + "/service/HarrowmereAgent", "#!/bin/sh\n");
        QFile::setPermissions(agent, QFile::permissions(agent) | QFileDevice::ExeOwner);
        return agent;
    }

    QString folder;
    TStartupEnvironment environment;
    // With 1060 InstallService goes on to start the service program; with 4 it takes the service
    // as installed and returns 0.
    quint32 serviceState = 1060;
    int installerCode = 0;
    // Empty by default: the log-on page then adds no account to the installer's arguments.
    QString logOnAnswer;
    QByteArray standardInput;
    // An empty answer stands for a cancelled page.
    QString queryAnswer;
    QList<QStringList> started;
    QStringList queried;
};

// The account comes from /LOG or, when the arguments have none, from the log-on page's answer.
// SYSTEM in any case adds nothing, another name is passed on with the switch spelled as it was
// given, and /PWD with its value is dropped from both sources: "/LOG bob /PWD secret" becomes
// "/LOG", "bob".
TEST_F(StartupTest, InstallerGetsTheAccountButNeverAPassword)
{
    struct Case {
        QStringList arguments;
        QString logOnAnswer;
        QStringList expected;
    } cases[] = {
        {{"p", "/INSTALL", "x", "/LOG", "SYSTEM"}, "", {"/install", "/silent"}},
        {{"p", "/INSTALL", "x", "/log", "system", "/PWD", "pw"}, "", {"/install", "/silent"}},
        {{"p", "/INSTALL", "x", "/LOG", "alice", "/PWD", "secret"},
         "",
         {"/install", "/silent", "/LOG", "alice"}},
        {{"p", "/INSTALL"}, "/log bob", {"/install", "/silent", "/log", "bob"}},
        {{"p", "/INSTALL"}, "/LOG bob /PWD secret", {"/install", "/silent", "/LOG", "bob"}},
        {{"p", "/INSTALL"}, "", {"/install", "/silent"}},
    };
    for (const Case& c : cases) {
        logOnAnswer = c.logOnAnswer;
        EXPECT_EQ(THarrowmereStartup::InstallerArguments(c.arguments, environment), c.expected)
            << c.arguments.join(' ').toStdString();
    }
}

// Walks through the three outcomes in turn: no service program gives 2, a started one gives its
// own exit code, and a service already there gives 0.
TEST_F(StartupTest, InstallRunsTheCheckedProgramAndPassesItsExitCodeOn)
{
    const QStringList arguments{"p", "/INSTALL", "x", "/LOG", "SYSTEM"};
    // Missing program: nothing started, a failure.
    EXPECT_EQ(THarrowmereStartup::InstallService(arguments, environment), 2);
    EXPECT_TRUE(started.isEmpty());

    // From here on the program exists, so the result can come from it: 5 is an exit code that
    // InstallService does not give by itself in the other two cases.
    const QString agent = MakeAgent();
    installerCode = 5;
    EXPECT_EQ(THarrowmereStartup::InstallService(arguments, environment), 5);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], (QStringList{agent, "/install", "/silent"}));

    // Installed already: nothing started.
    serviceState = 4;
    // installerCode is still 5, so the 0 shows that the service program was not asked again.
    EXPECT_EQ(THarrowmereStartup::InstallService(arguments, environment), 0);
    EXPECT_EQ(started.size(), 1);
}

// Goes through Run instead of InstallService. The service program has to exist for both calls, or
// the second would end with 2; its 0 is the default installerCode passed on.
TEST_F(StartupTest, InstallIsOnlyTheFirstArgument)
{
    MakeAgent();
    serviceState = 4;
    EXPECT_EQ(THarrowmereStartup::Run({"p", "/install", "x"}, environment), 0);
    EXPECT_TRUE(started.isEmpty());
    serviceState = 1060;
    EXPECT_EQ(THarrowmereStartup::Run({"p", "/INSTALL", "x", "/LOG", "SYSTEM"}, environment), 0);
    EXPECT_EQ(started.size(), 1);
}

// A value after the switch is stored as it is, "-" reads it from standard input without the line
// end, and no value brings up the page. A cancelled page is no error (code 0, nothing stored),
// while empty standard input ends with 87.
TEST_F(StartupTest, ConnectionStringFromArgumentStandardInputOrTheDatabasePage)
{
    TProgramOptionsGuard guard;
    TGlobalOptionsHM& options = *guard.Get();
    const QString given = "Provider=MSDASQL;Driver=MariaDB;Server=127.0.0.1;Database=hm;UID=u;PWD=secret";
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray input;
        QString answer;
        int code;
        QString stored;
        bool asked = false;
    } cases[] = {
        {"value", {"p", "/CONNECTIONSTRING", given}, "", "", 0, given},
        {"dash, small letters", {"p", "-connectionstring", given}, "", "", 0, given},
        {"stdin", {"p", "/CONNECTIONSTRING", "-"}, (given + "\n").toUtf8(), "", 0, given},
        {"empty stdin", {"p", "-CONNECTIONSTRING", "-"}, "\n", "", 87, ""},
        {"page cancelled", {"p", "/CONNECTIONSTRING"}, "", "", 0, "", true},
        {"page answered", {"p", "/CONNECTIONSTRING"}, "", "Provider=x", 0, "Provider=x", true},
        // A switch after it is no value: the page asks.
        {"slash switch after", {"p", "/CONNECTIONSTRING", "/NOGUI"}, "", "Provider=y", 0, "Provider=y", true},
        {"dash switch after", {"p", "/CONNECTIONSTRING", "-EMBEDDING"}, "", "", 0, "", true},
    };
    for (const Case& c : cases) {
        // Without this the string stored by the case before would still be read back, and the
        // cases that expect an empty one would fail.
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        standardInput = c.input;
        queryAnswer = c.answer;
        queried.clear();
        EXPECT_EQ(THarrowmereStartup::StoreConnectionString(options, c.arguments, environment), c.code)
            << c.name;
        // Read back through the options, so the case covers the storing as well as the returned
        // code.
        EXPECT_EQ(options.ReadConnectionString(true), c.stored) << c.name;
        EXPECT_EQ(queried.isEmpty(), !c.asked) << c.name;
    }
    // The list is cleared for each case, so these two entries are the title and the current string
    // of the last case, which did ask.
    ASSERT_EQ(queried.size(), 2);
    EXPECT_EQ(queried[0], "Harrowmere - Configure Database Connection");
}

// The first argument is the program's own path and does not count, even if it looks like the
// switch. The name has to match as a whole: neither a letter before it nor an "S" after it is
// accepted.
TEST(StartupSwitches, AreTheirNameAfterSlashOrDashInAnyCase)
{
    const struct {
        QStringList arguments;
        bool found;
    } cases[] = {
        {{"p", "/CONNECTIONSTRING", "v"}, true}, {{"p", "-ConnectionString"}, true},
        {{"p", "x", "/connectionstring"}, true}, {{"p", "CONNECTIONSTRING", "v"}, false},
        {{"p", "xCONNECTIONSTRING"}, false},     {{"/CONNECTIONSTRING"}, false},
        {{"p", "/CONNECTIONSTRINGS"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THarrowmereStartup::HasSwitch(c.arguments, "CONNECTIONSTRING"), c.found)
            << c.arguments.join(' ').toStdString();
}

// A build carries no certificates unless it was configured with them: the
// switch names the first one missing and the program ends with an error code,
// without a window.
TEST_F(StartupTest, InstallCertificateWithoutCarriedCertificatesNamesTheMissingOneAndFails)
{
    const QStringList arguments{"p", "-InstallCertificate"};
    // The certificate switch also changes static state, so the hook is kept here and put back at
    // the end. The replacement hands out the same arguments that Run gets.
    const auto savedArguments = TKovGlobalOptions::CommandLineArguments;
    TKovGlobalOptions::CommandLineArguments = [arguments] { return arguments; };
    auto capture = std::make_shared<TCapturedMessages>();
    TMessageManager::Enregister(capture);
    // The messages have to be captured around this call, as the missing resource is reported
    // through the message manager and not by the exit code alone.
    EXPECT_EQ(THarrowmereStartup::Run(arguments, environment), 1);
    TMessageManager::Deregister(capture);
    EXPECT_FALSE(TKovGlobalOptions::ApplicationShowMainForm);
    // Exactly one line may name the resource: the work stops at the first missing certificate and
    // reports it once.
    EXPECT_EQ(capture->lines.filter("Resource CERT_CA_ROOT not found").size(), 1) << capture->lines.join('\n').toStdString();
    EXPECT_TRUE(started.isEmpty());
    TKovGlobalOptions::CommandLineArguments = savedArguments;
    TKovGlobalOptions::ApplicationShowMainForm = true;
    // A static hook; cleared so that dialogs made by later tests do not find it set.
    TDialog::InstallDefaultCertificates = nullptr;
}

// Fresh options hold no connection string, so there is nothing to update and that counts as
// success. The automated start flag stays unset, which is why this test has no reset of its own.
TEST_F(StartupTest, UpdateWithoutConnectionStringEndsAtOnce)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    EXPECT_EQ(THarrowmereStartup::Run({"p", "/UPDATEDATABASE"}, environment), 0);
    EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());
    EXPECT_FALSE(TKOVCommonGlobalOptions::AutomatedStart());
}

// Whether the options keep the connection string themselves (client mode)
// follows the scan service's state on this machine.
TEST_F(StartupTest, TheOptionsAskTheServiceControlForTheAgentsState)
{
    // Each state gets its own guard, so the second round does not see options left by the first. 4
    // must give an options object that is not in client mode, 1060 one that is.
    for (const quint32 state : {4u, 1060u}) {
        TProgramOptionsGuard guard;
        serviceState = state;
        EXPECT_EQ(THarrowmereStartup::Run({"p", "/UPDATEDATABASE"}, environment), 0);
        {
            // Made after Run, since it is Run that connects the options' state query with the
            // environment. The inner block ends the object before the query is replaced below.
            auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(
                nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
            EXPECT_EQ(options->ClientMode(), state == 1060) << state;
        }
        // The query is static and would otherwise outlast the fixture whose serviceState it leads
        // to; a fixed answer takes its place.
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    }
}

TEST_F(StartupTest, UpdateOfTheDatabaseFailsWithoutConnectionAndWorksWithIt)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    QList<int> waits;
    // Notes the length of each wait and returns at once, so the test does not have to sit through
    // them.
    TMainForm::ConnectionWait = [&waits](int pMs) { waits << pMs; };
    // Hides the fixture's member of the same name. This one holds the databases and is removed at
    // the end of the test, the member's folder in TearDown.
    const QString folder = TestEnv::makeTempDir("update");
    struct Case {
        const char* name;
        bool create;
        int code;
        // The file that is not there is tried again after each of three waits, 2222, 6666 and
        // 20000, before the update gives up with 1. The existing one connects at once, so its list
        // stays empty.
        QList<int> waits;
    } cases[] = {{"missing", false, 1, {2222, 6666, 20000}}, {"embedded", true, 0, {}}};
    for (const Case& c : cases) {
        const QString file = folder + "/" + c.name + ".fdb";
        if (c.create)
            CreateFirebirdDatabase(file);
        // The program's own options object reads the stored string.
        TGlobalOptionsHM::Instance()->WriteConnectionString(FirebirdFileConnectionString(file), true);
        waits.clear();
        EXPECT_EQ(THarrowmereStartup::Run({"p", "/UPDATEDATABASE"}, environment), c.code) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        // Started for the update: no questions, no dialogs.
        EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty()) << dialogs.Presenter->Texts.join('\n').toStdString();
        // The flag would still be set from this round, and the next one has to begin as a fresh
        // start does.
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    }
    // The hook refers to the local list, so it must be gone before the test returns.
    TMainForm::ConnectionWait = nullptr;
    QDir(folder).removeRecursively();
}

// The program started under a German locale, with its bundle beside it,
// makes its window with German menus; under another locale they stay English.
TEST_F(StartupTest, TheProgramStartedUnderAGermanLocaleHasGermanMenus)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("language");
    StartedProgram::NewProgramDatabase(*guard.Get(), data + "/language.fdb");
    // The language bundle lies in the real program folder, not in the temporary one made by SetUp.
    environment.ProgramFolder = QStringLiteral(HM_PROGRAM_FOLDER);
    struct TCase {
        const char* Locale;
        QStringList Captions;
    } const cases[] = {
        {"de_DE.UTF-8", {"&Datei", "XML-Bericht &laden...", "&Zuletzt verwendete Dateien", "&Beenden"}},
        {"en_US.UTF-8", {"&File", "&Load XML Report...", "Recent &Files", "Ex&it"}},
    };
    // A null value means that the variable was not set, which is different from set but empty; the
    // end of the test needs the difference to restore it.
    const QByteArray saved = qgetenv("LC_ALL");
    for (const TCase& c : cases) {
        qputenv("LC_ALL", c.Locale);
        // Drops the language loaded in the round before, so that the new locale is looked at
        // again.
        TTranslation::Reset();
        // The window the start made, read before the program ends.
        QStringList captions;
        // Run ends its window before it returns, so this hook is the place to read the captions.
        // Returning true reports the update as done and lets Run end with 0; it takes the place of
        // the real update.
        environment.UpdateDatabaseStructure = [&captions](TMainForm& pForm) {
            captions << pForm.FileMenu->title() << pForm.XMLImportAction->text()
                     << pForm.RecentFilesMenu->title() << pForm.ExitAction->text();
            return true;
        };
        EXPECT_EQ(THarrowmereStartup::Run({"p", "/UPDATEDATABASE"}, environment), 0) << c.Locale;
        EXPECT_EQ(captions, c.Captions) << c.Locale;
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    }
    TTranslation::Reset();
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
    QDir(data).removeRecursively();
}

// "/UPDATEDATABASE" on a root's tables of an older version: the folders get
// their new columns and their insert procedure is made again, so that it
// writes them (an existing procedure of the old form would otherwise stay).
TEST_F(StartupTest, UpdateDatabaseMakesTheFoldersInsertProcedureAnew)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("update-database");
    const QString cs = StartedProgram::NewProgramDatabase(*guard.Get(), data + "/update.fdb");
    // The SQL scripts are taken from the build's folder; the setting is static and is cleared
    // again at the end.
    TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
    QString procedure;
    {
        TGUIDataBase db(cs);
        ASSERT_TRUE(db.CreateDatebaseStructure());
        const int id = db.InsertNewRoot(data, false, nullptr);
        TDBConnectionPtr connection = TDBConnection::Create(cs);
        connection->Open();
        TDBRecordSetPtr row = connection->Query("SELECT DATA_TABLE_PREFIX FROM ROOTS WHERE ROOT_ID=?", {id});
        const QString stored = row->Field(0).toString();
        // The table names need exactly one underscore after the prefix: a stored "R1" becomes
        // "R1_", a stored "R1_" stays.
        const QString prefix = stored.endsWith('_') ? stored : stored + "_";
        // Closes the query on ROOTS before tables are created on the other connection.
        row.reset();
        ASSERT_TRUE(db.CreateTableStructure(prefix, false));
        // The tables as an older version left them: no FULL_PATH, no
        // CHECK_STATE, and a procedure that knows neither.
        procedure = InsertProcedureName(prefix + "FOLDERS", FIREBIRD);
        // The procedure has to go first: Firebird refuses to drop a column that a procedure still
        // uses.
        connection->Execute("DROP PROCEDURE " + procedure);
        connection->Execute("ALTER TABLE " + prefix + "FOLDERS DROP FULL_PATH");
        connection->Execute("ALTER TABLE " + prefix + "FOLDERS DROP CHECK_STATE");
        connection->Execute("CREATE PROCEDURE " + procedure + " AS BEGIN END");
    }
    // Both connections of the block above are closed by now, so the update works on the old tables
    // alone.
    EXPECT_EQ(THarrowmereStartup::Run({"p", "/UPDATEDATABASE"}, environment), 0);
    TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    {
        TDBConnectionPtr connection = TDBConnection::Create(cs);
        connection->Open();
        TDBRecordSetPtr source = connection->Query(
            "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME=?", {procedure.toUpper()});
        ASSERT_FALSE(source->Eof());
        EXPECT_TRUE(source->Field(0).toString().contains("FULL_PATH")) << source->Field(0).toString().toStdString();
    }
    TGUIDataBase::SetScriptFolder(QString());
    QDir(data).removeRecursively();
}

// The text shown to the user still contains the connection string, so the password has to be taken
// out of it and not the string as a whole.
TEST_F(StartupTest, ConnectionFailureHidesThePassword)
{
    const QString text = THarrowmereStartup::ConnectionFailedText(
        "Provider=MSDASQL;Driver=MariaDB;Server=127.0.0.1;Database=hm;UID=u;PWD=topsecret");
    EXPECT_TRUE(text.startsWith("The connection to the database failed!"));
    EXPECT_TRUE(text.contains(" Connection String: "));
    EXPECT_FALSE(text.contains("topsecret"));
}

// The program folder holds "Harrowmere.de": under a German locale the window
// is made with German captions (menus, tool bar buttons, page tabs), under
// another it keeps its own.
TEST(ProgramLanguage, AGermanLocaleGivesTheWindowGermanMenus)
{
    struct TCase {
        const char* Locale;
        QStringList Titles;
        QString ParentButton;
        QString DuplicatesTab;
        QString OptionsCaption;
    } const cases[] = {
        {"de_DE.UTF-8",
         {"&Datei", "&Zweig", "S&can", "&Ansicht", "S&ortieren", "E&xtras", "S&uche / Filter", "&Hilfe"},
         "Übergeordneten Knoten auswählen",
         "Doppelte Dateien",
         "Optionen"},
        {"en_US.UTF-8",
         {"&File", "&Branch", "S&can", "&View", "&Sort", "&Tools", "S&earch / Filter", "&Help"},
         "Select Parent Node",
         "Duplicate Files",
         "Options"},
    };
    const QByteArray saved = qgetenv("LC_ALL");
    for (const TCase& c : cases) {
        // The locale and the reset must come before LoadLanguage, and that before the window is
        // made, because the window takes its captions while it is built.
        qputenv("LC_ALL", c.Locale);
        TTranslation::Reset();
        TStartupEnvironment environment;
        environment.ProgramFolder = QStringLiteral(HM_PROGRAM_FOLDER);
        THarrowmereStartup::LoadLanguage(environment);
        // The first letter of the locale tells the two cases apart: "de_DE" has a bundle, "en_US"
        // has none and keeps the built-in texts.
        EXPECT_EQ(TTranslation::IsTranslationAvailable(), c.Locale[0] == 'd') << c.Locale;
        {
            // Locals end in reverse order: the options dialog goes before its parent window, and
            // the window before the options it was given.
            TCancelledOptionsScope cancelledOptions;
            TProgramOptionsGuard guard;
            TMainForm form(guard.Get());
            QStringList titles;
            // Hidden menus and plain actions are left out, so the list holds what the user sees,
            // in the order of the menu bar.
            for (QAction* action : form.menuBar()->actions())
                if (action->menu() && action->isVisible())
                    titles << action->menu()->title();
            EXPECT_EQ(titles, c.Titles) << c.Locale;
            EXPECT_EQ(form.ExitAction->text(), c.Locale[0] == 'd' ? "&Beenden" : "Ex&it");
            // What the scan bar's button and the page's tab show.
            QString parentButton;
            // Looks at the button and not at the action, since the button's text is what is shown.
            // If the action or its button is missing, the text stays empty and the comparison
            // fails.
            for (QAction* action : form.ScanToolBar->actions())
                if (action->objectName() == "TreeSelectParentAction")
                    if (auto* button = qobject_cast<QToolButton*>(form.ScanToolBar->widgetForAction(action)))
                        parentButton = button->text();
            EXPECT_EQ(parentButton, c.ParentButton) << c.Locale;
            EXPECT_EQ(form.MainPageControl->tabText(TMainForm::DuplicatesSheet), c.DuplicatesTab) << c.Locale;
            // A dialog speaks the language of the window.
            TOptionsDLG options(&form);
            EXPECT_TRUE(options.windowTitle().endsWith(QStringLiteral(" - ") + c.OptionsCaption))
                << c.Locale << ": " << options.windowTitle().toStdString();
            // The standard buttons of message boxes follow too.
            QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
            // These texts come from Qt itself and not from the program's captions, so they show
            // that Qt's own translation was loaded too.
            EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), c.Locale[0] == 'd' ? "&Ja" : "&Yes") << c.Locale;
            TKovGlobalOptions::ApplicationShowMainForm = true;
            // Pictures are taken for the German window alone, and just when a folder for them is
            // set; an ordinary run never shows the window.
            if (c.Locale[0] == 'd' && !WidgetTest::ScreenshotDir().isEmpty()) {
                // Keeps the window within the screen: 1920 available gives 1260, 1024 gives 1004.
                form.resize(std::min(form.screen()->availableGeometry().width(), 1280) - 20, 600);
                form.move(0, 0);
                form.show();
                ASSERT_TRUE(WidgetTest::WaitFor([&] { return form.isVisible(); }));
                form.UpdateMenuActions();
                const QRect item = form.menuBar()->actionGeometry(form.FileMenu->menuAction());
                // Opens the menu below its entry and returns at once, so that the picture can be
                // taken while it is open; exec would block here.
                form.FileMenu->popup(form.menuBar()->mapToGlobal(item.bottomLeft()));
                ASSERT_TRUE(WidgetTest::WaitFor([&] { return form.FileMenu->isVisible(); }));
                WidgetTest::Idle(300);
                WidgetTest::SaveScreenShot(&form, QStringLiteral("main_window_menu_german"));
                form.FileMenu->hide();
                options.show();
                ASSERT_TRUE(WidgetTest::WaitFor([&] { return options.isVisible(); }));
                WidgetTest::Idle(300);
                WidgetTest::SaveScreenShot(&options, QStringLiteral("options_dialog_german"));
                options.hide();
            }
        }
    }
    // Tests that follow expect the built-in English texts.
    TTranslation::Reset();
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}

} // namespace
