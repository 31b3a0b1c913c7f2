/*
 * Runs the folder tree control against real folders in a temporary directory and checks both what
 * it shows and what happens on disk. The fixture roots a new tree at that directory and collects
 * each reported shell operation in a list, which the tests compare with the files themselves.
 * Input arrives as model calls, commands or synthetic key, mouse and drag events sent straight to
 * the widget. Live changes and background work arrive later, so tests poll for them with
 * WaitUntil. A few tests need no fixture and build a tree of their own or call a static method.
 */
#include "ShellTree.h"
#include "LoopMountedImage.h"
#include "PoolTestSupport.h"
#include "ScriptedDialogPresenter.h"
#include "SelectionList.h"
#include "ShellLink.h"
#include "ShellTreeModel.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One call of OnOperation. It is filled by position from a braced list, so the order of the fields
// matters.
struct TReport {
    TKovShellOperations Ops;
    QStringList Files;
    QString Destination;
};

// GoogleTest makes a new fixture object for each test, so folders, tree and reports are not
// carried from one test to the next.
class ShellTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests compare paths as plain strings, so symbolic links in the temporary path are
        // resolved once here.
        dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("tree"))).canonicalFilePath();
        // mkpath creates parents too, so "a/sub" also gives "a". The rest are empty, except
        // ".hidden", which a plain listing leaves out.
        for (const char* f : {"f10", "f2", "f1", "a/sub", "b", ".hidden/inner"})
            QDir().mkpath(dir + u'/' + QLatin1String(f));
        tree = std::make_unique<TKovShellTree>();
        tree->OnOperation = [this](QObject*, TKovShellOperations ops, const QStringList& files,
                                   const QString& destination) {
            reports.push_back({ops, files, destination});
        };
        tree->SetRootedAtFileSystemFolder(dir);
    }
    void TearDown() override
    {
        // The tree goes first and the pool is drained next, so that neither is still reading the
        // folders when they are removed.
        tree.reset();
        WaitUntil([] { return !GlobalThreadPool().WorkActive(); });
        QDir(dir).removeRecursively();
    }
    // Finds a node by its path below the root. The result can be null, which tests use to show
    // that a folder is not in the tree.
    TKovShellTreeNode* node(const QString& relative)
    {
        return tree->LocateNode(TKovItemIdList::CreateFromPath(dir + u'/' + relative), TLocateMode::lmFind);
    }
    // Lists only the children the node holds now. It does not make the node read its folder, so an
    // unopened node gives an empty list.
    static QStringList texts(const TKovShellTreeNode* parent)
    {
        QStringList result;
        for (int i = 0; i < parent->Count(); ++i)
            result << parent->Item(i)->Text;
        return result;
    }
    void expand(TKovShellTreeNode* n) { tree->ExpandNode(n, false); }
    QString dir;
    std::unique_ptr<TKovShellTree> tree;
    std::vector<TReport> reports;
};

TEST_F(ShellTreeTest, ChildrenAreReadOnExpansionAndSortAsPeopleRead)
{
    TKovShellTreeNode* root = tree->RootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->FullPath(), dir);
    // Digits compare as numbers: a plain string sort would put "f10" between "f1" and "f2".
    EXPECT_EQ(texts(root), QStringList({"a", "b", "f1", "f2", "f10"}));
    TKovShellTreeNode* a = root->Item(0);
    EXPECT_EQ(a->Count(), 0) << "not read before it opens";
    // Drawn for the first time, a node learns whether it has sub-folders.
    for (TKovShellTreeNode* n : {a, root->Item(1)})
        tree->Items()->data(tree->IndexOf(n), Qt::DecorationRole);
    // "a" holds "sub" and can be opened; "b" is empty, so it must not offer to fetch children.
    EXPECT_TRUE(tree->Items()->canFetchMore(tree->IndexOf(a)));
    EXPECT_FALSE(tree->Items()->canFetchMore(tree->IndexOf(root->Item(1))));
    expand(a);
    EXPECT_EQ(texts(a), QStringList({"sub"}));
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(a)));
}

// Both calls throw, and the last check shows that a refused root leaves the earlier one in place.
TEST_F(ShellTreeTest, RootingAtAFileOrMissingFolderIsRefused)
{
    TestEnv::writeFile(dir + "/file.txt", "x");
    EXPECT_THROW(tree->SetRootedAtFileSystemFolder(dir + "/file.txt"), EFernwicketError);
    EXPECT_THROW(tree->SetRootedAtFileSystemFolder(dir + "/missing"), EFernwicketError);
    EXPECT_EQ(tree->RootNode()->FullPath(), dir);
}

TEST_F(ShellTreeTest, PathBelowAHiddenFolderGivesAStickyNode)
{
    // The selection has to pass through ".hidden", which a normal listing omits, so the tree adds
    // a node for it and marks it sitSticky.
    tree->SetSelectedFolder(dir + "/.hidden/inner");
    EXPECT_EQ(tree->SelectedFolder(), dir + "/.hidden/inner");
    TKovShellTreeNode* hidden = node(".hidden");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->Flags & sitSticky);
    tree->FullRefresh();
    // The node is looked up again instead of using the pointer from before the refresh, so the
    // test does not depend on node objects outliving it.
    ASSERT_TRUE(node(".hidden")) << "a sticky node survives refreshes";
    EXPECT_EQ(tree->SelectedFolder(), dir + "/.hidden/inner");
}

TEST_F(ShellTreeTest, LiveChangesShowSortedAndFollowMoves)
{
    // The fixture's "b" is empty; this child gives it something to show when it is opened below.
    QDir().mkpath(dir + "/b/keep");
    TKovShellTreeNode* root = tree->RootNode();
    expand(node("a"));
    expand(node("b"));
    // A folder made in an open folder shows up in its place.
    ASSERT_TRUE(QDir().mkdir(dir + "/f3"));
    // The change is noticed asynchronously, so the test polls. The order is checked afterwards,
    // with "f3" expected between "f2" and "f10" and not at the end.
    ASSERT_TRUE(WaitUntil([&] { return texts(root).contains("f3"); }));
    EXPECT_EQ(texts(root), QStringList({"a", "b", "f1", "f2", "f3", "f10"}));
    // A folder made in a closed folder does not open it.
    ASSERT_TRUE(QDir().mkdir(dir + "/f1/new"));
    // There is no condition to wait for when nothing should happen, so the test allows a fixed
    // time. The sleep blocks this thread, and events queued meanwhile are handled by
    // processEvents.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree->isExpanded(tree->IndexOf(node("f1"))));
    // A move between two open folders refreshes both.
    ASSERT_EQ(::rename(QFile::encodeName(dir + "/a/sub").constData(),
                       QFile::encodeName(dir + "/b/sub").constData()),
              0);
    // Both halves are awaited together, because the source losing "sub" and the target gaining it
    // may not show at the same moment.
    ASSERT_TRUE(WaitUntil([&] { return texts(node("b")).contains("sub") && node("a")->Count() == 0; }));
    // A deleted folder goes.
    ASSERT_TRUE(QDir(dir + "/f2").removeRecursively());
    ASSERT_TRUE(WaitUntil([&] { return !texts(root).contains("f2"); }));
}

TEST_F(ShellTreeTest, ASlowFoldersChildrenArriveAsCreationEvents)
{
    // What the background reading of a slow folder hands the root's notifier.
    TKovShellTreeNode* a = node("a");
    // The flag and HasChildren are set by hand to put the node in the state of a slow folder:
    // known to have children, yet not to be read when the view asks.
    a->Flags |= sitExpandIfHasChildren;
    a->HasChildren = true;
    EXPECT_FALSE(tree->Items()->canFetchMore(tree->IndexOf(a))) << "not read in the foreground";
    // Calling the notifier directly replaces the background thread, so the new child can be
    // checked at once without waiting.
    a->ShellChangeNotifier()->ItemFound(TKovItemIdList::CreateFromPath(dir + "/a/sub"),
                                        TNotificationEvent::neFolderCreate);
    EXPECT_EQ(texts(a), QStringList{"sub"});
    // A child that arrives this way is an ordinary node, unlike one added for a path through a
    // hidden folder.
    EXPECT_FALSE(node("a/sub")->Flags & sitSticky);
}

TEST_F(ShellTreeTest, NumericStarExpandsEverythingAndStopsAtALinkLoop)
{
    // The link points back to its own ancestor: "a", then "a/sub", then "a/sub/loop", which is "a"
    // again. Without a check for this, expanding everything would have no end.
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/a").constData(),
                        QFile::encodeName(dir + "/a/sub/loop").constData()),
              0);
    // The key works on the selected node, so the root is selected to cover the whole tree.
    tree->SetSelected(tree->RootNode());
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    QApplication::sendEvent(tree.get(), &star);
    TKovShellTreeNode* loop = node("a/sub/loop");
    ASSERT_TRUE(loop);
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(node("a/sub"))));
    EXPECT_EQ(loop->Count(), 0) << "a folder already on the way down is never entered";
    // Expanding everything still follows the normal listing and does not bring in hidden folders.
    EXPECT_TRUE(node(".hidden") == nullptr);
}

TEST_F(ShellTreeTest, CheckBoxesMirrorTheLinksSelection)
{
    // Without a link the request is dropped, not remembered: the boxes have to be asked for again
    // once a link is set.
    tree->SetCheckboxes(true);
    EXPECT_FALSE(tree->Checkboxes()) << "check boxes need a shell link";
    TKovShellLink link;
    tree->SetShellLink(&link);
    tree->SetCheckboxes(true);
    ASSERT_TRUE(tree->Checkboxes());
    TKovShellTreeNode* b = node("b");
    ASSERT_TRUE(WaitUntil([&] { return !GlobalThreadPool().WorkActive(); }));
    EXPECT_EQ(b->CheckState(), TKovSelectionState::ssUnChecked);
    tree->ToggleCheck(b);
    EXPECT_EQ(b->CheckState(), TKovSelectionState::ssChecked);
    // The tree's box and the link's selection list are read separately, to show that the toggle
    // reached the link and not just the node.
    EXPECT_EQ(link.SelectionList()->IsPathSelected(dir + "/b"), TKovSelectionState::ssChecked);
    tree->ToggleCheck(b);
    EXPECT_EQ(link.SelectionList()->IsPathSelected(dir + "/b"), TKovSelectionState::ssUnChecked);
    // A click on the box toggles it; a click beside every node does nothing.
    tree->resize(300, 400);
    tree->show();
    const QRect row = tree->visualRect(tree->IndexOf(b));
    {
        // Events sent to the viewport use its coordinates. The point is 4 pixels in from the left
        // of the row and halfway down, which falls on the box. "b" was left unchecked by the two
        // toggles above, so one click must leave it checked.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(row.left() + 4, row.center().y()),
                          tree->viewport()->mapToGlobal(QPointF(row.left() + 4, row.center().y())),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &press);
    }
    EXPECT_EQ(b->CheckState(), TKovSelectionState::ssChecked);
    // Taking the link away also switches the check boxes off, since they have no selection to
    // mirror.
    tree->SetShellLink(nullptr);
    EXPECT_FALSE(tree->Checkboxes());
}

// Stands for another control on the link.
class TRecordingControl : public IKovShellControl {
public:
    void SetShellLink(TKovShellLink* link) override { fLink = link; }
    TKovShellLink* GetShellLink() const override { return fLink; }
    // Keeps the paths in order of arrival, so the last entry is the newest folder the link
    // announced.
    void PathChanged(const IItemIdList& pidl) override { Paths << pidl->Path(); }
    void FileChanged(const IItemIdList&, const IItemIdList&) override {}
    void SelectAll() override {}
    void Refresh(TRefreshLevel, const IItemIdList&) override {}
    bool GoUp() override { return false; }
    QStringList Paths;
    TKovShellLink* fLink = nullptr;
};

TEST_F(ShellTreeTest, TreeAndLinkFollowEachOtherAndHistoryGoesBack)
{
    TKovShellLink link;
    TRecordingControl other;
    // Registered before the tree joins the link, so it is already listening when the tree first
    // changes folder.
    link.RegisterShellControl(&other);
    tree->SetShellLink(&link);
    tree->SetSelectedFolder(dir + "/a/sub");
    // value() gives an empty string for an index out of range, so if no path arrived the check
    // fails cleanly, where last() on an empty list would not be allowed.
    EXPECT_EQ(other.Paths.value(other.Paths.size() - 1), dir + "/a/sub");
    // The other control is named as the sender, so this change reaches the tree from outside.
    link.PathChanged(&other, TKovItemIdList::CreateFromPath(dir + "/b"));
    EXPECT_EQ(tree->SelectedFolder(), dir + "/b");
    // The folders visited so far are "a/sub" and then "b", so one step back with Alt+Left returns
    // to "a/sub".
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QApplication::sendEvent(tree.get(), &back);
    EXPECT_EQ(tree->SelectedFolder(), dir + "/a/sub");
    EXPECT_TRUE(tree->GoUp());
    EXPECT_EQ(tree->SelectedFolder(), dir + "/a");
    EXPECT_EQ(other.Paths.last(), dir + "/a");
    // "other" was declared after the link and is destroyed first, so it has to leave before the
    // link is left with a dangling pointer.
    link.UnregisterShellControl(&other);
}

TEST_F(ShellTreeTest, NewFoldersTakeOneNameOnly)
{
    TScriptedDialogs dialogs;
    // The refusals below are counted by their dialogs, which needs error messages switched on.
    tree->SetOption(soShowErrorMessages, true);
    // An empty name stands for the default, "New Folder". The new folder is also selected.
    tree->CreateDir(dir + "/a", QString(), false);
    EXPECT_TRUE(QFileInfo(dir + "/a/New Folder").isDir());
    EXPECT_EQ(tree->SelectedFolder(), dir + "/a/New Folder");
    tree->CreateDir(dir + "/a", QString(), false);
    // The two entries are "sub" and "New Folder". The second call found the name taken and used
    // that folder, where a counted name would have made a third.
    EXPECT_EQ(QDir(dir + "/a").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2)
        << "reused, not counted";
    // Each name would leave "a" or create more than one level: "../x" would make "x" beside "a",
    // ".." is the parent itself, and "x/y" would need "a/x" first. The two existence checks below
    // cover both places.
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("x/y")}) {
        // Cleared on each round, so a size of 1 means exactly one message for this name.
        dialogs.Presenter->Texts.clear();
        tree->CreateDir(dir + "/a", bad, false);
        EXPECT_FALSE(QFileInfo::exists(dir + "/x")) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + "/a/x")) << bad.toStdString();
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1) << bad.toStdString();
        EXPECT_TRUE(dialogs.Presenter->Texts.first().contains(bad));
    }
}

TEST_F(ShellTreeTest, RenameInPlaceRenamesAndReports)
{
    expand(node("a"));
    TKovShellTreeNode* sub = node("a/sub");
    // setData on the model is the call an in-place editor makes when it commits, so no editor has
    // to be opened.
    ASSERT_TRUE(tree->Items()->setData(tree->IndexOf(sub), QStringLiteral("renamed")));
    EXPECT_TRUE(QFileInfo(dir + "/a/renamed").isDir());
    // The same node object carries on under its new path; it is not replaced by a new one.
    EXPECT_EQ(sub->FullPath(), dir + "/a/renamed");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Ops, TKovShellOperations(sopRename));
    // A rename reports the old path in Files and the new one in Destination.
    EXPECT_EQ(reports[0].Files, QStringList{dir + "/a/sub"});
    EXPECT_EQ(reports[0].Destination, dir + "/a/renamed");
    // A name that leads elsewhere is refused and nothing changes.
    EXPECT_FALSE(tree->Items()->setData(tree->IndexOf(sub), QStringLiteral("../out")));
    EXPECT_FALSE(QFileInfo::exists(dir + "/out"));
    // The refused name adds no report, so the count stays at the one from the real rename.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ShellTreeTest, ACancelledEditRenamesNothing)
{
    tree->resize(300, 400);
    // The tree is shown because the editor is a real widget placed over the item's row.
    tree->show();
    TKovShellTreeNode* b = node("b");
    TKovShellTreeNode* cancelled = nullptr;
    tree->OnEditCanceled = [&](TKovShellTree*, TKovShellTreeNode* n) { cancelled = n; };
    tree->SetSelected(b);
    tree->edit(tree->IndexOf(b));
    // Qt's delegate makes the editor a child of the viewport, which is where it can be found.
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("other");
    // The delegate emits this signal with this hint when Escape is pressed. The text was already
    // changed to "other", so a commit by mistake would rename the folder.
    emit tree->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    EXPECT_EQ(cancelled, b);
    EXPECT_TRUE(QFileInfo(dir + "/b").isDir());
    EXPECT_FALSE(QFileInfo::exists(dir + "/other"));
    EXPECT_TRUE(reports.empty());
    // Roots are not renamed.
    EXPECT_FALSE(tree->Items()->flags(tree->IndexOf(tree->RootNode())) & Qt::ItemIsEditable);
}

TEST_F(ShellTreeTest, PasteReportsTheClipboardsFiles)
{
    const QString file = TestEnv::writeFile(dir + "/f1/doc.txt", "x");
    // The second argument tells a cut from a copy: false here leaves the source in place, true
    // further down makes the paste a move. The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(TShellVerbs::CreateClipboardData({file}, false));
    tree->SetSelectedFolder(dir + "/b");
    ASSERT_TRUE(tree->InvokeCommandOnSelected(QStringLiteral("paste")));
    EXPECT_EQ(TestEnv::readFile(dir + "/b/doc.txt"), QByteArray("x"));
    ASSERT_EQ(reports.size(), 1u);
    // A paste carries three marks: how it came (sopPaste), that the target gained something
    // (sopAdd), and whether it was a copy or a move.
    EXPECT_EQ(reports[0].Ops, TKovShellOperations(sopPaste | sopAdd | sopCopy));
    EXPECT_EQ(reports[0].Files, QStringList{file});
    EXPECT_EQ(reports[0].Destination, dir + "/b");
    QApplication::clipboard()->setMimeData(TShellVerbs::CreateClipboardData({file}, true));
    // The move goes to "a", because "b" already holds a "doc.txt" from the first paste.
    tree->SetSelectedFolder(dir + "/a");
    ASSERT_TRUE(tree->InvokeCommandOnSelected(QStringLiteral("paste")));
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Ops, TKovShellOperations(sopPaste | sopAdd | sopMove));
    // The clipboard belongs to the whole application and would otherwise still name these files in
    // later tests.
    QApplication::clipboard()->clear();
}

TEST_F(ShellTreeTest, DeleteReportsOnlyWhatIsGone)
{
    tree->SetSelectedFolder(dir + "/b");
    ASSERT_TRUE(tree->InvokeCommandOnSelected(QStringLiteral("delete")));
    EXPECT_FALSE(QFileInfo::exists(dir + "/b"));
    ASSERT_EQ(reports.size(), 1u);
    // The path is reported although nothing is there any more; listeners get the name of what was
    // removed.
    EXPECT_EQ(reports[0].Ops, TKovShellOperations(sopDelete | sopRemove));
    EXPECT_EQ(reports[0].Files, QStringList{dir + "/b"});
    // Delete on a root does nothing.
    tree->SetSelected(tree->RootNode());
    // The count of reports stays at one and the folder remains, so the key on a root neither
    // deletes nor reports.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree.get(), &del);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(reports.size(), 1u);
}

// The caller owns the result. Drag events only borrow their data, so the tests keep it in a
// unique_ptr for as long as they send events.
QMimeData* uriList(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Sends a drag's enter, move and drop at a node; the action it ended with.
Qt::DropAction dropAt(TKovShellTree* tree, TKovShellTreeNode* target, QMimeData* data,
                      Qt::KeyboardModifiers keys)
{
    tree->resize(300, 400);
    tree->show();
    // Item rectangles come from the view's layout, so the tree is given a size and shown before
    // the position is read.
    const QPointF pos = tree->visualRect(tree->IndexOf(target)).center();
    // All three actions are offered, which leaves the choice to the modifier keys.
    const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(pos.toPoint(), possible, data, Qt::LeftButton, keys);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(pos.toPoint(), possible, data, Qt::LeftButton, keys);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(pos, possible, data, Qt::LeftButton, keys);
    QApplication::sendEvent(tree->viewport(), &drop);
    // An event that was not accepted can still hold the proposed action, so a refusal is turned
    // into IgnoreAction explicitly.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST_F(ShellTreeTest, UriListDropsCopyMoveLinkAndRefuse)
{
    const QString src = TestEnv::writeFile(dir + "/f1/doc.txt", "x");
    expand(node("f1"));
    std::unique_ptr<QMimeData> data(uriList({QUrl::fromLocalFile(src)}));
    EXPECT_EQ(dropAt(tree.get(), node("a"), data.get(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_TRUE(QFileInfo::exists(dir + "/a/doc.txt"));
    EXPECT_TRUE(QFileInfo::exists(src));
    // TargetMoveAction tells the source that the target has already moved the file, so the source
    // must not delete it.
    EXPECT_EQ(dropAt(tree.get(), node("b"), data.get(), Qt::ShiftModifier), Qt::TargetMoveAction);
    EXPECT_TRUE(QFileInfo::exists(dir + "/b/doc.txt"));
    EXPECT_FALSE(QFileInfo::exists(src));
    // The source in "f1" is gone after the move, so the next drop needs new data naming the file
    // in "b".
    std::unique_ptr<QMimeData> moved(uriList({QUrl::fromLocalFile(dir + "/b/doc.txt")}));
    EXPECT_EQ(dropAt(tree.get(), node("f2"), moved.get(), Qt::ControlModifier | Qt::ShiftModifier),
              Qt::LinkAction);
    EXPECT_EQ(QFileInfo(dir + "/f2/doc.txt").symLinkTarget(), dir + "/b/doc.txt");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].Ops, TKovShellOperations(sopCopy | sopDrop));
    EXPECT_EQ(reports[0].Files, QStringList{src});
    EXPECT_EQ(reports[0].Destination, dir + "/a");
    EXPECT_EQ(reports[1].Ops, TKovShellOperations(sopMove | sopDrop));
    // A link sets neither the copy nor the move flag; sopDrop stands alone.
    EXPECT_EQ(reports[2].Ops, TKovShellOperations(sopDrop));
    // Refused: a remote URL, a folder into itself, a refusal of the handler.
    std::unique_ptr<QMimeData> remote(uriList({QUrl("http://example.org/x.txt")}));
    EXPECT_EQ(dropAt(tree.get(), node("a"), remote.get(), Qt::ControlModifier), Qt::IgnoreAction);
    std::unique_ptr<QMimeData> self(uriList({QUrl::fromLocalFile(dir + "/a")}));
    EXPECT_EQ(dropAt(tree.get(), node("a/sub"), self.get(), Qt::ShiftModifier), Qt::IgnoreAction);
    EXPECT_TRUE(QFileInfo(dir + "/a/sub").isDir());
    // The handler gets its say through the reference: clearing execute stops the drop before any
    // file is touched.
    tree->OnBeforeShellDrop = [](QObject*, void*, const QStringList&, bool& execute, int) {
        execute = false;
    };
    EXPECT_EQ(dropAt(tree.get(), node("a"), moved.get(), Qt::ControlModifier), Qt::IgnoreAction);
    // None of the three refusals was reported, so the count is still that of the three drops that
    // worked.
    EXPECT_EQ(reports.size(), 3u);
    // Nothing is overwritten unasked: a second copy is asked about and skipped.
    tree->OnBeforeShellDrop = nullptr;
    int asked = 0;
    // "a" already holds "doc.txt" from the first drop, so this copy collides. The answer No leaves
    // the existing file alone, and since nothing was done the drop ends as ignored.
    tree->ConfirmKeepBoth = [&](const QString&) {
        ++asked;
        return TShellVerbs::TAnswer::No;
    };
    EXPECT_EQ(dropAt(tree.get(), node("a"), moved.get(), Qt::ControlModifier), Qt::IgnoreAction);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TestEnv::readFile(dir + "/a/doc.txt"), QByteArray("x"));
}

TEST_F(ShellTreeTest, AHeldDragOpensAFolderAfterTheDelay)
{
    // Shorter than the 200 ms pause below, so the second move comes after the delay has passed: at
    // the first move "a" is closed, at the second it opens.
    tree->AutoExpandDelay = 150;
    tree->resize(300, 400);
    tree->show();
    const QString src = TestEnv::writeFile(dir + "/f1/doc.txt", "x");
    std::unique_ptr<QMimeData> data(uriList({QUrl::fromLocalFile(src)}));
    TKovShellTreeNode* a = node("a");
    const QPoint pos = tree->visualRect(tree->IndexOf(a)).center();
    QDragEnterEvent enter(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent first(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &first);
    EXPECT_TRUE(first.isAccepted());
    EXPECT_EQ(tree->DropNode(), a);
    EXPECT_FALSE(tree->isExpanded(tree->IndexOf(a)));
    // The sleep lets no events through, so the folder is seen to open in the handling of the next
    // move.
    QThread::msleep(200);
    QDragMoveEvent later(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &later);
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(a)));
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    // Leaving clears the drop target, so no node stays marked once the drag has gone.
    EXPECT_EQ(tree->DropNode(), nullptr);
}

TEST_F(ShellTreeTest, DragOutReportsAndTheSourceNeverDeletes)
{
    Qt::DropAction answer = Qt::MoveAction;
    Qt::DropActions offered;
    int drags = 0;
    // Takes the place of the real drag loop, which would block until the mouse is released. It
    // owns the drag and deletes it, and it returns "answer", captured by reference so that each
    // drag below can end differently.
    tree->DragLoop = [&](QDrag* drag, Qt::DropActions allowed) {
        ++drags;
        offered = allowed;
        EXPECT_EQ(drag->mimeData()->urls().value(0).toLocalFile(), dir + "/b");
        delete drag;
        return answer;
    };
    tree->StartShellDrag(tree->RootNode(), Qt::LeftButton);
    EXPECT_EQ(drags, 0) << "roots are never dragged";
    tree->StartShellDrag(node("b"), Qt::LeftButton);
    EXPECT_EQ(offered, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    // The drag ended as a move, yet the folder is still there: removing it is left to the target,
    // and here there was none.
    EXPECT_TRUE(QFileInfo(dir + "/b").isDir());
    tree->CopyMode = TKovCopyMode::cmCopy;
    answer = Qt::CopyAction;
    tree->StartShellDrag(node("b"), Qt::LeftButton);
    // With cmCopy the target is offered nothing but a copy, so it cannot turn the drag into a
    // move.
    EXPECT_EQ(offered, Qt::DropActions(Qt::CopyAction));
    answer = Qt::IgnoreAction;
    tree->StartShellDrag(node("b"), Qt::LeftButton);
    // Three drags of "b" give two reports, because the one that ended with IgnoreAction changed
    // nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Ops, TKovShellOperations(sopDrag | sopMove | sopRemove));
    EXPECT_EQ(reports[1].Ops, TKovShellOperations(sopDrag | sopCopy));
    EXPECT_EQ(reports[1].Files, QStringList{dir + "/b"});
}

// The decision is a static function of three values, so it is tested as a table without a widget
// or a real drag. Escape cancels whatever the buttons are. Otherwise only the drag button down
// means continue, no button means drop, and another button cancels, whether it is held together
// with the drag button or instead of it.
TEST(ShellTreeDrag, EscapeOrAnotherButtonCancels)
{
    using D = TKovShellTree::TDragDecision;
    struct Case {
        bool escape;
        Qt::MouseButtons buttons;
        Qt::MouseButton dragButton;
        D expected;
    };
    const Case cases[] = {
        {true, Qt::LeftButton, Qt::LeftButton, D::Cancel},
        {false, Qt::LeftButton | Qt::RightButton, Qt::LeftButton, D::Cancel},
        {false, Qt::LeftButton, Qt::LeftButton, D::Continue},
        {false, Qt::NoButton, Qt::LeftButton, D::Drop},
        {false, Qt::RightButton, Qt::RightButton, D::Continue},
        {false, Qt::MiddleButton, Qt::RightButton, D::Cancel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKovShellTree::QueryContinueDrag(c.escape, c.buttons, c.dragButton), c.expected);
}

// On a file system that keeps items compressed (btrfs with "chattr +c"),
// the tree draws a compressed folder blue while it is asked to colour them,
// as the shell list does.
TEST_F(ShellTreeTest, ACompressedFolderIsBlueWhileCompressedItemsAreColoured)
{
    const QString disk = dir + "/disk";
    // Mounting may be refused on this machine; the test is then skipped with the reason and not
    // failed.
    TLoopMountedImage image(QStringLiteral("btrfs"), dir + "/btrfs.img", disk);
    if (!image.Refusal().isEmpty())
        GTEST_SKIP() << "a btrfs image could not be mounted here: " << image.Refusal().toStdString();
    // Created after the mount, so that they lie on the btrfs image and not in the directory
    // beneath it. An empty string from Run means the command succeeded.
    QDir().mkpath(disk + "/packed");
    QDir().mkpath(disk + "/plain");
    ASSERT_EQ(TLoopMountedImage::Run(QStringLiteral("chattr"), {"+c", disk + "/packed"}), QString());
    struct Case {
        bool colour;
        const char* name;
        bool blue;
    };
    // The last row is the same compressed folder with colouring off: the node is then expected not
    // even to report itself as compressed.
    const Case cases[] = {{true, "packed", true}, {true, "plain", false}, {false, "packed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.colour ? " coloured" : " not coloured"));
        // A new tree for each row, with the option set before rooting, so no node keeps marks
        // learned under another setting.
        tree = std::make_unique<TKovShellTree>();
        tree->SetOption(soColorCompressed, c.colour);
        tree->SetRootedAtFileSystemFolder(disk);
        TKovShellTreeNode* n =
            tree->LocateNode(TKovItemIdList::CreateFromPath(disk + u'/' + QLatin1String(c.name)), TLocateMode::lmFind);
        ASSERT_TRUE(n);
        const QModelIndex index = tree->IndexOf(n);
        tree->Items()->data(index, Qt::DecorationRole); // drawn: the node learns its marks
        EXPECT_EQ(n->IsCompressed(), c.blue);
        // Without a colour of its own the item yields an invalid QColor, which differs from blue,
        // so the same comparison serves all rows.
        EXPECT_EQ(tree->Items()->data(index, Qt::ForegroundRole).value<QColor>() == QColor(Qt::blue), c.blue);
    }
    // The tree lets go of the file system before it is unmounted.
    tree.reset();
    WaitUntil([] { return !GlobalThreadPool().WorkActive(); });
}

TEST(ShellTreeRoots, AutoRootsAreComputerAndNetworkDividedByADisabledRow)
{
    TKovShellTree tree;
    tree.SetMultipleRoots(TMultipleRoots::mrAuto);
    TKovShellTreeModel* model = tree.Items();
    // Computer, the separator row and Network, in that order.
    ASSERT_EQ(model->RootCount(), 3);
    EXPECT_EQ(model->Root(0)->SpecialFolder(), TKovShellFolder::SF_DRIVES);
    EXPECT_TRUE(model->Root(1)->IsSeparator());
    // No flags at all: the dividing row can be neither selected nor enabled.
    EXPECT_EQ(model->flags(tree.IndexOf(model->Root(1))), Qt::NoItemFlags);
    EXPECT_EQ(model->Root(2)->SpecialFolder(), TKovShellFolder::SF_NETWORK);
    EXPECT_GT(model->Root(0)->Count(), 0) << "the mount points";
    EXPECT_EQ(tree.Selected(), model->Root(0));
    // A folder deep below is found through its mount point.
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("autoroots"))).canonicalFilePath();
    QDir().mkpath(dir + "/x/y");
    tree.SetSelectedFolder(dir + "/x/y");
    EXPECT_EQ(tree.SelectedFolder(), dir + "/x/y");
    QDir(dir).removeRecursively();
    // An empty folder selects Computer.
    tree.SetSelectedFolder(QStringLiteral("/"));
    tree.SetSelectedFolder(QString());
    EXPECT_EQ(tree.SpecialFolder(), TKovShellFolder::SF_DRIVES);
}

} // namespace
