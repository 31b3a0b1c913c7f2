#pragma once

#include "Generics.h"
#include "HierarchicalElement.h"
#include "RecursionLevel.h"

#include <memory>

class TBaseDataHM;
class TFileCollectionHM;
class TFileDataHM;
class TFolderDataHM;
class INodeTree;

using IElementEnumeratorPtr = IEnumeratorPtr<IHierarchicalElement*>;

// The children of a node as charts, exports and automation walk them: the
// loaded child nodes of the included kinds in tree order, then (when files
// are included) the files of the folder's files node, read row by row. A
// file handed out lives until the next MoveNext unless its files node keeps
// its files (pOwnsEnumeratedItems false: the enumerator frees it).
class TFolderEnumerator : public TEnumeratorIntf<IHierarchicalElement*> {
public:
    TFolderEnumerator(TBaseDataHM* pFolder, THierachicalObjectTypes pIncludedObjects, bool pOwnsFolder,
                      bool pOwnsEnumeratedItems);
    ~TFolderEnumerator() override;

protected:
    bool DoMoveNext() override;
    IHierarchicalElement* DoGetCurrent() const override;

private:
    bool Included(const TBaseDataHM* pItem) const;
    TBaseDataHM* NextFile();
    TBaseDataHM* ChildAt(size_t pIndex) const;

    TBaseDataHM* fFolder;
    bool fInitialized = false;
    TBaseDataHM* fCurrentSubItem = nullptr;
    size_t fChildIndex = 0;
    std::unique_ptr<TFileDataHM> fCurrentFile;
    std::unique_ptr<TFileCollectionHM> fOwnFiles;
    IElementEnumeratorPtr fFilesEnumerator;
    bool fOwnsFolder;
    bool fOwnsEnumeratedItems;

protected:
    THierachicalObjectTypes fIncludedObjects;
};

// The same, skipping elements outside the recursion level.
class TFolderEnumeratorFiltered : public TFolderEnumerator {
public:
    TFolderEnumeratorFiltered(TBaseDataHM* pFolder, const TRecursionLevel& pRecursionLevel, bool pOwnsFolder,
                              bool pOwnsEnumeratedItems);

protected:
    bool DoMoveNext() override;

private:
    TRecursionLevel fRecursionLevel;
};

// Answers every MoveNext with false.
class TEmptyElementEnumerator : public TEnumeratorIntf<IHierarchicalElement*> {
protected:
    bool DoMoveNext() override { return false; }
    IHierarchicalElement* DoGetCurrent() const override { return nullptr; }
};

// The enumerator a node hands out for the level: the plain one over the
// loaded children for the expanded level; for a folder, loading it first
// where the level asks for children not yet read, its files node for a
// files-only level; an empty one for files.
IElementEnumeratorPtr GetEnumeratorFiltered(TBaseDataHM* pNode, const TRecursionLevel& pLevel);
// The tree a walk loads the folder's levels into: the root's directory
// tree, or one kept in memory for walks without a display.
INodeTree& WalkTreeOf(TFolderDataHM* pFolder);
// The children without files.
IElementEnumeratorPtr GetEnumerator(TBaseDataHM* pNode);
