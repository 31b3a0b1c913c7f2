/*
 * Sends log texts to the default manager along two paths: overloads without an exception argument
 * end in WriteLevel, those with one end in WriteWithException. The overloads themselves only
 * choose the level and prepare the text, by running parameters through Format or by taking the
 * message of a bare exception. Nothing is stored between calls here.
 */
#include "CommonMessageManager.h"

#include "Exceptions.h"
#include "Format.h"

QString TCommonMessageManager::GetExceptionText(const std::exception* e)
{
    // For a class EFoo with the message "bad" the result is "EFoo: bad", a blank, CR LF, the
    // frame, a blank and the call stack. For null it is just CR LF and the frame, so null is a
    // valid argument.
    QString text;
    if (e)
        text = ExceptionClassName(*e) + QStringLiteral(": ") + ExceptionMessage(*e) + u' ';
    // Trimmed, so that white space at the end of the frame does not come between it and the call
    // stack appended next.
    text += QStringLiteral("\r\n") + GetThreadCallStackText(1, 1).trimmed();
    if (e)
        text += u' ' + GetCallStackText(-1);
    return text;
}

void TCommonMessageManager::WriteLevel(const QString& message, TMessageLevel level, const QString& category)
{
    DefaultManager()->WriteToHandlers(message, QString(), level, category);
}

void TCommonMessageManager::WriteWithException(const QString& message, TMessageLevel level,
                                               const QString& category, const std::exception* e)
{
    // The formatter is passed as a function and not called here. The pointer may be null, as the
    // overloads taking one hand it on unchecked.
    WriteDefault(message, level, category, e, &TCommonMessageManager::GetExceptionText);
}

// An empty message with an exception gives the exception's message; "Scan failed" with one stays
// as it is, and an empty message with null stays empty.
static QString messageOrException(const QString& message, const std::exception* e)
{
    return message.isEmpty() && e ? ExceptionMessage(*e) : message;
}

void TCommonMessageManager::Write(const std::exception& e, const QString& category)
{
    // Write without a level means mlDebug: this does the same as WriteDebug(e).
    WriteWithException(ExceptionMessage(e), mlDebug, category, &e);
}

void TCommonMessageManager::Write(const QString& message, const std::exception* e, const QString& category)
{
    WriteWithException(message, mlDebug, category, e);
}

void TCommonMessageManager::Write(const QString& message, const QVariantList& params, const std::exception* e,
                                  const QString& category)
{
    WriteWithException(Format(message, params), mlDebug, category, e);
}

void TCommonMessageManager::WriteDebug(const std::exception& e, const QString& category)
{
    WriteWithException(ExceptionMessage(e), mlDebug, category, &e);
}

void TCommonMessageManager::WriteDebug(const QString& message, const QVariantList& params,
                                       const QString& category)
{
    WriteLevel(Format(message, params), mlDebug, category);
}

void TCommonMessageManager::WriteDebug(const QString& message, const std::exception* e,
                                       const QString& category)
{
    WriteWithException(messageOrException(message, e), mlDebug, category, e);
}

void TCommonMessageManager::WriteDebug(const QString& message, const QVariantList& params,
                                       const std::exception* e, const QString& category)
{
    // A text that is empty after formatting stays empty; only the overload without parameters
    // falls back to the exception's message.
    WriteWithException(Format(message, params), mlDebug, category, e);
}

void TCommonMessageManager::WriteDetail(const QString& message, const QVariantList& params,
                                        const QString& category)
{
    WriteLevel(Format(message, params), mlDetail, category);
}

void TCommonMessageManager::WriteInformation(const QString& message, const QVariantList& params,
                                             const QString& category)
{
    WriteLevel(Format(message, params), mlInformation, category);
}

void TCommonMessageManager::WriteWarning(const QString& message, const QVariantList& params,
                                         const QString& category)
{
    WriteLevel(Format(message, params), mlWarning, category);
}

void TCommonMessageManager::WriteError(const std::exception& e, const QString& category)
{
    WriteWithException(ExceptionMessage(e), mlError, category, &e);
}

void TCommonMessageManager::WriteError(const QString& message, const QVariantList& params,
                                       const QString& category)
{
    WriteLevel(Format(message, params), mlError, category);
}

void TCommonMessageManager::WriteError(const QString& message, const std::exception* e,
                                       const QString& category)
{
    // The fallback happens before the exception is passed on, so the same message also stands in
    // the text GetExceptionText builds.
    WriteWithException(messageOrException(message, e), mlError, category, e);
}

void TCommonMessageManager::WriteError(const QString& message, const QVariantList& params,
                                       const std::exception* e, const QString& category)
{
    WriteWithException(Format(message, params), mlError, category, e);
}
