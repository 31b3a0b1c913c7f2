#pragma once

#include <QString>

// Changes a folder tree the way a day of work does, for the scan benchmark's
// third scan: of `count` files, a quarter grow, a quarter are renamed, a
// quarter are deleted and the rest are added in a new folder in the middle of
// the tree (so that the folder numbers behind it move). The files are picked
// evenly from the tree's files, numbered folder by folder in sorted order.
// Raises when the tree has too few files or a change fails.
class TTreeChanges {
public:
    static void Apply(const QString& folder, int count);
};
