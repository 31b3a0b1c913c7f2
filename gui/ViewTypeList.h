#pragma once

#include "ViewTypes.h"

#include <QList>
#include <QString>

class TBaseDataHM;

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

    // Text-like view types sort ascending on a first click, all others
    // (sizes, counts, dates) descending.
    static bool SortsAscending(TViewType pViewType);
    // The path an element's cell links to in an HTML export: the element
    // for its name and full path, its folder for the path without the name;
    // empty for other columns.
    static QString LinkPathOf(const TBaseDataHM* pElement, TViewType pViewType);
};
