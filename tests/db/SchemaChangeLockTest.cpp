// The lock that keeps programs' schema changes apart: a second holder waits
// and gives up after its wait, a holder that takes it again on its own thread
// has it at once, and the row that makes it is never seen.
#include "SchemaChangeLock.h"

#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

class SchemaChangeLockTest : public ::testing::TestWithParam<TDBType>, public TDatabaseCheck {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("schema-change-lock");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), dir, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        RunSql("CREATE TABLE ROOTS (ROOT_ID INTEGER NOT NULL PRIMARY KEY, PATH VARCHAR(100))");
    }
    void TearDown() override
    {
        check.reset();
        QDir(dir).removeRecursively();
    }

    // Takes the lock on a thread of its own, as another program's scan
    // would; how long it waited and whether it was had.
    struct TOtherHolder {
        bool Held = false;
        bool Busy = false;
        qint64 Waited = 0;
    };
    TOtherHolder TakeElsewhere(int pWaitSeconds)
    {
        TOtherHolder answer;
        std::thread([&] {
            QElapsedTimer timer;
            timer.start();
            const TSchemaChangeLock other(cs, "ROOTS", pWaitSeconds);
            answer.Held = other.Held();
            answer.Busy = other.Busy();
            answer.Waited = timer.elapsed();
        }).join();
        return answer;
    }

    QString dir;
};

TEST_P(SchemaChangeLockTest, AnotherHolderWaitsAndGivesUpWhileItIsHeld)
{
    {
        const TSchemaChangeLock lock(cs, "ROOTS", 5);
        ASSERT_TRUE(lock.Held()) << lock.WhyNot().toStdString();
        // Nobody sees the row that holds it.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 0);
        const TOtherHolder other = TakeElsewhere(1);
        EXPECT_FALSE(other.Held);
        EXPECT_TRUE(other.Busy);
        EXPECT_GE(other.Waited, 900);
    }
    // Given back: the next one has it at once.
    const TOtherHolder after = TakeElsewhere(1);
    EXPECT_TRUE(after.Held);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 0);
}

TEST_P(SchemaChangeLockTest, AWaitingHolderHasItOnceTheFirstGivesItBack)
{
    TOtherHolder other;
    std::thread waiting;
    {
        const TSchemaChangeLock lock(cs, "ROOTS", 5);
        ASSERT_TRUE(lock.Held()) << lock.WhyNot().toStdString();
        waiting = std::thread([&] {
            QElapsedTimer timer;
            timer.start();
            const TSchemaChangeLock second(cs, "ROOTS", 20);
            other.Held = second.Held();
            other.Busy = second.Busy();
            other.Waited = timer.elapsed();
        });
        QThread::msleep(1500);
    }
    waiting.join();
    EXPECT_TRUE(other.Held);
    EXPECT_FALSE(other.Busy);
    EXPECT_GE(other.Waited, 1000);
    EXPECT_LT(other.Waited, 15000);
}

TEST_P(SchemaChangeLockTest, TheHoldersOwnThreadHasItAgainAtOnceAndKeepsItUntilTheOuterEnds)
{
    const TSchemaChangeLock outer(cs, "ROOTS", 5);
    ASSERT_TRUE(outer.Held()) << outer.WhyNot().toStdString();
    {
        QElapsedTimer timer;
        timer.start();
        const TSchemaChangeLock inner(cs, "ROOTS", 2);
        EXPECT_TRUE(inner.Held()) << inner.WhyNot().toStdString();
        EXPECT_FALSE(inner.Busy());
        EXPECT_LT(timer.elapsed(), 1500);
    }
    // The inner one's end gave nothing back.
    EXPECT_TRUE(TakeElsewhere(1).Busy);
}

TEST_P(SchemaChangeLockTest, WithoutTheRootsTableItIsNotHeldAndSaysWhy)
{
    const TSchemaChangeLock lock(cs, "NO_SUCH_ROOTS", 1);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.Busy());
    EXPECT_FALSE(lock.WhyNot().isEmpty());
    // Not held, so it does not count as held on this thread either.
    const TSchemaChangeLock next(cs, "ROOTS", 1);
    EXPECT_TRUE(next.Held()) << next.WhyNot().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaChangeLockTest, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

} // namespace
