#pragma once

#include "Exceptions.h"

// Errors of the database layer. EOleException is what the access layer
// raises for any error the database or its driver reports (the callers catch
// it as "a database error"); EBaseDBException and its descendants are the
// system's own, raised with an error code of -1 unless a driver code is known.
class EOleException : public Exception {
public:
    EOleException(const QString& message, qint64 errorCode, const QString& source = QString());
    qint64 ErrorCode() const { return FErrorCode; }
    const QString& Source() const { return FSource; }

private:
    qint64 FErrorCode;
    QString FSource;
};

// A statement or connection that the database refused. ErrorCode() is the
// driver's native error code (Firebird SQLCODE, MariaDB error number, ODBC
// native error); DriverText() the database's own message.
class EDBError : public EOleException {
public:
    EDBError(const QString& message, qint64 nativeError, const QString& driverText, const QString& sql,
             int commandTimeout);
    qint64 NativeError() const { return ErrorCode(); }
    const QString& DriverText() const { return FDriverText; }
    const QString& Sql() const { return FSql; }
    int CommandTimeout() const { return FCommandTimeout; }

    // The message of a failed statement: the database's text, then "SQL: "
    // with the statement and, when one is set, the command time-out.
    static QString StatementMessage(const QString& driverText, const QString& sql, int commandTimeout);

private:
    QString FDriverText;
    QString FSql;
    int FCommandTimeout;
};

// The connection to the server broke (server gone, network lost): the
// statement did not run, and the connection must be opened again.
class EDBConnectionLost : public EDBError {
public:
    using EDBError::EDBError;
};

class EBaseDBException : public EOleException {
public:
    explicit EBaseDBException(const QString& message, qint64 errorCode = -1);
};

class EConnectionFailedException : public EBaseDBException {
public:
    using EBaseDBException::EBaseDBException;
};

class ECommandExecuteDBException : public EBaseDBException {
public:
    using EBaseDBException::EBaseDBException;
};

class EDBInsufficientRightsException : public EBaseDBException {
public:
    using EBaseDBException::EBaseDBException;
};

class EHRMDatabaseException : public EBaseDBException {
public:
    using EBaseDBException::EBaseDBException;
};
