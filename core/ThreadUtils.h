#pragma once

#include "CustomThreadPool.h"
#include "WorkItem.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// Closures run in the background.
using TProcedureRef = std::function<void()>;
template <typename T> using TProcedureEventGen = std::function<void(T)>;
using TProcedureEvent = TProcedureEventGen<QObject*>;

// A work item of the global worker pool that runs a closure, optionally
// followed by a second closure on the main thread.
class TProcedureWorkItem : public TBasicWorkItem {
public:
    explicit TProcedureWorkItem(TProcedureRef pMethod, TProcedureRef pOnWorkDone = nullptr, qintptr pTag = 0,
                                qintptr pGroupTag = 0);
    // Both forms add the new item to the global pool at once.
    static std::shared_ptr<TProcedureWorkItem> Create(TProcedureRef pMethod, qintptr pTag = 0,
                                                      qintptr pGroupTag = 0);
    static std::shared_ptr<TProcedureWorkItem> Create(TProcedureRef pMethod, TProcedureRef pOnWorkDone,
                                                      qintptr pTag = 0, qintptr pGroupTag = 0);
    // Waits while paused; runs the closure unless terminated.
    void DoWork() override;

private:
    TProcedureRef fProcedure;
    TProcedureRef fOnWorkDoneProcedure;
};

// A thread that runs one closure and frees itself when done. Create it, set
// OnTerminate if wanted, then Start it; or use the class's Start or
// CreateMethodThread, which start at once.
template <typename T> class TMethodThread final : public TKovThread {
public:
    explicit TMethodThread(TProcedureRef pMethod) : fUnitMethod(std::move(pMethod)) {}
    TMethodThread(TProcedureEventGen<T> pMethod, T pMethodObjectParam)
        : fProcedureGen(std::move(pMethod)), fMethodObjectParam(std::move(pMethodObjectParam))
    {
    }
    using TKovThread::Start;
    static TMethodThread* Start(TProcedureEventGen<T> pMethod, T pMethodObjectParam)
    {
        auto* thread = new TMethodThread(std::move(pMethod), std::move(pMethodObjectParam));
        try {
            thread->Start();
        } catch (...) {
            delete thread;
            throw;
        }
        return thread;
    }
    QString ClassName() const override { return QStringLiteral("TMethodThread"); }

protected:
    void Execute() override
    {
        if (fUnitMethod)
            fUnitMethod();
        else if (fProcedureGen)
            fProcedureGen(fMethodObjectParam);
    }

private:
    TProcedureRef fUnitMethod;
    TProcedureEventGen<T> fProcedureGen;
    T fMethodObjectParam{};
};

// The display text of a thread priority; empty for values outside the seven.
QString ThreadPriorityToString(TThreadPriority priority);
// Creates and starts a thread that runs the closure and frees itself.
TKovThread* CreateMethodThread(TProcedureRef pMethod);
// Asks the thread in the variable to stop and waits until the variable is
// cleared (the thread's OnTerminate handler, which runs on the main thread,
// clears it) or the time-out passes. On the main thread the calls handed to
// it keep running meanwhile. A thread that does not end in time is forgotten
// (the variable is cleared; it frees itself when its body returns). True when
// the thread ended in time. Never raises.
bool StopThread(std::atomic<TKovThread*>& thread, unsigned timeoutMs);
// Waits up to the time-out in 50 ms steps, returning early when the calling
// thread (or, on a pool worker, its item) or the application is told to stop.
// Returns IsCurrentThreadTerminating.
bool SleepUntilTerminated(unsigned timeoutMs);
// On a secondary thread: whether its thread object (or work item) was told to
// stop; on the main thread: whether the application is quitting.
bool IsCurrentThreadTerminating();

// Runs, on the main thread, the calls that other threads handed to it; does
// nothing on other threads.
void CheckSynchronize();

// The class name and message of an exception caught by background code.
QString ThreadExceptionText(const std::exception_ptr& error);
// Logs an error of background code.
void LogThreadError(const QString& text);
