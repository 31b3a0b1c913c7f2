/*
 * Renders a folder tree and a folder-background menu and saves them as PNG pictures. Each test
 * builds its own temporary folders, brings the widgets to a fixed state, grabs them and saves
 * under the path from shotPath. The trees are grabbed only once the global thread pool is idle and
 * pending events are handled. The menu gets its answers from a stub host instead of a window.
 */
#include "BackgroundContextMenu.h"
#include "NewFileMenuItem.h"
#include "PoolTestSupport.h"
#include "SelectionList.h"
#include "ShellLink.h"
#include "ShellTree.h"
#include "ShellTreeModel.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QString shotPath(const QString& name)
{
    const QString dir = QStringLiteral(HM_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    // With the variable unset the suffix is empty and "shell-tree" gives "shell-tree.png"; set to
    // "-dark" it gives "shell-tree-dark.png".
    return dir + u'/' + name + qEnvironmentVariable("HM_SCREENSHOT_SUFFIX") + QStringLiteral(".png");
}

// Answers the menu's questions with constants and ignores its commands, so Folder is the one thing
// a test sets.
class TShotHost : public IKovBackgroundMenuHost {
public:
    QWidget* HostWidget() const override { return nullptr; }
    QString Path() const override { return Folder; }
    TViewMode ViewMode() const override { return vmDetails; }
    void SetViewMode(TViewMode) override {}
    QList<QPair<int, QString>> VisibleColumns() const override
    {
        return {{0, "Name"}, {1, "Size"}, {2, "Type"}, {3, "Modified"}};
    }
    int SortColumn() const override { return 0; }
    void SetSortColumn(int) override {}
    void FullRefresh() override {}
    void SmartRefresh() override {}
    bool InvokeCommandOnFolder(const QString&) override { return true; }
    void CreateNewFolder() override {}
    void SelectAndEdit(const QString&) override {}
    bool ShowErrorMessages() const override { return false; }
    QString Folder;
};

TEST(Screenshot, ShellTree)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("treeshot"))).canonicalFilePath();
    for (const char* f : {"Documents/Letters", "Documents/Invoices 2024", "Music", "Pictures/Holiday",
                          "Projects/harrowmere", "Projects/notes", "Videos"})
        QDir().mkpath(dir + u'/' + QLatin1String(f));
    TestEnv::writeFile(dir + "/Projects/notes/todo.txt", "x");
    {
        // Declared before the tree, so it is destroyed after it.
        TKovShellLink link;
        TKovShellTree tree;
        tree.SetShellLink(&link);
        tree.SetRootedAtFileSystemFolder(dir);
        tree.SetCheckboxes(true);
        tree.resize(320, 360);
        tree.show();
        tree.SetSelectedFolder(dir + "/Projects/harrowmere");
        tree.ExpandNode(
            tree.LocateNode(TKovItemIdList::CreateFromPath(dir + "/Documents"), TLocateMode::lmFind), false);
        link.SelectionList()->AddPathToSelection(dir + "/Documents");
        // The path went straight into the link's selection, not through the tree, so the boxes are
        // refreshed before the grab.
        tree.Refresh(TRefreshLevel::rfCheckboxes, nullptr);
        ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
        // An idle pool does not mean its results are shown: events still queued for this thread
        // are handled here.
        QApplication::processEvents();
        EXPECT_TRUE(tree.grab().save(shotPath("shell-tree")));

        TKovShellTree autoRoots;
        autoRoots.SetMultipleRoots(TMultipleRoots::mrAuto);
        autoRoots.resize(320, 360);
        autoRoots.show();
        ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
        QApplication::processEvents();
        EXPECT_TRUE(autoRoots.grab().save(shotPath("shell-tree-computer-network")));
    }
    QDir(dir).removeRecursively();
}

TEST(Screenshot, BackgroundAndNewMenu)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("menushot"))).canonicalFilePath();
    for (const char* t : {"Letter.odt", "Spreadsheet.ods", "Text file.txt", "Script.sh"})
        TestEnv::writeFile(dir + "/Templates/" + QLatin1String(t), "");
    TShotHost host;
    host.Folder = dir + "/folder";
    QDir().mkpath(host.Folder);
    TKovBackgroundContextMenu menu(&host, nullptr, dir + "/Templates");
    // Entries come first, since adjustSize measures what the menu holds at that moment.
    menu.UpdateEntries();
    menu.adjustSize();
    menu.NewMenu()->adjustSize();
    const QImage main = menu.grab().toImage();
    const QImage sub = menu.NewMenu()->grab().toImage();
    const int subTop = menu.actionGeometry(menu.NewMenu()->menuAction()).top();
    // The 30 is a margin of 10 left, right and between the pictures. With main 200x300, sub
    // 150x120 and subTop 250 the shot is 380x390, and the submenu, drawn at (220, 260), ends 10
    // short of both edges.
    QImage shot(main.width() + sub.width() + 30, qMax(main.height(), subTop + sub.height()) + 20,
                QImage::Format_ARGB32);
    shot.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&shot);
    painter.drawImage(10, 10, main);
    painter.drawImage(main.width() + 20, 10 + subTop, sub);
    painter.end();
    EXPECT_TRUE(shot.save(shotPath("shell-background-new-menu")));
    QDir(dir).removeRecursively();
}

} // namespace
