#pragma once

#include <functional>

// Hand-over of work to the program's main thread (both programs run a Qt
// event loop there). Work queued before the application object exists, or
// after it is gone, runs at once on the calling thread.
namespace MainThread {

bool IsMainThread();

// Queues the procedure; it runs when the main thread processes its events.
void Queue(std::function<void()> procedure);

// Runs the procedure on the main thread and waits for it (at once when the
// caller is the main thread). An exception of the procedure reaches the caller.
void Synchronize(const std::function<void()>& procedure);

} // namespace MainThread
