/*
 * Turns inotify and mount-table events into change events for two handlers, one taking paths and
 * one taking item lists. The directory list and the optional item list both obtain handles from
 * RegisterNotification, which maps a handle to a watched top folder or to the mount table. Watcher
 * callbacks all end in Notify, which applies the enabled flag, the event filter and a repeat check
 * before calling the handlers. Enabling starts the registrations and disabling releases them, so
 * the watchers must outlive the handles.
 */
#include "ShellChangeNotifier.h"

#include "InotifyWatcher.h"
#include "MountTableWatcher.h"
#include "Path.h"
#include "SelectionList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
// Milliseconds since the first call; only differences between two results mean anything.
qint64 ticks()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// The item of a changed path; a path that is gone is its folder's item and its name.
IItemIdList itemOf(const QString& path)
{
    if (path.isEmpty())
        return EmptyItemIdList();
    IItemIdList item = TKovItemIdList::CreateFromPath(path);
    if (!item->IsInvalid())
        return item;
    // A deleted "/a/b" no longer resolves, so its item is built from the folder "/a" plus the name
    // "b". For "/b" the folder part would be empty, hence the explicit "/".
    const int slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return item;
    const IItemIdList parent =
        TKovItemIdList::CreateFromPath(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (parent->IsInvalid())
        return item;
    return parent->Concat(TKovItemIdList::Create({TItemId{path.mid(slash + 1), false}}));
}
} // namespace

// ---------------------------------------------------------------------------

TKovShellChangeNotifierList::TKovShellChangeNotifierList(TKovShellChangeNotifier* owner) : fOwner(owner) {}

TKovShellChangeNotifierList::~TKovShellChangeNotifierList() = default;

void TKovShellChangeNotifierList::DoAdd(const QString& path, int index)
{
    // A missing key and a stored 0 both read as 0, so a path holding a live handle is not
    // registered twice.
    if (fOwner->Enabled() && !fHandles.value(path)) {
        fHandles.insert(
            path, fOwner->RegisterNotification(TKovItemIdList::CreateFromPath(path), fOwner->Recursive()));
        fStarted = true;
    }
    TKovPathList::DoAdd(path, index);
    // With 1, an empty first entry goes once a second entry exists, but stays while it is alone.
    RemovePlaceholder(1);
}

void TKovShellChangeNotifierList::DoRemove(const QString& path, int index)
{
    TKovPathList::DoRemove(path, index);
    const int handle = fHandles.take(path);
    if (handle)
        fOwner->DeregisterNotification(handle);
}

void TKovShellChangeNotifierList::Start()
{
    // Registers just the paths without a live handle, so a repeated call is harmless and retries
    // those that failed before.
    for (const QString& path : Strings())
        if (!fHandles.value(path))
            fHandles.insert(path, fOwner->RegisterNotification(TKovItemIdList::CreateFromPath(path),
                                                               fOwner->Recursive()));
    fStarted = true;
}

void TKovShellChangeNotifierList::Stop()
{
    if (!fStarted)
        return;
    fStarted = false;
    for (auto it = fHandles.begin(); it != fHandles.end(); ++it) {
        if (it.value())
            fOwner->DeregisterNotification(it.value());
        // The key stays with handle 0, which lets Start register the path again.
        it.value() = 0;
    }
}

void TKovShellChangeNotifierList::Restart()
{
    if (fStarted) {
        Stop();
        Start();
    }
}

// Removes the empty first entry if the list holds more than minIndex entries. The flag makes a
// nested call during Delete return at once.
void TKovShellChangeNotifierList::RemovePlaceholder(int minIndex)
{
    if (fRemovingPlaceholder || Count() <= minIndex || !(*this)[0].isEmpty())
        return;
    fRemovingPlaceholder = true;
    Delete(0);
    fRemovingPlaceholder = false;
}

// ---------------------------------------------------------------------------

TKovShellChangeNotifier::TKovShellChangeNotifier(QObject* parent)
    : QObject(parent), fDirectories(std::make_unique<TKovShellChangeNotifierList>(this))
{
    fEnabled = false;
}

TKovShellChangeNotifier::~TKovShellChangeNotifier()
{
    // Releasing handles uses the directory list and the watchers, so this comes before they are
    // destroyed.
    SetEnabled(false);
    fDirectories.reset();
    fItemIdList.reset();
    delete fWatcher;
    delete fMounts;
}

void TKovShellChangeNotifier::ensureWatchers()
{
    if (!fWatcher) {
        fWatcher = new TInotifyWatcher();
        fWatcher->OnEvent = [this](const TInotifyWatcher::TEvent& e) {
            using C = TInotifyWatcher::TChange;
            switch (e.Kind) {
            case C::Created:
                Notify(e.IsFolder ? TNotificationEvent::neFolderCreate : TNotificationEvent::neFileCreate,
                       e.Path, {});
                break;
            case C::Deleted:
                Notify(e.IsFolder ? TNotificationEvent::neFolderDelete : TNotificationEvent::neFileDelete,
                       e.Path, {});
                break;
            case C::Modified:
                Notify(TNotificationEvent::neFileChange, e.Path, {});
                break;
            case C::Attributes:
                Notify(TNotificationEvent::neAttributesChange, e.Path, {});
                break;
            case C::Renamed:
                Notify(e.IsFolder ? TNotificationEvent::neFolderRename : TNotificationEvent::neFileRename,
                       e.Path, e.Path2);
                break;
            // An overflow names no single change, so it is passed on as an update of the folder.
            case C::Overflow:
                Notify(TNotificationEvent::neFolderUpdate, e.Path, {});
                break;
            }
        };
    }
}

// Returns a handle for DeregisterNotification, or 0 if nothing was registered. It does not test
// the enabled flag; Notify does that when an event arrives.
int TKovShellChangeNotifier::RegisterNotification(const IItemIdList& pidl, bool recursive)
{
    if (!pidl || pidl->IsInvalid())
        return 0;
    Registration r{QString(), recursive};
    // The drives item is served by the mount table and keeps an empty Top, by which
    // DeregisterNotification recognises it.
    if (pidl->SpecialFolder() == TKovShellFolder::SF_DRIVES) {
        if (!fMounts) {
            fMounts = new TMountTableWatcher();
            fMounts->OnMounted = [this](const QString& p) { Notify(TNotificationEvent::neDriveAdd, p, {}); };
            fMounts->OnUnmounted = [this](const QString& p) {
                Notify(TNotificationEvent::neDriveRemove, p, {});
            };
        }
    } else {
        QString path = pidl->Path();
        if (!path.startsWith(u'/'))
            return 0;
        // Anything that is not an existing folder is watched through its parent: "/a/b.txt"
        // registers "/a".
        if (!QFileInfo(path).isDir())
            path = QFileInfo(path).absolutePath();
        ensureWatchers();
        if (!fWatcher->AddTop(path, recursive))
            return 0;
        r.Top = path;
    }
    const int handle = fNextHandle++;
    fRegistrations.insert(handle, r);
    return handle;
}

void TKovShellChangeNotifier::DeregisterNotification(int handle)
{
    if (!handle || !fRegistrations.contains(handle))
        return;
    const Registration r = fRegistrations.take(handle);
    bool shared = false;
    // Registrations with the same Top share one watch. With two handles on "/a", releasing the
    // first leaves the watch for the second.
    for (const Registration& other : std::as_const(fRegistrations))
        shared = shared || other.Top == r.Top;
    if (shared)
        return;
    if (r.Top.isEmpty()) {
        delete fMounts;
        fMounts = nullptr;
    } else if (fWatcher) {
        fWatcher->RemoveTop(r.Top);
    }
}

void TKovShellChangeNotifier::StartNotifications()
{
    if (!Enabled())
        return;
    if (fDirectories->Count() > 0 || OnChangePIDL || fItemIdList) {
        fDirectories->Start();
    } else {
        // Set before Add, because adding a path while enabled registers it at once with the
        // current setting.
        fRecursive = true;
        fDirectories->Add(QString());
    }
    if (fItemIdList) {
        // Releases the previous handle so that repeated starts do not pile up registrations; 0 is
        // ignored.
        DeregisterNotification(fPIDLNotifyHandle);
        fPIDLNotifyHandle = RegisterNotification(fItemIdList, fRecursive);
    }
}

void TKovShellChangeNotifier::StopNotifications()
{
    if (fPIDLNotifyHandle)
        DeregisterNotification(fPIDLNotifyHandle);
    fPIDLNotifyHandle = 0;
    fDirectories->Stop();
}

void TKovShellChangeNotifier::SetEnabled(bool value)
{
    if (value == fEnabled)
        return;
    // Must be set before StartNotifications, which returns at once while disabled.
    fEnabled = value;
    if (value)
        StartNotifications();
    else
        StopNotifications();
}

void TKovShellChangeNotifier::SetRecursive(bool value)
{
    if (value == fRecursive)
        return;
    fRecursive = value;
    fDirectories->Restart();
}

void TKovShellChangeNotifier::SetEventFilter(TNotificationEvents value)
{
    if (value == fEventFilter)
        return;
    StopNotifications();
    fEventFilter = value;
    StartNotifications();
}

void TKovShellChangeNotifier::SetPIDL(const IItemIdList& value)
{
    if (value == fItemIdList)
        return;
    if (fPIDLNotifyHandle)
        DeregisterNotification(fPIDLNotifyHandle);
    fPIDLNotifyHandle = 0;
    // With 0 even a lone placeholder goes.
    fDirectories->RemovePlaceholder(0);
    fItemIdList = value;
    if (value)
        StartNotifications();
}

void TKovShellChangeNotifier::Clear()
{
    fDirectories->Clear();
    // Re-registers the item list if one is set, or restores the placeholder when there is nothing
    // else to watch.
    if (Enabled())
        StartNotifications();
}

void TKovShellChangeNotifier::DoChange(TNotificationEvent event, const QString& path1, const QString& path2)
{
    if (OnChange)
        OnChange(this, event, path1, path2);
}

// Goes straight to the item handler, without the filter or repeat check of Notify.
void TKovShellChangeNotifier::ItemFound(const IItemIdList& absolute, TNotificationEvent event)
{
    if (OnChangePIDL)
        OnChangePIDL(this, event, absolute, EmptyItemIdList());
}

void TKovShellChangeNotifier::Notify(TNotificationEvent event, const QString& path1, const QString& path2)
{
    if (!Enabled() || !(fEventFilter & NotificationEvent(event)))
        return;
    const int raw = int(event);
    const IItemIdList item1 = itemOf(path1);
    const IItemIdList item2 = path2.isEmpty() ? EmptyItemIdList() : itemOf(path2);
    if (event == TNotificationEvent::neFolderRename && !IsRootPath(path1) && item1->CompareTo(item2) == 0)
        return;
    // A content change on a folder is reported as a folder update, so the filter has to admit both
    // kinds.
    if (event == TNotificationEvent::neFileChange && TKovSelectionList::IsFolder(path1)) {
        if (!(fEventFilter & NotificationEvent(TNotificationEvent::neFolderUpdate)))
            return;
        event = TNotificationEvent::neFolderUpdate;
    }
    const qint64 now = ticks();
    // Compares the kind as it arrived, before the conversion above. PrevTicks moves only when an
    // event passes, so a steady stream still gets through: of equal events at 0, 400 and 1000 ms,
    // the second is dropped and the third reported.
    if (raw == PrevEvent && prev_pidl_1 && item1->CompareTo(prev_pidl_1) == 0 && item1->Depth() > 0 &&
        now - PrevTicks < 1000)
        return;
    PrevEvent = raw;
    prev_pidl_1 = item1;
    PrevTicks = now;
    if (OnChange) {
        if (event == TNotificationEvent::neAssociationChange)
            DoChange(event, QString(), QString());
        else
            DoChange(event, item1->IsInvalid() ? path1 : item1->Path(),
                     path2.isEmpty() ? QString() : item2->Path());
    }
    if (OnChangePIDL)
        OnChangePIDL(this, event, item1, item2);
}
