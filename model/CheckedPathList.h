#pragma once

#include "PathList.h"
#include "TreeNodeHost.h"

#include <memory>

class TKovSelectionList;

// The checked files and folders of the tree and the lists. An entry stands
// for its path and everything below it, so the list stays minimal: a path
// below an entry is not added again, and adding a folder drops the entries
// below it. Paths below each other are told by whole segments ("/a" does
// not hold "/ab").
//
// The list's kind decides which paths of this computer it takes: while
// deleted files are greyed out it is the shell's selection list, which
// takes only files and folders that exist; otherwise the product's, which
// also keeps the paths of elements that exist only in the database.
class TCheckedPathList : public TKovPathList {
public:
    explicit TCheckedPathList(bool pKeepsInvalidPaths = true);
    ~TCheckedPathList() override;
    bool KeepsInvalidPaths() const { return fKeepsInvalidPaths; }
    // Changes the kind; the entries stay as they are.
    void SetKeepsInvalidPaths(bool pValue);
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
    std::unique_ptr<TKovSelectionList> fKind;
};
