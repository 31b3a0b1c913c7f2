/*
 * Keeps a list of message handlers and passes messages to them, with static shortcuts that work on
 * one shared manager. The list is never edited in place: adding or removing builds a new one under
 * fListLock and swaps the pointer, so a writer holding the old pointer goes on with an unchanged
 * list. fWriteLock is separate and covers the delivery itself. Writes that take an exception go
 * through WriteDefault, which first asks whether a handler takes the level; the others go straight
 * to WriteToHandlers.
 */
#include "MessageManager.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "Format.h"
#include "MainThread.h"

#include <algorithm>

TMessageManager::TMessageManager() : fHandlers(std::make_shared<const HandlerList>()) {}

TMessageManager::~TMessageManager() = default;

std::shared_ptr<const TMessageManager::HandlerList> TMessageManager::Handlers() const
{
    QMutexLocker lock(&fListLock);
    return fHandlers;
}

void TMessageManager::EnregisterHandler(const IMessageHandlerPtr& handler)
{
    if (!handler)
        return;
    QMutexLocker lock(&fListLock);
    auto list = std::make_shared<HandlerList>(*fHandlers);
    list->push_back(handler);
    fHandlers = std::move(list);
}

void TMessageManager::DeregisterHandler(const IMessageHandlerPtr& handler)
{
    QMutexLocker lock(&fListLock);
    auto it = std::find(fHandlers->begin(), fHandlers->end(), handler);
    if (it == fHandlers->end())
        return;
    auto list = std::make_shared<HandlerList>(*fHandlers);
    // The iterator belongs to the old list, so its position is carried over to the copy.
    list->erase(list->begin() + (it - fHandlers->begin()));
    fHandlers = std::move(list);
}

void TMessageManager::ClearHandlers()
{
    QMutexLocker lock(&fListLock);
    // An empty list, not null, because readers dereference the pointer without a check.
    fHandlers = std::make_shared<const HandlerList>();
}

void TMessageManager::OverwriteHandlersMessageLevel(TMessageLevel level)
{
    if (MainThread::IsMainThread()) {
        for (const auto& h : *Handlers())
            h->SetMessageLevel(level);
        return;
    }
    // The weak pointer keeps a queued change from extending the manager's life; if the manager is
    // gone by then, nothing happens. The queued call enters this method again on the main thread
    // and takes the branch above. This needs a manager owned by a shared_ptr: for any other,
    // lock() gives null and no handler changes.
    std::weak_ptr<TMessageManager> self = weak_from_this();
    MainThread::Queue([self, level] {
        if (auto manager = self.lock())
            manager->OverwriteHandlersMessageLevel(level);
    });
}

void TMessageManager::OverwriteHandlersCategories(const QStringList& categories)
{
    if (MainThread::IsMainThread()) {
        for (const auto& h : *Handlers())
            h->SetCategories(categories);
        return;
    }
    std::weak_ptr<TMessageManager> self = weak_from_this();
    MainThread::Queue([self, categories] {
        if (auto manager = self.lock())
            manager->OverwriteHandlersCategories(categories);
    });
}

void TMessageManager::WriteToHandlers(const QString& message, const QString& exceptionText,
                                      TMessageLevel level, const QString& category)
{
    // Taken before the write lock, so a handler removed while this thread waits still gets the
    // message.
    const auto handlers = Handlers();
    // The mutex is recursive, so a handler that writes a message on the same thread gets through
    // instead of deadlocking.
    QMutexLocker lock(&fWriteLock);
    // Paths in messages show bytes that are not UTF-8 readably.
    const QString shown = FileNames::ForMessage(message);
    const QString shownException = FileNames::ForMessage(exceptionText);
    for (const auto& h : *handlers)
        h->Write(shown, shownException, level, category);
}

bool TMessageManager::HasHandlerForLevel(TMessageLevel level) const
{
    for (const auto& h : *Handlers()) {
        const TMessageLevel own = h->GetMessageLevel();
        // A silent handler needs its own test, since mlSilent <= mlSilent would hold.
        if (own != mlSilent && level <= own)
            return true;
    }
    return false;
}

std::shared_ptr<TMessageManager> TMessageManager::DefaultManager()
{
    // Never destroyed: objects torn down at program exit may still log.
    static const auto* manager = new std::shared_ptr<TMessageManager>(std::make_shared<TMessageManager>());
    return *manager;
}

void TMessageManager::Enregister(const IMessageHandlerPtr& handler)
{
    DefaultManager()->EnregisterHandler(handler);
}

void TMessageManager::Deregister(const IMessageHandlerPtr& handler)
{
    DefaultManager()->DeregisterHandler(handler);
}

void TMessageManager::Clear()
{
    DefaultManager()->ClearHandlers();
}

void TMessageManager::OverwriteMessageLevel(TMessageLevel level)
{
    DefaultManager()->OverwriteHandlersMessageLevel(level);
}

void TMessageManager::OverwriteCategories(const QStringList& categories)
{
    DefaultManager()->OverwriteHandlersCategories(categories);
}

QString TMessageManager::GetExceptionText(const std::exception* e)
{
    if (!e)
        return QString();
    return ExceptionClassName(*e) + QStringLiteral(": ") + ExceptionMessage(*e);
}

void TMessageManager::WriteDefault(const QString& message, TMessageLevel level, const QString& category,
                                   const std::exception* e, QString (*exceptionText)(const std::exception*))
{
    const auto manager = DefaultManager();
    if (!manager->HasHandlerForLevel(level))
        return;
    manager->WriteToHandlers(message, exceptionText(e), level, category);
}

void TMessageManager::Write(const std::exception& e, const QString& category)
{
    WriteDefault(ExceptionMessage(e), mlDebug, category, &e, &TMessageManager::GetExceptionText);
}

void TMessageManager::Write(const QString& message, TMessageLevel level, const QString& category)
{
    DefaultManager()->WriteToHandlers(message, QString(), level, category);
}

void TMessageManager::Write(const QString& message, const std::exception* e, const QString& category)
{
    // The && binds tighter than the ?:, so e is dereferenced only when it is not null.
    const QString text = message.isEmpty() && e ? ExceptionMessage(*e) : message;
    WriteDefault(text, mlDebug, category, e, &TMessageManager::GetExceptionText);
}

void TMessageManager::Write(const QString& message, const QVariantList& params, TMessageLevel level,
                            const QString& category)
{
    // Format runs before WriteToHandlers takes its lock, so a mismatch is raised before delivery
    // starts.
    DefaultManager()->WriteToHandlers(Format(message, params), QString(), level, category);
}

void TMessageManager::Write(const QString& message, const QVariantList& params, const std::exception* e,
                            const QString& category)
{
    // Formatted even if no handler takes mlDebug, so a mismatch shows regardless of the levels
    // set.
    WriteDefault(Format(message, params), mlDebug, category, e, &TMessageManager::GetExceptionText);
}
