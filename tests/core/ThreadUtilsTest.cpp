/*
 * Checks work items, stoppable threads and priority texts, with results passed from worker to test
 * through atomics or a mutex. Done steps are delivered on the main thread, so the tests wait in
 * WaitUntil, which keeps the event loop running; a plain blocking wait would hold up the very step
 * it waits for.
 */
#include "ThreadUtils.h"
#include "MainThread.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        // Ends a wait that can never succeed, so a lost done step fails the test after ten seconds
        // instead of hanging it.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThreadUtils, ProcedureItemRunsOnAWorkerAndItsDoneStepOnTheMainThread)
{
    std::atomic<int> work{0};
    std::atomic<int> done{0};
    // Zero means not yet run, and the sign records which thread ran the step, so a step on the
    // wrong thread shows as -1 and not as a timeout.
    TProcedureWorkItem::Create([&] { work = MainThread::IsMainThread() ? -1 : 1; },
                               [&] { done = MainThread::IsMainThread() ? 1 : -1; }, 7, 8);
    ASSERT_TRUE(WaitUntil([&] { return done != 0; }));
    EXPECT_EQ(work, 1);
    EXPECT_EQ(done, 1);
}

TEST(ThreadUtils, TerminatedProcedureItemSkipsItsWorkButNotItsDoneStep)
{
    TWorkerThreadPool pool;
    bool work = false;
    std::atomic<bool> done{false};
    auto item = std::make_shared<TProcedureWorkItem>([&] { work = true; }, [&] { done = true; });
    // Terminated before the pool receives it, so the outcome does not depend on how fast a worker
    // picks it up.
    item->Terminate();
    pool.AddWorkItem(item);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_FALSE(work);
}

TEST(ThreadUtils, StopThreadEndsASleepingThreadThatClearsItsVariable)
{
    std::atomic<TKovThread*> variable{nullptr};
    std::atomic<int> sleptUntilTerminated{0};
    auto* thread =
        new TMethodThread<QObject*>([&] { sleptUntilTerminated = SleepUntilTerminated(60000) ? 1 : -1; });
    thread->OnTerminate = [&](TKovThread*) { variable = nullptr; };
    // Set before Start, because the handler clears it when the thread ends; a later assignment
    // could put back a pointer to a finished thread.
    variable = thread;
    thread->Start();
    // The limit of 10000 is well below the sleep of 60000, so true is possible only if the request
    // to terminate cuts the sleep short.
    EXPECT_TRUE(StopThread(variable, 10000));
    EXPECT_EQ(variable.load(), nullptr);
    EXPECT_EQ(sleptUntilTerminated, 1);
}

TEST(ThreadUtils, StopThreadGivesUpOnAThreadThatIgnoresTermination)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    bool finished = false;
    std::atomic<TKovThread*> variable{CreateMethodThread([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        finished = true;
        cv.notify_all();
    })};
    // After 20 ms the call gives up and answers false, yet the variable is cleared all the same,
    // so the caller loses its pointer to a thread that is still running.
    EXPECT_FALSE(StopThread(variable, 20));
    EXPECT_EQ(variable.load(), nullptr);
    std::unique_lock<std::mutex> lock(m);
    release = true;
    cv.notify_all();
    // The thread uses m, cv and both flags of this function, so the test has to see it finish
    // before they go out of scope.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
}

TEST(ThreadUtils, TerminationIsSeenOnlyOnThreadObjects)
{
    // Starts as true so that the false expected below must come from the call.
    bool onPlainThread = true;
    std::thread([&] { onPlainThread = IsCurrentThreadTerminating(); }).join();
    EXPECT_FALSE(onPlainThread);
    EXPECT_FALSE(IsCurrentThreadTerminating()); // main thread, application running
}

TEST(ThreadUtils, PriorityTexts)
{
    const std::pair<TThreadPriority, const char*> cases[] = {
        {tpIdle, "Idle"},           {tpLowest, "Low"},   {tpLower, "Below normal"},    {tpNormal, "Normal"},
        {tpHigher, "Above normal"}, {tpHighest, "High"}, {tpTimeCritical, "Realtime"},
    };
    for (const auto& [priority, text] : cases)
        EXPECT_EQ(ThreadPriorityToString(priority), QString::fromLatin1(text));
    // A value outside the enumeration gives an empty text.
    EXPECT_EQ(ThreadPriorityToString(static_cast<TThreadPriority>(9)), QString());
}

} // namespace
