#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QSocketNotifier;

// Change notification for folders through inotify. Each watched top folder
// gets a watch; a recursive top also gets one per folder below it, and
// folders that appear later are watched as they arrive. Events are read on
// the thread that owns the watcher (through its event loop).
//
// The folders below a recursive top are walked on a thread of the watcher's
// own (a home folder or a file system holds tens of thousands): AddTop
// returns once the top and its first WatchedAtOnce folders (breadth first)
// are watched, and the folders below are watched as the walk reaches them,
// their watches taken over by the owner's event loop.
class TInotifyWatcher : public QObject {
    Q_OBJECT
public:
    enum class TChange {
        Created,
        Deleted,
        Modified, // a file written and closed
        Attributes,
        Renamed, // Path is the old name, Path2 the new one
        Overflow // the kernel dropped events; Path is the top to read again
    };
    struct TEvent {
        TChange Kind;
        QString Path;
        QString Path2;
        bool IsFolder = false;
    };

    // How many folders below a recursive top AddTop watches before it
    // returns (a small tree whole; a few dozen milliseconds).
    static constexpr int WatchedAtOnce = 200;

    explicit TInotifyWatcher(QObject* parent = nullptr);
    ~TInotifyWatcher() override;

    // Watches a folder (and, when recursive, every folder below it). False
    // when the folder cannot be watched at all. When the system runs out of
    // watches, the folders watched so far stay watched and a warning is logged.
    bool AddTop(const QString& folder, bool recursive);
    // Ends the walks below recursive tops and waits for them (the watcher's
    // end, and the application's for a watcher nobody deletes).
    void StopWalks();
    // Whether a walk below a recursive top still runs.
    bool Walking() const { return fWalksRunning.load() > 0; }
    void RemoveTop(const QString& folder);
    void Clear();
    QStringList Tops() const { return fTops.keys(); }
    int WatchCount() const { return int(fPaths.size()); }
    bool IsValid() const { return fFd >= 0; }

    std::function<void(const TEvent&)> OnEvent;

private:
    struct TFound {
        int Wd;
        QString Path;
    };
    void readEvents();
    void addTree(const QString& folder, const QString& top, bool recursive);
    int addOne(const QString& folder, const QString& top);
    // Watches the folders below the pending ones (watched already) on the
    // calling thread, handing their watches to the owner's thread in
    // batches; ends early when the watcher goes.
    void walkTree(const QString& top, QStringList pending);
    // The walk's watches of the top taken over, or dropped when the top is
    // no longer watched.
    void takeWatches(const QString& top, const QList<TFound>& found);
    // The watch of one folder; -1 when it cannot be watched.
    int watchFolder(const QString& folder, const QString& top);
    void dropWatch(int wd);
    void movePaths(const QString& from, const QString& to);
    void emitEvent(TChange kind, const QString& path, const QString& path2, bool folder);

    struct TWatch {
        QString Path;
        QString Top;
    };
    int fFd = -1;
    QSocketNotifier* fNotifier = nullptr;
    QHash<int, TWatch> fPaths;  // watch descriptor -> folder
    QHash<QString, bool> fTops; // top folder -> recursive
    std::atomic<bool> fWarnedOutOfWatches{false};
    std::atomic<bool> fStopWalks{false};
    std::atomic<int> fWalksRunning{0};
    std::vector<std::thread> fWalks;
};
