/*
 * Ties a mail to its SMTP settings, either borrowed from the caller or owned as a child object
 * that Qt deletes with the mail. SetTransportSettings writes into whichever is held, so other
 * users of a borrowed object see the change.
 */
#include "CdoMessage.h"

#include "MailException.h"

TCdoMessage::TCdoMessage(TCdoTransportSettings* pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(pSettings)
{
}

TCdoMessage::TCdoMessage(const TSmtpTransportSettings& pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(new TCdoTransportSettings(this))
{
    fTransportSettings->Assign(pSettings);
}

TCdoMessage::TCdoMessage(QObject* pParent) : TMail(pParent), fTransportSettings(new TCdoTransportSettings(this)) {}

TCdoMessage::~TCdoMessage() = default;

void TCdoMessage::SetTransportSettings(const TSmtpTransportSettings& pSettings)
{
    fTransportSettings->Assign(pSettings);
}

void TCdoMessage::Send()
{
    throw EMailException(QStringLiteral("Failed to send message: %1").arg(QStringLiteral("not built")));
}
