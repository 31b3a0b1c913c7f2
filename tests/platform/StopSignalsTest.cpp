// SIGTERM and SIGINT arrive as events of the event loop while the object
// lives, and kill the process again once it is gone.
#include "StopSignals.h"
#include "TestEnv.h"
#include "UnfinishedFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST(StopSignals, ArriveAsEventsWhileTheObjectLives)
{
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TStopSignals stop;
        ASSERT_TRUE(stop.Installed());
        // One object per process: a second one installs nothing.
        EXPECT_FALSE(TStopSignals().Installed());
        QList<int> received;
        QObject::connect(&stop, &TStopSignals::Received, [&received](int pSignal) { received << pSignal; });
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        QDeadlineTimer deadline(5000);
        while (received.size() < 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(received, QList<int>({SIGTERM, SIGINT}));
    }
    // The handler the process had before is back.
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // And a new object installs again.
    EXPECT_TRUE(TStopSignals().Installed());
}

// A stop that the main loop takes in time ends the program normally; one
// that finds the main thread busy (a report of a large tree) ends it after
// the wait, by the signal, with the unfinished files removed. Each case runs
// in a child, which the signal ends.
TEST(StopSignals, EndTheProcessWhenTheMainThreadDoesNotTakeThem)
{
    const struct {
        const char* Name;
        bool Busy;
        int Signal;
    } cases[] = {{"busy, SIGTERM", true, SIGTERM}, {"busy, SIGINT", true, SIGINT}, {"idle", false, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file =
            TestEnv::writeFile(TestEnv::makeTempDir(QStringLiteral("stop")) + QStringLiteral("/.r.xml.X1"), "<");
        const pid_t child = ::fork();
        if (child == 0) {
            TStopSignals stop;
            QObject::connect(&stop, &TStopSignals::Received, [] { QCoreApplication::exit(0); });
            stop.EndAfter(c.Busy ? 200 : 60000);
            TUnfinishedFile unfinished(file);
            if (c.Busy) {
                ::raise(c.Signal);
                ::sleep(60);
            } else {
                QTimer::singleShot(0, [&c] { ::raise(c.Signal); });
                QCoreApplication::exec();
            }
            ::_exit(7);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.Busy) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.Signal);
            EXPECT_FALSE(QFile::exists(file));
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 7);
            EXPECT_TRUE(QFile::exists(file));
        }
    }
}
