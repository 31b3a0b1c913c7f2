/*
 * Checks that a delayed procedure runs on the kind of thread its last argument asks for (true a
 * pool worker, false the main thread), and that terminating it during the delay stops it. Results
 * arrive asynchronously, so the tests poll with WaitUntil.
 */
#include "DelayedProcedure.h"
#include "MainThread.h"
#include "PoolTestSupport.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

bool DelayedProceduresPending()
{
    return GlobalThreadPool().ContainsWorkItem(0, 0, TWorkItemClass::Of<TDelayedProcedure>());
}

TEST(DelayedProcedure, RunsOnAWorkerOrOnTheMainThread)
{
    std::atomic<int> onWorker{0};
    std::atomic<int> onMain{0};
    // A run on the wrong thread stores -1, not 0, so the wait still ends and the comparison below
    // reports it.
    TDelayedProcedure::Create([&] { onWorker = MainThread::IsMainThread() ? -1 : 1; }, 120, true);
    TDelayedProcedure::Create([&] { onMain = MainThread::IsMainThread() ? 1 : -1; }, 0, false);
    ASSERT_TRUE(WaitUntil([&] { return onWorker != 0 && onMain != 0; }));
    EXPECT_EQ(onWorker, 1);
    EXPECT_EQ(onMain, 1);
}

TEST(DelayedProcedure, TerminatedDuringTheDelayNeverRuns)
{
    std::atomic<bool> ran{false};
    auto item = TDelayedProcedure::Create([&] { ran = true; }, 60000, true);
    item->Terminate();
    ASSERT_TRUE(WaitUntil([] { return !DelayedProceduresPending(); }));
    // Runs what may already be queued for the main thread, so a late call would still show up in
    // ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
