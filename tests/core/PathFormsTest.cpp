/*
 * Checks how TPath converts between share and local paths, finds servers and roots, stores special
 * folders as placeholders and builds temporary and product paths. The fixture replaces the Samba
 * configuration with a temporary file and the mount table with fixed text, so the machine's own
 * shares do not affect the results. Both settings and the share cache are static and outlive a
 * test, which is why they are set before and put back after each one. The later tests work without
 * the fixture, on the special folders and environment of the running process.
 */
#include "MountTable.h"
#include "Path.h"
#include "SambaShares.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Uses the Linux mountinfo layout: the fifth field is the mount point, and the file system type
// and source follow the lone hyphen. The cifs source is already a share name, while the nfs4
// source has the host:/path form.
const QByteArray Mounts = "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                          "100 27 0:50 / /mnt/office rw - cifs //FileSrv/Office rw\n"
                          "102 27 0:52 / /mnt/nfs rw - nfs4 nas:/export rw\n";

class PathFormsTest : public ::testing::Test {
protected:
    // The cache is cleared after the new sources are in place, so no answer from an earlier test
    // can be returned for them.
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("shares");
        shared = dir + "/srv/data";
        QDir().mkpath(shared);
        conf = TestEnv::writeFile(dir + "/smb.conf",
                                  "[global]\nworkgroup = W\n[data]\npath = " + shared.toUtf8() + "\n");
        TSambaShares::SetConfigPath(conf);
        TMountTable::SetFixture(Mounts);
        TPath::ClearShareCache();
        host = TPath::ComputerName();
    }
    // Also clears the cache, as answers about the temporary share would otherwise reach later
    // tests.
    void TearDown() override
    {
        TMountTable::ClearFixture();
        TSambaShares::SetConfigPath("/etc/samba/smb.conf");
        TPath::ClearShareCache();
    }
    QString dir, shared, conf, host;
};

} // namespace

TEST_F(PathFormsTest, ToUNCThroughSharesAndMounts)
{
    // The shared folder's path is replaced by host and share name, and the rest is appended
    // unchanged.
    EXPECT_EQ(TPath::ToUNC(shared + "/a/b"), "//" + host + "/data/a/b");
    EXPECT_EQ(TPath::ToUNC(shared), "//" + host + "/data");
    EXPECT_EQ(TPath::ToUNC(shared + "/"), "//" + host + "/data/");
    EXPECT_EQ(TPath::ToUNC("/mnt/office/a"), "//FileSrv/Office/a");
    // A path that is already a share path comes back as it is, backslashes included.
    EXPECT_EQ(TPath::ToUNC("\\\\srv\\sh\\x"), "\\\\srv\\sh\\x");
    EXPECT_EQ(TPath::ToUNC("/home/nowhere"), "/home/nowhere");
    // With the second argument true, a path without a share form gives an empty string instead of
    // the input.
    EXPECT_EQ(TPath::ToUNC("/home/nowhere", true), "");
    EXPECT_EQ(TPath::ToUNC("C:\\x", true), "");
    // Answered from the cache within the hour, even after the share is gone.
    TestEnv::writeFile(conf, "");
    EXPECT_EQ(TPath::ToUNC(shared + "/a/b"), "//" + host + "/data/a/b");
    // Clearing the cache forces a new look at the now empty configuration, where no share matches,
    // so the input comes back.
    TPath::ClearShareCache();
    EXPECT_EQ(TPath::ToUNC(shared + "/a/b"), shared + "/a/b");
}

TEST_F(PathFormsTest, ToLocalThroughSharesMountsAndAdministrativeShares)
{
    EXPECT_EQ(TPath::ToLocal("//" + host + "/data/a/b"), shared + "/a/b");
    // Host and share match without regard to letter case, but the result has the case of the
    // configured path.
    EXPECT_EQ(TPath::ToLocal("//" + host.toUpper() + "/DATA"), shared);
    EXPECT_EQ(TPath::ToLocal("//localhost/data/x"), shared + "/x");
    // The part below the mount point changes its backslashes to slashes, since the result is a
    // POSIX path.
    EXPECT_EQ(TPath::ToLocal("\\\\FILESRV\\office\\a\\b"), "/mnt/office/a/b");
    // A drive letter with a dollar sign is an administrative share, which on this host stands for
    // the drive itself.
    EXPECT_EQ(TPath::ToLocal("\\\\" + host + "\\D$\\x\\y"), "D:\\x\\y");
    EXPECT_EQ(TPath::ToLocal("\\\\localhost\\c$"), "c:\\");
    // For another host the path stays as it is by default, becomes empty with the second argument,
    // and is mapped to the drive all the same with the third.
    EXPECT_EQ(TPath::ToLocal("\\\\foreign\\D$\\x"), "\\\\foreign\\D$\\x");
    EXPECT_EQ(TPath::ToLocal("\\\\foreign\\D$\\x", true), "");
    EXPECT_EQ(TPath::ToLocal("\\\\foreign\\D$\\x", true, true), "D:\\x");
    EXPECT_EQ(TPath::ToLocal("/home/x"), "/home/x");
    EXPECT_EQ(TPath::NetShareToLocalPath("//localhost/data"), shared);
    EXPECT_EQ(TPath::NetShareToLocalPath("//other/data"), "");
}

TEST_F(PathFormsTest, ServersLocalityAndRoots)
{
    EXPECT_EQ(TPath::GetServerName("\\\\srv\\sh\\x"), "srv");
    EXPECT_EQ(TPath::GetServerName("//srv/sh"), "srv");
    // The long path prefix is skipped, so the server is the part after UNC and not the question
    // mark.
    EXPECT_EQ(TPath::GetServerName("\\\\?\\UNC\\srv\\sh"), "srv");
    // An absolute local path belongs to this computer, whereas a relative one names no server.
    // GetDomain differs here and gives an empty string for a local path.
    EXPECT_EQ(TPath::GetServerName("/home"), host);
    EXPECT_EQ(TPath::GetServerName("rel"), "");
    EXPECT_EQ(TPath::GetDomain("\\\\dom\\x"), "dom");
    EXPECT_EQ(TPath::GetDomain("/x"), "");
    EXPECT_TRUE(TPath::ServerEquals("\\\\SRV\\a", "//srv/b"));
    EXPECT_FALSE(TPath::ServerEquals("\\\\srv\\a", "/home/x"));

    EXPECT_TRUE(TPath::IsLocalPath("/home/x"));
    EXPECT_TRUE(TPath::IsLocalPath("C:\\x"));
    // With the second argument true, the location counts and not just the form: a share on this
    // host is local, and a path on a network mount is not.
    EXPECT_TRUE(TPath::IsLocalPath("\\\\" + host + "\\data", true));
    EXPECT_TRUE(TPath::IsLocalPath("\\\\LOCALHOST\\c$\\x", true));
    EXPECT_FALSE(TPath::IsLocalPath("\\\\srv\\x"));
    EXPECT_TRUE(TPath::IsLocalPath("/mnt/office/a"));
    EXPECT_FALSE(TPath::IsLocalPath("/mnt/office/a", true));

    // By default the mount point is the root, so /mnt/office and /home differ although both lie
    // below "/".
    EXPECT_TRUE(TPath::ShareSameRoot("/mnt/office/a", "/mnt/office/b"));
    EXPECT_FALSE(TPath::ShareSameRoot("/mnt/office/a", "/home/x"));
    EXPECT_TRUE(TPath::ShareSameRoot("C:\\a", "c:\\b"));
    EXPECT_TRUE(TPath::ShareSameRoot(QStringList{"/x"}));
    EXPECT_FALSE(TPath::ShareSameRoot(QStringList{"/home/a", "/home/b", "/mnt/nfs/c"}));
    // Shares written with slashes are compared with letter case here, unlike in the drive
    // comparison below.
    EXPECT_FALSE(TPath::ShareSameRoot("//s/sh/a", "//S/SH/b"));
    // By drive only, all POSIX paths share "/" and shares ignore letter case.
    const auto drive = TPath::TRootKind::Drive;
    EXPECT_TRUE(TPath::ShareSameRoot(QStringList{"C:\\a", "c:\\b"}, drive));
    EXPECT_FALSE(TPath::ShareSameRoot(QStringList{"C:\\a", "D:\\b"}, drive));
    EXPECT_TRUE(TPath::ShareSameRoot(QStringList{"\\\\s\\sh\\a", "\\\\S\\SH\\b"}, drive));
    EXPECT_TRUE(TPath::ShareSameRoot(QStringList{"/a"}, drive));
    EXPECT_TRUE(TPath::ShareSameRoot(QStringList{"/home/a", "/home/b", "/mnt/nfs/c"}, drive));
    EXPECT_TRUE(TPath::ShareSameRoot("//s/sh/a", "//S/SH/b", drive));
    EXPECT_FALSE(TPath::ShareSameRoot(QStringList{"/a", "C:\\b"}, drive));

    // A drive path is written as an administrative share of the given host: C:\x on H becomes
    // \\H\C$\x.
    EXPECT_EQ(TPath::ToUNCCanonic("C:\\x", "H"), "\\\\H\\C$\\x");
    EXPECT_EQ(TPath::ToUNCCanonic("\\\\s\\sh"), "\\\\s\\sh");
    EXPECT_EQ(TPath::ToUNCCanonic("/mnt/office/a"), "//FileSrv/Office/a");
    // A path on no share simply gets the host in front, while the mounted path above takes the
    // server of its mount.
    EXPECT_EQ(TPath::ToUNCCanonic("/home/x", "H"), "//H/home/x");
    // The last argument makes a share and its mount point count as one place; the trailing
    // delimiter does not matter.
    EXPECT_TRUE(TPath::Equals("//FileSrv/Office/a", "/mnt/office/a/", false, true));
    EXPECT_TRUE(TPath::IsSubPathOf("/mnt/office", "//filesrv/office/x", true));
}

TEST(PathDriveIndicatorTest, RemoveDriveIndicatorChar)
{
    // Without the colon, the result can be used as a relative path below another folder.
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar("C:\\dir\\f"), "C\\dir\\f");
    // The two leading delimiters become "_UNC_" and one delimiter in the path's own style.
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar("\\\\srv\\sh\\x"), "_UNC_\\srv\\sh\\x");
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar("//srv/sh/x"), "_UNC_/srv/sh/x");
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar("/home/x"), "home/x");
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar(""), "");
    EXPECT_EQ(TPath::RemoveDriveIndicatorChar("rel"), "rel");
}

TEST(SpecialFolderPlaceholdersTest, RoundTrip)
{
    TPath::ResetSpecialFolderLists();
    int tried = 0;
    for (int i = 0; i < ShellFolderCount; ++i) {
        const QString folder = GetSpecialFolderPath(TKovShellFolder(i));
        if (folder.isEmpty())
            continue;
        ++tried;
        const QString path = folder + "/sub/file.txt";
        const QString stored = TPath::NormalizeSpecialFolder(path);
        // Just the prefix is checked, because two folders may have the same path and the
        // placeholder may then name the other one. Expanding it must still give the original path.
        EXPECT_TRUE(stored.startsWith("%SF_")) << stored.toStdString();
        EXPECT_EQ(TPath::ExpandSpecialFolder(stored), path);
    }
    // Folders without a path are skipped above, so this keeps the loop from passing with next to
    // nothing checked.
    EXPECT_GT(tried, 20);
    const QString docs = GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL);
    EXPECT_EQ(TPath::NormalizeSpecialFolder(docs + "/r.txt"), "%SF_PERSONAL%/r.txt");
    // The folder name must match as a whole: "2" after it makes a different folder.
    EXPECT_FALSE(TPath::NormalizeSpecialFolder(docs + "2/r.txt").startsWith("%SF_PERSONAL%"));
    EXPECT_EQ(TPath::NormalizeSpecialFolder("/nowhere/x"), "/nowhere/x");
    EXPECT_EQ(TPath::ExpandSpecialFolder("%sf_personal%/x"), docs + "/x");
    // A known folder without a path expands to nothing, whereas an unknown name, even one
    // beginning like a known one, stays in the text.
    EXPECT_EQ(TPath::ExpandSpecialFolder("%SF_DRIVES%x"), "x");
    EXPECT_EQ(TPath::ExpandSpecialFolder("%SF_WINDOWS_NOT%"), "%SF_WINDOWS_NOT%");
}

TEST(ProductFoldersTest, TemporaryUniqueAndApplicationDataPaths)
{
    const QString temp = TPath::GetTempPath();
    ASSERT_TRUE(temp.endsWith('/'));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    // The mask leaves an empty set only if neither group nor others can read the folder and others
    // cannot write to it.
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    for (const char* ext : {"txt", ".txt"}) {
        const QString name = TPath::GetTempFilename(ext);
        EXPECT_TRUE(name.startsWith(temp + "kov_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".txt"));
        // The folder's own path may contain dots, so the name may add exactly one, with or without
        // a dot in the argument.
        EXPECT_EQ(name.count('.'), temp.count('.') + 1);
        EXPECT_FALSE(QFileInfo::exists(name));
    }

    const QString dir = TestEnv::makeTempDir("unique");
    EXPECT_EQ(TPath::GetUniqueFileName(dir, "a.txt"), dir + "/a.txt");
    TestEnv::writeFile(dir + "/a.txt", "x");
    // Once a.txt exists, numbering starts at 2 and goes before the extension.
    EXPECT_EQ(TPath::GetUniqueFileName(dir, "a.txt"), dir + "/a (2).txt");
    EXPECT_EQ(TPath::GetUniqueFileName(dir + "/a.txt"), dir + "/a (2).txt");

    const QString config = QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // Makes the folder list follow the environment variables as they are now.
    RefreshSpecialFolderPaths();
    const QString app = TPath::GetAppDataPath("App", false, true);
    EXPECT_EQ(app, config + "/Kov Software/App/");
    EXPECT_TRUE(QFileInfo(app).isDir());
    EXPECT_EQ(TPath::GetProductPathForSpecialFolder(TKovShellFolder::SF_LOCAL_APPDATA, "App", false),
              QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME")) + "/Kov Software/App/");
    // A special folder without a path gives an empty string, not a product path hanging from the
    // root.
    EXPECT_EQ(TPath::GetProductPathForSpecialFolder(TKovShellFolder::SF_DRIVES, "App", false), "");
    EXPECT_TRUE(TPath::GetExecutingModuleDir().endsWith("/"));
}
