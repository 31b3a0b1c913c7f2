/*
 * Checks what is reported about the volume that holds a path: file system, label, cluster size and
 * drive type. The fixture replaces the system's mount table and label directory with its own, so
 * results do not depend on the machine's real mounts. Tests swap the mount table while running to
 * tell cached answers from fresh ones.
 */
#include "VolumeInformation.h"
#include "MountTable.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds a mount table in the mountinfo format, with one mount each for the network, disc and
// memory types. The last line mounts the test folder with the given file system; the path is
// inserted unescaped, so it must hold no spaces.
QByteArray mounts(const QString& dir, const char* fsType)
{
    return "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
           "100 27 0:50 / /mnt/office rw - cifs //FileSrv/Office rw\n"
           "103 27 0:53 / /media/cd ro - iso9660 /dev/sr0 ro\n"
           "104 27 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
           "110 27 8:17 / " +
           dir.toUtf8() + " rw - " + fsType + " /dev/sdb1 rw\n";
}

class VolumeInformationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("volume");
        labels = TestEnv::makeTempDir("labels");
        // The link name carries an escaped space, and its target equals the source in the mount
        // table, which is how the label "MY DISK" is found. The device itself need not exist.
        QFile::link("/dev/sdb1", labels + "/MY\\x20DISK");
        TVolumeInformationCache::SetLabelDirectory(labels);
        TMountTable::SetFixture(mounts(dir, "vfat"));
    }
    void TearDown() override
    {
        // Both settings are process-wide and would otherwise reach later tests.
        TMountTable::ClearFixture();
        TVolumeInformationCache::SetLabelDirectory("/dev/disk/by-label");
    }
    QString dir, labels;
};

} // namespace

TEST_F(VolumeInformationTest, AsksTheMountOnceAndKeepsIt)
{
    TVolumeInformationCache::TVolumeInformation info;
    ASSERT_TRUE(TVolumeInformationCache::GetDriveInformation(dir + "/x/y", info));
    EXPECT_EQ(info.FileSystem, "vfat");
    EXPECT_EQ(info.VolumeName, "MY DISK");
    EXPECT_GT(info.ClusterSize, 0);
    EXPECT_EQ(TVolumeInformationCache::DriveKey(dir + "/a"), TVolumeInformationCache::DriveKey(dir + "/b/c"));

    // The mount now says exfat, but the default call still returns the remembered vfat. Passing
    // false asks afresh, and removing the entry makes the next default call read ext4.
    TMountTable::SetFixture(mounts(dir, "exfat"));
    EXPECT_EQ(TVolumeInformationCache::GetDriveInformation(dir).FileSystem, "vfat");
    EXPECT_EQ(TVolumeInformationCache::GetDriveInformation(dir, false).FileSystem, "exfat");
    TVolumeInformationCache::RemoveDriveInformation(dir);
    TMountTable::SetFixture(mounts(dir, "ext4"));
    EXPECT_EQ(TVolumeInformationCache::GetDriveInformation(dir).FileSystem, "ext4");
}

TEST_F(VolumeInformationTest, UnreachableVolumesGiveDefaultsAndAreAskedAgain)
{
    TVolumeInformationCache::TVolumeInformation info;
    // A failure still fills the record with usable defaults: 4096 bytes and empty names.
    EXPECT_FALSE(TVolumeInformationCache::GetDriveInformation("C:\\x", info));
    EXPECT_EQ(info.ClusterSize, 4096);
    EXPECT_EQ(info.FileSystem, "");
    EXPECT_EQ(info.VolumeName, "");
    EXPECT_FALSE(TVolumeInformationCache::GetDriveInformation("//nowhere/share/x", info));
    // The key is made from the drive letter, or from server and share, without regard to case. The
    // path below them does not count.
    EXPECT_EQ(TVolumeInformationCache::DriveKey("c:\\x"), TVolumeInformationCache::DriveKey("C:\\Y"));
    EXPECT_NE(TVolumeInformationCache::DriveKey("//srv/a/x"), TVolumeInformationCache::DriveKey("//srv/b/x"));
    EXPECT_EQ(TVolumeInformationCache::DriveKey("//srv/a/x"), TVolumeInformationCache::DriveKey("//SRV/A/y"));
}

TEST_F(VolumeInformationTest, ClusterSizesAndDriveTypes)
{
    bool fat = false;
    EXPECT_EQ(GetDriveClusterSize("C:\\", "NTFS", fat), 4096);
    EXPECT_FALSE(fat);
    GetDriveClusterSize(dir, "vfat", fat);
    EXPECT_TRUE(fat);
    // The flag is true for CDFS as well. The ext4 call follows while it is still true, so it must
    // be actively reset.
    GetDriveClusterSize(dir, "CDFS", fat);
    EXPECT_TRUE(fat);
    GetDriveClusterSize(dir, "ext4", fat);
    EXPECT_FALSE(fat);

    EXPECT_EQ(GetDriveTypeOfPath("/mnt/office"), DRIVE_REMOTE);
    EXPECT_EQ(GetDriveTypeOfPath("//filesrv/office/x"), DRIVE_REMOTE);
    EXPECT_EQ(GetDriveTypeOfPath("/media/cd"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeOfPath("/dev/shm"), DRIVE_RAMDISK);
    EXPECT_EQ(GetDriveTypeOfPath("C:\\"), DRIVE_NO_ROOT_DIR);

    // A drive letter needs its colon and backslash and nothing after them. A mount point counts as
    // a drive with or without a trailing slash, and passing true leaves out network mounts.
    EXPECT_TRUE(IsDriveLetterPath("c:\\"));
    EXPECT_FALSE(IsDriveLetterPath("C:"));
    EXPECT_FALSE(IsDriveLetterPath("C:\\x"));
    EXPECT_TRUE(IsDriveLetterPath("/media/cd"));
    EXPECT_TRUE(IsDriveLetterPath("/media/cd/"));
    EXPECT_FALSE(IsDriveLetterPath("/media/cd/x"));
    EXPECT_TRUE(IsDriveLetterPath("/mnt/office"));
    EXPECT_FALSE(IsDriveLetterPath("/mnt/office", true));
}
