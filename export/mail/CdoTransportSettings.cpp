/*
 * Adds port, log-on and time-out handling to the common SMTP settings, and maps character sets to
 * their names. Assign and IsValid run the base class first and then add their own fields and rule.
 */
#include "CdoTransportSettings.h"

#include "Exceptions.h"
#include "MailAddress.h"

QString CdoCharsetName(TCdoCharset pCharset)
{
    // The order must match TCdoCharset, since the enum value is the index: ccUTF_8 is 19 and picks
    // "utf-8". Values outside the table also give "utf-8".
    static const char* const names[] = {
        "big5",       "euc-jp",     "euc-kr",     "gb2312",     "iso-2022-jp", "iso-2022-kr", "iso-8859-1",
        "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",  "iso-8859-7",  "iso-8859-8",
        "iso-8859-9", "koi8-r",     "shift-jis",  "us-ascii",   "utf-7",       "utf-8",       "iso-8859-15"};
    const int i = int(pCharset);
    return i >= 0 && i < int(std::size(names)) ? QString::fromLatin1(names[i]) : QStringLiteral("utf-8");
}

TCdoTransportSettings::TCdoTransportSettings(QObject* pParent) : TSmtpTransportSettings(pParent) {}

void TCdoTransportSettings::SetSenderPort(int pValue)
{
    if (pValue == fSenderPort)
        return;
    if (!IsValidPort(pValue))
        throw EInvalidArgumentValue(QStringLiteral("Invalid sender port: ") + QString::number(pValue));
    fSenderPort = pValue;
}

void TCdoTransportSettings::Assign(const TSmtpTransportSettings& pSource)
{
    TSmtpTransportSettings::Assign(pSource);
    // The cast gives null for settings of another kind; the three fields here then keep their
    // present values.
    if (const auto* cdo = qobject_cast<const TCdoTransportSettings*>(&pSource)) {
        fSenderPort = cdo->fSenderPort;
        fAuthenticationType = cdo->fAuthenticationType;
        fConnectionTimeout = cdo->fConnectionTimeout;
    }
}

bool TCdoTransportSettings::IsValid(QString& pMessage) const
{
    bool valid = TSmtpTransportSettings::IsValid(pMessage);
    if (fAuthenticationType != cdoAnonymous && (GetUsername().isEmpty() || GetPassword().isEmpty())) {
        pMessage = QStringLiteral("Username and/or password not valid.");
        valid = false;
    }
    return valid;
}
