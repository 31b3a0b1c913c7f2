/*
 * Waits out the delay on a pool worker in short steps, so that a termination is noticed soon, and
 * then calls the method there or queues it to the main thread.
 */
#include "DelayedProcedure.h"

#include "MainThread.h"
#include "WorkerThreadPool.h"

TDelayedProcedure::TDelayedProcedure(std::function<void()> pMethod, int pDelay, bool pExecuteAsynchronous)
    : fDelay(pDelay), fMethod(std::move(pMethod)), fExecuteAsynchronous(pExecuteAsynchronous)
{
}

std::shared_ptr<TDelayedProcedure> TDelayedProcedure::Create(std::function<void()> pMethod, int pDelay,
                                                             bool pExecuteAsynchronous)
{
    auto item = std::make_shared<TDelayedProcedure>(std::move(pMethod), pDelay, pExecuteAsynchronous);
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

void TDelayedProcedure::DoWork()
{
    // 50 ms steps that end early when the item is terminated.
    const int delay = fDelay < 0 ? 0 : fDelay;
    // A delay of 120 gives two steps of 50 here and a last one of 20 below; a negative delay
    // counts as 0.
    for (int i = 0; i < delay / 50; ++i)
        if (SleepUnlessTerminated(50))
            return;
    if (SleepUnlessTerminated(delay % 50) || !fMethod)
        return;
    if (fExecuteAsynchronous)
        fMethod();
    else
        MainThread::Queue(fMethod);
}
