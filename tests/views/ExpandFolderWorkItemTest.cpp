// Loading a folder's level off the tree's own expansion: everything that is
// worth showing, nothing when stopped first, a level stopped during the walk
// completed by the next request with no child twice, and no files node below
// the minimum size.
#include "GatewayFixture.h"

#include "ExpandFolderWorkItem.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "ProgramOptionsGuard.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "RootList.h"
#include "TreeNodeHost.h"
#include "WorkerThreadPool.h"

namespace {

class TItemHost : public TShownRootHost {
public:
    TItemHost() { ShownTree = &Tree; }
    TMemoryNodeTree Tree;
};

} // namespace

class ExpandFolderWorkItemTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        folder = TestEnv::makeTempDir("expanditem");
        WriteFile(folder + "/top.txt", 10);
        for (const char* name : {"a", "b", "c"})
            WriteFile(folder + "/" + name + "/file.bin", 1000);
        ScanWithBench(folder, cs);
        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
    }
    void TearDown() override
    {
        TExpandFolderWorkItem::SetAfterChildAdded(nullptr);
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }

    TItemHost host;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
};

TEST_P(ExpandFolderWorkItemTest, LoadsTheLevelIntoFolderAndTree)
{
    TExpandFolderWorkItem item(top, db.get());
    item.DoWork();
    EXPECT_TRUE(top->IsExpanded());
    EXPECT_FALSE(top->IsExpanding());
    EXPECT_EQ(item.Added(), 4);
    EXPECT_EQ(top->LoadedChildren().size(), 4u);
    EXPECT_EQ(host.Tree.ChildCount(top->GetVirtualNode()), 4);
    // A second request finds the folder expanded and reads nothing.
    TExpandFolderWorkItem again(top, db.get());
    again.DoWork();
    EXPECT_EQ(again.Added(), 0);
}

TEST_P(ExpandFolderWorkItemTest, AStopFirstLeavesTheFolderToBeLoadedAgain)
{
    TExpandFolderWorkItem stopped(top, db.get());
    stopped.Terminate();
    stopped.DoWork();
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_FALSE(top->IsExpanding());
    EXPECT_TRUE(top->LoadedChildren().empty());

    // Stopped after its first sub-folder: unexpanded with what it added.
    auto item = std::make_shared<TExpandFolderWorkItem>(top, db.get());
    int folders = 0;
    TExpandFolderWorkItem::SetAfterChildAdded([&] {
        if (top->LoadedChildren().back()->IsFolder() && ++folders == 1)
            item->Terminate();
    });
    item->DoWork();
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_FALSE(top->IsExpanding());
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(top->LoadedChildren().size(), 2u); // the files node and one folder

    // The next request completes the level, nothing twice.
    TExpandFolderWorkItem::SetAfterChildAdded(nullptr);
    TExpandFolderWorkItem rest(top, db.get());
    rest.DoWork();
    EXPECT_TRUE(top->IsExpanded());
    EXPECT_EQ(rest.Added(), 2);
    QStringList names;
    for (const auto& child : top->LoadedChildren())
        names << child->GetName();
    names.sort();
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(',').toStdString();
    EXPECT_EQ(host.Tree.ChildCount(top->GetVirtualNode()), 4);
}

TEST_P(ExpandFolderWorkItemTest, NothingBelowTheMinimumSizeWhenEmptyFoldersAreHidden)
{
    TProgramOptionsGuard options;
    TGlobalOptionsHM::Instance()->setProperty("PercentFilterFolderMode", false);
    TGlobalOptionsHM::Instance()->setProperty("FilterFolderValue", 1); // 1 MB
    TExpandFolderWorkItem item(top, db.get());
    item.DoWork();
    EXPECT_TRUE(top->IsExpanded());
    EXPECT_EQ(item.Added(), 0);
    EXPECT_EQ(top->LoadedFilesNode(), nullptr);
}

TEST_P(ExpandFolderWorkItemTest, OriginalSizesAreReadOnceForAScannedRoot)
{
    ASSERT_TRUE(TQueryRootOriginalSizeWorkItem::ReadNeeded(root));
    bool removed = true;
    TQueryRootOriginalSizeWorkItem item(root, [&](bool remove) { removed = remove; });
    item.DoWork();
    // The pool thread's read leaves the root alone: the main thread may be
    // deleting it meanwhile. The sizes reach it with the work-done step.
    EXPECT_EQ(root->GetOriginalSizeData().Files, -1);
    item.GetOnWorkDone()();
    EXPECT_FALSE(removed);
    EXPECT_EQ(root->GetOriginalSizeData().Files, 4);
    EXPECT_EQ(root->GetOriginalSizeData().Size, 3010);
    // Known now, and the root was scanned once only.
    EXPECT_FALSE(TQueryRootOriginalSizeWorkItem::ReadNeeded(root));
    EXPECT_FALSE(WaitWhileWorkActive(GlobalThreadPool()));
}

TEST_P(ExpandFolderWorkItemTest, ARootDeletedWhileItsSizesAreReadIsNotTouched)
{
    bool called = false;
    TQueryRootOriginalSizeWorkItem item(root, [&](bool) { called = true; });
    item.DoWork();
    // The window switched databases: the roots went while the read ran.
    roots.reset();
    ShownRoots().Clear();
    root = nullptr;
    item.GetOnWorkDone()();
    EXPECT_FALSE(called);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExpandFolderWorkItemTest, ::testing::Values(FIREBIRD), EngineName);
