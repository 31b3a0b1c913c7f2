#include "FileTypeGroupData.h"

#include "GlobalOptionsHM.h"
#include "ProgramOptionsGuard.h"
#include "StandardFileTypes.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// A tree whose nodes stand for the indexes the test gives them.
class TIndexedTree : public IVirtualTree {
public:
    PVirtualNode AddTopLevelNode(void*) override { return reinterpret_cast<PVirtualNode>(++fNext); }
    void SetHasChildren(PVirtualNode, bool) override {}
    int NodeDataIndex(PVirtualNode pNode) const override { return Indexes.value(pNode, -1); }
    QHash<PVirtualNode, int> Indexes;

private:
    quintptr fNext = 0x1000;
};

} // namespace

TEST(FileTypeGroupData, ANodeIsAGroupWhenItsDataIndexNamesOneOfTheOptionsGroups)
{
    TFileTypeGroupData data;
    TIndexedTree tree;
    data.AddToTreeView(tree, nullptr);
    ASSERT_NE(data.Node, nullptr);
    // Without options no index names a group.
    tree.Indexes[data.Node] = 0;
    EXPECT_FALSE(data.NodeIsFileTypeGroup(data.Node));

    const TProgramOptionsGuard guard;
    const int groups = guard.Get()->fFileTypes->Count();
    ASSERT_GT(groups, 0);
    for (const auto& [index, expected] :
         {std::pair{-1, false}, {0, true}, {groups - 1, true}, {groups, false}}) {
        tree.Indexes[data.Node] = index;
        EXPECT_EQ(data.NodeIsFileTypeGroup(data.Node), expected) << index;
    }
    // A node of no index, and no node at all, are none.
    EXPECT_FALSE(data.NodeIsFileTypeGroup(tree.AddTopLevelNode(nullptr)));
    EXPECT_FALSE(data.NodeIsFileTypeGroup(nullptr));
    // Once reset the data knows no tree.
    tree.Indexes[data.Node] = 0;
    const PVirtualNode node = data.Node;
    data.Reset();
    EXPECT_FALSE(data.NodeIsFileTypeGroup(node));
}
