/*
 * Runs the IO helpers on real files and checks the outcome mostly with direct system calls, so
 * that a helper is not confirmed only by another helper. A prepared file with known content, mode,
 * stream, times and, as root, a foreign owner shows what survives a copy or a move. Failures
 * appear as Windows error numbers, either returned or carried by EOSError. Some checks depend on
 * the machine: on root rights, on /dev/shm being another file system and on the immutable flag.
 */
#include "FileHelpers.h"
#include "DirectoryHelpers.h"
#include "FileNames.h"
#include "FileSystemCalls.h"
#include "Path.h"
#include "SysErrors.h"
#include "TrashStore.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Gives the bytes a system call needs for a stored path. The tests on names that are not UTF-8,
// further down, rely on Encode undoing Decode exactly.
QByteArray sys(const QString& p)
{
    return FileNames::Encode(p);
}

// A file that cannot be opened reads as "<missing>", so it cannot be mistaken for an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Describes a symbolic link itself, not its target. The structure starts zeroed, so after a failed
// call a comparison sees zeros instead of random memory.
struct stat lstatOf(const QString& path)
{
    struct stat st {};
    ::lstat(sys(path).constData(), &st);
    return st;
}

// Does not follow links: a symbolic link counts as existing even when its target is gone.
bool fileExists(const QString& path)
{
    struct stat st;
    return ::lstat(sys(path).constData(), &st) == 0;
}

// The result must be void because ASSERT_EQ returns from the function; a failure ends only this
// helper, not the calling test.
void setTimes(const QString& path, time_t atime, time_t mtime)
{
    // utimensat expects the access time first and the write time second.
    struct timespec ts[2] = {{atime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sys(path).constData(), ts, AT_SYMLINK_NOFOLLOW), 0);
}

// A file owned by another user, with fixed times, a stream and its own mode.
QString makeRichFile(const QString& path)
{
    TestEnv::writeFile(path, "payload");
    ::chmod(sys(path).constData(), 0640);
    // Only root may give a file away, so the owner checks in the tests have the same condition.
    if (geteuid() == 0) {
        EXPECT_EQ(::chown(sys(path).constData(), 65534, 65534), 0);
    }
    EXPECT_EQ(IOWriteAlternateDataStream(path, "Zone", "stream data"), 0u);
    // Set last, because writing the payload would move the write time again. The access time is
    // the older of the two on purpose: even a mount that updates it sparingly then refreshes it on
    // a read, which makes a wrong order of steps visible.
    setTimes(path, 1000000000, 1200000000);
    return path;
}

// Runs the check as an unprivileged user (in a child process when the test
// runs as root) and answers what it returned.
int asUnprivileged(const std::function<int()>& check)
{
    // The check hands back a number instead of using EXPECT itself, since a failure recorded in
    // the child would not reach the parent's test result. An exit status keeps only eight bits, so
    // the number has to be small.
    if (geteuid() != 0)
        return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is given up, the process has no right left to
        // change its group. _exit keeps the child from running the exit handlers inherited from
        // the test program. 255 marks a failed switch and differs from the 0 and 5 the tests
        // expect.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another file system for moves across devices, when the machine has one.
QString otherDeviceFolder(const QString& than)
{
    struct stat a, b;
    // Equal device numbers mean that both paths are on one file system, where a move would be a
    // plain rename; the empty result then tells the caller to leave out that part.
    if (::stat(sys(than).constData(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return QString();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/dev/shm/hm-fs-XXXXXX";
    return ::mkdtemp(tmpl) ? QString::fromLocal8Bit(tmpl) : QString();
}

bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(sys(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first and only one bit is changed, so other flags of the file
    // survive. Where the file system or the user's rights do not allow it, the answer is false and
    // the test can be skipped.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

TEST(FileHelpers, CopyKeepsContentStreamsModeAndWriteTimeAndOnRequestOwnerAndAccessTime)
{
    const QString dir = TestEnv::makeTempDir("copy");
    const struct {
        // Both flags are off in the first round and on in the second; content, stream, mode and
        // write time must be kept in either.
        bool keepSecurity, keepTimes;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        // Fresh times each round: reading a file may move its access time.
        const QString src = makeRichFile(dir + "/src.txt");
        // The flags are part of the name, so the second round gets a new target. The copy is
        // called with failIfExists, and a reused name would answer 80.
        const QString dst = dir + QStringLiteral("/dst-%1%2").arg(c.keepSecurity).arg(c.keepTimes);
        ASSERT_EQ(IOCopyFile(src, dst, true, c.keepSecurity, c.keepTimes), 0u);
        // Taken before readAll, because reading the copy may move the access time checked below.
        const struct stat st = lstatOf(dst);
        EXPECT_EQ(readAll(dst), "payload");
        QByteArray stream;
        EXPECT_EQ(IOReadAlternateDataStream(dst, "Zone", stream), 0u);
        EXPECT_EQ(stream, "stream data");
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtime, 1200000000);
        // Compared with the flag, so the test also fails when the access time is copied without
        // being asked for. The owner below is checked the same way.
        EXPECT_EQ(st.st_atime == 1000000000, c.keepTimes);
        if (geteuid() == 0) {
            EXPECT_EQ(st.st_uid == 65534 && st.st_gid == 65534, c.keepSecurity);
        }
    }
}

TEST(FileHelpers, CopyErrorsAreErrorNumbers)
{
    const QString dir = TestEnv::makeTempDir("copyerr");
    const QString src = TestEnv::writeFile(dir + "/src", "keep me");
    TestEnv::writeFile(dir + "/exists", "old");
    // A missing file in an existing folder gives 2, while a missing folder gives 3 on the source
    // side as well as the target side. A folder as source is refused with 5.
    const struct {
        QString from, to;
        bool failIfExists;
        quint32 expected;
    } cases[] = {
        {dir + "/missing", dir + "/x", false, 2},
        {dir + "/nowhere/missing", dir + "/x", false, 3},
        {src, dir + "/nowhere/x", false, 3},
        {src, dir + "/exists", true, 80},
        {src, src, false, 32}, // onto itself: never emptied
        {dir, dir + "/x", false, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IOCopyFile(c.from, c.to, c.failIfExists), c.expected) << c.from.toStdString();
    }
    // Checked after the whole table: none of the refused copies may have touched the source or the
    // existing target.
    EXPECT_EQ(readAll(src), "keep me");
    EXPECT_EQ(readAll(dir + "/exists"), "old");
    EXPECT_EQ(SysErrorMessage(3), "The system cannot find the path specified.");
    try {
        // An empty name is a mistake of the caller and raises, whereas failures of the file system
        // are returned as numbers.
        IOCopyFile("", src, false);
        FAIL() << "no exception";
    } catch (const EInvalidPathException& e) {
        EXPECT_EQ(e.Message(), "The parameters pFromFile and pToFile may not be empty.");
    }
}

TEST(FileHelpers, NoPermissionGivesAccessDenied)
{
    const QString dir = TestEnv::makeTempDir("noperm");
    // The test folders are private to the test's user; the check needs a
    // folder the unprivileged user can reach and one it cannot.
    ::chmod(sys(TestEnv::root()).constData(), 0755);
    ::chmod(sys(dir).constData(), 0755);
    const QString locked = dir + "/locked";
    // Written while the folder is still open; the mode 0700 set next shuts out other users.
    TestEnv::writeFile(locked + "/secret", "x");
    ::chmod(sys(locked).constData(), 0700);
    const QString file = TestEnv::writeFile(dir + "/readonly-for-others", "x");
    ::chmod(sys(file).constData(), 0600);

    EXPECT_EQ(
        asUnprivileged([&] { return static_cast<int>(IOCopyFile(locked + "/secret", dir + "/c", false)); }),
        5);
    EXPECT_EQ(asUnprivileged([&] { return static_cast<int>(IOGetReadAccessError(file)); }), 5);
    // Deleting needs write permission on the folder, not on the file, so the refusal comes from
    // the mode 0755 of dir.
    EXPECT_EQ(asUnprivileged([&] { return static_cast<int>(IODeleteFile(file)); }), 5);
    // The list is simply empty when the folder cannot be read; only GetFolderAccessError on the
    // next line tells that apart from a folder without files.
    EXPECT_EQ(asUnprivileged([&] { return IOGetFileList(locked, true, false, false).size(); }), 0);
    EXPECT_EQ(asUnprivileged([&] { return static_cast<int>(GetFolderAccessError(locked)); }), 5);
    EXPECT_EQ(SysErrorMessage(5), "Access is denied.");
    ::chmod(sys(TestEnv::root()).constData(), 0700);
}

TEST(FileHelpers, MoveKeepsOwnerTimesAndStreamsOnTheSameAndAnotherFileSystem)
{
    const QString dir = TestEnv::makeTempDir("move");
    const QString other = otherDeviceFolder(dir);
    // The folder "moved" does not exist yet, so this target also checks that the call creates it.
    QStringList targets = {dir + "/moved/dest.txt"};
    if (!other.isEmpty())
        targets << other + "/dest.txt";
    for (const QString& to : targets) {
        const QString src = makeRichFile(dir + "/src.txt");
        int folders = 0;
        // Within one file system a rename keeps owner, times and streams by itself. Across file
        // systems the file has to be copied and deleted, and the same properties must be put back
        // on the copy.
        IOMoveFile(src, to, 0, false, true, folders, false, ltNone, true, true);
        EXPECT_FALSE(fileExists(src)) << to.toStdString();
        // As in the copy test, the times are read before the content.
        const struct stat st = lstatOf(to);
        EXPECT_EQ(readAll(to), "payload");
        EXPECT_EQ(st.st_mtime, 1200000000);
        EXPECT_EQ(st.st_atime, 1000000000);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (geteuid() == 0) {
            EXPECT_EQ(st.st_uid, 65534u);
        }
        QByteArray stream;
        EXPECT_EQ(IOReadAlternateDataStream(to, "Zone", stream), 0u);
        EXPECT_EQ(stream, "stream data");
    }
    if (!other.isEmpty()) {
        // A folder cannot move across file systems; it stays where it was.
        const QString sub = dir + "/sub";
        TestEnv::writeFile(sub + "/f", "x");
        try {
            IOMoveFile(sub, other + "/sub");
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            // 17 stands apart from the ordinary path errors, so a caller can recognise a move that
            // failed only because of the other file system.
            EXPECT_EQ(e.ErrorCode(), 17u);
        }
        EXPECT_EQ(readAll(sub + "/f"), "x");
        int ignored = 0;
        // This folder was made directly under /dev/shm, outside the test's own folder, so it is
        // removed here.
        IODeleteFolderTree(other, false, false, nullptr, ignored);
    }
}

TEST(FileHelpers, MoveErrorsRaiseTheSystemError)
{
    const QString dir = TestEnv::makeTempDir("moveerr");
    const QString a = TestEnv::writeFile(dir + "/a", "A");
    const QString b = TestEnv::writeFile(dir + "/b", "B");
    // An existing target gives 183 for a move, not the 80 of a copy. A missing target folder gives
    // 3 here, because this short form of the call does not create it.
    const struct {
        QString from, to;
        quint32 flags;
        quint32 code;
    } cases[] = {
        {a, b, 0, 183},
        {dir + "/missing", dir + "/c", 0, 2},
        {a, dir + "/nowhere/c", 0, 3},
    };
    for (const auto& c : cases) {
        try {
            IOMoveFile(c.from, c.to, c.flags);
            ADD_FAILURE() << "no exception for " << c.to.toStdString();
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(), SysErrorMessage(c.code));
        }
    }
    EXPECT_EQ(readAll(a), "A");
    EXPECT_EQ(readAll(b), "B");
    // With the flag the same move that failed with 183 succeeds, and b takes over the content of
    // a.
    IOMoveFile(a, b, MOVEFILE_REPLACE_EXISTING);
    EXPECT_EQ(readAll(b), "A");
    // Returns the error number instead of raising, and creates the missing folders "new" and
    // "place" on the way.
    EXPECT_EQ(IOTryRenameFile(b, dir + "/new/place/b"), 0u);
    EXPECT_EQ(readAll(dir + "/new/place/b"), "A");
    try {
        int ignored = 0;
        // By now a has been moved away, yet the empty name is what gets reported: the parameters
        // are checked before the file system is asked.
        IOMoveFile(a, "", 0, false, false, ignored);
        FAIL() << "no exception";
    } catch (const EInvalidPathException& e) {
        EXPECT_EQ(e.Message(), "The parameters aFileName and NewFileName may not be empty.");
    }
}

TEST(FileHelpers, MoveLeavesALinkOrANoteUnderAFreshName)
{
    const QString dir = TestEnv::makeTempDir("movelink");
    const QString file = TestEnv::writeFile(dir + "/file", "F");
    int folders = 0;
    IOMoveFile(file, dir + "/elsewhere", 0, false, false, folders, false, ltSymbolicLink);
    QString target;
    EXPECT_TRUE(IOGetLinkTarget(file, false, target));
    // The link holds the full path of the new place, so it can be followed from whatever the
    // current directory is.
    EXPECT_EQ(target, dir + "/elsewhere");
    EXPECT_EQ(readAll(file), "F");

    // A folder cannot be hard-linked: a note is left instead, never appended
    // to a file of the user's that has the note's name.
    const QString folder = dir + "/folder";
    TestEnv::writeFile(folder + "/inner", "x");
    // Occupies the name the note would take first, which forces the ".2" name expected below.
    TestEnv::writeFile(folder + ".txt", "user's own notes");
    IOMoveFile(folder, dir + "/folder-moved", 0, false, false, folders, false, ltHardLink);
    EXPECT_EQ(readAll(folder + ".txt"), "user's own notes");
    QString note;
    IOReadTextFile(folder + ".2.txt", false, note);
    // Only the fixed parts of the note are compared, since the user's name and the date vary.
    EXPECT_TRUE(note.startsWith("The file \"folder\" has been moved by ")) << note.toStdString();
    EXPECT_TRUE(note.contains("to \"" + dir + "/folder-moved\" (date: ")) << note.toStdString();
    EXPECT_EQ(readAll(folder + ".2.txt").left(3), "\xEF\xBB\xBF");
}

TEST(FileHelpers, BackupsRotateNewestFirst)
{
    const QString dir = TestEnv::makeTempDir("backup");
    const QString file = TestEnv::writeFile(dir + "/Options.xml", "current");
    // The number goes before the extension, so a backup keeps its file type; without an extension
    // it is appended.
    EXPECT_EQ(IOBackupFileName(file, 0), dir + "/Options.bak0.xml");
    EXPECT_EQ(IOBackupFileName(dir + "/noext", 2), dir + "/noext.bak2");
    TestEnv::writeFile(IOBackupFileName(file, 0), "older");
    TestEnv::writeFile(IOBackupFileName(file, 1), "oldest");

    // With a count of 3, bak1 moves to bak2, bak0 to bak1 and the current file goes to bak0. The
    // oldest has to move first, or each step would overwrite the one not yet saved.
    EXPECT_EQ(IORotateBackupFiles(file, 3), 0u);
    EXPECT_EQ(readAll(IOBackupFileName(file, 0)), "current");
    EXPECT_EQ(readAll(IOBackupFileName(file, 1)), "older");
    EXPECT_EQ(readAll(IOBackupFileName(file, 2)), "oldest");

    TestEnv::writeFile(file, "newest");
    // With a count of 1 only bak0 is replaced: its content "current" is lost rather than moved on
    // to bak1.
    EXPECT_EQ(IORotateBackupFiles(file, 1), 0u);
    EXPECT_EQ(readAll(IOBackupFileName(file, 0)), "newest");
    EXPECT_EQ(readAll(IOBackupFileName(file, 1)), "older"); // untouched beyond the count

    EXPECT_EQ(IORotateBackupFiles(dir + "/missing.xml", 3), 2u);
}

TEST(FileHelpers, StreamsAndLinkCounts)
{
    const QString dir = TestEnv::makeTempDir("streams");
    const QString file = TestEnv::writeFile(dir + "/f", "12345");
    qint64 total = 0;
    // Starts as true to show that the call clears it for a file without streams.
    bool has = true;
    EXPECT_EQ(IOGetStreamsAndLinks(file, total, has), 1);
    EXPECT_FALSE(has);
    EXPECT_EQ(IOWriteAlternateDataStream(file, "one", "abc"), 0u);
    EXPECT_EQ(IOWriteAlternateDataStream(file, "two", "defgh"), 0u);
    EXPECT_EQ(IOCreateHardLink(dir + "/hard", file), 0u);
    // The size of the streams is added to what the caller passes in: 10 + 3 + 5 = 18. The file's
    // own five bytes are not counted.
    total = 10;
    EXPECT_EQ(IOGetStreamsAndLinks(file, total, has), 2);
    EXPECT_TRUE(has);
    EXPECT_EQ(total, 18);
    EXPECT_EQ(IOGetAlternateDataStreamsSize(file), 8);
    QStringList names = IOGetAlternateDataStreamNames(file);
    // Sorted so that the test does not depend on the order in which the names are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"one", "two"}));
    QByteArray data;
    EXPECT_EQ(IOReadAlternateDataStream(file, "missing", data), 2u);
    // The second argument is the answer when the count cannot be read. IOGetStreamsAndLinks below
    // has no such argument and answers 1.
    EXPECT_EQ(IOGetNumberOfLinks(dir + "/missing", 7), 7);
    EXPECT_EQ(IOGetStreamsAndLinks(dir + "/missing", total, has), 1);
}

TEST(FileHelpers, LinksOfEveryKind)
{
    const QString dir = TestEnv::makeTempDir("links");
    const QString target = TestEnv::writeFile(dir + "/target", "T");
    // A fixed time in the past, so that a link with a freshly made time of its own would be
    // noticed.
    setTimes(target, 1100000000, 1100000000);
    const struct {
        // A shortcut is made as a symbolic link, and the automatic choice yields a hard link here,
        // where link and target share a file system.
        TLinkType type;
        bool symbolic;
    } cases[] = {{ltHardLink, false}, {ltSymbolicLink, true}, {ltShortCut, true}, {ltAuto, false}};
    int n = 0;
    for (const auto& c : cases) {
        const QString link = dir + "/link" + QString::number(n++);
        ASSERT_EQ(IOCreateLink(link, target, c.type, true), 0u);
        EXPECT_EQ(S_ISLNK(lstatOf(link).st_mode), c.symbolic);
        EXPECT_EQ(IOIsReparsePoint(link), c.symbolic);
        EXPECT_EQ(readAll(link), "T");
        // A hard link shares its times with the target, but a symbolic link has its own, which
        // must have been set to match.
        EXPECT_EQ(lstatOf(link).st_mtime, 1100000000);
        // A taken name is refused; the link made just before is not replaced.
        EXPECT_EQ(IOCreateLink(link, target, c.type, false), 183u);
    }
    // The target itself plus the links made by ltHardLink and ltAuto; symbolic links do not count.
    EXPECT_EQ(IOGetNumberOfLinks(target), 3);
    EXPECT_THROW(IOCreateLink(dir + "/x", target, ltNone, false), EUnknownEnumException);
    QString t;
    EXPECT_FALSE(IOGetLinkTarget(target, false, t));
    // Without a link the target comes back empty, not left with some earlier value.
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(IOCreateHardLink(dir + "/h", dir + "/missing"), 2u);
}

TEST(FileHelpers, DeleteFileAnswersAndForces)
{
    const QString dir = TestEnv::makeTempDir("delete");
    // Even with force, a file that is not there is an error: 2 when only the file is missing, 3
    // when its folder is. An empty name counts as a missing path.
    EXPECT_EQ(IODeleteFile(dir + "/missing", true), 2u);
    EXPECT_EQ(IODeleteFile(dir + "/nowhere/missing", true), 3u);
    EXPECT_EQ(IODeleteFile("", true), 3u);

    const QString file = TestEnv::writeFile(dir + "/sub/deeper/f", "x");
    int folders = 0;
    EXPECT_EQ(IODeleteFile(file, false, true, folders), 0u);
    EXPECT_EQ(folders, 2 + 1); // deeper, sub and the emptied test folder
    EXPECT_FALSE(fileExists(dir));

    // A new folder is needed, because the first one was removed together with its emptied
    // subfolders.
    const QString dir2 = TestEnv::makeTempDir("delete2");
    const QString locked = TestEnv::writeFile(dir2 + "/locked", "x");
    if (!setImmutable(locked, true))
        GTEST_SKIP() << "no immutable flag on this file system";
    // The immutable flag is shown to callers as the read-only attribute.
    EXPECT_TRUE(IOGetFileAttributes(locked) & FILE_ATTRIBUTE_READONLY);
    // The system refuses to delete an immutable file, even for root. Without force this is
    // reported as 5; with force the flag has to be taken off first.
    EXPECT_EQ(IODeleteFile(locked, false), 5u);
    EXPECT_TRUE(fileExists(locked));
    EXPECT_EQ(IODeleteFile(locked, true), 0u);
    EXPECT_FALSE(fileExists(locked));
}

TEST(FileHelpers, DeletionAtRestartIsWorkedOffAtTheNextStart)
{
    const QString dir = TestEnv::makeTempDir("reboot");
    const QString outside = TestEnv::writeFile(dir + "/outside", "stays");
    // A line break is legal in a file name, so the stored list of pending deletions must not be
    // split by lines.
    const QString file = TestEnv::writeFile(dir + "/file\nwith newline", "x");
    const QString link = dir + "/link";
    // The link itself has to go while the file it points to stays, which the check on "outside"
    // confirms.
    ASSERT_EQ(IOCreateSymbolicLink(link, outside), 0u);
    EXPECT_TRUE(IODeleteFileAtReboot(file));
    EXPECT_TRUE(IODeleteFileAtReboot(link));
    // A relative path is refused, since the current directory may be another one when the list is
    // worked off.
    EXPECT_FALSE(IODeleteFileAtReboot("relative/path"));
    EXPECT_TRUE(fileExists(file));
    // Answers the number of entries deleted. The second call below gives 0, so finished entries do
    // not stay on the list.
    EXPECT_EQ(IOProcessPendingDeletes(), 2);
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(fileExists(link));
    EXPECT_EQ(readAll(outside), "stays");
    EXPECT_EQ(IOProcessPendingDeletes(), 0);
}

TEST(FileHelpers, TextFilesKeepTheirEncoding)
{
    const QString dir = TestEnv::makeTempDir("text");
    const QString utf8 = dir + "/new/utf8.txt";
    // Creates the missing folder "new", puts the UTF-8 mark in front and leaves the line breaks as
    // they are.
    EXPECT_EQ(IOWriteTextToFileUTF8(utf8, "\xC3\xA4 line1\r\n", false), 0u);
    EXPECT_EQ(readAll(utf8), "\xEF\xBB\xBF\xC3\xA4 line1\r\n");

    const QString utf16 = dir + "/utf16.txt";
    EXPECT_EQ(IOWriteTextToFile(utf16, "a\r\n", false, QStringConverter::Utf16LE), 0u);
    // With no encoding given, an append follows the mark already in the file. Writing these
    // letters as UTF-8 would make the rest of the file unreadable as UTF-16.
    EXPECT_EQ(IOWriteTextToFile(utf16, "b\r\nc\r\nd", true, std::nullopt), 0u);
    // The length is given because the text holds zero bytes: 2 for the mark plus 10 units of 2
    // bytes, and only one mark in spite of two writes. The literal is split after \xFE, since the
    // "a" would otherwise be read as another hex digit.
    EXPECT_EQ(readAll(utf16), QByteArray("\xFF\xFE"
                                         "a\0\r\0\n\0b\0\r\0\n\0c\0\r\0\n\0d\0",
                                         22));
    // Appending nothing succeeds and adds nothing, as the reads below still give the same text.
    EXPECT_EQ(IOWriteTextToFile(utf16, "", true, std::nullopt), 0u);

    const struct {
        int skip, keep;
        // Skipping 1 line and keeping 2 gives "b" and "c" without the break after the last one. A
        // keep of -1 means the rest, and skipping beyond the end gives an empty text.
        const char* expected;
    } cases[] = {{0, -1, "a\r\nb\r\nc\r\nd"}, {1, 2, "b\r\nc"}, {3, -1, "d"}, {9, -1, ""}};
    for (const auto& c : cases) {
        QString text;
        // The file name may be enclosed in quotes.
        IOReadTextFile("\"" + utf16 + "\"", true, text, c.skip, c.keep);
        EXPECT_EQ(text, c.expected);
    }
    QString text;
    EXPECT_THROW(IOReadTextFile(dir + "/missing.txt", false, text), EOSError);
    // A plain file stands where a folder would be needed, so the folders cannot be created and the
    // write answers 3.
    const QString blocker = TestEnv::writeFile(dir + "/blocker", "x");
    EXPECT_EQ(IOWriteTextToFileUTF8(blocker + "/sub/f.txt", "x", false), 3u);
}

TEST(FileHelpers, AttributesTimesAndIdentity)
{
    const QString dir = TestEnv::makeTempDir("attrs");
    const QString file = TestEnv::writeFile(dir + "/.hidden", "abc");
    const quint32 a = IOGetFileAttributes(file);
    // The leading dot of the name is what makes the file hidden.
    EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(a & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(IOGetFileAttributes(dir) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(IOGetFileAttributes(dir + "/missing"), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(IOSetFileAttribute(file, FILE_ATTRIBUTE_READONLY));
    // False here means that nothing had to be changed, not that the call failed.
    EXPECT_FALSE(IOSetFileAttribute(file, FILE_ATTRIBUTE_READONLY)); // already set
    EXPECT_TRUE(IOGetFileAttributes(file) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(IOClearReadOnlyAttribute(file));
    EXPECT_FALSE(IOGetFileAttributes(file) & FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(IOFileExists(file));
    EXPECT_FALSE(IOFileExists(dir));
    EXPECT_EQ(IOGetFileSize(file), 3);
    EXPECT_EQ(IOGetFileSize(dir + "/missing"), 0);
    EXPECT_THROW(IOGetFileSize(dir + "/missing", true), EOSError);
    // With true, a missing file counts as empty; IOGetFileSize likewise answers 0 for it unless
    // asked to raise.
    EXPECT_TRUE(IOFileIsEmpty(dir + "/missing", true));
    EXPECT_FALSE(IOFileIsEmpty(file, true));

    const TKovFileTime stamp(FileSystemCalls::ToFileTime(1300000000, 0));
    // The times to set are chosen by a bit mask, one bit for each kind of time, whereas
    // IOGetFileTime takes the kind itself.
    EXPECT_TRUE(IOSetFileTime(file, stamp, (1 << ftLastAccess) | (1 << ftLastWrite)));
    TKovFileTime t;
    EXPECT_TRUE(IOGetFileTime(file, t, ftLastWrite));
    EXPECT_EQ(t, stamp);
    EXPECT_TRUE(IOGetFileTime(file, t, ftLastAccess));
    EXPECT_EQ(t, stamp);
    // 7 is no known kind of time; the answer is false, without an exception.
    EXPECT_FALSE(IOGetFileTime(file, t, 7));
    EXPECT_FALSE(IOGetFileTime("", t, ftLastWrite));
    EXPECT_FALSE(IOSetFileTime(dir + "/missing", stamp, 2));
    EXPECT_THROW(IOSetFileTime(dir + "/missing", stamp, 2, true), EOSError);
    // With the last flag a missing file is created, together with its folders, and then gets the
    // time.
    EXPECT_TRUE(IOSetFileTime(dir + "/made/by/stamp", stamp, 2, false, true));
    EXPECT_EQ(lstatOf(dir + "/made/by/stamp").st_mtime, 1300000000);

    // The root folder has a fixed number whatever its inode is, in either spelling; other files
    // answer their inode number.
    EXPECT_EQ(IOGetFileReferenceNumber("/"), 0x0005000000000005ULL);
    EXPECT_EQ(IOGetFileReferenceNumber("C:\\"), 0x0005000000000005ULL);
    EXPECT_EQ(IOGetFileReferenceNumber(file), static_cast<quint64>(lstatOf(file).st_ino));
    // All bits set marks a failure, so this value must not be used as the number of a file.
    EXPECT_EQ(IOGetFileReferenceNumber(dir + "/missing"), 0xFFFFFFFFFFFFFFFFULL);

    QString owner;
    EXPECT_EQ(IOTryGetFileOwner(file, owner), 0u);
    EXPECT_FALSE(owner.isEmpty());
    // This form has no error result: the message takes the place of the owner's name.
    EXPECT_EQ(IOGetFileOwner(dir + "/missing"), SysErrorMessage(2));
    EXPECT_THROW(IOSetFileOwner(file, "no-such-account-here"), EOSError);
    EXPECT_EQ(IOGetFindError(dir + "/"), 0u);
    EXPECT_EQ(IOGetFindError(dir + "/missing"), 2u);
}

TEST(FileHelpers, ExtensionTests)
{
    EXPECT_TRUE(IsExcelFileName("/a/Book.XLSX"));
    // A name that merely ends in these letters, with no dot before them, has no extension.
    EXPECT_FALSE(IsExcelFileName("/a/xlsx"));
    EXPECT_TRUE(IsImageFileName("p.jpeg"));
    EXPECT_TRUE(IsTextFileName("t.CSV"));
    EXPECT_TRUE(IsHtmlFileName("i.htm"));
    EXPECT_TRUE(IsOfficeXmlFileName("d.docx"));
    EXPECT_FALSE(IsOfficeXmlFileName("d.doc"));
}

TEST(FileHelpers, DeleteFileOrFolderToTrashOrForGood)
{
    const QString dir = TestEnv::makeTempDir("delboth");
    const QString file = TestEnv::writeFile(dir + "/file", "x");
    TestEnv::writeFile(dir + "/folder/inner", "y");
    const QString trashed = TestEnv::writeFile(dir + "/to-trash", "z");
    EXPECT_TRUE(IODeleteFileOrFolder(file, false, false));
    EXPECT_TRUE(IODeleteFileOrFolder(dir + "/folder", false, false));
    // The second argument sends the file to the trash; with false, as above, it is deleted for
    // good, and a folder goes with its content.
    EXPECT_TRUE(IODeleteFileOrFolder(trashed, true, false));
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(fileExists(dir + "/folder"));
    EXPECT_FALSE(fileExists(trashed));
    // A missing file and an empty name are both answered with false, without an exception.
    EXPECT_FALSE(IODeleteFileOrFolder(dir + "/missing", false, true));
    EXPECT_FALSE(IODeleteFileOrFolder("", false, true));
}

// A stored name reaches its own file, whether its bytes are not UTF-8, are a
// real character of the range that stands for single bytes, or are the real
// replacement character.
TEST(FileHelpers, ANameThatIsNotUtf8LeadsBackToItsFile)
{
    const QString dir = TestEnv::makeTempDir("names");
    const QByteArray names[] = {"x\xFF", "x\xEF\x9F\xBF", "x\xEF\xBF\xBD"};
    for (int i = 0; i < 3; ++i) {
        const int fd = ::open((sys(dir) + '/' + names[i]).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The files get 1, 2 and 3 bytes, so the size alone tells below which of them a name has
        // reached.
        ASSERT_EQ(::write(fd, "abc", i + 1), i + 1);
        ::close(fd);
    }
    auto path = [&](const QByteArray& name) { return dir + '/' + FileNames::Decode(name); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IOFileExists(path(names[i]))) << i;
        EXPECT_EQ(IOGetFileSize(path(names[i])), i + 1);
    }
    // Both the old and the new name hold a byte that is not UTF-8, so source and target must each
    // be turned back into the right bytes.
    IOMoveFile(path(names[0]), path("moved\xFE"));
    EXPECT_EQ(lstatOf(path("moved\xFE")).st_size, 1);
    // Deletes the file with the real character; had the name led to one of the others, the size
    // checks around this would fail.
    EXPECT_EQ(IODeleteFile(path(names[1])), 0u);
    EXPECT_FALSE(fileExists(path(names[0])));
    EXPECT_FALSE(fileExists(path(names[1])));
    EXPECT_EQ(lstatOf(path(names[2])).st_size, 3);
}

// The trash takes the file the stored name stands for, under its own bytes,
// and records where it came from.
TEST(FileHelpers, ANameThatIsNotUtf8GoesToTheTrashAsItself)
{
    const QString dir = TestEnv::makeTempDir("trashnames");
    const QByteArray invalid = sys(dir) + "/t\xFF";
    // The valid name whose character could be confused with the single byte \xFF; it must survive
    // the deletion of the other file.
    const QByteArray real = sys(dir) + "/t\xEF\x9F\xBF";
    for (const QByteArray& p : {invalid, real})
        ASSERT_EQ(::close(::open(p.constData(), O_CREAT | O_WRONLY, 0600)), 0);

    ASSERT_TRUE(IODeleteFileOrFolder(FileNames::Decode(invalid), true, false));
    struct stat st;
    EXPECT_NE(::lstat(invalid.constData(), &st), 0);
    EXPECT_EQ(::lstat(real.constData(), &st), 0);
    // The entries made here are unlinked at the end, because leftovers would shift the ".2" suffix
    // expected further down.
    const QByteArray trash = sys(TTrashStore::HomeTrash());
    EXPECT_EQ(::lstat((trash + "/files/t\xFF").constData(), &st), 0);
    QByteArray info(4096, '\0');
    const int fd = ::open((trash + "/info/t\xFF.trashinfo").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Cuts the buffer to the bytes actually read. A failed read gives -1, which is raised to 0, so
    // the comparison then fails on an empty text.
    info.truncate(std::max<ssize_t>(0, ::read(fd, info.data(), info.size())));
    ::close(fd);
    // The path is percent-encoded from the raw bytes, so \xFF is stored as %FF while the slashes
    // stay. The deletion date varies and is therefore not compared.
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + invalid.toPercentEncoding("/") + "\nDeletionDate="))
        << info.toStdString();

    // A second deletion of the same name takes a name of its own.
    ASSERT_EQ(::close(::open(invalid.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    // Both parts, the file and its info record, must take the same new suffix, since the shared
    // name is what ties them together.
    ASSERT_TRUE(IODeleteFileOrFolder(FileNames::Decode(invalid), true, false));
    EXPECT_EQ(::lstat((trash + "/files/t\xFF.2").constData(), &st), 0);
    EXPECT_EQ(::lstat((trash + "/info/t\xFF.2.trashinfo").constData(), &st), 0);
    ::unlink((trash + "/files/t\xFF").constData());
    ::unlink((trash + "/files/t\xFF.2").constData());
    ::unlink((trash + "/info/t\xFF.trashinfo").constData());
    ::unlink((trash + "/info/t\xFF.2.trashinfo").constData());
}
