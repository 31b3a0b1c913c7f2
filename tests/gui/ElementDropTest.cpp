// Drag and drop on the main window's elements, on each engine: a file dragged
// from the Details list onto a folder node of the tree lands in that folder
// on disk and its row is dated deleted; a folder node dragged onto another
// leaves the tree dated deleted; a copy and a right-button link leave the
// source alone; drops onto the node the drag carries, a files node, a
// container's root folder, and any drop in restricted mode are refused; a
// Details folder row takes drops as a tree node does.
#include "ScannedFolderFixture.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "RootList.h"
#include "RootSelection.h"
#include "VirtualRootData.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>

#include <gtest/gtest.h>

namespace ElementDropTesting {

using WidgetTest::WaitFor;

class ElementDrop : public TOnEngine<TScannedFolderFixture> {
protected:
    void PlantAndScan() override
    {
        for (const char* name : {"src/moved.txt", "src/copied.txt", "src/linked.txt", "dest/there.txt",
                                 "wander/inner.txt", "loose.txt"})
            WriteFile(folder + "/" + name, 100);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        tree = form->DirectoryTree();
        tree->expand(tree->Model()->index(0, 0));
        ASSERT_TRUE(WaitFor([&] { return Node("dest") && Node("wander") && Node("src"); }));
    }
    PVirtualNode Node(const QString& pName) const { return tree->FindLoadedNode(folder + "/" + pName); }
    QModelIndex Index(const QString& pName) const { return tree->Model()->IndexOf(Node(pName)); }
    // The file URLs of the paths, as a drag carries them.
    static std::unique_ptr<QMimeData> Dragged(const QStringList& pPaths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : pPaths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
    // A drop onto the node at its centre, as the tree hands it on.
    bool DropOnNode(PVirtualNode pNode, const QMimeData& pData, Qt::DropAction pAction)
    {
        const QPoint at = tree->visualRect(tree->Model()->IndexOf(pNode)).center();
        return tree->AcceptsDropAt(at, &pData) && tree->DropAt(at, &pData, pAction);
    }
    // The Details list of the tree node's folder.
    TDetailsList* DetailsOf(const QModelIndex& pIndex)
    {
        tree->setCurrentIndex(pIndex);
        EXPECT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == tree->Model()->DataOf(pIndex); }));
        return ShowDetails();
    }
    int Row(TDetailsList* pList, const QString& pName)
    {
        for (int row = 0; row < pList->RowCount(); ++row)
            if (pList->CellText(row, 0) == pName)
                return row;
        return -1;
    }
    QVariant DeletionTime(const QString& pTable, const QString& pName)
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows =
            c->Query("SELECT DELETION_TIME FROM B_1_" + pTable + " WHERE CURRENT_NAME = ?", {pName});
        return rows->Eof() ? QVariant(QStringLiteral("no row")) : rows->Field(0);
    }

    TDirTree* tree = nullptr;
};

TEST_P(ElementDrop, AFileDraggedFromTheDetailsListOntoAFolderNodeLandsThereAndIsDatedDeleted)
{
    TDetailsList* list = DetailsOf(Index("src"));
    const int row = Row(list, "moved.txt");
    ASSERT_GE(row, 0);
    // The Details list drags as the tree does: the rows' file URLs.
    EXPECT_EQ(list->model()->mimeTypes(), QStringList({"text/uri-list"}));
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(row, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(folder + "/src/moved.txt")}));

    EXPECT_TRUE(DropOnNode(Node("dest"), *data, Qt::MoveAction));
    EXPECT_TRUE(QFile::exists(folder + "/dest/moved.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/src/moved.txt"));
    EXPECT_FALSE(DeletionTime("FILES", "moved.txt").isNull());
    EXPECT_EQ(Row(list, "moved.txt"), -1);

    // A copy leaves the source and its row alone.
    EXPECT_TRUE(DropOnNode(Node("dest"), *Dragged({folder + "/src/copied.txt"}), Qt::CopyAction));
    EXPECT_TRUE(QFile::exists(folder + "/dest/copied.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/src/copied.txt"));
    EXPECT_TRUE(DeletionTime("FILES", "copied.txt").isNull());
    EXPECT_GE(Row(list, "copied.txt"), 0);
}

TEST_P(ElementDrop, AFolderNodeMovedOntoAnotherLeavesTheTreeDatedDeleted)
{
    std::unique_ptr<QMimeData> data(tree->Model()->mimeData({Index("wander")}));
    ASSERT_TRUE(data);
    EXPECT_TRUE(DropOnNode(Node("dest"), *data, Qt::MoveAction));
    EXPECT_TRUE(QFile::exists(folder + "/dest/wander/inner.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/wander"));
    EXPECT_EQ(Node("wander"), nullptr);
    EXPECT_FALSE(DeletionTime("FOLDERS", "wander").isNull());
    EXPECT_TRUE(DeletionTime("FOLDERS", "dest").isNull());
}

TEST_P(ElementDrop, ARightButtonDropAsksAndLinksUnderTheFreeNameRule)
{
    QList<Qt::DropActions> offered;
    form->ChooseDropAction = [&](Qt::DropActions pAllowed) {
        offered << pAllowed;
        return offered.size() == 1 ? Qt::IgnoreAction : Qt::LinkAction;
    };
    const QString source = folder + "/src/linked.txt";
    // Cancelled at the menu: nothing happens.
    EXPECT_FALSE(form->DropPathsOnElement(tree->Model()->DataOf(Index("dest")), {source}, Qt::MoveAction, true));
    EXPECT_FALSE(QFileInfo(folder + "/dest/linked.txt").isSymLink());
    for (const QString& name : {QStringLiteral("linked.txt"), QStringLiteral("linked (1).txt")}) {
        EXPECT_TRUE(
            form->DropPathsOnElement(tree->Model()->DataOf(Index("dest")), {source}, Qt::MoveAction, true));
        EXPECT_EQ(QFileInfo(folder + "/dest/" + name).symLinkTarget(), source) << name.toStdString();
    }
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0], Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(DeletionTime("FILES", "linked.txt").isNull());
}

TEST_P(ElementDrop, DropsOntoTheDraggedNodeAFilesNodeOrInRestrictedModeAreRefused)
{
    const auto dragged = Dragged({folder + "/loose.txt"});
    // The node the drag carries.
    EXPECT_FALSE(DropOnNode(Node("wander"), *Dragged({folder + "/wander"}), Qt::MoveAction));
    EXPECT_FALSE(form->DropPathsOnElement(tree->Model()->DataOf(Index("wander")), {folder + "/wander"},
                                          Qt::LinkAction, false));
    // The root folder's files node.
    PVirtualNode files = nullptr;
    for (int row = 0; row < tree->Model()->rowCount(tree->Model()->index(0, 0)); ++row) {
        const QModelIndex index = tree->Model()->index(row, 0, tree->Model()->index(0, 0));
        if (tree->Model()->DataOf(index)->GetHierarchicalObjectType() == htFileCollection)
            files = tree->Model()->NodeOf(index);
    }
    ASSERT_TRUE(files);
    EXPECT_FALSE(DropOnNode(files, *Dragged({folder + "/dest/there.txt"}), Qt::CopyAction));
    EXPECT_FALSE(form->DropPathsOnElement(tree->Model()->DataOf(tree->Model()->IndexOf(files)),
                                          {folder + "/dest/there.txt"}, Qt::CopyAction, false));
    // Restricted mode.
    form->Roots()->SetRestrictedMode(true);
    EXPECT_FALSE(DropOnNode(Node("dest"), *dragged, Qt::CopyAction));
    form->Roots()->SetRestrictedMode(false);
    EXPECT_FALSE(QFile::exists(folder + "/dest/loose.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/wander/inner.txt"));
}

TEST_P(ElementDrop, ADropOntoAContainersRootFolderIsRefused)
{
    // The scanned root as the member of a container opened in the tree.
    TCustomRootData* member = form->CurrentRoot();
    TVirtualRootData* container = form->Roots()->RootList()->GetVirtualRoot("GROUP", false);
    ASSERT_TRUE(container);
    container->AddRoot(member, true, false);
    ASSERT_TRUE(form->Roots()->AddRootToTree(container, QString(), true, false, false, true));
    ASSERT_TRUE(container->TreeNode());
    ASSERT_TRUE(member->TreeNode());
    TBaseDataHM* top = tree->Model()->DataOf(tree->Model()->IndexOf(container->TreeNode()));
    ASSERT_TRUE(top);
    ASSERT_TRUE(dynamic_cast<TFolderDataHM*>(top)->IsVirtualRootFolder());

    const QString source = folder + "/dest/there.txt";
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
        EXPECT_FALSE(form->CanDropPathsOn(top, {source}, action));
        EXPECT_FALSE(form->DropPathsOnElement(top, {source}, action, false));
    }
    tree->scrollTo(tree->Model()->IndexOf(container->TreeNode()));
    EXPECT_FALSE(DropOnNode(container->TreeNode(), *Dragged({source}), Qt::CopyAction));
    // The member's own root folder takes it.
    TBaseDataHM* memberTop = tree->Model()->DataOf(tree->Model()->IndexOf(member->TreeNode()));
    ASSERT_TRUE(memberTop);
    EXPECT_TRUE(form->CanDropPathsOn(memberTop, {source}, Qt::CopyAction));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_FALSE(QFileInfo::exists(folder + "/there.txt"));
}

TEST_P(ElementDrop, ADetailsFolderRowTakesDropsAndMovedRowsAreDatedDeleted)
{
    TDetailsList* list = DetailsOf(tree->Model()->index(0, 0));
    const int destRow = Row(list, "dest");
    ASSERT_GE(destRow, 0);
    TBaseDataHM* dest = list->ElementOf(list->Model()->NodeOf(list->model()->index(destRow, 0)));
    ASSERT_TRUE(form->CanDropPathsOn(dest, {folder + "/loose.txt"}, Qt::MoveAction));
    // A file row takes none.
    TBaseDataHM* loose = list->ElementOf(list->Model()->NodeOf(list->model()->index(Row(list, "loose.txt"), 0)));
    EXPECT_FALSE(form->CanDropPathsOn(loose, {folder + "/dest/there.txt"}, Qt::CopyAction));
    EXPECT_TRUE(form->DropPathsOnElement(dest, {folder + "/loose.txt"}, Qt::MoveAction, false));
    EXPECT_TRUE(QFile::exists(folder + "/dest/loose.txt"));
    EXPECT_EQ(Row(list, "loose.txt"), -1);
    EXPECT_FALSE(DeletionTime("FILES", "loose.txt").isNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, ElementDrop, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace ElementDropTesting
