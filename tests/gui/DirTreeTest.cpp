// The directory tree over a scanned root in embedded Firebird: folders load
// when their node expands, in size order, with the sizes du gives, shares of
// the parent and bars; level and size expansion, hiding empty folders,
// history navigation and the keys. A level is read off the main thread: the
// window keeps running while a folder of 100,000 files loads.
#include "GatewayFixture.h"

#include "CustomRootData.h"
#include "DirTree.h"
#include "DirTreeDelegate.h"
#include "DirTreeModel.h"
#include "DuSizes.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "HierarchicalEnumerator.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "ProgramOptionsGuard.h"
#include "RootList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionViewItem>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace {

class TTreeHost : public TShownRootHost {
public:
    TViewType CurrentViewType() override { return ViewType; }
    bool ShellInvokeVerbOnObjects(const QStringList& paths, const QString& verb, bool) override
    {
        Verbs << verb + ":" + paths.join(',');
        return true;
    }
    bool GreyOutDeletedFiles() override { return Grey; }
    TNodeRootInfo RootInfo(const TCustomRootData* root) override
    {
        TNodeRootInfo info = TShownRootHost::RootInfo(root);
        info.IsSSH = Kind == "ssh";
        info.IsExchange = Kind == "exchange";
        if (Kind == "failed") {
            info.ErrorText = "Access denied";
            info.HasBeenScanned = false;
        }
        return info;
    }
    TViewType ViewType = vt_Size;
    QStringList Verbs;
    bool Grey = false;
    QString Kind;
};

class TFakeWindow : public IDirTreeHost {
public:
    TCustomRootData* CurrentRoot() override { return Current; }
    void SetCurrentRoot(TCustomRootData* root) override { Current = root; }
    void RefreshStatusAndOverview() override { ++Refreshes; }
    void FillSelectedSheet() override { ++Fills; }
    void ShowStatusText(int panel, const QString& text) override { Status[panel] = text; }
    void ReloadAllRoots() override {}
    std::unique_ptr<IKovProgressControl> CreateProgress() override { return nullptr; }
    bool AskInteger(const QString&, const QString&, int& value, int, int) override
    {
        value = Answer;
        return true;
    }
    void DeleteSelectedFolder(bool) override { ++Deletes; }
    void StartSizeChangeQueries(TFolderDataHM*) override {}
    void SetShowCompareInTreeView(bool) override {}
    void UpdateCaption() override {}
    void CheckStatesChanged() override { ++CheckChanges; }
    bool CanDropOn(TBaseDataHM*) override { return TakesDrops; }
    bool DropOnElement(TBaseDataHM* target, const QList<QUrl>& urls, Qt::DropAction) override
    {
        for (const QUrl& url : urls)
            Dropped << target->GetName() + ":" + url.toLocalFile();
        return true;
    }

    TCustomRootData* Current = nullptr;
    int CheckChanges = 0;
    bool TakesDrops = true;
    QStringList Dropped;
    int Refreshes = 0, Fills = 0, Deletes = 0, Answer = 0;
    std::map<int, QString> Status;
};

// Expands the node in the view and lets the main thread run until the
// levels it reads have arrived.
void ExpandAndWait(TDirTree& tree, const QModelIndex& index)
{
    tree.expand(index);
    QElapsedTimer limit;
    limit.start();
    // While the view has a layout pending (rows of the last level just came
    // in), it asks for the level only when it lays out.
    while (tree.model()->canFetchMore(index) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    while (tree.LevelsLoading() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(tree.LevelsLoading());
}

} // namespace

// A scanned folder's root shown in a tree of its own.
class ShownTreeFixture : public TGatewayFixture {
protected:
    // Scans the folder into the test database and shows its root.
    void ScanAndShow()
    {
        ScanWithBench(folder, cs);
        tree = std::make_unique<TDirTree>(&window);
        host.ShownTree = &tree->NodeTree();
        SetTreeNodeHost(&host);
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        ASSERT_EQ(roots->Count(), 1);
        root = (*roots)[0];
        rootNode = root->ShowRootFolder(db->QueryRootFolderByRoot(root, false, true), true);
        tree->resize(600, 400);
        tree->show();
    }
    void TearDown() override
    {
        roots.reset();
        tree.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        TGatewayFixture::TearDown();
    }
    TDirTreeModel& model() { return *tree->Model(); }

    TTreeHost host;
    TFakeWindow window;
    QString folder;
    std::unique_ptr<TDirTree> tree;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    PVirtualNode rootNode = nullptr;
};

class DirTreeTest : public ShownTreeFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        folder = TestEnv::makeTempDir("dirtree");
        WriteFile(folder + "/top.txt", 10);
        WriteFile(folder + "/big/one.bin", 50000);
        WriteFile(folder + "/big/inner/deep.dat", 30000);
        WriteFile(folder + "/big/inner/more/x.dat", 700);
        WriteFile(folder + "/mid/three.dat", 9000);
        WriteFile(folder + "/small/a.txt", 100);
        QDir().mkpath(folder + "/empty");
        ScanAndShow();
    }
    QModelIndex IndexOf(PVirtualNode node) { return model().IndexOf(node); }
    PVirtualNode Child(PVirtualNode parent, const QString& name)
    {
        for (PVirtualNode n = model().FirstChild(parent); n; n = model().NextSibling(n))
            if (model().NodeData(n)->GetName() == name)
                return n;
        return nullptr;
    }
    QStringList Names(PVirtualNode parent)
    {
        QStringList names;
        for (PVirtualNode n = model().FirstChild(parent); n; n = model().NextSibling(n))
            names << model().NodeData(n)->GetName();
        return names;
    }
    TFolderDataHM* FolderAt(PVirtualNode node) { return static_cast<TFolderDataHM*>(model().NodeData(node)); }
    void Expand(const QModelIndex& index) { ExpandAndWait(*tree, index); }
};

TEST_P(DirTreeTest, ExpandingLoadsOneLevelLargestFirstWithTheSizesOfDu)
{
    EXPECT_EQ(model().rowCount(IndexOf(rootNode)), 0);
    EXPECT_TRUE(model().hasChildren(IndexOf(rootNode)));
    Expand(IndexOf(rootNode));
    // Largest first; the files node holds the root's own file.
    EXPECT_EQ(Names(rootNode), QStringList({"big", "mid", "small", "[Files]", "empty"}));
    for (const QString name : {"big", "mid", "small"}) {
        TFolderDataHM* child = FolderAt(Child(rootNode, name));
        EXPECT_FALSE(child->IsExpanded()) << name.toStdString();
        EXPECT_TRUE(child->LoadedChildren().empty()) << name.toStdString();
        EXPECT_EQ(child->GetRealSize(), DuFiles(folder + "/" + name, true)) << name.toStdString();
        EXPECT_EQ(child->GetAllocatedSize(), DuFiles(folder + "/" + name, false)) << name.toStdString();
    }
    EXPECT_EQ(FolderAt(rootNode)->GetRealSize(), DuFiles(folder, true));
    EXPECT_EQ(FolderAt(rootNode)->GetAllocatedSize(), DuFiles(folder, false));
    EXPECT_TRUE(model().hasChildren(IndexOf(Child(rootNode, "big"))));
    EXPECT_FALSE(model().hasChildren(IndexOf(Child(rootNode, "empty"))));
    // The count of every folder below is read when it is first shown, never
    // shown as the -1 that stands for "not read".
    EXPECT_EQ(FolderAt(Child(rootNode, "big"))->GetFormattedString(vt_Folders).trimmed(), "2");
    EXPECT_EQ(FolderAt(Child(rootNode, "empty"))->GetFormattedString(vt_Folders).trimmed(), "0");

    // Shares of the parent and bars against the root folder.
    const QModelIndex big = IndexOf(Child(rootNode, "big"));
    const double share = 80700.0 / 89810.0;
    EXPECT_NEAR(big.data(TDirTreeModel::BarFractionRole).toDouble(), share, 1e-9);
    EXPECT_EQ(big.data(TDirTreeModel::PercentTextRole).toString(),
              QString::number(100 * share, 'f', 1) + " %");
    // The share is written in the locale's digits, as the Details list writes it.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings german = saved;
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    SetFormatSettings(german);
    EXPECT_EQ(big.data(TDirTreeModel::PercentTextRole).toString(), "89,9 %");
    SetFormatSettings(saved);
    EXPECT_EQ(IndexOf(rootNode).data(TDirTreeModel::BarFractionRole).toDouble(), 1.0);
    EXPECT_TRUE(IndexOf(rootNode).data(TDirTreeModel::PercentTextRole).toString().isEmpty());
    EXPECT_FALSE(big.data(TDirTreeModel::ValueTextRole).toString().isEmpty());
    EXPECT_EQ(big.data(TDirTreeModel::CaptionRole).toString(), "big");
    // The Percent view's value is that share: it is shown once.
    host.ViewType = vt_Percent;
    EXPECT_TRUE(big.data(TDirTreeModel::PercentTextRole).toString().isEmpty());
    EXPECT_TRUE(big.data(TDirTreeModel::ValueTextRole).toString().endsWith('%'));
    host.ViewType = vt_Size;

    // The next level comes on its own expansion only.
    Expand(big);
    // 50000 bytes of own files come before the 30700 bytes of "inner".
    EXPECT_EQ(Names(Child(rootNode, "big")), QStringList({"[Files]", "inner"}));
    EXPECT_TRUE(FolderAt(Child(Child(rootNode, "big"), "inner"))->LoadedChildren().empty());
}

// A folder that holds only files opens onto its files node, as a folder with
// sub-folders shows its own files; an empty folder has nothing to open.
TEST_P(DirTreeTest, AFolderHoldingOnlyFilesOpensOntoItsFilesNode)
{
    Expand(IndexOf(rootNode));
    const PVirtualNode mid = Child(rootNode, "mid");
    ASSERT_TRUE(mid);
    EXPECT_TRUE(model().hasChildren(IndexOf(mid)));
    EXPECT_FALSE(model().hasChildren(IndexOf(Child(rootNode, "empty"))));
    Expand(IndexOf(mid));
    ASSERT_EQ(Names(mid), QStringList({"[Files]"}));
    TBaseDataHM* files = model().NodeData(Child(mid, "[Files]"));
    EXPECT_EQ(files->GetRealSize(), 9000);
    EXPECT_EQ(files->GetFileCount(), 1);
    EXPECT_EQ(FolderAt(mid)->GetRealSize(), 9000);
    // A walk of the branch (an export's) leaves such a folder as it is.
    TFolderDataHM* small = FolderAt(Child(rootNode, "small"));
    small->ExpandTreeNode(model(), nullptr, false, false);
    EXPECT_FALSE(small->IsExpanded());
    EXPECT_TRUE(Names(Child(rootNode, "small")).isEmpty());
}

TEST_P(DirTreeTest, LevelAndSizeExpansion)
{
    tree->SelectNode(rootNode);
    tree->ExpandSelectedNodeToLevel(1);
    EXPECT_TRUE(tree->IsExpandedNode(rootNode));
    const PVirtualNode big = Child(rootNode, "big");
    EXPECT_FALSE(tree->IsExpandedNode(big));

    tree->ExpandSelectedNodeToLevel(3);
    // The reads of the expansion share one transaction, ended with it.
    EXPECT_FALSE(NodeReadsOf(root)->NodeConnection()->InTransaction());
    const PVirtualNode inner = Child(big, "inner");
    ASSERT_TRUE(inner);
    EXPECT_TRUE(tree->IsExpandedNode(big));
    EXPECT_TRUE(tree->IsExpandedNode(inner));
    EXPECT_FALSE(tree->IsExpandedNode(Child(inner, "more")));

    // Back to level 1: the folders below collapse again, loaded as they are.
    tree->ExpandSelectedNodeToLevel(1);
    EXPECT_FALSE(tree->IsExpandedNode(big));
    EXPECT_TRUE(FolderAt(big)->IsExpanded());

    // By size: folders of at least 30000 bytes open, at any depth; a
    // folder without sub-folders keeps its state.
    tree->ExpandNode(rootNode, true, 30000, 260);
    EXPECT_TRUE(tree->IsExpandedNode(big));
    EXPECT_TRUE(tree->IsExpandedNode(inner));
    EXPECT_FALSE(tree->IsExpandedNode(Child(inner, "more")));
    EXPECT_FALSE(tree->IsExpandedNode(Child(rootNode, "mid")));
}

TEST_P(DirTreeTest, HidingEmptyFoldersMovesTheirSelectionToTheRoot)
{
    Expand(IndexOf(rootNode));
    const PVirtualNode empty = Child(rootNode, "empty");
    ASSERT_TRUE(empty);
    tree->SelectNode(empty);
    tree->HideEmptyTreeNodes();
    EXPECT_EQ(Child(rootNode, "empty"), nullptr);
    EXPECT_EQ(tree->SelectedNode(), rootNode);
    EXPECT_EQ(Names(rootNode), QStringList({"big", "mid", "small", "[Files]"}));
}

TEST_P(DirTreeTest, SelectionMakesTheRootCurrentAndFeedsTheHistory)
{
    Expand(IndexOf(rootNode));
    tree->SelectNode(rootNode);
    tree->DirTreeChange();
    EXPECT_EQ(window.Current, root);
    EXPECT_EQ(window.Refreshes, 1);
    tree->SelectNode(Child(rootNode, "mid"));
    tree->DirTreeChange();
    EXPECT_EQ(window.Fills, 2);
    // The overview and the status follow a folder of the same root too.
    EXPECT_EQ(window.Refreshes, 2);
    EXPECT_TRUE(tree->NavigateBackAction->isEnabled());
    tree->Navigate(false);
    EXPECT_EQ(tree->SelectedNode(), rootNode);
    tree->Navigate(true);
    EXPECT_EQ(tree->SelectedNode(), Child(rootNode, "mid"));
}

TEST_P(DirTreeTest, KeysRunVerbsExpansionAndDeletion)
{
    tree->SelectNode(rootNode);
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
    QApplication::sendEvent(tree.get(), &star);
    ASSERT_TRUE(Child(Child(rootNode, "big"), "inner"));
    EXPECT_TRUE(tree->IsExpandedNode(Child(Child(Child(rootNode, "big"), "inner"), "more")) ||
                !FolderAt(Child(Child(Child(rootNode, "big"), "inner"), "more"))->HasSubfolders());
    EXPECT_TRUE(tree->IsExpandedNode(Child(Child(rootNode, "big"), "inner")));

    tree->SelectNode(Child(rootNode, "mid"));
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString verb;
    } cases[] = {{Qt::Key_Return, Qt::AltModifier, "properties"},
                 {Qt::Key_C, Qt::ControlModifier, "copy"},
                 {Qt::Key_X, Qt::ControlModifier, "cut"}};
    for (const auto& c : cases) {
        host.Verbs.clear();
        QKeyEvent key(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(tree.get(), &key);
        EXPECT_EQ(host.Verbs, QStringList{c.verb + ":" + folder + "/mid"}) << c.verb.toStdString();
    }
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree.get(), &del);
    EXPECT_EQ(window.Deletes, 1);

    // Typing finds a node by the start of its name, whatever the case.
    tree->keyboardSearch("SMA");
    EXPECT_EQ(tree->SelectedNode(), Child(rootNode, "small"));
}

TEST_P(DirTreeTest, TheMinimumSizeIsAskedAndShownInTheCaption)
{
    TProgramOptionsGuard options;
    window.Current = root;
    window.Answer = 42;
    tree->ExpandSetMinSizeAction->trigger();
    EXPECT_EQ(tree->ExpandBySizeAction->text(), "Expand Folder &over: 42 MB");
    EXPECT_TRUE(tree->ExpandBySizeAction->isEnabled());
}

TEST_P(DirTreeTest, GhostingOverlayAndStateImageOfTheNodes)
{
    // "mid" goes from disk after the scan; "small" is a folder link.
    ASSERT_TRUE(QDir(folder + "/mid").removeRecursively());
    Expand(IndexOf(rootNode));
    FolderAt(Child(rootNode, "small"))->SetAttributes(attrReparsePoint | attrDirectory);
    struct {
        QString node, kind;
        bool grey, ghosted;
        int overlay, state;
    } cases[] = {
        {"mid", "", false, false, -1, -1},
        {"mid", "", true, true, -1, -1},
        {"big", "", true, false, -1, -1},
        {"mid", "ssh", true, false, -1, -1},
        {"mid", "exchange", true, false, -1, -1},
        {"[Files]", "exchange", false, false, -1, 105},
        {"[Files]", "", true, false, -1, -1},
        {"small", "", true, false, 1, -1},
        {"", "", true, false, -1, -1},
        {"", "failed", false, false, 61, -1},
    };
    for (const auto& c : cases) {
        host.Grey = c.grey;
        host.Kind = c.kind;
        const QModelIndex index = IndexOf(c.node.isEmpty() ? rootNode : Child(rootNode, c.node));
        ASSERT_TRUE(index.isValid()) << c.node.toStdString();
        const std::string what =
            c.node.toStdString() + " " + c.kind.toStdString() + " " + (c.grey ? "grey" : "");
        EXPECT_EQ(index.data(TDirTreeModel::GhostedRole).toBool(), c.ghosted) << what;
        EXPECT_EQ(index.data(TDirTreeModel::OverlayRole).toInt(), c.overlay) << what;
        EXPECT_EQ(index.data(TDirTreeModel::StateImageRole).toInt(), c.state) << what;
    }
    host.Kind.clear();
    // The ghosted lines paint without fault.
    host.Grey = true;
    tree->grab();
}

TEST_P(DirTreeTest, ACheckedFolderShowsItsAncestorsMixedAndItsFoldersChecked)
{
    TProgramOptionsGuard options;
    Expand(IndexOf(rootNode));
    const PVirtualNode big = Child(rootNode, "big");
    Expand(IndexOf(big));
    const PVirtualNode inner = Child(big, "inner");
    Expand(IndexOf(inner));
    const PVirtualNode more = Child(inner, "more");
    ASSERT_TRUE(more);
    // No boxes until the options ask for them.
    EXPECT_FALSE(IndexOf(inner).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model().flags(IndexOf(inner)) & Qt::ItemIsUserCheckable);
    options.Get()->SetShowCheckBoxesInDetails(true);
    const auto state = [&](PVirtualNode node) { return IndexOf(node).data(Qt::CheckStateRole).toInt(); };
    const auto click = [&](PVirtualNode node, Qt::CheckState to) {
        return model().setData(IndexOf(node), to, Qt::CheckStateRole);
    };
    const auto checked = [&] { return options.Get()->CheckedPaths().Strings(); };
    EXPECT_EQ(state(inner), Qt::Unchecked);

    ASSERT_TRUE(click(inner, Qt::Checked));
    EXPECT_EQ(checked(), QStringList({folder + "/big/inner"}));
    const struct {
        PVirtualNode node;
        int state;
    } afterCheck[] = {{inner, Qt::Checked},          {more, Qt::Checked},
                      {Child(inner, "[Files]"), Qt::Checked}, {big, Qt::PartiallyChecked},
                      {rootNode, Qt::PartiallyChecked},      {Child(big, "[Files]"), Qt::Unchecked},
                      {Child(rootNode, "mid"), Qt::Unchecked}, {Child(rootNode, "[Files]"), Qt::Unchecked}};
    for (const auto& c : afterCheck)
        EXPECT_EQ(state(c.node), c.state) << model().NodeData(c.node)->GetFullPath().toStdString();
    EXPECT_GE(window.CheckChanges, 1);

    // Unchecking below a checked folder keeps the rest of it checked.
    ASSERT_TRUE(click(more, Qt::Unchecked));
    EXPECT_EQ(checked(), QStringList({folder + "/big/inner/deep.dat"}));
    EXPECT_EQ(state(more), Qt::Unchecked);
    EXPECT_EQ(state(Child(inner, "[Files]")), Qt::Checked);
    EXPECT_EQ(state(inner), Qt::PartiallyChecked);
    EXPECT_EQ(state(big), Qt::PartiallyChecked);

    // Parents follow their children: all checked makes the folder one entry.
    ASSERT_TRUE(click(more, Qt::Checked));
    EXPECT_EQ(checked(), QStringList({folder + "/big/inner"}));
    ASSERT_TRUE(click(Child(big, "[Files]"), Qt::Checked));
    EXPECT_EQ(checked(), QStringList({folder + "/big"}));
    EXPECT_EQ(state(big), Qt::Checked);
    EXPECT_EQ(state(rootNode), Qt::PartiallyChecked);

    // Unchecking the root clears the whole tree.
    ASSERT_TRUE(click(rootNode, Qt::Unchecked));
    EXPECT_TRUE(checked().isEmpty());
    for (PVirtualNode node : {rootNode, big, inner, more})
        EXPECT_EQ(state(node), Qt::Unchecked);
}

TEST_P(DirTreeTest, AFolderGoneFromDiskKeepsADisabledBox)
{
    TProgramOptionsGuard options;
    options.Get()->SetShowCheckBoxesInDetails(true);
    ASSERT_TRUE(QDir(folder + "/mid").removeRecursively());
    Expand(IndexOf(rootNode));
    const QModelIndex mid = IndexOf(Child(rootNode, "mid"));
    host.Grey = true;
    EXPECT_TRUE(mid.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model().flags(mid) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model().setData(mid, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(tree->CheckElement(model().DataOf(mid), true));
    EXPECT_TRUE(options.Get()->CheckedPaths().IsEmpty());
    // While deleted files are not greyed out it checks as any other.
    host.Grey = false;
    EXPECT_TRUE(model().flags(mid) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model().setData(mid, Qt::Checked, Qt::CheckStateRole));
    tree->grab();
}

TEST_P(DirTreeTest, DraggedFoldersCarryTheirPathsAsUriListAndDropsAreHandedOn)
{
    Expand(IndexOf(rootNode));
    const QModelIndex big = IndexOf(Child(rootNode, "big"));
    const QModelIndex mid = IndexOf(Child(rootNode, "mid"));
    EXPECT_EQ(model().mimeTypes(), QStringList({"text/uri-list"}));
    std::unique_ptr<QMimeData> data(model().mimeData({big, mid}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(folder + "/big"), QUrl::fromLocalFile(folder + "/mid")}));
    EXPECT_EQ(QString::fromUtf8(data->data("text/uri-list")).trimmed().split("\r\n"),
              QStringList({QUrl::fromLocalFile(folder + "/big").toString(),
                           QUrl::fromLocalFile(folder + "/mid").toString()}));
    // A root starts no drag, nor does a files node.
    EXPECT_FALSE(model().flags(IndexOf(rootNode)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(std::unique_ptr<QMimeData>(model().mimeData({big, IndexOf(rootNode)})));
    EXPECT_FALSE(model().flags(IndexOf(Child(rootNode, "[Files]"))) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model().flags(big) & Qt::ItemIsDragEnabled);

    // Drops go to the window for the folder under the mouse; a files node takes none.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile("/tmp/a b.txt")});
    const auto drop = [&](const QModelIndex& index) {
        const QPoint at = tree->visualRect(index).center();
        const bool accepts = tree->AcceptsDropAt(at, &dropped);
        return tree->DropAt(at, &dropped, Qt::CopyAction) && accepts;
    };
    EXPECT_TRUE(drop(mid));
    EXPECT_EQ(window.Dropped, QStringList({"mid:/tmp/a b.txt"}));
    EXPECT_FALSE(drop(IndexOf(Child(rootNode, "[Files]"))));
    window.TakesDrops = false;
    EXPECT_FALSE(drop(big));
    EXPECT_EQ(window.Dropped.size(), 1);
}

TEST_P(DirTreeTest, PictureOfTheTreeWithBoxes)
{
    TProgramOptionsGuard options;
    options.Get()->SetShowCheckBoxesInDetails(true);
    Expand(IndexOf(rootNode));
    const PVirtualNode big = Child(rootNode, "big");
    Expand(IndexOf(big));
    Expand(IndexOf(Child(big, "inner")));
    ASSERT_TRUE(tree->CheckElement(FolderAt(Child(big, "inner")), true));
    ASSERT_TRUE(tree->CheckElement(FolderAt(Child(rootNode, "small")), true));
    FolderAt(Child(rootNode, "small"))->SetAttributes(attrReparsePoint | attrDirectory);
    // The overlay sits on the icon, right of the box.
    const QModelIndex small = IndexOf(Child(rootNode, "small"));
    QStyleOptionViewItem option;
    option.initFrom(tree.get());
    option.rect = tree->visualRect(small);
    const QSize withBox = tree->itemDelegate()->sizeHint(option, small);
    options.Get()->SetShowCheckBoxesInDetails(false);
    const QSize without = tree->itemDelegate()->sizeHint(option, small);
    EXPECT_GT(withBox.width(), without.width());
    options.Get()->SetShowCheckBoxesInDetails(true);
    const QString dir = qEnvironmentVariable("HM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    tree->resize(520, 260);
    QApplication::processEvents();
    EXPECT_TRUE(tree->grab().save(dir + "/dir_tree_check_boxes.png"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DirTreeTest, ::testing::Values(FIREBIRD), EngineName);

// A folder the scan could not list or enter carries an error mark: it is not
// known to be empty, and neither is any folder above it, however empty
// otherwise. Folders empty all the way down are hidden as before.
class DirTreeMarkedFolderTest : public DirTreeTest {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        folder = TestEnv::makeTempDir("dirtree-marked");
        WriteFile(folder + "/top.txt", 10);
        QDir().mkpath(folder + "/hollow/deeper/denied");
        QDir().mkpath(folder + "/empty/inner");
        ScanAndShow();
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->Execute("UPDATE B_1_FOLDERS SET ERROR_CODE = 5 WHERE CURRENT_NAME = ?",
                   {QStringLiteral("denied")});
    }
    // Expands the root and the branch down to the marked folder.
    void ExpandBranch()
    {
        Expand(IndexOf(rootNode));
        PVirtualNode node = rootNode;
        for (const char* name : {"hollow", "deeper"}) {
            node = Child(node, name);
            ASSERT_TRUE(node) << name;
            Expand(IndexOf(node));
        }
    }
    void ExpectMarkedBranchShown()
    {
        EXPECT_EQ(Child(rootNode, "empty"), nullptr);
        const PVirtualNode hollow = Child(rootNode, "hollow");
        ASSERT_TRUE(hollow);
        const PVirtualNode deeper = Child(hollow, "deeper");
        ASSERT_TRUE(deeper);
        EXPECT_TRUE(Child(deeper, "denied"));
    }
};

TEST_P(DirTreeMarkedFolderTest, TheLevelsLoadTheFoldersAboveAMarkedFolderWhileEmptyOnesAreHidden)
{
    TProgramOptionsGuard options;
    options.Get()->SetShowEmptyFolders(false);
    ExpandBranch();
    ExpectMarkedBranchShown();
}

TEST_P(DirTreeMarkedFolderTest, HidingEmptyFoldersKeepsThoseAboveAMarkedFolder)
{
    ExpandBranch();
    Expand(IndexOf(Child(rootNode, "empty")));
    tree->HideEmptyTreeNodes();
    ExpectMarkedBranchShown();
}

INSTANTIATE_TEST_SUITE_P(Engines, DirTreeMarkedFolderTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// A scanned folder of 100,000 empty files (and two sub-folders) shown in the tree.
class DirTreeLargeLevelTest : public ShownTreeFixture {
protected:
    static constexpr int FileCount = 100000;
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        folder = TestEnv::makeTempDir("largelevel");
        for (int i = 0; i < FileCount; ++i) {
            const QByteArray name = QFile::encodeName(folder + QString::asprintf("/f%06d", i));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << name.constData();
            ::close(fd);
        }
        WriteFile(folder + "/sub/a.dat", 3000);
        WriteFile(folder + "/other/b.dat", 100);
        ScanAndShow();
    }
    // Name, files and bytes of each loaded child, in the order loaded.
    static QStringList Rows(const TFolderDataHM& folder)
    {
        QStringList rows;
        for (const auto& child : folder.LoadedChildren())
            rows << QStringLiteral("%1 %2 %3").arg(child->GetName()).arg(child->GetFileCount()).arg(child->GetRealSize());
        return rows;
    }
};

TEST_P(DirTreeLargeLevelTest, TheWindowKeepsRunningWhileTheLevelLoadsAndGetsTheSameRows)
{
    // A timer on the main thread: the largest gap between its ticks, from
    // the expansion until the level is in the tree.
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0, largest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        largest = qMax(largest, now - last);
        last = now;
        if (!tree->LevelsLoading() || now > 60000)
            loop.quit();
    });
    const QModelIndex index = model().IndexOf(rootNode);
    clock.start();
    ticks.start();
    tree->expand(index);
    EXPECT_TRUE(tree->LevelsLoading());
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::BusyCursor);
    // Expanding again while it loads reads nothing twice.
    tree->collapse(index);
    tree->expand(index);
    loop.exec();
    ticks.stop();
    ASSERT_FALSE(tree->LevelsLoading());
    EXPECT_LT(largest, 100) << "largest gap of the main thread's timer, ms";
    std::printf("largest gap of the main thread's timer while the level loaded: %lld ms\n", largest);
    EXPECT_NE(tree->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(tree->isExpanded(index));

    // The level is the one the synchronous expansion reads.
    TFolderDataHM* shown = static_cast<TFolderDataHM*>(model().NodeData(rootNode));
    ASSERT_TRUE(shown->IsExpanded());
    std::unique_ptr<TFolderDataHM> again = db->QueryRootFolderByRoot(root, false, true);
    TMemoryNodeTree view;
    again->AddToTree(view, true);
    again->ExpandTreeNode(view, nullptr, true, true);
    EXPECT_EQ(Rows(*shown), Rows(*again));
    EXPECT_EQ(Rows(*shown).size(), 3);
    EXPECT_EQ(model().rowCount(index), 3);
    ASSERT_TRUE(shown->LoadedFilesNode());
    EXPECT_EQ(shown->LoadedFilesNode()->GetFileCount(), FileCount);
    // The files node reads its files on the main thread's connection.
    EXPECT_TRUE(shown->LoadedFilesNode()->GetNextFile());
}

TEST_P(DirTreeLargeLevelTest, ClosingTheTreeWhileALevelLoadsStopsTheRead)
{
    tree->expand(model().IndexOf(rootNode));
    EXPECT_TRUE(tree->LevelsLoading());
    TFolderDataHM* shown = static_cast<TFolderDataHM*>(model().NodeData(rootNode));
    tree.reset();
    host.ShownTree = nullptr;
    EXPECT_FALSE(shown->IsExpanding());
    // The read's end finds no tree.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

TEST_P(DirTreeLargeLevelTest, ALevelOfARootReadAgainMeanwhileIsDropped)
{
    // Two filter changes in a row: the root is read again while its first
    // level still loads, and the folder that level belongs to goes.
    tree->expand(model().IndexOf(rootNode));
    ASSERT_TRUE(tree->LevelsLoading());
    root->ShowRootFolder(db->QueryRootFolderByRoot(root, false, true), true);
    EXPECT_FALSE(tree->LevelsLoading());
    // The stopped read's end arrives late and finds nothing to give it to.
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TFolderDataHM* shown = static_cast<TFolderDataHM*>(model().NodeData(rootNode));
    EXPECT_FALSE(shown->IsExpanded());
    EXPECT_FALSE(shown->IsExpanding());
    // The new folder loads its own level.
    tree->collapse(model().IndexOf(rootNode));
    ExpandAndWait(*tree, model().IndexOf(rootNode));
    EXPECT_TRUE(shown->IsExpanded());
    EXPECT_EQ(model().rowCount(model().IndexOf(rootNode)), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, DirTreeLargeLevelTest, ::testing::Values(FIREBIRD), EngineName);

TEST(DirTreeDelegate, BarLengthsAndValueColumns)
{
    struct {
        int width;
        double fraction;
        int length;
    } bars[] = {{200, 0.5, 100}, {200, 1.0, 200}, {200, -1, 0}, {3, 0.5, 2}, {0, 0.7, 0}, {100, 2.0, 100}};
    for (const auto& b : bars)
        EXPECT_EQ(TDirTreeDelegate::BarLength(b.width, b.fraction), b.length) << b.width << " " << b.fraction;
}

TEST(DirTreeDelegate, OnlyTheKnownOverlaysAreDrawn)
{
    for (int overlay : {1, 61, -1, 0, 98}) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const bool drawn = TDirTreeDelegate::PaintOverlay(&painter, image.rect(), overlay);
        painter.end();
        EXPECT_EQ(drawn, overlay == 1 || overlay == 61) << overlay;
        QImage blank(image.size(), image.format());
        blank.fill(Qt::transparent);
        EXPECT_EQ(image != blank, drawn) << overlay;
    }
}

TEST(DirTreeModel, SiblingsLargestFirstOrByNameTopLevelNeverMoves)
{
    TFolderDataHM a, b;
    a.SetName("alpha");
    b.SetName("beta");
    a.SizeRecord().Size = 10;
    b.SizeRecord().Size = 20;
    EXPECT_GT(TDirTreeModel::CompareNodes(&a, &b, false, false, vt_Size), 0);
    EXPECT_LT(TDirTreeModel::CompareNodes(&a, &b, false, true, vt_Size), 0);
    EXPECT_EQ(TDirTreeModel::CompareNodes(&a, &b, true, false, vt_Size), 0);
}

// Both trees number their nodes through one map: positive, even, distinct
// and stable; a node's number dies with it (also below a deleted node) and
// no later node gets it.
TEST(DirTreeModel, NodeNumbersDieWithTheirNodes)
{
    TFolderDataHM a, b, c;
    TDirTreeModel model;
    TMemoryNodeTree memory;
    for (INodeTree* tree : {static_cast<INodeTree*>(&model), static_cast<INodeTree*>(&memory)}) {
        const PVirtualNode top = tree->AddChild(nullptr, &a);
        const PVirtualNode below = tree->AddChild(top, &b);
        const qint64 topID = tree->NodeID(top), belowID = tree->NodeID(below);
        EXPECT_GT(topID, 0);
        EXPECT_EQ(topID % 2, 0);
        EXPECT_EQ(belowID % 2, 0);
        EXPECT_NE(topID, belowID);
        EXPECT_EQ(tree->NodeID(below), belowID);
        EXPECT_EQ(tree->NodeOfID(belowID), below);
        EXPECT_EQ(tree->NodeID(nullptr), 0);
        // A node of another control has no number here.
        EXPECT_EQ(tree->NodeID(reinterpret_cast<PVirtualNode>(&c)), 0);
        EXPECT_EQ(tree->NodeOfID(belowID + 1), nullptr);
        tree->DeleteNode(top);
        EXPECT_EQ(tree->NodeOfID(topID), nullptr);
        EXPECT_EQ(tree->NodeOfID(belowID), nullptr);
        const qint64 laterID = tree->NodeID(tree->AddChild(nullptr, &c));
        EXPECT_NE(laterID, topID);
        EXPECT_NE(laterID, belowID);
        tree->DeleteNode(tree->FirstChild(nullptr));
    }
}
