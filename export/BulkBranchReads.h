#pragma once

#include "ChildOrder.h"
#include "DBConnection.h"
#include "FirebirdRowFetch.h"
#include "FolderEnumerator.h"
#include "FolderRangeTotals.h"
#include "NodeQueryTexts.h"
#include "RecursionLevel.h"

#include <QVariantList>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TBaseDataHM;
class TCustomRootData;
class TFileDataHM;
class TFolderDataHM;
class TSearchOptionCollectionHM;

// The reads of an export of a whole branch in bulk: the folder rows and the
// files-node totals of the branch in one statement each, and the file rows
// in batches of folders in the order the walk reaches them (one statement
// per batch, by the folders' index; a batch's rows are all that is held).
// Each level the walk loads gets the nodes ExpandTreeNode would make, in the
// same order, so the export is the same as one that loads on demand; only
// the number of statements differs.
//
// It serves the full level of a scanned root's current data without a
// filter; elsewhere (and for a folder the walk reaches out of the nested
// sets' order) the walk loads on demand.
//
// On Firebird the connection runs the statements (in the export's
// transaction, as every other read of it) and the rows come through the
// client library, typed; a second thread fetches the next batch of file
// rows while the walk writes the current one.
class TBulkBranchReads {
public:
    TBulkBranchReads();
    ~TBulkBranchReads();
    TBulkBranchReads(const TBulkBranchReads&) = delete;
    TBulkBranchReads& operator=(const TBulkBranchReads&) = delete;

    // Reads the branch below the top folder; false when it cannot be read
    // in bulk (nothing is kept then). The file rows carry the wide texts
    // asked for only: their nodes serve the export that asked, nothing else.
    // Without the file range totals (FileRangeTotals stays empty) the
    // files-node totals may come from the file rows. Rows typed late are
    // typed by whoever takes them (for a walk that hands them to other
    // threads), else by the thread that fetches them.
    // Its statements of the whole branch run as TOffWindowWork reads.
    bool Read(TFolderDataHM& pTop, const TRecursionLevel& pLevel,
              TFileTextColumns pFileTexts = {fc_owner, fc_annotation}, bool pFileRangeTotals = true,
              bool pRowsTypedLate = false, const TChildOrder& pOrder = TChildOrder());
    // The children of a folder or files node of the branch as the walk at
    // the level visits them, the folder loaded first; none for a node the
    // bulk reads do not cover.
    IElementEnumeratorPtr Children(TBaseDataHM* pNode);
    // Whether a folder or files node of the branch has children the walk
    // at the level visits, told from what the bulk reads hold (the folder
    // loaded first) without taking any file rows; false (pHas untouched)
    // for a node they do not cover.
    bool HasChildren(TBaseDataHM* pNode, bool& pHas);
    // For a walk that loads the branch's folders itself (a tree expanded to
    // a level): the folder's level loaded as ExpandTreeNode loads it, from
    // what was read; false (nothing done) for a folder not covered.
    bool LoadFolder(TFolderDataHM& pFolder);
    // Whether the folder has sub-folders, as the folder itself answers,
    // told from what was read (nothing is loaded); false (pHas untouched)
    // for a folder not covered or loaded already.
    bool FolderHasSubfolders(TFolderDataHM& pFolder, bool& pHas) const;
    // Whether the branch read is the one below this folder.
    bool IsBranchOf(const TFolderDataHM* pTop) const { return pTop && pTop == fTop; }
    // The CD blocks and wasted space of the files directly in each folder
    // of the branch, read with the files-node totals; none when they could
    // not be told apart by folder.
    const std::vector<TFolderRangeTotals::TParentTotals>* FileRangeTotals() const
    {
        return fFileRangeTotals.empty() ? nullptr : &fFileRangeTotals;
    }

    // A folder's file rows: as the connection's record set gave them, or
    // typed from the client library (with their columns' types).
    struct TFileRows {
        std::vector<QVariantList> Values;
        std::vector<TFetchedRow> Fetched;
        std::shared_ptr<const std::vector<QMetaType>> Types;
        // Or untyped: the folder's rows of its batch's block.
        std::shared_ptr<const TFetchedRawRows> Raw;
        std::vector<size_t> RawRows;

        size_t Count() const
        {
            return !Values.empty() ? Values.size() : Raw ? RawRows.size() : Fetched.size();
        }
        // The typed row (fetched rows only).
        TFetchedRow Typed(size_t pIndex) const
        {
            return Raw ? Raw->Row(RawRows.at(pIndex)) : Fetched.at(pIndex);
        }
        // One field of a fetched row, typed as Typed types it (NULL past
        // the last column): for readers of a few fields of every row.
        TFetchedValue Value(size_t pIndex, size_t pColumn) const
        {
            if (Raw)
                return Raw->Value(RawRows.at(pIndex), pColumn);
            const TFetchedRow& row = Fetched.at(pIndex);
            return pColumn < row.size() ? row[pColumn] : TFetchedValue();
        }
        // The node of a row, as the folder's own files node makes it.
        std::unique_ptr<TFileDataHM> File(size_t pIndex, TFolderDataHM* pFolder) const;
    };
    // The rows of the files that are all the children of a node of the
    // branch (a files node, or a folder that lists its own files and has
    // no other children at the level), for a walk that writes them without
    // enumerating them; false (nothing taken) where it must enumerate.
    // pFiltered: whether the walk keeps only the files the level includes.
    bool TakeFolderFiles(TBaseDataHM* pNode, TFolderDataHM*& pFolder, TFileRows& pRows, bool& pFiltered);

private:
    class TChildren;
    class TFetcher;
    using TBatchRows = std::unordered_map<int, TFileRows>;
    bool Covers(const TFolderDataHM* pFolder) const;
    void Expand(TFolderDataHM& pFolder);
    // Takes the folder's file rows to wait until the walk reaches its files
    // node; none when they cannot be had.
    TFileRows* Park(const TFolderDataHM& pFolder);
    bool HasSubfolders(TFolderDataHM& pFolder) const;
    // The branch's folders in the order the walk reaches them with the
    // children in the given order.
    std::vector<int> WalkOrder(TFolderDataHM& pTop, const TChildOrder& pOrder) const;
    // The folder's file rows in key order, read with the batch it starts
    // when needed; false when its batch has gone (the walk then reads the
    // folder's own).
    bool TakeFiles(const TFolderDataHM& pFolder, TFileRows& pRows);
    void ReadBatch(size_t pFirst);
    // Runs the statement of the batch that starts at fNextFirst, or of the
    // next one with files, and has its rows fetched meanwhile; false when
    // none is left or the statement failed.
    bool StartBatch();
    // Takes fetched batches until the one that holds the place; false when
    // the walk passed it or its rows cannot be had.
    bool ReachBatch(size_t pPlace);
    // The folder's file rows in its fetched batch, read when needed; none
    // when its batch has gone.
    const TFileRows* FolderRows(const TFolderDataHM& pFolder);
    // The folders of the batch that starts at the place (those with files)
    // and the place after it; whether one of them has annotated files.
    size_t BatchFolders(size_t pFirst, QList<int>& pIDs, bool& pAnnotated) const;
    std::vector<QVariantList> QueryRows(const TDBConnectionPtr& pConnection, const QString& pSql);

    TFolderDataHM* fTop = nullptr;
    TCustomRootData* fRoot = nullptr;
    TDBConnectionPtr fConnection;
    TRecursionLevel fLevel;
    const TSearchOptionCollectionHM* fFilter = nullptr;
    TFileTextColumns fFileTexts;
    std::unique_ptr<TFolderQueryTexts> fTexts;
    // Whether the rows are fetched through the client library; the file
    // statements (without and with the annotation) run prepared, a copy
    // for each batch in flight; the batches being fetched are the pending
    // queries', oldest first, and the next one starts at fNextFirst.
    bool fDirect = false;
    // Whether the files-node totals are summed from the file rows.
    bool fTotalsFromRows = false;
    // Batches whose rows are being fetched or wait for the walk.
    static constexpr size_t BatchesInFlight = 3;
    QString fFilesStatement[2][BatchesInFlight];
    std::deque<std::shared_ptr<QSqlQuery>> fPending;
    size_t fStarted = 0;
    // File rows the walk is done with, freed by the fetching thread.
    std::vector<TFileRows> fSpent;
    size_t fNextFirst = 0;
    // Sub-folder rows by PARENT_ID, in key order; files-node totals by
    // PARENT_ID. A folder's entries go when it is loaded.
    std::unordered_map<int, std::vector<QVariantList>> fChildRows;
    std::unordered_map<int, QVariantList> fTotals;
    std::vector<TFolderRangeTotals::TParentTotals> fFileRangeTotals;
    // The NS_LEFTs of the branch's folders with an error mark, sorted: a
    // folder above one is not hidden as empty.
    std::vector<qint32> fMarkedLefts;
    // The folders with files that carry an annotation.
    std::unordered_set<int> fAnnotated;
    // The branch's folders in nested-set order (FO_ID, file count) and
    // each folder's place in it.
    std::vector<std::pair<int, qint64>> fOrder;
    std::unordered_map<int, size_t> fPlace;
    // Sorted children may put a folder's files after sub-folders whose
    // rows are read later: its rows wait here from its loading on.
    TChildOrder fChildOrder;
    std::unordered_map<int, TFileRows> fParked;
    // The batch read last: the places it covers and its rows by folder.
    size_t fBatchFirst = 0;
    size_t fBatchEnd = 0;
    TBatchRows fBatch;
    std::unique_ptr<TFetcher> fFetcher;
};
