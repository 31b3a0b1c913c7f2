#include "BranchStatistics.h"

#include "CustomRootData.h"
#include "DBSchema.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "OffWindowWork.h"
#include "RecordSetFieldRow.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "StatisticsRow.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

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
    std::stable_sort(pRows.begin(), pRows.end(),
                     [](const TRow& a, const TRow& b) { return a.Left < b.Left; });
}

template <typename TRow>
void IndexByParent(const std::vector<TRow>& pRows, std::unordered_map<int, std::vector<size_t>>& pByParent)
{
    for (size_t i = 0; i < pRows.size(); ++i)
        pByParent[pRows[i].Parent].push_back(i);
}

// Firebird's order of two texts of its UTF8 character set: by code point
// (UTF-8's bytes in order), the shorter one padded with blanks, so that
// texts that differ in trailing blanks only are one.
bool PadSpaceLess(const QByteArray& a, const QByteArray& b)
{
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const uchar x = i < a.size() ? uchar(a[i]) : uchar(' ');
        const uchar y = i < b.size() ? uchar(b[i]) : uchar(' ');
        if (x != y)
            return x < y;
    }
    return false;
}

// The distinct texts of one column as read, each numbered once.
class TTextTable {
public:
    int Number(const QVariant& pValue)
    {
        if (pValue.isNull()) {
            if (fNull < 0) {
                fNull = int(fValues.size());
                fValues.push_back(QVariant());
            }
            return fNull;
        }
        QString text = pValue.toString();
        const auto found = fNumbers.constFind(text);
        if (found != fNumbers.cend())
            return *found;
        const int number = int(fValues.size());
        fNumbers.insert(text, number);
        fValues.push_back(std::move(text));
        return number;
    }

    // The texts grouped as the engine groups them (NULL apart, then by
    // their blank-padded order): each text's group, numbered in the order
    // the engine gives the groups.
    std::vector<int> Group() const
    {
        std::vector<QByteArray> trimmed(fValues.size());
        std::vector<int> order(fValues.size());
        for (size_t i = 0; i < fValues.size(); ++i) {
            order[i] = int(i);
            if (!fValues[i].isNull()) {
                trimmed[i] = fValues[i].toString().toUtf8();
                qsizetype end = trimmed[i].size();
                while (end > 0 && trimmed[i][end - 1] == ' ')
                    --end;
                trimmed[i].truncate(end);
            }
        }
        const auto less = [&](int a, int b) {
            const bool nullA = fValues[size_t(a)].isNull(), nullB = fValues[size_t(b)].isNull();
            if (nullA != nullB)
                return nullA;
            return PadSpaceLess(trimmed[size_t(a)], trimmed[size_t(b)]);
        };
        std::sort(order.begin(), order.end(), less);
        std::vector<int> groups(fValues.size());
        int group = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || less(order[i - 1], order[i]))
                ++group;
            groups[size_t(order[i])] = group;
        }
        return groups;
    }

    const std::vector<QVariant>& Values() const { return fValues; }

private:
    QHash<QString, int> fNumbers;
    std::vector<QVariant> fValues;
    int fNull = -1;
};

// A MariaDB column groups its texts by its collation (trailing blanks
// ignored; a column not yet converted to the binary collation also sets the
// case and the accents of letters aside), which the program cannot rebuild
// exactly: the distinct texts of both columns go through a
// temporary table of the columns' own types and are grouped and ordered
// there. For each column, each text's group, numbered in the order the
// engine gives the groups (NULL first).
void GroupOnEngine(TDBConnection& pConnection, const QString& pFilesTable, const QString (&pColumns)[2],
                   const TTextTable (&pTexts)[2], std::vector<int> (&pGroups)[2])
{
    const QString table = QStringLiteral("HM_BRANCH_TEXTS");
    pConnection.Execute("CREATE OR REPLACE TEMPORARY TABLE " + table + " AS SELECT " + pColumns[0] +
                        " AS K0, " + pColumns[1] + " AS K1, CAST(0 AS SIGNED) AS N FROM " + pFilesTable +
                        " WHERE 1=0");
    QString values;
    QVariantList parameters;
    const auto insert = [&] {
        if (parameters.isEmpty())
            return;
        pConnection.Execute("INSERT INTO " + table + " (K0, K1, N) VALUES " + values, parameters);
        values.clear();
        parameters.clear();
    };
    for (int k = 0; k < 2; ++k) {
        const std::vector<QVariant>& texts = pTexts[k].Values();
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].isNull())
                continue;
            values += QLatin1String(values.isEmpty() ? "" : ", ") +
                      QLatin1String(k == 0 ? "(?, NULL, ?)" : "(NULL, ?, ?)");
            parameters << texts[i] << qint64(i);
            if (parameters.size() >= 1000)
                insert();
        }
    }
    insert();
    for (int k = 0; k < 2; ++k) {
        const std::vector<QVariant>& texts = pTexts[k].Values();
        pGroups[k].assign(texts.size(), 0);
        // NULL is a group of its own, before the texts.
        int groups =
            std::any_of(texts.begin(), texts.end(), [](const QVariant& v) { return v.isNull(); }) ? 1 : 0;
        const QString key = "K" + QString::number(k);
        std::unordered_map<qint64, int> groupOfFirst;
        for (TDBRecordSetPtr rows = pConnection.Query("SELECT t.N, g.M FROM " + table + " t JOIN (SELECT " +
                                                          key + " AS K, MIN(N) AS M FROM " + table +
                                                          " WHERE " + key + " IS NOT NULL GROUP BY " + key +
                                                          ") g ON t." + key + " = g.K ORDER BY g.K, t.N",
                                                      {});
             !rows->Eof(); rows->MoveNext()) {
            const qint64 number = rows->Field(0).toLongLong();
            const auto [at, added] = groupOfFirst.try_emplace(rows->Field(1).toLongLong(), groups);
            if (added)
                ++groups;
            if (number >= 0 && size_t(number) < texts.size())
                pGroups[k][size_t(number)] = at->second;
        }
    }
    pConnection.Execute("DROP TEMPORARY TABLE " + table);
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
        const TDBConnectionPtr main = reads->NodeConnection();
        if (!main || !main->Connected())
            return false;
        // Every file row of the branch: read on a worker while the window
        // answers, where the program has one.
        TOffWindowWork::Read(main, [&](const TDBConnectionPtr& connection) {
            fConnection = connection;
            // The classes' bounds are taken once: every element of the report
            // is classed by the same moment.
            const std::unique_ptr<TFileAgeDistribution> ages = TFolderDataHM::NewDistribution(true);
            const QString column = QualifiedColumnName(TFolderDataHM::DistributionColumn(true), true, true);
            QStringList conditions;
            for (int i = 0; i < ages->Count(); ++i)
                conditions << ages->FileAges()->SQLFilter(i, column);
            fAges.Classes = ages->Count();
            if (scope.Dialect == FIREBIRD || scope.Dialect == MY_SQL) {
                // Their grouping sorts every file's texts (Firebird's at their
                // declared width): one plain read, grouped here, costs a
                // fraction of it.
                if (!ReadFileRows(texts.GetRangeFileStatisticsQuery(conditions), pGroupedTotals,
                                  scope.Dialect == MY_SQL ? FilesTableName(scope.Prefix) : QString())) {
                    // The engine could not group the texts (an account without
                    // temporary tables): its grouped statements give them.
                    ReadGrouped(texts.GetRangeGroupedTotalsQuery(false), fExtensions);
                    ReadGrouped(texts.GetRangeGroupedTotalsQuery(true), fOwners);
                }
            } else {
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
                    ReadGrouped(texts.GetRangeGroupedTotalsQuery(false), fExtensions);
                    ReadGrouped(texts.GetRangeGroupedTotalsQuery(true), fOwners);
                }
            }
        });
    } catch (const std::exception&) {
        *this = TBranchStatistics();
        return false;
    }
    fConnection.reset();
    fTop = &pTop;
    fRoot = root;
    return true;
}

bool TBranchStatistics::ReadFileRows(const QString& pSql, bool pGroupedTotals, const QString& pFilesTable)
{
    // The sums of each folder and text as read; the texts are merged into
    // the engine's groups once all are known.
    struct TSums {
        int Left;
        qint64 Size = 0;
        qint64 Allocated = 0;
        qint64 Files = 0;
    };
    using TFolderKey = std::pair<int, int>;
    struct TFolderKeyHash {
        size_t operator()(const TFolderKey& p) const
        {
            return std::hash<quint64>()((quint64(quint32(p.first)) << 32) | quint32(p.second));
        }
    };
    std::unordered_map<TFolderKey, TSums, TFolderKeyHash> byText[2];
    TTextTable texts[2];
    std::unordered_map<int, size_t> ageRows;
    const int classes = fAges.Classes;
    for (TDBRecordSetPtr rows = fConnection->Query(pSql, {}); !rows->Eof(); rows->MoveNext()) {
        const int parent = rows->Field(0).toInt();
        const int left = rows->Field(1).toInt();
        const qint64 size = rows->Field(5).toLongLong();
        const qint64 allocated = rows->Field(6).toLongLong();
        if (pGroupedTotals)
            for (int k = 0; k < 2; ++k) {
                TSums& sums = byText[k]
                                  .try_emplace({parent, texts[k].Number(rows->Field(2 + k))}, TSums{left})
                                  .first->second;
                sums.Size += size;
                sums.Allocated += allocated;
                ++sums.Files;
            }
        auto [row, added] = ageRows.try_emplace(parent, fAges.Rows.size());
        if (added) {
            fAges.Rows.push_back({parent, left, fAges.Values.size()});
            fAges.Values.resize(fAges.Values.size() + size_t(3 * classes), 0);
        }
        // The engine tells the class by the conditions of the distribution's
        // own statement (disjoint, as the borders ascend); none for a file
        // without the time.
        const QVariant ageClass = rows->Field(4);
        if (ageClass.isNull())
            continue;
        const int i = ageClass.toInt();
        if (i < 0 || i >= classes)
            continue;
        qint64* values = &fAges.Values[fAges.Rows[row->second].First + size_t(3 * i)];
        values[0] += size;
        values[1] += allocated;
        values[2] += 1;
    }
    SortByLeft(fAges.Rows);
    IndexByParent(fAges.Rows, fAges.ByParent);
    fAges.Read = true;
    if (!pGroupedTotals)
        return true;
    std::vector<int> groups[2];
    if (pFilesTable.isEmpty()) {
        groups[0] = texts[0].Group();
        groups[1] = texts[1].Group();
    } else {
        const QString columns[2] = {QualifiedColumnName(vt_FileType, true, false),
                                    QualifiedColumnName(vt_Owner, true, false)};
        try {
            GroupOnEngine(*fConnection, pFilesTable, columns, texts, groups);
        } catch (const std::exception&) {
            return false;
        }
    }
    // A row for each folder and text as read: an element shows a text of
    // its own files, as its own statement would, where texts of one group
    // differ between folders.
    for (int k = 0; k < 2; ++k) {
        TGrouped& grouped = k == 0 ? fExtensions : fOwners;
        grouped.Keys = texts[k].Values();
        grouped.Rows.reserve(byText[k].size());
        for (const auto& [folderText, sums] : byText[k])
            grouped.Rows.push_back({folderText.first, sums.Left, groups[k][size_t(folderText.second)],
                                    folderText.second, sums.Size, sums.Allocated, sums.Files});
        byText[k].clear();
        SortByLeft(grouped.Rows);
        IndexByParent(grouped.Rows, grouped.ByParent);
        grouped.Read = true;
    }
    return true;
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
                                 at->second, at->second, rows->Field(1).toLongLong(),
                                 rows->Field(2).toLongLong(), rows->Field(3).toLongLong()});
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
    return pFolder && pFolder->GetRoot() == fRoot && !pFolder->IsXMLImport() &&
           !pFolder->IsVirtualRootFolder() && pNode.GetPreviousSizesTime() == 0 &&
           pFolder->GetNSLeft() >= fTop->GetNSLeft() && pFolder->GetNSRight() <= fTop->GetNSRight() &&
           pFolder->GetNSLeft() <= pFolder->GetNSRight();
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
    // By group in the order the engine gives them, each shown with the
    // text of its first row.
    struct TSum {
        int Text;
        std::array<qint64, 3> Values{};
    };
    std::map<int, TSum> sums;
    ForRows(pGrouped, *folder, own, [&](size_t pIndex) {
        const TGroupRow& row = pGrouped.Rows[pIndex];
        TSum& sum = sums.try_emplace(row.Key, TSum{row.Text}).first->second;
        sum.Values[0] += row.Size;
        sum.Values[1] += row.Allocated;
        sum.Values[2] += row.Files;
    });
    pTotals.clear();
    for (const auto& [key, sum] : sums) {
        const TSpecifiedDataHM data(
            TSummedRow(pGrouped.Keys[size_t(sum.Text)], sum.Values[0], sum.Values[1], sum.Values[2]),
            TSizeData(), int(pTotals.size()));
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
