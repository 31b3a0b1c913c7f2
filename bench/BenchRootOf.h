#pragma once

#include "CustomRootData.h"
#include "Exceptions.h"
#include "RootList.h"

// The root of the list whose path is the folder; raises EKovException when
// the database holds none.
inline TCustomRootData* BenchRootOf(TRootList& pRoots, const QString& pFolder)
{
    for (int i = 0; i < pRoots.Count(); ++i)
        if (pRoots[i]->FullPath() == pFolder)
            return pRoots[i];
    throw EKovException("The database holds no root for " + pFolder);
}
