// The Details list's commands in the main window over a scanned folder: delete
// to the Trash, for good with Shift, a cancelled delete changing nothing, a
// partial one marking only what is gone (on disk, in the database, in the
// rows and the folder's size); rename on disk and in the database; restricted
// mode offering no writing command; the options that change the list.
#include "ScannedWindowFixture.h"

#include "DetailsList.h"
#include "DetailsPopup.h"
#include "FileCollectionHM.h"
#include "RootSelection.h"
#include "TrashStore.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace {

const QString TrashRefusedName = QString(250, u'n');

class DetailsCommands : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A Trash of the test's own.
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(base + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/home/.local/share"));
        QDir().mkpath(base + "/home/.local/share");
        folder = base + "/alpha";
        for (const auto& [name, size] : {std::pair{"keep.txt", 10}, std::pair{"trash.bin", 100},
                                         std::pair{"gone.bin", 200}, std::pair{"stay.bin", 300}})
            WriteFile(folder + "/" + name, size);
        WriteFile(folder + "/" + TrashRefusedName, 40);
        WriteFile(folder + "/sub/inner.txt", 5);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        form->ClearDetailsList();
        form->FillDetailsList();
        list = form->DetailsList();
        ASSERT_GT(list->RowCount(), 0);
    }
    void TearDown() override
    {
        TScannedWindowFixture::TearDown();
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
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
    bool InTrash(const QString& pPath)
    {
        for (const TTrashEntry& entry : TTrashStore::Entries())
            if (entry.OriginalPath == pPath)
                return true;
        return false;
    }

    QString folder;
    QByteArray oldHome, oldData;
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
