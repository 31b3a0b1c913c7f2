/*
 * Holds the account data for sending, copies it and checks it. The setters for the old names write
 * into the same fields as the current ones, so whichever runs last wins.
 */
#include "SmtpTransportSettings.h"

#include "MailAddress.h"

TSmtpTransportSettings::TSmtpTransportSettings(QObject* pParent) : QObject(pParent) {}

void TSmtpTransportSettings::Assign(const TSmtpTransportSettings& pSource)
{
    fServerAddress = pSource.fServerAddress;
    fUsername = pSource.fUsername;
    fPassword = pSource.fPassword;
    fServerPort = pSource.fServerPort;
    fUseSSL = pSource.fUseSSL;
}

bool TSmtpTransportSettings::IsValid(QString& pMessage) const
{
    // The rules run in order and stop at the first failure. On success pMessage keeps what it
    // held, which is why TryValidate empties it first.
    if (fServerAddress.isEmpty())
        pMessage = QStringLiteral("No SMTP mail server address has been set.");
    else if (!IsValidHostName(fServerAddress, true))
        pMessage = QStringLiteral("\"%1\" is not a valid server address.").arg(fServerAddress);
    else if (!IsValidPort(fServerPort))
        pMessage = QStringLiteral("%1 is not a valid port.").arg(fServerPort);
    else
        return true;
    return false;
}

bool TSmtpTransportSettings::TryValidate(QString& pMessage) const
{
    pMessage.clear();
    return IsValid(pMessage);
}

// A value read under an old name counts only when there is one.
void TSmtpTransportSettings::SetLegacyUserName(const QString& pValue)
{
    if (!pValue.isEmpty())
        fUsername = pValue;
}

void TSmtpTransportSettings::SetLegacyServer(const QString& pValue)
{
    if (!pValue.isEmpty())
        fServerAddress = pValue;
}

void TSmtpTransportSettings::SetLegacyPort(int pValue)
{
    // LegacyZero reads back as 0, so 0 means "no old value" and leaves the port as it is.
    if (pValue > 0)
        fServerPort = pValue;
}
