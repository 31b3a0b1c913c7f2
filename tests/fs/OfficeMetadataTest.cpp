/*
 * Tests reading the author, title and last save time from office documents in both storage forms:
 * zip packages with an XML part, and compound files with a property set. Each test builds its
 * documents in a temporary folder and reads them back through the same functions, which take
 * numeric property ids in either case. A property that cannot be read is reported as an empty text
 * and a time as zero, without an exception.
 */
#include "OfficeMetadata.h"

#include "OlePropertySet.h"

#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

constexpr const char* Summary = OlePropertySet::SummaryInformation;

// A package holding the given parts.
QString MakePackage(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& parts)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the data.
    // The bytes are read when zip_close writes the archive, and parts must stay alive until then.
    for (const auto& [name, data] : parts)
        zip_file_add(z, name.constData(),
                     zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0), ZIP_FL_ENC_UTF_8);
    zip_close(z);
    return path;
}

// Both values are put into the XML as they are, so a caller must escape markup characters itself.
QByteArray CoreXml(const QByteArray& creator, const QByteArray& modified)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
           "<dc:title>Quarterly</dc:title><dc:creator>" +
           creator + "</dc:creator><dcterms:modified>" + modified + "</dcterms:modified></cp:coreProperties>";
}

// A file time counts steps of 100 ns from 1601, so ten million of them make one second. The
// subtracted number is the seconds from 1601 to 1970; fractions of a second are dropped.
qint64 UnixSeconds(const TKovFileTime& ft)
{
    return qint64(ft.Date() / 10000000ULL) - 11644473600LL;
}

class OfficeMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("office"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    QString dir;
};

TEST_F(OfficeMetadataTest, OpenXmlPackages)
{
    const QString docx = MakePackage(dir + "/report.docx",
                                     {{"[Content_Types].xml", "<Types/>"},
                                      {"docProps/core.xml", CoreXml("Ann Example", "2024-03-05T10:00:07Z")}});
    // Id 4 is the creator and id 2 the title. The generic call and the XML one use the same
    // numbers, while ids 3 and 7 have no value in this part and give an empty text.
    EXPECT_EQ(ReadOfficeProperty(docx, Summary, 4), "Ann Example");
    EXPECT_EQ(ReadOfficeXmlCoreProperty(docx, 2), "Quarterly");
    EXPECT_EQ(ReadOfficeXmlCoreProperty(docx, 3), "");
    EXPECT_EQ(ReadOfficeXmlCoreProperty(docx, 7), "");
    EXPECT_EQ(UnixSeconds(ReadOfficeLastSaveTime(docx)),
              QDateTime(QDate(2024, 3, 5), QTime(10, 0, 7), Qt::UTC).toSecsSinceEpoch());

    // Two packages of one name in different folders each read their own part.
    QDir().mkpath(dir + "/other");
    // This date has no seconds and must still be read, with the seconds taken as 0.
    const QString twin =
        MakePackage(dir + "/other/report.docx", {{"docProps/core.xml", CoreXml("Bo", "2020-01-01T00:00Z")}});
    EXPECT_EQ(ReadOfficeXmlCoreProperty(twin, 4), "Bo");
    // Reading the first package again after its twin shows that a part is not confused with
    // another of the same file name.
    EXPECT_EQ(ReadOfficeXmlCoreProperty(docx, 4), "Ann Example");
    EXPECT_EQ(UnixSeconds(ReadOfficeLastSaveTime(twin)),
              QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
}

TEST_F(OfficeMetadataTest, BrokenAndHostilePackagesGiveNothing)
{
    const QString noCore = MakePackage(dir + "/a.docx", {{"word/document.xml", "<w/>"}});
    EXPECT_EQ(ReadOfficeProperty(noCore, Summary, 4), "");
    EXPECT_EQ(ReadOfficeLastSaveTime(noCore).Date(), 0u);

    // The creator consists only of an entity declared in the document itself. The result must be
    // empty, not the expanded "boom".
    const QString entities = MakePackage(
        dir + "/b.xlsx",
        {{"docProps/core.xml", "<!DOCTYPE r [<!ENTITY e \"boom\">]><r><dc:creator>&e;</dc:creator></r>"}});
    EXPECT_EQ(ReadOfficeXmlCoreProperty(entities, 4), "");

    // The XML is well formed, but a creator of 1.1 million bytes makes the part too large to be
    // read.
    const QString huge =
        MakePackage(dir + "/c.pptx", {{"docProps/core.xml", CoreXml(QByteArray(1100000, 'x'), "")}});
    EXPECT_EQ(ReadOfficeXmlCoreProperty(huge, 4), "");

    const QString badDate = MakePackage(dir + "/d.docx", {{"docProps/core.xml", CoreXml("x", "20xx-01-01")}});
    EXPECT_EQ(ReadOfficeLastSaveTime(badDate).Date(), 0u);

    // The name ends in .doc while the content is plain text, so the reader has to cope with a
    // failed open.
    const QString plain = TestEnv::writeFile(dir + "/e.doc", "not a compound file");
    EXPECT_EQ(ReadOfficeProperty(plain, Summary, 4), "");
    EXPECT_EQ(ReadOfficeLastSaveTime(plain).Date(), 0u);
    EXPECT_EQ(ReadOfficeProperty(dir + "/missing.docx", Summary, 4), "");
}

TEST_F(OfficeMetadataTest, CompoundFiles)
{
    const QDateTime saved(QDate(2023, 6, 1), QTime(10, 0), Qt::UTC);
    const QString doc = dir + "/memo.doc";
    // Pairs of property id and value: title, author and last save time. The ë checks that text
    // outside ASCII survives.
    ASSERT_TRUE(OlePropertySet::WriteSummaryProperties(
        doc, {{2, QStringLiteral("Memo")}, {4, QStringLiteral("Zoë Writer")}, {13, saved}}));
    EXPECT_EQ(ReadOfficeProperty(doc, Summary, 4), "Zoë Writer");
    EXPECT_EQ(ReadOfficeProperty(doc, Summary, 2), "Memo");
    EXPECT_EQ(ReadOfficeProperty(doc, Summary, 3), "");
    // The author was stored in the summary set only, so the same id asked of another set finds
    // nothing.
    EXPECT_EQ(ReadOfficeProperty(doc, "{D5CDD502-2E9C-101B-9397-08002B2CF9AE}", 4), "");
    EXPECT_EQ(ReadOfficeProperty(doc, Summary, 13), ""); // a time is no text
    EXPECT_EQ(UnixSeconds(ReadOfficeLastSaveTime(doc)), saved.toSecsSinceEpoch());
}

} // namespace
