/*
 * Checks the log entry of a file that was moved after a scan, above all how it brings the file
 * back to its old place. The restore tests build a source and a destination folder, put one kind
 * of thing at the old path, call RestoreFile and then look at the disk as well as at the result
 * and the reason. The parameterized test runs the combinations of event, stub and destination, and
 * a separate test covers a move that the file system refuses. Links, modes and times are set
 * through POSIX calls, so the tests need a Unix file system.
 */
#include "CopyDeleteLauncher.h"
#include "EventLogEntry.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(EventLogEntry, NamesAndColumns)
{
    // Event 16, the move, has a name; 15 has none, which is why the restore cases below use it as
    // the event that must be refused.
    EXPECT_EQ(EventIdToName(16), "Move Files After Scan");
    EXPECT_EQ(EventIdToName(15), "");
    // Column 3 has no matching field and gives el_none, so columns cannot be turned into fields by
    // plain counting.
    EXPECT_EQ(PostScanColumnToEventLogData(0), el_eventtime);
    EXPECT_EQ(PostScanColumnToEventLogData(3), el_none);
    EXPECT_EQ(PostScanColumnToEventLogData(5), el_destinationpath);
    TEventLogEntry a, b;
    a.fEventId = 16;
    a.fOriginalFullPath = "/x/src/a.txt";
    // The folder comes back with its trailing slash, ready to have a file name appended.
    EXPECT_EQ(a.OriginalPath(), "/x/src/");
    EXPECT_EQ(a.Compare(b, el_eventid), 1); // a name sorts after no name
}

// A file that cannot be opened yields a marker text, so a missing file cannot be taken for an
// empty one in a comparison.
QByteArray ReadAll(const QString& pPath)
{
    QFile f(pPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// What stands at the old path before the restore. OwnLink and Launcher are what the move action
// itself leaves; UsersFile, ForeignLink and StrayLnk belong to someone else and must survive.
enum class TAtOldPlace { Nothing, OwnLink, Launcher, UsersFile, ForeignLink, StrayLnk };

// Name also becomes part of the GoogleTest case name, so it has to be unique and may hold just
// letters, digits and underscores.
struct TRestoreCase {
    const char* Name;
    int EventId;
    TAtOldPlace OldPlace;
    bool DestinationThere;
    bool Restored;
};

class RestoreFileTest : public ::testing::TestWithParam<TRestoreCase> {
protected:
    // Runs after a failed ASSERT too, so the folder is removed even when the test stops halfway.
    void TearDown() override { QDir(fDir).removeRecursively(); }
    QString fDir;
};

// What the move action leaves is taken away; anything else at the old place
// stays, the moved file with it, and the entry says why.
TEST_P(RestoreFileTest, BringsBackOnlyOverTheActionsOwnStub)
{
    const TRestoreCase c = GetParam();
    fDir = TestEnv::makeTempDir(QString("restore_") + c.Name);
    TEventLogEntry e;
    e.fEventId = c.EventId;
    e.fOriginalFullPath = fDir + "/src/a.txt";
    // The destination repeats the full original path below dst, so it ends in the test's own
    // folder followed by /src/a.txt.
    e.fDestinationFullPath = fDir + "/dst" + e.fOriginalFullPath;
    QDir().mkpath(fDir + "/src");
    if (c.DestinationThere) {
        TestEnv::writeFile(e.fDestinationFullPath, "payload");
        // Mode and time are set after writing, since writing would renew the modification time.
        // Both values differ from what a newly created file would normally get, so a restore by
        // plain copying would be noticed.
        const QByteArray dst = QFile::encodeName(e.fDestinationFullPath);
        ASSERT_EQ(::chmod(dst.constData(), 0640), 0);
        struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dst.constData(), times, 0), 0);
    }
    const QString launcher = CopyDeleteLauncherPath(e.fOriginalFullPath);
    switch (c.OldPlace) {
    case TAtOldPlace::Nothing:
        break;
    case TAtOldPlace::OwnLink:
        ASSERT_TRUE(QFile::link(e.fDestinationFullPath, e.fOriginalFullPath));
        break;
    case TAtOldPlace::Launcher:
        ASSERT_TRUE(WriteCopyDeleteLauncher(e.fOriginalFullPath, e.fDestinationFullPath));
        break;
    case TAtOldPlace::UsersFile:
        TestEnv::writeFile(e.fOriginalFullPath, "new work");
        break;
    case TAtOldPlace::ForeignLink:
        // The target is not created, so this link dangles. A test for existence that follows links
        // would report the old place as free.
        ASSERT_TRUE(QFile::link(fDir + "/elsewhere", e.fOriginalFullPath));
        break;
    case TAtOldPlace::StrayLnk:
        TestEnv::writeFile(e.fOriginalFullPath + ".LNK", "mine");
        break;
    }

    QString reason;
    EXPECT_EQ(e.RestoreFile(&reason), c.Restored);
    if (c.Restored) {
        EXPECT_TRUE(reason.isEmpty());
        const QFileInfo back(e.fOriginalFullPath);
        // Both checks are needed: isFile follows links, so a link left at the old place and
        // pointing at the payload would pass on its own.
        EXPECT_TRUE(back.isFile() && !back.isSymLink());
        EXPECT_EQ(ReadAll(e.fOriginalFullPath), "payload");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(e.fOriginalFullPath).constData(), &st), 0);
        // The mask removes the file type bits, leaving the permissions for the comparison.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(back.lastModified().toSecsSinceEpoch(), 1000000000);
        EXPECT_FALSE(QFileInfo::exists(e.fDestinationFullPath));
        EXPECT_FALSE(e.DestinationExists());
        EXPECT_FALSE(QFileInfo::exists(launcher));
    } else {
        EXPECT_FALSE(reason.isEmpty());
        // In the destgone case there was no moved file, so there is no content to compare after
        // the refusal.
        if (c.DestinationThere) {
            EXPECT_EQ(ReadAll(e.fDestinationFullPath), "payload");
        }
    }
    if (c.OldPlace == TAtOldPlace::UsersFile) {
        EXPECT_EQ(ReadAll(e.fOriginalFullPath), "new work");
    }
    if (c.OldPlace == TAtOldPlace::ForeignLink) {
        EXPECT_TRUE(QFileInfo(e.fOriginalFullPath).isSymLink());
    }
    if (c.OldPlace == TAtOldPlace::StrayLnk) {
        EXPECT_EQ(ReadAll(e.fOriginalFullPath + ".LNK"), "mine");
    }
    // No parked stub is left behind.
    EXPECT_EQ(QDir(fDir + "/src").entryList({"*.restore*"}, QDir::AllEntries | QDir::System).size(), 0);
}

// A restore succeeds if the event is 16, the moved file exists, and the old place is empty or
// holds the action's own stub. The four refusals each break one of these conditions.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFileTest,
    ::testing::Values(TRestoreCase{"nostub", 16, TAtOldPlace::Nothing, true, true},
                      TRestoreCase{"ownlink", 16, TAtOldPlace::OwnLink, true, true},
                      TRestoreCase{"launcher", 16, TAtOldPlace::Launcher, true, true},
                      TRestoreCase{"strayLNK", 16, TAtOldPlace::StrayLnk, true, true},
                      TRestoreCase{"usersfile", 16, TAtOldPlace::UsersFile, true, false},
                      TRestoreCase{"foreignlink", 16, TAtOldPlace::ForeignLink, true, false},
                      TRestoreCase{"otherevent", 15, TAtOldPlace::OwnLink, true, false},
                      TRestoreCase{"destgone", 16, TAtOldPlace::OwnLink, false, false}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// A move that fails puts the stub back where it was.
TEST(EventLogEntry, FailedRestoreKeepsTheStub)
{
    // Root ignores the folder's permission bits, so the move would succeed and there would be no
    // failure to observe.
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    const QString dir = TestEnv::makeTempDir("restore_fail");
    TEventLogEntry e;
    e.fEventId = 16;
    e.fOriginalFullPath = dir + "/src/a.txt";
    e.fDestinationFullPath = TestEnv::writeFile(dir + "/dst/a.txt", "payload");
    QDir().mkpath(dir + "/src");
    ASSERT_TRUE(QFile::link(e.fDestinationFullPath, e.fOriginalFullPath));
    // The destination's folder refuses the removal of the moved file.
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/dst").constData(), 0555), 0);
    QString reason;
    EXPECT_FALSE(e.RestoreFile(&reason));
    EXPECT_FALSE(reason.isEmpty());
    ::chmod(QFile::encodeName(dir + "/dst").constData(), 0755);
    EXPECT_TRUE(QFileInfo(e.fOriginalFullPath).isSymLink());
    EXPECT_EQ(ReadAll(e.fDestinationFullPath), "payload");
    // Works because the folder was made writable again above; at mode 0555 its file could not be
    // deleted.
    QDir(dir).removeRecursively();
}

} // namespace
