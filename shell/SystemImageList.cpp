/*
 * Turns extensions, paths and item id lists into small integers, each standing for one icon name.
 * The lookups narrow step by step: an item id list that is no special place is judged by its path,
 * and a path that does not exist by its form and extension. For files, the user's own icon setting
 * is asked before the MIME database. The names found end in IndexOfIconName, which keeps them in
 * one table shared by all threads, and IconName leads back from index to name.
 */
#include "SystemImageList.h"

#include "MimeTypeNames.h"
#include "NetworkComputerImages.h"
#include "Path.h"
#include "RegistryStore.h"
#include "RegUtils.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

// The two containers mirror each other: names[i] is the name that indexes maps to i. Names are
// only ever appended, which keeps an index handed out earlier valid. Both are used only under
// lock.
struct IconTable {
    QMutex lock;
    QStringList names;
    QHash<QString, int> indexes;
};
IconTable& table()
{
    static IconTable t;
    return t;
}

// Brings the spellings of an extension to one form: " .PNG" and "png" both give "png", and "."
// gives an empty string, which callers treat as no extension.
QString normalExtension(const QString& extension)
{
    QString e = extension.trimmed().toLower();
    while (e.startsWith(u'.'))
        e.remove(0, 1);
    return e;
}

// The icon the user set for an extension, from the user's settings.
QString userIcon(const QString& ext)
{
    // Any exception while reading the settings counts as no icon set, so callers go on to the MIME
    // database.
    try {
        const auto hive = TRegUtils::Hive(HKEY_CURRENT_USER);
        if (!hive)
            return QString();
        const QString key = QStringLiteral("Software\\Classes\\.") + ext;
        QString iconKey = key + QStringLiteral("\\DefaultIcon");
        // The extension's default value may name a type. If ".txt" holds "txtfile" and
        // "Software\Classes\txtfile\DefaultIcon" exists, that key is read instead of the one below
        // ".txt"; otherwise the extension's own key stays in use.
        if (const auto progId = hive->ReadValue(key, QString());
            progId && progId->IsText() && !progId->Text.isEmpty()) {
            const QString typeKey =
                QStringLiteral("Software\\Classes\\") + progId->Text + QStringLiteral("\\DefaultIcon");
            if (hive->KeyExists(typeKey))
                iconKey = typeKey;
        }
        const auto icon = hive->ReadValue(iconKey, QString());
        if (!icon || !icon->IsText())
            return QString();
        QString text = icon->Text;
        // Cuts off an icon number after the last comma: "/icons/a.png,0" becomes "/icons/a.png". A
        // comma in first place is left alone, as cutting there would leave nothing.
        const int comma = text.lastIndexOf(u',');
        if (comma > 0)
            text.truncate(comma);
        return text;
    } catch (...) {
        return QString();
    }
}

QString mimeIcon(const QMimeType& type)
{
    if (!type.isValid())
        return QStringLiteral("application-octet-stream");
    return type.iconName().isEmpty() ? type.genericIconName() : type.iconName();
}

} // namespace

// Search and insertion happen under one hold of the lock, so two threads asking for the same new
// name get the same index. The first name gets 0, and an empty name gives -1 without entering the
// table.
int TKovSystemImageList::IndexOfIconName(const QString& iconName)
{
    if (iconName.isEmpty())
        return -1;
    IconTable& t = table();
    QMutexLocker lock(&t.lock);
    const auto it = t.indexes.constFind(iconName);
    if (it != t.indexes.cend())
        return *it;
    t.names << iconName;
    t.indexes.insert(iconName, int(t.names.size()) - 1);
    return int(t.names.size()) - 1;
}

QString TKovSystemImageList::IconName(int index)
{
    // The name is copied out while the lock is held, because another thread's append may move the
    // list's storage.
    IconTable& t = table();
    QMutexLocker lock(&t.lock);
    return index >= 0 && index < t.names.size() ? t.names[index] : QString();
}

int TKovSystemImageList::GetIndexFromExtension(const QString& extension, TKovImageListSize, bool)
{
    const QString ext = normalExtension(extension);
    if (ext.isEmpty())
        return GetUnknownFileIconNumber();
    const QString own = userIcon(ext);
    if (!own.isEmpty())
        return IndexOfIconName(own);
    // The MIME lookup works on file names, so the extension is given a made-up base name: "png" is
    // asked as "test.png".
    const QMimeType type = MimeTypeOfFileName(QStringLiteral("test.") + ext);
    return IndexOfIconName(mimeIcon(type));
}

int TKovSystemImageList::GetIndexFromPath(const QString& fullPath, TKovImageListSize size, bool opened)
{
    const QFileInfo info(fullPath);
    if (info.exists()) {
        if (info.isDir())
            return GetFolderIconNumber(opened);
        // Only the part after the last dot counts here: "a.tar.gz" is looked up as "gz".
        const QString own = userIcon(info.suffix().toLower());
        if (!own.isEmpty())
            return IndexOfIconName(own);
        return IndexOfIconName(mimeIcon(QMimeDatabase().mimeTypeForFile(info)));
    }
    // Reached only when nothing exists at the path, so a real file with "*" in its name has
    // already got its own icon.
    if (fullPath.contains(u'*'))
        return GetFolderIconNumber(false);
    return GetIndexFromPathByExt(fullPath, size, opened);
}

int TKovSystemImageList::GetIndexFromPathByExt(const QString& path, TKovImageListSize size, bool opened)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return GetFolderIconNumber(opened);
    // Counts delimiters to tell a server or share from something inside it: "//server" has 2 and
    // "//server/share" 3, so both are folders, while "//server/share/a.txt" has 4 and is judged by
    // its extension. The size test comes first because path[0] and path[1] must exist.
    if (path.size() > 2 && IsPathDelimiterChar(path[0]) && IsPathDelimiterChar(path[1])) {
        int delimiters = 0;
        for (QChar c : path)
            delimiters += IsPathDelimiterChar(c) ? 1 : 0;
        if (delimiters <= 3)
            return GetFolderIconNumber(opened);
    }
    // Without any delimiter both searches give -1, so the name starts at 0 and is the whole path.
    const QString name = path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const int dot = name.lastIndexOf(u'.');
    // A dot in first place starts a hidden name, not an extension: ".bashrc" gets the unknown file
    // icon, as does "name." with nothing after its dot.
    return GetIndexFromExtension(dot > 0 ? name.mid(dot + 1) : QString(), size, opened);
}

// The special places are settled by depth and root class before any path is used. The result is -1
// for a null or invalid list and for an object with neither a special icon nor a path.
int TKovSystemImageList::GetIndexFromItemIdList(const IItemIdList& absolute, TKovImageListSize size,
                                                bool opened)
{
    if (!absolute || absolute->IsInvalid())
        return -1;
    if (absolute->Depth() == 0)
        return IndexOfIconName(QStringLiteral("user-desktop"));
    const QString rootClass = absolute->RootClass();
    if (absolute->Depth() == 1 && !rootClass.isEmpty()) {
        if (rootClass == VirtualRoot::Computer)
            return IndexOfIconName(QStringLiteral("computer"));
        if (rootClass == VirtualRoot::Network)
            return IndexOfIconName(QStringLiteral("network-workgroup"));
        if (rootClass == VirtualRoot::Home)
            return IndexOfIconName(QStringLiteral("user-home"));
        if (rootClass == VirtualRoot::Trash)
            return IndexOfIconName(QStringLiteral("user-trash"));
    }
    // A server in the Network folder shows the server image of the network
    // computers' list, as everywhere else that lists network computers.
    if (absolute->Depth() == 2 && rootClass == VirtualRoot::Network)
        return IndexOfIconName(NetworkComputerImageResource(imgServer));
    if (absolute->Depth() == 2 && rootClass == VirtualRoot::Computer)
        return IndexOfIconName(IsNetworkPath(absolute->Path()) ? QStringLiteral("folder-remote")
                                                               : QStringLiteral("drive-harddisk"));
    const QString path = absolute->Path();
    if (path.isEmpty())
        return -1;
    // Deeper objects of the Network folder are shown as folders at once, without GetIndexFromPath
    // asking the file system about them.
    if (rootClass == VirtualRoot::Network)
        return GetFolderIconNumber(opened);
    return GetIndexFromPath(path, size, opened);
}

int TKovSystemImageList::GetFolderIconNumber(bool opened)
{
    static std::atomic<int> closedIcon{-1};
    static std::atomic<int> openIcon{-1};
    // Two threads may both find -1 and look the name up; they store the same number, since a name
    // has only one index.
    std::atomic<int>& cached = opened ? openIcon : closedIcon;
    if (cached.load() < 0)
        cached = IndexOfIconName(opened ? QStringLiteral("folder-open") : QStringLiteral("folder"));
    return cached.load();
}

int TKovSystemImageList::GetUnknownFileIconNumber()
{
    static std::atomic<int> unknown{-1};
    if (unknown.load() < 0)
        unknown = IndexOfIconName(QStringLiteral("application-octet-stream"));
    return unknown.load();
}

int TKovSystemImageList::GetSpecialFolderIcon(TKovShellFolder folder)
{
    const IItemIdList list = TKovItemIdList::CreateForSpecialFolder(folder);
    if (list->IsInvalid())
        return -1;
    return GetIndexFromItemIdList(list);
}

QString TKovSystemImageList::GetFileType(const QString& extension)
{
    const QString ext = normalExtension(extension);
    if (ext.isEmpty())
        return QString();
    // A list sorted by type asks for every row's type many times: each
    // extension is looked up once.
    static QMutex mutex;
    static QHash<QString, QString> known;
    {
        // The lock is released before the slow lookup. Threads that miss at the same time may each
        // look the extension up, and the later insert just replaces the entry. Entries stay until
        // the program ends.
        const QMutexLocker lock(&mutex);
        if (const auto found = known.constFind(ext); found != known.cend())
            return *found;
    }
    const QString type = FileTypeDescriptionOfName(QStringLiteral("test.") + ext);
    const QMutexLocker lock(&mutex);
    known.insert(ext, type);
    return type;
}
