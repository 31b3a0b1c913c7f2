#pragma once

#include "CustomThreadPool.h"
#include "ProcessorTimes.h"
#include "WorkItem.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TWorkerThreadPool;

// The queue of items waiting for a worker. Every operation holds the queue's
// lock for its whole run; waiting workers are woken when an item arrives.
class TWorkItemsQueue {
public:
    void Add(const IWorkItemPtr& item);
    IWorkItemPtr DequeueFirst();
    IWorkItemPtr DequeueLast();
    int Count() const;
    // Returns the number removed.
    int Clear();
    // Removes the matching items, the last first; returns their number.
    int RemoveItemsWithTag(qintptr aTag, qintptr aGroupTag, const TWorkItemClass& aClass);
    bool ContainsWorkItem(qintptr pTag, qintptr pGroupTag, const TWorkItemClass& pClass) const;
    // Waits up to the time given until an item is queued or stop() holds.
    void WaitForWork(int milliseconds, const std::function<bool()>& stop);
    // Wakes every waiting worker so that it re-checks its stop condition.
    void WakeAll();

private:
    mutable std::mutex fLock;
    std::condition_variable fNewWorkItem;
    std::deque<IWorkItemPtr> fList;
};

// A worker of a TWorkerThreadPool: fetches items and runs them until told to
// stop or idle for the pool's MaxIdleTime.
class TWorkerThread : public TKovThread {
public:
    explicit TWorkerThread(TWorkerThreadPool* pool);
    ~TWorkerThread() override;

    // Stops the thread and its current item.
    void Terminate() override;
    void SetPaused(bool value) override;
    bool TerminationRequested() const override;
    // Terminates the running item when it matches (a zero tag, zero group tag
    // or the default class means any); starts a suspended worker in any case.
    bool TerminateWorkItem(qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass);
    bool RunsWorkItem(qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass) const;
    IWorkItemPtr WorkItem() const;
    QString ClassName() const override { return QStringLiteral("TWorkerThread"); }

protected:
    void Execute() override;
    bool RunBody() override;
    bool OnAbandoned() override;

private:
    friend class TWorkerThreadPool;
    void SetWorkItem(const IWorkItemPtr& item);

    TWorkerThreadPool* fPool;
    mutable std::mutex fItemLock;
    IWorkItemPtr fWorkItem;
    bool fAbandonedExit = false;
};

// A pool that feeds a queue of work items to workers that it starts as the
// queue grows (one at a time, while the machine's processor use stays below
// MaxCpuUsage once MinWorkerThreads run) and that end after MaxIdleTime idle.
class TWorkerThreadPool : public TCustomThreadPool {
public:
    using TPoolEvent = std::function<void(TWorkerThreadPool* sender)>;
    using TNewThreadEvent = std::function<void(TWorkerThreadPool* sender, TKovThread* thread)>;
    // Source of the machine's processor times; false when they cannot be read.
    using TProcessorSampler = std::function<bool(TProcessorTimes& times)>;

    // aInitializeCOM is kept for callers; workers need no per-thread set-up here.
    explicit TWorkerThreadPool(bool aInitializeCOM = false);
    ~TWorkerThreadPool() override;

    // Counts and queues the item (dropped while TerminateWorkItems runs) and
    // starts another worker when the rules allow. Raises when the item is null,
    // and when no worker can be created while the pool has none.
    void AddWorkItem(const IWorkItemPtr& item);
    int QueueLength() const { return fWorkerItemsQueue.Count(); }
    int WorkItemsCount() const { return fWorkItemsCount.load(); }
    // True while items are counted or an all-done notification is pending.
    bool WorkActive() const;
    bool GetWorkActive() const { return WorkActive(); }
    // Drops the matching queued items and tells the matching running ones to
    // stop; returns their number. Zero tags and the default class mean any.
    virtual int TerminateWorkItems(qintptr OnlyForTag = 0, qintptr OnlyForTagGroup = 0,
                                   const TWorkItemClass& OnlyForClass = TWorkItemClass());
    bool ContainsWorkItem(qintptr pTag, qintptr pGroupTag,
                          const TWorkItemClass& pClass = TWorkItemClass()) const;
    void TerminateThreads(bool pForce) override;

    unsigned MaxIdleTime() const { return fMaxIdleTime.load(); }
    void SetMaxIdleTime(unsigned value) { fMaxIdleTime = value; }
    int MaxCpuUsage() const { return fMaxCpuUsage.load(); }
    // Kept within 0..100.
    void SetMaxCpuUsage(int value);
    int MinWorkerThreads() const { return fMinWorkerThreads.load(); }
    // Raises MaxRunningThreads to the value when it is lower.
    void SetMinWorkerThreads(int value);
    bool UseLIFO() const { return fUseLIFO.load(); }
    void SetUseLIFO(bool value) { fUseLIFO = value; }
    // Once the pool runs more than MinWorkerThreads, worker checks happen at
    // most this often (milliseconds, default 400).
    unsigned GrowthCheckInterval() const { return fGrowthCheckInterval.load(); }
    void SetGrowthCheckInterval(unsigned value) { fGrowthCheckInterval = value; }
    bool InitializeCOM() const { return fInitializeCOM; }

    // Queued to the main thread when the last counted item is done; at most
    // one is pending at a time. Set handlers before work is added.
    TPoolEvent OnAllWorkItemsDone;
    // Runs on each new worker as it starts.
    TNewThreadEvent OnNewThread;
    // Runs on a worker, in its own thread, each time it finds the queue
    // empty, before it waits: the place to end what its items kept open
    // for the items after them.
    std::function<void()> OnWorkerIdle;

    // The machine's processor use in percent (0..100), shared by all pools
    // and recomputed at most every 200 ms.
    static int GetCPUUsage();
    // Replaces the source of processor times (empty: /proc/stat) and takes a
    // first sample from it.
    static void SetProcessorSampler(TProcessorSampler sampler);

protected:
    virtual void InitializeWorkerThread(TKovThread* thread);
    virtual void FinalizeWorkerThread(TKovThread* thread);
    void ThreadRemoved(bool wasTerminated, bool lastThread) override;
    void WorkAbandoned() override;

private:
    friend class TWorkerThread;
    void CheckAddNewWorkerThread();
    IWorkItemPtr GetNextWorkItem(TWorkerThread* worker);
    void WorkItemFinished();
    void DoAllWorkItemsDone();

    struct TLife;
    std::shared_ptr<TLife> fLife;
    TWorkItemsQueue fWorkerItemsQueue;
    // Held while a worker takes an item from the queue and names it its
    // running item, and while TerminateWorkItems and ContainsWorkItem look at
    // both: an item is never between the two where neither sees it.
    mutable std::mutex fHandOverLock;
    std::atomic<int> fMinWorkerThreads{1};
    std::atomic<bool> fUseLIFO{false};
    std::atomic<unsigned> fMaxIdleTime{60000};
    std::atomic<bool> fIsTerminating{false};
    std::atomic<int> fWorkItemsCount{0};
    std::atomic<int> fAllWorkItemsDoneEventCount{0};
    std::atomic<quint64> fLastCheckAddNewWorkerThread{0};
    std::atomic<unsigned> fGrowthCheckInterval{400};
    bool fInitializeCOM;
    std::atomic<int> fMaxCpuUsage{80};
};

// The process-wide pool, created on first use with MinWorkerThreads =
// 2 x max(processors, 2) and MaxRunningThreads twice that. It is freed when
// the application object goes, or earlier by FreeGlobalThreadPool.
TWorkerThreadPool& GlobalThreadPool();
inline TWorkerThreadPool& GlobalWorkerThreadPool()
{
    return GlobalThreadPool();
}
// Ends the global pool's threads (by force) and frees it.
void FreeGlobalThreadPool();
