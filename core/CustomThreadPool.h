#pragma once

#include "ThreadScheduling.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TCustomThreadPool;

// A thread with a pause flag. It is created suspended, runs Execute once
// started and, by default, frees itself when it ends; a thread that belongs to
// a pool reports its end to the pool, which then forgets it.
class TKovThread {
public:
    using TNotifyEvent = std::function<void(TKovThread* sender)>;

    // The id is the thread's identifier of choice; the default constructor
    // takes the operating system's id of the thread once it runs.
    TKovThread();
    explicit TKovThread(int aThreadId);
    virtual ~TKovThread();
    TKovThread(const TKovThread&) = delete;
    TKovThread& operator=(const TKovThread&) = delete;

    // Starts the suspended thread (nothing when it already runs). Raises
    // std::system_error when the system cannot create a thread.
    void Start();
    bool Suspended() const { return !fStarted.load(); }

    // Asks the thread to end; the body sees it at its next poll.
    virtual void Terminate();
    // While paused and not told to stop, waits (re-checking at least every
    // 100 ms); then answers whether the thread was told to stop.
    bool GetTerminated();
    bool Terminated() { return GetTerminated(); }
    // Whether the thread (or, for a pool worker, its current item) was told to
    // stop; never waits.
    virtual bool TerminationRequested() const { return fTerminated.load(); }
    // Waits up to the given time on the calling thread, which must be this
    // thread; returns early, true, when the thread is told to stop.
    bool SleepUnlessTerminated(int milliseconds);

    bool Paused() const { return fPaused.load(); }
    virtual void SetPaused(bool value);
    bool BackgroundMode() const { return fBackgroundMode; }
    // Switches the calling thread's background mode: call it from the thread.
    void SetBackgroundMode(bool value);
    TThreadPriority Priority() const { return fPriority.load(); }
    void SetPriority(TThreadPriority value);

    int ThreadId() const { return fThreadId.load(); }
    bool IsFinished() const { return fIsFinished.load(); }
    TCustomThreadPool* ThreadPool() const { return fThreadPool; }
    bool FreeOnTerminate() const { return fFreeOnTerminate; }
    // Set before Start. A thread that does not free itself is joined by its
    // destructor.
    void SetFreeOnTerminate(bool value) { fFreeOnTerminate = value; }
    // Runs on the main thread, synchronously, as the thread ends. Set before Start.
    TNotifyEvent OnTerminate;
    // The exception that left Execute, if any.
    std::exception_ptr FatalException() const { return fFatalException; }

    virtual QString ClassName() const { return QStringLiteral("TKovThread"); }

    // The thread object of the calling thread; null on threads of other kinds.
    static TKovThread* Current();

protected:
    virtual void Execute() = 0;
    // End-of-thread handling: marks the thread finished, runs OnTerminate and
    // reports the end to the pool.
    virtual void DoTerminate();
    virtual void NotifyPool();
    // The thread's body; pool workers run their own bookkeeping around the
    // parts that are the items' code. Returns false when the thread was
    // abandoned meanwhile and must leave without touching its pool.
    virtual bool RunBody();
    // Runs code that belongs to others (a body, an item, a handler). A pool
    // that gives up waiting for the thread may abandon it only while it is in
    // such code; false when that happened: the caller must then leave.
    bool RunUserCode(const std::function<void()>& code);
    // Called under the thread's lock when a pool abandons it; answers whether
    // the thread was running a work item.
    virtual bool OnAbandoned() { return false; }
    void WakeWaiters();
    bool IsAbandoned() const;

private:
    friend class TCustomThreadPool;
    void ThreadMain();
    // -1: not abandoned (not in others' code); 0: abandoned; 1: abandoned
    // while running a work item.
    int TryAbandon();
    void SetPool(TCustomThreadPool* pool) { fThreadPool = pool; }

    std::atomic<bool> fIsFinished{false};
    std::atomic<bool> fPaused{false};
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fStarted{false};
    bool fBackgroundMode = false;
    bool fUseSystemThreadId = false;
    bool fFreeOnTerminate = true;
    std::atomic<int> fThreadId{-1};
    std::atomic<int> fSystemThreadId{0};
    std::atomic<TThreadPriority> fPriority{tpNormal};
    TCustomThreadPool* fThreadPool = nullptr;
    std::exception_ptr fFatalException;
    std::thread fThread;

    mutable std::mutex fStateLock;
    std::condition_variable fStateChanged;
    bool fInUserCode = false;
    bool fAbandoned = false;
};

// A list of threads that free themselves: the pool starts them, tells them to
// stop and forgets each one when it reports its end.
class TCustomThreadPool {
public:
    using TNotifyEvent = std::function<void(TCustomThreadPool* sender)>;

    TCustomThreadPool();
    virtual ~TCustomThreadPool();
    TCustomThreadPool(const TCustomThreadPool&) = delete;
    TCustomThreadPool& operator=(const TCustomThreadPool&) = delete;

    // Adds a thread (the pool takes charge of it) and starts it when the pool
    // has room.
    virtual void AddThread(TKovThread* thread);
    virtual void RemoveThread(TKovThread* thread);
    // Tells every thread to stop; with force, waits until each has ended or,
    // after MaxTimeUntilHardTerminate, abandons it.
    virtual void TerminateThreads(bool pForce);

    bool ThreadsActive() const;
    int Count() const;
    bool ThreadExists(TKovThread* thread) const;

    unsigned MaxTimeUntilHardTerminate() const { return fMaxTimeUntilHardTerminate.load(); }
    void SetMaxTimeUntilHardTerminate(unsigned value) { fMaxTimeUntilHardTerminate = value; }
    int MaxRunningThreads() const { return fMaxRunningThreads.load(); }
    void SetMaxRunningThreads(int value);
    bool Paused() const { return fPaused.load(); }
    void SetPaused(bool value);
    TThreadPriority Priority() const { return fPriority.load(); }
    void SetPriority(TThreadPriority value);
    bool Terminated() const { return fTerminated.load(); }

    // Both run on the main thread, synchronously. Set them before threads run.
    TKovThread::TNotifyEvent OnThreadTerminated;
    TNotifyEvent OnAllThreadsTerminated;

    // Called by a thread as it ends.
    void ThreadTerminated(TKovThread* thread);

protected:
    // Runs OnThreadTerminated; false when the thread was abandoned meanwhile.
    bool DoThreadTerminated(TKovThread* thread);
    // Tells one thread to stop and waits for it (see TerminateThreads).
    void StopThread(TKovThread* thread);
    // After a thread has left the list. wasTerminated: the pool's Terminated
    // flag as it was when the thread left; lastThread: the list became empty.
    virtual void ThreadRemoved(bool wasTerminated, bool lastThread);
    // After a thread was abandoned while running a work item.
    virtual void WorkAbandoned() {}

    mutable std::recursive_mutex fLock;
    std::vector<TKovThread*> fThreads;
    std::atomic<bool> fTerminated{false};

private:
    void Notify(TKovThread* thread);
    void WaitForLeavingThreads();

    std::condition_variable_any fListChanged;
    int fLeaving = 0;
    std::atomic<int> fMaxRunningThreads;
    std::atomic<bool> fPaused{false};
    std::atomic<TThreadPriority> fPriority{tpNormal};
    std::atomic<unsigned> fMaxTimeUntilHardTerminate{3000};
};
