/*
 * Turns the kernel's file events below a set of root folders into numbered change records,
 * delivered through callbacks. Open settles on fanotify, which marks the whole file system, or
 * inotify, which needs a watch on each folder, then starts a listener thread that reads events,
 * finds the parent folder's path and hands them to Deliver. Lost events are told through OnGap.
 * Roots, watches, cached handles and the last error are shared with the listener under fLock,
 * which is released before a callback runs. Callbacks run on the listener thread, so they must not
 * call Close, which joins it.
 */
#include "ChangeJournal.h"

#include "FileNames.h"
#include "LongPaths.h"

#include <QDateTime>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

quint64 InodeOf(const QString& path)
{
    struct stat st {};
    if (LongPaths::Stat(FileNames::Encode(path), st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_ino;
}

QString Child(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith('/') ? folder : folder + '/') + FileNames::Decode(name);
}

bool Below(const QString& path, const QString& folder)
{
    // The slash keeps /a/bc from counting as below /a/b; "/" already ends with one and gets no
    // second.
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// fanotify and inotify share the kernel's event bits.
static_assert(FAN_CREATE == IN_CREATE && FAN_DELETE == IN_DELETE && FAN_MOVED_FROM == IN_MOVED_FROM &&
              FAN_MOVED_TO == IN_MOVED_TO && FAN_MODIFY == IN_MODIFY && FAN_ATTRIB == IN_ATTRIB);

quint32 ReasonOf(quint64 mask)
{
    static const struct {
        quint64 Kernel;
        quint32 Reason;
    } map[] = {{IN_CREATE, UsnReason::FileCreate},        {IN_DELETE, UsnReason::FileDelete},
               {IN_MOVED_FROM, UsnReason::RenameOldName}, {IN_MOVED_TO, UsnReason::RenameNewName},
               {IN_MODIFY, UsnReason::DataOverwrite},     {IN_ATTRIB, UsnReason::StreamChange}};
    // fanotify can merge several events on one name, so the mask may hold more than one bit:
    // IN_CREATE with IN_MODIFY gives FileCreate and DataOverwrite together.
    quint32 reason = 0;
    for (const auto& m : map)
        if (mask & m.Kernel)
            reason |= m.Reason;
    return reason;
}

bool HoldRequested()
{
    // The variable is read once per process, but the file it names is looked for on every call:
    // creating the file pauses the listener, and removing it lets it go on.
    static const QByteArray hold = qgetenv("HARROWMERE_CHANGE_JOURNAL_HOLD");
    return !hold.isEmpty() && ::access(hold.constData(), F_OK) == 0;
}

} // namespace

QString UsnReasonText(quint32 reason, const QString& separator)
{
    static const char* const names[31] = {"DATA_OVERWRITE",
                                          "DATA_EXTEND",
                                          "DATA_TRUNCATION",
                                          "$00000008",
                                          "NAMED_DATA_OVERWRITE",
                                          "NAMED_DATA_EXTEND",
                                          "NAMED_DATA_TRUNCATION",
                                          "$00000080",
                                          "FILE_CREATE",
                                          "FILE_DELETE",
                                          "EA_CHANGE",
                                          "SECURITY_CHANGE",
                                          "RENAME_OLD_NAME",
                                          "RENAME_NEW_NAME",
                                          "INDEXABLE_CHANG",
                                          "BASIC_INFO_CHANGE",
                                          "HARD_LINK_CHANGE",
                                          "COMPRESSION_CHANGE",
                                          "ENCRYPTION_CHANGE",
                                          "OBJECT_ID_CHANGE",
                                          "REPARSE_POINT_CHANGE",
                                          "STREAM_CHANGE",
                                          "FILE_RENAME(HRM)",
                                          nullptr,
                                          nullptr,
                                          "$02000000",
                                          "$04000000",
                                          "$08000000",
                                          "$10000000",
                                          "$20000000",
                                          "$40000000"};
    QString text;
    // Each name is followed by the separator, so 0x101 with "," gives
    // "DATA_OVERWRITE,FILE_CREATE,". Bits 23 and 24 have no name and add nothing.
    for (int bit = 0; bit < 31; ++bit)
        if ((reason & (1u << bit)) && names[bit])
            text += QLatin1String(names[bit]) + separator;
    if (reason & UsnReason::Close)
        text += QLatin1String("CLOSE");
    return text;
}

TChangeJournal::TSource TChangeJournal::SourceWanted()
{
    return qgetenv("HARROWMERE_CHANGE_JOURNAL") == "inotify" ? TSource::Inotify : TSource::Automatic;
}

TChangeJournal::TChangeJournal(const QString& drive, TSource source) : fDrive(drive), fSource(source) {}

TChangeJournal::~TChangeJournal()
{
    Close();
}

QString TChangeJournal::LastErrorText() const
{
    const std::lock_guard lock(fLock);
    return fLastError;
}

quint32 TChangeJournal::Mask() const
{
    // Depends on fSource and fStreams, so both must be set before the mask is asked for. FAN_ONDIR
    // is needed to hear of folders, which inotify reports unasked. IN_EXCL_UNLINK leaves out
    // events of files that are unlinked but still open.
    if (fSource == TSource::Fanotify)
        return FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_MODIFY | FAN_ONDIR |
               (fStreams ? FAN_ATTRIB : 0);
    return IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_DONT_FOLLOW | IN_ONLYDIR |
           IN_EXCL_UNLINK | (fStreams ? IN_ATTRIB : 0);
}

bool TChangeJournal::Open()
{
    Close();
    // fSource is overwritten below with the source in use, since Mask and the listener go by it.
    // wanted keeps what was asked for and decides whether a failed fanotify is an error or falls
    // back to inotify.
    const TSource wanted = fSource;
    if (wanted != TSource::Inotify) {
        fSource = TSource::Fanotify;
        const int fd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK,
                                       O_RDONLY | O_LARGEFILE);
        // ResolveHandle needs this descriptor later, to tell the kernel which file system a
        // folder's handle belongs to.
        const int mount =
            fd < 0 ? -1 : ::open(FileNames::Encode(fDrive).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && mount >= 0 &&
            ::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, Mask(), AT_FDCWD,
                            FileNames::Encode(fDrive).constData()) == 0) {
            fFd = fd;
            fMountFd = mount;
        } else {
            // Saved before the close calls, which may change errno.
            const int code = errno;
            if (mount >= 0)
                ::close(mount);
            if (fd >= 0)
                ::close(fd);
            if (wanted == TSource::Fanotify) {
                const std::lock_guard lock(fLock);
                fLastError = "fanotify: " + ErrnoText(code);
                return false;
            }
        }
    }
    if (fFd < 0) {
        fSource = TSource::Inotify;
        fFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fFd < 0) {
            const std::lock_guard lock(fLock);
            fLastError = "inotify: " + ErrnoText(errno);
            return false;
        }
        // Roots added before opening get their watches now.
        QStringList roots;
        {
            // The roots are only copied under the lock, because WatchTreeAt takes fLock itself.
            const std::lock_guard lock(fLock);
            roots = fRoots.keys();
        }
        for (const QString& root : roots)
            if (!WatchTree(root)) {
                Close();
                return false;
            }
    }
    // The thread starts last, once the descriptors and watches are in place; events that came in
    // meanwhile wait in the kernel's queue.
    fStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    fListener = std::thread([this] { Listen(); });
    return true;
}

void TChangeJournal::Close()
{
    // The listener is joined before the descriptors are closed, for it polls and reads them until
    // it ends. On a journal that was never opened nothing is joinable.
    if (fListener.joinable()) {
        const quint64 one = 1;
        if (::write(fStopFd, &one, sizeof one) < 0) {
            // The listener also looks at the stop file descriptor's state on
            // its 100 ms turns; nothing else can be done here.
        }
        fListener.join();
    }
    for (int* fd : {&fFd, &fMountFd, &fStopFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    // Watch numbers mean nothing without the descriptor they came from. fRoots stays, so a later
    // Open watches the same roots.
    const std::lock_guard lock(fLock);
    fHandles.clear();
    fWatches.clear();
}

bool TChangeJournal::AddRoot(const QString& path, bool streams)
{
    bool addStreams = false;
    {
        const std::lock_guard lock(fLock);
        fRoots.insert(path, streams);
        // Only the first root that wants streams has to widen the fanotify mark. Before Open there
        // is no mark yet, and Mask takes fStreams into account then.
        addStreams = streams && !fStreams;
        fStreams = fStreams || streams;
    }
    if (fSource == TSource::Fanotify && fFd >= 0 && addStreams &&
        ::fanotify_mark(fFd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, FAN_ATTRIB | FAN_ONDIR, AT_FDCWD,
                        FileNames::Encode(fDrive).constData()) != 0) {
        const std::lock_guard lock(fLock);
        fLastError = "fanotify: " + ErrnoText(errno);
        fRoots.remove(path);
        return false;
    }
    // The fanotify mark already covers the whole file system, and before Open the root is just
    // noted; only a running inotify needs watches now.
    if (fSource != TSource::Inotify || fFd < 0)
        return true;
    if (WatchTree(path))
        return true;
    RemoveRoot(path);
    return false;
}

void TChangeJournal::RemoveRoot(const QString& path)
{
    {
        const std::lock_guard lock(fLock);
        fRoots.remove(path);
    }
    if (fSource == TSource::Inotify && fFd >= 0) {
        // Folders of another root inside this one stay watched.
        QStringList still;
        {
            const std::lock_guard lock(fLock);
            still = fRoots.keys();
        }
        DropWatchesBelow(path);
        for (const QString& root : still)
            if (Below(root, path))
                WatchTree(root);
    }
}

QStringList TChangeJournal::Roots() const
{
    const std::lock_guard lock(fLock);
    return fRoots.keys();
}

bool TChangeJournal::InRoots(const QString& folder) const
{
    const std::lock_guard lock(fLock);
    for (auto it = fRoots.cbegin(); it != fRoots.cend(); ++it)
        if (Below(folder, it.key()))
            return true;
    return false;
}

bool TChangeJournal::WatchTree(const QString& path)
{
    const int fd =
        LongPaths::OpenAt(AT_FDCWD, FileNames::Encode(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true; // gone or not a folder: its records say the rest
    return WatchTreeAt(fd, path);
}

// Takes over fd, which is closed on return. The folder is watched first and listed afterwards, so
// a subfolder made meanwhile shows up in the listing, as an event, or both. False only when the
// kernel has no room or memory for another watch; a folder that fails otherwise is skipped.
bool TChangeJournal::WatchTreeAt(int fd, const QString& path)
{
    // The folder is reached through its handle: a path too long for one call
    // is watched like any other.
    TOwnedFd folder(fd);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The descriptor's link must be followed: the folder itself was opened
    // without following a link.
    const int wd = ::inotify_add_watch(fFd, self.constData(), Mask() & ~IN_DONT_FOLLOW);
    if (wd < 0) {
        const int code = errno;
        if (code == ENOSPC || code == ENOMEM) {
            const std::lock_guard lock(fLock);
            fLastError = "inotify: " + ErrnoText(code);
            return false;
        }
        return true;
    }
    {
        // The same folder gives the same watch: a moved folder's watches get
        // their new paths this way.
        struct stat st {};
        const quint64 inode = ::fstat(fd, &st) == 0 ? st.st_ino : 0;
        const std::lock_guard lock(fLock);
        fWatches.insert(wd, {path, inode});
    }
    // fdopendir takes over the descriptor it is given, and fd is still needed to open the
    // children, so the listing gets one of its own.
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return true;
    }
    QList<QByteArray> folders;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        // Some file systems leave the type unknown; only then is a stat spent on the entry. Links
        // are followed in neither case, which keeps the walk inside the tree.
        if (e->d_type == DT_DIR) {
            folders << name;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                folders << name;
        }
    }
    ::closedir(dir);
    // The listing is closed before going deeper, so each level of the recursion holds one
    // descriptor open, not two. A child that no longer opens is skipped.
    for (const QByteArray& name : folders) {
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0 && !WatchTreeAt(child, Child(path, name)))
            return false;
    }
    return true;
}

void TChangeJournal::DropWatchesBelow(const QString& path)
{
    // The kernel queues IN_IGNORED for a removed watch; the entry is gone by then, and
    // ReadInotify's own removal finds nothing. Events still queued for the watch are skipped there
    // too.
    const std::lock_guard lock(fLock);
    for (auto it = fWatches.begin(); it != fWatches.end();) {
        if (Below(it->Path, path)) {
            ::inotify_rm_watch(fFd, it.key());
            it = fWatches.erase(it);
        } else {
            ++it;
        }
    }
}

void TChangeJournal::Gap(const QString& why)
{
    if (OnGap)
        OnGap(why);
}

void TChangeJournal::Deliver(quint32 reason, bool folder, const TFolder& parent, const QByteArray& name)
{
    // The fanotify mark reports the whole file system, so events outside the roots end here. The
    // parent is what is tested: with /data as the only root, a change to /data/x is delivered,
    // while the deletion of /data itself, whose parent is "/", is not.
    if (!InRoots(parent.Path))
        return;
    TUsnRecord r;
    r.Reason = reason;
    r.FileAttributes = folder ? UsnDirectoryAttribute : 0;
    r.FileName = FileNames::Decode(name);
    r.ParentPath = parent.Path;
    r.ParentFileReferenceNumber = parent.Inode;
    // After a deletion or a move away the name may be free or stand for another file, so the
    // number is 0, also when a merged mask holds FileCreate as well. Otherwise the inode is looked
    // up now, and is 0 if the file has gone since.
    r.FileReferenceNumber =
        (reason & (UsnReason::FileDelete | UsnReason::RenameOldName)) ? 0 : InodeOf(Child(parent.Path, name));
    // The time of delivery, not of the change: the kernel's events carry none.
    r.TimeStamp = QDateTime::currentMSecsSinceEpoch();
    r.USN = fNextUsn.fetch_add(1);
    if (OnNewRecord)
        OnNewRecord(r);
}

void TChangeJournal::Listen()
{
    for (;;) {
        // The stop descriptor comes first so that, on hold, a count of 1 leaves the event
        // descriptor out; its events then wait in the kernel's queue.
        pollfd fds[2] = {{fStopFd, POLLIN, 0}, {fFd, POLLIN, 0}};
        const bool hold = HoldRequested();
        const int n = ::poll(fds, hold ? 1 : 2, 100);
        // EINTR is no failure: revents are still zero then, and the loop goes round again. Any
        // other error ends the thread after a gap is reported.
        if (n < 0 && errno != EINTR) {
            Gap("poll: " + ErrnoText(errno));
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (hold || n <= 0 || !(fds[1].revents & POLLIN))
            continue;
        const bool read = fSource == TSource::Fanotify ? ReadFanotify() : ReadInotify();
        // A read error was reported as a gap; the next try waits a moment.
        if (!read)
            ::poll(fds, 1, 100);
    }
}

// Finds a folder by the handle bytes the kernel gave, first in fHandles, then by opening the
// handle. Cached paths hold only until a folder moves, so ReadFanotify empties the cache on such
// an event before it asks here.
bool TChangeJournal::ResolveHandle(const QByteArray& handle, TFolder& folder)
{
    {
        const std::lock_guard lock(fLock);
        const auto it = fHandles.constFind(handle);
        if (it != fHandles.cend()) {
            folder = *it;
            return true;
        }
    }
    const int fd = ::open_by_handle_at(
        fMountFd, reinterpret_cast<file_handle*>(const_cast<char*>(handle.data())), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Also a folder whose path is too long for /proc's answer.
    const QByteArray path = LongPaths::PathOf(fd);
    const bool ok = ::fstat(fd, &st) == 0 && !path.isEmpty();
    ::close(fd);
    if (!ok)
        return false;
    folder.Path = FileNames::Decode(path);
    folder.Inode = st.st_ino;
    const std::lock_guard lock(fLock);
    // Bounds the memory used; an emptied cache only costs opening the handles again.
    if (fHandles.size() > 100000)
        fHandles.clear();
    fHandles.insert(handle, folder);
    return true;
}

bool TChangeJournal::ReadFanotify()
{
    alignas(fanotify_event_metadata) char buffer[64 * 1024];
    const ssize_t len = ::read(fFd, buffer, sizeof buffer);
    if (len < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true;
        Gap("fanotify read: " + ErrnoText(errno));
        return false;
    }
    // The kernel pads its records to 4 bytes while a record's header holds
    // 8-byte fields: each header is copied out before it is read.
    for (ssize_t at = 0; len - at >= ssize_t(FAN_EVENT_METADATA_LEN);) {
        fanotify_event_metadata meta;
        std::memcpy(&meta, buffer + at, sizeof meta);
        if (meta.event_len < FAN_EVENT_METADATA_LEN || ssize_t(meta.event_len) > len - at)
            break;
        const char* record = buffer + at;
        at += meta.event_len;
        if (meta.vers != FANOTIFY_METADATA_VERSION) {
            Gap(QStringLiteral("fanotify: unknown record version"));
            return false;
        }
        if (meta.mask & FAN_Q_OVERFLOW) {
            Gap(QStringLiteral("fanotify: the kernel queue overflowed"));
            continue;
        }
        const char* info = record + meta.metadata_len;
        const char* end = record + meta.event_len;
        const fanotify_event_info_fid* fid = nullptr;
        while (info + sizeof(fanotify_event_info_header) <= end) {
            const auto* header = reinterpret_cast<const fanotify_event_info_header*>(info);
            // A zero length would keep info on the same place forever.
            if (header->len == 0)
                break;
            if (header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME)
                fid = reinterpret_cast<const fanotify_event_info_fid*>(info);
            info += header->len;
        }
        if (!fid)
            continue;
        const auto* fh = reinterpret_cast<const file_handle*>(fid->handle);
        // The key is the whole file_handle with its header, since open_by_handle_at needs it in
        // that form. With the 8-byte header and handle_bytes of 8 the key has 16 bytes, and the
        // zero-ended name starts right after them.
        const QByteArray handle(reinterpret_cast<const char*>(fh),
                                int(sizeof(file_handle) + fh->handle_bytes));
        const QByteArray name(reinterpret_cast<const char*>(fh->f_handle) + fh->handle_bytes);
        const bool folder = (meta.mask & FAN_ONDIR) != 0;
        // A folder that moved or went takes the cached paths below it along.
        if (folder && (meta.mask & (FAN_MOVED_FROM | FAN_DELETE))) {
            const std::lock_guard lock(fLock);
            fHandles.clear();
        }
        TFolder parent;
        // A folder that no longer opens was deleted since; its own deletion
        // record dates its subtree.
        if (!ResolveHandle(handle, parent))
            continue;
        const quint32 reason = ReasonOf(meta.mask);
        // The name "." means that the folder itself is concerned, not an entry in it.
        if (reason != 0 && !name.isEmpty() && name != ".")
            Deliver(reason, folder, parent, name);
    }
    return true;
}

bool TChangeJournal::ReadInotify()
{
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t len = ::read(fFd, buffer, sizeof buffer);
    if (len < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true;
        Gap("inotify read: " + ErrnoText(errno));
        return false;
    }
    for (ssize_t at = 0; at < len;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        // len counts the name with its zero padding: "a.txt" takes 16 bytes, so with the 16-byte
        // header the step is 32.
        at += ssize_t(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
            Gap(QStringLiteral("inotify: the kernel queue overflowed"));
            continue;
        }
        TFolder parent;
        {
            const std::lock_guard lock(fLock);
            if (e->mask & IN_IGNORED) {
                fWatches.remove(e->wd);
                continue;
            }
            const auto it = fWatches.constFind(e->wd);
            if (it == fWatches.cend())
                continue;
            parent = *it;
        }
        // The copy ends at the first padding zero. An event without a name concerns the watched
        // folder itself; where its parent is watched too, that watch reports the change by name.
        const QByteArray name(e->len > 0 ? e->name : "");
        if (name.isEmpty())
            continue;
        const bool folder = (e->mask & IN_ISDIR) != 0;
        const quint32 reason = ReasonOf(e->mask);
        // These watches would go on reporting under the old path. If the folder arrives inside the
        // roots, its IN_MOVED_TO event watches it again under the new one.
        if (folder && (e->mask & IN_MOVED_FROM))
            DropWatchesBelow(Child(parent.Path, name));
        // A new folder is watched from now on; what it held before its
        // watch is covered by the scan its record causes.
        if (folder && (e->mask & (IN_CREATE | IN_MOVED_TO)) && InRoots(parent.Path) &&
            !WatchTree(Child(parent.Path, name)))
            Gap(QStringLiteral("inotify: the watch table is full"));
        // Delivered after the folder is watched, so that entries made once a scan caused by this
        // record has begun already raise events.
        if (reason != 0)
            Deliver(reason, folder, parent, name);
    }
    return true;
}
