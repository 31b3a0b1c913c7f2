/*
 * Builds the database layer's error objects, which carry code, source, driver text, statement and
 * time-out beside the message, and composes the text for a failed statement.
 */
#include "DBExceptions.h"

#include "Format.h"

EOleException::EOleException(const QString& message, qint64 errorCode, const QString& source)
    : Exception(message), FErrorCode(errorCode), FSource(source)
{
}

EDBError::EDBError(const QString& message, qint64 nativeError, const QString& driverText, const QString& sql,
                   int commandTimeout)
    : EOleException(message, nativeError), FDriverText(driverText), FSql(sql), FCommandTimeout(commandTimeout)
{
}

QString EDBError::StatementMessage(const QString& driverText, const QString& sql, int commandTimeout)
{
    QString text = driverText + "\r\n" + Format("SQL: %s", {sql});
    // Zero or a negative value counts as no time-out; 30 adds "Command Timeout: 30 Seconds".
    if (commandTimeout > 0)
        text += "\r\n" + Format("Command Timeout: %d Seconds", {commandTimeout});
    return text;
}

EBaseDBException::EBaseDBException(const QString& message, qint64 errorCode)
    : EOleException(message, errorCode)
{
}
