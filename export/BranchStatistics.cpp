#include "BranchStatistics.h"

#include "CustomRootData.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "RecordSetFieldRow.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "StatisticsRow.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// The columns of a grouped row before PARENT_ID and PARENT_NSLEFT.
constexpr int GroupedColumns = 7;

// A grouped row rebuilt from summed numbers, read as the nodes read a
// record set's row.
class TSummedRow : public IFieldRow {
public:
    TSummedRow(const QVariant& pKey, qint64 pSize, qint64 pAllocated, qint64 pFiles)
        : fValues{pKey, pSize, pAllocated, pFiles, 0, 0, 1}
    {
    }
    bool HasRecord() const override { return true; }
    QVariant Field(int pIndex) const override
    {
        return pIndex >= 0 && pIndex < fValues.size() ? fValues.at(pIndex) : QVariant();
    }
    int FieldCount() const override { return int(fValues.size()); }

private:
    QVariantList fValues;
};

template <typename TRow> void SortByLeft(std::vector<TRow>& pRows)
{
    std::stable_sort(pRows.begin(), pRows.end(), [](const TRow& a, const TRow& b) { return a.Left < b.Left; });
}

template <typename TRow>
void IndexByParent(const std::vector<TRow>& pRows, std::unordered_map<int, std::vector<size_t>>& pByParent)
{
    for (size_t i = 0; i < pRows.size(); ++i)
        pByParent[pRows[i].Parent].push_back(i);
}

} // namespace

bool TBranchStatistics::Read(TFolderDataHM& pTop, bool pGroupedTotals)
{
    *this = TBranchStatistics();
    TCustomRootData* root = pTop.GetRoot();
    const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
    // Earlier states, filters, merged roots, reports and roots being
    // scanned read otherwise: their elements read their own.
    if (!root || root->IsVirtualRoot() || root->IsXMLImport() || root->InScanProgress() ||
        pTop.IsVirtualRootFolder() || pTop.IsXMLImport() || pTop.GetNSLeft() < 0 ||
        pTop.GetPreviousSizesTime() != 0 || !pTop.StatisticsReadable() || FilterIsSet(filter))
        return false;
    INodeReads* reads = NodeReadsOf(root);
    const TNodeQueryScope scope = NodeQueryScope(pTop);
    if (!reads || scope.OnUpdateScan || scope.VirtualRootFolder)
        return false;
    const TFolderQueryTexts texts(scope);
    try {
        const TDBConnectionPtr connection = reads->NodeConnection();
        if (!connection || !connection->Connected())
            return false;
        fConnection = connection;
        // The classes' bounds are taken once: every element of the report
        // is classed by the same moment.
        const std::unique_ptr<TFileAgeDistribution> ages = TFolderDataHM::NewDistribution(true);
        const QString column = QualifiedColumnName(TFolderDataHM::DistributionColumn(true), true, true);
        QStringList conditions;
        for (int i = 0; i < ages->Count(); ++i)
            conditions << ages->FileAges()->SQLFilter(i, column);
        fAges.Classes = ages->Count();
        for (TDBRecordSetPtr rows = connection->Query(texts.GetRangeDistributionQuery(conditions), {});
             !rows->Eof(); rows->MoveNext()) {
            fAges.Rows.push_back({rows->Field(0).toInt(), rows->Field(1).toInt(), fAges.Values.size()});
            for (int i = 0; i < 3 * fAges.Classes; ++i)
                fAges.Values.push_back(rows->Field(2 + i).toLongLong());
        }
        SortByLeft(fAges.Rows);
        IndexByParent(fAges.Rows, fAges.ByParent);
        fAges.Read = true;
        if (pGroupedTotals) {
            // Where the engine sorts the keys at their declared width, they
            // are grouped at the longest length stored, at least one
            // character (a range of empty or missing keys only).
            int extensionLength = 0, ownerLength = 0;
            if (scope.Dialect == FIREBIRD)
                if (const TDBRecordSetPtr lengths = connection->Query(texts.GetRangeKeyLengthsQuery(), {});
                    !lengths->Eof()) {
                    extensionLength = std::max(1, lengths->Field(0).toInt());
                    ownerLength = std::max(1, lengths->Field(1).toInt());
                }
            ReadGrouped(texts, false, extensionLength, fExtensions);
            ReadGrouped(texts, true, ownerLength, fOwners);
        }
    } catch (const std::exception&) {
        *this = TBranchStatistics();
        return false;
    }
    fConnection.reset();
    fTop = &pTop;
    fRoot = root;
    return true;
}

void TBranchStatistics::ReadGrouped(const TFolderQueryTexts& pTexts, bool pOwners, int pKeyLength,
                                    TGrouped& pGrouped)
{
    if (pKeyLength <= 0) {
        ReadGrouped(pTexts.GetRangeGroupedTotalsQuery(pOwners), pGrouped);
        return;
    }
    try {
        ReadGrouped(pTexts.GetRangeGroupedTotalsQuery(pOwners, pKeyLength), pGrouped);
    } catch (const std::exception&) {
        // A key stored since the lengths were read, or a column the
        // narrower key cannot hold: grouped at the column's own width.
        pGrouped = TGrouped();
        ReadGrouped(pTexts.GetRangeGroupedTotalsQuery(pOwners), pGrouped);
    }
}

void TBranchStatistics::ReadGrouped(const QString& pSql, TGrouped& pGrouped)
{
    // Keys are told apart as the engine grouped them: NULL and an empty
    // text are two groups, which the arrays then merge as the nodes do.
    std::map<std::pair<bool, QString>, int> keys;
    for (TDBRecordSetPtr rows = fConnection->Query(pSql, {}); !rows->Eof(); rows->MoveNext()) {
        const QVariant key = rows->Field(0);
        const auto [at, added] = keys.emplace(std::make_pair(key.isNull(), key.toString()), int(keys.size()));
        if (added)
            pGrouped.Keys.push_back(key);
        pGrouped.Rows.push_back({rows->Field(GroupedColumns).toInt(), rows->Field(GroupedColumns + 1).toInt(),
                                 at->second, rows->Field(1).toLongLong(), rows->Field(2).toLongLong(),
                                 rows->Field(3).toLongLong()});
    }
    SortByLeft(pGrouped.Rows);
    IndexByParent(pGrouped.Rows, pGrouped.ByParent);
    pGrouped.Read = true;
}

bool TBranchStatistics::Scope(const TBaseDataHM& pNode, const TFolderDataHM*& pFolder, bool& pOwnFiles) const
{
    if (!fTop)
        return false;
    if (pNode.IsFolder()) {
        pFolder = static_cast<const TFolderDataHM*>(&pNode);
        pOwnFiles = false;
    } else if (pNode.GetHierarchicalObjectType() == htFileCollection) {
        const auto& files = static_cast<const TFileCollectionHM&>(pNode);
        pFolder = files.Folder();
        pOwnFiles = !files.IncludeSubFolders();
    } else {
        return false;
    }
    return pFolder && pFolder->GetRoot() == fRoot && !pFolder->IsXMLImport() && !pFolder->IsVirtualRootFolder() &&
           pNode.GetPreviousSizesTime() == 0 && pFolder->GetNSLeft() >= fTop->GetNSLeft() &&
           pFolder->GetNSRight() <= fTop->GetNSRight() && pFolder->GetNSLeft() <= pFolder->GetNSRight();
}

template <typename TRows, typename TTake>
void TBranchStatistics::ForRows(const TRows& pRows, const TFolderDataHM& pFolder, bool pOwnFiles,
                                TTake pTake) const
{
    // A folder's own files by their parent; every file of its range by the
    // parent's left, as the folder's own statements select them.
    if (pOwnFiles) {
        if (const auto rows = pRows.ByParent.find(pFolder.GetElementID()); rows != pRows.ByParent.end())
            for (size_t i : rows->second)
                pTake(i);
        return;
    }
    const int left = pFolder.GetNSLeft();
    const int right = pFolder.GetNSRight();
    auto first = std::lower_bound(pRows.Rows.begin(), pRows.Rows.end(), left,
                                  [](const auto& pRow, int pLeft) { return pRow.Left < pLeft; });
    for (auto row = first; row != pRows.Rows.end() && row->Left <= right; ++row)
        pTake(size_t(row - pRows.Rows.begin()));
}

bool TBranchStatistics::Totals(const TGrouped& pGrouped, const TBaseDataHM& pNode, TNodeTotals& pTotals) const
{
    const TFolderDataHM* folder = nullptr;
    bool own = false;
    if (!pGrouped.Read || !Scope(pNode, folder, own))
        return false;
    // By key in the order the engine grouped them.
    std::map<int, std::array<qint64, 3>> sums;
    ForRows(pGrouped, *folder, own, [&](size_t pIndex) {
        const TGroupRow& row = pGrouped.Rows[pIndex];
        auto& sum = sums[row.Key];
        sum[0] += row.Size;
        sum[1] += row.Allocated;
        sum[2] += row.Files;
    });
    pTotals.clear();
    for (const auto& [key, sum] : sums) {
        const TSpecifiedDataHM data(TSummedRow(pGrouped.Keys[size_t(key)], sum[0], sum[1], sum[2]), TSizeData(),
                                    int(pTotals.size()));
        pTotals.append({data.Key(), data.SizeRecord()});
    }
    return true;
}

bool TBranchStatistics::Extensions(const TBaseDataHM& pNode, TNodeTotals& pTotals) const
{
    return Totals(fExtensions, pNode, pTotals);
}

bool TBranchStatistics::Owners(const TBaseDataHM& pNode, TNodeTotals& pTotals) const
{
    return Totals(fOwners, pNode, pTotals);
}

bool TBranchStatistics::FileAges(const TBaseDataHM& pNode, TFileAgeDistribution& pAges) const
{
    const TFolderDataHM* folder = nullptr;
    bool own = false;
    if (!fAges.Read || pAges.Count() != fAges.Classes || !Scope(pNode, folder, own))
        return false;
    std::vector<qint64> sums(size_t(3 * fAges.Classes), 0);
    ForRows(fAges, *folder, own, [&](size_t pIndex) {
        const size_t first = fAges.Rows[pIndex].First;
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += fAges.Values[first + i];
    });
    pAges.Reset();
    for (int i = 0; i < fAges.Classes; ++i) {
        TBasicSizeData& entry = pAges.GetFileAge(i);
        entry.SetSize(sums[size_t(3 * i)]);
        entry.SetAllocated(sums[size_t(3 * i + 1)]);
        entry.SetFiles(qint32(sums[size_t(3 * i + 2)]));
    }
    return true;
}
