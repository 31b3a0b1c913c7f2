#include "SmtpMetaMail.h"

#include "CdoMessage.h"
#include "MailException.h"
#include "MimeMessage.h"
#include "SendmailMessage.h"

TSmtpMetaMail::TSmtpMetaMail(TSmtpTransportSettings* pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(pSettings)
{
}

void TSmtpMetaMail::Send()
{
    // A mail that cannot be sent fails once, without trying the other way.
    CheckMailContent(*this);
    if (!fTransportSettings)
        throw EMailException::SendFailed(QStringLiteral("No SMTP mail server address has been set."));
    TCdoMessage smtp(*fTransportSettings);
    smtp.Assign(*this);
    smtp.SetAbortCheck([this] { return AbortRequested(); });
    try {
        smtp.Send();
        return;
    } catch (const EMailException& e) {
        if (!TSendmailMessage::IsAvailable() || AbortRequested())
            throw;
        TSendmailMessage local;
        local.Assign(*this);
        local.SetAbortCheck([this] { return AbortRequested(); });
        try {
            local.Send();
        } catch (const EMailException& second) {
            throw EMailException(e.Message() + QStringLiteral("\n") + second.Message());
        }
    }
}
