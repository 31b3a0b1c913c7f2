// An export of a whole branch reads it in bulk; the same export loading
// each level on demand must give the same bytes, on both engines.
#include "ScannedTree.h"

#include "BulkBranchReads.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "ExportOptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderEnumerator.h"
#include "HRMXMLExport.h"
#include "HTMLExport.h"
#include "OptionObjects.h"
#include "ProgramOptionsGuard.h"
#include "TestMariaDB.h"
#include "TextExport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TEntry {
    std::string Path; // a trailing '/' makes a folder
    int Size;
    int AgeDays = 0; // a file's last write this many days ago
};

class TLevelsTree {
public:
    explicit TLevelsTree(const std::vector<TEntry>& pEntries) : fTop(TestEnv::makeTempDir("levels"))
    {
        for (const auto& [path, size, age] : pEntries) {
            const std::filesystem::path full = fTop.toStdString() + '/' + path;
            if (path.ends_with('/')) {
                std::filesystem::create_directories(full);
                continue;
            }
            std::ofstream(full) << std::string(size, 'x');
            if (age > 0)
                std::filesystem::last_write_time(full, std::filesystem::file_time_type::clock::now() -
                                                           std::chrono::hours(24 * age));
        }
    }
    ~TLevelsTree() { QDir(fTop).removeRecursively(); }
    const QString& Top() const { return fTop; }

private:
    QString fTop;
};

// Four levels: folders with files and sub-folders, leaves with files, an
// empty folder; files made in an order their names do not follow.
std::vector<TEntry> LevelsEntries()
{
    return {{"z.txt", 10},       {"a.bin", 3000},      {"d1/", 0},       {"d1/f2", 5000},
            {"d1/f1", 100},      {"d1/d11/", 0},       {"d1/d11/g2", 2}, {"d1/d11/g1", 1},
            {"d1/d11/d111/", 0}, {"d1/d11/d111/h", 7}, {"d1/d12/", 0},   {"d1/d13/", 0},
            {"d1/d13/k", 9},     {"d2/", 0},           {"d2/m", 50},     {"d3/", 0}};
}

// More folders than the bulk reads fetch in one batch, so that later
// batches are fetched while earlier ones are written: 24 folders of three
// sub-folders each, files in every one, some folders empty.
std::vector<TEntry> WideEntries()
{
    std::vector<TEntry> entries;
    for (int i = 23; i >= 0; --i) {
        const std::string outer = "w" + std::to_string(i) + "/";
        entries.push_back({outer, 0});
        for (int j = 0; j < 3; ++j) {
            const std::string inner = outer + "s" + std::to_string(j) + "/";
            entries.push_back({inner, 0});
            for (int k = 0; k < (i + j) % 4; ++k)
                entries.push_back({inner + "f" + std::to_string(k), i * 10 + j + k});
        }
        if (i % 3)
            entries.push_back({outer + "top" + std::to_string(i), i});
    }
    return entries;
}

// Every level's children made in an order their sizes do not follow: two
// files of one size (the second made first), a folder's files that together
// lie between its sub-folders, a folder whose files outweigh its sub-folder.
std::vector<TEntry> OrderEntries()
{
    return {{"c_tie.txt", 300},
            {"a_small.txt", 10},
            {"b_tie.txt", 300},
            {"small_dir/", 0},
            {"small_dir/s_file.txt", 20},
            {"big_dir/", 0},
            {"big_dir/by_inner.txt", 1000},
            {"big_dir/bx_inner.txt", 4000},
            {"big_dir/sub_dir/", 0},
            {"big_dir/sub_dir/z_file.txt", 100},
            {"mid_dir/", 0},
            {"mid_dir/m_file.txt", 1000}};
}

// Files of several extensions (one of them in capitals, some without) and
// ages far from the bounds of the age classes, in folders three deep, with
// an empty folder and a folder of files only.
std::vector<TEntry> StatisticsEntries()
{
    return {{"top.txt", 10, 3},
            {"top", 20, 100},
            {"s1/", 0},
            {"s1/a.TXT", 300, 500},
            {"s1/b.txt", 40, 3},
            {"s1/c.bin", 5000, 1000},
            {"s1/t1/", 0},
            {"s1/t1/d.bin", 60, 100},
            {"s1/t1/u1/", 0},
            {"s1/t1/u1/e.log", 7, 3},
            {"s1/t2/", 0},
            {"s2/", 0},
            {"s2/f.log", 800, 1000},
            {"s2/g", 9, 500},
            // Keys of several lengths, some in more bytes than characters:
            // the longest decides how wide the grouped keys are read.
            {"s2/h.données", 11, 200},
            {"s2/i.ÄÖÜ", 12, 300},
            {"s1/t2/j.averyveryverylongextension", 13, 40},
            // Ordered as the engine pads the shorter with blanks: the tab
            // before the end.
            {"s1/k.tx", 14, 10},
            {"s1/t1/l.tx\t", 15, 10},
            // Extensions an accent apart in two folders: an engine whose
            // texts compare without accents gives one group for the folder
            // above both.
            {"s1/m.cafe", 16, 10},
            {"s1/t2/n.café", 17, 10}};
}

// A tree of the given number of folders, one file in each, for counting
// statements: ten folders at the top, the rest below them.
std::vector<TEntry> FoldersEntries(int pFolders)
{
    std::vector<TEntry> entries;
    for (int i = 0; i < pFolders; ++i) {
        const std::string folder = i < 10 ? "p" + std::to_string(i) + "/"
                                          : "p" + std::to_string(i % 10) + "/q" + std::to_string(i) + "/";
        entries.push_back({folder, 0});
        entries.push_back(
            {folder + "f" + std::to_string(i % 3) + (i % 2 ? ".txt" : ".bin"), 10 + i, 1 + i % 800});
    }
    return entries;
}

// The names in the order a report first mentions them (a missing one first).
std::vector<std::string> FirstMentions(const QByteArray& pReport, std::vector<std::string> pNames)
{
    std::stable_sort(pNames.begin(), pNames.end(), [&](const std::string& a, const std::string& b) {
        return pReport.indexOf(a.c_str()) < pReport.indexOf(b.c_str());
    });
    return pNames;
}

struct TCase {
    const char* Name;
    bool Xml;
    bool Csv;
    bool Branch;
    // The columns of the details list (owner and annotation among them),
    // else the medium's own (neither).
    bool DetailsColumns = true;
};

QByteArray ReadAll(const QString& pPath)
{
    QFile file(pPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class BulkExportTest : public ::testing::TestWithParam<TDBType> {
protected:
    static void SetUpTestSuite() { fTree = new TLevelsTree(LevelsEntries()); }
    static void TearDownTestSuite() { delete fTree; }
    void SetUp() override { fOut = TestEnv::makeTempDir("bulkout"); }
    void TearDown() override { QDir(fOut).removeRecursively(); }

    // The folder exported: the top folder, or its sub-folder "d1".
    static TFolderDataHM* Start(TScannedTree& pScan, bool pBranch)
    {
        TFolderDataHM* top = pScan.Top();
        if (!pBranch)
            return top;
        top->ExpandTreeNode(pScan.View(), nullptr, true, true);
        for (const auto& child : top->LoadedChildren())
            if (child->IsFolder() && child->GetName() == QLatin1String("d1"))
                return static_cast<TFolderDataHM*>(child.get());
        return nullptr;
    }

    // The export of a freshly loaded root, read back; the report's date and
    // each element's "current date" (both the time of writing, which moves
    // to the next minute between two exports now and then) are left out.
    QByteArray Export(TScannedTree& pScan, const TCase& pCase, bool pBulk)
    {
        pScan.Reload();
        TFolderDataHM* start = Start(pScan, pCase.Branch);
        EXPECT_NE(start, nullptr);
        if (!start)
            return QByteArray();
        const QString file = fOut + (pBulk ? "/bulk" : "/demand") + (pCase.Xml ? ".xml" : ".txt");
        bool written = false;
        if (pCase.Xml) {
            THRMXMLExport exporter;
            exporter.SetBulkReads(pBulk);
            written = exporter.Export(start, file, TRecursionLevel::Full(), nullptr, nullptr);
        } else {
            std::unique_ptr<TTextExport> exporter =
                pCase.Csv ? std::make_unique<TCSVExport>() : std::make_unique<TTextExport>();
            TMediaSettings settings(exporter->MediaType());
            settings.fIncludeHeader = false;
            settings.fIncludedObjectTypes = {htFolder, htFileCollection, htFile};
            settings.fUseDetailsViewColumns = pCase.DetailsColumns;
            exporter->SetMediaSettings(settings);
            exporter->SetBulkReads(pBulk);
            written = exporter->Export(start, file, TRecursionLevel::AllFiles(), nullptr, nullptr);
        }
        EXPECT_TRUE(written);
        return WithoutWritingTime(file);
    }

    // The report read back without the report's date and each element's
    // "current date", both the time of writing.
    static QByteArray WithoutWritingTime(const QString& pFile)
    {
        return QString::fromUtf8(ReadAll(pFile))
            .remove(QRegularExpression(QStringLiteral("<Date>[^<]*</Date>")))
            .remove(QRegularExpression(QStringLiteral("<CurrentData>[^<]*</CurrentData>")))
            .toUtf8();
    }

    // Each case exported with the bulk reads gives the bytes of the
    // on-demand export, which has more than the given lines.
    void ExpectBulkAsOnDemand(TScannedTree& pScan, std::initializer_list<TCase> pCases, qsizetype pMinLines)
    {
        for (const TCase& c : pCases) {
            SCOPED_TRACE(c.Name);
            const QByteArray demand = Export(pScan, c, false);
            const QByteArray bulk = Export(pScan, c, true);
            EXPECT_GT(demand.count('\n'), pMinLines);
            EXPECT_EQ(bulk.toStdString(), demand.toStdString());
        }
    }

    // Annotates a file of "d1" and, with blanks only, one of "d1/d11" in
    // the database.
    static void Annotate(TScannedTree& pScan)
    {
        pScan.Reload();
        TFolderDataHM* d1 = Start(pScan, true);
        ASSERT_NE(d1, nullptr);
        d1->ExpandTreeNode(pScan.View(), nullptr, true, true);
        TFolderDataHM* d11 = nullptr;
        for (const auto& child : d1->LoadedChildren())
            if (child->IsFolder() && child->GetName() == QLatin1String("d11"))
                d11 = static_cast<TFolderDataHM*>(child.get());
        ASSERT_NE(d11, nullptr);
        INodeReads* reads = NodeReadsOf(pScan.Root());
        ASSERT_NE(reads, nullptr);
        const struct {
            TFolderDataHM* Folder;
            const char* Name;
            const char* Note;
        } notes[] = {{d1, "f1", "noted; \"here\""}, {d11, "g1", "  "}};
        for (const auto& note : notes) {
            TFileCollectionHM files(reads->NodeConnection(), note.Folder, 0, false, false, nullptr);
            while (std::unique_ptr<TFileDataHM> file = files.GetNextFile())
                if (file->GetName() == QLatin1String(note.Name))
                    file->UpdateAnnotation(QString::fromUtf8(note.Note));
        }
    }

    static TLevelsTree* fTree;
    QString fOut;
};

TLevelsTree* BulkExportTest::fTree = nullptr;

TEST_P(BulkExportTest, ABranchReadInBulkIsExportedAsOneLoadedOnDemand)
{
    TScannedTree scan(fTree->Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();

    // The bulk reads serve a whole branch of the current data.
    TRecursionLevel every = TRecursionLevel::Full();
    every.HierarchicalObjectTypes.Include(htFile);
    TBulkBranchReads reads;
    ASSERT_TRUE(reads.Read(*scan.Top(), every));
    Annotate(scan);

    const TCase branchCsv = {"CSV of every file, branch", false, true, true};
    ExpectBulkAsOnDemand(scan,
                         {{"CSV of every file, root", false, true, false},
                          branchCsv,
                          {"text of every file, branch", false, false, true},
                          {"CSV without owner and annotation", false, true, false, false},
                          {"XML report, root", true, false, false},
                          {"XML report, branch", true, false, true}},
                         5);
    // Every file and folder below the branch is in the CSV report.
    const QByteArray csv = Export(scan, branchCsv, true);
    for (const char* name : {"f1", "f2", "g1", "g2", "h", "k", "d111", "d12", "d13"})
        EXPECT_TRUE(csv.contains(name)) << name;
    EXPECT_FALSE(csv.contains("z.txt"));
    EXPECT_TRUE(csv.contains(R"("noted; ""here""")")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("g1\",") && csv.contains(",\"  \"\r\n")) << csv.toStdString();
}

TEST_P(BulkExportTest, AWideRootReadInSeveralBatchesIsExportedAsOneLoadedOnDemand)
{
    const TLevelsTree wide(WideEntries());
    TScannedTree scan(wide.Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();

    ExpectBulkAsOnDemand(
        scan, {{"CSV of every file", false, true, false}, {"XML report", true, false, false}}, 100);
}

TEST_P(BulkExportTest, TextCsvAndHtmlReportsListEachFoldersChildrenAsTheTreeSortsThem)
{
    const TLevelsTree tree(OrderEntries());
    TScannedTree scan(tree.Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();

    // The tree's default: the largest first, the files of a folder as one
    // element among its sub-folders, equal sizes by name.
    const std::vector<std::string> bySize = {"big_dir", "bx_inner", "by_inner",  "sub_dir",
                                             "z_file",  "mid_dir",  "m_file",    "b_tie",
                                             "c_tie",   "a_small",  "small_dir", "s_file"};
    const struct {
        const char* Name;
        std::function<std::unique_ptr<TBaseExport>()> Make;
        const char* Suffix;
    } formats[] = {
        {"text", [] { return std::make_unique<TTextExport>(); }, ".txt"},
        {"CSV", [] { return std::make_unique<TCSVExport>(); }, ".csv"},
        {"static HTML", [] { return std::make_unique<TStaticHTMLExport>(); }, ".html"},
        {"expandable HTML", [] { return std::make_unique<TDynamicHTMLExport>(); }, ".html"},
    };
    for (const auto& format : formats) {
        for (const bool bulk : {false, true}) {
            for (const bool byName : {false, true}) {
                SCOPED_TRACE(std::string(format.Name) + (bulk ? ", bulk" : ", on demand") +
                             (byName ? ", by name" : ", by size"));
                scan.Reload();
                std::unique_ptr<TBaseExport> exporter = format.Make();
                TMediaSettings settings(exporter->MediaType());
                settings.fIncludeHeader = false;
                settings.fIncludedObjectTypes = {htFolder, htFile};
                exporter->SetMediaSettings(settings);
                exporter->SetBulkReads(bulk);
                if (byName)
                    exporter->SetChildOrder(TChildOrder(vt_Name));
                const QString file = fOut + "/ordered" + format.Suffix;
                ASSERT_TRUE(
                    exporter->Export(scan.Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
                const QByteArray report = ReadAll(file);
                if (!byName) {
                    EXPECT_EQ(FirstMentions(report, bySize), bySize);
                    continue;
                }
                // By name, whatever the sizes (the files node sorts by its own name).
                for (const std::vector<std::string>& names :
                     {std::vector<std::string>{"big_dir", "mid_dir", "small_dir"},
                      std::vector<std::string>{"a_small", "b_tie", "c_tie"},
                      std::vector<std::string>{"bx_inner", "by_inner", "sub_dir", "z_file"}})
                    EXPECT_EQ(FirstMentions(report, names), names);
            }
        }
    }
}

TEST_P(BulkExportTest, TheXMLReportsLeafStatisticsReadInBulkAreThoseEachLeafReadsItself)
{
    const TLevelsTree tree(StatisticsEntries());
    TScannedTree scan(tree.Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    scan.Host().ReadsTotals = true;

    // At the full level the leaves are files nodes and empty folders; one
    // level deep they are folders that sum everything below them.
    TRecursionLevel oneDeep = TRecursionLevel::Full();
    oneDeep.Value = 1;
    for (const TRecursionLevel& level : {TRecursionLevel::Full(), oneDeep}) {
        SCOPED_TRACE(level.Value);
        QByteArray reports[2];
        for (const bool bulk : {false, true}) {
            scan.Reload();
            THRMXMLExport exporter;
            exporter.SetBulkReads(bulk);
            const QString file = fOut + "/statistics.xml";
            ASSERT_TRUE(exporter.Export(scan.Top(), file, level, nullptr, nullptr));
            // Which spelling an engine shows for a group of several is its
            // own choice: the sums must agree, the spelling need not.
            reports[bulk] = WithoutWritingTime(file).replace("caf\xC3\xA9", "cafe");
        }
        EXPECT_EQ(reports[true].toStdString(), reports[false].toStdString());
        // The leaves carry their statistics: extensions, the files without
        // one, owners and files of several ages.
        const QByteArray& report = reports[true];
        for (const char* text : {"<TExtensionSizeArray>", "name=\".bin\"", "name=\".txt\"", "name=\".\"",
                                 "<TUserSizeArray>", "<FileAgeDistribution"})
            EXPECT_TRUE(report.contains(text)) << text;
        const QRegularExpression ageFiles(QStringLiteral("Days_\\d+=\"([1-9]\\d*)\""));
        EXPECT_TRUE(ageFiles.match(QString::fromUtf8(report)).hasMatch()) << report.toStdString();
    }
}

// An account that may not make temporary tables still gets the leaves'
// statistics of the whole root in a few statements, the same report.
TEST_P(BulkExportTest, TheXMLReportsStatisticsNeedNoTemporaryTables)
{
    if (GetParam() != MY_SQL)
        GTEST_SKIP() << "temporary tables group the texts on MariaDB only";
    const TLevelsTree tree(StatisticsEntries());
    TScannedTree scan(tree.Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    scan.Host().ReadsTotals = true;
    const auto report = [&](qint64& pStatements) {
        scan.Reload();
        const QString file = fOut + "/statistics.xml";
        const qint64 before = TDBConnection::MainThreadStatements();
        THRMXMLExport exporter;
        EXPECT_TRUE(exporter.Export(scan.Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
        pStatements = TDBConnection::MainThreadStatements() - before;
        // The volume's free bytes move between two reports.
        return QString::fromUtf8(WithoutWritingTime(file))
            .remove(QRegularExpression(QStringLiteral("<FreeBytesOnDrive>[^<]*</FreeBytesOnDrive>")))
            .toStdString();
    };
    qint64 statements = 0;
    const std::string expected = report(statements);

    TestMariaDB* server = TestMariaDB::Get();
    ASSERT_NE(server, nullptr);
    const QString database = GetConnectionStringDatabase(scan.ConnectionString());
    ASSERT_FALSE(database.isEmpty());
    const QString user = "hm_plain_" + database.right(12);
    QString output;
    ASSERT_TRUE(
        server->RunAsRoot(QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'plain-pw';"
                                  "GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER ON "
                                  "`%2`.* TO '%1'@'127.0.0.1';")
                              .arg(user, database),
                          &output))
        << output.toStdString();
    scan.Open(BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(),
                                    "{MySQL ODBC 5.1 Driver}", database, "plain-pw", user));
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    scan.Host().ReadsTotals = true;
    EXPECT_EQ(report(statements), expected);
    EXPECT_LE(statements, 10);
    server->RunAsRoot(QString("DROP USER '%1'@'127.0.0.1';").arg(user));
}

TEST_P(BulkExportTest, AFolderLoadedFromTheBulkReadsShowsTheChildrenItsOwnLoadShows)
{
    // Without empty folders: the zero-byte files count in the files view
    // only, the empty folder nowhere.
    const TLevelsTree tree(
        {{"zeros/", 0}, {"zeros/a", 0}, {"empty/", 0}, {"full/", 0}, {"full/b", 5}, {"c", 0}});
    TScannedTree scan(tree.Top(), GetParam());
    if (!scan.Unavailable().isEmpty())
        GTEST_SKIP() << scan.Unavailable().toStdString();
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    TProgramOptionsGuard options;
    options.Get()->SetShowEmptyFolders(false);
    const auto children = [&](bool pBulk) {
        scan.Reload();
        TFolderDataHM* top = scan.Top();
        if (pBulk) {
            TBulkBranchReads reads;
            EXPECT_TRUE(reads.Read(*top, TRecursionLevel::Full()));
            EXPECT_TRUE(reads.LoadFolder(*top));
        } else {
            top->ExpandTreeNode(scan.View(), nullptr, true, true);
        }
        QStringList names;
        for (const auto& child : top->LoadedChildren())
            names << child->GetName();
        names.sort();
        return names;
    };
    for (const TViewType view : {vt_Size, vt_Files}) {
        SCOPED_TRACE(view == vt_Files ? "files view" : "size view");
        options.Get()->SetViewType(view);
        const QStringList own = children(false);
        EXPECT_EQ(own.contains("zeros"), view == vt_Files) << own.join(' ').toStdString();
        EXPECT_FALSE(own.contains("empty"));
        EXPECT_EQ(children(true), own);
    }
}

TEST_P(BulkExportTest, AWholeTreeReportRunsAsManyStatementsForATenfoldTreeAndSortsTheTreeOnce)
{
    qint64 statements[2][2] = {};
    for (const int folders : {100, 1000}) {
        const TLevelsTree tree(FoldersEntries(folders));
        TScannedTree scan(tree.Top(), GetParam());
        if (!scan.Unavailable().isEmpty())
            GTEST_SKIP() << scan.Unavailable().toStdString();
        ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
        scan.Host().ReadsTotals = true;
        const bool large = folders == 1000;
        for (const bool xml : {true, false}) {
            SCOPED_TRACE(std::to_string(folders) + (xml ? " folders, XML" : " folders, CSV"));
            scan.Reload();
            const QString file = fOut + (xml ? "/count.xml" : "/count.csv");
            const int sorts = scan.Host().View.SortsDone;
            const qint64 before = TDBConnection::MainThreadStatements();
            bool written = false;
            // Each as the window and automation write a full branch.
            if (xml) {
                THRMXMLExport exporter;
                written = exporter.Export(scan.Top(), file, TRecursionLevel::Full(), nullptr, nullptr);
            } else {
                TCSVExport exporter;
                written = exporter.Export(scan.Top(), file, TRecursionLevel::Full(), nullptr, nullptr);
            }
            statements[xml][large] = TDBConnection::MainThreadStatements() - before;
            ASSERT_TRUE(written);
            // The window's tree takes the levels the walk loads and sorts
            // itself once, not after each of them.
            EXPECT_LE(scan.Host().View.SortsDone - sorts, 1);
            EXPECT_GT(ReadAll(file).count(large ? "q999" : "q99"), 0);
        }
    }
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XML" : "CSV");
        EXPECT_EQ(statements[xml][true], statements[xml][false]);
        EXPECT_LE(statements[xml][true], 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BulkExportTest, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return info.param == FIREBIRD ? "Firebird" : "MariaDB"; });
