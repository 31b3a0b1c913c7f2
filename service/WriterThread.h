#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

// The one thread on which a database writer keeps its connections and runs
// its statements (a database connection belongs to the thread that opened
// it). Scan threads hand it closures and wait for their results; an
// exception raised on the writer's thread reaches the caller unchanged.
// Closures run one at a time, in the order they were handed over.
class TWriterThread {
public:
    TWriterThread();
    // Runs the closures still queued, then ends the thread.
    ~TWriterThread();
    TWriterThread(const TWriterThread&) = delete;
    TWriterThread& operator=(const TWriterThread&) = delete;

    // True on the writer's own thread.
    bool IsCurrent() const { return std::this_thread::get_id() == FThread.get_id(); }

    // Runs the closure on the writer's thread and waits for it. Called on the
    // writer's thread itself it runs at once (nested calls of the writer).
    template <typename F> auto Invoke(F&& closure) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (IsCurrent())
            return closure();
        std::packaged_task<R()> task(std::forward<F>(closure));
        std::future<R> result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Queues the job behind the closures handed over so far and returns at
    // once; the job must not raise.
    void Post(std::function<void()> job);

private:
    void Run();

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    bool FStop = false;
    std::thread FThread;
};
