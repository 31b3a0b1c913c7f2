/*
 * Runs procedures on the thread that owns the QCoreApplication object by posting them to it as
 * queued calls. Queue returns without waiting; Synchronize blocks and carries an exception back
 * through an exception_ptr. Without an application object both call the procedure directly.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>

// Qt from the distribution is not built for the thread sanitizer, so it cannot
// see that posting an event orders the poster's writes before the receiver's
// reads. Tell it explicitly.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define HM_TSAN_RELEASE(p) __tsan_release(p)
#define HM_TSAN_ACQUIRE(p) __tsan_acquire(p)
#else
#define HM_TSAN_RELEASE(p) ((void)(p))
#define HM_TSAN_ACQUIRE(p) ((void)(p))
#endif

namespace MainThread {

bool IsMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Queue(std::function<void()> procedure)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        procedure();
        return;
    }
    // The shared pointer gives the release and acquire marks one common address, whichever copy of
    // the lambda runs.
    auto shared = std::make_shared<std::function<void()>>(std::move(procedure));
    HM_TSAN_RELEASE(shared.get());
    QMetaObject::invokeMethod(
        app,
        [shared] {
            HM_TSAN_ACQUIRE(shared.get());
            (*shared)();
        },
        Qt::QueuedConnection);
}

void Synchronize(const std::function<void()>& procedure)
{
    if (IsMainThread()) {
        procedure();
        return;
    }
    std::exception_ptr failure;
    HM_TSAN_RELEASE(&failure);
    // The lambda may capture locals by reference because the caller stays blocked until it is
    // done. Waiting like this on the main thread itself would deadlock, hence the check above.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            HM_TSAN_ACQUIRE(&failure);
            try {
                procedure();
            } catch (...) {
                failure = std::current_exception();
            }
            HM_TSAN_RELEASE(&failure);
        },
        Qt::BlockingQueuedConnection);
    HM_TSAN_ACQUIRE(&failure);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace MainThread
