// The old record versions of a large update are collected on a thread of
// its own once no older transaction runs, and not before.
#include "VersionCollector.h"

#include "ConnectionString.h"
#include "DBConnection.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class VersionCollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString file = TestEnv::makeTempDir("collector") + "/c.fdb";
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
        writer = Connect();
        writer->Execute("CREATE TABLE T (ID INTEGER, V INTEGER)");
        writer->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
                        "INSERT INTO T VALUES (:I, 0); I = I + 1; END END");
    }
    TDBConnectionPtr Connect()
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        return c;
    }
    qint64 Value(const TDBConnectionPtr& c, const QString& sql)
    {
        TDBRecordSetPtr rows = c->Query(sql);
        return rows && !rows->Eof() ? rows->Field(0).toLongLong() : -1;
    }
    // Updates every row and answers a transaction younger than the update.
    qint64 UpdateAll()
    {
        writer->Execute("UPDATE T SET V = V + 1");
        return Value(writer, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    }
    // The old versions a fresh connection removes while reading every row:
    // none when they were collected before.
    qint64 LeftToCollect()
    {
        TDBConnectionPtr reader = Connect();
        EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM T"), 3000);
        return Value(reader, "SELECT r.MON$RECORD_PURGES + r.MON$RECORD_EXPUNGES FROM MON$RECORD_STATS r "
                             "JOIN MON$ATTACHMENTS a ON a.MON$STAT_ID = r.MON$STAT_ID "
                             "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    }
    static bool WaitFor(const TVersionCollector& collector)
    {
        for (int i = 0; i < 1000 && !collector.Collected(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return collector.Collected();
    }

    QString cs;
    TDBConnectionPtr writer;
};

TEST_F(VersionCollectorTest, CollectsWhenNoOlderTransactionRuns)
{
    TVersionCollector collector;
    collector.Start(cs, "T", UpdateAll());
    ASSERT_TRUE(WaitFor(collector));
    collector.Finish();
    EXPECT_EQ(LeftToCollect(), 0);
}

TEST_F(VersionCollectorTest, WaitsForOlderTransactionsAndGivesUpWhenFinished)
{
    // A transaction that may still see the old versions keeps them.
    TDBConnectionPtr older = Connect();
    older->BeginTrans();
    EXPECT_EQ(Value(older, "SELECT COUNT(*) FROM T"), 3000);
    TVersionCollector collector;
    collector.Start(cs, "T", UpdateAll());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(collector.Collected());
    collector.Finish();
    EXPECT_FALSE(collector.Collected());
    older->CommitTrans();
    EXPECT_GT(LeftToCollect(), 0);

    // Once it ends, the next collection goes through.
    collector.Start(cs, "T", UpdateAll());
    EXPECT_TRUE(WaitFor(collector));
}

} // namespace
