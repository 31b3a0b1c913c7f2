#pragma once

#include "RecentlyUsedStrings.h"

#include <QString>

// Recently used paths: kept in canonical form and compared as the path
// algebra does. A fresh local path that does not exist is not stored; an
// existing file is also added to the desktop's recently used documents.
class TRecentlyUsedPaths : public TRecentlyUsedStrings {
public:
    using TRecentlyUsedStrings::TRecentlyUsedStrings;
    void Add(const QString& pPath) override;
    void Delete(const QString& pPath) override;
    void AddEntry(const QString& pPath, TDateTime pTimeStamp) override;

protected:
    // As the path algebra compares paths.
    bool SameText(const QString& pText1, const QString& pText2) const override;
    QString ClassName() const override { return QStringLiteral("TRecentlyUsedPaths"); }
};

// Adds a file to "recently-used.xbel" in $XDG_DATA_HOME (or ~/.local/share):
// its bookmark is refreshed or appended, every other entry is kept, and the
// file is replaced atomically. False when it cannot be read or written.
bool AddToDesktopRecentDocuments(const QString& pFilePath, const QString& pApplicationName = QString());
