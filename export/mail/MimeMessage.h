#pragma once

#include "Mail.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// The wire form of a mail (RFC 5322 with MIME, CR LF line ends): UTF-8
// headers encoded where needed, Date and Message-ID, a quoted-printable
// UTF-8 body (text or HTML) and, with attachments, multipart/mixed with each
// file base64-encoded under its name. A missing or unreadable attachment
// raises EMailException "Failed to send message: ..." naming it; so does a CR
// or LF in an address.
QByteArray BuildMimeMessage(const TMail& pMail, const QString& pCharset = QStringLiteral("utf-8"));

// What no transport can send: addresses the strict check refuses (a line
// break among them) and attachments that are no readable file. Raises
// EMailException "Failed to send message: ..." with the first of them.
void CheckMailContent(const TMail& pMail);

// The recipients of a ";"-separated list, trimmed, empty pieces dropped.
QStringList MailRecipients(const QString& pMailTo);
// The bare address of "Name <addr>" or of a bare address.
QString MailAddressOnly(const QString& pAddress);
