#pragma once

#include "SmtpTransportSettings.h"

// How the SMTP server is logged on to: not at all, with the server's
// password mechanisms, or with NTLM.
enum TCdoAuthenticationType { cdoAnonymous = 0, cdoBasic = 1, cdoNTLM = 2 };

// Character sets a message body may be written in.
enum TCdoCharset {
    ccBIG5, ccEUC_JP, ccEUC_KR, ccGB2312, ccISO_2022_JP, ccISO_2022_KR,
    ccISO_8859_1, ccISO_8859_2, ccISO_8859_3, ccISO_8859_4, ccISO_8859_5, ccISO_8859_6,
    ccISO_8859_7, ccISO_8859_8, ccISO_8859_9, ccKOI8_R, ccShift_JIS, ccUS_ASCII,
    ccUTF_7, ccUTF_8, ccISO_8859_15
};
// The MIME name ("utf-8", "iso-8859-15", ...).
QString CdoCharsetName(TCdoCharset pCharset);

// The SMTP settings the program sends with: the common ones plus the sender
// port (kept for the stored settings' sake), the log-on kind and the time-out
// in seconds that bounds connecting and any stall.
class TCdoTransportSettings : public TSmtpTransportSettings {
    Q_OBJECT
    Q_PROPERTY(int SenderPort READ GetSenderPort WRITE SetSenderPort)
    Q_PROPERTY(int ConnectionTimeout READ GetConnectionTimeout WRITE SetConnectionTimeout)
    Q_PROPERTY(TCdoAuthenticationType AuthenticationType READ GetAuthenticationType WRITE
                   SetAuthenticationType)

public:
    // Port 25, no TLS, sender port 2, anonymous, 60 seconds.
    Q_INVOKABLE explicit TCdoTransportSettings(QObject* pParent = nullptr);

    int GetSenderPort() const { return fSenderPort; }
    // An unchanged value does nothing; outside 0 to 65535 raises
    // EInvalidArgumentValue "Invalid sender port: N" and keeps the old value.
    void SetSenderPort(int pValue);
    int GetConnectionTimeout() const { return fConnectionTimeout; }
    void SetConnectionTimeout(int pValue) { fConnectionTimeout = pValue; }
    TCdoAuthenticationType GetAuthenticationType() const { return fAuthenticationType; }
    void SetAuthenticationType(TCdoAuthenticationType pValue) { fAuthenticationType = pValue; }

    // From settings of this kind the full copy, else the common fields only.
    void Assign(const TSmtpTransportSettings& pSource) override;
    // The common rules; then, with a log-on kind and an empty user name or
    // password, "Username and/or password not valid." in place of any other.
    bool IsValid(QString& pMessage) const override;

private:
    int fSenderPort = 2;
    TCdoAuthenticationType fAuthenticationType = cdoAnonymous;
    int fConnectionTimeout = 60;
};
