/*
 * Checks the reading of two system texts, the kernel's mount table and a Samba configuration. The
 * mount tests parse a fixed table, first directly and then through a fixture set in TMountTable,
 * where paths are matched to the mount that holds them. The Samba test parses one configuration
 * and expects only the sections that are usable as shares.
 */
#include "MountTable.h"
#include "SambaShares.h"

#include <gtest/gtest.h>

namespace {

// The fields before the lone "-" vary in number: mount 100 has two optional ones, mount 101 none.
// "\040" is an octal escape for a space. The garbage line is skipped, which leaves five entries of
// six lines.
const QByteArray Fixture =
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "100 27 0:50 / /mnt/office rw,relatime shared:7 master:1 - cifs //FileSrv/Office rw\n"
    "101 27 0:51 / /mnt/my\\040share rw - cifs //filesrv/My\\040Docs rw\n"
    "garbage line\n"
    "102 27 0:52 /sub /mnt/nfs rw - nfs4 nas:/export rw\n"
    "103 27 0:53 / /mnt/office rw - ext4 /dev/vdb rw\n";

} // namespace

TEST(MountTableTest, ParsesFieldsEscapesAndOptionalFields)
{
    const QList<TMountEntry> e = TMountTable::ParseMountInfo(Fixture);
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e[0].MountPoint, "/");
    EXPECT_EQ(e[0].DevMajor, 254u);
    EXPECT_EQ(e[1].FileSystemType, "cifs");
    EXPECT_EQ(e[1].Source, "//FileSrv/Office");
    EXPECT_TRUE(e[1].IsSmbShare());
    EXPECT_EQ(e[2].MountPoint, "/mnt/my share");
    EXPECT_EQ(e[2].Source, "//filesrv/My Docs");
    EXPECT_EQ(e[3].Root, "/sub");
    EXPECT_TRUE(e[3].IsRemote());
    EXPECT_FALSE(e[3].IsSmbShare());
    EXPECT_FALSE(e[0].IsRemote());
}

TEST(MountTableTest, FindsTheMountHoldingAPath)
{
    TMountTable::SetFixture(Fixture);
    TMountEntry e;
    ASSERT_TRUE(TMountTable::FindMountFor("/mnt/nfs/a/b", e));
    EXPECT_EQ(e.MountPoint, "/mnt/nfs");
    ASSERT_TRUE(TMountTable::FindMountFor("/mnt/nfsx", e)); // no partial names
    EXPECT_EQ(e.MountPoint, "/");
    // The later mount on the same point hides the earlier one.
    ASSERT_TRUE(TMountTable::FindMountFor("/mnt/office/x", e));
    EXPECT_EQ(e.FileSystemType, "ext4");
    EXPECT_FALSE(TMountTable::FindMountFor("relative/path", e));
    // A trailing slash is accepted, but the path must be a mount point itself; "/mnt" is only a
    // folder above some.
    EXPECT_TRUE(TMountTable::FindMountPoint("/mnt/nfs/", e));
    EXPECT_FALSE(TMountTable::FindMountPoint("/mnt", e));
    // The fixture is static, so it has to be cleared before the machine's own table can be read
    // again.
    TMountTable::ClearFixture();
    EXPECT_TRUE(TMountTable::FindMountFor("/", e)); // the machine's own table
}

TEST(SambaSharesTest, ParsesSharesAndSkipsSpecialSections)
{
    // Only two sections survive. The others are special, printable, not available, or have a path
    // that varies by user. "Path" shows that the case of a key does not matter, the trailing slash
    // is dropped, and the backslash at a line end joins "/srv/" and "long".
    const QByteArray conf = "[global]\n  workgroup = X\n  path = /nope\n"
                            "; comment\n[homes]\n path = /home\n"
                            "[Data]\n  Path = /srv/data/\n"
                            "[print$]\n path = /var/lib/samba/printers\n printable = yes\n"
                            "[off]\n path = /srv/off\n available = no\n"
                            "[peruser]\n path = /srv/%U\n"
                            "[long]\n path = /srv/\\\nlong\n";
    const QList<TSambaShare> s = TSambaShares::Parse(conf);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].Name, "Data");
    EXPECT_EQ(s[0].Path, "/srv/data");
    EXPECT_EQ(s[1].Name, "long");
    EXPECT_EQ(s[1].Path, "/srv/long");
}
