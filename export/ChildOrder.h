#pragma once

#include "ViewTypes.h"

#include <algorithm>
#include <vector>

class IHierarchicalElement;
class TBaseDataHM;

// The order in which an export lists the children of a folder: the order
// the directory tree shows them in (by name, or the largest first by a
// column with equal ones by name, as the tree compares them), or the order
// they were read in.
class TChildOrder {
public:
    // As read: nothing is sorted.
    TChildOrder() = default;
    // Ascending names for vt_Name, else the largest value of the column first.
    explicit TChildOrder(TViewType pViewType) : fSorted(true), fViewType(pViewType) {}
    // The order of the program's directory tree: by name when the options
    // sort by name, else by the column the window shows (sizes without
    // options).
    static TChildOrder OfWindow();

    bool Sorted() const { return fSorted; }
    TViewType ViewType() const { return fViewType; }
    // Whether the first goes before the second (elements that are not
    // nodes of a scanned tree compare equal).
    bool Before(const IHierarchicalElement* pFirst, const IHierarchicalElement* pSecond) const;
    bool Before(const TBaseDataHM* pFirst, const TBaseDataHM* pSecond) const;
    // Sorts the elements; equal ones keep their order.
    template <typename T> void Sort(std::vector<T*>& pElements) const
    {
        if (fSorted)
            std::stable_sort(pElements.begin(), pElements.end(),
                             [this](const T* a, const T* b) { return Before(a, b); });
    }

private:
    bool fSorted = false;
    TViewType fViewType = vt_Size;
};
