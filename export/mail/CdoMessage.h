#pragma once

#include "CdoTransportSettings.h"
#include "Mail.h"

#include <QPointer>

// A mail sent over SMTP with libcurl: implicit TLS with UseSSL (port 465),
// otherwise STARTTLS when the server offers it, and always before a password
// is sent; certificates and host names are verified against the system's
// authorities or the file CURL_CA_BUNDLE names. The connection time-out
// bounds connecting and any stall. Every failure raises EMailException with
// the server's text.
class TCdoMessage : public TMail {
    Q_OBJECT
public:
    // Uses the given settings object itself: a later change reaches a mail
    // not yet sent. The settings must outlive the mail.
    explicit TCdoMessage(TCdoTransportSettings* pSettings, QObject* pParent = nullptr);
    // Uses settings of its own, filled from the given ones.
    explicit TCdoMessage(const TSmtpTransportSettings& pSettings, QObject* pParent = nullptr);
    // Settings of its own with their defaults (the options' mail object).
    Q_INVOKABLE explicit TCdoMessage(QObject* pParent = nullptr);
    ~TCdoMessage() override;

    TCdoTransportSettings* GetTransportSettings() const { return fTransportSettings; }
    // Copies the given settings into the held object.
    void SetTransportSettings(const TSmtpTransportSettings& pSettings);
    TCdoCharset GetEncoding() const { return fEncoding; }

    void Send() override;

private:
    QPointer<TCdoTransportSettings> fTransportSettings;
    TCdoCharset fEncoding = ccUTF_8;
};
