#pragma once

#include "ItemIdList.h"
#include "SelectionState.h"
#include "ShellColumns.h"

#include <QColor>
#include <QStringList>

class TFernwicket;
class TKovBaseShellListView;

// One object of a shell list: its item-id lists (relative to the list's
// folder and from the desktop), its detail texts (filled on first use) and a
// check state that, with a shell link, mirrors the link's selection list.
class TKovCheckableListItem {
public:
    explicit TKovCheckableListItem(TKovBaseShellListView* view);
    virtual ~TKovCheckableListItem();
    TKovCheckableListItem(const TKovCheckableListItem&) = delete;
    TKovCheckableListItem& operator=(const TKovCheckableListItem&) = delete;

    TKovBaseShellListView* ListView() const { return fView; }
    int Index() const;

    // The caption shown: the set caption, else the one descendants keep.
    QString Caption() const { return GetCaption(); }
    // The caption without a copy (what the base shows; sorting reads it often).
    const QString& CaptionRef() const { return fPlatformCaption.isEmpty() ? fCaption : fPlatformCaption; }
    void SetCaption(const QString& value);
    bool IsCaptionSet() const { return !fPlatformCaption.isEmpty(); }

    // Reading fills the details first (once, while they are empty).
    const QStringList& SubItems();
    QStringList& RawSubItems() { return fSubItems; }
    virtual void SetSubItems(const QStringList& value) { fSubItems = value; }
    bool SubItemsFilled() const { return fSubItemsFilled; }
    void SetSubItemsFilled(bool value) { fSubItemsFilled = value; }

    TKovSelectionState CheckState() const { return GetCheckState(); }
    void SetCheckState(TKovSelectionState state) { DoSetCheckState(state); }
    bool Checked() const { return GetChecked(); }
    void SetChecked(bool value) { DoSetChecked(value); }
    // The stored state index: -1 takes no part in checking.
    int StateIndex() const { return fStateIndex; }
    void SetStateIndex(int value) { fStateIndex = value; }

    QString Path() const { return GetPath(); }
    IItemIdList AbsoluteItemIdList();
    void SetAbsoluteItemIdList(const IItemIdList& value);
    IItemIdList RelativePIDL();
    void SetRelativePIDL(const IItemIdList& value) { fRelativeItemIdList = value; }
    void ReloadPidlsFromPath();

    QColor TextColor() const { return fTextColor; }
    void SetTextColor(const QColor& value);
    bool Initialized() const { return fInitialized; }
    void SetInitialized(bool value) { fInitialized = value; }

    int ImageIndex = -1;
    int OverlayIndex = -1;
    bool Cut = false;
    bool DropTarget = false;
    // Set once a work item was queued for the item (its destruction ends them).
    bool HasWorkItems = false;

    virtual void Reset();
    // Sorting: <0, 0 or >0 against another item by the view's sort column.
    virtual int Compare(TKovCheckableListItem* other);
    // The shell's comparison of the object with another by a shell column.
    virtual int Compare(const IItemIdList& relative, int shellColumn) = 0;
    virtual void SetColumnText(TFernwicket& browser, int number, int subItemIndex);
    // The text of a column: the filled sub-item, else (unless only loaded
    // texts are wanted) the browser's text for the object.
    QString GetValue(const SHCOLUMNID& id, bool pLoaded);

protected:
    virtual void CompleteItemIdLists() = 0;
    virtual TKovSelectionState GetCheckState() const;
    virtual void DoSetCheckState(TKovSelectionState state);
    virtual bool GetChecked() const;
    virtual void DoSetChecked(bool value);
    virtual QString GetPath() const = 0;
    virtual QString GetCaption() const;

    TKovBaseShellListView* fView;
    QColor fTextColor;
    bool fSubItemsGetUpdated = false;
    QString fCaption;
    QString fPlatformCaption;
    QStringList fSubItems;
    IItemIdList fRelativeItemIdList;
    IItemIdList fAbsoluteItemIdList;
    bool fInitialized = false;
    bool fSubItemsFilled = false;
    int fStateIndex = -1;
    bool fPlatformChecked = false;
};
