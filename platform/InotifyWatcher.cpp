/*
 * Turns raw inotify events into change notices with full paths, by keeping a map from watch
 * descriptor to folder path and owning top. AddTop fills the map for the upper levels and leaves
 * the deeper ones to a walkTree thread, whose descriptors come back through takeWatches. fPaths
 * and fTops have no lock: the walk thread leaves them alone and posts its finds to the owner's
 * event loop. readEvents drains the descriptor, finds each event's folder in the map, pairs the
 * two halves of a move and keeps the map in step with the folder tree.
 */
#include "InotifyWatcher.h"

#include "FileNames.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSocketNotifier>

#include <mutex>
#include <set>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// IN_ONLYDIR makes the call fail for anything but a folder, and IN_DONT_FOLLOW keeps a symbolic
// link from leading the watch elsewhere.
constexpr quint32 WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                              IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                              IN_EXCL_UNLINK;

QString joinPath(const QString& folder, const QString& name)
{
    // An event about the watched folder itself carries no name, so its path is the folder's own.
    if (name.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The folders directly in the folder (none when it cannot be read).
QStringList subFolders(const QString& folder)
{
    QStringList result;
    DIR* dir = ::opendir(FileNames::Encode(folder).constData());
    if (!dir)
        return result;
    while (dirent* entry = ::readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems leave the type unset, so the entry is asked directly. Links are not
        // followed, which matches DT_DIR: a link to a folder does not count, and a walk cannot
        // loop through one.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            result << joinPath(folder, FileNames::Decode(entry->d_name));
    }
    ::closedir(dir);
    return result;
}

// The watchers alive, so that the application's end stops their walks: a
// watcher its owner never deletes would otherwise keep walking (and handing
// watches to the main thread) while the process tears Qt down.
std::mutex gLiveLock;
std::set<TInotifyWatcher*> gLive;
bool gStopRoutineAdded = false;

void stopEveryWalk()
{
    // The set is copied so that the joins in StopWalks run without gLiveLock held.
    std::set<TInotifyWatcher*> live;
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        live = gLive;
        // Qt runs a post routine once, so a watcher made under a later application object has to
        // register it again.
        gStopRoutineAdded = false;
    }
    for (TInotifyWatcher* watcher : live)
        watcher->StopWalks();
}

QString clean(const QString& folder)
{
    QString f = folder;
    // Tops are map keys and need one spelling: "/home/a//" becomes "/home/a", while "/" stays
    // because of the length test.
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}
} // namespace

TInotifyWatcher::TInotifyWatcher(QObject* parent) : QObject(parent)
{
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.insert(this);
        if (!gStopRoutineAdded) {
            gStopRoutineAdded = true;
            qAddPostRoutine(stopEveryWalk);
        }
    }
    // Non-blocking is required: readEvents reads until the call fails, and would otherwise hang
    // the owner's thread once the queue is empty.
    fFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fFd < 0) {
        qWarning("inotify is not available: %s", strerror(errno));
        return;
    }
    fNotifier = new QSocketNotifier(fFd, QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

TInotifyWatcher::~TInotifyWatcher()
{
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.erase(this);
    }
    // The walks add watches through fFd, so they must have ended before it is closed below.
    StopWalks();
    // Closing the descriptor releases every watch at once.
    delete fNotifier;
    if (fFd >= 0)
        ::close(fFd);
}

// Can be called twice, at the application's end and again from the destructor, since threads
// already joined are skipped. The flag stays set, so a walk started afterwards ends before its
// first folder.
void TInotifyWatcher::StopWalks()
{
    // A walk stops at its next folder; its watches go with the descriptor.
    fStopWalks = true;
    for (std::thread& walk : fWalks)
        if (walk.joinable())
            walk.join();
}

bool TInotifyWatcher::AddTop(const QString& folder, bool recursive)
{
    if (fFd < 0)
        return false;
    const QString top = clean(folder);
    // A top already held keeps the recursive setting it was first added with.
    if (fTops.contains(top))
        return true;
    if (addOne(top, top) < 0)
        return false;
    fTops.insert(top, recursive);
    if (!recursive)
        return true;
    // The first levels at once, breadth first (a small tree whole): what
    // changes there right after is seen. The rest on the walk's thread.
    QStringList pending{top};
    // The limit is tested between parent folders, not within one: with 199 watched, a next folder
    // holding 50 subfolders brings the count to 249.
    int watched = 0;
    while (!pending.isEmpty() && watched < WatchedAtOnce)
        for (const QString& sub : subFolders(pending.takeFirst()))
            if (addOne(sub, top) >= 0) {
                pending.append(sub);
                ++watched;
            }
    if (pending.isEmpty())
        return true;
    // Counted before the thread starts, so that Walking() is already true when AddTop returns.
    ++fWalksRunning;
    fWalks.emplace_back([this, top, pending] {
        walkTree(top, pending);
        --fWalksRunning;
    });
    return true;
}

void TInotifyWatcher::walkTree(const QString& top, QStringList pending)
{
    // Tested after each folder's children, so a batch can be larger: 499 finds plus 30 more go
    // over as 529.
    constexpr int Batch = 500;
    QList<TFound> found;
    const auto handOver = [&] {
        if (found.isEmpty())
            return;
        // Dropped with the watcher when it goes first: its descriptor
        // releases the watches.
        QMetaObject::invokeMethod(
            this, [this, top, batch = std::move(found)] { takeWatches(top, batch); }, Qt::QueuedConnection);
        // The list was moved from; clearing it gives it a defined empty state for the next batch.
        found.clear();
    };
    while (!pending.isEmpty() && !fStopWalks) {
        for (const QString& sub : subFolders(pending.takeLast())) {
            const int wd = watchFolder(sub, top);
            if (wd < 0)
                continue;
            found.append(TFound{wd, sub});
            pending.append(sub);
        }
        if (found.size() >= Batch && !fStopWalks)
            handOver();
    }
    // A stopped walk hands nothing over: its owner is going.
    if (!fStopWalks)
        handOver();
}

void TInotifyWatcher::takeWatches(const QString& top, const QList<TFound>& found)
{
    // The top may have been removed while the batch was queued. Its watches are then released,
    // except a descriptor the map already holds: inotify gives one descriptor per folder, so that
    // one serves another entry.
    const bool watched = fTops.contains(top);
    for (const TFound& f : found) {
        if (watched)
            fPaths.insert(f.Wd, TWatch{f.Path, top});
        else if (!fPaths.contains(f.Wd))
            inotify_rm_watch(fFd, f.Wd);
    }
}

void TInotifyWatcher::RemoveTop(const QString& folder)
{
    const QString top = clean(folder);
    if (!fTops.remove(top))
        return;
    // The keys are copied because the loop removes entries from the map.
    const QList<int> wds = fPaths.keys();
    for (int wd : wds)
        if (fPaths.value(wd).Top == top) {
            inotify_rm_watch(fFd, wd);
            fPaths.remove(wd);
        }
}

// Running walks are not stopped here; their later batches find the top gone in takeWatches and are
// released there, unless the top has been added again.
void TInotifyWatcher::Clear()
{
    for (auto it = fPaths.cbegin(); it != fPaths.cend(); ++it)
        inotify_rm_watch(fFd, it.key());
    fPaths.clear();
    fTops.clear();
}

int TInotifyWatcher::watchFolder(const QString& folder, const QString& top)
{
    const int wd = inotify_add_watch(fFd, FileNames::Encode(folder).constData(), WatchMask);
    // Runs on the owner's thread and on walk threads at once; the atomic exchange lets one of them
    // log the warning, once per watcher.
    if (wd < 0 && errno == ENOSPC && !fWarnedOutOfWatches.exchange(true))
        qWarning("Out of inotify watches below %s: the folders watched so far stay watched", qPrintable(top));
    return wd < 0 ? -1 : wd;
}

int TInotifyWatcher::addOne(const QString& folder, const QString& top)
{
    const int wd = watchFolder(folder, top);
    if (wd >= 0)
        fPaths.insert(wd, TWatch{folder, top});
    return wd;
}

// Expects the folder itself to be watched already. With the watch placed before the listing, a
// subfolder made in between is either listed here or reported as an event.
void TInotifyWatcher::addTree(const QString& folder, const QString& top, bool recursive)
{
    if (!recursive)
        return;
    for (const QString& sub : subFolders(folder))
        if (addOne(sub, top) >= 0)
            addTree(sub, top, true);
}

void TInotifyWatcher::dropWatch(int wd)
{
    fPaths.remove(wd);
}

// A watch follows its folder through a rename, so the descriptors stay valid and just the stored
// paths change. From "/a/b" to "/a/c", "/a/b/x" becomes "/a/c" plus "/x"; the slash in the prefix
// leaves "/a/bc" alone.
void TInotifyWatcher::movePaths(const QString& from, const QString& to)
{
    const QString prefix = from + u'/';
    for (auto it = fPaths.begin(); it != fPaths.end(); ++it) {
        if (it->Path == from)
            it->Path = to;
        else if (it->Path.startsWith(prefix))
            it->Path = to + it->Path.mid(from.size());
    }
}

void TInotifyWatcher::emitEvent(TChange kind, const QString& path, const QString& path2, bool folder)
{
    if (OnEvent)
        OnEvent(TEvent{kind, path, path2, folder});
}

void TInotifyWatcher::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    struct PendingMove {
        quint32 Cookie;
        QString Path;
        bool Folder;
    };
    // Kept across reads, so that a move whose halves fall into two buffers is still paired.
    QList<PendingMove> pending;
    for (;;) {
        const ssize_t length = ::read(fFd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (char* p = buffer; p < buffer + length;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            // Advanced before the event is handled, because several branches below leave with
            // continue. The length includes the padding after the name.
            p += sizeof(inotify_event) + ev->len;
            // Must come before the map lookup: an overflow event belongs to no watch and would be
            // skipped there.
            if (ev->mask & IN_Q_OVERFLOW) {
                for (auto it = fTops.cbegin(); it != fTops.cend(); ++it)
                    emitEvent(TChange::Overflow, it.key(), QString(), true);
                continue;
            }
            // Events still queued for a watch that was just removed end here, including the
            // IN_IGNORED that inotify_rm_watch itself causes.
            if (!fPaths.contains(ev->wd))
                continue;
            // A copy, since addOne below can insert into the map and move its entries.
            const TWatch watch = fPaths.value(ev->wd);
            if (ev->mask & IN_IGNORED) {
                // The kernel has already released this watch, so just the map entry is left to
                // remove.
                dropWatch(ev->wd);
                continue;
            }
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                continue; // the parent's watch reports it
            const QString name = ev->len ? FileNames::Decode(ev->name) : QString();
            const QString path = joinPath(watch.Path, name);
            const bool folder = ev->mask & IN_ISDIR;
            const bool recursive = fTops.value(watch.Top, false);
            if (ev->mask & IN_CREATE) {
                // Watched before the event goes out, so that a handler reading the new folder
                // misses no later change in it.
                if (folder && recursive && addOne(path, watch.Top) >= 0)
                    addTree(path, watch.Top, true);
                emitEvent(TChange::Created, path, QString(), folder);
            } else if (ev->mask & IN_DELETE) {
                emitEvent(TChange::Deleted, path, QString(), folder);
            } else if (ev->mask & IN_CLOSE_WRITE) {
                emitEvent(TChange::Modified, path, QString(), false);
            } else if (ev->mask & IN_ATTRIB) {
                emitEvent(TChange::Attributes, path, QString(), folder);
            } else if (ev->mask & IN_MOVED_FROM) {
                pending.append(PendingMove{ev->cookie, path, folder});
            } else if (ev->mask & IN_MOVED_TO) {
                // The halves of one move share a cookie: a move from "/a/x" and a move to "/a/y",
                // both with cookie 7, become a single Renamed.
                int found = -1;
                for (int i = 0; i < pending.size(); ++i)
                    if (pending[i].Cookie == ev->cookie) {
                        found = i;
                        break;
                    }
                if (found >= 0) {
                    const QString from = pending.takeAt(found).Path;
                    if (folder)
                        movePaths(from, path);
                    emitEvent(TChange::Renamed, from, path, folder);
                } else {
                    // No first half is waiting, so the folder came from outside the watched
                    // folders and is treated like a newly created one.
                    if (folder && recursive && addOne(path, watch.Top) >= 0)
                        addTree(path, watch.Top, true);
                    emitEvent(TChange::Created, path, QString(), folder);
                }
            }
        }
    }
    // A move whose other half never came left or entered the watched tree.
    for (const PendingMove& move : pending) {
        // The watches would follow the folder to its new place and go on reporting under the old
        // paths, so the whole subtree is released.
        if (move.Folder) {
            const QString prefix = move.Path + u'/';
            const QList<int> wds = fPaths.keys();
            for (int wd : wds) {
                const QString p = fPaths.value(wd).Path;
                if (p == move.Path || p.startsWith(prefix)) {
                    inotify_rm_watch(fFd, wd);
                    fPaths.remove(wd);
                }
            }
        }
        emitEvent(TChange::Deleted, move.Path, QString(), move.Folder);
    }
}
