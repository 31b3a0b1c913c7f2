/*
 * Exercises the shell list against real temporary folders: sorting, columns, history, renaming,
 * drag and drop, menus, selection and the shell link. The fixture gives each test an empty folder
 * and a list that is not yet shown; a test fills the folder, sets the path and compares captions,
 * paths or files on disk. Results from the thread pool or from file-system notifications arrive
 * later and are awaited with WaitUntil, while direct calls are checked at once. Hooks such as
 * DragExecutor, TickCount and ConfirmPermanentDelete stand in for a real drag, a clock and a
 * person's answer.
 */
#include "ShellList.h"
#include "BackgroundContextMenu.h"
#include "NewFileMenuItem.h"
#include "PoolTestSupport.h"
#include "SelectionList.h"
#include "ShellLink.h"
#include "ShellListModel.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

namespace shelllisttest {

class ShellListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("shelllist"));
        list = std::make_unique<TKovShellList>();
        // Some tests provoke failures on purpose, and a message box would hold up the run until
        // somebody closed it.
        list->SetShowErrorMessages(false);
        list->resize(600, 400);
    }
    void TearDown() override
    {
        // The order matters: the list goes first so that it cannot ask for more work, then the
        // pool is emptied, and only then is the folder removed, when no work item can still be
        // reading it.
        list.reset();
        GlobalThreadPool().TerminateWorkItems();
        WaitUntil([] { return !GlobalThreadPool().WorkActive(); });
        QDir(dir).removeRecursively();
    }
    // Captions in row order, with the parent entry included as " .. ", so one comparison checks
    // both the content and the sorting.
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < list->ItemCount(); ++i)
            result << list->Items(i)->Caption();
        return result;
    }
    // Searches the rows by caption and returns null if there is no match, which the waiting tests
    // use as the sign that a file is not listed. The item belongs to the list, so tests look it up
    // again after the folder changes instead of keeping the pointer.
    TKovShellListItem* item(const QString& caption) const
    {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Items(i)->Caption() == caption)
                return list->Items(i);
        return nullptr;
    }
    QString dir;
    std::unique_ptr<TKovShellList> list;
};

// SetSortColumn acts like a header click: naming the column that is already sorted flips the
// direction. Digits compare as numbers, so f2 comes before f10. Folders lead only in ascending
// order; descending turns the two groups round as well, which puts zeta and Alpha after the files.
TEST_F(ShellListTest, FoldersFirstNaturalOrderAndHeaderClicksWithParentFirst)
{
    for (const char* name : {"f10", "f2", "b.txt"})
        TestEnv::writeFile(dir + "/" + name, "x");
    QDir().mkpath(dir + "/zeta");
    QDir().mkpath(dir + "/Alpha");
    list->SetShowParentFolder(true);
    list->SetPath(dir);
    EXPECT_EQ(captions(), QStringList({" .. ", "Alpha", "zeta", "b.txt", "f2", "f10"}));
    QHeaderView* header = list->DetailsView()->header();
    // Clicks on the name column: down, then up again; the parent entry stays first.
    list->SetSortColumn(0);
    EXPECT_EQ(captions(), QStringList({" .. ", "f10", "f2", "b.txt", "zeta", "Alpha"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    list->SetSortColumn(0);
    EXPECT_EQ(captions(), QStringList({" .. ", "Alpha", "zeta", "b.txt", "f2", "f10"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Sizes of 2, 10 and 300 bytes tell a numeric sort from a text sort, since as text 10 would come
// before 2. The folder leads when ascending and ends up last when descending. Nothing waits for
// the details here, so the sort must have the sizes by the time SetSortColumn returns.
TEST_F(ShellListTest, TypedSortBySizeKeepsSelection)
{
    TestEnv::writeFile(dir + "/big", QByteArray(300, 'x'));
    TestEnv::writeFile(dir + "/small", QByteArray(2, 'x'));
    TestEnv::writeFile(dir + "/mid", QByteArray(10, 'x'));
    QDir().mkpath(dir + "/sub");
    list->SetPath(dir);
    list->SetSelected(item("mid"));
    const int sizeColumn = list->GetColumnPosition(TShellColumns::Size());
    ASSERT_GT(sizeColumn, 0);
    list->SetSortColumn(sizeColumn);
    EXPECT_EQ(captions(), QStringList({"sub", "small", "mid", "big"}));
    list->SetSortColumn(sizeColumn);
    EXPECT_EQ(captions(), QStringList({"big", "mid", "small", "sub"}));
    ASSERT_EQ(list->SelectedItems().size(), 1);
    EXPECT_EQ(list->Selected()->Caption(), "mid");
}

// The first request for a cell's text answers with an empty string, and the details are filled in
// afterwards. The lambda below keeps asking the model until the text is there, just as repeated
// painting would.
TEST_F(ShellListTest, DetailsOfAPaintedRowArriveFromAWorkItem)
{
    TestEnv::writeFile(dir + "/sized", QByteArray(2048, 'x'));
    list->SetPath(dir);
    const int sizeColumn = list->GetColumnPosition(TShellColumns::Size());
    const QModelIndex index = list->Model()->index(0, sizeColumn);
    EXPECT_EQ(list->Model()->data(index, Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(item("sized")->SubItemsFilled());
    ASSERT_TRUE(WaitUntil([&] { return !list->Model()->data(index, Qt::DisplayRole).toString().isEmpty(); }));
    // The raw texts and the typed values run in parallel: the position of the displayed text in
    // RawSubItems picks the value in VariantColumnTexts. That value has to be the number 2048 as a
    // 64-bit integer, not the formatted text.
    EXPECT_EQ(item("sized")->VariantColumnTexts().value(item("sized")->RawSubItems().indexOf(
                  list->Model()->data(index, Qt::DisplayRole).toString())),
              QVariant(qint64(2048)));
}

// Items without a text in the sorted column count as equal there and fall back to caption order.
// So a and b come first, in that order, although the files were created as c, a, d, b.
TEST_F(ShellListTest, CustomColumnItemsWithoutTextAreEqualThenByCaption)
{
    for (const char* name : {"c", "a", "d", "b"})
        TestEnv::writeFile(dir + "/" + name, "x");
    // The handler has to be in place before SetPath, because it is called while the folder's items
    // are being added. The three empty texts fill the places of the detail columns, so "1" and "2"
    // land at index 3 of the raw texts.
    list->OnAddItem = [](TKovShellListItem* item, bool&) {
        // Only "d" and "c" carry a text for the custom column (after the details).
        if (item->Caption() == "d")
            item->RawSubItems() = QStringList({"", "", "", "1"});
        if (item->Caption() == "c")
            item->RawSubItems() = QStringList({"", "", "", "2"});
    };
    list->SetPath(dir);
    TKovShellListColumn* custom = list->Columns().Add();
    custom->Caption = "Custom";
    for (int i = 0; i < list->ItemCount(); ++i)
        list->Items(i)->SetInitialized(true);
    const int index = list->Columns().IndexOf(custom);
    list->SetSortColumn(index);
    const QStringList order = captions();
    // Just the first two rows are compared; the order of c and d is left open.
    EXPECT_EQ(order.mid(0, 2), QStringList({"a", "b"}));
}

// The answers of HideColumn differ by case: 254 for the name column, 255 when Size goes from
// visible to hidden, and 253 when Size is already hidden. ShowColumn returns a position above 0
// for Owner and -1 for FreeSize, a column that shows up here only once the list is on Computer.
TEST_F(ShellListTest, HidingAnswersAndWidthsPerSpecialFolder)
{
    TestEnv::writeFile(dir + "/a", "x");
    list->SetPath(dir);
    EXPECT_EQ(list->HideColumn(TShellColumns::Name()), 254);
    EXPECT_EQ(list->HideColumn(TShellColumns::Size()), 255);
    EXPECT_FALSE(list->IsColumnVisible(TShellColumns::Size()));
    EXPECT_EQ(list->HideColumn(TShellColumns::Size()), 253);
    EXPECT_EQ(list->ShowColumn(TShellColumns::Owner()) > 0, true);
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::Owner()));
    EXPECT_EQ(list->ShowColumn(TShellColumns::FreeSize()), -1);
    // The size column stays hidden for file-system folders, not for Computer.
    list->SetSpecialFolder(TKovShellFolder::SF_DRIVES);
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::FreeSize()));
    // The trip to Computer and back must preserve both choices made earlier, the hidden Size and
    // the added Owner.
    list->SetPath(dir);
    EXPECT_FALSE(list->IsColumnVisible(TShellColumns::Size()));
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::Owner()));
}

// The type column exists for ordinary folders and for Computer alike, so it can show that the two
// keep separate widths: 177 set in the first must not appear in the second, and must be there
// again on return.
TEST_F(ShellListTest, ColumnWidthsAreKeptPerSpecialFolder)
{
    TestEnv::writeFile(dir + "/a", "x");
    list->SetPath(dir);
    const int type = list->GetColumnPosition(TShellColumns::ElementType());
    ASSERT_GT(type, 0);
    list->DetailsView()->header()->resizeSection(type, 177);
    list->SetSpecialFolder(TKovShellFolder::SF_DRIVES);
    // The position is looked up again after each switch, because the two column sets may place the
    // same column differently. Here 0 is acceptable too; only a missing column stops the test.
    const int computerType = list->GetColumnPosition(TShellColumns::ElementType());
    ASSERT_GE(computerType, 0);
    EXPECT_NE(list->DetailsView()->header()->sectionSize(computerType), 177);
    list->SetPath(dir);
    EXPECT_EQ(
        list->DetailsView()->header()->sectionSize(list->GetColumnPosition(TShellColumns::ElementType())),
        177);
}

// The lower right corner tells the two styles apart. An 8 by 8 picture gets there only by being
// tiled; placed once at the left top it covers pixels 0 to 7 each way, so (3, 3) is red and the
// far corner is not.
TEST_F(ShellListTest, BackgroundPictureIsPaintedFromMemory)
{
    list->SetPath(dir); // empty: nothing covers the picture
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    list->SetBackgroundImage(picture);
    list->SetBackgroundImageStyle(TKovBackgroundImageStyle::bisTiled);
    list->show();
    const QImage shot = list->DetailsView()->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(Qt::red));
    list->SetBackgroundImageStyle(TKovBackgroundImageStyle::bisLeftTop);
    const QImage leftTop = list->DetailsView()->viewport()->grab().toImage();
    EXPECT_EQ(leftTop.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_NE(leftTop.pixelColor(leftTop.width() - 3, leftTop.height() - 3), QColor(Qt::red));
}

// A check mark in the header menu stands for a visible column, and the name entry is disabled so
// that this column cannot be switched off here. The entries are found by their text, which ties
// the test to the English captions.
TEST_F(ShellListTest, HeaderMenuShowsAndHidesColumns)
{
    TestEnv::writeFile(dir + "/a", "x");
    list->SetPath(dir);
    QMenu* menu = list->GetHeaderMenu();
    ASSERT_NE(menu, nullptr);
    QAction* name = nullptr;
    QAction* size = nullptr;
    QAction* owner = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "Name")
            name = a;
        if (a->text() == "Size")
            size = a;
        if (a->text() == "Owner")
            owner = a;
    }
    ASSERT_TRUE(name && size && owner);
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(size->isChecked());
    EXPECT_FALSE(owner->isChecked());
    bool refuse = true;
    // Asked before a column changes. It captures refuse by reference, so the same handler can turn
    // down the first change and let the second one through.
    list->OnBeforeShellColumnChanged = [&](TKovBaseShellListView*, const SHCOLUMNID&,
                                           TKovShellColumnChangedEvent, bool& allow) { allow = !refuse; };
    size->trigger(); // unchecks, but the handler refuses
    // Triggering a checkable action flips its mark by itself, so after a refusal the list has to
    // set the mark back, or the menu would disagree with the columns.
    EXPECT_TRUE(size->isChecked());
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::Size()));
    refuse = false;
    owner->trigger();
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::Owner()));
    EXPECT_LT(list->GetColumnPosition(TShellColumns::Owner()), list->Columns().Count());
}

// Each change is awaited before the next one is made. Otherwise a file could be created, renamed
// and removed before the list had shown it, and the steps in between would never be seen.
TEST_F(ShellListTest, InotifyShowsCreatesRenamesAndDeletesAndKeepsSelection)
{
    TestEnv::writeFile(dir + "/keep", "x");
    list->SetPath(dir);
    list->SetSelected(item("keep"));
    TestEnv::writeFile(dir + "/new", "x");
    ASSERT_TRUE(WaitUntil([&] { return item("new") != nullptr; }));
    ASSERT_TRUE(QFile::rename(dir + "/new", dir + "/renamed"));
    ASSERT_TRUE(WaitUntil([&] { return item("renamed") && !item("new"); }));
    ASSERT_TRUE(QFile::remove(dir + "/renamed"));
    ASSERT_TRUE(WaitUntil([&] { return !item("renamed"); }));
    // An explicit refresh on top of the notifications must keep the selection as well.
    // SelectedFiles gives bare names for files in the shown folder, hence "keep" without a path.
    list->SmartRefresh();
    ASSERT_EQ(list->SelectedFiles(), QStringList({"keep"}));
}

// The two events end differently. After a rename the list stays on the same folder under its new
// name; after a delete it climbs to the nearest folder that is left. Since shown goes together
// with moved, that is dir, two levels up.
TEST_F(ShellListTest, ShownFolderIsFollowedOnRenameAndLeftOnDelete)
{
    QDir().mkpath(dir + "/shown/inner");
    list->SetPath(dir + "/shown/inner");
    ASSERT_TRUE(QDir().rename(dir + "/shown/inner", dir + "/shown/moved"));
    ASSERT_TRUE(WaitUntil([&] { return list->Path() == dir + "/shown/moved/"; }));
    ASSERT_TRUE(QDir(dir + "/shown").removeRecursively());
    ASSERT_TRUE(WaitUntil([&] { return list->Path() == dir + "/"; })) << list->Path().toStdString();
}

TEST_F(ShellListTest, KeysAndMouseButtonsMoveThroughHistory)
{
    QDir().mkpath(dir + "/one");
    list->SetPath(dir);
    list->SetPath(dir + "/one");
    const auto key = [&](int k, Qt::KeyboardModifiers m) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        // The key goes to the inner view, which is where it arrives when a person types, so the
        // list has to pick it up from there.
        QApplication::sendEvent(list->DetailsView(), &press);
    };
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(list->Path(), dir + "/");
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(list->Path(), dir + "/one/");
    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    // Mouse input on a scroll area reaches its viewport, so the button presses are sent there and
    // not to the view itself.
    QApplication::sendEvent(list->DetailsView()->viewport(), &back);
    EXPECT_EQ(list->Path(), dir + "/");
    QMouseEvent forward(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::ForwardButton,
                        Qt::ForwardButton, Qt::NoModifier);
    QApplication::sendEvent(list->DetailsView()->viewport(), &forward);
    EXPECT_EQ(list->Path(), dir + "/one/");
    key(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(list->Path(), dir + "/");
    // Going up selects the folder that was just left, so the place in the parent folder is not
    // lost.
    ASSERT_NE(list->Selected(), nullptr);
    EXPECT_EQ(list->Selected()->Caption(), "one");
}

// A path that fails to open must not leave the previous folder on view: the items and Path() are
// both cleared, so that nobody acts on files under a path that was never reached.
TEST_F(ShellListTest, AFolderThatCannotBeOpenedLeavesTheListEmpty)
{
    TestEnv::writeFile(dir + "/a", "x");
    list->SetPath(dir);
    ASSERT_EQ(list->ItemCount(), 1);
    list->SetPath(dir + "/missing/deeper");
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_TRUE(list->Path().isEmpty());
    // The history still holds the last folder that opened.
    EXPECT_EQ(list->History().CurrentItemIDList()->Path(), dir);
}

// An empty name asks for a default one, which counts up past folders that exist: New Folder, New
// Folder (1), New Folder (2). A name given by the caller is taken literally, so a second "New
// Folder" fails instead of getting a number.
TEST_F(ShellListTest, NewFoldersCountUpAndPathsAreRefused)
{
    list->SetPath(dir);
    EXPECT_TRUE(list->CreateDir(QString(), false));
    EXPECT_TRUE(list->CreateDir(QString(), false));
    EXPECT_TRUE(list->CreateDir(QString(), false));
    EXPECT_TRUE(QFileInfo(dir + "/New Folder").isDir());
    EXPECT_TRUE(QFileInfo(dir + "/New Folder (1)").isDir());
    EXPECT_TRUE(QFileInfo(dir + "/New Folder (2)").isDir());
    // A new folder has to be a direct child of the shown one. A slash would reach into another
    // folder, the dot entries already mean existing folders, and a NUL cannot be part of a file
    // name.
    for (const QString& bad : QStringList{"../x", "a/b", "..", ".", QString("n") + QChar(0)})
        EXPECT_FALSE(list->CreateDir(bad, false)) << bad.toStdString();
    // "../x" would have landed next to dir, so that place is checked besides the return value.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir).absolutePath() + "/x"));
    EXPECT_FALSE(list->CreateDir("New Folder", false));
    // In edit mode the new folder's caption opens for editing.
    list->show();
    EXPECT_TRUE(list->CreateDir("Fresh", true));
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->Selected()->Caption(), "Fresh");
    EXPECT_EQ(list->DetailsView()->viewport()->findChild<QLineEdit*>()->text(), "Fresh");
}

// The base name ends before the last dot: "a.b.txt" gives 3, the length of "a.b", which is also
// what the editor preselects. With just a leading dot, or no dot, the answer is -1 because there
// is no extension to set apart.
TEST_F(ShellListTest, SelectBaseNameAndRefusedRenameReopensWithTypedText)
{
    EXPECT_EQ(TKovBaseShellListView::BaseNameLength("a.b.txt"), 3);
    EXPECT_EQ(TKovBaseShellListView::BaseNameLength(".profile"), -1);
    EXPECT_EQ(TKovBaseShellListView::BaseNameLength("plain"), -1);
    TestEnv::writeFile(dir + "/a.b.txt", "x");
    TestEnv::writeFile(dir + "/taken", "x");
    list->show();
    list->SetPath(dir);
    list->SetSelected(item("a.b.txt"));
    list->RenameSelected();
    auto* editor = list->DetailsView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), "a.b");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    // The first edit must be over before the next begins, or the search below could take the old
    // editor for the reopened one.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsEditing(); }));
    // A name that is taken is refused; the editor comes back with it.
    list->RenameRetryDelay = 10;
    EXPECT_FALSE(list->Edit(item("a.b.txt"), "taken"));
    // Finding an editor is not enough, since Qt deletes a closed one later and it may still be
    // among the children. Being visible and holding the typed name marks the new one.
    ASSERT_TRUE(WaitUntil([&] {
        auto* e = list->DetailsView()->findChild<QLineEdit*>();
        return e && e->isVisible() && e->text() == "taken";
    }));
    EXPECT_TRUE(QFileInfo::exists(dir + "/a.b.txt"));
    list->hide();
}

// Edit with a text acts as a finished rename. The list sorts again before the call returns, so c,
// now a, is ahead of b without any wait. The report carries the old full path in the file list and
// the new full path as the destination.
TEST_F(ShellListTest, RenameReportsAndResorts)
{
    TestEnv::writeFile(dir + "/b", "x");
    TestEnv::writeFile(dir + "/c", "x");
    list->SetPath(dir);
    QStringList reported;
    QString destination;
    list->OnOperation = [&](TKovBaseShellListView*, TKovShellOperations op, const QStringList& files,
                            const QString& dest) {
        if (op == sopRename) {
            reported = files;
            destination = dest;
        }
    };
    EXPECT_TRUE(list->Edit(item("c"), "a"));
    EXPECT_EQ(captions(), QStringList({"a", "b"}));
    EXPECT_EQ(reported, QStringList({dir + "/c"}));
    EXPECT_EQ(destination, dir + "/a");
}

struct TDropCase {
    // More than a label: the test compares this text to choose the dragged data. "remote" and
    // "into itself" get URLs of their own, and any other name drags the local file, so renaming
    // one of those two cases changes what it tests.
    const char* name;
    const char* target; // item caption, "" background
    bool accepted;
};

// Joins the fixture with the parameter, so each case starts with its own folder and list.
class ShellListDropTest : public ShellListTest, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(ShellListDropTest, DropsLandInTheirFolders)
{
    const TDropCase c = GetParam();
    const QString source = TestEnv::makeTempDir(QStringLiteral("dropsource"));
    TestEnv::writeFile(source + "/file.txt", "data");
    QDir().mkpath(dir + "/shown/target");
    list->SetShowParentFolder(true);
    list->SetPath(dir + "/shown");
    list->show();
    // Stays 0 unless the list reports an operation, which is how a refused drop is recognised
    // further down.
    TKovShellOperations reported = 0;
    QString destination;
    list->OnOperation = [&](TKovBaseShellListView*, TKovShellOperations op, const QStringList&,
                            const QString& d) {
        reported = op;
        destination = d;
    };
    QMimeData data;
    QString sourcePath = source + "/file.txt";
    if (QString(c.name) == "remote")
        data.setUrls({QUrl("https://example.invalid/file.txt")});
    else if (QString(c.name) == "into itself") {
        // The dragged folder is also the drop target. Copying a folder into itself has no sensible
        // end, so this has to be refused although the URL is local.
        sourcePath = dir + "/shown/target";
        data.setUrls({QUrl::fromLocalFile(sourcePath)});
    } else
        data.setUrls({QUrl::fromLocalFile(sourcePath)});
    // Five pixels above the lower edge lies below the few rows and so counts as background. A case
    // with a target uses the centre of that item's row instead.
    QPoint at(5, list->DetailsView()->viewport()->height() - 5);
    if (*c.target)
        at = list->DetailsView()->visualRect(list->ModelIndex(item(c.target))).center();
    QDropEvent proposed(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    list->Drop(&proposed);
    // The list shows dir/shown, so the parent entry stands for dir, the item for dir/shown/target
    // and the background for dir/shown itself.
    const QString landed = QString(c.target) == " .. " ? dir + "/file.txt"
                           : *c.target                 ? dir + "/shown/target/file.txt"
                                                       : dir + "/shown/file.txt";
    EXPECT_EQ(QFileInfo::exists(landed), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(reported, TKovShellOperations(sopCopy | sopDrop));
        // A drop on the background reports the list's own path, which ends in a slash; a drop on
        // an item reports that folder without one.
        EXPECT_EQ(destination,
                  QString(c.target) == " .. " ? dir : (*c.target ? dir + "/shown/target" : dir + "/shown/"));
        // Copy, move and link were all offered and no modifier was held. The list must choose to
        // copy, so the source file stays.
        EXPECT_TRUE(QFileInfo::exists(source + "/file.txt"));
    } else {
        EXPECT_EQ(reported, 0u);
    }
    QDir(source).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellListDropTest,
                         ::testing::Values(TDropCase{"folder item", "target", true},
                                           TDropCase{"parent entry", " .. ", true},
                                           TDropCase{"background", "", true}, TDropCase{"remote", "", false},
                                           TDropCase{"into itself", "target", false}));

// The mark under a drag is the item's DropTarget flag, kept apart from the selection so that
// passing over a folder does not change what is selected. DragLeave has to clear it, or the row
// would stay marked after the drag has moved on.
TEST_F(ShellListTest, DragOverMarksTheFolderUnderThePointWithoutSelectingIt)
{
    const QString source = TestEnv::makeTempDir(QStringLiteral("dragsource"));
    TestEnv::writeFile(source + "/file.txt", "data");
    QDir().mkpath(dir + "/target");
    list->SetPath(dir);
    list->show();
    list->TickCount = [] { return qint64(0); }; // no automatic scrolling
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(source + "/file.txt")});
    const QPoint at = list->DetailsView()->visualRect(list->ModelIndex(item("target"))).center();
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &local, Qt::LeftButton, Qt::NoModifier);
    list->DragOver(&over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_TRUE(item("target")->DropTarget);
    EXPECT_TRUE(list->SelectedItems().isEmpty());
    list->DragLeave();
    EXPECT_FALSE(item("target")->DropTarget);
    QMimeData remote;
    // The same point took the local file a moment ago, so a refusal now can only be due to the
    // URL, which does not name a local file.
    remote.setUrls({QUrl("sftp://host/file.txt")});
    QDragMoveEvent refused(at, Qt::CopyAction | Qt::MoveAction, &remote, Qt::LeftButton, Qt::NoModifier);
    list->DragOver(&refused);
    EXPECT_FALSE(refused.isAccepted());
    QDir(source).removeRecursively();
}

// Checks what the list offers, how it answers while the drag is running and what it reports
// afterwards, for a move and for a drag that came to nothing.
TEST_F(ShellListTest, DragOutReportsAndNeverDeletesTheSource)
{
    TestEnv::writeFile(dir + "/drag.txt", "x");
    list->SetPath(dir);
    list->SetSelected(item("drag.txt"));
    TKovShellOperations reported = 0;
    list->OnOperation = [&](TKovBaseShellListView*, TKovShellOperations op, const QStringList&,
                            const QString&) { reported = op; };
    Qt::DropActions offered;
    // Takes the place of the blocking drag loop. Its return value is the action the drop target
    // claims to have carried out, and because it runs in the middle of the drag, the state that
    // exists only then can be checked here.
    list->DragExecutor = [&](QDrag* drag, Qt::DropActions allowed) {
        offered = allowed;
        EXPECT_TRUE(drag->mimeData()->hasUrls());
        EXPECT_EQ(list->DragButton(), 1);
        // The drag was started with the left button. A second button pressed on top cancels it,
        // the left one alone keeps it going, and letting go of all buttons drops.
        EXPECT_EQ(list->QueryContinueDrag(false, Qt::LeftButton | Qt::RightButton),
                  TKovBaseShellListView::TDragContinue::Cancel);
        EXPECT_EQ(list->QueryContinueDrag(false, Qt::LeftButton),
                  TKovBaseShellListView::TDragContinue::Continue);
        EXPECT_EQ(list->QueryContinueDrag(false, Qt::NoButton), TKovBaseShellListView::TDragContinue::Drop);
        return Qt::MoveAction;
    };
    list->SetCopyMode(TKovCopyMode::cmMove);
    list->StartShellDrag(Qt::LeftButton);
    // With cmMove the list offers a move and nothing else, so a target cannot choose to copy or
    // link.
    EXPECT_EQ(offered, Qt::DropActions(Qt::MoveAction));
    EXPECT_EQ(reported, TKovShellOperations(sopDrag | sopMove | sopRemove));
    // The report speaks of a move with removal, yet taking the file away is not the list's job. No
    // target really took it here, so deleting it would lose the data.
    EXPECT_TRUE(QFileInfo::exists(dir + "/drag.txt"));
    EXPECT_EQ(list->DragButton(), 0);
    // The background of the list a drag started in offers no target.
    list->DragExecutor = [&](QDrag*, Qt::DropActions) {
        // The list is 600 by 400, so y = 390 is close to its lower edge and well below the single
        // row.
        EXPECT_TRUE(list->DropTargetFolder(QPoint(5, 390)).isEmpty());
        return Qt::IgnoreAction;
    };
    list->StartShellDrag(Qt::LeftButton);
    // An ignored drag is still reported, but with sopDrag alone, so a listener can tell that
    // nothing was copied or moved.
    EXPECT_EQ(reported, TKovShellOperations(sopDrag));
}

// With everything selected, the folder contributes nothing to the size: 10 + 5 = 15. SelectedFiles
// does name the folder but leaves out the parent entry, and follows the order of the rows, with
// folders first.
TEST_F(ShellListTest, SelectedFilesSizeAddsOnlyTheSizesFound)
{
    TestEnv::writeFile(dir + "/ten", QByteArray(10, 'x'));
    TestEnv::writeFile(dir + "/five", QByteArray(5, 'x'));
    QDir().mkpath(dir + "/folder");
    list->SetShowParentFolder(true);
    list->SetPath(dir);
    list->SelectAll();
    EXPECT_EQ(list->SelectedFilesSize(), 15);
    EXPECT_EQ(list->SelectedFiles(), QStringList({"folder", "five", "ten"}));
}

// Full paths and bare names may be mixed in one call, and an entry without a matching item is
// passed over. The focus ends on c, the last one found, and an empty list clears the selection.
TEST_F(ShellListTest, SelectedFilesAreSetByNameOrFullPath)
{
    for (const char* name : {"a", "b", "c"})
        TestEnv::writeFile(dir + "/" + name, "x");
    list->SetPath(dir);
    list->SetSelectedFiles({dir + "/a", "c", "missing"});
    EXPECT_EQ(list->SelectedFiles(), QStringList({"a", "c"}));
    ASSERT_EQ(list->SelectedItems().size(), 2);
    EXPECT_EQ(list->FocusedItem()->Caption(), "c");
    list->SetSelectedFiles({});
    EXPECT_TRUE(list->SelectedItems().isEmpty());
}

// With automatic refresh off, no notification tidies the rows, so the call itself has to. It is
// given both files as deleted but must look at the disk: gone has been removed beforehand and
// loses its row, while stays still exists and keeps it.
TEST_F(ShellListTest, DeleteWithoutAutomaticRefreshRemovesOnlyTheGone)
{
    TestEnv::writeFile(dir + "/gone", "x");
    TestEnv::writeFile(dir + "/stays", "x");
    list->SetPath(dir);
    list->SetAutomaticRefresh(false);
    list->SelectAll();
    QFile::remove(dir + "/gone");
    list->DoOperation(sopDelete | sopRemove, {dir + "/gone", dir + "/stays"}, QString());
    EXPECT_EQ(captions(), QStringList({"stays"}));
}

// Check marks come from the link's selection list and are worked out after an item's decoration
// has been asked for. Hence the pattern of a data() call followed by a wait, once for a path in
// the selection and once for a path outside it.
TEST_F(ShellListTest, CheckBoxesMirrorTheLinksSelection)
{
    TestEnv::writeFile(dir + "/one", "x");
    TestEnv::writeFile(dir + "/two", "x");
    TKovShellLink link;
    link.SetSelectionList(new TKovSelectionList(&link));
    link.SelectionList()->AddPathToSelection(dir + "/two");
    list->SetShellLink(&link);
    list->SetCheckboxes(true);
    list->SetPath(dir);
    const QModelIndex two = list->ModelIndex(item("two"));
    list->Model()->data(two, Qt::DecorationRole); // first paint
    ASSERT_TRUE(WaitUntil([&] { return item("two")->CheckState() == TKovSelectionState::ssChecked; }));
    const QModelIndex one = list->ModelIndex(item("one"));
    list->Model()->data(one, Qt::DecorationRole);
    ASSERT_TRUE(WaitUntil([&] { return item("one")->CheckState() == TKovSelectionState::ssUnChecked; }));
    // The other direction: ticking a box through the model has to reach the link's selection list,
    // which is asked below, and not just change the mark on the item.
    list->Model()->setData(one, Qt::Checked, Qt::CheckStateRole);
    ASSERT_TRUE(WaitUntil([&] { return item("one")->CheckState() == TKovSelectionState::ssChecked; }));
    bool sub = false;
    EXPECT_EQ(link.SelectionList()->GetSelectionState(dir + "/one", sub), TKovSelectionState::ssChecked);
    // The link is a local and is destroyed at the end of this test, whereas the list lives until
    // TearDown. The list is detached first so that it does not keep a pointer to a dead link.
    list->SetShellLink(nullptr);
}

// Small icons are accepted as a style but read back as vsList, and the icon view is the one that
// shows them. Code that compares ViewStyle() with what it has set must allow for this.
TEST_F(ShellListTest, ViewStylesShareItemsAndSelection)
{
    TestEnv::writeFile(dir + "/a", "x");
    TestEnv::writeFile(dir + "/b", "x");
    list->SetPath(dir);
    list->SetSelected(item("b"));
    list->SetViewStyle(TViewStyle::vsSmallIcon);
    EXPECT_EQ(list->ViewStyle(), TViewStyle::vsList);
    EXPECT_EQ(list->CurrentView(), static_cast<QAbstractItemView*>(list->IconView()));
    // Columns exist for the details view only; the set is empty in the other styles and is back
    // after the return to vsReport below.
    EXPECT_EQ(list->Columns().Count(), 0);
    // The selection made in the details view must be found in the icon view as one selected row,
    // not as one entry for each column.
    ASSERT_EQ(list->IconView()->selectionModel()->selectedRows().size(), 1);
    list->SetViewStyle(TViewStyle::vsIcon);
    list->SetThumbnails(true);
    EXPECT_TRUE(list->Thumbnails());
    list->SetViewStyle(TViewStyle::vsReport);
    // Changing to the report style switches thumbnails off, so that they are not left on for a
    // view with text rows.
    EXPECT_FALSE(list->Thumbnails());
    EXPECT_EQ(list->CurrentView(), static_cast<QAbstractItemView*>(list->DetailsView()));
    EXPECT_TRUE(list->IsColumnVisible(TShellColumns::Size()));
    EXPECT_EQ(list->SelectedFiles(), QStringList({"b"}));
}

TEST_F(ShellListTest, ThumbnailsKeepTheirBottomEdgeAndAreCentred)
{
    TestEnv::writeFile(dir + "/pic", "x");
    list->SetPath(dir);
    list->SetViewStyle(TViewStyle::vsIcon);
    list->SetThumbnails(true);
    // The request for a decoration reserves the picture that ThumbnailLoaded later fills; without
    // it there would be no entry to look at.
    list->Model()->data(list->ModelIndex(item("pic")), Qt::DecorationRole);
    ASSERT_EQ(list->ThumbnailImages().size(), 1);
    QImage wide(96, 72, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // The item is handed over as an integer made from its pointer, so it has to be alive and in
    // the list when the picture arrives.
    list->ThumbnailLoaded(wide, 0, qintptr(item("pic")));
    const QImage stored = list->ThumbnailImages()[0];
    EXPECT_NE(stored.pixelColor(48, 23), QColor(Qt::red));
    // A picture 72 high in a cell of 96 leaves 96 - 72 = 24 free rows, all at the top. Row 23 is
    // still empty and row 24 is the first one painted, so the lower edge sits on the bottom of the
    // cell.
    EXPECT_EQ(stored.pixelColor(48, 24), QColor(Qt::red));
    QImage narrow(80, 96, QImage::Format_ARGB32);
    narrow.fill(Qt::blue);
    list->ThumbnailLoaded(narrow, 0, qintptr(item("pic")));
    EXPECT_NE(list->ThumbnailImages()[0].pixelColor(7, 50), QColor(Qt::blue));
    // A width of 80 in 96 leaves 16 free columns, 8 on each side, so the picture covers columns 8
    // to 87. Columns 7 and 88 must be free; a red pixel there would come from the earlier picture
    // but would not fail this check.
    EXPECT_EQ(list->ThumbnailImages()[0].pixelColor(8, 50), QColor(Qt::blue));
    EXPECT_EQ(list->ThumbnailImages()[0].pixelColor(87, 50), QColor(Qt::blue));
    EXPECT_NE(list->ThumbnailImages()[0].pixelColor(88, 50), QColor(Qt::blue));
}

// A second member of the link that writes down what it is told and does nothing else. A null id
// list is stored as "nil", so a report that nothing is selected can be told from no report at all.
class TRecordingControl : public IKovShellControl {
public:
    void SetShellLink(TKovShellLink* value) override { link = value; }
    TKovShellLink* GetShellLink() const override { return link; }
    void PathChanged(const IItemIdList& pidl) override { paths << (pidl ? pidl->Path() : QString("nil")); }
    void FileChanged(const IItemIdList& folder, const IItemIdList& file) override
    {
        files << (folder && file ? file->DisplayName() : QString("nil"));
    }
    void SelectAll() override {}
    void Refresh(TRefreshLevel, const IItemIdList&) override {}
    bool GoUp() override { return true; }
    TKovShellLink* link = nullptr;
    QStringList paths;
    QStringList files;
};

// Follows one menu through its life: made on first request, used to sort, change the view and
// create entries, shown by a background click, and dropped when the list goes to another folder.
TEST_F(ShellListTest, OwnBackgroundMenuServesTheListAndGoesWithTheFolder)
{
    const QString templates = TestEnv::makeTempDir(QStringLiteral("listtemplates"));
    TestEnv::writeFile(templates + "/X.odt", "template");
    const QString shown = dir + "/shown";
    QDir().mkpath(shown);
    // Points the list at a folder holding one template, so that the number of entries for new
    // files does not depend on the account running the test.
    list->TemplatesFolder = templates;
    list->SetPath(shown);
    list->show();
    // Asking whether there is a menu must not create one; the call to BackgroundContextMenu below
    // does that.
    EXPECT_FALSE(list->HasBackgroundContextMenu());
    TKovBackgroundContextMenu* menu = list->BackgroundContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(list->BackgroundContextMenu(), menu); // made once per folder
    menu->UpdateEntries();
    EXPECT_TRUE(menu->NewMenu()->menuAction()->isVisible());
    EXPECT_TRUE(menu->ViewAction(3)->isChecked()); // details
    // The sort entries are the list's visible columns; one sorts the list.
    ASSERT_NE(menu->SortMenu(), nullptr);
    const QList<QAction*> sorts = menu->SortMenu()->actions();
    ASSERT_GE(sorts.size(), 2);
    EXPECT_EQ(sorts.first()->text(), list->Columns().Items(0)->Caption);
    sorts.at(1)->trigger();
    // Each sort action carries its column number as data, and triggering it must pass that number
    // on to the list.
    EXPECT_EQ(list->SortColumn(), sorts.at(1)->data().toInt());
    menu->ViewAction(2)->trigger();
    EXPECT_EQ(list->ViewStyle(), TViewStyle::vsList);
    menu->ViewAction(3)->trigger();
    EXPECT_EQ(list->ViewStyle(), TViewStyle::vsReport);
    // A new file from a template lands in the shown folder, opened for editing.
    ASSERT_EQ(menu->NewFileItems().size(), 1);
    menu->NewFileItems().first()->trigger();
    EXPECT_EQ(TestEnv::readFile(shown + "/X.odt"), "template");
    ASSERT_NE(list->Selected(), nullptr);
    EXPECT_EQ(list->Selected()->FullPath(), shown + "/X.odt");
    EXPECT_TRUE(list->IsEditing());
    menu->NewMenu()->actions().first()->trigger(); // Folder
    EXPECT_TRUE(QFileInfo(shown + "/New Folder").isDir());
    // Without a menu of the application's own, a background click shows this one.
    bool shownByClick = false;
    // Showing the menu blocks until it is closed, so the check is queued beforehand and runs from
    // the menu's own event loop. It also has to close the menu, or ShowBackgroundMenu would not
    // return.
    QTimer::singleShot(0, [&] {
        shownByClick = QApplication::activePopupWidget() == menu;
        menu->close();
    });
    list->ShowBackgroundMenu(QPoint(10, 10));
    EXPECT_TRUE(shownByClick);
    // Another folder lets the menu go.
    const QPointer<TKovBackgroundContextMenu> held(menu);
    list->SetPath(dir);
    EXPECT_FALSE(list->HasBackgroundContextMenu());
    // The menu is deleted through a deferred event, and no event loop is running here to deliver
    // it. Sending these events by hand lets the QPointer show that the menu is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());
    QDir(templates).removeRecursively();
}

// Checks both directions: the list tells the other control about its folder and selected file, and
// follows a folder reported in the name of that control.
TEST_F(ShellListTest, FollowsAndInformsItsShellLink)
{
    TestEnv::writeFile(dir + "/a", "x");
    TestEnv::writeFile(dir + "/b", "x");
    QDir().mkpath(dir + "/sub");
    TKovShellLink link;
    TRecordingControl other;
    link.RegisterShellControl(&other);
    list->SetShellLink(&link);
    // Without a delay a change of selection is reported at once, so the checks below need no wait.
    list->SetChangeDelay(0);
    list->SetPath(dir);
    ASSERT_FALSE(other.paths.isEmpty());
    EXPECT_EQ(other.paths.last(), dir);
    list->SetSelected(item("a"));
    ASSERT_FALSE(other.files.isEmpty());
    EXPECT_EQ(other.files.last(), "a");
    const qsizetype reports = other.files.size();
    // Adds b to the selection instead of replacing a, which makes two selected items and so no
    // single file to report.
    list->SetItemSelected(item("b"), true);
    EXPECT_EQ(other.files.size(), reports); // several selected: nothing
    list->ClearSelection();
    EXPECT_EQ(other.files.last(), "nil");
    // The other control is named as the sender, which leaves the list as the one that has to
    // follow.
    link.PathChanged(&other, TKovItemIdList::CreateFromPath(dir + "/sub"));
    EXPECT_EQ(list->Path(), dir + "/sub/");
    list->SetShellLink(nullptr);
    // The recording control is declared after the link and so is destroyed before it; it must be
    // taken out first, or the link would be left with a dangling pointer.
    link.UnregisterShellControl(&other);
}

TEST_F(ShellListTest, EnterOnTheParentEntryGoesUpAndDeleteReportsWhatIsGone)
{
    QDir().mkpath(dir + "/sub");
    TestEnv::writeFile(dir + "/sub/doomed", "x");
    list->SetShowParentFolder(true);
    list->SetPath(dir + "/sub");
    QStringList reported;
    list->OnOperation = [&](TKovBaseShellListView*, TKovShellOperations op, const QStringList& files,
                            const QString&) {
        // The operation is a set of flags, so a delete may come with other bits and is tested with
        // & and not with ==.
        if (op & sopDelete)
            reported = files;
    };
    // Answers yes in place of the question that comes before a permanent delete, so the test needs
    // nobody at the keyboard.
    list->ConfirmPermanentDelete = [](const QString&) { return TShellVerbs::TAnswer::Yes; };
    list->SetSelected(item("doomed"));
    EXPECT_TRUE(list->InvokeCommandOnSelected("delete"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/sub/doomed"));
    EXPECT_EQ(reported, QStringList({dir + "/sub/doomed"}));
    list->SetSelected(item(" .. "));
    EXPECT_TRUE(list->InvokeCommandOnSelected("properties")); // nothing, but answered
    // A command on the parent entry counts as handled but must not leave the folder; the Enter key
    // sent next does that.
    EXPECT_EQ(list->Path(), dir + "/sub/");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->DetailsView(), &enter);
    EXPECT_EQ(list->Path(), dir + "/");
}

} // namespace shelllisttest
