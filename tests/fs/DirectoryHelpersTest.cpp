/*
 * Runs the folder helpers on real temporary folders: deleting, listing, counting, creating, and
 * finding the server a path belongs to. TreeWithOutsideLinks builds a tree whose links lead out of
 * it, and the deletion tests check afterwards that the folder outside is untouched.
 * AnsweringPresenter and CancelAfter take the places of the user at a question and at a progress
 * window. Results are numeric error codes, with 0 for success. Two tests mount a file system and
 * are skipped where that is not possible; the last one also changes the static dialog presenter
 * and log setting and resets them at its end.
 */
#include "DirectoryHelpers.h"
#include "Dialog.h"
#include "EventLogStore.h"
#include "FileHelpers.h"
#include "SystemUtils.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link is looked at itself: it exists even if its target is gone, and a removed
// link is not mistaken for its target.
bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Takes the target first, while IOCreateSymbolicLink wants the link first. A failed assertion
// leaves just this helper, not the calling test.
void symlinkTo(const QString& target, const QString& link)
{
    ASSERT_EQ(IOCreateSymbolicLink(link, target), 0u);
}

// A folder outside the tree that links inside the tree point at.
struct TreeWithOutsideLinks {
    QString tree, outside;
    TreeWithOutsideLinks()
    {
        // Both folders lie side by side under one base, so nothing but the links connects them.
        const QString base = TestEnv::makeTempDir("tree");
        tree = base + "/tree";
        outside = base + "/outside";
        TestEnv::writeFile(outside + "/precious.txt", "keep");
        TestEnv::writeFile(outside + "/deep/more.txt", "keep");
        TestEnv::writeFile(tree + "/a.txt", "a");
        TestEnv::writeFile(tree + "/sub/b.txt", "b");
        TestEnv::writeFile(tree + "/sub/c.log", "c");
        // One link to a folder and one to a file, at different depths, since a deletion could
        // follow either kind.
        symlinkTo(outside, tree + "/sub/link-to-outside");
        symlinkTo(outside + "/precious.txt", tree + "/file-link");
    }
    void expectOutsideIntact() const
    {
        EXPECT_TRUE(exists(outside + "/precious.txt"));
        EXPECT_TRUE(exists(outside + "/deep/more.txt"));
    }
};

// Answers each question with a fixed result and keeps the wording, so a test can check what the
// user would have been asked.
class AnsweringPresenter : public IDialogPresenter {
public:
    explicit AnsweringPresenter(TKovDialogResult a) : answer(a) {}
    bool CanShow() const override { return true; }
    TModalResult Present(TDialogRequest& r) override
    {
        // Heading and text are joined by a bar so that one comparison covers both.
        asked = r.MainInstruction + "|" + r.Text;
        return DialogResultToModalResult(answer);
    }
    TKovDialogResult answer;
    QString asked;
};

// Reports cancellation once StepIt() without arguments has been called n times; the other step
// methods do not count. With n = 0 it is cancelled from the start.
class CancelAfter : public IKovProgressControl {
public:
    explicit CancelAfter(int n) : left(n) {}
    int GetMax() const override { return 0; }
    void SetMax(int) override {}
    void SetCaption(const QString&) override {}
    void StepIt() override { --left; }
    void StepIt(int, const QString&, const QString&) override {}
    void StepBy(int) override {}
    void Show() override {}
    void Close() override {}
    bool IsCancelled() const override { return left <= 0; }
    int left;
};

} // namespace

TEST(DirectoryHelpers, DeletingATreeNeverReachesThroughLinks)
{
    TreeWithOutsideLinks t;
    int count = 0;
    EXPECT_EQ(IODeleteFolderTree(t.tree, false, false, nullptr, count), 0u);
    EXPECT_FALSE(exists(t.tree));
    EXPECT_EQ(count, 2); // sub and the tree itself
    t.expectOutsideIntact();
}

TEST(DirectoryHelpers, DeletingALinkToAFolderRemovesOnlyTheLink)
{
    TreeWithOutsideLinks t;
    const QString link = t.tree + "/sub/link-to-outside";
    // With the trailing slash the system would resolve the path to the folder behind the link, so
    // the slash must not decide what gets deleted.
    EXPECT_EQ(IODeleteFolder(link + "/", true), 0u);
    EXPECT_FALSE(exists(link));
    t.expectOutsideIntact();
}

TEST(DirectoryHelpers, ListingAndCountingStayOnTheLinkItself)
{
    TreeWithOutsideLinks t;
    // The five are a.txt, file-link, b.txt, c.log and link-to-outside. Links count as files and
    // are not entered, so nothing from outside adds to the number. Counting folders adds sub.
    EXPECT_EQ(IOCountFolderItems(t.tree, false), 5);
    EXPECT_EQ(IOCountFolderItems(t.tree, true), 6);
    EXPECT_EQ(IOGetSubFolders(t.tree, false), QStringList{"sub"});
    EXPECT_EQ(IOGetSubFolders(t.tree, true), QStringList{t.tree + "/sub"});
    // The lists are compared in order: a folder's own entries come before those found further
    // down. The last part of a path may be a pattern.
    const struct {
        QString path;
        bool full, recurse, folders;
        QStringList expected;
    } cases[] = {
        {t.tree, false, false, false, {"a.txt", "file-link"}},
        {t.tree, false, false, true, {"a.txt", "file-link", "sub"}},
        {t.tree, false, true, false, {"a.txt", "file-link", "b.txt", "c.log", "link-to-outside"}},
        {t.tree + "/sub/*.txt", true, false, false, {t.tree + "/sub/b.txt"}},
        // Only folders that match the name are entered.
        {t.tree + "/*.txt", false, true, true, {"a.txt"}},
        {t.tree + "/missing", false, true, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IOGetFileList(c.path, c.full, c.recurse, c.folders), c.expected) << c.path.toStdString();
}

TEST(DirectoryHelpers, DeleteEmptyFolderCountsWhatItRemoved)
{
    const QString base = TestEnv::makeTempDir("empty");
    QDir().mkpath(base + "/parent/child");
    // With true the removal climbs: once child is gone parent is empty, and then base.
    EXPECT_EQ(DeleteEmptyFolder(base + "/parent/child", true), 2 + 1); // child, parent, base
    EXPECT_FALSE(exists(base));

    const QString base2 = TestEnv::makeTempDir("empty2");
    TestEnv::writeFile(base2 + "/full/f", "x");
    // The file in the folder blocks the removal, so the climb does not begin and the count is 0.
    EXPECT_EQ(DeleteEmptyFolder(base2 + "/full", true), 0);
    EXPECT_EQ(DeleteEmptyFolder(base2 + "/missing", false), 0);
    QDir().mkpath(base2 + "/only");
    EXPECT_EQ(DeleteEmptyFolder(base2 + "/only", false), 1);
    EXPECT_TRUE(exists(base2 + "/full/f"));

    int count = 0;
    // A folder with content gives an error and leaves the count alone. A missing one, below, gives
    // a different code.
    EXPECT_EQ(IORemoveFolder(base2 + "/full", true, count), 145u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(IORemoveFolder(base2 + "/missing", true, count), 2u);
}

TEST(DirectoryHelpers, MissingOrUnlistableFolders)
{
    const QString base = TestEnv::makeTempDir("missing");
    const QString file = TestEnv::writeFile(base + "/file", "x");
    int count = 0;
    // A missing parent, a missing folder and an empty path all end in the same error, before
    // anything is counted.
    EXPECT_EQ(IODeleteFolderTree(base + "/nowhere/folder", false, false, nullptr, count), 3u);
    EXPECT_EQ(IODeleteFolderTree(base + "/folder", false, false, nullptr, count), 3u);
    EXPECT_EQ(IODeleteFolderTree("", false, false, nullptr, count), 3u);
    EXPECT_EQ(GetFolderAccessError(base + "/nowhere"), 3u);
    // A path that exists but is a file has its own code, apart from that of a missing folder.
    EXPECT_EQ(GetFolderAccessError(file), 267u);
    EXPECT_EQ(GetFolderAccessError(base), 0u);
    // Counting and listing return no error, so a missing folder looks like an empty one to their
    // callers.
    EXPECT_EQ(IOCountFolderItems(base + "/nowhere", true), 0);
    EXPECT_TRUE(IOGetSubFolders(base + "/nowhere", true).isEmpty());
}

TEST(DirectoryHelpers, FolderContentStates)
{
    const QString base = TestEnv::makeTempDir("state");
    QDir().mkpath(base + "/empty");
    QDir().mkpath(base + "/folders/inner");
    TestEnv::writeFile(base + "/files/f", "x");
    // 0 stands for nothing found, 1 for content and 2 for a missing folder. With filesOnly a
    // folder that holds just another folder counts as empty. A bare server name gives 1 in both
    // modes.
    const struct {
        QString folder;
        bool filesOnly;
        int expected;
    } cases[] = {
        {base + "/empty", false, 0}, {base + "/folders", true, 0},  {base + "/folders", false, 1},
        {base + "/files", true, 1},  {base + "/missing", false, 2}, {"\\\\server", false, 1},
        {"//server/", true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFolderContentState(c.folder, c.filesOnly), c.expected) << c.folder.toStdString();
}

TEST(DirectoryHelpers, ServerOfAPath)
{
    const QString me = TSystem::GetComputerName();
    EXPECT_EQ(GetServerNameOfPath("/home/x"), me);
    EXPECT_EQ(GetServerNameOfPath("\\\\fileserver\\share\\dir"), "fileserver");
    EXPECT_EQ(GetServerNameOfPath("//fileserver/share"), "fileserver");
    // The long form puts the server after the UNC part, which must not be taken for the server
    // itself.
    EXPECT_EQ(GetServerNameOfPath("\\\\?\\UNC\\other\\share"), "other");
    // The name localhost is matched regardless of case and replaced by the computer's real name.
    EXPECT_EQ(GetServerNameOfPath("\\\\LOCALHOST\\share"), me);
    EXPECT_EQ(GetServerNameOfPath("C:\\data"), me);
    try {
        GetServerNameOfPath("relative/path");
        FAIL() << "no exception";
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_TRUE(e.Message().contains("Parameter is no absolute path.")) << e.Message().toStdString();
    }
    EXPECT_TRUE(IsPathOnLocalComputer("/tmp"));
    EXPECT_TRUE(IsPathOnLocalComputer("\\\\localhost\\share"));
    // The computer's own name is also compared without regard to case.
    EXPECT_TRUE(IsPathOnLocalComputer("\\\\" + me.toUpper() + "\\share"));
    EXPECT_FALSE(IsPathOnLocalComputer("\\\\elsewhere\\share"));
    EXPECT_FALSE(IsCDROMDrivePath("\\\\server\\share\\x"));
    EXPECT_FALSE(IsCDROMDrivePath("/tmp"));
}

TEST(DirectoryHelpers, CreatingFoldersCopiesTheTemplatesSecurity)
{
    const QString base = TestEnv::makeTempDir("force");
    EXPECT_TRUE(IOForceDirectories(base + "/a/b/c/"));
    EXPECT_TRUE(IODirectoryExists(base + "/a/b/c"));
    // An empty path leaves nothing to create and counts as success.
    EXPECT_EQ(IOForceDirectoriesWithTemplate("", ""), 0u);

    // Each level gets different permissions, so a mix-up between levels would show. They are set
    // by chmod because the mode mkpath gives depends on the process's umask.
    QDir().mkpath(base + "/tmpl/one/two");
    ::chmod(QFile::encodeName(base + "/tmpl/one").constData(), 0751);
    ::chmod(QFile::encodeName(base + "/tmpl/one/two").constData(), 0705);
    // Giving a folder to another owner needs root; without it the owner is neither set nor
    // checked.
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(base + "/tmpl/one/two").constData(), 65534, 65534), 0);
    }
    // Template and copy are paired level by level: copy/one takes its mode from tmpl/one,
    // copy/one/two from tmpl/one/two.
    EXPECT_EQ(IOForceDirectoriesWithTemplate(base + "/copy/one/two", base + "/tmpl/one/two"), 0u);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(base + "/copy/one/two").constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0705u);
    if (geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    ASSERT_EQ(::stat(QFile::encodeName(base + "/copy/one").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);

    const QString file = TestEnv::writeFile(base + "/file", "x");
    // A file in the middle of the path gives another code than a file at the very end, where the
    // folder itself should go.
    EXPECT_EQ(IOForceDirectoriesWithTemplate(file + "/below", ""), 3u);
    EXPECT_EQ(IOForceDirectoriesWithTemplate(file, ""), 183u);
}

TEST(DirectoryHelpers, CancellationStopsTheDeletion)
{
    TreeWithOutsideLinks t;
    int count = 0;
    // Cancelled after a single step, so the deletion has begun when it is stopped. Part of the
    // content may be gone by then, which is why just the tree's folder and the outside are
    // checked.
    auto progress = std::make_shared<CancelAfter>(1);
    EXPECT_EQ(IODeleteFolderTree(t.tree, false, false, progress, count), 1223u);
    EXPECT_TRUE(exists(t.tree));
    t.expectOutsideIntact();
}

TEST(DirectoryHelpers, DeletingATreeDoesNotCrossIntoAMountedFileSystem)
{
    TreeWithOutsideLinks t;
    const QString mnt = t.tree + "/mnt";
    QDir().mkpath(mnt);
    // The mount is tried only as root; the test is skipped if it fails.
    if (geteuid() != 0 || ::mount("none", QFile::encodeName(mnt).constData(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "needs to mount a file system";
    TestEnv::writeFile(mnt + "/on-the-mount", "keep");
    int count = 0;
    const quint32 err = IODeleteFolderTree(t.tree, false, false, nullptr, count);
    // Noted while the mount is still there, since a tmpfs loses its files on unmounting. The
    // checks follow the unmount.
    const bool kept = exists(mnt + "/on-the-mount");
    ::umount(QFile::encodeName(mnt).constData());
    EXPECT_EQ(err, 145u); // the tree's folder still holds the mount point
    EXPECT_TRUE(kept);
    // The mount point stops the deletion at its own folder but does not save the rest of the tree.
    EXPECT_FALSE(exists(t.tree + "/a.txt"));
    t.expectOutsideIntact();
}

TEST(DirectoryHelpers, ADriveRootIsDeletedOnlyAfterYes)
{
    const QString root = TestEnv::makeTempDir("driveroot");
    // Mounting a file system on the folder makes it the root of a drive, which is what brings up
    // the question.
    if (geteuid() != 0 || ::mount("none", QFile::encodeName(root).constData(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "needs to mount a file system";
    TestEnv::writeFile(root + "/f.txt", "x");
    TestEnv::writeFile(root + "/sub/g.txt", "y");
    TEventLogStore::SetSyslogMirror(false);
    int count = 0;

    // Without a screen the default answer No is taken and logged.
    EXPECT_EQ(IODeleteFolderTree(root, false, false, nullptr, count), 1223u);
    EXPECT_TRUE(
        TEventLogStore().ReadAll().last().MessageText.contains("You are trying to delete all content"));

    auto no = std::make_shared<AnsweringPresenter>(drNo);
    TDialog::SetPresenter(no);
    // The answer No gives the same code as a cancelled deletion, and no file may be gone.
    EXPECT_EQ(IODeleteFolderTree(root, false, false, nullptr, count), 1223u);
    EXPECT_EQ(no->asked, "Confirm Delete Operation|You are trying to delete all content on drive \"" + root +
                             "\"!\r\n\r\nAre you sure you want to proceed?");
    EXPECT_TRUE(exists(root + "/f.txt"));
    EXPECT_TRUE(exists(root + "/sub/g.txt"));

    TDialog::SetPresenter(std::make_shared<AnsweringPresenter>(drYes));
    EXPECT_EQ(IODeleteFolderTree(root, false, false, nullptr, count), 0u);
    // Yes removes the content, while the root itself stays: it is the mount point.
    EXPECT_TRUE(exists(root));
    EXPECT_EQ(IOCountFolderItems(root, true), 0);
    // The presenter is static, so it is taken away again before another test could be answered by
    // it.
    TDialog::SetPresenter(nullptr);
    TEventLogStore::SetSyslogMirror(true);
    ::umount(QFile::encodeName(root).constData());
}
