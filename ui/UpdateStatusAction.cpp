/*
 * Sends status updates to registered handlers. Trigger runs an action at once on the main thread
 * and queues it there from other threads; Execute then calls the handlers in the order they were
 * added.
 */
#include "UpdateStatusAction.h"

#include "MainThread.h"

#include <QList>
#include <QMutex>
#include <QPair>

namespace {

QMutex gStatusActionLock;
QList<QPair<int, TUpdateStatusAction::THandler>> gHandlers;
int gNextId = 1;

} // namespace

TUpdateStatusAction::TUpdateStatusAction(TUpdateActionLevel pUpdateLevel, const QString& pStatusText)
    : fUpdateLevel(pUpdateLevel), fStatusText(pStatusText)
{
}

int TUpdateStatusAction::AddHandler(THandler pHandler)
{
    QMutexLocker lock(&gStatusActionLock);
    gHandlers.append({gNextId, std::move(pHandler)});
    // Ids start at 1 and are not reused, and the lock also covers the increment.
    return gNextId++;
}

void TUpdateStatusAction::RemoveHandler(int pId)
{
    QMutexLocker lock(&gStatusActionLock);
    gHandlers.removeIf([pId](const auto& h) { return h.first == pId; });
}

bool TUpdateStatusAction::Execute() const
{
    // A copy: a handler may add or remove handlers (a form that closes).
    QList<QPair<int, THandler>> handlers;
    {
        QMutexLocker lock(&gStatusActionLock);
        handlers = gHandlers;
    }
    bool handled = false;
    // The handler stands before the "||", so each one runs even after another has handled the
    // action. One removed during the loop is still called from the copy.
    for (const auto& h : handlers)
        handled = h.second(*this) || handled;
    return handled;
}

// The queued lambda holds its own copies, as the caller may have returned before it runs.
void TUpdateStatusAction::Trigger(TUpdateActionLevel pUpdateLevel, const QString& pStatusText)
{
    if (MainThread::IsMainThread())
        TUpdateStatusAction(pUpdateLevel, pStatusText).Execute();
    else
        MainThread::Queue(
            [pUpdateLevel, pStatusText] { TUpdateStatusAction(pUpdateLevel, pStatusText).Execute(); });
}

void TUpdateStatusAction::InstallAsOptionsNotifier()
{
    TKovGlobalOptions::UpdateStatusAction = [](TUpdateActionLevel pLevel) { Trigger(pLevel); };
}
