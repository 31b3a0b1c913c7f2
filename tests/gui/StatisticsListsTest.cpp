// The Extensions, Users and Top 100 Files lists of the main window over a
// scanned folder, and the handling every list tab shares: the rows equal
// what the disk holds per extension and per owner (a stray uid as the
// system's unknown-owner name), grouping sums its extensions, the biggest
// files of the root and of a folder; selected rows adding up in the status
// bar; which list is active on which tab; the
// header click sorting text ascending and numbers descending first and the
// same column reversing; Ctrl+A; incremental search; removing rows below a
// path by whole segments; pictures of the three lists.
#include "ScannedWindowFixture.h"
#include "StartedProgramFixture.h"

#include "DetailsList.h"
#include "ElementDataHM.h"
#include "Exceptions.h"
#include "GroupedList.h"
#include "MainStatusBar.h"
#include "OptionObjects.h"
#include "PopupTexts.h"
#include "SimilarFoldersTab.h"
#include "SizeArrays.h"
#include "StandardFileTypes.h"
#include "TreeTextExport.h"
#include "ViewTypeList.h"
#include "SearchOptions.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <map>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

// Sums of a key as find sees them: bytes, allocated bytes, files.
struct TDiskSums {
    qint64 Size = 0;
    qint64 Allocated = 0;
    int Files = 0;
    bool operator==(const TDiskSums&) const = default;
};

// The uid the fixture gives a file of nobody's.
constexpr uid_t StrayUid = 54321;

class StatisticsLists : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        folder = base + "/stats";
        for (const auto& [name, size] : {std::pair{"a.txt", 1000}, std::pair{"b.TXT", 5000},
                                         std::pair{"song.mp3", 70000}, std::pair{"noext", 30},
                                         std::pair{"sub/c.txt", 20000}, std::pair{"sub/pic.png", 9000},
                                         std::pair{"sub/deep/d.mp3", 123456}, std::pair{"subway/e.txt", 400}})
            WriteFile(folder + "/" + name, size);
        // A file of an owner the system does not know.
        strayOwner = geteuid() == 0 && chown(QFile::encodeName(folder + "/sub/pic.png").constData(), StrayUid,
                                             StrayUid) == 0;
        ScanWithBench(folder, cs);
        Open(folder);
    }

    // find's sums below the folder, per key.
    std::map<QString, TDiskSums> DiskSums(const std::function<QString(const QString&, const struct stat&)>& pKey)
    {
        std::map<QString, TDiskSums> sums;
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            struct stat st {};
            EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
            TDiskSums& sum = sums[pKey(path, st)];
            sum.Size += st.st_size;
            sum.Allocated += qint64(st.st_blocks) * 512;
            ++sum.Files;
        }
        return sums;
    }
    static std::map<QString, TDiskSums> ListSums(TGroupedList* pList, TAssocSizeArray* pArray)
    {
        std::map<QString, TDiskSums> sums;
        for (const auto& row : pList->Model()->Root()->Children) {
            const QString key = pList->KeyOf(row.get());
            const TBasicSizeData* data = pArray->Find(key);
            EXPECT_NE(data, nullptr) << key.toStdString();
            if (data)
                sums[key] = {data->Size, data->Allocated, data->Files};
        }
        return sums;
    }
    TGroupedList* ShowGrouped(int pPage)
    {
        form->MainPageControl->setCurrentIndex(pPage);
        QApplication::processEvents();
        return dynamic_cast<TGroupedList*>(pPage == TMainForm::ExtensionsSheet ? form->ExtensionsList
                                                                               : form->UsersList);
    }
    TDetailsList* ShowTopFiles()
    {
        form->MainPageControl->setCurrentIndex(TMainForm::TopFilesSheet);
        QApplication::processEvents();
        return dynamic_cast<TDetailsList*>(form->TopFilesList);
    }
    static QStringList Column(TVirtualStringTreeEx* pList, int pColumn)
    {
        QStringList texts;
        for (const auto& row : pList->Model()->Root()->Children)
            texts << pList->Model()->OnGetText(row.get(), pColumn);
        return texts;
    }
    static QStringList Paths(TDetailsList* pList)
    {
        QStringList paths;
        for (TBaseDataHM* element : pList->Elements())
            paths << element->GetFullPath();
        return paths;
    }
    // find's biggest files below the path, largest first.
    QStringList BiggestBelow(const QString& pPath, int pCount)
    {
        QList<std::pair<qint64, QString>> files;
        QDirIterator it(pPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << std::pair{QFileInfo(path).size(), path};
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList paths;
        for (int i = 0; i < std::min(pCount, int(files.size())); ++i)
            paths << files[i].second;
        return paths;
    }

    QString folder;
    bool strayOwner = false;
};

} // namespace

TEST_F(StatisticsLists, ExtensionRowsAreTheDisksSumsPerExtension)
{
    form->Options()->fGroupExtensionsByFileType = false;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    const auto expected = DiskSums([](const QString& pPath, const struct stat&) {
        return TExtensionSizeArray::ExtensionKey(pPath);
    });
    EXPECT_EQ(ListSums(list, top->GetExtensionSizeArray()), expected);
    // Upper and lower case are one extension; no extension is "(none)".
    EXPECT_TRUE(Column(list, 0).contains(".txt"));
    EXPECT_TRUE(Column(list, 0).contains("(none)"));
    EXPECT_FALSE(Column(list, 0).contains(".TXT"));
    EXPECT_EQ(form->GetActiveList(), list);
    // The first sort: by size, largest first.
    EXPECT_EQ(list->KeyOf(list->Model()->Root()->FirstChild()), ".mp3");
}

TEST_F(StatisticsLists, GroupRowsSumTheirExtensionsAndLeaveOutWhatNoGroupTakes)
{
    TFileTypeGroupList* groups = form->Options()->fFileTypes;
    ASSERT_NE(groups, nullptr);
    form->Options()->fGroupExtensionsByFileType = true;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Grouped());
    TExtensionSizeArray* extensions = top->GetExtensionSizeArray();
    // The group that takes an extension's files.
    const auto groupOf = [&](const QString& pKey) {
        return groups->IndexOfFile(pKey == "." ? QStringLiteral("file") : "file" + pKey);
    };
    int listed = 0;
    for (const auto& group : list->Model()->Root()->Children) {
        const int index = list->GroupOf(group.get());
        ASSERT_GE(index, 0);
        qint64 size = 0;
        int files = 0;
        for (const auto& row : group->Children) {
            const QString key = list->KeyOf(row.get());
            EXPECT_EQ(groupOf(key), index) << key.toStdString();
            size += extensions->Find(key)->Size;
            files += extensions->Find(key)->Files;
            ++listed;
        }
        // The group's own columns are its extensions' sums.
        EXPECT_EQ(list->CellText(group.get(), 4).trimmed(), QString::number(files));
        EXPECT_EQ(list->CellText(group.get(), 0), groups->GroupAt(index).Caption());
        EXPECT_GT(size, 0);
    }
    int taken = 0;
    for (const QString& key : extensions->Keys())
        taken += groupOf(key) >= 0 ? 1 : 0;
    EXPECT_EQ(listed, taken);
}

// Several selected rows add up in the status bar: the count of rows and
// their bytes (or files, in the Files view). A file-type group row adds
// nothing of its own; its selected extensions count once. One selected row
// shows the folder's file count again.
TEST_F(StatisticsLists, SelectedRowsAddUpInTheStatusBar)
{
    form->Options()->SetViewType(vt_Size);
    form->Options()->SetSizeUnit(suByte);
    form->Options()->fGroupExtensionsByFileType = false;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    const auto sums = DiskSums([](const QString& pPath, const struct stat&) {
        return TExtensionSizeArray::ExtensionKey(pPath);
    });
    const auto panel = [&](int pPanel) { return form->StatusBar()->PanelText(pPanel); };
    const auto number = [](QString pText) { return pText.remove(QRegularExpression("[^0-9]")).toLongLong(); };
    const auto select = [&](const std::function<bool(const TVirtualNode*)>& pTakes) {
        // The first row replaces the selection: the list never stays without one.
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        for (TVirtualNode* node = list->Model()->Root()->FirstChild(); node; node = node->NextInTree())
            if (pTakes(node)) {
                list->selectionModel()->select(list->Model()->IndexOf(node), how | QItemSelectionModel::Rows);
                how = QItemSelectionModel::Select;
            }
    };

    const QStringList keys{".txt", ".mp3", ".png"};
    select([&](const TVirtualNode* pNode) { return keys.contains(list->KeyOf(pNode)); });
    TDiskSums expected;
    for (const QString& key : keys) {
        expected.Size += sums.at(key).Size;
        expected.Files += sums.at(key).Files;
    }
    EXPECT_TRUE(WaitFor([&] { return panel(1) == "3 Objects" && number(panel(2)) == expected.Size; }))
        << panel(1).toStdString() << " | " << panel(2).toStdString();
    form->Options()->SetViewType(vt_Files);
    form->UpdateSelectionStatus();
    EXPECT_EQ(panel(2), QString::number(expected.Files) + " Files");
    form->Options()->SetViewType(vt_Size);

    select([&](const TVirtualNode* pNode) { return list->KeyOf(pNode) == ".png"; });
    EXPECT_TRUE(WaitFor([&] { return panel(1).endsWith(" Files") && panel(2).isEmpty(); }))
        << panel(1).toStdString() << " | " << panel(2).toStdString();
    EXPECT_EQ(number(panel(1)), top->GetFileCount());

    // Grouped: the group of .txt with its extension, and .mp3's row alone.
    form->Options()->fGroupExtensionsByFileType = true;
    form->RefreshExtensionsList();
    ASSERT_TRUE(list->Grouped());
    const int txtGroup = form->Options()->fFileTypes->IndexOfFile("x.txt");
    ASSERT_GE(txtGroup, 0);
    ASSERT_NE(form->Options()->fFileTypes->IndexOfFile("x.mp3"), txtGroup);
    select([&](const TVirtualNode* pNode) {
        return list->GroupOf(pNode) == txtGroup || (pNode->Parent && list->GroupOf(pNode->Parent) == txtGroup &&
                                                    list->KeyOf(pNode) == ".txt") ||
               list->KeyOf(pNode) == ".mp3";
    });
    EXPECT_TRUE(WaitFor([&] {
        return panel(1) == "3 Objects" && number(panel(2)) == sums.at(".txt").Size + sums.at(".mp3").Size;
    })) << panel(1).toStdString() << " | " << panel(2).toStdString();
}

TEST_F(StatisticsLists, OwnerRowsAreTheDisksSumsPerOwner)
{
    TGroupedList* list = ShowGrouped(TMainForm::UsersSheet);
    ASSERT_NE(list, nullptr);
    // find's "%u": the account's name, the system's unknown-owner form without one.
    const auto expected = DiskSums([](const QString&, const struct stat& pStat) {
        const passwd* account = getpwuid(pStat.st_uid);
        return account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("S-1-22-1-%1").arg(pStat.st_uid);
    });
    EXPECT_EQ(ListSums(list, top->GetUserSizeArray()), expected);
    if (strayOwner) {
        EXPECT_TRUE(Column(list, 0).contains(QStringLiteral("S-1-22-1-%1").arg(StrayUid)));
    }
    // A folder without quotas says so.
    const int usage = list->ColumnOfViewType(vt_UserQuotaUsage);
    ASSERT_GE(usage, 0);
    EXPECT_EQ(list->CellText(list->Model()->Root()->FirstChild(), usage), QStringLiteral("not available"));
}

TEST_F(StatisticsLists, TopFilesAreTheRootsBiggestAndPerFolderTheFoldersOnly)
{
    form->Options()->fTopFilesCount = 3;
    form->Options()->fTopFilesLoadPerDirectory = false;
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Paths(list), BiggestBelow(folder, 3));
    EXPECT_EQ(form->GetActiveList(), list);

    // Per folder: "sub" holds only its own branch (never "subway").
    form->Options()->fTopFilesLoadPerDirectory = true;
    form->Options()->fTopFilesCount = 100;
    ASSERT_TRUE(form->SelectPathInTree(folder + "/sub"));
    ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData()->GetFullPath() == folder + "/sub"; }));
    form->FillSelectedSheet();
    EXPECT_EQ(Paths(list), BiggestBelow(folder + "/sub", 100));
}

TEST_F(StatisticsLists, DeletingTopFilesMarksOnlyWhatLeftTheDisk)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    const qint64 before = top->GetRealSize();
    const auto select = [&](const QString& pPath) {
        list->selectionModel()->clearSelection();
        const int row = int(Paths(list).indexOf(pPath));
        ASSERT_GE(row, 0);
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const auto stored = [&](const QString& pName) {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows = c->Query("SELECT DELETION_TIME FROM B_1_FILES WHERE CURRENT_NAME = ?", {pName});
        return rows->Eof() ? QVariant(QStringLiteral("no row")) : rows->Field(0);
    };
    // Cancelled: nothing changes.
    presenter->answers = {mrNo};
    select(folder + "/song.mp3");
    form->DeleteSelectedTopFiles(true, true);
    EXPECT_TRUE(QFile::exists(folder + "/song.mp3"));
    EXPECT_TRUE(stored("song.mp3").isNull());
    EXPECT_TRUE(Paths(list).contains(folder + "/song.mp3"));
    // Done: the file, its row and the root's own list lose it.
    presenter->answers = {mrYes};
    select(folder + "/sub/deep/d.mp3");
    form->DeleteSelectedTopFiles(true, true);
    EXPECT_FALSE(QFile::exists(folder + "/sub/deep/d.mp3"));
    EXPECT_FALSE(stored("d.mp3").isNull());
    EXPECT_FALSE(Paths(list).contains(folder + "/sub/deep/d.mp3"));
    EXPECT_EQ(top->GetRealSize(), before - 123456);
    form->ClearStatisticsLists();
    form->FillTopFilesList(true);
    EXPECT_FALSE(Paths(list).contains(folder + "/sub/deep/d.mp3"));
    EXPECT_TRUE(Paths(list).contains(folder + "/song.mp3"));
}

TEST_F(StatisticsLists, TheListsFollowTheTreesSelection)
{
    form->Options()->fGroupExtensionsByFileType = false;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(form->SelectPathInTree(folder + "/subway"));
    ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData()->GetFullPath() == folder + "/subway"; }));
    ASSERT_TRUE(WaitFor([&] { return Column(list, 0) == QStringList({".txt"}); }, 3000)) << Column(list, 0).join(' ').toStdString();
    // The Details tab shows the new selection's rows as well.
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    QApplication::processEvents();
    EXPECT_EQ(Column(form->DetailsList(), 0), QStringList({"e.txt"}));
}

TEST_F(StatisticsLists, OpenContainingFolderNeedsASelectedElementOfAListThatHasThem)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    list->selectionModel()->clearSelection();
    form->UpdateListActions();
    EXPECT_FALSE(form->OpenFolderAction->isEnabled());
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(form->OpenFolderAction->isEnabled());
    EXPECT_TRUE(form->DeleteTopFilesAction->isEnabled());
    // Without check boxes there is nothing to check.
    EXPECT_FALSE(form->CheckSelectedItemsAction->isEnabled());
    // Extension rows are no elements.
    TGroupedList* extensions = ShowGrouped(TMainForm::ExtensionsSheet);
    extensions->selectAll();
    form->UpdateListActions();
    EXPECT_FALSE(form->OpenFolderAction->isEnabled());
}

TEST_F(StatisticsLists, RowsBelowAPathGoByWholeSegments)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    form->RemoveTopFilesBelowPath(folder + "/sub");
    const QStringList left = Paths(list);
    EXPECT_TRUE(left.contains(folder + "/subway/e.txt"));
    for (const QString& path : left)
        EXPECT_FALSE(path.startsWith(folder + "/sub/")) << path.toStdString();
    EXPECT_EQ(left.size(), 5);
}

TEST_F(StatisticsLists, HeaderClicksSortTextUpNumbersDownAndTheSameColumnReverses)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    struct TCase {
        TViewType ViewType;
        Qt::SortOrder First;
    };
    for (const TCase& c : {TCase{vt_Name, Qt::AscendingOrder}, TCase{vt_Size, Qt::DescendingOrder},
                           TCase{vt_PathWithoutName, Qt::AscendingOrder}, TCase{vt_LastChange, Qt::DescendingOrder}}) {
        SCOPED_TRACE(ViewTypeName(c.ViewType).toStdString());
        const int column = list->ColumnOfViewType(c.ViewType);
        ASSERT_GE(column, 0);
        // Another column first, so that this click is a first one.
        form->SortListByViewType(list, c.ViewType == vt_Name ? vt_Size : vt_Name);
        ClickHeader(list, column);
        EXPECT_EQ(list->header()->sortIndicatorSection(), column);
        EXPECT_EQ(list->header()->sortIndicatorOrder(), c.First);
        ClickHeader(list, column);
        EXPECT_NE(list->header()->sortIndicatorOrder(), c.First);
    }
    // Sizes descending: the rows follow the indicator.
    form->SortListByViewType(list, vt_Size);
    QList<qint64> sizes;
    for (TBaseDataHM* element : list->Elements())
        sizes << element->GetRealSize();
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
    // A tree that is no list tab.
    TVirtualStringTreeEx stranger;
    EXPECT_THROW(form->ListHeaderClick(&stranger, 0), EUnknownValueException);
}

TEST_F(StatisticsLists, TheWindowsSortCommandSortsTheLists)
{
    form->Options()->fGroupExtensionsByFileType = false;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    form->SortActionExecute(0); // "Sort By Name"
    EXPECT_EQ(list->header()->sortIndicatorSection(), list->ColumnOfViewType(vt_Name));
    QStringList names = Column(list, 0);
    EXPECT_EQ(names.first(), "(none)");
    EXPECT_EQ(names.last(), ".txt");
    form->SortActionExecute(1); // "Sort By Size", the view type shown
    EXPECT_EQ(list->header()->sortIndicatorSection(), list->ColumnOfViewType(form->CurrentViewType()));
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(Column(list, 0).first(), ".mp3");
}

TEST_F(StatisticsLists, EveryListTabNamesItsListAndOtherTabsNone)
{
    struct TCase {
        int Page;
        std::function<TVirtualStringTreeEx*()> List;
    };
    ShowDetails();
    const TCase cases[] = {
        {TMainForm::DetailsSheet, [&] { return static_cast<TVirtualStringTreeEx*>(form->DetailsList()); }},
        {TMainForm::ExtensionsSheet, [&] { return form->ExtensionsList; }},
        {TMainForm::UsersSheet, [&] { return form->UsersList; }},
        {TMainForm::TopFilesSheet, [&] { return form->TopFilesList; }},
        {TMainForm::SimilarFoldersTab,
         [&] { return static_cast<TVirtualStringTreeEx*>(form->SimilarFolders()->SimFoldersList); }},
        {TMainForm::ChartSheet, [] { return nullptr; }},
        {TMainForm::HistorySheet, [] { return nullptr; }},
    };
    for (const TCase& c : cases) {
        form->MainPageControl->setCurrentIndex(c.Page);
        QApplication::processEvents();
        EXPECT_EQ(form->GetActiveList(), c.List()) << c.Page;
        if (c.List()) {
            EXPECT_NE(form->ViewTypeListOf(c.List()), nullptr) << c.Page;
        }
    }
}

TEST_F(StatisticsLists, CtrlASelectsAllAndTypingFindsARow)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedElements().size(), list->RowCount());
    // Logical order: "song" is found from its first letters, any case.
    list->selectionModel()->clearSelection();
    QTest::keyClicks(list, "SO");
    const QList<TBaseDataHM*> found = list->SelectedElements();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->GetName(), QStringLiteral("song.mp3"));
    EXPECT_EQ(TMainForm::ListIncrementalSearch("file10.txt", "FILE1"), 0);
    EXPECT_LT(TMainForm::ListIncrementalSearch("file10.txt", "file9"), 0);
    EXPECT_GT(TMainForm::ListIncrementalSearch("song.mp3", "a"), 0);
}

TEST_F(StatisticsLists, PicturesOfTheThreeLists)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    form->Options()->fGroupExtensionsByFileType = true;
    for (const auto& [page, name] : {std::pair{int(TMainForm::ExtensionsSheet), "list-extensions"},
                                     std::pair{int(TMainForm::UsersSheet), "list-users"},
                                     std::pair{int(TMainForm::TopFilesSheet), "list-top-files"}}) {
        form->MainPageControl->setCurrentIndex(page);
        WaitFor([] { return false; }, 700);
        WidgetTest::SaveScreenShot(form.get(), name);
    }
}

// The limit command takes the selected rows' patterns, not when every row is
// selected; "Show All" removes the key's limit again.
TEST_F(StatisticsLists, TheListsLimitTheTreeToTheirSelectedRowsAndShowAllAgain)
{
    form->Options()->fGroupExtensionsByFileType = false;
    TGroupedList* list = ShowGrouped(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    const QString mp3 = top->GetExtensionSizeArray()->GetPattern(".mp3");
    ASSERT_FALSE(mp3.isEmpty());
    TVirtualNode* row = nullptr;
    for (const auto& node : list->Model()->Root()->Children)
        if (list->KeyOf(node.get()) == ".mp3")
            row = node.get();
    ASSERT_NE(row, nullptr);

    // Every row selected hides nothing: no limit.
    list->selectAll();
    form->UpdateListLimitActions();
    EXPECT_FALSE(form->LimitTreeByGroupedDataAction->isEnabled());
    form->LimitTreeByGroupedDataActionExecute(false);
    EXPECT_FALSE(form->Options()->InSearchMode());

    list->clearSelection();
    list->selectionModel()->select(list->Model()->IndexOf(row),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form->UpdateListLimitActions();
    EXPECT_TRUE(form->LimitTreeByGroupedDataAction->isEnabled());
    EXPECT_FALSE(form->UnLimitTreeByGroupedDataAction->isEnabled());
    form->LimitTreeByGroupedDataAction->trigger();
    const QStringList patterns{mp3};
    EXPECT_TRUE(form->Options()->SearchOptions()->StringsOptionExists(vt_FileType, &patterns));
    ShowGrouped(TMainForm::ExtensionsSheet);
    form->UpdateListLimitActions();
    EXPECT_TRUE(form->UnLimitTreeByGroupedDataAction->isEnabled());
    form->UnLimitTreeByGroupedDataAction->trigger();
    EXPECT_FALSE(form->Options()->InSearchMode());

    // The Users list's captions and key.
    TGroupedList* users = ShowGrouped(TMainForm::UsersSheet);
    ASSERT_NE(users, nullptr);
    form->UpdateListLimitActions();
    EXPECT_EQ(form->LimitTreeByGroupedDataAction->text(), "Limit to This User");
    EXPECT_EQ(form->ActiveListLimitKey(), int(vt_Owner));
}

namespace {

// The rows of the paths selected, the first current. (A list left without
// a selection selects its current row again: the first path replaces the
// selection.)
void SelectPaths(TDetailsList* pList, const QStringList& pPaths)
{
    QList<TBaseDataHM*> elements = pList->Elements();
    for (const QString& path : pPaths)
        for (int row = 0; row < elements.size(); ++row)
            if (elements[row]->GetFullPath() == path) {
                const QModelIndex index = pList->model()->index(row, 0);
                pList->selectionModel()->select(index, (path == pPaths.first() ? QItemSelectionModel::ClearAndSelect
                                                                               : QItemSelectionModel::Select) |
                                                           QItemSelectionModel::Rows);
                if (path == pPaths.first())
                    pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            }
}

// The open editor of a list's cell.
QLineEdit* CellEditor(QTreeView* pList)
{
    for (QLineEdit* editor : pList->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// The menu entries without their " (off)".
QStringList Entries(QStringList pTexts)
{
    for (QString& text : pTexts)
        text.remove(QStringLiteral(" (off)"));
    return pTexts;
}

} // namespace

// The Top 100 Files rows are files: their pop-up is the shell's menu of the
// selected files with the list's items (the items alone in restricted
// mode), and a drag carries the files' URLs.
TEST_F(StatisticsLists, TopFilesOfferTheShellsMenuAndDragTheirURLs)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    QStringList chosen{folder + "/song.mp3", folder + "/a.txt"};
    SelectPaths(list, chosen);
    const QPoint at = list->visualRect(list->selectionModel()->currentIndex()).center();
    QStringList texts = PopupTexts([&] { form->TopFilesListContextPopup(at); });
    for (const char* entry : {"&Open", "Cu&t", "&Copy", "&Delete", "Copy as Pat&h", "P&roperties", "Harrowmere",
                              "Open Containing Folder", "Delete"})
        EXPECT_TRUE(Entries(texts).contains(entry)) << entry << "\n" << texts.join('|').toStdString();
    // One name at a time.
    EXPECT_TRUE(texts.contains("Rena&me (off)")) << texts.join('|').toStdString();
    form->Roots()->SetRestrictedMode(true);
    texts = PopupTexts([&] { form->TopFilesListContextPopup(at); });
    EXPECT_FALSE(Entries(texts).contains("&Open")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Harrowmere")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Delete (off)")) << texts.join('|').toStdString();
    form->Roots()->SetRestrictedMode(false);

    EXPECT_EQ(list->model()->mimeTypes(), QStringList{"text/uri-list"});
    std::unique_ptr<QMimeData> data(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    QStringList dragged;
    for (const QUrl& url : data->urls())
        dragged << url.toLocalFile();
    dragged.sort();
    chosen.sort();
    EXPECT_EQ(dragged, chosen);
}

// F2 and the menu's rename edit a Top 100 Files name: the file, its row and
// its stored name change. A name with "/" or a taken one is refused with
// the reason and both names, and the disk keeps what it had.
TEST_F(StatisticsLists, RenamingATopFileChangesDiskRowAndStoreOrSaysWhyNot)
{
    TDetailsList* list = ShowTopFiles();
    ASSERT_NE(list, nullptr);
    const auto rowOf = [&](const QString& pPath) { return list->model()->index(int(Paths(list).indexOf(pPath)), 0); };
    const auto stored = [&](const QString& pName) {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        return c->Query("SELECT COUNT(*) FROM B_1_FILES WHERE CURRENT_NAME = ?", {pName})->Field(0).toInt();
    };
    const struct {
        const char* Name;
        const char* Reason;
    } refused[] = {{"x/y", "syntax is incorrect"}, {"b.TXT", "already exists"}, {"..", "syntax is incorrect"}};
    for (const auto& bad : refused) {
        presenter->requests.clear();
        EXPECT_FALSE(list->model()->setData(rowOf(folder + "/a.txt"), QString(bad.Name), Qt::EditRole)) << bad.Name;
        EXPECT_TRUE(QFile::exists(folder + "/a.txt"));
        ASSERT_FALSE(presenter->requests.isEmpty()) << bad.Name;
        const QString shown = TScriptedPresenter::Texts(presenter->requests.last());
        EXPECT_TRUE(shown.contains(bad.Reason) && shown.contains(QString("\"%1\"").arg(bad.Name)))
            << shown.toStdString();
    }
    EXPECT_EQ(QFileInfo(folder + "/b.TXT").size(), 5000);
    EXPECT_TRUE(Paths(list).contains(folder + "/a.txt"));

    // F2 edits the current row's name; Return renames.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SelectPaths(list, {folder + "/a.txt"});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(list->IsEditing());
    QLineEdit* editor = CellEditor(list);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a.txt");
    editor->setText("renamed a.txt");
    list->itemDelegate()->setModelData(editor, list->model(), list->currentIndex());
    EXPECT_FALSE(QFile::exists(folder + "/a.txt"));
    EXPECT_EQ(QFileInfo(folder + "/renamed a.txt").size(), 1000);
    EXPECT_TRUE(Paths(list).contains(folder + "/renamed a.txt"));
    EXPECT_EQ(stored("renamed a.txt"), 1);
    EXPECT_EQ(stored("a.txt"), 0);

    // The shell menu's rename edits the selected row.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    SelectPaths(list, {folder + "/song.mp3"});
    QStringList selected;
    for (TBaseDataHM* element : list->SelectedElements())
        selected << element->GetFullPath();
    ASSERT_EQ(selected, QStringList{folder + "/song.mp3"});
    const QPoint at = list->visualRect(list->selectionModel()->currentIndex()).center();
    bool chosen = false;
    QStringList offered;
    QTimer::singleShot(200, [&chosen, &offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            offered << action->text() + (action->isEnabled() ? "" : " (off)");
        for (QAction* action : menu->actions())
            if (action->text() == "Rena&me" && action->isEnabled()) {
                chosen = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        if (menu->isVisible())
            menu->close();
    });
    form->TopFilesListContextPopup(at);
    QApplication::processEvents();
    EXPECT_TRUE(chosen) << offered.join('|').toStdString();
    ASSERT_TRUE(list->IsEditing());
    editor = CellEditor(list);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "song.mp3");
    editor->setText("tune.mp3");
    list->itemDelegate()->setModelData(editor, list->model(), list->currentIndex());
    EXPECT_EQ(QFileInfo(folder + "/tune.mp3").size(), 70000);
    EXPECT_TRUE(Paths(list).contains(folder + "/tune.mp3"));

    // Restricted mode renames nothing.
    form->Roots()->SetRestrictedMode(true);
    EXPECT_FALSE(list->model()->flags(rowOf(folder + "/tune.mp3")).testFlag(Qt::ItemIsEditable));
    form->Roots()->SetRestrictedMode(false);
}

// The Details list limits the tree to its selected rows' annotations and
// copies their files; rows without one give nothing; "Show All" removes the
// limit.
TEST_F(StatisticsLists, TheDetailsListLimitsAndCopiesByItsRowsAnnotations)
{
    form->CurrentRoot()->SetShowFiles(true);
    TDetailsList* list = ShowDetails();
    ASSERT_NE(list, nullptr);
    const QString note = QStringLiteral("keep & <share> 'it'");
    for (TBaseDataHM* element : list->Elements())
        if (element->GetName() == "a.txt" || element->GetName() == "song.mp3")
            dynamic_cast<TElementDataHM&>(*element).UpdateAnnotation(note);
    // A row without an annotation limits to nothing.
    SelectPaths(list, {folder + "/b.TXT"});
    form->UpdateListLimitActions();
    EXPECT_EQ(form->ActiveListLimitKey(), int(vt_Annotation));
    EXPECT_EQ(form->LimitTreeByGroupedDataAction->text(), "Limit to This Annotation");
    EXPECT_FALSE(form->LimitTreeByGroupedDataAction->isEnabled());
    EXPECT_FALSE(form->ExportGroupedDataToClipbordAction->isEnabled());

    SelectPaths(list, {folder + "/a.txt", folder + "/b.TXT", folder + "/song.mp3"});
    form->UpdateListLimitActions();
    EXPECT_TRUE(form->LimitTreeByGroupedDataAction->isEnabled());
    QApplication::clipboard()->clear();
    form->ExportGroupedDataToClipbordAction->trigger();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    QStringList copied{lines[1].section(TTreeTextExport::MediaSettings(cmText).GetListSeparator(), 0, 0),
                       lines[2].section(TTreeTextExport::MediaSettings(cmText).GetListSeparator(), 0, 0)};
    copied.sort();
    EXPECT_EQ(copied, QStringList({folder + "/a.txt", folder + "/song.mp3"}));

    form->LimitTreeByGroupedDataAction->trigger();
    const QStringList patterns{note};
    EXPECT_TRUE(form->Options()->SearchOptions()->StringsOptionExists(vt_Annotation, &patterns));
    SelectTop();
    EXPECT_EQ(top->GetRealSize(), 1000 + 70000);
    form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
    form->UpdateListLimitActions();
    EXPECT_EQ(form->UnLimitTreeByGroupedDataAction->text(), "Show All Annotations");
    ASSERT_TRUE(form->UnLimitTreeByGroupedDataAction->isEnabled());
    form->UnLimitTreeByGroupedDataAction->trigger();
    EXPECT_FALSE(form->Options()->InSearchMode());
    SelectTop();
    EXPECT_EQ(top->GetRealSize(), 1000 + 5000 + 70000 + 30 + 20000 + 9000 + 123456 + 400);
}

// The Percent columns say what their percentages relate to, and follow the
// option when it changes.
TEST_F(StatisticsLists, PercentColumnsNameTheValueTheyRelateTo)
{
    for (const TViewType base : {vt_Size, vt_Alloc}) {
        SCOPED_TRACE(ViewTypeCaption(base, false).toStdString());
        form->Options()->fDefaultPercentViewType = base;
        const QString caption = ViewTypeCaption(base, false);
        for (const int page : {int(TMainForm::ExtensionsSheet), int(TMainForm::UsersSheet)}) {
            TGroupedList* list = ShowGrouped(page);
            ASSERT_NE(list, nullptr);
            form->UpdatePercentColumnCaptions();
            EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString(), "% (" + caption + ")");
        }
        TDetailsList* details = form->DetailsList();
        details->SetColumns({vt_Name, vt_Size, vt_Percent});
        form->UpdatePercentColumnCaptions();
        EXPECT_EQ(details->model()->headerData(2, Qt::Horizontal).toString(),
                  ViewTypeCaption(vt_Percent, false) + " (" + caption + ")");
        // A new column set keeps the caption.
        details->SetColumns({vt_Percent, vt_Name});
        EXPECT_EQ(details->model()->headerData(0, Qt::Horizontal).toString(),
                  ViewTypeCaption(vt_Percent, false) + " (" + caption + ")");
    }
}

// The Top 100 Files page of the started window: every column is seen
// without scrolling and none is cut (sizes, dates, types, owners whole);
// the long paths take the room left, shortened in their middle.
class StartedTopFiles : public TStartedProgramFixture {};

TEST_F(StartedTopFiles, EveryColumnFitsTheListAndNoneIsCut)
{
    Run([&](TMainForm& form) {
        form.MainPageControl->setCurrentIndex(TMainForm::TopFilesSheet);
        auto* list = static_cast<TDetailsList*>(form.TopFilesList);
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() > 30; }));
        WidgetTest::Idle(300);
        QHeaderView* header = list->header();
        int path = -1;
        int others = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString caption = list->model()->headerData(c, Qt::Horizontal).toString();
            if (caption == "Path") {
                path = c;
                continue;
            }
            EXPECT_GE(header->sectionSize(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c))
                << caption.toStdString();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
            others += header->sectionSize(c);
        }
        ASSERT_GE(path, 0);
        const int pathWidth = header->sectionSize(path);
        EXPECT_GE(pathWidth, 100);
        // The path takes the room the others leave (at least its minimum):
        // where the screen gives the window its width, nothing scrolls.
        EXPECT_LE(others + pathWidth, std::max(list->viewport()->width(), others + 120))
            << others << " + " << pathWidth << " in " << list->viewport()->width();
        if (list->viewport()->width() >= others + 120) {
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        }
        WidgetTest::SaveScreenShot(&form, "top_100_files");
    }, QSize(1600, 900));
}

// The Extensions and Users pages' tool-bar buttons in the started window
// follow the rows the user clicks: grey while every row is selected (that
// limits nothing), pressable once one row is, and pressing them limits the
// tree to that row's files and shows everything again.
class StartedListLimits : public TStartedProgramFixture {
protected:
    void Configure(TGlobalOptionsHM& pOptions) override { pOptions.fGroupExtensionsByFileType = false; }
    // A second owner for the Users page: a file of an account the system does not know.
    void AddFiles() override
    {
        TestEnv::writeFile(folder + "/stray.dat", QByteArray(4000, 's'));
        stray = geteuid() == 0 &&
                chown(QFile::encodeName(folder + "/stray.dat").constData(), StrayUid, StrayUid) == 0;
    }
    bool stray = false;
};

TEST_F(StartedListLimits, TheToolBarButtonsFollowTheSelectedRowAndLimitTheTree)
{
    const QString owner = QFileInfo(folder + "/sub/beta.bin").owner();
    struct TCase {
        int Page;
        TViewType Key;
        QString Limit;
        QString ShowAll;
    };
    QList<TCase> cases{
        {TMainForm::ExtensionsSheet, vt_FileType, "Limit to This Extension", "Show All Extensions"}};
    if (stray)
        cases.append({TMainForm::UsersSheet, vt_Owner, "Limit to This User", "Show All Users"});
    Run([&](TMainForm& form) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Limit.toStdString());
            QTabBar* tabs = form.MainPageControl->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.Page).center());
            ASSERT_EQ(form.MainPageControl->currentIndex(), c.Page);
            auto* list = dynamic_cast<TGroupedList*>(
                c.Page == TMainForm::ExtensionsSheet ? form.ExtensionsList : form.UsersList);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(WaitFor([&] { return list->Model()->Root()->Children.size() > 1; }, 20000));
            // The row of ".txt", or of the owner that is not the folder's.
            TVirtualNode* row = nullptr;
            for (const auto& node : list->Model()->Root()->Children)
                if (c.Key == vt_FileType ? list->KeyOf(node.get()) == ".txt"
                                         : list->KeyOf(node.get()) != owner)
                    row = node.get();
            ASSERT_NE(row, nullptr);
            const QStringList patterns{list->PatternOf(row)};
            QToolBar* bar = form.PageToolBars.value(c.Page);
            ASSERT_NE(bar, nullptr);
            auto* limit = qobject_cast<QToolButton*>(bar->widgetForAction(form.LimitTreeByGroupedDataAction));
            auto* showAll =
                qobject_cast<QToolButton*>(bar->widgetForAction(form.UnLimitTreeByGroupedDataAction));
            ASSERT_TRUE(limit && showAll);

            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->Model()->IndexOf(row)).center());
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            EXPECT_TRUE(WaitFor([&] { return !limit->isEnabled(); }, 3000)) << "every row selected";
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->Model()->IndexOf(row)).center());
            ASSERT_TRUE(WaitFor([&] { return limit->isEnabled(); }, 3000)) << "one row selected";
            EXPECT_EQ(limit->text().remove(u'&'), c.Limit);
            EXPECT_FALSE(showAll->isEnabled());

            QTest::mouseClick(limit, Qt::LeftButton);
            EXPECT_TRUE(form.Options()->InSearchMode());
            EXPECT_TRUE(form.Options()->SearchOptions()->StringsOptionExists(c.Key, &patterns));
            ASSERT_TRUE(WaitFor([&] { return showAll->isEnabled(); }, 5000));
            EXPECT_EQ(showAll->text().remove(u'&'), c.ShowAll);
            QTest::mouseClick(showAll, Qt::LeftButton);
            EXPECT_FALSE(form.Options()->InSearchMode());
        }
    });
}

// The File Type column of Top 100 Files names the type of each file's
// extension (the last part after a dot), as the Extensions page describes
// it, never the extension itself: nothing for "13" of "libx.so.13", which
// no type claims.
class StartedFileTypes : public TStartedProgramFixture {
protected:
    void AddFiles() override { TestEnv::writeFile(folder + "/sub/libx.so.13", QByteArray(90000, 'x')); }
};

TEST_F(StartedFileTypes, TheTopFilesFileTypeColumnNamesTheTypeOfTheExtension)
{
    const QString plainText = QMimeDatabase().mimeTypeForName("text/plain").comment();
    ASSERT_FALSE(plainText.isEmpty());
    QMap<QString, QString> types;
    Run([&](TMainForm& form) {
        form.MainPageControl->setCurrentIndex(TMainForm::TopFilesSheet);
        auto* list = static_cast<TDetailsList*>(form.TopFilesList);
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() > 30; }));
        int typeColumn = -1;
        for (int c = 0; c < list->header()->count(); ++c)
            if (list->model()->headerData(c, Qt::Horizontal).toString() == "File Type")
                typeColumn = c;
        ASSERT_GE(typeColumn, 0);
        for (int r = 0; r < list->model()->rowCount(); ++r)
            types[list->model()->index(r, 0).data().toString()] =
                list->model()->index(r, typeColumn).data().toString();
    });
    ASSERT_TRUE(types.contains("libx.so.13") && types.contains("alpha.txt"))
        << QStringList(types.keys()).join(", ").toStdString();
    EXPECT_EQ(types["libx.so.13"], QString());
    EXPECT_EQ(types["alpha.txt"], plainText);
}
