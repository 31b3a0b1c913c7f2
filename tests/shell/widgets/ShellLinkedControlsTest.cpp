#include "PoolTestSupport.h"
#include "ShellLink.h"
#include "ShellList.h"
#include "ShellTree.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace linkedcontrolstest {

// A tree and a list on one shell link show one folder.
TEST(ShellLinkedControls, TreeAndListFollowEachOther)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("linked"))).canonicalFilePath();
    QDir().mkpath(dir + "/a/sub");
    QDir().mkpath(dir + "/b");
    {
        TKovShellLink link;
        TKovShellTree tree;
        TKovShellList list;
        list.SetShowErrorMessages(false);
        tree.SetRootedAtFileSystemFolder(dir);
        tree.SetShellLink(&link);
        list.SetShellLink(&link);

        tree.SetSelectedFolder(dir + "/a");
        EXPECT_EQ(list.Path(), dir + "/a/");
        tree.SetSelectedFolder(dir + "/b");
        EXPECT_EQ(list.Path(), dir + "/b/");

        // Opening a folder in the list selects it in the tree, even one the
        // tree has not read yet.
        list.SetPath(dir + "/a");
        EXPECT_EQ(tree.SelectedFolder(), dir + "/a");
        TKovShellListItem* sub = nullptr;
        for (int i = 0; i < list.ItemCount(); ++i)
            if (list.Items(i)->Caption() == "sub")
                sub = list.Items(i);
        ASSERT_NE(sub, nullptr);
        list.SetSelected(sub);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        EXPECT_TRUE(list.KeyDown(&enter));
        EXPECT_EQ(list.Path(), dir + "/a/sub/");
        EXPECT_EQ(tree.SelectedFolder(), dir + "/a/sub");
        // And back up in the list: the tree follows.
        EXPECT_TRUE(list.GoUp());
        EXPECT_EQ(tree.SelectedFolder(), dir + "/a");

        list.SetShellLink(nullptr);
        tree.SetShellLink(nullptr);
    }
    GlobalThreadPool().TerminateWorkItems();
    WaitUntil([] { return !GlobalThreadPool().WorkActive(); });
    QDir(dir).removeRecursively();
}

} // namespace linkedcontrolstest
