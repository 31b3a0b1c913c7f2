// The GUI's background repairs and file work: the consistency check of a
// scanned root on both engines (vanished subtrees of any depth, live folders
// below deleted ones in any number, cancellation) and the compression walk.
#include "GatewayFixture.h"

#include "ApplyNTFSCompressionWorkItem.h"
#include "CustomRootData.h"
#include "MainThread.h"
#include "RootList.h"
#include "SchemaSQL.h"
#include "SynchronizeDatabaseValuesWorkItem.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

class ConsistencyCheckTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        folder = TestEnv::makeTempDir("consistency");
        // A chain deeper than any fixed number of repair runs.
        QString deep = folder + "/gone";
        for (int level = 0; level < 110; ++level)
            deep += "/d";
        WriteFile(deep + "/bottom.txt", 7);
        WriteFile(folder + "/kept/file.txt", 5);
        // More sibling folders than one statement's id list may name.
        for (int i = 0; i < 1600; ++i)
            QDir().mkpath(folder + "/many/" + QString::number(i));
        ScanWithBench(folder, cs);
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        ASSERT_EQ(roots->Count(), 1);
        root = (*roots)[0];
        prefix = root->FullDataTablePreFix();
        folders = root->FoldersTable(true);
        files = root->FilesTable(true);
    }
    void TearDown() override
    {
        roots.reset();
        TGatewayFixture::TearDown();
    }
    qint64 Deleted(const QString& table)
    {
        return Count("SELECT COUNT(*) FROM " + table + " WHERE DELETION_TIME IS NOT NULL");
    }
    int FolderId(const QString& name)
    {
        return Value("SELECT MIN(FO_ID) FROM " + folders + " WHERE CURRENT_NAME=?", {name}).toInt();
    }
    void Exec(const QString& sql, const QVariantList& values = {}) { RunSql(sql, values); }

    QString folder, prefix, folders, files;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
};

TEST_P(ConsistencyCheckTest, AVanishedSubtreeOfAnyDepthIsDatedDeleted)
{
    // Every folder was seen by the scan except "gone"; so were the files.
    const TDBType d = GetParam();
    Exec("UPDATE " + folders + " SET FLAGS=FLAGS+1 WHERE " + DetectedWhileScanSQL(d, tt_folders, true));
    Exec("UPDATE " + folders + " SET FLAGS=FLAGS-1 WHERE FO_ID=?", {FolderId("gone")});
    Exec("UPDATE " + files + " SET DETECTEDWHILESCAN=1");
    ASSERT_EQ(Deleted(folders), 0);

    TSynchronizeDatabaseValuesWorkItem item(root, db.get(), true);
    item.DoWork();
    EXPECT_EQ(item.ErrorText(), "");
    EXPECT_EQ(item.StatusText(), "");
    // "gone" and the 110 folders below it, and the file at the bottom.
    EXPECT_EQ(Deleted(folders), 111);
    EXPECT_EQ(Deleted(files), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + files + " WHERE DELETION_TIME IS NULL AND CURRENT_NAME=?",
                    {"file.txt"}),
              1);
    // One level per run where the engine updates level by level.
    if (d == FIREBIRD) {
        EXPECT_GT(item.ChildFlagRuns(), 101);
    }
}

TEST_P(ConsistencyCheckTest, LiveFoldersBelowADeletedOneFollowInBoundedStatements)
{
    Exec("UPDATE " + folders + " SET FLAGS=FLAGS+1 WHERE " +
         DetectedWhileScanSQL(GetParam(), tt_folders, true));
    Exec("UPDATE " + files + " SET DETECTEDWHILESCAN=1");
    Exec("UPDATE " + folders + " SET DELETION_TIME=40000 WHERE FO_ID=?", {FolderId("many")});

    TSynchronizeDatabaseValuesWorkItem item(root, db.get(), true);
    item.DoWork();
    EXPECT_EQ(item.ErrorText(), "");
    EXPECT_EQ(Deleted(folders), 1601);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + folders + " WHERE DELETION_TIME IS NULL"),
              Count("SELECT COUNT(*) FROM " + folders) - 1601);
}

TEST_P(ConsistencyCheckTest, ACancelledCheckLeavesTheCancelTextInTheStatus)
{
    auto item = std::make_shared<TSynchronizeDatabaseValuesWorkItem>(root, db.get(), true);
    item->Terminate();
    item->DoWork();
    const QString expected = "Check Data Consistency: " + SysErrorMessage(WinError::CANCELLED);
    EXPECT_EQ(item->StatusText(), expected);
    item->GetOnWorkDone()();
    EXPECT_EQ(Value("SELECT STATUS FROM ROOTS WHERE ROOT_ID=?", {root->RootID()}).toString(), expected);
}

TEST_P(ConsistencyCheckTest, TheGatewayRunsTheRegisteredCheckAndWritesItsStatus)
{
    TSynchronizeDatabaseValuesWorkItem::Register();
    Exec("UPDATE ROOTS SET STATUS='old' WHERE ROOT_ID=?", {root->RootID()});
    db->SynchronizeRootTableContent(root);
    // The check runs in the background; its completion comes as an event.
    QElapsedTimer waited;
    waited.start();
    while (Value("SELECT STATUS FROM ROOTS WHERE ROOT_ID=?", {root->RootID()}).toString() != "" &&
           waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Value("SELECT STATUS FROM ROOTS WHERE ROOT_ID=?", {root->RootID()}).toString(), "");
    TGUIDataBase::SetConsistencyCheckFactory(nullptr);
}

namespace {
// A check that runs what it is given (and nothing else), tagged as the
// gateway's checks are.
class THeldCheck : public TBasicWorkItem {
public:
    THeldCheck(int pRootID, std::function<void()> pWork) : fWork(std::move(pWork)) { SetTag(pRootID); }
    void DoWork() override { fWork(); }

private:
    std::function<void()> fWork;
};
} // namespace

// While a check of the root runs in the background (on every engine here)
// the root says so, and asking again starts no second check; the caller
// does not wait for it.
TEST_P(ConsistencyCheckTest, ASecondCheckIsNotStartedWhileOneRuns)
{
    int made = 0;
    std::atomic<bool> ranOnMainThread{false};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    TGUIDataBase::SetConsistencyCheckFactory(
        [&](TCustomRootData* pRoot, TGUIDataBase*) -> IWorkItemPtr {
            ++made;
            return std::make_shared<THeldCheck>(pRoot->RootID(), [&, released] {
                if (MainThread::IsMainThread())
                    ranOnMainThread = true;
                // A check run by the caller would wait here for ever.
                released.wait_for(std::chrono::seconds(10));
            });
        },
        TWorkItemClass::Of<THeldCheck>());
    root->CheckDataConsistency();
    const bool seenRunning = root->CheckDataConsistencyExecuting();
    root->CheckDataConsistency();
    release.set_value();
    db->WaitForFireAndForgetQueries();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(seenRunning);
    EXPECT_FALSE(ranOnMainThread);
    EXPECT_FALSE(root->CheckDataConsistencyExecuting());
    TGUIDataBase::SetConsistencyCheckFactory(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsistencyCheckTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

TEST(ApplyNTFSCompressionWorkItem, WalksEveryEntryDepthFirstAndNamesFailures)
{
    const QString folder = TestEnv::makeTempDir("compression");
    WriteFile(folder + "/a/one.txt", 3);
    WriteFile(folder + "/a/b/two.txt", 3);
    WriteFile(folder + "/three.txt", 3);
    // A link is passed over, not failed on: it keeps no data of its own.
    ASSERT_TRUE(QFile::link(folder + "/three.txt", folder + "/a/link"));
    // Switching compression off where it is off changes nothing and succeeds on any file system.
    TApplyNTFSCompressionWorkItem item(folder, true);
    item.DoWork();
    EXPECT_TRUE(item.Errors().isEmpty()) << item.Errors().join('\n').toStdString();
    QStringList changed = item.Changed();
    EXPECT_EQ(changed.takeFirst(), folder);
    changed.sort();
    EXPECT_EQ(changed, QStringList({folder + "/a", folder + "/a/b", folder + "/a/b/two.txt",
                                    folder + "/a/one.txt", folder + "/three.txt"}));

    TApplyNTFSCompressionWorkItem missing(folder + "/none", true);
    missing.DoWork();
    ASSERT_EQ(missing.Errors().size(), 1);
    EXPECT_TRUE(missing.Errors()[0].startsWith(folder + "/none: "));
    EXPECT_TRUE(missing.Changed().isEmpty());
}
