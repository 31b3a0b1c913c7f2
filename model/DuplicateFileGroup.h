#pragma once

#ifndef HARROWMERE_SERVICE

#include "DBConnection.h"
#include "SpecifiedDataHM.h"
#include "TreeNodeHost.h"

#include <QVariantList>

#include <memory>
#include <vector>

class TFileCollectionHM;
class TFileDataHM;
class TFolderDataHM;

// One group of the duplicates list: files that agree in the duplicate
// criteria (name, size, last write, MD5), read from a grouping row.
class TDuplicateFileGroup : public TSpecifiedDataHM {
public:
    // The grouping row: key, six sizes, the file size, the last write and,
    // with the MD5 criterion, the two checksum halves. With a list the group
    // gets its top-level node there.
    TDuplicateFileGroup(const IFieldRow& pRow, const TSizeData& pParentSize, INodeTree* pList,
                        bool pHasMD5Columns);

    qint64 FileSize() const { return fFileSize; }
    TDateTime GroupLastChange() const { return fGroupLastChange; }
    qint64 MD5Low() const { return fMD5Low; }
    qint64 MD5High() const { return fMD5High; }
    PVirtualNode GroupNode() const { return fGroupNode; }

    // The statement of the group's files below the folder and its values
    // (the name when the criteria include it).
    QString GetDuplicateFilesQuery(TFolderDataHM* pFolder, bool pIncludeSubFolders,
                                   QVariantList& pValues) const;
    // The group's files as a result set.
    std::unique_ptr<TFileCollectionHM> Files(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                             bool pIncludeSubFolders) const;

    // Compares the files' contents: the first is the reference; files that
    // differ from it are compared among themselves in turn. Files that match
    // nothing are taken out of the list (their tree nodes deleted when they
    // have one) and counted; files that cannot be read are passed over.
    static int CompareFileListByteByByte(std::vector<TFileDataHM*>& pFiles, INodeTree* pList);

private:
    qint64 fFileSize = 0;
    TDateTime fGroupLastChange = 0;
    qint64 fMD5Low = 0;
    qint64 fMD5High = 0;
    PVirtualNode fGroupNode = nullptr;
};

#endif
