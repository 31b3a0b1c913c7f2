/*
 * Carries the failures of automation members to their callers and reads some of the values those
 * members receive. A member body runs inside Guard, which notes the caller first and calls
 * ReportCurrentException when the body throws. That method answers a bus call with an error reply
 * and a direct C++ call with a thrown EHarrowmereOLEException. Fail raises such an error with its
 * number, and the value readers use it too.
 */
#include "AutomationObject.h"

#include "DBExceptions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "HarrowmereOLEException.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDate>
#include <QRegularExpression>

QString AutomationErrorName(qint64 pCode)
{
    // A negative code becomes 0, since a D-Bus error name cannot hold a minus sign: -5 gives
    // "Harrowmere.Error.Code0".
    return QStringLiteral("Harrowmere.Error.Code%1").arg(pCode < 0 ? 0 : pCode);
}

void TAutomationObject::Fail(qint64 pCode, const QString& pMessage)
{
    throw EHarrowmereOLEException(pMessage, pCode);
}

TGlobalOptionsHM& TAutomationObject::Options() const
{
    TGlobalOptionsHM* options = fHost ? fHost->Options() : nullptr;
    if (!options)
        Fail(0, QStringLiteral("The options of the program are not loaded."));
    return *options;
}

void TAutomationObject::NoteCaller()
{
    if (calledFromDBus())
        emit Called(message().service());
}

void TAutomationObject::ReportCurrentException()
{
    qint64 code = 0;
    QString text;
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type. It
        // needs an active exception: called outside a catch block, it would end the program.
        throw;
    } catch (const EOleException& e) {
        code = e.ErrorCode();
        text = e.Message();
    } catch (const EOSError& e) {
        code = e.ErrorCode();
        text = e.Message();
    } catch (const Exception& e) {
        text = e.Message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown failure.");
    }
    if (calledFromDBus())
        sendErrorReply(AutomationErrorName(code), text);
    else
        Fail(code, text);
}

namespace AutomationValues {

int SmallCode(int pValue, const char* pName)
{
    if (pValue < -128 || pValue > 127)
        TAutomationObject::Fail(87, QStringLiteral("The value %1 of \"%2\" is out of range (-128 to 127).")
                                        .arg(pValue)
                                        .arg(QLatin1String(pName)));
    return pValue;
}

double ReadDate(const QString& pText)
{
    const QString text = pText.trimmed();
    if (text.isEmpty())
        return 0;
    TDateTime value = 0;
    if (TryStrToDateTime(text, value, FormatSettings()))
        return value;
    // Reached when the format settings reject the text. "2024.3.7" splits into 2024, 3 and 7;
    // "2024-02-30" matches too, but isValid refuses it.
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})\\D+(\\d{1,2})\\D+(\\d{1,2})$"));
    const QRegularExpressionMatch match = parts.match(text);
    if (match.hasMatch()) {
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (date.isValid())
            return EncodeDate(date.year(), date.month(), date.day());
    }
    TAutomationObject::Fail(87, QStringLiteral("Could not convert '") + pText +
                                    QStringLiteral("' to valid date (Format: 'YYYY-MM-DD')"));
}

} // namespace AutomationValues
