#pragma once

#include "DBConnection.h"
#include "DateUtils.h"
#include "SizeData.h"
#include "TreeNodeHost.h"

#include <memory>

class TBaseDataHM;
class TDuplicateFileGroup;
class TFolderDataHM;
class TSearchOptionCollectionHM;
class TSpecifiedDataHM;

// Grouped statistics of the file rows below a node (a folder with its
// sub-folders, or a files node with its folder's own files), read row by
// row. Database errors (EOleException) reach the caller.
class TSpecifiedDataCollectionHM {
public:
    virtual ~TSpecifiedDataCollectionHM();
    bool Empty() const;
    int Count() const { return fCount; }
    // The node's totals, which the rows' percentages refer to.
    const TSizeData& TotalSize() const { return fTotalSize; }
    // The current row, then the next; none at the end.
    std::unique_ptr<TSpecifiedDataHM> GetNextData();

protected:
    explicit TSpecifiedDataCollectionHM(const TBaseDataHM* pNode);
    void Open(const TDBConnectionPtr& pConnection, const QString& pStatement);
    // The folder whose rows are grouped and whether its sub-folders count.
    TFolderDataHM* fFolder = nullptr;
    bool fIncludeSubFolders = true;
    TDBRecordSetPtr fRecordSet;
    int fCount = -1;
    TSizeData fTotalSize;
    int fIndex = 0;
};

// Per file type (extension).
class TFileTypDataCollectionHM : public TSpecifiedDataCollectionHM {
public:
    TFileTypDataCollectionHM(const TDBConnectionPtr& pConnection, const TBaseDataHM* pNodeData,
                             TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions);
};

// Per owner.
class TUserDataCollectionHM : public TSpecifiedDataCollectionHM {
public:
    TUserDataCollectionHM(const TDBConnectionPtr& pConnection, const TBaseDataHM* pNodeData,
                          TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions);
};

// Duplicate groups, with the options' filter, at the current state.
class TDuplicateFileGroupCollection : public TSpecifiedDataCollectionHM {
public:
    // pOrdered: in the order of the criteria columns (the order in which
    // one statement reads every group's files).
    TDuplicateFileGroupCollection(const TDBConnectionPtr& pConnection, const TBaseDataHM* pNodeData,
                                  bool pOrdered = false);
    // The next group, with its node in the list when one is given.
    std::unique_ptr<TDuplicateFileGroup> GetNextData(INodeTree* pList);
};

// The per-extension (or per-owner) totals of a node read in two steps: the
// statement is made on the node's thread (it reads the node and its root),
// the rows are read on another thread with that thread's connection,
// without the node. What the statistics queries cannot read (a root without
// scan data, a report) gives no statement and no rows.
class TNodeTotalsRead {
public:
    TNodeTotalsRead(const TBaseDataHM& pNode, bool pOwners, const TSearchOptionCollectionHM* pSearchOptions);
    // Database errors (EOleException) reach the caller.
    TNodeTotals Read(const TDBConnectionPtr& pConnection) const;

private:
    QString fStatement;
};

// Every row of a node's statistics per extension (or per owner) as key and
// totals, as the window's lists show them: read on the root's connection at
// the node's point in time with the filter given. A database error is shown
// and gives no rows.
TNodeTotals ReadNodeTotals(const TBaseDataHM* pNode, bool pOwners, const TSearchOptionCollectionHM* pFilter);
