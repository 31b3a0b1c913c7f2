// The treemap presenters over a scanned folder on each engine: folders load
// lazily, each once, off the main thread (no statement runs there while the
// map is painted); extensions show with captions and hints; a load stopped
// half-way is completed later; stale item IDs name nothing; the similar-folder
// map colours the pair and inflates it; the map is saved and printed.
#include "GatewayFixture.h"
#include "ProgramOptionsGuard.h"

#include "DBConnection.h"
#include "ExpandFolderWorkItem.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "PrinterHelpers.h"
#include "PrivateCupsd.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "RootList.h"
#include "SimilarFolderTreeMapPresenter.h"
#include "SystemImageList.h"
#include "TreeMapPresenter.h"
#include "TreeNodeHost.h"
#include "TreemapChart.h"
#include "WidgetTestUtils.h"
#include "WorkerThreadPool.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>

#include <functional>

namespace {

// Stands in for the program's node host: the base class answers for the shown root and this class
// adds the tree its nodes go into. RootInfo keeps the base's answer and changes one field, so
// Unscanned can hide scan data but never pretend that some exists.
class TMapHost : public TShownRootHost {
public:
    // ShownTree points into this very object, so a host must stay where it was built; a copy would
    // still point at the first one's tree.
    TMapHost() { ShownTree = &Tree; }
    TNodeRootInfo RootInfo(const TCustomRootData* pRoot) override
    {
        TNodeRootInfo info = TShownRootHost::RootInfo(pRoot);
        if (Unscanned)
            info.HasBeenScanned = false;
        return info;
    }
    TMemoryNodeTree Tree;
    bool Unscanned = false;
};

// 0x00BBGGRR as the pixel drawn.
QRgb Pixel(TColor pColor)
{
    // The lowest byte is red, so the bytes swap places: 0x030201 gives qRgb(1, 2, 3).
    return qRgb(pColor & 0xFF, (pColor >> 8) & 0xFF, (pColor >> 16) & 0xFF);
}

// Counts exact matches of the colour, ignoring the alpha byte. A pixel blended with its neighbour
// or shaded is not counted, so the tests compare counts with zero or with each other, not with a
// computed area.
int CountPixels(const QImage& pImage, QRgb pColor)
{
    int count = 0;
    const QImage image = pImage.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (pColor & 0xFFFFFF);
    return count;
}

} // namespace

class TreeMapPresenterTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip in the base's SetUp returns from that function alone, so this one has to leave by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        options = std::make_unique<TProgramOptionsGuard>();
        folder = TestEnv::makeTempDir("treemappresenter");
        // The two files beside the folders, one with an extension and one without, give top a
        // files node next to a, b and c, which makes the four children the tests expect.
        WriteFile(folder + "/top.txt", 10);
        WriteFile(folder + "/notes", 20);
        for (const char* name : {"a", "b", "c"})
            WriteFile(folder + "/" + name + "/file.bin", 1000);
        // Folder a ends up with three files in two extension groups: .bin with 1000 + 3000 bytes
        // and .ogg with 5000. It has no subfolders, so its extensions are what the map shows below
        // it.
        WriteFile(folder + "/a/more.bin", 3000);
        WriteFile(folder + "/a/song.ogg", 5000);
        WriteFile(folder + "/c/deep/x/f.dat", 4000);
        WriteFile(folder + "/c/deep/y/g.dat", 6000);
        ScanWithBench(folder, cs);
        // The list in roots owns what root and top point to. Both are borrowed pointers and have
        // to be fetched again whenever roots is filled anew.
        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
        chart = std::make_unique<TTreemapChart>();
        chart->resize(400, 300);
    }
    // Runs after a skipped SetUp too, so each step must cope with members that were never set. The
    // order matters: the pool goes first because its work items use the folders, the presenter
    // goes before the chart it was given as a bare pointer, and the folders go before the host
    // that keeps their tree nodes.
    void TearDown() override
    {
        TCustomTreeMapPresenter::FreeExpansionPool();
        TExpandFolderWorkItem::SetAfterChildAdded(nullptr);
        presenter.reset();
        chart.reset();
        roots.reset();
        ShownRoots().Clear();
        options.reset();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }
    // Builds a presenter of the wanted class and keeps it in the fixture's base-class pointer, so
    // TPresenter must derive from TTreeMapPresenter. The reference returned stays good until the
    // next Make or TearDown.
    template <typename TPresenter = TTreeMapPresenter> TPresenter& Make()
    {
        // Both callbacks capture the fixture and read top and db when they are called, not when
        // the presenter is made.
        auto made = std::make_unique<TPresenter>(
            chart.get(), [this](TBaseDataHM*& pTop) { pTop = top; }, [this] { return db.get(); });
        TPresenter& result = *made;
        presenter = std::move(made);
        presenter->UpdateChart(top);
        return result;
    }
    // The map drawn once (the control asks its source as it lays out).
    QImage Draw()
    {
        QImage image(400, 300, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. Filling it first makes two drawings comparable even
        // where the map paints nothing.
        image.fill(Qt::white);
        QPainter painter(&image);
        chart->DrawChart(painter, image.rect());
        return image;
    }
    // Drawn until a drawing starts no more loads.
    QImage DrawLoaded()
    {
        QImage image;
        // A drawing can ask only for levels whose parents are loaded, so each round of loads
        // uncovers the next level: top first, then c, then deep. The limit of 20 rounds keeps a
        // load that is started again and again from hanging the test.
        for (int round = 0; round < 20; ++round) {
            image = Draw();
            // Checked right after the drawing, so the image returned by this exit was painted with
            // nothing left to load.
            if (!TCustomTreeMapPresenter::ExpansionPool().WorkActive())
                break;
            WaitWhileWorkActive(TCustomTreeMapPresenter::ExpansionPool());
        }
        return image;
    }
    // Compares the exact name among the direct children and gives nullptr if none matches, which
    // callers use to show that a folder is not there. pParent itself must not be null.
    TBaseDataHM* Child(TBaseDataHM* pParent, const QString& pName)
    {
        for (TBaseDataHM* child = pParent->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->GetName() == pName)
                return child;
        return nullptr;
    }
    int Count(qint64 pID)
    {
        // No test expects -5, so a presenter that leaves the count untouched is noticed. Asking is
        // not free of effects: for a folder not yet loaded it also starts the load and answers 0
        // meanwhile.
        int count = -5;
        presenter->GetChildCount(chart.get(), pID, count);
        return count;
    }
    // An index of -1 asks for the item of pParentID itself rather than for one of its children.
    // pPrevious is the ID of the sibling fetched just before, as the loops over a level pass it.
    TTreemapItem Item(qint64 pParentID, int pIndex, qint64 pPrevious = -1)
    {
        TTreemapItem item;
        item.Color = 0x123456; // as the control presets the level colour
        presenter->GetChildData(chart.get(), pParentID, pIndex, pPrevious, item);
        return item;
    }
    // The captions of every child item of the parent, in the source's order.
    QStringList Captions(qint64 pParentID)
    {
        QStringList captions;
        qint64 previous = -1;
        for (int i = 0, n = Count(pParentID); i < n; ++i) {
            const TTreemapItem item = Item(pParentID, i, previous);
            // A caption reads "name (size)", so the part before the first space is the name; this
            // works because no name in the test tree contains a space.
            if (item.ID != TreemapNoItem)
                captions << item.Caption.section(u' ', 0, 0);
            previous = item.ID;
        }
        return captions;
    }

    // Declared first and therefore destroyed last, after the presenter, the chart and the roots.
    TMapHost host;
    std::unique_ptr<TProgramOptionsGuard> options;
    QString folder;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
    std::unique_ptr<TTreemapChart> chart;
    std::unique_ptr<TTreeMapPresenter> presenter;
};

TEST_P(TreeMapPresenterTest, OneExpansionPerUnloadedFolderHoweverOftenAsked)
{
    Make();
    const qint64 topID = top->GetNodeID();
    ASSERT_GT(topID, 0);
    EXPECT_EQ(topID % 2, 0);
    // The worker stops at its first child until the main thread takes it:
    // the load stays pending while the map asks again and again.
    for (int asked = 0; asked < 5; ++asked) {
        // Zero is the answer for "not loaded yet" as well as for "empty"; the map simply shows no
        // children until the load is done.
        EXPECT_EQ(Count(topID), 0);
        Draw();
    }
    // Five direct questions and five drawings have asked for the same folder by now, and still a
    // single work item is queued.
    EXPECT_EQ(TCustomTreeMapPresenter::ExpansionPool().WorkItemsCount(), 1);
    EXPECT_FALSE(WaitWhileWorkActive(TCustomTreeMapPresenter::ExpansionPool()));
    EXPECT_TRUE(top->IsExpanded());
    const QStringList captions = Captions(topID);
    EXPECT_EQ(captions.size(), 4) << captions.join(',').toStdString(); // files node, a, b, c
    // A set drops duplicates, so equal sizes mean that no child was added twice.
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), captions.size());
    // Loaded: asking starts nothing more.
    EXPECT_EQ(Count(topID), 4);
    EXPECT_FALSE(TCustomTreeMapPresenter::ExpansionPool().WorkActive());
}

TEST_P(TreeMapPresenterTest, ExtensionsOfAFolderWithoutSubFoldersWithCaptionsAndHints)
{
    Make();
    DrawLoaded();
    TBaseDataHM* a = Child(top, "a");
    ASSERT_TRUE(a);
    const qint64 aID = a->GetNodeID();
    ASSERT_TRUE(a->ExtensionSizeArrayLoaded()); // read by a work item
    ASSERT_EQ(Count(aID), 2);
    QStringList keys;
    for (int i = 0; i < 2; ++i) {
        const TTreemapItem item = Item(aID, i);
        // Extension groups have no node of their own and share the ID -1. They can be told apart
        // only by parent and index, which is why the hint and picture calls below pass both or the
        // whole item.
        EXPECT_EQ(item.ID, -1);
        EXPECT_FALSE(item.HasChildren);
        EXPECT_GT(item.Value, 0);
        EXPECT_EQ(item.Color, 0x123456u); // the level colour stays
        keys << item.Caption.section(u' ', 0, 0);
        // "<key> (<value in the percent view type>)"
        EXPECT_TRUE(item.Caption.contains(u'(') && item.Caption.endsWith(u')')) << item.Caption.toStdString();
    }
    // The order of the groups is not part of what is tested, so the keys are sorted here and the
    // position of .bin is looked up below.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{".bin", ".ogg"}));
    // Extension items have no children.
    EXPECT_EQ(Count(-1), 0);

    const int binIndex = Item(aID, 0).Caption.startsWith(".bin") ? 0 : 1;
    // Pictures: the extension's icon, the folder's own, none for no item.
    int image = -5;
    presenter->GetImageIndex(chart.get(), Item(aID, binIndex), image);
    EXPECT_EQ(image, TKovSystemImageList::GetIndexFromExtension(".bin"));
    presenter->GetImageIndex(chart.get(), Item(aID, -1), image);
    EXPECT_EQ(image, a->GetImageIndex());
    presenter->GetImageIndex(chart.get(), TTreemapItem(), image);
    EXPECT_EQ(image, -1);

    QString hint;
    // The arguments are the item's ID, its parent's ID and its index. With the ID -1 the group is
    // found through the last two.
    presenter->GetHintExt(chart.get(), -1, aID, binIndex, hint);
    const QStringList lines = hint.split(u'\n');
    ASSERT_EQ(lines.size(), 4) << hint.toStdString();
    EXPECT_EQ(lines[0], "Name: .bin");
    EXPECT_EQ(lines[1], "Path: " + a->GetFullPath() + "/*.bin");
    EXPECT_TRUE(lines[2].startsWith("Size: "));
    // Counts the files of the group, file.bin and more.bin, while the folder's own hint further
    // down counts all 3 files of a.
    EXPECT_EQ(lines[3], "Files: 2");
    // A folder's hint names the folder.
    hint.clear();
    presenter->GetHintExt(chart.get(), aID, top->GetNodeID(), 1, hint);
    EXPECT_TRUE(hint.startsWith("Name: a\nPath: " + a->GetFullPath())) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith("Files: 3")) << hint.toStdString();

    // The files beside the folders ("[Files]"): a group's path is its
    // pattern in the folder that holds the files, "*." for no extension.
    TBaseDataHM* files = nullptr;
    for (TBaseDataHM* child = top->GetFirstChild(); child; child = child->GetNextSibling())
        if (!child->IsFolder())
            files = child;
    ASSERT_TRUE(files);
    const qint64 filesID = files->GetNodeID();
    // The result is dropped on purpose: this first question starts the load of the extensions, and
    // the one after the wait reads them.
    Count(filesID);
    WaitWhileWorkActive(TCustomTreeMapPresenter::ExpansionPool());
    ASSERT_EQ(Count(filesID), 2);
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        hint.clear();
        presenter->GetHintExt(chart.get(), -1, filesID, i, hint);
        paths << hint.section(u'\n', 1, 1);
    }
    paths.sort();
    const QString folderPath = top->IncludePathDelimiter(top->GetFullPath());
    EXPECT_EQ(paths, (QStringList{"Path: " + folderPath + "*.", "Path: " + folderPath + "*.txt"}));
}

TEST_P(TreeMapPresenterTest, AFolderStoppedMidWalkLaterShowsAllItsChildrenOnce)
{
    Make();
    // Made by hand and run with DoWork on this thread, not through the pool, so the hook can stop
    // it at an exact child.
    auto item = std::make_shared<TExpandFolderWorkItem>(top, db.get());
    int folders = 0;
    TExpandFolderWorkItem::SetAfterChildAdded([&] {
        // The files node arrives first and is passed over; the first folder after it ends the
        // walk. That leaves 2 of the 4 children loaded, as asserted below.
        if (top->LoadedChildren().back()->IsFolder() && ++folders == 1)
            item->Terminate();
    });
    item->DoWork();
    // The hook refers to local variables of this test by reference, so it must be gone before they
    // are, and before the next loads run.
    TExpandFolderWorkItem::SetAfterChildAdded(nullptr);
    // A half-loaded folder must not count as expanded, or the map would take its two children for
    // the whole level and never ask for the rest.
    ASSERT_FALSE(top->IsExpanded());
    ASSERT_EQ(top->LoadedChildren().size(), 2u);

    DrawLoaded();
    EXPECT_TRUE(top->IsExpanded());
    const QStringList captions = Captions(top->GetNodeID());
    EXPECT_EQ(captions.size(), 4) << captions.join(',').toStdString();
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), captions.size());
    // The host's tree is checked as well as the map's items, since the children loaded before the
    // stop could have been added there a second time.
    EXPECT_EQ(host.Tree.ChildCount(top->GetVirtualNode()), 4);
}

TEST_P(TreeMapPresenterTest, NoStatementOnTheMainThreadWhilePainting)
{
    Make();
    // Taken after Make, so statements run while the presenter is set up do not count. The counter
    // is compared with this value and not with zero.
    const qint64 before = TDBConnection::MainThreadStatements();
    const QImage loaded = DrawLoaded();
    ASSERT_TRUE(Child(top, "c"));
    // Shows that loading really happened; an unchanged statement count would prove nothing if no
    // folder had been read.
    EXPECT_TRUE(static_cast<TFolderDataHM*>(Child(top, "c"))->IsExpanded());
    // Loading read on the workers only; painting again reads nothing.
    EXPECT_EQ(TDBConnection::MainThreadStatements(), before);
    // Without this the second drawing could reuse the cached picture and would not ask the
    // presenter for anything.
    chart->SetCacheInvalid(true);
    const QImage again = Draw();
    EXPECT_EQ(TDBConnection::MainThreadStatements(), before);
    EXPECT_EQ(again, loaded);
    EXPECT_FALSE(TCustomTreeMapPresenter::ExpansionPool().WorkActive());
}

TEST_P(TreeMapPresenterTest, AStaleIdAfterAReloadAnswersNone)
{
    Make();
    DrawLoaded();
    TBaseDataHM* b = Child(top, "b");
    ASSERT_TRUE(b);
    // The ID is kept as a number because b dangles once the level is cleared; from then on the ID
    // is looked up and compared, and b is not dereferenced.
    const qint64 staleID = b->GetNodeID();
    EXPECT_EQ(TBaseDataHM::TreeMapIDToBaseData(staleID), b);
    EXPECT_EQ(Item(top->GetNodeID(), -1).ID, top->GetNodeID());

    // The level is read again: the old nodes go with their elements.
    host.Tree.DeleteNodeChildren(top->GetVirtualNode());
    // Deleting the tree nodes, clearing the children and changing the state belong together: after
    // all three the folder counts as not loaded, and the next DrawLoaded reads it again.
    top->ClearLoadedChildren();
    top->SubFolderState(fsExpanded);
    EXPECT_EQ(TBaseDataHM::TreeMapIDToBaseData(staleID), nullptr);
    EXPECT_EQ(Item(staleID, -1).ID, TreemapNoItem);
    EXPECT_EQ(Count(staleID), 0);
    QString hint;
    // The parent ID and index are still valid here and only the item's ID is stale. The hint must
    // not name the deleted folder on the strength of that ID.
    presenter->GetHintExt(chart.get(), staleID, top->GetNodeID(), 0, hint);
    EXPECT_FALSE(hint.contains("Name: b")) << hint.toStdString();

    DrawLoaded();
    TBaseDataHM* reloaded = Child(top, "b");
    ASSERT_TRUE(reloaded);
    // A reloaded folder gets a new ID. Were the old one given out again, an ID still held by the
    // map could silently name another folder.
    EXPECT_NE(reloaded->GetNodeID(), staleID);
    EXPECT_EQ(TBaseDataHM::TreeMapIDToBaseData(staleID), nullptr);
}

TEST_P(TreeMapPresenterTest, ALoadAfterAReloadReadsWhatWasWrittenMeanwhile)
{
    // The workers' loads share read transactions; once the map is loaded
    // and reloaded, none may still read from before a later change.
    Make();
    DrawLoaded();
    TBaseDataHM* deep = Child(Child(top, "c"), "deep");
    ASSERT_TRUE(deep);
    ASSERT_TRUE(Child(deep, "x"));
    // Changes the row behind the loaded nodes. Only the level below deep is dropped and read
    // again, so the new name can come from nowhere but a fresh read.
    RunSql("UPDATE " + root->FoldersTable(true) + " SET CURRENT_NAME='renamed' WHERE CURRENT_NAME='x'");

    host.Tree.DeleteNodeChildren(deep->GetVirtualNode());
    static_cast<TFolderDataHM*>(deep)->ClearLoadedChildren();
    static_cast<TFolderDataHM*>(deep)->SubFolderState(fsExpanded);
    presenter->UpdateChart(top);
    DrawLoaded();
    EXPECT_TRUE(Child(deep, "renamed"));
    EXPECT_FALSE(Child(deep, "x"));
}

TEST_P(TreeMapPresenterTest, ARootWithoutScanDataGivesAnEmptyMap)
{
    // Set before Make, because Make already updates the chart and the presenter must find the root
    // unscanned from the start.
    host.Unscanned = true;
    Make();
    const QImage image = DrawLoaded();
    EXPECT_EQ(Count(top->GetNodeID()), 0);
    EXPECT_EQ(Count(0), 0);
    EXPECT_FALSE(top->IsExpanded());
    EXPECT_FALSE(TCustomTreeMapPresenter::ExpansionPool().WorkActive());
}

TEST_P(TreeMapPresenterTest, UpdateChartTerminatesPendingExpansions)
{
    Make();
    EXPECT_EQ(Count(top->GetNodeID()), 0);
    ASSERT_TRUE(TCustomTreeMapPresenter::ExpansionPool().WorkActive());
    // The worker waits for the main thread at its first child; the update
    // stops it there.
    presenter->UpdateChart(top);
    EXPECT_FALSE(WaitWhileWorkActive(TCustomTreeMapPresenter::ExpansionPool()));
    EXPECT_FALSE(top->IsExpanded());
    // The flag for a running expansion has to be cleared along with the work item; if it stayed
    // set, the folder would look busy and the load below would not start.
    EXPECT_FALSE(top->IsExpanding());
    // Asked again, the folder is loaded whole.
    DrawLoaded();
    EXPECT_EQ(Captions(top->GetNodeID()).size(), 4);
}

// Started by an automation client there is no event loop to wait for: a
// folder's level and a leaf's extensions load at once, on the calling thread.
TEST_P(TreeMapPresenterTest, AsAutomationServerLoadsRunAtOnce)
{
    const auto arguments = TKovGlobalOptions::CommandLineArguments;
    const bool showMainForm = TKovGlobalOptions::ApplicationShowMainForm;
    TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"Harrowmere", "-EMBEDDING"}; };
    // The old guard has to be gone before the new one is built. Assigning straight away would
    // construct the second while the first still lives, and the first one's cleanup would then run
    // last.
    options.reset();
    options = std::make_unique<TProgramOptionsGuard>();
    // The arguments are needed only while the options are built, so they are put back at once.
    TKovGlobalOptions::CommandLineArguments = arguments;
    ASSERT_TRUE(TGlobalOptionsHM::Instance()->StartedAsAutomationServer());
    Make();
    // The first question already gets all 4 children, where the same call answers 0 and queues a
    // work item in a normal start.
    EXPECT_EQ(Count(top->GetNodeID()), 4);
    TBaseDataHM* a = Child(top, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(Count(a->GetNodeID()), 2);
    EXPECT_FALSE(TCustomTreeMapPresenter::ExpansionPool().WorkActive());
    TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    TKovGlobalOptions::ApplicationShowMainForm = showMainForm;
}

TEST_P(TreeMapPresenterTest, ZoomStaysWithinItsBoundsAndAClickColoursALevel)
{
    Make();
    chart->SetZoomFactor(300);
    // A factor above the upper bound is cut to it, 300 to 200, and the cut value is what the
    // options store.
    EXPECT_EQ(chart->ZoomFactor(), 200);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoom(), 200);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoomMin(), 100);
    chart->SetZoomFactor(100);
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ChartZoom(), 100);

    DrawLoaded();
    chart->show();
    // Builds the layout right now; the search for the layer under a point needs one.
    chart->ForceUpdateCachedBitmap();
    const QPoint inside = chart->ChartRect().center();
    const int layer = chart->GetLayerByPosition(inside);
    ASSERT_GE(layer, 0);
    presenter->SetColorizeColor(QColor(1, 2, 3));
    emit chart->MouseDown(Qt::LeftButton, Qt::NoModifier, inside);
    // A click colours the whole level under the mouse, not one rectangle. QColor(1, 2, 3) is
    // stored with red lowest, as 0x030201, and the pending colour is used up by the click.
    EXPECT_EQ(chart->Colors(layer), 0x030201u);
    EXPECT_FALSE(presenter->GetColorizeColor().isValid());
    // A right click only drops the pending colour.
    presenter->SetColorizeColor(QColor(9, 9, 9));
    emit chart->MouseDown(Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_EQ(chart->Colors(layer), 0x030201u);
    EXPECT_FALSE(presenter->GetColorizeColor().isValid());
}

TEST_P(TreeMapPresenterTest, ExportWritesTheMapAndAPageIsPrinted)
{
    Make();
    DrawLoaded();
    const QString path = TestEnv::makeTempDir("treemapexport") + "/map.png";
    EXPECT_TRUE(presenter->Export(TExportOptions::Create(path, TFileFilter::ffUndefined, 320, 240)));
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    // The picture has the size asked for in the options, not the 400 × 300 of the chart.
    EXPECT_EQ(saved.size(), QSize(320, 240));

    // The page does not depend on the engine; one print server per program.
    if (GetParam() != FIREBIRD)
        return;
    PrivateCupsd server;
    QString why;
    if (!server.StartWithQueue("treemap", why))
        GTEST_SKIP() << why.toStdString();
    TKovPrinter::Reset();
    const QStringList header = presenter->PrintHeader();
    ASSERT_EQ(header.size(), 5);
    EXPECT_TRUE(presenter->Print(false, false));
    ASSERT_TRUE(server.WaitForJob("treemap"));
    const QString pdf = server.Output("treemap");
    QFile job(pdf);
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    ASSERT_TRUE(job.readAll().startsWith("%PDF"));
    const QString text = PrivateCupsd::PdfText(pdf);
    EXPECT_TRUE(text.contains(header[1])) << text.toStdString();
    EXPECT_TRUE(text.contains("Page 1")) << text.toStdString();
    // The page rasterised shows the map: coloured pixels in its box.
    const QString png = TestEnv::makeTempDir("treemapprint") + "/page";
    // At 40 dots per inch the page stays small enough to scan pixel by pixel. With -singlefile the
    // tool adds just ".png" to the name, without a page number.
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf, png}), 0);
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    // Leaves out the header, the footer and the margins, plus 2 pixels for the frame. A page of
    // 340 × 440 pixels is scanned from x 19 to 320 and y 90 to 393, and more than 7480 coloured
    // pixels must turn up.
    for (int y = page.height() / 5 + 2; y < page.height() * 9 / 10 - 2; ++y)
        for (int x = page.width() / 20 + 2; x < page.width() * 19 / 20 - 2; ++x) {
            const QColor c = page.pixelColor(x, y);
            // Black, white and grey have no saturation, so text and lines do not count as map.
            coloured += c.saturation() > 60;
        }
    EXPECT_GT(coloured, page.width() * page.height() / 20);
    TKovPrinter::Reset();
    // The variable belongs to the whole process; left set, it would direct later tests to this
    // test's print server.
    qunsetenv("CUPS_SERVER");
}

TEST_P(TreeMapPresenterTest, ANilTreemapIsRefused)
{
    EXPECT_THROW(TTreeMapPresenter(nullptr, nullptr, nullptr), EInvalidArgumentValue);
}

// The pair top/c/deep/x and top/c/deep/y below the common ancestor c/deep.
TEST_P(TreeMapPresenterTest, ThePairIsColouredAndGrowsTwiceAsFastAsItsAncestors)
{
    auto& similar = Make<TSimilarFolderTreeMapPresenter>();
    similar.SetSimFolderColorize(true);
    DrawLoaded();
    TBaseDataHM* c = Child(top, "c");
    ASSERT_TRUE(c);
    TBaseDataHM* deep = Child(c, "deep");
    ASSERT_TRUE(deep);
    auto* x = static_cast<TFolderDataHM*>(Child(deep, "x"));
    auto* y = static_cast<TFolderDataHM*>(Child(deep, "y"));
    ASSERT_TRUE(x && y);
    // The pair's paths as stored: case and trailing delimiters exact.
    TSimFolderPair pair(x->GetNSLeft(), y->GetNSLeft(), x->GetNSRight(), y->GetNSRight(), x->GetFullPath() + "/",
                        y->GetFullPath(), 0.9, 4000, 6000, 1, 1);
    similar.SetFoldersToColorize(pair);
    const TSimilarFolderTreeMapPresenter::TColorScheme scheme;

    auto valueOf = [&](TBaseDataHM* pElement) { return Item(pElement->GetNodeID(), -1).Value; };
    QMap<int, QList<qint64>> values;
    QMap<int, int> pairPixels;
    // Scale 0 leaves the values as they are and serves as the base for the other three.
    for (int scale : {0, 1, 11, 21}) {
        similar.SetSimFolderScaleFactor(scale);
        similar.UpdateChart(top);
        const QImage image = DrawLoaded();
        values[scale] = {valueOf(x), valueOf(y), valueOf(deep), valueOf(c), valueOf(Child(top, "a"))};
        pairPixels[scale] = CountPixels(image, Pixel(scheme.SimilarFolder1Color));
        EXPECT_GT(CountPixels(image, Pixel(scheme.SimilarFolder2Color)), 0) << scale;
        EXPECT_GT(CountPixels(image, Pixel(scheme.MiscFolderColor)), 0) << scale;
        if (scale == 11)
            WidgetTest::SaveShot(chart.get(), "treemap-similar-pair");
    }
    for (int scale : {1, 11, 21}) {
        // Pair: base × (1 + 2 × scale); ancestors: base × (1 + scale).
        EXPECT_EQ(values[scale][0], values[0][0] * (1 + 2 * scale)) << scale;
        EXPECT_EQ(values[scale][1], values[0][1] * (1 + 2 * scale)) << scale;
        EXPECT_EQ(values[scale][2], values[0][2] * (1 + scale)) << scale;
        EXPECT_EQ(values[scale][3], values[0][3] * (1 + scale)) << scale;
        EXPECT_EQ(values[scale][4], values[0][4]) << scale; // unrelated
    }
    // The pair gains on its ancestors as the scale rises: relative to them it grows by 3/2 at
    // scale 1 and by 43/22 at scale 21, so it fills more of their area.
    EXPECT_GT(pairPixels[21], pairPixels[1]);
    EXPECT_GT(pairPixels[1], 0);

    // Colours and patterns by relation.
    const TTreemapItem ofX = Item(x->GetNodeID(), -1);
    EXPECT_EQ(ofX.Color, scheme.SimilarFolder1Color);
    EXPECT_EQ(Item(y->GetNodeID(), -1).Color, scheme.SimilarFolder2Color);
    const TTreemapItem ofDeep = Item(deep->GetNodeID(), -1);
    // deep is the parent of both folders, so one plain colour would not do: the pattern is drawn
    // in one parent colour over the other.
    EXPECT_EQ(ofDeep.Color, scheme.SimilarFolder2ParentColor);
    EXPECT_EQ(ofDeep.BrushStyle, Qt::DiagCrossPattern);
    EXPECT_EQ(ofDeep.BrushBkColor, scheme.SimilarFolder1ParentColor);
    EXPECT_EQ(Item(top->GetNodeID(), -1).Color, scheme.MiscFolderColor); // the scan's root folder
    EXPECT_EQ(Item(Child(top, "b")->GetNodeID(), -1).Color, scheme.MiscFolderColor);
    // Folders only: no files node among the items, no extensions below a leaf.
    EXPECT_EQ(Captions(top->GetNodeID()).size(), 3);
    EXPECT_EQ(Count(x->GetNodeID()), 0);
    // No folder vanishes: every folder item keeps a positive value.
    std::function<void(qint64)> walk = [&](qint64 pID) {
        qint64 previous = -1;
        for (int i = 0, n = Count(pID); i < n; ++i) {
            const TTreemapItem item = Item(pID, i, previous);
            if (item.ID == TreemapNoItem)
                continue;
            EXPECT_GE(item.Value, 1) << item.Caption.toStdString();
            walk(item.ID);
            previous = item.ID;
        }
    };
    walk(top->GetNodeID());

    // Case and delimiters count exactly: another case colours nothing.
    TSimFolderPair other = pair;
    other.Folder1Path = x->GetFullPath().toUpper();
    similar.SetFoldersToColorize(other);
    EXPECT_EQ(Item(x->GetNodeID(), -1).Color, scheme.MiscFolderColor);
    // Without a pair: the folders' sizes, the level colour kept.
    similar.SetFoldersToColorize(std::nullopt);
    const TTreemapItem plain = Item(x->GetNodeID(), -1);
    EXPECT_EQ(plain.Color, 0x123456u);
    EXPECT_EQ(plain.Value, x->GetPlainSizeValue(TGlobalOptionsHM::Instance()->fDefaultPercentViewType));
}

// Deleted folders keep their places in tree order: a live folder far from
// the pair lies further from it than there are live folders, and still
// keeps an area.
TEST_P(TreeMapPresenterTest, FoldersFarFromThePairBeyondDeletedOnesKeepAnArea)
{
    for (int i = 0; i < 40; ++i)
        WriteFile(folder + QStringLiteral("/z%1/f.txt").arg(i, 2, 10, QChar(u'0')), 100);
    ScanWithBench(folder, cs, true);
    for (int i = 0; i < 35; ++i)
        QDir(folder + QStringLiteral("/z%1").arg(i, 2, 10, QChar(u'0'))).removeRecursively();
    ScanWithBench(folder, cs, true);
    // The scan changed the root, so roots is filled again, and root and top are fetched anew
    // before the presenter is made.
    root = ShowOnlyRoot(roots);
    ASSERT_TRUE(root);
    top = root->GetRootFolder();

    auto& similar = Make<TSimilarFolderTreeMapPresenter>();
    similar.SetSimFolderColorize(true);
    DrawLoaded();
    auto* a = static_cast<TFolderDataHM*>(Child(top, "a"));
    auto* b = static_cast<TFolderDataHM*>(Child(top, "b"));
    auto* far = static_cast<TFolderDataHM*>(Child(top, "z39"));
    ASSERT_TRUE(a && b && far);
    ASSERT_EQ(Child(top, "z00"), nullptr);
    // The distance is measured in the folders' left numbers, to whichever of the two is nearer.
    // The 35 folders removed before z39 still take up numbers in between.
    const int distance = std::min(std::abs(far->GetNSLeft() - a->GetNSLeft()), std::abs(far->GetNSLeft() - b->GetNSLeft()));
    ASSERT_GT(distance, 10) << "the deleted folders keep their numbers";
    similar.SetFoldersToColorize(TSimFolderPair(a->GetNSLeft(), b->GetNSLeft(), a->GetNSRight(), b->GetNSRight(),
                                                a->GetFullPath(), b->GetFullPath(), 0.9, 1, 1, 1, 1));
    similar.UpdateChart(top);
    const QImage image = DrawLoaded();
    // A value that shrinks with the distance could fall to zero or below this far out, and the
    // folder would then get no area; 1 is the least it may have.
    EXPECT_GE(Item(far->GetNodeID(), -1).Value, 1);
    QStringList shown;
    qint64 previous = -1;
    for (int i = 0, n = Count(top->GetNodeID()); i < n; ++i) {
        const TTreemapItem item = Item(top->GetNodeID(), i, previous);
        if (item.ID == TreemapNoItem)
            continue;
        EXPECT_GE(item.Value, 1) << item.Caption.toStdString();
        shown << item.Caption.section(u' ', 0, 0);
        previous = item.ID;
    }
    EXPECT_TRUE(shown.contains("z39")) << shown.join(',').toStdString();
    EXPECT_GT(CountPixels(image, Pixel(similar.ColorScheme().SimilarFolder1Color)), 0);
}

TEST(SimilarFolderTreeMapPaths, OneTrailingDelimiter)
{
    // A lone "/" must not become "//", and an empty path yields the delimiter alone.
    for (const auto& [in, out] : std::initializer_list<std::pair<QString, QString>>{
             {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/a/b//", "/a/b/"}, {"/", "/"}, {"", "/"}})
        EXPECT_EQ(TSimilarFolderTreeMapPresenter::ComparablePath(in), out) << in.toStdString();
}

// Runs each TEST_P above once per engine; the plain TEST on paths needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, TreeMapPresenterTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
