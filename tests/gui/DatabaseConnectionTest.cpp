/*
 * Drives the fixture's connection object through connecting, retrying, first-run set-up, switching
 * databases and reconnecting, and checks what each step leaves behind. The results are read from
 * the fixture's recorders: the list of waits, the presenter's requests, the window's counters and
 * texts, and the event log. These recorders accumulate, so a test clears them between steps
 * wherever it counts again, and it sets the presenter's answers before the call that asks. The
 * tests that need a running MariaDB server skip themselves, with the reason, when none can be had.
 */
#include "GuiUnitsFixture.h"

#include "AppPaths.h"
#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "FirebirdEmbedded.h"
#include "GlobalOptionsHM.h"
#include "LoopbackPort.h"
#include "RegUtils.h"
#include "SharedConnections.h"
#include "TestDatabase.h"
#include "TestMariaDB.h"

#include "../service/TcpForwarder.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// A distinctive password, so that a plain text search of log entries and dialogs shows whether it
// got into them. Only the MY_SQL string below carries it.
const QString Secret = QStringLiteral("Secret-pw-77");

// A database that refuses every connection: an embedded file that does not
// exist, or a closed port on loopback.
QString RefusingConnectionString(TDBType engine)
{
    // The folder "none" is never made here, so the file's parent is missing as well as the file.
    if (engine == FIREBIRD)
        return FirebirdFileConnectionString(TestEnv::makeTempDir("missing") + "/none/scan.fdb");
    // The port is picked when the string is built and nothing is started on it, so loopback
    // refuses at once instead of letting the attempt time out.
    return BuildConnectionString(MY_SQL, "127.0.0.1", false, false, LoopbackPort::Free(),
                                 "{MySQL ODBC 5.1 Driver}", "scan", Secret, "scanner");
}

// GoogleTest appends this to the test's name, which must be unique and alphanumeric. Every value
// but FIREBIRD becomes "MariaDB", so another engine in the list needs a name of its own here.
std::string EngineName(const ::testing::TestParamInfo<TDBType>& info)
{
    return info.param == FIREBIRD ? "Firebird" : "MariaDB";
}

} // namespace

class RefusingDatabase : public TGuiUnitsFixture, public ::testing::WithParamInterface<TDBType> {};

TEST_P(RefusingDatabase, WaitsThreeTimesLogsTwiceShowsOneErrorAndEnds)
{
    // The attempt is started through the idle handler here, not by calling InitConnection, so this
    // also covers the path from idling to the failure dialog.
    connection->SetConnectionString(RefusingConnectionString(GetParam()));
    connection->ApplicationIdle();

    // The comparison is exact, so a fourth attempt's wait or another order fails. The extra
    // parentheses keep the preprocessor from splitting the macro's arguments at the commas inside
    // the braces.
    EXPECT_EQ(waits, (QList<int>{2222, 6666, 20000}));
    const QList<TEventLogStoreRecord> logged = events();
    ASSERT_EQ(logged.size(), 2);
    for (const TEventLogStoreRecord& r : logged) {
        EXPECT_EQ(r.EventType, 1u);
        EXPECT_TRUE(r.MessageText.startsWith("The connection to the database failed!"))
            << r.MessageText.toStdString();
        EXPECT_FALSE(r.MessageText.contains(Secret));
    }
    // An ASSERT, because the lines below index the first request and must not run on an empty
    // list.
    ASSERT_EQ(presenter->requests.size(), 1);
    EXPECT_TRUE(
        TScriptedPresenter::Texts(presenter->requests[0]).contains("The connection to the database failed!"));
    EXPECT_FALSE(TScriptedPresenter::Texts(presenter->requests[0]).contains(Secret));
    // The options dialog answers Cancel: the program ends.
    EXPECT_EQ(window.optionsPages, QList<int>{TDatabaseConnection::DatabasePage});
    EXPECT_EQ(window.terminated, 1);
    EXPECT_FALSE(connection->ConnectionInitialized());
}

TEST_P(RefusingDatabase, UnderAutomationNothingIsShownAndTheProgramEnds)
{
    // Both flags are static and are set before the connection is tried, since they decide how its
    // failure is handled.
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
    TKovGlobalOptions::ApplicationShowMainForm = false; // the hidden window of an automation run
    connection->SetConnectionString(RefusingConnectionString(GetParam()));
    EXPECT_FALSE(connection->InitConnection());

    // Automation changes what is shown, not how patiently the connection is retried: the waits
    // equal those of the test above.
    EXPECT_EQ(waits, (QList<int>{2222, 6666, 20000}));
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_TRUE(window.optionsPages.isEmpty());
    EXPECT_EQ(window.terminated, 1);
    for (const TEventLogStoreRecord& r : events())
        EXPECT_FALSE(r.MessageText.contains(Secret));
}

// Two tests times two engines give four runs, with names ending in /Firebird and /MariaDB.
INSTANTIATE_TEST_SUITE_P(Engines, RefusingDatabase, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// Under automation the first-run set-up leaves the string empty instead of asking. An empty string
// then counts as nothing to connect to: InitConnection returns false without a wait, a dialog or
// the end of the program, unlike a string whose database refuses.
TEST_F(TGuiUnitsFixture, AnEmptyStringUnderAutomationMakesNoConnection)
{
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
    connection->FirstRunDatabaseSetUp();
    EXPECT_TRUE(connection->ConnectionString().isEmpty());
    EXPECT_FALSE(connection->InitConnection());
    connection->ApplicationIdle();
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_EQ(window.terminated, 0);
}

// "No", and "Yes" with the options dialog cancelled, make the embedded
// database in the data folder, readable by owner and group only.
TEST_F(TGuiUnitsFixture, TheFirstRunMakesTheEmbeddedDatabaseAndStoresItsString)
{
    // Both answers must lead to the same state. Each pass therefore empties the string in the
    // object and in the registry first, or the second pass would start from what the first one
    // stored.
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(int(answer));
        presenter->answers = {answer};
        connection->SetConnectionString(QString());
        TGlobalOptionsHM::Instance()->RegistryWriterHKLM()->WriteString(QString(), "ConnectionString",
                                                                        QString());
        connection->FirstRunDatabaseSetUp();

        ASSERT_EQ(presenter->requests.size(), 1);
        // The question may stand in either field of the dialog, so both are searched.
        EXPECT_TRUE(presenter->requests[0].Text.contains(
                        "Would you like to configure the database connection now?") ||
                    presenter->requests[0].MainInstruction.contains("Would you like to configure"));
        presenter->requests.clear();
        EXPECT_EQ(window.optionsPages.size(), answer == mrYes ? 1 : 0);
        window.optionsPages.clear();

        const QString file = DefaultFDBFileName(AppPaths::DataDir());
        EXPECT_EQ(connection->ConnectionString(), FirebirdFileConnectionString(file));
        EXPECT_TRUE(QFile::exists(file));
        TKovRegIniFile* machine = TGlobalOptionsHM::Instance()->RegistryWriterHKLM();
        // Kept encrypted, as the options file keeps it.
        EXPECT_EQ(ConnectionStringFromStored(machine->ReadString(QString(), "ConnectionString", QString())),
                  connection->ConnectionString());
        EXPECT_TRUE(machine->ReadBool(QString(), "InitialDatabaseConnectionDone", false));
        // The folder and the file are both checked. Mode 0660, for example, passes: 0660 & 0007 is
        // 0 and 0660 & 0040 is not. Mode 0644 fails, because 0644 & 0007 leaves 4.
        for (const QString& path : {AppPaths::DataDir(), file}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IRWXO, 0u) << path.toStdString();
            EXPECT_NE(st.st_mode & S_IRGRP, 0u) << path.toStdString();
        }
    }
    // Connects with the string left by the last pass, which shows that the file made is a usable
    // database with its tables and not just an existing file.
    EXPECT_TRUE(connection->InitConnection());
    EXPECT_TRUE(connection->Connected());
    EXPECT_TRUE(connection->DBRootAccess()->TableExists("ROOTS"));
    ASSERT_NE(roots->RootList(), nullptr);
    EXPECT_TRUE(window.rootComboEnabled);
}

// Another database from the options: the roots are read from it and its
// string is stored; one that refuses leaves the window without a root
// combo but running.
TEST_F(TGuiUnitsFixture, ChangingTheDatabaseReadsItsRootsAndStoresItsString)
{
    const QString firstFile = TestEnv::makeTempDir("first") + "/scan.fdb";
    const QString secondFile = TestEnv::makeTempDir("second") + "/scan.fdb";
    CreateFirebirdDatabase(firstFile);
    CreateFirebirdDatabase(secondFile);
    const QString first = FirebirdFileConnectionString(firstFile);
    const QString second = FirebirdFileConnectionString(secondFile);
    {
        // One root goes into the second database only, so the root counts, 0 and then 1, tell
        // which database was read. The block ends this separate access object before the window
        // connects.
        TGUIDataBase other(second);
        ASSERT_TRUE(other.CreateDatebaseStructure());
        other.InsertNewRoot(TestEnv::makeTempDir("in-second"), false, nullptr);
    }
    connection->SetConnectionString(first);
    ASSERT_TRUE(connection->InitConnection());
    EXPECT_EQ(roots->RootList()->Count(), 0);
    // A shared connection the work beside the gateways opened before the switch.
    const QString besideFile = TestEnv::makeTempDir("beside") + "/scan.fdb";
    CreateFirebirdDatabase(besideFile);
    // A weak pointer, because a shared one would itself keep the connection alive and expired()
    // could never turn true. The ASSERT below confirms that something else still owns it before
    // the switch.
    std::weak_ptr<TDBConnection> shared =
        GlobalADOConnectionDictionary().Item(FirebirdFileConnectionString(besideFile));
    ASSERT_FALSE(shared.expired());

    EXPECT_TRUE(connection->ChangeDatabaseConnection(second));
    EXPECT_EQ(roots->RootList()->Count(), 1);
    EXPECT_TRUE(shared.expired()) << "the shared connections of the previous database stay open";
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ReadConnectionString(false), second);

    EXPECT_FALSE(connection->ChangeDatabaseConnection(RefusingConnectionString(FIREBIRD)));
    // The list holds only the waits of the refused switch, so the two successful connections
    // before it added none.
    EXPECT_EQ(waits, (QList<int>{2222, 6666, 20000}));
    EXPECT_FALSE(window.rootComboEnabled);
    EXPECT_EQ(window.terminated, 0);
    // The refused string was not stored: the last one that worked stays in the options.
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ReadConnectionString(false), second);
}

// A cut connection: one dialog, the reconnect timer every 15 s with the
// error in panel 3, and statements working again once the server is back.
TEST_F(TGuiUnitsFixture, ACutConnectionReconnectsWhenTheServerIsBack)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString direct = server->CreateDatabase();
    // The window connects through this forwarder, so its connection string can stay the same even
    // if the server comes back on another port.
    TcpForwarder forwarder(server->Port());
    QString cs = direct;
    cs.replace(QString("Port=%1").arg(server->Port()), QString("Port=%1").arg(forwarder.Port()));
    // Had the port text not been found, the string would bypass the forwarder and the later change
    // of target would have no effect.
    ASSERT_NE(cs, direct);
    connection->SetConnectionString(cs);
    ASSERT_TRUE(connection->InitConnection());
    TGUIDataBase* db = connection->DBRootAccess();
    const QString count = "SELECT COUNT(*) FROM ROOTS";
    ASSERT_TRUE(db->ExecuteQuery(count));
    db->CloseRecordSet();
    presenter->requests.clear();

    server->Kill();
    // Two statements fail but only one dialog is expected, so a run of failing statements does not
    // flood the user.
    EXPECT_FALSE(db->ExecuteQuery(count));
    EXPECT_FALSE(db->ExecuteQuery(count));
    EXPECT_EQ(dialogsContaining("Database error: "), 1);
    EXPECT_TRUE(connection->ConnectionInterrupted());
    EXPECT_TRUE(connection->DatabaseReconnectTimer()->isActive());
    EXPECT_EQ(connection->DatabaseReconnectTimer()->interval(), 15000);
    EXPECT_EQ(window.panelTexts, QStringList{"3:Database Connection Error!"});

    // The timer's handler is called directly to spare the 15 s wait. A failed attempt leaves the
    // timer running and writes the panel text again, making two entries.
    connection->DatabaseReconnectTimerTimer(); // still down
    EXPECT_TRUE(connection->DatabaseReconnectTimer()->isActive());
    EXPECT_EQ(window.panelTexts.size(), 2);

    server = TestMariaDB::Get(&whyNot);
    ASSERT_NE(server, nullptr) << whyNot.toStdString();
    // Redirected before the handler runs, since its attempt goes through the forwarder's unchanged
    // port.
    forwarder.SetTarget(server->Port());
    connection->DatabaseReconnectTimerTimer();
    EXPECT_FALSE(connection->DatabaseReconnectTimer()->isActive());
    EXPECT_FALSE(connection->ConnectionInterrupted());
    EXPECT_TRUE(db->ExecuteQuery(count));
    db->CloseRecordSet();
    // The requests were last cleared before the server was killed, so this covers the whole outage
    // and the recovery.
    EXPECT_EQ(dialogsContaining("Database error: "), 1);
}

// A root of another database on the same server gets a connection of its
// own; the root database's roots switch back; names that would change the
// connection string are refused.
TEST_F(TGuiUnitsFixture, RootsOfAnotherDatabaseOnTheServerSwitchTheCurrentConnection)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString rootDatabase = server->CreateDatabase();
    const QString other = GetConnectionStringDatabase(server->CreateDatabase());
    connection->SetConnectionString(rootDatabase);
    ASSERT_TRUE(connection->InitConnection());

    // The rows build on each other, so their order matters. An empty name means the root database:
    // the first row is already there and returns false, the fourth comes back from the other one
    // and returns true. False also stands for a refusal, and the dialogs column tells the two
    // apart: 0 when already there, 1 when refused.
    const struct {
        QString name;
        bool switched;
        QString database; // the current connection's afterwards
        int dialogs;
    } cases[] = {
        {QString(), false, GetConnectionStringDatabase(rootDatabase), 0},
        {other, true, other, 0},
        {other, false, other, 0},
        {QString(), true, GetConnectionStringDatabase(rootDatabase), 0},
        {"x;Data Source=elsewhere", false, GetConnectionStringDatabase(rootDatabase), 1},
        {"a\"b", false, GetConnectionStringDatabase(rootDatabase), 1},
        {"no_such_database", false, GetConnectionStringDatabase(rootDatabase), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        presenter->requests.clear();
        EXPECT_EQ(connection->ChangeDatabaseOnConnectedSQLServer(c.name, true), c.switched);
        // The native connection and the access object must name the same database after each row,
        // while the root connection below keeps its string throughout.
        EXPECT_EQ(GetConnectionStringDatabase(connection->NativeConnection()->ConnectionString()),
                  c.database);
        EXPECT_EQ(GetConnectionStringDatabase(connection->DBAccess()->GetConnectionString()), c.database);
        EXPECT_EQ(presenter->requests.size(), c.dialogs);
        EXPECT_EQ(connection->NativeRootConnection()->ConnectionString(), rootDatabase);
    }
}

// Switching the window to a database the login may only read asks whether to
// change the connection settings: Yes keeps the settings dialog's way open
// (the switch is not taken), No goes on with the read-only database.
TEST_F(TGuiUnitsFixture, SwitchingToAReadOnlyLoginAsksWhetherToChangeTheSettings)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString writable = server->CreateDatabase();
    connection->SetConnectionString(writable);
    ASSERT_TRUE(connection->InitConnection());
    const QString database = GetConnectionStringDatabase(writable);
    // IF NOT EXISTS, because a failed ASSERT below returns before the final DROP USER and can
    // leave the login on the server.
    ASSERT_TRUE(server->RunAsRoot("CREATE USER IF NOT EXISTS 'asker'@'%' IDENTIFIED BY 'asker-pw';"
                                  "GRANT SELECT ON `" +
                                  database + "`.* TO 'asker'@'%';"));
    // Server and database equal those of the writable string and only the login differs, so the
    // question can come only from its missing rights.
    const QString readOnly = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(),
                                                   "{MySQL ODBC 5.1 Driver}", database, "asker-pw", "asker");
    const struct {
        TModalResult answer;
        bool switched;
    } cases[] = {{mrYes, false}, {mrNo, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        presenter->requests.clear();
        presenter->answers = {c.answer};
        EXPECT_EQ(connection->ChangeDatabaseConnection(readOnly), c.switched);
        ASSERT_EQ(dialogsContaining("The user has no write access on the connected database."), 1);
        EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests.last())
                        .contains("Do you want to customize your connection settings?"));
        // Back to the writable login: nothing is asked.
        presenter->requests.clear();
        // True is expected in both passes, also after Yes, where the read-only switch was not
        // taken. It also gives the next pass the same starting point.
        EXPECT_TRUE(connection->ChangeDatabaseConnection(writable));
        EXPECT_EQ(dialogsContaining("no write access"), 0);
    }
    server->RunAsRoot("DROP USER IF EXISTS 'asker'@'%';");
}

// With Windows authentication the scan service's account is granted its
// rights only once the window is connected to the SQL Server; when no server
// answers, the user sees the failed connection, described with its
// authentication mode, and no grant is tried.
TEST_F(TGuiUnitsFixture, WindowsAuthenticationWithoutAServerShowsTheFailedConnectionAndGrantsNothing)
{
    const QString cs = BuildConnectionString(MS_SQL_SERVER, "127.0.0.1", true, false, LoopbackPort::Free(),
                                             QString(), "scans", QString(), QString());
    // Guards the premise: without integrated security in the string, the check for the
    // authentication mode's text would test something else.
    ASSERT_TRUE(UsesIntegratedSecurity(cs));
    connection->SetConnectionString(cs);
    connection->ApplicationIdle();

    ASSERT_EQ(presenter->requests.size(), 1);
    const QString shown = TScriptedPresenter::Texts(presenter->requests[0]);
    EXPECT_TRUE(shown.contains("The connection to the database failed!")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Windows Authentication")) << shown.toStdString();
    // The grant is looked for by its statement text in the event log, where no entry may contain
    // it.
    for (const TEventLogStoreRecord& r : events())
        EXPECT_FALSE(r.MessageText.contains("CREATE LOGIN")) << r.MessageText.toStdString();
    EXPECT_FALSE(connection->ConnectionInitialized());
}
