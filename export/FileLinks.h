#pragma once

#include <QString>

// Links to files in exported documents: a local path becomes "file://" and
// the percent-encoded path, a path on another computer ("//server/share/x")
// "smb://server/share/x"; "#", "%", "?", blanks and every byte outside
// ASCII are encoded, so that the link decodes to the path again.
class TFileLinks {
public:
    TFileLinks() = delete;
    static QString FileUrl(const QString& pPath);
    // The path a "file:" or "smb:" link stands for; empty for other links.
    static QString PathOfUrl(const QString& pUrl);
};
