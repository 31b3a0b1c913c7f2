/*
 * Fetches HTTP and HTTPS addresses through libcurl, into a string or into a file. The entry
 * functions check the URL, build a TTransfer with a write callback and the object that receives
 * the body, and run it. For files, TPartialFile collects the bytes under a temporary name and
 * Commit renames it after a successful transfer; its destructor removes it otherwise. The
 * callbacks stop a transfer by returning a value libcurl takes as failure, and leave a mark in
 * their own object so that the code after Perform can tell the reasons apart.
 */
#include "UrlDownload.h"

#include "ClipboardText.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "Path.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace {

// Guards gProgressMaker, which one thread may replace while another starts a download.
QMutex gMakerLock;
TDownloadProgressMaker gProgressMaker;

void ensureCurl()
{
    // curl_global_init belongs before other libcurl use and runs once per process; call_once makes
    // threads that arrive together wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QUrl checkedUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw EInternetException(QStringLiteral("The URL \"") + url + QStringLiteral("\" is not an HTTP URL."));
    return parsed;
}

// What the header callback saw of the answers, redirects included.
struct THeaderWatch {
    // Needed to ask for the address whose answer is being read; Downgrade later tells this stop
    // from other write errors.
    CURL* Curl = nullptr;
    bool Downgrade = false;
};

// A redirect from an https answer to an http address would carry the request
// (and what it fetches) into the clear: the transfer stops before following it.
size_t watchHeader(char* buffer, size_t size, size_t nitems, void* userdata)
{
    auto* watch = static_cast<THeaderWatch*>(userdata);
    const size_t n = size * nitems;
    // The header data has no terminating null, so its length comes from n.
    const QByteArray line = QByteArray::fromRawData(buffer, qsizetype(n)).trimmed();
    if (line.size() > 9 && line.left(9).toLower() == "location:") {
        const char* current = nullptr;
        curl_easy_getinfo(watch->Curl, CURLINFO_EFFECTIVE_URL, &current);
        const QUrl from(QString::fromUtf8(current ? current : ""));
        const QUrl to = from.resolved(QUrl(QString::fromUtf8(line.mid(9).trimmed())));
        if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
            to.scheme().compare(u"https", Qt::CaseInsensitive) != 0) {
            watch->Downgrade = true;
            // Any count other than n makes libcurl end the transfer with an error.
            return 0;
        }
    }
    return n;
}

// One transfer of our single HTTP client, set up the same way for every
// download; the body goes to the write function given.
class TTransfer {
public:
    // When no handle can be made, FCurl stays null and no option is set, so callers must test
    // Handle() before Perform.
    TTransfer(const QUrl& url, bool reload, curl_write_callback write, void* writeData)
    {
        ensureCurl();
        FCurl = curl_easy_init();
        if (!FCurl)
            return;
        FUrl = url.toEncoded();
        QString title = QCoreApplication::applicationName();
        if (title.isEmpty())
            title = QStringLiteral("Harrowmere");
        FAgent = title.toUtf8();
        if (reload) {
            FHeaders = curl_slist_append(FHeaders, "Cache-Control: no-cache");
            FHeaders = curl_slist_append(FHeaders, "Pragma: no-cache");
        }
        FWatch.Curl = FCurl;
        // A start over https allows https redirects only. A start over http may move up to https;
        // a later step back down is then caught by watchHeader.
        const bool secure = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        curl_easy_setopt(FCurl, CURLOPT_URL, FUrl.constData());
        curl_easy_setopt(FCurl, CURLOPT_USERAGENT, FAgent.constData());
        curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(FCurl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(FCurl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(FCurl, CURLOPT_HEADERFUNCTION, watchHeader);
        curl_easy_setopt(FCurl, CURLOPT_HEADERDATA, &FWatch);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A server that stops sending for a minute will not send again.
        curl_easy_setopt(FCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Less than 1 byte per second over 60 seconds ends the transfer. There is no limit on the
        // total time, so a large, slow download may go on.
        curl_easy_setopt(FCurl, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYHOST, 2L);
        const QByteArray caBundle = qgetenv("CURL_CA_BUNDLE");
        if (!caBundle.isEmpty())
            curl_easy_setopt(FCurl, CURLOPT_CAINFO, caBundle.constData());
        curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, FErrorText);
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, writeData);
        curl_easy_setopt(FCurl, CURLOPT_BUFFERSIZE, 256L * 1024);
        if (FHeaders)
            curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, FHeaders);
        // Proxies come from the environment (http_proxy, https_proxy) as
        // libcurl reads them; their credentials, if any, from the proxy URL.
        curl_easy_setopt(FCurl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    ~TTransfer()
    {
        curl_slist_free_all(FHeaders);
        if (FCurl)
            curl_easy_cleanup(FCurl);
    }
    // A copy would release the handle and the header list twice, and libcurl would still point to
    // the first object's FWatch and FErrorText.
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    CURL* Handle() const { return FCurl; }

    // Runs the transfer: CURLE_OK, or the failure; Status is the last answer's.
    CURLcode Perform()
    {
        FResult = curl_easy_perform(FCurl);
        // Asked after a failure too: status 0 then shows that no answer came, which Unanswered
        // relies on.
        curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &FStatus);
        return FResult;
    }
    long Status() const { return FStatus; }
    // No answer came at all: nothing was reached, worth one more try.
    bool Unanswered() const { return FResult != CURLE_OK && FStatus == 0 && !FWatch.Downgrade; }

    // Raises EInternetException for a failed transfer or an HTTP error status.
    void RaiseFailure(const QString& url) const
    {
        QString detail;
        int code = int(FResult);
        // Tested first, because libcurl reports the stop by watchHeader with an error code of its
        // own that would hide the reason.
        if (FWatch.Downgrade) {
            detail = QStringLiteral("a secure address redirected to an insecure one");
        } else if (FResult != CURLE_OK && FResult != CURLE_HTTP_RETURNED_ERROR) {
            detail = FErrorText[0] ? QString::fromUtf8(FErrorText) : QString::fromUtf8(curl_easy_strerror(FResult));
        } else {
            // Reached through CURLOPT_FAILONERROR for files, and with CURLE_OK for a text whose
            // status is 400 or more. The reported code is then the HTTP status, not libcurl's.
            detail = QStringLiteral("HTTP status %1").arg(FStatus);
            code = int(FStatus);
        }
        EInternetException::SetLastInternetError(code, detail);
        throw EInternetException(QStringLiteral("Download of \"") + url + QStringLiteral("\" failed: ") + detail);
    }

private:
    CURL* FCurl = nullptr;
    // libcurl does not copy this list, so it has to live as long as the transfer.
    curl_slist* FHeaders = nullptr;
    QByteArray FUrl;
    QByteArray FAgent;
    THeaderWatch FWatch;
    char FErrorText[CURL_ERROR_SIZE] = {};
    CURLcode FResult = CURLE_OK;
    long FStatus = 0;
};

struct TTextDownload {
    QByteArray data;
    qint64 maxLength = 0;
    bool truncated = false;
};

size_t appendBlock(char* ptr, size_t size, size_t nmemb, void* userdata)
{
    auto* d = static_cast<TTextDownload*>(userdata);
    const size_t n = size * nmemb;
    // Blocks of 1,024 bytes are appended until the limit is exceeded.
    for (size_t off = 0; off < n; off += 1024) {
        // Tested before each block, so the result may pass the limit by up to one block. With
        // maxLength 3000 and one large delivery, 1024, 2048 and 3072 bytes are stored and the
        // fourth block is refused.
        if (d->maxLength > 0 && d->data.size() > d->maxLength) {
            d->truncated = true;
            return 0; // stops the transfer; not an error for the caller
        }
        d->data.append(ptr + off, qsizetype(std::min<size_t>(1024, n - off)));
    }
    return n;
}

// The answer's bytes under a temporary name beside the target; Commit gives
// it the target's name, otherwise the destructor removes it.
class TPartialFile {
public:
    // The temporary file lies in the target's folder, so Commit can rename it within one file
    // system.
    explicit TPartialFile(const QString& fileName) : FTarget(FileNames::Encode(fileName))
    {
        const QString folder = TPath::ExtractFilePath(fileName);
        if (!folder.isEmpty())
            IOForceDirectories(folder);
        const QString base = fileName + QStringLiteral(".part-");
        for (int attempt = 0; FHandle < 0; ++attempt) {
            FName = FileNames::Encode(base + QString::number(QRandomGenerator::global()->generate(), 36));
            // O_EXCL makes open fail on an existing name, so a foreign file is not overwritten. A
            // taken name leads to another random one, until the 102nd collision raises.
            FHandle = ::open(FName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FHandle < 0 && (errno != EEXIST || attempt > 100))
                RaiseLastOSError(fileName);
        }
    }
    ~TPartialFile()
    {
        // Runs for failed, cancelled and raised downloads as well; after Commit the handle is -1
        // and the file stays.
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FCommitted)
            ::unlink(FName.constData());
    }
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    bool Write(const char* data, size_t size)
    {
        // write may take fewer bytes than asked, so the loop goes on with the rest. An interrupted
        // call is repeated, and a result of 0 counts as a full disk.
        while (size > 0) {
            const ssize_t n = ::write(FHandle, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                FError = n < 0 ? GetLastOSError() : WinErrorFromErrno(ENOSPC);
                return false;
            }
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    quint32 Error() const { return FError; }

    void Commit(const QString& fileName)
    {
        // Closed before the rename, since close can still report a failed write. The handle is
        // forgotten even on failure, so the destructor does not close it again.
        const int closed = ::close(FHandle);
        FHandle = -1;
        if (closed != 0 || ::rename(FName.constData(), FTarget.constData()) != 0)
            RaiseLastOSError(fileName);
        FCommitted = true;
    }

private:
    QByteArray FTarget;
    QByteArray FName;
    int FHandle = -1;
    quint32 FError = 0;
    bool FCommitted = false;
};

size_t writeToFile(char* ptr, size_t size, size_t nmemb, void* userdata)
{
    const size_t n = size * nmemb;
    // Returning 0 gives CURLE_WRITE_ERROR; the cause waits in Error().
    return static_cast<TPartialFile*>(userdata)->Write(ptr, n) ? n : 0;
}

// The display counts KiB: its maximum follows the announced size, its
// position the bytes that arrived; its Cancel stops the transfer.
struct TProgressState {
    IKovProgressControl* Progress = nullptr;
    curl_off_t Previous = 0;
};

int reportProgress(void* userdata, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TProgressState*>(userdata);
    IKovProgressControl* progress = state->Progress;
    // total is 0 while the size is unknown, and the maximum then stays as it is. 5,000,000 bytes
    // give 4882.
    if (total > 0 && int(total / 1024) != progress->GetMax())
        progress->SetMax(int(total / 1024));
    // Subtracts rounded positions instead of rounding the difference: from 1500 to 2100 bytes is 2
    // - 1 = 1 step, whereas 600 / 1024 would give 0 and small pieces would never count.
    const int delta = int(now / 1024 - state->Previous / 1024);
    state->Previous = now;
    if (delta != 0)
        progress->StepBy(delta);
    // A value other than 0 makes Perform return CURLE_ABORTED_BY_CALLBACK.
    return progress->IsCancelled() ? 1 : 0;
}

enum class TFetch { Done, Cancelled, Unanswered };

// One attempt at saving url's answer to fileName.
TFetch fetchToFile(const QString& url, const QUrl& parsed, const QString& fileName, IKovProgressControl* progress,
                   bool reload, bool mayRetry)
{
    // Declared before the transfer that writes to it, so it is destroyed after it.
    TPartialFile file(fileName);
    TTransfer transfer(parsed, reload, writeToFile, &file);
    if (!transfer.Handle())
        throw EInternetException(QStringLiteral("The connection could not be opened."));
    // An error page is not the file asked for: nothing of it is written.
    curl_easy_setopt(transfer.Handle(), CURLOPT_FAILONERROR, 1L);
    TProgressState state{progress, 0};
    if (progress) {
        curl_easy_setopt(transfer.Handle(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFODATA, &state);
    }
    const CURLcode rc = transfer.Perform();
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return TFetch::Cancelled;
    // A write error has two sources: the disk, which sets Error(), and a stopped redirect, which
    // does not and falls through to RaiseFailure.
    if (rc == CURLE_WRITE_ERROR && file.Error() != 0)
        throw EOSError::CreateWithPath(file.Error(), fileName);
    if (rc != CURLE_OK) {
        // With mayRetry a missing answer is returned, not raised, so the caller can try again.
        if (mayRetry && transfer.Unanswered())
            return TFetch::Unanswered;
        transfer.RaiseFailure(url);
    }
    file.Commit(fileName);
    return TFetch::Done;
}

} // namespace

void SetDownloadProgressMaker(TDownloadProgressMaker maker)
{
    QMutexLocker lock(&gMakerLock);
    gProgressMaker = std::move(maker);
}

void DownloadUrlAsText(const QString& url, bool reload, qint64 maxLength, QString& text)
{
    // Cleared first, so the caller holds an empty text when an exception leaves.
    text.clear();
    const QUrl parsed = checkedUrl(url);
    TTextDownload download;
    download.maxLength = maxLength;
    TTransfer transfer(parsed, reload, appendBlock, &download);
    if (!transfer.Handle())
        throw EInternetException(QStringLiteral("The connection could not be opened."));
    const CURLcode rc = transfer.Perform();
    // A write error caused by the length limit counts as success. The status is tested here
    // because this transfer does not set CURLOPT_FAILONERROR.
    if ((rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && download.truncated)) || transfer.Status() >= 400)
        transfer.RaiseFailure(url);
    text = QString::fromUtf8(download.data);
}

bool DownloadUrlToFile(const QString& url, const QString& fileName, bool useWinInet, bool showProgress)
{
    if (useWinInet)
        return DownloadUrlToFileWinInet(url, fileName);
    const QUrl parsed = checkedUrl(url);
    IKovProgressControlPtr progress;
    if (showProgress) {
        TDownloadProgressMaker maker;
        {
            // Copied under the lock and called after it is released, so a slow maker, or one that
            // registers another, does not block on it.
            QMutexLocker lock(&gMakerLock);
            maker = gProgressMaker;
        }
        if (maker) {
            const QString title = QCoreApplication::applicationName();
            progress = maker({title + QStringLiteral(" Download Progress"), QStringLiteral("Left Kb:"),
                              QStringLiteral("Downloaded Kb:"), 500});
        }
    }
    // The display closes however the download ends.
    struct TCloser {
        IKovProgressControl* Progress;
        ~TCloser()
        {
            if (Progress)
                Progress->Close();
        }
    } closer{progress.get()};
    if (progress)
        progress->Show();
    // Without a retry, Unanswered cannot come back; false therefore means cancelled.
    return fetchToFile(url, parsed, fileName, progress.get(), false, false) == TFetch::Done;
}

bool DownloadUrlToFileWinInet(const QString& url, const QString& fileName)
{
    ensureCurl();
    {
        // Only tests whether a handle can be made, so that this case answers false before
        // fetchToFile would raise for it.
        CURL* probe = curl_easy_init();
        if (!probe)
            return false;
        curl_easy_cleanup(probe);
    }
    try {
        // Inside the try block, so a malformed URL goes to the clipboard too.
        const QUrl parsed = checkedUrl(url);
        // The second attempt passes false for mayRetry, so it either succeeds or raises. Cancelled
        // cannot occur, as no progress display is given.
        if (fetchToFile(url, parsed, fileName, nullptr, true, true) == TFetch::Unanswered)
            fetchToFile(url, parsed, fileName, nullptr, true, false);
        return true;
    } catch (const EInternetException&) {
        // The user can still fetch it with a browser.
        WriteClipboardText(url);
        throw;
    }
}
