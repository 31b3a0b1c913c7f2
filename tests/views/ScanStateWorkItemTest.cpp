// Following a root's scan from the worker pool: the row is read until the
// scan is complete, then the root comes into the window; a stop ends the
// wait at once.
#include "GatewayFixture.h"

#include "CustomRootData.h"
#include "RootList.h"
#include "ScanStateWorkItem.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

class TFakeWindow : public IScanStateHost {
public:
    bool MainFormExists() override { return true; }
    TCustomRootData* CurrentRoot() override { return Current; }
    void ReloadStateViews() override { ++StateViews; }
    void InvalidateScansList() override { ++Repaints; }
    void ReloadRoot(TCustomRootData* root) override { Reloaded << root; }
    bool ShowDrivesPanel() override { return false; }

    TCustomRootData* Current = nullptr;
    int StateViews = 0, Repaints = 0;
    QList<TCustomRootData*> Reloaded;
};

// Processes events until the condition holds or 30 s passed.
bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

class ScanStateWorkItemTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        TScanStateWorkItem::SetHost(&window);
        folder = TestEnv::makeTempDir("scanstate");
        WriteFile(folder + "/a/file.txt", 100);
        ASSERT_TRUE(db->CreateDatebaseStructure());
        db->InsertNewRoot(folder, true, nullptr);
        // The tables the benchmark's scan writes.
        RunSql("UPDATE ROOTS SET DATA_TABLE_PREFIX='B_1'");
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        ASSERT_EQ(roots->Count(), 1);
        root = (*roots)[0];
        window.Current = root;
    }
    void TearDown() override
    {
        if (item) {
            item->Terminate();
            WaitUntil([this] { return item.use_count() == 1; });
        }
        TScanStateWorkItem::SetHost(nullptr);
        roots.reset();
        TRootList::SetUserIncludedTest(nullptr);
        TGatewayFixture::TearDown();
    }

    TFakeWindow window;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    std::shared_ptr<TScanStateWorkItem> item;
};

TEST_P(ScanStateWorkItemTest, FollowsTheScanUntilItIsDoneThenReloadsTheRoot)
{
    EXPECT_FALSE(root->HasBeenScanned());
    item = TScanStateWorkItem::Start(root, 1);
    ASSERT_TRUE(WaitUntil([this] { return item->Refreshes() >= 2; }));
    EXPECT_TRUE(window.Reloaded.isEmpty());
    EXPECT_GE(window.StateViews, 1);

    ScanWithBench(folder, cs, true);
    ASSERT_TRUE(WaitUntil([this] { return !window.Reloaded.isEmpty(); }));
    EXPECT_EQ(window.Reloaded, QList<TCustomRootData*>{root});
    // The root took the row of its finished scan.
    EXPECT_NE(root->LastScanTime(), 0);
}

TEST_P(ScanStateWorkItemTest, AStopEndsTheLongWaitAtOnceWithoutReloading)
{
    item = TScanStateWorkItem::Start(root, 3600);
    ASSERT_TRUE(WaitUntil([this] { return item->Refreshes() >= 1 && window.StateViews >= 1; }));
    const int before = window.StateViews;
    item->Terminate();
    // The completion refreshes the displays once more, long before the hour is over.
    ASSERT_TRUE(WaitUntil([&] { return window.StateViews > before; }));
    EXPECT_TRUE(window.Reloaded.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanStateWorkItemTest, ::testing::Values(FIREBIRD), EngineName);
