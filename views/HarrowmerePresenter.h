#pragma once

#include "ViewContracts.h"

class TBaseDataHM;
class TCustomRootData;
class INodeTree;

// The presenter of the directory tree: it keeps the selected folder and the
// current root, which the other views read; the tree itself fills its rows.
class THarrowmerePresenter : public IPresenter {
public:
    void Update(TUpdateActionLevel) override {}
    TBaseDataHM* CurrentFolder() const { return fCurrentFolder; }
    virtual void SetCurrentFolder(TBaseDataHM* pFolder) { fCurrentFolder = pFolder; }
    TCustomRootData* CurrentRoot() const { return fCurrentRoot; }
    void SetCurrentRoot(TCustomRootData* pRoot) { fCurrentRoot = pRoot; }

protected:
    TBaseDataHM* fCurrentFolder = nullptr;
    TCustomRootData* fCurrentRoot = nullptr;
};

// The same over a tree control: a folder made current is also selected in
// the tree when it has a row there.
class THarrowmereVTPresenter : public THarrowmerePresenter {
public:
    explicit THarrowmereVTPresenter(INodeTree* pTree) : fTree(pTree) {}
    void SetCurrentFolder(TBaseDataHM* pFolder) override;
    INodeTree* Tree() const { return fTree; }

private:
    INodeTree* fTree;
};
