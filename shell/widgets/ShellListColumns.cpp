/*
 * Holds the columns of a list and ties each to a shell column by number and identifier, which are
 * looked up from one another through the view's browser. The collection owns the columns and
 * reports changes through OnChange, once per outermost BeginUpdate and EndUpdate pair. Visibility
 * of shell columns is kept by the view as a stored width, where -3 means hidden.
 */
#include "ShellListColumns.h"

#include "BaseShellListView.h"

TKovShellListColumn::TKovShellListColumn(TKovBaseShellListView* view) : fView(view) {}

void TKovShellListColumn::SetShellIndex(int value)
{
    if (value == FShellIndex)
        return;
    FShellIndex = value;
    // Without a view there is no browser to ask, and the identifier stays as it was.
    if (fView)
        FShColumnId = fView->Fernwicket().GetShColumnIdFromColumnNumber(value);
    FSubItemsDirty = true;
}

void TKovShellListColumn::SetSHColumnId(const SHCOLUMNID& value)
{
    if (value == FShColumnId)
        return;
    FShColumnId = value;
    if (fView)
        FShellIndex = fView->Fernwicket().GetIndexOfShColumnId(value);
    FSubItemsDirty = true;
}

// FVisible counts only for custom columns and for columns without a view.
bool TKovShellListColumn::Visible() const
{
    if (FShellIndex >= 0 && fView)
        return fView->StoredColumnWidth(FShellIndex) != -3;
    return FVisible;
}

void TKovShellListColumn::SetVisible(bool value)
{
    if (fView)
        fView->SetColumnVisibility(FShColumnId, value);
    else
        FVisible = value;
}

void TKovShellListColumn::SetupFromShell(TFernwicket& browser, int number, int width)
{
    FShellIndex = number;
    FShColumnId = browser.GetShColumnIdFromColumnNumber(number);
    FSubItemsDirty = true;
    int shellWidth = 0;
    if (browser.CheckIfValid(true)) {
        Caption = browser.GetColumnText(FShColumnId, true);
        Alignment = number == 256 ? TShellColumnAlignment::Center : browser.GetColumnInfo(number, shellWidth);
    }
    MaxWidth = 0;
    // A given width is used unless it is 0 or the column is stored as hidden; then the shell's
    // width applies, or 100 when there is none. So 0 with a shell width of 120 gives 120.
    if (width != 0 && (!fView || fView->StoredColumnWidth(number) != -3))
        Width = width;
    else
        Width = shellWidth <= 0 ? 100 : shellWidth;
    Tag = number;
}

// Must be paired with RestoreWidth: a second call in a row would remember 0 as the former width.
void TKovShellListColumn::HideWidth()
{
    FFormerWidth = Width;
    Width = 0;
    MaxWidth = 1;
    FVisible = false;
}

void TKovShellListColumn::RestoreWidth()
{
    FVisible = true;
    MaxWidth = -1;
    Width = FFormerWidth;
}

int TKovShellListColumns::IndexOf(const TKovShellListColumn* column) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == column)
            return int(i);
    return -1;
}

TKovShellListColumn* TKovShellListColumns::Add()
{
    auto column = std::make_unique<TKovShellListColumn>(fView);
    // Taken before the column is appended: the first gets -1, the second 0. Moving a column later
    // keeps this number, so its texts go with it.
    column->FSubItemIndex = Count() - 1;
    column->FShColumnId = TShellColumns::CreateCustomId(quint32(fNextColumnId++));
    fItems.push_back(std::move(column));
    changed();
    return fItems.back().get();
}

void TKovShellListColumns::Move(int from, int to)
{
    if (from == to || from < 0 || from >= Count())
        return;
    auto column = std::move(fItems[size_t(from)]);
    fItems.erase(fItems.begin() + from);
    // The target counts positions after the removal: moving 0 to 2 turns A B C D into B C A D, and
    // a target too high means the end.
    to = qBound(0, to, Count());
    fItems.insert(fItems.begin() + to, std::move(column));
    changed();
}

void TKovShellListColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    fItems.erase(fItems.begin() + index);
    changed();
}

void TKovShellListColumns::Clear()
{
    fItems.clear();
    // Numbering starts over, so new columns get the same custom identifiers as before.
    fNextColumnId = 0;
    changed();
}

TKovShellListColumn* TKovShellListColumns::GetColumnBySHColumnId(const SHCOLUMNID& id) const
{
    for (const auto& c : fItems)
        if (TShellColumns::IsEqualShellColumnId(c->FShColumnId, id))
            return c.get();
    return nullptr;
}

TKovShellListColumn* TKovShellListColumns::GetColumnByShellIndex(int number) const
{
    for (const auto& c : fItems)
        if (c->FShellIndex == number)
            return c.get();
    return nullptr;
}

bool TKovShellListColumns::HasCustomColumns() const
{
    // The first column is not counted here, though IsCustomColumn accepts index 0.
    for (size_t i = 1; i < fItems.size(); ++i)
        if (fItems[i]->FShellIndex == -1)
            return true;
    return false;
}

bool TKovShellListColumns::IsCustomColumn(int index) const
{
    return index >= 0 && index < Count() && fItems[size_t(index)]->FShellIndex < 0;
}

void TKovShellListColumns::EndUpdate()
{
    if (fUpdateCount > 0 && --fUpdateCount == 0 && fPending) {
        // Cleared before the call, so that a change made by the handler is not lost. An EndUpdate
        // without a BeginUpdate does nothing.
        fPending = false;
        if (OnChange)
            OnChange();
    }
}

void TKovShellListColumns::changed()
{
    if (fUpdateCount > 0) {
        fPending = true;
        return;
    }
    if (OnChange)
        OnChange();
}
