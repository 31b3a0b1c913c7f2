/*
 * Exercises the shared database base class, its queued work items and the database error log,
 * mostly on an embedded Firebird file made for each test. The fixture opens one connection on the
 * test thread and hands it to a small gateway class or directly to work items, and it diverts
 * logged errors into lists that the tests read. Statements run on other threads need connections
 * of their own, so those tests wait or join before they look at rows, errors or logs. A MariaDB
 * test covers index lookup across databases on one server.
 */
#include "CustomDataBase.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "MessageCapture.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A gateway over one connection of the test thread, as the real gateways are.
class TTestDataBase : public TCustomDataBase {
public:
    // The kind is only what GetCurrentDB() reports and need not match the engine. Tests use this
    // to take the Access or MySQL branches of the base class while still talking to Firebird.
    explicit TTestDataBase(TDBConnectionPtr c, TDBType kind = FIREBIRD)
        : FConnection(std::move(c)), FKind(kind)
    {
    }
    TDBConnectionPtr GetDBConnection() override { return FConnection; }
    TDBType GetCurrentDB() override { return FKind; }
    bool ColumnExistsInTable(const QString& table, const QString& column) override
    {
        // WHERE 1=0 returns no rows but still describes the columns, so the check costs nothing on
        // a large table. The names go into the text as they are, and an unknown table raises an
        // exception instead of giving false.
        return FConnection->Query("SELECT * FROM " + table + " WHERE 1=0")->FieldIndex(column) >= 0;
    }
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool hasResult, bool catchError,
                      int) override
    {
        // Done before the statement runs: if it fails, fRecordSet is not assigned, and the rows of
        // the previous query would otherwise still be readable.
        CloseRecordSet();
        try {
            fRecordSet = FConnection->Execute(query, params, hasResult, &fRecordsAffected);
            return true;
        } catch (const EOleException&) {
            // The bare throw passes on the original exception with its type and details. With
            // catchError set, the failure becomes a plain false; exceptions of other types leave
            // the method either way.
            if (!catchError)
                throw;
            return false;
        }
    }
    QString GetConnectedDBName() override
    {
        return GetConnectionStringDatabase(FConnection->ConnectionString());
    }
    // Fixed answers that satisfy the interface; base-class code that asks is told that the table
    // does not exist.
    bool TableExists(const QString&) override { return false; }
    bool TableExists(const QString&, const QString&) override { return false; }
    void SetRootStatus(int, const QString&) override {}

private:
    TDBConnectionPtr FConnection;
    TDBType FKind;
};

class CustomDataBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString file = TestEnv::makeTempDir("fb") + "/base.fdb";
        CreateFirebirdDatabase(file);
        connection = OpenDatabaseConnection(FirebirdFileConnectionString(file));
        connection->Execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
        // The two lists grow together, so logged[i] and types[i] belong to the same error. The
        // writer may be called for a background statement, so tests wait for those before reading.
        SetDatabaseErrorLogWriter([this](const QString& text, int type) {
            logged << text;
            types << type;
        });
    }
    // The writer holds a pointer to this fixture object and must be removed before the object
    // dies, or a later error would write into freed memory.
    void TearDown() override { SetDatabaseErrorLogWriter(nullptr); }

    // Runs on the fixture's connection, so call it from the test thread only.
    int Count() { return connection->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(); }

    TDBConnectionPtr connection;
    QStringList logged;
    QList<int> types;
};

TEST_F(CustomDataBaseTest, WorkItemKeepsOnlyTheLastStatementsRows)
{
    // The statements run in order on one item. The inserts produce no rows, and what stays
    // readable afterwards is the result of the SELECT, with ID 1 first.
    TSQLQueryWorkItem item(QStringList{"INSERT INTO T VALUES (1, 'a')", "INSERT INTO T VALUES (2, 'b')",
                                       "SELECT ID, NAME FROM T ORDER BY ID"},
                           connection, true);
    item.DoWork();
    EXPECT_EQ(item.ErrorMessage(), "");
    EXPECT_FALSE(item.RecordSetEmptyOrNull());
    EXPECT_EQ(item.GetIntReturnValue(0), 1);
    item.RecordSetMoveNext();
    EXPECT_EQ(item.GetStrReturnValue(1), "b");

    TSQLQueryWorkItem update("UPDATE T SET NAME = 'c'", connection, true);
    update.DoWork();
    EXPECT_TRUE(update.RecordsAffected());
    // An item that was given no timeout of its own reports the connection's.
    EXPECT_EQ(update.CommandTimeOut(), connection->CommandTimeout());
}

TEST_F(CustomDataBaseTest, WorkItemErrorsRaiseOrAreKept)
{
    // The last argument decides what a failure does: true lets DoWork throw, false stores the text
    // in the item.
    TSQLQueryWorkItem raising("INSERT INTO NOPE VALUES (1)", connection, true);
    try {
        raising.DoWork();
        FAIL();
    } catch (const EBaseDBException& e) {
        EXPECT_TRUE(e.Message().endsWith("; (sql query: INSERT INTO NOPE VALUES (1))"));
        // The item adds the statement itself, so the driver layer's own SQL part must be gone;
        // otherwise the text would show the statement twice.
        EXPECT_FALSE(e.Message().contains("\r\nSQL: "));
    }
    TSQLQueryWorkItem keeping(QStringList{"INSERT INTO NOPE VALUES (1)", "INSERT INTO T VALUES (3, 'x')"},
                              connection, false);
    keeping.DoWork();
    // The second statement succeeded and must not clear the error of the first. The count of 1
    // shows that it ran in spite of that error.
    EXPECT_TRUE(keeping.ErrorMessage().endsWith("; (sql query: INSERT INTO NOPE VALUES (1))"));
    EXPECT_EQ(Count(), 1);

    // Without a connection DoWork does nothing and reports no error. The timeout is -1 and the row
    // count stays at 1.
    TSQLQueryWorkItem none("INSERT INTO T VALUES (4, 'y')", nullptr, true);
    none.DoWork();
    EXPECT_EQ(none.ErrorMessage(), "");
    EXPECT_EQ(none.CommandTimeOut(), -1);
    EXPECT_EQ(Count(), 1);
}

TEST_F(CustomDataBaseTest, PausedItemWaitsAndTerminatedItemRunsNothing)
{
    const QString cs = connection->ConnectionString();
    auto paused = std::make_shared<TSQLQueryWorkItem>("INSERT INTO T VALUES (5, 'p')", connection, true);
    // Set before the thread starts, as the item could otherwise finish before the pause takes
    // effect.
    paused->SetPause(true);
    std::atomic<bool> done{false};
    std::thread runner([&] {
        // Connections are tied to their thread, so the item cannot run on the one it was given and
        // needs one belonging to this thread. That one is closed here, before the thread ends.
        paused->DoWork();
        TDBConnectionPool::CloseThreadConnections();
        done = true;
    });
    // Gives an item that ignored its pause time to show itself. A slow machine cannot cause a
    // false failure, as the item must not finish here at all.
    QThread::msleep(150);
    EXPECT_FALSE(done);
    EXPECT_EQ(Count(), 0);
    paused->SetPause(false);
    runner.join();
    EXPECT_EQ(Count(), 1);

    auto stopped = std::make_shared<TSQLQueryWorkItem>("INSERT INTO T VALUES (6, 's')", connection, true);
    stopped->SetPause(true);
    std::thread second([&] { stopped->DoWork(); });
    // The pause is never lifted, so Terminate alone has to wake the waiting item; otherwise the
    // join below would hang.
    stopped->Terminate();
    second.join();
    EXPECT_EQ(Count(), 1);
}

TEST_F(CustomDataBaseTest, FireAndForgetRunsOnThePoolAndCallsBack)
{
    TTestDataBase db(connection);
    std::atomic<int> calls{0};
    QString error;
    // The first statement succeeds and the second fails, so one callback must report the error
    // while the row of the first is kept.
    db.ExecuteFireAndForgetQuery(QStringList{"INSERT INTO T VALUES (7, 'f')", "INSERT INTO NOPE VALUES (1)"},
                                 false, [&](TSQLQueryWorkItem* item) {
                                     error = item->ErrorMessage();
                                     // Runs on the pool's thread, which may outlive the task, so
                                     // its connection is closed before the callback returns.
                                     TDBConnectionPool::CloseThreadConnections();
                                     ++calls;
                                 });
    // The callback refers to local variables, so the wait must come before they are read and
    // before they go out of scope.
    db.WaitForFireAndForgetQueries();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(error.contains("NOPE"));
    EXPECT_EQ(Count(), 1);
}

TEST_F(CustomDataBaseTest, FailingBackgroundStatementIsLogged)
{
    TTestDataBase db(connection);
    db.ExecuteFireAndForgetQuery("INSERT INTO NOPE VALUES (1)", true,
                                 [](TSQLQueryWorkItem*) { TDBConnectionPool::CloseThreadConnections(); });
    db.WaitForFireAndForgetQueries();
    // Exactly one entry: the failure must be neither lost nor logged twice.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("SQL: INSERT INTO NOPE VALUES (1)")) << logged[0].toStdString();
    EXPECT_EQ(types[0], 1);
}

TEST_F(CustomDataBaseTest, AddsColumnsOnce)
{
    TTestDataBase db(connection);
    ASSERT_TRUE(db.AddColumnToTable("T", "EXTRA", "7", an_NotNull, 0, ct_Integer));
    EXPECT_TRUE(db.ColumnExistsInTable("T", "EXTRA"));
    // A column that is already there, like a missing table, is reported as false and not thrown.
    EXPECT_FALSE(db.AddColumnToTable("T", "EXTRA", "", an_DontChange, 0, ct_Integer));
    EXPECT_FALSE(db.AddColumnToTable("NO_SUCH_TABLE", "EXTRA", "", an_DontChange, 0, ct_Integer));
    // Names cannot be bound as parameters and end up in the statement text, so anything beyond a
    // plain name is refused with an exception. Even a dotted column name is rejected.
    EXPECT_THROW(db.AddColumnToTable("T; DROP TABLE T", "X", "", an_DontChange, 0, ct_Integer),
                 EInvalidArgumentValue);
    EXPECT_THROW(db.AddColumnToTable("T", "X INTEGER, Y", "", an_DontChange, 0, ct_Integer),
                 EInvalidArgumentValue);
    EXPECT_THROW(db.AddColumnToTable("T", "S.X", "", an_DontChange, 0, ct_Integer), EInvalidArgumentValue);
}

TEST_F(CustomDataBaseTest, MD5ColumnsAreAddedWhereMissing)
{
    // 64-bit integers, except on Access (text of 20, which this engine also takes).
    connection->Execute("CREATE TABLE F (ID INTEGER, MD5_CHECKSUM_LOW BIGINT)");
    connection->Execute("CREATE TABLE FA (ID INTEGER)");
    TTestDataBase db(connection);
    // F already has the LOW column, so only HIGH is added. The second call finds both and still
    // returns true.
    ASSERT_TRUE(db.AddMD5CheckSumColumns("F"));
    ASSERT_TRUE(db.AddMD5CheckSumColumns("F"));
    // Without a column list the insert needs exactly three columns in the order ID, LOW, HIGH. The
    // last value does not fit into 32 bits.
    connection->Execute("INSERT INTO F VALUES (1, 5, 9000000000123)");
    EXPECT_EQ(connection->Query("SELECT MD5_CHECKSUM_HIGH FROM F")->Field(0).toLongLong(), 9000000000123LL);

    TTestDataBase access(connection, MS_ACCESS);
    ASSERT_TRUE(access.AddMD5CheckSumColumns("FA"));
    connection->Execute("INSERT INTO FA VALUES (1, '12345678901234567890', 'x')");
    // The value above has 20 characters and fits; this one has 21 and must be refused, which fixes
    // the column width.
    EXPECT_THROW(connection->Execute("INSERT INTO FA VALUES (2, '123456789012345678901', 'x')"), EDBError);
}

TEST_F(CustomDataBaseTest, IndexTestIgnoresCase)
{
    connection->Execute("CREATE INDEX IDX_T_NAME ON T (NAME)");
    TTestDataBase db(connection);
    EXPECT_TRUE(db.IndexExists("idx_t_name", "T"));
    EXPECT_TRUE(db.IndexExists("IDX_T_NAME"));
    EXPECT_FALSE(db.IndexExists("IDX_T_NONE", "T"));
    // Reported as Access, the gateway answers false although the engine does have this index.
    EXPECT_FALSE(TTestDataBase(connection, MS_ACCESS).IndexExists("IDX_T_NAME", "T"));
}

TEST(CustomDataBaseMariaDB, IndexTestStaysInTheConnectedDatabase)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    // Two databases on one server have the same table T, but only one has the index. A lookup not
    // limited to the connected database would find it from the other one too.
    auto plain = OpenDatabaseConnection(server->CreateDatabase());
    auto indexed = OpenDatabaseConnection(server->CreateDatabase());
    plain->Execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
    indexed->Execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
    indexed->Execute("CREATE INDEX IX_T_NAME ON T (NAME)");

    TTestDataBase withIndex(indexed, MY_SQL);
    EXPECT_TRUE(withIndex.IndexExists("ix_t_name", "T"));
    TTestDataBase without(plain, MY_SQL);
    EXPECT_FALSE(without.IndexExists("IX_T_NAME", "T"));

    ASSERT_TRUE(without.AddMD5CheckSumColumns("T"));
    // The negative value shows that the LOW column is signed.
    plain->Execute("INSERT INTO T (ID, MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH) VALUES (1, -5, 9000000000123)");
    EXPECT_EQ(plain->Query("SELECT MD5_CHECKSUM_HIGH FROM T")->Field(0).toLongLong(), 9000000000123LL);
}

TEST(DatabaseErrorLog, GoesToTheMessageManagerMasked)
{
    TMessageCapture capture;
    // One password is in the message and one in the SQL, under different keys, and both must be
    // masked. Type 1 arrives as an error and type 2 as a warning.
    LogDatabaseError("Login failed: Password=secret;", "UPDATE X SET PWD=abc", 1, 0);
    LogDatabaseError("Compressing failed", "", 2, 0);
    const auto errors = capture.Containing("Login failed");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Level, mlError);
    EXPECT_FALSE(errors[0].Text.contains("secret"));
    EXPECT_FALSE(errors[0].Text.contains("abc"));
    const auto warnings = capture.Containing("Compressing failed");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].Level, mlWarning);
}

TEST_F(CustomDataBaseTest, SharedReadersAndTests)
{
    TTestDataBase db(connection);
    // No query has run yet, which counts as empty and not as an error.
    EXPECT_TRUE(db.RecordSetEmpty());
    connection->Execute("INSERT INTO T VALUES (NULL, '12')");
    ASSERT_TRUE(db.ExecuteQuery("SELECT ID, NAME FROM T", {}, true, false, 0));
    EXPECT_FALSE(db.RecordSetEmpty());
    EXPECT_TRUE(db.RecordSetEmptyOrNull()); // first field is NULL
    // A NULL reads as 0 or as empty text, and the text '12' converts to a number, so a caller
    // cannot tell NULL from 0 by the value alone.
    EXPECT_EQ(db.GetIntReturnValue(0), 0);
    EXPECT_EQ(db.GetInt64ReturnValue(1), 12);
    EXPECT_EQ(db.GetStrReturnValue(0), "");

    EXPECT_TRUE(db.UpdateAllColumnEntries("T", "ID", 3));
    // A failed update is reported by the return value, not by an exception.
    EXPECT_FALSE(db.UpdateAllColumnEntries("NO_SUCH_TABLE", "ID", 3));
    // Questions that only make sense for SQL Server or Access get a negative or empty answer on
    // other kinds.
    EXPECT_FALSE(db.IsSQLServer2005orHigher());
    EXPECT_FALSE(db.RecoveryModelIsSimpleMode());
    EXPECT_EQ(db.GetMDBFileName(), "");
    EXPECT_EQ(db.GetCommandTimeout(), connection->CommandTimeout());

    TTestDataBase mysql(connection, MY_SQL);
    EXPECT_FALSE(mysql.ShrinkDatabase());
    // Covers the whole test: neither the failed update nor the refused shrink may write to the
    // error log.
    EXPECT_TRUE(logged.isEmpty());

    // The number before the first dot counts, so 10.50 gives 10 and not 1; empty text gives -1.
    EXPECT_EQ(TCustomDataBase::MajorVersionOf("9.00.5000.00"), 9);
    EXPECT_EQ(TCustomDataBase::MajorVersionOf("10.50.1600.1"), 10);
    EXPECT_EQ(TCustomDataBase::MajorVersionOf(""), -1);
}

TEST_F(CustomDataBaseTest, DatabaseErrorLogTextAndMasking)
{
    // A missing statement is replaced by a note, while a timeout of 0 and an empty error type
    // leave their lines out.
    EXPECT_EQ(DatabaseErrorLogText("boom", "", 0, ""),
              "Database error: \r\nboom\r\nSQL: (SQL statement not given or "
              "empty)\r\n");
    EXPECT_EQ(
        DatabaseErrorLogText("boom", "SELECT 1", 30, "Insert"),
        "Database error: \r\nboom\r\nSQL: SELECT 1\r\nError Type: Insert\r\nCommand Timeout: 30 Seconds");
    // The password is the last value, with no semicolon after it, and must be masked before the
    // text reaches the writer.
    LogDatabaseError("Connection to database failed!\r\nProvider=SQLOLEDB.1;Password=secret", "", 2, 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains("secret"));
    EXPECT_EQ(types[0], 2);
}

TEST(OpenDatabaseConnection, UnavailableKindsFailWithMaskedString)
{
    try {
        OpenDatabaseConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.mdb;"
                               "Jet OLEDB:Database Password=hidden");
        FAIL();
    } catch (const EConnectionFailedException& e) {
        // The message is a fixed first line, then the masked connection string, then the reason.
        // Only its two ends are compared, plus the absence of the password.
        EXPECT_TRUE(e.Message().startsWith("Connection to database failed!\r\n"));
        EXPECT_TRUE(e.Message().endsWith("\r\nMS Access databases are not available on this platform."));
        EXPECT_FALSE(e.Message().contains("hidden"));
        EXPECT_EQ(e.ErrorCode(), -1);
    }
}

} // namespace
