/*
 * Tests the rules for dragging and dropping files: which URLs count as local paths, which action
 * the keys pick, which targets are refused, and what a drop leaves on disk. TShellDrop is used
 * through static calls that take lists of paths; Execute and Link report the created paths in Done
 * and a code in Error. The tests that touch files build a temporary folder, resolve it to its
 * canonical path so that a symbolic link on the way can't upset path comparisons, and remove it at
 * the end.
 */
#include "ShellDrop.h"
#include "ItemIdList.h"
#include "NewFileName.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QSysInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty host, localhost and the machine's own name all mean this computer. The list counts as a
// whole: one smb URL beside a local file gives no paths at all, not just the local one.
TEST(ShellDrop, OnlyLocalFileUrlsCount)
{
    struct Case {
        QList<QUrl> urls;
        QStringList expected;
    };
    const QString host = QSysInfo::machineHostName();
    const Case cases[] = {
        {{QUrl("file:///tmp/a b.txt")}, {"/tmp/a b.txt"}},
        {{QUrl("file://localhost/tmp/x")}, {"/tmp/x"}},
        {{QUrl("file://" + host + "/tmp/x")}, {"/tmp/x"}},
        {{QUrl("file://otherhost.example/tmp/x")}, {}},
        {{QUrl("http://example.org/x")}, {}},
        {{QUrl("file:///tmp/x"), QUrl("smb://server/share/y")}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        // value(0) yields an empty URL for the case without URLs, where first() would not be
        // allowed.
        EXPECT_EQ(TShellDrop::LocalPaths(&data), c.expected) << c.urls.value(0).toString().toStdString();
    }
    QMimeData text;
    // Text that merely looks like a path carries no URL and so gives nothing to drop.
    text.setText("/tmp/x");
    EXPECT_TRUE(TShellDrop::LocalPaths(&text).isEmpty());
}

TEST(ShellDrop, ActionFollowsKeysWithinWhatIsAllowed)
{
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // The third argument is the default action. In the lines with a key it differs from the
    // expected result, so the key and not the default must have decided.
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::ControlModifier, all, Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::ShiftModifier, all, Qt::CopyAction), Qt::MoveAction);
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::ControlModifier | Qt::ShiftModifier, all, Qt::CopyAction),
              Qt::LinkAction);
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::NoModifier, all, Qt::CopyAction), Qt::CopyAction);
    // Neither the move asked for by Shift nor the default move is allowed here, so the choice
    // falls back to the copy that is. With nothing allowed, the result is IgnoreAction.
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::ShiftModifier, Qt::CopyAction, Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(TShellDrop::ChooseAction(Qt::NoModifier, {}, Qt::CopyAction), Qt::IgnoreAction);
    using namespace ShellAttr;
    // The result is a sum of bits: 4 for link, as the last line shows, plus 1 for copy gives 5.
    // Asking for a move of an item that can't be moved leaves 0.
    EXPECT_EQ(TShellDrop::AllowedEffects(TKovCopyMode::cmDefault, SFGAO_CANCOPY | SFGAO_CANLINK), 5u);
    EXPECT_EQ(TShellDrop::AllowedEffects(TKovCopyMode::cmMove, SFGAO_CANCOPY | SFGAO_CANLINK), 0u);
    EXPECT_EQ(TShellDrop::AllowedEffects(TKovCopyMode::cmLink, SFGAO_CANCOPY | SFGAO_CANLINK), 4u);
}

TEST(ShellDrop, NeverAFolderIntoItself)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("dropself"))).canonicalFilePath();
    QDir().mkpath(dir + "/a/b");
    QDir().mkpath(dir + "/ab");
    EXPECT_FALSE(TShellDrop::CanDropInto({dir + "/a"}, dir + "/a"));
    EXPECT_FALSE(TShellDrop::CanDropInto({dir + "/a"}, dir + "/a/b"));
    // /ab begins with the text /a but is a sibling, so the check has to compare whole path
    // components and not just a text prefix.
    EXPECT_TRUE(TShellDrop::CanDropInto({dir + "/a"}, dir + "/ab"));
    EXPECT_TRUE(TShellDrop::CanDropInto({dir + "/a/b"}, dir));
    EXPECT_FALSE(TShellDrop::CanDropInto({}, dir));
    // A move to where the object already is does nothing; a link may.
    EXPECT_FALSE(TShellDrop::CanDropInto({dir + "/a/b"}, dir + "/a", Qt::MoveAction));
    EXPECT_TRUE(TShellDrop::CanDropInto({dir + "/a"}, dir + "/a/b", Qt::LinkAction));
    // A link is allowed into the folder's own subfolder above, but the target still has to exist.
    EXPECT_FALSE(TShellDrop::CanDropInto({dir + "/a"}, dir + "/missing", Qt::LinkAction));
    // Execute applies the same rule itself, so a caller that skips CanDropInto gets
    // INVALID_PARAMETER, and the listing below shows that nothing was created.
    const TShellVerbs::TResult refused =
        TShellDrop::Execute({dir + "/a"}, Qt::CopyAction, dir + "/a/b", nullptr);
    EXPECT_TRUE(refused.Done.isEmpty());
    EXPECT_EQ(refused.Error, WinError::INVALID_PARAMETER);
    EXPECT_EQ(QDir(dir + "/a/b").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QDir(dir).removeRecursively();
}

// The actions offered are those that the copy mode, the attributes and the files on disk all
// permit; a missing file leaves none.
TEST(ShellDrop, DragOffersWhatModeAttributesAndFilesAllow)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("dropallow"))).canonicalFilePath();
    const QString file = TestEnv::writeFile(dir + "/f.txt", "f");
    const QString fixed = TestEnv::writeFile(dir + "/ro/g.txt", "g");
    using namespace ShellAttr;
    const quint32 all = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    const Qt::DropActions every = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    EXPECT_EQ(TShellDrop::DragActions(TKovCopyMode::cmDefault, all, {file}), every);
    EXPECT_EQ(TShellDrop::DragActions(TKovCopyMode::cmCopy, all, {file}), Qt::CopyAction);
    EXPECT_EQ(TShellDrop::DragActions(TKovCopyMode::cmDefault, SFGAO_CANLINK, {file}), Qt::LinkAction);
    EXPECT_EQ(TShellDrop::DragActions(TKovCopyMode::cmDefault, all, {dir + "/none"}), Qt::DropActions());
    // A file whose folder is read-only cannot move; root may write anyway.
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/ro").constData(), 0555), 0);
    // Moving a file out changes its folder, so the folder's write permission matters and not the
    // file's own. One such file takes the move away from the whole selection, although f.txt alone
    // could move.
    if (::geteuid() != 0) {
        EXPECT_EQ(TShellDrop::DragActions(TKovCopyMode::cmDefault, all, {file, fixed}),
                  Qt::CopyAction | Qt::LinkAction);
    }
    ::chmod(QFile::encodeName(dir + "/ro").constData(), 0755);
    // The folder had to become writable again first, or g.txt could not be deleted.
    QDir(dir).removeRecursively();
}

TEST(ShellDrop, DropsMoveAndLinkWithoutOverwriting)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("dropexec"))).canonicalFilePath();
    const QString target = dir + "/target";
    QDir().mkpath(target);
    TestEnv::writeFile(dir + "/a.txt", "a");
    TestEnv::writeFile(target + "/a.txt", "old");
    // A link never asks: a.txt is taken in the target, so the link becomes a (1).txt and the old
    // file keeps its content.
    const auto linked = TShellDrop::Execute({dir + "/a.txt"}, Qt::LinkAction, target, nullptr);
    ASSERT_EQ(linked.Done, QStringList({target + "/a (1).txt"}));
    EXPECT_EQ(QFileInfo(target + "/a (1).txt").symLinkTarget(), dir + "/a.txt");
    EXPECT_EQ(TestEnv::readFile(target + "/a.txt"), "old");
    // A move keeps the name and asks about the file in the way; the answer No leaves both the
    // source and the old file as they were.
    const auto moved = TShellDrop::Execute({dir + "/a.txt"}, Qt::MoveAction, target,
                                           [](const QString&) { return TShellVerbs::TAnswer::No; });
    EXPECT_TRUE(moved.Done.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir + "/a.txt"));
    EXPECT_EQ(TestEnv::readFile(target + "/a.txt"), "old");
    const auto copied = TShellDrop::Execute({dir + "/a.txt"}, Qt::CopyAction, dir + "/sub", nullptr);
    EXPECT_TRUE(copied.Done.isEmpty()); // no such folder
    QDir(dir).removeRecursively();
}

// The plain name is tried first, then (1) to (4). After these five the sixth link fails with
// FILE_EXISTS instead of counting on.
TEST(ShellDrop, LinksTakeTheFreeNameRule)
{
    const QString dir = QFileInfo(TestEnv::makeTempDir(QStringLiteral("droplink"))).canonicalFilePath();
    const QString target = TestEnv::writeFile(dir + "/src/X.odt", "t");
    QDir().mkpath(dir + "/to");
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        const TShellVerbs::TResult r = TShellDrop::Link({target}, dir + "/to");
        ASSERT_EQ(r.Done.size(), 1);
        made << QFileInfo(r.Done.first()).fileName();
        EXPECT_EQ(QFileInfo(r.Done.first()).symLinkTarget(), target);
    }
    EXPECT_EQ(made, QStringList({"X.odt", "X (1).odt", "X (2).odt", "X (3).odt", "X (4).odt"}));
    const TShellVerbs::TResult full = TShellDrop::Link({target}, dir + "/to");
    EXPECT_TRUE(full.Done.isEmpty());
    EXPECT_EQ(full.Error, WinError::FILE_EXISTS);
    EXPECT_EQ(TestEnv::readFile(target), QByteArray("t"));
    // A dangling link holds its name too.
    EXPECT_EQ(MakeNewFileName("gone", ".txt", dir), "gone.txt");
    // QFileInfo::exists follows links and reports false for one that dangles, so the name check
    // has to look at the link itself.
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(dir + "/gone.txt").constData()), 0);
    EXPECT_EQ(MakeNewFileName("gone", ".txt", dir), "gone (1).txt");
    EXPECT_EQ(MakeNewFileNameFor(".profile", dir), ".profile");
    QDir(dir).removeRecursively();
}

TEST(ShellDrop, HoverNearAnEdgeScrollsOneLineWhereThereIsRoom)
{
    QListWidget view;
    for (int i = 0; i < 100; ++i)
        view.addItem(QStringLiteral("row %1").arg(i));
    view.resize(200, 200);
    // The scroll bar gets its range from the laid-out view, so the list is shown before positions
    // are tested.
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    const int bottom = view.viewport()->height() - 5;
    // The result tells whether the view scrolled: not at the top with no room above, and not in
    // the middle, away from both edges.
    EXPECT_FALSE(TShellDrop::ScrollTowardEdge(&view, QPoint(50, 5))); // already at the top
    EXPECT_FALSE(TShellDrop::ScrollTowardEdge(&view, QPoint(50, 100)));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(TShellDrop::ScrollTowardEdge(&view, QPoint(50, bottom)));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(TShellDrop::ScrollTowardEdge(&view, QPoint(50, 5)));
    // One step up undoes one step down, so both directions scroll by the same amount.
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
