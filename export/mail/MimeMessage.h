#pragma once

#include "Mail.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// The wire form of a mail (RFC 5322 with MIME, CR LF line ends): UTF-8
// headers encoded where needed, Date and Message-ID, a quoted-printable
// UTF-8 body (text or HTML) and, with attachments, multipart/mixed with each
// file base64-encoded under its name. A missing or unreadable attachment
// raises EMailException naming it; so does a CR or LF in an address.
QByteArray BuildMimeMessage(const TMail& pMail, const QString& pCharset = QStringLiteral("utf-8"));

// The recipients of a ";"-separated list, trimmed, empty pieces dropped.
QStringList MailRecipients(const QString& pMailTo);
// The bare address of "Name <addr>" or of a bare address.
QString MailAddressOnly(const QString& pAddress);
