#pragma once

#include "ProgressControl.h"

#include <QString>

#include <functional>

// Downloads over HTTP and HTTPS, all through one client: the request names the
// application as its agent, proxies come from the environment (a proxy that
// still asks for credentials is a failure), certificates and host names are
// verified against the system's authorities or the file CURL_CA_BUNDLE names,
// and a redirect never leads from https to http.

// An HTTP or HTTPS GET. With reload no cached answer is taken. The answer is
// appended in blocks until it exceeds maxLength (0 or less: no limit). A
// failed connection or request, an HTTP error status, or a URL of any other
// scheme raises EInternetException.
void DownloadUrlAsText(const QString& url, bool reload, qint64 maxLength, QString& text);

// Saves the answer to fileName (its folder is made). The answer is written
// under a temporary name beside the target and takes the target's name only
// when it arrived whole: a failed or cancelled download leaves the target as
// it was. With useWinInet the result of DownloadUrlToFileWinInet. With
// showProgress the registered progress maker's display counts KiB and its
// Cancel ends the download: the answer is then false. A failed transfer or an
// HTTP error status raises EInternetException, a file that cannot be written
// EInOutError.
bool DownloadUrlToFile(const QString& url, const QString& fileName, bool useWinInet, bool showProgress);

// Saves the answer to fileName without progress, trying a failed connection
// once more. When the URL cannot be fetched it goes to the clipboard (for the
// user's browser) and EInternetException is raised; false when no transfer
// can be set up at all.
bool DownloadUrlToFileWinInet(const QString& url, const QString& fileName);

// What a download asks of its progress display. The widget library registers
// the maker; without one downloads show no progress.
struct TDownloadProgressRequest {
    QString Caption;
    QString LeftCaption;
    QString DoneCaption;
    quint32 DelayMs = 500;
};
using TDownloadProgressMaker = std::function<IKovProgressControlPtr(const TDownloadProgressRequest&)>;
void SetDownloadProgressMaker(TDownloadProgressMaker maker);
