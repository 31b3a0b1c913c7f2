#include "BulkBranchReads.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FilesNodeTotals.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "OffWindowWork.h"
#include "RecordSetFieldRow.h"
#include "SearchOptions.h"
#include "TreeNodeHost.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A row kept in memory, read as the nodes read a record set's row.
class TValuesRow : public IFieldRow {
public:
    explicit TValuesRow(const QVariantList& pValues) : fValues(pValues) {}
    bool HasRecord() const override { return true; }
    QVariant Field(int pIndex) const override
    {
        return pIndex >= 0 && pIndex < fValues.size() ? fValues.at(pIndex) : QVariant();
    }
    int FieldCount() const override { return int(fValues.size()); }

private:
    const QVariantList& fValues;
};

// A typed row kept in memory, read as the nodes read a record set's row.
class TFetchedFieldRow : public IFieldRow {
public:
    TFetchedFieldRow(const TFetchedRow& pValues, const std::vector<QMetaType>& pTypes)
        : fValues(pValues), fTypes(pTypes)
    {
    }
    bool HasRecord() const override { return true; }
    QVariant Field(int pIndex) const override
    {
        return pIndex >= 0 && size_t(pIndex) < fValues.size() && size_t(pIndex) < fTypes.size()
                   ? FetchedValueVariant(fValues[size_t(pIndex)], fTypes[size_t(pIndex)])
                   : QVariant();
    }
    int FieldCount() const override { return int(fValues.size()); }

private:
    const TFetchedRow& fValues;
    const std::vector<QMetaType>& fTypes;
};

// The positions of FI_ID and PARENT_ID in the file select list.
constexpr int FileKeyField = 11;
constexpr int FileParentField = 14;
// The positions of NS_LEFT and ERROR_CODE in the folder select list.
constexpr int FolderLeftField = 1;
constexpr int FolderErrorField = 15;
// The position of the CD blocks' sum in a files-node totals row.
constexpr int FilesNodeBlocksField = 5;
// A batch holds the files of this many folders at most, and a few thousand
// rows: the memory stays small and each statement finds its folders' rows
// through the PARENT_ID index. Short folder lists were faster on embedded
// Firebird than 64 or 256 folders a statement, although they take more
// statements.
constexpr qint64 FilesPerBatch = 5000;
constexpr int FoldersPerBatch = 16;

} // namespace

// The children of one node: the loaded children of the included kinds in
// tree order, then the files the folder lists itself (from the branch's
// file rows, or from its own statement when the rows passed it).
class TBulkBranchReads::TChildren : public TEnumeratorIntf<IHierarchicalElement*> {
public:
    TChildren(TBulkBranchReads& pReads, TFolderDataHM& pFolder, bool pFolderChildren, bool pFiles,
              bool pFilterFiles)
        : fReads(pReads), fFolder(pFolder), fFiles(pFiles), fFilterFiles(pFilterFiles)
    {
        if (pFolderChildren)
            for (const auto& child : pFolder.LoadedChildren())
                if (fReads.fLevel.HierarchicalObjectTypes.Contains(child->GetHierarchicalObjectType()))
                    fChildren.push_back(child.get());
    }

protected:
    bool DoMoveNext() override
    {
        fFile.reset();
        fCurrent = nullptr;
        if (fNext < fChildren.size()) {
            fCurrent = fChildren[fNext++];
            return true;
        }
        if (!fFiles)
            return false;
        if (!fStarted) {
            fStarted = true;
            if (!fReads.TakeFiles(fFolder, fRows)) {
                INodeReads* reads = NodeReadsOf(fFolder.GetRoot());
                fOwnFiles =
                    std::make_unique<TFileCollectionHM>(reads ? reads->NodeConnection() : TDBConnectionPtr(),
                                                        &fFolder, 0, false, false, fReads.fFilter);
            }
        }
        for (;;) {
            if (fOwnFiles) {
                fFile = fOwnFiles->GetNextFile();
            } else if (fNextRow < fRows.Count()) {
                fFile = fRows.File(fNextRow++, &fFolder);
            }
            if (!fFile) {
                fFiles = false;
                // Rows of the fetching thread are freed there.
                if (fReads.fFetcher && !fRows.Fetched.empty())
                    fReads.fSpent.push_back(std::move(fRows));
                fRows = TFileRows();
                return false;
            }
            if (!fFilterFiles || fReads.fLevel.ShouldInclude(fFile.get()))
                break;
            fFile.reset();
        }
        fCurrent = fFile.get();
        return true;
    }
    IHierarchicalElement* DoGetCurrent() const override { return fCurrent; }

private:
    TBulkBranchReads& fReads;
    TFolderDataHM& fFolder;
    std::vector<TBaseDataHM*> fChildren;
    size_t fNext = 0;
    bool fFiles;
    bool fFilterFiles;
    bool fStarted = false;
    std::unique_ptr<TFileCollectionHM> fOwnFiles;
    TFileRows fRows;
    size_t fNextRow = 0;
    std::unique_ptr<TFileDataHM> fFile;
    IHierarchicalElement* fCurrent = nullptr;
};

// Fetches the rows of one batch's statement at a time on a thread of its
// own, sorted by folder and key, while the walk writes the batch before.
class TBulkBranchReads::TFetcher {
public:
    struct TBatch {
        size_t First = 0;
        size_t End = 0;
        TBatchRows Rows;
        std::exception_ptr Error;
    };

    // Rows typed late stay the client library's bytes until the walk's
    // consumer types them; else this thread types them.
    explicit TFetcher(bool pTypedLate) : fTypedLate(pTypedLate), fThread([this] { Run(); }) {}
    ~TFetcher()
    {
        {
            const std::lock_guard lock(fMutex);
            fStop = true;
        }
        fChanged.notify_all();
        fThread.join();
    }
    TFetcher(const TFetcher&) = delete;
    TFetcher& operator=(const TFetcher&) = delete;

    // Queues the fetch of a batch's statement behind those submitted
    // before. The spent rows are freed on the way.
    void Submit(std::unique_ptr<TFirebirdRowFetch> pFetch, const QList<int>& pIDs, size_t pFirst, size_t pEnd,
                std::vector<TFileRows>&& pSpent)
    {
        {
            const std::lock_guard lock(fMutex);
            TJob& job = fJobs.emplace_back();
            job.Fetch = std::move(pFetch);
            job.IDs = pIDs;
            job.First = pFirst;
            job.End = pEnd;
            job.Spent = std::move(pSpent);
        }
        fChanged.notify_all();
    }
    // The batch submitted first of those not taken yet, once fetched.
    TBatch Take()
    {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [this] { return !fDone.empty(); });
        TBatch batch = std::move(fDone.front());
        fDone.pop_front();
        return batch;
    }

private:
    struct TJob {
        std::unique_ptr<TFirebirdRowFetch> Fetch;
        QList<int> IDs;
        size_t First = 0;
        size_t End = 0;
        std::vector<TFileRows> Spent;
    };

    void Run()
    {
        std::unique_lock lock(fMutex);
        for (;;) {
            fChanged.wait(lock, [this] { return fStop || !fJobs.empty(); });
            if (fStop)
                return;
            TJob job = std::move(fJobs.front());
            fJobs.pop_front();
            lock.unlock();
            job.Spent.clear();
            TBatch batch;
            batch.First = job.First;
            batch.End = job.End;
            try {
                auto rows = std::make_shared<const TFetchedRawRows>(job.Fetch->FetchRaw());
                for (int id : job.IDs)
                    batch.Rows[id].Raw = rows;
                // Each folder's rows in key order, as its own statement gives them.
                std::vector<std::pair<qint64, size_t>> keys;
                keys.reserve(rows->Count());
                for (size_t i = 0; i < rows->Count(); ++i)
                    keys.emplace_back(rows->WholeNumber(i, FileKeyField), i);
                std::stable_sort(keys.begin(), keys.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& [key, i] : keys) {
                    TFileRows& folder = batch.Rows[int(rows->WholeNumber(i, FileParentField))];
                    folder.Raw = rows;
                    folder.RawRows.push_back(i);
                }
                if (!fTypedLate) {
                    auto types = std::make_shared<const std::vector<QMetaType>>(rows->Types());
                    for (auto& [id, folder] : batch.Rows) {
                        for (size_t i = 0; i < folder.RawRows.size(); ++i)
                            folder.Fetched.push_back(folder.Typed(i));
                        folder.Types = types;
                        folder.Raw.reset();
                        folder.RawRows.clear();
                    }
                }
            } catch (...) {
                batch.Rows.clear();
                batch.Error = std::current_exception();
            }
            job.Fetch.reset();
            lock.lock();
            fDone.push_back(std::move(batch));
            fChanged.notify_all();
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<TJob> fJobs;
    std::deque<TBatch> fDone;
    bool fStop = false;
    const bool fTypedLate;
    std::thread fThread;
};

std::unique_ptr<TFileDataHM> TBulkBranchReads::TFileRows::File(size_t pIndex, TFolderDataHM* pFolder) const
{
    if (!Values.empty())
        return std::make_unique<TFileDataHM>(TValuesRow(Values.at(pIndex)), pFolder);
    if (Raw)
        return std::make_unique<TFileDataHM>(TFetchedFieldRow(Raw->Row(RawRows.at(pIndex)), Raw->Types()),
                                             pFolder);
    return std::make_unique<TFileDataHM>(TFetchedFieldRow(Fetched.at(pIndex), *Types), pFolder);
}

TBulkBranchReads::TBulkBranchReads() = default;

TBulkBranchReads::~TBulkBranchReads()
{
    // The fetches end before their queries do, on this thread.
    fFetcher.reset();
    for (const std::shared_ptr<QSqlQuery>& query : fPending)
        query->finish();
}

bool TBulkBranchReads::Read(TFolderDataHM& pTop, const TRecursionLevel& pLevel, TFileTextColumns pFileTexts,
                            bool pFileRangeTotals, bool pRowsTypedLate, const TChildOrder& pOrder)
{
    TCustomRootData* root = pTop.GetRoot();
    const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
    // Earlier states, filters, merged roots, reports and roots being
    // scanned read otherwise: their levels load on demand.
    if (!pLevel.IsFull() || !root || root->IsVirtualRoot() || root->IsXMLImport() || root->InScanProgress() ||
        pTop.IsVirtualRootFolder() || pTop.IsXMLImport() || pTop.GetNSLeft() < 0 ||
        pTop.GetPreviousSizesTime() != 0 || FilterIsSet(filter) || !FilterShowsReparsePoints(filter))
        return false;
    INodeReads* reads = NodeReadsOf(root);
    if (!reads)
        return false;
    const TFolderQueryTexts texts(NodeQueryScope(pTop));
    // A walk without files reads no file rows.
    const bool readsFiles = pLevel.HierarchicalObjectTypes.Contains(htFile);
    try {
        fConnection = reads->NodeConnection();
        if (!fConnection || !fConnection->Connected())
            return false;
        fDirect = fConnection->DBType() == FIREBIRD &&
                  fConnection->Database().driver()->dbmsType() == QSqlDriver::Interbase;
        // Rows fetched typed sum to the files-node totals as the engine
        // sums them: a second pass over the branch's files is left out.
        fTotalsFromRows = fDirect && !pFileRangeTotals && readsFiles;
        std::vector<QVariantList> totals;
        TOffWindowWork::Read(fConnection, [&](const TDBConnectionPtr& connection) {
            for (QVariantList& values : QueryRows(connection, texts.GetRangeChildFoldersQuery())) {
                const int parent = values.takeLast().toInt();
                if (values.value(FolderErrorField).toInt() != 0)
                    fMarkedLefts.push_back(values.at(FolderLeftField).toInt());
                fChildRows[parent].push_back(std::move(values));
            }
            std::sort(fMarkedLefts.begin(), fMarkedLefts.end());
            // Each folder's sub-folders in key order (sorted here: the engine
            // sorts whole rows, wide texts and all, through temporary files).
            for (auto& [parent, rows] : fChildRows)
                std::sort(rows.begin(), rows.end(), [](const QVariantList& a, const QVariantList& b) {
                    return a.at(0).toInt() < b.at(0).toInt();
                });
            // PARENT_ID, the files-node columns, the least and greatest
            // PARENT_NSLEFT, the wasted space, the files with an annotation.
            if (!fTotalsFromRows)
                totals = QueryRows(connection, texts.GetRangeFilesNodeTotalsQuery());
        });
        bool oneLeftEach = true;
        for (const QVariantList& row : totals) {
            const qsizetype count = row.size();
            const int left = row.at(count - 4).toInt();
            oneLeftEach = oneLeftEach && left == row.at(count - 3).toInt();
            fFileRangeTotals.push_back(
                {left, row.at(FilesNodeBlocksField).toLongLong(), row.at(count - 2).toLongLong()});
            if (row.at(count - 1).toLongLong() > 0)
                fAnnotated.insert(row.at(0).toInt());
            fTotals[row.at(0).toInt()] = row.mid(1, count - 5);
        }
        // Files of one folder that disagree on its left cannot be summed
        // by it: the range totals then read their own.
        if (!oneLeftEach)
            fFileRangeTotals.clear();
    } catch (const std::exception&) {
        fChildRows.clear();
        fMarkedLefts.clear();
        fTotals.clear();
        fFileRangeTotals.clear();
        fAnnotated.clear();
        fConnection.reset();
        return false;
    }
    fTop = &pTop;
    fRoot = root;
    fFilter = filter;
    fChildOrder = pOrder;
    for (int id : WalkOrder(pTop, pOrder)) {
        const auto totals = fTotals.find(id);
        // The third total is the count of files; unknown until their rows
        // are read when the totals come from them.
        fPlace[id] = fOrder.size();
        fOrder.emplace_back(id, fTotalsFromRows           ? -1
                                : totals == fTotals.end() ? 0
                                                          : totals->second.value(2).toLongLong());
    }
    fTexts = std::make_unique<TFolderQueryTexts>(texts);
    fLevel = pLevel;
    fFileTexts = pFileTexts;
    if (fDirect && readsFiles) {
        TFileTextColumns plain = fFileTexts;
        plain.Exclude(fc_annotation);
        // Copies that differ in trailing spaces are prepared apart.
        for (size_t i = 0; i < BatchesInFlight; ++i) {
            fFilesStatement[0][i] =
                fTexts->GetFilesOfFoldersStatement(FoldersPerBatch, plain) + QString(qsizetype(i), u' ');
            fFilesStatement[1][i] =
                fTexts->GetFilesOfFoldersStatement(FoldersPerBatch, fFileTexts) + QString(qsizetype(i), u' ');
        }
        fFetcher = std::make_unique<TFetcher>(pRowsTypedLate);
        fNextFirst = 0;
        while (fPending.size() < BatchesInFlight && StartBatch()) {
        }
    }
    return true;
}

std::vector<QVariantList> TBulkBranchReads::QueryRows(const TDBConnectionPtr& pConnection,
                                                      const QString& pSql)
{
    std::vector<QVariantList> result;
    if (fDirect) {
        const std::shared_ptr<QSqlQuery> query = pConnection->ExecuteSelect(pSql);
        TFetchedRows rows;
        try {
            rows = TFirebirdRowFetch(*query).Fetch();
        } catch (...) {
            query->finish();
            throw;
        }
        query->finish();
        result.reserve(rows.Rows.size());
        for (const TFetchedRow& row : rows.Rows) {
            QVariantList& values = result.emplace_back();
            values.reserve(qsizetype(row.size()));
            for (size_t i = 0; i < row.size(); ++i)
                values.append(FetchedValueVariant(row[i], rows.Types[i]));
        }
        return result;
    }
    for (TDBRecordSetPtr rows = pConnection->Query(pSql, {}); !rows->Eof(); rows->MoveNext())
        result.push_back(rows->Row());
    return result;
}

std::vector<int> TBulkBranchReads::WalkOrder(TFolderDataHM& pTop, const TChildOrder& pOrder) const
{
    std::vector<int> order;
    if (!pOrder.Sorted()) {
        // The nested sets' order.
        std::vector<std::pair<int, int>> lefts{{pTop.GetNSLeft(), pTop.GetElementID()}};
        for (const auto& [parent, rows] : fChildRows)
            for (const QVariantList& row : rows)
                lefts.emplace_back(row.at(1).toInt(), row.at(0).toInt());
        std::sort(lefts.begin(), lefts.end());
        order.reserve(lefts.size());
        for (const auto& [left, id] : lefts)
            order.push_back(id);
        return order;
    }
    // Each folder before its sub-folders, which are compared as the nodes
    // the walk loads from the same rows (made here for that alone).
    std::vector<std::unique_ptr<TFolderDataHM>> made;
    std::vector<std::pair<int, TFolderDataHM*>> stack{{pTop.GetElementID(), &pTop}};
    while (!stack.empty()) {
        const auto [id, folder] = stack.back();
        stack.pop_back();
        order.push_back(id);
        const auto rows = fChildRows.find(id);
        if (rows == fChildRows.end())
            continue;
        std::vector<TFolderDataHM*> children;
        for (const QVariantList& values : rows->second) {
            const TValuesRow row(values);
            children.push_back(made.emplace_back(std::make_unique<TFolderDataHM>(row, true, folder)).get());
        }
        pOrder.Sort(children);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.emplace_back((*child)->GetElementID(), *child);
    }
    return order;
}

bool TBulkBranchReads::Covers(const TFolderDataHM* pFolder) const
{
    return fTop && pFolder && pFolder->GetRoot() == fRoot && !pFolder->IsXMLImport() &&
           pFolder->GetNSLeft() >= fTop->GetNSLeft() && pFolder->GetNSLeft() <= fTop->GetNSRight() &&
           !pFolder->IsExpanding();
}

IElementEnumeratorPtr TBulkBranchReads::Children(TBaseDataHM* pNode)
{
    if (!pNode)
        return nullptr;
    const THierachicalObjectTypes& types = fLevel.HierarchicalObjectTypes;
    const bool files = types.Contains(htFile);
    if (pNode->GetHierarchicalObjectType() == htFileCollection) {
        auto* node = static_cast<TFileCollectionHM*>(pNode);
        TFolderDataHM* folder = node->Folder();
        if (!Covers(folder) || node->IncludeSubFolders() || folder->LoadedFilesNode() != node)
            return nullptr;
        return std::make_shared<TChildren>(*this, *folder, false, files, true);
    }
    if (pNode->GetHierarchicalObjectType() != htFolder)
        return nullptr;
    auto* folder = static_cast<TFolderDataHM*>(pNode);
    if (!Covers(folder))
        return nullptr;
    Expand(*folder);
    // Files the folder lists itself: those of a files node that is not
    // walked as a child of its own.
    const bool ownFiles = files && !(folder->LoadedFilesNode() && types.Contains(htFileCollection));
    if (ownFiles && folder->LoadedFilesNode())
        return nullptr; // its files node's own rows
    return std::make_shared<TChildren>(*this, *folder, true, ownFiles, false);
}

bool TBulkBranchReads::LoadFolder(TFolderDataHM& pFolder)
{
    if (!Covers(&pFolder))
        return false;
    Expand(pFolder);
    return true;
}

bool TBulkBranchReads::FolderHasSubfolders(TFolderDataHM& pFolder, bool& pHas) const
{
    // A loaded folder's rows are gone from here.
    if (!Covers(&pFolder) || pFolder.IsExpanded())
        return false;
    pHas = HasSubfolders(pFolder);
    return true;
}

bool TBulkBranchReads::HasChildren(TBaseDataHM* pNode, bool& pHas)
{
    // As Children lists the node's children.
    if (!pNode)
        return false;
    const THierachicalObjectTypes& types = fLevel.HierarchicalObjectTypes;
    if (pNode->GetHierarchicalObjectType() == htFileCollection) {
        auto* node = static_cast<TFileCollectionHM*>(pNode);
        TFolderDataHM* folder = node->Folder();
        if (!Covers(folder) || node->IncludeSubFolders() || folder->LoadedFilesNode() != node)
            return false;
        // Its files lie on its own level: all are within the level or none.
        pHas = types.Contains(htFile) && node->GetFileCount() > 0 && fLevel.ShouldInclude(node);
        return true;
    }
    if (pNode->GetHierarchicalObjectType() != htFolder)
        return false;
    auto* folder = static_cast<TFolderDataHM*>(pNode);
    if (!Covers(folder))
        return false;
    Expand(*folder);
    pHas = false;
    for (const auto& child : folder->LoadedChildren())
        pHas = pHas || types.Contains(child->GetHierarchicalObjectType());
    if (pHas || !types.Contains(htFile))
        return true;
    // Files the folder lists itself (it shows no files node of them).
    if (folder->LoadedFilesNode())
        return types.Contains(htFileCollection); // else its files node's own rows
    const int id = folder->GetElementID();
    const auto place = fPlace.find(id);
    if (place == fPlace.end())
        return false;
    qint64 count = fOrder[place->second].second;
    if (count < 0) {
        const auto parked = fParked.find(id);
        const TFileRows* rows = parked != fParked.end() ? &parked->second : FolderRows(*folder);
        if (!rows)
            return false;
        count = qint64(rows->Count());
    }
    pHas = count > 0;
    return true;
}

bool TBulkBranchReads::TakeFolderFiles(TBaseDataHM* pNode, TFolderDataHM*& pFolder, TFileRows& pRows,
                                       bool& pFiltered)
{
    // As Children lists the node's children.
    const THierachicalObjectTypes& types = fLevel.HierarchicalObjectTypes;
    if (!pNode || !types.Contains(htFile))
        return false;
    TFolderDataHM* folder = nullptr;
    bool filtered = false;
    if (pNode->GetHierarchicalObjectType() == htFileCollection) {
        auto* node = static_cast<TFileCollectionHM*>(pNode);
        folder = node->Folder();
        if (!Covers(folder) || node->IncludeSubFolders() || folder->LoadedFilesNode() != node)
            return false;
        filtered = true;
    } else if (pNode->GetHierarchicalObjectType() == htFolder) {
        folder = static_cast<TFolderDataHM*>(pNode);
        if (!Covers(folder))
            return false;
        Expand(*folder);
        if (folder->LoadedFilesNode())
            return false;
        for (const auto& child : folder->LoadedChildren())
            if (types.Contains(child->GetHierarchicalObjectType()))
                return false;
    } else {
        return false;
    }
    TFileRows rows;
    if (!TakeFiles(*folder, rows))
        return false;
    pFolder = folder;
    pRows = std::move(rows);
    pFiltered = filtered;
    return true;
}

bool TBulkBranchReads::HasSubfolders(TFolderDataHM& pFolder) const
{
    // As the folder answers: by its count once known, else whether a live
    // sub-folder lies directly below it.
    if (pFolder.SizeRecord().Folders >= 0)
        return pFolder.GetFolderCount() > 0;
    if (pFolder.GetNSLeft() == pFolder.GetNSRight())
        return false;
    return fChildRows.count(pFolder.GetElementID()) > 0;
}

TBulkBranchReads::TFileRows* TBulkBranchReads::Park(const TFolderDataHM& pFolder)
{
    if (!fLevel.HierarchicalObjectTypes.Contains(htFile))
        return nullptr; // no file rows are walked
    const int id = pFolder.GetElementID();
    if (const auto parked = fParked.find(id); parked != fParked.end())
        return &parked->second;
    TFileRows taken;
    return TakeFiles(pFolder, taken) ? &(fParked[id] = std::move(taken)) : nullptr;
}

void TBulkBranchReads::Expand(TFolderDataHM& pFolder)
{
    // A folder loaded before the walk lists its files node among its
    // children too.
    if (fChildOrder.Sorted() && pFolder.IsExpanded() && pFolder.LoadedFilesNode())
        Park(pFolder);
    if (pFolder.IsExpanded() || !HasSubfolders(pFolder))
        return;
    INodeTree& tree = WalkTreeOf(&pFolder);
    ITreeNodeHost& host = TreeNodeHost();
    if (host.ShowCompareInTreeView())
        pFolder.AddDeletedNodeToTree(tree);
    else
        pFolder.RemoveDeletedNode(tree);

    // The filters as the folder's own load applies them (TFolderLevelLoader),
    // what they leave out summed for the folder's row.
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const bool showEmpty = !options || options->ShowEmptyFolders();
    const bool filesView = options && options->ViewType() == vt_Files;
    const QString onlyOwner = options ? options->property("OnlyFoldersOfThisOwner").toString() : QString();
    const double minSize = pFolder.GetMinSizeBorder();
    TSizeData hidden(qint64(0));
    INodeReads* reads = NodeReadsOf(pFolder.GetRoot());
    const int id = pFolder.GetElementID();

    std::vector<std::unique_ptr<TBaseDataHM>> read;
    // In an order of their own the folder's files may come after its
    // sub-folders: their rows are taken now and wait for them.
    TFileRows* parked = fChildOrder.Sorted() ? Park(pFolder) : nullptr;
    const TFileRows* rows = !fTotalsFromRows ? nullptr : fChildOrder.Sorted() ? parked : FolderRows(pFolder);
    // Where the walk passed the folder's batch, its own statement.
    auto files = std::make_unique<TFileCollectionHM>(fConnection, &pFolder, 0, fTotalsFromRows && !rows,
                                                     false, fFilter);
    if (fTotalsFromRows) {
        if (rows) {
            const QVariantList totals = FilesNodeTotals(*rows, fTop->GetNSLeft(), fTop->GetNSRight());
            const TValuesRow row(totals);
            files->AssignTotals(totals.isEmpty() ? nullptr : &row, 0);
        }
    } else if (const auto totals = fTotals.find(id); totals != fTotals.end()) {
        const TValuesRow row(totals->second);
        files->AssignTotals(&row, 0);
        fTotals.erase(totals);
    } else {
        files->AssignTotals(nullptr, 0);
    }
    const bool filesShown = files->GetFileCount() > 0 &&
                            (showEmpty || !TFolderDataHM::HiddenAsEmpty(files->SizeRecord(), minSize, filesView));
    if (!filesShown && files->GetFileCount() > 0)
        hidden.Add(files->SizeRecord());
    if (filesShown) {
        read.push_back(std::move(files));
    } else if (parked) {
        // Rows of the fetching thread are freed there.
        if (fFetcher && !parked->Fetched.empty())
            fSpent.push_back(std::move(*parked));
        fParked.erase(id);
    }
    if (const auto rows = fChildRows.find(id); rows != fChildRows.end()) {
        for (const QVariantList& values : rows->second) {
            const TValuesRow row(values);
            auto folder = std::make_unique<TFolderDataHM>(row, true, &pFolder);
            if (folder->GetFileCount() < 0 && reads)
                reads->GetTotalFolderInfo(folder.get(), 0, fFilter, TQueryColumns());
            const bool tooSmall = !showEmpty && TFolderDataHM::HiddenAsEmpty(*folder, minSize, filesView) &&
                                  !folder->RangeHoldsAnyOf(fMarkedLefts);
            const bool otherOwner =
                !onlyOwner.isEmpty() && onlyOwner.compare(folder->GetOwner(), Qt::CaseInsensitive) != 0;
            if (!tooSmall && !otherOwner)
                read.push_back(std::move(folder));
            else
                hidden.Add(folder->SizeRecord());
        }
        fChildRows.erase(rows);
    }
    pFolder.SetHiddenChildren(hidden);
    pFolder.AdoptLoadedLevel(tree, std::move(read), true);
}

bool TBulkBranchReads::TakeFiles(const TFolderDataHM& pFolder, TFileRows& pRows)
{
    if (const auto parked = fParked.find(pFolder.GetElementID()); parked != fParked.end()) {
        pRows = std::move(parked->second);
        fParked.erase(parked);
        return true;
    }
    const auto place = fPlace.find(pFolder.GetElementID());
    if (place == fPlace.end() || !fConnection)
        return false;
    if (fOrder[place->second].second == 0)
        return true; // no files: nothing to read
    if (place->second < fBatchFirst)
        return false;
    if (fDirect) {
        if (!ReachBatch(place->second))
            return false;
    } else if (place->second >= fBatchEnd) {
        try {
            ReadBatch(place->second);
        } catch (const std::exception&) {
            fBatch.clear();
            return false;
        }
    }
    const auto rows = fBatch.find(pFolder.GetElementID());
    if (rows == fBatch.end())
        return false;
    pRows = std::move(rows->second);
    fBatch.erase(rows);
    return true;
}

bool TBulkBranchReads::ReachBatch(size_t pPlace)
{
    // Batches the walk passed by (folders it leaves out) are dropped.
    while (pPlace >= fBatchEnd) {
        if (fPending.empty())
            return false;
        TFetcher::TBatch batch = fFetcher->Take();
        fPending.front()->finish();
        fPending.pop_front();
        fBatchFirst = batch.First;
        fBatchEnd = batch.End;
        fBatch = std::move(batch.Rows);
        // After a failed fetch the walk reads the rest on demand.
        if (batch.Error)
            fNextFirst = fOrder.size();
        while (fPending.size() < BatchesInFlight && StartBatch()) {
        }
    }
    return pPlace >= fBatchFirst;
}

const TBulkBranchReads::TFileRows* TBulkBranchReads::FolderRows(const TFolderDataHM& pFolder)
{
    const auto place = fPlace.find(pFolder.GetElementID());
    if (place == fPlace.end() || place->second < fBatchFirst || !ReachBatch(place->second))
        return nullptr;
    const auto rows = fBatch.find(pFolder.GetElementID());
    return rows == fBatch.end() ? nullptr : &rows->second;
}

bool TBulkBranchReads::StartBatch()
{
    size_t first = fNextFirst;
    while (first < fOrder.size() && fOrder[first].second == 0)
        ++first;
    if (first >= fOrder.size())
        return false;
    QList<int> ids;
    bool annotated = false;
    const size_t end = BatchFolders(first, ids, annotated);
    // The statement has a marker for every folder of a full batch: a short
    // batch repeats its last folder.
    QVariantList params;
    for (qsizetype i = 0; i < FoldersPerBatch; ++i)
        params.append(ids.at(std::min(i, ids.size() - 1)));
    // The batches in flight run each on a statement of its own: the one
    // of the oldest has been finished by now.
    const QString& statement = fFilesStatement[annotated ? 1 : 0][fStarted++ % BatchesInFlight];
    std::shared_ptr<QSqlQuery> query;
    try {
        query = fConnection->ExecuteSelect(statement, params);
        auto fetch = std::make_unique<TFirebirdRowFetch>(*query);
        fPending.push_back(std::move(query));
        fFetcher->Submit(std::move(fetch), ids, first, end, std::move(fSpent));
        fSpent.clear();
        fNextFirst = end;
        return true;
    } catch (const std::exception&) {
        if (query)
            query->finish();
        // The walk reads the rest on demand.
        fNextFirst = fOrder.size();
        return false;
    }
}

size_t TBulkBranchReads::BatchFolders(size_t pFirst, QList<int>& pIDs, bool& pAnnotated) const
{
    qint64 files = 0;
    size_t end = pFirst;
    for (; end < fOrder.size() && files < FilesPerBatch && pIDs.size() < FoldersPerBatch; ++end) {
        if (fOrder[end].second == 0)
            continue;
        pIDs.append(fOrder[end].first);
        files += std::max<qint64>(fOrder[end].second, 0);
        // Annotations are rare: the wide column is read only for batches
        // that hold one, where that is known.
        if (fFileTexts.Contains(fc_annotation) && (fTotalsFromRows || fAnnotated.count(fOrder[end].first)))
            pAnnotated = true;
    }
    return end;
}

void TBulkBranchReads::ReadBatch(size_t pFirst)
{
    fBatch.clear();
    fBatchFirst = pFirst;
    QList<int> ids;
    bool annotated = false;
    fBatchEnd = BatchFolders(pFirst, ids, annotated);
    for (int id : ids)
        fBatch[id];
    TFileTextColumns texts = fFileTexts;
    if (!annotated)
        texts.Exclude(fc_annotation);
    for (TDBRecordSetPtr rows = fConnection->Query(fTexts->GetFilesOfFoldersQuery(ids, texts), {});
         !rows->Eof(); rows->MoveNext()) {
        QVariantList values = rows->Row();
        fBatch[values.at(FileParentField).toInt()].Values.push_back(std::move(values));
    }
    // Each folder's rows in key order, as its own statement gives them.
    for (auto& [id, folder] : fBatch)
        std::stable_sort(folder.Values.begin(), folder.Values.end(),
                         [](const QVariantList& a, const QVariantList& b) {
                             return a.at(FileKeyField).toLongLong() < b.at(FileKeyField).toLongLong();
                         });
}
