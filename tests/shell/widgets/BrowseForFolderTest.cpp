/*
 * Tests the folder browse dialog, from how its options settle to the path it hands back. A modal
 * test arms ShellWidgetTest::OnNextModal with a lambda first and then calls Execute; the lambda
 * works the dialog while Execute waits, and what it captured by reference is checked afterwards.
 * Options and root decide whether a classic tree or a QFileDialog appears. The last selection is
 * static and seeds new dialogs, so the fixture clears it around its tests. Widgets of the classic
 * dialog are found by object names such as BrowseTree, BrowseEdit and BrowseOK, so renaming one
 * breaks these tests.
 */
#include "KovBrowseForFolder.h"
#include "MountTable.h"
#include "NetworkComputerImageList.h"
#include "ShellWidgetTestSupport.h"
#include "TestEnv.h"

#include <QDialog>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>


namespace {

class BrowseForFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("browse"));
        // f2 and f10 tell number-aware sorting from plain character order, which would put f10
        // first; .hidden has to drop out of a listing.
        for (const char* name : {"f10", "f2", "a b", ".hidden"})
            QDir().mkpath(dir + "/" + name);
        TestEnv::writeFile(dir + "/note.txt", "x");
        // A new dialog takes its path from the last selection, so a value left by an earlier test
        // would change where this one starts.
        TKovBrowseForFolder::SetLastSelection(nullptr);
    }
    void TearDown() override
    {
        TKovBrowseForFolder::SetLastSelection(nullptr);
        QDir(dir).removeRecursively();
    }

    // Looks at direct children only and compares the text of column 0 with its letter case.
    // Returns null when nothing matches, so callers assert the result before they use it.
    static QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name)
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == name)
                return parent->child(i);
        return nullptr;
    }
    static QStringList childTexts(QTreeWidgetItem* parent)
    {
        QStringList texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    QString dir;
};

// The outcome of SetOptions depends on what was set before. Switching the new style on brings the
// edit box along, but going from bfEditBox to bfNewDialogStyle alone takes the box away, and the
// new style goes with it, leaving 0. Combined with bfBrowseForComputer, the new style is dropped
// and the edit box stays.
TEST(BrowseForFolder, OptionsKeepTheEditBoxWithTheNewStyle)
{
    struct Case {
        TKovBrowseFlags Before, Set, After;
    } cases[] = {
        {0, bfNewDialogStyle, bfNewDialogStyle | bfEditBox},
        {bfEditBox, bfNewDialogStyle, 0},
        {bfEditBox, bfNewDialogStyle | bfEditBox, bfNewDialogStyle | bfEditBox},
        {0, bfNewDialogStyle | bfBrowseForComputer, bfEditBox | bfBrowseForComputer},
        {0, bfFileSystemOnly, bfFileSystemOnly},
    };
    for (const Case& c : cases) {
        TKovBrowseForFolder browse;
        // A new object already holds bfNewDialogStyle | bfEditBox, as checked below, so it is
        // cleared to make Before the real starting point.
        browse.SetOptions(0);
        browse.SetOptions(c.Before);
        browse.SetOptions(c.Set);
        EXPECT_EQ(browse.Options(), c.After) << c.Before << " " << c.Set;
    }
    TKovBrowseForFolder fresh;
    EXPECT_EQ(fresh.Options(), bfNewDialogStyle | bfEditBox);
    EXPECT_EQ(fresh.DialogLeft(), -1);
    EXPECT_EQ(fresh.RootedAt, TKovShellFolder::SF_DESKTOP);
    EXPECT_EQ(fresh.Version(), "TKovBrowseForFolder V9.3.1.738");
}

// The picker needs the new style, no bfBrowseIncludeFiles and no file system root; a case that
// misses one of these gets the classic tree.
TEST(BrowseForFolder, ThePickerServesTheDesktopWithTheNewStyleOnly)
{
    struct Case {
        TKovBrowseFlags Options;
        bool FileSystemRoot;
        bool Modern;
    } cases[] = {
        {bfNewDialogStyle | bfEditBox, false, true},
        {bfNewDialogStyle | bfEditBox | bfFileSystemOnly, false, true},
        {bfEditBox, false, false},
        {bfNewDialogStyle | bfEditBox | bfBrowseIncludeFiles, false, false},
        {bfEditBox | bfBrowseForComputer, false, false},
        {bfNewDialogStyle | bfEditBox, true, false},
    };
    for (const Case& c : cases) {
        TKovBrowseForFolder browse;
        browse.SetOptions(c.Options);
        // The last case has the same options as the first, so this root alone turns its answer to
        // false.
        if (c.FileSystemRoot)
            browse.SetRootedAtFileSystemFolder(QDir::tempPath());
        EXPECT_EQ(browse.UsesModernPicker(), c.Modern) << c.Options;
    }
}

// A file system root brings up the classic tree although the options are the defaults. Selecting
// f2 puts its full path in the edit box, OK ends the dialog, and the same path must then come from
// the dialog, from LastSelection and from a newly built object.
TEST_F(BrowseForFolderTest, TheClassicTreeReadsFoldersAsTheyOpenAndTheChoiceIsKept)
{
    TKovBrowseForFolder browse;
    browse.SetRootedAtFileSystemFolder(dir);
    browse.Title = "Pick one";
    browse.SetDialogButtonCaption("Take");
    int changes = 0;
    browse.OnChange = [&](TKovBaseDialog*) { ++changes; };
    QStringList seen;
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("BrowseTree");
        // A failed ASSERT returns from the lambda, not from the test, so the checks after Execute
        // still run.
        ASSERT_TRUE(tree);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        // The texts are copied while the dialog is open, so the check after Execute doesn't depend
        // on tree items still existing.
        seen = childTexts(root);
        EXPECT_EQ(w->findChild<QPushButton*>("BrowseOK")->text(), "Take");
        EXPECT_EQ(w->findChild<QLabel*>("BrowseTitle")->text(), "Pick one");
        QTreeWidgetItem* f2 = childNamed(root, "f2");
        ASSERT_TRUE(f2);
        tree->setCurrentItem(f2);
        EXPECT_EQ(w->findChild<QLineEdit*>("BrowseEdit")->text(), dir + "/f2");
        w->findChild<QPushButton*>("BrowseOK")->click();
    });
    ASSERT_TRUE(browse.Execute(nullptr));
    // Folders only, hidden ones left out, in the order people sort names.
    EXPECT_EQ(seen, QStringList({"a b", "f2", "f10"}));
    EXPECT_EQ(browse.Path(), dir + "/f2");
    // The bound is open upwards because opening the dialog may report changes besides the
    // selection of f2.
    EXPECT_GE(changes, 1);
    ASSERT_TRUE(TKovBrowseForFolder::LastSelection());
    EXPECT_EQ(TKovBrowseForFolder::LastSelection()->Path(), dir + "/f2");
    // A new dialog starts with the last choice.
    TKovBrowseForFolder next;
    EXPECT_EQ(next.Path(), dir + "/f2");
}

// A server in the Network folder shows the network computers' own server
// image, not what the desktop's icon theme draws for a server.
TEST_F(BrowseForFolderTest, ServersInTheNetworkFolderShowTheServerImageOfTheComputersList)
{
    // A desktop theme of its own whose server icon is a plain red square.
    const QString themes = dir + "/themes";
    // QIcon takes a subfolder of a search path as a theme when it holds index.theme, and finds
    // images in the directories listed there. The folder made here and the Directories entry must
    // therefore name the same path.
    QDir().mkpath(themes + "/Plain/16x16/places");
    TestEnv::writeFile(themes + "/Plain/index.theme", "[Icon Theme]\nName=Plain\nDirectories=16x16/places\n\n"
                                                      "[16x16/places]\nSize=16\nType=Fixed\n");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(themes + "/Plain/16x16/places/network-server.png"));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    // Search paths and theme name belong to the whole application, which is why the old values are
    // saved above and put back once the dialog is closed. The old paths stay in the list behind
    // the test's own.
    QIcon::setThemeSearchPaths(QStringList{themes} + searchPaths);
    QIcon::setThemeName(QStringLiteral("Plain"));
    // The lines follow the layout of /proc/self/mountinfo: mount id, parent id, device, root,
    // mount point and options, then after the dash the type, source and further options. The
    // source //fileserver/data of the cifs mount gives the Network folder its server name.
    TMountTable::SetFixture("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "40 20 0:50 / " +
                            dir.toUtf8() + "/f2 rw - cifs //fileserver/data rw\n");
    TKovBrowseForFolder browse;
    // Leaving out the new style selects the classic tree, where the Network folder can be reached
    // as an item.
    browse.SetOptions(bfEditBox);
    QImage shown;
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("BrowseTree");
        ASSERT_TRUE(tree);
        QTreeWidgetItem* network = childNamed(tree->topLevelItem(0), "Network");
        ASSERT_TRUE(network);
        // The tree reads a folder's children when it opens, so Network has to be expanded before
        // the server is looked up.
        network->setExpanded(true);
        QTreeWidgetItem* server = childNamed(network, "fileserver");
        ASSERT_TRUE(server) << childTexts(network).join(", ").toStdString();
        // QImage comparison also fails on a differing format or size, so this image and the
        // expected one are brought to the same size and format.
        shown = server->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        w->close();
    });
    browse.Execute(nullptr);
    TMountTable::ClearFixture();
    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
    const QImage expected =
        TNetworkComputerImageList::Instance().Images().at(imgServer).pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    // The image stays null when the lambda left early, for instance because no server item was
    // found.
    ASSERT_FALSE(shown.isNull());
    // The theme's icon is red all over, so one pixel in the middle is enough to show that it was
    // not used.
    EXPECT_NE(shown.pixel(8, 8), QColor(Qt::red).rgb());
    EXPECT_EQ(shown, expected);
}

// Relative names are resolved against the root, so f10 becomes dir/f10. A name that doesn't exist
// is refused, unless bfReturnInvalidPath is set, when Execute succeeds and Path gives back the
// typed text unchanged. A file such as note.txt is accepted only with bfBrowseIncludeFiles.
TEST_F(BrowseForFolderTest, TypedPathsAreTakenOrRefusedOrReturnedAsTyped)
{
    struct Case {
        TKovBrowseFlags Extra;
        QString Typed;
        bool Result;
        QString Path;
        bool Invalid;
    } cases[] = {
        {0, "f10", true, "/f10", false},
        {0, "DIR/a b", true, "/a b", false},
        {0, "missing", false, "", false},
        {bfReturnInvalidPath, "missing", true, "missing", true},
        {0, "note.txt", false, "", false},
        {bfBrowseIncludeFiles, "note.txt", true, "/note.txt", false},
    };
    for (const Case& c : cases) {
        TKovBrowseForFolder::SetLastSelection(nullptr);
        TKovBrowseForFolder browse;
        browse.SetOptions(bfEditBox | bfFileSystemOnly | c.Extra);
        browse.SetRootedAtFileSystemFolder(dir);
        bool refusedShown = false;
        ShellWidgetTest::OnNextModal([&](QWidget* w) {
            // QString::replace changes the string in place and the case is const here, so it works
            // on a copy.
            QString typed = c.Typed;
            w->findChild<QLineEdit*>("BrowseEdit")->setText(typed.replace("DIR", dir));
            w->findChild<QPushButton*>("BrowseOK")->click();
            // A refused entry leaves the dialog open after the click. The message is read before
            // the reject, because a label in a hidden dialog doesn't count as visible, and the
            // reject lets Execute return false.
            if (w->isVisible()) {
                refusedShown = w->findChild<QLabel*>("BrowseMessage")->isVisible();
                static_cast<QDialog*>(w)->reject();
            }
        });
        EXPECT_EQ(browse.Execute(nullptr), c.Result) << c.Typed.toStdString();
        // A leading slash marks a path below dir; the empty path and the returned text "missing"
        // are compared as they are.
        const QString expected = c.Path.startsWith(u'/') ? dir + c.Path : c.Path;
        EXPECT_EQ(browse.Path(), expected) << c.Typed.toStdString();
        EXPECT_EQ(browse.ReturnedInvalidPath(), c.Invalid);
        EXPECT_EQ(refusedShown, !c.Result);
        // What was typed and names nothing never becomes the last choice.
        if (c.Invalid) {
            EXPECT_FALSE(TKovBrowseForFolder::LastSelection());
        }
    }
}

// Cancelling empties the path even though SetPath had given f2, so Path after a cancel is no
// longer the starting folder.
TEST_F(BrowseForFolderTest, ThePickerStartsAtThePathAndCancelLeavesNone)
{
    for (const bool accept : {true, false}) {
        TKovBrowseForFolder browse;
        browse.SetPath(dir + "/f2");
        browse.SetWindowTitle("Where to?");
        ShellWidgetTest::OnNextModal([&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            // FAIL leaves the lambda at once, so the dialog is rejected first; otherwise Execute
            // would keep waiting for it.
            if (!picker) {
                static_cast<QDialog*>(w)->reject();
                FAIL() << "not the file picker";
            }
            EXPECT_EQ(picker->windowTitle(), "Where to?");
            EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(QDir(picker->directory()).absolutePath(), dir + "/f2");
            if (accept) {
                // fileNameEdit is the object name inside Qt's own file dialog. A native dialog has
                // no such child, so the picker must be a Qt one.
                picker->findChild<QLineEdit*>("fileNameEdit")->setText(dir + "/f10");
                // accept() is protected in QFileDialog but public in QDialog, and the virtual call
                // through the base still runs the override.
                static_cast<QDialog*>(picker)->accept();
            } else {
                picker->reject();
            }
        });
        EXPECT_EQ(browse.Execute(nullptr), accept);
        EXPECT_EQ(browse.Path(), accept ? dir + "/f10" : QString());
    }
}

TEST(ScreenshotBrowse, BothFolderDialogs)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("browseshot"));
    // mkpath creates missing parents as well, so Projects appears with two subfolders to show when
    // expanded.
    for (const char* name : {"Documents", "Music", "Pictures", "Projects/2026", "Projects/Archive"})
        QDir().mkpath(dir + "/" + name);
    TKovBrowseForFolder classic;
    classic.SetRootedAtFileSystemFolder(dir);
    classic.Title = "Choose the folder to scan:";
    classic.SetWindowTitle("Browse For Folder");
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("BrowseTree");
        QTreeWidgetItem* projects = nullptr;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            if (tree->topLevelItem(0)->child(i)->text(0) == "Projects")
                projects = tree->topLevelItem(0)->child(i);
        ASSERT_TRUE(projects);
        projects->setExpanded(true);
        tree->setCurrentItem(projects);
        // The condition is always false, so WaitFor runs to its limit and gives the expanded tree
        // time to be painted before the grab.
        ShellWidgetTest::WaitFor([] { return false; }, 200);
        EXPECT_TRUE(w->grab().save(ShellWidgetTest::ShotPath("browse-for-folder-classic")));
        static_cast<QDialog*>(w)->reject();
    });
    classic.Execute(nullptr);

    // No file system root is set here, so the default options lead to the picker instead of the
    // tree.
    TKovBrowseForFolder modern;
    modern.SetPath(dir + "/Projects");
    modern.SetWindowTitle("Select a folder");
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        ShellWidgetTest::WaitFor([] { return false; }, 500);
        EXPECT_TRUE(w->grab().save(ShellWidgetTest::ShotPath("browse-for-folder-picker")));
        static_cast<QDialog*>(w)->reject();
    });
    modern.Execute(nullptr);
    QDir(dir).removeRecursively();
}

} // namespace
