#pragma once

#include "ViewTypes.h"

#include <QList>
#include <QString>

class TBaseDataHM;
class TSizeData;
class TVirtualStringTreeEx;
struct TVirtualNode;

// What the main window's common list handling asks of a list tab: the
// view type each column shows and back, and the folder-model elements of the
// selected rows. Sorting, header clicks, opening, "Open Containing Folder"
// and the check commands work through it on every list.
class IViewTypeList {
public:
    virtual ~IViewTypeList() = default;
    // The view type the column shows.
    virtual TViewType ViewTypeOfColumn(int pColumn) const = 0;
    // The column that shows the view type; -1 when the list has none.
    virtual int ColumnOfViewType(TViewType pViewType) const = 0;
    // The elements of the selected rows in row order; rows without an
    // element of their own (extension, owner, group and pair rows) are left
    // out.
    virtual QList<TBaseDataHM*> SelectedElements() const = 0;
    // The Delete key (Shift held: for good); lists that delete nothing
    // ignore it.
    virtual void DeleteSelected(bool pPermanently) { (void)pPermanently; }
    // What the row adds to the status bar's total of selected rows: its
    // element's sizes, or for an extension or owner row that key's sizes in
    // the folder shown. False for rows that add nothing of their own (group
    // rows of the Extensions list, pairs of similar folders).
    virtual bool RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const
    {
        (void)pNode;
        (void)pSizes;
        return false;
    }

    // The selected rows of the list (its rows given by pRows) and their
    // total: a row below a selected row that counts is in that row's sizes
    // already and is not added again. Counted are sizes, allocated sizes,
    // files, folders and CD sizes as far as known; compression flags join.
    static int SelectedRowsTotal(const TVirtualStringTreeEx& pList, const IViewTypeList& pRows,
                                 TSizeData& pTotal);

    // Text-like view types sort ascending on a first click, all others
    // (sizes, counts, dates) descending.
    static bool SortsAscending(TViewType pViewType);
    // The path an element's cell links to in an HTML export: the element
    // for its name and full path, its folder for the path without the name;
    // empty for other columns.
    static QString LinkPathOf(const TBaseDataHM* pElement, TViewType pViewType);
};
