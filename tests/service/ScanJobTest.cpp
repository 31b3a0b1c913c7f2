// Scans of real folder trees into an embedded Firebird file and the private
// MariaDB server: first scans, update scans with their inserts, updates,
// versions and deletions, the root's row, pause, abort and several threads.
#include "ScanJob.h"
#include "AgentEventLog.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "FileSystemEnumerator.h"
#include "FolderDataHM.h"
#include "FolderReader.h"
#include "Format.h"
#include "HierarchicalEnumeratorFactory.h"
#include "ProcessorTimes.h"
#include "RootKinds.h"
#include "RootOptions.h"
#include "RootScan.h"
#include "RootsRecord.h"
#include "ScanController.h"
#include "ServiceScanDataBase.h"
#include "StoredTreeCheck.h"
#include "SysErrors.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Prefix = "S_1_";

// Called by the test enumerator before every step of a listing, with the
// listed folder's path; may raise or wait.
std::function<void(const QString& folder)> gBeforeNext;
std::mutex gHookLock;

// The file-system enumerator behind a URL of its own, so that a test can
// make a listing fail or wait.
class TTestEnumerator : public TBaseHierarchicalEnumerator {
public:
    explicit TTestEnumerator(IHierarchicalEnumeratorPtr inner) : fInner(std::move(inner)) {}
    static IHierarchicalEnumeratorPtr CreateFor(const QString& url,
                                                const THierarchicalEnumeratorOptions& options)
    {
        if (!url.startsWith("testfs://"))
            return nullptr;
        return std::make_shared<TTestEnumerator>(
            THierarchicalEnumeratorFactory::CreateForPath(url.mid(9), options));
    }
    static IHierarchicalEnumeratorPtr CreateForPath(const QString&, const THierarchicalEnumeratorOptions&)
    {
        return nullptr;
    }
    bool Next() override
    {
        std::function<void(const QString&)> hook;
        {
            std::lock_guard<std::mutex> lock(gHookLock);
            hook = gBeforeNext;
        }
        if (hook)
            hook(fInner->GetEnumeratedPath());
        return fInner->Next();
    }
    void Reset() override { fInner->Reset(); }
    void CalculateObjectSize(ISizeData& s) override { fInner->CalculateObjectSize(s); }
    QString GetOwner() override { return fInner->GetOwner(); }
    TAttributes GetAttributes() override { return fInner->GetAttributes(); }
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override
    {
        IHierarchicalEnumeratorPtr child = fInner->GetChildHierachicalEnumerator();
        return child ? std::make_shared<TTestEnumerator>(child) : nullptr;
    }
    QString GetEnumeratedPath() override { return fInner->GetEnumeratedPath(); }
    qint64 GetSize() override { return fInner->GetSize(); }
    qint64 GetPlainSize() override { return fInner->GetPlainSize(); }
    QString GetObjectName() override { return fInner->GetObjectName(); }
    QString GetFullPath() override { return fInner->GetFullPath(); }
    TKovFileTime LastAccessDate() override { return fInner->LastAccessDate(); }
    TKovFileTime LastChangeDate() override { return fInner->LastChangeDate(); }
    TKovFileTime CreationDate() override { return fInner->CreationDate(); }

private:
    IHierarchicalEnumeratorPtr fInner;
};

// A local root whose walk goes through the test enumerator.
class TTestWinRoot : public TWinRootData {
public:
    TTestWinRoot() : TWinRootData(nullptr, nullptr) {}
    QString GetPathForEnumeratorFactory() const override { return "testfs://" + FullPath(); }
};

void WriteFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
}

class ScanJobOnEngine : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        TFileSystemEnumerator::RegisterWithFactory();
        static std::once_flag once;
        std::call_once(once, [] {
            THierarchicalEnumeratorFactory::RegisterEnumerator<TTestEnumerator>("TTestEnumerator", true);
        });
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        agentEvents.Clear();
        tree = TestEnv::makeTempDir("tree");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("scan"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(gHookLock);
            gBeforeNext = nullptr;
        }
        root.reset();
    }

    // The ROOTS row of the tree and its root, holding a fresh writer.
    void MakeRoot(bool viaTestEnumerator = false, int historyDays = 30)
    {
        auto writer = NewWriter();
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
               "VALUES (?, 'S_1', '', 0, ?, '')",
               {tree, historyDays});
        rootId = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        if (viaTestEnumerator) {
            auto r = std::make_unique<TTestWinRoot>();
            const TDBRecordSetPtr rows =
                Check()->Query(TCustomRootData::GetRootsQuery(QString()) + " WHERE ROOT_ID=?", {rootId});
            const TRootsRecord record = TRootsRecord::FromRecordSet(*rows);
            r->AfterConstruction(&record);
            root = std::move(r);
        } else {
            root = TRootScan::LoadRoot(Check(), rootId);
        }
        ASSERT_TRUE(root);
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
    }
    std::unique_ptr<TServiceScanDataBase> NewWriter()
    {
        return std::make_unique<TServiceScanDataBase>(cs, 30, Prefix, QString(), true, false, false, true);
    }
    TServiceScanDataBase& Writer() { return *TServiceScanDataBase::Of(*root); }
    QVariant RootValue(const QString& column)
    {
        return Value("SELECT " + column + " FROM ROOTS WHERE ROOT_ID = ?", {rootId});
    }

    // The stored rows are the tree's, and sound among themselves.
    void ExpectStoredRowsMatchTheTree()
    {
        const QStringList problems = TStoredTreeCheck::Problems(Check(), Prefix, tree);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    QVariant FileColumn(const QString& name, const QString& column)
    {
        return Value("SELECT " + column + " FROM " + Prefix + "FILES WHERE CURRENT_NAME = ?", {name});
    }
    QVariant FolderColumn(const QString& name, const QString& column)
    {
        return Value("SELECT " + column + " FROM " + Prefix + "FOLDERS WHERE CURRENT_NAME = ?", {name});
    }

    void MakeTree()
    {
        WriteFile(tree + "/top.txt", 100);
        WriteFile(tree + "/a/one.dat", 5000);
        WriteFile(tree + "/a/two.dat", 1);
        WriteFile(tree + "/a/b/three.log", 70000);
        WriteFile(tree + "/a/b/c/four", 0);
        WriteFile(tree + "/gone/x/old.txt", 300);
        WriteFile(tree + "/gone/keep.txt", 10);
        QDir().mkpath(tree + "/empty");
    }

    QString tree;
    int rootId = 0;
    std::unique_ptr<TCustomRootData> root;
    // The scan's entries in the event log since the test began.
    TAgentEventLog agentEvents;
};

// The stored rows an update scan reads per block of folders are those read
// folder by folder, whether the block's keys run together or lie scattered
// and whether the walk or a reader ahead of it read them; each folder is
// handed out once, and a folder asked for again is read alone.
TEST_P(ScanJobOnEngine, StoredRowsReadTogetherAreThoseReadAlone)
{
    MakeTree();
    // A name of quotes, markers and characters past the ASCII range, of the
    // column's full length, whose row lost its owner and access time.
    const QString odd = QString::fromUtf8("it's \"?\" \xc3\xa9\xe2\x82\xac ").leftJustified(250, 'x');
    WriteFile(tree + "/a/" + odd, 9);
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    RunSql("UPDATE " + Prefix + "FILES SET C_OWNER = NULL, C_LASTACCESS_TIME = NULL WHERE CURRENT_NAME = ?",
           {odd});
    ASSERT_TRUE(FileColumn(odd, "C_OWNER").isNull());
    // Every value a row was read with, on one line (numbers in full).
    auto line = [](const auto&... values) {
        return QStringList{QVariant::fromValue(values).toString()...}.join(' ');
    };
    auto files = [&line](const TFileRows& list) {
        QStringList v;
        for (const TFileRow& f : list)
            v << line(f.ID, f.Name, f.RealSize, f.ParentID, f.AllocatedSize, f.Attributes, f.HardLinks,
                      f.Owner, f.LastWriteTime, f.LastAccessTime);
        v.sort();
        return v;
    };
    auto subFolders = [&line](const TFolderRows& list) {
        QStringList v;
        for (const TFolderRow& f : list)
            v << line(f.ID, f.Name, f.NSLeft, f.NSRight, f.CreationTime, f.FileCount, f.Owner, f.RealSize,
                      f.AllocatedSize, f.Attributes, f.FRN, f.LastAccessTime, f.LastWriteTime);
        v.sort();
        return v;
    };
    auto compareAll = [&](int expectedFolders, int expectedWithFiles) {
        TServiceScanDataBase& db = Writer();
        db.BeforeScan(root.get(), false);
        QList<int> folders;
        for (auto rows = Check()->Query("SELECT FO_ID FROM " + Prefix + "FOLDERS"); !rows->Eof();
             rows->MoveNext())
            folders << rows->Field(0).toInt();
        ASSERT_EQ(folders.size(), expectedFolders);
        int withFiles = 0;
        for (int id : folders) {
            TFileRows together, alone;
            TFolderRows subTogether, subAlone;
            db.StoredRowsOfFolder(id, together, subTogether);
            db.GetFilesOfAFolder(id, alone);
            db.GetSubFoldersOfAFolder(id, subAlone);
            EXPECT_EQ(files(together), files(alone)) << id;
            EXPECT_EQ(subFolders(subTogether), subFolders(subAlone)) << id;
            withFiles += together.isEmpty() ? 0 : 1;
            TFileRows again;
            TFolderRows subAgain;
            db.StoredRowsOfFolder(id, again, subAgain);
            EXPECT_EQ(files(again), files(alone)) << id;
            EXPECT_EQ(subFolders(subAgain), subFolders(subAlone)) << id;
        }
        EXPECT_EQ(withFiles, expectedWithFiles);
        db.AfterScan(root->RootFolder()->GetElementID(), 0, true);
    };
    compareAll(7, 6);

    // A folder added later with a key far from the others.
    const QString folders = Prefix + "FOLDERS";
    if (GetParam() == FIREBIRD)
        RunSql("ALTER SEQUENCE " + SequenceName(folders, FIREBIRD) + " RESTART WITH 1000");
    else
        RunSql("ALTER TABLE " + folders + " AUTO_INCREMENT = 1000");
    WriteFile(tree + "/a/later/new.txt", 3);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    ASSERT_GE(FolderColumn("later", "FO_ID").toInt(), 1000);
    compareAll(8, 7);

    // Enough folders for several blocks: those past the first are read
    // ahead on connections of their own.
    const int many = TServiceScanDataBase::StoredRowsRange + 20;
    for (int i = 0; i < many; ++i)
        WriteFile(tree + QString("/many/f%1/x").arg(i), i);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    compareAll(8 + 1 + many, 7 + many);
}

// Walk threads in far apart parts of the tree make the readers read far
// ahead; rows read ahead stay kept until the walk takes them (the readers
// wait at the bound instead), so no folder is read alone.
TEST_P(ScanJobOnEngine, RowsReadAheadAreKeptUntilTheWalkTakesThem)
{
    const int many = 2 * TServiceScanDataBase::StoredRowsRange + 50;
    for (int i = 0; i < many; ++i)
        WriteFile(tree + QString("/f%1/x").arg(i), i);
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);

    TServiceScanDataBase& db = Writer();
    db.BeforeScan(root.get(), false);
    db.SetStoredRowsKept(100);
    QList<int> folders;
    for (auto rows = Check()->Query("SELECT FO_ID FROM " + Prefix + "FOLDERS ORDER BY NS_LEFT"); !rows->Eof();
         rows->MoveNext())
        folders << rows->Field(0).toInt();
    ASSERT_EQ(folders.size(), many + 1);
    // The front and the back of the numbering in turn.
    for (qsizetype front = 0, back = folders.size() - 1; front <= back; ++front, --back) {
        for (int id : {folders[front], folders[back]}) {
            TFileRows files;
            TFolderRows subFolders;
            db.StoredRowsOfFolder(id, files, subFolders);
            EXPECT_EQ(files.size(), id == root->RootFolder()->GetElementID() ? 0 : 1) << id;
            EXPECT_EQ(subFolders.size(), id == root->RootFolder()->GetElementID() ? many : 0) << id;
            if (front == back)
                break;
        }
    }
    EXPECT_EQ(db.FoldersReadAlone(), 0);
    db.AfterScan(root->RootFolder()->GetElementID(), 0, true);
}

// The readers stop at the bound of file rows as at the bound of folders:
// past it they wait for the walk, which still reads nothing alone.
TEST_P(ScanJobOnEngine, RowsReadAheadStayWithinTheFileRowsBound)
{
    // More blocks than the readers read ahead of the walk's first.
    const int blocks = TServiceScanDataBase::StoredRowsBlocksAhead + 2;
    const int many = blocks * TServiceScanDataBase::StoredRowsRange;
    for (int i = 0; i < many; ++i)
        WriteFile(tree + QString("/f%1/x").arg(i), i);
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);

    TServiceScanDataBase& db = Writer();
    db.BeforeScan(root.get(), false);
    const int bound = 100;
    db.SetStoredFileRowsKept(bound);
    QList<int> folders;
    for (auto rows = Check()->Query("SELECT FO_ID FROM " + Prefix + "FOLDERS ORDER BY NS_LEFT"); !rows->Eof();
         rows->MoveNext())
        folders << rows->Field(0).toInt();
    ASSERT_EQ(folders.size(), many + 1);
    int files = 0;
    auto take = [&](int id) {
        TFileRows rows;
        TFolderRows subFolders;
        db.StoredRowsOfFolder(id, rows, subFolders);
        files += int(rows.size());
    };
    // The walk's first folder; then the readers read ahead until they are
    // at the bound (or out of blocks) and rest.
    take(folders.first());
    QElapsedTimer waited;
    waited.start();
    for (int ahead = -1; waited.elapsed() < 20000;) {
        QThread::msleep(300);
        const int now = db.StoredRowsWaits().BlocksReadAhead;
        if (now == ahead)
            break;
        ahead = now;
    }
    // A reader checks the bound before it reads: each may pass it by one
    // block, the walk's own block aside.
    const int block = TServiceScanDataBase::StoredRowsRange;
    EXPECT_LE(db.StoredFileRowsKeptMost(), bound + (TServiceScanDataBase::StoredRowsReaders + 1) * block);
    for (int id : folders.mid(1))
        take(id);
    EXPECT_EQ(files, many);
    EXPECT_EQ(db.FoldersReadAlone(), 0);
    db.AfterScan(root->RootFolder()->GetElementID(), 0, true);
}

TEST_P(ScanJobOnEngine, FirstScanFillsTheTablesWithNestedSetsAndTotals)
{
    MakeTree();
    MakeRoot();
    const TDateTime before = Now();
    const TRootScan::TResult r = TRootScan::Run(*root);
    EXPECT_TRUE(r.InitialScan);
    EXPECT_FALSE(r.Failed) << r.ErrorMessage.toStdString();

    EXPECT_EQ(Value("SELECT count(*) FROM " + Prefix + "FOLDERS").toInt(), 7); // the root and 6 folders
    EXPECT_EQ(Value("SELECT count(*) FROM " + Prefix + "FILES").toInt(), 7);
    ExpectStoredRowsMatchTheTree();
    EXPECT_EQ(FolderColumn("a", "C_FILE_COUNT").toInt(), 4);
    EXPECT_EQ(FolderColumn("a", "C_REAL_SIZE").toLongLong(), 75001);
    EXPECT_EQ(FolderColumn("empty", "C_FILE_COUNT").toInt(), 0);
    EXPECT_EQ(Value("SELECT FLAGS FROM " + Prefix + "FOLDERS WHERE PARENT_ID is null").toInt(), 1);

    // The row shows a finished scan at once: the end-of-scan row is not left
    // to a background queue.
    EXPECT_GE(RootValue("FIRSTSCAN_TIME").toDouble(), before - 1e-6);
    EXPECT_GE(RootValue("LASTSCAN_TIME").toDouble(), before - 1e-6);
    EXPECT_GT(RootValue("LAST_DURATION").toDouble(), 0);
    EXPECT_EQ(RootValue("TOTAL_FILES").toInt(), 7);
    EXPECT_EQ(RootValue("STATUS").toString(), "");
    EXPECT_FALSE(Writer().RootIsScanning(rootId));
}

TEST_P(ScanJobOnEngine, UpdateScanRecordsInsertsUpdatesVersionsAndDeletions)
{
    MakeTree();
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    const int grownId = FileColumn("one.dat", "FI_ID").toInt();

    WriteFile(tree + "/a/one.dat", 9000);                                     // grown
    ASSERT_TRUE(QFile::rename(tree + "/a/two.dat", tree + "/a/renamed.dat")); // renamed
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));                            // deleted
    ASSERT_TRUE(QDir(tree + "/gone").removeRecursively());                    // folder with its subtree
    WriteFile(tree + "/a/b/new.txt", 42);                                     // new file in a known folder
    WriteFile(tree + "/fresh/inner/n.bin", 7);                                // new folders

    const QVariant firstScan = RootValue("FIRSTSCAN_TIME");
    const TDateTime before = Now();
    const TRootScan::TResult r = TRootScan::Run(*root);
    const TDateTime after = Now();
    EXPECT_FALSE(r.InitialScan);
    // An update scan keeps the time of the first.
    EXPECT_EQ(RootValue("FIRSTSCAN_TIME"), firstScan);
    EXPECT_FALSE(r.Failed) << r.ErrorMessage.toStdString();

    EXPECT_EQ(FileColumn("one.dat", "C_REAL_SIZE").toLongLong(), 9000);
    EXPECT_EQ(FileColumn("one.dat", "FI_ID").toInt(), grownId);
    EXPECT_EQ(Value("SELECT REAL_SIZE FROM " + PrefixedTableName(tt_fileversion, Prefix) + " WHERE FI_ID = ?",
                    {grownId})
                  .toLongLong(),
              5000);
    EXPECT_EQ(FileColumn("new.txt", "DETECTEDWHILESCAN").toInt(), 1);
    EXPECT_TRUE(FileColumn("renamed.dat", "DELETION_TIME").isNull());
    for (const char* name : {"two.dat", "top.txt", "old.txt", "keep.txt"}) {
        const double deleted = FileColumn(name, "DELETION_TIME").toDouble();
        EXPECT_GE(deleted, before - 1.0 / 86400) << name;
        EXPECT_LE(deleted, after) << name;
    }
    for (const char* name : {"gone", "x"})
        EXPECT_FALSE(FolderColumn(name, "DELETION_TIME").isNull()) << name;
    EXPECT_TRUE(FolderColumn("inner", "DELETION_TIME").isNull());
    EXPECT_EQ(FolderColumn("fresh", "C_FILE_COUNT").toInt(), 1);
    ExpectStoredRowsMatchTheTree();
    EXPECT_EQ(RootValue("TOTAL_FILES").toInt(), 6);

    // A third scan of an unchanged tree changes nothing.
    const int versions =
        Value("SELECT count(*) FROM " + PrefixedTableName(tt_fileversion, Prefix) + "").toInt();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    EXPECT_EQ(Value("SELECT count(*) FROM " + PrefixedTableName(tt_fileversion, Prefix) + "").toInt(),
              versions);
    ExpectStoredRowsMatchTheTree();
}

// A link to a folder is a folder row with the link bit that holds nothing:
// zero sizes after the first scan as after every other.
TEST_P(ScanJobOnEngine, ALinkToAFolderKeepsItsRowWithZeroSizes)
{
    WriteFile(tree + "/real/inside.txt", 500);
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree + "/link").constData()), 0);
    MakeRoot();
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_FALSE(TRootScan::Run(*root).Failed) << scan;
        EXPECT_FALSE(FolderColumn("link", "C_REAL_SIZE").isNull()) << scan;
        EXPECT_EQ(FolderColumn("link", "C_REAL_SIZE").toLongLong(), 0) << scan;
        EXPECT_EQ(FolderColumn("link", "C_ALLOCATED_SIZE").toLongLong(), 0) << scan;
        EXPECT_EQ(FolderColumn("link", "C_FILE_COUNT").toInt(), 0) << scan;
        EXPECT_TRUE(FolderColumn("link", "C_ATTRIBUTES").toInt() & FileAttr::ReparsePoint) << scan;
        EXPECT_EQ(FolderColumn("real", "C_REAL_SIZE").toLongLong(), 500) << scan;
        ExpectStoredRowsMatchTheTree();
    }
}

// A file with three hard links counts once, as du counts it, while the root
// tracks hard links: in the totals of its folders and of the root, which the
// window and the reports show; each link keeps its count of links. Without
// tracking, every link counts in full.
TEST_P(ScanJobOnEngine, AHardLinkedFileCountsOnceWhileTheRootTracksLinks)
{
    const qint64 tenMB = 10 * 1048576;
    WriteFile(tree + "/one/big.bin", tenMB);
    QDir().mkpath(tree + "/two");
    for (const char* link : {"/one/again.bin", "/two/third.bin"})
        ASSERT_EQ(::link(QFile::encodeName(tree + "/one/big.bin").constData(),
                         QFile::encodeName(tree + link).constData()),
                  0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tree + "/one/big.bin").constData(), &st), 0);
    const qint64 allocated = qint64(st.st_blocks) * 512;
    MakeRoot();
    // The flag is read from the row as the service reads it: in the
    // database's own dialect.
    const TDBType engine = GetParam();
    TRootOptions::SetSource([engine] {
        TRootOptionValues values;
        values.DBType = engine;
        return values;
    });
    struct TPutBack {
        ~TPutBack() { TRootOptions::SetSource(nullptr); }
    } putBack;
    const QString top = "SELECT %1 FROM " + Prefix + "FOLDERS WHERE PARENT_ID is null";
    for (const bool track : {true, false}) {
        SCOPED_TRACE(track ? "tracked" : "untracked");
        RunSql("UPDATE ROOTS SET INCLUDE_ADS=? WHERE ROOT_ID=?", {QVariant(track), rootId});
        root.reset();
        root = TRootScan::LoadRoot(Check(), rootId);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->GetTrackHardLinksAndADS(), track);
        TServiceScanDataBase::GiveTo(*root, NewWriter());
        const TRootScan::TResult r = TRootScan::Run(*root);
        ASSERT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
        const qint64 times = track ? 1 : 3;
        EXPECT_EQ(Value(top.arg("C_REAL_SIZE")).toLongLong(), times * tenMB);
        EXPECT_EQ(Value(top.arg("C_ALLOCATED_SIZE")).toLongLong(), times * allocated);
        EXPECT_EQ(Value(top.arg("C_FILE_COUNT")).toInt(), 3);
        EXPECT_EQ(FolderColumn("one", "C_REAL_SIZE").toLongLong() + FolderColumn("two", "C_REAL_SIZE").toLongLong(),
                  times * tenMB);
        EXPECT_EQ(Value("SELECT sum(C_REAL_SIZE) FROM " + Prefix + "FILES WHERE DELETION_TIME is null").toLongLong(),
                  times * tenMB);
        if (track) {
            EXPECT_EQ(FileColumn("third.bin", "C_HARDLINKS").toInt(), 3);
        }
        EXPECT_EQ(RootValue("TOTAL_FILES").toInt(), 3);
    }
}

// A root whose path names a file is refused, before any scan, as a path
// that is no folder.
TEST_P(ScanJobOnEngine, ARootThatIsAFileIsRefused)
{
    const QString folder = tree;
    tree = folder + "/plain.txt";
    WriteFile(tree, 10);
    MakeRoot();
    EXPECT_FALSE(root->IsAccessible(0));
    EXPECT_EQ(RootValue("ERROR_CODE").toInt(), 267);
    EXPECT_EQ(RootValue("ERROR").toString(), "The directory name is invalid.");
    EXPECT_TRUE(RootValue("FIRSTSCAN_TIME").isNull()); // never taken for a scan
}

// The stored rows of a root, with paths for keys, in a form two roots of the
// same tree can be compared in: nested-set numbers, flags, deletion (not its
// time), totals; files with their folder number and detected flag.
QStringList StoredRowsOf(const TDBConnectionPtr& db, const QString& prefix)
{
    QMap<int, QPair<int, QString>> folders;
    auto rows = db->Query("SELECT FO_ID, PARENT_ID, CURRENT_NAME FROM " + prefix + "FOLDERS", {});
    for (; !rows->Eof(); rows->MoveNext())
        folders.insert(rows->Field(0).toInt(),
                       {rows->Field(1).isNull() ? 0 : rows->Field(1).toInt(), rows->Field(2).toString()});
    auto path = [&](int id) {
        QString p;
        for (; id != 0 && folders.contains(id); id = folders[id].first)
            p = folders[id].second + '/' + p;
        return p;
    };
    QStringList result;
    rows = db->Query("SELECT FO_ID, NS_LEFT, NS_RIGHT, FLAGS, DELETION_TIME, C_FILE_COUNT, C_REAL_SIZE, "
                     "C_ALLOCATED_SIZE FROM " +
                         prefix + "FOLDERS",
                     {});
    for (; !rows->Eof(); rows->MoveNext())
        result << QString("folder %1 %2-%3 flags=%4 deleted=%5 %6 %7 %8")
                      .arg(path(rows->Field(0).toInt()), rows->Field(1).toString(), rows->Field(2).toString(),
                           rows->Field(3).toString())
                      .arg(!rows->Field(4).isNull())
                      .arg(rows->Field(5).toLongLong())
                      .arg(rows->Field(6).toLongLong())
                      .arg(rows->Field(7).toLongLong());
    rows = db->Query("SELECT PARENT_ID, CURRENT_NAME, PARENT_NSLEFT, DETECTEDWHILESCAN, DELETION_TIME, "
                     "C_REAL_SIZE FROM " +
                         prefix + "FILES",
                     {});
    for (; !rows->Eof(); rows->MoveNext())
        result << QString("file %1%2 nsleft=%3 detected=%4 deleted=%5 %6")
                      .arg(path(rows->Field(0).toInt()), rows->Field(1).toString(),
                           rows->Field(2).isNull() ? QStringLiteral("null") : rows->Field(2).toString(),
                           rows->Field(3).toString())
                      .arg(!rows->Field(4).isNull())
                      .arg(rows->Field(5).toLongLong());
    result.sort();
    return result;
}

// The files keep their folder numbers through an update scan unless folders
// are inserted, and then lose only those behind the insert; whatever the
// order, the stored rows after the scan are those of a scan that cleared
// every number before it began and derived all of them at its end. Many new
// folders in several places (at several depths, siblings, below new folders)
// move the numbers of much of the tree.
// A file row written after the folder numbers moved, with the number its
// folder had before (rows still queued when the numbers moved), is put right
// at the scan's end; rows written before moved with their folders.
TEST_P(ScanJobOnEngine, RowsWrittenWithANumberFromBeforeAMoveArePutRight)
{
    MakeTree();
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    const QString folders = Prefix + "FOLDERS";
    // The last folder in the numbering, and a parent whose subtree ends
    // before it: new folders under that parent move the last one.
    const int lastLeft = Value("SELECT max(NS_LEFT) FROM " + folders).toInt();
    const int last = Value("SELECT FO_ID FROM " + folders + " WHERE NS_LEFT = ?", {lastLeft}).toInt();
    const int parent =
        Value("SELECT min(FO_ID) FROM " + folders + " WHERE PARENT_ID is not null and NS_RIGHT < ?",
              {lastLeft})
            .toInt();
    ASSERT_GT(parent, 0);
    auto file = [&](const QString& name) {
        TFileRow f;
        f.ParentID = last;
        f.ParentNSLeft = lastLeft;
        f.Name = name;
        f.FileType = "x";
        return f;
    };

    TServiceScanDataBase& db = Writer();
    db.BeforeScan(root.get(), false);
    db.InsertFiles({file("before")});
    TFolderRows fresh(2);
    fresh[0].Name = "fresh1";
    fresh[1].Name = "fresh2";
    db.InsertFoldersOnUpdateScan(fresh, parent);
    db.InsertFiles({file("after")});
    db.AfterScan(root->RootFolder()->GetElementID(), 0, true);

    const int moved = Value("SELECT NS_LEFT FROM " + folders + " WHERE FO_ID = ?", {last}).toInt();
    EXPECT_EQ(moved, lastLeft + 2);
    for (const char* name : {"before", "after"})
        EXPECT_EQ(
            Value("SELECT PARENT_NSLEFT FROM " + Prefix + "FILES WHERE CURRENT_NAME = ?", {name}).toInt(),
            moved)
            << name;
}

TEST_P(ScanJobOnEngine, AnUpdateScanStoresWhatClearingAllNumbersFirstStores)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                WriteFile(QString("%1/p%2/q%3/f%4.dat").arg(tree).arg(i).arg(j).arg(k), 100 * i + 10 * j + k);
    MakeRoot();
    // A second root of the same tree, in tables of its own.
    RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
           "VALUES (?, 'S_2', '', 0, 30, '')",
           {tree});
    std::unique_ptr<TCustomRootData> eager =
        TRootScan::LoadRoot(Check(), Value("SELECT max(ROOT_ID) FROM ROOTS").toInt());
    ASSERT_TRUE(eager);
    TServiceScanDataBase::GiveTo(
        *eager, std::make_unique<TServiceScanDataBase>(cs, 30, "S_2_", QString(), true, false, false, true));
    // One thread: both roots number their new folders in the same order.
    TWorkerThreadPool::SetProcessorSampler([](TProcessorTimes& t) {
        static std::atomic<quint64> total{0};
        t.Total = total += 1000;
        t.Idle = 0;
        return true;
    });
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    ASSERT_FALSE(TRootScan::Run(*eager).Failed);

    // An update scan that inserts no folder leaves every number in place.
    Writer().BeforeScan(root.get(), false);
    EXPECT_EQ(Value("SELECT count(*) FROM " + Prefix + "FILES WHERE PARENT_NSLEFT is null").toInt(), 0);
    Writer().AfterScan(root->RootFolder()->GetElementID(), root->RootFolder()->GetFileCount(), true);

    WriteFile(tree + "/p0/q0/new1/a.txt", 3);
    WriteFile(tree + "/p0/new2/b.txt", 4);
    WriteFile(tree + "/p2/q1/new3/deeper/c.txt", 5);
    WriteFile(tree + "/p2/q1/new4/d.txt", 6);
    WriteFile(tree + "/p4/newA/e.txt", 7);
    WriteFile(tree + "/p4/newB/f.txt", 8);
    WriteFile(tree + "/p5/q2/g.txt", 9);
    WriteFile(tree + "/newtop/h.txt", 10);
    WriteFile(tree + "/p1/q0/f0.dat", 5000);                                         // grown
    ASSERT_TRUE(QFile::rename(tree + "/p1/q1/f1.dat", tree + "/p1/q1/renamed.dat")); // renamed
    ASSERT_TRUE(QFile::remove(tree + "/p5/q0/f2.dat"));                              // deleted
    ASSERT_TRUE(QDir(tree + "/p3/q2").removeRecursively());                          // a folder

    RunSql("UPDATE S_2_FILES SET PARENT_NSLEFT = null");
    const TRootScan::TResult e = TRootScan::Run(*eager);
    const TRootScan::TResult r = TRootScan::Run(*root);
    TWorkerThreadPool::SetProcessorSampler(nullptr);
    ASSERT_FALSE(e.Failed) << e.ErrorMessage.toStdString();
    ASSERT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
    EXPECT_FALSE(r.InitialScan);

    const QStringList lazyRows = StoredRowsOf(Check(), Prefix);
    EXPECT_EQ(lazyRows, StoredRowsOf(Check(), "S_2_"));
    const QStringList deeper = lazyRows.filter("/p2/q1/new3/deeper/c.txt ");
    ASSERT_EQ(deeper.size(), 1);
    EXPECT_TRUE(deeper[0].endsWith(" nsleft=" + FolderColumn("deeper", "NS_LEFT").toString() +
                                   " detected=1 deleted=0 5"))
        << deeper[0].toStdString();
    ExpectStoredRowsMatchTheTree();
    eager.reset();
}

TEST_P(ScanJobOnEngine, EveryFolderOfADeepVanishedSubtreeIsDated)
{
    QString deep = tree + "/deep";
    for (int i = 0; i < 110; ++i)
        deep += "/d";
    WriteFile(deep + "/bottom.txt", 1);
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    ASSERT_TRUE(QDir(tree + "/deep").removeRecursively());
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    EXPECT_EQ(Value("SELECT count(*) FROM " + Prefix + "FOLDERS WHERE DELETION_TIME is null").toInt(), 1);
    EXPECT_FALSE(FileColumn("bottom.txt", "DELETION_TIME").isNull());
}

TEST_P(ScanJobOnEngine, AFolderThatCannotBeListedKeepsItsRows)
{
    MakeTree();
    MakeRoot(true);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gBeforeNext = [this](const QString& folder) {
            if (folder.startsWith(tree + "/a"))
                throw EOSError::CreateWithPath(WinError::ACCESS_DENIED, folder);
        };
    }
    const TRootScan::TResult r = TRootScan::Run(*root);
    EXPECT_FALSE(r.Failed);
    for (const char* name : {"one.dat", "two.dat", "three.log"})
        EXPECT_TRUE(FileColumn(name, "DELETION_TIME").isNull()) << name;
    EXPECT_TRUE(FolderColumn("b", "DELETION_TIME").isNull());
    EXPECT_EQ(FolderColumn("a", "ERROR_CODE").toInt(), 5);
    const auto events = agentEvents.Read();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().first.startsWith("Error in File System scan \"" + tree + "/a\":"))
        << events.last().first.toStdString();
    EXPECT_EQ(events.last().second, 2);
}

TEST_P(ScanJobOnEngine, PauseAndResumeShowInTheStatusNotTheError)
{
    MakeRoot();
    TFolderDataHM::CreateRootFolder(root.get(), nullptr);
    TScanJob job(root.get(), root->RootFolder(), &Writer(), true);
    job.SetPause(true);
    EXPECT_TRUE(job.Paused());
    EXPECT_EQ(RootValue("STATUS").toString(), TCustomRootData::ScanPausedText());
    EXPECT_EQ(RootValue("ERROR").toString(), "");
    job.SetPause(false);
    EXPECT_EQ(RootValue("STATUS").toString(), "");
    EXPECT_EQ(RootValue("ERROR").toString(), "");
}

TEST_P(ScanJobOnEngine, OnlyOneWriterTakesTheRoot)
{
    MakeTree();
    MakeRoot();
    TFolderDataHM::CreateRootFolder(root.get(), nullptr);
    Writer().BeforeScan(root.get(), false);
    EXPECT_TRUE(Writer().RootIsScanning(rootId));
    auto rival = NewWriter();
    EXPECT_FALSE(rival->MarkRootAsScanning(root.get()));
    try {
        rival->BeforeScan(root.get(), false);
        FAIL() << "a second scan took the root";
    } catch (const EHRMDatabaseException& e) {
        EXPECT_EQ(e.Message(), Format("The root with the ID %d is already scanning.", {rootId}));
    }
}

TEST_P(ScanJobOnEngine, ARootFolderRowThatCannotBeWrittenFailsTheStart)
{
    MakeRoot();
    RunSql("ALTER TABLE " + Prefix + "FOLDERS ADD CONSTRAINT S_1_NEVER CHECK (NS_LEFT < 0)");
    TFolderDataHM::CreateRootFolder(root.get(), nullptr);
    EXPECT_THROW(Writer().BeforeScan(root.get(), false), EBaseDBException);
    EXPECT_EQ(Value("SELECT count(*) FROM " + Prefix + "FOLDERS").toInt(), 0);
}

TEST_P(ScanJobOnEngine, AnAbortedUpdateScanMarksNothingDeleted)
{
    MakeTree();
    MakeRoot(true);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));
    std::atomic<bool> release{false};
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gBeforeNext = [&release](const QString&) {
            while (!release)
                std::this_thread::yield();
        };
    }
    const TRootScan::TResult r = TRootScan::Run(*root, [&] {
        if (!release) {
            root->AbortScan(SysErrorMessage(WinError::CANCELLED), false);
            release = true;
        }
    });
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(RootValue("ERROR_CODE").toInt(), 1223);
    EXPECT_TRUE(FileColumn("top.txt", "DELETION_TIME").isNull());
    EXPECT_FALSE(RootValue("LASTSCAN_TIME").isNull());
}

TEST_P(ScanJobOnEngine, UpdateScanHandsSubFoldersToOtherThreads)
{
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j)
            WriteFile(QString("%1/f%2/s%3/file.txt").arg(tree).arg(i).arg(j), 10 + i);
    MakeRoot(true);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    WriteFile(tree + "/f3/s1/added.txt", 5);
    ASSERT_TRUE(QDir(tree + "/f7").removeRecursively());

    TWorkerThreadPool::SetProcessorSampler([](TProcessorTimes&) { return false; });
    std::mutex lock;
    std::set<std::thread::id> threads;
    {
        std::lock_guard<std::mutex> guard(gHookLock);
        gBeforeNext = [&](const QString&) {
            {
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
            }
            // Each entry takes a moment, as on a real disk: a walk that
            // ends at once could take every handed-off folder back itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
    const TRootScan::TResult r = TRootScan::Run(*root);
    TWorkerThreadPool::SetProcessorSampler(nullptr);
    EXPECT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
    EXPECT_GT(threads.size(), 1);
    // Every job adds to the root folder's totals: after a single-threaded
    // first scan it still has to get its lock.
    EXPECT_TRUE(root->RootFolder()->HasLock());
    ExpectStoredRowsMatchTheTree();
    EXPECT_FALSE(FolderColumn("f7", "DELETION_TIME").isNull());
    EXPECT_TRUE(FileColumn("added.txt", "DELETION_TIME").isNull());
}

TEST_P(ScanJobOnEngine, ALateEndReportOfTheScanBeforeDoesNotEndTheNextScan)
{
    MakeTree();
    MakeRoot(true);
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    std::atomic<bool> release{false};
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gBeforeNext = [&release](const QString&) {
            while (!release)
                std::this_thread::yield();
        };
    }
    root->SetRootFolder(nullptr);
    TFolderDataHM::CreateRootFolder(root.get(), nullptr);
    Writer().BeforeScan(root.get(), false);
    int ends = 0;
    root->Scan(nullptr, [&ends](TWorkerThreadPool*) { ++ends; });
    TWorkerThreadPool* pool = root->ScanPool();
    ASSERT_TRUE(pool && pool->OnAllWorkItemsDone);
    // The pool hands a report queued at the end of the scan before to the
    // handler of the scan running now.
    pool->OnAllWorkItemsDone(pool);
    EXPECT_EQ(ends, 0);
    release = true;
    // The pool counts its last item done a moment before it queues the report.
    for (int idle = 0; ends == 0 && idle < 200;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!pool->WorkActive())
            ++idle;
    }
    EXPECT_EQ(ends, 1);
    Writer().WriteBehind().Flush();
    Writer().AfterScan(root->RootFolder()->GetElementID(), root->RootFolder()->GetFileCount(), true);
}

// The GUI's indexes go before a scan only when asked, and the upkeep at a
// scan's end makes them again.
TEST_P(ScanJobOnEngine, GuiIndexesGoBeforeAScanOnlyWhenAskedAndComeBackAtItsEnd)
{
    WriteFile(tree + "/a/x", 1);
    MakeRoot();
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    TServiceScanDataBase& db = Writer();
    const QString tables = db.DBSchemaPreFix() + db.DataTablePreFix();
    const QString fileIndex = "INDEX_" + db.DataTablePreFix() + "FILES_1";
    const QString folderIndex = "INDEX_" + db.DataTablePreFix() + "FOLDERS_3";
    auto indexed = [&] {
        return QList<bool>{db.IndexExists(fileIndex, tables + "FILES"),
                           db.IndexExists(folderIndex, tables + "FOLDERS")};
    };
    TScanController::FinishScanDatabase(db, {}, false, true);
    ASSERT_EQ(indexed(), QList<bool>({true, true}));
    auto end = [&] { db.AfterScan(root->RootFolder()->GetElementID(), root->RootFolder()->GetFileCount(), true); };
    db.BeforeScan(root.get(), false);
    EXPECT_EQ(indexed(), QList<bool>({true, true}));
    end();
    db.BeforeScan(root.get(), true);
    EXPECT_EQ(indexed(), QList<bool>({false, false}));
    end();
    TScanController::FinishScanDatabase(db, {}, true, true); // an aborted scan leaves them
    EXPECT_EQ(indexed(), QList<bool>({false, false}));
    TScanController::FinishScanDatabase(db, {}, false, true);
    EXPECT_EQ(indexed(), QList<bool>({true, true}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanJobOnEngine, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

} // namespace
