// A scanned root shown in a tree: its node and folder, the search for a
// folder by path, leaving the tree, and the shell verbs on its elements.
#include "GatewayFixture.h"

#include "FileCollectionHM.h"
#include "FileMetaData.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "RootList.h"
#include "TreeNodeHost.h"

namespace {

// Stands in for the window: the shown root's nodes go into a tree in memory, and a shell verb is
// noted down instead of being run.
class TBindingHost : public TShownRootHost {
public:
    // The base gets the address of this object's own tree, so a host must stay where it was made:
    // a copy would still point at the first one's tree.
    TBindingHost() { ShownTree = &Tree; }
    bool ShellInvokeVerbOnObjects(const QStringList& paths, const QString& verb, bool) override
    {
        // Each call overwrites the last, so a test has to check the paths and verb before it
        // invokes the next one.
        Paths = paths;
        Verb = verb;
        return true;
    }
    TMemoryNodeTree Tree;
    QStringList Paths;
    QString Verb;
};

} // namespace

class RootTreeBindingTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip in the base only leaves the base's SetUp, so it is asked for again here. TearDown
        // still runs then, with no list made.
        if (IsSkipped())
            return;
        // Set before the root is shown, because the root's node is made in the host's tree.
        SetTreeNodeHost(&host);
        folder = TestEnv::makeTempDir("binding");
        WriteFile(folder + "/top.txt", 10);
        WriteFile(folder + "/a/x/deep.dat", 3000);
        WriteFile(folder + "/b/three.dat", 4097);
        ScanWithBench(folder, cs);
        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
    }
    void TearDown() override
    {
        // The list goes while the host is still set and its tree alive; the shown roots and the
        // host are global and would otherwise reach the next test.
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }

    TBindingHost host;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
};

TEST_P(RootTreeBindingTest, TheShownFolderGivesTheRootItsSizes)
{
    TFolderDataHM* top = root->GetRootFolder();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetVirtualNode(), root->TreeNode());
    EXPECT_EQ(host.Tree.SelectedNode(), root->TreeNode());
    // 7107 bytes, the lengths of the files and not the space they take on disk.
    EXPECT_EQ(root->SizeData().Size, 10 + 3000 + 4097);
    EXPECT_EQ(root->SizeData().Files, 3);
    EXPECT_EQ(ShownRoots().IndexOf(root), 0);
    // Shown once, however often it is added.
    root->AddToShownRoots();
    EXPECT_EQ(ShownRoots().Count(), 1);
    // The node can be expanded although no child has been loaded yet.
    EXPECT_TRUE(host.Tree.HasChildren(root->TreeNode()));
}

TEST_P(RootTreeBindingTest, FindFolderLoadsOnlyTheWayDown)
{
    TFolderDataHM* top = root->GetRootFolder();
    // The root's own path, and a path outside: nothing is loaded.
    EXPECT_EQ(root->FindFolder(folder, nullptr), top);
    // The root's path is a prefix of this one as text, but "binding-other" is a sibling of
    // "binding", not a folder below it.
    EXPECT_EQ(root->FindFolder(folder + "-other/a", nullptr), nullptr);
    EXPECT_TRUE(top->LoadedChildren().empty());

    TFolderDataHM* deep = root->FindFolder(folder + "/a/x", nullptr);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GetFullPath(), folder + "/a/x");
    EXPECT_TRUE(top->IsExpanded());
    // "b" was passed by, not opened.
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "b") {
            EXPECT_FALSE(static_cast<TFolderDataHM*>(child.get())->IsExpanded());
        }
    // The parent "a" exists, but a missing last part gives null and not the nearest folder found.
    EXPECT_EQ(root->FindFolder(folder + "/a/nothing", nullptr), nullptr);
}

TEST_P(RootTreeBindingTest, LeavingTheTreeKeepsOrDropsTheNode)
{
    // Loads a level first, so that leaving the tree has child nodes to drop.
    root->FindFolder(folder + "/a", nullptr);
    const PVirtualNode node = root->TreeNode();
    ASSERT_GT(host.Tree.ChildCount(node), 0);

    root->RemoveFromTree(true);
    EXPECT_EQ(root->TreeNode(), node);
    EXPECT_EQ(host.Tree.ChildCount(node), 0);
    EXPECT_FALSE(root->GetRootFolder()->IsExpanded());
    EXPECT_TRUE(root->GetRootFolder()->LoadedChildren().empty());
    EXPECT_EQ(ShownRoots().Count(), 0);
    EXPECT_FALSE(root->GetState().Contains(rsRemoving));

    // The kept node takes the folder read again.
    EXPECT_EQ(root->ShowRootFolder(db->QueryRootFolderByRoot(root, false, true), true), node);
    // The node must point at the folder the root holds now, not at one it held before.
    EXPECT_EQ(host.Tree.NodeData(node), root->GetRootFolder());
    EXPECT_EQ(ShownRoots().Count(), 1);

    root->RemoveFromTree(false);
    EXPECT_EQ(root->TreeNode(), nullptr);
    EXPECT_EQ(root->GetRootFolder(), nullptr);
    EXPECT_EQ(host.Tree.FirstChild(nullptr), nullptr);
}

TEST_P(RootTreeBindingTest, ShellVerbsTakeTheFilesOfAFilesNode)
{
    TFolderDataHM* top = root->GetRootFolder();
    top->ExpandTreeNode(host.Tree, nullptr, true, false);
    TFileCollectionHM* files = top->LoadedFilesNode();
    ASSERT_TRUE(files);
    TBaseDataHM* b = nullptr;
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "b")
            b = child.get();
    ASSERT_TRUE(b);
    EXPECT_TRUE(root->InvokeContextMenuCommand({files, b}, "copy"));
    // A files node stands for the files in it, here only "top.txt", while a folder is passed as
    // itself without its contents. The order is that of the selection.
    EXPECT_EQ(host.Paths, QStringList({folder + "/top.txt", folder + "/b"}));
    EXPECT_EQ(host.Verb, "copy");
    root->ShowPropDialog();
    EXPECT_EQ(host.Paths, QStringList{root->GetLocalPath()});
    EXPECT_EQ(host.Verb, "properties");
    // The host answers true to every call, so this false comes from the root, which refuses an
    // empty selection.
    EXPECT_FALSE(root->InvokeContextMenuCommand({}, "open"));
    EXPECT_TRUE(root->CreateMetaDataCache());
}

INSTANTIATE_TEST_SUITE_P(Engines, RootTreeBindingTest, ::testing::Values(FIREBIRD), EngineName);
