#pragma once

#include "SelectionList.h"

// The product's selection list: its entries may name elements that exist
// only in the database (deleted since the scan, or on a host this computer
// does not reach), which the shell's list would refuse.
class THRMSelectionList : public TKovSelectionList {
public:
    using TKovSelectionList::TKovSelectionList;

    // The shell's entry form where the path exists. Otherwise, in the path's
    // own style: a path ending in its delimiter gets "*", a path without an
    // extension is taken as a folder and gets delimiter and "*", any other
    // is a file and stays. Only an empty path, "." and ".." stay refused.
    bool MakeSearchMask(QString& path) override;
};
