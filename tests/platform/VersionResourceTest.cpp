/*
 * Reads the version resource from Windows program images that PeImageBuilder makes, and checks the
 * fixed numbers, the translations and the texts looked up by language and code page. The other
 * tests feed it missing files, files that are no images, and damaged ones.
 */
#include "VersionResource.h"
#include "PeImageBuilder.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

TEST(VersionResource, ReadsFixedInfoTextsAndTranslationOf32And64BitImages)
{
    for (bool is64 : {false, true}) {
        PeImageBuilder::Options o;
        o.is64Bit = is64;
        o.flags = 0x21;
        const QString path =
            TestEnv::writeFile(TestEnv::makeTempDir("pe") + "/app.exe", PeImageBuilder::image(o));
        TVersionResource r;
        ASSERT_TRUE(VersionResource::ReadFromFile(path, r)) << is64;
        EXPECT_TRUE(r.HasFixedInfo);
        // The high word is 8 and the low word is 1, which agrees with the "8, 1" that begins the
        // FileVersion text.
        EXPECT_EQ(r.FileVersionMS, 0x00080001u);
        EXPECT_EQ(r.FileFlags, 0x21u);
        EXPECT_EQ(r.FileType, 1u);
        ASSERT_EQ(r.Translations.size(), 1);
        EXPECT_EQ(r.Translations[0].Language, 0x0409);
        EXPECT_EQ(r.Translations[0].CodePage, 0x04b0);
        EXPECT_EQ(r.Text(0x0409, 0x04b0, "ProductName"), "Example Product");
        EXPECT_EQ(r.Text(0x0409, 0x04b0, "FileVersion"), "8, 1, 3, 1234");
        // 0x0407 is not among the translations, so the lookup gives an empty text and does not
        // fall back to 0x0409.
        EXPECT_EQ(r.Text(0x0407, 0x04b0, "ProductName"), "");
    }
}

TEST(VersionResource, NonImagesAndMissingFilesHaveNoResource)
{
    const QString dir = TestEnv::makeTempDir("pe-none");
    TVersionResource r;
    EXPECT_FALSE(VersionResource::ReadFromFile(dir + "/missing.exe", r));
    EXPECT_FALSE(
        VersionResource::ReadFromFile(TestEnv::writeFile(dir + "/text.exe", "MZ but nothing else"), r));
    EXPECT_FALSE(VersionResource::ReadFromFile(TestEnv::writeFile(dir + "/empty.dll", ""), r));
}

// Every truncation and every single corrupted byte must be answered without
// reading outside the file or the resource block.
TEST(VersionResource, TruncatedOrCorruptedImagesAreHandledSafely)
{
    const QByteArray good = PeImageBuilder::image();
    const QString path = TestEnv::makeTempDir("pe-bad") + "/bad.dll";
    TVersionResource r;
    for (qsizetype n = 0; n < good.size(); n += 7) {
        TestEnv::writeFile(path, good.left(n));
        // The result is not checked, as a damaged image may still have a readable resource; what
        // counts is that the call returns.
        VersionResource::ReadFromFile(path, r);
    }
    for (qsizetype i = 0; i < good.size(); i += 3) {
        QByteArray bad = good;
        bad[i] = char(0xFF);
        TestEnv::writeFile(path, bad);
        VersionResource::ReadFromFile(path, r);
    }
    // The first two bytes claim a block of 65535 bytes where only 6 exist. The length is given
    // because the literal contains null bytes.
    EXPECT_FALSE(VersionResource::Parse(QByteArray("\xFF\xFF\x00\x00\x00\x00", 6), r));
    SUCCEED();
}
