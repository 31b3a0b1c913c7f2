#include "MapiMessage.h"

#include "MailException.h"

TMapiMessage::TMapiMessage(QObject* pParent) : TMail(pParent) {}

void TMapiMessage::Send()
{
    throw EMailException(QStringLiteral("Sending through the desktop mail client is not available yet."));
}

void TMapiMessage::SendMail(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                            bool pShowClientWindow)
{
    TMapiMessage mail;
    mail.SetMailTo(pRecipients);
    mail.SetSubject(pSubject);
    mail.SetBody(pBody);
    mail.SetShowMapiClientWindow(pShowClientWindow);
    mail.Send();
}

bool TMapiMessage::ProcessCommandLineOptions(const QStringList& pArguments)
{
    Q_UNUSED(pArguments);
    return false;
}
