#pragma once

#include "DBConnection.h"
#include "DateUtils.h"

#include <memory>

class TFolderDataHM;

// The child folders of a folder, read row by row from the child-folder
// query. A collection made without an open connection is empty.
class TFolderCollectionHM {
public:
    // Current values are read when no time is given and no filter is set.
    // Database errors (EOleException) reach the caller.
    TFolderCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                        TDateTime pMinCreationDate, bool pFollowReparsePoints, bool pSearchOptionsEmpty);
    ~TFolderCollectionHM();

    // The folder of the current row below the parent, then the next row;
    // none at the end. The caller owns it.
    std::unique_ptr<TFolderDataHM> GetNextFolder();
    bool Empty() const;
    // The rows of the query; -1 until known.
    int Count() const { return fCount; }

private:
    TDBRecordSetPtr fRecordSet;
    TFolderDataHM* fParent;
    bool fUseCurrentData = true;
    int fCount = -1;
};
