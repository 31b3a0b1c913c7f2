/*
 * Checks the free functions beneath the path classes: mapping between shares and mount points,
 * system error codes for paths, variable expansion, special folders and shortcut targets. Mount
 * tests run on a fixed table that the fixture installs and removes. Error and link tests create
 * real files in temporary folders. Tests that change environment variables or the user directory
 * file undo this at their end, since later tests share the process.
 */
#include "FileNames.h"
#include "MountTable.h"
#include "Path.h"
#include "ShellApi.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace {

// The table writes a blank as octal \040, which has to be decoded before names are compared. The
// last entry mounts a subfolder of a share, so just that part of //filesrv/data can be reached.
const QByteArray Mounts = "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                          "100 27 0:50 / /mnt/office rw - cifs //FileSrv/Office rw\n"
                          "101 27 0:51 / /mnt/my\\040share rw - cifs //filesrv/My\\040Docs rw\n"
                          "102 27 0:52 / /mnt/nfs rw - nfs4 nas:/export rw\n"
                          "105 27 0:54 / /mnt/sub rw - cifs //filesrv/data/projects rw\n";

class PathSystemTest : public ::testing::Test {
protected:
    void SetUp() override { TMountTable::SetFixture(Mounts); }
    void TearDown() override { TMountTable::ClearFixture(); }
};

} // namespace

TEST_F(PathSystemTest, MountedSharesMapBothWays)
{
    // Server and share match in any letter case, and the remaining part is kept as given.
    EXPECT_EQ(UncToMountedPath("\\\\fileSRV\\office\\a\\b"), "/mnt/office/a/b");
    EXPECT_EQ(UncToMountedPath("//filesrv/OFFICE"), "/mnt/office");
    EXPECT_EQ(UncToMountedPath("//filesrv/my docs/x"), "/mnt/my share/x");
    EXPECT_EQ(UncToMountedPath("//filesrv/data/projects/p1"), "/mnt/sub/p1");
    // The share "data" is mounted from "projects" downwards, so a sibling folder has no local path
    // and the result is empty.
    EXPECT_EQ(UncToMountedPath("//filesrv/data/other"), "");
    EXPECT_EQ(UncToMountedPath("//other/office"), "");
    // Names take the letter case of the mount source.
    EXPECT_EQ(MountedPathToUnc("/mnt/office/a"), "//FileSrv/Office/a");
    EXPECT_EQ(MountedPathToUnc("/mnt/office"), "//FileSrv/Office");
    // An NFS mount has no share form, although IsNetworkPath accepts it.
    EXPECT_EQ(MountedPathToUnc("/mnt/nfs/x"), "");
    // The mount point must end at a delimiter, so /mnt/officex is not below /mnt/office.
    EXPECT_EQ(MountedPathToUnc("/mnt/officex"), "");
}

TEST_F(PathSystemTest, NetworkPathsAreSharesAndNetworkMounts)
{
    EXPECT_TRUE(IsNetworkPath("\\\\srv\\sh\\x"));
    EXPECT_TRUE(IsNetworkPath("/mnt/nfs/x"));
    EXPECT_TRUE(IsNetworkPath("/mnt/office"));
    EXPECT_FALSE(IsNetworkPath("/mnt/officex"));
    EXPECT_FALSE(IsNetworkPath("/home/x"));
    EXPECT_FALSE(IsNetworkPath("C:\\x"));
}

TEST(PathErrorsTest, EmptyAndMissingPathsGiveTheSystemsErrors)
{
    const QString dir = TestEnv::makeTempDir("errors");
    const QString file = TestEnv::writeFile(dir + "/file.txt", "x");
    // A missing last part gives FILE_NOT_FOUND, but a missing parent, or a file used as a parent,
    // gives PATH_NOT_FOUND. An unreachable share has its own code.
    const struct {
        QString path;
        quint32 code;
        const char* text;
    } cases[] = {
        {"", WinError::PATH_NOT_FOUND, "The system cannot find the path specified."},
        {dir + "/missing.txt", WinError::FILE_NOT_FOUND, "The system cannot find the file specified."},
        {dir + "/nodir/missing.txt", WinError::PATH_NOT_FOUND, "The system cannot find the path specified."},
        {file + "/below", WinError::PATH_NOT_FOUND, "The system cannot find the path specified."},
        {"//nowhere/share/x", WinError::BAD_NETPATH, "The network path was not found."},
        {file, WinError::SUCCESS, "The operation completed successfully."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathErrorCode(c.path), c.code) << c.path.toStdString();
        EXPECT_EQ(FormatSystemErrorMessage(GetPathErrorCode(c.path)), c.text);
        EXPECT_EQ(PathExists(c.path), c.code == WinError::SUCCESS);
    }
    EXPECT_TRUE(PathExists(dir + "/"));
    EXPECT_TRUE(PathExists("/"));
    EXPECT_EQ(GetFileSizeByFind(file), 1);
    // A folder gives 0 and a missing path -1, so 0 is not a sign of failure.
    EXPECT_EQ(GetFileSizeByFind(dir), 0);
    EXPECT_EQ(GetFileSizeByFind(dir + "/missing"), -1);
    // A code without a known text gives an empty string.
    EXPECT_EQ(FormatSystemErrorMessage(987654), "");
    EXPECT_EQ(GetSystemErrorMessage(5), "Access is denied.");
}

TEST(PathErrorsTest, VolumeSpace)
{
    qint64 total = 0, free = 0;
    EXPECT_TRUE(GetVolumeSpace(TestEnv::root(), total, free));
    EXPECT_GT(total, 0);
    EXPECT_FALSE(GetVolumeSpace("//nowhere/share", total, free));
    // Failure overwrites both outputs with -1, so the values of the successful call above do not
    // linger.
    EXPECT_EQ(total, -1);
    EXPECT_EQ(free, -1);
}

TEST(ShellApiTest, SmallHelpers)
{
    // This value has every bit set, so a bare bit test would say yes; it has to be excluded first.
    EXPECT_FALSE(HasReparsePointAttribute(0xFFFFFFFFu));
    // 0x410 is 0x400 plus 0x10. As 0x10 alone gives false, 0x400 is the bit that decides.
    EXPECT_TRUE(HasReparsePointAttribute(0x410));
    EXPECT_FALSE(HasReparsePointAttribute(0x10));
    // Positions count from 1 and 0 means not found. In "xabyab" the matches are at 2 and 5, so
    // starting at 3 finds 5.
    EXPECT_EQ(FindSubstringFrom("ab", "xabyab", 1), 2);
    EXPECT_EQ(FindSubstringFrom("ab", "xabyab", 3), 5);
    EXPECT_EQ(FindSubstringFrom("ab", "xabyab", 6), 0);
    EXPECT_TRUE(GetTempDirectory().endsWith('/'));
}

TEST(ExpandPathVariablesTest, ExpandsVariablesDateTimeAndDocuments)
{
    setenv("HM_TEST_VAR", "xyz", 1);
    EXPECT_EQ(ExpandPathVariables("%HM_TEST_VAR%\\a"), "xyz\\a");
    // Variable names between percent signs are found in any letter case, although the Linux
    // environment distinguishes it.
    EXPECT_EQ(ExpandPathVariables("%hm_test_var%/a"), "xyz/a");
    EXPECT_EQ(ExpandPathVariables("${HM_TEST_VAR}/a"), "xyz/a");
    // An unknown name stays in the text, and so does a single percent sign.
    EXPECT_EQ(ExpandPathVariables("%HM_NO_SUCH_VAR%/100%"), "%HM_NO_SUCH_VAR%/100%");
    EXPECT_EQ(ExpandPathVariables(""), "");
    // The date is taken before and after the call, so the test also holds when midnight falls in
    // between.
    const QString before = QDate::currentDate().toString("yyyy-MM-dd");
    const QString expanded = ExpandPathVariables("log-%date%.txt");
    const QString after = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_TRUE(expanded == "log-" + before + ".txt" || expanded == "log-" + after + ".txt")
        << expanded.toStdString();
    // The time has hyphens instead of colons, which Windows does not allow in file names.
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d-\\d\\d-\\d\\d$").match(ExpandEnvironmentStrings("%TIME%")).hasMatch());
    EXPECT_EQ(ExpandPathVariables("%MyDocuments%/r.txt"),
              GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL) + "/r.txt");
    unsetenv("HM_TEST_VAR");
}

TEST(SpecialFoldersTest, FollowTheUserDirectories)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    // $HOME is replaced in the documents entry. The music entry is a relative path and is ignored,
    // so the default below the home folder applies.
    TestEnv::writeFile(config + "/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                   "XDG_MUSIC_DIR=\"relative/ignored\"\n");
    // The changed file takes effect with this call.
    RefreshSpecialFolderPaths();
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL), home + "/Docs");
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_MY_MUSIC), home + "/Music");
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_APPDATA), QDir::cleanPath(config));
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_DRIVES), "");
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_INVALID), "");
    EXPECT_EQ(GetSpecialFolderPath(TKovShellFolder::SF_PROGRAM_FILESX86),
              GetSpecialFolderPath(TKovShellFolder::SF_PROGRAM_FILES));
    EXPECT_EQ(ShellFolderCount, 55);
    EXPECT_EQ(ShellFolderName(TKovShellFolder::SF_WINDOWS), "SF_WINDOWS");
    EXPECT_EQ(ShellFolderName(TKovShellFolder::SF_FILESYSTEMFOLDER), "SF_FILESYSTEMFOLDER");
    EXPECT_EQ(ShellFolderName(TKovShellFolder::SF_INVALID), "SF_INVALID");
    QFile::remove(config + "/user-dirs.dirs");
    // Needed after deleting the file, or later tests would still get "Docs" as the documents
    // folder.
    RefreshSpecialFolderPaths();
}

TEST(ShortcutTargetTest, SymbolicLinksAndLinkEntries)
{
    const QString dir = TestEnv::makeTempDir("links");
    const QString target = TestEnv::writeFile(dir + "/target.txt", "x");
    ASSERT_TRUE(QFile::link(target, dir + "/link"));
    EXPECT_EQ(GetShortcutTarget(dir + "/link"), target);
    // A desktop entry of type Link acts as a shortcut too; its file URL is turned back into a
    // path.
    TestEnv::writeFile(dir + "/l.desktop",
                       "[Desktop Entry]\nType=Link\nURL=file://" + target.toUtf8() + "\n");
    EXPECT_EQ(GetShortcutTarget(dir + "/l.desktop"), target);
    // An ordinary file and a missing one both give an empty string.
    EXPECT_EQ(GetShortcutTarget(target), "");
    EXPECT_EQ(GetShortcutTarget(dir + "/missing"), "");

    // A link and a target whose names are not UTF-8, by their stored names.
    const QByteArray raw = FileNames::Encode(dir);
    // The bytes FE and FF do not occur in UTF-8, so the link is made by the system call with raw
    // names. Its target is relative and gets the link's folder in front, and it is returned
    // although no such file exists.
    ASSERT_EQ(::symlink("t\xFE", (raw + "/l\xFF").constData()), 0);
    EXPECT_EQ(GetShortcutTarget(FileNames::Decode(raw + "/l\xFF")), FileNames::Decode(raw + "/t\xFE"));
    // The byte FE becomes %FE in the URL, while the slashes are exempt so that the path keeps its
    // parts.
    TestEnv::writeFile(dir + "/n.desktop", "[Desktop Entry]\nType=Link\nURL=file://" +
                                               (raw + "/t\xFE").toPercentEncoding("/") + "\n");
    EXPECT_EQ(GetShortcutTarget(dir + "/n.desktop"), FileNames::Decode(raw + "/t\xFE"));
}
