/*
 * Fills a folder combo with mounted drives and the Documents folder, and rebuilds it when the
 * shell notifier reports a change. FullRefresh collects entries through TFernwicket, sorts them by
 * path, inserts them and selects the earlier caption again. Insertions here pass through
 * InsertItem to the base's AddComboItem, and a folder set by a caller passes through
 * DoSetSelectedFolder, SelectFolder and SyncItemWithText. FullRefresh does nothing while the combo
 * is disabled, so changeEvent runs it once the combo is enabled again.
 */
#include "KovFolderCombo.h"

#include "Exceptions.h"
#include "Fernwicket.h"
#include "Path.h"
#include "ShellFolders.h"
#include "VolumeInformation.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

TKovFolderCombo::TKovFolderCombo(QWidget* parent) : TKovCustomFolderCombo(parent)
{
    fShellChangeNotifier = new TKovShellChangeNotifier(this);
    using E = TNotificationEvent;
    fShellChangeNotifier->SetEventFilter(NotificationEvent(E::neDriveAdd) | NotificationEvent(E::neDriveRemove) |
                                         NotificationEvent(E::neShellDriveAdd) | NotificationEvent(E::neMediaInsert) |
                                         NotificationEvent(E::neMediaRemove) | NotificationEvent(E::neNetShare));
    fShellChangeNotifier->OnChangePIDL = [this](TKovShellChangeNotifier*, TNotificationEvent event,
                                                const IItemIdList& pidl1, const IItemIdList&) {
        shellChanged(event, pidl1);
    };
    fShellChangeNotifier->SetRecursive(true);
    // Drives come and go with the mount table: the Computer folder is watched.
    fShellChangeNotifier->SetPIDL(TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DRIVES));
    SetAutomaticRefresh(true);
    // The include flags all start as false, so this first refresh leaves the list empty and
    // SelectDefaultItem finds nothing to select until an include setter or AddFolder brings
    // entries.
    FullRefresh();
    SelectDefaultItem();
}

void TKovFolderCombo::SetEditable(bool value)
{
    fEditable = value;
    TKovCustomFolderCombo::SetEditable(value);
}

// Once the user has typed, fUseEditText is set and the typed text is not overwritten with the
// selected entry's path.
void TKovFolderCombo::DoBeginEdit()
{
    // The full path is edited, not the caption.
    if (const TKovComboItem* item = SelectedComboItem())
        if (isEditable() && !fUseEditText)
            setEditText(item->GetPath());
}

QString TKovFolderCombo::GetEditText() const
{
    // Typed text comes first, then the selected entry's path, then the text shown. An entry
    // captioned Data with path /mnt/data gives /mnt/data.
    if (fUseEditText)
        return currentText();
    const TKovComboItem* item = SelectedComboItem();
    return item && !item->GetPath().isEmpty() ? item->GetPath() : currentText();
}

int TKovFolderCombo::InsertItem(int index, const QString& caption, int indent, const QString& path, int iconNumber)
{
    auto item = std::make_unique<TKovComboItem>();
    item->SetPath(path);
    // The new entry goes before the first row with a greater path: /b among /a and /c stops at row
    // 1. An equal path goes after the existing one. The comparison is case-sensitive, so /Z sorts
    // before /a. A given index overrides Sorted.
    if (index < 0 && Sorted) {
        index = count();
        for (int i = 0; i < count(); ++i) {
            const TKovComboItem* other = GetKovComboItem(i);
            if (QString::compare(other ? other->GetPath() : itemText(i), path) > 0) {
                index = i;
                break;
            }
        }
    }
    return AddComboItem(std::move(item), caption, index, indent, iconNumber);
}

int TKovFolderCombo::AddFolder(const QString& path, int indent)
{
    const int index = IndexOfPath(path);
    // The path doubles as the caption, and icon number -1 makes AddComboItem fetch the icon from
    // the pool.
    return index >= 0 ? index : InsertItem(-1, path, indent, path, -1);
}

bool TKovFolderCombo::SelectFolder(const QString& folder)
{
    if (!isEnabled())
        return false;
    int index = IndexOfPath(folder);
    // An empty folder adds no entry; unless a row matches it, the index stays -1 and the selection
    // is cleared.
    if (index < 0 && !folder.isEmpty())
        index = AddFolder(folder, 0);
    setCurrentIndex(index);
    // OnChange is a plain function and not a Qt signal, so it also fires when FullRefresh calls
    // this with signals blocked, and when the selection stays the same.
    if (OnChange)
        OnChange(this);
    return true;
}

void TKovFolderCombo::DoSetSelectedFolder(const QString& value)
{
    QString folder = ExpandPathVariables(value).trimmed();
    // Trimming comes first so that quotes behind outer spaces are found. One pair is removed, and
    // the size test keeps a lone quote from counting as both ends.
    if (folder.size() >= 2 && folder.startsWith(u'"') && folder.endsWith(u'"'))
        folder = folder.mid(1, folder.size() - 2);
    SelectFolder(folder);
    // When the text now shown matches an entry, this clears fUseEditText, so GetEditText answers
    // with the entry's path again.
    SyncItemWithText();
}

QString TKovFolderCombo::SelectedPath() const
{
    const TKovComboItem* item = SelectedComboItem();
    return item ? item->GetPath() : QString();
}

void TKovFolderCombo::SetIncludeDrives(bool value)
{
    // Clearing first leaves FullRefresh no caption to restore; otherwise SelectFolder could bring
    // a dropped drive back as a new entry.
    if (!value)
        Clear();
    fIncludeDrives = value;
    FullRefresh();
}

void TKovFolderCombo::SetIncludeRemovableDrives(bool value)
{
    if (!value)
        Clear();
    fIncludeRemovableDrives = value;
    FullRefresh();
}

void TKovFolderCombo::SetIncludeMyDocuments(bool value)
{
    fIncludeMyDocuments = value;
    FullRefresh();
}

void TKovFolderCombo::SetAutomaticRefresh(bool value)
{
    // Switches the notifier only; the rows stay as they are until the next event or refresh.
    fAutomaticRefresh = value;
    fShellChangeNotifier->SetEnabled(value);
}

void TKovFolderCombo::changeEvent(QEvent* event)
{
    TKovCustomFolderCombo::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Drives that came or went while the combo was disabled are picked up here.
    if (isEnabled())
        FullRefresh();
    SelectDefaultItem();
}

void TKovFolderCombo::FullRefresh()
{
    if (!isEnabled())
        return;
    const QString caption = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QSignalBlocker block(this);
    Clear();
    struct Entry {
        QString Caption, Path;
        int Icon;
    };
    std::vector<Entry> entries;
    auto known = [&](const QString& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.Caption == name; });
    };
    // An exception ends the collecting, but the entries gathered before it are still inserted
    // below.
    try {
        TFernwicket browser;
        browser.FileSystemOnly = true;
        browser.SetSpecialFolder(TKovShellFolder::SF_DRIVES);
        while (fIncludeDrives && browser.Next()) {
            const QString name = browser.GetShellObjectName(true);
            const IItemIdList absolute = browser.AbsoluteItemIdList();
            const QString mountPoint = absolute ? absolute->Path() : QString();
            // Entries with the same caption are listed once. A missing item-id list gives an empty
            // mount point, which is skipped too.
            if (known(name) || !mountPoint.startsWith(u'/'))
                continue;
            const TDriveType type = GetDriveTypeOfPath(mountPoint);
            if (!fIncludeRemovableDrives && (type == DRIVE_REMOVABLE || type == DRIVE_CDROM))
                continue;
            entries.push_back({name, mountPoint, browser.IconNumber()});
        }
        if (fIncludeMyDocuments) {
            browser.SetSpecialFolder(TKovShellFolder::SF_PERSONAL);
            browser.SelectParent();
            const QString name = browser.GetShellObjectName(true);
            if (!known(name))
                entries.push_back({name, GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL), browser.IconNumber()});
        }
    } catch (const Exception&) {
        // A folder that cannot be opened (no Documents folder): no entry for it.
    }
    // Persistent entries sort by path.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Path < b.Path; });
    // Index -1 appends, which keeps the order just sorted; with Sorted on, InsertItem finds the
    // place by path. The returned row is where the entry ended up.
    for (const Entry& e : entries) {
        const int row = InsertItem(-1, e.Caption, 0, e.Path, e.Icon);
        GetKovComboItem(row)->Persistent = true;
    }
    if (!caption.isEmpty()) {
        try {
            SelectFolder(caption);
        } catch (const std::exception&) {
            // If selecting fails, the first row is taken, or none when the list is empty.
            setCurrentIndex(count() > 0 ? 0 : -1);
        }
    }
}

void TKovFolderCombo::shellChanged(TNotificationEvent event, const IItemIdList& pidl)
{
    switch (event) {
    case TNotificationEvent::neDriveAdd:
    case TNotificationEvent::neShellDriveAdd:
        // A drive that already has an entry needs no rebuild, which would drop the rows made by
        // AddFolder. Without an item-id list the drive is unknown, so the list is rebuilt.
        if (!pidl || IndexOfPath(pidl->Path()) < 0)
            FullRefresh();
        break;
    case TNotificationEvent::neDriveRemove:
    case TNotificationEvent::neMediaInsert:
    case TNotificationEvent::neMediaRemove:
    case TNotificationEvent::neNetShare:
        FullRefresh();
        break;
    default:
        break;
    }
}
