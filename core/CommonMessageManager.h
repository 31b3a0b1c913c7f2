#pragma once

#include "MessageManager.h"

#include <concepts>
#include <type_traits>

// A category argument: any text, but neither a braced parameter list nor a
// null pointer, so that WriteDebug("%d files", {n}) always formats.
template <typename C>
concept TMessageCategoryText =
    !std::is_null_pointer_v<std::remove_cvref_t<C>> && std::is_convertible_v<const C&, QString>;

// The writers every unit logs through; all go to the default manager:
//
//   TCommonMessageManager::WriteError("Cannot open the database");
//   TCommonMessageManager::WriteDebug("Scanning %s", {path});
//   TCommonMessageManager::WriteInformation("%d roots", {count}, "Roots");
//   catch (const std::exception& e) {
//       TCommonMessageManager::WriteError(e);                 // the exception's message
//       TCommonMessageManager::WriteError("Scan failed", &e);  // own text, exception appended
//   }
//
// The exception text appended to a line carries the class name, the message
// and the call stack. The category (last argument) is optional everywhere.
class TCommonMessageManager : public TMessageManager {
public:
    TCommonMessageManager() = delete;

    // Class name, ": ", message and a blank; then (also without exception)
    // CR LF and the caller's frame; then, with an exception, a blank and the
    // whole call stack.
    static QString GetExceptionText(const std::exception* e);

    using TMessageManager::Write;
    static void Write(const std::exception& e, const QString& category = QString());
    // Writes the message even when it is empty (the line is then the
    // exception text alone).
    static void Write(const QString& message, const std::exception* e, const QString& category = QString());
    static void Write(const QString& message, const QVariantList& params, const std::exception* e,
                      const QString& category = QString());

    static void WriteDebug(const std::exception& e, const QString& category = QString());
    static void WriteDebug(const QString& message) { WriteLevel(message, mlDebug, QString()); }
    template <TMessageCategoryText C> static void WriteDebug(const QString& message, const C& category)
    {
        WriteLevel(message, mlDebug, category);
    }
    static void WriteDebug(const QString& message, const QVariantList& params,
                           const QString& category = QString());
    // An empty message is replaced by the exception's message.
    static void WriteDebug(const QString& message, const std::exception* e,
                           const QString& category = QString());
    static void WriteDebug(const QString& message, const QVariantList& params, const std::exception* e,
                           const QString& category = QString());

    static void WriteDetail(const QString& message) { WriteLevel(message, mlDetail, QString()); }
    template <TMessageCategoryText C> static void WriteDetail(const QString& message, const C& category)
    {
        WriteLevel(message, mlDetail, category);
    }
    static void WriteDetail(const QString& message, const QVariantList& params,
                            const QString& category = QString());

    static void WriteInformation(const QString& message) { WriteLevel(message, mlInformation, QString()); }
    template <TMessageCategoryText C> static void WriteInformation(const QString& message, const C& category)
    {
        WriteLevel(message, mlInformation, category);
    }
    static void WriteInformation(const QString& message, const QVariantList& params,
                                 const QString& category = QString());

    static void WriteWarning(const QString& message) { WriteLevel(message, mlWarning, QString()); }
    template <TMessageCategoryText C> static void WriteWarning(const QString& message, const C& category)
    {
        WriteLevel(message, mlWarning, category);
    }
    static void WriteWarning(const QString& message, const QVariantList& params,
                             const QString& category = QString());

    static void WriteError(const std::exception& e, const QString& category = QString());
    static void WriteError(const QString& message) { WriteLevel(message, mlError, QString()); }
    template <TMessageCategoryText C> static void WriteError(const QString& message, const C& category)
    {
        WriteLevel(message, mlError, category);
    }
    static void WriteError(const QString& message, const QVariantList& params,
                           const QString& category = QString());
    // An empty message is replaced by the exception's message.
    static void WriteError(const QString& message, const std::exception* e,
                           const QString& category = QString());
    static void WriteError(const QString& message, const QVariantList& params, const std::exception* e,
                           const QString& category = QString());

private:
    static void WriteLevel(const QString& message, TMessageLevel level, const QString& category);
    static void WriteWithException(const QString& message, TMessageLevel level, const QString& category,
                                   const std::exception* e);
};
