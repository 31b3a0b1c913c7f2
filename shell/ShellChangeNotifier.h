#pragma once

#include "ItemIdList.h"
#include "KovBaseComponent.h"
#include "PathList.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class TInotifyWatcher;
class TMountTableWatcher;
class TKovShellChangeNotifier;

enum class TNotificationEvent {
    neAssociationChange,
    neAttributesChange,
    neFileChange,
    neFileCreate,
    neFileDelete,
    neFileRename,
    neDriveAdd,
    neDriveRemove,
    neShellDriveAdd,
    neDriveSpaceChange,
    neMediaInsert,
    neMediaRemove,
    neFolderCreate,
    neFolderDelete,
    neFolderRename,
    neFolderUpdate,
    neNetShare,
    neServerDisconnect,
    neImageListChange,
    neUnknown
};
using TNotificationEvents = quint32; // bit (1 << ordinal) per event
constexpr TNotificationEvents NotificationEvent(TNotificationEvent e)
{
    return 1u << int(e);
}
// Every event but neUnknown.
constexpr TNotificationEvents DefaultEventFilter = (1u << int(TNotificationEvent::neUnknown)) - 1;

// The watched paths of a notifier; each entry holds its registration (0: none).
class TKovShellChangeNotifierList : public TKovPathList {
public:
    explicit TKovShellChangeNotifierList(TKovShellChangeNotifier* owner);
    ~TKovShellChangeNotifierList() override;
    void Start();
    void Stop();
    void Restart();
    void RemovePlaceholder(int minIndex);
    int Handle(const QString& path) const { return fHandles.value(path, 0); }
    bool Started() const { return fStarted; }

protected:
    void DoAdd(const QString& path, int index) override;
    void DoRemove(const QString& path, int index) override;

private:
    TKovShellChangeNotifier* fOwner;
    QHash<QString, int> fHandles;
    bool fStarted = false;
    bool fRemovingPlaceholder = false;
};

// Turns file-system changes into events: the folders of Directories (and the
// object of PIDL) are watched with inotify, recursively when Recursive is set;
// with nothing to watch, the Computer folder is watched (file systems mounted
// and unmounted). Repeats of one event for one item within a second are
// dropped. A notifier starts disabled and watches once Enabled is set.
class TKovShellChangeNotifier : public QObject, public TKovBaseComponent {
    Q_OBJECT
public:
    using TKovShellNotifierEvent =
        std::function<void(TKovShellChangeNotifier* sender, TNotificationEvent event, const QString& path1,
                           const QString& path2)>;
    using TKovShellNotifierEventPIDL =
        std::function<void(TKovShellChangeNotifier* sender, TNotificationEvent event,
                           const IItemIdList& pidl1, const IItemIdList& pidl2)>;

    explicit TKovShellChangeNotifier(QObject* parent = nullptr);
    ~TKovShellChangeNotifier() override;
    QString ClassName() const override { return QStringLiteral("TKovShellChangeNotifier"); }

    void SetEnabled(bool value) override;
    bool Recursive() const { return fRecursive; }
    void SetRecursive(bool value);
    TNotificationEvents EventFilter() const { return fEventFilter; }
    void SetEventFilter(TNotificationEvents value);
    IItemIdList PIDL() const { return fItemIdList; }
    void SetPIDL(const IItemIdList& value);
    TKovShellChangeNotifierList& Directories() { return *fDirectories; }

    void AddPath(const QString& path) { fDirectories->Add(path); }
    void RemovePath(const QString& path) { fDirectories->Remove(path); }
    void Clear();

    // Registers an item for notifications; 0 when it cannot be watched.
    int RegisterNotification(const IItemIdList& pidl, bool recursive);
    void DeregisterNotification(int handle);
    int RegistrationCount() const { return int(fRegistrations.size()); }

    // An item found by a background enumeration: always reaches OnChangePIDL.
    void ItemFound(const IItemIdList& absolute, TNotificationEvent event);
    // One change, as the watchers report it (also what tests feed in).
    void Notify(TNotificationEvent event, const QString& path1, const QString& path2);

    TKovShellNotifierEvent OnChange;
    TKovShellNotifierEventPIDL OnChangePIDL;

protected:
    virtual void DoChange(TNotificationEvent event, const QString& path1, const QString& path2);

private:
    friend class TKovShellChangeNotifierList;
    void StartNotifications();
    void StopNotifications();
    void ensureWatchers();

    struct Registration {
        QString Top; // empty: the mount table
        bool Recursive;
    };
    std::unique_ptr<TKovShellChangeNotifierList> fDirectories;
    bool fRecursive = true;
    TNotificationEvents fEventFilter = DefaultEventFilter;
    IItemIdList prev_pidl_1;
    int PrevEvent = -1;
    qint64 PrevTicks = 0;
    IItemIdList fItemIdList;
    int fPIDLNotifyHandle = 0;
    TInotifyWatcher* fWatcher = nullptr;
    TMountTableWatcher* fMounts = nullptr;
    QHash<int, Registration> fRegistrations;
    int fNextHandle = 1;
};
