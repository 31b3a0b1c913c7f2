/*
 * Feeds closures from a locked queue to one thread, which runs each outside the lock so others can
 * post meanwhile.
 */
#include "WriterThread.h"

// FThread is declared last, so the lock and queue exist before Run uses them.
TWriterThread::TWriterThread() : FThread([this] { Run(); }) {}

TWriterThread::~TWriterThread()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TWriterThread::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(FLock);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
}

void TWriterThread::Run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
            // A stop alone does not end the loop: jobs still queued run first.
            if (FJobs.empty())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        // packaged_task keeps the closure's exception for the waiting caller.
        job();
    }
}
