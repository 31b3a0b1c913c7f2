/*
 * Drives the folder background menu against a fake host that stands in for a shell list. The menu
 * reads folder, columns, sort and view from the host and writes the user's choices back, so the
 * tests read the host's fields to see what an entry did. The template folder is handed to the
 * constructor, which keeps the New entries to files the test wrote. After a change of clipboard or
 * folder, UpdateEntries() is called before the entries are looked at.
 */
#include "BackgroundContextMenu.h"
#include "NewFileMenuItem.h"
#include "ScriptedDialogPresenter.h"
#include "ShellVerbs.h"
#include "TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Stands for the shell list the menu serves.
class TFakeHost : public IKovBackgroundMenuHost {
public:
    QWidget* HostWidget() const override { return nullptr; }
    QString Path() const override { return Folder; }
    TViewMode ViewMode() const override { return Mode; }
    void SetViewMode(TViewMode mode) override { Mode = mode; }
    QList<QPair<int, QString>> VisibleColumns() const override { return Columns; }
    int SortColumn() const override { return Sort; }
    void SetSortColumn(int column) override { Sort = column; }
    void FullRefresh() override { ++Refreshes; }
    void SmartRefresh() override { ++Refreshes; }
    bool InvokeCommandOnFolder(const QString& verb) override
    {
        Verbs << verb;
        return true;
    }
    void CreateNewFolder() override { Verbs << "newfolder"; }
    void SelectAndEdit(const QString& fullPath) override { Edited << fullPath; }
    bool ShowErrorMessages() const override { return true; }

    QString Folder;
    TViewMode Mode = vmDetails;
    // Pairs of column number and caption. Number 1 is left out, so the second entry is column 2
    // and a mix-up of place and number shows.
    QList<QPair<int, QString>> Columns{{0, "Name"}, {2, "Type"}};
    int Sort = 2;
    int Refreshes = 0;
    QStringList Verbs;
    // Full paths the menu asked to have selected and renamed, oldest first.
    QStringList Edited;
};

class BackgroundContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Canonical, so that a link somewhere in the temporary path cannot make equal folders
        // compare as different.
        root = QFileInfo(TestEnv::makeTempDir(QStringLiteral("bgmenu"))).canonicalFilePath();
        templates = root + "/Templates";
        // One template with content and an extension, one empty without, and a hidden one that
        // must not be offered.
        TestEnv::writeFile(templates + "/X.odt", "template bytes");
        TestEnv::writeFile(templates + "/Empty", "");
        TestEnv::writeFile(templates + "/.hidden", "");
        host.Folder = root + "/folder";
        QDir().mkpath(host.Folder);
    }
    void TearDown() override
    {
        // The clipboard belongs to the application and outlives the test, so its files would reach
        // the next one.
        QApplication::clipboard()->clear();
        QDir(root).removeRecursively();
    }
    QString root;
    QString templates;
    TFakeHost host;
};

TEST_F(BackgroundContextMenuTest, TemplatesGiveFiveFreeNamesThenFileAlreadyExists)
{
    // Stands in for the message dialogs, so the refusal below is recorded as text and does not
    // wait for a click.
    TScriptedDialogs dialogs;
    TKovBackgroundContextMenu menu(&host, nullptr, templates);
    const QList<TKovNewFileMenuItem*> items = menu.NewFileItems();
    // The hidden template is missing, the rest are in name order, and the extension is cut from
    // the text but kept in the item.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Empty");
    EXPECT_EQ(items[1]->text(), "X");
    EXPECT_EQ(items[1]->getExtension(), ".odt");
    QStringList made;
    for (int i = 0; i < 5; ++i)
        made << QFileInfo(menu.NewFileClick(items[1])).fileName();
    EXPECT_EQ(made, QStringList({"X.odt", "X (1).odt", "X (2).odt", "X (3).odt", "X (4).odt"}));
    EXPECT_EQ(TestEnv::readFile(host.Folder + "/X (4).odt"), QByteArray("template bytes"));
    EXPECT_EQ(host.Edited.last(), host.Folder + "/X (4).odt");
    // The sixth click finds the plain name and (1) to (4) all taken, so it makes nothing, returns
    // an empty path and reports the error.
    EXPECT_TRUE(menu.NewFileClick(items[1]).isEmpty());
    EXPECT_EQ(dialogs.Presenter->Texts, QStringList{"File already exists"});
    // QDir::count() also counts "." and "..", hence the 2 beside the five files.
    EXPECT_EQ(QDir(host.Folder).count(), 2u + 5u);
    EXPECT_EQ(QFileInfo(menu.NewFileClick(items[0])).size(), 0);
}

TEST_F(BackgroundContextMenuTest, EntriesFollowFolderClipboardSortAndView)
{
    TKovBackgroundContextMenu menu(&host, nullptr, templates);
    QApplication::clipboard()->clear();
    menu.UpdateEntries();
    EXPECT_TRUE(menu.NewMenu()->menuAction()->isVisible());
    EXPECT_FALSE(menu.PasteAction()->isEnabled());
    EXPECT_FALSE(menu.PasteShortcutAction()->isEnabled());
    // Having something on the clipboard is not enough; plain text keeps Paste off.
    QApplication::clipboard()->setText("not files");
    menu.UpdateEntries();
    EXPECT_FALSE(menu.PasteAction()->isEnabled());
    const QString file = TestEnv::writeFile(root + "/src/report.txt", "r");
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(TShellVerbs::CreateClipboardData({file}, false));
    menu.UpdateEntries();
    EXPECT_TRUE(menu.PasteAction()->isEnabled());
    EXPECT_TRUE(menu.PasteShortcutAction()->isEnabled());
    // The sort entries are the visible columns, the current one checked.
    QStringList sortTexts;
    for (QAction* a : menu.SortMenu()->actions())
        sortTexts << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(sortTexts, QStringList({"Name", "Type*"}));
    // The object name carries the column number 2, not the place 1 in the menu.
    EXPECT_EQ(menu.SortMenu()->actions()[1]->objectName(), "_SortColumnPopupMenuItem2");
    menu.SortMenu()->actions()[0]->trigger();
    EXPECT_EQ(host.Sort, 0);
    // The host started in vmDetails, so entry 3 is the checked one; entry 0 then sets thumbnails
    // on the host.
    EXPECT_TRUE(menu.ViewAction(3)->isChecked());
    menu.ViewAction(0)->trigger();
    EXPECT_EQ(host.Mode, IKovBackgroundMenuHost::vmThumbnails);
    // Paste shortcut links the clipboard's files, never over a name.
    EXPECT_EQ(menu.PasteShortcut(), QStringList{host.Folder + "/report.txt"});
    // The name is now taken by the first link, so the second gets (1) and still points at the
    // source file, not at that link.
    EXPECT_EQ(menu.PasteShortcut(), QStringList{host.Folder + "/report (1).txt"});
    EXPECT_EQ(QFileInfo(host.Folder + "/report (1).txt").symLinkTarget(), file);
    // A virtual folder has no New.
    host.Folder.clear();
    menu.UpdateEntries();
    EXPECT_FALSE(menu.NewMenu()->menuAction()->isVisible());
}

TEST_F(BackgroundContextMenuTest, NewShortcutLinksThePickedTarget)
{
    TKovBackgroundContextMenu menu(&host, nullptr, templates);
    const QString target = TestEnv::writeFile(root + "/src/t.txt", "t");
    // Replaces the file picker, so no dialog opens.
    menu.ChooseShortcutTarget = [&](QWidget*, const QString&) { return target; };
    EXPECT_EQ(menu.NewShortcut(), host.Folder + "/t.txt");
    EXPECT_EQ(QFileInfo(host.Folder + "/t.txt").symLinkTarget(), target);
    // An empty answer means nothing was picked, and no link is made.
    menu.ChooseShortcutTarget = [](QWidget*, const QString&) { return QString(); };
    EXPECT_TRUE(menu.NewShortcut().isEmpty());
}

} // namespace
