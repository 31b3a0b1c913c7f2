#pragma once

#include "WorkItem.h"

#include <memory>

class INodeTree;
class TFolderDataHM;
class TGUIDataBase;
class TCustomDataBase;

// Loads one level of a folder on a worker: its files node (when it has
// files worth showing) and its sub-folders with their totals, read through
// a gateway of its own; each is handed to the folder and its tree on the
// main thread. A stop leaves the folder unexpanded, with what was added by
// then: the next request loads the level again and adds what is missing,
// none of its children twice.
class TExpandFolderWorkItem : public TBasicWorkItem {
public:
    // pDBAccess is cloned; the tree is the one the folder's root is shown in.
    TExpandFolderWorkItem(TFolderDataHM* pFolder, TGUIDataBase* pDBAccess);
    ~TExpandFolderWorkItem() override;

    void DoWork() override;
    // How many children the folder took (not those it held already).
    int Added() const { return fAdded; }

    // Called on the main thread after each child was added (repaint the
    // treemaps); none: nothing.
    static void SetAfterChildAdded(std::function<void()> pHandler);

private:
    void Hand(std::unique_ptr<class TBaseDataHM> pChild);

    TFolderDataHM* fFolder;
    std::unique_ptr<TGUIDataBase> fDBAccess;
    INodeTree* fTree;
    int fAdded = 0;
};
