// Check marks in the main window over a scanned folder, on each engine: a
// check in the tree and one in the Details list reach the checked paths and
// each other's boxes; a category saved stores a fully checked folder as one
// row and single files as theirs, leaves the other categories' bits, and is
// cleared by a save with nothing checked; a load in a fresh window turns the
// boxes on and puts back the root's marks only; an element gone from disk
// keeps a box that takes no check. "Check Older Files" leaves the newest of
// each duplicate group unchecked, the earlier one of equal dates.
#include "ScannedFolderFixture.h"
#include "StartedProgram.h"

#include "CheckedPathList.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "FileDataHM.h"
#include "FirebirdEmbedded.h"
#include "ProgramOptionsGuard.h"
#include "ScriptedDialogPresenter.h"
#include "LabelledFile.h"

#include <QAction>
#include <QDialog>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

#include <map>

namespace CheckStatesTesting {

using WidgetTest::WaitFor;

// The rows of a table with their CHECK_STATE, by CURRENT_NAME.
using TStoredStates = std::map<QString, int>;

class CheckStates : public TOnEngine<TScannedFolderFixture> {
protected:
    void PlantAndScan() override
    {
        for (const auto& [name, size] :
             {std::pair{"a.txt", 100}, std::pair{"b.txt", 200}, std::pair{"sub/c.txt", 300},
              std::pair{"sub/deep/d.txt", 400}, std::pair{"other/e.txt", 500}})
            WriteFile(folder + "/" + name, size);
        ScanWithBench(folder, cs);
    }
    void OpenWithBoxes(bool pShown)
    {
        options().SetShowCheckBoxesInDetails(pShown);
        Open(folder);
    }
    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    QModelIndex TreeIndex(const QString& pPath)
    {
        PVirtualNode node = pPath == folder ? model().NodeOf(model().index(0, 0))
                                            : form->DirectoryTree()->FindLoadedNode(pPath);
        EXPECT_TRUE(node) << pPath.toStdString();
        return node ? model().IndexOf(node) : QModelIndex();
    }
    int TreeState(const QString& pPath) { return TreeIndex(pPath).data(Qt::CheckStateRole).toInt(); }
    bool CheckInTree(const QString& pPath, bool pChecked)
    {
        return model().setData(TreeIndex(pPath), pChecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    QModelIndex ListIndex(const QString& pName)
    {
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->CellText(row, 0) == pName)
                return list->model()->index(row, 0);
        ADD_FAILURE() << pName.toStdString() << " is not listed";
        return QModelIndex();
    }
    int ListState(const QString& pName) { return ListIndex(pName).data(Qt::CheckStateRole).toInt(); }
    bool CheckInList(const QString& pName, bool pChecked)
    {
        return list->model()->setData(ListIndex(pName), pChecked ? Qt::Checked : Qt::Unchecked,
                                      Qt::CheckStateRole);
    }
    QStringList Checked()
    {
        QStringList paths = options().CheckedPaths().Strings();
        paths.sort();
        return paths;
    }
    TStoredStates Stored(const QString& pTable)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TStoredStates states;
        for (TDBRecordSetPtr rows = c->Query("SELECT CURRENT_NAME, CHECK_STATE FROM " + pTable); !rows->Eof();
             rows->MoveNext())
            states[rows->Field(0).toString()] = rows->Field(1).isNull() ? 0 : rows->Field(1).toInt();
        return states;
    }
    // The names of the rows that carry the bit.
    QStringList WithBit(const QString& pTable, int pBit)
    {
        QStringList names;
        for (const auto& [name, state] : Stored(pTable))
            if (state & pBit)
                names << QFileInfo(name).fileName();
        names.sort();
        return names;
    }
    void Execute(const QString& pSql)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->Execute(pSql);
    }
    // The category dialog's next showing answered with the row (-1: cancelled).
    void AnswerCategory(int pRow)
    {
        WidgetTest::OnNextModal([this, pRow](QWidget* pWindow) {
            auto* dialog = qobject_cast<QDialog*>(pWindow);
            auto* rows = pWindow->findChild<QListWidget*>();
            ASSERT_TRUE(dialog && rows);
            shownCategories.clear();
            for (int i = 0; i < rows->count(); ++i)
                shownCategories << rows->item(i)->text();
            shownRow = rows->currentRow();
            if (pRow < 0) {
                dialog->reject();
                return;
            }
            rows->setCurrentRow(pRow);
            dialog->accept();
        });
    }

    TDetailsList* list = nullptr;
    QStringList shownCategories;
    int shownRow = -1;
};

// A check in the tree fills the checked paths and shows the ancestors mixed
// and the list's row checked; one in the list reaches the tree.
TEST_P(CheckStates, TreeAndListChecksReachTheCheckedPathsAndEachOther)
{
    OpenWithBoxes(true);
    list = ShowDetails();
    ASSERT_GT(list->RowCount(), 0);
    EXPECT_TRUE(list->ShowsCheckBoxes());

    ASSERT_TRUE(CheckInTree(folder + "/sub", true));
    EXPECT_EQ(Checked(), QStringList{folder + "/sub"});
    EXPECT_EQ(TreeState(folder), Qt::PartiallyChecked);
    EXPECT_EQ(ListState("sub"), Qt::Checked);
    EXPECT_EQ(ListState("other"), Qt::Unchecked);
    EXPECT_EQ(ListState("a.txt"), Qt::Unchecked);

    // From the list: a file, then a folder unchecked again.
    ASSERT_TRUE(CheckInList("a.txt", true));
    EXPECT_EQ(Checked(), QStringList({folder + "/a.txt", folder + "/sub"}));
    EXPECT_EQ(ListState("a.txt"), Qt::Checked);
    EXPECT_EQ(ListState("b.txt"), Qt::Unchecked);
    ASSERT_TRUE(CheckInList("sub", false));
    EXPECT_EQ(TreeState(folder + "/sub"), Qt::Unchecked);
    EXPECT_EQ(TreeState(folder), Qt::PartiallyChecked);

    // Every row checked in the list: the root folder becomes one entry and its node checked.
    for (const QString name : {"sub", "other", "b.txt"})
        ASSERT_TRUE(CheckInList(name, true)) << name.toStdString();
    EXPECT_EQ(Checked(), QStringList{folder});
    EXPECT_EQ(TreeState(folder), Qt::Checked);
    EXPECT_EQ(TreeState(folder + "/other"), Qt::Checked);

    // One file unchecked below the checked root: the rest stays checked.
    ASSERT_TRUE(CheckInList("b.txt", false));
    EXPECT_EQ(ListState("b.txt"), Qt::Unchecked);
    EXPECT_EQ(ListState("a.txt"), Qt::Checked);
    EXPECT_EQ(ListState("sub"), Qt::Checked);
    EXPECT_EQ(TreeState(folder), Qt::PartiallyChecked);

    // Boxes off: the list shows none.
    form->ShowCheckboxesAction->trigger();
    EXPECT_FALSE(list->ShowsCheckBoxes());
    EXPECT_FALSE(ListIndex("a.txt").data(Qt::CheckStateRole).isValid());
}

// "Custom 2" stores a fully checked folder as one row (bit 8) and a single
// file as its row; other categories keep their bits; a save with nothing
// checked clears the bit.
TEST_P(CheckStates, SavingACategoryStoresCheckedFoldersWholeAndNothingCheckedClearsIt)
{
    OpenWithBoxes(true);
    list = ShowDetails();
    Execute("UPDATE B_1_FOLDERS SET CHECK_STATE=4 WHERE CURRENT_NAME='other'");
    Execute("UPDATE B_1_FILES SET CHECK_STATE=4 WHERE CURRENT_NAME='e.txt'");
    ASSERT_TRUE(CheckInTree(folder + "/sub", true));
    ASSERT_TRUE(CheckInList("a.txt", true));
    ASSERT_TRUE(form->SaveCheckStatesToDatabaseAction->isEnabled());

    // "Custom 2" chosen in the category dialog.
    AnswerCategory(3);
    form->SaveCheckStatesToDatabaseAction->trigger();
    EXPECT_EQ(shownCategories, QStringList({"GUI default", "Web Client", "Custom 1", "Custom 2", "Custom 3"}));
    EXPECT_EQ(options().fDefaultCheckStateListIndex, 3);
    const TStoredStates folders = Stored("B_1_FOLDERS");
    const TStoredStates files = Stored("B_1_FILES");
    EXPECT_EQ(WithBit("B_1_FOLDERS", 8), QStringList{"sub"});
    EXPECT_EQ(WithBit("B_1_FILES", 8), QStringList{"a.txt"});
    EXPECT_EQ(WithBit("B_1_FILES", 4), QStringList{"e.txt"});
    EXPECT_EQ(WithBit("B_1_FOLDERS", 4).size(), 1);

    options().ClearCheckedPaths();
    // Cancelled: nothing stored changes, nor the category offered next.
    AnswerCategory(-1);
    form->SaveCheckStatesToDatabaseAction->trigger();
    EXPECT_EQ(shownRow, 3);
    EXPECT_EQ(options().fDefaultCheckStateListIndex, 3);
    EXPECT_EQ(Stored("B_1_FOLDERS"), folders);
    EXPECT_EQ(Stored("B_1_FILES"), files);

    // Nothing checked: the category is gone, the others stay.
    AnswerCategory(3);
    form->SaveCheckStatesToDatabaseAction->trigger();
    EXPECT_TRUE(WithBit("B_1_FOLDERS", 8).isEmpty());
    EXPECT_TRUE(WithBit("B_1_FILES", 8).isEmpty());
    EXPECT_EQ(WithBit("B_1_FILES", 4), QStringList{"e.txt"});
}

// A load with the boxes hidden turns them on and, in a window that never
// saw the marks, replaces this root's marks by the category's; another
// root's marks stay.
TEST_P(CheckStates, LoadingInAFreshWindowShowsTheBoxesAndRestoresTheRootsMarks)
{
    OpenWithBoxes(true);
    list = ShowDetails();
    ASSERT_TRUE(CheckInTree(folder + "/sub", true));
    ASSERT_TRUE(CheckInList("a.txt", true));
    ASSERT_TRUE(form->SaveCheckStates(3));
    form.reset();

    options().ClearCheckedPaths();
    options().CheckedPaths().Add(folder + "/other");
    ASSERT_TRUE(QDir().mkpath(base + "/elsewhere"));
    options().CheckedPaths().Add(base + "/elsewhere");
    OpenWithBoxes(false);
    ASSERT_FALSE(form->ShowCheckboxesAction->isChecked());
    // The root made current set the commands' enabling.
    EXPECT_FALSE(form->SaveCheckStatesToDatabaseAction->isEnabled());
    ASSERT_TRUE(form->LoadCheckStatesFromDatabaseAction->isEnabled());
    AnswerCategory(3);
    form->LoadCheckStatesFromDatabaseAction->trigger();
    EXPECT_EQ(shownCategories, QStringList({"GUI default", "Web Client", "Custom 1", "Custom 2", "Custom 3"}));
    EXPECT_EQ(shownRow, 0);
    EXPECT_EQ(options().fDefaultCheckStateListIndex, 3);
    EXPECT_TRUE(options().ShowCheckBoxesInDetails());
    EXPECT_TRUE(form->ShowCheckboxesAction->isChecked());
    EXPECT_TRUE(form->SaveCheckStatesToDatabaseAction->isEnabled());
    EXPECT_EQ(Checked(), QStringList({folder + "/a.txt", folder + "/sub", base + "/elsewhere"}));
    EXPECT_EQ(TreeState(folder + "/sub"), Qt::Checked);
    EXPECT_EQ(TreeState(folder + "/other"), Qt::Unchecked);
    EXPECT_EQ(TreeState(folder), Qt::PartiallyChecked);
    list = ShowDetails();
    EXPECT_EQ(ListState("a.txt"), Qt::Checked);
    EXPECT_EQ(ListState("b.txt"), Qt::Unchecked);

    // The boxes turned off behind the window's back: the View menu holding
    // the commands refreshes them as it opens.
    options().SetShowCheckBoxesInDetails(false);
    ASSERT_TRUE(form->ViewMenu->actions().contains(form->SaveCheckStatesToDatabaseAction));
    emit form->ViewMenu->aboutToShow();
    EXPECT_FALSE(form->SaveCheckStatesToDatabaseAction->isEnabled());
}

// While deleted files are greyed out, a file and a folder gone from disk keep
// a box that refuses a check, in the list and in the tree.
TEST_P(CheckStates, AnElementGoneFromDiskRefusesACheck)
{
    ASSERT_TRUE(QFile::remove(folder + "/b.txt"));
    ASSERT_TRUE(QDir(folder + "/other").removeRecursively());
    options().setProperty("GreyOutDeletedFiles", true);
    OpenWithBoxes(true);
    list = ShowDetails();
    for (const QString gone : {"b.txt", "other"}) {
        const QModelIndex row = ListIndex(gone);
        EXPECT_TRUE(row.data(Qt::CheckStateRole).isValid()) << gone.toStdString();
        EXPECT_FALSE(row.flags() & Qt::ItemIsUserCheckable) << gone.toStdString();
        EXPECT_FALSE(CheckInList(gone, true)) << gone.toStdString();
        EXPECT_EQ(ListState(gone), Qt::Unchecked);
    }
    EXPECT_FALSE(CheckInTree(folder + "/other", true));
    EXPECT_TRUE(Checked().isEmpty());
    EXPECT_TRUE(ListIndex("a.txt").flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(CheckInList("a.txt", true));
}

// The tree with a checked folder, mixed ancestors and a deleted folder's disabled box.
TEST_P(CheckStates, Pictures)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder asked for";
    ASSERT_TRUE(QDir(folder + "/other").removeRecursively());
    options().setProperty("GreyOutDeletedFiles", true);
    OpenWithBoxes(true);
    list = ShowDetails();
    form->DirectoryTree()->expand(TreeIndex(folder + "/sub"));
    ASSERT_TRUE(WaitFor([&] { return form->DirectoryTree()->FindLoadedNode(folder + "/sub/deep"); }));
    ASSERT_TRUE(CheckInTree(folder + "/sub/deep", true));
    ASSERT_TRUE(CheckInList("a.txt", true));
    WidgetTest::Idle(300);
    WidgetTest::SaveScreenShot(form.get(), "checks-tree-boxes");
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckStates, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// "Check Older Files" over duplicate groups of files at known times.
class CheckOlderFiles : public TOnEngine<TScannedFolderFixture> {
protected:
    void PlantAndScan() override
    {
        const QDateTime day(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        // A triple whose newest is the middle one by path, and a pair of equal times.
        WriteLabelledFile(folder + "/g1/z.dat", "z", 7000, day);
        WriteLabelledFile(folder + "/g2/z.dat", "z", 7000, day.addDays(2));
        WriteLabelledFile(folder + "/g3/z.dat", "z", 7000, day.addDays(1));
        WriteLabelledFile(folder + "/e1/y.dat", "y", 5000, day);
        WriteLabelledFile(folder + "/e2/y.dat", "y", 5000, day);
        ScanWithChecksums(folder);
        if (HasFatalFailure())
            return;
        Open(folder);
    }
};

TEST_P(CheckOlderFiles, LeavesTheNewestOfEachGroupUnchecked)
{
    form->SetActivePage(TMainForm::DuplicatesSheet);
    TDuplicatesTab& tab = *form->Duplicates();
    TDuplicatesList& dups = *tab.List;
    ASSERT_TRUE(WaitFor([&] { return dups.GroupCount() == 2; }));
    dups.selectionModel()->select(QItemSelection(dups.model()->index(0, 0), dups.model()->index(1, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tab.UpdateActions();
    ASSERT_TRUE(tab.CheckOldFilesAction->isEnabled());
    tab.CheckOldFilesAction->trigger();
    EXPECT_TRUE(dups.isExpanded(dups.model()->index(0, 0)));
    EXPECT_TRUE(dups.isExpanded(dups.model()->index(1, 0)));

    std::map<QString, Qt::CheckState> states;
    std::map<QString, QStringList> order;
    for (TVirtualNode* group = dups.Model()->Root()->FirstChild(); group; group = group->NextSibling())
        for (const auto& child : group->Children) {
            const QString path = dups.FileOf(child.get())->GetFullPath().mid(folder.size() + 1);
            states[path] = child->CheckState;
            order[path.section('/', 1)] << path;
        }
    const std::map<QString, Qt::CheckState> expected{{"g1/z.dat", Qt::Checked},
                                                     {"g2/z.dat", Qt::Unchecked},
                                                     {"g3/z.dat", Qt::Checked}};
    for (const auto& [path, state] : expected)
        EXPECT_EQ(states[path], state) << path.toStdString();
    // Equal times: the child listed first stays unchecked.
    ASSERT_EQ(order["y.dat"].size(), 2);
    EXPECT_EQ(states[order["y.dat"][0]], Qt::Unchecked);
    EXPECT_EQ(states[order["y.dat"][1]], Qt::Checked);
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckOlderFiles, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// In the started program, "Load Check States from Database" (View menu)
// with deleted files greyed out brings back the marks of the files that
// still exist; the mark of a file deleted since the scan stays out.
TEST(CheckStatesInTheProgram, LoadingWhileDeletedFilesAreGreyedOutLeavesTheDeletedOnesOut)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("load-check-states");
    const QString folder = data + "/scanned";
    for (const char* name : {"kept.txt", "gone.txt", "sub/deep.txt"})
        TestEnv::writeFile(folder + "/" + name, "x");
    const QString cs = StartedProgram::NewProgramDatabase(*guard.Get(), data + "/checks.fdb");
    ScanWithBench(folder, cs);
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        // Category "GUI default" (bit 1) on two files.
        c->Execute("UPDATE B_1_FILES SET CHECK_STATE=1 WHERE CURRENT_NAME IN ('kept.txt', 'gone.txt')");
    }
    ASSERT_TRUE(QFile::remove(folder + "/gone.txt"));
    QStringList checked;
    bool greyedOut = false;
    StartedProgram::Run({"Harrowmere", folder}, [&](TMainForm& pForm) {
        ASSERT_TRUE(StartedProgram::WaitForRoot(pForm));
        greyedOut = pForm.Options()->GreyOutDeletedFiles();
        QAction* load = StartedProgram::MenuEntry(pForm, "Load Check States from Database");
        ASSERT_TRUE(load && load->isEnabled());
        WidgetTest::OnNextModal([](QWidget* pWindow) {
            auto* rows = pWindow->findChild<QListWidget*>();
            ASSERT_TRUE(rows);
            rows->setCurrentRow(0);
            qobject_cast<QDialog*>(pWindow)->accept();
        });
        load->trigger();
        checked = pForm.Options()->CheckedPaths().Strings();
        pForm.Options()->ClearCheckedPaths();
    });
    EXPECT_TRUE(greyedOut);
    EXPECT_EQ(checked, QStringList{folder + "/kept.txt"});
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    QDir(data).removeRecursively();
}

} // namespace CheckStatesTesting
