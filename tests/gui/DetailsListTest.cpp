// The Details list over a scanned folder: by folder its sub-folders and own
// files with the fixture's names and sizes, flat only the branch's files (a
// sibling's files never), the rows in the element's order; pictures of both
// when a screenshot folder is given.
#include "GatewayFixture.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "RootList.h"
#include "TreeNodeHost.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class TDetailsHost : public TShownRootHost {
public:
    TDetailsHost() { ShownTree = &Tree; }
    TMemoryNodeTree Tree;
};

} // namespace

class DetailsListTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        folder = TestEnv::makeTempDir("details");
        WriteFile(folder + "/top.txt", 10);
        WriteFile(folder + "/a/one.bin", 1000);
        // A change date of its own, to be read back.
        QFile one(folder + "/a/one.bin");
        ASSERT_TRUE(one.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            one.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(12, 30)), QFileDevice::FileModificationTime));
        one.close();
        WriteFile(folder + "/a/deep/two.bin", 2000);
        WriteFile(folder + "/b/other.bin", 3000);
        ScanWithBench(folder, cs);
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        ASSERT_EQ(roots->Count(), 1);
        root = (*roots)[0];
        root->ShowRootFolder(db->QueryRootFolderByRoot(root, false, true), true);
        top = root->GetRootFolder();
        top->ExpandTreeNode(host.Tree, nullptr, true, false);
        for (const auto& child : top->LoadedChildren())
            if (child->GetName() == "a")
                a = dynamic_cast<TFolderDataHM*>(child.get());
        ASSERT_NE(a, nullptr);
        a->ExpandTreeNode(host.Tree, nullptr, true, false);
        list.SetColumns({vt_Name, vt_Size, vt_LastChange, vt_FullPath});
        list.resize(760, 200);
    }
    void TearDown() override
    {
        list.Clear();
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < list.RowCount(); ++row)
            names << list.CellText(row, 0);
        names.sort();
        return names;
    }
    void Fill(TBaseDataHM* selection, bool flat)
    {
        list.Clear();
        TDetailsList::TFillRequest request;
        request.Selection = selection;
        request.Flat = flat;
        request.Connection = db->GetDBConnection();
        ASSERT_TRUE(list.Fill(request));
    }
    void Picture(const QString& name)
    {
        const QString dir = qEnvironmentVariable("HM_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        list.show();
        for (int column = 0; column < list.Columns().size(); ++column)
            list.resizeColumnToContents(column);
        QApplication::processEvents();
        EXPECT_TRUE(list.grab().save(dir + "/" + name));
        list.hide();
    }

    TDetailsHost host;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
    TFolderDataHM* a = nullptr;
    TDetailsList list;
};

TEST_P(DetailsListTest, ByFolderListsSubFoldersAndOwnFiles)
{
    Fill(a, false);
    EXPECT_EQ(Names(), (QStringList{"deep", "one.bin"}));
    // Columns in the set's order: name, size, change date, path.
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellText(row, 0) == "one.bin") {
            EXPECT_EQ(list.ElementOf(list.Model()->Root()->Children[row].get())->GetRealSize(), 1000);
            EXPECT_TRUE(list.CellText(row, 2).startsWith("2021-03-04 12:30"))
                << list.CellText(row, 2).toStdString();
            EXPECT_EQ(list.CellText(row, 3), folder + "/a/one.bin");
        }
    }
    Picture("details-by-folder.png");
}

TEST_P(DetailsListTest, FlatListsOnlyTheBranchFiles)
{
    Fill(a, true);
    EXPECT_EQ(Names(), (QStringList{"one.bin", "two.bin"}));
    Picture("details-flat.png");
    Fill(top, true);
    EXPECT_EQ(Names(), (QStringList{"one.bin", "other.bin", "top.txt", "two.bin"}));
}

TEST_P(DetailsListTest, RemovedRowsFreeTheirFilesAndKeepTheRest)
{
    Fill(a, false);
    QList<TBaseDataHM*> files;
    for (TBaseDataHM* element : list.Elements())
        if (!element->IsFolder())
            files << element;
    ASSERT_EQ(files.size(), 1);
    list.RemoveElements(files);
    EXPECT_EQ(Names(), QStringList{"deep"});
}

INSTANTIATE_TEST_SUITE_P(Engines, DetailsListTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
