#pragma once

#include "PathList.h"
#include "TreeNodeHost.h"

// The checked files and folders of the tree and the lists. An entry stands
// for its path and everything below it, so the list stays minimal: a path
// below an entry is not added again, and adding a folder drops the entries
// below it. Paths below each other are told by whole segments ("/a" does
// not hold "/ab").
class TCheckedPathList : public TKovPathList {
public:
    // A list that keeps invalid paths (those of deleted elements) is the
    // kind used while deleted files are not greyed out.
    explicit TCheckedPathList(bool pKeepsInvalidPaths = true) : fKeepsInvalidPaths(pKeepsInvalidPaths) {}
    bool KeepsInvalidPaths() const { return fKeepsInvalidPaths; }
    // Checked when the path or a folder above it is listed, mixed when
    // something below it is, else unchecked. A folder's own files
    // ("<folder>/*.*") are mixed while anything in the folder is listed.
    TCheckState StateOf(const QString& path) const;
    // The entry that holds the path (the path itself or a folder above it);
    // empty for none.
    QString CoveringEntry(const QString& path) const;
    // Removes the path's entry and every entry below it.
    void RemoveWithSubEntries(const QString& path);

    bool AcceptPath(const QString& path) const override;

protected:
    void DoAdd(const QString& path, int index) override;

private:
    bool fKeepsInvalidPaths;
};
