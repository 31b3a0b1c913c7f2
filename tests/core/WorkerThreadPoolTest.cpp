/*
 * Drives TWorkerThreadPool through growth, queue order, termination, idling, failures and
 * destruction. Items report their start to a shared recorder, and a blocking item holds its worker
 * until recorder.Open() or a request to terminate. Tests therefore start a blocker, wait for it
 * with WaitStarted, queue further items behind it and only then open the recorder; without that
 * wait the queue's contents would depend on timing. Tests of processor use replace the static
 * sampler, which the fixture removes again.
 */
#include "WorkerThreadPool.h"
#include "Exceptions.h"
#include "MessageManager.h"
#include "PoolTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

namespace {

// Processor times that advance by 100 ticks per reading, `idle` of them idle.
TWorkerThreadPool::TProcessorSampler FixedUsageSampler(quint64 idlePerReading)
{
    // Copies of a std::function copy what it captured, so the totals are held by pointer: every
    // copy then advances the same counters instead of starting its own from zero.
    auto times = std::make_shared<TProcessorTimes>();
    return [times, idlePerReading](TProcessorTimes& out) {
        // The totals only grow, and use comes from the difference of two readings. With 30 idle
        // per reading, (30, 100) is followed by (60, 200): 30 of 100 idle, which is 70 percent
        // use.
        times->Idle += idlePerReading;
        times->Total += 100;
        out = *times;
        return true;
    };
}

class WorkerThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Opening comes first, so that an item still blocking after a failed assertion can finish
        // while the pool is destroyed. The sampler is static and is removed once the pool is gone.
        recorder.Open();
        pool.reset();
        TWorkerThreadPool::SetProcessorSampler(nullptr);
    }
    // A pool that runs one item at a time.
    void MakeSerialPool()
    {
        pool = std::make_unique<TWorkerThreadPool>();
        pool->SetMaxRunningThreads(1);
    }
    // A tag or group of 0 means none is set, as 0 is also what TerminateWorkItems and
    // ContainsWorkItem take for "any".
    std::shared_ptr<TTestItem> Add(int id, bool block = false, qintptr tag = 0, qintptr group = 0)
    {
        auto item = std::make_shared<TTestItem>(recorder, id, block, tag, group);
        pool->AddWorkItem(item);
        return item;
    }

    // Declared before the pool so that it is destroyed after it: the pool's items still report to
    // the recorder while the pool shuts down.
    TRecorder recorder;
    std::unique_ptr<TWorkerThreadPool> pool;
};

struct GrowthCase {
    const char* name;
    quint64 idlePerReading;
    int minWorkers;
    int expectedWorkers;
};

// Cases print as their names, in test names and in failure messages alike.
void PrintTo(const GrowthCase& c, std::ostream* os)
{
    *os << c.name;
}

class PoolGrowthTest : public WorkerThreadPoolTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(PoolGrowthTest, GrowsOnlyWhileProcessorUseIsUnderTheCap)
{
    const GrowthCase c = GetParam();
    TWorkerThreadPool::SetProcessorSampler(FixedUsageSampler(c.idlePerReading));
    pool = std::make_unique<TWorkerThreadPool>();
    // With no interval between checks, each added item can lead to a new worker at once.
    pool->SetGrowthCheckInterval(0);
    pool->SetMaxRunningThreads(4);
    pool->SetMinWorkerThreads(c.minWorkers);
    // All items block, so no worker becomes free to take a second one, and the number of started
    // items equals the number of busy workers. With 4 workers, 10 - 4 = 6 items stay queued.
    for (int i = 0; i < 10; ++i)
        Add(i, true);
    ASSERT_TRUE(recorder.WaitStarted(c.expectedWorkers));
    EXPECT_EQ(pool->Count(), c.expectedWorkers);
    EXPECT_EQ(pool->QueueLength(), 10 - c.expectedWorkers);
    recorder.Open();
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkItemsCount() == 0; }));
    EXPECT_EQ(recorder.Order().size(), 10u);
}

// 95 idle of 100 is 5 percent use and lets the pool grow to its maximum of 4. 5 idle is 95
// percent, over the cap the pool starts with, so it stops at the minimum.
INSTANTIATE_TEST_SUITE_P(
    Usage, PoolGrowthTest,
    ::testing::Values(GrowthCase{"LightlyBusyUpToTheMaximum", 95, 1, 4},
                      GrowthCase{"HeavilyBusyTheMinimumOnly", 5, 1, 1},
                      // below the minimum usage is not asked
                      GrowthCase{"HeavilyBusyTheMinimumStillStarts", 5, 2, 2}),
    ::testing::PrintToStringParamName());

TEST_F(WorkerThreadPoolTest, FirstProcessorReadingIsMeasuredAgainstTheStartUpSample)
{
    TWorkerThreadPool::SetProcessorSampler(FixedUsageSampler(30));
    // 100 - 30 = 70. The first call must already give a real figure, although no earlier call has
    // left a reading to subtract.
    EXPECT_EQ(TWorkerThreadPool::GetCPUUsage(), 70);
}

struct OrderCase {
    bool lifo;
    std::vector<int> expected;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << (c.lifo ? "LastInFirstOut" : "FirstInFirstOut");
}

class PoolOrderTest : public WorkerThreadPoolTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PoolOrderTest, QueuedItemsRunInQueueOrder)
{
    MakeSerialPool();
    pool->SetUseLIFO(GetParam().lifo);
    // Holds the only worker, so items 1 to 3 are all queued before the next one is chosen. Item 0
    // therefore comes first in both expected orders, and last-in-first-out gives 0, 3, 2, 1.
    Add(0, true);
    ASSERT_TRUE(recorder.WaitStarted(1));
    for (int i = 1; i <= 3; ++i)
        Add(i);
    recorder.Open();
    ASSERT_TRUE(recorder.WaitStarted(4));
    EXPECT_EQ(recorder.Order(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Order, PoolOrderTest,
                         ::testing::Values(OrderCase{false, {0, 1, 2, 3}}, OrderCase{true, {0, 3, 2, 1}}),
                         ::testing::PrintToStringParamName());

// A tag or group of 0 and an empty class leave that criterion out; those given must all match. The
// expected count covers dropped queued items and running ones told to stop, and expectedRun begins
// with 0 because that item has already started.
struct TerminateCase {
    const char* name;
    bool runningIsSubclass;
    qintptr tag;
    qintptr group;
    TWorkItemClass itemClass;
    int expectedCount;
    bool runningTerminated;
    std::vector<int> expectedRun; // the items that were not dropped
};

void PrintTo(const TerminateCase& c, std::ostream* os)
{
    *os << c.name;
}

class PoolTerminateTest : public WorkerThreadPoolTest, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(PoolTerminateTest, MatchingQueuedItemsAreDroppedAndMatchingRunningOnesTold)
{
    const TerminateCase& c = GetParam();
    MakeSerialPool();
    // The running item 0 has tag 1 and group 10. Behind it wait item 1 (tag 2, group 10), item 2
    // (tag 3, group 20, a TSubItem) and item 3 (tag 2, group 20).
    std::shared_ptr<TTestItem> running = c.runningIsSubclass
                                             ? std::make_shared<TSubItem>(recorder, 0, true, 1, 10)
                                             : std::make_shared<TTestItem>(recorder, 0, true, 1, 10);
    pool->AddWorkItem(running);
    ASSERT_TRUE(recorder.WaitStarted(1));
    Add(1, false, 2, 10);
    pool->AddWorkItem(std::make_shared<TSubItem>(recorder, 2, false, 3, 20));
    Add(3, false, 2, 20);

    EXPECT_EQ(pool->TerminateWorkItems(c.tag, c.group, c.itemClass), c.expectedCount);
    EXPECT_EQ(running->TerminateRequested(), c.runningTerminated);
    EXPECT_FALSE(pool->Terminated());
    recorder.Open();
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkItemsCount() == 0; }));
    EXPECT_EQ(recorder.Order(), c.expectedRun);
}

// Group 10 matches running item 0 and queued item 1: count 2, and 0, 2, 3 appear in the order. Tag
// 2 with group 20 matches item 3 alone. A class also matches its subclasses, so TTestItem catches
// all four items and TSubItem just item 2.
INSTANTIATE_TEST_SUITE_P(
    Criteria, PoolTerminateTest,
    ::testing::Values(
        TerminateCase{"Tag", false, 2, 0, {}, 2, false, {0, 2}},
        TerminateCase{"Group", false, 0, 20, {}, 2, false, {0, 1}},
        TerminateCase{"GroupWithRunning", false, 0, 10, {}, 2, true, {0, 2, 3}},
        TerminateCase{"Subclass", false, 0, 0, TWorkItemClass::Of<TSubItem>(), 1, false, {0, 1, 3}},
        TerminateCase{"BaseClass", false, 0, 0, TWorkItemClass::Of<TTestItem>(), 4, true, {0}},
        TerminateCase{"RunningSubclass", true, 0, 0, TWorkItemClass::Of<TTestItem>(), 4, true, {0}},
        TerminateCase{"TagAndGroup", false, 2, 20, {}, 1, false, {0, 1, 2}}),
    ::testing::PrintToStringParamName());

TEST_F(WorkerThreadPoolTest, ContainsWorkItemSeesQueuedAndRunningItemsAndSubclasses)
{
    MakeSerialPool();
    pool->AddWorkItem(std::make_shared<TSubItem>(recorder, 0, true, 1, 10));
    ASSERT_TRUE(recorder.WaitStarted(1));
    Add(1, false, 2, 20);
    EXPECT_TRUE(pool->ContainsWorkItem(1, 0));
    EXPECT_TRUE(pool->ContainsWorkItem(0, 20));
    EXPECT_TRUE(pool->ContainsWorkItem(0, 0, TWorkItemClass::Of<TTestItem>()));
    // One item has to meet all criteria: tag 2 belongs to item 1 and group 10 to item 0, so the
    // pair matches nothing.
    EXPECT_FALSE(pool->ContainsWorkItem(2, 10));
    EXPECT_FALSE(pool->ContainsWorkItem(0, 20, TWorkItemClass::Of<TSubItem>()));
}

TEST_F(WorkerThreadPoolTest, TerminatedFlagIsClearedWhenTerminateWorkItemsReturns)
{
    // No all-done handler: nothing else would ever clear the flag, and a
    // pool with the flag set starts no worker again.
    pool = std::make_unique<TWorkerThreadPool>();
    // A paused pool still starts a worker but runs no item, so item 0 is certain to be in the
    // queue when TerminateWorkItems is called.
    pool->SetPaused(true);
    Add(0);
    ASSERT_EQ(pool->Count(), 1);
    EXPECT_EQ(pool->TerminateWorkItems(), 1);
    EXPECT_FALSE(pool->Terminated());
    // With a minimum of 2 the next item calls for a second worker, which makes a flag left set
    // visible: the count would stay at 1.
    pool->SetMinWorkerThreads(2);
    Add(1);
    EXPECT_EQ(pool->Count(), 2);
}

TEST_F(WorkerThreadPoolTest, CoalescedAllDoneTriggersGiveOneNotification)
{
    int notifications = 0;
    pool = std::make_unique<TWorkerThreadPool>();
    pool->OnAllWorkItemsDone = [&](TWorkerThreadPool* sender) {
        EXPECT_EQ(sender, pool.get());
        ++notifications;
    };
    pool->SetPaused(true);
    Add(0);
    Add(1);
    EXPECT_EQ(pool->TerminateWorkItems(), 2);
    EXPECT_EQ(pool->TerminateWorkItems(), 0);
    Add(2);
    EXPECT_EQ(pool->TerminateWorkItems(), 1); // second trigger before the main thread ran the first
    EXPECT_TRUE(pool->WorkActive());
    // WorkActive stays true until the notification has been handled on the main thread. The extra
    // processEvents call afterwards gives a second, wrongly queued notification the chance to
    // arrive and be counted.
    ASSERT_TRUE(WaitUntil([&] { return !pool->WorkActive(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(recorder.Order().empty());
    // The handler refers to the local counter, so the pool has to go before the counter does.
    pool.reset();
}

// Adds an item to its pool when told to stop, i.e. while the pool's
// TerminateWorkItems runs.
class TAddOnTerminateItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    TWorkerThreadPool* pool = nullptr;
    std::shared_ptr<TTestItem> late;
    // Calls back into the pool from inside its TerminateWorkItems, so the pool must be able to
    // accept AddWorkItem at that point without deadlock.
    void Terminate() override
    {
        pool->AddWorkItem(late);
        TTestItem::Terminate();
    }
};

TEST_F(WorkerThreadPoolTest, ItemAddedWhileTerminatingIsDropped)
{
    MakeSerialPool();
    auto running = std::make_shared<TAddOnTerminateItem>(recorder, 0, true);
    running->pool = pool.get();
    running->late = std::make_shared<TTestItem>(recorder, 1);
    pool->AddWorkItem(running);
    ASSERT_TRUE(recorder.WaitStarted(1));
    // Only the running item is counted; the late one is dropped without adding to the result. No
    // Open is needed afterwards, since a blocking item ends once it is told to terminate.
    EXPECT_EQ(pool->TerminateWorkItems(), 1);
    EXPECT_EQ(pool->QueueLength(), 0);
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkItemsCount() == 0; }));
}

TEST_F(WorkerThreadPoolTest, IdleWorkersFadeOutAlsoBelowTheMinimum)
{
    int allEnded = 0;
    pool = std::make_unique<TWorkerThreadPool>();
    pool->OnAllThreadsTerminated = [&](TCustomThreadPool*) { ++allEnded; };
    pool->SetMaxIdleTime(20);
    // The minimum decides when workers are started, not how many are kept: both may end after the
    // idle time, and the event for the last one comes once.
    pool->SetMinWorkerThreads(2);
    Add(0);
    Add(1);
    // (Two workers ran them; how many are still there by now depends on the
    // machine's load, not on the pool.)
    ASSERT_TRUE(WaitUntil([&] { return allEnded > 0; }));
    EXPECT_EQ(pool->Count(), 0);
    EXPECT_EQ(allEnded, 1);
    pool.reset();
}

TEST_F(WorkerThreadPoolTest, TheIdleEventRunsOnTheWorkerOnlyOnceTheQueueIsEmpty)
{
    MakeSerialPool();
    std::mutex lock;
    std::vector<std::thread::id> idleThreads;
    std::vector<std::size_t> startedBefore;
    pool->OnWorkerIdle = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        idleThreads.push_back(std::this_thread::get_id());
        // Notes how many items had started when the worker went idle. An idle spell between the
        // two items would put a 1 in front of the expected single 2.
        startedBefore.push_back(recorder.Order().size());
    };
    // The second item is queued while the first runs: no idle spell between them.
    Add(0, true);
    ASSERT_TRUE(recorder.WaitStarted(1));
    Add(1);
    recorder.Open();
    ASSERT_TRUE(recorder.WaitStarted(2));
    // The worker appends to the vectors while this thread polls, so each look at them takes the
    // lock.
    ASSERT_TRUE(WaitUntil([&] {
        const std::lock_guard<std::mutex> guard(lock);
        return !idleThreads.empty();
    }));
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(startedBefore, std::vector<std::size_t>{2});
    EXPECT_NE(idleThreads.front(), std::this_thread::get_id());
}

enum TFailure { fNone, fInDoWork, fInWorkDone };

// Fails as told, and notes the thread it ran on.
class TFailingItem : public TBasicWorkItem {
public:
    explicit TFailingItem(TFailure failure) : fFailure(failure)
    {
        // The callback captures this, which stays valid because the item itself holds the
        // callback.
        fOnWorkDone = [this] {
            if (fFailure == fInWorkDone)
                throw EKovException(QStringLiteral("done failed"));
        };
    }
    void DoWork() override
    {
        // Written by the worker and read by the test only after the pool has no items left.
        thread = std::this_thread::get_id();
        if (fFailure == fInDoWork)
            throw EKovException(QStringLiteral("work failed"));
    }
    std::thread::id thread;

private:
    TFailure fFailure;
};

// Keeps the error lines written through the message manager.
class TErrorLines : public TAbstractMessageHandler {
public:
    TErrorLines() { SetMessageLevel(mlError); }
    // Returns a copy made under the lock, since a worker may be writing a message at the same
    // time.
    QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fLines;
    }

protected:
    void WriteMessage(const QString& message, const QString&, TMessageLevel, const QString&) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fLines << message;
    }

private:
    std::mutex fLock;
    QStringList fLines;
};

// The parameter is true for a failure in the work-done step and false for one in DoWork.
class PoolFailureTest : public WorkerThreadPoolTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PoolFailureTest, FailingItemIsRecordedAndTheWorkerGoesOn)
{
    auto log = std::make_shared<TErrorLines>();
    TMessageManager::Enregister(log);
    MakeSerialPool();
    int threadsEnded = 0;
    pool->OnThreadTerminated = [&](TKovThread*) { ++threadsEnded; };
    auto failing = std::make_shared<TFailingItem>(GetParam() ? fInWorkDone : fInDoWork);
    // Queued behind the failing item. That it runs on the same thread, with one worker and no
    // ended thread, shows that the exception did not cost the pool its worker.
    auto next = std::make_shared<TFailingItem>(fNone);
    pool->AddWorkItem(failing);
    pool->AddWorkItem(next);
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkItemsCount() == 0; }));
    EXPECT_TRUE(failing->Failed());
    EXPECT_TRUE(failing->ErrorMessage().contains(GetParam() ? "done failed" : "work failed"))
        << failing->ErrorMessage().toStdString();
    EXPECT_FALSE(next->Failed());
    EXPECT_EQ(failing->thread, next->thread);
    EXPECT_EQ(pool->Count(), 1);
    EXPECT_EQ(threadsEnded, 0);
    pool.reset(); // before the counter goes
    TMessageManager::Deregister(log);
    // Exactly one error line: a failure must be neither swallowed nor reported twice. The
    // assertion also guards the index below.
    ASSERT_EQ(log->Lines().size(), 1);
    EXPECT_TRUE(log->Lines()[0].contains(failing->ErrorMessage())) << log->Lines()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Step, PoolFailureTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "InWorkDone" : "InDoWork");
});

TEST_F(WorkerThreadPoolTest, PausingThePoolPausesTheRunningItem)
{
    MakeSerialPool();
    auto running = Add(0, true);
    ASSERT_TRUE(recorder.WaitStarted(1));
    pool->SetPaused(true);
    EXPECT_TRUE(running->Paused());
    pool->SetPaused(false);
    EXPECT_FALSE(running->Paused());
}

// A work-done step that asks whether its item was stopped runs on the main
// thread, which is the thread that would lift the pause: it must not wait.
TEST_F(WorkerThreadPoolTest, APausedItemAskedOnTheMainThreadAnswersAtOnce)
{
    TTestItem item(recorder, 0);
    item.SetPause(true);
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool resumedByWatchdog = false;
    // Stands in for whoever would resume the pool; without it a wrong wait
    // would hang the test instead of failing it.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers the case where the answer comes before the watchdog starts to wait:
        // done is then already true and the wait ends at once, although the notification was
        // missed.
        if (!answered.wait_for(guard, std::chrono::seconds(10), [&] { return done; })) {
            resumedByWatchdog = true;
            item.SetPause(false);
        }
    });
    const bool terminated = item.Terminated();
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    answered.notify_all();
    // resumedByWatchdog is written by the other thread, so it may be read without the lock only
    // after this join.
    watchdog.join();
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(resumedByWatchdog);
}

TEST_F(WorkerThreadPoolTest, DestroyingAPoolGivesUpAnItemThatIgnoresTermination)
{
    MakeSerialPool();
    pool->SetMaxTimeUntilHardTerminate(20);
    bool workDone = false;
    auto stubborn = std::make_shared<TTestItem>(recorder, 0, true);
    stubborn->fIgnoreTerminate = true;
    // Must not be called: an item the pool has given up gets no work-done step, even when it
    // finishes later.
    stubborn->SetOnTerminate([&](TBasicWorkItem*) { workDone = true; });
    pool->AddWorkItem(stubborn);
    ASSERT_TRUE(recorder.WaitStarted(1));
    pool.reset(); // returns although the item still runs
    EXPECT_TRUE(stubborn->TerminateRequested());
    std::weak_ptr<TTestItem> watch = stubborn;
    // Gives up the test's own reference, so that the weak pointer expires exactly when the worker
    // lets go of the item. Until the recorder opens, the item is still blocked.
    stubborn.reset();
    recorder.Open();
    // The abandoned worker finishes the item, releases it and frees itself
    // without touching the pool.
    ASSERT_TRUE(WaitUntil([&] { return watch.expired(); }));
    EXPECT_FALSE(workDone);
}

// A window that closes ends its items' work with TerminateWorkItems and is
// gone: an item that a worker had just taken from the queue must be told
// too, or it runs on for a window that no longer exists.
TEST_F(WorkerThreadPoolTest, AnItemTakenWhileItsGroupIsTerminatedIsTerminatedToo)
{
    struct TGroupItem : TBasicWorkItem {
        const std::atomic<bool>* Closed;
        std::atomic<int>* Unterminated;
        void DoWork() override
        {
            // Closed is read first. It is set only after TerminateWorkItems has returned, so an
            // item that sees it set must already have been told to stop. Reading the request first
            // could miss one made between the two reads and count a false error.
            if (Closed->load() && !TerminateRequested())
                ++*Unterminated;
        }
    };
    pool = std::make_unique<TWorkerThreadPool>();
    // Several workers take items while the main thread terminates them; the many groups repeat
    // that short overlap often enough to hit it.
    pool->SetMinWorkerThreads(8);
    std::atomic<int> unterminated{0};
    constexpr int Groups = 4000;
    // Groups are numbered from 1 because 0 means any group, hence the extra element. The vector
    // gets its full size here, so the pointers held by items stay valid.
    std::vector<std::atomic<bool>> closed(Groups + 1);
    for (int group = 1; group <= Groups; ++group) {
        for (int i = 0; i < 8; ++i) {
            auto item = std::make_shared<TGroupItem>();
            item->Closed = &closed[group];
            item->Unterminated = &unterminated;
            item->SetGroupTag(group);
            pool->AddWorkItem(item);
        }
        pool->TerminateWorkItems(0, group);
        closed[group] = true;
    }
    // The items point to locals of this test, so none may be left when it ends.
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkItemsCount() == 0; }));
    EXPECT_EQ(unterminated.load(), 0);
}

TEST_F(WorkerThreadPoolTest, SettingsKeepTheirLimits)
{
    pool = std::make_unique<TWorkerThreadPool>();
    pool->SetMaxCpuUsage(150);
    EXPECT_EQ(pool->MaxCpuUsage(), 100);
    pool->SetMaxCpuUsage(-5);
    EXPECT_EQ(pool->MaxCpuUsage(), 0);
    // Raising the minimum above the maximum lifts the maximum with it: from 2 to 5 here. Processor
    // use is held within 0 to 100 instead of being refused.
    pool->SetMaxRunningThreads(2);
    pool->SetMinWorkerThreads(5);
    EXPECT_EQ(pool->MaxRunningThreads(), 5);
    EXPECT_THROW(pool->AddWorkItem(nullptr), EArgumentNilException);
}

} // namespace
