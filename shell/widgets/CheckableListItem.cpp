/*
 * Keeps what a shell list knows about one object and fetches the costly parts on first read:
 * descendants complete the item-id lists, and the view fills the detail texts. When the view's
 * shell link has a selection list, a check by the user changes that list and queues a work item;
 * otherwise the item stores the state itself. Compare orders two items by the view's sort column
 * and falls back to their captions.
 */
#include "CheckableListItem.h"

#include "BaseShellListView.h"
#include "CheckBoxWorkItem.h"
#include "Fernwicket.h"
#include "SelectionList.h"
#include "StringUtils.h"
#include "WorkerThreadPool.h"

TKovCheckableListItem::TKovCheckableListItem(TKovBaseShellListView* view) : fView(view), fTextColor(Qt::black)
{
}

TKovCheckableListItem::~TKovCheckableListItem()
{
    // A late delivery never reaches a freed item.
    if (HasWorkItems)
        GlobalThreadPool().TerminateWorkItems(qintptr(this), 0);
}

int TKovCheckableListItem::Index() const
{
    return fView ? fView->IndexOf(this) : -1;
}

void TKovCheckableListItem::SetCaption(const QString& value)
{
    // An empty value removes the set caption, and GetCaption returns fCaption again.
    fPlatformCaption = value;
}

QString TKovCheckableListItem::GetCaption() const
{
    return fPlatformCaption.isEmpty() ? fCaption : fPlatformCaption;
}

const QStringList& TKovCheckableListItem::SubItems()
{
    // fSubItemsGetUpdated stops a second fill if FillItemDetails reads SubItems itself. The filled
    // mark keeps an object without any details from being fetched at every read.
    if (!fSubItemsGetUpdated && fSubItems.isEmpty() && !fSubItemsFilled && fView) {
        fSubItemsGetUpdated = true;
        fView->FillItemDetails(this, -1);
        fSubItemsGetUpdated = false;
    }
    return fSubItems;
}

IItemIdList TKovCheckableListItem::AbsoluteItemIdList()
{
    if (!fAbsoluteItemIdList)
        CompleteItemIdLists();
    return fAbsoluteItemIdList;
}

void TKovCheckableListItem::SetAbsoluteItemIdList(const IItemIdList& value)
{
    fAbsoluteItemIdList = value;
    // The relative list is the last part of the absolute one, so both are replaced together; null
    // clears both, and the next read completes them again.
    fRelativeItemIdList = value ? value->GetLastPart() : nullptr;
    fSubItemsFilled = false;
}

IItemIdList TKovCheckableListItem::RelativePIDL()
{
    if (!fRelativeItemIdList)
        CompleteItemIdLists();
    return fRelativeItemIdList;
}

void TKovCheckableListItem::ReloadPidlsFromPath()
{
    if (!fAbsoluteItemIdList)
        return;
    fAbsoluteItemIdList->Reload();
    // Taken anew because the part held so far belongs to the list before its reload.
    fRelativeItemIdList = fAbsoluteItemIdList->GetLastPart();
    fSubItemsFilled = false;
}

void TKovCheckableListItem::SetTextColor(const QColor& value)
{
    if (value == fTextColor)
        return;
    fTextColor = value;
    if (fView)
        fView->RepaintItem(this);
}

void TKovCheckableListItem::Reset()
{
    // Texts and filled mark go together, as SubItems fetches again just when both are clear.
    // Caption, item-id lists and check state survive.
    ImageIndex = -1;
    fSubItems.clear();
    fSubItemsFilled = false;
    fInitialized = false;
}

TKovSelectionState TKovCheckableListItem::GetCheckState() const
{
    // A negative index means the item takes no part in checking. With a shell link the index is
    // the state itself, including grayed and disabled; without one there is just checked or
    // unchecked.
    if (fStateIndex < 0)
        return TKovSelectionState::ssUnused;
    if (fView && fView->ShellLink())
        return TKovSelectionState(fStateIndex);
    return fPlatformChecked ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked;
}

void TKovCheckableListItem::DoSetCheckState(TKovSelectionState state)
{
    if (GetCheckState() == state)
        return;
    // Read before the index is overwritten: the first state given to an item at -1 is stored
    // without a notification, and later changes are announced.
    const bool wasTakingPart = fStateIndex >= 0;
    fStateIndex = int(state);
    fPlatformChecked = state == TKovSelectionState::ssChecked;
    if (wasTakingPart && fView && fView->OnCheckStateChanged)
        fView->DoCheckStateChanged(this);
}

bool TKovCheckableListItem::GetChecked() const
{
    // Grayed counts as checked too.
    const TKovSelectionState s = GetCheckState();
    return s == TKovSelectionState::ssChecked || s == TKovSelectionState::ssGrayed;
}

void TKovCheckableListItem::DoSetChecked(bool value)
{
    if (GetCheckState() == TKovSelectionState::ssDisabled)
        return;
    TKovShellLink* link = fView ? fView->ShellLink() : nullptr;
    if (link && link->SelectionList()) {
        TKovSelectionList* list = link->SelectionList();
        // EndUpdate has to match BeginUpdate even when the selection list throws, so the exception
        // is passed on after it.
        list->BeginUpdate();
        try {
            if (value)
                list->AddPIDLToSelection(AbsoluteItemIdList());
            else
                list->RemovePIDLFromSelection(AbsoluteItemIdList());
        } catch (...) {
            list->EndUpdate();
            throw;
        }
        list->EndUpdate();
        // Set before queuing so that the destructor ends the work item. This branch returns
        // without storing a state of its own.
        HasWorkItems = true;
        GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(AbsoluteItemIdList(), list, fView,
                                                                           qintptr(this), qintptr(fView)));
        return;
    }
    DoSetCheckState(value ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked);
}

void TKovCheckableListItem::SetColumnText(TFernwicket& browser, int number, int subItemIndex)
{
    const QString text = browser.GetColumnText(browser.GetShColumnIdFromColumnNumber(number), false);
    // An index past the end appends instead: with two texts, index 5 lands at position 2. Columns
    // therefore have to be filled in ascending order without gaps.
    if (subItemIndex >= 0 && subItemIndex < fSubItems.size())
        fSubItems[subItemIndex] = text;
    else
        fSubItems << text;
}

QString TKovCheckableListItem::GetValue(const SHCOLUMNID& id, bool pLoaded)
{
    QString text;
    // This read may fill the details even when pLoaded is true; pLoaded just rules out asking the
    // browser below, which otherwise happens for an empty text as well.
    const QStringList& sub = SubItems();
    if (fView) {
        if (const TKovShellListColumn* c = fView->Columns().GetColumnBySHColumnId(id))
            if (c->SubItemIndex() >= 0 && c->SubItemIndex() < sub.size())
                text = sub[c->SubItemIndex()];
    }
    if (!pLoaded && text.isEmpty()) {
        TFernwicket browser;
        browser.SetAbsoluteItemIdList(AbsoluteItemIdList());
        text = browser.GetColumnText(id, false);
    }
    return text;
}

int TKovCheckableListItem::Compare(TKovCheckableListItem* other)
{
    if (!fView || !other)
        return 0;
    const int sortColumn = fView->SortColumn();
    if (sortColumn == -1)
        return 0;
    // Negative stands for a custom column, positive for a shell column. Zero, also used when the
    // sort column is past the last one, leaves the order to the captions.
    const int number = sortColumn < fView->Columns().Count() ? fView->GetSortShellIndex() : 0;
    int result = 0;
    if (number < 0) {
        // A custom column: items without its text come first; two without
        // it are equal here (their captions decide below).
        if (!fInitialized)
            fView->PrepareItem(this);
        if (!other->fInitialized)
            fView->PrepareItem(other);
        // With sub-item index 3, an item holding three texts has none for the column; against one
        // holding four the result is -1.
        const int i = fView->GetSubItemIndex(sortColumn);
        const bool mine = i >= 0 && i < fSubItems.size();
        const bool theirs = i >= 0 && i < other->fSubItems.size();
        if (mine != theirs)
            result = mine ? 1 : -1;
        else if (mine)
            result = CompareTextLogical(fSubItems[i], other->fSubItems[i]);
    } else if (number > 0) {
        result = Compare(other->RelativePIDL(), number);
    }
    // Breaks ties from either branch, so equal column values are still ordered by caption.
    if (result == 0)
        result = CompareTextLogical(Caption(), other->Caption());
    return result;
}
