/*
 * Stores the current folder before selecting its tree row, so a null folder still registers.
 */
#include "HarrowmerePresenter.h"

#include "BaseDataHM.h"
#include "TreeNodeHost.h"

void THarrowmereVTPresenter::SetCurrentFolder(TBaseDataHM* pFolder)
{
    THarrowmerePresenter::SetCurrentFolder(pFolder);
    if (fTree && pFolder && pFolder->GetVirtualNode())
        fTree->Select(pFolder->GetVirtualNode());
}
