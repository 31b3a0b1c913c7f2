/*
 * Builds the message texts of the exception classes and the call-stack texts that go with them.
 * Derived constructors compose their full text first and hand it to Exception, whose SetMessage
 * stores it in two forms. Stack texts start in currentStackText and are cut to the wanted lines by
 * SelectTextLines. Transfer errors take a detour: they must be recorded on the same thread before
 * an EInternetException is created without a message.
 */
#include "Exceptions.h"

#include "FileNames.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

namespace {

// Falls back to the raw name when demangling fails. The demangler allocates its result with
// malloc, so it has to be released with free, which accepts null too.
QString demangle(const char* name)
{
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString r = (status == 0 && d) ? QString::fromLatin1(d) : QString::fromLatin1(name);
    std::free(d);
    return r;
}

// One line per frame: module, function and offset.
QString currentStackText(int skip)
{
    // Deeper stacks lose their outermost frames, since backtrace fills the array from the
    // innermost call outwards.
    void* frames[128];
    const int n = backtrace(frames, 128);
    QString text;
    for (int i = skip; i < n; ++i) {
        Dl_info info{};
        QString module = "?";
        QString function = "?";
        quintptr offset = 0;
        if (dladdr(frames[i], &info)) {
            if (info.dli_fname)
                module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
            if (info.dli_sname) {
                function = demangle(info.dli_sname);
                offset = reinterpret_cast<quintptr>(frames[i]) - reinterpret_cast<quintptr>(info.dli_saddr);
            } else if (info.dli_fbase) {
                // Without a symbol name the offset counts from the module's load address instead
                // of the function's start.
                offset = reinterpret_cast<quintptr>(frames[i]) - reinterpret_cast<quintptr>(info.dli_fbase);
            }
        }
        text += QStringLiteral("%1 %2 +0x%3\r\n").arg(module, function, QString::number(offset, 16));
    }
    return text;
}

// Kept per thread, so a failure on one thread can't supply the text for an exception made on
// another.
thread_local int tLastInternetErrorCode = 0;
thread_local QString tLastInternetErrorText;

} // namespace

Exception::Exception(const QString& message)
{
    SetMessage(message);
}

Exception::~Exception() = default;

// The UTF-8 copy is a member because what() returns a pointer into it; a later SetMessage can
// invalidate that pointer.
void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FWhat = message.toUtf8();
}

// Stores null unless it runs while an exception is being handled, for example inside a catch
// block.
void Exception::RecordInnerException()
{
    FInnerException = std::current_exception();
}

// typeid on the object itself yields the most derived class, so subclasses need no override.
QString Exception::ClassName() const
{
    return demangle(typeid(*this).name());
}

EKovException::EKovException(const QString& message) : Exception(message)
{
    RecordInnerException();
}

EInvalidArgumentValue::EInvalidArgumentValue(const QString& message) : EKovException(message) {}

// Value "abc" with error "too long" ends in "abc"     (too long); without an error the text stops
// at the closing quote. An empty value together with an error still takes the "was invalid" form.
static QString invalidArgumentText(const QString& name, const QString& value, const QString& error)
{
    if (value.isEmpty() && error.isEmpty())
        return "The parameter " + name + " must not be empty.";
    QString closing = error.isEmpty() ? QStringLiteral("\"") : "\"     (" + error + ")";
    return "The parameter " + name + " was invalid: \"" + value + closing;
}

EInvalidArgumentValue::EInvalidArgumentValue(const QString& paramName, const QString& paramValue,
                                             const QString& error)
    : EKovException(invalidArgumentText(paramName, paramValue, error))
{
}

EArgumentNilException::EArgumentNilException(const QString& paramName)
    : EInvalidArgumentValue("The parameter \"" + paramName + "\" was not assigned.")
{
}

EInternetException::EInternetException() : EKovException(GetInternetErrorMessageText()) {}

void EInternetException::SetLastInternetError(int code, const QString& text)
{
    tLastInternetErrorCode = code;
    tLastInternetErrorText = text;
}

// Recorded text wins, then the system's text for a nonzero code, then a generic line with the
// number. Reading clears nothing, so the same error is reported until another is recorded.
QString EInternetException::GetInternetErrorMessageText()
{
    QString result = tLastInternetErrorText;
    if (result.isEmpty() && tLastInternetErrorCode != 0)
        result = SysErrorMessage(static_cast<quint32>(tLastInternetErrorCode));
    if (result.isEmpty())
        result = "No error message for error code " + QString::number(tLastInternetErrorCode);
    return result.trimmed();
}

ENotImplemented::ENotImplemented() : Exception("Not implemented:\r\n" + GetCallStackText(2)) {}

EUnknownEnumException::EUnknownEnumException(const QString& enumTypeName, qint64 ordinal)
    : Exception(QStringLiteral("Unexpected flag found for enum type %1: %2")
                    .arg(enumTypeName, QString::number(ordinal)))
{
}

// The ordinal is unused here; CreateForEnum passes it along with the name, which is itself the
// number when the value has no registered key.
EUnknownEnumException::EUnknownEnumException(const QString& enumTypeName, qint64 /*ordinal*/,
                                             const QString& valueName)
    : Exception(QStringLiteral("Unexpected flag found for enum type %1: %2").arg(enumTypeName, valueName))
{
}

EKOVTestException::EKOVTestException()
    : Exception("This is a test Exception of " + QCoreApplication::applicationName())
{
}

// Message() returns the combined text with type and both stacks, while ExceptionMessage() returns
// the bare message.
EDotNetException::EDotNetException(const QString& message, const QString& type, const QString& callStack,
                                   const QString& nativeCallStack, const QString& source,
                                   const QString& helpLink)
    : Exception(message + "\r\nException Type: \r\n" + type + "\r\nCallstack: \r\n" + callStack + "\r\n\r\n" +
                nativeCallStack),
      FType(type), FMessageText(message), FCallStack(callStack), FSourceDLL(source), FHelpLink(helpLink),
      fOriginalCallStack(nativeCallStack)
{
}

EOSError::EOSError(const QString& message, quint32 errorCode) : Exception(message), FErrorCode(errorCode) {}

EOSError EOSError::CreateWithPath(quint32 errorCode, const QString& path)
{
    QString text = SysErrorMessage(errorCode);
    if (!path.isEmpty())
        text += " Path: " + FileNames::ForDisplay(path);
    return EOSError(text, errorCode);
}

EOSError EOSError::CreateForCode(quint32 errorCode)
{
    return CreateWithPath(errorCode, QString());
}

// Looked up afresh from the code, so it lacks the path that CreateWithPath appends to the message.
QString EOSError::GetErrorText() const
{
    return SysErrorMessage(FErrorCode);
}

// Lines count from 0, and a count of zero or less means up to the end. With "a", "b" and "c" each
// ended by CR LF, first 1 and count 1 give "b" and its line break; count 5 is capped at the last
// line and gives "b" and "c".
QString SelectTextLines(const QString& text, int first, int count)
{
    if (text.isEmpty() || first < 0)
        return QString();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // the text's own final line break
    if (first >= lines.size())
        return QString();
    int last = count <= 0 ? lines.size() - 1 : std::min<int>(first + count - 1, lines.size() - 1);
    QString result;
    for (int i = first; i <= last; ++i)
        result += lines[i] + "\r\n";
    return result;
}

QString GetCallStackText(int count)
{
    // Skip this function's own frame.
    return SelectTextLines(currentStackText(1), 0, count);
}

QString GetThreadCallStackText(int first, int count)
{
    return SelectTextLines(currentStackText(0), first + 3, count);
}

// Other exceptions' what() bytes are read as UTF-8, the encoding SetMessage uses as well.
QString ExceptionMessage(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

QString ExceptionClassName(const std::exception& e)
{
    return demangle(typeid(e).name());
}
