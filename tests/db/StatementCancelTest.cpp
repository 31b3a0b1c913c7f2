// One connection's running statement ended from another thread: a statement
// held up by another transaction's row fails at once with the server's
// error, changes nothing, and the connection goes on serving.
#include "DBConnection.h"

#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class StatementCancelTest : public ::testing::TestWithParam<TDBType>, public TDatabaseCheck {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("statement-cancel");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), dir, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        RunSql("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
        RunSql("INSERT INTO T (ID, V) VALUES (1, 10)");
    }
    void TearDown() override
    {
        // The connection is let go before the directory is removed, since a database file inside
        // it may still be open.
        check.reset();
        QDir(dir).removeRecursively();
    }

    QString dir;
};

TEST_P(StatementCancelTest, AStatementWaitingOnAHeldRowEndsAndChangesNothing)
{
    const TDBConnectionPtr holder = TDBConnection::Create(cs);
    holder->Open();
    // The open transaction keeps the changed row locked, so the second update has to wait for it.
    holder->BeginTrans();
    holder->Execute("UPDATE T SET V=11 WHERE ID=1");

    // Declared out here so that this thread can cancel, but created in the worker, which runs its
    // statements. The pointer is set before opened, so it may be read once opened is true.
    TDBConnectionPtr waiting;
    std::atomic<bool> opened{false}, failed{false}, ended{false};
    QElapsedTimer clock;
    qint64 endedAfter = -1;
    std::thread worker([&] {
        waiting = TDBConnection::Create(cs);
        waiting->Open();
        opened = true;
        // An exception that left the thread function would end the whole process, so the expected
        // error is caught here and noted.
        try {
            waiting->Execute("UPDATE T SET V=12 WHERE ID=1");
        } catch (const std::exception&) {
            failed = true;
        }
        endedAfter = clock.elapsed();
        ended = true;
        // The connection still serves its thread.
        EXPECT_EQ(waiting->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(), 1);
        waiting->Close();
    });
    while (!opened)
        QThread::msleep(10);
    // The update has reached the held row by now.
    QThread::msleep(500);
    EXPECT_FALSE(ended);
    // Started right before the cancel, so endedAfter measures how long the statement needed to end
    // after it.
    clock.start();
    waiting->CancelStatement();
    // Waits at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !ended; ++i)
        QThread::msleep(10);
    // Read before the rollback, which frees the row and would let an update that was not cancelled
    // finish by itself. The rollback must in turn come before join, or join could wait forever.
    const bool endedInTime = ended;
    holder->RollbackTrans();
    worker.join();
    holder->Close();
    EXPECT_TRUE(endedInTime);
    EXPECT_TRUE(failed);
    EXPECT_LT(endedAfter, 3000);
    // Neither the 11 that was rolled back nor the 12 that was cancelled may be left.
    EXPECT_EQ(Value("SELECT V FROM T WHERE ID=1").toInt(), 10);
}

TEST_P(StatementCancelTest, WithoutAStatementRunningNothingHappens)
{
    const TDBConnectionPtr idle = TDBConnection::Create(cs);
    idle->Open();
    // A cancel without a running statement must not linger and hit the next one, so the update
    // after it has to succeed.
    idle->CancelStatement();
    idle->Execute("UPDATE T SET V=13 WHERE ID=1");
    EXPECT_EQ(Value("SELECT V FROM T WHERE ID=1").toInt(), 13);
    idle->Close();
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementCancelTest, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

} // namespace
