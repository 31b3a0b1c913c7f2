// Containers made, joined, left, moved and deleted through the root popup's
// commands, on embedded Firebird; nothing of it in restricted mode.
#include "GatewayFixture.h"

#include "ContainerCommands.h"
#include "CustomRootData.h"
#include "RootList.h"
#include "VirtualRootData.h"

#include <QAction>
#include <QMenu>

namespace {

// Stands in for the main window: the commands read Roots, Current and Restricted from it, and it
// records what they ask for, so a test can compare the calls with the database rows.
class TFakeWindow : public IContainerHost {
public:
    TRootList* RootList() override { return Roots; }
    TCustomRootData* CurrentRoot() override { return Current; }
    bool RestrictedMode() override { return Restricted; }
    void RemoveRootFromDatabase(TCustomRootData* root) override
    {
        // The path is taken before the removal, while the root is still in the list. Current is
        // cleared afterwards so that no later command works on a removed container.
        Deleted << root->GetPlainPath();
        Roots->RemoveVirtualRoot(dynamic_cast<TVirtualRootData*>(root), true);
        Current = nullptr;
    }
    // Notes the path and leaves the root list alone, so LeftTree shows which containers were taken
    // out of the tree.
    void RemoveRootFromTreeView(TCustomRootData* root, bool) override { LeftTree << root->GetPlainPath(); }
    void ClearChartsAndRefreshStatus() override { ++Clears; }
    void FillSelectedSheet() override {}
    bool AskText(const QString&, const QString&, QString& value) override
    {
        // The proposal is kept before the answer is looked at, so a cancelled question still shows
        // which name was offered. A null Answer means cancel; an empty but non-null one would
        // count as text.
        Proposed = value;
        if (Answer.isNull())
            return false;
        value = Answer;
        return true;
    }

    TRootList* Roots = nullptr;
    TCustomRootData* Current = nullptr;
    bool Restricted = false;
    QStringList Deleted, LeftTree;
    QString Proposed, Answer;
    int Clears = 0;
};

} // namespace

class ContainerCommandsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before db is used.
        if (IsSkipped())
            return;
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        ASSERT_TRUE(db->CreateDatebaseStructure());
        first = db->InsertNewRoot("/data/first", false, nullptr);
        second = db->InsertNewRoot("/data/second", false, nullptr);
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        // The window gets its list and current root before the commands are built on it.
        window.Roots = roots.get();
        window.Current = roots->GetRootByID(first);
        commands = std::make_unique<TContainerCommands>(&window);
    }
    void TearDown() override
    {
        // Taken down in reverse order of building: the commands hold the window that points to the
        // list, and the list uses the fixture's connection. The user test is static and would
        // otherwise reach into later tests.
        commands.reset();
        roots.reset();
        TRootList::SetUserIncludedTest(nullptr);
        TGatewayFixture::TearDown();
    }
    // The container a root's row names, by its path; empty for none.
    QString ContainerOfRow(int rootId)
    {
        // ROOTS is joined with itself: m is the scan's row and r the row its PARENT_ID names.
        // Without such a parent the value is null and turns into an empty string.
        return Value("SELECT r.PATH FROM ROOTS r, ROOTS m WHERE m.ROOT_ID=? AND r.ROOT_ID=m.PARENT_ID", {rootId})
            .toString();
    }
    QStringList Entries(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? "-" : a->text());
        return texts;
    }

    TFakeWindow window;
    int first = -1, second = -1;
    std::unique_ptr<TRootList> roots;
    std::unique_ptr<TContainerCommands> commands;
};

TEST_P(ContainerCommandsTest, GroupingPutsEveryScanIntoOneContainerOnce)
{
    ASSERT_TRUE(commands->VirtualRootAction()->isEnabled());
    commands->VirtualRootAction()->trigger();
    EXPECT_EQ(ContainerOfRow(first), "merged://CONTAINER");
    EXPECT_EQ(ContainerOfRow(second), "merged://CONTAINER");
    // With both scans in a container nothing is left to group, so the action switches itself off.
    EXPECT_FALSE(commands->VirtualRootAction()->isEnabled());
    EXPECT_EQ(window.Clears, 1);
    // The next name free is proposed when a new one is asked for.
    window.Answer = QString();
    // The null answer cancels the question. "CONTAINER" is taken, so "CONTAINER 2" is proposed,
    // and the scan stays where it was.
    commands->VirtualRootModifyActionExecute(TContainerCommands::AddContainerCaption());
    EXPECT_EQ(window.Proposed, "CONTAINER 2");
    EXPECT_EQ(ContainerOfRow(first), "merged://CONTAINER");
}

TEST_P(ContainerCommandsTest, JoinMoveAndLeave)
{
    // Join a new container by name.
    window.Answer = "A";
    commands->VirtualRootModifyActionExecute(QString());
    EXPECT_EQ(ContainerOfRow(first), "merged://A");
    commands->RootPopupPopup(window.Current);
    EXPECT_EQ(commands->VirtualRootContextMenuItem()->text(), "Move to C&ontainer");
    EXPECT_TRUE(commands->VirtualRootContextMenuItem2()->isVisible());
    EXPECT_EQ(commands->VirtualRootContextMenuItem2()->text(), "Remove from Co&ntainer: A");

    // A second container; the submenu of a member of A leaves A out.
    window.Current = roots->GetRootByID(second);
    window.Answer = "B";
    commands->VirtualRootModifyActionExecute(TContainerCommands::AddContainerCaption());
    window.Current = roots->GetRootByID(first);
    QMenu* menu = commands->BuildContainerSubmenu();
    ASSERT_TRUE(menu);
    // The scan is in A, so B is the one target offered, followed by a separator and the entry for
    // a new container.
    EXPECT_EQ(Entries(menu), QStringList({"B", "-", "Add C&ontainer..."}));

    // Moving A's only member to B takes A out of the tree.
    menu->actions().first()->trigger();
    EXPECT_EQ(ContainerOfRow(first), "merged://B");
    EXPECT_EQ(window.LeftTree, QStringList{"A"});

    // Leaving B; B keeps its other member and stays.
    commands->VirtualRootContextMenuItem2Click();
    EXPECT_EQ(ContainerOfRow(first), "");
    // The list still holds just the earlier "A": B was not taken out, because the second scan is
    // in it.
    EXPECT_EQ(window.LeftTree, QStringList{"A"});
    commands->RootPopupPopup(window.Current);
    EXPECT_EQ(commands->VirtualRootContextMenuItem()->text(), "Add to C&ontainer");
    EXPECT_FALSE(commands->VirtualRootContextMenuItem2()->isVisible());
}

TEST_P(ContainerCommandsTest, DeletingAContainerKeepsItsScans)
{
    window.Answer = "A";
    commands->VirtualRootModifyActionExecute(QString());
    TCustomRootData* container = roots->GetRootByDisplayName("A");
    ASSERT_TRUE(container);
    window.Current = container;
    commands->RootPopupPopup(container);
    EXPECT_EQ(commands->VirtualRootContextMenuItem()->text(), "Delete C&ontainer");
    // A container cannot be put into another one, so there is no submenu for it.
    EXPECT_EQ(commands->BuildContainerSubmenu(), nullptr);
    commands->VirtualRootContextMenuItem()->trigger();
    EXPECT_EQ(window.Deleted, QStringList{"A"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ROOTS WHERE PATH='merged://A'"), 0);
    // AND binds before OR, so the row counts when its parent is either null or -1; both mean no
    // container. The id is passed twice, once for each side.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ROOTS WHERE ROOT_ID=? AND PARENT_ID IS NULL OR ROOT_ID=? AND "
                    "PARENT_ID=-1",
                    {first, first}),
              1);
}

TEST_P(ContainerCommandsTest, RestrictedModeWritesNothing)
{
    window.Restricted = true;
    commands->UpdateActions();
    EXPECT_FALSE(commands->VirtualRootAction()->isEnabled());
    // Called directly, since triggering a disabled action does nothing; this way the command
    // itself has to refuse. The answer "A" is ready, so a question asked by mistake would lead to
    // a write.
    commands->VirtualRootActionExecute();
    window.Answer = "A";
    commands->VirtualRootModifyActionExecute(QString());
    commands->RootPopupPopup(window.Current);
    EXPECT_FALSE(commands->VirtualRootContextMenuItem()->isEnabled());
    // The two scans from SetUp are the only rows, so no container was added.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ROOTS"), 2);
    EXPECT_EQ(ContainerOfRow(first), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, ContainerCommandsTest, ::testing::Values(FIREBIRD), EngineName);
