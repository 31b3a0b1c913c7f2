/*
 * Runs file operations on real trees and compares the disk, the result code, the log and the undo
 * script with what is expected. A test usually writes its sources, takes a snapshot, calls
 * TFileOperation::Execute and then compares a second snapshot. Questions are answered by a
 * scripted presenter, and progress goes to a control set through TProgressMakerScope. The Trash
 * tests first point HOME and XDG_DATA_HOME into the test folder. Execute answers 0 for success and
 * otherwise a Windows error code; items that were not done move to the list's skipped ones. The
 * undo tests also run the written script with sh and look for the earlier state.
 */
#include "FileOperation.h"

#include "DeepTree.h"
#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationWorkItems.h"
#include "ScriptedDialogPresenter.h"
#include "Streams.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "TrashStore.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

// Goes through FileNames, whose Decode also makes the name that is not valid UTF-8 in makeTree, so
// such a name gets back to its raw bytes here.
QByteArray enc(const QString& path)
{
    return FileNames::Encode(path);
}

// Creates the parent folders as well, so the path must contain a slash. The mode is set again
// after opening because the umask cuts the one given to open, and a file that exists keeps its old
// one. Times come last, since writing would move them. A failed ASSERT leaves only this helper,
// not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644, time_t mtime = 1600000000)
{
    IOForceDirectories(path.left(path.lastIndexOf(u'/')));
    const int fd = ::open(enc(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::fchmod(fd, mode);
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // show up a copy that keeps whole seconds only.
    const struct timespec times[2] = {{mtime, 123}, {mtime, 456000}};
    ::futimens(fd, times);
    ::close(fd);
}

QByteArray readFile(const QString& path)
{
    QByteArray out;
    const int fd = ::open(enc(path).constData(), O_RDONLY);
    // The marker tells a file that cannot be opened from an empty one, so comparing with expected
    // bytes fails with a readable text.
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// Asks about the entry itself and does not follow a link, so a dangling link exists too.
bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(enc(path).constData(), &st) == 0;
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    // Gives 0 for a missing path. Two missing paths would therefore compare equal, so callers look
    // at files they know to be there.
    return ::lstat(enc(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Everything below a folder, links not followed: type, mode, times, bytes
// or link text, by relative path.
std::map<QByteArray, QByteArray> snapshot(const QString& root, bool withFolderTimes = true)
{
    std::map<QByteArray, QByteArray> out;
    // A std::function and not auto, because the lambda calls itself for sub folders.
    std::function<void(const QString&, const QByteArray&)> walk = [&](const QString& folder,
                                                                      const QByteArray& rel) {
        for (const QString& child : IOGetFileList(folder + QStringLiteral("/*"), true, false, true)) {
            struct stat st;
            ::lstat(enc(child).constData(), &st);
            // Keys are relative to the root and start with a slash, such as /sub folder/loop, so
            // trees at different places can be compared. The root folder itself has no entry.
            const QByteArray name = rel + "/" + enc(child.mid(child.lastIndexOf(u'/') + 1));
            // The octal mode includes the type bits, so a pipe that came back as a plain file
            // would differ even with equal permissions.
            QByteArray v = QByteArray::number(st.st_mode, 8);
            if (S_ISLNK(st.st_mode)) {
                char buf[4096];
                const ssize_t n = ::readlink(enc(child).constData(), buf, sizeof buf);
                v += " -> " + QByteArray(buf, int(n));
            } else if (S_ISDIR(st.st_mode)) {
                // A folder's time changes whenever an entry comes or goes in it. Callers pass
                // false where an operation and its undo both touched a folder that was there
                // before.
                if (withFolderTimes)
                    v += " " + QByteArray::number(qint64(st.st_mtim.tv_sec)) + "." +
                         QByteArray::number(qint64(st.st_mtim.tv_nsec));
                walk(child, name);
            } else {
                v += " " + QByteArray::number(qint64(st.st_mtim.tv_sec)) + "." +
                     QByteArray::number(qint64(st.st_mtim.tv_nsec));
                // Only regular files are read: opening a pipe without a writer would block the
                // test for good.
                if (S_ISREG(st.st_mode))
                    v += " " + readFile(child);
            }
            out[name] = v;
        }
    };
    walk(root, QByteArray());
    return out;
}

QStringList logLines(const QString& path)
{
    QString text = QString::fromUtf8(readFile(path));
    // Drops the byte order mark, if there is one, so that the first line can be compared from its
    // first letter.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines end with CR LF, so a log that closes with a line end gives an empty last element. A
    // lone line feed inside a file name does not split its line.
    return text.split(QStringLiteral("\r\n"));
}

int runSh(const QString& script)
{
    QProcess p;
    // The script is an argument to sh, so it needs no execute permission.
    p.start(QStringLiteral("sh"), {script});
    p.waitForFinished(60000);
    return p.exitCode();
}

// A progress control that reports canceled from the start, or whose Show
// runs a step of the test.
class TTestProgress : public IKovProgressControl {
public:
    int GetMax() const override { return Max; }
    void SetMax(int value) override { Max = value; }
    void SetCaption(const QString& caption) override { Caption = caption; }
    void StepIt() override { ++Steps; }
    void StepIt(int delta, const QString&, const QString&) override { Steps += delta; }
    void StepBy(int delta) override { Steps += delta; }
    void Show() override
    {
        // Lets a test act at the moment the display opens, after the run has begun but before the
        // work goes on.
        if (OnShow)
            OnShow();
    }
    void Close() override { Closed = true; }
    bool IsCancelled() const override { return Cancel; }
    int Max = 0;
    int Steps = 0;
    bool Cancel = false;
    bool Closed = false;
    QString Caption;
    std::function<void()> OnShow;
};

// Makes every operation in its lifetime use the given control. The destructor clears the maker
// instead of putting back an earlier one, so two scopes must not be nested.
class TProgressMakerScope {
public:
    explicit TProgressMakerScope(std::shared_ptr<TTestProgress> progress)
    {
        SetFileOperationProgressMaker([progress](const TFileOperationProgressRequest&) { return progress; });
    }
    ~TProgressMakerScope() { SetFileOperationProgressMaker({}); }
};

class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("fileop"));
        outside = dir + "/outside";
        IOForceDirectories(outside);
        // The control file outside the trees that are worked on. It must survive any operation
        // that meets a link to this folder.
        writeFile(outside + "/keep.txt", "outside bytes");
    }
    void TearDown() override
    {
        int count = 0;
        IODeleteFolderTree(dir, true, false, {}, count);
    }

    // Awkward names, modes, times, a link out of the tree and a link loop.
    void makeTree(const QString& root)
    {
        // The names hold what a shell would expand or split: a dollar sign, blanks, a star. They
        // matter most to the undo script, where each path has to pass through sh unchanged.
        IOForceDirectories(root + "/sub folder/$HOME %PATH% *");
        IOForceDirectories(root + "/-leading");
        IOForceDirectories(root + "/empty");
        writeFile(root + "/plain.txt", "plain");
        writeFile(root + "/it's \"quoted\".txt", "quotes", 0600, 1500000000);
        writeFile(root + "/line\nbreak", "line break", 0755);
        // The bytes FF FE never occur in valid UTF-8, so this name survives only if the operation
        // carries names as bytes or as a reversible encoding of them.
        writeFile(root + "/" + FileNames::Decode(QByteArray("bad\xff\xfe name")), "not utf-8");
        writeFile(root + "/sub folder/$HOME %PATH% */deep.bin", QByteArray(70000, 'x'), 0640);
        writeFile(root + "/-leading/-rf", "dash");
        // An absolute link to the folder with keep.txt: a copy that followed it would bring the
        // file in, and a delete that followed it would remove it.
        ASSERT_EQ(::symlink(enc(outside).constData(), enc(root + "/link out").constData()), 0);
        // The link names itself, so every attempt to follow it fails. It can only be handled as a
        // link.
        ASSERT_EQ(::symlink("loop", enc(root + "/sub folder/loop").constData()), 0);
        // A copy has to create a new pipe here; one that opened this for reading like a file would
        // wait for a writer.
        ASSERT_EQ(::mkfifo(enc(root + "/-leading/pipe").constData(), 0640), 0);
        ::chmod(enc(root + "/-leading").constData(), 0750);
        // Nothing is put into the empty folder after this, so the old time holds until the
        // operation and has to be carried over to the target.
        const struct timespec times[2] = {{1400000000, 0}, {1400000000, 5}};
        ::utimensat(AT_FDCWD, enc(root + "/empty").constData(), times, 0);
    }

    QString dir;
    QString outside;
};

TEST_F(FileOperationTest, CopyAndMoveOfAnAwkwardTreeGiveAnIdenticalTree)
{
    const struct {
        TFileOperationType Type;
        bool Preserve;
        bool Threads;
    } cases[] = {
        {foCopy, false, false}, {foCopy, true, false}, {foMove, false, false},
        {foMove, true, false},  {foCopy, false, true}, {foMove, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString base = dir + QStringLiteral("/case%1").arg(n++);
        const QString source = base + "/src/tree";
        makeTree(source);
        // Taken before the run because a move leaves no source to compare with.
        const auto before = snapshot(source);
        const auto outsideBefore = snapshot(outside);
        const QString dest = base + "/dest";
        const QString log = base + "/op.log";
        TFileOperationFlags flags{fofCreateDestination, fofSilent};
        if (c.Preserve)
            flags.Include(fofPreserveDirStructure);
        if (c.Threads)
            flags.Include(fofMultiThreading);
        TKovFileOperationPathList sources;
        sources.Add(source);
        EXPECT_EQ(TFileOperation::Execute(&sources, dest, c.Type, flags, fcbKeepExisting, QString(), log, 0,
                                          0, nullptr, QString(), 0),
                  0u);
        // Preserving keeps the whole absolute source path below the destination: a source
        // /t/src/tree goes to dest/t/src/tree, while a flat run gives dest/tree.
        const QString target = c.Preserve ? dest + source : dest + "/tree";
        // Folder times are part of the snapshot, so they have to be set after a folder's contents
        // have arrived, also when several threads bring them in.
        EXPECT_EQ(snapshot(target), before);
        EXPECT_EQ(snapshot(outside), outsideBefore);
        EXPECT_EQ(exists(source), c.Type == foCopy);

        const QStringList lines = logLines(log);
        // The lines below are picked by index, the last ones counted from the end, so a short log
        // has to stop the test here.
        ASSERT_GE(lines.size(), 5);
        EXPECT_TRUE(lines[0].startsWith("Starting file operation at "));
        EXPECT_EQ(lines[1], QStringLiteral("%1 the following objects to \"%2\":")
                                .arg(c.Type == foCopy ? "Copying" : "Moving", dest));
        // Nine objects that are not folders: six files, two links, a pipe.
        EXPECT_TRUE(
            lines.contains(QStringLiteral("\"%1/plain.txt\" => \"%2/plain.txt\"").arg(source, target)));
        EXPECT_TRUE(lines.contains(QStringLiteral("\"%1/link out\" => \"%2/link out\"").arg(source, target)));
        // Folders get no line of their own. The file with a line feed in its name still counts
        // once, because lines are split at CR LF.
        EXPECT_EQ(lines.filter(" => ").size(), 9);
        EXPECT_TRUE(lines[lines.size() - 4].startsWith("Finished file operation at "));
        // The log closes with four elements: the finish time, these counts and two empty ones,
        // which come from an empty line and the last line end.
        EXPECT_EQ(lines[lines.size() - 3], "Affected objects: 9 | Failed objects: 0 | Invalid objects: 0");
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.last(), "");
    }
}

TEST_F(FileOperationTest, AnUnattendedPermanentDeleteWithoutNoConfirmationsDeletesNothing)
{
    writeFile(dir + "/victim.txt", "stay");
    // No flags and no presenter: the question can be put to nobody, which counts as cancelled
    // (1223) and not as consent.
    EXPECT_EQ(TFileOperation::Execute(dir + "/victim.txt", QString(), foDelete, {}, fcbKeepExisting,
                                      QString(), QString(), 0),
              1223u);
    EXPECT_TRUE(exists(dir + "/victim.txt"));
    // Confirmed, it goes.
    TScriptedDialogs dialogs({mrYes});
    EXPECT_EQ(TFileOperation::Execute(dir + "/victim.txt", QString(), foDelete, {}, fcbKeepExisting,
                                      QString(), QString(), 0),
              0u);
    EXPECT_FALSE(exists(dir + "/victim.txt"));
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(
        dialogs.Presenter->Texts[0].contains("Are you sure you want to permanently delete victim.txt?"));
}

// A folder whose chain passes 4,096 bytes: a permanent delete removes all of
// it, down to the deepest file, and answers success only then.
TEST_F(FileOperationTest, APermanentDeleteReachesBelowFourThousandBytes)
{
    // The names are short enough one by one, but the whole path is more than a single system call
    // takes, so the delete has to work its way down folder by folder.
    const QString top = dir + "/deep";
    IOForceDirectories(top);
    ASSERT_TRUE(DeepTree::Make(top, 20));
    // Files at several depths: one near the top and others towards the end, so a delete that stops
    // part of the way leaves something behind.
    for (int level : {10, 17, 20})
        ASSERT_TRUE(DeepTree::Write(top, level, "f.txt", "deep"));
    // Makes sure the chain really passes the limit; below it the test would pass without showing
    // anything.
    ASSERT_GT(DeepTree::PathAt(top, 20).size(), 4096);
    TKovFileOperationPathList sources;
    sources.AddStrings({top});
    TFileOperationErrors errors;
    EXPECT_EQ(TFileOperation::Execute(&sources, QString(), foDelete, {fofNoConfirmations, fofSilent},
                                      fcbKeepExisting, QString(), QString(), 0, 0, &errors, QString(), 0),
              0u);
    EXPECT_TRUE(errors.isEmpty()) << errors.keys().join('\n').left(300).toStdString();
    EXPECT_FALSE(exists(top));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    // Clears what a delete that fell short would leave, because the checks after the run let the
    // test go on to this line.
    DeepTree::RemoveAll(top);
}

// A relative source or destination would name a file of the working folder:
// the engine refuses the whole run, naming the path, and touches nothing.
TEST_F(FileOperationTest, ARelativePathIsRefusedBeforeAnythingIsTouched)
{
    writeFile(dir + "/victim.txt", "stay");
    writeFile(dir + "/kept.txt", "stay too");
    IOForceDirectories(dir + "/dest");
    // Puts the working folder back in its destructor, so it also happens when an ASSERT leaves the
    // test early. Otherwise later tests would start in a folder that has been deleted.
    struct TBackHome {
        QString Previous = QDir::currentPath();
        ~TBackHome() { QDir::setCurrent(Previous); }
    } backHome;
    // From here on victim.txt really names a file, so a run that let the relative path through
    // would find it and do harm.
    ASSERT_TRUE(QDir::setCurrent(dir));
    // In the first case a valid source comes before the relative one; kept.txt survives only if
    // all paths are checked before the first is handled. A path with a drive letter has no leading
    // slash and counts as relative too.
    const struct {
        TFileOperationType Type;
        QStringList Sources;
        QString Destination;
        QString Named;
    } cases[] = {
        {foDelete, {dir + "/kept.txt", "victim.txt"}, QString(), "victim.txt"},
        {foMove, {"victim.txt"}, dir + "/dest", "victim.txt"},
        {foCopy, {dir + "/kept.txt"}, "dest", "dest"},
        {foDelete, {"C:\\victim.txt"}, QString(), "C:\\victim.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Named.toStdString());
        TScriptedDialogs dialogs({mrOk});
        TKovFileOperationPathList sources;
        sources.AddStrings(c.Sources);
        TFileOperationErrors errors;
        EXPECT_EQ(TFileOperation::Execute(&sources, c.Destination, c.Type, {fofNoConfirmations}, fcbKeepExisting,
                                          QString(), QString(), 0, 0, &errors, QString(), 0),
                  123u);
        EXPECT_EQ(errors.value(c.Named), 123u);
        // One message for the whole run, although fofNoConfirmations is set: that flag silences
        // questions, not this error.
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("\"" + c.Named + "\" is not absolute"))
            << dialogs.Presenter->Texts[0].toStdString();
        EXPECT_TRUE(exists(dir + "/victim.txt"));
        EXPECT_TRUE(exists(dir + "/kept.txt"));
        EXPECT_FALSE(exists(dir + "/dest/victim.txt"));
        EXPECT_FALSE(exists(dir + "/dest/kept.txt"));
    }
}

TEST_F(FileOperationTest, TwoSameNamedFilesMovedFlatAndMultithreadedKeepOneAndReport80)
{
    IOForceDirectories(dir + "/a");
    IOForceDirectories(dir + "/b");
    writeFile(dir + "/a/x.txt", "from a");
    writeFile(dir + "/b/x.txt", "from b");
    TKovFileOperationPathList sources;
    sources.Add(dir + "/a/x.txt");
    sources.Add(dir + "/b/x.txt");
    // Flat, both sources want the same target. Whichever thread comes second finds it taken and
    // gets 80, file exists; it must not replace the first.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/dest", foMove,
                                      {fofCreateDestination, fofSilent, fofMultiThreading}, fcbKeepExisting,
                                      QString(), QString(), 0, 0, QString()),
              80u);
    const QByteArray moved = readFile(dir + "/dest/x.txt");
    // Which thread wins is not fixed, so either content is right. The checks after it work out the
    // loser from the winner.
    ASSERT_TRUE(moved == "from a" || moved == "from b") << moved.constData();
    const QString stayed = moved == "from a" ? dir + "/b/x.txt" : dir + "/a/x.txt";
    EXPECT_EQ(readFile(stayed), moved == "from a" ? "from b" : "from a");
    // The file that stayed is the one reported as skipped, so a caller can try it again.
    EXPECT_EQ(sources.SkippedItems().Strings(), QStringList{stayed});
}

TEST_F(FileOperationTest, TheUndoScriptRestoresMovesAndCopies)
{
    const struct {
        bool Merge;
        bool Threads;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString base = dir + QStringLiteral("/undo%1").arg(n++);
        makeTree(base + "/src/tree");
        makeTree(base + "/src/copied");
        const QString dest = base + "/dest";
        // With a folder of the same name in the destination the tree cannot simply be renamed into
        // place; it is merged, and the undo must take out only what the run brought in.
        if (c.Merge)
            writeFile(dest + "/tree/already there.txt", "old");
        IOForceDirectories(dest);
        const auto sourceBefore = snapshot(base + "/src");
        // Folder times are left out for the destination, since putting entries in and taking them
        // out changes them. The source side is compared with its times.
        const auto destBefore = snapshot(dest, false);
        const QString script = base + "/undo.sh";
        TKovFileOperationPathList moved;
        moved.Add(base + "/src/tree");
        const TFileOperationFlags flags =
            c.Threads ? TFileOperationFlags{fofSilent, fofMultiThreading} : TFileOperationFlags{fofSilent};
        ASSERT_EQ(TFileOperation::Execute(&moved, dest, foMove, flags, fcbKeepExisting, QString(), QString(), 0, 0,
                                          script),
                  0u);
        // The copy is a second run with the same script path, so its lines have to join those of
        // the move in one file.
        TKovFileOperationPathList copied;
        copied.Add(base + "/src/copied");
        // The script exists now: the question is answered OK.
        ASSERT_EQ(TFileOperation::Execute(&copied, dest, foCopy, flags, fcbKeepExisting, QString(),
                                          QString(), 0, 0, script),
                  0u);
        EXPECT_FALSE(exists(base + "/src/tree"));
        const QByteArray text = readFile(script);
        EXPECT_TRUE(text.startsWith("#!/bin/sh\n"));
        // The second run adds to the script and does not write the first line again.
        EXPECT_EQ(text.count("#!/bin/sh"), 1);
        // Both runs write the same heading, the copy as well, so the count is two.
        EXPECT_EQ(text.count("# Undo Script for move operation ("), 2);
        // Unlike the log, the script must end its lines with a bare line feed: sh would take a CR
        // as part of the last word.
        EXPECT_FALSE(text.contains('\r'));

        EXPECT_EQ(runSh(script), 0);
        EXPECT_EQ(snapshot(base + "/src"), sourceBefore);
        // A folder that was there keeps what it had (its times change).
        EXPECT_EQ(snapshot(dest, false), destBefore);
        // A second run changes nothing.
        EXPECT_EQ(runSh(script), 0);
        // Repeating is harmless because the moved objects are no longer at the destination and the
        // old places are taken.
        EXPECT_EQ(snapshot(base + "/src"), sourceBefore);
        EXPECT_EQ(snapshot(dest, false), destBefore);
    }
}

TEST_F(FileOperationTest, AnOccupiedOldPlaceKeepsTheMovedObject)
{
    writeFile(dir + "/a.txt", "moved");
    const QString script = dir + "/undo.sh";
    TKovFileOperationPathList moved;
    moved.Add(dir + "/a.txt");
    ASSERT_EQ(TFileOperation::Execute(&moved, dir + "/dest", foMove, {fofSilent, fofCreateDestination},
                                      fcbKeepExisting, QString(), QString(), 0, 0, script),
              0u);
    // The old place is taken again before the undo, so moving back would destroy the new file. The
    // script has to leave both files where they are.
    writeFile(dir + "/a.txt", "new at the old place");
    runSh(script);
    EXPECT_EQ(readFile(dir + "/a.txt"), "new at the old place");
    EXPECT_EQ(readFile(dir + "/dest/a.txt"), "moved");
}

TEST_F(FileOperationTest, TheUndoScriptHasNoLineForAFailedObject)
{
    writeFile(dir + "/a.txt", "a");
    writeFile(dir + "/b.txt", "b");
    writeFile(dir + "/dest/b.txt", "in the way");
    const QString script = dir + "/undo.sh";
    TKovFileOperationPathList sources;
    sources.Add(dir + "/a.txt");
    sources.Add(dir + "/b.txt");
    // One source is copied and the other meets an existing file. The run as a whole answers 80,
    // yet the script must still cover the part that was done.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/dest", foCopy, {fofSilent}, fcbKeepExisting,
                                      QString(), QString(), 0, 0, script),
              80u);
    const QByteArray text = readFile(script);
    EXPECT_TRUE(text.contains("hm_remove '" + enc(dir) + "/dest/a.txt'\n"));
    // Not even a comment may name the file: a remove line for it would delete dest/b.txt, which
    // was there before the run.
    EXPECT_FALSE(text.contains("b.txt"));
    runSh(script);
    EXPECT_FALSE(exists(dir + "/dest/a.txt"));
    EXPECT_EQ(readFile(dir + "/dest/b.txt"), "in the way");
}

// Gives each test a Trash of its own inside the test folder. The base SetUp has to run first
// because it makes the folder the variables point to, and the old values are put back before the
// base TearDown deletes it.
class FileOperationTrashTest : public FileOperationTest {
protected:
    void SetUp() override
    {
        FileOperationTest::SetUp();
        fOldHome = qgetenv("HOME");
        fOldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", enc(dir + "/home"));
        qputenv("XDG_DATA_HOME", enc(dir + "/home/.local/share"));
        IOForceDirectories(dir + "/home/.local/share");
    }
    void TearDown() override
    {
        qputenv("HOME", fOldHome);
        // A null array means the variable was not set; it is then removed, since an empty value is
        // not the same as none.
        if (fOldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", fOldData);
        FileOperationTest::TearDown();
    }
    QByteArray fOldHome, fOldData;
};

TEST_F(FileOperationTrashTest, ARecycleBinDeleteFillsTheTrashThatRestorePutsBack)
{
    makeTree(dir + "/work/tree");
    writeFile(dir + "/work/file.txt", "file");
    const auto before = snapshot(dir + "/work");
    TKovFileOperationPathList sources;
    sources.Add(dir + "/work/tree");
    sources.Add(dir + "/work/file.txt");
    EXPECT_EQ(TFileOperation::Execute(&sources, QString(), foDelete, {fofDeleteToRecycleBin}, fcbKeepExisting,
                                      QString(), QString(), 0, 0, QString()),
              0u);
    EXPECT_FALSE(exists(dir + "/work/tree"));
    EXPECT_FALSE(exists(dir + "/work/file.txt"));
    // The tree holds a link to this folder. Its one entry still being there shows that the link
    // went to the Trash and not what it leads to.
    EXPECT_EQ(snapshot(outside).size(), 1u);
    QList<TTrashEntry> entries = TTrashStore::Entries();
    // The list may name entries from elsewhere too, so only those that came from this test's
    // folder are counted and restored.
    entries.removeIf([&](const TTrashEntry& e) { return !e.OriginalPath.startsWith(dir); });
    ASSERT_EQ(entries.size(), 2);
    for (const TTrashEntry& e : entries)
        EXPECT_EQ(TTrashStore::Restore(e), 0u);
    // Modes, times and bytes must come back as they were. The work folder's own time is not
    // compared, as a snapshot has no entry for its root.
    EXPECT_EQ(snapshot(dir + "/work"), before);
}

TEST_F(FileOperationTrashTest, WithForceWhatTheTrashRefusedIsAskedAboutOnceThenDeleted)
{
    // No info file can carry a name this long: the trash refuses it.
    const QString longName = dir + "/work/" + QString(250, u'n');
    // The name takes 250 bytes. The info file adds .trashinfo, ten more, and 260 is past the 255
    // bytes that common Linux file systems allow for a name.
    writeFile(longName, "long");
    writeFile(dir + "/work/short.txt", "short");
    TKovFileOperationPathList sources;
    sources.Add(longName);
    sources.Add(dir + "/work/short.txt");
    {
        TScriptedDialogs dialogs({mrNo});
        // The answer is no, so the run fails and the long name stays. The short file has gone to
        // the Trash by then, and the question concerns only what was refused.
        EXPECT_NE(TFileOperation::Execute(&sources, QString(), foDelete, {fofDeleteToRecycleBin, fofForce},
                                          fcbKeepExisting, QString(), QString(), 0, 0, QString()),
                  0u);
        EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_TRUE(exists(longName));
        EXPECT_EQ(sources.SkippedItems().Strings(), QStringList{longName});
    }
    // Only the long name is given again. With yes it is deleted for good, as there is no Trash
    // entry it could get.
    TScriptedDialogs dialogs({mrYes});
    TKovFileOperationPathList again;
    again.Add(longName);
    EXPECT_EQ(TFileOperation::Execute(&again, QString(), foDelete, {fofDeleteToRecycleBin, fofForce},
                                      fcbKeepExisting, QString(), QString(), 0, 0, QString()),
              0u);
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(
        dialogs.Presenter->Texts[0].contains("Some of the items could not be moved to the recycle bin."));
    EXPECT_FALSE(exists(longName));
    // Still there from the first run: the permanent delete touches only the refused item, not what
    // the Trash took.
    EXPECT_TRUE(exists(dir + "/home/.local/share/Trash/files/short.txt"));
}

// The Trash step runs the shell's file operation in its progress window,
// titled as the caller asked; a cancel there ends the step with 1223 and
// nothing is taken from its place.
TEST_F(FileOperationTrashTest, TheTrashStepShowsTheShellProgressWhichCancels)
{
    writeFile(dir + "/work/one.txt", "one");
    writeFile(dir + "/work/two.txt", "two");
    auto progress = std::make_shared<TTestProgress>();
    TProgressMakerScope scope(progress);
    TKovFileOperationPathList sources;
    sources.Add(dir + "/work/one.txt");
    EXPECT_EQ(TFileOperation::Execute(&sources, QString(), foDelete, {fofDeleteToRecycleBin}, fcbKeepExisting,
                                      QStringLiteral("Tidying"), QString(), 0, 0, QString()),
              0u);
    EXPECT_EQ(progress->Caption, "Tidying");
    // One source makes one step, so the display reaches its maximum exactly when the item is done.
    EXPECT_EQ(progress->Max, 1);
    EXPECT_EQ(progress->Steps, 1);
    EXPECT_TRUE(progress->Closed);
    EXPECT_FALSE(exists(dir + "/work/one.txt"));

    // The same control serves the second run and now answers cancelled from the start.
    progress->Cancel = true;
    TKovFileOperationPathList cancelled;
    cancelled.Add(dir + "/work/two.txt");
    // Force is set on purpose in this run: a cancel is not a refusal by the Trash, so it must not
    // lead on to a permanent delete.
    EXPECT_EQ(TFileOperation::Execute(&cancelled, QString(), foDelete, {fofDeleteToRecycleBin, fofForce},
                                      fcbKeepExisting, QString(), QString(), 0, 0, QString()),
              WinError::CANCELLED);
    EXPECT_EQ(readFile(dir + "/work/two.txt"), "two");
}

TEST_F(FileOperationTrashTest, OnlyADeleteGoesToTheRecycleBinWhenMultithreaded)
{
    writeFile(dir + "/a.txt", "a");
    // The recycle bin flag has a meaning for a delete only. In a copy it must not send the source
    // to the Trash, also on the path with several threads.
    EXPECT_EQ(
        TFileOperation::Execute(dir + "/a.txt", dir + "/dest", foCopy,
                                {fofDeleteToRecycleBin, fofMultiThreading, fofSilent, fofCreateDestination},
                                fcbKeepExisting, QString(), QString(), 0),
        0u);
    EXPECT_EQ(readFile(dir + "/dest/a.txt"), "a");
    EXPECT_TRUE(exists(dir + "/a.txt"));
    EXPECT_FALSE(exists(dir + "/home/.local/share/Trash/files/a.txt"));
}

// ---------------------------------------------------------------------------
// Zip

QString unzipOutput(const QStringList& arguments)
{
    QProcess p;
    // The arguments go to unzip as a list without a shell, so blanks in an entry's name need no
    // quoting.
    p.start(QStringLiteral("unzip"), arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(FileOperationTest, ZipMovesFilesAndFoldersIntoTheArchive)
{
    IOForceDirectories(dir + "/src/folder/inner");
    writeFile(dir + "/src/one.txt", "first file");
    writeFile(dir + "/src/folder/inner/two.txt", "second file");
    ASSERT_EQ(::symlink(enc(outside).constData(), enc(dir + "/src/folder/link out").constData()), 0);
    TKovFileOperationPathList sources;
    sources.Add(dir + "/src/one.txt");
    sources.Add(dir + "/src/folder");
    const QString archive = dir + "/out/archive.zip";
    // The destination has no extension here; the run adds .zip, which is why the archive is looked
    // for under the longer name.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/out/archive", foZip,
                                      {fofSilent, fofCreateDestination}, fcbKeepExisting, QString(),
                                      QString(), 0, 0, QString()),
              0u);
    const QString listing = unzipOutput({"-l", archive});
    EXPECT_TRUE(listing.contains("one.txt"));
    EXPECT_TRUE(listing.contains("folder/inner/two.txt"));
    EXPECT_TRUE(listing.contains("folder/link out"));
    // The link is stored as a link. Had it been followed, the file of the outside folder would be
    // listed below it.
    EXPECT_FALSE(listing.contains("keep.txt"));
    EXPECT_EQ(unzipOutput({"-p", archive, "folder/inner/two.txt"}), "second file");
    EXPECT_EQ(unzipOutput({"-p", archive, "one.txt"}), "first file");
    // A zip run takes its sources away once they are in the archive, so it works like a move.
    EXPECT_FALSE(exists(dir + "/src/one.txt"));
    EXPECT_FALSE(exists(dir + "/src/folder"));
    EXPECT_TRUE(exists(outside + "/keep.txt"));

    // Renaming keeps the older entry under a name with the date-time infix.
    writeFile(dir + "/src/one.txt", "newer bytes");
    EXPECT_EQ(TFileOperation::Execute(dir + "/src/one.txt", archive, foZip, {fofSilent}, fcbRenameExisting,
                                      QString(), QString(), 0),
              0u);
    // This option of unzip prints bare names, one a line, so whole lines can be compared.
    const QString after = unzipOutput({"-Z1", archive});
    EXPECT_TRUE(after.split('\n').contains("one.txt"));
    // The older entry gets a name such as one (2024-05-06_07-08-09).txt. The pattern is tied to
    // both ends of the line, so the new one.txt does not match.
    const QStringList older = after.split('\n').filter(
        QRegularExpression("^one \\(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\)\\.txt$"));
    // Stops before the first element is read if the older entry was lost or renamed in another
    // way.
    ASSERT_EQ(older.size(), 1) << after.toStdString();
    EXPECT_EQ(unzipOutput({"-p", archive, older[0]}), "first file");
    EXPECT_EQ(unzipOutput({"-p", archive, "one.txt"}), "newer bytes");
}

TEST_F(FileOperationTest, ZipNeverTakesTheArchiveAsASource)
{
    IOForceDirectories(dir + "/folder");
    writeFile(dir + "/folder/a.txt", "a");
    writeFile(dir + "/folder/b.txt", "b");
    const QString archive = dir + "/folder/archive.zip";
    // The first run makes the archive inside the folder and takes a.txt out of it, so b.txt and
    // the archive itself remain there.
    ASSERT_EQ(TFileOperation::Execute(dir + "/folder/a.txt", archive, foZip, {fofSilent}, fcbKeepExisting,
                                      QString(), QString(), 0),
              0u);
    // Now the folder with the archive in it is the source. Taking everything would put the archive
    // into itself and then delete it with the other sources.
    ASSERT_EQ(TFileOperation::Execute(dir + "/folder", archive, foZip, {fofSilent}, fcbKeepExisting,
                                      QString(), QString(), 0),
              0u);
    EXPECT_TRUE(exists(archive));
    const QStringList entries = unzipOutput({"-Z1", archive}).split('\n', Qt::SkipEmptyParts);
    // The entry of the first run stays at the top level, as it was given as a file; b.txt carries
    // the folder's name because the folder was the source.
    EXPECT_EQ(entries, (QStringList{"a.txt", "folder/b.txt"}));
}

TEST_F(FileOperationTest, ACanceledZipLeavesNoArchiveAndEverySource)
{
    writeFile(dir + "/a.txt", QByteArray(100000, 'a'));
    auto progress = std::make_shared<TTestProgress>();
    progress->Cancel = true;
    TProgressMakerScope maker(progress);
    EXPECT_EQ(TFileOperation::Execute(dir + "/a.txt", dir + "/a.zip", foZip,
                                      {fofNoErrors, fofNoConfirmations}, fcbKeepExisting, QString(),
                                      QString(), 0),
              1223u);
    // Neither a half-written archive nor a missing source may result: nothing is deleted unless
    // the archive was finished.
    EXPECT_FALSE(exists(dir + "/a.zip"));
    EXPECT_EQ(readFile(dir + "/a.txt").size(), 100000);
}

TEST_F(FileOperationTest, AVanishedArchiveFolderGives5AndKeepsTheSources)
{
    writeFile(dir + "/a.txt", "a");
    auto progress = std::make_shared<TTestProgress>();
    // The archive's folder is made at the start of the run and removed again when the display
    // opens, so it vanishes between the preparation and the writing.
    progress->OnShow = [&] {
        int count = 0;
        IODeleteFolderTree(dir + "/out", true, false, {}, count);
    };
    TProgressMakerScope maker(progress);
    // fofNoErrors and not fofSilent, so the display is still made and its hook runs.
    EXPECT_EQ(TFileOperation::Execute(dir + "/a.txt", dir + "/out/a.zip", foZip,
                                      {fofNoErrors, fofNoConfirmations, fofCreateDestination},
                                      fcbKeepExisting, QString(), QString(), 0),
              5u);
    EXPECT_EQ(readFile(dir + "/a.txt"), "a");
}

// ---------------------------------------------------------------------------
// Links and faults

TEST_F(FileOperationTest, ReplaceFileByHardLinkLinksEqualFilesOnly)
{
    writeFile(dir + "/file", "same bytes");
    writeFile(dir + "/target", "same bytes");
    TKOVFileOperationProperties counters;
    EXPECT_EQ(TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(dir + "/file", dir + "/target",
                                                                     &counters, nullptr, {}, false),
              0u);
    // The same inode under both names is what makes them hard links; equal bytes alone would also
    // be true of two separate files.
    EXPECT_EQ(inodeOf(dir + "/file"), inodeOf(dir + "/target"));
    EXPECT_EQ(counters.AffectedFiles(), 1u);

    // A file that changed after it was chosen (same size, other bytes), and
    // a rename that fails.
    const struct {
        const char* Name;
        QByteArray Bytes;
        // Called with the name of the temporary link just before it is renamed over the file.
        // Removing the link at that moment makes the rename fail.
        std::function<void(const QString&)> Hook;
    } cases[] = {
        {"changed", "SAME BYTES", nullptr},
        {"rename fails", "same bytes",
         [](const QString& temporary) { ::unlink(enc(temporary).constData()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        writeFile(dir + "/file2", c.Bytes);
        const ino_t before = inodeOf(dir + "/file2");
        // The hook is static and outlives this call, so it is cleared right after it; otherwise
        // the next replacement, even in another test, would run it.
        TKOVSingleFileOperationWorkItem::BeforeLinkRename = c.Hook;
        EXPECT_EQ(TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(dir + "/file2", dir + "/target",
                                                                         nullptr, nullptr, {}, false),
                  1u);
        TKOVSingleFileOperationWorkItem::BeforeLinkRename = nullptr;
        // An unchanged inode shows that the original file was never taken away, not even for a
        // moment and then written anew.
        EXPECT_EQ(inodeOf(dir + "/file2"), before);
        EXPECT_EQ(readFile(dir + "/file2"), c.Bytes);
        EXPECT_EQ(readFile(dir + "/target"), "same bytes");
        // The temporary links carry .hm in their names, so a match here would be one left behind
        // by a failed attempt.
        EXPECT_EQ(IOGetFileList(dir + QStringLiteral("/*"), false, false, true).filter(".hm").size(), 0);
    }
    // Eleven bytes against ten, so this file differs in size already, while the changed case above
    // differs in its bytes only.
    writeFile(dir + "/other", "other bytes");
    EXPECT_EQ(TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(dir + "/other", dir + "/target", nullptr,
                                                                     nullptr, {}, false),
              1u);
    EXPECT_NE(inodeOf(dir + "/other"), inodeOf(dir + "/target"));
}

// Files on another file system than the target: left alone (2) unless
// forced; forced, an equal file becomes a symbolic link to the target, one
// of other content stays as it was.
TEST_F(FileOperationTest, AFileOnAnotherFileSystemGetsASymbolicLinkOnlyWhenForced)
{
    // Hard links cannot cross file systems, so two different device numbers are needed. Where
    // /dev/shm is not a separate writable one, there is nothing to try.
    struct stat tmpSt {}, shmSt {};
    if (::stat(enc(dir).constData(), &tmpSt) != 0 || ::stat("/dev/shm", &shmSt) != 0 ||
        tmpSt.st_dev == shmSt.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    // mkdtemp writes the final name into this array, so it must be writable; the same array names
    // the folder when it is removed at the end.
    char pattern[] = "/dev/shm/hm-symlink-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const QString other = QString::fromLocal8Bit(pattern);
    writeFile(dir + "/target", "same bytes");
    // Force permits a symbolic link only in place of equal bytes. The middle case has the same
    // length and other letters, so comparing sizes would not be enough.
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Force;
        quint32 Result;
        bool Linked;
    } cases[] = {
        {"not forced", "same bytes", false, 2, false},
        {"forced, other content", "SAME BYTES", true, 1, false},
        {"forced, equal", "same bytes", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = other + "/file";
        writeFile(file, c.Bytes);
        const ino_t before = inodeOf(file);
        {
            // The block closes the log before it is read back. Each round creates the file anew,
            // so no line of an earlier case is found.
            TKOVFileOperationLogFileStream log(dir + "/log.txt", TFileMode::fmCreate);
            EXPECT_EQ(TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(file, dir + "/target", nullptr, &log,
                                                                             {}, c.Force),
                      c.Result);
        }
        // What is left alone is logged.
        const QByteArray raw = readFile(dir + "/log.txt");
        // A zero byte among these plain letters points to UTF-16 with two bytes a character;
        // without one the text is read as UTF-8.
        const QString logged = raw.contains('\0') ? QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()),
                                                                      raw.size() / 2)
                                                  : QString::fromUtf8(raw);
        EXPECT_EQ(logged.contains("Failed to create link for"), !c.Linked) << logged.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(enc(file).constData(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.Linked);
        // Reading follows a link, so the same bytes must come out whether the file was left alone
        // or now leads to the target.
        EXPECT_EQ(readFile(file), c.Bytes);
        if (c.Linked)
            EXPECT_EQ(QFile::symLinkTarget(file), dir + "/target");
        else
            EXPECT_EQ(inodeOf(file), before);
        EXPECT_EQ(IOGetFileList(other + QStringLiteral("/*"), false, false, true).filter(".hm").size(), 0);
        ::unlink(enc(file).constData());
    }
    EXPECT_EQ(readFile(dir + "/target"), "same bytes");
    ::rmdir(pattern);
}

TEST(FileOperationPathListTest, RemoveSubPathDropsEveryEntryBelowAnother)
{
    TKovFileOperationPathList list;
    // /a.txt begins with the letters of /a but does not lie below it, so it must stay. /b/c comes
    // before its parent /b, so looking only at earlier entries would miss it.
    list.AddStrings({"/a", "/a.txt", "/a/x", "/a/x/y", "/b/c", "/b"});
    list.RemoveSubPath();
    EXPECT_EQ(list.Strings(), (QStringList{"/a", "/a.txt", "/b"}));
}

TEST_F(FileOperationTest, AFailedItemIsNotOverwrittenByALaterSuccess)
{
    IOForceDirectories(dir + "/src/folder");
    writeFile(dir + "/src/folder/a.txt", "a");
    writeFile(dir + "/src/folder/b.txt", "b");
    writeFile(dir + "/dest/folder/a.txt", "in the way");
    writeFile(dir + "/src/z.txt", "z");
    TKovFileOperationPathList sources;
    sources.Add(dir + "/src/folder");
    sources.Add(dir + "/src/z.txt");
    // The folder fails on a.txt, then z.txt succeeds as the last item. The result must stay 80 and
    // not fall back to the later 0.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/dest", foCopy, {fofSilent}, fcbKeepExisting,
                                      QString(), QString(), 0, 0, QString()),
              80u);
    EXPECT_EQ(readFile(dir + "/dest/folder/b.txt"), "b");
    EXPECT_EQ(readFile(dir + "/dest/z.txt"), "z");
    // The folder is skipped as a whole although b.txt was copied, since one of its files is still
    // missing at the destination.
    EXPECT_EQ(sources.SkippedItems().Strings(), QStringList{dir + "/src/folder"});
}

TEST_F(FileOperationTest, RenameExistingSkipsTheItemWhenTheBackupFails)
{
    writeFile(dir + "/src.txt", "new");
    IOForceDirectories(dir + "/dest");
    // A dangling link cannot be backed up.
    ASSERT_EQ(::symlink("nowhere", enc(dir + "/dest/src.txt").constData()), 0);
    // The dangling link blocks the target's name. If its backup fails and the copy still went on,
    // the link would be lost or written through.
    EXPECT_NE(TFileOperation::Execute(dir + "/src.txt", dir + "/dest", foCopy, {fofSilent}, fcbRenameExisting,
                                      QString(), QString(), 0),
              0u);
    // Zeroed in advance because readlink adds no end byte; the seven letters of nowhere then end
    // in a null for the text comparison.
    char buf[64] = {};
    EXPECT_EQ(::readlink(enc(dir + "/dest/src.txt").constData(), buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "nowhere");

    // A target that can be backed up survives as the first backup.
    writeFile(dir + "/dest/other.txt", "old");
    writeFile(dir + "/other.txt", "new");
    EXPECT_EQ(TFileOperation::Execute(dir + "/other.txt", dir + "/dest", foCopy, {fofSilent},
                                      fcbRenameExisting, QString(), QString(), 0),
              0u);
    EXPECT_EQ(readFile(dir + "/dest/other.txt"), "new");
    // Number 0 gives the name of the first backup, where the old bytes must be found.
    EXPECT_EQ(readFile(IOBackupFileName(dir + "/dest/other.txt", 0)), "old");
}

TEST_F(FileOperationTest, AnAsynchronousRunKeepsItsLogAndScriptUntilTheLastItem)
{
    IOForceDirectories(dir + "/src");
    for (int i = 0; i < 20; ++i)
        writeFile(dir + QStringLiteral("/src/f%1.txt").arg(i), QByteArray(20000, 'f'));
    TKovFileOperationPathList sources;
    sources.Add(dir + "/src");
    const QString log = dir + "/op.log";
    const QString script = dir + "/undo.sh";
    // An asynchronous run may answer before its files are copied, so 0 says here that the work was
    // taken on, not that it is finished.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/dest", foCopy,
                                      {fofSilent, fofMultiThreading, fofAsync, fofCreateDestination},
                                      fcbKeepExisting, QString(), log, 0, 0, script),
              0u);
    // The log and the script belong to the items still at work and are complete only after the
    // last of them, so nothing is read before the pool is idle.
    while (TFileOperation::Pool().WorkActive())
        TSystem::Delay(20, true);
    TSystem::Delay(50, true);
    const QStringList lines = logLines(log);
    EXPECT_EQ(lines.filter(" => ").size(), 20);
    EXPECT_EQ(lines.last(), "");
    // Two empty elements at the end mean that the closing lines were written, which can only
    // happen once no item has anything left to log.
    EXPECT_EQ(lines[lines.size() - 2], "");
    const QByteArray text = readFile(script);
    EXPECT_EQ(text.count("hm_remove '"), 20);
    runSh(script);
    EXPECT_TRUE(IOGetFileList((dir + "/dest") + QStringLiteral("/*"), false, true, false).isEmpty());
}

TEST_F(FileOperationTest, ADeleteNeverFollowsALinkOutOfTheTree)
{
    makeTree(dir + "/tree");
    EXPECT_EQ(TFileOperation::Execute(dir + "/tree", QString(), foDelete, {fofNoConfirmations, fofSilent},
                                      fcbKeepExisting, QString(), QString(), 0),
              0u);
    EXPECT_FALSE(exists(dir + "/tree"));
    // The tree held a link to this folder. The unchanged bytes show that only the link was
    // deleted.
    EXPECT_EQ(readFile(outside + "/keep.txt"), "outside bytes");
}

} // namespace

namespace {

TEST_F(FileOperationTest, AFolderMovedIntoItsOwnSubFolderIsAskedAboutAndSkippedWith32)
{
    writeFile(dir + "/a/inner/x.txt", "x");
    const QString log = dir + "/op.log";
    TScriptedDialogs dialogs({mrYes});
    TKovFileOperationPathList sources;
    sources.Add(dir + "/a");
    // The target would be a/inner/a, below the source itself. Carried out, the move would have to
    // put the folder into something that moves along with it.
    EXPECT_EQ(TFileOperation::Execute(&sources, dir + "/a/inner", foMove, {}, fcbKeepExisting, QString(), log,
                                      0, 0, QString()),
              32u);
    // Yes means ignoring this item, not moving it all the same, so the run still answers 32 and
    // the file stays.
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_EQ(dialogs.Presenter->Texts[0],
              "The destination directory is a sub directory of the source directory.\r\n\"" + dir +
                  "/a/inner/a\"\r\n\r\nIgnore this File?");
    EXPECT_EQ(readFile(dir + "/a/inner/x.txt"), "x");
    EXPECT_TRUE(logLines(log).contains("Error: Source and Destination file are equal."));
}

TEST_F(FileOperationTest, OverLongTargetNamesAreAskedAboutUntilNoToAll)
{
    // Every name is within what the file system takes: 121 characters for a file and 150 for the
    // folder. Together with two slashes they make 273, past 260 whatever the test folder is
    // called.
    const QString longName = QString(120, u'l');
    for (int i = 0; i < 3; ++i)
        writeFile(dir + QStringLiteral("/src/%1%2").arg(i).arg(longName), "x");
    const QString dest = dir + "/" + QString(150, u'd');
    IOForceDirectories(dest);
    // Two answers for three files: a third question would find none left, and the count of texts
    // below would show it.
    TScriptedDialogs dialogs({mrYes, mrNoToAll});
    TKovFileOperationPathList sources;
    for (int i = 0; i < 3; ++i)
        sources.Add(dir + QStringLiteral("/src/%1%2").arg(i).arg(longName));
    // The first copy succeeds after a yes, but the refused ones decide the result, 206 for a name
    // that is too long.
    EXPECT_EQ(TFileOperation::Execute(&sources, dest, foCopy, {fofCheckLongPaths}, fcbKeepExisting, QString(),
                                      QString(), 0, 0, QString()),
              206u);
    // Yes copies the first; No to all refuses the second and, unasked, the third.
    EXPECT_EQ(dialogs.Presenter->Texts.size(), 2);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("is longer than 260 characters."));
    EXPECT_TRUE(exists(dest + "/0" + longName));
    EXPECT_FALSE(exists(dest + "/1" + longName));
    EXPECT_FALSE(exists(dest + "/2" + longName));
}

TEST(FileOperationWarningTest, SystemFoldersAreListedAndCancelStops)
{
    // Twelve system entries and one ordinary file. Ten are listed by name, so the message ends
    // with 2 more; the ordinary file is not counted.
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items << QStringLiteral("/usr");
    items << QStringLiteral("/home/someone/file");
    {
        TScriptedDialogs dialogs({mrCancel});
        // False tells the caller to stop. True means go on, and it is also the answer when there
        // was nothing to ask.
        EXPECT_FALSE(TFileOperation::WarnForSystemFolders(items, "move"));
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_TRUE(
            dialogs.Presenter->Texts[0].startsWith("You are attempting to move files from a system folder. "
                                                   "This may affect the stability of your system."));
        EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("\"/usr\"\r\n"));
        EXPECT_TRUE(dialogs.Presenter->Texts[0].endsWith(
            " and 2 more critical file(s)\r\n\r\nDo you want to proceed?"));
    }
    // The scripted cancel is there to be left unused: if a question came up after all, the result
    // would turn to false.
    TScriptedDialogs dialogs({mrCancel});
    EXPECT_TRUE(TFileOperation::WarnForSystemFolders({"/home/someone/file"}, "delete"));
    EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());
}

} // namespace

namespace {

TEST_F(FileOperationTest, ExecuteRunsTheProgramOncePerFileWithThePathAsItsOnlyArgument)
{
    const QString program = dir + "/record.sh";
    // The script notes the number of its arguments and the first of them in calls.txt beside
    // itself, so each start leaves one line.
    writeFile(program, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$(dirname \"$0\")/calls.txt\"\n",
              0755);
    writeFile(dir + "/files/it's \"a\" $x.txt", "a");
    writeFile(dir + "/files/sub/b.txt", "b");
    TKovFileOperationPathList sources;
    // The source is a folder, but the program is started for the files below it, at every depth,
    // and not for the folder.
    sources.Add(dir + "/files");
    EXPECT_EQ(TFileOperation::Execute(&sources, program, foExec, {fofSilent}, fcbKeepExisting, QString(),
                                      QString(), 0, 0, QString()),
              0u);
    QStringList calls = QString::fromUtf8(readFile(dir + "/calls.txt")).split('\n', Qt::SkipEmptyParts);
    // Sorted because the order in which the files are visited is not part of what is promised.
    calls.sort();
    // The leading 1 shows that blanks and quotes did not split the path, and the $x left in it
    // that no shell expanded it.
    EXPECT_EQ(calls, (QStringList{"1|" + dir + "/files/it's \"a\" $x.txt", "1|" + dir + "/files/sub/b.txt"}));
    // A program that does not exist gives 2, file not found, and not the 0 of a run that had
    // nothing to do.
    EXPECT_EQ(TFileOperation::Execute(dir + "/files/sub/b.txt", dir + "/missing program", foExec, {fofSilent},
                                      fcbKeepExisting, QString(), QString(), 0),
              2u);
}

} // namespace

namespace {

TEST_F(FileOperationTest, TheUndoScriptRemovesTheLinkAMoveLeftAndKeepsReplacedFiles)
{
    writeFile(dir + "/b.txt", "copied over");
    writeFile(dir + "/dest/b.txt", "was there");
    const QString script = dir + "/undo.sh";
    writeFile(dir + "/c.txt", "c");
    TKovFileOperationPathList sources;
    sources.Add(dir + "/b.txt");
    sources.Add(dir + "/c.txt");
    // Replacing destroys the old bytes of dest/b.txt, so an undo could only delete the file, not
    // bring them back. c.txt is new at the destination and can be removed.
    ASSERT_EQ(TFileOperation::Execute(&sources, dir + "/dest", foCopy, {fofSilent}, fcbReplaceExisting, QString(),
                                      QString(), 0, 0, script),
              0u);
    runSh(script);
    // A replaced file existed before the run: the script leaves it.
    EXPECT_EQ(readFile(dir + "/dest/b.txt"), "copied over");
    EXPECT_FALSE(exists(dir + "/dest/c.txt"));

    writeFile(dir + "/d.txt", "linked");
    const QString script2 = dir + "/undo2.sh";
    TKovFileOperationPathList linked;
    linked.Add(dir + "/d.txt");
    // With fofCreateLinks the move leaves a link at the old place, so the object can be reached
    // under both names.
    ASSERT_EQ(TFileOperation::Execute(&linked, dir + "/dest", foMove, {fofSilent, fofCreateLinks}, fcbKeepExisting,
                                      QString(), QString(), 0, 0, script2),
              0u);
    EXPECT_EQ(inodeOf(dir + "/d.txt"), inodeOf(dir + "/dest/d.txt"));
    runSh(script2);
    // The old place is taken by the link, so the undo cannot move the file back; it removes the
    // new name instead. The bytes live on under the old one, as both names share one inode.
    EXPECT_FALSE(exists(dir + "/dest/d.txt"));
    EXPECT_EQ(readFile(dir + "/d.txt"), "linked");
}

} // namespace
