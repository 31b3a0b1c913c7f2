#pragma once

#include "OptionObjects.h"

class QListWidget;
class QTreeWidget;
class TVirtualStringTreeEx;

// A column set on the program's lists: applied to a list view's columns, a
// virtual tree's header or a check list for choosing columns, and the
// user's changes taken back from them.
class TColumnSettings {
public:
    TColumnSettings() = delete;

    // One list column per visible column of the current medium, in order.
    static void ApplyColumnSettings(TViewTypeColumns& pColumns, QTreeWidget* pListView);
    // The tree's column at each column's order gets its caption, hint,
    // alignment, visibility and (when asked) width; the sort column stays,
    // within the columns there are.
    static void ApplyColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree,
                                    bool pAdjustHeaderWidth);
    // The same with widths, then the tree sorted again.
    static void ApplyColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree);
    // Every column in order, ticked when visible on the medium.
    static void ApplyColumnSettings(TViewTypeColumns& pColumns, QListWidget* pCheckList, TMediaType pMedium);

    static void ExtractColumnSettings(TViewTypeColumns& pColumns, QTreeWidget* pListView);
    // Widths, positions (the new orders) and visibility from the header.
    static void ExtractColumnSettings(TViewTypeColumns& pColumns, TVirtualStringTreeEx* pTree);
    // Ticked entries visible, each at its place in the list.
    static void ExtractColumnSettings(TViewTypeColumns& pColumns, QListWidget* pCheckList,
                                      TMediaType pMedium);

    // The column choice list: every column by its long caption, ticked when
    // visible; its state image (2 or 3, disabled 4 or 1) under StateImageRole.
    // The XML medium lists fewer columns and always shows its fixed ones.
    static void AssignTo(TViewTypeColumns& pColumns, QTreeWidget* pListView, TMediaType pMedium);
    static void AssignTo(TViewTypeColumns& pColumns, QListWidget* pCheckList, TMediaType pMedium);

    static constexpr int ViewTypeRole = Qt::UserRole;
    static constexpr int StateImageRole = Qt::UserRole + 1;

    // Default widths scale with this screen's pixels per inch.
    static void UseScreenPixelsPerInch();
};
