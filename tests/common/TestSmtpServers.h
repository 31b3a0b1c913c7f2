#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class QProcess;

// Private SMTP servers on loopback (python3-aiosmtpd, tests/common/
// smtp_servers.py) for the tests of one test program, with a certificate
// authority made for the run: "plain" (no TLS, no log-on), "starttls"
// (STARTTLS required, then AUTH), "implicit" (TLS from the first byte, AUTH)
// and "cleartext" (no STARTTLS, AUTH accepted in the clear, so that a client
// giving its password away is seen). The certificate names "localhost" only.
// Started on first use; CURL_CA_BUNDLE points at the run's authority while
// the servers run; stopped when the program's tests end.
class TestSmtpServers {
public:
    // The running servers; null with the reason in *whyNot when aiosmtpd or
    // openssl is missing or a server does not start.
    static TestSmtpServers* Get(QString* whyNot = nullptr);
    ~TestSmtpServers();

    int Port(const QString& pMode) const { return FPorts.value(pMode).toInt(); }
    static QString User() { return QStringLiteral("mailer"); }
    static QString Password() { return QStringLiteral("s3cret pass\u00e9"); }
    // The run's authority and one that signed nothing the servers show.
    QString CaFile() const { return FDir + QStringLiteral("/ca.pem"); }
    QString OtherCaFile() const { return FDir + QStringLiteral("/other-ca.pem"); }

    // The mails received so far (each decoded by the server into JSON:
    // mode, mail_from, rcpt_tos, header_names, subject, from, to, body_type,
    // body, attachments [{filename, content_type, data (base64)}],
    // bare_line_breaks (line ends other than CR LF), longest_line), oldest
    // first; Clear forgets them and the log-on attempts.
    QList<QJsonObject> Mails() const;
    // Waits up to pMs for at least pCount mails.
    QList<QJsonObject> WaitForMails(int pCount, int pMs) const;
    // "MODE MECHANISM LOGIN" per AUTH attempt.
    QStringList AuthAttempts() const;
    void Clear() const;

    void Stop();

private:
    TestSmtpServers() = default;
    bool Start(QString* whyNot);

    QString FDir;
    QJsonObject FPorts;
    QByteArray FOldCaBundle;
    std::unique_ptr<QProcess> FProcess;
};
