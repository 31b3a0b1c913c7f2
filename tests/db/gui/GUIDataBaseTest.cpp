// The gateway's execution, probes and schema upkeep on both engines.
#include "GatewayFixture.h"

#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "EventLogCollection.h"
#include "EventLogStore.h"
#include "FakeMSSQLConnection.h"
#include "FirebirdEmbedded.h"
#include "ProgramOptionsGuard.h"
#include "SearchOptions.h"
#include "RootsExport.h"
#include "RootsRecord.h"
#include "TestMariaDB.h"
#include "WindowsEventLog.h"

#include <QThread>

#include <atomic>
#include <thread>

using TGatewayTest = TGatewayFixture;

TEST_P(TGatewayTest, FailingStatementRunsThreeTimesAndIsReportedOnce)
{
    // The counter goes up with each attempt, so one run and two retries make 3.
    const int before = db->ExecutionCount();
    EXPECT_FALSE(db->ExecuteQuery("SELECT * FROM NO_SUCH_TABLE", {}, true, true, 2));
    EXPECT_EQ(db->ExecutionCount() - before, 3);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].first.contains("SELECT * FROM NO_SUCH_TABLE"));
    // With the fourth argument false the failure is thrown to the caller and not logged, so the
    // log stays at one entry.
    EXPECT_THROW(db->ExecuteQuery("SELECT * FROM NO_SUCH_TABLE", {}, true, false, 2), EOleException);
    EXPECT_EQ(logged.size(), 1);
}

TEST_P(TGatewayTest, CreatesRootsTableOnceAndLeavesACurrentOneAlone)
{
    EXPECT_TRUE(db->CreateDatebaseStructure());
    EXPECT_TRUE(db->TableExists("ROOTS"));
    // Columns are looked up under the table's full name with the database prefix, tables under the
    // plain name.
    EXPECT_TRUE(db->ColumnExistsInTable(db->DatabaseNamePrefix() + "ROOTS", "DIR_TREE_SIM"));
    const int before = db->ExecutionCount();
    EXPECT_TRUE(db->CreateDatebaseStructure());
    // Existence (creation and upgrade ask) and the newest column: nothing else runs.
    EXPECT_EQ(db->ExecutionCount() - before, 3);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_P(TGatewayTest, UpgradesAnOlderRootsTableWithDefaultsAndFollowUpValues)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    // The row has to be there before the columns go, so that the upgrade is seen to fill existing
    // rows and not just new ones.
    RunSql("INSERT INTO ROOTS (PATH) VALUES ('/a')");
    // Dropping these columns turns the current table into an older one, which the next structure
    // call has to bring up to date.
    for (const char* c :
         {"FULL_PATH_SET", "FLAGS", "COST_VALUE", "COST_UNIT", "DIR_TREE_SIM", "EXCLUDE_PATTERN"})
        ASSERT_TRUE(db->DropColumnFromTable(db->DatabaseNamePrefix() + "ROOTS", c)) << c;
    // The checking connection is given up before the structure changes, because an attachment that
    // has used ROOTS can block such a change on Firebird.
    check.reset();
    ASSERT_TRUE(db->CreateDatebaseStructure());
    EXPECT_EQ(Value("SELECT FULL_PATH_SET FROM ROOTS").toInt(), 0);
    EXPECT_EQ(Value("SELECT REFRESH_ROOTS FROM ROOTS").toInt(), 1);
    EXPECT_EQ(Value("SELECT FLAGS FROM ROOTS").toInt(), 1);
    EXPECT_DOUBLE_EQ(Value("SELECT COST_VALUE FROM ROOTS").toDouble(), 1.0);
    EXPECT_EQ(Value("SELECT COST_UNIT FROM ROOTS").toString(), TGUIDataBase::DefaultCostUnit());
    EXPECT_EQ(Value("SELECT EXCLUDE_PATTERN FROM ROOTS").toString(), "~snapshot");
    EXPECT_TRUE(db->ColumnExistsInTable(db->DatabaseNamePrefix() + "ROOTS", "DIR_TREE_SIM"));
}

TEST_P(TGatewayTest, CreatesAndDropsARootsTablesAlsoWhenOnlySomeExist)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    EXPECT_TRUE(db->CreateTableStructure("T_7", false));
    for (const char* t : {"T_7_FOLDERS", "T_7_FILES", "T_7_FolderVersion", "T_7_FileVersion"})
        EXPECT_TRUE(db->TableExists(t)) << t;
    // False here means that nothing was left to create. Further down the same call returns true
    // for T_8, where two of the four tables are missing.
    EXPECT_FALSE(db->CreateTableStructure("T_7", false));
    EXPECT_TRUE(db->DropDataTables("T_7", false, false));
    EXPECT_FALSE(db->TableExists("T_7_FOLDERS"));

    // Two of four: created again, then dropped with and without tests.
    ASSERT_TRUE(db->CreateTable(tt_folders, "T_8"));
    ASSERT_TRUE(db->CreateTable(tt_files, "T_8"));
    EXPECT_TRUE(db->CreateTableStructure("T_8", false));
    EXPECT_TRUE(db->TableExists("T_8_FileVersion"));
    // With the second argument true, each table's existence is tested before its drop, so missing
    // tables are no failure.
    ASSERT_TRUE(db->DropDataTables("T_8", true, false));
    ASSERT_TRUE(db->CreateTable(tt_folders, "T_8"));
    // Only T_8_FOLDERS exists here. Without the existence tests the missing tables turn the result
    // to false, but the one that is there is dropped all the same.
    EXPECT_FALSE(db->DropDataTables("T_8", false, false));
    EXPECT_FALSE(db->TableExists("T_8_FOLDERS"));
    // Made again after the drops: sequences and procedures went with them.
    EXPECT_TRUE(db->CreateTableStructure("T_8", false));
}

TEST_P(TGatewayTest, AMissingScriptIsNamed)
{
    // The folder is empty and is set on the class, not on db alone, so it applies to other gateway
    // objects as well.
    TGUIDataBase::SetScriptFolder(TestEnv::makeTempDir("noscripts"));
    EXPECT_FALSE(db->CreateDatebaseStructure());
    ASSERT_FALSE(logged.isEmpty());
    // The name is compared up to the dot, which leaves the script's extension open. The failure
    // has to name the file, not merely say that creation failed.
    EXPECT_TRUE(logged[0].first.contains("CreateROOTSTable.")) << logged[0].first.toStdString();
    EXPECT_TRUE(logged[0].first.contains("not found"));
}

TEST_P(TGatewayTest, WrongPasswordGivesConnectionFailedWithMaskedPassword)
{
    // Embedded files take no password: a missing file stands for a dead server.
    const QString bad =
        GetParam() == FIREBIRD
            ? FirebirdFileConnectionString(TestEnv::makeTempDir("nofile") + "/none.fdb") +
                  ";Password=secretpw"
            : BuildConnectionString(MY_SQL, "127.0.0.1", false, false, TestMariaDB::Get()->Port(),
                                    "{MySQL ODBC 5.1 Driver}", GetConnectionStringDatabase(cs), "secretpw",
                                    TestMariaDB::Get()->User());
    // Building the gateway must not throw, even with a useless connection string; the failure
    // belongs to Connect below.
    TGUIDataBase other(bad);
    try {
        other.Connect();
        FAIL() << "connected";
    } catch (const EConnectionFailedException& e) {
        // Both connection strings contain the password, so a message that quoted either one
        // unmasked would be caught here.
        EXPECT_FALSE(e.Message().contains("secretpw")) << e.Message().toStdString();
    }
    // Unlike Connect, this question answers with false and does not throw.
    EXPECT_FALSE(other.HasDatabaseAccess());
}

TEST_P(TGatewayTest, TwoThreadsAddingRootsGetDistinctIdsAndTables)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    // Each thread appends to its own list, so no lock is needed. The lists are read after both
    // threads have been joined.
    QList<int> ids[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&, t] {
            // Each thread works on a clone, so the two do not share one gateway object while they
            // insert.
            auto clone = db->Clone();
            for (int i = 0; i < 10; ++i)
                ids[t].append(clone->InsertNewRoot(QString("/data/%1/%2").arg(t).arg(i), false, nullptr));
            // Connections are pooled by thread, so each thread has to close its own before it
            // ends.
            TDBConnectionPool::CloseThreadConnections();
        });
    }
    for (auto& t : threads)
        t.join();
    // Sets drop duplicates: 2 threads with 10 roots each give 20 entries only if no id and no
    // prefix was handed out twice.
    QSet<int> all;
    QSet<QString> prefixes;
    for (const auto& l : ids)
        for (int id : l) {
            all.insert(id);
            prefixes.insert(PrefixOf(id));
            // The prefix found for the root must be the one that can be derived from its id and
            // the engine.
            EXPECT_EQ(PrefixOf(id), DataTablePrefix(id, GetParam()));
        }
    EXPECT_EQ(all.size(), 20);
    EXPECT_EQ(prefixes.size(), 20);
}

TEST_P(TGatewayTest, RootRowSettingsAreBoundAndStoredExactly)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    // The second argument asks for a scan at once and is stored as SCANNOW 1.
    const int id = db->InsertNewRoot("/data/O'Neil\\x", true, nullptr);
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "/data/O'Neil\\x");
    EXPECT_EQ(Value("SELECT SCANNOW FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 1);
    // Each text holds a quote and a backslash. Put into the statement as they are, they would end
    // the literal early or, on MariaDB, lose the backslash.
    db->SetRootStatus(id, "it's a \\ status");
    db->UpdateRootExcludePattern(id, "*.tmp:'x'\\");
    db->UpdateRootCredentials(id, "d'Artagnan\\", "enc'pw\\");
    db->UpdateRootNotifications(id, 6);
    EXPECT_EQ(Value("SELECT STATUS FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "it's a \\ status");
    EXPECT_EQ(Value("SELECT EXCLUDE_PATTERN FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "*.tmp:'x'\\");
    EXPECT_EQ(Value("SELECT SSH_USER_NAME FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "d'Artagnan\\");
    EXPECT_EQ(Value("SELECT SSH_USER_PWD FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "enc'pw\\");
    EXPECT_EQ(Value("SELECT NOTIFICATION FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 6);
    EXPECT_EQ(Value("SELECT REFRESH_ROOTS FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 1);
    db->UpdateRootParentID(id, 42);
    EXPECT_EQ(Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 42);
    // Clearing stores null and not 0, so a root without a parent can be told from one with a
    // parent id.
    db->ClearRootParentID(id);
    EXPECT_TRUE(Value("SELECT PARENT_ID FROM ROOTS WHERE ROOT_ID=?", {id}).isNull());
    EXPECT_TRUE(logged.isEmpty());
}

// A root's path is stored whole up to its column's length and refused past
// it, before anything is written: cut, it would name another folder.
TEST_P(TGatewayTest, ARootPathIsStoredWholeOrRefused)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    // 6 characters and 994 more make exactly 1000, the longest path the column takes; one more
    // makes the 1001 that is refused.
    const QString deep = "/data/" + QString(994, u'd');
    const int id = db->InsertNewRoot(deep, false, nullptr);
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), deep);
    try {
        db->InsertNewRoot(deep + "x", false, nullptr);
        // A failure that does not end the test, so the row count below is still checked.
        ADD_FAILURE() << "a path of 1001 characters was accepted";
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains("1001 characters")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("at most 1000")) << e.Message().toStdString();
    }
    // The one row is the path that fitted; the refused one left nothing behind.
    EXPECT_EQ(Value("SELECT count(*) FROM ROOTS", {}).toInt(), 1);
}

TEST_P(TGatewayTest, DeleteRootRemovesRowsAndTablesAndStopsWhileTheRowStays)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    ASSERT_TRUE(db->CreateLogEventTable());
    const int id = db->InsertNewRoot("/data/x", false, nullptr);
    const QString prefix = PrefixOf(id);
    ASSERT_TRUE(db->CreateTableStructure(prefix, false));
    // The root now has a row in ROOTS, in POSTSCANACTIONS and in EVENTLOG as well as its own
    // tables, and DeleteRoot has to clear them all.
    db->InsertIntoPostScanActions(id, "<a/>", "<c/>", true);
    RunSql("INSERT INTO EVENTLOG (ROOT_ID, EVENT_ID) VALUES (?, 1)", {id});
    EXPECT_TRUE(db->DeleteRoot(id, prefix, false));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ROOTS"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EVENTLOG"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM POSTSCANACTIONS"), 0);
    EXPECT_FALSE(db->TableExists(prefix + "_FOLDERS"));
    EXPECT_FALSE(db->TableExists(prefix + "_FileVersion"));

    // A row that cannot be deleted keeps its tables.
    const int kept = db->InsertNewRoot("/data/y", false, nullptr);
    const QString keptPrefix = PrefixOf(kept);
    ASSERT_TRUE(db->CreateTableStructure(keptPrefix, false));
    TGUIDataBase broken(cs);
    // A short limit, so that a statement which has to wait for another connection does not hold up
    // the test.
    broken.SetCommandTimeout(5);
    // The trigger refuses each delete from ROOTS. Firebird needs the exception to exist before a
    // trigger can raise it.
    if (GetParam() == FIREBIRD) {
        RunSql("CREATE EXCEPTION KEEP_ROOTS_ERROR 'kept'");
        RunSql("CREATE TRIGGER KEEP_ROOTS FOR ROOTS BEFORE DELETE AS BEGIN EXCEPTION KEEP_ROOTS_ERROR; END");
    } else {
        RunSql("CREATE TRIGGER KEEP_ROOTS BEFORE DELETE ON ROOTS FOR EACH ROW SIGNAL SQLSTATE '45000'");
    }
    // The tables may go only after the row has gone. Dropped first, they would leave a root in the
    // list whose data no longer exists.
    EXPECT_FALSE(broken.DeleteRoot(kept, keptPrefix, false));
    EXPECT_TRUE(broken.TableExists(keptPrefix + "_FOLDERS"));
}

TEST_P(TGatewayTest, ReadOnlyLoginHasNoWriteAccessAndIsProbedOnce)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    EXPECT_TRUE(db->HasWriteAccess());
    // The check for write access above has run on both engines; the rest needs a login with fewer
    // rights.
    if (GetParam() != MY_SQL)
        GTEST_SKIP() << "an embedded file has no logins";
    TestMariaDB* server = TestMariaDB::Get();
    const QString database = GetConnectionStringDatabase(cs);
    // Accounts belong to the server and not to the test's database, so the user may still be there
    // from an earlier run. It gets SELECT and nothing else.
    ASSERT_TRUE(server->RunAsRoot("CREATE USER IF NOT EXISTS 'hm_reader'@'%' IDENTIFIED BY 'rpw'; "
                                  "GRANT SELECT ON `" +
                                  database + "`.* TO 'hm_reader'@'%';"));
    TGUIDataBase ro(BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(),
                                          "{MySQL ODBC 5.1 Driver}", database, "rpw", "hm_reader"));
    const int before = ro.ExecutionCount();
    EXPECT_FALSE(ro.HasWriteAccess());
    // The number of statements a probe takes is measured, not fixed. The second question must add
    // none to it, as the answer is kept.
    const int probes = ro.ExecutionCount() - before;
    EXPECT_FALSE(ro.HasWriteAccess());
    EXPECT_EQ(ro.ExecutionCount() - before, probes);
    // A reset drops the kept answer, so the next question probes again and the count rises.
    ro.ConnectionReset();
    EXPECT_FALSE(ro.HasWriteAccess());
    EXPECT_GT(ro.ExecutionCount() - before, probes);
}

// Tests of this suite further down run on both engines too. The plain TEST cases at the end are
// not part of it and run once.
INSTANTIATE_TEST_SUITE_P(Engines, TGatewayTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

TEST_P(TGatewayTest, BackgroundStatementsRunAtOnceOnFirebirdAndInAutomatedRuns)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot("/a", false, nullptr);
    // The callback writes to this local through a reference, so the wait below must come before
    // the function returns.
    bool called = false;
    db->ExecuteFireAndForgetQuery("UPDATE ROOTS SET SCANHOUR=7 WHERE ROOT_ID=" + QString::number(id), false,
                                  [&](TSQLQueryWorkItem*) { called = true; });
    // Firebird has run the statement and its callback by the time the call returns. On a server
    // this is certain only after the wait.
    if (GetParam() == FIREBIRD) {
        EXPECT_TRUE(called);
    }
    db->WaitForFireAndForgetQueries();
    EXPECT_TRUE(called);
    EXPECT_EQ(Value("SELECT SCANHOUR FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 7);
    // A failing one is logged with its statement, nobody waits for it.
    db->ExecuteFireAndForgetQuery("UPDATE NO_SUCH_TABLE SET X=1", false, nullptr);
    db->WaitForFireAndForgetQueries();
    // Must stop the test, since last() may not be called on an empty list.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().first.contains("NO_SUCH_TABLE"));
}

TEST_P(TGatewayTest, AnErrorTrapKeepsTheFirstFailureOfItsStatements)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot("/a", false, nullptr);
    const QString good = "UPDATE ROOTS SET SCANHOUR=7 WHERE ROOT_ID=" + QString::number(id);
    // In the first case a good statement comes before two bad ones: the success must not hide the
    // failure, and OTHER_TABLE must not replace NO_SUCH_TABLE.
    const struct {
        const char* name;
        QStringList statements;
        bool background;
        const char* caught; // text the first failure holds; empty: none
    } cases[] = {
        {"shown",
         {good, "UPDATE NO_SUCH_TABLE SET X=1", "UPDATE OTHER_TABLE SET X=1"},
         false,
         "NO_SUCH_TABLE"},
        {"fine", {good}, false, ""},
        // At once on Firebird only; on a server nobody waits for it.
        {"background", {"UPDATE NO_SUCH_TABLE SET X=1"}, true, GetParam() == FIREBIRD ? "NO_SUCH_TABLE" : ""},
    };
    for (const auto& c : cases) {
        // Two traps are nested: while the inner one lives it takes the failures, and the outer one
        // has to stay empty.
        TDatabaseErrorTrap outer;
        {
            TDatabaseErrorTrap trap;
            for (const QString& sql : c.statements) {
                if (c.background)
                    db->ExecuteFireAndForgetQuery(sql, false, nullptr);
                else
                    db->ExecuteQuery(sql, {}, false, true, 0);
            }
            // An empty expected text means that no error may be caught. The next line cannot tell,
            // as each string contains the empty one.
            EXPECT_EQ(trap.FirstError().isEmpty(), !*c.caught) << c.name << trap.FirstError().toStdString();
            EXPECT_TRUE(trap.FirstError().contains(c.caught)) << c.name;
        }
        // A background statement can fail after the inner trap has gone. Waiting first makes sure
        // the check below sees whether the outer trap took that failure.
        db->WaitForFireAndForgetQueries();
        // The innermost trap keeps; once it has gone the outer one catches.
        EXPECT_TRUE(outer.FirstError().isEmpty()) << c.name;
        db->ExecuteQuery("UPDATE THIRD_TABLE SET X=1", {}, false, true, 0);
        EXPECT_TRUE(outer.FirstError().contains("THIRD_TABLE")) << c.name;
    }
}

TEST_P(TGatewayTest, EventLogRowsOfARootAreReadInOrder)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    ASSERT_TRUE(db->CreateLogEventTable());
    TEventLogCollection none(Check(), 5, "*");
    EXPECT_TRUE(none.Empty());
    // An empty log reports -1 and not 0.
    EXPECT_EQ(none.Count(), -1);
    RunSql("INSERT INTO EVENTLOG (ROOT_ID, EVENT_ID, ORIGINALPATH) VALUES (5, 1, '/x/a')");
    RunSql("INSERT INTO EVENTLOG (ROOT_ID, EVENT_ID, ORIGINALPATH) VALUES (6, 1, '/x/b')");
    TEventLogCollection some(Check(), 5, "*");
    EXPECT_EQ(some.Count(), 1);
    auto entry = some.GetNext();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->OriginalFullPath(), "/x/a");
    // GetNext gives null after the last entry. The row of root 6 was left out by the root id.
    EXPECT_FALSE(some.GetNext());
}

TEST_P(TGatewayTest, EventLogPathFilterTakesOnlyTheStarAsWildcard)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    ASSERT_TRUE(db->CreateLogEventTable());
    // Most of these paths hold a character with a meaning in LIKE or in a string literal, next to
    // a near twin: /x/axb would match if % or _ worked as a wildcard, /x/bs if the backslash were
    // lost.
    const QStringList paths{"/x/a%b", "/x/axb", "/x/a_b", "/x/p|q", "/x/b\\s", "/x/bs", "/x/o'k", "/x/a?b"};
    for (const QString& path : paths)
        RunSql("INSERT INTO EVENTLOG (ROOT_ID, EVENT_ID, ORIGINALPATH) VALUES (5, 1, ?)", {path});
    const struct {
        const char* Pattern;
        QStringList Expected;
    } cases[] = {
        {"/x/a%b", {"/x/a%b"}}, {"/x/a_b", {"/x/a_b"}},   {"/x/p|q", {"/x/p|q"}},
        {"*\\*", {"/x/b\\s"}},  {"/x/o'k", {"/x/o'k"}},   {"/x/a?b", {"/x/a?b"}},
        {"*%*", {"/x/a%b"}},    {"*|*", {"/x/p|q"}},      {"/x/a*b", {"/x/a%b", "/x/a?b", "/x/a_b", "/x/axb"}},
    };
    for (const auto& c : cases) {
        TEventLogCollection log(Check(), 5, QString::fromUtf8(c.Pattern));
        QStringList found;
        // Reads up to the null that ends the log. The entries are sorted afterwards, so the
        // expected lists are in character order: %, ?, _, x.
        while (auto entry = log.GetNext())
            found << entry->OriginalFullPath();
        found.sort();
        EXPECT_EQ(found, c.Expected) << c.Pattern;
    }
}

// Criteria rendered without naming a database follow the options' one: on
// MariaDB a backslash in a pattern must reach the statement as itself.
TEST_P(TGatewayTest, CriteriaFollowTheOptionsDatabase)
{
    // Builds the two tables straight from the creation scripts, without going through db.
    for (TDBTableType t : {tt_folders, tt_files})
        Check()->Execute(LoadTableCreationScript(TDBScriptType::ct_table, t, TestEnv::sourceDir() + "/db/scripts",
                                                 GetConnectionStringDatabase(cs), "T_1_", GetParam()));
    RunSql("INSERT INTO T_1_FOLDERS (FO_ID, CURRENT_NAME, PARENT_ID, FULL_PATH) VALUES (1, 'w', NULL, '/w')");
    int id = 1;
    // The names differ only in the backslash. If an escape were lost, the pattern would turn into
    // backslash* and find the second file in place of the first.
    for (const QString name : {"back\\slash.txt", "backslash.txt"})
        RunSql("INSERT INTO T_1_FILES (FI_ID, CURRENT_NAME, PARENT_ID, C_ATTRIBUTES) VALUES (?, ?, 1, 0)",
               {++id, name});
    const QStringList patterns{"back\\slash*"};
    TSearchOptionCollectionHM criteria;
    criteria.Add(std::make_unique<TSearchOptionTStringsHM>(patterns, false, soLike, vt_Name));
    QStringList found;
    {
        TProgramOptionsGuard options;
        options.Get()->SetDBOptions(cs);
        // Setting the options' connection string is enough to switch the current dialect; the
        // criteria below are rendered without naming an engine.
        EXPECT_EQ(TSearchSQLContext::Current().Dialect, GetParam());
        auto rows = Check()->Query("SELECT fi.CURRENT_NAME FROM T_1_FILES fi WHERE " +
                                   criteria.ToString(true, "T_1_"));
        for (; !rows->Eof(); rows->MoveNext())
            found << rows->Field(0).toString();
    }
    // The current context outlives this test, so a default one is put back for those that follow.
    TSearchSQLContext::SetCurrent(TSearchSQLContext());
    EXPECT_EQ(found, QStringList{"back\\slash.txt"});
}

namespace {

// Answers the export's questions with preset strings, so no dialog is needed. An empty string
// stands for nothing chosen.
class TChoosers : public IRootsExportChoosers {
public:
    QString destination, file;
    QString QueryConnectionString(const QString&, const QString&, const QString&) override
    {
        return destination;
    }
    QString QuerySQLFileName() override { return file; }
};

} // namespace

TEST_P(TGatewayTest, ExportCommandsRefuseTheSameDatabaseAndWriteTheScript)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot("/it's/here", false, nullptr);
    // The test keeps its own pointer, so it can change the answers after the choosers have been
    // registered.
    auto choosers = std::make_shared<TChoosers>();
    SetRootsExportChoosers(choosers);
    // Upper case makes the string differ as text while it still means the same database. The
    // export has to see through that and refuse.
    choosers->destination = cs.toUpper();
    EXPECT_FALSE(TRootsExport::ExportToSQLServer({id}, *db));
    choosers->file = TestEnv::makeTempDir("export") + "/roots.sql";
    EXPECT_TRUE(TRootsExport::ExportInsertRootsQuery({id}, cs));
    // A quote in a path is doubled in the script; otherwise it would end the literal early.
    EXPECT_TRUE(QString::fromUtf8(TestEnv::readFile(choosers->file)).contains("'/it''s/here'"));
    // Nothing chosen and no one to confirm "all": nothing happens.
    SetRootsExportChoosers(nullptr);
    EXPECT_FALSE(TRootsExport::ExportInsertRootsQuery({}, cs));
}

TEST_P(TGatewayTest, ANewRootPathReachesTheRowAndTheRootFolder)
{
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot("/old", false, nullptr);
    const QString prefix = PrefixOf(id);
    ASSERT_TRUE(db->CreateTableStructure(prefix, false));
    // The folder row gets no PARENT_ID, which is what marks it as the root folder in the queries
    // below.
    RunSql("INSERT INTO " + prefix + "_FOLDERS (CURRENT_NAME, NS_LEFT, NS_RIGHT) VALUES ('/old', 1, 2)");
    auto rows =
        Check()->Query(TCustomRootData::GetRootsQuery(QString()) + " WHERE ROOT_ID=" + QString::number(id));
    std::unique_ptr<TCustomRootData> root(
        TCustomRootData::CreateNewRoot(nullptr, TRootsRecord::FromRecordSet(*rows)));
    // The record set is closed before the same row is changed through db, so no open read on the
    // other connection stands in the way.
    rows.reset();
    ASSERT_TRUE(root);
    // One call has to change two places: PATH and FLAGS in ROOTS, and the name of the folder
    // without a parent in the root's own table.
    EXPECT_TRUE(db->UpdateRootPath(root.get(), "/new/O'Neil\\x", nullptr, 3));
    EXPECT_EQ(Value("SELECT PATH FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "/new/O'Neil\\x");
    EXPECT_EQ(Value("SELECT FLAGS FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 3);
    EXPECT_EQ(Value("SELECT CURRENT_NAME FROM " + prefix + "_FOLDERS WHERE PARENT_ID is null").toString(),
              "/new/O'Neil\\x");

    // The root folder's cached totals, or values to compute.
    RunSql("UPDATE " + prefix + "_FOLDERS SET C_REAL_SIZE=77, C_ALLOCATED_SIZE=88, C_FILE_COUNT=3");
    // The values are read by position: after seven zeros come size, allocated size and file count,
    // here 77, 88 and 3.
    const QString query =
        "SELECT 0, 0, 0, 0, 0, 0, 0, C_REAL_SIZE, C_ALLOCATED_SIZE, C_FILE_COUNT, 0, 0, 1 FROM " +
        db->DatabaseNamePrefix() + prefix + "_FOLDERS WHERE PARENT_ID is null";
    TSizeData size(qint64(0));
    EXPECT_TRUE(db->QuerySizeDataByRoot(root.get(), query, false, true, true, size));
    EXPECT_EQ(size.GetSize(), 77);
    EXPECT_EQ(size.GetAllocated(), 88);
    EXPECT_EQ(size.GetFiles(), 3);
    // With the second flag false the stored 77 is not taken over; the size of -1 says that it
    // still has to be computed.
    EXPECT_TRUE(db->QuerySizeDataByRoot(root.get(), query, false, false, true, size));
    EXPECT_EQ(size.GetSize(), -1);
    // Firebird drops a table only when no other attachment has it in use.
    check.reset();
    ASSERT_TRUE(db->DropDataTables(prefix, true, false));
    // The 5 is a mark: the tables are gone, so the query cannot deliver a size. With the first
    // flag true the call still succeeds, leaves the 5 alone and logs nothing.
    size.Reset(5);
    EXPECT_TRUE(db->QuerySizeDataByRoot(root.get(), query, true, true, true, size));
    EXPECT_EQ(size.GetSize(), 5);
    EXPECT_TRUE(logged.isEmpty());
}

TEST(GatewayWithoutEngine, ADatabaseNameThatIsNoPlainNameNeverReachesAlterDatabase)
{
    TGUIDataBase server(
        BuildConnectionString(MS_SQL_SERVER, "127.0.0.1", false, false, 1, QString(), "scans", "pw", "user"));
    // One name closes the bracket and goes on with a statement of its own, the other holds a
    // quote. Both must be refused.
    for (const char* name : {"x]; DROP TABLE ROOTS; --", "a'b"})
        EXPECT_FALSE(server.SetRecoveryModelToSimpleMode(name)) << name;
    EXPECT_FALSE(server.SetLogFileLimit("x]", 1024));
    // A count of 0 shows that the names were refused before a statement was tried, so no server is
    // needed.
    EXPECT_EQ(server.ExecutionCount(), 0);
}

// With Windows authentication on SQL Server the scan service's account gets
// a login, a user and the db_owner role: three statements on the server's
// connection class, the account in brackets (or a doubled-quote literal);
// one that fails goes to the event log and the next still runs.
TEST(GatewayWithoutEngine, UserPermissionsAreThreeStatementsEachErrorLoggedAndTheNextRun)
{
    const QString folder = TestEnv::makeTempDir("user-permissions");
    TWindowsEventLog::SetStoreFolder(folder);
    // While this object lives, SQL Server statements go to a fake connection that records them and
    // refuses those not accepted beforehand.
    TFakeMSSQLScope fake;
    TGUIDataBase server("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                        "Initial Catalog=scans;Data Source=db.example");
    ASSERT_TRUE(server.WindowsAuthenticationUsed());
    // Inside brackets a closing bracket is doubled and the quote stays, giving o'hara]]x. In the
    // literal of the third statement it is the other way round: o''hara]x.
    const QString login = "CREATE LOGIN [CORP\\o'hara]]x] FROM WINDOWS";
    const QString user = "CREATE USER [CORP\\o'hara]]x] FOR LOGIN [CORP\\o'hara]]x]";
    const QString role = "EXEC sp_addrolemember N'db_owner', N'CORP\\o''hara]x'";
    // The login exists already: refused; the user and the role still come.
    TFakeMSSQLConnection::AcceptExecution(user);
    TFakeMSSQLConnection::AcceptExecution(role);
    server.EnsureUserPermissions("o'hara]x", "CORP");
    // The refused login is in the list as well, which shows that it was tried first and did not
    // stop the other two.
    EXPECT_EQ(TFakeMSSQLConnection::State().Statements, (QStringList{login, user, role}));
    EXPECT_EQ(TFakeMSSQLConnection::State().ConnectedDatabases, QStringList{"scans"});
    const SystemEventLog::TEventLogEntryList entries = TKOVEventLog("Application", "x", folder).ReadAllLogEntries();
    // Two of the three statements were accepted, so one entry is expected, and it has to quote the
    // login statement.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].EventType(), 1u);
    EXPECT_TRUE(entries[0].MessageText().contains(login)) << entries[0].MessageText().toStdString();
    // A domain given with its delimiter is not doubled; other engines get nothing.
    TFakeMSSQLConnection::State().Statements.clear();
    server.EnsureUserPermissions("svc", "CORP\\");
    EXPECT_EQ(TFakeMSSQLConnection::State().Statements.value(0), "CREATE LOGIN [CORP\\svc] FROM WINDOWS");
    TFakeMSSQLConnection::State().Statements.clear();
    TGUIDataBase(FirebirdFileConnectionString(folder + "/none.fdb")).EnsureUserPermissions("svc", "CORP");
    EXPECT_TRUE(TFakeMSSQLConnection::State().Statements.isEmpty());
    // The event log's folder is reset before the directory is removed, so later entries do not go
    // to a folder that is gone.
    TWindowsEventLog::SetStoreFolder(QString());
    QDir(folder).removeRecursively();
}
