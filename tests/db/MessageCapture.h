/*
 * Registers a handler with the message manager for as long as the object lives and keeps each
 * message with its level. Writing and reading take the same lock, so messages may arrive from
 * other threads while a test searches them.
 */
#pragma once

#include "MessageManager.h"

#include <QList>
#include <QMutex>

// Collects every message that reaches the message manager while it lives.
class TMessageCapture {
public:
    struct TLine {
        QString Text;
        TMessageLevel Level;
    };

    TMessageCapture() : FHandler(std::make_shared<THandler>()) { TMessageManager::Enregister(FHandler); }
    ~TMessageCapture() { TMessageManager::Deregister(FHandler); }
    // A copy would share the handler, and the first of the two to be destroyed would deregister it
    // for both.
    TMessageCapture(const TMessageCapture&) = delete;
    TMessageCapture& operator=(const TMessageCapture&) = delete;

    // The lines that contain the text.
    QList<TLine> Containing(const QString& text) const
    {
        QMutexLocker lock(&FHandler->Lock);
        QList<TLine> found;
        for (const TLine& line : FHandler->Lines)
            if (line.Text.contains(text))
                found << line;
        // The result is a copy, so it may be used after the lock is released.
        return found;
    }

private:
    struct THandler : IMessageHandler {
        QStringList GetCategories() const override { return {}; }
        TMessageLevel GetMessageLevel() const override { return mlDebug; }
        // The setters do nothing, so the level stays at mlDebug and the categories stay empty.
        void SetCategories(const QStringList&) override {}
        void SetMessageLevel(TMessageLevel) override {}
        void Write(const QString& message, const QString&, TMessageLevel level, const QString&) override
        {
            QMutexLocker lock(&Lock);
            Lines.push_back({message, level});
        }
        QMutex Lock;
        QList<TLine> Lines;
    };
    std::shared_ptr<THandler> FHandler;
};
