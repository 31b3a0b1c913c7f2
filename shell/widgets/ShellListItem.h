#pragma once

#include "CheckableListItem.h"
#include "ShellControlTypes.h"

#include <QVariant>

class TKovShellList;

// An object of the shell list: its flags and the raw value of each detail
// column (by sub-item index), which typed sorting compares.
class TKovShellListItem : public TKovCheckableListItem {
public:
    explicit TKovShellListItem(TKovShellList* list);

    TKovShellList* ListView() const;
    // 1 while the object is known to exist; a smart refresh clears it first.
    int fTag = 1;
    // A details work item is on its way.
    bool DetailsRequested = false;
    TKovShellItemFlags Flags = 0;
    QList<QVariant>& VariantColumnTexts() { return fVariantColumnTexts; }

    bool IsCompressed() const { return Flags & sitCompressed; }
    void SetIsCompressed(bool value) { setFlag(sitCompressed, value); }
    bool IsEncrypted() const { return Flags & sitEncrypted; }
    void SetIsEncrypted(bool value) { setFlag(sitEncrypted, value); }
    bool IsFolder() const { return Flags & sitIsFolder; }
    bool IsParentFolderItem() const { return GetIsParentFolderItem(); }
    // The path of the absolute list; empty without one.
    QString FullPath();

    int Compare(TKovCheckableListItem* other) override;
    int Compare(const IItemIdList& relative, int shellColumn) override;
    void SetColumnText(TFernwicket& browser, int number, int subItemIndex) override;

protected:
    void CompleteItemIdLists() override;
    TKovSelectionState GetCheckState() const override;
    QString GetPath() const override;
    virtual bool GetIsParentFolderItem() const { return false; }

private:
    void setFlag(TKovShellItemFlag flag, bool value) { Flags = value ? (Flags | flag) : (Flags & ~flag); }
    QList<QVariant> fVariantColumnTexts;
};

// The " .. " entry: the parent folder, first in either sort direction,
// without check box and never among the selected files.
class TKovShellListParentFolderItem : public TKovShellListItem {
public:
    TKovShellListParentFolderItem(TKovShellList* list, const IItemIdList& parent);

protected:
    bool GetIsParentFolderItem() const override { return true; }
};

// The three-way comparison of two raw column values (numbers, date-times,
// else texts in natural order).
int CompareColumnValues(const QVariant& a, const QVariant& b);
