#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// The exception family of the system. Every class keeps a message text and,
// where the system asks for it, the exception that was being handled when it
// was created (its inner exception).
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    ~Exception() override;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    // The exception being handled when this one was created; null if none.
    std::exception_ptr InnerException() const { return FInnerException; }
    // The class name as the system shows it in log lines ("EKovException").
    QString ClassName() const;

    const char* what() const noexcept override { return FWhat.constData(); }

protected:
    void RecordInnerException();

private:
    QString FMessage;
    QByteArray FWhat;
    std::exception_ptr FInnerException;
};

// Conversion and format errors of the platform (bad format text, argument
// that does not fit its placeholder, malformed number or date text).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EKovException : public Exception {
public:
    explicit EKovException(const QString& message);
};

class EInvalidArgumentValue : public EKovException {
public:
    explicit EInvalidArgumentValue(const QString& message);
    EInvalidArgumentValue(const QString& paramName, const QString& paramValue, const QString& error);
};

class EArgumentNilException : public EInvalidArgumentValue {
public:
    explicit EArgumentNilException(const QString& paramName);
};

class EInternetException : public EKovException {
public:
    // Takes the text of the last transfer error of the calling thread.
    EInternetException();
    explicit EInternetException(const QString& message) : EKovException(message) {}
    static QString GetInternetErrorMessageText();
    // Records the failing transfer's error text for the calling thread.
    static void SetLastInternetError(int code, const QString& text);
};

class EDLLLoadError : public EKovException {
public:
    using EKovException::EKovException;
};

class EUnknownValueException : public EKovException {
public:
    using EKovException::EKovException;
};

class ENotImplemented : public Exception {
public:
    ENotImplemented();
    explicit ENotImplemented(const QString& message) : Exception(message) {}
};

class EUnknownEnumException : public Exception {
public:
    EUnknownEnumException(const QString& enumTypeName, qint64 ordinal);
    EUnknownEnumException(const QString& enumTypeName, qint64 ordinal, const QString& valueName);

    // The form used throughout the system: names the type and the value.
    // Works for enums registered with Q_ENUM / Q_ENUM_NS; others show the ordinal.
    template <typename E> static EUnknownEnumException CreateForEnum(E value);
};

class EKOVTestException : public Exception {
public:
    EKOVTestException();
};

class EDotNetException : public Exception {
public:
    EDotNetException(const QString& message, const QString& type, const QString& callStack,
                     const QString& nativeCallStack, const QString& source, const QString& helpLink);
    const QString& ExceptionType() const { return FType; }
    const QString& ExceptionMessage() const { return FMessageText; }
    const QString& CallStack() const { return FCallStack; }
    const QString& SourceDLL() const { return FSourceDLL; }
    const QString& OriginalCallStack() const { return fOriginalCallStack; }

private:
    QString FType;
    QString FMessageText;
    QString FCallStack;
    QString FSourceDLL;
    QString FHelpLink;
    QString fOriginalCallStack;
};

// Operating-system errors, carrying the error number of the system's error
// vocabulary (Windows numbering, see SysErrors.h).
class EOSError : public Exception {
public:
    EOSError(const QString& message, quint32 errorCode);
    static EOSError CreateWithPath(quint32 errorCode, const QString& path);
    static EOSError CreateForCode(quint32 errorCode);
    quint32 ErrorCode() const { return FErrorCode; }
    QString GetErrorText() const;

private:
    quint32 FErrorCode;
};

// Call-stack texts: one line per frame, each ended by CR LF.
QString SelectTextLines(const QString& text, int first, int count);
QString GetCallStackText(int count);
QString GetThreadCallStackText(int first, int count);

// The message of any exception object: the system's own text for ours,
// what() for others.
QString ExceptionMessage(const std::exception& e);
QString ExceptionClassName(const std::exception& e);

#include "EnumNames.h"

template <typename E> EUnknownEnumException EUnknownEnumException::CreateForEnum(E value)
{
    return EUnknownEnumException(EnumTypeName<E>(), static_cast<qint64>(value), EnumValueName(value));
}
