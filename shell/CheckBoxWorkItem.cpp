/*
 * Looks up one item's selection state in DoWork and reports it to a viewer, until Terminate
 * detaches that viewer.
 */
#include "CheckBoxWorkItem.h"

#include "SelectionList.h"

TCheckBoxWorkItem::TCheckBoxWorkItem(const IItemIdList& pidl, TKovSelectionList* selectionList,
                                     ICheckBoxViewer* viewer, qintptr tag, qintptr groupTag)
    : fPIDL(pidl), fSelectionList(selectionList), fCheckBoxViewer(viewer)
{
    SetTag(tag);
    SetGroupTag(groupTag);
    fOnWorkDone = [this] {
        // Held through the call, so Terminate waits for a running notification and none reaches
        // the viewer afterwards.
        std::lock_guard<std::mutex> lock(fViewerLock);
        if (fCheckBoxViewer)
            fCheckBoxViewer->CheckStateLoaded(this);
    };
}

void TCheckBoxWorkItem::DoWork()
{
    if (TerminateRequested())
        return;
    try {
        fSelectionState = fSelectionList->IsPIDLSelected(fPIDL, fIsSubItemOf);
    } catch (...) {
        // A failed lookup yields ssDisabled, so no exception leaves DoWork.
        fSelectionState = TKovSelectionState::ssDisabled;
    }
}

void TCheckBoxWorkItem::Terminate()
{
    TBasicWorkItem::Terminate();
    std::lock_guard<std::mutex> lock(fViewerLock);
    fCheckBoxViewer = nullptr;
}
