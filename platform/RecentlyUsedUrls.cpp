/*
 * Reads two files that the desktop keeps under the user's XDG folders and returns the addresses in
 * them as strings. History parses the XBEL file, gives each bookmark its latest time, sorts by it
 * and drops repeats; Bookmarks takes the first word of each line. Both read their file afresh on
 * each call.
 */
#include "RecentlyUsedUrls.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

QString xdgFolder(const char* variable, const QString& belowHome)
{
    const QString v = qEnvironmentVariable(variable);
    // A relative value is ignored like an unset one, as the XDG rules demand.
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::homePath() + belowHome;
}

} // namespace

QString TRecentlyUsedUrls::HistoryFile()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
           QStringLiteral("/recently-used.xbel");
}

QString TRecentlyUsedUrls::BookmarksFile()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/gtk-3.0/bookmarks");
}

QStringList TRecentlyUsedUrls::History()
{
    QFile file(HistoryFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<QDateTime, QString>> entries;
    QXmlStreamReader xml(&file);
    // atEnd is also true after a syntax error, so a broken file ends the loop.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"bookmark")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString href = a.value(QLatin1String("href")).toString();
        if (href.isEmpty())
            continue;
        QDateTime last = QDateTime::fromString(a.value(QLatin1String("added")).toString(), Qt::ISODateWithMs);
        for (const char* name : {"modified", "visited"}) {
            // The latest valid time wins: added on the 1st, modified on the 5th and visited on the
            // 3rd gives the 5th.
            const QDateTime t = QDateTime::fromString(a.value(QLatin1String(name)).toString(), Qt::ISODateWithMs);
            if (t.isValid() && (!last.isValid() || t > last))
                last = t;
        }
        entries.append({last, href});
    }
    // What could be read before an error in the file still counts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    QStringList hrefs;
    // After the sort the first entry with an href is its newest, so that one stays.
    for (const auto& e : entries)
        if (!hrefs.contains(e.second))
            hrefs << e.second;
    return hrefs;
}

QStringList TRecentlyUsedUrls::Bookmarks()
{
    QFile file(BookmarksFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList uris;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "URI label": the URI is percent-encoded and holds no blank.
        const QString uri = QString::fromUtf8(line.trimmed()).section(u' ', 0, 0);
        // Lines whose first word holds no "://" are passed over; a repeated URI keeps its first
        // place.
        if (!uri.isEmpty() && uri.contains(QStringLiteral("://")) && !uris.contains(uri))
            uris << uri;
    }
    return uris;
}
