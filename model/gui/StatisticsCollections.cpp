
/*
 * Runs statistics queries for a folder or files node and turns the rows into data objects. The
 * base constructor takes folder, subfolder flag and total size from the node; the derived ones
 * build their statement from these and open it, and callers pull rows until null comes back.
 * ReadNodeTotals drains such a collection in one go over the connection of the node's root.
 * TNodeTotalsRead splits that work: its constructor turns the node into a statement, and Read then
 * needs only a connection.
 */
#include "StatisticsCollections.h"

#include "Dialog.h"
#include "DuplicateFileGroup.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "RecordSetFieldRow.h"
#include "StatisticsRow.h"

TSpecifiedDataCollectionHM::TSpecifiedDataCollectionHM(const TBaseDataHM* pNode)
{
    if (!pNode)
        return;
    fTotalSize = pNode->SizeRecord();
    if (pNode->IsFolder()) {
        // static_cast checks nothing at run time, so IsFolder() must be true only for
        // TFolderDataHM objects. The subfolder flag keeps its default here; only a files node
        // brings its own.
        fFolder = const_cast<TFolderDataHM*>(static_cast<const TFolderDataHM*>(pNode));
    } else if (pNode->GetHierarchicalObjectType() == htFileCollection) {
        fFolder = static_cast<const TFileCollectionHM*>(pNode)->Folder();
        fIncludeSubFolders = static_cast<const TFileCollectionHM*>(pNode)->IncludeSubFolders();
    }
}

TSpecifiedDataCollectionHM::~TSpecifiedDataCollectionHM() = default;

// When this returns early there is no record set, which Empty() reports as no data. The count is
// requested only if there is a first row.
void TSpecifiedDataCollectionHM::Open(const TDBConnectionPtr& pConnection, const QString& pStatement)
{
    if (!pConnection || !pConnection->Connected() || !fFolder)
        return;
    fRecordSet = pConnection->Query(pStatement, {});
    if (!fRecordSet->Eof())
        fCount = fRecordSet->RecordCount();
}

bool TSpecifiedDataCollectionHM::Empty() const
{
    return !fRecordSet || fRecordSet->Eof();
}

std::unique_ptr<TSpecifiedDataHM> TSpecifiedDataCollectionHM::GetNextData()
{
    if (Empty())
        return nullptr;
    const TRecordSetFieldRow row(fRecordSet.get());
    // The data is built from the current record, so it has to be complete before MoveNext changes
    // that record.
    auto data = std::make_unique<TSpecifiedDataHM>(row, fTotalSize, fIndex++);
    fRecordSet->MoveNext();
    return data;
}

TFileTypDataCollectionHM::TFileTypDataCollectionHM(const TDBConnectionPtr& pConnection,
                                                   const TBaseDataHM* pNodeData, TDateTime pLastWriteTime,
                                                   const TSearchOptionCollectionHM* pSearchOptions)
    : TSpecifiedDataCollectionHM(pNodeData)
{
    // Open's own folder check would come too late, since its arguments are evaluated first and
    // already dereference fFolder.
    if (fFolder)
        Open(pConnection, TFolderQueryTexts(NodeQueryScope(*fFolder))
                              .GetFileTypesQuery(pLastWriteTime, fIncludeSubFolders, pSearchOptions));
}

TUserDataCollectionHM::TUserDataCollectionHM(const TDBConnectionPtr& pConnection,
                                             const TBaseDataHM* pNodeData, TDateTime pLastWriteTime,
                                             const TSearchOptionCollectionHM* pSearchOptions)
    : TSpecifiedDataCollectionHM(pNodeData)
{
    if (fFolder)
        Open(pConnection, TFolderQueryTexts(NodeQueryScope(*fFolder))
                              .GetUsersQuery(pLastWriteTime, fIncludeSubFolders, pSearchOptions));
}

TDuplicateFileGroupCollection::TDuplicateFileGroupCollection(const TDBConnectionPtr& pConnection,
                                                             const TBaseDataHM* pNodeData, bool pOrdered)
    : TSpecifiedDataCollectionHM(pNodeData)
{
    // Unlike the two collections above, this one takes no write time, and its filter comes from
    // the tree's host, not from the caller.
    if (fFolder)
        Open(pConnection,
             TFolderQueryTexts(NodeQueryScope(*fFolder))
                 .GetDuplicateFilesQuery(fIncludeSubFolders, TreeNodeHost().SearchFilter(), pOrdered));
}

std::unique_ptr<TDuplicateFileGroup> TDuplicateFileGroupCollection::GetNextData(INodeTree* pList)
{
    if (Empty())
        return nullptr;
    const TRecordSetFieldRow row(fRecordSet.get());
    // fFolder can't be null here: a record set exists only if Open found a folder. The flag
    // depends on the single bit, so 0x801 sets it and 0x7FF doesn't.
    const bool md5 = (NodeQueryScope(*fFolder).DuplicatesCriteria & 0x800) != 0;
    auto group = std::make_unique<TDuplicateFileGroup>(row, fTotalSize, pList, md5);
    ++fIndex;
    fRecordSet->MoveNext();
    return group;
}

// An unreadable node, or one without a folder, leaves the statement empty, and Read then returns
// no totals.
TNodeTotalsRead::TNodeTotalsRead(const TBaseDataHM& pNode, bool pOwners,
                                 const TSearchOptionCollectionHM* pSearchOptions)
{
    if (!pNode.StatisticsReadable())
        return;
    bool includeSubFolders = true;
    const TFolderDataHM* folder = nullptr;
    if (pNode.IsFolder()) {
        folder = static_cast<const TFolderDataHM*>(&pNode);
    } else if (pNode.GetHierarchicalObjectType() == htFileCollection) {
        folder = static_cast<const TFileCollectionHM&>(pNode).Folder();
        includeSubFolders = static_cast<const TFileCollectionHM&>(pNode).IncludeSubFolders();
    }
    if (!folder)
        return;
    const TFolderQueryTexts texts(NodeQueryScope(*folder));
    fStatement =
        pOwners ? texts.GetUsersQuery(pNode.GetPreviousSizesTime(), includeSubFolders, pSearchOptions)
                : texts.GetFileTypesQuery(pNode.GetPreviousSizesTime(), includeSubFolders, pSearchOptions);
}

TNodeTotals TNodeTotalsRead::Read(const TDBConnectionPtr& pConnection) const
{
    TNodeTotals totals;
    if (fStatement.isEmpty() || !pConnection || !pConnection->Connected())
        return totals;
    const TDBRecordSetPtr rows = pConnection->Query(fStatement, {});
    for (int index = 0; !rows->Eof(); ++index, rows->MoveNext()) {
        const TRecordSetFieldRow row(rows.get());
        // Only key and sizes are kept, so an empty total is enough for the row. Exceptions from
        // the query reach the caller, whereas ReadTotals shows them.
        const TSpecifiedDataHM data(row, TSizeData(), index);
        totals.append({data.Key(), data.SizeRecord()});
    }
    return totals;
}

namespace {
// TCollection must take connection, node, time and filter in this order, and its GetNextData must
// return null at the end, which stops the loop.
template <typename TCollection>
TNodeTotals ReadTotals(const TBaseDataHM* pNode, const TSearchOptionCollectionHM* pFilter)
{
    TNodeTotals totals;
    INodeReads* reads = pNode ? NodeReadsOf(pNode->GetRoot()) : nullptr;
    if (!reads)
        return totals;
    try {
        TCollection rows(reads->NodeConnection(), pNode, pNode->GetPreviousSizesTime(), pFilter);
        while (const std::unique_ptr<TSpecifiedDataHM> row = rows.GetNextData())
            totals.append({row->Key(), row->SizeRecord()});
    } catch (const Exception& e) {
        TDialog::ShowError(e, pNode->GetFullPath());
        // Rows read before the failure are dropped, so the caller gets no partial totals.
        totals.clear();
    }
    return totals;
}
} // namespace

TNodeTotals ReadNodeTotals(const TBaseDataHM* pNode, bool pOwners, const TSearchOptionCollectionHM* pFilter)
{
    return pOwners ? ReadTotals<TUserDataCollectionHM>(pNode, pFilter)
                   : ReadTotals<TFileTypDataCollectionHM>(pNode, pFilter);
}
