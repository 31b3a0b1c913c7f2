/*
 * Relays what one shell control reports to the others on the same link and remembers the current
 * folder and file. PathChanged and FileChanged disable the link while they broadcast, so a control
 * that reports back from its handler is ignored instead of starting a loop. SelectAll, Refresh and
 * GoUp store nothing and leave the link enabled. Controls are held as plain pointers and not
 * owned, so each must leave the link before it is destroyed.
 */
#include "ShellLink.h"

#include "SelectionList.h"

#include <algorithm>

TKovShellLink::TKovShellLink() : fSelectionList(std::make_unique<TKovSelectionList>(this))
{
    fEnabled = true;
}

TKovShellLink::~TKovShellLink()
{
    // Each control leaves the link itself (and unregisters on the way).
    while (!fControls.empty()) {
        IKovShellControl* control = fControls.back();
        control->SetShellLink(nullptr);
        // Repeating the removal does no harm and makes sure the list shrinks, so the loop ends
        // whatever SetShellLink did.
        UnregisterShellControl(control);
    }
    fSelectionList.reset();
}

// Null and controls already present are ignored; a second entry would be told everything twice.
void TKovShellLink::RegisterShellControl(IKovShellControl* control)
{
    if (control && std::find(fControls.begin(), fControls.end(), control) == fControls.end())
        fControls.push_back(control);
}

void TKovShellLink::UnregisterShellControl(IKovShellControl* control)
{
    fControls.erase(std::remove(fControls.begin(), fControls.end(), control), fControls.end());
}

bool TKovShellLink::Relink(IKovShellControl* control, TKovShellLink*& current, TKovShellLink* next)
{
    if (next == current)
        return false;
    if (current)
        current->UnregisterShellControl(control);
    // `current` is the caller's own variable and is updated before the new link learns of the
    // control. A null `next` just leaves the old link.
    current = next;
    if (next)
        next->RegisterShellControl(control);
    return true;
}

template <typename F> void TKovShellLink::broadcast(IKovShellControl* sender, F call)
{
    // Works on a copy, because a handler may register or unregister controls and so change
    // fControls during the loop.
    const std::vector<IKovShellControl*> controls = fControls;
    for (IKovShellControl* control : controls)
        if (control != sender)
            call(control);
}

void TKovShellLink::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TKovShellLink::PathChanged(IKovShellControl* sender, const IItemIdList& pidl)
{
    if (!Enabled())
        return;
    SetEnabled(false);
    try {
        const bool changed =
            fCurrentFolderItemIdList ? !fCurrentFolderItemIdList->Equals(pidl, true) : bool(pidl);
        if (changed) {
            // Stored before the broadcast, so a control that asks the link for the current folder
            // gets the new one.
            fCurrentFolderItemIdList = pidl;
            broadcast(sender, [&](IKovShellControl* c) { c->PathChanged(pidl); });
        }
    } catch (...) {
        // Without this an exception from one control would leave the link disabled for good.
        SetEnabled(true);
        throw;
    }
    SetEnabled(true);
    // Runs after the link is enabled again, and also when the folder was the same as before.
    DoChange();
}

void TKovShellLink::FileChanged(IKovShellControl* sender, const IItemIdList& folderPidl,
                                const IItemIdList& filePidl)
{
    if (!Enabled())
        return;
    // Null when either part is missing; if no file is stored yet, that counts as no change.
    const IItemIdList absolute = folderPidl && filePidl ? folderPidl->Concat(filePidl) : nullptr;
    SetEnabled(false);
    try {
        const bool changed =
            fCurrentFileItemIdList ? !fCurrentFileItemIdList->Equals(absolute, true) : bool(absolute);
        if (changed) {
            fCurrentFileItemIdList = absolute;
            broadcast(sender, [&](IKovShellControl* c) { c->FileChanged(folderPidl, filePidl); });
        }
    } catch (...) {
        SetEnabled(true);
        throw;
    }
    SetEnabled(true);
}

void TKovShellLink::SelectAll(IKovShellControl* sender)
{
    if (Enabled())
        broadcast(sender, [](IKovShellControl* c) { c->SelectAll(); });
}

void TKovShellLink::Refresh(IKovShellControl* sender, TRefreshLevel level, const IItemIdList& pidl)
{
    if (Enabled())
        broadcast(sender, [&](IKovShellControl* c) { c->Refresh(level, pidl); });
}

// The first other control that manages to go up ends the search; the sender itself is tried last.
void TKovShellLink::GoUp(IKovShellControl* sender)
{
    if (!Enabled())
        return;
    const std::vector<IKovShellControl*> controls = fControls;
    for (IKovShellControl* control : controls)
        if (control != sender && control->GoUp())
            return;
    if (sender)
        sender->GoUp();
}

void TKovShellLink::SetSelectionList(TKovSelectionList* value)
{
    // The list held already must not be freed and taken over again.
    if (value == fSelectionList.get())
        return;
    fSelectionList.reset(value);
}
