/*
 * Finds the applications for MIME types by merging two sources: the ranked association files and
 * the desktop entries found in the application folders. ApplicationsForAll reads both once into an
 * Installed, asks applicationsFor about each type and keeps what the answers share. Within one
 * type, the default, the added associations and the remaining entries are gathered in that order,
 * with a set of taken ids preventing repeats. ApplicationFolders sets the folder order that both
 * FindEntry and allEntries follow, so its first folders win in both.
 */
#include "MimeApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace {

// Relative parts are dropped and the others cleaned, so "/usr/share/:share" gives just
// "/usr/share". Without the cleaning, the same folder written with and without a trailing slash
// would count as two.
QStringList pathList(const char* variable, const QString& fallback)
{
    QStringList folders;
    for (const QString& f : qEnvironmentVariable(variable, fallback).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f))
            folders << QDir::cleanPath(f);
    return folders;
}

QString homeFolder(const char* variable, const QString& below)
{
    const QString v = qEnvironmentVariable(variable);
    // An unset, empty or relative value falls back to the folder below the home folder.
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::homePath() + below;
}

// The association files, the strongest first.
QList<TDesktopEntry> associationFiles()
{
    QStringList files{homeFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
                      QStringLiteral("/mimeapps.list")};
    for (const QString& f : pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        files << f + QStringLiteral("/mimeapps.list");
    for (const QString& f : TMimeApplications::ApplicationFolders())
        files << f + QStringLiteral("/mimeapps.list");
    QList<TDesktopEntry> lists;
    for (const QString& f : files) {
        TDesktopEntry list;
        // The result is not checked: a file that cannot be loaded still takes its place in the
        // list, and the order of the others stays as it is.
        list.Load(f); // a key file without a "Desktop Entry" group: its groups are read all the same
        lists << list;
    }
    return lists;
}

// What one question reads: the association files and every desktop entry
// (by id, the first folder's winning, sorted by id), read once.
struct Installed {
    QList<TDesktopEntry> Lists;
    QList<QPair<QString, TDesktopEntry>> Entries;
};

QList<QPair<QString, TDesktopEntry>> allEntries()
{
    QList<QPair<QString, TDesktopEntry>> entries;
    QSet<QString> seen;
    for (const QString& folder : TMimeApplications::ApplicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the path below the folder with dashes for slashes: "kde/foo.desktop"
            // becomes "kde-foo.desktop". The + 1 skips the slash after the folder, which
            // ApplicationFolders returns without a trailing one.
            const QString id = file.mid(folder.size() + 1).replace(u'/', u'-');
            TDesktopEntry entry;
            // An id counts as seen only once its file has loaded, so a broken file does not hide a
            // good one in a later folder. An entry that loads but is not usable does hide it, as
            // usability is tested later, in applicationsFor.
            if (!seen.contains(id) && entry.Load(file)) {
                seen.insert(id);
                entries.append({id, entry});
            }
        }
    }
    // Gives an order that does not depend on how the folders are listed; the stable sort by name
    // in applicationsFor falls back on it.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

// The type, its aliases' canonical name and its ancestors, the type itself first.
QStringList typeChain(const QMimeDatabase& db, const QString& mimeType)
{
    const QMimeType type = db.mimeTypeForName(mimeType);
    // A type unknown to the database still gets a chain of its own name, so associations that name
    // it literally can match.
    if (!type.isValid())
        return {mimeType};
    QStringList chain{type.name()};
    chain += type.allAncestors();
    chain.removeDuplicates();
    return chain;
}

} // namespace

QStringList TMimeApplications::ApplicationFolders()
{
    QStringList folders{homeFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
                        QStringLiteral("/applications")};
    for (const QString& f : pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << f + QStringLiteral("/applications");
    // Keeps the first occurrence, and with it the folder's stronger place.
    folders.removeDuplicates();
    return folders;
}

bool TMimeApplications::FindEntry(const QString& desktopId, TDesktopEntry& entry)
{
    // The id becomes part of a file path, so ".." is refused to keep the lookup below the
    // application folders.
    if (desktopId.isEmpty() || desktopId.contains(QStringLiteral("..")) ||
        !desktopId.endsWith(QStringLiteral(".desktop")))
        return false;
    for (const QString& folder : ApplicationFolders()) {
        // "kde-foo.desktop" may be "kde/foo.desktop": try each dash as a folder.
        QString relative = desktopId;
        // Dashes turn into slashes from the left and stay turned: "a-b-c.desktop" is tried as
        // itself, then as "a/b-c.desktop", then as "a/b/c.desktop", before the next folder gets
        // its turn.
        for (qsizetype from = 0;;) {
            if (entry.Load(folder + u'/' + relative))
                return true;
            const qsizetype dash = relative.indexOf(u'-', from);
            if (dash < 0)
                break;
            relative[dash] = u'/';
            from = dash + 1;
        }
    }
    return false;
}

namespace {

QList<TMimeApplications::TApplication> applicationsFor(const Installed& installed, const QString& mimeType)
{
    using TApplication = TMimeApplications::TApplication;
    const QMimeDatabase db;
    const QStringList chain = typeChain(db, mimeType);
    const QList<TDesktopEntry>& lists = installed.Lists;

    // Collected in full before the added associations and the other entries are looked at, since
    // both are checked against it.
    QSet<QString> removed;
    for (const TDesktopEntry& list : lists)
        for (const QString& t : chain)
            for (const QString& id : list.ListValue(QStringLiteral("Removed Associations"), t))
                removed.insert(id);

    QList<TApplication> result;
    QSet<QString> taken;
    // Appends the application and returns true only if the id is new, has an entry and is usable.
    // A null entry means that the id comes from an association file and must be looked up first.
    const auto add = [&](const QString& id, const TDesktopEntry* known, bool isDefault) {
        if (taken.contains(id))
            return false;
        TApplication app;
        app.DesktopId = id;
        app.IsDefault = isDefault;
        if (known)
            app.Entry = *known;
        else if (!TMimeApplications::FindEntry(id, app.Entry))
            return false;
        if (!app.Entry.IsUsableApplication())
            return false;
        taken.insert(id);
        result << app;
        return true;
    };
    // The default: the first usable one named for the type, else for a type it belongs to.
    bool haveDefault = false;
    // Types are the outer loop, so a closer type outranks a stronger file: a default for
    // text/x-csrc in a system file beats the user's own default for text/plain. An id that add
    // refuses lets the next one try.
    for (const QString& t : chain) {
        for (const TDesktopEntry& list : lists) {
            for (const QString& id : list.ListValue(QStringLiteral("Default Applications"), t))
                if ((haveDefault = add(id, nullptr, true)))
                    break;
            if (haveDefault)
                break;
        }
        if (haveDefault)
            break;
    }
    // The default is already in the taken set, so naming it here again does not list it twice.
    for (const QString& t : chain)
        for (const TDesktopEntry& list : lists)
            for (const QString& id : list.ListValue(QStringLiteral("Added Associations"), t))
                if (!removed.contains(id))
                    add(id, nullptr, false);
    QList<TApplication> others;
    for (const auto& [id, entry] : installed.Entries) {
        if (taken.contains(id) || removed.contains(id))
            continue;
        bool opens = false;
        // The chain holds canonical names, so an alias in the entry is translated before the
        // comparison; a type the database does not know is compared as written.
        for (const QString& listed : entry.MimeTypes())
            opens = opens ||
                    chain.contains(db.mimeTypeForName(listed).isValid() ? db.mimeTypeForName(listed).name()
                                                                        : listed);
        if (opens && entry.IsUsableApplication())
            others << TApplication{id, entry, false};
    }
    // Entries with equal names keep the id order they had in allEntries.
    std::stable_sort(others.begin(), others.end(), [](const TApplication& a, const TApplication& b) {
        return a.Entry.Name().localeAwareCompare(b.Entry.Name()) < 0;
    });
    return result + others;
}

} // namespace

QList<TMimeApplications::TApplication> TMimeApplications::ApplicationsFor(const QString& mimeType)
{
    return ApplicationsForAll({mimeType});
}

QList<TMimeApplications::TApplication> TMimeApplications::ApplicationsForAll(const QStringList& mimeTypes)
{
    if (mimeTypes.isEmpty())
        return {};
    // One snapshot serves all the types, so they are judged by the same state and the folders are
    // scanned once.
    const Installed installed{associationFiles(), allEntries()};
    QList<TApplication> result = applicationsFor(installed, mimeTypes.first());
    // Later types can only remove applications, so an empty result ends the work early.
    for (qsizetype i = 1; i < mimeTypes.size() && !result.isEmpty(); ++i) {
        QSet<QString> ids;
        for (const TApplication& app : applicationsFor(installed, mimeTypes[i]))
            ids.insert(app.DesktopId);
        // Removal keeps the order and the default mark of the first type: A (default), B, C
        // against C, A leaves A, C, with A still the default.
        result.removeIf([&](const TApplication& app) { return !ids.contains(app.DesktopId); });
    }
    return result;
}
