/*
 * Runs closures in the background, on the global pool or on a thread of their own, and stops them
 * cooperatively: they are asked to end and must notice it. Running code asks
 * IsCurrentThreadTerminating, and SleepUntilTerminated repeats that question between short sleeps.
 * StopThread is the waiting side; it watches a shared thread variable and calls CheckSynchronize
 * so that the handler clearing the variable can run on the main thread. ThreadExceptionText and
 * LogThreadError turn caught errors into log text.
 */
#include "ThreadUtils.h"

#include "Exceptions.h"
#include "MainThread.h"
#include "MessageManager.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

// Covers the time from aboutToQuit on, before QCoreApplication::closingDown turns true.
std::atomic<bool> gApplicationQuitting{false};

quint64 Ticks()
{
    using namespace std::chrono;
    return static_cast<quint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs when a QCoreApplication is constructed, so instance() is set here. The reset matters when
// one process creates a second application after the first has quit.
void WatchApplicationQuit()
{
    gApplicationQuitting = false;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { gApplicationQuitting = true; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchApplicationQuit)

// ---------------------------------------------------------------------------
// TProcedureWorkItem

TProcedureWorkItem::TProcedureWorkItem(TProcedureRef pMethod, TProcedureRef pOnWorkDone, qintptr pTag,
                                       qintptr pGroupTag)
    : fProcedure(std::move(pMethod)), fOnWorkDoneProcedure(std::move(pOnWorkDone))
{
    SetTag(pTag);
    SetGroupTag(pGroupTag);
    if (fOnWorkDoneProcedure)
        fOnWorkDone = [this] { fOnWorkDoneProcedure(); };
}

std::shared_ptr<TProcedureWorkItem> TProcedureWorkItem::Create(TProcedureRef pMethod, qintptr pTag,
                                                               qintptr pGroupTag)
{
    return Create(std::move(pMethod), nullptr, pTag, pGroupTag);
}

std::shared_ptr<TProcedureWorkItem>
TProcedureWorkItem::Create(TProcedureRef pMethod, TProcedureRef pOnWorkDone, qintptr pTag, qintptr pGroupTag)
{
    // Tags and closures are set before the item is added: a worker may run it, even finish it,
    // before Create returns.
    auto item =
        std::make_shared<TProcedureWorkItem>(std::move(pMethod), std::move(pOnWorkDone), pTag, pGroupTag);
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

void TProcedureWorkItem::DoWork()
{
    // Checked once, before the closure starts; a long closure has to poll
    // IsCurrentThreadTerminating itself.
    if (Terminated() || !fProcedure)
        return;
    fProcedure();
}

// ---------------------------------------------------------------------------
// Thread operations

QString ThreadPriorityToString(TThreadPriority priority)
{
    switch (priority) {
    case tpIdle:
        return QStringLiteral("Idle");
    case tpLowest:
        return QStringLiteral("Low");
    case tpLower:
        return QStringLiteral("Below normal");
    case tpNormal:
        return QStringLiteral("Normal");
    case tpHigher:
        return QStringLiteral("Above normal");
    case tpHighest:
        return QStringLiteral("High");
    case tpTimeCritical:
        return QStringLiteral("Realtime");
    }
    return QString();
}

// The returned pointer may dangle at once, because a short closure can end and free the thread
// before the caller looks at it. Only a thread that failed to start is deleted here, since it
// never gets to free itself.
TKovThread* CreateMethodThread(TProcedureRef pMethod)
{
    auto* thread = new TMethodThread<QObject*>(std::move(pMethod));
    try {
        thread->Start();
    } catch (...) {
        delete thread;
        throw;
    }
    return thread;
}

bool StopThread(std::atomic<TKovThread*>& thread, unsigned timeoutMs)
{
    try {
        TKovThread* t = thread.load();
        if (!t)
            return true;
        t->Terminate();
        // From here on only the variable is read, not t: the thread may have freed itself already.
        const quint64 start = Ticks();
        for (;;) {
            if (!thread.load())
                return true;
            const quint64 now = Ticks();
            if (now < start || now - start >= timeoutMs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // On the main thread this delivers the OnTerminate call that clears the variable;
            // without it the loop would block that call until the time-out.
            CheckSynchronize();
        }
        if (!thread.load())
            return true;
        // A thread cannot be killed safely; it is left to free itself.
        thread.store(nullptr);
    } catch (...) {
    }
    return false;
}

bool IsCurrentThreadTerminating()
{
    if (QCoreApplication::instance() && MainThread::IsMainThread())
        return gApplicationQuitting.load() || QCoreApplication::closingDown();
    TKovThread* current = TKovThread::Current();
    return current && current->TerminationRequested();
}

bool SleepUntilTerminated(unsigned timeoutMs)
{
    const quint64 start = Ticks();
    for (;;) {
        if (IsCurrentThreadTerminating())
            return true;
        if (TKovThread* current = TKovThread::Current())
            current->SleepUnlessTerminated(50);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const quint64 now = Ticks();
        // Tested after the sleep, so even a time-out of 0 goes through one step of up to 50 ms.
        if (now < start || now - start > timeoutMs)
            return IsCurrentThreadTerminating();
    }
}

void CheckSynchronize()
{
    if (!QCoreApplication::instance() || !MainThread::IsMainThread())
        return;
    // Only the calls handed over by other threads, not input or timers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// ---------------------------------------------------------------------------
// Error reporting of background code

QString ThreadExceptionText(const std::exception_ptr& error)
{
    if (!error)
        return QString();
    try {
        // Rethrowing gives access to the type and message behind the pointer.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void LogThreadError(const QString& text)
{
    try {
        TMessageManager::Write(text, mlError);
    } catch (...) {
        // A failing log handler must not take the thread down.
    }
}
