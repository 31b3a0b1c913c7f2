#pragma once

#include "DBType.h"
#include "Hashes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TCustomRootData;
class TDBConnection;

// Two folders of a similar-folder search, by NS_LEFT: one of side 1 and one
// of side 2. (a, b) and (b, a) are different values.
struct TFolderPair {
    qint64 Folder1NSLeft = 0;
    qint64 Folder2NSLeft = 0;
    bool operator==(const TFolderPair& pOther) const = default;
    bool operator<(const TFolderPair& pOther) const
    {
        return Folder1NSLeft != pOther.Folder1NSLeft ? Folder1NSLeft < pOther.Folder1NSLeft
                                                     : Folder2NSLeft < pOther.Folder2NSLeft;
    }
    TFolderPair Swapped() const { return {Folder2NSLeft, Folder1NSLeft}; }
};
size_t qHash(const TFolderPair& pPair, size_t pSeed = 0);

// Raises EInvalidArgumentValue: the key is in the list already.
[[noreturn]] void RaiseDuplicateHashListKey();

// A hash set with a sorted view taken on first request (later additions do
// not reach that view).
template <typename T> class THashList {
public:
    QList<T> Keys() const { return fSet.values(); }
    const QList<T>& SortedKeyList()
    {
        if (!fSorted) {
            fSorted = fSet.values();
            std::sort(fSorted->begin(), fSorted->end());
        }
        return *fSorted;
    }
    // Raises EInvalidArgumentValue for a member that is already present.
    void Add(const T& pValue);
    void AddOrSetKey(const T& pValue) { fSet.insert(pValue); }
    void Remove(const T& pValue) { fSet.remove(pValue); }
    bool ContainsKey(const T& pValue) const { return fSet.contains(pValue); }
    int Count() const { return int(fSet.size()); }
    const QSet<T>& Set() const { return fSet; }
    void Clear()
    {
        fSet.clear();
        fSorted.reset();
    }

private:
    QSet<T> fSet;
    std::optional<QList<T>> fSorted;
};

// What the search knows of one folder; Labels are the checksums of the files
// directly in it.
struct TFolderInfo {
    qint64 NSRight = 0;
    qint64 FileCount = 0;
    // NS_LEFT of the parent; 0 for the tree's top folder.
    qint64 ParentNSLeft = 0;
    THashList<TMD5Hash> Labels;
};

// NS_LEFT -> folder info of one tree, walkable by NS_LEFT range.
class TDirTreeInfoCollection {
public:
    // A fresh info under the key, replacing one there.
    TFolderInfo& Put(qint64 pNSLeft);
    TFolderInfo* Find(qint64 pNSLeft);
    const TFolderInfo* Find(qint64 pNSLeft) const;
    bool Contains(qint64 pNSLeft) const { return fInfos.contains(pNSLeft); }
    int Count() const { return int(fInfos.size()); }
    // The keys from pFrom to pTo (both included), ascending.
    std::pair<const qint64*, const qint64*> KeysInRange(qint64 pFrom, qint64 pTo) const;

private:
    QHash<qint64, TFolderInfo> fInfos;
    mutable std::vector<qint64> fSortedKeys;
    mutable bool fSorted = true;
};

// The settings of one search.
struct TSimFolderSearchConfig {
    QString DBConnectionString;
    TDBType DBType = UNDEF;
    QString DBTable1Prefix;
    QString DBTable2Prefix;
    int MinThreshold = 80;
    qint64 DirTree1RootNSLeft = 1;
    qint64 DirTree2RootNSLeft = 1;
    bool FilterDuplicates = true;
    bool IsForest = false;
    QString SaveDBTableName;

    // A search inside the root: its database and its data tables on both
    // sides, from NS_LEFT 1, stored in the root's SimScores table.
    static TSimFolderSearchConfig Create(TCustomRootData* pRoot, int pMinSimThreshold);
    // The same from the parts (the service's writer knows them).
    static TSimFolderSearchConfig Create(const QString& pConnectionString, TDBType pDBType,
                                         const QString& pTablePrefix, int pMinSimThreshold);
};

struct TDBConnectionConfig {
    QString ConnectionString;
    TDBType DBType = UNDEF;
    QString TablePrefixTree1;
    QString TablePrefixTree2;
};

// Pairs found, grouped by their exact score (ascending); each list holds a
// pair at most once.
using TSimScoreResults = std::map<double, QList<TFolderPair>>;

class IMetric {
public:
    virtual ~IMetric() = default;
    virtual double CalculateFolderSimilarity(const TFolderPair& pFolderPair,
                                             const TDirTreeInfoCollection& pDirTree1Infos,
                                             const TDirTreeInfoCollection& pDirTree2Infos,
                                             int pMinTreshold) = 0;
};
using IMetricPtr = std::shared_ptr<IMetric>;

class INonDisjointFolderPairsProvider {
public:
    virtual ~INonDisjointFolderPairsProvider() = default;
    virtual THashList<TFolderPair> GetNonDisjointFolderPairs() = 0;
};
using INonDisjointFolderPairsProviderPtr = std::shared_ptr<INonDisjointFolderPairsProvider>;

struct TAlgorithmConfig {
    TFolderPair DirTreeRoots{-1, -1};
    int MinThreshold = 0;
    IMetricPtr Metric;
    INonDisjointFolderPairsProviderPtr NonDisjointFolderPairsProvider;
    bool IsForest = false;
    static TAlgorithmConfig Create(int pMinThreshold);
};

class IAlgorithm {
public:
    virtual ~IAlgorithm() = default;
    virtual void CalculateDirTreeSimScores(const TAlgorithmConfig& pAlgorithmConfig,
                                           const TDirTreeInfoCollection& pDirTree1Infos,
                                           const TDirTreeInfoCollection& pDirTree2Infos,
                                           TSimScoreResults& pSimScoreResults) = 0;
};

struct TNonDisjointFolderPairsConfig {
    TDBConnectionConfig DirTreeSimDBConfig;
    TFolderPair DirTreeRoots;
    const TDirTreeInfoCollection* DirTree1Info = nullptr;
    const TDirTreeInfoCollection* DirTree2Info = nullptr;
};

// Pairs of folders that directly hold at least one file each with the same
// checksum; in a search of one tree neither folder holds the other.
class TNonDisjointFolderPairsProvider : public INonDisjointFolderPairsProvider {
public:
    explicit TNonDisjointFolderPairsProvider(TNonDisjointFolderPairsConfig pConfig)
        : m_Config(std::move(pConfig))
    {
    }
    THashList<TFolderPair> GetNonDisjointFolderPairs() override;

private:
    TNonDisjointFolderPairsConfig m_Config;
};

// The Jaccard index of the two subtrees' label sets, with the difference of
// their files that add no label of their own added to the union; -1 when it
// cannot reach the threshold. One object serves one search: it keeps what it
// counted of the collections, which must not change meanwhile.
class TDuplicateLabelPenaltyMetric : public IMetric {
public:
    double CalculateFolderSimilarity(const TFolderPair& pFolderPair,
                                     const TDirTreeInfoCollection& pDirTree1Infos,
                                     const TDirTreeInfoCollection& pDirTree2Infos, int pMinTreshold) override;

private:
    // The number of distinct labels of a folder's subtree, kept per search:
    // the climb asks for the same folders many times, and most pairs are
    // ruled out by these numbers alone.
    qint64 SubtreeLabelCount(qint64 pFolder, const TDirTreeInfoCollection& pInfos);
    QHash<const TDirTreeInfoCollection*, QHash<qint64, qint64>> fLabelCounts;
};

// From each candidate, climbs towards the start folders while the best pair
// of a step still reaches the threshold.
class TBottomUpHeuristic : public IAlgorithm {
public:
    void CalculateDirTreeSimScores(const TAlgorithmConfig& pAlgorithmConfig,
                                   const TDirTreeInfoCollection& pDirTree1Infos,
                                   const TDirTreeInfoCollection& pDirTree2Infos,
                                   TSimScoreResults& pSimScoreResults) override;
};

// The statements of the search, as text. Only numbers and table prefixes
// checked by CheckedTablePrefix enter them.
class TSimilarFolderSQL {
public:
    // The prefix when it holds only letters, digits, "_", "$" and a
    // qualifying "."; else raises EInvalidArgumentValue.
    static QString CheckedTablePrefix(const QString& pPrefix);
    static QString FolderInfosQuery(TDBType pDialect, const QString& pPrefix, qint64 pStartNSLeft);
    static QString TopFolderQuery(TDBType pDialect, const QString& pPrefix);
    static QString LabelsQuery(TDBType pDialect, const QString& pPrefix, qint64 pStartNSLeft);
    static QString CandidatePairsQuery(TDBType pDialect, const QString& pPrefix1, const QString& pPrefix2,
                                       const TFolderPair& pStart, qint64 pNSRight1, qint64 pNSRight2);
};

// Statements of the search run this long at most (seconds).
constexpr int SimilarFolderQueryTimeout = 100;

// Fills the infos of the tree below the start folder: its folders that are
// not deleted, and the labels of their files. False (with the reason) when
// loading failed.
bool LoadDirTreeInfos(const TDBConnectionConfig& pConfig, const QString& pTablePrefix, qint64 pStartNSLeft,
                      TDirTreeInfoCollection& pInfos, QString* pError = nullptr);
// Of the pairs of score 100, removes those that another pair of score 100
// encloses on both sides.
void FilterNestedFullMatches(TSimScoreResults& pResults, const TDirTreeInfoCollection& pDirTree1Infos,
                             const TDirTreeInfoCollection& pDirTree2Infos);
// Runs one search on the calling thread's shared connection and stores the
// result in the table the settings name. A failed load or candidate query
// raises and keeps the table as it was.
void SearchSimilarFolders(const TSimFolderSearchConfig& pSettings);
// The same search without storing: the scores found.
TSimScoreResults CalculateSimilarFolders(const TSimFolderSearchConfig& pSettings);

// The calling thread's shared connection of the string, with the search's
// command time-out for as long as the object lives.
class TSimilarFolderConnection {
public:
    explicit TSimilarFolderConnection(const QString& pConnectionString);
    ~TSimilarFolderConnection();
    TDBConnection& operator*() const { return *fConnection; }
    TDBConnection* operator->() const { return fConnection.get(); }

private:
    std::shared_ptr<TDBConnection> fConnection;
    int fPreviousTimeout = 0;
};

template <typename T> void THashList<T>::Add(const T& pValue)
{
    if (fSet.contains(pValue))
        RaiseDuplicateHashListKey();
    fSet.insert(pValue);
}
