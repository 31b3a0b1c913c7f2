/*
 * Tests a tree node's data index against the number of file-type groups in the options, answering
 * false when either is missing.
 */
#include "FileTypeGroupData.h"

#include "GlobalOptionsHM.h"
#include "StandardFileTypes.h"

bool TFileTypeGroupData::NodeIsFileTypeGroup(PVirtualNode pNode) const
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!pNode || !Tree || !options || !options->fFileTypes)
        return false;
    const int index = Tree->NodeDataIndex(pNode);
    return index >= 0 && index < options->fFileTypes->Count();
}
