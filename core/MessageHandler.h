#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// How detailed a message is; a handler's level is the most detailed level it
// takes. mlSilent as a handler level takes nothing.
enum TMessageLevel { mlSilent, mlError, mlWarning, mlInformation, mlDetail, mlDebug };

// A receiver of messages (log file, event log, ...).
class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
    virtual QStringList GetCategories() const = 0;
    virtual TMessageLevel GetMessageLevel() const = 0;
    virtual void SetCategories(const QStringList& categories) = 0;
    virtual void SetMessageLevel(TMessageLevel level) = 0;
    // Takes the message when the handler's level and categories accept it.
    virtual void Write(const QString& message, const QString& exceptionText, TMessageLevel level,
                       const QString& category) = 0;
};
using IMessageHandlerPtr = std::shared_ptr<IMessageHandler>;

// A handler that writes each message as one line of text.
class IStringMessageHandler : public virtual IMessageHandler {
public:
    virtual QString GetMessageFormat() const = 0;
    virtual void SetMessageFormat(const QString& format) = 0;
};
using IStringMessageHandlerPtr = std::shared_ptr<IStringMessageHandler>;

// The level and category filter every handler shares. Level and categories
// may be changed while other threads write.
class TAbstractMessageHandler : public virtual IMessageHandler {
public:
    TAbstractMessageHandler() = default;

    QStringList GetCategories() const override;
    TMessageLevel GetMessageLevel() const override { return fMessageLevel.load(); }
    void SetCategories(const QStringList& categories) override;
    void SetMessageLevel(TMessageLevel level) override { fMessageLevel.store(level); }

    // Drops the message when the handler is silent, the message is more
    // detailed than the handler's level, or the handler has categories and
    // the message's category (compared without case) is not among them.
    // Passwords in the texts are masked before the message is written out.
    void Write(const QString& message, const QString& exceptionText, TMessageLevel level,
               const QString& category) override;

protected:
    // Writes out one accepted message.
    virtual void WriteMessage(const QString& message, const QString& exceptionText, TMessageLevel level,
                              const QString& category) = 0;

private:
    std::atomic<TMessageLevel> fMessageLevel{mlSilent};
    mutable QMutex fCategoriesLock;
    QStringList fCategories;
};

// Handlers that turn a message into one line: the shared line format.
class TAbstractStringMessageHandler : public TAbstractMessageHandler, public virtual IStringMessageHandler {
public:
    static inline const QString DefaultMessageFormat =
        QStringLiteral("%DATE%T%TIME% -- %MESSAGELEVEL% [%CATEGORY%] %MESSAGE%");

    QString GetMessageFormat() const override;
    void SetMessageFormat(const QString& format) override;

    // "SLNT", "ERRR", "WARN", "INFO", "DTAL", "DBUG"; empty for other values.
    static QString GetMessageLevelTag(TMessageLevel level);

    // One line from the format: an empty message gives the exception text
    // alone; otherwise the placeholders %DATE% (yyyy-mm-dd), %TIME% (hh:mm:ss),
    // %MESSAGELEVEL%, %CATEGORY% and %MESSAGE% are replaced in this order, so
    // placeholders inside the message itself stay as they are. A non-empty
    // exception text follows after one blank.
    static QString FormatLine(const QString& format, const QString& message, const QString& exceptionText,
                              const QString& category, TMessageLevel level, const QDateTime& now);

protected:
    // The line for this handler's format at the current local time.
    QString FormatLine(const QString& message, const QString& exceptionText, const QString& category,
                       TMessageLevel level) const;

private:
    mutable QMutex fFormatLock;
    QString fMessageFormat = DefaultMessageFormat;
};
