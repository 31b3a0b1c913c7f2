#include "CdoMessage.h"

#include "MailAddress.h"
#include "MailException.h"
#include "MimeMessage.h"

#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> gImplicitTlsPort{465};

void ensureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TUpload {
    QByteArray Data;
    qsizetype Position = 0;
};

size_t readMessage(char* pBuffer, size_t pSize, size_t pCount, void* pUpload)
{
    auto* upload = static_cast<TUpload*>(pUpload);
    const size_t n = std::min<size_t>(pSize * pCount, size_t(upload->Data.size() - upload->Position));
    memcpy(pBuffer, upload->Data.constData() + upload->Position, n);
    upload->Position += qsizetype(n);
    return n;
}

// What the send keeps of the conversation: the server's last refusal (a
// reply of class 4 or 5), for the error message. Nothing of it is logged, and what the client sends (the
// log-on among it) is not kept at all.
struct TConversation {
    const TMail* Mail = nullptr;
    QByteArray LastRefusal;
};

int keepServerReply(CURL*, curl_infotype pType, char* pData, size_t pSize, void* pConversation)
{
    if (pType == CURLINFO_HEADER_IN) {
        auto* conversation = static_cast<TConversation*>(pConversation);
        const QByteArray line = QByteArray(pData, qsizetype(pSize)).trimmed();
        // Of a multi-line reply ("550-...") the last line is kept.
        if (line.startsWith('4') || line.startsWith('5'))
            conversation->LastRefusal = line;
    }
    return 0;
}

int checkAbort(void* pConversation, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TConversation*>(pConversation)->Mail->AbortRequested() ? 1 : 0;
}

struct TCurlEasy {
    CURL* Handle = curl_easy_init();
    curl_slist* Recipients = nullptr;
    ~TCurlEasy()
    {
        curl_slist_free_all(Recipients);
        if (Handle)
            curl_easy_cleanup(Handle);
    }
};

QString hostForUrl(const QString& pHost)
{
    return pHost.contains(u':') ? u'[' + pHost.section(u'%', 0, 0) + u']' : pHost;
}

} // namespace

TCdoMessage::TCdoMessage(TCdoTransportSettings* pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(pSettings)
{
}

TCdoMessage::TCdoMessage(const TSmtpTransportSettings& pSettings, QObject* pParent)
    : TMail(pParent), fTransportSettings(new TCdoTransportSettings(this))
{
    fTransportSettings->Assign(pSettings);
}

TCdoMessage::TCdoMessage(QObject* pParent)
    : TMail(pParent), fTransportSettings(new TCdoTransportSettings(this))
{
}

TCdoMessage::~TCdoMessage() = default;

void TCdoMessage::SetTransportSettings(const TSmtpTransportSettings& pSettings)
{
    fTransportSettings->Assign(pSettings);
}

int TCdoMessage::ImplicitTlsPort()
{
    return gImplicitTlsPort;
}

void TCdoMessage::SetImplicitTlsPort(int pPort)
{
    gImplicitTlsPort = pPort;
}

void TCdoMessage::Send()
{
    if (!fTransportSettings)
        throw EMailException::SendFailed(QStringLiteral("No SMTP mail server address has been set."));
    const TCdoTransportSettings& settings = *fTransportSettings;
    QString invalid;
    // The server name goes into a URL and the addresses into SMTP commands:
    // what the checks refuse is never sent.
    if (!settings.TryValidate(invalid))
        throw EMailException::SendFailed(invalid);
    CheckMailContent(*this);

    TUpload upload;
    upload.Data = BuildMimeMessage(*this, CdoCharsetName(GetEncoding()));

    ensureCurl();
    TCurlEasy curl;
    if (!curl.Handle)
        throw EMailException::SendFailed(QStringLiteral("The connection could not be opened."));
    CURL* h = curl.Handle;

    const bool implicitTls = settings.GetUseSSL() && settings.GetServerPort() == gImplicitTlsPort;
    const bool logOn = settings.GetAuthenticationType() != cdoAnonymous;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    hostForUrl(settings.GetServerAddress()))
                               .arg(settings.GetServerPort())
                               .toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A password is never sent in the clear: with a log-on, or when TLS is
    // asked for, the connection is encrypted before anything else is said.
    if (!implicitTls && (settings.GetUseSSL() || logOn))
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = qgetenv("CURL_CA_BUNDLE");
    if (!caBundle.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());

    const QByteArray user = settings.GetUsername().toUtf8();
    const QByteArray password = settings.GetPassword().toUtf8();
    if (logOn) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS,
                         settings.GetAuthenticationType() == cdoNTLM ? "AUTH=NTLM" : "AUTH=*");
    }

    const long timeout = std::max(1, settings.GetConnectionTimeout());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);

    const QByteArray from = '<' + MailAddressOnly(GetMailFrom()).toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    for (const QString& recipient : MailRecipients(GetMailTo()))
        curl.Recipients =
            curl_slist_append(curl.Recipients, ('<' + MailAddressOnly(recipient).toUtf8() + '>').constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, curl.Recipients);

    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.Data.size()));

    TConversation conversation;
    conversation.Mail = this;
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, keepServerReply);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &conversation);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK)
        return;
    QString reason;
    if (result == CURLE_ABORTED_BY_CALLBACK)
        reason = QStringLiteral("The sending was cancelled.");
    else if (result == CURLE_USE_SSL_FAILED)
        reason = QStringLiteral("The server %1 offers no encrypted connection (STARTTLS); the log-on "
                                "is not sent in the clear.")
                     .arg(settings.GetServerAddress());
    else
        reason = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(result));
    if (result != CURLE_ABORTED_BY_CALLBACK && !conversation.LastRefusal.isEmpty())
        reason += QStringLiteral(" (%1)").arg(QString::fromUtf8(conversation.LastRefusal));
    throw EMailException::SendFailed(reason);
}
