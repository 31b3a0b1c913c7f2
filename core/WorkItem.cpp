#include "WorkItem.h"

#include "MainThread.h"

#include <QCoreApplication>

#include <chrono>

bool WorkItemMatches(const IWorkItem& item, qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass)
{
    if (tag != 0 && item.GetTag() != tag)
        return false;
    if (groupTag != 0 && item.GetGroupTag() != groupTag)
        return false;
    return itemClass.Matches(item);
}

TBasicWorkItem::~TBasicWorkItem() = default;

std::function<void()> TBasicWorkItem::GetOnWorkDone()
{
    return fOnWorkDone;
}

void TBasicWorkItem::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTerminated = true;
    }
    fChanged.notify_all();
}

void TBasicWorkItem::SetPause(bool value)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fPaused = value;
    }
    fChanged.notify_all();
}

bool TBasicWorkItem::Terminated()
{
    std::unique_lock<std::mutex> lock(fLock);
    // A work-done step runs on the main thread while its worker waits for it
    // there; the main thread is also what resumes a paused pool, so waiting
    // for the pause to end on it would never end.
    if (fPaused && QCoreApplication::instance() && MainThread::IsMainThread())
        return fTerminated;
    while (fPaused && !fTerminated)
        fChanged.wait_for(lock, std::chrono::milliseconds(100));
    return fTerminated;
}

bool TBasicWorkItem::SleepUnlessTerminated(int milliseconds)
{
    std::unique_lock<std::mutex> lock(fLock);
    if (milliseconds > 0)
        fChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return fTerminated.load(); });
    return fTerminated;
}

void TBasicWorkItem::SetOnTerminate(TNotifyEvent handler)
{
    fOnTerminate = std::move(handler);
    if (fOnTerminate) {
        // The item outlives the call: the pool holds it until its work-done
        // step has run.
        fOnWorkDone = [this] {
            if (fOnTerminate)
                fOnTerminate(this);
        };
    } else {
        fOnWorkDone = nullptr;
    }
}

void TBasicWorkItem::SetError(std::exception_ptr error, const QString& message)
{
    std::lock_guard<std::mutex> lock(fLock);
    fError = std::move(error);
    fErrorMessage = message;
}

bool TBasicWorkItem::Failed() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fError != nullptr;
}

QString TBasicWorkItem::ErrorMessage() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fErrorMessage;
}

std::exception_ptr TBasicWorkItem::Error() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fError;
}
