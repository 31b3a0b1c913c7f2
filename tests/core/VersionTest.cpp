/*
 * Checks how TVersion parses, prints and orders version numbers and how it reads them from files.
 * Results in parts go through expectVersion; the file tests write an image or a plain text into a
 * temporary directory and pass its path to TVersion's static functions. Without a path, those
 * functions describe the running test program.
 */
#include "Version.h"
#include "../platform/PeImageBuilder.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct V {
    int major, minor, revision, bugfix;
    const char* extra;
};

void expectVersion(const TVersion& v, const V& e, const QString& context)
{
    EXPECT_EQ(v.fMajor, e.major) << context.toStdString();
    EXPECT_EQ(v.fMinor, e.minor) << context.toStdString();
    EXPECT_EQ(v.fRevision, e.revision) << context.toStdString();
    EXPECT_EQ(v.fBugfix, e.bugfix) << context.toStdString();
    EXPECT_EQ(v.ExtraInfo(), e.extra) << context.toStdString();
}

// With default options the image reports file version 8.1.3.1234 and product version 8.1, which
// tests below count on.
QString writePe(const QString& name, const PeImageBuilder::Options& o = {})
{
    return TestEnv::writeFile(TestEnv::makeTempDir("ver") + "/" + name, PeImageBuilder::image(o));
}

} // namespace

// Numbers past the fourth are dropped, and a part that is no number counts as 0. A space after the
// numbers ends them, so the dot in "beta.1" starts no third part.
TEST(Version, ParseTable)
{
    struct Case {
        const char* text;
        V expected;
    } cases[] = {
        {"8.1.3.1234", {8, 1, 3, 1234, ""}},
        {"  3.2  ", {3, 2, 0, 0, ""}},
        {"3", {3, 0, 0, 0, ""}},
        {"a.b", {0, 0, 0, 0, ""}},
        {"1.2.3.4.5.6", {1, 2, 3, 4, ""}},
        {"2.0 beta 1", {2, 0, 0, 0, "beta 1"}},
        {"2.0 beta.1", {2, 0, 0, 0, "beta.1"}},
        {"", {0, 0, 0, 0, ""}},
    };
    for (const auto& c : cases)
        expectVersion(TVersion::Parse(c.text), c.expected, c.text);
}

TEST(Version, TextForm)
{
    EXPECT_EQ(TVersion(5, 0, 0, 0).ToString(), "5.0");
    EXPECT_EQ(TVersion(5, 2, 1, 0).ToString(), "5.2.1");
    EXPECT_EQ(TVersion(5, 2, 0, 7).ToString(), "5.2.0.7");
    EXPECT_EQ(TVersion::Parse("2.0 beta 1").ToString(), "2.0 beta 1");
    EXPECT_FALSE(TVersion::Invalid().IsValid());
    EXPECT_TRUE(TVersion(0, 0).IsValid());
}

TEST(Version, ComparisonTable)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"3.1.0.0", "3.1.0.5", 0},  {"3.1.0.4", "3.1.0.5", -1}, {"3.1 beta", "3.1 Beta", 0},
        {"3.1 beta", "3.1 rc", -1}, {"4.0", "3.9.9.9", 1},      {"3.1.2", "3.1.10", -1},
        {"3.1.0.5 x", "3.1 y", 0},  {"-1.0", "0.0", -1},
    };
    for (const auto& c : cases) {
        const TVersion a(QString(c.a)), b(QString(c.b));
        const int r = a.CompareTo(b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(a == b, c.sign == 0) << c.a;
        EXPECT_EQ(a < b, c.sign < 0) << c.a;
        EXPECT_EQ(a >= b, c.sign >= 0) << c.a;
    }
}

// std::sort needs ties to be transitive, which CompareTo's are not. StrictLess takes a bugfix of 0
// as a plain number, puts an empty extra text first and ignores case, so alpha precedes Beta
// although B has the lower character code.
TEST(Version, StrictLessSortsWhereCompareToCannot)
{
    std::vector<TVersion> v = {TVersion(3, 1, 0, 5),
                               TVersion(3, 1, 0, 0),
                               TVersion(3, 1, 0, 4),
                               TVersion(3, 0),
                               TVersion::Parse("3.1.0.4 Beta"),
                               TVersion::Parse("3.1.0.4 alpha")};
    std::sort(v.begin(), v.end(), TVersion::StrictLess);
    QStringList texts;
    for (const auto& x : v)
        texts << x.ToString();
    EXPECT_EQ(texts, (QStringList{"3.0", "3.1", "3.1.0.4", "3.1.0.4 alpha", "3.1.0.4 Beta", "3.1.0.5"}));
    EXPECT_FALSE(TVersion::StrictLess(v[2], v[2]));
}

// Each decimal digit becomes its own part, so 2.15 is 2.1.5 and not minor 15. Going back,
// AsDoubleDetailed adds the revision as second decimal; the bugfix appears in neither form.
TEST(Version, FloatingPointForms)
{
    expectVersion(TVersion::FromDouble(6.1), {6, 1, 0, 0, ""}, "6.1");
    expectVersion(TVersion::FromDouble(2.15), {2, 1, 5, 0, ""}, "2.15");
    EXPECT_DOUBLE_EQ(TVersion(8, 1, 3, 9).AsDouble(), 8.1);
    EXPECT_DOUBLE_EQ(TVersion(8, 1, 3, 9).AsDoubleDetailed(), 8.13);
}

TEST(Version, ThisProgramCarriesItsBuildVersion)
{
    const QString text = TVersion::ProgramVersionText();
    EXPECT_EQ(text.split('.').size(), 4);
    EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion), text);
    EXPECT_TRUE(TVersion::GetFileVersion() == TVersion::ProgramVersion());
    EXPECT_EQ(TVersion::CreateFileVersionInfo().FileFunction, "Application");
}

TEST(Version, FileVersionInfoOfAnImage)
{
    PeImageBuilder::Options o;
    // 0x61 & 0x3F leaves 0x21: 0x01 is debug, 0x20 is special build, and 0x40 must have no effect.
    o.flags = 0x21 | 0x40; // debug, special, and a bit outside the mask
    o.flagsMask = 0x3F;
    o.texts.append(qMakePair(QString("SpecialBuild"), QString("nightly")));
    const QString path = writePe("app.exe", o);
    const TFileVersionInfo info = TVersion::CreateFileVersionInfo(path);
    EXPECT_EQ(info.CompanyName, "Example Tools");
    EXPECT_EQ(info.FileVersion, "8.1.3.1234");
    EXPECT_EQ(info.ProductVersion, "8.1");
    EXPECT_EQ(info.SpecialBuildStr, "nightly");
    EXPECT_EQ(info.Comments, "");
    EXPECT_TRUE(info.DebugBuild);
    EXPECT_TRUE(info.SpecialBuild);
    EXPECT_FALSE(info.PreRelease);
    EXPECT_FALSE(info.Patched);
    EXPECT_EQ(info.FileFunction, "Application");

    EXPECT_EQ(TVersion::GetFileInfo(fiVersionAll, path), "8.1 (8.1.3.1234)");
    const QStringList all = TVersion::GetFileInfo(fiAll, path).split("\r\n");
    ASSERT_EQ(all.size(), 19);
    EXPECT_EQ(all[2], "FileVersion= 8.1.3.1234");
    EXPECT_EQ(all[13], "DebugBuild= -1");
    EXPECT_EQ(all[14], "PreRelease= 0");
    EXPECT_DOUBLE_EQ(TVersion::GetFileVersionFloat(path), 8.13);
    expectVersion(TVersion::GetFileVersion(path), {8, 1, 3, 1234, ""}, path);
}

// The subtype refines drivers and fonts; a driver subtype without a name gives an empty text. Type
// 5 prints its subtype as eight hex digits, so 0x1a2b becomes 00001A2B.
TEST(Version, FileFunctionByTypeAndSubtype)
{
    struct Case {
        uint32_t type, subtype;
        const char* text;
    } cases[] = {
        {0, 0, "Unknown"},
        {2, 0, "DLL"},
        {3, 7, "System Driver"},
        {3, 11, ""},
        {4, 3, "Truetype Font"},
        {5, 0x1a2b, "Virtual Defice Identifier = 00001A2B"},
        {7, 0, "Static-link Library"},
        {6, 0, ""},
    };
    for (const auto& c : cases) {
        PeImageBuilder::Options o;
        o.fileType = c.type;
        o.fileSubtype = c.subtype;
        EXPECT_EQ(TVersion::CreateFileVersionInfo(writePe("t.dll", o)).FileFunction, c.text) << c.type;
    }
}

// A file without version data reads as 0.0 through GetFileVersion, which a real version could
// equal; the -1 of the float form tells them apart.
TEST(Version, FilesWithoutVersionGiveEmptyTextsAndMinusOne)
{
    const QString path = TestEnv::writeFile(TestEnv::makeTempDir("ver-none") + "/plain.exe", "not an image");
    const TFileVersionInfo info = TVersion::CreateFileVersionInfo(path);
    EXPECT_EQ(info.FileVersion, "");
    EXPECT_EQ(info.FileFunction, "");
    EXPECT_FALSE(info.DebugBuild);
    EXPECT_EQ(TVersion::GetFileVersion(path).ToString(), "0.0");
    EXPECT_EQ(TVersion::GetFileVersionFloat(path), -1);
    EXPECT_EQ(TVersion::GetFileVersionFloat(path + ".missing"), -1);
}

// The first read must come before the file is replaced: the product version then stays 8.1 for
// this path, while the file version is read anew.
TEST(Version, ProductVersionIsReadOncePerFile)
{
    const QString path = writePe("cached.exe");
    EXPECT_EQ(TVersion::GetFileInfo(fiProductVersion, path), "8.1");
    PeImageBuilder::Options o;
    o.texts = {{"ProductVersion", "9.0"}, {"FileVersion", "9.0.0.0"}};
    TestEnv::writeFile(path, PeImageBuilder::image(o));
    EXPECT_EQ(TVersion::GetFileInfo(fiProductVersion, path), "8.1");
    EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, path), "9.0.0.0");
}

TEST(Version, KeepingTheLastAccessTime)
{
    const QString path = writePe("atime.exe");
    const QByteArray name = QFile::encodeName(path);
    // An access time older than the modification time is refreshed by a read
    // even on relatime mounts.
    const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    // The first entry sets the access time; UTIME_OMIT in the second leaves the modification time
    // from the write above, which stays the newer one.
    ASSERT_EQ(utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, path, true), "8.1.3.1234");
    struct stat st {};
    ASSERT_EQ(stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}
