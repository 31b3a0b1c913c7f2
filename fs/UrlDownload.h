#pragma once

#include <QString>

// An HTTP or HTTPS GET. The request names the application as its agent; with
// reload no cached answer is taken. The answer is appended in blocks until it
// exceeds maxLength (0 or less: no limit). A failed connection or request, an
// HTTP error status, or a URL of any other scheme raises EInternetException.
void DownloadUrlAsText(const QString& url, bool reload, qint64 maxLength, QString& text);
