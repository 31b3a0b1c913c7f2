/*
 * Turns paths, network names and class ids into chains of items and answers questions about the
 * object a chain names. ParsePathToPidl does the parsing, the Create functions wrap a chain in a
 * shared list, and the other methods derive names, paths and attributes from it, asking the file
 * system where needed. A valid list without items is the desktop; an invalid list has no items
 * either and differs only in fValid. The path and the special folder are worked out on first use
 * and kept under fLock, and one list per special folder is shared through a cache with its own
 * lock.
 */
#include "ItemIdList.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "MountTable.h"
#include "Path.h"
#include "PathList.h"
#include "SambaShares.h"
#include "ShellNamespace.h"
#include "TrashStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// These ids serve as names of root items and as text: ParsePathToPidl accepts them in any letter
// case, and Path gives them back for Network and Trash.
const QString VirtualRoot::Computer = QStringLiteral("::{6E1F0C52-4B7A-4F1D-9A3E-5C2B8D704E11}");
const QString VirtualRoot::Network = QStringLiteral("::{6E1F0C52-4B7A-4F1D-9A3E-5C2B8D704E12}");
const QString VirtualRoot::Trash = QStringLiteral("::{6E1F0C52-4B7A-4F1D-9A3E-5C2B8D704E13}");
const QString VirtualRoot::Home = QStringLiteral("::{6E1F0C52-4B7A-4F1D-9A3E-5C2B8D704E14}");
const QString InFolderText = QStringLiteral("In Folder");

namespace {

QString desktopFolder()
{
    return GetSpecialFolderPath(TKovShellFolder::SF_DESKTOPDIRECTORY);
}

QString homeFolder()
{
    const QString h = qEnvironmentVariable("HOME");
    return QDir::cleanPath(h.isEmpty() ? QDir::homePath() : h);
}

TItemId root(const QString& classId)
{
    return TItemId{classId, true};
}

QString joinNames(QString base, const TItemIdChain& chain, int from)
{
    // Adds a slash only where the base lacks one: "/" and "usr" give "/usr", "/mnt" and "a" give
    // "/mnt/a".
    for (int i = from; i < chain.size(); ++i)
        base = (base.endsWith(u'/') ? base : base + u'/') + chain[i].Name;
    return base;
}

bool lstatOk(const QString& path, struct stat& st)
{
    return ::lstat(FileNames::Encode(path).constData(), &st) == 0;
}

QString rootDisplayName(const QString& classId)
{
    if (classId == VirtualRoot::Computer)
        return QStringLiteral("Computer");
    if (classId == VirtualRoot::Network)
        return QStringLiteral("Network");
    if (classId == VirtualRoot::Trash)
        return QStringLiteral("Trash");
    if (classId == VirtualRoot::Home)
        return QStringLiteral("Home");
    return QString();
}

// Paths of the items below a folder for the file-system part of a path.
std::optional<TItemIdChain> fileSystemChain(const QString& cleaned)
{
    struct stat st;
    // lstat does not follow the last link, so a dangling link still gets a chain; a path that does
    // not exist gets none.
    if (!lstatOk(cleaned, st))
        return std::nullopt;
    const QString desktop = desktopFolder();
    if (!desktop.isEmpty() && cleaned == desktop)
        return TItemIdChain{};
    // An entry of a trash, or something inside one.
    for (const QString& trash : TTrashStore::TrashFolders()) {
        // Example: "T/files/a/b" in trash T becomes Trash, "T/files/a", "b". The entry keeps its
        // full path because there can be several trash folders, and computePath starts from that
        // item.
        const QString files = trash + QStringLiteral("/files/");
        if (cleaned.startsWith(files) && cleaned.size() > files.size()) {
            const QString rest = cleaned.mid(files.size());
            const int slash = rest.indexOf(u'/');
            const QString entry = files + (slash < 0 ? rest : rest.left(slash));
            TItemIdChain chain{root(VirtualRoot::Trash), TItemId{entry, false}};
            if (slash >= 0)
                for (const QString& n : rest.mid(slash + 1).split(u'/', Qt::SkipEmptyParts))
                    chain << TItemId{n, false};
            return chain;
        }
    }
    TMountEntry mount;
    QString mountPoint = QStringLiteral("/");
    if (TMountTable::FindMountFor(cleaned, mount))
        mountPoint = mount.MountPoint;
    TItemIdChain chain{root(VirtualRoot::Computer), TItemId{mountPoint, false}};
    // With mount point "/mnt/usb", "/mnt/usb/a/b" loses 9 characters and leaves "a/b", giving
    // Computer, "/mnt/usb", "a", "b". For the mount point itself nothing is left and the chain
    // ends there.
    const QString rest =
        mountPoint == QLatin1String("/") ? cleaned.mid(1) : cleaned.mid(mountPoint.size() + 1);
    for (const QString& n : rest.split(u'/', Qt::SkipEmptyParts))
        chain << TItemId{n, false};
    return chain;
}

struct SpecialCache {
    QMutex lock;
    std::array<IItemIdList, ShellFolderCount> entries;
};
SpecialCache& specialCache()
{
    static SpecialCache cache;
    return cache;
}

IItemIdList makeSpecial(TKovShellFolder folder)
{
    switch (folder) {
    case TKovShellFolder::SF_FILESYSTEMFOLDER:
    case TKovShellFolder::SF_INVALID:
        return TKovItemIdList::CreateInvalid();
    case TKovShellFolder::SF_DESKTOP:
        return TKovItemIdList::Create({});
    case TKovShellFolder::SF_DRIVES:
    case TKovShellFolder::SF_UNKNOWN:
        return TKovItemIdList::Create({root(VirtualRoot::Computer)});
    case TKovShellFolder::SF_NETWORK:
        return TKovItemIdList::Create({root(VirtualRoot::Network)});
    case TKovShellFolder::SF_BITBUCKET:
        return TKovItemIdList::Create({root(VirtualRoot::Trash)});
    case TKovShellFolder::SF_PROFILE:
        return TKovItemIdList::Create({root(VirtualRoot::Home)});
    default:
        break;
    }
    // The remaining folders are known by path only. One that is not configured or does not exist
    // on disk gives an invalid list.
    const QString path = GetSpecialFolderPath(folder);
    if (path.isEmpty())
        return TKovItemIdList::CreateInvalid();
    const auto chain = ParsePathToPidl(path);
    return chain ? TKovItemIdList::Create(*chain) : TKovItemIdList::CreateInvalid();
}

} // namespace

// Only local paths are checked on disk. Roots and network names are accepted as written, so a
// chain for a server does not prove that it can be reached. Relative text and missing local paths
// give nullopt.
std::optional<TItemIdChain> ParsePathToPidl(const QString& path)
{
    if (path.isEmpty())
        return TItemIdChain{root(VirtualRoot::Computer)};
    if (path == QLatin1String("\\\\*") || path == QLatin1String("//*"))
        return TItemIdChain{root(VirtualRoot::Network)};
    for (const QString& id :
         {VirtualRoot::Computer, VirtualRoot::Network, VirtualRoot::Trash, VirtualRoot::Home})
        if (path.compare(id, Qt::CaseInsensitive) == 0)
            return TItemIdChain{root(id)};
    if (path.size() > 2 && IsPathDelimiterChar(path[0]) && IsPathDelimiterChar(path[1])) {
        QStringList parts = QString(path).replace(u'\\', u'/').mid(2).split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return std::nullopt;
        // "\\srv\share\a" becomes Network, "//srv", "share", "a". The server item keeps its
        // slashes so that joining the names gives "//srv/share/a" again.
        TItemIdChain chain{root(VirtualRoot::Network),
                           TItemId{QStringLiteral("//") + parts.takeFirst(), false}};
        for (const QString& p : parts)
            chain << TItemId{p, false};
        return chain;
    }
    if (!path.startsWith(u'/'))
        return std::nullopt;
    // Cleaning removes "..", doubled and trailing slashes, which the prefix and equality tests in
    // fileSystemChain depend on.
    return fileSystemChain(QDir::cleanPath(path));
}

QString ResolveShellPath(const QString& name)
{
    // Goes through a chain and back, so the class id of Home comes out as the home folder's path.
    // Text that does not parse is returned unchanged.
    const auto chain = ParsePathToPidl(name);
    return chain ? TKovItemIdList::Create(*chain)->Path() : name;
}

// nullopt and an empty chain are different inputs: the first makes an invalid list, the second the
// desktop.
TKovItemIdList::TKovItemIdList(TPrivate, std::optional<TItemIdChain> chain)
    : fChain(chain.value_or(TItemIdChain())), fValid(chain.has_value())
{
}

IItemIdList TKovItemIdList::Create(const TItemIdChain& chain)
{
    // Lists have to be owned by a shared_ptr, since Concat, LinkTarget and detectSpecialFolder
    // call shared_from_this.
    return std::make_shared<TKovItemIdList>(TPrivate{}, chain);
}

IItemIdList TKovItemIdList::CreateInvalid()
{
    return std::make_shared<TKovItemIdList>(TPrivate{}, std::nullopt);
}

IItemIdList TKovItemIdList::CreateFromPath(const QString& path, const IItemIdList& folder)
{
    IItemIdList list;
    if (path.isEmpty()) {
        list = Create({root(VirtualRoot::Computer)});
    } else if (path == QLatin1String("\\\\*")) {
        list = Create({root(VirtualRoot::Network)});
    } else if (folder && !folder->IsInvalid() && !path.contains(u'/') &&
               !path.startsWith(QLatin1String("::"))) {
        // A name inside the folder: it must exist there.
        const IItemIdList child = Create(folder->Items() + TItemIdChain{TItemId{path, false}});
        const QString childPath = child->Path();
        struct stat st;
        // Only a child with a local path can be checked; names below Network or another root
        // without a path are taken as they are.
        if (childPath.startsWith(u'/') && !lstatOk(childPath, st))
            return CreateInvalid();
        return child;
    } else {
        const auto chain = ParsePathToPidl(path);
        list = chain ? Create(*chain) : CreateInvalid();
    }
    if (!list->IsInvalid()) {
        QMutexLocker lock(&list->fLock);
        // Keeps the caller's spelling, so Path returns this text instead of a computed one. A
        // child made from a folder and a name returns earlier and computes its path.
        list->fPath = path;
    }
    return list;
}

IItemIdList TKovItemIdList::CreateForSpecialFolder(TKovShellFolder folder, bool fromCache)
{
    const int index = int(folder);
    if (index < 0 || index >= ShellFolderCount)
        return CreateInvalid();
    // Without the cache the caller gets a list of its own; otherwise all callers share one object
    // per folder.
    if (!fromCache) {
        IItemIdList list = makeSpecial(folder);
        list->fSpecialFolder = folder;
        return list;
    }
    SpecialCache& cache = specialCache();
    // Held while makeSpecial runs, so nothing called from there may ask for a cached special
    // folder: the mutex is not recursive.
    QMutexLocker lock(&cache.lock);
    IItemIdList& slot = cache.entries[index];
    if (!slot) {
        // This slot holds the shared empty list, so the folder kind is not written into it; that
        // would mark every other use of the empty list too.
        slot = folder == TKovShellFolder::SF_FILESYSTEMFOLDER ? EmptyItemIdList() : makeSpecial(folder);
        if (folder != TKovShellFolder::SF_FILESYSTEMFOLDER)
            slot->fSpecialFolder = folder;
    }
    return slot;
}

IItemIdList TKovItemIdList::CreateForSpecialFolder(const QString& displayName)
{
    // Searches in enum order, so the first of several folders with the same display name wins. No
    // match gives null, not an invalid list.
    for (int f = int(TKovShellFolder::SF_BITBUCKET); f <= int(TKovShellFolder::SF_DOWNLOADS); ++f) {
        const IItemIdList list = CreateForSpecialFolder(TKovShellFolder(f));
        if (!list->IsInvalid() && list->DisplayName().compare(displayName, Qt::CaseInsensitive) == 0)
            return list;
    }
    return nullptr;
}

// Reports failure as null, where CreateFromPath returns an invalid list. Real paths and class ids
// are settled by the parser; the slower walk by display names runs only when that fails.
IItemIdList TKovItemIdList::Parse(const QString& path, bool completeScan)
{
    if (path.isEmpty())
        return nullptr;
    if (const auto chain = ParsePathToPidl(path))
        return Create(*chain);
    // A path that begins with a special folder's display name ("Trash/x").
    const QStringList elements =
        TKovPathList::SplitPathByDelimiter(QString(path).replace(u'\\', u'/'), QStringLiteral("/"));
    if (elements.isEmpty())
        return nullptr;
    // Descends one level per element, taking the first child whose display name or name equals it,
    // with letter case significant. A level without a match sets current to null, which ends the
    // loop and becomes the result.
    auto scan = [&](IItemIdList current, int first) -> IItemIdList {
        for (int i = first; current && i < elements.size(); ++i) {
            const QString& element = elements[i];
            IItemIdList found;
            const TItemIdChain children = EnumerateChildIds(current);
            for (const TItemId& id : children) {
                const IItemIdList child = Create(current->Items() + TItemIdChain{id});
                if (child->DisplayName() == element || child->Name() == element) {
                    found = child;
                    break;
                }
            }
            current = found;
        }
        return current;
    };
    IItemIdList result;
    const IItemIdList special = CreateForSpecialFolder(elements.first());
    if (special) {
        if (elements.size() == 1)
            return special;
        // For "Trash/x" the special folder has used up element 0, so the walk looks for "x" among
        // the children of Trash.
        result = scan(special, 1);
    }
    if (!result && completeScan) {
        // Here the first element is not a special folder's name, or the walk below that folder
        // failed, so all elements are looked up from Computer and then from the desktop.
        result = scan(CreateForSpecialFolder(TKovShellFolder::SF_DRIVES), 0);
        if (!result)
            result = scan(CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP), 0);
    }
    return result;
}

bool TKovItemIdList::IsNetworkPidl(const IItemIdList& fullPidl)
{
    // The Network root itself does not count, because IsParentOf wants a deeper chain.
    return CreateForSpecialFolder(TKovShellFolder::SF_NETWORK)->IsParentOf(fullPidl);
}

IItemIdList TKovItemIdList::Concat(const IItemIdList& other) const
{
    if (!other)
        return std::const_pointer_cast<TKovItemIdList>(shared_from_this());
    if (!fValid || other->IsInvalid())
        return CreateInvalid();
    // The other chain is appended whole, including a root item if it starts with one.
    return Create(fChain + other->fChain);
}

IItemIdList TKovItemIdList::GetStartItemIdList(int fragments) const
{
    if (fragments < 0)
        throw EInvalidArgumentValue(QStringLiteral(
            "TKovItemIdList.GetStartItemIdList: The paramter pFragments must be greater or equal 0."));
    // mid clips the count: 0 gives the desktop, and a count beyond the depth gives the whole
    // chain.
    return Create(fChain.mid(0, fragments));
}

IItemIdList TKovItemIdList::GetLastPart() const
{
    if (!fValid || fChain.isEmpty())
        return Create({});
    return Create({fChain.last()});
}

int TKovItemIdList::CompareTo(const IItemIdList& other) const
{
    if (!other)
        return -1;
    if (other.get() == this)
        return 0;
    // Invalid lists sort before valid ones; two invalid lists have equal empty chains and compare
    // as 0 below.
    if (fValid != other->fValid)
        return fValid ? 1 : -1;
    if (fChain == other->fChain)
        return 0;
    // Two chains to one file-system object (the desktop and its folder, Home
    // and its path) are the same object.
    const QString p1 = Path();
    const QString p2 = other->Path();
    if (p1.startsWith(u'/') && p2.startsWith(u'/'))
        return p1 == p2 ? 0 : (p1 < p2 ? -1 : 1);
    // Without two local paths the names decide, item by item. If one chain is the start of the
    // other, the shorter sorts first: Network, "//a" comes before Network, "//a", "share".
    const int n = qMin(fChain.size(), other->fChain.size());
    for (int i = 0; i < n; ++i) {
        const int c = QString::compare(fChain[i].Name, other->fChain[i].Name);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return fChain.size() < other->fChain.size() ? -1 : 1;
}

bool TKovItemIdList::Equals(const IItemIdList& other, bool comparePaths) const
{
    // An invalid list equals nothing, not even itself.
    if (!other || !fValid)
        return false;
    if (Depth() >= 1 && other->Depth() >= 1) {
        bool both = false;
        // "-" in fPath means not computed yet. Unless the caller asks for paths, they are compared
        // only when both are already there, so this test does not cause them to be built.
        if (!comparePaths && Depth() == other->Depth()) {
            QMutexLocker l1(&fLock);
            const bool mine = fPath != QLatin1String("-");
            // Released before the other lock is taken. Holding both could deadlock two threads
            // comparing the same pair in opposite order, or one thread comparing a list with
            // itself.
            l1.unlock();
            QMutexLocker l2(&other->fLock);
            both = mine && other->fPath != QLatin1String("-");
        }
        if (comparePaths || both) {
            const QString p1 = Path();
            const QString p2 = other->Path();
            // An empty path, as Computer has, says nothing about identity, so such lists are
            // compared by chain.
            if (!p1.isEmpty() && !p2.isEmpty())
                return SamePath(p1, p2);
        }
    }
    if (other.get() == this)
        return true;
    return Depth() == other->Depth() && CompareTo(other) == 0;
}

QString TKovItemIdList::RootClass() const
{
    return fValid && !fChain.isEmpty() && fChain.first().IsRoot ? fChain.first().Name : QString();
}

QString TKovItemIdList::computePath() const
{
    if (!fValid)
        return QString();
    if (fChain.isEmpty())
        return desktopFolder();
    const TItemId& first = fChain.first();
    // A chain without a root item is relative to the desktop folder: "a", "b" gives "a/b" below
    // it.
    if (!first.IsRoot)
        return joinNames(desktopFolder(), fChain, 0);
    if (first.Name == VirtualRoot::Home)
        return joinNames(homeFolder(), fChain, 1);
    if (fChain.size() < 2) {
        // Computer parses back from the empty text, the other roots from their class ids.
        return first.Name == VirtualRoot::Computer ? QString() : first.Name;
    }
    // Item 1 already holds a full path, a mount point or a trash entry, so joining starts at item
    // 2: Computer, "/", "usr" gives "/usr".
    if (first.Name == VirtualRoot::Computer || first.Name == VirtualRoot::Trash)
        return joinNames(fChain[1].Name, fChain, 2);
    if (first.Name == VirtualRoot::Network)
        return joinNames(fChain[1].Name, fChain, 2);
    return QString();
}

QString TKovItemIdList::Path() const
{
    QMutexLocker lock(&fLock);
    // The marker is "-" and not an empty string because an empty path is a real result, that of
    // Computer.
    if (fPath != QLatin1String("-"))
        return fPath;
    // The path is built without the lock. Two threads may both build it; each stores its result
    // and the later one stays.
    lock.unlock();
    const QString path = computePath();
    lock.relock();
    fPath = path;
    return fPath;
}

TKovShellFolder TKovItemIdList::detectSpecialFolder() const
{
    if (!fValid)
        return TKovShellFolder::SF_INVALID;
    const IItemIdList self = std::const_pointer_cast<TKovItemIdList>(shared_from_this());
    for (int f = int(TKovShellFolder::SF_BITBUCKET); f < int(TKovShellFolder::SF_INVALID); ++f) {
        const IItemIdList special = CreateForSpecialFolder(TKovShellFolder(f));
        // The desktop has no items: only the desktop is the desktop.
        if (special->IsInvalid() || (special->Depth() == 0) != (Depth() == 0))
            continue;
        // CompareTo also matches by path, so a Computer chain leading to the home folder equals
        // the Home list. When several special folders are the same object, the first in enum order
        // is returned.
        if (special.get() == this || special->CompareTo(self) == 0)
            return TKovShellFolder(f);
    }
    // Computer and other items with no path that matched nothing end up as SF_UNKNOWN.
    return Path().isEmpty() ? TKovShellFolder::SF_UNKNOWN : TKovShellFolder::SF_FILESYSTEMFOLDER;
}

TKovShellFolder TKovItemIdList::SpecialFolder() const
{
    {
        // The lock must be gone before detectSpecialFolder runs, since that calls Path, which
        // takes the same lock.
        QMutexLocker lock(&fLock);
        if (fSpecialFolder != TKovShellFolder::SF_INVALID)
            return fSpecialFolder;
    }
    const TKovShellFolder folder = detectSpecialFolder();
    // SF_INVALID doubles as the mark for "not known yet", so it is not stored and an invalid list
    // is asked afresh each time.
    if (folder != TKovShellFolder::SF_INVALID) {
        QMutexLocker lock(&fLock);
        fSpecialFolder = folder;
    }
    return folder;
}

bool TKovItemIdList::IsSpecialFolder(TKovShellFolder folder) const
{
    return SpecialFolder() == folder;
}

QString TKovItemIdList::DisplayName() const
{
    if (!fValid)
        return QString();
    if (fChain.isEmpty())
        return QStringLiteral("Desktop");
    const TItemId& last = fChain.last();
    if (last.IsRoot)
        return rootDisplayName(last.Name);
    const QString rootClass = RootClass();
    // Drops the two slashes in front of a server name: "//srv" shows as "srv".
    if (fChain.size() == 2 && rootClass == VirtualRoot::Network)
        return last.Name.mid(2);
    if (fChain.size() == 2 && rootClass == VirtualRoot::Trash) {
        // The name inside a trash can differ from the one the file had, so the trash store is
        // asked first; without a record the last part of the stored path is shown.
        TTrashEntry entry;
        if (TTrashStore::FindByFilesPath(last.Name, entry))
            return entry.OriginalName();
        return last.Name.mid(last.Name.lastIndexOf(u'/') + 1);
    }
    return last.Name;
}

QString TKovItemIdList::Name() const
{
    const QString path = Path();
    // These have no last part to cut off and are returned whole; other paths give what follows the
    // last slash, "a.txt" for "/home/u/a.txt".
    if (path.isEmpty() || IsRootPath(path) || path.startsWith(QLatin1String("::")))
        return path;
    if (IsUncPath(path) || TKovPathList::IsUncServer(path))
        return path.mid(path.lastIndexOf(u'/') + 1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString TKovItemIdList::DisplayPath() const
{
    if (!fValid)
        return QString();
    const QString path = Path();
    if (!path.isEmpty())
        return path;
    // Computer has an empty path, so its class id stands in for it.
    return RootClass();
}

IItemIdList TKovItemIdList::LinkTarget() const
{
    const IItemIdList self = std::const_pointer_cast<TKovItemIdList>(shared_from_this());
    const QString path = Path();
    if (!path.startsWith(u'/'))
        return self;
    const QFileInfo info(path);
    if (!info.isSymLink())
        return self;
    // A target that does not exist has no chain; the link's own list is returned then, so the
    // result is never null.
    const auto chain = ParsePathToPidl(info.symLinkTarget());
    return chain ? Create(*chain) : self;
}

bool TKovItemIdList::IsParentOf(const IItemIdList& child) const
{
    // Any depth below counts, not just direct children, and a list is not its own parent. The
    // desktop, with its empty chain, is parent of every valid list that has items.
    if (!child || !fValid || child->IsInvalid() || child->Depth() <= Depth())
        return false;
    return child->fChain.mid(0, fChain.size()) == fChain;
}

bool TKovItemIdList::IsFolder() const
{
    return HasAttributes(ShellAttr::SFGAO_FOLDER);
}

bool TKovItemIdList::IsSlow() const
{
    if (!fValid)
        return false;
    const TKovShellFolder f = SpecialFolder();
    return f == TKovShellFolder::SF_NETWORK || f == TKovShellFolder::SF_NETHOOD;
}

// The mask both filters the result and limits the work: subfolders and write access are looked up
// only when their bits are asked for. An object that cannot be found on disk has no attributes.
quint32 TKovItemIdList::Attributes(quint32 asked) const
{
    using namespace ShellAttr;
    if (!fValid)
        return 0;
    quint32 a = 0;
    if (fChain.isEmpty()) {
        a = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
        return a & asked;
    }
    const QString rootClass = RootClass();
    if (fChain.size() == 1 && fChain.first().IsRoot) {
        a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
        if (rootClass == VirtualRoot::Computer || rootClass == VirtualRoot::Home)
            a |= SFGAO_FILESYSANCESTOR;
        if (rootClass == VirtualRoot::Home)
            a |= SFGAO_FILESYSTEM;
        return a & asked;
    }
    if (rootClass == VirtualRoot::Network && fChain.size() == 2)
        return (SFGAO_FOLDER | SFGAO_HASSUBFOLDER) & asked;
    QString path = Path();
    // A share mounted here is examined through its local mount path; otherwise the path still does
    // not name a local file and gets the fixed answer below.
    if (rootClass == VirtualRoot::Network)
        path = UncToMountedPath(path);
    if (!path.startsWith(u'/')) {
        // A share path of a server that is not mounted here.
        return (SFGAO_FOLDER | SFGAO_FILESYSANCESTOR) & asked;
    }
    const QByteArray native = FileNames::Encode(path);
    struct stat lst;
    if (::lstat(native.constData(), &lst) != 0)
        return 0;
    struct stat st = lst;
    // A link is described by what it points to, plus SFGAO_LINK. A dangling one keeps its own data
    // and so ends up as a stream, not a folder.
    if (S_ISLNK(lst.st_mode)) {
        a |= SFGAO_LINK;
        if (::stat(native.constData(), &st) != 0)
            st = lst;
    }
    a |= SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
    // Item 1 below Computer is a mount point, which can be neither renamed nor deleted. An entry
    // directly in Trash can be deleted but not renamed.
    const bool isMountPoint = rootClass == VirtualRoot::Computer && fChain.size() == 2;
    if (!isMountPoint && !(rootClass == VirtualRoot::Trash && fChain.size() == 2))
        a |= SFGAO_CANRENAME;
    if (!isMountPoint)
        a |= SFGAO_CANDELETE;
    if (S_ISDIR(st.st_mode)) {
        a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        // Reading stops at the first subfolder found. Folders reached through a link are not read
        // and do not get this bit.
        if ((asked & SFGAO_HASSUBFOLDER) && !S_ISLNK(lst.st_mode)) {
            if (DIR* dir = ::opendir(native.constData())) {
                while (dirent* e = ::readdir(dir)) {
                    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                        continue;
                    struct stat cs;
                    // Some file systems leave d_type unknown, and a link's type does not tell its
                    // target's; fstatat with flags 0 follows the link and settles both.
                    if (e->d_type == DT_DIR ||
                        ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) &&
                         fstatat(dirfd(dir), e->d_name, &cs, 0) == 0 && S_ISDIR(cs.st_mode))) {
                        a |= SFGAO_HASSUBFOLDER;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        for (const TSambaShare& share : TSambaShares::Shares())
            if (share.Path == path) {
                a |= SFGAO_SHARE;
                break;
            }
    } else {
        a |= SFGAO_STREAM;
    }
    if ((asked & SFGAO_READONLY) && ::access(native.constData(), W_OK) != 0)
        a |= SFGAO_READONLY;
    // Uses the display name, so an entry in Trash is hidden according to the name it had before,
    // when that is known.
    if (DisplayName().startsWith(u'.'))
        a |= SFGAO_HIDDEN;
    return a & asked;
}

void TKovItemIdList::Reload()
{
    const QString path = Path();
    // Lists without a path have nothing to parse again, and links are left alone.
    if (path.isEmpty() || HasAttributes(ShellAttr::SFGAO_LINK))
        return;
    // If the path no longer parses, for example because the object is gone, the old chain stays.
    if (const auto chain = ParsePathToPidl(path)) {
        fChain = *chain;
        fValid = true;
    }
}

IItemIdList EmptyItemIdList()
{
    // One shared invalid list for callers that need a non-null value; state written into it would
    // show up everywhere.
    static const IItemIdList empty = TKovItemIdList::CreateInvalid();
    return empty;
}

QString GetNetResourceName(const IItemIdList& item)
{
    if (!item || item->Depth() != 2 || item->RootClass() != VirtualRoot::Network)
        return QString();
    // Keeps the leading slashes, "//srv", unlike DisplayName. Only a server directly below Network
    // has such a name; other items give an empty string.
    return item->Items().at(1).Name;
}
