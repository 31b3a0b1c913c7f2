#pragma once

#include <QString>

// Links to files in exported documents: a local path becomes "file://" and
// the percent-encoded path, a path on another computer ("//server/share/x")
// "smb://server/share/x". Every byte of the path on disk but the unreserved
// characters and "/" is encoded ("#", "%", "?", blanks, quotes, bytes that
// are not UTF-8), so that the link decodes to the file's very bytes.
class TFileLinks {
public:
    TFileLinks() = delete;
    static QString FileUrl(const QString& pPath);
    // The path a "file:" or "smb:" link stands for; empty for other links.
    static QString PathOfUrl(const QString& pUrl);
};
