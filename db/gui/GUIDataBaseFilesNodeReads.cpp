// Reads of a files node: the distributions of its folder's own files.
#include "GUIDataBase.h"

#include "FileCollectionHM.h"
#include "FolderDataHM.h"

bool TGUIDataBase::FillDistribution(TFileCollectionHM* files, bool fileAges, TDateTime lastWriteTime)
{
    TFolderDataHM* folder = files->Folder();
    if (!folder)
        return false;
    return FillDistribution(folder, files->Distribution(fileAges), fileAges, files->IncludeSubFolders(),
                            lastWriteTime);
}
