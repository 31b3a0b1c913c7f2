/*
 * Keeps heap objects that were handed over without an owner in one mutex-guarded list, whose
 * unique_ptr entries delete them at program exit.
 */
#include "NotifyEvent.h"

#include <QMutex>

#include <memory>
#include <vector>

namespace {

struct TOwnerlessWrappers {
    QMutex Mutex;
    std::vector<std::unique_ptr<QObject>> Wrappers;
};

TOwnerlessWrappers& ownerless()
{
    static TOwnerlessWrappers list;
    return list;
}

} // namespace

void NotifyEventWrappers::KeepUntilExit(QObject* wrapper)
{
    TOwnerlessWrappers& list = ownerless();
    QMutexLocker lock(&list.Mutex);
    list.Wrappers.emplace_back(wrapper);
}
