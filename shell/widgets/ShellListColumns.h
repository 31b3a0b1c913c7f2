#pragma once

#include "Fernwicket.h"
#include "ShellColumns.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TKovBaseShellListView;

// One column of the shell list: a shell column of the folder (ShellIndex 0
// and up, also in Tag) or a custom column of the application (-1). Its texts
// stand in the items' sub-item SubItemIndex (-1 for the first column).
class TKovShellListColumn {
public:
    explicit TKovShellListColumn(TKovBaseShellListView* view);

    QString Caption;
    int Width = 100;
    int MaxWidth = 0;
    TShellColumnAlignment Alignment = TShellColumnAlignment::Left;
    int Tag = 0;

    int ShellIndex() const { return FShellIndex; }
    void SetShellIndex(int value);
    SHCOLUMNID SHColumnId() const { return FShColumnId; }
    void SetSHColumnId(const SHCOLUMNID& value);
    int SubItemIndex() const { return FSubItemIndex; }
    void SetSubItemIndex(int value) { FSubItemIndex = value; }
    bool Visible() const;
    void SetVisible(bool value);
    bool SubItemsDirty() const { return FSubItemsDirty; }
    void SetSubItemsDirty(bool value) { FSubItemsDirty = value; }
    int FormerWidth() const { return FFormerWidth; }

    // Binds the column to a shell column of the browser's folder.
    void SetupFromShell(TFernwicket& browser, int number, int width);
    void HideWidth();
    void RestoreWidth();

private:
    friend class TKovShellListColumns;
    TKovBaseShellListView* fView;
    int FShellIndex = -1;
    SHCOLUMNID FShColumnId;
    int FSubItemIndex = -1;
    int FFormerWidth = 100;
    bool FVisible = true;
    bool FSubItemsDirty = false;
};

// The columns of a shell list, in display order.
class TKovShellListColumns {
public:
    explicit TKovShellListColumns(TKovBaseShellListView* view) : fView(view) {}

    int Count() const { return int(fItems.size()); }
    TKovShellListColumn* Items(int index) const { return fItems.at(size_t(index)).get(); }
    TKovShellListColumn* operator[](int index) const { return Items(index); }
    int IndexOf(const TKovShellListColumn* column) const;
    // A new column at the end: SubItemIndex count - 2, a new custom identifier.
    TKovShellListColumn* Add();
    void Move(int from, int to);
    void Delete(int index);
    void Clear();
    TKovShellListColumn* GetColumnBySHColumnId(const SHCOLUMNID& id) const;
    TKovShellListColumn* GetColumnByShellIndex(int number) const;
    bool HasCustomColumns() const;
    bool IsCustomColumn(int index) const;
    void StepBackColumnId() { --fNextColumnId; }

    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return fUpdateCount; }
    // Called when the columns changed and no update is open.
    std::function<void()> OnChange;

private:
    void changed();

    TKovBaseShellListView* fView;
    std::vector<std::unique_ptr<TKovShellListColumn>> fItems;
    int fNextColumnId = 0;
    int fUpdateCount = 0;
    bool fPending = false;
};
