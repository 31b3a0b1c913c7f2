/*
 * Runs threads that usually free themselves, and a pool that starts, stops and forgets them. A
 * thread goes from Start through ThreadMain and RunBody to DoTerminate, which reports to the pool;
 * the pool then runs its handlers and drops the thread from its list. The pool's fLock guards that
 * list, and each thread's fStateLock guards its pause, stop and abandon state. Being in the list,
 * checked under fLock, is the proof that a pool thread's pointer is still valid. A thread can be
 * abandoned only inside RunUserCode, and once abandoned it must not touch the pool again.
 */
#include "CustomThreadPool.h"

#include "ExceptionLog.h"
#include "MainThread.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <chrono>

namespace {

thread_local TKovThread* tl_currentThread = nullptr;

// Milliseconds of a steady clock, so that changing the system time neither shortens nor extends a
// deadline.
quint64 Ticks()
{
    using namespace std::chrono;
    return static_cast<quint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// ---------------------------------------------------------------------------
// TKovThread

TKovThread::TKovThread() : TKovThread(-1)
{
    // The id stays -1 until ThreadMain replaces it with the system's id.
    fUseSystemThreadId = true;
}

TKovThread::TKovThread(int aThreadId) : fThreadId(aThreadId) {}

TKovThread::~TKovThread()
{
    // Only a thread that does not free itself is still joinable. Joining from the thread itself
    // would raise an error, so in that case the handle is detached.
    if (fThread.joinable()) {
        if (fThread.get_id() == std::this_thread::get_id())
            fThread.detach();
        else
            fThread.join();
    }
}

TKovThread* TKovThread::Current()
{
    return tl_currentThread;
}

void TKovThread::Start()
{
    // The exchange lets exactly one of several simultaneous callers create the thread.
    if (fStarted.exchange(true))
        return;
    try {
        // A self-freeing thread may be gone before this call returns, so the
        // handle is detached from a local and never stored.
        std::thread t(&TKovThread::ThreadMain, this);
        if (fFreeOnTerminate)
            t.detach();
        else
            fThread = std::move(t);
    } catch (...) {
        // Makes Suspended() true again, so that the owner can retry or delete the object.
        fStarted = false;
        throw;
    }
}

void TKovThread::ThreadMain()
{
    tl_currentThread = this;
    TExceptionLogUtils::PrepareThread();
    const int tid = TThreadScheduling::CurrentThreadId();
    // Stored before the priority is read, while SetPriority stores the priority before it reads
    // this id. Whichever way the two interleave, at least one side applies a change made during
    // the start.
    fSystemThreadId = tid;
    if (fUseSystemThreadId)
        fThreadId = tid;
    if (fPriority.load() != tpNormal)
        TThreadScheduling::SetPriority(tid, fPriority.load());

    bool abandoned = false;
    try {
        abandoned = !RunBody();
    } catch (...) {
        fFatalException = std::current_exception();
        // The exception took the place of RunBody's result, so the abandoned state is asked for
        // separately.
        abandoned = IsAbandoned();
        LogThreadError(ClassName() + QStringLiteral(": ") + ThreadExceptionText(fFatalException));
        // Nothing caught it: the crash reporter records it; the program goes on.
        if (TExceptionLogUtils::Installed())
            TExceptionLogUtils::HandleException(fFatalException);
    }
    // An abandoned thread skips this, because its pool may already be destroyed.
    if (!abandoned)
        DoTerminate();
    // Cleared before the object can be deleted, so that Current() does not return a dangling
    // pointer. Nothing may use a member after the delete below.
    tl_currentThread = nullptr;
    if (fFreeOnTerminate)
        delete this;
}

bool TKovThread::RunBody()
{
    return RunUserCode([this] { Execute(); });
}

// Opens the window in which TryAbandon can succeed. Calls must not be nested: the inner one would
// close the window while the outer code still runs.
bool TKovThread::RunUserCode(const std::function<void()>& code)
{
    {
        std::lock_guard<std::mutex> lock(fStateLock);
        fInUserCode = true;
    }
    struct Leave {
        TKovThread* thread;
        ~Leave()
        {
            std::lock_guard<std::mutex> lock(thread->fStateLock);
            thread->fInUserCode = false;
        }
    };
    {
        // The inner scope closes the window, also on an exception, before IsAbandoned is asked.
        // From then on TryAbandon answers -1, so a result of true stays valid and the thread may
        // use its pool.
        Leave leave{this};
        code();
    }
    return !IsAbandoned();
}

bool TKovThread::IsAbandoned() const
{
    std::lock_guard<std::mutex> lock(fStateLock);
    return fAbandoned;
}

int TKovThread::TryAbandon()
{
    std::lock_guard<std::mutex> lock(fStateLock);
    if (!fInUserCode || fAbandoned)
        return -1;
    fAbandoned = true;
    // Called with fStateLock held, which is not recursive: an override must not call IsAbandoned
    // or WakeWaiters. StopThread also holds the pool's lock at this point.
    return OnAbandoned() ? 1 : 0;
}

void TKovThread::DoTerminate()
{
    // Set before the pool hears of the end: RemoveThread would otherwise take the thread for a
    // running one and wait in StopThread for it, that is, for itself.
    fIsFinished = true;
    if (OnTerminate) {
        // The handler counts as others' code, so a pool can give up a thread whose handler hangs.
        // Its exceptions are caught inside, so that the pool is still notified.
        const bool stillOurs = RunUserCode([this] {
            try {
                MainThread::Synchronize([this] { OnTerminate(this); });
            } catch (...) {
                LogThreadError(ClassName() + QStringLiteral(": ") +
                               ThreadExceptionText(std::current_exception()));
            }
        });
        if (!stillOurs)
            return;
    }
    if (fThreadPool)
        NotifyPool();
}

void TKovThread::NotifyPool()
{
    fThreadPool->ThreadTerminated(this);
}

void TKovThread::WakeWaiters()
{
    {
        // Looks empty but is needed: a waiter holds this lock from testing its condition until it
        // waits. Passing through the lock first keeps the notification from falling between the
        // two and getting lost.
        std::lock_guard<std::mutex> lock(fStateLock);
    }
    fStateChanged.notify_all();
}

void TKovThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(fStateLock);
        fTerminated = true;
    }
    fStateChanged.notify_all();
}

bool TKovThread::GetTerminated()
{
    std::unique_lock<std::mutex> lock(fStateLock);
    // A stop request ends the pause, so a paused thread can still be terminated.
    while (fPaused && !fTerminated)
        fStateChanged.wait_for(lock, std::chrono::milliseconds(100));
    return fTerminated;
}

bool TKovThread::SleepUnlessTerminated(int milliseconds)
{
    std::unique_lock<std::mutex> lock(fStateLock);
    // Zero or a negative time only polls. The condition runs under fStateLock, so an override of
    // TerminationRequested must not take that lock again, for instance through GetTerminated.
    if (milliseconds > 0)
        fStateChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [this] { return TerminationRequested(); });
    return TerminationRequested();
}

void TKovThread::SetPaused(bool value)
{
    {
        std::lock_guard<std::mutex> lock(fStateLock);
        fPaused = value;
    }
    fStateChanged.notify_all();
}

void TKovThread::SetBackgroundMode(bool value)
{
    if (value == fBackgroundMode)
        return;
    TThreadScheduling::SetCurrentThreadBackgroundMode(value);
    fBackgroundMode = value;
}

void TKovThread::SetPriority(TThreadPriority value)
{
    fPriority = value;
    const int tid = fSystemThreadId.load();
    // Zero means the thread does not run yet; ThreadMain then applies the stored priority.
    if (tid != 0)
        TThreadScheduling::SetPriority(tid, value);
}

// ---------------------------------------------------------------------------
// TCustomThreadPool

TCustomThreadPool::TCustomThreadPool() : fMaxRunningThreads(3 * TThreadScheduling::ProcessorCount() + 2) {}

TCustomThreadPool::~TCustomThreadPool()
{
    // Overrides in derived classes are no longer reached from here. A class that needs its own
    // ThreadRemoved or WorkAbandoned must end its threads in its own destructor.
    TCustomThreadPool::TerminateThreads(true);
}

bool TCustomThreadPool::ThreadsActive() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return !fThreads.empty();
}

int TCustomThreadPool::Count() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return static_cast<int>(fThreads.size());
}

bool TCustomThreadPool::ThreadExists(TKovThread* thread) const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    // Compares addresses only, so the pointer of a thread already freed may be passed.
    return std::find(fThreads.begin(), fThreads.end(), thread) != fThreads.end();
}

void TCustomThreadPool::AddThread(TKovThread* thread)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    // Added before Notify, which counts this thread against the limit. As the lock is held
    // throughout, a thread that ends at once cannot leave the list before this method is done, and
    // on failure the last entry is still this one.
    fThreads.push_back(thread);
    try {
        Notify(thread);
    } catch (...) {
        // Not started: the thread stays the caller's.
        fThreads.pop_back();
        throw;
    }
}

void TCustomThreadPool::Notify(TKovThread* thread)
{
    // Pool, self-freeing and priority must be set before Start, as the new thread reads them.
    thread->SetPool(this);
    thread->SetFreeOnTerminate(true);
    thread->SetPriority(fPriority.load());
    // With 4 processors the default limit is 3 * 4 + 2 = 14: the 14th thread is started, the 15th
    // stays suspended in the list.
    if (thread->Suspended() && static_cast<int>(fThreads.size()) <= fMaxRunningThreads.load())
        thread->Start();
}

void TCustomThreadPool::ThreadTerminated(TKovThread* thread)
{
    // False means the thread was abandoned during the handler: the pool may be gone, so nothing of
    // it is touched.
    if (DoThreadTerminated(thread))
        RemoveThread(thread);
}

bool TCustomThreadPool::DoThreadTerminated(TKovThread* thread)
{
    if (!OnThreadTerminated)
        return true;
    // The thread is still in the list while the handler runs, and RunUserCode lets StopThread give
    // it up if the handler hangs.
    return thread->RunUserCode([this, thread] {
        try {
            MainThread::Synchronize([this, thread] { OnThreadTerminated(thread); });
        } catch (...) {
            LogThreadError(QStringLiteral("OnThreadTerminated: ") +
                           ThreadExceptionText(std::current_exception()));
        }
    });
}

void TCustomThreadPool::RemoveThread(TKovThread* thread)
{
    std::unique_lock<std::recursive_mutex> lock(fLock);
    auto it = std::find(fThreads.begin(), fThreads.end(), thread);
    if (it == fThreads.end())
        return;
    if (!thread->IsFinished()) {
        // StopThread waits, and the thread needs this lock to leave the list, so it is released
        // first.
        lock.unlock();
        StopThread(thread);
        return;
    }
    // The thread is on its way out. Until it has done its part below the pool
    // counts it as leaving, so that the pool is not destroyed under it.
    fThreads.erase(it);
    // Raised under the same lock as the removal, so that nobody sees an empty list and no leaving
    // thread while this one still uses the pool.
    ++fLeaving;
    const bool last = fThreads.empty();
    const bool wasTerminated = fTerminated.load();
    lock.unlock();
    fListChanged.notify_all();
    try {
        ThreadRemoved(wasTerminated, last);
    } catch (...) {
        // Caught so that fLeaving is lowered in every case; otherwise WaitForLeavingThreads would
        // not end.
        LogThreadError(ThreadExceptionText(std::current_exception()));
    }
    lock.lock();
    --fLeaving;
    // Notified with the lock held: a waiter needs it to see the zero, so the pool cannot be
    // destroyed before this call is done.
    fListChanged.notify_all();
}

void TCustomThreadPool::ThreadRemoved(bool /*wasTerminated*/, bool lastThread)
{
    // The lock was released after lastThread was determined, so a thread may have been added
    // since; the list is checked again.
    if (!lastThread || ThreadsActive())
        return;
    if (OnAllThreadsTerminated) {
        try {
            MainThread::Synchronize([this] { OnAllThreadsTerminated(this); });
        } catch (...) {
            LogThreadError(QStringLiteral("OnAllThreadsTerminated: ") +
                           ThreadExceptionText(std::current_exception()));
        }
    }
    // Reset after the handler, which therefore still sees Terminated() as it was; the pool can
    // then be used again.
    fTerminated = false;
}

void TCustomThreadPool::StopThread(TKovThread* thread)
{
    fTerminated = true;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        // The thread may have ended and freed itself before this call, so it is looked up before
        // it is dereferenced.
        auto it = std::find(fThreads.begin(), fThreads.end(), thread);
        if (it == fThreads.end()) {
            CheckSynchronize();
            return;
        }
        if (!thread->IsFinished()) {
            thread->Terminate();
            // A suspended thread is started so that it ends the normal way, reporting to the pool
            // and freeing itself.
            if (thread->Suspended()) {
                try {
                    thread->Start();
                } catch (...) {
                    // Never ran, so nothing else refers to it.
                    fThreads.erase(it);
                    delete thread;
                    return;
                }
            }
        }
    }
    // With the default of 3000, a start at tick 10000 allows giving up from tick 13000.
    const quint64 deadline = Ticks() + fMaxTimeUntilHardTerminate.load();
    for (;;) {
        // Called without the pool's lock, since a handler run on the main thread may itself use
        // the pool, and ending threads need the lock.
        CheckSynchronize();
        std::unique_lock<std::recursive_mutex> lock(fLock);
        auto it = std::find(fThreads.begin(), fThreads.end(), thread);
        if (it == fThreads.end())
            return;
        if (Ticks() >= deadline) {
            // A thread cannot be killed safely. One that is stuck in an item's
            // or a handler's code is given up: it frees itself whenever that
            // code returns and no longer touches the pool.
            const int abandoned = thread->TryAbandon();
            // A result of -1 means the thread is in its own bookkeeping and may still use the
            // pool. The loop then goes on, even past the deadline, and tries again.
            if (abandoned >= 0) {
                fThreads.erase(it);
                const bool last = fThreads.empty();
                const bool wasTerminated = fTerminated.load();
                lock.unlock();
                fListChanged.notify_all();
                try {
                    if (abandoned == 1)
                        WorkAbandoned();
                    ThreadRemoved(wasTerminated, last);
                } catch (...) {
                    LogThreadError(ThreadExceptionText(std::current_exception()));
                }
                return;
            }
        }
        // The short limit keeps the deadline checked and waiting handlers served even when no
        // thread leaves the list.
        fListChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void TCustomThreadPool::WaitForLeavingThreads()
{
    for (;;) {
        {
            std::unique_lock<std::recursive_mutex> lock(fLock);
            if (fLeaving == 0)
                return;
            fListChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
        // A leaving thread may be waiting for OnAllThreadsTerminated to run on the main thread;
        // without this call, waiting here on the main thread would block both.
        CheckSynchronize();
    }
}

void TCustomThreadPool::TerminateThreads(bool pForce)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        if (fThreads.empty()) {
            // With force, an empty list is not the end: threads that have left it may still be
            // using the pool.
            if (!pForce)
                return;
        } else {
            fTerminated = true;
            // Runs backwards, for 3 threads 2, 1, 0, so that erasing an entry moves only those
            // already handled.
            for (auto i = fThreads.size(); i-- > 0;) {
                TKovThread* t = fThreads[i];
                t->Terminate();
                if (t->Suspended()) {
                    try {
                        t->Start();
                    } catch (...) {
                        fThreads.erase(fThreads.begin() + static_cast<std::ptrdiff_t>(i));
                        delete t;
                    }
                }
            }
        }
    }
    if (pForce) {
        CheckSynchronize();
        for (;;) {
            TKovThread* t = nullptr;
            {
                std::lock_guard<std::recursive_mutex> lock(fLock);
                if (fThreads.empty())
                    break;
                // Read anew in each round, as threads also leave by themselves while StopThread
                // waits.
                t = fThreads.front();
            }
            StopThread(t);
        }
        WaitForLeavingThreads();
    }
    CheckSynchronize();
}

void TCustomThreadPool::SetMaxRunningThreads(int value)
{
    if (fMaxRunningThreads.exchange(value) == value)
        return;
    std::lock_guard<std::recursive_mutex> lock(fLock);
    int running = 0;
    for (TKovThread* t : fThreads) {
        if (t->Suspended())
            continue;
        // Lowering the limit to 3 with 5 running stops the 4th and 5th in list order. The
        // qualified call bypasses an override of Terminate.
        if (++running > value)
            t->TKovThread::Terminate(); // the thread ends after its current work
    }
    // After raising the limit to 4 with 2 running, up to two suspended threads are started. After
    // lowering it, running already reaches the limit and the loop ends at once.
    for (TKovThread* t : fThreads) {
        if (running >= value)
            break;
        if (t->Suspended()) {
            try {
                t->Start();
                ++running;
            } catch (...) {
                break; // the system has no room now; it stays suspended
            }
        }
    }
}

void TCustomThreadPool::SetPaused(bool value)
{
    // Also keeps the listed threads alive during the loop: each needs this lock to leave the list
    // before it frees itself.
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (value == fPaused.load())
        return;
    for (TKovThread* t : fThreads)
        t->SetPaused(value);
    fPaused = value;
}

void TCustomThreadPool::SetPriority(TThreadPriority value)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (value == fPriority.load())
        return;
    for (TKovThread* t : fThreads)
        t->SetPriority(value);
    // Stored under the lock AddThread holds too, so a thread added at the same time gets the new
    // value either from the loop or from Notify.
    fPriority = value;
}
