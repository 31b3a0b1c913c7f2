// The Similar Folders page over folders planted alike, scanned, checksummed
// and searched as the scan service does, on each engine: the pair list's
// columns and filters (refiltered without reading again, nested pairs
// hidden), the two comparison trees with grey placeholders both ways (also
// for a name that differs only in case), a file selected in one tree
// selecting its copy in a folder of the other not yet read, a folder
// selecting the one at exactly its place (not a same-named one deeper
// down), the treemap's zoom buttons, the activation question asked at most
// once and never writing in restricted mode, and the messages of a missing
// results table, a database error and a root that is not local.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "LabelledFile.h"
#include "MainWindowGlobals.h"
#include "MainWindowTestState.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "Int64Edit.h"
#include "MainForm.h"
#include "MainStatusBar.h"
#include "SimilarFoldersTab.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"
#include "WidgetTestUtils.h"

#include <QHeaderView>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using WidgetTest::Idle;
using WidgetTest::WaitFor;

// Writes a planted file whose content follows from its label: the same label and size give equal
// copies, a different label a different file. The default of 3000 bytes keeps "left" and "right"
// small beside the "big" folders, which the size filter test needs.
void WriteLabelled(const QString& pPath, const QByteArray& pLabel, int pSize = 3000)
{
    WriteLabelledFile(pPath, pLabel, pSize);
}

// The folders: "left" and "right" share most files; each has a folder the
// other lacks, "Case.txt" against "case.txt", right's copy of "moved.txt"
// lies in a sub-folder, and right holds a second "Sub" deeper down; "big1"
// and "big2" are equal and large.
void PlantPairs(const QString& pRoot)
{
    // The label carries the index, so f7.txt on the left equals f7.txt on the right but no other
    // file. These 40 shared files outweigh the few differences and keep the pair above the score
    // of 50 set in SetUp.
    for (const QString side : {"left", "right"})
        for (int i = 0; i < 40; ++i)
            WriteLabelled(pRoot + "/" + side + QStringLiteral("/f%1.txt").arg(i), "shared" + QByteArray::number(i));
    // The same label on both sides leaves the case of the name as the only difference.
    WriteLabelled(pRoot + "/left/Case.txt", "case");
    WriteLabelled(pRoot + "/right/case.txt", "case");
    // The same name and content but another place: the top of the right tree has no real
    // "moved.txt", while a match by checksum leads into "Sub2".
    WriteLabelled(pRoot + "/left/moved.txt", "moved");
    WriteLabelled(pRoot + "/right/Sub2/moved.txt", "moved");
    WriteLabelled(pRoot + "/left/Sub/c.txt", "sub");
    WriteLabelled(pRoot + "/right/Sub/c.txt", "sub");
    // A decoy for the folder "Sub": same name and same content, one level too deep. A match by
    // name or content alone could end here.
    WriteLabelled(pRoot + "/right/deep/Sub/c.txt", "sub");
    WriteLabelled(pRoot + "/left/onlyleft/o.txt", "only left");
    WriteLabelled(pRoot + "/right/onlyright/p.txt", "only right");
    // Each of these folders holds 2 x 700000 = 1400000 bytes. "left" has 44 files (132000 bytes)
    // and "right" 45 (135000 bytes), so a minimum size of 1000000 separates the two pairs.
    for (const QString side : {"big1", "big2"}) {
        WriteLabelled(pRoot + "/" + side + "/a.bin", "big a", 700000);
        WriteLabelled(pRoot + "/" + side + "/b.bin", "big b", 700000);
    }
}

// Scans, checksums and searches the folder as the scan service does.
void ScanAndSearch(const QString& pFolder, const QString& pConnectionString)
{
    // The program runs in a process of its own and shares only the database with the test. It has
    // to finish before the window opens, because the page reads stored results.
    QProcess bench;
    bench.start(HM_BENCH_PROGRAM, {"similar", pFolder, "--db", pConnectionString});
    // Waits up to 180 seconds; the exit code means something only after the process has ended. A
    // failed ASSERT leaves this helper, not the calling test, and is possible here only because
    // the helper returns void.
    ASSERT_TRUE(bench.waitForFinished(180000));
    ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardOutput().toStdString()
                                   << bench.readAllStandardError().toStdString();
}

// The last part of the path, so that pairs can be looked up without the test's base folder:
// ".../root/left" gives "left".
QString NameOf(const QString& pPath)
{
    return QFileInfo(pPath).fileName();
}

// Each case gets its own folders, database and window. The order matters: SetUp plants the files
// and stores the connection, the case fills the database, Open shows the window, and
// CompareLeftAndRight must run before LeftTree and RightTree are used, since it finds out which
// side shows which folder.
class SimilarFoldersTab : public ::testing::TestWithParam<TDBType>, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("similar-folders");
        root = base + "/root";
        PlantPairs(root);
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), base, &whyNot);
        // An empty connection string means that no database could be prepared. The skip leaves
        // SetUp at once and the test body does not run, but TearDown still does.
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        // The options must be complete before Open, which builds the main window from them.
        options().WriteConnectionString(cs, true);
        // No minimum size and a score of 50, so that both planted pairs are listed at first; the
        // filter label then reads 50%.
        options().fSimFolderMinSize = 0;
        options().fSimFolderScore = 50;
        // A bit mask with one bit for each view. Only the details view is on here; the picture
        // test adds the treemap.
        options().fSimFolderViewsActive = 1 << sfv_Details;
    }
    void TearDown() override
    {
        // CreateData is static and outlives the case. Without this line the factory that throws in
        // the database error test would stay in place for later tests.
        TSimilarFoldersTab::CreateData = fCreateData;
        TearDownWindowState();
    }
    ::TSimilarFoldersTab& tab() { return *form->SimilarFolders(); }
    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    // The window on the root, its top folder selected, on the page (or
    // on the Charts page).
    void Open(bool pSimilarity = true, bool pShowPage = true)
    {
        form = std::make_unique<TMainForm>(&options());
        form->ProcessCommandLine({"Harrowmere", root});
        form->resize(1200, 800);
        form->show();
        // The first level is loaded in the background. The root holds four folders (left, right,
        // big1, big2), so three rows already show that their reading has got under way.
        ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() && model().rowCount(model().index(0, 0)) >= 3; }));
        form->DirectoryTree()->setCurrentIndex(model().index(0, 0));
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == form->CurrentRoot()->GetRootFolder(); }));
        // Turned on before the page is shown, so that the page finds the statistics active. Cases
        // about the question or the inactive state pass false.
        if (pSimilarity)
            form->CurrentRoot()->SetCalcDirTreeSim(true);
        if (pShowPage)
            ShowPage();
    }
    void ShowPage()
    {
        form->SetActivePage(TMainForm::SimilarFoldersTab);
        Idle();
    }
    // The pairs in list order, as borrowed pointers into the page's data. They stay usable while
    // the page keeps the pairs it has read, also after a filter has hidden some of them.
    QList<const TSimFolderPair*> ListedPairs()
    {
        QList<const TSimFolderPair*> pairs;
        for (const auto& node : tab().SimFoldersList->Model()->Root()->Children)
            pairs << tab().PairOf(node.get());
        return pairs;
    }
    // The row of the pair with these two folder names, or -1 when it is not listed. Which of them
    // is folder 1 does not matter, as the search does not promise an order.
    int RowOf(const QString& pName1, const QString& pName2)
    {
        const QList<const TSimFolderPair*> pairs = ListedPairs();
        for (int i = 0; i < pairs.size(); ++i) {
            const QStringList names{NameOf(pairs[i]->Folder1Path), NameOf(pairs[i]->Folder2Path)};
            if (names.contains(pName1) && names.contains(pName2))
                return i;
        }
        return -1;
    }
    // The left/right pair selected and compared.
    void CompareLeftAndRight()
    {
        const int row = RowOf("left", "right");
        ASSERT_GE(row, 0);
        tab().SelectPair(row);
        Idle();
        // Either folder may be folder 1 of the pair, so the side is read from the path of the
        // first tree's top entry.
        left = EntryOf(Top(Tree(1)))->FullPath.endsWith("/left") ? 1 : 2;
    }
    TVirtualStringTreeEx* Tree(int pSide) { return pSide == 1 ? tab().SimFolderDetailsTree1 : tab().SimFolderDetailsTree2; }
    TVirtualStringTreeEx* LeftTree() { return Tree(left); }
    // The sides are numbered 1 and 2, so 3 - left is the other one: 3 - 1 = 2 and 3 - 2 = 1.
    TVirtualStringTreeEx* RightTree() { return Tree(3 - left); }
    static TVirtualNode* Top(TVirtualStringTreeEx* pTree) { return pTree->Model()->Root()->FirstChild(); }
    static TSimFolderBaseData* EntryOf(const TVirtualNode* pNode) { return ::TSimilarFoldersTab::EntryOf(pNode); }
    // Looks at direct children only and compares names exactly, so "Case.txt" and "case.txt" are
    // two different entries. Null when there is none.
    static TVirtualNode* Child(const TVirtualNode* pNode, const QString& pName)
    {
        for (const auto& child : pNode->Children)
            if (EntryOf(child.get())->Name == pName)
                return child.get();
        return nullptr;
    }
    static QVariant Data(TVirtualStringTreeEx* pTree, const TVirtualNode* pNode, int pRole)
    {
        return pTree->Model()->data(pTree->Model()->IndexOf(pNode), pRole);
    }
    // selectedRows gives one index for each row, so a node counts once however many columns the
    // tree has.
    static QList<TVirtualNode*> Selected(TVirtualStringTreeEx* pTree)
    {
        QList<TVirtualNode*> nodes;
        for (const QModelIndex& index : pTree->selectionModel()->selectedRows())
            nodes << pTree->Model()->NodeOf(index);
        return nodes;
    }
    static void Select(TVirtualStringTreeEx* pTree, TVirtualNode* pNode)
    {
        pTree->ExpandTo(pNode);
        pTree->setCurrentIndex(pTree->Model()->IndexOf(pNode));
    }
    // Reads the stored value over a connection of its own, so the test sees what was written to
    // the database and not what the window holds in memory. The database is fresh and holds one
    // scanned root, hence no WHERE.
    QString DirTreeSimColumn()
    {
        TDBConnectionPtr db = TDBConnection::Create(cs);
        db->Open();
        return db->Query("SELECT DIR_TREE_SIM FROM ROOTS")->Field(0).toString();
    }

    QString root, cs;
    // The side that shows "left"; meaningful once CompareLeftAndRight has set it.
    int left = 1;
    // Taken when the fixture is built, before a test body can replace the factory.
    decltype(::TSimilarFoldersTab::CreateData) fCreateData = ::TSimilarFoldersTab::CreateData;
};

TEST_P(SimilarFoldersTab, ListsThePairsInItsColumnsAndRefiltersWithoutReadingAgain)
{
    ScanAndSearch(root, cs);
    Open();
    ASSERT_TRUE(tab().Data());
    const QStringList headers = tab().SimFoldersList->Model()->Columns;
    EXPECT_EQ(headers, QStringList({"Similarity", "Name (folder 1)", "Size (folder 1)", "Files (folder 1)",
                                    "Name (folder 2)", "Size (folder 2)", "Files (folder 2)"}));
    EXPECT_EQ(tab().SimFoldersList->columnWidth(1), 300);
    const QList<const TSimFolderPair*> pairs = ListedPairs();
    ASSERT_GE(RowOf("left", "right"), 0);
    ASSERT_GE(RowOf("big1", "big2"), 0);
    // Each cell is the pair's value for its column's key.
    const TViewType keys[] = {vt_Percent, vt_FullPath, vt_Size, vt_Files, vt_PathWithoutName, vt_Alloc, vt_Folders};
    const QModelIndex first = tab().SimFoldersList->Model()->index(0, 0);
    // The keys of the last three columns do not describe their content: "Name (folder 2)" uses
    // vt_PathWithoutName, "Size (folder 2)" vt_Alloc and "Files (folder 2)" vt_Folders. The second
    // folder's values are reached through these keys.
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(tab().SimFoldersList->Model()->index(0, column).data().toString(),
                  pairs[0]->GetFormattedString(keys[column], options().SizeFormat()))
            << column;
    const QString hint = first.data(Qt::ToolTipRole).toString();
    EXPECT_EQ(hint, "Full Path (folder 1): " + pairs[0]->Folder1Path + "\nFull Path (folder 2): " + pairs[0]->Folder2Path);
    EXPECT_EQ(tab().SimFilterValueLabel->text(), " 50% Similarity ");
    // The status bar counts the pairs listed.
    EXPECT_TRUE(WaitFor([&] {
        // Refreshed on every poll, so that the panel is compared with the current state of the
        // list.
        form->UpdateSelectionStatus();
        return form->StatusBar()->PanelText(1) == QString::number(pairs.size()) + " similar folders found";
    })) << form->StatusBar()->PanelText(1).toStdString();

    // Pairs inside a listed pair are read but not listed.
    int nested = 0;
    // A pair lies inside a shown one when both its left numbers fall into the shown pair's ranges.
    // With shown ranges 10-20 and 40-60, a pair at 12 and 45 is nested, one at 12 and 70 is not.
    for (const auto& pair : tab().Data()->Data())
        for (const TSimFolderPair* shown : pairs)
            nested += shown != pair.get() && shown->Folder1NSLeft <= pair->Folder1NSLeft &&
                      pair->Folder1NSLeft <= shown->Folder1NSRight && shown->Folder2NSLeft <= pair->Folder2NSLeft &&
                      pair->Folder2NSLeft <= shown->Folder2NSRight;
    // Proves that there was something to hide; otherwise the check of the listed pairs below could
    // pass for lack of nested ones.
    EXPECT_GT(nested, 0);
    // Every listed pair against every other one. A pair always contains itself, hence outer !=
    // inner.
    for (const TSimFolderPair* outer : pairs)
        for (const TSimFolderPair* inner : pairs)
            EXPECT_FALSE(outer != inner && outer->Folder1NSLeft <= inner->Folder1NSLeft &&
                         inner->Folder1NSLeft <= outer->Folder1NSRight && outer->Folder2NSLeft <= inner->Folder2NSLeft &&
                         inner->Folder2NSLeft <= outer->Folder2NSRight);

    // The size filter and the similarity filter sort the pairs read once.
    const TSimFolderPair* leftRight = pairs[RowOf("left", "right")];
    // Between the two sizes: "left" and "right" have well under 200000 bytes, "big1" and "big2"
    // 1400000 each.
    tab().MinFolderSizeEdit->SetValue(1000000);
    Idle();
    EXPECT_EQ(RowOf("left", "right"), -1);
    EXPECT_GE(RowOf("big1", "big2"), 0);
    // Two changes without event processing between them: the list has to follow the last one.
    tab().MinFolderSizeEdit->SetValue(1000000);
    tab().MinFolderSizeEdit->SetValue(0);
    Idle();
    EXPECT_GE(RowOf("left", "right"), 0);
    // A score of 100 could not be filtered out by a higher percentage. Below that, the whole part
    // plus one is the next whole number above the score: 87.4 gives 88.
    if (leftRight->SimScore < 100) {
        tab().SimScoreFilter->setValue(int(leftRight->SimScore) + 1);
        Idle();
        EXPECT_EQ(RowOf("left", "right"), -1);
        EXPECT_GE(RowOf("big1", "big2"), 0);
        EXPECT_EQ(tab().SimFilterValueLabel->text(), QStringLiteral(" %1% Similarity ").arg(int(leftRight->SimScore) + 1));
    }
    // Still the one reading from the start; the filters worked on the pairs in memory.
    EXPECT_EQ(tab().LoadCount(), 1);
    EXPECT_EQ(options().fSimFolderMinSize, 0);
}

TEST_P(SimilarFoldersTab, ComparesAPairInTwoTreesWithGreyPlaceholdersBothWays)
{
    ScanAndSearch(root, cs);
    Open();
    CompareLeftAndRight();
    TVirtualNode* leftTop = Top(LeftTree());
    TVirtualNode* rightTop = Top(RightTree());
    ASSERT_TRUE(leftTop && rightTop);
    EXPECT_EQ(EntryOf(rightTop)->FullPath, root + "/right");
    // Folders one side lacks, and a name that differs only in case.
    const QColor grey(0x80, 0x80, 0x80);
    const QImage folder = TSystemIconPainter::Icon(TKovSystemImageList::GetFolderIconNumber(), 16).pixmap(16).toImage();
    // Each row names the tree that lacks the entry, that tree's top node, the name and whether it
    // is a folder. "moved.txt" is missing at the top of the right tree because its copy lies in
    // "Sub2". The first row spells out std::tuple to give the list its element type.
    for (const auto& [tree, top, name, isFolder] :
         {std::tuple{RightTree(), rightTop, QString("onlyleft"), true}, {LeftTree(), leftTop, QString("onlyright"), true},
          {LeftTree(), leftTop, QString("deep"), true}, {RightTree(), rightTop, QString("Case.txt"), false},
          {LeftTree(), leftTop, QString("case.txt"), false}, {RightTree(), rightTop, QString("moved.txt"), false}}) {
        SCOPED_TRACE(name.toStdString());
        TVirtualNode* stub = Child(top, name);
        ASSERT_TRUE(stub);
        EXPECT_TRUE(EntryOf(stub)->IsStub());
        EXPECT_EQ(EntryOf(stub)->IsFile(), !isFolder);
        EXPECT_EQ(Data(tree, stub, Qt::ForegroundRole).value<QColor>(), grey);
        if (isFolder) {
            const QImage shown = Data(tree, stub, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
            EXPECT_NE(shown, folder);
            // The expected picture is the plain folder icon drawn as disabled. It takes the same
            // way through QIcon and QPixmap as the shown one, so that the images can be compared
            // pixel by pixel.
            EXPECT_EQ(shown, QIcon(QIcon(QPixmap::fromImage(folder)).pixmap(16, QIcon::Disabled)).pixmap(16).toImage());
        }
    }
    // Real entries keep their colour; shared folders have no placeholder.
    EXPECT_NE(Data(LeftTree(), Child(leftTop, "Case.txt"), Qt::ForegroundRole).value<QColor>(), grey);
    EXPECT_FALSE(EntryOf(Child(rightTop, "Sub"))->IsStub());
    // The test's path can be too long for the row, which then shows a shortened text with an
    // ellipsis (U+2026).
    EXPECT_TRUE(Data(LeftTree(), leftTop, Qt::DisplayRole).toString().endsWith("left") ||
                Data(LeftTree(), leftTop, Qt::DisplayRole).toString().contains(QChar(0x2026)));
}

TEST_P(SimilarFoldersTab, SelectionFollowsByChecksumAndByExactPlace)
{
    ScanAndSearch(root, cs);
    Open();
    CompareLeftAndRight();
    TVirtualNode* rightTop = Top(RightTree());
    TVirtualNode* sub2 = Child(rightTop, "Sub2");
    ASSERT_TRUE(sub2);
    // Makes sure that the case below really needs files that are not loaded yet.
    EXPECT_FALSE(EntryOf(sub2)->IsExpanded);
    // The copy lies in a folder whose files were not read yet.
    Select(LeftTree(), Child(Top(LeftTree()), "moved.txt"));
    Idle();
    QList<TVirtualNode*> selected = Selected(RightTree());
    ASSERT_EQ(selected.size(), 1);
    // The right tree also has a grey "moved.txt" at its top. The selection must go to the real
    // copy, not to the placeholder of the same name.
    EXPECT_EQ(EntryOf(selected[0])->FullPath, root + "/right/Sub2/moved.txt");
    EXPECT_FALSE(EntryOf(selected[0])->IsStub());

    // Files whose checksum is missing or failed match nothing, not each other.
    TSimFolderBaseData* unsummed = EntryOf(Child(Top(LeftTree()), "f0.txt"));
    // Two pairs of equal but unusable checksums: f0 on the left with f1 on the right, f2 with f3.
    // A plain comparison would select f1 for f0. The right tree still has its own f0.txt and
    // f2.txt, so an empty selection also shows that files are not matched by name.
    unsummed->MD5Hash = TMD5Hash();
    EntryOf(Child(rightTop, "f1.txt"))->MD5Hash = TMD5Hash();
    EntryOf(Child(Top(LeftTree()), "f2.txt"))->MD5Hash = TMD5::Int64ToMD5Hash(0, 0);
    EntryOf(Child(rightTop, "f3.txt"))->MD5Hash = TMD5::Int64ToMD5Hash(0, 0);
    for (const char* name : {"f0.txt", "f2.txt"}) {
        Select(LeftTree(), Child(Top(LeftTree()), name));
        Idle(50);
        EXPECT_TRUE(Selected(RightTree()).isEmpty()) << name;
    }

    // "Sub" is the folder at that place, not the same-named one deeper down.
    Select(LeftTree(), Child(Top(LeftTree()), "Sub"));
    Idle();
    selected = Selected(RightTree());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(EntryOf(selected[0])->FullPath, root + "/right/Sub");
    // Expanding it expands that one too.
    EXPECT_FALSE(LeftTree()->isExpanded(LeftTree()->Model()->IndexOf(Child(Top(LeftTree()), "Sub"))));
    LeftTree()->expand(LeftTree()->Model()->IndexOf(Child(Top(LeftTree()), "Sub")));
    Idle();
    EXPECT_TRUE(LeftTree()->isExpanded(LeftTree()->Model()->IndexOf(Child(Top(LeftTree()), "Sub"))));

    // The expansion follows the place as well: right/Sub opens, right/deep/Sub stays closed.
    EXPECT_TRUE(RightTree()->isExpanded(RightTree()->Model()->IndexOf(Child(rightTop, "Sub"))));
    EXPECT_FALSE(RightTree()->isExpanded(RightTree()->Model()->IndexOf(Child(Child(rightTop, "deep"), "Sub"))));
}

TEST_P(SimilarFoldersTab, ZoomButtonsStepTheScaleFactorByTen)
{
    ScanAndSearch(root, cs);
    Open();
    int factor = 0;
    // The presenter's factor when the chart pages connect it, else the test's.
    if (!tab().ScaleFactor) {
        tab().ScaleFactor = [&] { return factor; };
        tab().SetScaleFactor = [&](int pFactor) { factor = pFactor; };
    }
    // A value other than 1, so that the reset by choosing a pair can be seen.
    tab().SetScaleFactor(30);
    CompareLeftAndRight();
    EXPECT_EQ(tab().ScaleFactor(), 1);
    EXPECT_FALSE(tab().ZoomOutButton->isEnabled());
    // Steps of ten from the plain scale: 1, 11, 21 and back to 11.
    tab().ZoomInButton->click();
    EXPECT_EQ(tab().ScaleFactor(), 11);
    EXPECT_TRUE(tab().ZoomOutButton->isEnabled());
    tab().ZoomInButton->click();
    EXPECT_EQ(tab().ScaleFactor(), 21);
    tab().ZoomOutButton->click();
    EXPECT_EQ(tab().ScaleFactor(), 11);
    EXPECT_TRUE(tab().ZoomOutButton->isEnabled());
    // A further step out from 11 does not lead back to 1: the factor stays at 11 and the button
    // goes grey. Here it is the choice of another pair that brings back 1.
    tab().ZoomOutButton->click();
    EXPECT_EQ(tab().ScaleFactor(), 11);
    EXPECT_FALSE(tab().ZoomOutButton->isEnabled());
    // Another pair starts at the plain scale.
    tab().SelectPair(RowOf("big1", "big2"));
    Idle();
    EXPECT_EQ(tab().ScaleFactor(), 1);
}

TEST_P(SimilarFoldersTab, TheActivationQuestionComesOnceAndRestrictedModeWritesNothing)
{
    ScanWithBench(root, cs);
    // The window starts on the Charts page, so that restricted mode can be set before the Similar
    // Folders page is first shown.
    options().fTabIndex = TMainForm::ChartSheet;
    Open(false, false);
    // Restricted: no question, nothing written.
    form->Roots()->SetRestrictedMode(true);
    // Requests are counted from here on; dialogs from opening the window do not matter.
    const qsizetype before = presenter->requests.size();
    ShowPage();
    EXPECT_EQ(presenter->requests.size(), before);
    EXPECT_EQ(tab().EmptyListMessage(),
              "The option to create this statistics is currently not activated for the selected scan.");
    EXPECT_FALSE(form->CurrentRoot()->GetCalcDirTreeSim());
    // Restricted mode must not use up the one question: the warning is still due afterwards.
    EXPECT_TRUE(options().fShowSimFoldersDisplayWarning);
    const QString stored = DirTreeSimColumn();
    form->Roots()->SetRestrictedMode(false);

    // Declined: asked once, never again.
    presenter->answers = {101};
    // Three fills with one answer prepared: only the first may ask.
    for (int i = 0; i < 3; ++i)
        tab().FillSimilarFolders();
    // Counts by the question's text, so that other dialogs do not disturb the result.
    int asked = 0;
    for (const TDialogRequest& request : presenter->requests.mid(before))
        asked += TScriptedPresenter::Texts(request).contains("is currently not activated for scan \"");
    EXPECT_EQ(asked, 1);
    // The question has switched its own option off, which is what keeps the later fills quiet.
    EXPECT_FALSE(options().fShowSimFoldersDisplayWarning);
    EXPECT_FALSE(form->CurrentRoot()->GetCalcDirTreeSim());
    EXPECT_EQ(DirTreeSimColumn(), stored);
    EXPECT_EQ(tab().EmptyListMessage(),
              "The option to create this statistics is currently not activated for the selected scan.");
}

TEST_P(SimilarFoldersTab, AcceptedQuestionTurnsTheStatisticsOnAndAMissingTableSaysSo)
{
    ScanWithBench(root, cs);
    Open(false);
    // 100 accepts, as 101 declines in the case above.
    presenter->answers = {100};
    tab().FillSimilarFolders();
    EXPECT_TRUE(form->CurrentRoot()->GetCalcDirTreeSim());
    // Accepting turns on the checksums too, since the comparison of folders builds on them.
    EXPECT_TRUE(form->CurrentRoot()->GetCalcMD5CheckSums());
    // No search has stored results yet.
    EXPECT_EQ(tab().EmptyListMessage(), "Calculation of \"Similar Folders\" data still in progress.");
    EXPECT_FALSE(tab().Data());
}

TEST_P(SimilarFoldersTab, ADatabaseErrorShowsItsOwnMessage)
{
    ScanAndSearch(root, cs);
    // Replaced before Open, because the page creates its data when it is shown. The return type is
    // written out since a body that only throws gives the compiler nothing to deduce it from.
    TSimilarFoldersTab::CreateData = [](TCustomRootData*) -> std::unique_ptr<TSimilarFolders> {
        throw EBaseDBException(QStringLiteral("lost connection to the results"));
    };
    Open();
    EXPECT_EQ(tab().EmptyListMessage(), "lost connection to the results");
    EXPECT_FALSE(tab().Data());
    EXPECT_TRUE(ListedPairs().isEmpty());
}

TEST_P(SimilarFoldersTab, ARootThatIsNotLocalHasNoStatistics)
{
    ScanAndSearch(root, cs);
    {
        // The block ends the test's use of its connection before the window opens the same
        // database.
        TDBConnectionPtr db = TDBConnection::Create(cs);
        db->Open();
        // A server name makes the scanned root count as not local, without a real remote scan.
        db->Execute("UPDATE ROOTS SET SSH_SERVER_NAME = ?", {QStringLiteral("far.example")});
    }
    Open(false);
    EXPECT_FALSE(form->CurrentRoot()->IsWindowsScan());
    EXPECT_EQ(tab().EmptyListMessage(), "This statistics is only available for Windows file system scans.");
    EXPECT_FALSE(tab().Data());
}

// Under Xvfb: the page with a pair selected.
TEST_P(SimilarFoldersTab, PictureWithAPairSelected)
{
    // Checked first, so that no time goes into a scan when there is nowhere to save the picture.
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    ScanAndSearch(root, cs);
    options().fSimFolderViewsActive = (1 << sfv_Details) | (1 << sfv_TreeMap);
    Open();
    CompareLeftAndRight();
    // A longer wait than elsewhere, to let the treemap finish before the picture is taken.
    Idle(700);
    WidgetTest::SaveScreenShot(form.get(), "similar-folders");
}

} // namespace

// Runs every case once for each engine, with EngineName supplying the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, SimilarFoldersTab, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
