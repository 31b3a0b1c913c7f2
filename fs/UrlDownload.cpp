#include "UrlDownload.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

struct TDownload {
    QByteArray data;
    qint64 maxLength = 0;
    bool truncated = false;
};

size_t appendBlock(char* ptr, size_t size, size_t nmemb, void* userdata)
{
    auto* d = static_cast<TDownload*>(userdata);
    const size_t n = size * nmemb;
    // Blocks of 1,024 bytes are appended until the limit is exceeded.
    for (size_t off = 0; off < n; off += 1024) {
        if (d->maxLength > 0 && d->data.size() > d->maxLength) {
            d->truncated = true;
            return 0; // stops the transfer; not an error for the caller
        }
        d->data.append(ptr + off, qsizetype(std::min<size_t>(1024, n - off)));
    }
    return n;
}

void ensureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

void DownloadUrlAsText(const QString& url, bool reload, qint64 maxLength, QString& text)
{
    text.clear();
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https"))
        throw EInternetException(QStringLiteral("The URL \"") + url +
                                 QStringLiteral("\" is not an HTTP URL."));
    ensureCurl();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw EInternetException(QStringLiteral("The connection could not be opened."));

    TDownload download;
    download.maxLength = maxLength;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = parsed.toEncoded();
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QStringLiteral("Harrowmere");
    const QByteArray agent = title.toUtf8();
    curl_slist* headers = nullptr;
    if (reload) {
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
    }
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Proxies come from the environment (http_proxy, https_proxy) as libcurl reads them.
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && download.truncated)) {
        const QString detail =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        EInternetException::SetLastInternetError(int(rc), detail);
        throw EInternetException(QStringLiteral("Download of \"") + url + QStringLiteral("\" failed: ") +
                                 detail);
    }
    // An error page is no answer: the caller would read it as the content.
    if (status >= 400) {
        const QString detail = QStringLiteral("HTTP status %1").arg(status);
        EInternetException::SetLastInternetError(int(status), detail);
        throw EInternetException(QStringLiteral("Download of \"") + url + QStringLiteral("\" failed: ") +
                                 detail);
    }
    text = QString::fromUtf8(download.data);
}
