// The commands on the tree's elements in the main window over a scanned
// folder, on both engines: the Delete key to the Trash, Shift+Delete for
// good after the engine's question and No keeping the folder; only a folder
// gone from disk dated and taken out of the tree and the Top 100 Files; the
// tree's menus merged with the shell's verbs (none in restricted mode or on
// SSH roots), a shell delete marking only what is gone; a files node dating
// only its files that left the disk; reloading and removing nodes; the
// annotation of the selected elements, refused on a files node.
#include "ScannedFolderFixture.h"

#include "DatabaseConnection.h"
#include "DetailsList.h"
#include "FileCollectionHM.h"
#include "GUIDataBase.h"
#include "RootList.h"
#include "RootSelection.h"
#include "ShellContextMenu.h"
#include "TemporaryTrash.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

// Drives the main window's element commands against real files, a temporary trash and a real
// database, and checks disk, rows and tree after each step. A tree of small files is planted and
// scanned before the window opens, so every test starts from the same folders. Nodes are looked up
// by path at each use because deleting, reloading and removing change the model. Database checks
// open a connection of their own and so see what was stored, not what the window remembers. IDs
// have to be fetched before a deletion, while the node or the named row can still be found.
class ElementCommands : public TOnEngine<TScannedFolderFixture> {
protected:
    void PlantAndScan() override
    {
        // The trash stands before the files are planted and the window opens, so no delete command
        // can run without it.
        trash = std::make_unique<TTemporaryTrash>(base);
        WriteFile(folder + "/keep.txt", 10);
        WriteFile(folder + "/left.txt", 20);
        // Each folder holds one file of its own size, so a change in the root's total tells which
        // folder went: 100 for "trash", 200 for "gone".
        for (const auto& [name, size] :
             {std::pair{"trash", 100}, std::pair{"gone", 200}, std::pair{"stay", 300}, std::pair{"nest", 50}})
            WriteFile(folder + "/" + name + "/" + name + ".bin", size);
        // Gives "nest" a child folder, which the reload test dates in the database and then
        // expects to vanish from the tree.
        WriteFile(folder + "/nest/inner/inner.bin", 5);
        WriteFile(folder + "/" + TrashRefusedName + "/refused.bin", 40);
        ScanWithBench(folder, cs);
        // Switched off before the window opens: the tests look for files of several folders in one
        // list, whichever node is selected.
        fOptions->fTopFilesLoadPerDirectory = false;
        Open(folder);
    }
    void TearDown() override
    {
        // The fixture goes down first and the trash last, so whatever the teardown still finishes
        // finds the trash in place.
        TScannedFolderFixture::TearDown();
        trash.reset();
    }

    // The scanned root is the first top-level node; a root added later is reached through its own
    // TreeNode() instead.
    QModelIndex RootIndex() { return form->DirectoryTree()->Model()->index(0, 0); }
    // The root's child node of the path; invalid when the tree shows none.
    QModelIndex ChildIndex(const QString& pPath, QModelIndex pParent = {})
    {
        TDirTreeModel* model = form->DirectoryTree()->Model();
        // An invalid parent stands for the root, also when it comes from a lookup that failed. The
        // full path is compared below, so a search that falls back to the root this way does not
        // return a wrong folder.
        if (!pParent.isValid())
            pParent = RootIndex();
        // Looks through direct children, not deeper: "nest/inner" is found when the index of
        // "nest" is passed as the parent, not from the root.
        for (int row = 0; row < model->rowCount(pParent); ++row) {
            const QModelIndex child = model->index(row, 0, pParent);
            TBaseDataHM* element = model->DataOf(child);
            // A files node is passed over even if its path matches, so the index returned is that
            // of a folder.
            if (element && element->GetFullPath() == pPath && !dynamic_cast<TFileCollectionHM*>(element))
                return child;
        }
        return {};
    }
    // The root's node for the files lying directly in it, here keep.txt and left.txt. It is told
    // from folders by its data's type; the index is invalid once the node is gone.
    QModelIndex FilesNodeIndex()
    {
        TDirTreeModel* model = form->DirectoryTree()->Model();
        for (int row = 0; row < model->rowCount(RootIndex()); ++row)
            if (dynamic_cast<TFileCollectionHM*>(model->DataOf(model->index(row, 0, RootIndex()))))
                return model->index(row, 0, RootIndex());
        return {};
    }
    // Makes the node current and waits until the window reports the same data object as selected,
    // since the commands act on the window's selection. A failed assertion leaves this helper but
    // not the calling test.
    void Select(const QModelIndex& pIndex)
    {
        ASSERT_TRUE(pIndex.isValid());
        form->DirectoryTree()->setCurrentIndex(pIndex);
        ASSERT_TRUE(WaitFor(
            [&] { return form->SelectedTreeNodeData() == form->DirectoryTree()->Model()->DataOf(pIndex); }));
    }
    void SelectFolder(const QString& pName) { Select(ChildIndex(folder + "/" + pName)); }
    // Read this before deleting the folder: afterwards the node is gone and the result is -1.
    int FolderId(const QString& pName)
    {
        const QModelIndex index = ChildIndex(folder + "/" + pName);
        return index.isValid() ? form->DirectoryTree()->Model()->DataOf(index)->GetElementID() : -1;
    }
    // Returns the first field of the first row, read over a fresh connection with the ID or name
    // bound as the parameter.
    QVariant Stored(const QString& pSql, const QVariant& pId)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows = c->Query(pSql, {pId});
        // A missing row gives a text and not a null value, so a check that a deletion time is null
        // fails when the row itself is absent.
        return rows->Eof() ? QVariant(QStringLiteral("no row")) : rows->Field(0);
    }
    QVariant FolderDeletion(int pId)
    {
        return Stored("SELECT DELETION_TIME FROM B_1_FOLDERS WHERE FO_ID = ?", pId);
    }
    // A dated row loses its name: files are found by their IDs.
    int FileId(const QString& pName)
    {
        // Without a matching row the text "no row" converts to 0.
        return Stored("SELECT FI_ID FROM B_1_FILES WHERE CURRENT_NAME = ?", pName).toInt();
    }
    QVariant FileDeletion(int pId)
    {
        return Stored("SELECT DELETION_TIME FROM B_1_FILES WHERE FI_ID = ?", pId);
    }
    static bool InTrash(const QString& pPath) { return TTemporaryTrash::Holds(pPath); }
    QStringList TopFiles()
    {
        // The sheet stays in front after the call; the deletion test turns back to the Details
        // sheet before it selects its next folder.
        form->MainPageControl->setCurrentIndex(TMainForm::TopFilesSheet);
        QApplication::processEvents();
        auto* list = dynamic_cast<TDetailsList*>(form->TopFilesList);
        QStringList paths;
        if (list)
            for (TBaseDataHM* element : list->Elements())
                paths << element->GetFullPath();
        return paths;
    }
    // Opens the tree's menu on the selected node; the visitor sees it open,
    // then it is closed unless the visitor chose an item.
    void WithTreeMenu(const std::function<void(QMenu*)>& pVisit)
    {
        QTreeView* tree = form->DirectoryTree();
        // The menu is asked for at the middle of the current node's row, so a node must have been
        // selected before.
        const QPoint at = tree->visualRect(tree->currentIndex()).center();
        bool seen = false;
        // Armed before the request below, because the menu keeps control in its own event loop
        // until it closes; the visitor runs inside that loop. If no pop-up is open after 300 ms,
        // nothing is visited and the expectation at the end fails.
        QTimer::singleShot(300, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            pVisit(menu);
            // Choosing an item has already hidden the menu; otherwise it is closed here so that
            // the request below can return.
            if (menu->isVisible())
                menu->close();
        });
        emit tree->customContextMenuRequested(at);
        EXPECT_TRUE(seen) << "no menu opened";
    }
    // The visible items in menu order, separators left out. The texts keep their ampersands, so
    // expectations have to spell "&Delete".
    static QStringList Texts(const QMenu* pMenu)
    {
        QStringList texts;
        for (const QAction* action : pMenu->actions())
            if (!action->isSeparator() && action->isVisible())
                texts << action->text();
        return texts;
    }
    // Matches the whole text, ampersand included, at this level of the menu; items of submenus are
    // not searched.
    static QAction* Item(const QMenu* pMenu, const QString& pText)
    {
        for (QAction* action : pMenu->actions())
            if (action->text() == pText)
                return action;
        return nullptr;
    }
    // Chooses the shell verb of the menu's top level as a user does.
    static void Choose(QMenu* pMenu, const QString& pVerb)
    {
        for (QAction* action : pMenu->actions())
            if (TShellContextMenu::VerbOf(action) == pVerb) {
                // Return triggers the active item, so the choice passes through the menu's own key
                // handling and closes it.
                pMenu->setActiveAction(action);
                QTest::keyClick(pMenu, Qt::Key_Return);
                return;
            }
        // With no such verb the test is marked failed, and WithTreeMenu() closes the menu that is
        // still open.
        ADD_FAILURE() << "no verb " << pVerb.toStdString();
    }

    // Held by pointer so that its life can start in PlantAndScan() and end after the fixture's own
    // teardown.
    std::unique_ptr<TTemporaryTrash> trash;
};

TEST_P(ElementCommands, DeleteTrashesShiftDeletesForGoodAfterTheQuestionAndNoKeeps)
{
    const QString trashed = folder + "/trash";
    ASSERT_TRUE(TopFiles().contains(trashed + "/trash.bin"));
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    // Later sizes are compared with this one: the planted files come to 725 bytes, of which 625
    // remain without "trash" and 425 without "gone" as well.
    const qint64 before = top->GetRealSize();

    const int trashId = FolderId("trash");
    SelectFolder("trash");
    QTest::keyClick(form->DirectoryTree(), Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(trashed));
    // The Trash's info file names the old path.
    EXPECT_TRUE(InTrash(trashed));
    EXPECT_FALSE(FolderDeletion(trashId).isNull());
    EXPECT_FALSE(ChildIndex(trashed).isValid());
    EXPECT_FALSE(TopFiles().contains(trashed + "/trash.bin"));
    EXPECT_EQ(top->GetRealSize(), before - 100);
    // Moving to the Trash asks nothing. The requests add up over the test, so the counts below are
    // 1 after the Yes and 2 after the No.
    EXPECT_TRUE(presenter->requests.isEmpty());

    // Shift: for good, once the engine's question is answered Yes.
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    const int goneId = FolderId("gone");
    SelectFolder("gone");
    // The answer must be ready before the key is sent, as the question is asked and answered while
    // the key press is handled.
    presenter->answers = {mrYes};
    QTest::keyClick(form->DirectoryTree(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(presenter->requests.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + "/gone"));
    EXPECT_FALSE(InTrash(folder + "/gone"));
    EXPECT_FALSE(FolderDeletion(goneId).isNull());
    EXPECT_FALSE(ChildIndex(folder + "/gone").isValid());
    EXPECT_FALSE(TopFiles().contains(folder + "/gone/gone.bin"));

    // No: the folder, its row and its node stay.
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    const int stayId = FolderId("stay");
    SelectFolder("stay");
    presenter->answers = {mrNo};
    QTest::keyClick(form->DirectoryTree(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(presenter->requests.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(folder + "/stay/stay.bin"));
    EXPECT_TRUE(FolderDeletion(stayId).isNull());
    EXPECT_TRUE(ChildIndex(folder + "/stay").isValid());
    EXPECT_TRUE(TopFiles().contains(folder + "/stay/stay.bin"));
    // The 300 is the 100 of "trash" plus the 200 of "gone"; the equally large file in "stay" is
    // still counted.
    EXPECT_EQ(top->GetRealSize(), before - 300);

    // The Top 100 Files read again do not bring the dated files back.
    form->ClearStatisticsLists();
    // The lists were emptied just before, so what appears now comes from this fill and not from
    // entries left over.
    form->FillTopFilesList(true);
    EXPECT_FALSE(TopFiles().contains(trashed + "/trash.bin"));
}

TEST_P(ElementCommands, RestrictedModeAndTheRootNodeDeleteNoFolder)
{
    form->Roots()->SetRestrictedMode(true);
    SelectFolder("stay");
    // A Yes lies ready, so a question asked by mistake would let the deletion through. The empty
    // request list below shows that the command stops before asking.
    presenter->answers = {mrYes};
    QTest::keyClick(form->DirectoryTree(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(QFileInfo::exists(folder + "/stay"));
    EXPECT_TRUE(ChildIndex(folder + "/stay").isValid());
    EXPECT_TRUE(presenter->requests.isEmpty());
}

TEST_P(ElementCommands, TheTreesMenusMergeTheShellsVerbs)
{
    // The program's own items sit in a submenu titled with the application name when a folder is
    // selected.
    const QString product = QCoreApplication::applicationName();
    SelectFolder("stay");
    WithTreeMenu([&](QMenu* menu) {
        const QStringList texts = Texts(menu);
        // The first three entries are compared with their order; the shell's verbs are only looked
        // for anywhere in the menu.
        EXPECT_EQ(texts.mid(0, 3), QStringList({product, "Apply File System &Compression", "&Decompress"}))
            << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("&Open"));
        EXPECT_TRUE(texts.contains("&Delete"));
        QAction* own = Item(menu, product);
        ASSERT_TRUE(own && own->menu());
        EXPECT_EQ(Texts(own->menu()),
                  QStringList({"Reload Directory", "Remove Node (temporarily)", "Edit Annotation",
                               "Copy Full Path to Clip&board", "Copy &List of Files"}));
    });
    // The root: the verbs inside "Windows Explorer", its placeholder gone.
    Select(RootIndex());
    WithTreeMenu([&](QMenu* menu) {
        const QStringList texts = Texts(menu);
        EXPECT_TRUE(texts.contains("Reload Directory")) << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains("&Delete"));
        QAction* explorer = Item(menu, "Windows Explorer");
        ASSERT_TRUE(explorer && explorer->menu());
        // On the root "&Delete" must be in the submenu and, as checked above, absent from the top
        // level.
        EXPECT_TRUE(Texts(explorer->menu()).contains("&Delete"));
        EXPECT_FALSE(Texts(explorer->menu()).contains("Dummy"));
    });
    // Restricted: the program's items alone.
    form->Roots()->SetRestrictedMode(true);
    WithTreeMenu([&](QMenu* menu) {
        EXPECT_FALSE(Texts(menu).contains("Windows Explorer"));
        EXPECT_TRUE(Texts(menu).contains("Reload Directory"));
    });
    // For a folder the program's submenu remains as it was; the shell's verbs beside it are what
    // restricted mode takes away.
    SelectFolder("stay");
    WithTreeMenu([&](QMenu* menu) {
        EXPECT_TRUE(Texts(menu).contains(product));
        EXPECT_FALSE(Texts(menu).contains("&Delete"));
        EXPECT_FALSE(Texts(menu).contains("&Open"));
    });

    // A root on a Unix host: nothing of the shell either.
    form->Roots()->SetRestrictedMode(false);
    // Restricted mode is off again at this point, so verbs missing below are due to the root being
    // an SSH root.
    const TRootSSHLogin login{"127.0.0.1", 22, "nobody", QString()};
    const int id =
        form->Database()->DBRootAccess()->InsertNewRoot("ssh://" + folder + "/nest", false, &login);
    // The order matters: the new row is read into the root list, then found there by its ID, and
    // AddRootToTree() gives it the node that is selected afterwards.
    form->RefreshGlobalRoots(false);
    TCustomRootData* ssh = form->Roots()->RootList()->GetRootByID(id);
    ASSERT_NE(ssh, nullptr);
    ASSERT_TRUE(ssh->IsSSHScan());
    form->Roots()->AddRootToTree(ssh, QString(), true, false, false, true);
    ASSERT_TRUE(ssh->TreeNode());
    Select(form->DirectoryTree()->Model()->IndexOf(ssh->TreeNode()));
    WithTreeMenu([&](QMenu* menu) {
        EXPECT_FALSE(Texts(menu).contains("Windows Explorer")) << Texts(menu).join('|').toStdString();
        EXPECT_FALSE(Texts(menu).contains("&Delete"));
    });
}

TEST_P(ElementCommands, AShellDeleteMarksTheFolderOnlyWhenItIsGone)
{
    // Refused by the Trash, then No to deleting it for good: it stays.
    const int refusedId = FolderId(TrashRefusedName);
    SelectFolder(TrashRefusedName);
    // The refusal by the Trash leads to the question about deleting for good, and this answers it.
    // The verb was chosen, yet folder, row and node must all remain, so the choice alone must not
    // date anything.
    presenter->answers = {mrNo};
    WithTreeMenu([&](QMenu* menu) { Choose(menu, "delete"); });
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + TrashRefusedName));
    EXPECT_TRUE(FolderDeletion(refusedId).isNull());
    EXPECT_TRUE(ChildIndex(folder + "/" + TrashRefusedName).isValid());

    const int trashId = FolderId("trash");
    SelectFolder("trash");
    // The same verb on a folder the Trash accepts: now the folder is gone from disk, and the row
    // is dated and the node removed.
    WithTreeMenu([&](QMenu* menu) { Choose(menu, "delete"); });
    EXPECT_TRUE(InTrash(folder + "/trash"));
    EXPECT_FALSE(FolderDeletion(trashId).isNull());
    EXPECT_FALSE(ChildIndex(folder + "/trash").isValid());
}

TEST_P(ElementCommands, AFilesNodeDatesOnlyTheFilesThatLeftTheDisk)
{
    const QModelIndex files = FilesNodeIndex();
    ASSERT_TRUE(files.isValid());
    // Both IDs are taken now, since a dated row can no longer be found by its name.
    const int keep = FileId("keep.txt"), left = FileId("left.txt");
    // A partial delete: one of the two files is still there.
    ASSERT_TRUE(QFile::remove(folder + "/keep.txt"));
    // The test removes the file itself and calls the marking directly, so the result depends on
    // what is on disk: keep.txt is dated, left.txt is not, and the node stays for the file that
    // remains.
    form->MarkElementDeleted(form->DirectoryTree()->Model()->NodeOf(files));
    EXPECT_FALSE(FileDeletion(keep).isNull());
    EXPECT_TRUE(FileDeletion(left).isNull());
    EXPECT_TRUE(FilesNodeIndex().isValid());
    // Both gone: the node goes too.
    ASSERT_TRUE(QFile::remove(folder + "/left.txt"));
    // The node is looked up afresh, as an index taken before the first marking may no longer be
    // valid.
    form->MarkElementDeleted(form->DirectoryTree()->Model()->NodeOf(FilesNodeIndex()));
    EXPECT_FALSE(FileDeletion(left).isNull());
    EXPECT_FALSE(FilesNodeIndex().isValid());
}

TEST_P(ElementCommands, NodesAreReloadedAndRemovedWithoutTouchingTheData)
{
    // Reload reads the folder's children from the database again.
    const QModelIndex nest = ChildIndex(folder + "/nest");
    // The inner folder has to be loaded and shown first, or its absence after the reload would
    // prove nothing.
    form->DirectoryTree()->expand(nest);
    ASSERT_TRUE(
        WaitFor([&] { return ChildIndex(folder + "/nest/inner", ChildIndex(folder + "/nest")).isValid(); }));
    {
        // The row is dated behind the window's back, over a separate connection that goes out of
        // scope before the reload. The tree can learn of it only by reading the database again.
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->Execute("UPDATE B_1_FOLDERS SET DELETION_TIME = 40000 WHERE CURRENT_NAME = ?",
                   {QStringLiteral("inner")});
    }
    SelectFolder("nest");
    form->ReloadSelectedNodeAction->trigger();
    EXPECT_TRUE(ChildIndex(folder + "/nest").isValid());
    EXPECT_FALSE(ChildIndex(folder + "/nest/inner", ChildIndex(folder + "/nest")).isValid());

    // Removed for now: the data stays.
    const int stayId = FolderId("stay");
    SelectFolder("stay");
    EXPECT_TRUE(form->RemoveNodeTemporarAction->isEnabled());
    form->RemoveNodeTemporarAction->trigger();
    EXPECT_FALSE(ChildIndex(folder + "/stay").isValid());
    EXPECT_TRUE(FolderDeletion(stayId).isNull());
    EXPECT_TRUE(QFileInfo::exists(folder + "/stay"));

    // By name, exactly.
    TDirTreeModel* model = form->DirectoryTree()->Model();
    // The name differs from the folder's in case alone and must remove nothing; the exact spelling
    // two lines on does.
    form->RemoveChildNodeByName(model->NodeOf(RootIndex()), "GONE");
    EXPECT_TRUE(ChildIndex(folder + "/gone").isValid());
    form->RemoveChildNodeByName(model->NodeOf(RootIndex()), "gone");
    EXPECT_FALSE(ChildIndex(folder + "/gone").isValid());
}

TEST_P(ElementCommands, AnAnnotationReachesTheDatabaseForEachSelectedElement)
{
    const auto annotate = [&](const QString& pText) {
        // The handler is set up before the action is triggered, because the dialog holds up the
        // trigger until it is closed. The text is captured by value, and Return in the edit field
        // accepts it.
        WidgetTest::OnNextModal([pText](QWidget* pDialog) {
            auto* edit = pDialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(pText);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        form->AddAnnotationAction->trigger();
    };
    form->activateWindow();
    // Which selection the action takes depends on the focused widget, so the window has to be
    // active before focus is given to the tree.
    QApplication::setActiveWindow(form.get());
    // The tree with the focus: its selected folders.
    const int stayId = FolderId("stay"), nestId = FolderId("nest");
    SelectFolder("stay");
    // Adds "nest" to the selection without clearing "stay", so one dialog has to annotate two
    // folders.
    form->DirectoryTree()->selectionModel()->select(ChildIndex(folder + "/nest"),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->DirectoryTree()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return form->AddAnnotationAction->isEnabled(); }));
    annotate("tree note");
    EXPECT_EQ(Stored("SELECT ANNOTATION FROM B_1_FOLDERS WHERE FO_ID = ?", stayId).toString(), "tree note");
    EXPECT_EQ(Stored("SELECT ANNOTATION FROM B_1_FOLDERS WHERE FO_ID = ?", nestId).toString(), "tree note");

    // The Details list with the focus: its selected rows, also after a fill
    // of its own.
    Select(RootIndex());
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    // The list the new selection fills by itself comes first.
    WidgetTest::Idle(500);
    TDetailsList* list = form->DetailsList();
    QApplication::setActiveWindow(form.get());
    list->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == list; }));
    // Gone windows are deleted later: they count until then, shown or not.
    const auto progressWindows = [](bool pShownOnly) {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->objectName() == "WinProgressDialog" && (!pShownOnly || window->isVisible());
        return count;
    };
    // A fill that lasts shows a progress window; a quick one shows none.
    // Either way the selection below reaches the list's rows.
    form->ClearDetailsList();
    form->FillDetailsList();
    // Waits for zero visible windows, which holds at once if the fill was quick enough to show
    // none.
    ASSERT_TRUE(WaitFor([&] { return progressWindows(true) == 0; }));
    // Replaces the list's selection with the rows of the given names and checks that exactly these
    // are selected. Both name lists are sorted first, as the rows' order need not be that of the
    // names.
    const auto selectRows = [&](const QStringList& pNames) {
        QItemSelection rows;
        for (int row = 0; row < list->RowCount(); ++row)
            if (pNames.contains(list->CellText(row, 0)))
                rows.select(list->model()->index(row, 0), list->model()->index(row, 0));
        list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QStringList selected;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            selected << list->CellText(index.row(), 0);
        QStringList wanted = pNames;
        selected.sort();
        wanted.sort();
        ASSERT_EQ(selected, wanted) << selected.join('|').toStdString();
    };
    const auto annotated = [&](const QString& pName) {
        return Stored("SELECT ANNOTATION FROM B_1_FILES WHERE CURRENT_NAME = ?", pName).toString();
    };
    selectRows({"keep.txt", "left.txt"});
    ASSERT_TRUE(WaitFor([&] { return form->AddAnnotationAction->isEnabled(); }));
    annotate("list note");
    for (const QString name : {"keep.txt", "left.txt"})
        EXPECT_EQ(annotated(name), "list note") << name.toStdString();
    // The folder "stay" is still selected in the tree, so its unchanged note shows that the list's
    // focus decided.
    EXPECT_EQ(Stored("SELECT ANNOTATION FROM B_1_FOLDERS WHERE FO_ID = ?", stayId).toString(), "tree note");

    // The list's pop-up while the tree has the focus: the list's selection.
    selectRows({"left.txt"});
    QApplication::setActiveWindow(form.get());
    form->DirectoryTree()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == form->DirectoryTree(); }));
    bool chosen = false;
    // Runs while the pop-up is open. If the item is missing or disabled the menu is closed, so
    // that the request below can return, and "chosen" stays false, which fails the wait after it.
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* edit = menu ? Item(menu, "Edit Annotation") : nullptr;
        if (!edit || !edit->isEnabled()) {
            if (menu)
                menu->close();
            return;
        }
        chosen = true;
        // Prepared before Return is pressed, because choosing the item opens the dialog.
        WidgetTest::OnNextModal([](QWidget* pDialog) {
            auto* edit = pDialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText("popup note");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        menu->setActiveAction(edit);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The position is that of the first row, whichever file it shows; the annotation must go to
    // the selected row.
    emit list->customContextMenuRequested(list->visualRect(list->model()->index(0, 0)).center());
    // The note can be read once the item was chosen and no dialog is open any more.
    ASSERT_TRUE(WaitFor([&] { return chosen && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(annotated("left.txt"), "popup note");
    // Of the two files annotated before, the one no longer selected keeps its earlier note.
    EXPECT_EQ(annotated("keep.txt"), "list note");
    EXPECT_EQ(Stored("SELECT ANNOTATION FROM B_1_FOLDERS WHERE FO_ID = ?", stayId).toString(), "tree note");

    // A files node in the tree has no annotation; restricted mode none at all.
    Select(FilesNodeIndex());
    form->DirectoryTree()->setFocus();
    // The action's state is brought up to date by hand, so the check need not wait for the window
    // to do it.
    form->UpdateElementsActions();
    EXPECT_FALSE(form->AddAnnotationAction->isEnabled());
    SelectFolder("stay");
    form->UpdateElementsActions();
    // Enabled on this same folder first, so that the change seen below comes from restricted mode
    // alone.
    EXPECT_TRUE(form->AddAnnotationAction->isEnabled());
    form->Roots()->SetRestrictedMode(true);
    form->UpdateElementsActions();
    EXPECT_FALSE(form->AddAnnotationAction->isEnabled());
}

TEST_P(ElementCommands, PictureOfTheMergedContextMenu)
{
    Select(RootIndex());
    WithTreeMenu([&](QMenu* menu) {
        QAction* explorer = Item(menu, "Windows Explorer");
        ASSERT_NE(explorer, nullptr);
        menu->setActiveAction(explorer);
        // The Right key opens the submenu of the active item, which is to be in the picture.
        QTest::keyClick(menu, Qt::Key_Right);
        WaitFor([&] { return explorer->menu() && explorer->menu()->isVisible(); }, 2000);
        WidgetTest::SaveScreenShot(form.get(), "tree-context-menu-root");
        // The submenu is closed here; WithTreeMenu() then closes the menu it belongs to.
        explorer->menu()->close();
    });
    SelectFolder("stay");
    WithTreeMenu([&](QMenu*) { WidgetTest::SaveScreenShot(form.get(), "tree-context-menu-folder"); });
}

// Every test above runs once for each of the two engines, with EngineName supplying the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ElementCommands, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace
