/*
 * Sends icon and check box work items through the global thread pool and records what they report
 * to their viewers. A test queues an item, waits in settle() until the pool is idle and only then
 * reads the viewer. Viewers and the selection list are passed as plain pointers to locals of the
 * test, so the wait also keeps an item from using them after they are gone.
 */
#include "CheckBoxWorkItem.h"
#include "IconWorkItem.h"
#include "PoolTestSupport.h"
#include "SelectionList.h"
#include "SystemImageList.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Keeps the reports as pairs in the order they arrive, so that a test can check order and values
// together.
struct TIcons : IIconViewer {
    void IconLoaded(int index, TKovIconType kind, qintptr) override { got.push_back({kind, index}); }
    std::vector<std::pair<TKovIconType, int>> got;
};

// Keeps the last report only; calls shows how many there were in all.
struct TBoxes : ICheckBoxViewer {
    void CheckStateLoaded(TCheckBoxWorkItem* item) override
    {
        state = item->CheckState();
        sub = item->IsSubItemOf();
        ++calls;
    }
    TKovSelectionState state = TKovSelectionState::ssUnused;
    bool sub = false;
    int calls = 0;
};

// Returns void because ASSERT_TRUE can only be used in such a function. A timeout is recorded as a
// failure and leaves just this helper.
void settle()
{
    ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
}

TEST(ShellWorkItemsTest, IconsInTheirOrderAndNothingWhenTerminated)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("items"));
    TIcons viewer;
    const TKovIconTypes all = IconTypeBit(TKovIconType::itNormal) | IconTypeBit(TKovIconType::itSelected) |
                              IconTypeBit(TKovIconType::itOverlay);
    GlobalThreadPool().AddWorkItem(std::make_shared<TIconWorkItem>(dir, all, &viewer, 1, 5));
    settle();
    ASSERT_EQ(viewer.got.size(), 3u);
    EXPECT_EQ(viewer.got[0],
              std::make_pair(TKovIconType::itNormal, TKovSystemImageList::GetFolderIconNumber(false)));
    EXPECT_EQ(viewer.got[1],
              std::make_pair(TKovIconType::itSelected, TKovSystemImageList::GetFolderIconNumber(true)));
    // The plain folder has no overlay, which is reported as -1 rather than left out.
    EXPECT_EQ(viewer.got[2], std::make_pair(TKovIconType::itOverlay, -1));
    viewer.got.clear();
    GlobalThreadPool().AddWorkItem(std::make_shared<TIconWorkItem>(QString(), all, &viewer, 1, 5));
    settle();
    // Without a path all three kinds are still reported, but the values swap: -1 for the two icons
    // and 0 for the overlay.
    EXPECT_EQ(viewer.got, (std::vector<std::pair<TKovIconType, int>>{{TKovIconType::itNormal, -1},
                                                                     {TKovIconType::itSelected, -1},
                                                                     {TKovIconType::itOverlay, 0}}));
    viewer.got.clear();
    auto stopped = std::make_shared<TIconWorkItem>(dir, all, &viewer, 1, 5);
    // Terminated before it is queued, so the result does not depend on how fast a worker picks it
    // up.
    stopped->Terminate();
    GlobalThreadPool().AddWorkItem(stopped);
    settle();
    EXPECT_TRUE(viewer.got.empty());
    QDir(dir).removeRecursively();
}

TEST(ShellWorkItemsTest, CheckStatesFromTheSelection)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("boxes"));
    TestEnv::writeFile(dir + "/a/f", "1");
    TestEnv::writeFile(dir + "/b", "1");
    TKovSelectionList list;
    list.CalculateSelectedFiles = false;
    list.AddPathToSelection(dir + "/a");
    TBoxes viewer;
    // Only folder a was selected; the file in it is checked through its parent, which is what sub
    // tells.
    GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(
        TKovItemIdList::CreateFromPath(dir + "/a/f"), &list, &viewer, 0, 6));
    settle();
    EXPECT_EQ(viewer.state, TKovSelectionState::ssChecked);
    EXPECT_TRUE(viewer.sub);
    GlobalThreadPool().AddWorkItem(
        std::make_shared<TCheckBoxWorkItem>(TKovItemIdList::CreateFromPath(""), &list, &viewer, 0, 6));
    settle();
    EXPECT_EQ(viewer.state, TKovSelectionState::ssGrayed);
    // An item without an ID list still reports, as disabled.
    GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(nullptr, &list, &viewer, 0, 6));
    settle();
    EXPECT_EQ(viewer.state, TKovSelectionState::ssDisabled);
    // Three items were queued, and each reported exactly once.
    EXPECT_EQ(viewer.calls, 3);
    QDir(dir).removeRecursively();
}

} // namespace
