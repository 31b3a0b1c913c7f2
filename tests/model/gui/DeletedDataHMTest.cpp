// The "[Deleted Folders]" node's paths and its place in the tree.
#include "DeletedDataHM.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"

#include <gtest/gtest.h>

TEST(DeletedDataHM, PathsHaveOneDelimiterBeforeTheName)
{
    const struct {
        const char* parent;
        const char* full;
    } cases[] = {
        {"/data", "/data/[Deleted Folders]"}, {"/", "/[Deleted Folders]"}, {nullptr, "[Deleted Folders]"}};
    for (const auto& c : cases) {
        TFolderDataHM folder;
        // The folder is a root, so its name is its whole path. With "/" the name already ends in
        // the delimiter, and the expected "/[Deleted Folders]" shows that no second one is put in.
        folder.AddFolderState(fsIsRoot);
        folder.SetName(c.parent ? c.parent : "");
        TDeletedDataHM node(c.parent ? &folder : nullptr);
        EXPECT_EQ(node.GetFullPath(), c.full);
        EXPECT_TRUE(node.HasNoDeletedSubFolders());
        EXPECT_EQ(node.GetFormattedString(vt_Attributes, TSizeFormat()), "");
    }
}

TEST(DeletedDataHM, AddedOnceAndRemovedOnceSelectingItsFolder)
{
    TMemoryNodeTree tree;
    TFolderDataHM folder;
    folder.SetName("/data");
    folder.AddToTree(tree, false);
    TDeletedDataHM node(&folder);
    const PVirtualNode first = node.AddToTree(tree, false);
    // The second add must hand back the first node and not make another under the same folder.
    EXPECT_EQ(node.AddToTree(tree, false), first);
    // The node is selected before it goes, so the removal has to find a new selection: the node of
    // the parent folder.
    tree.Select(first);
    node.RemoveFromTree(tree);
    EXPECT_EQ(tree.SelectedNode(), folder.GetVirtualNode());
    EXPECT_EQ(tree.ChildCount(folder.GetVirtualNode()), 0);
    node.RemoveFromTree(tree); // nothing the second time
    EXPECT_EQ(tree.TotalCount(nullptr), 2);
}
