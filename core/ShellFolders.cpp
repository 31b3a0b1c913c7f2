/*
 * Resolves special folders to Linux paths and caches the whole table for the process. The first
 * lookup builds the table from HOME, the XDG variables, the user-dirs.dirs file and fixed system
 * paths; later lookups copy one entry out of it. A mutex guards the table and its loaded flag, so
 * lookups and refreshes may come from several threads. A refresh only clears the flag, and the
 * next lookup does the reading. Folder values serve directly as array indexes, which ties the
 * enum, the name table and the path table to the same order.
 */
#include "ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>

namespace {

// Indexed by the numeric value of TKovShellFolder, so a new folder has to be inserted at the same
// position here and in the enum. Too many entries fail to compile, but a missing one leaves a null
// pointer at the end and shifts the names after the gap.
const std::array<const char*, ShellFolderCount> names = {"SF_FILESYSTEMFOLDER",
                                                         "SF_BITBUCKET",
                                                         "SF_CONTROLS",
                                                         "SF_DESKTOP",
                                                         "SF_DESKTOPDIRECTORY",
                                                         "SF_DRIVES",
                                                         "SF_FONTS",
                                                         "SF_NETHOOD",
                                                         "SF_NETWORK",
                                                         "SF_PERSONAL",
                                                         "SF_PRINTERS",
                                                         "SF_PROGRAMS",
                                                         "SF_RECENT",
                                                         "SF_SENDTO",
                                                         "SF_STARTMENU",
                                                         "SF_STARTUP",
                                                         "SF_TEMPLATES",
                                                         "SF_FAVORITES",
                                                         "SF_COMMON_STARTMENU",
                                                         "SF_COMMON_STARTUP",
                                                         "SF_COMMON_DESKTOPDIRECTORY",
                                                         "SF_APPDATA",
                                                         "SF_PRINTHOOD",
                                                         "SF_COMMON_FAVORITES",
                                                         "SF_INTERNET_CACHE",
                                                         "SF_COOKIES",
                                                         "SF_HISTORY",
                                                         "SF_COMMON_PROGRAMS",
                                                         "SF_ALTSTARTUP",
                                                         "SF_COMMON_APPDATA",
                                                         "SF_COMMON_DOCUMENTS",
                                                         "SF_INTERNET",
                                                         "SF_LOCAL_APPDATA",
                                                         "SF_MYPICTURES",
                                                         "SF_PROGRAM_FILES",
                                                         "SF_SYSTEM",
                                                         "SF_PROGRAM_FILES_COMMON",
                                                         "SF_WINDOWS",
                                                         "SF_PROGRAM_FILESX86",
                                                         "SF_PROGRAM_FILES_COMMONX86",
                                                         "SF_SYSTEMX86",
                                                         "SF_MY_MUSIC",
                                                         "SF_MY_VIDEOS",
                                                         "SF_LIBRARIES",
                                                         "SF_LIBRARY_DOCUMENTS",
                                                         "SF_LIBRARY_PICTURES",
                                                         "SF_LIBRARY_MUSIC",
                                                         "SF_LIBRARY_VIDEOS",
                                                         "SF_LIBRARY_PUBLIC",
                                                         "SF_PROFILE",
                                                         "SF_HOME_GROUP",
                                                         "SF_LINKS",
                                                         "SF_DOWNLOADS",
                                                         "SF_UNKNOWN",
                                                         "SF_INVALID"};

// Normalises a path so that results carry no trailing "/" and no doubled ones: "/home/u//Docs/"
// becomes "/home/u/Docs". The root "/" stays as it is.
QString clean(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

// An unset and an empty HOME are treated alike: both leave the choice to Qt.
QString homeDir()
{
    const QString h = qEnvironmentVariable("HOME");
    return h.isEmpty() ? QDir::homePath() : clean(h);
}

// Answers the folder named by the variable when it is absolute, else the fallback below the home
// folder. With HOME "/home/u" and XDG_CACHE_HOME unset or "cache", the fallback ".cache" gives
// "/home/u/.cache".
QString xdgDir(const char* var, const QString& fallbackBelowHome)
{
    const QString v = qEnvironmentVariable(var);
    // Relative values of the XDG base folders are ignored, as desktops do.
    if (v.startsWith(u'/'))
        return clean(v);
    return homeDir() + u'/' + fallbackBelowHome;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" and so on; only absolute or $HOME-relative
// values count, as the desktops that write that file do.
QHash<QString, QString> readUserDirs(const QString& configHome)
{
    QHash<QString, QString> dirs;
    // A file that is missing or can't be opened is no error: the empty map makes computePaths use
    // its fallback for each user folder.
    QFile f(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!f.open(QIODevice::ReadOnly))
        return dirs;
    const QString home = homeDir();
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Splits at the first "=", so the value may contain more of them. Lines without "=" or
        // with nothing before it are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Takes off one pair of surrounding quotes. The size check keeps a lone quote mark from
        // counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // The 5 is the length of "$HOME": with the home folder "/home/u", "$HOME/Documents"
        // becomes "/home/u" plus "/Documents". This has to come before the test for a leading "/",
        // which would otherwise drop the entry.
        if (value.startsWith(QStringLiteral("$HOME")))
            value = home + value.mid(5);
        if (!value.startsWith(u'/'))
            continue;
        // A key that occurs twice keeps its last accepted value.
        dirs.insert(key, clean(value));
    }
    return dirs;
}

// Builds the complete table in one go. The 32-bit entries are copied from entries of the same
// table, so their set calls have to stay behind those of the native program and system folders;
// moved up, they would copy empty strings.
std::array<QString, ShellFolderCount> computePaths()
{
    using SF = TKovShellFolder;
    // The strings start out empty, and a folder without a set call below stays that way. This is
    // how GetSpecialFolderPath comes to answer an empty path for virtual folders such as
    // SF_DRIVES.
    std::array<QString, ShellFolderCount> p;
    const QString home = homeDir();
    const QString config = xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config"));
    const QString data = xdgDir("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString cacheDir = xdgDir("XDG_CACHE_HOME", QStringLiteral(".cache"));
    // Needs the configuration folder resolved first, because user-dirs.dirs is looked up in it: a
    // changed XDG_CONFIG_HOME also changes which user folders are found.
    const QHash<QString, QString> user = readUserDirs(config);
    // Looks up a user folder by its key in user-dirs.dirs, else takes the fallback name below the
    // home folder. Without an entry for XDG_MUSIC_DIR, "Music" gives "/home/u/Music" for the home
    // folder "/home/u".
    auto userDir = [&](const char* key, const char* fallback) {
        const QString v = user.value(QString::fromLatin1(key));
        return v.isEmpty() ? home + u'/' + QString::fromLatin1(fallback) : v;
    };
    auto set = [&](SF f, const QString& path) { p[std::size_t(f)] = path; };

    set(SF::SF_DESKTOP, userDir("XDG_DESKTOP_DIR", "Desktop"));
    set(SF::SF_DESKTOPDIRECTORY, userDir("XDG_DESKTOP_DIR", "Desktop"));
    set(SF::SF_FONTS, QStringLiteral("/usr/share/fonts"));
    set(SF::SF_PERSONAL, userDir("XDG_DOCUMENTS_DIR", "Documents"));
    set(SF::SF_PROGRAMS, data + QStringLiteral("/applications"));
    set(SF::SF_STARTMENU, data + QStringLiteral("/applications"));
    set(SF::SF_STARTUP, config + QStringLiteral("/autostart"));
    set(SF::SF_TEMPLATES, userDir("XDG_TEMPLATES_DIR", "Templates"));
    set(SF::SF_COMMON_STARTMENU, QStringLiteral("/usr/share/applications"));
    set(SF::SF_COMMON_STARTUP, QStringLiteral("/etc/xdg/autostart"));
    set(SF::SF_APPDATA, config);
    set(SF::SF_INTERNET_CACHE, cacheDir);
    set(SF::SF_COMMON_PROGRAMS, QStringLiteral("/usr/share/applications"));
    set(SF::SF_ALTSTARTUP, config + QStringLiteral("/autostart"));
    set(SF::SF_COMMON_APPDATA, QStringLiteral("/var/lib"));
    set(SF::SF_LOCAL_APPDATA, data);
    set(SF::SF_MYPICTURES, userDir("XDG_PICTURES_DIR", "Pictures"));
    set(SF::SF_PROGRAM_FILES, QStringLiteral("/usr"));
    set(SF::SF_SYSTEM, QStringLiteral("/usr/bin"));
    set(SF::SF_PROGRAM_FILES_COMMON, QStringLiteral("/usr/share"));
    set(SF::SF_MY_MUSIC, userDir("XDG_MUSIC_DIR", "Music"));
    set(SF::SF_MY_VIDEOS, userDir("XDG_VIDEOS_DIR", "Videos"));
    set(SF::SF_LIBRARY_DOCUMENTS, userDir("XDG_DOCUMENTS_DIR", "Documents"));
    set(SF::SF_LIBRARY_PICTURES, userDir("XDG_PICTURES_DIR", "Pictures"));
    set(SF::SF_LIBRARY_MUSIC, userDir("XDG_MUSIC_DIR", "Music"));
    set(SF::SF_LIBRARY_VIDEOS, userDir("XDG_VIDEOS_DIR", "Videos"));
    set(SF::SF_LIBRARY_PUBLIC, userDir("XDG_PUBLICSHARE_DIR", "Public"));
    set(SF::SF_PROFILE, home);
    set(SF::SF_DOWNLOADS, userDir("XDG_DOWNLOAD_DIR", "Downloads"));
    // No separate 32-bit folders here: they fall back to the native ones.
    set(SF::SF_PROGRAM_FILESX86, p[std::size_t(SF::SF_PROGRAM_FILES)]);
    set(SF::SF_PROGRAM_FILES_COMMONX86, p[std::size_t(SF::SF_PROGRAM_FILES_COMMON)]);
    set(SF::SF_SYSTEMX86, p[std::size_t(SF::SF_SYSTEM)]);
    return p;
}

// The cache behind GetSpecialFolderPath. Both loaded and paths may be touched only while lock is
// held; paths is current only while loaded is true.
struct TSpecialFolderPaths {
    QMutex lock;
    bool loaded = false;
    std::array<QString, ShellFolderCount> paths;
};

TSpecialFolderPaths& state()
{
    // Created on the first call, which C++ guarantees to happen once even when threads race for
    // it. This also makes the cache usable from initialisers of other static objects.
    static TSpecialFolderPaths s;
    return s;
}

} // namespace

QString ShellFolderName(TKovShellFolder folder)
{
    const int i = int(folder);
    // The enum can hold a number cast from elsewhere, so the range is checked before it becomes an
    // array index. SF_UNKNOWN and SF_INVALID are within the range and have names too.
    if (i < 0 || i >= ShellFolderCount)
        return QString();
    return QString::fromLatin1(names[std::size_t(i)]);
}

QString GetSpecialFolderPath(TKovShellFolder folder)
{
    const int i = int(folder);
    if (i < 0 || i >= ShellFolderCount)
        return QString();
    TSpecialFolderPaths& s = state();
    // Held until the return value has been built, so the caller gets its own QString and a rebuild
    // in another thread can't change the entry during the copy. The first caller computes the
    // table under the lock while others wait.
    QMutexLocker guard(&s.lock);
    if (!s.loaded) {
        s.paths = computePaths();
        // Set only after the table is stored: if computing it throws, the flag stays false and the
        // next call tries again.
        s.loaded = true;
    }
    return s.paths[std::size_t(i)];
}

void RefreshSpecialFolderPaths()
{
    TSpecialFolderPaths& s = state();
    QMutexLocker guard(&s.lock);
    // The old paths stay in memory but are not handed out any more, since the next lookup sees the
    // cleared flag and replaces them all. Paths that callers already hold don't change.
    s.loaded = false;
}
