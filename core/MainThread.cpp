#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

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
    QMetaObject::invokeMethod(app, std::move(procedure), Qt::QueuedConnection);
}

void Synchronize(const std::function<void()>& procedure)
{
    if (IsMainThread()) {
        procedure();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                procedure();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace MainThread
