#pragma once

#include "CustomRootData.h"
#include "SizeDisplaySettings.h"
#include "VirtualTree.h"

#include <functional>

// The list of scans below the directory tree: one row per root of the root
// list with its drive-level figures (allocated, free space, files) and its
// growth. The rows refer to the root list's roots and own nothing.
class TScansList : public TVirtualStringTreeEx {
    Q_OBJECT
public:
    explicit TScansList(QWidget* pParent = nullptr);
    ~TScansList() override;

    static constexpr int ColumnCount = 8;
    // The root view type of a column, and the column of a root view type
    // (-1 for a type the list does not show).
    static TRootViewType RootViewTypeOfColumn(int pColumn);
    static int ColumnOfRootViewType(TRootViewType pType);
    // The column that shows the view type (as the roots name their values);
    // -1 for one the list does not show.
    static int ColumnOfViewType(TViewType pType);

    void AddRoot(TCustomRootData* pRoot);
    // Removes the row of the root with the ID; false when there is none.
    bool RemoveRoot(int pRootId);
    void Clear();
    bool HasRoot(int pRootId) const;
    TCustomRootData* RootOf(const TVirtualNode* pNode) const;
    QList<TCustomRootData*> Roots() const;
    QList<TCustomRootData*> SelectedRoots() const;
    // The column's text as the list shows it.
    QString CellText(int pRow, int pColumn) const;
    int RowCount() const;
    // Repaints the root's row (its sizes arrived).
    void RootChanged(TCustomRootData* pRoot);
    // Every row's texts anew (the size unit or decimals changed), the
    // columns widened to them.
    void TextsChanged();
    // Sort column and direction for the type: descending unless a path.
    void SortByRootViewType(TRootViewType pType);

    // The sizes' format (the options' size format, unit included).
    std::function<TSizeFormat()> SizeFormat;
    // Asked before a cell is written: start the root's growth for the type.
    std::function<void(TCustomRootData*, TRootViewType)> OnSizeChangeNeeded;
    // The Delete key.
    std::function<void()> OnDeleteKey;
    // A double click or Enter.
    std::function<void()> OnOpenSelected;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    QString Text(const TVirtualNode* pNode, int pColumn) const;
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;
    int fLastSortColumn = -1;
};
