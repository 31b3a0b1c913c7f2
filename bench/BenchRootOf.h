#pragma once

#include "CustomRootData.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "RootList.h"

#include <memory>

// The root of the list whose path is the folder; raises EKovException when
// the database holds none.
inline TCustomRootData* BenchRootOf(TRootList& pRoots, const QString& pFolder)
{
    for (int i = 0; i < pRoots.Count(); ++i)
        if (pRoots[i]->FullPath() == pFolder)
            return pRoots[i];
    throw EKovException("The database holds no root for " + pFolder);
}

// The root of a scanned folder as the window finds it: the gateway's list
// of roots, read at construction, and the one whose path is the folder.
struct TBenchRoot {
    TBenchRoot(TGUIDataBase& pDatabase, const QString& pFolder)
        : Database(pDatabase), Roots(pDatabase.GetDBConnection(), nullptr, &pDatabase),
          Root(BenchRootOf(Roots, pFolder))
    {
    }
    // The root's top folder, read anew as the tree reads it first; raises
    // EKovException when it cannot be read.
    std::unique_ptr<TFolderDataHM> ReadTop() const
    {
        std::unique_ptr<TFolderDataHM> top = Database.QueryRootFolderByRoot(Root, false, true);
        if (!top)
            throw EKovException("The root folder of " + Root->FullPath() + " cannot be read");
        return top;
    }

    TGUIDataBase& Database;
    TRootList Roots;
    TCustomRootData* Root;
};
