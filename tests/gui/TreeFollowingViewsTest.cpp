// The window's views over a scanned tree follow it: the Details list shows
// the folder selected, on its page and after a page change; hiding empty
// folders hides rows, never a part of a total, and the files view shows a
// folder that holds only empty files.
#include "ScannedFolderFixture.h"

#include "DetailsList.h"
#include "DirTree.h"

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

} // namespace

class TreeFollowingViews : public TScannedFolderFixture {
protected:
    void PlantAndScan() override
    {
        WriteFile(folder + "/top.bin", 1000);
        WriteFile(folder + "/share/a.txt", 100);
        WriteFile(folder + "/share/b.txt", 200);
        WriteFile(folder + "/share/sub/c.txt", 300);
        WriteFile(folder + "/lib/x.so", 5000);
        // A folder with one empty file: no bytes, one file.
        WriteFile(folder + "/runit/empty", 0);
        ScanWithBench(folder, cs);
        Open(folder);
    }
    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    QModelIndex Child(const QString& pName)
    {
        const QModelIndex root = model().index(0, 0);
        for (int i = 0; i < model().rowCount(root); ++i)
            if (model().DataOf(model().index(i, 0, root))->GetName() == pName)
                return model().index(i, 0, root);
        return QModelIndex();
    }
    void Select(const QModelIndex& pIndex)
    {
        ASSERT_TRUE(pIndex.isValid());
        TBaseDataHM* element = model().DataOf(pIndex);
        form->DirectoryTree()->setCurrentIndex(pIndex);
        // The tree hands the selection on after a short delay.
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == element; }));
        form->DirectoryTree()->DirTreeChange();
        QApplication::processEvents();
    }
    QStringList DetailsNames()
    {
        QStringList names;
        for (TBaseDataHM* element : form->DetailsList()->Elements())
            names << element->GetName();
        names.sort();
        return names;
    }
};

TEST_F(TreeFollowingViews, TheDetailsListShowsTheSelectedFolderOnItsPageAndAfterAPageChange)
{
    ShowDetails();
    ASSERT_TRUE(DetailsNames().contains("share")) << DetailsNames().join(',').toStdString();
    Select(Child("share"));
    // The folder's own level is read first; the list fills when it is there.
    EXPECT_TRUE(WaitFor([&] { return DetailsNames() == QStringList({"a.txt", "b.txt", "sub"}); }))
        << DetailsNames().join(',').toStdString();

    // Selected while another page is shown, listed when the page comes.
    form->MainPageControl->setCurrentIndex(TMainForm::ChartSheet);
    Select(Child("lib"));
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    EXPECT_TRUE(WaitFor([&] { return DetailsNames() == QStringList({"x.so"}); }))
        << DetailsNames().join(',').toStdString();
}

TEST_F(TreeFollowingViews, HiddenEmptyFoldersKeepTheirFilesInEveryTotal)
{
    ASSERT_FALSE(fOptions->ShowEmptyFolders());
    // Six files, one of them in the empty-looking runit.
    EXPECT_FALSE(Child("runit").isValid());
    EXPECT_EQ(top->GetFileCount(), 6);
    EXPECT_EQ(top->GetRealSize(), 6600);
    EXPECT_TRUE(top->UpdateNodeSizeByChildSizes(model()));
    EXPECT_EQ(top->GetFileCount(), 6);

    // The files view shows the folder that holds a file.
    form->SizeTypeActionExecute(vt_Files);
    SelectTop();
    ASSERT_TRUE(WaitFor([&] { return Child("runit").isValid(); }));
    EXPECT_EQ(top->GetFileCount(), 6);

    // Shown, then hidden again: the row goes, the root keeps its file.
    form->SizeTypeActionExecute(vt_Size);
    EXPECT_FALSE(Child("runit").isValid());
    EXPECT_TRUE(top->UpdateNodeSizeByChildSizes(model()));
    EXPECT_EQ(top->GetFileCount(), 6);
    EXPECT_EQ(top->GetRealSize(), 6600);
}

// With "FillSelectedSheet" off a selection leaves the active page to the
// user: the Details list is emptied and not filled again, until the option
// is back on.
TEST_F(TreeFollowingViews, WithoutFillSelectedSheetTheDetailsListDoesNotFollowTheSelection)
{
    ShowDetails();
    ASSERT_FALSE(DetailsNames().isEmpty());
    fOptions->fFillSelectedSheet = false;
    const QModelIndex share = Child("share");
    Select(share);
    auto* element = static_cast<TFolderDataHM*>(model().DataOf(share));
    ASSERT_TRUE(WaitFor([&] { return !element->IsExpanding(); }));
    // Nothing to wait for: the list would have been filled by now.
    WidgetTest::Idle(500);
    EXPECT_TRUE(DetailsNames().isEmpty()) << DetailsNames().join(',').toStdString();

    fOptions->fFillSelectedSheet = true;
    Select(Child("lib"));
    EXPECT_TRUE(WaitFor([&] { return DetailsNames() == QStringList({"x.so"}); }))
        << DetailsNames().join(',').toStdString();
}
