/*
 * Keeps a list of recently used paths in canonical form and passes existing files on to the
 * desktop's own list. The path class prepares and filters each path, then leaves the storing to
 * its base class. The desktop part reads the whole XML document, finds or creates the bookmark of
 * the file and the entry of this application in it, and writes the document back in one
 * replacement.
 */
#include "RecentlyUsed.h"

#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "OptionsReaderWriter.h"
#include "Path.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

bool TRecentlyUsedPaths::SameText(const QString& pText1, const QString& pText2) const
{
    return TPath::Equals(pText1, pText2, true);
}

void TRecentlyUsedPaths::Add(const QString& pPath)
{
    const QString path = TPath::MakeCanonic(pPath);
    // The second test keeps folders out of the desktop list. The result is ignored, so a failure
    // there does not stop the path from being remembered here.
    if (IOFileExists(path) && !IODirectoryExists(path))
        AddToDesktopRecentDocuments(path);
    TRecentlyUsedStrings::Add(path);
}

void TRecentlyUsedPaths::Delete(const QString& pPath)
{
    // Stored paths are canonical, so the path to delete is brought into the same form first.
    TRecentlyUsedStrings::Delete(TPath::MakeCanonic(pPath));
}

void TRecentlyUsedPaths::AddEntry(const QString& pPath, TDateTime pTimeStamp)
{
    const QString path = TPath::MakeCanonic(pPath);
    constexpr double OneMinute = 1.0 / 24 / 60;
    const bool network = path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"));
    // Times are counted in days, so a minute is about 0.00069. An entry five minutes old (0.0035)
    // is kept unchecked; one 30 seconds old (0.00035) must be a network path, hold a wildcard or
    // exist. The disk tests come last, so network paths are accepted without being contacted.
    const bool stored = Now() - pTimeStamp >= OneMinute || network || path.contains(QLatin1Char('*')) ||
                        path.contains(QLatin1Char('?')) || IODirectoryExists(path) || IOFileExists(path);
    if (stored)
        TRecentlyUsedStrings::AddEntry(path, pTimeStamp);
}

// ---------------------------------------------------------------------------

namespace {

const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QDomElement ChildNamed(const QDomElement& pParent, const QString& pName)
{
    // Compares the tag with its prefix, such as "mime:mime-type". This works because the document
    // is read with namespace processing off.
    for (QDomElement e = pParent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == pName)
            return e;
    return QDomElement();
}

// QDomElement refers to a shared node, so appending to the by-value parent still changes the
// document.
QDomElement EnsureChild(QDomDocument& pDoc, QDomElement pParent, const QString& pName)
{
    QDomElement child = ChildNamed(pParent, pName);
    if (child.isNull()) {
        child = pDoc.createElement(pName);
        pParent.appendChild(child);
    }
    return child;
}

} // namespace

bool AddToDesktopRecentDocuments(const QString& pFilePath, const QString& pApplicationName)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative value falls back to the default folder under the home directory.
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString file = dataHome + QStringLiteral("/recently-used.xbel");
    const QString application = !pApplicationName.isEmpty() ? pApplicationName
                                : QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("Harrowmere")
                                    : QCoreApplication::applicationName();
    QDomDocument doc;
    QFile in(file);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly) || !doc.setContent(&in, false))
            return false; // a file we cannot read is not replaced
        in.close();
    }
    QDomElement root = doc.documentElement();
    // Reached with a null root when there was no file yet: the document starts with the XML header
    // and an empty "xbel" element that declares both prefixes.
    if (root.isNull()) {
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        root = doc.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        root.setAttribute(QStringLiteral("xmlns:bookmark"), BookmarkNs);
        root.setAttribute(QStringLiteral("xmlns:mime"), MimeNs);
        doc.appendChild(root);
    } else if (root.tagName() != QLatin1String("xbel")) {
        return false;
    }
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(pFilePath).toEncoded());
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QDomElement bookmark;
    // There is no break, so of several bookmarks with the same address the last one is updated.
    for (QDomElement e = root.firstChildElement(QStringLiteral("bookmark")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("bookmark")))
        if (e.attribute(QStringLiteral("href")) == href)
            bookmark = e;
    if (bookmark.isNull()) {
        bookmark = doc.createElement(QStringLiteral("bookmark"));
        bookmark.setAttribute(QStringLiteral("href"), href);
        // Written just once, when the bookmark is created; the other two times are renewed on each
        // call.
        bookmark.setAttribute(QStringLiteral("added"), now);
        root.appendChild(bookmark);
    }
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);
    QDomElement metadata =
        EnsureChild(doc, EnsureChild(doc, bookmark, QStringLiteral("info")), QStringLiteral("metadata"));
    metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    QDomElement mime = EnsureChild(doc, metadata, QStringLiteral("mime:mime-type"));
    mime.setAttribute(QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(pFilePath).name());
    QDomElement applications = EnsureChild(doc, metadata, QStringLiteral("bookmark:applications"));
    QDomElement app;
    for (QDomElement e = applications.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("name")) == application)
            app = e;
    if (app.isNull()) {
        app = doc.createElement(QStringLiteral("bookmark:application"));
        app.setAttribute(QStringLiteral("name"), application);
        app.setAttribute(QStringLiteral("exec"), QStringLiteral("'%1 %u'").arg(application.toLower()));
        app.setAttribute(QStringLiteral("count"), 0);
        applications.appendChild(app);
    }
    app.setAttribute(QStringLiteral("modified"), now);
    // A new entry starts at 0 and becomes 1, and a count of 4 becomes 5. Text that is not a number
    // reads as 0 and so also gives 1.
    app.setAttribute(QStringLiteral("count"), app.attribute(QStringLiteral("count")).toInt() + 1);

    // QSaveFile creates its temporary file in this folder and does not create the folder itself.
    if (!QDir().mkpath(dataHome))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A failed write is remembered by QSaveFile and makes commit return false, with the old file
    // left in place.
    out.write(doc.toByteArray(2));
    return out.commit();
}
