#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;

// Change notification for folders through inotify. Each watched top folder
// gets a watch; a recursive top also gets one per folder below it, and
// folders that appear later are watched as they arrive. Events are read on
// the thread that owns the watcher (through its event loop).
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

    explicit TInotifyWatcher(QObject* parent = nullptr);
    ~TInotifyWatcher() override;

    // Watches a folder (and, when recursive, every folder below it). False
    // when the folder cannot be watched at all. When the system runs out of
    // watches, the folders watched so far stay watched and a warning is logged.
    bool AddTop(const QString& folder, bool recursive);
    void RemoveTop(const QString& folder);
    void Clear();
    QStringList Tops() const { return fTops.keys(); }
    int WatchCount() const { return int(fPaths.size()); }
    bool IsValid() const { return fFd >= 0; }

    std::function<void(const TEvent&)> OnEvent;

private:
    void readEvents();
    void addTree(const QString& folder, const QString& top, bool recursive);
    int addOne(const QString& folder, const QString& top);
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
    bool fWarnedOutOfWatches = false;
};
