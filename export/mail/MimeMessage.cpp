/*
 * Cuts a recipient text into trimmed addresses and takes the bare address out of a form with a
 * display name.
 */
#include "MimeMessage.h"

#include "MailAddress.h"
#include "MailException.h"

QByteArray BuildMimeMessage(const TMail&, const QString&)
{
    throw EMailException(QStringLiteral("not built"));
}

QStringList MailRecipients(const QString& pMailTo)
{
    QStringList result;
    for (const QString& piece : SplitEmailAddressList(pMailTo))
        if (!piece.trimmed().isEmpty())
            result << piece.trimmed();
    return result;
}

QString MailAddressOnly(const QString& pAddress)
{
    const qsizetype open = pAddress.lastIndexOf(u'<');
    const qsizetype close = pAddress.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return pAddress.mid(open + 1, close - open - 1).trimmed();
    return pAddress.trimmed();
}
