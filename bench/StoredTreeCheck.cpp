#include "StoredTreeCheck.h"

#include "FileNames.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <compare>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TStoredFolder {
    int ID = 0;
    int Parent = 0; // 0: the root folder
    qint64 Left = 0;
    qint64 Right = 0;
    QString Name;
    qint64 Files = 0;
    qint64 Size = 0;
    qint64 Allocated = 0;
};

using TPathSink = std::function<void(const QString&)>;

// A path's 128-bit digest. A 64-bit table hash (qHash) is made for spreading
// keys, not for telling them apart: in a tree of 200,000 files such hashes
// of two paths met and the check named rows the database does not hold.
// The digest keeps the check at 16 bytes a path, and two paths of any tree
// share one only by a chance far below every other error of a run.
struct TPathKey {
    quint64 High = 0;
    quint64 Low = 0;
    auto operator<=>(const TPathKey&) const = default;
};

TPathKey PathHash(const QString& pPath)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(pPath.utf16()), pPath.size() * qsizetype(sizeof(char16_t))),
        QCryptographicHash::Md5);
    TPathKey key;
    std::memcpy(&key.High, digest.constData(), sizeof key.High);
    std::memcpy(&key.Low, digest.constData() + sizeof key.High, sizeof key.Low);
    return key;
}

// Walks the folder below pFd, handing every entry's path (relative to the
// top, names decoded as the scan decodes them, folders ending in '/') to
// pPaths.
void Walk(int pFd, const QString& pRelative, TStoredTreeCheck::TTotals& pTotals, const TPathSink& pPaths)
{
    DIR* dir = ::fdopendir(pFd);
    if (!dir) {
        ::close(pFd);
        return;
    }
    while (dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path =
            (pRelative.isEmpty() ? QString() : pRelative + '/') + FileNames::Decode(QByteArray(name));
        const bool folder = S_ISDIR(st.st_mode);
        struct stat target {};
        const bool linkToFolder =
            S_ISLNK(st.st_mode) && ::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        if (folder) {
            ++pTotals.Folders;
            if (pPaths)
                pPaths(path + '/');
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                Walk(sub, path, pTotals, pPaths);
        } else if (linkToFolder) {
            ++pTotals.Folders;
            if (pPaths)
                pPaths(path + '/');
        } else {
            ++pTotals.Files;
            pTotals.Size += st.st_size;
            pTotals.Allocated += qint64(st.st_blocks) * 512;
            if (pPaths)
                pPaths(path);
        }
    }
    ::closedir(dir);
}

TStoredTreeCheck::TTotals WalkTree(const QString& pTreePath, const TPathSink& pPaths)
{
    TStoredTreeCheck::TTotals totals;
    const int fd = ::open(FileNames::Encode(pTreePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        Walk(fd, QString(), totals, pPaths);
    return totals;
}

} // namespace

TStoredTreeCheck::TTotals TStoredTreeCheck::TreeTotals(const QString& pTreePath)
{
    return WalkTree(pTreePath, {});
}

namespace {

QHash<int, TStoredFolder> ReadFolders(const TDBConnectionPtr& pConnection, const QString& pTablePrefix)
{
    QHash<int, TStoredFolder> folders;
    for (TDBRecordSetPtr rows = pConnection->Query(
             "SELECT FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, C_FILE_COUNT, C_REAL_SIZE, "
             "C_ALLOCATED_SIZE FROM " +
             pTablePrefix + "FOLDERS WHERE DELETION_TIME is null");
         !rows->Eof(); rows->MoveNext()) {
        TStoredFolder f;
        f.ID = rows->Field(0).toInt();
        f.Parent = rows->Field(1).isNull() ? 0 : rows->Field(1).toInt();
        f.Left = rows->Field(2).toLongLong();
        f.Right = rows->Field(3).toLongLong();
        f.Name = rows->Field(4).toString();
        f.Files = rows->Field(5).toLongLong();
        f.Size = rows->Field(6).toLongLong();
        f.Allocated = rows->Field(7).toLongLong();
        folders.insert(f.ID, f);
    }
    return folders;
}

// One live root, live parents, and ranges that hold exactly their
// descendants; the root folder, or null when there is not exactly one.
const TStoredFolder* CheckNestedSets(const QHash<int, TStoredFolder>& folders, QStringList& problems)
{
    // Exactly one live root folder, and every live folder's parent is live.
    QList<const TStoredFolder*> roots;
    for (const TStoredFolder& f : folders) {
        if (f.Parent == 0)
            roots << &f;
        else if (!folders.contains(f.Parent))
            problems << QStringLiteral("live folder %1 (\"%2\") has no live parent %3")
                            .arg(f.ID)
                            .arg(f.Name)
                            .arg(f.Parent);
    }
    if (roots.size() != 1) {
        problems << QStringLiteral("%1 live root folders instead of one").arg(roots.size());
        return nullptr;
    }

    // Nested sets: in NS_LEFT order, a folder's innermost enclosing range is
    // its parent's, and it lies inside it. That holds for every folder
    // exactly when every range holds its descendants and nothing else.
    QList<const TStoredFolder*> ordered;
    for (const TStoredFolder& f : folders)
        ordered << &f;
    std::sort(ordered.begin(), ordered.end(),
              [](const TStoredFolder* a, const TStoredFolder* b) { return a->Left < b->Left; });
    QList<const TStoredFolder*> open;
    for (const TStoredFolder* f : ordered) {
        if (f->Right < f->Left)
            problems << QStringLiteral("folder \"%1\": NS_RIGHT %2 below NS_LEFT %3")
                            .arg(f->Name)
                            .arg(f->Right)
                            .arg(f->Left);
        while (!open.isEmpty() && open.last()->Right < f->Left)
            open.removeLast();
        if (f->Parent == 0) {
            if (!open.isEmpty())
                problems
                    << QStringLiteral("the root folder lies inside folder \"%1\"").arg(open.last()->Name);
        } else if (open.isEmpty() || open.last()->ID != f->Parent) {
            problems << QStringLiteral("folder \"%1\" (NS_LEFT %2) is not inside its parent's range")
                            .arg(f->Name)
                            .arg(f->Left);
        } else if (open.last()->Left == f->Left || f->Right > open.last()->Right) {
            problems << QStringLiteral("folder \"%1\" (%2..%3) overlaps its parent's range %4..%5")
                            .arg(f->Name)
                            .arg(f->Left)
                            .arg(f->Right)
                            .arg(open.last()->Left)
                            .arg(open.last()->Right);
        }
        open << f;
    }

    return roots.first();
}

} // namespace

QStringList TStoredTreeCheck::StoredRowProblems(const TDBConnectionPtr& pConnection,
                                                const QString& pTablePrefix)
{
    QStringList problems;
    const QHash<int, TStoredFolder> folders = ReadFolders(pConnection, pTablePrefix);
    if (!CheckNestedSets(folders, problems))
        return problems;
    struct TSums {
        qint64 Files = 0, Size = 0, Allocated = 0;
    };
    QHash<int, TSums> sums;
    for (TDBRecordSetPtr rows = pConnection->Query("SELECT PARENT_ID, C_REAL_SIZE, C_ALLOCATED_SIZE FROM " +
                                                   pTablePrefix + "FILES WHERE DELETION_TIME is null");
         !rows->Eof(); rows->MoveNext()) {
        // Each file counts in its folder and in every folder above it.
        // (At most as many steps as folders: a cycle of parents ends there.)
        int steps = 0;
        for (int id = rows->Field(0).toInt(); id != 0 && folders.contains(id) && steps++ <= folders.size();
             id = folders[id].Parent) {
            TSums& s = sums[id];
            ++s.Files;
            s.Size += rows->Field(1).toLongLong();
            s.Allocated += rows->Field(2).toLongLong();
        }
    }
    for (const TStoredFolder& f : folders) {
        const TSums s = sums.value(f.ID);
        if (f.Files != s.Files || f.Size != s.Size || f.Allocated != s.Allocated)
            problems << QStringLiteral(
                            "folder \"%1\": %2 files, %3 bytes, %4 allocated; below it: %5, %6, %7")
                            .arg(f.Name)
                            .arg(f.Files)
                            .arg(f.Size)
                            .arg(f.Allocated)
                            .arg(s.Files)
                            .arg(s.Size)
                            .arg(s.Allocated);
    }
    return problems;
}

QStringList TStoredTreeCheck::Problems(const TDBConnectionPtr& pConnection, const QString& pTablePrefix,
                                       const QString& pTreePath)
{
    QStringList problems;
    const QHash<int, TStoredFolder> folders = ReadFolders(pConnection, pTablePrefix);
    const TStoredFolder* top = CheckNestedSets(folders, problems);
    if (!top)
        return problems;
    const TStoredFolder& root = *top;

    // Paths: one live row per path, and the live paths are the tree's. Both
    // sides are compared as sorted 128-bit digests of the paths, so that a
    // tree of millions of entries costs a few bytes an entry; the few paths
    // a problem names are looked up again by their digests afterwards.
    QHash<int, QString> folderPaths;
    std::function<QString(int)> pathOf = [&](int id) -> QString {
        if (auto it = folderPaths.constFind(id); it != folderPaths.cend())
            return *it;
        const TStoredFolder& f = folders[id];
        QString path;
        if (f.Parent != 0 && folders.contains(f.Parent)) {
            const QString parent = pathOf(f.Parent);
            path = parent + f.Name + '/';
        }
        folderPaths.insert(id, path);
        return path;
    };
    // Every stored live path; pReport: also the files' own problems.
    auto forEachStored = [&](bool pReport, const std::function<void(const QString&)>& pPath) {
        for (const TStoredFolder& f : folders)
            if (f.Parent != 0)
                pPath(pathOf(f.ID));
        for (TDBRecordSetPtr rows = pConnection->Query("SELECT PARENT_ID, PARENT_NSLEFT, CURRENT_NAME FROM " +
                                                       pTablePrefix + "FILES WHERE DELETION_TIME is null");
             !rows->Eof(); rows->MoveNext()) {
            const int parent = rows->Field(0).toInt();
            const QString name = rows->Field(2).toString();
            if (!folders.contains(parent)) {
                if (pReport)
                    problems
                        << QStringLiteral("live file \"%1\" has no live folder %2").arg(name).arg(parent);
                continue;
            }
            const QVariant nsLeft = rows->Field(1);
            if (pReport && (nsLeft.isNull() || nsLeft.toLongLong() != folders[parent].Left))
                problems << QStringLiteral("file \"%1\": PARENT_NSLEFT %2, its folder's NS_LEFT %3")
                                .arg(pathOf(parent) + name)
                                .arg(nsLeft.isNull() ? QStringLiteral("null") : nsLeft.toString())
                                .arg(folders[parent].Left);
            pPath(pathOf(parent) + name);
        }
    };
    std::vector<TPathKey> stored;
    forEachStored(true, [&](const QString& path) { stored.push_back(PathHash(path)); });
    std::vector<TPathKey> onDisk;
    const TTotals totals =
        WalkTree(pTreePath, [&](const QString& path) { onDisk.push_back(PathHash(path)); });
    std::sort(stored.begin(), stored.end());
    std::sort(onDisk.begin(), onDisk.end());
    std::vector<TPathKey> twice, missing, extra;
    for (size_t i = 1; i < stored.size(); ++i)
        if (stored[i] == stored[i - 1] && (twice.empty() || twice.back() != stored[i]))
            twice.push_back(stored[i]);
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    std::set_difference(onDisk.begin(), onDisk.end(), stored.begin(), stored.end(),
                        std::back_inserter(missing));
    std::set_difference(stored.begin(), stored.end(), onDisk.begin(), onDisk.end(),
                        std::back_inserter(extra));
    const qsizetype missingCount = qsizetype(missing.size()), extraCount = qsizetype(extra.size());
    std::vector<TPathKey>().swap(stored);
    std::vector<TPathKey>().swap(onDisk);
    // A few names say enough; a broken scan would list thousands.
    auto named = [](std::vector<TPathKey>& hashes,
                    const std::function<void(const std::function<void(const QString&)>&)>& each) {
        hashes.resize(std::min<size_t>(hashes.size(), 10));
        QStringList names;
        if (!hashes.empty())
            each([&](const QString& path) {
                if (std::find(hashes.begin(), hashes.end(), PathHash(path)) != hashes.end() &&
                    !names.contains(path))
                    names << path;
            });
        names.sort();
        return names;
    };
    auto eachStored = [&](const std::function<void(const QString&)>& f) { forEachStored(false, f); };
    auto eachOnDisk = [&](const std::function<void(const QString&)>& f) { WalkTree(pTreePath, f); };
    for (const QString& p : named(twice, eachStored))
        problems << QStringLiteral("two live rows for \"%1\"").arg(p);
    for (const QString& p : named(missing, eachOnDisk))
        problems << QStringLiteral("\"%1\" is on disk but has no live row").arg(p);
    for (const QString& p : named(extra, eachStored))
        problems << QStringLiteral("\"%1\" has a live row but is not on disk").arg(p);
    if (missingCount + extraCount > 20)
        problems << QStringLiteral("%1 paths missing and %2 extra in all").arg(missingCount).arg(extraCount);

    if (root.Files != totals.Files || root.Size != totals.Size || root.Allocated != totals.Allocated)
        problems << QStringLiteral("root folder: %1 files, %2 bytes, %3 allocated; the tree: %4, %5, %6")
                        .arg(root.Files)
                        .arg(root.Size)
                        .arg(root.Allocated)
                        .arg(totals.Files)
                        .arg(totals.Size)
                        .arg(totals.Allocated);
    return problems;
}
