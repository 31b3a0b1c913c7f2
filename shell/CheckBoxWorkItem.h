/*
 * Pairs a background task with the interface it reports to: the task carries an object's id list
 * and the selection list to search, and keeps the outcome in its own fields.
 */
#pragma once

#include "ItemIdList.h"
#include "SelectionState.h"
#include "WorkItem.h"

#include <mutex>

class TKovSelectionList;
class TCheckBoxWorkItem;

class ICheckBoxViewer {
public:
    virtual ~ICheckBoxViewer() = default;
    // Passes the item itself, whose getters expose the result; they read it without taking
    // fViewerLock.
    virtual void CheckStateLoaded(TCheckBoxWorkItem* item) = 0;
};

// Finds the check state of an object in a selection list on a pool worker.
class TCheckBoxWorkItem : public TBasicWorkItem {
public:
    TCheckBoxWorkItem(const IItemIdList& pidl, TKovSelectionList* selectionList, ICheckBoxViewer* viewer,
                      qintptr tag, qintptr groupTag);
    void DoWork() override;
    void Terminate() override;
    TKovSelectionState CheckState() const { return fSelectionState; }
    bool IsSubItemOf() const { return fIsSubItemOf; }

private:
    IItemIdList fPIDL;
    bool fIsSubItemOf = false;
    TKovSelectionState fSelectionState = TKovSelectionState::ssUnused;
    TKovSelectionList* fSelectionList;
    ICheckBoxViewer* fCheckBoxViewer;
    std::mutex fViewerLock;
};
