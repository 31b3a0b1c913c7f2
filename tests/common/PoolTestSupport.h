#pragma once

#include "WorkItem.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Shared state of the test items: which ones started, in what order, and a
// gate that holds blocking items until the test opens it.
class TRecorder {
public:
    void Started(int id)
    {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(id);
        cv.notify_all();
    }
    bool WaitStarted(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() >= count; });
    }
    // Waits until the gate opens or stop() holds.
    void WaitGate(const std::function<bool()>& stop)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return open || stop(); });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void Notify()
    {
        std::lock_guard<std::mutex> lock(m);
        cv.notify_all();
    }
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> lock(m);
        return order;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> order;
    bool open = false;
};

// Records its start; a blocking item then waits for the gate or, unless it
// ignores termination, for its own termination.
class TTestItem : public TBasicWorkItem {
public:
    TTestItem(TRecorder& recorder, int id, bool block = false, qintptr tag = 0, qintptr groupTag = 0)
        : fRecorder(recorder), fId(id), fBlock(block)
    {
        SetTag(tag);
        SetGroupTag(groupTag);
    }
    void DoWork() override
    {
        fRecorder.Started(fId);
        if (fBlock)
            fRecorder.WaitGate([this] { return !fIgnoreTerminate && TerminateRequested(); });
    }
    void Terminate() override
    {
        TBasicWorkItem::Terminate();
        fRecorder.Notify();
    }
    bool fIgnoreTerminate = false;

protected:
    TRecorder& fRecorder;
    int fId;
    bool fBlock;
};

class TSubItem : public TTestItem {
public:
    using TTestItem::TTestItem;
};

// Processes the main thread's events until the condition holds; false after
// ten seconds.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
