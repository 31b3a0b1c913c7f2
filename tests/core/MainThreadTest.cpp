/*
 * Checks how work handed over by a std::thread reaches the main thread, which here is the test
 * itself: it runs while the test processes events.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(MainThread, QueuedWorkRunsWhenMainThreadProcessesEvents)
{
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        EXPECT_FALSE(MainThread::IsMainThread());
        MainThread::Queue([&] { ran = MainThread::IsMainThread(); });
    });
    worker.join();
    // The worker has already ended, so Queue did not wait for its work to run.
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(MainThread, SynchronizeWaitsAndPassesExceptions)
{
    std::atomic<bool> done{false};
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        MainThread::Synchronize([&] { done = true; });
        try {
            MainThread::Synchronize([] { throw std::runtime_error("x"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    // Joining first would deadlock, because the worker blocks in Synchronize until this thread
    // processes events.
    while (!caught)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(done);
}
