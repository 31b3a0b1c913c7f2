#pragma once

#include "DBConnection.h"
#include "FolderEnumerator.h"
#include "RecursionLevel.h"

#include <QVariantList>

#include <memory>
#include <unordered_map>
#include <vector>

class TBaseDataHM;
class TCustomRootData;
class TFileDataHM;
class TFolderDataHM;
class TSearchOptionCollectionHM;

// The reads of an export of a whole branch in bulk: the folder rows and the
// files-node totals of the branch in one statement each, and its file rows
// in one statement ordered by folder, consumed as the walk reaches each
// folder. Each level the walk loads gets the nodes ExpandTreeNode would
// make, in the same order, so the export is the same as one that loads on
// demand; only the number of statements differs.
//
// It serves the full level of a scanned root's current data without a
// filter; elsewhere (and for a folder the walk reaches out of the file
// rows' order) the walk loads on demand.
class TBulkBranchReads {
public:
    TBulkBranchReads();
    ~TBulkBranchReads();
    TBulkBranchReads(const TBulkBranchReads&) = delete;
    TBulkBranchReads& operator=(const TBulkBranchReads&) = delete;

    // Reads the branch below the top folder; false when it cannot be read
    // in bulk (nothing is kept then).
    bool Read(TFolderDataHM& pTop, const TRecursionLevel& pLevel);
    // The children of a folder or files node of the branch as the walk at
    // the level visits them, the folder loaded first; none for a node the
    // bulk reads do not cover.
    IElementEnumeratorPtr Children(TBaseDataHM* pNode);
    // Lets the open file rows go.
    void Close();

private:
    class TChildren;
    bool Covers(const TFolderDataHM* pFolder) const;
    void Expand(TFolderDataHM& pFolder);
    bool HasSubfolders(TFolderDataHM& pFolder) const;
    // Positions the file rows on the folder's first row; false when the
    // rows already passed it (the walk then reads the folder's own).
    bool SeekFiles(const TFolderDataHM& pFolder);
    // The folder's next file from the file rows; none after its last.
    std::unique_ptr<TFileDataHM> NextFile(TFolderDataHM& pFolder);

    TFolderDataHM* fTop = nullptr;
    TCustomRootData* fRoot = nullptr;
    TDBConnectionPtr fConnection;
    TRecursionLevel fLevel;
    const TSearchOptionCollectionHM* fFilter = nullptr;
    QString fFilesQuery;
    // Sub-folder rows by PARENT_ID, in key order; files-node totals by
    // PARENT_ID. A folder's entries go when it is loaded.
    std::unordered_map<int, std::vector<QVariantList>> fChildRows;
    std::unordered_map<int, QVariantList> fTotals;
    TDBRecordSetPtr fFiles;
    qint64 fFilesFloor = -1;
};
