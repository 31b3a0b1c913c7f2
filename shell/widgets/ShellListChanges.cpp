/*
 * Keeps the list in step with navigation, change notifications and the shell link. A move to
 * another folder sets it in fFernwicket first, then runs FolderChanged (history, link, listeners)
 * and FullRefresh. Creations, changes and deletions of a direct child are applied to its item at
 * once; less precise events restart fUpdateTimer, whose tick normally runs SmartRefresh. Two flags
 * hold back echoes: fIsMoving keeps history steps out of the history, and fIgnoreChanges mutes
 * notifications and link reports while the code itself selects items. Selections are carried over
 * by object name, because items can be replaced.
 */
#include "ShellList.h"

#include "BackgroundContextMenu.h"

#include "Dialog.h"
#include "Path.h"

#include <QAbstractItemView>
#include <QFileInfo>

// The shell list over time: moving between folders, its history, following
// change notifications, the selection by name and the shell link.

QString TKovShellList::Path() const
{
    return fFernwicket->Folder();
}

void TKovShellList::SetPath(const QString& value)
{
    // The path already shown is loaded again only while the list has at most one item, which may
    // be just the parent entry.
    if (!SamePath(value, Path()) || ItemCount() <= 1) {
        SaveColumnWidths();
        try {
            fFernwicket->SetFolder(value);
        } catch (const EFernwicketError& e) {
            // A folder that cannot be opened leaves the list empty.
            fFernwicket->SetFolderIdList(nullptr);
            if (ShowErrorMessages())
                TDialog::ShowError(e.Message());
        }
        // Both calls run after a failure too, so that listeners learn of the change and the old
        // folder's items do not stay.
        FolderChanged();
        FullRefresh();
    }
}

TKovShellFolder TKovShellList::SpecialFolder() const
{
    const TKovShellFolder folder = fFernwicket->SpecialFolder();
    // A browser that answers SF_DRIVES but has a path counts as an ordinary folder;
    // UpdateTimerTick relies on this before it looks for the path on disk.
    if (folder == TKovShellFolder::SF_DRIVES && !Path().isEmpty())
        return TKovShellFolder::SF_FILESYSTEMFOLDER;
    return folder;
}

void TKovShellList::SetSpecialFolder(TKovShellFolder value)
{
    SaveColumnWidths();
    // SF_FILESYSTEMFOLDER names no particular folder, so the browser stays where it is and the
    // list is only filled again.
    if (value != TKovShellFolder::SF_FILESYSTEMFOLDER)
        fFernwicket->SetSpecialFolder(value);
    FolderChanged();
    FullRefresh();
}

void TKovShellList::FolderChanged()
{
    ClearSelection();
    // A back or forward step must not be recorded as a new visit, or it would change the history
    // it is walking through.
    if (!fIsMoving)
        fHistory.Add(fFernwicket->FolderIdList());
    InvalidateSortColumn();
    if (fShellLink)
        fShellLink->PathChanged(this, fFernwicket->FolderIdList());
    // deleteLater waits for the event loop, so a menu whose own command changed the folder
    // outlives that command. Clearing the pointer right away keeps the old menu from being used
    // again.
    if (fHeaderMenuStrip)
        fHeaderMenuStrip->deleteLater();
    fHeaderMenuStrip = nullptr;
    // A background menu belongs to one folder.
    if (fBackgroundContextMenu)
        fBackgroundContextMenu->deleteLater();
    fBackgroundContextMenu = nullptr;
    if (OnPathChanged)
        OnPathChanged(this);
}

void TKovShellList::PathChanged(const IItemIdList& pidl)
{
    if (!pidl)
        return;
    const IItemIdList current = fFernwicket->FolderIdList();
    if (current && pidl->Equals(current, true) && ItemCount() > 0)
        return;
    SaveColumnWidths();
    ClearColumns(false);
    // An exception in this block ends as an empty list and does not reach the caller.
    try {
        // The folder being left is recorded here; FolderChanged records the new one once the
        // browser stands on it.
        if (!fIsMoving && current)
            fHistory.Add(current);
        fFernwicket->SetFolderIdList(pidl);
        ClearSelection();
        FolderChanged();
        FullRefresh();
    } catch (...) {
        ClearItems();
    }
}

// Within the folder already shown PathChanged returns early, so only the selection moves. The
// file's list is relative to that folder.
void TKovShellList::FileChanged(const IItemIdList& folderPidl, const IItemIdList& filePidl)
{
    PathChanged(folderPidl);
    ClearSelection();
    SelectItemByPidl(filePidl, true);
}

void TKovShellList::SelectItemByPidl(const IItemIdList& relative, bool focus)
{
    TKovShellListItem* item = FindItemByPidl(relative);
    if (!item)
        return;
    SetItemSelected(item, true);
    if (focus) {
        FocusItem(item);
        ScrollIntoView(item);
    }
}

// Shows the parent and selects the folder just left: from /home/a/docs the list goes to /home/a
// with docs selected. At the root of the namespace (depth 0) nothing happens, and the answer is
// still true.
bool TKovShellList::GoUp()
{
    SaveColumnWidths();
    const IItemIdList folder = fFernwicket->FolderIdList();
    if (!folder || folder->Depth() == 0)
        return true;
    fFernwicket->SelectParent();
    // SelectParent leaves the old folder as the browser's item; it is fetched before the folder is
    // set again and the refresh moves the browser on.
    const IItemIdList left = fFernwicket->ItemIdList();
    fFernwicket->SetFolderIdList(fFernwicket->FolderIdList());
    FolderChanged();
    FullRefresh();
    // Selecting the old folder here is not a choice of the user, so SelectionChanged must not
    // report it to the link.
    fIgnoreChanges = true;
    SelectItemByPidl(left, true);
    fIgnoreChanges = false;
    return true;
}

void TKovShellList::MoveInHistory(int delta)
{
    if (!IsMovePossible(delta))
        return;
    fIsMoving = true;
    // The sign gives the direction: -2 becomes MoveBack(2), 2 becomes MoveForward(2).
    if (delta < 1)
        fHistory.MoveBack(-delta);
    else
        fHistory.MoveForward(delta);
    try {
        SetFolderIdList(fHistory.CurrentItemIDList());
    } catch (...) {
        // Left set, the flag would keep all later navigation out of the history.
        fIsMoving = false;
        throw;
    }
    fIsMoving = false;
}

// True for direct children only: with /home/a shown, /home/a/x matches, but /home/a/x/y and
// /home/a itself do not.
bool TKovShellList::IsInOwnFolder(const IItemIdList& absolute) const
{
    const IItemIdList folder = fFernwicket->FolderIdList();
    return absolute && folder && absolute->Depth() > 0 &&
           absolute->GetStartItemIdList(absolute->Depth() - 1)->Equals(folder, true);
}

void TKovShellList::ShellChanged(TNotificationEvent event, const IItemIdList& pidl1, const IItemIdList& pidl2)
{
    using E = TNotificationEvent;
    if (fIgnoreChanges || !pidl1)
        return;
    const IItemIdList folder = fFernwicket->FolderIdList();
    switch (event) {
    case E::neDriveRemove:
    case E::neMediaRemove:
    case E::neNetShare:
        // The full refresh covers whatever a pending tick would have found.
        fUpdateTimer.stop();
        FullRefresh();
        return;
    case E::neFileDelete:
    case E::neFolderDelete:
        // The shown folder went (its parent may have gone before the event
        // was read): up to the nearest folder that exists.
        if (folder && (pidl1->Equals(folder, true) || (Path().startsWith(u'/') && !PathExists(Path())))) {
            // Each GoUp shows one parent, and the loop tests again: with /a/b/c shown and /a/b
            // deleted, it passes /a/b and stops at /a. Slow folders and those without a path end
            // it, as their existence is not tested on disk.
            while (fFernwicket->FolderIdList() && !fFernwicket->FolderIdList()->IsSlow() &&
                   !Path().isEmpty() && !PathExists(Path()) && fFernwicket->FolderIdList()->Depth() > 0)
                GoUp();
            return;
        }
        if (IsInOwnFolder(pidl1)) {
            if (TKovShellListItem* item = FindItemByPidl(pidl1->GetLastPart()))
                DeleteItem(item);
            return;
        }
        break;
    case E::neFolderUpdate:
        if (pidl1->IsSlow())
            return;
        [[fallthrough]];
    case E::neFileChange:
    case E::neFileCreate:
    case E::neFolderCreate:
        if (IsInOwnFolder(pidl1)) {
            TKovShellListItem* item = FindItemByPidl(pidl1->GetLastPart());
            pidl1->Reload();
            // Events arrive late, so the object may have gone again; its own delete event then
            // removes the item.
            if (pidl1->IsInvalid() || !PathExists(pidl1->Path()))
                return;
            if (item) {
                // The item gets a list built from the reloaded parts, so its identity and details
                // match the object as it is now.
                item->SetAbsoluteItemIdList(TKovItemIdList::Create(pidl1->Items()));
                UpdateItem(item);
                // The browser must stand on the changed object before ItemStillShown asks it: a
                // rename or new attributes can make the filter or the show options exclude the
                // item.
                TFernwicket browser(fFernwicket.get());
                browser.SetAbsoluteItemIdList(item->AbsoluteItemIdList());
                if (ItemStillShown(item, browser))
                    ReselectFromOldSelection(item);
                else
                    DeleteItem(item);
            } else if (TKovShellListItem* added = AddItemForPidl(pidl1)) {
                // AddItemForPidl answers null for an object the list does not take; only a real
                // addition needs sorting.
                added->SetAbsoluteItemIdList(TKovItemIdList::Create(pidl1->Items()));
                ReselectFromOldSelection(added);
                SortItems(0);
            }
            return;
        }
        break;
    default:
        break;
    }
    if (event == E::neFolderRename && folder && pidl1->Equals(folder, true) && pidl2 && !pidl2->IsInvalid() &&
        pidl2->Depth() > 0) {
        // The shown folder was renamed, so the list follows it to the new name.
        SetFolderIdList(TKovItemIdList::Create(pidl2->Items()));
        return;
    }
    // Objects beside the shown folder (its parent is watched for the folder
    // itself) change nothing here.
    if (folder && folder->Depth() > 0 && pidl1->Depth() > 0 && !pidl1->Equals(folder, true) &&
        pidl1->GetStartItemIdList(pidl1->Depth() - 1)
            ->Equals(folder->GetStartItemIdList(folder->Depth() - 1), true) &&
        !(pidl2 && pidl2->Depth() > 0 && IsInOwnFolder(pidl2)))
        return;
    // What remains is settled by a later SmartRefresh: a change of the shown folder itself, a
    // rename inside it, or a move into it, such as /home/a/x.txt to /home/a/docs/x.txt with docs
    // shown. A change to /home/a/pics alone has returned above.
    RestartUpdateTimer();
}

// The browser must already stand on the item. DoAddItem is asked last, only for objects that pass
// the filter and the show options.
bool TKovShellList::ItemStillShown(TKovShellListItem* item, TFernwicket& browser)
{
    const IItemIdList absolute = item->AbsoluteItemIdList();
    if (!absolute || absolute->IsInvalid())
        return false;
    return browser.FilterMatch() && browser.ShowObjectAccordingShowOptions(fShowOptions) &&
           DoAddItem(item, item->Caption());
}

// Each event starts the wait anew, so a burst of changes leads to one refresh after it quiets
// down.
void TKovShellList::RestartUpdateTimer()
{
    fUpdateTimer.stop();
    fUpdateTimer.start();
}

void TKovShellList::UpdateTimerTick()
{
    fUpdateTimer.stop();
    if (SpecialFolder() == TKovShellFolder::SF_FILESYSTEMFOLDER && !Path().isEmpty() && !PathExists(Path()) &&
        !fShellLink) {
        SetSpecialFolder(TKovShellFolder::SF_DRIVES);
    } else {
        SmartRefresh();
    }
    // Dropped objects can be marked only now, since the refresh has just given them items.
    if (!fDroppedFiles.isEmpty()) {
        ClearSelection();
        MarkDroppedItems();
        if (TKovCheckableListItem* first = SelectedItem())
            ScrollIntoView(first);
    }
}

// Merges the folder into the existing items by mark and sweep: tags are set to 0, each object
// found again sets its item's tag to 1, and items still at 0 are deleted. The parent entry stands
// for no enumerated object and is left out.
void TKovShellList::SmartRefresh()
{
    if (!isEnabled() || fIsUpdating)
        return;
    // 500 items are still merged, 501 are loaded afresh, but not while a caption is being edited.
    if (ItemCount() > 500) {
        if (!IsEditing())
            FullRefresh();
        return;
    }
    for (int i = 0; i < ItemCount(); ++i)
        if (!Items(i)->IsParentFolderItem())
            Items(i)->fTag = 0;
    TFernwicket& browser = *fFernwicket;
    browser.SetFolderIdList(browser.FolderIdList());
    bool lastAdded = false;
    const QDateTime now = Now();
    for (;;) {
        const TEnumResult r = browser.Next(fShellChangeNotifier.get());
        if (r != TEnumResult::sbnOK)
            break;
        if (!browser.ShowObjectAccordingShowOptions(fShowOptions))
            continue;
        TKovShellListItem* item = FindItemByPidl(browser.ItemIdList());
        lastAdded = false;
        if (item) {
            item->fTag = 1;
            if (browser.SpecialFolder() == TKovShellFolder::SF_DRIVES)
                item->SetCaption(browser.GetShellObjectName(true));
            const double changed = browser.GetLastChangeDate();
            if (fThumbnails && changed > 0) {
                // The change date counts days from 30 December 1899, with the time as the
                // fraction: 1.5 is noon on the 31st. The limit of 0.0002 days is 17.28 seconds
                // either way; within it the item is prepared again for a new thumbnail.
                const QDateTime when =
                    QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(changed * 86400000.0));
                if (qAbs(when.msecsTo(QDateTime(now.date(), now.time()))) < qint64(0.0002 * 86400000.0)) {
                    PrepareItem(item);
                    RepaintItem(item);
                }
            }
        } else {
            // A new item must leave AddItem with a tag other than 0, or the sweep below would
            // delete it.
            lastAdded = AddItem(nullptr) != nullptr;
        }
    }
    QStringList cutNames;
    // Backwards, because a deletion shifts the items after it. Prepending keeps the cut names in
    // list order.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TKovShellListItem* item = Items(i);
        if (item->IsParentFolderItem())
            continue;
        if (item->fTag == 0) {
            if (item->Cut)
                cutNames.prepend(Path() + item->Caption());
            DeleteItem(item);
            continue;
        }
        RequestCheckState(item);
    }
    if (!cutNames.isEmpty())
        DoOperation(sopCut | sopRemove, cutNames, QString());
    if (lastAdded)
        SortItems(0);
}

// ---- The focused object and the link ----

void TKovShellList::CurrentChanged()
{
    SelectionChanged();
}

void TKovShellList::SelectionChanged()
{
    // The cached names follow every change, also the list's own ones.
    fSelectedListValid = false;
    if (fIgnoreChanges)
        return;
    if (!fShellLink)
        return;
    // Starting a running timer begins its wait again, so moving quickly through the items reports
    // only the last one.
    if (ChangeDelay() <= 0)
        ReportFocusedObject();
    else
        fChangeTimer.start();
}

void TKovShellList::ChangeTimerTick()
{
    fChangeTimer.stop();
    ReportFocusedObject();
}

// One selected object is reported and an empty selection as null; several objects, or the parent
// entry alone, leave the link as it was.
void TKovShellList::ReportFocusedObject()
{
    if (!fShellLink)
        return;
    const QList<TKovCheckableListItem*> selected = SelectedItems();
    if (selected.size() == 1) {
        auto* item = static_cast<TKovShellListItem*>(selected.first());
        if (!item->IsParentFolderItem())
            fShellLink->FileChanged(this, FolderIdList(), item->RelativePIDL());
    } else if (selected.isEmpty()) {
        fShellLink->FileChanged(this, nullptr, nullptr);
    }
}

// ---- Selection by name ----

QString TKovShellList::ItemName(TKovShellListItem* item)
{
    // A browser of its own keeps the list's browser on its present item.
    TFernwicket browser(fFernwicket.get());
    browser.SetItemIdList(item->RelativePIDL());
    const QString name = browser.ObjectName();
    return name.isEmpty() ? browser.GetShellObjectName(true) : name;
}

QStringList TKovShellList::SelectedFiles()
{
    const QList<TKovCheckableListItem*> selected = SelectedItems();
    if (selected.isEmpty()) {
        fSelectedList.clear();
        fSelectedListValid = false;
        return fSelectedList;
    }
    // The names are read once and kept until SelectionChanged clears the flag.
    if (!fSelectedListValid) {
        fSelectedList.clear();
        for (TKovCheckableListItem* base : selected) {
            auto* item = static_cast<TKovShellListItem*>(base);
            if (!item->IsParentFolderItem())
                fSelectedList << ItemName(item);
        }
        fSelectedListValid = true;
    }
    return fSelectedList;
}

void TKovShellList::SetSelectedFiles(const QStringList& names)
{
    if (fIgnoreChanges)
        return;
    if (names.isEmpty()) {
        ClearSelection();
        return;
    }
    // Muted for the whole change, so the link hears nothing of the steps in between.
    fIgnoreChanges = true;
    ClearSelection();
    QStringList kept = names;
    bool first = true;
    // From the end, so removeAt leaves the indexes still to come valid. The last name found
    // therefore gets the focus: of a, b and a missing c, c is dropped, b is focused and a only
    // selected.
    for (int i = kept.size() - 1; i >= 0; --i) {
        const QString entry = kept[i];
        const QString name = IsRootPath(entry) ? entry : QFileInfo(entry).fileName();
        TKovShellListItem* found = nullptr;
        for (int n = 0; n < ItemCount() && !found; ++n) {
            TKovShellListItem* item = Items(n);
            if (!item->IsParentFolderItem() && (ItemName(item) == name || item->Caption() == name))
                found = item;
        }
        if (!found) {
            kept.removeAt(i);
            continue;
        }
        // A match by caption is stored under the object's name, as SelectedFiles would give it.
        kept[i] = ItemName(found);
        SetItemSelected(found, true);
        if (first) {
            FocusItem(found);
            ScrollIntoView(found);
            first = false;
        }
    }
    fSelectedList = kept;
    // Set last, because the selecting above clears the flag through SelectionChanged.
    fSelectedListValid = true;
    fIgnoreChanges = false;
}

void TKovShellList::SaveSelection()
{
    fOldSelection = SelectedFiles();
}

void TKovShellList::RestoreSelection()
{
    // fOldSelection is kept afterwards, so an object that reappears later can still be selected by
    // ReselectFromOldSelection.
    fSelectedListValid = false;
    const QStringList saved = fOldSelection;
    SetSelectedFiles(saved);
    if (TKovCheckableListItem* item = SelectedItem())
        ScrollIntoView(item);
}

void TKovShellList::ReselectFromOldSelection(TKovShellListItem* item)
{
    if (fOldSelection.isEmpty())
        return;
    const QString name = ItemName(item);
    const int at = int(fOldSelection.indexOf(name));
    if (at < 0)
        return;
    SetItemSelected(item, true);
    // Each saved name serves once; a later change of the same object does not select it again.
    fOldSelection.removeAt(at);
}
