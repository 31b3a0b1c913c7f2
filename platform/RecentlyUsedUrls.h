#pragma once

#include <QString>
#include <QStringList>

// The addresses the user used lately, as the desktop records them: the
// recently used files ($XDG_DATA_HOME/recently-used.xbel, newest first) and
// the bookmarked places ($XDG_CONFIG_HOME/gtk-3.0/bookmarks). Missing or
// broken files give empty lists.
class TRecentlyUsedUrls {
public:
    static QString HistoryFile();
    static QString BookmarksFile();
    // The hrefs of the history, the one modified or visited last first, each once.
    static QStringList History();
    // The bookmarked URIs in their order.
    static QStringList Bookmarks();
};
