// SIGTERM and SIGINT arrive as events of the event loop while the object
// lives, and kill the process again once it is gone.
#include "StopSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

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
