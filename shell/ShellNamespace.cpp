/*
 * Lists the children of a folder in the shell namespace, choosing the source by the length of the
 * folder's id chain and the virtual root it starts with. Computer and Network are drawn from the
 * mount table, the Trash from its store, and other folders from reading a directory. The order of
 * the cases in EnumerateChildIds matters, as the later Network case relies on shorter chains
 * having returned already. Names come in the order of their source, unsorted.
 */
#include "ShellNamespace.h"

#include "MountTable.h"
#include "TrashStore.h"

#include <QFile>
#include <QSet>

#include <cstring>
#include <dirent.h>

namespace {
// File systems of the kernel's own bookkeeping: not shown under Computer.
bool isPseudoFileSystem(const QString& type)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),      QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),     QStringLiteral("devpts"),     QStringLiteral("mqueue"),
        QStringLiteral("debugfs"),     QStringLiteral("tracefs"),    QStringLiteral("securityfs"),
        QStringLiteral("pstore"),      QStringLiteral("bpf"),        QStringLiteral("autofs"),
        QStringLiteral("hugetlbfs"),   QStringLiteral("configfs"),   QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("nsfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("efivarfs"),    QStringLiteral("rpc_pipefs"), QStringLiteral("selinuxfs")};
    return pseudo.contains(type);
}

// Gives the server with its leading slashes: "\\srv\docs" becomes "//srv/docs", the next slash is
// at 5, and the result is "//srv". A source that does not start with two slashes gives an empty
// string.
QString serverOf(const QString& source)
{
    QString s = QString(source).replace(u'\\', u'/');
    if (!s.startsWith(QLatin1String("//")))
        return QString();
    const int slash = s.indexOf(u'/', 2);
    return slash < 0 ? s : s.left(slash);
}

TItemIdChain listFolder(const QString& path)
{
    TItemIdChain result;
    // Fails for a plain file as well as for an unreadable folder; both give an empty list.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return result;
    while (dirent* e = ::readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        result << TItemId{QFile::decodeName(e->d_name), false};
    }
    ::closedir(dir);
    return result;
}
} // namespace

QString MountedShareFolder(const QString& server, const QString& share)
{
    for (const TMountEntry& m : TMountTable::Entries()) {
        if (!m.IsSmbShare())
            continue;
        const QString source = QString(m.Source).replace(u'\\', u'/');
        // `server` carries its leading slashes, so "//srv" and "docs" are compared as
        // "//srv/docs". The whole source must match apart from case: a mount of "//srv/docs/sub"
        // is not found.
        if (source.compare(server + u'/' + share, Qt::CaseInsensitive) == 0)
            return m.MountPoint;
    }
    return QString();
}

TItemIdChain EnumerateChildIds(const IItemIdList& folder)
{
    TItemIdChain result;
    if (!folder || folder->IsInvalid())
        return result;
    const TItemIdChain& chain = folder->Items();
    // An empty chain is the desktop itself: the four virtual roots come first, then the files of
    // its folder.
    if (chain.isEmpty()) {
        for (const QString& id :
             {VirtualRoot::Home, VirtualRoot::Computer, VirtualRoot::Network, VirtualRoot::Trash})
            result << TItemId{id, true};
        return result + listFolder(folder->Path());
    }
    const QString rootClass = folder->RootClass();
    if (chain.size() == 1 && rootClass == VirtualRoot::Computer) {
        // One mount point can be in the table more than once, when file systems are mounted over
        // each other; it is listed once.
        QSet<QString> seen;
        for (const TMountEntry& m : TMountTable::Entries())
            if (!isPseudoFileSystem(m.FileSystemType) && !seen.contains(m.MountPoint)) {
                seen.insert(m.MountPoint);
                result << TItemId{m.MountPoint, false};
            }
        return result;
    }
    if (chain.size() == 1 && rootClass == VirtualRoot::Network) {
        QSet<QString> seen;
        for (const TMountEntry& m : TMountTable::Entries()) {
            const QString server = m.IsSmbShare() ? serverOf(m.Source) : QString();
            if (!server.isEmpty() && !seen.contains(server.toLower())) {
                // Servers are told apart without regard to case, and the spelling met first is the
                // one listed.
                seen.insert(server.toLower());
                result << TItemId{server, false};
            }
        }
        return result;
    }
    if (chain.size() == 2 && rootClass == VirtualRoot::Network) {
        const QString server = chain[1].Name;
        for (const TMountEntry& m : TMountTable::Entries()) {
            const QString source = QString(m.Source).replace(u'\\', u'/');
            // For server "//srv" and source "//srv/docs/sub", mid(6) leaves "docs/sub" and the
            // first section is "docs".
            if (m.IsSmbShare() && serverOf(source).compare(server, Qt::CaseInsensitive) == 0)
                result << TItemId{source.mid(server.size() + 1).section(u'/', 0, 0), false};
        }
        return result;
    }
    if (chain.size() == 1 && rootClass == VirtualRoot::Trash) {
        for (const TTrashEntry& e : TTrashStore::Entries())
            result << TItemId{e.FilesPath(), false};
        return result;
    }
    if (rootClass == VirtualRoot::Network) {
        // Inside a share: its mounted folder, if any.
        const QString mounted = MountedShareFolder(chain[1].Name, chain[2].Name);
        if (mounted.isEmpty())
            return result;
        QString path = mounted;
        // The ids after the share are folder names below the mount point: with "a" and "b" the
        // path ends in "/a/b".
        for (int i = 3; i < chain.size(); ++i)
            path += u'/' + chain[i].Name;
        return listFolder(path);
    }
    const QString path = folder->Path();
    // Everything left goes by its path; one that is not absolute has no directory to read and
    // gives no children.
    return path.startsWith(u'/') ? listFolder(path) : result;
}
