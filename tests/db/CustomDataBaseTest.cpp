#include "CustomDataBase.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A gateway over one connection of the test thread, as the real gateways are.
class TTestDataBase : public TCustomDataBase {
public:
    explicit TTestDataBase(TDBConnectionPtr c, TDBType kind = FIREBIRD)
        : FConnection(std::move(c)), FKind(kind)
    {
    }
    TDBConnectionPtr GetDBConnection() override { return FConnection; }
    TDBType GetCurrentDB() override { return FKind; }
    bool ColumnExistsInTable(const QString&, const QString&) override { return false; }
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool hasResult, bool catchError,
                      int) override
    {
        CloseRecordSet();
        try {
            fRecordSet = FConnection->Execute(query, params, hasResult, &fRecordsAffected);
            return true;
        } catch (const EOleException&) {
            if (!catchError)
                throw;
            return false;
        }
    }
    QString GetConnectedDBName() override { return QString(); }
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
        SetDatabaseErrorLogWriter([this](const QString& text, int type) {
            logged << text;
            types << type;
        });
    }
    void TearDown() override { SetDatabaseErrorLogWriter(nullptr); }

    int Count() { return connection->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(); }

    TDBConnectionPtr connection;
    QStringList logged;
    QList<int> types;
};

TEST_F(CustomDataBaseTest, WorkItemKeepsOnlyTheLastStatementsRows)
{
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
    EXPECT_EQ(update.CommandTimeOut(), connection->CommandTimeout());
}

TEST_F(CustomDataBaseTest, WorkItemErrorsRaiseOrAreKept)
{
    TSQLQueryWorkItem raising("INSERT INTO NOPE VALUES (1)", connection, true);
    try {
        raising.DoWork();
        FAIL();
    } catch (const EBaseDBException& e) {
        EXPECT_TRUE(e.Message().endsWith("; (sql query: INSERT INTO NOPE VALUES (1))"));
        EXPECT_FALSE(e.Message().contains("\r\nSQL: "));
    }
    TSQLQueryWorkItem keeping(QStringList{"INSERT INTO NOPE VALUES (1)", "INSERT INTO T VALUES (3, 'x')"},
                              connection, false);
    keeping.DoWork();
    EXPECT_TRUE(keeping.ErrorMessage().endsWith("; (sql query: INSERT INTO NOPE VALUES (1))"));
    EXPECT_EQ(Count(), 1);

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
    paused->SetPause(true);
    std::atomic<bool> done{false};
    std::thread runner([&] {
        paused->DoWork();
        TDBConnectionPool::CloseThreadConnections();
        done = true;
    });
    QThread::msleep(150);
    EXPECT_FALSE(done);
    EXPECT_EQ(Count(), 0);
    paused->SetPause(false);
    runner.join();
    EXPECT_EQ(Count(), 1);

    auto stopped = std::make_shared<TSQLQueryWorkItem>("INSERT INTO T VALUES (6, 's')", connection, true);
    stopped->SetPause(true);
    std::thread second([&] { stopped->DoWork(); });
    stopped->Terminate();
    second.join();
    EXPECT_EQ(Count(), 1);
}

TEST_F(CustomDataBaseTest, FireAndForgetRunsOnThePoolAndCallsBack)
{
    TTestDataBase db(connection);
    std::atomic<int> calls{0};
    QString error;
    db.ExecuteFireAndForgetQuery(QStringList{"INSERT INTO T VALUES (7, 'f')", "INSERT INTO NOPE VALUES (1)"},
                                 false, [&](TSQLQueryWorkItem* item) {
                                     error = item->ErrorMessage();
                                     TDBConnectionPool::CloseThreadConnections();
                                     ++calls;
                                 });
    db.WaitForFireAndForgetQueries();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(error.contains("NOPE"));
    EXPECT_EQ(Count(), 1);
}

TEST_F(CustomDataBaseTest, SharedReadersAndTests)
{
    TTestDataBase db(connection);
    EXPECT_TRUE(db.RecordSetEmpty());
    connection->Execute("INSERT INTO T VALUES (NULL, '12')");
    ASSERT_TRUE(db.ExecuteQuery("SELECT ID, NAME FROM T", {}, true, false, 0));
    EXPECT_FALSE(db.RecordSetEmpty());
    EXPECT_TRUE(db.RecordSetEmptyOrNull()); // first field is NULL
    EXPECT_EQ(db.GetIntReturnValue(0), 0);
    EXPECT_EQ(db.GetInt64ReturnValue(1), 12);
    EXPECT_EQ(db.GetStrReturnValue(0), "");

    EXPECT_TRUE(db.UpdateAllColumnEntries("T", "ID", 3));
    EXPECT_FALSE(db.UpdateAllColumnEntries("NO_SUCH_TABLE", "ID", 3));
    EXPECT_FALSE(db.IsSQLServer2005orHigher());
    EXPECT_FALSE(db.RecoveryModelIsSimpleMode());
    EXPECT_EQ(db.GetMDBFileName(), "");
    EXPECT_EQ(db.GetCommandTimeout(), connection->CommandTimeout());

    TTestDataBase mysql(connection, MY_SQL);
    EXPECT_FALSE(mysql.ShrinkDatabase());
    EXPECT_TRUE(logged.isEmpty());

    EXPECT_EQ(TCustomDataBase::MajorVersionOf("9.00.5000.00"), 9);
    EXPECT_EQ(TCustomDataBase::MajorVersionOf("10.50.1600.1"), 10);
    EXPECT_EQ(TCustomDataBase::MajorVersionOf(""), -1);
}

TEST_F(CustomDataBaseTest, DatabaseErrorLogTextAndMasking)
{
    EXPECT_EQ(DatabaseErrorLogText("boom", "", 0, ""),
              "Database error: \r\nboom\r\nSQL: (SQL statement not given or "
              "empty)\r\n");
    EXPECT_EQ(
        DatabaseErrorLogText("boom", "SELECT 1", 30, "Insert"),
        "Database error: \r\nboom\r\nSQL: SELECT 1\r\nError Type: Insert\r\nCommand Timeout: 30 Seconds");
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
        EXPECT_TRUE(e.Message().startsWith("Connection to database failed!\r\n"));
        EXPECT_TRUE(e.Message().endsWith("\r\nMS Access databases are not available on this platform."));
        EXPECT_FALSE(e.Message().contains("hidden"));
        EXPECT_EQ(e.ErrorCode(), -1);
    }
}

} // namespace
