#pragma once

#include "MessageHandler.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <memory>
#include <vector>

// The process-wide distribution of messages to the registered handlers.
class IMessageManager {
public:
    virtual ~IMessageManager() = default;
    virtual void ClearHandlers() = 0;
    virtual void DeregisterHandler(const IMessageHandlerPtr& handler) = 0;
    virtual void EnregisterHandler(const IMessageHandlerPtr& handler) = 0;
    virtual void OverwriteHandlersCategories(const QStringList& categories) = 0;
    virtual void OverwriteHandlersMessageLevel(TMessageLevel level) = 0;
    virtual void WriteToHandlers(const QString& message, const QString& exceptionText, TMessageLevel level,
                                 const QString& category) = 0;
};
using IMessageManagerPtr = std::shared_ptr<IMessageManager>;

// The message manager. The static operations all work on the one default
// manager of the process, which lives from first use to program end:
//
//   TMessageManager::Write("Scan started", mlInformation);
//   TMessageManager::Write("%d files in %s", {count, path}, mlDetail);
//   catch (const std::exception& e) { TMessageManager::Write(e); }
//
// Exceptions are passed by pointer where they are optional (nullptr: none).
// TCommonMessageManager (CommonMessageManager.h) adds writers per level.
class TMessageManager : public IMessageManager, public std::enable_shared_from_this<TMessageManager> {
public:
    TMessageManager();
    ~TMessageManager() override;

    // Appends the handler (a handler added twice receives messages twice).
    void EnregisterHandler(const IMessageHandlerPtr& handler) override;
    // Removes the first occurrence of the handler; an absent one is ignored.
    void DeregisterHandler(const IMessageHandlerPtr& handler) override;
    void ClearHandlers() override;
    // On the main thread the handlers change at once. From any other thread
    // the change is queued to the main thread and takes effect when it
    // processes its events; the call returns at once.
    void OverwriteHandlersMessageLevel(TMessageLevel level) override;
    void OverwriteHandlersCategories(const QStringList& categories) override;
    // Hands the message to every handler in registration order under the
    // manager's lock, so lines of different threads never interleave. A
    // handler's exception passes to the writer; later handlers miss the
    // message and the manager stays usable.
    void WriteToHandlers(const QString& message, const QString& exceptionText, TMessageLevel level,
                         const QString& category) override;

    // True when some registered handler takes messages of this level (its
    // categories aside). Lets writers skip costly texts nobody reads.
    bool HasHandlerForLevel(TMessageLevel level) const;

    // The default manager of the process.
    static std::shared_ptr<TMessageManager> DefaultManager();

    static void Enregister(const IMessageHandlerPtr& handler);
    static void Deregister(const IMessageHandlerPtr& handler);
    static void Clear();
    static void OverwriteMessageLevel(TMessageLevel level);
    static void OverwriteCategories(const QStringList& categories);

    // Class name, ": " and message; empty for no exception.
    static QString GetExceptionText(const std::exception* e);

    // The exception's message at mlDebug.
    static void Write(const std::exception& e, const QString& category = QString());
    static void Write(const QString& message, TMessageLevel level, const QString& category = QString());
    // At mlDebug; an empty message is replaced by the exception's message.
    static void Write(const QString& message, const std::exception* e, const QString& category = QString());
    // The message is a format text (Format.h) for the parameters; a
    // mismatch raises EConvertError and nothing is written.
    static void Write(const QString& message, const QVariantList& params, TMessageLevel level,
                      const QString& category = QString());
    static void Write(const QString& message, const QVariantList& params, const std::exception* e,
                      const QString& category = QString());

protected:
    // Writes to the default manager, building the exception text only when a
    // handler may take the message.
    static void WriteDefault(const QString& message, TMessageLevel level, const QString& category,
                             const std::exception* e, QString (*exceptionText)(const std::exception*));

private:
    using HandlerList = std::vector<IMessageHandlerPtr>;
    std::shared_ptr<const HandlerList> Handlers() const;

    mutable QMutex fListLock;
    std::shared_ptr<const HandlerList> fHandlers;
    QRecursiveMutex fWriteLock;
};
