/*
 * Searches a small folder tree for folders with the same file contents and checks the pairs that
 * end up in the result table. The database tests run on each engine of the suite: the fixture
 * creates the tables and fills them from two arrays, SearchSimilarFolders stores the pairs, and
 * TSimilarFolders reads them back. Failed, simultaneous and repeated stores must leave a complete
 * result table and no work tables. The tests further down need no database and cover the score,
 * the filter for nested pairs, the SQL texts and the order of the shown items.
 */
#include "SimilarFolders.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "Exceptions.h"
#include "SchemaSQL.h"
#include "SharedConnections.h"
#include "SimilarFolderResults.h"
#include "SimilarFolderSearch.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Makes a repeatable checksum from a small number: 1 gives the halves 1000003 and -7919. Different
// numbers differ in both halves, and the negative half exercises the sign in the signed database
// columns.
TMD5Hash Label(int pNumber)
{
    return TMD5::Int64ToMD5Hash(pNumber * 1000003LL, -pNumber * 7919LL);
}

// The tree of the search tests (NS_RIGHT is the highest NS_LEFT below):
//   1 /data            files: none
//   2 /data/A          h4        3 A/sub h1 h2     4 A/sub2 h3
//   5 /data/B          h4        6 B/sub h1 h2     7 B/sub2 h3
//   8 /data/C          h5 h6 h7 h8
//   9 /data/D          h5 h6 h7 h9
// plus a deleted folder row that shares NS_LEFT 5, a deleted file, an empty
// file and a file whose hashing failed (no low half, high half 0).
struct TFixtureFolder {
    // NSLeft and NSRight span a subtree, so a folder lies inside another if its NSLeft is within
    // that range: /data/A/sub with 3 is inside /data/A with 2 to 4. Parent 0 is stored as NULL.
    int Id, Parent, NSLeft, NSRight;
    const char* Path;
    // Size and FileCount include the folders below: /data/A has one file of 100 itself, plus 200
    // and 100 from its two subfolders.
    qint64 Size;
    int FileCount;
    bool Deleted;
};
// The last row shares NS_LEFT 5 with /data/B, so a query that forgot the deletion condition would
// also match /data/gone and change the expected rows.
const TFixtureFolder kFolders[] = {
    {1, 0, 1, 9, "/data", 1600, 16, false},      {2, 1, 2, 4, "/data/A", 400, 4, false},
    {3, 2, 3, 3, "/data/A/sub", 200, 2, false},  {4, 2, 4, 4, "/data/A/sub2", 100, 1, false},
    {5, 1, 5, 7, "/data/B", 400, 4, false},      {6, 5, 6, 6, "/data/B/sub", 200, 2, false},
    {7, 5, 7, 7, "/data/B/sub2", 100, 1, false}, {8, 1, 8, 8, "/data/C", 400, 4, false},
    {9, 1, 9, 9, "/data/D", 400, 4, false},      {10, 1, 5, 5, "/data/gone", 999, 1, true},
};
struct TFixtureFile {
    // Repeats the NSLeft of the parent folder and has to agree with kFolders, because the checksum
    // query selects this column from the files table.
    int Parent, ParentNSLeft;
    const char* Name;
    int Label; // 0: no checksum; -1: hashing failed
    qint64 Size;
    bool Deleted;
};
// The extra rows would spoil the score of C and D if they counted: "old" brings label 1 into C and
// "empty" brings label 10 into D, so the pair would no longer share 3 of 5 labels.
const TFixtureFile kFiles[] = {
    {2, 2, "a4", 4, 100, false},      {3, 3, "a1", 1, 100, false}, {3, 3, "a2", 2, 100, false},
    {4, 4, "a3", 3, 100, false},      {5, 5, "b4", 4, 100, false}, {6, 6, "b1", 1, 100, false},
    {6, 6, "b2", 2, 100, false},      {7, 7, "b3", 3, 100, false}, {8, 8, "c5", 5, 100, false},
    {8, 8, "c6", 6, 100, false},      {8, 8, "c7", 7, 100, false}, {8, 8, "c8", 8, 100, false},
    {9, 9, "d5", 5, 100, false},      {9, 9, "d6", 6, 100, false}, {9, 9, "d7", 7, 100, false},
    {9, 9, "d9", 9, 100, false},      {8, 8, "old", 1, 100, true}, {9, 9, "empty", 10, 0, false},
    {2, 2, "broken", -1, 100, false},
};

// The parameter is the database engine; each test starts with a fresh database that holds the tree
// of root T_1_.
class SimilarFolders : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("simfolders");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), dir, &whyNot);
        // An empty connection string means there is no database for this engine; the test is then
        // skipped with the reason. TearDown still runs, and by then connection is null.
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        connection = OpenDatabaseConnection(cs);
        CreateTree("T_1_");
    }
    void TearDown() override
    {
        // Both the fixture's connection and the shared ones are given up before the folder is
        // removed, since the database was set up with that folder.
        connection.reset();
        TADOConnectionAutoDictionary::FreeGlobalInstance();
        QDir(dir).removeRecursively();
    }

    // Creates and fills the tables of one root; a test that needs a second root calls it again
    // with another prefix.
    void CreateTree(const QString& prefix)
    {
        const TDBType dialect = GetParam();
        const QString dbName = dialect == MY_SQL ? GetConnectionStringDatabase(cs) : QString();
        for (TDBTableType table : {tt_folders, tt_files})
            connection->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, table,
                                                              TestEnv::sourceDir() + "/db/scripts", dbName,
                                                              prefix, dialect));
        // The two checksum columns are added to the table after the creation script, and this has
        // to happen before the inserts below name them.
        for (const char* column : {"MD5_CHECKSUM_LOW", "MD5_CHECKSUM_HIGH"})
            connection->Execute(GetAlterColumnQuery(dialect, TAlterColumnOperation::acAdd,
                                                    FilesTableName(prefix), column, QString(), an_DontChange,
                                                    0, ct_Int64));
        // Missing values are bound as typed nulls. A NULL DELETION_TIME marks a live row, any
        // number a deleted one. The name is the last part of the path, "sub" for "/data/A/sub".
        for (const TFixtureFolder& f : kFolders)
            connection->Execute(
                "INSERT INTO " + FoldersTableName(prefix) +
                    " (FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, FULL_PATH, C_REAL_SIZE, "
                    "C_FILE_COUNT, DELETION_TIME) VALUES (?,?,?,?,?,?,?,?,?)",
                {f.Id, f.Parent ? QVariant(f.Parent) : QVariant(QMetaType(QMetaType::Int)), f.NSLeft,
                 f.NSRight, QString(f.Path).section('/', -1), QString(f.Path), f.Size, f.FileCount,
                 f.Deleted ? QVariant(46000.0) : QVariant(QMetaType(QMetaType::Double))});
        int id = 0;
        for (const TFixtureFile& f : kFiles) {
            // Both halves start as null. A positive label fills them both, while -1 sets just the
            // high half to 0 and leaves the low one null.
            QVariant low(QMetaType(QMetaType::LongLong));
            QVariant high(QMetaType(QMetaType::LongLong));
            if (f.Label > 0) {
                qint64 l = 0, h = 0;
                TMD5::ToInt64(Label(f.Label), l, h);
                low = l;
                high = h;
            } else if (f.Label < 0) {
                high = qint64(0);
            }
            connection->Execute(
                "INSERT INTO " + FilesTableName(prefix) +
                    " (FI_ID, PARENT_ID, PARENT_NSLEFT, CURRENT_NAME, C_REAL_SIZE, DELETION_TIME, "
                    "MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH) VALUES (?,?,?,?,?,?,?,?)",
                {++id, f.Parent, f.ParentNSLeft, QString(f.Name), f.Size,
                 f.Deleted ? QVariant(46000.0) : QVariant(QMetaType(QMetaType::Double)), low, high});
        }
    }

    // With a threshold of 80 the full match of A and B is stored, and C and D with 60 are not.
    TSimFolderSearchConfig Settings(const QString& prefix = "T_1_") const
    {
        return TSimFolderSearchConfig::Create(cs, GetParam(), prefix, 80);
    }
    // Reads the table in a fixed order so that whole lists can be compared. Values become text,
    // because the engines may return different number types; only the score in column 4 is
    // compared as a number, so "100" and "100.0" cannot differ.
    QList<QVariantList> ResultRows(const QString& table = "T_1_SimScores")
    {
        QList<QVariantList> rows;
        auto rs = connection->Query("SELECT FOLDER1, FOLDER2, FOLDER1_NSRIGHT, FOLDER2_NSRIGHT, SIM_SCORE, "
                                    "FOLDER1_FULL_PATH, FOLDER1_SIZE, FOLDER1_FILECOUNT, FOLDER2_FULL_PATH, "
                                    "FOLDER2_SIZE, FOLDER2_FILECOUNT FROM " +
                                    table + " ORDER BY FOLDER1, FOLDER2");
        for (; !rs->Eof(); rs->MoveNext()) {
            QVariantList row;
            for (int i = 0; i < 11; ++i)
                row << (i == 4 ? QVariant(rs->Field(i).toDouble()) : QVariant(rs->Field(i).toString()));
            rows << row;
        }
        return rows;
    }
    // Follows the column order of the SELECT in ResultRows: A spans 2 to 4 and B spans 5 to 7.
    const QVariantList kExpectedPair{"2", "5", "4", "7", 100.0, "/data/A", "400", "4", "/data/B", "400", "4"};

    QString dir;
    QString cs;
    TDBConnectionPtr connection;
};

} // namespace

// The subfolders 3 and 6, and 4 and 7, match fully as well, but they lie inside the pair 2 and 5
// and are left out.
TEST_P(SimilarFolders, IdenticalSiblingsAreStoredOnceAndNestedOrWeakPairsAreNot)
{
    SearchSimilarFolders(Settings());
    EXPECT_EQ(ResultRows(), QList<QVariantList>{kExpectedPair});
    // At a lower threshold the 60 pair of C and D is found as well.
    TSimScoreResults results =
        CalculateSimilarFolders(TSimFolderSearchConfig::Create(cs, GetParam(), "T_1_", 50));
    ASSERT_EQ(results.size(), 2u);
    // Scores are sorted upwards, so the first entry is the weakest: C and D share 3 of 5
    // checksums, which makes 60.
    EXPECT_EQ(results.begin()->first, 60.0);
    EXPECT_EQ(results.begin()->second, (QList<TFolderPair>{{8, 9}}));
    // A second run gives the same table; no work table is left.
    SearchSimilarFolders(Settings());
    EXPECT_EQ(ResultRows(), QList<QVariantList>{kExpectedPair});
    // The comparison ignores case because engines may change the case of unquoted table names.
    for (const QString& table : connection->Database().tables())
        EXPECT_FALSE(table.contains("SimScoresTMP", Qt::CaseInsensitive)) << table.toStdString();
}

TEST_P(SimilarFolders, AFailedLoadKeepsThePreviousResults)
{
    SearchSimilarFolders(Settings());
    // A live file in a folder that is gone makes the load fail.
    connection->Execute("UPDATE T_1_FOLDERS SET DELETION_TIME=46000 WHERE FO_ID=4");
    // File a3 is still live while its folder 4 is marked deleted; the search throws, and the pair
    // of the earlier run must remain readable.
    EXPECT_THROW(SearchSimilarFolders(Settings()), EOleException);
    EXPECT_EQ(ResultRows(), QList<QVariantList>{kExpectedPair});
    // The tree has to be whole again here, otherwise the next search would throw for the same
    // reason and not because of the lost connection.
    connection->Execute("UPDATE T_1_FOLDERS SET DELETION_TIME=NULL WHERE FO_ID=4");
    if (GetParam() == MY_SQL) {
        // The server drops the search's connection: the error is raised, the pairs stay.
        const QString id = TSimilarFolderConnection(cs)->Query("SELECT CONNECTION_ID()")->Field(0).toString();
        connection->Execute("KILL " + id);
        EXPECT_THROW(SearchSimilarFolders(Settings()), std::exception);
        EXPECT_EQ(ResultRows(), QList<QVariantList>{kExpectedPair});
        // Drops the broken connection, so that the search below opens a new one.
        TADOConnectionAutoDictionary::FreeGlobalInstance();
    }
    // A root without results: an empty table.
    connection->Execute("DELETE FROM T_1_FILES");
    // Without files there are no checksums to compare, yet the store still replaces the old pair
    // by an empty table.
    SearchSimilarFolders(Settings());
    EXPECT_TRUE(ResultRows().isEmpty());
}

TEST_P(SimilarFolders, StoresAtOnceAllComplete)
{
    CreateTree("T_2_");
    // Left-overs of an interrupted store of root 1 go with its next store.
    connection->Execute(TSimScoresSQL::CreateWorkTable(GetParam(), "T_1_SimScoresTMPZZZZZZ"));
    QString error1, error2;
    // An exception that left a thread function would end the whole program, so its text is passed
    // out through the reference and checked after the join.
    auto store = [&](const QString& prefix, QString& error) {
        try {
            SearchSimilarFolders(Settings(prefix));
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        }
        // Done on the thread that ran the search, because a Qt database connection may only be
        // used by the thread that opened it.
        TADOConnectionAutoDictionary::FreeGlobalInstance();
    };
    QString error3;
    // The first and third threads store the same root and so compete for one result table, while
    // the second works on another root. std::ref is needed because std::thread copies its
    // arguments.
    std::thread first(store, QString("T_1_"), std::ref(error1));
    std::thread second(store, QString("T_2_"), std::ref(error2));
    std::thread third(store, QString("T_1_"), std::ref(error3));
    // All threads are joined before the error texts are read, since until then a thread may still
    // write to its own.
    first.join();
    second.join();
    third.join();
    for (const QString& error : {error1, error2, error3})
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(ResultRows("T_1_SimScores"), QList<QVariantList>{kExpectedPair});
    EXPECT_EQ(ResultRows("T_2_SimScores"), QList<QVariantList>{kExpectedPair});
    // Covers the left-over table ending in ZZZZZZ as well, which the stores of root 1 have to
    // remove.
    for (const QString& table : connection->Database().tables())
        EXPECT_FALSE(table.contains("SimScoresTMP", Qt::CaseInsensitive)) << table.toStdString();
}

TEST_P(SimilarFolders, StoresOfTwoProgramsAtOnceAllComplete)
{
    // Two programs store the root's result again and again, as the GUI and
    // the service do, into the root's result table.
    constexpr int Runs = 4;
    SearchSimilarFolders(Settings());
    QProcess programs[2];
    // Both programs are started before either is waited for, so their runs can overlap.
    for (QProcess& program : programs) {
        program.start(HM_SIMSCORES_STORE, {cs, "T_1_", QString::number(Runs)});
        ASSERT_TRUE(program.waitForStarted());
    }
    for (QProcess& program : programs) {
        // Waits up to one minute for each program. If this fails, the QProcess destructors end
        // what is still running.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    EXPECT_EQ(ResultRows(), QList<QVariantList>{kExpectedPair});
    for (const QString& table : connection->Database().tables())
        EXPECT_FALSE(table.contains("SimScoresTMP", Qt::CaseInsensitive)) << table.toStdString();
}

TEST_P(SimilarFolders, TheLoaderListsPairsMarksDuplicatesAndJoinsPaths)
{
    TSimilarFolders loader(cs, GetParam(), "T_1_");
    EXPECT_FALSE(loader.LoadSimilarFolders(1, 9)) << "no result table yet";
    EXPECT_TRUE(loader.Data().empty());

    // A stored result with a nested pair and a small pair beside the main one.
    TSimScoreResults results;
    // Pairs are given by NSLeft. SaveSimScores writes them unfiltered, so the nested pair 3 and 6
    // reaches the table, and hiding it is left to FilterChildFolderPairs.
    results[100.0] = {{2, 5}, {3, 6}};
    results[85.0] = {{8, 9}};
    SaveSimScores(results, {cs, GetParam(), "T_1_", "T_1_"}, "T_1_SimScores");
    ASSERT_TRUE(loader.LoadSimilarFolders(1, 9));
    ASSERT_EQ(loader.Data().size(), 3u);
    QList<const TSimFolderPair*> shown;
    loader.FilterChildFolderPairs(shown);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->Folder1NSLeft, 2);
    EXPECT_EQ(shown[0]->Folder2Path, "/data/B");
    EXPECT_EQ(shown[1]->SimScore, 85.0);
    loader.SimFilterValue = 90;
    // The list is emptied first, so the count covers this call alone: 85 falls below the filter of
    // 90 and only the full match is left.
    shown.clear();
    loader.FilterChildFolderPairs(shown);
    EXPECT_EQ(shown.size(), 1);
    // Both folders of a pair must lie within 5 to 9. The pairs 2 and 5, and 3 and 6, have one side
    // outside, so just 8 and 9 remain.
    ASSERT_TRUE(loader.LoadSimilarFolders(5, 9));
    EXPECT_EQ(loader.Data().size(), 1u) << "only pairs inside the folder";

    // C against D: three shared checksums; h8 and h9 are each one side's.
    loader.LoadDuplicates(2, 4, 5, 7);
    loader.LoadDuplicates(8, 8, 9, 9);
    // A and B share four checksums, C and D three; if the sets piled up, this would be 7.
    EXPECT_EQ(loader.DuplicateFiles().size(), 3) << "the previous comparison's checksums went";
    TSimFolderTreeData tree;
    // Puts both sides of the comparison into the tree, keyed by NSLeft; the same folder on both
    // sides is refused with an exception.
    loader.LoadFolders(8, 9, tree);
    ASSERT_EQ(tree.size(), 2);
    EXPECT_THROW(loader.LoadFolders(8, 8, tree), EInvalidArgumentValue);
    loader.LoadFiles(8, tree);
    // Folder 42 is not in the tree; asking for its files must not throw.
    loader.LoadFiles(42, tree);
    const TSimFolderBaseData& c = *tree[8];
    EXPECT_FALSE(c.IsDuplicate);
    ASSERT_EQ(c.Files.size(), 4u) << "the deleted file stays out";
    for (const auto& file : c.Files) {
        // The files table was filled with bare names, so the path has to be joined from the
        // folder's path and the name.
        EXPECT_EQ(file->FullPath, "/data/C/" + file->Name);
        // The marks follow the checksums collected by LoadDuplicates above: h5 to h7 are on both
        // sides, h8 is only in C.
        EXPECT_EQ(file->IsDuplicate, file->Name != "c8") << file->Name.toStdString();
        EXPECT_TRUE(file->IsFile());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SimilarFolders, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return info.param == FIREBIRD ? "Firebird" : "MariaDB"; });

// ---------------------------------------------------------------------------
// Without a database

namespace {

// One folder per label set, each directly below the start folder 1.
TDirTreeInfoCollection Folders(const QList<QList<int>>& pLabelSets, const QList<int>& pFileCounts)
{
    // Entries are keyed by NSLeft. Number 1 is the start folder, so the sets get 2, 3 and so on;
    // two sets give the start folder an NSRight of 3. Each of the others is a leaf whose NSRight
    // equals its own number.
    TDirTreeInfoCollection infos;
    TFolderInfo& top = infos.Put(1);
    top.NSRight = pLabelSets.size() + 1;
    for (int i = 0; i < pLabelSets.size(); ++i) {
        TFolderInfo& f = infos.Put(i + 2);
        f.NSRight = i + 2;
        f.ParentNSLeft = 1;
        // Given apart from the labels, so that a folder can have more files than different
        // checksums.
        f.FileCount = pFileCounts[i];
        for (int label : pLabelSets[i])
            f.Labels.AddOrSetKey(Label(label));
    }
    return infos;
}

} // namespace

TEST(SimilarFolderMetric, ScoresAndPrunes)
{
    // The score is the shared labels against all different labels, lowered by files that add none:
    // two shared labels and two surplus files give 2 of 4, that is 50.
    struct Case {
        QList<int> labels1, labels2;
        int files1, files2, threshold;
        // -1 means the pair was given up without a score: with 10 labels against 2, at most 2 of
        // 10 can be shared, so 80 is out of reach. Equal label counts allow no such shortcut,
        // hence 60 is computed even at threshold 80.
        double expected;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 5}, 4, 4, 0, 60},                // 3 of 5
        {{1, 2, 3, 4}, {1, 2, 3, 5}, 4, 4, 80, 60},               // computed, below the threshold
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2}, 10, 2, 80, -1}, // pruned
        {{1, 2}, {1, 2}, 2, 2, 80, 100},                          // identical
        {{1, 2}, {1, 2}, 4, 2, 0, 50},                            // two files more that add no label
        {{}, {1}, 1, 1, 0, 0},                                    // no labels
    };
    for (const Case& c : cases) {
        // The two folders get the numbers 2 and 3, and the same collection serves as both sides of
        // the comparison.
        const TDirTreeInfoCollection infos = Folders({c.labels1, c.labels2}, {c.files1, c.files2});
        TDuplicateLabelPenaltyMetric metric; // one per search: it keeps counts of the folders it saw
        EXPECT_DOUBLE_EQ(metric.CalculateFolderSimilarity({2, 3}, infos, infos, c.threshold), c.expected)
            << c.files1 << "/" << c.files2 << " threshold " << c.threshold;
    }
}

TEST(SimilarFolderMetric, NestedFullMatchesLeaveOnlyTheEnclosingPair)
{
    TDirTreeInfoCollection infos;
    // Folder 3 lies within 2 to 4 and folder 6 within 5 to 7, so the pair 3 and 6 is enclosed on
    // both sides by the pair 2 and 5.
    for (auto [left, right] : {std::pair{1, 9}, {2, 4}, {3, 3}, {5, 7}, {6, 6}})
        infos.Put(left).NSRight = right;
    TSimScoreResults results;
    results[100.0] = {{2, 5}, {3, 6}};
    results[90.0] = {{3, 6}};
    FilterNestedFullMatches(results, infos, infos);
    EXPECT_EQ(results[100.0], (QList<TFolderPair>{{2, 5}}));
    EXPECT_EQ(results[90.0], (QList<TFolderPair>{{3, 6}})) << "other scores stay";
}

TEST(SimilarFolderSQL, StatementsTakeOnlyNumbersAndCheckedPrefixes)
{
    // Runs through the dialects as text alone, so engines that no test database covers are checked
    // too.
    for (TDBType dialect : {MS_SQL_SERVER, MS_ACCESS, ORACLE, MY_SQL, IBM_DB2, FIREBIRD}) {
        const QString labels = TSimilarFolderSQL::LabelsQuery(dialect, "T_1_", 1);
        EXPECT_TRUE(
            labels.startsWith("SELECT PARENT_NSLEFT, MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH FROM T_1_FILES"));
        EXPECT_TRUE(labels.contains(NotDeletedCondition(dialect)));
        const QString folders = TSimilarFolderSQL::FolderInfosQuery(dialect, "T_1_", 1);
        EXPECT_TRUE(folders.contains(NotDeletedCondition(dialect, "f1"))) << folders.toStdString();
        const QString pairs = TSimilarFolderSQL::CandidatePairsQuery(dialect, "T_1_", "T_1_", {1, 1}, 90, 90);
        EXPECT_TRUE(pairs.startsWith("SELECT DISTINCT t1.PARENT_NSLEFT")) << pairs.toStdString();
        // The range has to appear twice, once for each side of the join.
        EXPECT_EQ(pairs.count("(PARENT_NSLEFT BETWEEN 1 AND 90)"), 2);
        // Within one root this condition keeps a folder from matching itself and lists each pair
        // once. Between two roots the numbers are unrelated, and the condition would lose valid
        // pairs, so it must be absent there.
        EXPECT_TRUE(pairs.contains("AND (t1.PARENT_NSLEFT < t2.PARENT_NSLEFT)"));
        EXPECT_FALSE(TSimilarFolderSQL::CandidatePairsQuery(dialect, "T_1_", "T_2_", {1, 1}, 9, 9)
                         .contains("t1.PARENT_NSLEFT < t2.PARENT_NSLEFT"));
        // The folders table is joined once per side to fetch paths and sizes. Each join needs its
        // own deletion condition, because a deleted row can share an NS_LEFT with a live one.
        const QString copy = TSimScoresSQL::CopyToResultTable(dialect, "T_1_SimScores", "W", "T_1_FOLDERS");
        EXPECT_TRUE(
            copy.endsWith(" FROM W sc, T_1_FOLDERS f1, T_1_FOLDERS f2 WHERE sc.FOLDER1 = f1.NS_LEFT AND " +
                          NotDeletedCondition(dialect, "f1") + " AND sc.FOLDER2 = f2.NS_LEFT AND " +
                          NotDeletedCondition(dialect, "f2")))
            << copy.toStdString();
        const QString create = TSimScoresSQL::CreateResultTable(dialect, "T_1_SimScores");
        EXPECT_TRUE(create.contains("FOLDER1_FULL_PATH " + ColumnTypeDDL(ct_UnicodeString, 500, dialect)));
        // Oracle does not accept AS before a table alias, the other dialects get it.
        EXPECT_TRUE(TSimilarFolders::DuplicatesQuery(dialect, "T_1_FILES", 2, 4, 5, 7)
                        .contains(dialect == ORACLE ? ") f2 " : ") AS f2 "));
    }
    // A table name cannot be bound as a parameter, so the prefix becomes part of the statement
    // text and anything with spaces, quotes, semicolons or dashes is refused; a schema name with a
    // dot is accepted.
    for (const char* bad : {"T_1_; DROP TABLE ROOTS", "a b", "x'", "T_1_--"})
        EXPECT_THROW(TSimilarFolderSQL::LabelsQuery(FIREBIRD, bad, 1), EInvalidArgumentValue) << bad;
    EXPECT_EQ(TSimilarFolderSQL::CheckedTablePrefix("hm.T_1_"), "hm.T_1_");
    // Two tags in a row must differ, so that runs at the same time do not share a work table.
    const QString tag = TSimScoresSQL::NewRunTag();
    EXPECT_EQ(tag.size(), 6);
    EXPECT_NE(tag, TSimScoresSQL::NewRunTag());
    // A prefix of 12 characters, the 12 of SimScoresTMP and a tag of 6 make 30, within the limit
    // checked here.
    EXPECT_LE(TSimScoresSQL::WorkTableName("TX123456789A", tag).size(), 31);
}

TEST(SimilarFolderPairs, ColumnsAndOrder)
{
    const TSimFolderPair pair(2, 5, 4, 7, "/data/A", "/data/B", 66.5, 2048, 1024, 1234, 3);
    const TSizeFormat plain = TSizeFormat::Create(TSizeFormat::Default.SizeUnit, 1, iuNoUnit);
    // These two column types are reused for the names of the pair: vt_FullPath shows the first
    // folder and vt_PathWithoutName the second, each without its path.
    EXPECT_EQ(pair.GetFormattedString(vt_FullPath, plain), "A");
    EXPECT_EQ(pair.GetFormattedString(vt_PathWithoutName, plain), "B");
    EXPECT_EQ(pair.GetPlainSize(vt_Alloc), 1024);
    EXPECT_EQ(pair.GetPlainSize(vt_Folders), 3);
    EXPECT_THROW(pair.GetPlainSize(vt_Percent), EUnknownEnumException);
    EXPECT_THROW(pair.GetFormattedString(vt_Owner, plain), EUnknownEnumException);
    // A score above 100 is no valid percentage: it is shown as "N/A", but sorting still uses the
    // number, so 66.5 comes before 101.
    const TSimFolderPair broken(2, 5, 4, 7, "/a", "/b", 101, 0, 0, 0, 0);
    EXPECT_EQ(broken.GetFormattedString(vt_Percent, plain), "N/A");
    EXPECT_EQ(pair.Compare(broken, vt_Percent), -1);
    EXPECT_EQ(pair.Compare(broken, vt_Size), 1);
    EXPECT_EQ(pair.Compare(broken, vt_FullPath), 0) << "names compare ignoring case";

    TSimFolderBaseData folder;
    folder.NSRight = 4;
    folder.Name = "b";
    auto file = TSimFolderBaseData::CreateStubFile("a", 10, Label(1), "/x/a", false);
    auto stubFolder = TSimFolderBaseData::CreateStubFolder(7, "c", 0, Label(1), "/x/c", false);
    EXPECT_TRUE(file->IsStub() && file->IsFile());
    EXPECT_TRUE(stubFolder->IsStub());
    EXPECT_FALSE(stubFolder->IsFile());
    // By name alone "a" would come before "b"; the kind is compared first, so the folder leads.
    EXPECT_EQ(folder.Compare(*file), -1) << "folders first";
    EXPECT_EQ(folder.Compare(*stubFolder), -1) << "by name";
    // "A" and "a" count as the same name, so the size decides, and 20 comes before 10.
    auto bigger = TSimFolderBaseData::CreateStubFile("A", 20, Label(1), "/x/A", false);
    EXPECT_EQ(bigger->Compare(*file), -1) << "equal names: larger first";
}
