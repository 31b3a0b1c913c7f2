/*
 * Runs queued work items on a set of worker threads that grows with demand and shrinks when idle.
 * AddWorkItem counts and queues an item and may start a worker; the worker's Execute loop fetches
 * it through GetNextWorkItem, runs DoWork, has the work-done step run on the main thread and
 * reports WorkItemFinished. When the count of unfinished items reaches zero, an all-done call is
 * queued to the main thread. Beyond the minimum number of workers, growth also depends on a
 * processor-use sample shared by all pools. Code that needs both the hand-over lock and the pool's
 * lock takes the hand-over lock first.
 */
#include "WorkerThreadPool.h"

#include "Exceptions.h"
#include "MainThread.h"
#include "ThreadUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <system_error>

namespace {

// Milliseconds of the steady clock, so that idle times and check intervals do not jump when the
// system time is changed.
quint64 PoolTicks()
{
    using namespace std::chrono;
    return static_cast<quint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The machine-wide processor-use sample shared by all pools.
struct TProcessorUsageState {
    // Guards all fields below. The sampler also runs under it, so a sampler must not call
    // GetCPUUsage or SetProcessorSampler: the mutex is not recursive.
    std::mutex lock;
    TWorkerThreadPool::TProcessorSampler sampler;
    bool havePrevious = false;
    TProcessorTimes previous;
    double usage = 0;
    bool computed = false;
    quint64 lastTick = 0;

    bool Sample(TProcessorTimes& times) { return sampler ? sampler(times) : ReadProcessorTimes(times); }
    // The reference the first reading is measured against; without it the
    // first reading would cover no time at all.
    void TakeBaseline() { havePrevious = Sample(previous); }
};

TProcessorUsageState& ProcessorUsage()
{
    // Constructed on first use, so a pool created during static initialisation of another file
    // finds it ready.
    static TProcessorUsageState state;
    return state;
}

std::mutex gGlobalPoolLock;
TWorkerThreadPool* gGlobalPool = nullptr;

// Takes the global pool's lock; a caller that already holds it would deadlock.
bool IsGlobalPool(const TWorkerThreadPool* pool)
{
    std::lock_guard<std::mutex> lock(gGlobalPoolLock);
    return pool == gGlobalPool;
}

QString TypeName(const std::type_info& type)
{
    int status = 0;
    // The demangled name is allocated with malloc and is released with free below. When demangling
    // fails, the raw type name is used.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

// Records the failure on the item and logs it; the worker carries on.
void RecordWorkItemFailure(IWorkItem& item, const std::exception_ptr& error, const char* step)
{
    const QString text = ThreadExceptionText(error);
    // An item whose SetError raises must not keep the failure out of the log.
    try {
        item.SetError(error, text);
    } catch (...) {
    }
    LogThreadError(QStringLiteral("Work item %1 failed in %2: %3")
                       .arg(TypeName(item.ClassType()), QString::fromLatin1(step), text));
}

} // namespace

// The pool's liveness as seen by its queued all-done call, which may run after
// the pool is gone.
struct TWorkerThreadPool::TLife {
    // Recursive because the all-done handler runs with it held and may delete the pool, whose
    // destructor locks it again on the same thread.
    std::recursive_mutex lock;
    bool alive = true;
};

// ---------------------------------------------------------------------------
// TWorkItemsQueue

void TWorkItemsQueue::Add(const IWorkItemPtr& item)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fList.push_back(item);
    }
    // One item needs one worker, so only one waiter is woken.
    fNewWorkItem.notify_one();
}

IWorkItemPtr TWorkItemsQueue::DequeueFirst()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fList.empty())
        return nullptr;
    IWorkItemPtr item = std::move(fList.front());
    fList.pop_front();
    return item;
}

IWorkItemPtr TWorkItemsQueue::DequeueLast()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fList.empty())
        return nullptr;
    IWorkItemPtr item = std::move(fList.back());
    fList.pop_back();
    return item;
}

int TWorkItemsQueue::Count() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return static_cast<int>(fList.size());
}

// Swaps the list out under the lock and lets the items go after it is released, so that their
// destructors do not run inside the queue's lock. Returns how many were dropped.
int TWorkItemsQueue::Clear()
{
    std::deque<IWorkItemPtr> removed;
    {
        std::lock_guard<std::mutex> lock(fLock);
        removed.swap(fList);
    }
    return static_cast<int>(removed.size());
}

int TWorkItemsQueue::RemoveItemsWithTag(qintptr aTag, qintptr aGroupTag, const TWorkItemClass& aClass)
{
    std::vector<IWorkItemPtr> removed; // released outside the lock
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Runs from the back because an erase shifts only the elements behind it. With tags 5, 7,
        // 5 and a search for 5, index 2 goes first, then index 0; 7 stays and the result is 2.
        for (auto i = fList.size(); i-- > 0;) {
            if (WorkItemMatches(*fList[i], aTag, aGroupTag, aClass)) {
                removed.push_back(std::move(fList[i]));
                fList.erase(fList.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return static_cast<int>(removed.size());
}

bool TWorkItemsQueue::ContainsWorkItem(qintptr pTag, qintptr pGroupTag, const TWorkItemClass& pClass) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return std::any_of(fList.begin(), fList.end(), [&](const IWorkItemPtr& item) {
        return WorkItemMatches(*item, pTag, pGroupTag, pClass);
    });
}

// Returns on a new item, on stop or after the timeout without saying which, so the caller has to
// dequeue and test for itself. The stop test is called with the queue's lock held and must not use
// the queue.
void TWorkItemsQueue::WaitForWork(int milliseconds, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(fLock);
    fNewWorkItem.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return !fList.empty() || stop(); });
}

void TWorkItemsQueue::WakeAll()
{
    {
        // The empty locked block matters: a waiter that has just found its stop test false still
        // holds the lock until it sleeps. Without passing through the lock, the notification could
        // fall into that gap and be lost.
        std::lock_guard<std::mutex> lock(fLock);
    }
    fNewWorkItem.notify_all();
}

// ---------------------------------------------------------------------------
// TWorkerThread

TWorkerThread::TWorkerThread(TWorkerThreadPool* pool) : fPool(pool) {}

TWorkerThread::~TWorkerThread() = default;

// Hands out a shared pointer, so the caller can use the item after the lock is released even if
// the worker finishes with it meanwhile.
IWorkItemPtr TWorkerThread::WorkItem() const
{
    std::lock_guard<std::mutex> lock(fItemLock);
    return fWorkItem;
}

void TWorkerThread::Terminate()
{
    TKovThread::Terminate();
    if (IWorkItemPtr item = WorkItem())
        item->Terminate();
    // Comes after the base call, so that a worker idling in WaitForWork finds the request when it
    // tests again. The condition is shared by the pool's workers; the others find nothing to do
    // and go back to waiting.
    fPool->fWorkerItemsQueue.WakeAll();
}

void TWorkerThread::SetPaused(bool value)
{
    TKovThread::SetPaused(value);
    if (IWorkItemPtr item = WorkItem())
        item->SetPause(value);
}

// Also true when only the running item was told to stop while the worker itself goes on. Code that
// asks about the thread alone therefore calls TKovThread's version by its qualified name.
bool TWorkerThread::TerminationRequested() const
{
    if (TKovThread::TerminationRequested())
        return true;
    auto* basic = dynamic_cast<TBasicWorkItem*>(WorkItem().get());
    return basic && basic->TerminateRequested();
}

bool TWorkerThread::RunsWorkItem(qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass) const
{
    IWorkItemPtr item = WorkItem();
    return item && WorkItemMatches(*item, tag, groupTag, itemClass);
}

// Tells the running item to stop if it matches; the worker stays and can take the next item. The
// result says that the item was signalled, not that it has ended.
bool TWorkerThread::TerminateWorkItem(qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass)
{
    IWorkItemPtr item = WorkItem();
    const bool hit = item && WorkItemMatches(*item, tag, groupTag, itemClass);
    if (hit) {
        item->Terminate();
        WakeWaiters();
    }
    // A suspended worker cannot react to the request, so it is started again. A failed start is
    // ignored and does not change the result.
    if (Suspended()) {
        try {
            Start();
        } catch (...) {
        }
    }
    return hit;
}

// Lets go of the item and reports whether there was one. Execute leaves without WorkItemFinished
// in this case, so the item's count has to be settled through WorkAbandoned.
bool TWorkerThread::OnAbandoned()
{
    std::lock_guard<std::mutex> lock(fItemLock);
    const bool hadItem = fWorkItem != nullptr;
    fWorkItem.reset();
    return hadItem;
}

void TWorkerThread::SetWorkItem(const IWorkItemPtr& item)
{
    std::lock_guard<std::mutex> lock(fItemLock);
    fWorkItem = item;
}

bool TWorkerThread::RunBody()
{
    Execute();
    return !fAbandonedExit;
}

void TWorkerThread::Execute()
{
    if (!TKovThread::TerminationRequested())
        TThreadScheduling::SetCurrentThreadName(IsGlobalPool(fPool) ? QStringLiteral("GlobalPoolWork")
                                                                    : ClassName());
    bool started = true;
    try {
        // RunUserCode answers false when the worker was abandoned while the code ran. From then on
        // Execute returns at once, leaving the item, the count and FinalizeWorkerThread alone.
        if (!RunUserCode([this] { fPool->InitializeWorkerThread(this); })) {
            fAbandonedExit = true;
            return;
        }
    } catch (...) {
        if (IsAbandoned()) {
            fAbandonedExit = true;
            return;
        }
        LogThreadError(QStringLiteral("Worker start-up failed: ") +
                       ThreadExceptionText(std::current_exception()));
        // A worker whose start-up failed takes no items, but still passes through
        // FinalizeWorkerThread.
        started = false;
    }

    while (started && !GetTerminated()) {
        // The pool names the item this worker's running item as it hands it over.
        IWorkItemPtr item = fPool->GetNextWorkItem(this);
        // Null means that the worker was terminated or idled too long; the loop condition then
        // ends the loop.
        if (!item)
            continue;
        // An exception of an item is recorded on it and logged; the worker
        // goes on with the next item.
        bool failed = false;
        const bool ours = RunUserCode([&] {
            try {
                item->DoWork();
            } catch (...) {
                failed = true;
                RecordWorkItemFailure(*item, std::current_exception(), "DoWork");
            }
        });
        if (!ours) {
            fAbandonedExit = true;
            return;
        }
        // A failed item gets no work-done step; its failure is recorded on the item instead.
        if (!failed) {
            if (std::function<void()> workDone = item->GetOnWorkDone()) {
                const bool stillOurs = RunUserCode([&] {
                    try {
                        // The worker waits here until the main thread has run the step, so an
                        // exception of the handler arrives here and is recorded like one of
                        // DoWork.
                        MainThread::Synchronize(workDone);
                    } catch (...) {
                        RecordWorkItemFailure(*item, std::current_exception(), "OnWorkDone");
                    }
                });
                if (!stillOurs) {
                    fAbandonedExit = true;
                    return;
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(fItemLock);
            fWorkItem.reset();
        }
        // Both references are dropped before the count goes down, so the worker no longer holds
        // the item when the pool reports that all work is done.
        item.reset();
        fPool->WorkItemFinished();
    }
    fPool->FinalizeWorkerThread(this);
}

// ---------------------------------------------------------------------------
// TWorkerThreadPool

TWorkerThreadPool::TWorkerThreadPool(bool aInitializeCOM)
    : fLife(std::make_shared<TLife>()), fInitializeCOM(aInitializeCOM)
{
    TProcessorUsageState& state = ProcessorUsage();
    std::lock_guard<std::mutex> lock(state.lock);
    // Only taken while there is no reference yet; a later pool must not shorten the period that
    // the shared sample covers.
    if (!state.havePrevious)
        state.TakeBaseline();
}

TWorkerThreadPool::~TWorkerThreadPool()
{
    {
        // Done before the threads are stopped: an all-done call still queued, or queued by the
        // shutdown itself, then finds the pool dead and returns. Taking the lock also waits for a
        // handler that is running on another thread.
        std::lock_guard<std::recursive_mutex> lock(fLife->lock);
        fLife->alive = false;
    }
    TerminateThreads(true);
}

void TWorkerThreadPool::AddWorkItem(const IWorkItemPtr& item)
{
    if (!item)
        throw EArgumentNilException(QStringLiteral("item"));
    // While TerminateWorkItems runs, a new item is neither queued nor counted, and the caller is
    // not told.
    if (fIsTerminating.load())
        return;
    // Counted before it is queued; otherwise a fast worker could finish the item first and take
    // the count below its true value.
    ++fWorkItemsCount;
    fWorkerItemsQueue.Add(item);
    CheckAddNewWorkerThread();
}

bool TWorkerThreadPool::WorkActive() const
{
    // An all-done call that is queued but has not yet run still counts as activity.
    return fWorkItemsCount.load() > 0 || fAllWorkItemsDoneEventCount.load() > 0;
}

// Starts at most one worker per call. Growth continues because each worker that obtains an item
// calls this again.
void TWorkerThreadPool::CheckAddNewWorkerThread()
{
    const quint64 now = PoolTicks();
    const quint64 last = fLastCheckAddNewWorkerThread.load();
    // The interval limits checks only above the minimum number of workers; up to it, each call
    // goes on to the full test. The comparison of now with last keeps the unsigned difference from
    // wrapping.
    if ((now < last || now - last < fGrowthCheckInterval.load()) && Count() > fMinWorkerThreads.load())
        return;

    std::lock_guard<std::recursive_mutex> lock(fLock);
    struct Stamp {
        std::atomic<quint64>& at;
        // Stamps the time on every way out below, exceptions included, while the pool's lock is
        // still held.
        ~Stamp() { at = PoolTicks(); }
    } stamp{fLastCheckAddNewWorkerThread};

    const int count = static_cast<int>(fThreads.size());
    if (count >= MaxRunningThreads() || fWorkerItemsQueue.Count() == 0 || fTerminated.load())
        return;
    // Processor use counts only from the minimum upwards. With a minimum of 4 and a limit of 80,
    // the fourth worker starts at any load, the fifth only below 80 percent.
    if (count >= fMinWorkerThreads.load() && GetCPUUsage() >= fMaxCpuUsage.load())
        return;
    auto* worker = new TWorkerThread(this);
    if (Paused())
        worker->SetPaused(true);
    try {
        AddThread(worker);
    } catch (const std::system_error&) {
        delete worker;
        if (count >= 1)
            return; // an existing worker will take the item
        // With no worker at all nobody would run the item, so the caller gets the error. The item
        // stays queued and counted.
        throw;
    } catch (...) {
        delete worker;
        throw;
    }
}

IWorkItemPtr TWorkerThreadPool::GetNextWorkItem(TWorkerThread* worker)
{
    if (worker->GetTerminated())
        return nullptr;
    auto dequeue = [this, worker] {
        // Dequeuing and naming the item as the worker's own form one step under this lock.
        // Otherwise TerminateWorkItems or ContainsWorkItem could look in between and find the item
        // in neither place.
        std::lock_guard<std::mutex> handOver(fHandOverLock);
        IWorkItemPtr next = fUseLIFO.load() ? fWorkerItemsQueue.DequeueLast() : fWorkerItemsQueue.DequeueFirst();
        if (next)
            worker->SetWorkItem(next);
        return next;
    };
    IWorkItemPtr item = dequeue();
    if (!item && OnWorkerIdle) {
        // Called without a lock held, so the handler may add work; the queue is therefore tried
        // again right after it.
        OnWorkerIdle();
        item = dequeue();
    }
    const quint64 start = PoolTicks();
    while (!item) {
        const quint64 now = PoolTicks();
        const quint64 maxIdle = fMaxIdleTime.load();
        if (now < start || now - start > maxIdle) {
            // The base version ends this worker only; the override would also wake the other
            // waiting workers.
            worker->TKovThread::Terminate();
            return nullptr;
        }
        // The extra millisecond carries the last wait past the limit. With a limit of 1200 the
        // waits are 500, 500 and 201, and at 1201 the worker gives up.
        const quint64 left = maxIdle - (now - start) + 1;
        fWorkerItemsQueue.WaitForWork(static_cast<int>(std::min<quint64>(500, left)),
                                      [worker] { return worker->TKovThread::TerminationRequested(); });
        if (worker->TKovThread::TerminationRequested())
            return nullptr;
        item = dequeue();
    }
    CheckAddNewWorkerThread();
    return item;
}

void TWorkerThreadPool::WorkItemFinished()
{
    // fetch_sub returns the value before the subtraction, so 1 means that this was the last
    // unfinished item.
    if (fWorkItemsCount.fetch_sub(1) == 1)
        DoAllWorkItemsDone();
}

void TWorkerThreadPool::WorkAbandoned()
{
    WorkItemFinished();
}

void TWorkerThreadPool::DoAllWorkItemsDone()
{
    if (!OnAllWorkItemsDone)
        return;
    // Allows one pending call at a time: a second finish before the main thread gets round to it
    // adds nothing.
    if (fAllWorkItemsDoneEventCount.fetch_add(1) != 0) {
        fAllWorkItemsDoneEventCount.fetch_sub(1); // one is pending already
        return;
    }
    std::shared_ptr<TLife> life = fLife;
    MainThread::Queue([this, life] {
        std::lock_guard<std::recursive_mutex> lock(life->lock);
        if (!life->alive)
            return;
        // Lowered before the handler runs, so that work finished during the handler can queue a
        // new call.
        fAllWorkItemsDoneEventCount.fetch_sub(1);
        // A copy: the handler may free the pool.
        TPoolEvent handler = OnAllWorkItemsDone;
        if (!handler)
            return;
        try {
            handler(this);
        } catch (...) {
            LogThreadError(QStringLiteral("OnAllWorkItemsDone: ") +
                           ThreadExceptionText(std::current_exception()));
        }
    });
}

int TWorkerThreadPool::TerminateWorkItems(qintptr OnlyForTag, qintptr OnlyForTagGroup,
                                          const TWorkItemClass& OnlyForClass)
{
    if (fWorkItemsCount.load() == 0)
        return 0;
    // The Terminated flag set below holds off new workers only while this
    // call runs; left set, it would keep the pool from ever growing again.
    struct Restore {
        TWorkerThreadPool* pool;
        bool wasTerminated;
        ~Restore()
        {
            pool->fIsTerminating = false;
            // A pool that was already terminated before the call stays terminated.
            if (!wasTerminated)
                pool->fTerminated = false;
        }
    } restore{this, fTerminated.load()};
    fIsTerminating = true;

    // No worker takes an item meanwhile: each matching item is either still
    // queued or some worker's running item.
    std::unique_lock<std::mutex> handOver(fHandOverLock);
    const int removed = fWorkerItemsQueue.RemoveItemsWithTag(OnlyForTag, OnlyForTagGroup, OnlyForClass);
    if (removed > 0) {
        fTerminated = true;
        // Equal values mean that only queued items were left, so no worker needs to be searched.
        // With 5 unfinished and 3 removed the old value is 5, and the workers holding the other 2
        // are looked at below.
        if (fWorkItemsCount.fetch_sub(removed) == removed) {
            handOver.unlock();
            fIsTerminating = false;
            DoAllWorkItemsDone();
            return removed;
        }
    }
    int total = removed;
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (auto i = fThreads.size(); i-- > 0;) {
        // Items signalled here stay in the count until their worker reports WorkItemFinished.
        if (auto* worker = dynamic_cast<TWorkerThread*>(fThreads[i]))
            if (worker->TerminateWorkItem(OnlyForTag, OnlyForTagGroup, OnlyForClass))
                ++total;
    }
    return total;
}

bool TWorkerThreadPool::ContainsWorkItem(qintptr pTag, qintptr pGroupTag, const TWorkItemClass& pClass) const
{
    std::lock_guard<std::mutex> handOver(fHandOverLock);
    if (fWorkerItemsQueue.ContainsWorkItem(pTag, pGroupTag, pClass))
        return true;
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return std::any_of(fThreads.begin(), fThreads.end(), [&](TKovThread* t) {
        auto* worker = dynamic_cast<TWorkerThread*>(t);
        return worker && worker->RunsWorkItem(pTag, pGroupTag, pClass);
    });
}

void TWorkerThreadPool::TerminateThreads(bool pForce)
{
    TCustomThreadPool::TerminateThreads(false);
    TerminateWorkItems();
    fWorkerItemsQueue.WakeAll();
    TCustomThreadPool::TerminateThreads(pForce);
    if (pForce) {
        fWorkerItemsQueue.Clear();
        // Settles items that no worker will report any more; the all-done call is queued only if
        // some were left.
        if (fWorkItemsCount.exchange(0) != 0)
            DoAllWorkItemsDone();
    }
    CheckSynchronize();
}

void TWorkerThreadPool::ThreadRemoved(bool wasTerminated, bool lastThread)
{
    // A worker that gave up idling just as an item arrived must not leave it
    // stranded in the queue.
    if (!wasTerminated && fWorkerItemsQueue.Count() > 0)
        CheckAddNewWorkerThread();
    TCustomThreadPool::ThreadRemoved(wasTerminated, lastThread);
}

void TWorkerThreadPool::SetMaxCpuUsage(int value)
{
    // Values outside the range are pulled in, so 150 becomes 100. At 0 the pool does not grow
    // beyond its minimum, since GetCPUUsage is never below 0.
    fMaxCpuUsage = std::clamp(value, 0, 100);
}

void TWorkerThreadPool::SetMinWorkerThreads(int value)
{
    fMinWorkerThreads = value;
    // Raises the upper limit along with the minimum, so that the minimum can be reached.
    if (MaxRunningThreads() < value)
        SetMaxRunningThreads(value);
    CheckAddNewWorkerThread();
}

void TWorkerThreadPool::InitializeWorkerThread(TKovThread* thread)
{
    if (OnNewThread)
        OnNewThread(this, thread);
}

void TWorkerThreadPool::FinalizeWorkerThread(TKovThread* /*thread*/) {}

int TWorkerThreadPool::GetCPUUsage()
{
    TProcessorUsageState& s = ProcessorUsage();
    std::lock_guard<std::mutex> lock(s.lock);
    const quint64 now = PoolTicks();
    // A reading is reused for 200 ms by all pools, so frequent checks do not measure over tiny
    // spans.
    if (!s.computed || now < s.lastTick || now - s.lastTick > 200) {
        TProcessorTimes current;
        if (!s.Sample(current)) {
            // Ends up as 0 after the clamp below, so a failed sample does not hold back growth.
            s.usage = -1;
        } else if (!s.havePrevious) {
            // Nothing to measure against yet: report the machine as idle.
            s.previous = current;
            s.havePrevious = true;
            s.usage = 0;
        } else if (current.Total > s.previous.Total) {
            const quint64 idle = current.Idle >= s.previous.Idle ? current.Idle - s.previous.Idle : 0;
            const double total = static_cast<double>(current.Total - s.previous.Total);
            // If the total rose by 400 and the idle part by 100, the use is 100 - 25 = 75 percent.
            s.usage = 100.0 - static_cast<double>(idle) * 100.0 / total;
            s.previous = current;
        } else if (current.Total < s.previous.Total) {
            s.previous = current; // counters restarted; keep the last reading
        }
        // No time passed since the reference: keep the last reading and the reference.
        s.computed = true;
        s.lastTick = now;
    }
    const int usage = static_cast<int>(std::floor(s.usage + 0.5));
    return std::clamp(usage, 0, 100);
}

void TWorkerThreadPool::SetProcessorSampler(TProcessorSampler sampler)
{
    TProcessorUsageState& s = ProcessorUsage();
    std::lock_guard<std::mutex> lock(s.lock);
    s.sampler = std::move(sampler);
    s.usage = 0;
    s.computed = false;
    // Counters of the old source cannot be compared with the new one, so a fresh reference is
    // taken and the cached reading dropped.
    s.TakeBaseline();
}

// ---------------------------------------------------------------------------
// The global pool

TWorkerThreadPool& GlobalThreadPool()
{
    std::lock_guard<std::mutex> lock(gGlobalPoolLock);
    if (!gGlobalPool) {
        auto* pool = new TWorkerThreadPool(true);
        // One processor counts as two: the minimum is then 4 and the maximum 8; with 8 processors
        // they are 16 and 32.
        const int minimum = std::max(TThreadScheduling::ProcessorCount(), 2) * 2;
        pool->SetMinWorkerThreads(minimum);
        pool->SetMaxRunningThreads(2 * minimum);
        gGlobalPool = pool;
        // Freed while the application object still exists, so that its
        // workers can still hand their last calls to the main thread.
        if (QCoreApplication::instance())
            qAddPostRoutine(FreeGlobalThreadPool);
    }
    return *gGlobalPool;
}

void FreeGlobalThreadPool()
{
    TWorkerThreadPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(gGlobalPoolLock);
        // Only the pointer is exchanged under the lock. Deleting the pool there could deadlock,
        // because a starting worker takes the same lock in IsGlobalPool. A second call finds null
        // and does nothing.
        std::swap(pool, gGlobalPool);
    }
    delete pool;
}
