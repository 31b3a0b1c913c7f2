#pragma once

#include "DBConnection.h"
#include "TreeNodeHost.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <unordered_map>
#include <vector>

class TBaseDataHM;
class TCustomRootData;
class TFileAgeDistribution;
class TFolderDataHM;
class TFolderQueryTexts;

// The per-extension, per-owner and file-age statistics of every folder of
// a branch, read in a few statements (grouped by folder, or the files read
// once and grouped here) instead of several statements per element, and
// summed here for any folder or files node of the branch: what the
// element's own reads would give.
//
// The rows are held compactly (numbers and an index of each distinct key);
// their count is that of the distinct pairs of folder and key, at most the
// count of files.
class TBranchStatistics {
public:
    // Reads the branch below the top folder; false when it cannot be read
    // in bulk (nothing is kept then and the elements read their own).
    // pGroupedTotals: whether the extension and owner statistics are read
    // too (where the program's nodes read them from the database).
    bool Read(TFolderDataHM& pTop, bool pGroupedTotals);
    bool IsBranchOf(const TFolderDataHM* pTop) const { return pTop && pTop == fTop; }

    // The element's statistics as its own reads give them; false where the
    // bulk read does not cover the element.
    bool Extensions(const TBaseDataHM& pNode, TNodeTotals& pTotals) const;
    bool Owners(const TBaseDataHM& pNode, TNodeTotals& pTotals) const;
    bool FileAges(const TBaseDataHM& pNode, TFileAgeDistribution& pAges) const;

private:
    // The folder whose files an element sums: its own (pOwnFiles) or all in
    // its range; false where the read does not cover it.
    bool Scope(const TBaseDataHM& pNode, const TFolderDataHM*& pFolder, bool& pOwnFiles) const;
    // Calls pTake with the index of every row of the element's files.
    template <typename TRows, typename TTake>
    void ForRows(const TRows& pRows, const TFolderDataHM& pFolder, bool pOwnFiles, TTake pTake) const;

    // One row of a grouped statement: its folder, its group (numbered in
    // the order the engine gives the groups), its text (in Keys) and the
    // sums.
    struct TGroupRow {
        int Parent;
        int Left;
        int Key;
        int Text;
        qint64 Size;
        qint64 Allocated;
        qint64 Files;
    };
    struct TGrouped {
        std::vector<TGroupRow> Rows; // by Left
        std::unordered_map<int, std::vector<size_t>> ByParent;
        // The distinct texts as read (NULL apart).
        std::vector<QVariant> Keys;
        bool Read = false;
    };
    // One row of the distribution statement: size, allocated and files of
    // each class.
    struct TAgeRow {
        int Parent;
        int Left;
        size_t First; // in Values
    };
    struct TAges {
        std::vector<TAgeRow> Rows; // by Left
        std::unordered_map<int, std::vector<size_t>> ByParent;
        std::vector<qint64> Values;
        int Classes = 0;
        bool Read = false;
    };

    void ReadGrouped(const QString& pSql, TGrouped& pGrouped);
    // The distribution and, with pGroupedTotals, the extension and owner
    // statistics from one read of the files themselves, grouped as the
    // engine would: Firebird's texts here, else (pFilesTable given) the
    // distinct texts by the engine; false (the ages read, the texts not)
    // when the engine could not group them.
    bool ReadFileRows(const QString& pSql, bool pGroupedTotals, const QString& pFilesTable);
    bool Totals(const TGrouped& pGrouped, const TBaseDataHM& pNode, TNodeTotals& pTotals) const;

    TDBConnectionPtr fConnection; // while reading
    TFolderDataHM* fTop = nullptr;
    TCustomRootData* fRoot = nullptr;
    TGrouped fExtensions;
    TGrouped fOwners;
    TAges fAges;
};
