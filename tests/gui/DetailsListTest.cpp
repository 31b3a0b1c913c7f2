// The Details list over a scanned folder: by folder its sub-folders and own
// files with the fixture's names and sizes, flat only the branch's files (a
// sibling's files never), the rows in the element's order; icons in the first
// visible column, ghosted and grey for a vanished file, the share as a bar,
// multi-line hints; a fill asked for while one runs replaces it; pictures
// of both when a screenshot folder is given.
#include "GatewayFixture.h"
#include "StartedProgram.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MemoryNodeTree.h"
#include "ProgramOptionsGuard.h"
#include "RegUtils.h"
#include "RootList.h"
#include "ScriptedDialogPresenter.h"
#include "SystemImageList.h"
#include "TreeNodeHost.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTest>

#include <functional>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

namespace {

class TDetailsHost : public TShownRootHost {
public:
    TDetailsHost() { ShownTree = &Tree; }
    bool GreyOutDeletedFiles() override { return GreyOut; }
    TMemoryNodeTree Tree;
    bool GreyOut = true;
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
        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
        top->ExpandTreeNode(host.Tree, nullptr, true, false);
        for (const auto& child : top->LoadedChildren())
            if (child->GetName() == "a")
                a = dynamic_cast<TFolderDataHM*>(child.get());
        ASSERT_NE(a, nullptr);
        a->ExpandTreeNode(host.Tree, nullptr, true, false);
        list.SetColumns({vt_Name, vt_Size, vt_Percent, vt_LastChange, vt_FullPath});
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
    // Columns in the set's order: name, size, share, change date, path.
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellText(row, 0) == "one.bin") {
            EXPECT_EQ(list.ElementOf(list.Model()->Root()->Children[row].get())->GetRealSize(), 1000);
            EXPECT_TRUE(list.CellText(row, 3).startsWith("2021-03-04 12:30"))
                << list.CellText(row, 3).toStdString();
            EXPECT_EQ(list.CellText(row, 4), folder + "/a/one.bin");
        }
    }
    Picture("details-by-folder.png");
}

TEST_P(DetailsListTest, FlatListsOnlyTheBranchFiles)
{
    Fill(a, true);
    EXPECT_EQ(Names(), (QStringList{"one.bin", "two.bin"}));
    // Shares are of the listed branch (a deeper file's folder is not loaded),
    // bars and texts alike.
    double whole = 0;
    for (int row = 0; row < 2; ++row) {
        const double fraction = list.Model()->index(row, 2).data(TDetailsList::BarFractionRole).toDouble();
        EXPECT_NEAR(list.CellText(row, 2).section(u' ', 0, 0).toDouble(), fraction * 100, 0.5)
            << list.CellText(row, 2).toStdString();
        whole += fraction;
    }
    EXPECT_NEAR(whole, 1.0, 1e-6);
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

TEST_P(DetailsListTest, IconsBarsAndGreyRowsComeFromTheElements)
{
    Fill(a, false);
    const int file = list.CellText(0, 0) == "one.bin" ? 0 : 1;
    const int sub = 1 - file;
    auto data = [&](int row, int column, int role) { return list.Model()->index(row, column).data(role); };
    // Icons only in the first visible column: the folder's and the file type's.
    EXPECT_EQ(data(sub, 0, TDetailsList::ImageIndexRole).toInt(), TKovSystemImageList::GetFolderIconNumber());
    EXPECT_GE(data(file, 0, TDetailsList::ImageIndexRole).toInt(), 0);
    EXPECT_EQ(data(file, 0, TDetailsList::OverlayRole).toInt(), -1);
    EXPECT_FALSE(data(file, 1, TDetailsList::ImageIndexRole).isValid());
    list.header()->moveSection(list.header()->visualIndex(4), 0);
    EXPECT_EQ(list.FirstVisibleColumn(), 4);
    EXPECT_TRUE(data(file, 4, TDetailsList::ImageIndexRole).isValid());
    EXPECT_FALSE(data(file, 0, TDetailsList::ImageIndexRole).isValid());
    list.header()->hideSection(4);
    EXPECT_EQ(list.FirstVisibleColumn(), 0);
    list.header()->showSection(4);
    list.header()->moveSection(list.header()->visualIndex(4), 4);

    // The bar shows the share its text gives; the two rows make up the folder.
    double whole = 0;
    for (int row : {file, sub}) {
        const double fraction = data(row, 2, TDetailsList::BarFractionRole).toDouble();
        EXPECT_GT(fraction, 0);
        EXPECT_NEAR(list.CellText(row, 2).section(u' ', 0, 0).toDouble(), fraction * 100, 0.5)
            << list.CellText(row, 2).toStdString();
        whole += fraction;
    }
    EXPECT_NEAR(whole, 1.0, 1e-6);
    EXPECT_FALSE(data(file, 1, TDetailsList::BarFractionRole).isValid());

    // Present: plain text, a clear icon.
    EXPECT_NE(data(file, 0, Qt::ForegroundRole).value<QBrush>().color(), TreeNodeHost().GrayTextColor());
    EXPECT_FALSE(data(file, 0, TDetailsList::GhostedRole).toBool());
    // Vanished from disk: grey text and a ghosted icon, while the option
    // greys deleted files out.
    ASSERT_TRUE(QFile::remove(folder + "/a/one.bin"));
    Fill(a, false);
    const int gone = list.CellText(0, 0) == "one.bin" ? 0 : 1;
    EXPECT_EQ(data(gone, 1, Qt::ForegroundRole).value<QBrush>().color(), TreeNodeHost().GrayTextColor());
    EXPECT_TRUE(data(gone, 0, TDetailsList::GhostedRole).toBool());
    EXPECT_FALSE(data(1 - gone, 0, TDetailsList::GhostedRole).toBool());
    host.GreyOut = false;
    Fill(a, false);
    EXPECT_FALSE(data(list.CellText(0, 0) == "one.bin" ? 0 : 1, 0, TDetailsList::GhostedRole).toBool());
}

// The window answers while the list's rows are read: a fill asked for then
// (the tree's delayed selection change, a reload) is the one that shows;
// the interrupted fill adds nothing.
TEST_P(DetailsListTest, AFillStartedWhileFillingReplacesTheInterruptedOne)
{
    auto request = [&](TBaseDataHM* selection) {
        TDetailsList::TFillRequest result;
        result.Selection = selection;
        result.Connection = db->GetDBConnection();
        return result;
    };
    TFolderDataHM* b = nullptr;
    for (const auto& child : top->LoadedChildren())
        if (child->GetName() == "b")
            b = dynamic_cast<TFolderDataHM*>(child.get());
    ASSERT_NE(b, nullptr);
    const struct {
        const char* What;
        bool Clear;
        TFolderDataHM* Selection;
        QStringList Names;
    } cases[] = {
        {"the same folder again", false, a, {"deep", "one.bin"}},
        {"another folder after a clear", true, b, {"other.bin"}},
    };
    for (const auto& c : cases) {
        list.Clear();
        bool ran = false;
        // Handled while the first fill's rows are read.
        QTimer::singleShot(0, &list, [&] {
            ran = true;
            if (c.Clear)
                list.Clear();
            list.Fill(request(c.Selection));
        });
        EXPECT_FALSE(list.Fill(request(a))) << c.What;
        ASSERT_TRUE(ran) << c.What;
        EXPECT_EQ(Names(), c.Names) << c.What;
    }
}

TEST(DetailsListHint, RunsOfThreeBlanksBecomeLines)
{
    const struct {
        QString text, hint;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"  two blanks stay  ", "  two blanks stay  "},
        {"first   second", "first\nsecond"},
        {"a     b", "a\nb"},  // the two blanks after the break go
        {"a      b", "a\n\nb"}, // two runs: an empty line
        {"   lead   tail   ", "lead\ntail"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDetailsList::HintOf(c.text), c.hint) << c.text.toStdString();
}

TEST_P(DetailsListTest, HintsAreTheCellTextsAndComeQuickly)
{
    Fill(a, false);
    for (int row = 0; row < list.RowCount(); ++row)
        EXPECT_EQ(list.Model()->index(row, 4).data(Qt::ToolTipRole).toString(), list.CellText(row, 4));
    EXPECT_EQ(list.viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, list.viewport()),
              TDetailsList::HintPauseMs);
}

INSTANTIATE_TEST_SUITE_P(Engines, DetailsListTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

namespace {

// The program's Details page shown, as a click on its tab shows it, and its
// rows there.
TDetailsList* ShownDetails(TMainForm& pForm)
{
    pForm.MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    TDetailsList* list = pForm.DetailsList();
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() > 0; }));
    return list;
}

bool ColumnShown(TDetailsList* pList, TViewType pType)
{
    const int column = pList->ColumnOfViewType(pType);
    return column >= 0 && !pList->header()->isSectionHidden(column);
}

} // namespace

// In the started program: "Show Details Flat" shows the Full Path column and
// turning it off takes it away again; the flat list's file rows count no
// files or folders; a caption is never cut; a sort by Name chosen on the
// header is the list's sort at the next start.
TEST(DetailsListInTheProgram, FlatModeColumnsCaptionsAndTheSortKeptAcrossARestart)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("details-program");
    const QString folder = data + "/scanned";
    // b.bin the largest: by size it comes before a.txt, by name after.
    for (const auto& [name, size] : {std::pair{"b.bin", 50000}, std::pair{"a.txt", 100},
                                     std::pair{"sub/c.txt", 100}, std::pair{"sub/deeper/d.txt", 100}})
        TestEnv::writeFile(folder + "/" + name, QByteArray(size, 'x'));
    const QString cs = StartedProgram::NewProgramDatabase(*guard.Get(), data + "/details.fdb");
    ScanWithBench(folder, cs);

    StartedProgram::Run({"Harrowmere", folder}, [&](TMainForm& pForm) {
        ASSERT_TRUE(StartedProgram::WaitForRoot(pForm));
        TDetailsList* list = ShownDetails(pForm);
        QHeaderView* header = list->header();
        const int percent = list->ColumnOfViewType(vt_Percent);
        ASSERT_TRUE(ColumnShown(list, vt_Percent));
        const QString caption = list->Model()->headerData(percent, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(header->sectionSize(percent), header->fontMetrics().horizontalAdvance(caption))
            << caption.toStdString();
        EXPECT_FALSE(ColumnShown(list, vt_FullPath));

        QAction* flat = StartedProgram::Command(pForm, "Show Details Flat");
        ASSERT_TRUE(flat);
        flat->trigger();
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() == 4; }));
        EXPECT_TRUE(ColumnShown(list, vt_FullPath));
        for (int row = 0; row < list->RowCount(); ++row)
            for (TViewType type : {vt_Files, vt_Folders})
                EXPECT_EQ(list->CellText(row, list->ColumnOfViewType(type)), QString())
                    << list->CellText(row, 0).toStdString();
        flat->trigger();
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() == 3; }));
        EXPECT_FALSE(ColumnShown(list, vt_FullPath));

        // A click on the Name column's header.
        const int name = list->ColumnOfViewType(vt_Name);
        list->scrollTo(list->model()->index(0, name));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2,
                                 header->height() / 2));
        EXPECT_EQ(header->sortIndicatorSection(), name);
    });
    StartedProgram::Run({"Harrowmere", folder}, [&](TMainForm& pForm) {
        ASSERT_TRUE(StartedProgram::WaitForRoot(pForm));
        TDetailsList* list = ShownDetails(pForm);
        EXPECT_FALSE(ColumnShown(list, vt_FullPath));
        EXPECT_EQ(list->header()->sortIndicatorSection(), list->ColumnOfViewType(vt_Name));
        EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QStringList names;
        for (int row = 0; row < list->RowCount(); ++row)
            names << list->CellText(row, list->ColumnOfViewType(vt_Name));
        EXPECT_LT(names.indexOf("a.txt"), names.indexOf("b.bin")) << names.join(' ').toStdString();
    });
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    QDir(data).removeRecursively();
}
