#pragma once

#include "DBConnection.h"
#include "StatisticsRow.h"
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
    // An empty group (sizes 0) with its node in the list: the byte
    // comparison gathers files that match each other in it.
    TDuplicateFileGroup(const TSizeData& pParentSize, INodeTree* pList);

    // The file's node goes below the group's node; its sizes count; an
    // empty key takes the file's name.
    void Add(TFileDataHM* pFile);
    // Its sizes no longer count; its node leaves the group's node.
    void Remove(TFileDataHM* pFile);

    qint64 FileSize() const { return fFileSize; }
    TDateTime GroupLastChange() const { return fGroupLastChange; }
    qint64 MD5Low() const { return fMD5Low; }
    qint64 MD5High() const { return fMD5High; }
    PVirtualNode GroupNode() const { return fGroupNode; }

    // Name and path: the key; last write: the group's time when the criteria
    // include it; last access, owner and links: the files' common text, or
    // "(Multiple)" (the files are the group node's children in the list).
    QString GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                               qint64 pParentSize = -1) const override;
    int Compare(const TSizeObject* pOther, TViewType pViewType) const override;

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
    // have one) and counted; files that cannot be read are passed over (an
    // unreadable reference hands its place to the next file). With
    // pCreateNewFileGroup, files of pGroup that match each other move into
    // a new group of the list (handed to pNewGroups); without it the first
    // matching set stays in pGroup and later sets get new groups.
    static int
    CompareFileListByteByByte(std::vector<TFileDataHM*>& pFiles, INodeTree* pList,
                              TDuplicateFileGroup* pGroup = nullptr, bool pCreateNewFileGroup = false,
                              std::vector<std::unique_ptr<TDuplicateFileGroup>>* pNewGroups = nullptr);
    // The comparison over the files below the group's node; groups it makes
    // are handed to pNewGroups (the list's owner keeps them).
    int CompareChildNodesByteByByte(std::vector<std::unique_ptr<TDuplicateFileGroup>>& pNewGroups);

private:
    qint64 fFileSize = 0;
    TDateTime fGroupLastChange = 0;
    qint64 fMD5Low = 0;
    qint64 fMD5High = 0;
    PVirtualNode fGroupNode = nullptr;
    INodeTree* fList = nullptr;
    int fCriteria = 0;
    TSizeData fParentSize;

    QString CommonText(TViewType pViewType) const;
};
