// The compression commands over a root on a loop-mounted btrfs image (the
// test runs as root): the tree's and the Details list's commands switch the
// file system's compression flag (as lsattr shows it) of a folder with its
// branch and of a file, and the rows of the switched elements take the flag
// at once (the commands follow without a scan), and off again;
// on an ext4 image and in restricted mode they are off. The Top 100 Files
// and Duplicate Files lists offer the list commands in their pop-ups for
// their selected files.
#include "ScannedWindowFixture.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "FileDataHM.h"
#include "LabelledFile.h"
#include "LoopMountedImage.h"
#include "RootSelection.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ElementCompressionTesting {

using WidgetTest::WaitFor;

// The flag letters lsattr shows for the path itself.
QString Attributes(const QString& pPath)
{
    QProcess lsattr;
    lsattr.start(QStringLiteral("lsattr"), {QStringLiteral("-d"), pPath});
    if (!lsattr.waitForFinished(10000) || lsattr.exitCode() != 0)
        return QStringLiteral("?");
    return QString::fromLocal8Bit(lsattr.readAllStandardOutput()).section(u' ', 0, 0);
}

// The worker pool done with what was queued (the compression's walks).
void WaitForPool()
{
    WaitFor([] { return GlobalThreadPool().WorkItemsCount() == 0 && !GlobalThreadPool().WorkActive(); }, 30000);
}

bool Compressed(const QString& pPath)
{
    return Attributes(pPath).contains(u'c');
}

class ElementCompression : public TScannedWindowFixture {
protected:
    void TearDown() override
    {
        // The window and its queued work let go of the image before it goes.
        form.reset();
        WaitForPool();
        images.clear();
        TScannedWindowFixture::TearDown();
    }
    // A fresh image of the file system mounted at the base folder's "alpha";
    // the reason when that was refused.
    QString Mount(const QString& pType)
    {
        folder = base + "/alpha";
        images.push_back(std::make_unique<TLoopMountedImage>(pType, base + "/" + pType + ".img", folder));
        return images.back()->Refusal();
    }
    // Plants, scans and opens the folder; the tree's "sub" node selected.
    void ScanAndOpen()
    {
        WriteFile(folder + "/sub/data.bin", 40000);
        WriteFile(folder + "/sub/deeper/more.bin", 40000);
        WriteFile(folder + "/top.bin", 40000);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        SelectSub();
    }
    void SelectSub()
    {
        TDirTree* tree = form->DirectoryTree();
        tree->expand(tree->Model()->index(0, 0));
        ASSERT_TRUE(WaitFor([&] { return tree->FindLoadedNode(folder + "/sub") != nullptr; }));
        tree->setCurrentIndex(tree->Model()->IndexOf(tree->FindLoadedNode(folder + "/sub")));
        // The tree's delayed change now, so that it does not refill the
        // lists (and drop their selection) later on.
        tree->DirTreeChange();
        ASSERT_TRUE(WaitFor([&] { return form->SelectedNodePath() == folder + "/sub"; }));
    }
    // The Details list of the root folder with the row of the name selected.
    void SelectInDetails(const QString& pName)
    {
        TDirTree* tree = form->DirectoryTree();
        const QModelIndex top = tree->Model()->index(0, 0);
        tree->setCurrentIndex(top);
        tree->DirTreeChange();
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == tree->Model()->DataOf(top); }));
        TDetailsList* list = ShowDetails();
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->CellText(row, 0) == pName)
                list->selectionModel()->select(list->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(list->SelectedElements().size(), 1);
    }

    // Whether the row of the file or folder of that name carries the
    // compressed attribute; empty without a row.
    std::optional<bool> RowCompressed(const QString& pTable, const QString& pName)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows =
            c->Query("SELECT C_ATTRIBUTES FROM B_1_" + pTable + " WHERE CURRENT_NAME = ?", {pName});
        if (rows->Eof())
            return std::nullopt;
        return (rows->Field(0).toLongLong() & 2048) != 0;
    }
    // Waits until the rows of the names show the flag (or its absence).
    void ExpectRows(const QList<std::pair<QString, QString>>& pRows, bool pCompressed)
    {
        for (const auto& row : pRows)
            EXPECT_TRUE(WaitFor([&] { return RowCompressed(row.first, row.second) == pCompressed; }, 20000))
                << row.first.toStdString() << " " << row.second.toStdString();
    }

    QString folder;
    std::vector<std::unique_ptr<TLoopMountedImage>> images;
};

TEST_F(ElementCompression, SwitchesTheFlagOnBtrfsOffInRestrictedMode)
{
    if (const QString refused = Mount(QStringLiteral("btrfs")); !refused.isEmpty())
        GTEST_SKIP() << "a btrfs image could not be mounted here: " << refused.toStdString();
    ScanAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    TMainForm::TCompressionState state = form->TreeCompressionState();
    EXPECT_TRUE(state.Compress);
    EXPECT_FALSE(state.Decompress);
    form->Roots()->SetRestrictedMode(true);
    state = form->TreeCompressionState();
    EXPECT_FALSE(state.Compress || state.Decompress);
    form->CompressSelectedElement(false);
    WaitForPool();
    EXPECT_FALSE(Compressed(folder + "/sub/data.bin"));
    form->Roots()->SetRestrictedMode(false);

    // The folder with its whole branch: on disk, in its rows and in its node.
    const QList<std::pair<QString, QString>> branch{
        {"FOLDERS", "sub"}, {"FOLDERS", "deeper"}, {"FILES", "data.bin"}, {"FILES", "more.bin"}};
    ExpectRows(branch, false);
    form->CompressSelectedElement(false);
    for (const QString& path : {folder + "/sub", folder + "/sub/data.bin", folder + "/sub/deeper/more.bin"})
        EXPECT_TRUE(WaitFor([&] { return Compressed(path); }, 20000)) << path.toStdString() << " "
                                                                     << Attributes(path).toStdString();
    EXPECT_FALSE(Compressed(folder + "/top.bin"));
    ExpectRows(branch, true);
    EXPECT_TRUE(RowCompressed("FILES", "top.bin") == false);
    EXPECT_TRUE(WaitFor([&] { return form->TreeCompressionState().Decompress; }));
    state = form->TreeCompressionState();
    EXPECT_FALSE(state.Compress);
    // A file of the Details list.
    SelectInDetails(QStringLiteral("top.bin"));
    ASSERT_FALSE(HasFatalFailure());
    state = form->ListCompressionState();
    EXPECT_TRUE(state.Compress);
    EXPECT_FALSE(state.Decompress);
    form->CompressListSelection(false);
    EXPECT_TRUE(WaitFor([&] { return Compressed(folder + "/top.bin"); }, 20000));
    ExpectRows({{"FILES", "top.bin"}}, true);
    EXPECT_TRUE(WaitFor([&] { return form->ListCompressionState().Decompress; }));

    // Back off without a scan between: disk and rows.
    SelectSub();
    ASSERT_FALSE(HasFatalFailure());
    form->CompressSelectedElement(true);
    for (const QString& path : {folder + "/sub", folder + "/sub/data.bin"})
        EXPECT_TRUE(WaitFor([&] { return !Compressed(path); }, 20000)) << path.toStdString();
    ExpectRows(branch, false);
    form->CompressSelectedElement(false);
    ExpectRows(branch, true);

    // Once a scan saw it compressed, the content switches back.
    form.reset();
    WaitForPool();
    ScanWithBench(folder, cs, true);
    Open(folder);
    SelectSub();
    ASSERT_FALSE(HasFatalFailure());
    state = form->TreeCompressionState();
    EXPECT_TRUE(state.Decompress);
    form->CompressSelectedElement(true);
    for (const QString& path : {folder + "/sub", folder + "/sub/data.bin", folder + "/sub/deeper/more.bin"})
        EXPECT_TRUE(WaitFor([&] { return !Compressed(path); }, 20000)) << path.toStdString();
}

// The list commands as the pop-up of the list shown offers them, after the
// list's selection changed to the one row.
void ExpectListCommandsOffered(TMainForm& pForm, QMenu* pPopup, bool pCompress)
{
    pForm.UpdateListActions();
    ASSERT_TRUE(pPopup->actions().contains(pForm.CompressListAction));
    ASSERT_TRUE(pPopup->actions().contains(pForm.DecompressListAction));
    EXPECT_EQ(pForm.CompressListAction->isEnabled(), pCompress);
    EXPECT_EQ(pForm.DecompressListAction->isEnabled(), !pCompress);
}

TEST_F(ElementCompression, TheTopFilesAndDuplicatesListsSwitchTheirSelectedFiles)
{
    if (const QString refused = Mount(QStringLiteral("btrfs")); !refused.isEmpty())
        GTEST_SKIP() << "a btrfs image could not be mounted here: " << refused.toStdString();
    WriteLabelledFile(folder + "/one/same.bin", "same", 40000);
    WriteLabelledFile(folder + "/two/same.bin", "same", 40000);
    WriteLabelledFile(folder + "/big.bin", "big", 90000);
    ScanWithChecksums(folder);
    ASSERT_FALSE(HasFatalFailure());
    options().fTopFilesLoadPerDirectory = false;
    options().fDuplicatesLoadPerDirectory = false;
    Open(folder);
    ASSERT_FALSE(HasFatalFailure());

    // Top 100 Files: the biggest file's row.
    form->MainPageControl->setCurrentIndex(TMainForm::TopFilesSheet);
    auto* top = dynamic_cast<TDetailsList*>(form->TopFilesList);
    ASSERT_TRUE(top);
    ASSERT_TRUE(WaitFor([&] { return top->RowCount() == 3; }));
    ASSERT_EQ(top->CellText(0, 0), "big.bin");
    top->selectionModel()->select(top->model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ExpectListCommandsOffered(*form, form->TopFilesPopup(), true);
    form->CompressListAction->trigger();
    EXPECT_TRUE(WaitFor([&] { return Compressed(folder + "/big.bin"); }, 20000));

    // Duplicate Files: the second copy's row, the first copy left alone.
    form->SetActivePage(TMainForm::DuplicatesSheet);
    TDuplicatesTab& tab = *form->Duplicates();
    TDuplicatesList& dups = *tab.List;
    ASSERT_TRUE(WaitFor([&] { return dups.GroupCount() == 1; }));
    ASSERT_TRUE(tab.LoadAllDuplicateFiles(false));
    TVirtualNode* second = nullptr;
    for (TVirtualNode* node = dups.Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (TFileDataHM* file = dups.FileOf(node); file && file->GetFullPath() == folder + "/two/same.bin")
            second = node;
    ASSERT_TRUE(second);
    dups.selectionModel()->select(dups.Model()->IndexOf(second),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ExpectListCommandsOffered(*form, tab.Popup, true);
    form->CompressListAction->trigger();
    EXPECT_TRUE(WaitFor([&] { return Compressed(folder + "/two/same.bin"); }, 20000));
    WaitForPool();
    EXPECT_FALSE(Compressed(folder + "/one/same.bin"));

    // Restricted mode: neither list offers them.
    form->Roots()->SetRestrictedMode(true);
    form->UpdateListActions();
    EXPECT_FALSE(form->CompressListAction->isEnabled());
    EXPECT_FALSE(form->DecompressListAction->isEnabled());
}

TEST_F(ElementCompression, IsOffOnExt4)
{
    if (const QString refused = Mount(QStringLiteral("ext4")); !refused.isEmpty())
        GTEST_SKIP() << "an ext4 image could not be mounted here: " << refused.toStdString();
    ScanAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    const TMainForm::TCompressionState tree = form->TreeCompressionState();
    EXPECT_FALSE(tree.Compress || tree.Decompress);
    SelectInDetails(QStringLiteral("top.bin"));
    ASSERT_FALSE(HasFatalFailure());
    const TMainForm::TCompressionState list = form->ListCompressionState();
    EXPECT_FALSE(list.Compress || list.Decompress);
    form->CompressListSelection(false);
    WaitForPool();
    EXPECT_FALSE(Compressed(folder + "/top.bin"));
}

} // namespace ElementCompressionTesting
