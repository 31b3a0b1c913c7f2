/*
 * Finds pairs of folders whose subtrees hold much the same files, judged by the files' checksums,
 * and hands the pairs with their scores to the database. A search first loads the folders and
 * checksums of one tree or two into memory, then asks the database for pairs of folders that share
 * a checksum, and climbs from each such pair to the parent folders, scoring pairs on the way. The
 * loaded collections are shared by the candidate provider, the metric and the climb, so they must
 * be complete before the climb starts and stay unchanged until it ends. Subtrees are nested sets:
 * a folder's subtree is the folders whose NS_LEFT lies between its own NS_LEFT and its NS_RIGHT.
 * In a search of one tree both sides are the same collection object.
 */
#include "SimilarFolderSearch.h"

#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "Debug.h"
#include "Exceptions.h"
#include "SchemaSQL.h"
#include "SharedConnections.h"
#include "SimilarFolderResults.h"

#include <QRegularExpression>

// Being an ordinary function, it lets the template THashList::Add raise without the header having
// to know the exception classes.
void RaiseDuplicateHashListKey()
{
    throw EInvalidArgumentValue(QStringLiteral("The key is already in the list."));
}

// The hash depends on the order of the two folders, in line with operator==. A lookup that should
// find a pair either way round has to ask for the swapped pair as well.
size_t qHash(const TFolderPair& pPair, size_t pSeed)
{
    return qHashMulti(pSeed, pPair.Folder1NSLeft, pPair.Folder2NSLeft);
}

// ---------------------------------------------------------------------------
// TDirTreeInfoCollection

TFolderInfo& TDirTreeInfoCollection::Put(qint64 pNSLeft)
{
    // Only a new key makes the sorted key list stale; replacing the info of a known key leaves the
    // set of keys as it was.
    if (!fInfos.contains(pNSLeft))
        fSorted = false;
    // The reference, like the pointers from Find, holds only until another key is inserted,
    // because a growing QHash moves its entries.
    TFolderInfo& info = fInfos[pNSLeft];
    info = TFolderInfo();
    return info;
}

TFolderInfo* TDirTreeInfoCollection::Find(qint64 pNSLeft)
{
    auto it = fInfos.find(pNSLeft);
    return it == fInfos.end() ? nullptr : &it.value();
}

const TFolderInfo* TDirTreeInfoCollection::Find(qint64 pNSLeft) const
{
    auto it = fInfos.constFind(pNSLeft);
    return it == fInfos.cend() ? nullptr : &it.value();
}

// The key vector is sorted on the first request after a new key and reused after that, so it pays
// to load all folders before asking for ranges. Although const, that first call writes the mutable
// members and must not run on two threads at once.
std::pair<const qint64*, const qint64*> TDirTreeInfoCollection::KeysInRange(qint64 pFrom, qint64 pTo) const
{
    if (!fSorted) {
        fSortedKeys.assign(fInfos.keyBegin(), fInfos.keyEnd());
        std::sort(fSortedKeys.begin(), fSortedKeys.end());
        fSorted = true;
    }
    const qint64* begin = fSortedKeys.data();
    const qint64* end = begin + fSortedKeys.size();
    const qint64* from = std::lower_bound(begin, end, pFrom);
    // With the keys 1, 4, 7, 9 and the range 4 to 8 the result spans 4 and 7. Searching on from
    // the lower bound makes a range with pTo below pFrom empty instead of reversed.
    const qint64* to = std::upper_bound(from, end, pTo);
    return {from, to};
}

// ---------------------------------------------------------------------------
// Settings

TSimFolderSearchConfig TSimFolderSearchConfig::Create(const QString& pConnectionString, TDBType pDBType,
                                                      const QString& pTablePrefix, int pMinSimThreshold)
{
    TSimFolderSearchConfig c;
    c.DBConnectionString = pConnectionString;
    c.DBType = pDBType;
    c.DBTable1Prefix = pTablePrefix;
    c.DBTable2Prefix = pTablePrefix;
    c.MinThreshold = pMinSimThreshold;
    c.DirTree1RootNSLeft = 1;
    c.DirTree2RootNSLeft = 1;
    c.FilterDuplicates = true;
    c.IsForest = false;
    c.SaveDBTableName = PrefixedTableName(tt_DirTreeSim, pTablePrefix);
    return c;
}

TSimFolderSearchConfig TSimFolderSearchConfig::Create(TCustomRootData* pRoot, int pMinSimThreshold)
{
    // A missing root and a root without a database end in the same exception, so pRoot can be used
    // freely below.
    TCustomDataBase* db = pRoot ? pRoot->GetDataBase() : nullptr;
    if (!db)
        throw EInvalidArgumentValue(QStringLiteral("The root has no database."));
    return Create(db->GetConnectionString(), db->GetCurrentDB(), pRoot->GetDataTablePrefix(),
                  pMinSimThreshold);
}

// The start folders stay at -1 and the metric and provider stay null here. The caller has to set
// them before CalculateDirTreeSimScores, which dereferences both.
TAlgorithmConfig TAlgorithmConfig::Create(int pMinThreshold)
{
    TAlgorithmConfig c;
    c.MinThreshold = pMinThreshold;
    return c;
}

// ---------------------------------------------------------------------------
// Statements

QString TSimilarFolderSQL::CheckedTablePrefix(const QString& pPrefix)
{
    // A table name cannot be bound as a parameter, so the prefix becomes part of the SQL text and
    // each statement builder below passes it through here first. An empty prefix and "db.app_"
    // match; "a..b" does not.
    static const QRegularExpression allowed(
        QStringLiteral("^[A-Za-z0-9_$]*(\\.[A-Za-z0-9_$]+)*\\.?[A-Za-z0-9_$]*$"));
    if (!allowed.match(pPrefix).hasMatch())
        throw EInvalidArgumentValue(
            QStringLiteral("Table prefix"), pPrefix,
            QStringLiteral("only letters, digits, \"_\", \"$\" and \".\" are allowed"));
    return pPrefix;
}

QString TSimilarFolderSQL::FolderInfosQuery(TDBType pDialect, const QString& pPrefix, qint64 pStartNSLeft)
{
    // Deleted rows may share an NS_LEFT with a live folder: only live ones
    // describe the tree.
    const QString p = CheckedTablePrefix(pPrefix);
    const QString r = QString::number(pStartNSLeft);
    // The self-join turns PARENT_ID into the parent's NS_LEFT, the key used in memory. Being an
    // inner join, it drops a folder without a parent, which is why TopFolderQuery exists. If the
    // start folder is not live, the subselect gives null and no row matches.
    return "SELECT f1.NS_LEFT, f1.NS_RIGHT, f1.C_FILE_COUNT, f2.NS_LEFT as PARENT_NSLEFT FROM " +
           FoldersTableName(p) + " f1, " + FoldersTableName(p) + " f2 WHERE f1.NS_LEFT BETWEEN " + r +
           " AND (SELECT NS_RIGHT FROM " + FoldersTableName(p) + " WHERE " + NotDeletedCondition(pDialect) +
           " AND NS_LEFT = " + r + ") AND (f1.PARENT_ID = f2.FO_ID) AND " +
           NotDeletedCondition(pDialect, "f1") + " AND " + NotDeletedCondition(pDialect, "f2");
}

QString TSimilarFolderSQL::TopFolderQuery(TDBType pDialect, const QString& pPrefix)
{
    // The columns stand in the same order as in FolderInfosQuery, so that PutFolder can read both
    // results; in place of the parent's NS_LEFT comes PARENT_ID, which is null here.
    return "SELECT NS_LEFT, NS_RIGHT, C_FILE_COUNT, PARENT_ID FROM " +
           FoldersTableName(CheckedTablePrefix(pPrefix)) + " WHERE PARENT_ID is null AND " +
           NotDeletedCondition(pDialect);
}

QString TSimilarFolderSQL::LabelsQuery(TDBType pDialect, const QString& pPrefix, qint64 pStartNSLeft)
{
    const QString p = CheckedTablePrefix(pPrefix);
    const QString r = QString::number(pStartNSLeft);
    // Files of size 0 are left out because they all have the same checksum and would make
    // unrelated folders look alike. They still matter to the score wherever C_FILE_COUNT includes
    // them.
    return "SELECT PARENT_NSLEFT, MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH FROM " + FilesTableName(p) +
           " WHERE PARENT_NSLEFT BETWEEN " + r + " AND (SELECT NS_RIGHT FROM " + FoldersTableName(p) +
           " WHERE NS_LEFT = " + r + " AND " + NotDeletedCondition(pDialect) + ") AND " +
           NotDeletedCondition(pDialect) + " AND (C_REAL_SIZE > 0) AND (MD5_CHECKSUM_LOW " +
           NullTestSQL(pDialect, true, true) + ")";
}

QString TSimilarFolderSQL::CandidatePairsQuery(TDBType pDialect, const QString& pPrefix1,
                                               const QString& pPrefix2, const TFolderPair& pStart,
                                               qint64 pNSRight1, qint64 pNSRight2)
{
    const QString p1 = CheckedTablePrefix(pPrefix1);
    const QString p2 = CheckedTablePrefix(pPrefix2);
    // Equal prefixes mean that both sides read the same tables, so each pair of folders would come
    // up in both orders.
    const bool oneTree = p1 == p2;
    // Each side is first reduced to its distinct (folder, checksum) rows and
    // the join to distinct folder pairs: many copies of one small file then
    // cost one row per folder pair, not one per pair of copies.
    const QString notNull = NullTestSQL(pDialect, true, true);
    auto side = [&](const QString& pPrefix, qint64 pFrom, qint64 pTo, const QString& pAlias) {
        return "(SELECT DISTINCT PARENT_NSLEFT, MD5_CHECKSUM_HIGH, MD5_CHECKSUM_LOW FROM " +
               FilesTableName(pPrefix) + " WHERE (MD5_CHECKSUM_LOW " + notNull +
               ") AND (PARENT_NSLEFT BETWEEN " + QString::number(pFrom) + " AND " + QString::number(pTo) +
               ") AND (C_REAL_SIZE > 0) AND " + NotDeletedCondition(pDialect) + ") " + pAlias;
    };
    QString sql =
        "SELECT DISTINCT t1.PARENT_NSLEFT AS NSLeftDirTree1, t2.PARENT_NSLEFT AS NSLeftDirTree2 FROM " +
        side(p1, pStart.Folder1NSLeft, pNSRight1, "t1") + ", " +
        side(p2, pStart.Folder2NSLeft, pNSRight2, "t2") +
        " WHERE (t1.MD5_CHECKSUM_HIGH = t2.MD5_CHECKSUM_HIGH) AND (t1.MD5_CHECKSUM_LOW = "
        "t2.MD5_CHECKSUM_LOW)";
    // The strict comparison keeps one order of each pair and drops a folder paired with itself: of
    // (3, 7), (7, 3) and (3, 3) only (3, 7) is left.
    if (oneTree)
        sql += " AND (t1.PARENT_NSLEFT < t2.PARENT_NSLEFT)";
    return sql;
}

// ---------------------------------------------------------------------------
// Connection

TSimilarFolderConnection::TSimilarFolderConnection(const QString& pConnectionString)
    : fConnection(GlobalADOConnectionDictionary().Item(pConnectionString))
{
    if (!fConnection)
        throw EConnectionFailedException(QStringLiteral("The connection to the database failed!"));
    // The old value must be read before the new one is set, since the connection is shared and the
    // destructor has to give it back as it was.
    fPreviousTimeout = fConnection->CommandTimeout();
    fConnection->SetCommandTimeout(SimilarFolderQueryTimeout);
}

TSimilarFolderConnection::~TSimilarFolderConnection()
{
    // The destructor also runs while an exception from a failed query is under way; a second one
    // leaving it would end the program.
    try {
        fConnection->SetCommandTimeout(fPreviousTimeout);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Takes the high half first, while Int64ToMD5Hash wants the low half first; swapping them would
// give labels that stand for other checksums.
TMD5Hash LabelOf(const QVariant& pHigh, const QVariant& pLow)
{
    return TMD5::Int64ToMD5Hash(pLow.toLongLong(), pHigh.toLongLong());
}

// Reads the fields by position, so the column order of FolderInfosQuery and TopFolderQuery must
// not change without this function.
void PutFolder(TDirTreeInfoCollection& pInfos, const TDBRecordSet& pRow, int pParentField)
{
    TFolderInfo& info = pInfos.Put(pRow.Field(0).toLongLong());
    info.NSRight = pRow.Field(1).toLongLong();
    info.FileCount = pRow.Field(2).toLongLong();
    info.ParentNSLeft = pRow.Field(pParentField).toLongLong(); // the top folder's null reads 0
}

} // namespace

bool LoadDirTreeInfos(const TDBConnectionConfig& pConfig, const QString& pTablePrefix, qint64 pStartNSLeft,
                      TDirTreeInfoCollection& pInfos, QString* pError)
{
    try {
        // Opened inside the try block so that a failed connection is reported through pError and
        // the return value like a failed query. After a failure pInfos may be partly filled and
        // should not be used.
        TSimilarFolderConnection connection(pConfig.ConnectionString);
        const TDBType dialect = pConfig.DBType;
        for (TDBRecordSetPtr rows =
                 connection->Query(TSimilarFolderSQL::FolderInfosQuery(dialect, pTablePrefix, pStartNSLeft));
             !rows->Eof(); rows->MoveNext())
            PutFolder(pInfos, *rows, 3);
        // The top folder is added whatever the start folder is, because the first query cannot
        // return it.
        TDBRecordSetPtr top = connection->Query(TSimilarFolderSQL::TopFolderQuery(dialect, pTablePrefix));
        if (!top->Eof())
            PutFolder(pInfos, *top, 3);
        // Gives up the record set before the next statement runs on the same connection.
        top.reset();

        TDBRecordSetPtr labels =
            connection->Query(TSimilarFolderSQL::LabelsQuery(dialect, pTablePrefix, pStartNSLeft));
        const bool any = !labels->Eof();
        for (; !labels->Eof(); labels->MoveNext()) {
            const qint64 parent = labels->Field(0).toLongLong();
            TFolderInfo* info = pInfos.Find(parent);
            // The folders have to be loaded before the labels for this lookup to work. One file
            // whose folder is unknown fails the whole load, as the exception is caught below.
            if (!info)
                throw EInvalidArgumentValue(
                    QStringLiteral("A file's folder (NS_LEFT %1) is not among the folders of the tree.")
                        .arg(parent));
            // Labels form a set: three copies of a file in one folder leave one label. The metric
            // takes account of the copies through FileCount.
            info->Labels.AddOrSetKey(LabelOf(labels->Field(2), labels->Field(1)));
        }
        if (any)
            TDebug::Write("Finished querying dir tree informations for Tree with NS left value of " +
                          QString::number(pStartNSLeft) + " from DB.");
        return true;
    } catch (const std::exception& e) {
        const QString message = ExceptionMessage(e);
        TDebug::Write(message);
        if (pError)
            *pError = message;
        return false;
    }
}

// ---------------------------------------------------------------------------
// Candidates

THashList<TFolderPair> TNonDisjointFolderPairsProvider::GetNonDisjointFolderPairs()
{
    const TDBConnectionConfig& db = m_Config.DirTreeSimDBConfig;
    const bool oneTree = db.TablePrefixTree1 == db.TablePrefixTree2;
    const TDirTreeInfoCollection& infos1 = *m_Config.DirTree1Info;
    const TDirTreeInfoCollection& infos2 = *m_Config.DirTree2Info;
    // The start folders supply the NS_RIGHT values that bound the query. If either was not loaded,
    // there are no candidates and the search finds nothing.
    const TFolderInfo* start1 = infos1.Find(m_Config.DirTreeRoots.Folder1NSLeft);
    const TFolderInfo* start2 = infos2.Find(m_Config.DirTreeRoots.Folder2NSLeft);
    THashList<TFolderPair> pairs;
    if (!start1 || !start2)
        return pairs;
    TSimilarFolderConnection connection(db.ConnectionString);
    TDBRecordSetPtr rows = connection->Query(
        TSimilarFolderSQL::CandidatePairsQuery(db.DBType, db.TablePrefixTree1, db.TablePrefixTree2,
                                               m_Config.DirTreeRoots, start1->NSRight, start2->NSRight));
    for (; !rows->Eof(); rows->MoveNext()) {
        const qint64 a = rows->Field(0).toLongLong();
        const qint64 b = rows->Field(1).toLongLong();
        if (oneTree) {
            const TFolderInfo* infoA = infos1.Find(a);
            const TFolderInfo* infoB = infos2.Find(b);
            // Drops pairs in which one folder lies inside the other, since they share files merely
            // by containment. Folder 2 with NS_RIGHT 9 and folder 5 are such a pair, because 9 >=
            // 5.
            if ((a < b && infoA && infoA->NSRight >= b) || (b < a && infoB && infoB->NSRight >= a))
                continue;
        }
        if (!pairs.ContainsKey({b, a}))
            pairs.AddOrSetKey({a, b});
    }
    TDebug::Write("Finished loading similar folder pairs from DB. Found " + QString::number(pairs.Count()) +
                  " similar pairs!\r\n");
    return pairs;
}

// ---------------------------------------------------------------------------
// Metric

namespace {

// Unites the labels of the folder and of each folder below it. An unknown folder gives an empty
// set, the same as a folder without usable files.
QSet<TMD5Hash> SubtreeLabels(qint64 pFolder, const TDirTreeInfoCollection& pInfos)
{
    QSet<TMD5Hash> labels;
    const TFolderInfo* folder = pInfos.Find(pFolder);
    if (!folder)
        return labels;
    const auto [from, to] = pInfos.KeysInRange(pFolder, folder->NSRight);
    // The keys come from the same collection, so Find cannot return null here.
    for (const qint64* key = from; key != to; ++key)
        labels.unite(pInfos.Find(*key)->Labels.Set());
    return labels;
}

} // namespace

qint64 TDuplicateLabelPenaltyMetric::SubtreeLabelCount(qint64 pFolder, const TDirTreeInfoCollection& pInfos)
{
    // Counts are kept per collection because the same NS_LEFT means different folders in two
    // trees. In a search of one tree both sides share one set of counts.
    QHash<qint64, qint64>& counts = fLabelCounts[&pInfos];
    auto it = counts.constFind(pFolder);
    if (it != counts.cend())
        return it.value();
    const qint64 n = SubtreeLabels(pFolder, pInfos).size();
    counts.insert(pFolder, n);
    return n;
}

// Returns a percentage, 0 when either side has no labels, or -1 when the threshold is out of
// reach. For 8 labels in 8 files against 9 labels in 9 files with 7 in common, the penalty is 0
// and the score is 7 / (8 + 9 - 7) * 100 = 70.
double TDuplicateLabelPenaltyMetric::CalculateFolderSimilarity(const TFolderPair& pFolderPair,
                                                               const TDirTreeInfoCollection& pDirTree1Infos,
                                                               const TDirTreeInfoCollection& pDirTree2Infos,
                                                               int pMinTreshold)
{
    const qint64 n1 = SubtreeLabelCount(pFolderPair.Folder1NSLeft, pDirTree1Infos);
    if (n1 == 0)
        return 0;
    const qint64 n2 = SubtreeLabelCount(pFolderPair.Folder2NSLeft, pDirTree2Infos);
    if (n2 == 0)
        return 0;
    // Both lookups succeed, because a label count above 0 means that the folder was found.
    const qint64 files1 = pDirTree1Infos.Find(pFolderPair.Folder1NSLeft)->FileCount;
    const qint64 files2 = pDirTree2Infos.Find(pFolderPair.Folder2NSLeft)->FileCount;
    // Compares how many files on each side add no label. With 10 files and 8 labels against 9
    // files and 9 labels it is |2 - 0| = 2.
    const qint64 penalty = qAbs((files1 - n1) - (files2 - n2));
    // The best case is that the smaller set lies wholly in the larger one, which leaves the larger
    // set plus the penalty as the union. With 8 and 9 labels and penalty 2 that is 8 / 11, about
    // 72.7, so a threshold of 80 gives -1 without building the label sets again.
    if (pMinTreshold > double(qMin(n1, n2)) / double(qMax(n1, n2) + penalty) * 100)
        return -1;
    const QSet<TMD5Hash> l1 = SubtreeLabels(pFolderPair.Folder1NSLeft, pDirTree1Infos);
    const QSet<TMD5Hash> l2 = SubtreeLabels(pFolderPair.Folder2NSLeft, pDirTree2Infos);
    // The number of common labels is the same either way; walking the smaller set takes fewer
    // lookups.
    const QSet<TMD5Hash>& smaller = n1 <= n2 ? l1 : l2;
    const QSet<TMD5Hash>& larger = n1 <= n2 ? l2 : l1;
    qint64 common = 0;
    for (const TMD5Hash& label : smaller)
        if (larger.contains(label))
            ++common;
    // Equal label sets with penalty 0 divide a number by itself and give exactly 100, which is why
    // the climb and FilterNestedFullMatches can compare with 100 directly.
    return double(common) / double(n1 + n2 + penalty - common) * 100;
}

// ---------------------------------------------------------------------------
// Climb

namespace {

// True also for a folder paired with itself, as both comparisons include equality. It makes sense
// only when both sides are the same tree.
bool Nested(const TFolderPair& pPair, const TDirTreeInfoCollection& pInfos1,
            const TDirTreeInfoCollection& pInfos2)
{
    const qint64 x = pPair.Folder1NSLeft;
    const qint64 y = pPair.Folder2NSLeft;
    const TFolderInfo* fx = pInfos1.Find(x);
    const TFolderInfo* fy = pInfos2.Find(y);
    return (x <= y && fx && fx->NSRight >= y) || (y <= x && fy && fy->NSRight >= x);
}

// The swapped pair counts as the same only in one tree; in two trees the sides name different
// folders.
bool HoldsPair(const QList<TFolderPair>& pList, const TFolderPair& pPair, bool pOneTree)
{
    return pList.contains(pPair) || (pOneTree && pList.contains(pPair.Swapped()));
}

} // namespace

// Each candidate gets a climb of its own. Its scores collect in local and are merged into pResults
// when the climb ends, so that a full match found higher up can still discard the weaker pairs
// below it.
void TBottomUpHeuristic::CalculateDirTreeSimScores(const TAlgorithmConfig& pConfig,
                                                   const TDirTreeInfoCollection& pInfos1,
                                                   const TDirTreeInfoCollection& pInfos2,
                                                   TSimScoreResults& pResults)
{
    const bool oneTree = !pConfig.IsForest;
    const int threshold = pConfig.MinThreshold;
    IMetric& metric = *pConfig.Metric;
    THashList<TFolderPair> visited;
    QList<TFolderPair> pending;
    THashList<TFolderPair> candidates = pConfig.NonDisjointFolderPairsProvider->GetNonDisjointFolderPairs();
    TSimScoreResults local;

    auto addSimScore = [&](const TFolderPair& pair, double score) {
        // The candidates are not nested, but their climb can reach nested pairs; these may be
        // scored on the way and are not kept.
        if (oneTree && Nested(pair, pInfos1, pInfos2))
            return;
        auto it = local.find(score);
        if (it == local.end()) {
            local[score].append(pair);
            return;
        }
        if (oneTree && HoldsPair(it->second, pair, true))
            return;
        it->second.append(pair);
    };
    // Different candidates often climb to the same ancestors, so pairs already listed under the
    // score are skipped.
    auto merge = [&] {
        for (const auto& [score, pairs] : local) {
            QList<TFolderPair>& overall = pResults[score];
            for (const TFolderPair& pair : pairs)
                if (!HoldsPair(overall, pair, oneTree))
                    overall.append(pair);
        }
        local.clear();
    };
    // Fails when the parent is the start folder or lies before it, so a climb stops one level
    // below the start. With start 1 and a folder whose parent is 1, the folder counts as the last
    // one on its side.
    auto parentOf = [](const TDirTreeInfoCollection& infos, qint64 folder, qint64 start, qint64& parent) {
        const TFolderInfo* info = infos.Find(folder);
        if (!info || info->ParentNSLeft <= start)
            return false;
        parent = info->ParentNSLeft;
        return true;
    };

    // Sorted order keeps the run repeatable, since QHash order can differ between runs and the
    // visited pairs make the result depend on order. The reference points into candidates, which
    // must outlive the loop.
    const QList<TFolderPair>& order = candidates.SortedKeyList();
    const QString count = QString::number(order.size());
    int n = 0;
    for (const TFolderPair& candidate : order) {
        ++n;
        TDebug::Write(QString::asprintf("Calculating similarity score for folder pair %3d of ", n) + count +
                      "\r");
        local.clear();
        // Pairs of the previous climb become visited only now, so that a climb is not stopped by
        // pairs it has scored itself.
        for (const TFolderPair& pair : std::as_const(pending)) {
            visited.AddOrSetKey(pair);
            visited.AddOrSetKey(pair.Swapped());
        }
        pending.clear();
        // An earlier climb has scored this pair already, so it is not climbed from again.
        if (visited.ContainsKey(candidate))
            continue;

        double best = metric.CalculateFolderSimilarity(candidate, pInfos1, pInfos2, threshold);
        TFolderPair bestPair = candidate;
        if (best == 100)
            local.clear();
        if (best >= threshold)
            addSimScore(candidate, best);

        // Evaluates a pair of the climb; true when the climb stops.
        auto evaluate = [&](const TFolderPair& q) {
            const double s = metric.CalculateFolderSimilarity(q, pInfos1, pInfos2, threshold);
            // A pair scored by an earlier climb ends this one, except for a full match, which may
            // still lead to a larger full match above it. The score is therefore needed before
            // this test.
            if (visited.ContainsKey(q) && s < 100)
                return true;
            pending.append(q);
            // On a tie the later pair wins, and each round scores the pair with both parents last,
            // so the climb prefers to move up on both sides.
            if (s >= best) {
                best = s;
                bestPair = q;
            }
            // A full match replaces what this climb found before it: after 85 for (5, 20) and 100
            // for (4, 19) only (4, 19) remains, until pairs further up are added.
            if (s == 100)
                local.clear();
            if (s >= threshold)
                addSimScore(q, s);
            return false;
        };

        bool finished1 = false;
        bool finished2 = false;
        std::optional<TFolderPair> previousStart;
        // Each round tries up to three steps from the best pair. From (5, 20) with parents 4 and
        // 19 these are (4, 20), (5, 19) and (4, 19).
        for (;;) {
            const TFolderPair from = bestPair;
            // The last round found nothing better to start from, and going on would repeat it
            // without end.
            if (previousStart && *previousStart == from)
                break;
            previousStart = from;
            const qint64 b1 = from.Folder1NSLeft;
            const qint64 b2 = from.Folder2NSLeft;
            qint64 a1 = b1;
            if (!parentOf(pInfos1, b1, pConfig.DirTreeRoots.Folder1NSLeft, a1)) {
                a1 = b1;
                finished1 = true;
            }
            // In one tree the parent on side 1 is the other folder itself, so climbing on would
            // compare a folder with itself.
            if (oneTree && a1 == b2)
                break;
            // Once side 1 is finished, this is the pair the round started from. Once an earlier
            // round has finished side 2, the pair equals both and is left to the last step.
            if (!finished1 && !finished2 && evaluate({a1, b2}))
                break;
            qint64 a2 = b2;
            if (!parentOf(pInfos2, b2, pConfig.DirTreeRoots.Folder2NSLeft, a2)) {
                a2 = b2;
                finished2 = true;
            }
            // The two folders have the same parent, so moving both up would pair that parent with
            // itself.
            if (oneTree && a2 == a1)
                break;
            // When side 1 is finished, a1 equals b1, and the last step would score the pair just
            // evaluated a second time.
            std::optional<TFolderPair> justEvaluated;
            if (!finished2) {
                if (evaluate({b1, a2}))
                    break;
                justEvaluated = TFolderPair{b1, a2};
            }
            if (finished1 && finished2)
                break;
            const TFolderPair both{a1, a2};
            if (!(justEvaluated && *justEvaluated == both) && evaluate(both))
                break;
            // Tested only after the round, so a candidate below the threshold still gets one try
            // with its parents.
            if (threshold > best)
                break;
            // Lets the next round choose among its own pairs. After a best of 95, a round whose
            // best is 85 is still followed at threshold 80, whereas in the first round a parent
            // pair has to equal or beat the candidate to be climbed from.
            best = 0;
        }
        merge();
    }
    // 16 bytes are the two 64-bit numbers of a pair; the overhead of the hash is not included.
    TDebug::Write("\r\nSize of visited tree pairs: " + QString::number(qint64(visited.Count()) * 16) +
                  " Bytes");
}

// ---------------------------------------------------------------------------
// Nested full matches

void FilterNestedFullMatches(TSimScoreResults& pResults, const TDirTreeInfoCollection& pDirTree1Infos,
                             const TDirTreeInfoCollection& pDirTree2Infos)
{
    auto it = pResults.find(100.0);
    if (it == pResults.end())
        return;
    QList<TFolderPair>& full = it->second;
    // Both sides must lie strictly deeper. If 2 reaches to 9 and 20 to 30, (2, 20) encloses (4,
    // 22) but not (2, 22), which shares folder 2.
    auto encloses = [&](const TFolderPair& b, const TFolderPair& a) {
        const TFolderInfo* b1 = pDirTree1Infos.Find(b.Folder1NSLeft);
        const TFolderInfo* b2 = pDirTree2Infos.Find(b.Folder2NSLeft);
        return b1 && b2 && b.Folder1NSLeft < a.Folder1NSLeft && a.Folder1NSLeft <= b1->NSRight &&
               b.Folder2NSLeft < a.Folder2NSLeft && a.Folder2NSLeft <= b2->NSRight;
    };
    // Collected first, because both loops walk the list that the removal changes.
    QList<TFolderPair> removed;
    for (const TFolderPair& a : std::as_const(full))
        for (const TFolderPair& b : std::as_const(full))
            // A pair found the other way round is the same pair of folders.
            if (!(a == b) && (encloses(b, a) || encloses(b.Swapped(), a))) {
                removed.append(a);
                break;
            }
    for (const TFolderPair& pair : std::as_const(removed))
        full.removeAll(pair);
    // Leaves no score entry without pairs in the results.
    if (full.isEmpty())
        pResults.erase(it);
}

// ---------------------------------------------------------------------------
// Search

TSimScoreResults CalculateSimilarFolders(const TSimFolderSearchConfig& pSettings)
{
    TAlgorithmConfig algorithm = TAlgorithmConfig::Create(pSettings.MinThreshold);
    algorithm.DirTreeRoots = {pSettings.DirTree1RootNSLeft, pSettings.DirTree2RootNSLeft};
    algorithm.IsForest = pSettings.IsForest;
    // A new metric for each search, because it keeps its counts by the address of the collections,
    // and those live only as long as this call.
    algorithm.Metric = std::make_shared<TDuplicateLabelPenaltyMetric>();
    const TDBConnectionConfig db{pSettings.DBConnectionString, pSettings.DBType, pSettings.DBTable1Prefix,
                                 pSettings.DBTable2Prefix};
    TSimScoreResults results;
    TDirTreeInfoCollection infos1;
    std::unique_ptr<TDirTreeInfoCollection> separate;
    if (pSettings.IsForest)
        separate = std::make_unique<TDirTreeInfoCollection>();
    // Without a second tree this is infos1 itself, so one load serves both sides.
    TDirTreeInfoCollection& infos2 = separate ? *separate : infos1;
    QString error;
    // A failed load must not replace the stored pairs with none.
    if (!LoadDirTreeInfos(db, db.TablePrefixTree1, algorithm.DirTreeRoots.Folder1NSLeft, infos1, &error) ||
        (separate &&
         !LoadDirTreeInfos(db, db.TablePrefixTree2, algorithm.DirTreeRoots.Folder2NSLeft, infos2, &error)))
        throw EOleException(error, -1);
    // The provider keeps plain pointers to the local collections and must not be used after this
    // function returns.
    algorithm.NonDisjointFolderPairsProvider = std::make_shared<TNonDisjointFolderPairsProvider>(
        TNonDisjointFolderPairsConfig{db, algorithm.DirTreeRoots, &infos1, &infos2});
    TBottomUpHeuristic().CalculateDirTreeSimScores(algorithm, infos1, infos2, results);
    // The filter also tests swapped pairs, which is meaningful only when both sides are the same
    // tree.
    if (!pSettings.IsForest)
        FilterNestedFullMatches(results, infos1, infos2);
    return results;
}

void SearchSimilarFolders(const TSimFolderSearchConfig& pSettings)
{
    const TSimScoreResults results = CalculateSimilarFolders(pSettings);
    const TDBConnectionConfig db{pSettings.DBConnectionString, pSettings.DBType, pSettings.DBTable1Prefix,
                                 pSettings.DBTable2Prefix};
    // Reached only when the whole search succeeded. A search that found no pairs is a valid
    // outcome too and is passed on as an empty result.
    SaveSimScores(results, db, pSettings.SaveDBTableName);
}
