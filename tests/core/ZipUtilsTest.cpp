/*
 * Builds small archives with libzip in a temporary folder and checks how files are found, read and
 * extracted from them. Each test calls makeZip first and then passes the path, or in the last test
 * an open handle, to the functions under test. The entry order matters, because results depend on
 * the first match or on an entry's index. Extraction is checked by the returned path, which is
 * empty on failure, and by what is on disk afterwards.
 */
#include "ZipUtils.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>

namespace {

class ZipUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("zip"); }
    // Runs even when an ASSERT ends the test body early, so the folder does not stay behind.
    void TearDown() override { QDir(dir).removeRecursively(); }

    // An archive of (name, contents) pairs in the given order; a name ending
    // in "/" is a folder entry.
    QString makeZip(const QList<std::pair<QByteArray, QByteArray>>& entries)
    {
        const QString path = dir + "/a.zip";
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [name, data] : entries) {
            if (name.endsWith('/')) {
                zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
                continue;
            }
            // The 0 leaves the buffer with the caller, and libzip reads it only in zip_close. The
            // entries therefore have to live until then, which the reference parameter ensures.
            zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
            zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        }
        zip_close(z);
        return path;
    }
    QString dir;
};

TEST_F(ZipUtilsTest, ExtractsTheFirstMatchInArchiveOrder)
{
    const QString zip = makeZip({{"sub/", ""}, {"sub/Report.TXT", "first"}, {"other/report.txt", "second"}});
    const QString out = dir + "/out";
    // The search ignores case and folders. With false the file gets the requested spelling
    // directly in out; with true it keeps the folder and spelling stored in the archive.
    EXPECT_EQ(ExtractFileFromZip(zip, out, "report.txt", false), out + "/report.txt");
    EXPECT_EQ(TestEnv::readFile(out + "/report.txt"), "first");
    EXPECT_EQ(ExtractFileFromZip(zip, out, "REPORT.txt", true), out + "/sub/Report.TXT");
    EXPECT_EQ(TestEnv::readFile(out + "/sub/Report.TXT"), "first");
    EXPECT_EQ(ExtractFileFromZip(zip, out + "2", "none.txt", false), "");
    EXPECT_TRUE(QDir(out + "2").isEmpty());
    EXPECT_EQ(ExtractFileFromZip(dir + "/missing.zip", out, "report.txt", false), "");

    QByteArray data;
    EXPECT_TRUE(ReadFileFromZip(zip, "report.txt", 100, data));
    EXPECT_EQ(data, "first");
    // "first" has 5 bytes and only 4 are allowed. The contents left by the read before are cleared
    // as well.
    EXPECT_FALSE(ReadFileFromZip(zip, "report.txt", 4, data)); // larger than allowed
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(ZipUtilsTest, EntriesOutsideTheDestinationAreRefused)
{
    // With folders kept, these names would lead out of the destination: the first and third into
    // deep, the second to the root.
    const QString zip = makeZip({{"../evil.txt", "x"}, {"/abs.txt", "y"}, {"a/../../up.txt", "z"}});
    const QString out = dir + "/deep/out";
    for (const char* name : {"evil.txt", "abs.txt", "up.txt"})
        EXPECT_EQ(ExtractFileFromZip(zip, out, name, true), "") << name;
    EXPECT_FALSE(QFileInfo::exists(dir + "/deep/evil.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/evil.txt"));
    EXPECT_FALSE(QFileInfo::exists("/abs.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/deep/up.txt"));
    // Without folders only the file part counts: it lands inside.
    EXPECT_EQ(ExtractFileFromZip(zip, out, "evil.txt", false), out + "/evil.txt");
}

TEST_F(ZipUtilsTest, PlantedLinksAreReplacedNotFollowed)
{
    const QString zip = makeZip({{"f.txt", "new"}, {"sub/g.txt", "deep"}});
    const QString out = dir + "/out";
    QDir().mkpath(out);
    const QString victim = TestEnv::writeFile(dir + "/victim.txt", "keep");
    QDir().mkpath(dir + "/elsewhere");
    // One link stands in place of the file itself, the other in place of a folder on the way to
    // it.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(out + "/f.txt").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/elsewhere").constData(),
                        QFile::encodeName(out + "/sub").constData()),
              0);
    EXPECT_EQ(ExtractFileFromZip(zip, out, "f.txt", false), out + "/f.txt");
    EXPECT_FALSE(QFileInfo(out + "/f.txt").isSymLink());
    EXPECT_EQ(TestEnv::readFile(out + "/f.txt"), "new");
    EXPECT_EQ(TestEnv::readFile(victim), "keep");
    // The link at the target is replaced, but a linked folder in the path makes the extraction
    // fail and nothing arrives behind it.
    EXPECT_EQ(ExtractFileFromZip(zip, out, "g.txt", true), "");
    EXPECT_TRUE(QDir(dir + "/elsewhere").isEmpty());
}

TEST_F(ZipUtilsTest, FindsItemsOfAnArchiveBeingBuilt)
{
    const QString zip = makeZip({{"C/data/x.txt", "1"}, {"data/x.txt", "2"}, {"x.txt", "3"}});
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(zip).constData(), 0, &error);
    ASSERT_NE(z, nullptr);
    // The result is the entry's index, or -1. With the last flag set, the drive "C:" is matched as
    // the folder "C".
    EXPECT_EQ(FindZipArchiveItem(z, "C:\\data\\x.txt", false, true), 0);
    EXPECT_EQ(FindZipArchiveItem(z, "C:/data/x.txt", true, false), -1); // "/data/x.txt"
    EXPECT_EQ(FindZipArchiveItem(z, "data\\x.txt", true, false), 1);
    // With both flags off only "x.txt" is compared, and it has to equal the whole entry name, so
    // entries 0 and 1 do not match.
    EXPECT_EQ(FindZipArchiveItem(z, "/home/u/x.txt", false, false), 2);
    zip_discard(z);
}

} // namespace
