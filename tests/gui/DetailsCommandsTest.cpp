// The Details list's commands in the main window over a scanned folder: delete
// to the Trash, for good with Shift, a cancelled delete changing nothing, a
// partial one marking only what is gone (on disk, in the database, in the
// rows and the folder's size), a flat one taking a file from its own folder's
// files only; rename on disk and in the database; restricted mode offering no
// writing command; the options that change the list; the flat list's paths
// loaded and sorted by a header click; the tab's toolbar.
#include "ScannedWindowFixture.h"

#include "DetailsList.h"
#include "DetailsPopup.h"
#include "FileCollectionHM.h"
#include "RootSelection.h"
#include "TemporaryTrash.h"
#include "VirtualStringTreeActions.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolBar>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class DetailsCommands : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        trash = std::make_unique<TTemporaryTrash>(base);
        folder = base + "/alpha";
        for (const auto& [name, size] : {std::pair{"keep.txt", 10}, std::pair{"trash.bin", 100},
                                         std::pair{"gone.bin", 200}, std::pair{"stay.bin", 300}})
            WriteFile(folder + "/" + name, size);
        WriteFile(folder + "/" + TrashRefusedName, 40);
        WriteFile(folder + "/sub/inner.txt", 5);
        WriteFile(folder + "/sub/big.bin", 200);
        WriteFile(folder + "/sub/deeper/low.bin", 1);
        WriteFile(folder + "/sub/deeper/lower.bin", 2);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        // The window fills the list of the page it shows, also when the
        // tree's reads and selection changes come after this fill.
        form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
        form->ClearDetailsList();
        form->FillDetailsList();
        list = form->DetailsList();
        // The list fills again once the tree has read the folder.
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() > 0 && !top->IsExpanding(); }));
    }
    void TearDown() override
    {
        TScannedWindowFixture::TearDown();
        trash.reset();
    }
    int Row(const QString& pName)
    {
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->CellText(row, 0) == pName)
                return row;
        return -1;
    }
    void Select(const QStringList& pNames)
    {
        list->selectionModel()->clearSelection();
        for (const QString& name : pNames) {
            const int row = Row(name);
            ASSERT_GE(row, 0) << name.toStdString();
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The file's stored row: its name and whether it carries a deletion time.
    QVariant Stored(const QString& pName, const QString& pColumn)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows =
            c->Query("SELECT " + pColumn + " FROM B_1_FILES WHERE CURRENT_NAME = ?", {pName});
        return rows->Eof() ? QVariant(QStringLiteral("no row")) : rows->Field(0);
    }
    static bool InTrash(const QString& pPath) { return TTemporaryTrash::Holds(pPath); }

    QString folder;
    std::unique_ptr<TTemporaryTrash> trash;
    TDetailsList* list = nullptr;
};

TEST_F(DetailsCommands, DeleteGoesToTheTrashAndWithShiftForGood)
{
    const qint64 before = top->GetRealSize();
    Select({"trash.bin"});
    form->DeleteSelectedDetails(true, false);
    EXPECT_FALSE(QFile::exists(folder + "/trash.bin"));
    EXPECT_TRUE(InTrash(folder + "/trash.bin"));
    EXPECT_FALSE(Stored("trash.bin", "DELETION_TIME").isNull());
    EXPECT_EQ(Row("trash.bin"), -1);
    EXPECT_EQ(top->GetRealSize(), before - 100);

    presenter->answers = {mrYes}; // "Are you sure you want to permanently delete ...?"
    Select({"gone.bin"});
    form->DeleteSelectedDetails(true, true);
    EXPECT_FALSE(QFile::exists(folder + "/gone.bin"));
    EXPECT_FALSE(InTrash(folder + "/gone.bin"));
    EXPECT_FALSE(Stored("gone.bin", "DELETION_TIME").isNull());
    EXPECT_EQ(Row("gone.bin"), -1);
    EXPECT_EQ(top->GetRealSize(), before - 300);
    // Untouched: the rest.
    EXPECT_TRUE(Stored("keep.txt", "DELETION_TIME").isNull());
    EXPECT_GE(Row("keep.txt"), 0);
}

TEST_F(DetailsCommands, ACancelledDeleteChangesNothing)
{
    const qint64 before = top->GetRealSize();
    const int rows = list->RowCount();
    presenter->answers = {mrNo};
    Select({"stay.bin"});
    form->DeleteSelectedDetails(true, true);
    EXPECT_TRUE(QFile::exists(folder + "/stay.bin"));
    EXPECT_TRUE(Stored("stay.bin", "DELETION_TIME").isNull());
    EXPECT_EQ(list->RowCount(), rows);
    EXPECT_EQ(top->GetRealSize(), before);
}

TEST_F(DetailsCommands, APartialDeleteMarksOnlyWhatIsGone)
{
    const qint64 before = top->GetRealSize();
    // The Trash takes no name this long; asked whether to delete it for good,
    // the user says no.
    presenter->answers = {mrNo};
    Select({TrashRefusedName, "keep.txt"});
    form->DeleteSelectedDetails(true, false);
    EXPECT_TRUE(QFile::exists(folder + "/" + TrashRefusedName));
    EXPECT_FALSE(QFile::exists(folder + "/keep.txt"));
    EXPECT_TRUE(Stored(TrashRefusedName, "DELETION_TIME").isNull());
    EXPECT_FALSE(Stored("keep.txt", "DELETION_TIME").isNull());
    EXPECT_GE(Row(TrashRefusedName), 0);
    EXPECT_EQ(Row("keep.txt"), -1);
    EXPECT_EQ(top->GetRealSize(), before - 10);
}

TEST_F(DetailsCommands, AFlatDeleteTakesAFileFromItsOwnFolderOnly)
{
    TFileCollectionHM* ownFiles = top->LoadedFilesNode();
    ASSERT_NE(ownFiles, nullptr);
    const qint64 own = ownFiles->GetRealSize();
    const qint64 before = top->GetRealSize();
    fOptions->SetShowDetailsPlain(true);
    Select({"inner.txt"});
    form->DeleteSelectedDetails(true, false);
    EXPECT_FALSE(QFile::exists(folder + "/sub/inner.txt"));
    EXPECT_EQ(top->GetRealSize(), before - 5);
    // The root's own files do not hold it.
    EXPECT_EQ(ownFiles->GetRealSize(), own);
    EXPECT_EQ(Row("inner.txt"), -1);
}

TEST_F(DetailsCommands, AFlatDeleteBelowTheLoadedFoldersTakesTheFileFromNoFilesNode)
{
    TFolderDataHM* sub = nullptr;
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "sub")
            sub = dynamic_cast<TFolderDataHM*>(child.get());
    ASSERT_NE(sub, nullptr);
    const qint64 topOwn = top->LoadedFilesNode()->GetRealSize();
    fOptions->SetShowDetailsPlain(true);

    // Only the first level is loaded: the deepest loaded folder is sub.
    ASSERT_EQ(sub->LoadedFilesNode(), nullptr);
    const qint64 subBefore = sub->GetRealSize();
    Select({"low.bin"});
    form->DeleteSelectedDetails(true, false);
    ASSERT_FALSE(QFile::exists(folder + "/sub/deeper/low.bin"));
    EXPECT_EQ(sub->GetRealSize(), subBefore - 1);
    EXPECT_EQ(top->LoadedFilesNode()->GetRealSize(), topOwn);

    // Sub's level loaded too (its files node among it) but not the folder
    // below, which the tree leaves out as smaller than 1 % of the root: the
    // file down there leaves sub's own files as they are.
    fOptions->setProperty("FilterFolderValue", 1);
    const QModelIndex subIndex = form->DirectoryTree()->Model()->IndexOf(sub->GetVirtualNode());
    ASSERT_TRUE(subIndex.isValid());
    form->DirectoryTree()->setCurrentIndex(subIndex);
    form->DirectoryTree()->expand(subIndex);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !sub->IsExpanding() && sub->LoadedFilesNode(); }));
    TFileCollectionHM* subOwn = sub->LoadedFilesNode();
    ASSERT_NE(subOwn, nullptr);
    for (const auto& child : sub->LoadedChildren())
        ASSERT_NE(child->GetName(), "deeper");
    const qint64 subOwnBefore = subOwn->GetRealSize();
    const qint64 subTotal = sub->GetRealSize();
    SelectTop();
    form->ClearDetailsList();
    form->FillDetailsList();
    Select({"lower.bin"});
    form->DeleteSelectedDetails(true, false);
    ASSERT_FALSE(QFile::exists(folder + "/sub/deeper/lower.bin"));
    EXPECT_EQ(sub->GetRealSize(), subTotal - 2);
    EXPECT_EQ(subOwn->GetRealSize(), subOwnBefore);
    EXPECT_EQ(top->LoadedFilesNode()->GetRealSize(), topOwn);
    EXPECT_EQ(Row("lower.bin"), -1);
}

// Before any header click the list is sorted by the window's sort, and the
// header shows it.
TEST_F(DetailsCommands, TheFirstFillShowsTheSortTheListHas)
{
    const TViewType sorted = fOptions->SortByName() ? vt_Name : form->CurrentViewType();
    const int column = list->ColumnOfViewType(sorted);
    ASSERT_GE(column, 0);
    EXPECT_EQ(list->header()->sortIndicatorSection(), column);
    EXPECT_EQ(list->header()->sortIndicatorOrder(),
              IViewTypeList::SortsAscending(sorted) ? Qt::AscendingOrder : Qt::DescendingOrder);
    const QList<TBaseDataHM*> rows = list->Elements();
    list->SortTree();
    EXPECT_EQ(list->Elements(), rows);
}

TEST_F(DetailsCommands, APathHeaderClickOfTheFlatListLoadsEveryPathAndSortsByIt)
{
    fOptions->SetShowDetailsPlain(true);
    list = ShowDetails();
    const int column = list->Columns().indexOf(vt_FullPath);
    ASSERT_GE(column, 0);
    ClickHeader(list, column);
    QStringList paths;
    for (int row = 0; row < list->RowCount(); ++row) {
        paths << list->CellText(row, column);
        EXPECT_TRUE(QFileInfo(paths.last()).isFile()) << paths.last().toStdString();
    }
    EXPECT_TRUE(paths.contains(folder + "/sub/deeper/low.bin"));
    // The flat list sorts by the folders' tree order (here their paths'
    // order), the files of one folder in reverse name order.
    QStringList folders, sorted;
    for (const QString& path : paths)
        folders << QFileInfo(path).path();
    sorted = folders;
    std::sort(sorted.begin(), sorted.end());
    if (list->header()->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(folders, sorted);
    EXPECT_EQ(list->header()->sortIndicatorSection(), column);
}

TEST_F(DetailsCommands, TheToolBarDeletesAndSwitchesTheFlatMode)
{
    QToolBar* bar = form->DetailsToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(form->DeleteSelectedAction));
    EXPECT_TRUE(bar->actions().contains(form->ShowDetailsPlainAction));
    // The element commands' places are there, off until they are built.
    EXPECT_FALSE(form->DetailsPopup()->MoveDetailsAction->isEnabled());
    EXPECT_FALSE(form->DetailsPopup()->EditAnnotationAction->isEnabled());
    // The list commands of every list tab lead the bar.
    const QList<QAction*> listCommands{static_cast<QAction*>(form->CopyListAction), form->ListEmailAction,
                                       form->PrintListAction, static_cast<QAction*>(form->SaveListAction)};
    EXPECT_EQ(bar->actions().mid(0, 4), listCommands);

    list->selectionModel()->clearSelection();
    EXPECT_FALSE(form->DeleteSelectedAction->isEnabled());
    Select({"trash.bin"});
    EXPECT_TRUE(form->DeleteSelectedAction->isEnabled());
    form->DeleteSelectedAction->trigger();
    EXPECT_FALSE(QFile::exists(folder + "/trash.bin"));
    EXPECT_TRUE(InTrash(folder + "/trash.bin"));
    // Restricted: nothing to delete.
    Select({"stay.bin"});
    form->Roots()->SetRestrictedMode(true);
    EXPECT_FALSE(form->DeleteSelectedAction->isEnabled());
    form->Roots()->SetRestrictedMode(false);

    form->ShowDetailsPlainAction->trigger();
    EXPECT_TRUE(fOptions->ShowDetailsPlain());
    EXPECT_GE(Row("inner.txt"), 0);
    form->SetShowDetailsPlain(false);
    EXPECT_FALSE(form->ShowDetailsPlainAction->isChecked());
}

TEST_F(DetailsCommands, RenameChangesTheDiskAndTheDatabase)
{
    TBaseDataHM* file = list->ElementOf(list->Model()->Root()->Children[Row("keep.txt")].get());
    ASSERT_TRUE(form->RenameDetailsElement(file, "renamed.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/renamed.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/keep.txt"));
    EXPECT_EQ(Stored("renamed.txt", "C_REAL_SIZE").toLongLong(), 10);
    EXPECT_EQ(Stored("keep.txt", "C_REAL_SIZE").toString(), "no row");
    EXPECT_GE(Row("renamed.txt"), 0);

    // A name the disk refuses leaves both as they were.
    EXPECT_FALSE(form->RenameDetailsElement(file, "a/b"));
    EXPECT_TRUE(QFile::exists(folder + "/renamed.txt"));
    EXPECT_EQ(Stored("renamed.txt", "C_REAL_SIZE").toLongLong(), 10);
}

// A name the disk takes and the database refuses: the failure is shown and
// the disk gets the old name back, so that both still name one file.
TEST_F(DetailsCommands, ARenameTheDatabaseRefusesIsUndoneOnDisk)
{
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->Execute("ALTER TABLE B_1_FILES ADD CONSTRAINT NO_REFUSED CHECK (CURRENT_NAME <> 'refused.txt')");
    }
    TBaseDataHM* file = list->ElementOf(list->Model()->Root()->Children[Row("keep.txt")].get());
    presenter->requests.clear();
    EXPECT_FALSE(form->RenameDetailsElement(file, "refused.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/keep.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/refused.txt"));
    EXPECT_EQ(file->GetName(), "keep.txt");
    EXPECT_EQ(Stored("keep.txt", "C_REAL_SIZE").toLongLong(), 10);
    EXPECT_EQ(Stored("refused.txt", "C_REAL_SIZE").toString(), "no row");
    EXPECT_FALSE(presenter->requests.isEmpty());
}

TEST_F(DetailsCommands, F2RenamesInTheListItself)
{
    const QModelIndex index = list->Model()->index(Row("keep.txt"), 0);
    list->setCurrentIndex(index);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "keep.txt");
    editor->setText("edited.txt");
    list->itemDelegate()->setModelData(editor, list->model(), list->currentIndex());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(QFile::exists(folder + "/edited.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/keep.txt"));
    EXPECT_EQ(Stored("edited.txt", "C_REAL_SIZE").toLongLong(), 10);
    EXPECT_GE(Row("edited.txt"), 0);

    // Restricted: F2 opens no editor.
    form->Roots()->SetRestrictedMode(true);
    list->setCurrentIndex(list->Model()->index(Row("edited.txt"), 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(list->IsEditing());
    form->Roots()->SetRestrictedMode(false);
}

TEST_F(DetailsCommands, RestrictedModeOffersNoWritingCommand)
{
    TDetailsPopup* popup = form->DetailsPopup();
    bool moved = false;
    popup->OnMoveChecked = [&] { moved = true; };
    popup->OnEditAnnotation = [] {};
    popup->OnCompression = [](bool) {};
    Select({"stay.bin"});
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        form->Roots()->SetRestrictedMode(restricted);
        TDetailsPopup::TState state;
        state.Restricted = form->RestrictedMode();
        state.WritableRoot = true;
        state.Selected = 1;
        popup->Update(state);
        for (QAction* writing : {popup->MoveDetailsAction, popup->EditAnnotationAction, popup->CompressAction,
                                 popup->DecompressAction})
            EXPECT_EQ(writing->isEnabled(), !restricted) << writing->text().toStdString();
        // Reading goes on.
        EXPECT_TRUE(popup->CopyFileNameAction->isEnabled());
        EXPECT_TRUE(popup->CopyListAction->isEnabled());
    }
    // Nothing selected, nothing checked: nothing to move.
    form->Roots()->SetRestrictedMode(false);
    TDetailsPopup::TState none;
    none.WritableRoot = true;
    popup->Update(none);
    EXPECT_FALSE(popup->MoveDetailsAction->isEnabled());
    EXPECT_FALSE(moved);

    // Restricted, the Delete key and rename do nothing.
    form->Roots()->SetRestrictedMode(true);
    form->DeleteSelectedDetails(true, true);
    EXPECT_TRUE(QFile::exists(folder + "/stay.bin"));
    TBaseDataHM* file = list->ElementOf(list->Model()->Root()->Children[Row("stay.bin")].get());
    EXPECT_FALSE(form->RenameDetailsElement(file, "other.bin"));
    EXPECT_TRUE(presenter->requests.isEmpty());
}

TEST_F(DetailsCommands, TheFlatOptionListsTheBranchFilesWithTheirPaths)
{
    EXPECT_GE(Row("sub"), 0);
    fOptions->SetShowDetailsPlain(true);
    EXPECT_TRUE(form->ShowDetailsPlain());
    EXPECT_EQ(Row("sub"), -1);
    EXPECT_GE(Row("inner.txt"), 0);
    EXPECT_TRUE(list->Columns().contains(vt_FullPath));
    form->SetShowDetailsPlain(false);
    EXPECT_FALSE(fOptions->ShowDetailsPlain());
    EXPECT_GE(Row("sub"), 0);

    // Long tooltips off: the tree's tooltip is the node's text.
    const QModelIndex rootIndex = form->DirectoryTree()->Model()->index(0, 0);
    fOptions->SetShowLongTooltips(false);
    EXPECT_EQ(form->DirectoryTree()->Model()->data(rootIndex, Qt::ToolTipRole),
              form->DirectoryTree()->Model()->data(rootIndex, Qt::DisplayRole));
    fOptions->SetShowLongTooltips(true);
    EXPECT_EQ(form->DirectoryTree()->Model()->data(rootIndex, Qt::ToolTipRole).toString(),
              top->GetLongHintText());
}

TEST_F(DetailsCommands, VanishedSelectedFilesAreMarkedDeleted)
{
    const qint64 before = top->GetRealSize();
    Select({"stay.bin", "keep.txt"});
    // Moved away by someone else: only stay.bin is gone.
    ASSERT_TRUE(QFile::remove(folder + "/stay.bin"));
    form->RemoveVanishedSelection();
    EXPECT_EQ(Row("stay.bin"), -1);
    EXPECT_FALSE(Stored("stay.bin", "DELETION_TIME").isNull());
    EXPECT_GE(Row("keep.txt"), 0);
    EXPECT_TRUE(Stored("keep.txt", "DELETION_TIME").isNull());
    EXPECT_EQ(top->GetRealSize(), before - 300);
}

TEST_F(DetailsCommands, FlatModeSwitchesTheRootsFilesOn)
{
    TCustomRootData* root = form->CurrentRoot();
    root->SetShowFiles(false);
    form->ClearDetailsList();
    form->FillDetailsList();
    // Without files only the sub-folder is listed.
    EXPECT_GE(Row("sub"), 0);
    EXPECT_EQ(Row("keep.txt"), -1);
    fOptions->SetShowDetailsPlain(true);
    EXPECT_TRUE(root->GetShowFiles());
    EXPECT_GE(Row("inner.txt"), 0);
    EXPECT_EQ(Row("sub"), -1);
    // Switching it off leaves the flag as it is.
    fOptions->SetShowDetailsPlain(false);
    EXPECT_TRUE(root->GetShowFiles());
    EXPECT_GE(Row("keep.txt"), 0);
}

} // namespace
