/*
 * Exercises the server helpers against real databases: listing catalogues, checking for and
 * creating a database, building union views and reading field lists. One fixture makes a new
 * embedded Firebird file per test, and another uses a MariaDB server and skips its tests when none
 * is available. The tests between them need no server, as they check what is refused or reported
 * as absent. Dialogs are answered by a presenter installed in a global slot, which the MariaDB
 * fixture empties after each test.
 */
#include "DBServerUtils.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "Dialog.h"
#include "FirebirdEmbedded.h"
#include "MessageCapture.h"
#include "PatternMatching.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

namespace {

// A file database with no list of server catalogues; the helpers are expected to answer false for
// it.
const char* const AccessConn = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/scan.mdb";

class ServerUtilsFirebird : public ::testing::Test {
protected:
    // Runs before each test, so views and rows made by one test are not seen by the next. A and B
    // have the same columns, which UNION ALL needs, and the ids 1 and 2, whose sum shows that both
    // were read.
    void SetUp() override
    {
        file = TestEnv::makeTempDir("fbserver") + "/server.fdb";
        CreateFirebirdDatabase(file);
        connection = OpenDatabaseConnection(FirebirdFileConnectionString(file));
        connection->Execute("CREATE TABLE A (ID INTEGER, NAME VARCHAR(20), MD5_CHECKSUM_LOW BIGINT)");
        connection->Execute("CREATE TABLE B (ID INTEGER, NAME VARCHAR(20), MD5_CHECKSUM_LOW BIGINT)");
        connection->Execute("INSERT INTO A VALUES (1, 'a', NULL)");
        connection->Execute("INSERT INTO B VALUES (2, 'b', NULL)");
    }

    QString file;
    TDBConnectionPtr connection;
};

TEST_F(ServerUtilsFirebird, VersionAndCatalogues)
{
    // No SQL Server here: the version query fails and gives -1.
    EXPECT_EQ(GetSQLServerProductVersion(connection), -1);
    // A null connection gives the same -1 as a failed query, so callers have one value to check.
    EXPECT_EQ(GetSQLServerProductVersion(nullptr), -1);

    // The old entry shows that the list is replaced and not appended to: the size must be 1
    // afterwards.
    QStringList list{"stale"};
    EXPECT_FALSE(GetServerCatalogNames(nullptr, connection->ConnectionString(), 5));
    ASSERT_TRUE(GetServerCatalogNames(&list, connection->ConnectionString(), 5));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].endsWith("server.fdb")) << list[0].toStdString();

    list = QStringList{"stale"};
    EXPECT_FALSE(GetServerCatalogNames(&list, AccessConn, 5));
    // On failure the list is emptied too, so a caller that ignores the result does not show old
    // names.
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(ServerUtilsFirebird, FieldListSkipsExcludedFields)
{
    auto rows = connection->Query("SELECT * FROM A");
    TPatterns md5;
    md5.AssignFromString("MD5*");
    EXPECT_EQ(RecordsetFieldList(rows.get()), "ID,NAME,MD5_CHECKSUM_LOW");
    EXPECT_EQ(RecordsetFieldList(rows.get(), &md5), "ID,NAME");
    // The third argument is written once per remaining field in place of its name. Three fields
    // less the excluded checksum give "?,?", which matches the field list above when both go into
    // one INSERT.
    EXPECT_EQ(RecordsetFieldList(rows.get(), &md5, "?"), "?,?");
    EXPECT_EQ(RecordsetFieldList(nullptr), "");
    // After closing, the field list is empty and no exception is raised, the same answer as for a
    // null recordset.
    CloseRecordsetIfOpen(rows);
    EXPECT_EQ(RecordsetFieldList(rows.get()), "");
}

TEST_F(ServerUtilsFirebird, UnionViewIsCreatedOrItsErrorLogged)
{
    // Both tables contribute: 1 from A and 2 from B make the 3 read below.
    ASSERT_TRUE(CreateUnionView(connection, "V_ALL", {"A", "B"}, false, "ID,NAME"));
    EXPECT_EQ(connection->Query("SELECT SUM(ID) FROM V_ALL")->Field(0).toInt(), 3);
    // The view name may bring its own column list, which renames ID and NAME to X and Y; a name
    // check that allowed just one word would break this.
    ASSERT_TRUE(CreateUnionView(connection, "V_COLS (X, Y)", {"A"}, true, "ID,NAME"));
    EXPECT_EQ(connection->Query("SELECT Y FROM V_COLS")->Field(0).toString(), "a");

    // Has to exist before the call, since it collects the messages logged while it is alive.
    TMessageCapture capture;
    // V_ALL is already there, so the server refuses it. The failure comes back as false with one
    // debug message holding the full SQL, not as an exception.
    EXPECT_FALSE(CreateUnionView(connection, "V_ALL", {"A", "B"}, false, "ID,NAME"));
    const auto lines = capture.Containing(
        "; SQL: CREATE VIEW V_ALL AS SELECT ID,NAME FROM A UNION ALL SELECT ID,NAME FROM B");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].Level, mlDebug);
}

TEST_F(ServerUtilsFirebird, UnionViewRefusesNamesThatAreNoNames)
{
    // View, tables and columns become part of the statement's text, as SQL has no parameters for
    // names. Each row spoils one of them; the last gives no table, which leaves nothing to select
    // from.
    struct Case {
        const char* view;
        QStringList tables;
        const char* columns;
    } cases[] = {
        {"V; DROP TABLE A", {"A"}, "ID"},
        {"V", {"A WHERE 1=0 UNION SELECT 1 FROM RDB$DATABASE"}, "ID"},
        {"V", {"A"}, "ID FROM A; --"},
        {"V", {}, "ID"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(CreateUnionView(connection, c.view, c.tables, false, c.columns), EInvalidArgumentValue)
            << c.view << " " << c.columns;
    EXPECT_THROW(CreateUnionView(nullptr, "V", {"A"}, false, "ID"), EArgumentNilException);
    // The table still has its one row from SetUp, so no part of the refused texts was executed.
    EXPECT_EQ(connection->Query("SELECT COUNT(*) FROM A")->Field(0).toInt(), 1);
}

TEST(ServerDatabase, NoServerTestsForFilesAndBadNames)
{
    // The file does not exist, and that makes no difference: for file databases the answer is
    // false and no exception.
    const QString firebird = FirebirdFileConnectionString("/nowhere/x.fdb");
    EXPECT_FALSE(DatabaseExistsOnServer(AccessConn, "scan"));
    EXPECT_FALSE(DatabaseExistsOnServer(firebird, "scan"));
    EXPECT_FALSE(CreateServerDatabase("scan", AccessConn, true));
    EXPECT_FALSE(CreateServerDatabase("", firebird, true));

    const QString mysql =
        BuildConnectionString(MY_SQL, "127.0.0.1", false, false, 1, "{MySQL}", "scan", "p", "u");
    // An exception although the server cannot be reached: the name is checked before connecting.
    // With the order reversed, the failed connection would give false and hide the bad name.
    EXPECT_THROW(DatabaseExistsOnServer(mysql, "x;SERVER=elsewhere"), EInvalidArgumentValue);
    EXPECT_THROW(CreateServerDatabase("x`; DROP DATABASE scan; --", mysql, true), EInvalidArgumentValue);
    // An unreachable server: no database, nothing listed.
    QStringList list{"stale"};
    EXPECT_FALSE(DatabaseExistsOnServer(mysql, "scan"));
    // The port follows the host after a colon, here 1 as in the connection string above, where no
    // server is expected.
    EXPECT_FALSE(ListServerDatabases(list, MY_SQL, "127.0.0.1:1", 2, "{MySQL}", "p", "u", false));
    EXPECT_TRUE(list.isEmpty());
}

// Answers every dialog with one button and keeps the texts it was shown.
class TAnsweringPresenter : public IDialogPresenter {
public:
    explicit TAnsweringPresenter(TKovDialogResult answer) : FAnswer(answer) {}
    bool CanShow() const override { return true; }
    // Records the text before answering, so a test can check both how often it was asked and what
    // was said.
    TModalResult Present(TDialogRequest& request) override
    {
        Texts << request.Text;
        return DialogResultToModalResult(FAnswer);
    }
    QStringList Texts;

private:
    TKovDialogResult FAnswer;
};

class ServerUtilsMariaDB : public ::testing::Test {
protected:
    // GTEST_SKIP leaves SetUp and the test body is not run, so the tests can use server without a
    // null check. Each test gets a database of its own.
    void SetUp() override
    {
        QString whyNot;
        server = TestMariaDB::Get(&whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        cs = server->CreateDatabase();
        name = GetConnectionStringDatabase(cs);
    }
    // The presenter is shared by the whole process. Left in place, it would go on answering
    // dialogs in later tests. This also runs after a skipped SetUp.
    void TearDown() override { TDialog::SetPresenter(nullptr); }

    // A name for a database that no test has made yet.
    QString NewName(const char* tag) { return name + "_" + tag; }

    TestMariaDB* server = nullptr;
    QString cs;
    QString name;
};

TEST_F(ServerUtilsMariaDB, ExistenceAndCatalogues)
{
    EXPECT_TRUE(DatabaseExistsOnServer(cs, name));
    // The name may come with back-quotes; they are not taken as part of it.
    EXPECT_TRUE(DatabaseExistsOnServer(cs, "`" + name + "`"));
    EXPECT_FALSE(DatabaseExistsOnServer(cs, NewName("missing")));

    QStringList list;
    ASSERT_TRUE(GetServerCatalogNames(&list, cs, 5));
    EXPECT_TRUE(list.contains(name));
    // Emptied so that the name found by the first call cannot satisfy the check after the second.
    list.clear();
    const QString host = "127.0.0.1:" + QString::number(server->Port());
    ASSERT_TRUE(
        ListServerDatabases(list, MY_SQL, host, 5, "{MySQL}", server->Password(), server->User(), false));
    EXPECT_TRUE(list.contains(name));

    auto connection = OpenDatabaseConnection(cs);
    EXPECT_EQ(GetSQLServerProductVersion(connection), -1);
}

TEST_F(ServerUtilsMariaDB, CreatesDatabasesOnce)
{
    // The string may name the very database that is missing.
    const QString plain = NewName("new");
    // Connecting with this string as it stands would fail, because its database is not there yet.
    // The creation has to connect without it.
    ASSERT_TRUE(CreateServerDatabase(plain, SetConnectionStringDatabase(plain, cs), true));
    EXPECT_TRUE(DatabaseExistsOnServer(cs, plain));
    // Already in back-quotes: no second pair.
    const QString quoted = NewName("quoted");
    ASSERT_TRUE(CreateServerDatabase("`" + quoted + "`", cs, true));
    EXPECT_TRUE(DatabaseExistsOnServer(cs, quoted));

    auto presenter = std::make_shared<TAnsweringPresenter>(drClose);
    TDialog::SetPresenter(presenter);
    // The last argument suppresses the message: the first call fails silently, the second with one
    // dialog. Both return false, as the database exists already.
    EXPECT_FALSE(CreateServerDatabase(plain, cs, true));
    EXPECT_TRUE(presenter->Texts.isEmpty());
    EXPECT_FALSE(CreateServerDatabase(plain, cs, false));
    ASSERT_EQ(presenter->Texts.size(), 1);
    EXPECT_TRUE(presenter->Texts[0].contains("exists")) << presenter->Texts[0].toStdString();
}

TEST_F(ServerUtilsMariaDB, AskingToCreate)
{
    const QString declined = NewName("declined");
    auto no = std::make_shared<TAnsweringPresenter>(drNo);
    TDialog::SetPresenter(no);
    // The third argument is what a "No" returns: true lets the caller go on without the database,
    // false stops it. The question is asked in both cases, hence the two texts.
    EXPECT_TRUE(AskToCreateServerDatabase(cs, declined, true));
    EXPECT_FALSE(AskToCreateServerDatabase(cs, declined, false));
    ASSERT_EQ(no->Texts.size(), 2);
    EXPECT_EQ(no->Texts[0], "The database \"" + declined +
                                "\" does not exists on the connected SQL server.\r\n\r\nDo you want to "
                                "create the database?");
    EXPECT_FALSE(DatabaseExistsOnServer(cs, declined));

    // Nobody to answer: the default Yes creates it.
    TDialog::SetPresenter(nullptr);
    const QString created = NewName("asked");
    // True although the third argument is false, because that value counts just for a declined
    // question.
    EXPECT_TRUE(AskToCreateServerDatabase(cs, created, false));
    EXPECT_TRUE(DatabaseExistsOnServer(cs, created));
}

} // namespace
