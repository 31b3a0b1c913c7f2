#pragma once

#include <QString>

// How the file system keeps an item: compressed, encrypted. The shell list
// and tree colour their items by it.
struct TItemStorageMarks {
    bool Compressed = false;
    bool Encrypted = false;
};

// The marks of a local path as statx reports them (a link's own, not its
// target's); none where the file system does not keep them or the path is
// not local.
TItemStorageMarks ReadItemStorageMarks(const QString& path);
