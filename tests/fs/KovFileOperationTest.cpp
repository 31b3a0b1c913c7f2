/*
 * Runs real copy, move, rename, delete and undo operations on a temporary tree and checks what is
 * left on disk. The fixture builds the tree and operation() fills in a TKovFileOperation; the
 * tests then call Execute() and look at its result, the error code and the files. describe() turns
 * a tree into sorted text lines, so two trees match when their lists do. The progress maker is set
 * outside the operation object, so a test that installs one has to remove it again.
 */
#include "FileNames.h"
#include "FileOperation.h"
#include "KovFileOperation.h"
#include "RecordingProgress.h"
#include "ScriptedDialogPresenter.h"
#include "SysErrors.h"
#include "TestEnv.h"
#include "TrashStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString& path)
{
    return FileNames::Encode(path);
}

// open() applies the umask and ignores the mode for a file that already exists, so chmod() sets
// the exact bits that describe() compares. A failed ASSERT leaves only this helper, not the test
// that called it.
void makeFile(const QString& path, const QByteArray& content, mode_t mode = 0644)
{
    const int fd = ::open(bytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
    ::close(fd);
    ::chmod(bytes(path).constData(), mode);
}

// A file that cannot be opened reads as "<missing>", so it cannot pass for an empty one when
// contents are compared.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(bytes(path).constData(), &st) == 0;
}

// Every object below a folder by its relative name: kind, mode, time and
// content (a link's target), read without following links.
QStringList describe(const QString& root, const QString& relative = QString())
{
    QStringList lines;
    const QString folder = relative.isEmpty() ? root : root + u'/' + relative;
    DIR* dir = ::opendir(bytes(folder).constData());
    if (!dir)
        return {"<unreadable>"};
    QStringList names;
    while (const dirent* e = ::readdir(dir))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names << FileNames::Decode(e->d_name);
    ::closedir(dir);
    names.sort();
    for (const QString& name : names) {
        const QString rel = relative.isEmpty() ? name : relative + u'/' + name;
        const QString full = root + u'/' + rel;
        // With lstat() the link "sub folder/loop", which points to "..", shows up as a link and is
        // not entered; following it would lead back to the root again and again.
        struct stat st;
        ::lstat(bytes(full).constData(), &st);
        // arg() fills in the mode before the name is joined on, so percent signs in names stay as
        // they are. The octal mode includes the kind of object: a regular file with 0600 shows as
        // 100600.
        QString line = rel + QStringLiteral(" mode=%1").arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink() adds no closing zero byte, so the length it returns has to mark the end
            // of the target.
            const ssize_t n = ::readlink(bytes(full).constData(), target, sizeof target);
            line += " -> " + FileNames::Decode(QByteArray(target, int(n)));
        } else if (S_ISREG(st.st_mode)) {
            // Times count in whole seconds and for regular files only; folder times are not
            // compared. Hex keeps content with line breaks on one line: "one" becomes 6f6e65.
            line += QStringLiteral(" mtime=%1 ").arg(st.st_mtim.tv_sec) + QString::fromLatin1(readFile(full).toHex());
        }
        lines << line;
        if (S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            lines << describe(root, rel);
    }
    return lines;
}

class KovFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("kovfileop"));
        source = dir + "/source";
        outside = dir + "/outside";
        // This folder lies next to the source and is tied to it only by "link out". An operation
        // that followed the link would show up as a change here or as extra files in a copy.
        QDir().mkpath(outside);
        makeFile(outside + "/keep.txt", "outside");
        // Awkward names: blanks, quotes, shell characters, a leading dash, a
        // line break and bytes that are no UTF-8; a link out and a link loop.
        QDir().mkpath(source + "/sub folder/-deep");
        makeFile(source + "/it's \"quoted\" $HOME %PATH% *.txt", "one", 0600);
        makeFile(source + "/sub folder/line\nbreak", "two", 0755);
        makeFile(source + "/sub folder/-deep/" + FileNames::Decode(QByteArray("bad\xff\xfe", 5)), "three");
        ::symlink(bytes(outside).constData(), bytes(source + "/link out").constData());
        ::symlink("..", bytes(source + "/sub folder/loop").constData());
    }
    void TearDown() override { QDir(dir).removeRecursively(); }

    TKovFileOperation operation(TKovOperationType type, const QStringList& paths, const QString& destination,
                                TKovShowOptions options)
    {
        TKovFileOperation op;
        op.Operation = type;
        op.SetSourceFiles(TKovPathList(paths));
        op.Destination = destination;
        op.Options = options;
        return op;
    }

    QString dir, source, outside;
};

TEST_F(KovFileOperationTest, CopyAndMoveGiveAnIdenticalTreeAndLeaveWhatLinksPointToAlone)
{
    const QStringList before = describe(source);
    const QStringList outsideBefore = describe(outside);
    // Neither "copies" nor "new" exists yet; soNoConfirmMkDir lets them be made without a
    // question. The source keeps its own name below the destination, hence "new/source".
    TKovFileOperation copy = operation(TKovOperationType::otCopy, {source}, dir + "/copies/new", soNoConfirmMkDir);
    ASSERT_TRUE(copy.Execute()) << copy.LastErrorCode();
    EXPECT_EQ(describe(dir + "/copies/new/source"), before);
    EXPECT_EQ(describe(source), before);

    TKovFileOperation move = operation(TKovOperationType::otMove, {source}, dir + "/moved", soNoConfirmMkDir);
    ASSERT_TRUE(move.Execute()) << move.LastErrorCode();
    EXPECT_EQ(describe(dir + "/moved/source"), before);
    EXPECT_FALSE(exists(source));
    EXPECT_EQ(describe(outside), outsideBefore);
}

TEST_F(KovFileOperationTest, CollisionsAreRenamedAskedOrLeftAlone)
{
    const QString target = dir + "/target";
    QDir().mkpath(target);
    makeFile(dir + "/a.txt", "new");
    // Options 0 puts the collision to the user. The answer No skips the file and still counts as
    // success, while Cancel makes Execute() return false and marks the operation as aborted.
    struct Case {
        TKovShowOptions Options;
        QList<TModalResult> Answers;
        bool Result;
        QByteArray Kept;    // what target/a.txt holds afterwards
        QString Extra;      // a second file the copy made, if any
    } cases[] = {
        {soRenameCollision, {}, true, "old", "a (2).txt"},
        {soNoConfirmation, {}, true, "new", ""},
        {0, {mrYes}, true, "new", ""},
        {0, {mrNo}, true, "old", ""},
        {0, {mrCancel}, false, "old", ""},
    };
    // Every row starts from the same state: "old" in the target and no "a (2).txt" left by the
    // first row. The source file stays, as these are copies.
    for (const Case& c : cases) {
        makeFile(target + "/a.txt", "old");
        QFile::remove(target + "/a (2).txt");
        TScriptedDialogs dialogs(c.Answers.isEmpty() ? QList<TModalResult>{mrOk} : c.Answers);
        TKovFileOperation op = operation(TKovOperationType::otCopy, {dir + "/a.txt"}, target, c.Options);
        EXPECT_EQ(op.Execute(), c.Result) << c.Options;
        EXPECT_EQ(readFile(target + "/a.txt"), c.Kept) << c.Options;
        EXPECT_EQ(exists(target + "/a (2).txt"), !c.Extra.isEmpty());
        EXPECT_EQ(op.OperationAborted(), !c.Result);
        // Hidden files count as well, so a leftover temporary file with a leading dot would be
        // noticed. One file is right after a replacement or a skip, two after a rename.
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), c.Extra.isEmpty() ? 1 : 2)
            << "no temporary name is left";
    }
}

TEST_F(KovFileOperationTest, UnansweredQuestionsChangeNothing)
{
    // Nobody sees the dialogs: the replacement and the delete are not done.
    const QString target = dir + "/target";
    QDir().mkpath(target);
    makeFile(target + "/a.txt", "old");
    makeFile(dir + "/a.txt", "new");
    TKovFileOperation copy = operation(TKovOperationType::otCopy, {dir + "/a.txt"}, target, 0);
    copy.Execute();
    EXPECT_EQ(readFile(target + "/a.txt"), "old");

    TKovFileOperation remove = operation(TKovOperationType::otDelete, {source}, QString(), 0);
    EXPECT_FALSE(remove.Execute());
    EXPECT_EQ(remove.LastErrorCode(), WinError::CANCELLED);
    EXPECT_TRUE(remove.OperationAborted());
    EXPECT_TRUE(exists(source));
}

TEST_F(KovFileOperationTest, MovedFoldersMergeIntoFoldersOfTheSameName)
{
    const QString target = dir + "/target";
    // The target already has a "sub folder" with a file that the source lacks. The merge must keep
    // that file and still leave nothing of the old source.
    QDir().mkpath(target + "/source/sub folder");
    makeFile(target + "/source/sub folder/there.txt", "there");
    TKovFileOperation move = operation(TKovOperationType::otMove, {source}, target, soNoConfirmation);
    ASSERT_TRUE(move.Execute()) << move.LastErrorCode();
    EXPECT_FALSE(exists(source));
    EXPECT_EQ(readFile(target + "/source/sub folder/there.txt"), "there");
    EXPECT_EQ(readFile(target + "/source/sub folder/line\nbreak"), "two");
}

TEST_F(KovFileOperationTest, AFolderNeverGoesIntoItself)
{
    // The loop link resolves to the source itself, so two of the destinations are the source and
    // one is a folder below it. A copy into the source would make source/source, which the last
    // check looks for.
    for (const QString& into : {source, source + "/sub folder", source + "/sub folder/loop"}) {
        TKovFileOperation op = operation(TKovOperationType::otCopy, {source}, into, soNoErrorUI);
        EXPECT_FALSE(op.Execute()) << into.toStdString();
        EXPECT_EQ(op.LastErrorCode(), WinError::INVALID_PARAMETER);
    }
    EXPECT_FALSE(exists(source + "/source"));
}

TEST_F(KovFileOperationTest, DeleteGoesToTheTrashWithUndoElseForGood)
{
    const QString file = source + "/sub folder/line\nbreak";
    TKovFileOperation trash = operation(TKovOperationType::otDelete, {file}, QString(),
                                        soAllowUndo | soNoConfirmation);
    ASSERT_TRUE(trash.Execute()) << trash.LastErrorCode();
    EXPECT_FALSE(exists(file));
    QList<TTrashEntry> entries = TTrashStore::Entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const TTrashEntry& e) { return e.OriginalPath == file; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(TTrashStore::Restore(*entry), 0u);
    EXPECT_EQ(readFile(file), "two");

    const QString outsideBefore = describe(outside).join(u'\n');
    // Without soAllowUndo the tree is removed for good. "link out" goes with it, but the folder it
    // points to has to look the same as before.
    TKovFileOperation remove = operation(TKovOperationType::otDelete, {source}, QString(), soNoConfirmation);
    ASSERT_TRUE(remove.Execute()) << remove.LastErrorCode();
    EXPECT_FALSE(exists(source));
    EXPECT_EQ(describe(outside).join(u'\n'), outsideBefore);

    TKovFileOperation missing = operation(TKovOperationType::otDelete, {source}, QString(),
                                          soNoConfirmation | soNoErrorUI);
    EXPECT_FALSE(missing.Execute());
    EXPECT_EQ(missing.LastErrorCode(), WinError::FILE_NOT_FOUND);
}

// The progress window counts the objects and is asked between them; a
// cancel there ends the operation (1223) with the objects before it done.
TEST_F(KovFileOperationTest, ShowsItsProgressWindowWhichCancelsBetweenObjects)
{
    const QString target = dir + "/target";
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        makeFile(dir + "/" + name, name);
    const QStringList sources{dir + "/a.txt", dir + "/b.txt", dir + "/c.txt"};
    // With 1 the cancel comes after the first object: a.txt has reached the target, b.txt has not.
    auto progress = std::make_shared<TRecordingProgress>(1);
    // The maker holds progress by reference. The object assigned to it later is therefore the one
    // a second window would use, and the maker has to be cleared before this variable goes out of
    // scope.
    SetFileOperationProgressMaker([&](const TFileOperationProgressRequest&) { return progress; });
    TKovFileOperation copy = operation(TKovOperationType::otCopy, sources, target, soNoConfirmation | soNoConfirmMkDir);
    EXPECT_FALSE(copy.Execute());
    EXPECT_EQ(copy.LastErrorCode(), WinError::CANCELLED);
    EXPECT_TRUE(copy.OperationAborted());
    EXPECT_TRUE(progress->Shown);
    EXPECT_TRUE(progress->Closed);
    EXPECT_EQ(progress->Max, 3);
    EXPECT_EQ(progress->Caption, "Copying...");
    EXPECT_EQ(readFile(target + "/a.txt"), "a.txt");
    EXPECT_FALSE(exists(target + "/b.txt"));

    // Silent: no window at all.
    progress = std::make_shared<TRecordingProgress>();
    // The first run made the target folder, so soNoConfirmMkDir is not needed here. The a.txt it
    // left there is replaced without a question.
    TKovFileOperation silent = operation(TKovOperationType::otCopy, sources, target, soNoConfirmation | soSilent);
    EXPECT_TRUE(silent.Execute()) << silent.LastErrorCode();
    EXPECT_FALSE(progress->Shown);
    SetFileOperationProgressMaker({});
}

// With undo, the last operation is taken back through the Trash: deleted
// objects come back from it, copies go into it, moved objects go back; an
// occupied old place is left alone (183).
TEST_F(KovFileOperationTest, UndoTakesTheOperationBackThroughTheTrash)
{
    const QString target = dir + "/target";
    QDir().mkpath(target);
    makeFile(dir + "/doomed.txt", "doomed");
    // No answers are scripted and soNoConfirmation is not set, yet this delete goes through. With
    // options 0 the delete in UnansweredQuestionsChangeNothing is cancelled, so soAllowUndo makes
    // the difference.
    TKovFileOperation remove =
        operation(TKovOperationType::otDelete, {dir + "/doomed.txt", source}, QString(), soAllowUndo);
    ASSERT_TRUE(remove.Execute()) << remove.LastErrorCode();
    EXPECT_FALSE(exists(source));
    const QStringList before = describe(outside);
    EXPECT_EQ(remove.Undo(), 0u);
    EXPECT_FALSE(remove.CanUndo());
    EXPECT_EQ(readFile(dir + "/doomed.txt"), "doomed");
    EXPECT_EQ(readFile(source + "/sub folder/line\nbreak"), "two");
    EXPECT_EQ(describe(outside), before);

    TKovFileOperation copy = operation(TKovOperationType::otCopy, {dir + "/doomed.txt"}, target, soAllowUndo);
    ASSERT_TRUE(copy.Execute());
    TKovFileOperation move = operation(TKovOperationType::otMove, {source}, target, soAllowUndo);
    ASSERT_TRUE(move.Execute());
    // Each operation object takes back its own work, so the copy can be undone although the move
    // ran after it. The original doomed.txt stays in dir for the next step.
    EXPECT_EQ(copy.Undo(), 0u);
    EXPECT_EQ(move.Undo(), 0u);
    EXPECT_FALSE(exists(target + "/doomed.txt"));
    EXPECT_FALSE(exists(target + "/source"));
    EXPECT_EQ(readFile(source + "/sub folder/line\nbreak"), "two");
    const QList<TTrashEntry> entries = TTrashStore::Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const TTrashEntry& e) { return e.OriginalPath == target + "/doomed.txt"; }));

    TKovFileOperation again = operation(TKovOperationType::otDelete, {dir + "/doomed.txt"}, QString(), soAllowUndo);
    ASSERT_TRUE(again.Execute());
    // A new file takes the old place before the undo, which then has to report ALREADY_EXISTS and
    // must not overwrite it.
    makeFile(dir + "/doomed.txt", "new in its place");
    EXPECT_EQ(again.Undo(), WinError::ALREADY_EXISTS);
    EXPECT_EQ(readFile(dir + "/doomed.txt"), "new in its place");

    // Without undo nothing is kept to take back.
    TKovFileOperation plain = operation(TKovOperationType::otCopy, {dir + "/doomed.txt"}, target, 0);
    // target/doomed.txt went away with copy.Undo(), so this copy meets no collision that would
    // need an answer.
    ASSERT_TRUE(plain.Execute());
    EXPECT_FALSE(plain.CanUndo());
}

TEST_F(KovFileOperationTest, RenameNeverReplaces)
{
    makeFile(dir + "/a.txt", "a");
    makeFile(dir + "/b.txt", "b");
    // A bare name is taken relative to the folder of the source, so "b.txt" means dir/b.txt. The
    // second rename gives the full path instead.
    TKovFileOperation refused = operation(TKovOperationType::otRename, {dir + "/a.txt"}, "b.txt", soNoErrorUI);
    EXPECT_FALSE(refused.Execute());
    EXPECT_EQ(refused.LastErrorCode(), WinError::ALREADY_EXISTS);
    EXPECT_EQ(readFile(dir + "/b.txt"), "b");
    TKovFileOperation renamed = operation(TKovOperationType::otRename, {dir + "/a.txt"}, dir + "/b.txt",
                                          soRenameCollision);
    ASSERT_TRUE(renamed.Execute());
    EXPECT_EQ(readFile(dir + "/b (2).txt"), "a");
    EXPECT_FALSE(exists(dir + "/a.txt"));
}

// This test needs no files and so no fixture. Its suite name has to differ from the fixture's,
// because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(KovFileOperation, SourcesEndingInAStarLoseIt)
{
    TKovFileOperation op;
    op.SetSourceFiles(TKovPathList(QStringList{"/a/b/*", "/c/d", "/*"}));
    EXPECT_EQ(op.SourceFiles().Strings(), QStringList({"/", "/a/b", "/c/d"}));
    EXPECT_EQ(op.Version(), "TKovFileOperation V9.3.1.738");
    EXPECT_TRUE(op.Enabled());
}

} // namespace
