/*
 * Sends a mail by copying it into a network mail and, when that raises EMailException, into a
 * local one. Other exception types pass straight through.
 */
#include "SmtpMetaMail.h"

#include "CdoMessage.h"
#include "MailException.h"
#include "SendmailMessage.h"

TSmtpMetaMail::TSmtpMetaMail(TSmtpTransportSettings* pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(pSettings)
{
}

void TSmtpMetaMail::Send()
{
    TCdoMessage smtp(*fTransportSettings);
    smtp.Assign(*this);
    smtp.SetAbortCheck([this] { return AbortRequested(); });
    try {
        smtp.Send();
        return;
    } catch (const EMailException& e) {
        // An aborted send must not go out by the other route, so the first failure is raised again
        // unchanged.
        if (!TSendmailMessage::IsAvailable() || AbortRequested())
            throw;
        TSendmailMessage local;
        local.Assign(*this);
        try {
            local.Send();
        } catch (const EMailException& second) {
            throw EMailException(e.Message() + QStringLiteral("\n") + second.Message());
        }
    }
}
