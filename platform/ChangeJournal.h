#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The change-journal vocabulary: reason bits and the directory attribute as
// the stored data and the log texts know them.
namespace UsnReason {
constexpr quint32 DataOverwrite = 0x1;
constexpr quint32 DataExtend = 0x2;
constexpr quint32 DataTruncation = 0x4;
constexpr quint32 NamedDataOverwrite = 0x10;
constexpr quint32 NamedDataExtend = 0x20;
constexpr quint32 NamedDataTruncation = 0x40;
constexpr quint32 FileCreate = 0x100;
constexpr quint32 FileDelete = 0x200;
constexpr quint32 RenameOldName = 0x1000;
constexpr quint32 RenameNewName = 0x2000;
constexpr quint32 BasicInfoChange = 0x8000;
constexpr quint32 StreamChange = 0x200000;
constexpr quint32 Close = 0x80000000u;
// What the service asks for: data changes, creation, deletion and renames;
// named streams (user extended attributes here) only where a root counts them.
constexpr quint32 DefaultFilter = 0x3307;
constexpr quint32 StreamFilter = NamedDataOverwrite | StreamChange;
} // namespace UsnReason
constexpr quint32 UsnDirectoryAttribute = 0x10;

// One change as the journal hands it on.
struct TUsnRecord {
    // Inode of the object (0 when it was gone when read) and of its folder.
    quint64 FileReferenceNumber = 0;
    quint64 ParentFileReferenceNumber = 0;
    // The reader's own running number; it says nothing after a restart.
    qint64 USN = 0;
    // When the record was read (milliseconds since 1970, UTC).
    qint64 TimeStamp = 0;
    quint32 Reason = 0;
    quint32 FileAttributes = 0;
    QString FileName;
    // The object's folder as it was when the record was read.
    QString ParentPath;

    bool IsFolder() const { return (FileAttributes & UsnDirectoryAttribute) != 0; }
};

// The names of the set reason bits in bit order, each followed by the
// separator except "CLOSE", which comes last without one.
QString UsnReasonText(quint32 reason, const QString& separator);

// The change journal of one file system ("drive": its mount point). There is
// no kernel history to read: the reader listens from the moment it opens,
// and whatever it may have missed (before it opened, a full kernel queue, a
// read error) is reported as a gap, after which its roots must be looked at
// again as a whole.
//
// fanotify watches the whole file system (root rights and file handles
// needed); only records whose folder lies below one of the added roots are
// handed on. Where fanotify is refused, inotify watches every folder of the
// added roots, and new folders as their records arrive.
//
// Records are read on a thread of the reader's own and handed to
// OnNewRecord there; the handler must only queue them.
class TChangeJournal {
public:
    enum class TSource { Automatic, Fanotify, Inotify };

    // "HARROWMERE_CHANGE_JOURNAL" = "inotify" forces the fallback; while the
    // file named by "HARROWMERE_CHANGE_JOURNAL_HOLD" exists, the readers
    // leave the kernel queue alone (so that a test can make it overflow).
    static TSource SourceWanted();

    explicit TChangeJournal(const QString& drive, TSource source = SourceWanted());
    ~TChangeJournal();
    TChangeJournal(const TChangeJournal&) = delete;
    TChangeJournal& operator=(const TChangeJournal&) = delete;

    const QString& Drive() const { return fDrive; }
    // Opens the kernel facility and starts the listener; false (with
    // LastErrorText) when the drive has no usable journal.
    bool Open();
    bool Opened() const { return fFd >= 0; }
    void Close();
    TSource Source() const { return fSource; }
    QString LastErrorText() const;

    // The roots whose records are wanted. With inotify, adding a root
    // watches its folders; false (with LastErrorText) when the watch table
    // is full, and nothing of the root stays watched.
    bool AddRoot(const QString& path, bool streams);
    void RemoveRoot(const QString& path);
    QStringList Roots() const;

    // The number the next record gets.
    qint64 NextUsn() const { return fNextUsn.load(); }

    // Set before Open; called on the listener thread.
    std::function<void(const TUsnRecord& record)> OnNewRecord;
    // Records were lost (text: why); called on the listener thread.
    std::function<void(const QString& why)> OnGap;

private:
    struct TFolder {
        QString Path;
        quint64 Inode = 0;
    };
    void Listen();
    bool ReadFanotify();
    bool ReadInotify();
    void Deliver(quint32 reason, bool folder, const TFolder& parent, const QByteArray& name);
    void Gap(const QString& why);
    bool InRoots(const QString& folder) const;
    bool ResolveHandle(const QByteArray& handle, TFolder& folder);
    // inotify: watches the folder and every folder below it; false when the
    // watch table is full.
    bool WatchTree(const QString& path);
    // The same for the folder open as fd (taken over and closed).
    bool WatchTreeAt(int fd, const QString& path);
    void DropWatchesBelow(const QString& path);
    quint32 Mask() const;

    QString fDrive;
    TSource fSource;
    int fFd = -1;
    int fMountFd = -1;
    int fStopFd = -1;
    std::thread fListener;
    std::atomic<qint64> fNextUsn{1};
    mutable std::mutex fLock;
    QHash<QString, bool> fRoots;         // path -> streams wanted
    QHash<QByteArray, TFolder> fHandles; // fanotify: folder handle -> folder
    QHash<int, TFolder> fWatches;        // inotify: watch -> folder
    QString fLastError;
    bool fStreams = false;
};
