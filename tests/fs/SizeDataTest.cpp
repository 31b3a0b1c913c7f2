/*
 * Checks the size records: the plain values and texts derived from them, sums and differences with
 * unknown parts, copying and comparing, and reading from database rows and XML. Most tests build
 * their record with Sized, where -1 for the waste or the CD sectors means that the value is
 * unknown. The fixture sets English format settings before each test, and the expected texts with
 * comma groups and decimal points depend on that. Results of one test are not used by another, so
 * their order is free.
 */
#include "SizeData.h"
#include "SizeSettingsFixture.h"

#include "Exceptions.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <limits>

namespace {

using SizeDataTest = SizeSettingsFixture;

// Sets the fields directly, without any check between them, so that a table can hold combinations
// such as waste without a size. Folders and Hardlinks have no parameter and keep what the
// constructor gives them; for the hard links that is 1.
TSizeData Sized(qint64 size, qint64 alloc, qint32 files, qint64 wasted = 0, qint32 cdSectors = 0,
                quint8 compression = 0)
{
    TSizeData d(qint64(0));
    d.Size = size;
    d.Allocated = alloc;
    d.Files = files;
    d.Wasted = wasted;
    d.CDSectors = cdSectors;
    d.Compression = compression;
    return d;
}

TEST_F(SizeDataTest, NoDataShowsEmptySizesAndZeroWaste)
{
    // A size of -1 stands for no data. The size texts are then empty, while the derived waste and
    // CD size read 0, so that totals built from them are not pulled below zero.
    const TSizeData d(-1);
    for (TViewType vt : {vt_Size, vt_Alloc})
        EXPECT_EQ(d.GetFormattedString(vt, TSizeFormat::Default, -1, vt_Size), QString()) << vt;
    EXPECT_EQ(d.GetPlainValue(vt_Wasted), 0);
    EXPECT_EQ(d.GetPlainValue(vt_CDSize), 0);
    EXPECT_EQ(d.Hardlinks, 1);
    EXPECT_EQ(d.Compression, 0);
}

TEST_F(SizeDataTest, PlainValues)
{
    TBasicSizeData basic(qint64(0));
    basic.Size = 1000;
    basic.Allocated = 400;
    basic.Files = 3;
    EXPECT_EQ(basic.GetPlainValue(vt_Wasted), 0); // allocated below size
    // The CD size is the size plus 1024 bytes for each file: 1000 + 3 * 1024 = 4072. It is not
    // rounded up to whole sectors.
    EXPECT_EQ(basic.GetPlainValue(vt_CDSize), 1000 + 3072);
    EXPECT_EQ(basic.GetPlainValue(vt_AverageFileSize), 333);
    EXPECT_EQ(basic.GetPlainValue(vt_Folders), 0);
    // The share per file stays even when the files hold no bytes.
    basic.Size = 0;
    EXPECT_EQ(basic.GetPlainValue(vt_CDSize), 3072);
    basic.Size = 5;
    basic.Files = 2;
    EXPECT_EQ(basic.GetPlainValue(vt_AverageFileSize), 2); // 2.5 rounds to even
    // Without files the average is 0 instead of a division by zero.
    basic.Files = 0;
    EXPECT_EQ(basic.GetPlainValue(vt_AverageFileSize), 0);
    try {
        basic.GetPlainValue(vt_Name);
        // Reached only when the call above did not throw. The catch is written out because
        // EXPECT_THROW could not check the message.
        FAIL();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), "Unexpected flag found for enum type TViewType: vt_Name");
    }

    // Here the stored waste and sector count are used instead of an estimate: two sectors of 2048
    // bytes give 4096, where size plus file share would give 1124.
    const TSizeData d = Sized(100, 4096, 1, 3996, 2);
    EXPECT_EQ(d.GetPlainValue(vt_Wasted), 3996);
    EXPECT_EQ(d.GetPlainValue(vt_CDSize), 4096);
    EXPECT_EQ(d.GetPlainValue(vt_Hardlinks), 1);
}

TEST_F(SizeDataTest, CompressionRateAndPercentTexts)
{
    const struct {
        // The rate is the part saved, 1 - 400 / 1000 = 0.6. An allocation equal to or above the
        // size saves nothing and gives 0, and so does an empty size, which could not be divided
        // by.
        qint64 size, alloc;
        double rate;
    } rates[] = {{1000, 400, 0.6}, {1000, 1000, 0}, {1000, 1200, 0}, {0, 0, 0}, {0, 100, 0}};
    for (const auto& c : rates)
        EXPECT_DOUBLE_EQ(
            Sized(c.size, c.alloc, 1).GetFormattedValue(vt_CompressionRate, TSizeFormat::Default, vt_Size),
            c.rate)
            << c.size << " " << c.alloc;

    const TSizeFormat f(suAuto, 0, iuSizeValues);
    const struct {
        TSizeData data;
        // The whole that the value named by percentOf is measured against, so 50 of 200 gives 25
        // %. A size above its whole gives no text, but waste and CD size are capped: 300 wasted
        // bytes, or one sector of 2048, against 200 both show 100 %.
        double relative;
        TViewType percentOf;
        const char* text;
    } percents[] = {
        {Sized(50, 0, 1), 200, vt_Size, "25 %"},        {Sized(0, 0, 0), 200, vt_Size, "0 %"},
        {Sized(300, 0, 1), 200, vt_Size, ""}, // more than its whole
        {Sized(0, 0, 1, 300), 200, vt_Wasted, "100 %"}, {Sized(0, 0, 1, 0, 1), 200, vt_CDSize, "100 %"},
    };
    for (const auto& c : percents)
        EXPECT_EQ(c.data.GetFormattedString(vt_Percent, f, c.relative, c.percentOf), QString(c.text));
    // The rate needs no whole, so -1 is passed for it. 0.6 is scaled to 60.0, and iuNoUnit drops
    // the percent sign together with its blank.
    EXPECT_EQ(Sized(1000, 400, 1)
                  .GetFormattedString(vt_CompressionRate, TSizeFormat(suAuto, 1, iuNoUnit), -1, vt_Size),
              QString("60.0"));
}

TEST_F(SizeDataTest, CountTexts)
{
    const TSizeData d = Sized(0, 0, 1234);
    // With iuSizeValues the word for the unit is left out of a count, but the blank before it
    // stays, so the trailing blank belongs to the expected text.
    EXPECT_EQ(d.GetFormattedString(vt_Files, TSizeFormat(suAuto, 0, iuSizeValues), -1, vt_Size),
              QString("1,234 "));
    EXPECT_EQ(d.GetFormattedString(vt_Files, TSizeFormat(suAuto, 0, iuAlways), -1, vt_Size),
              QString("1,234 Files"));
    EXPECT_EQ(d.GetFormattedString(vt_Hardlinks, TSizeFormat::Default, -1, vt_Size), QString("1"));
    EXPECT_EQ(Sized(2048, 4096, 3).ToString(), QString("Size: 2 KB    Allocated: 4 KB    Files: 3"));
}

TEST_F(SizeDataTest, AddAndSubWithUnknownWasteAndCdSize)
{
    const struct {
        // Own and other operand, then the expected sum and difference, with -1 for unknown. The
        // waste and the sector count follow the same rules but have separate columns, so that a
        // mix-up of the two fields shows.
        qint64 ownWasted, otherWasted, sumWasted, diffWasted;
        qint32 ownCD, otherCD, sumCD, diffCD;
    } cases[] = {
        {10, 5, 15, 5, 4, 1, 5, 3},
        {10, -1, -1, 11, 4, -1, -1, 5}, // the sum of a known and an unknown value is unknown
        {-1, 5, -1, -1, -1, 1, -1, -1}, // an own unknown value stays unknown
        {-1, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        TSizeData sum = Sized(100, 200, 2, c.ownWasted, c.ownCD, 1);
        // Copied before Add changes sum, so both operations start from the same own values.
        TSizeData diff = sum;
        const TSizeData other = Sized(10, 20, 1, c.otherWasted, c.otherCD, 2);
        sum.Add(other);
        diff.Sub(other);
        EXPECT_EQ(sum.Wasted, c.sumWasted) << c.ownWasted << " + " << c.otherWasted;
        EXPECT_EQ(sum.CDSectors, c.sumCD) << c.ownCD << " + " << c.otherCD;
        EXPECT_EQ(diff.Wasted, c.diffWasted) << c.ownWasted << " - " << c.otherWasted;
        EXPECT_EQ(diff.CDSectors, c.diffCD) << c.ownCD << " - " << c.otherCD;
        EXPECT_EQ(sum.Size, 110);
        EXPECT_EQ(diff.Files, 1);
        // The compression values 1 and 2 are separate bits, and the result holds both.
        EXPECT_EQ(sum.Compression, 3);
        EXPECT_EQ(diff.Compression, 3); // a subtraction never clears a compression bit
    }
    TSizeData unknown = Sized(10, 10, 1, -1, -1);
    // The unknown marks must survive as -1. A plain multiplication would turn them into -3, while
    // the known size does grow from 10 to 30.
    unknown.Multiply(3);
    EXPECT_EQ(unknown.Wasted, -1);
    EXPECT_EQ(unknown.CDSectors, -1);
    EXPECT_EQ(unknown.Size, 30);
}

TEST_F(SizeDataTest, AssignEqualsAndReadingRows)
{
    TSizeData source = Sized(1, 2, 3, 4, 5, 1);
    source.Folders = 6;
    source.Hardlinks = 7;
    TSizeData copy(qint64(0));
    // The set names the values to leave out, so waste and folders keep the 0 that copy started
    // with. The hard links are not taken over either, although the set does not name them. The
    // cast selects the overload that takes the interface.
    copy.Assign(static_cast<const ISizeData*>(&source), TViewTypes{vt_Wasted, vt_CDSize, vt_Folders});
    EXPECT_EQ(copy.Wasted, 0);
    EXPECT_EQ(copy.Folders, 0);
    EXPECT_EQ(copy.Compression, 1);
    EXPECT_EQ(copy.Hardlinks, 1);
    EXPECT_EQ(copy.Size, 1);
    EXPECT_FALSE(copy.Equals(source)); // folders and hard links differ
    copy.Folders = 6;
    copy.Hardlinks = 7;
    EXPECT_TRUE(copy.Equals(source)); // wasted and CD size are not compared
    EXPECT_TRUE(TBasicSizeData(static_cast<const IBasicSizeData*>(&source)).Equals(source));
    // A null source is accepted and gives a zero record. The cast is needed because a bare nullptr
    // does not say which pointer type is meant.
    EXPECT_TRUE(TSizeData(static_cast<const ISizeData*>(nullptr)).IsZero());

    struct Row : IFieldRow {
        bool on = true;
        QVariantList fields;
        bool HasRecord() const override { return on; }
        // value() returns an invalid QVariant for an index outside the list, where operator[]
        // would fail.
        QVariant Field(int index) const override { return fields.value(index); }
    } row;
    const QVariant null(QMetaType::fromType<qint64>()); // a database NULL
    // The 99 at index 0 lies before the start index 1 and must not be read. From there the order
    // is size, allocated, files, waste, CD sectors and hard links.
    row.fields = {99, 1000, 4096, 2, null, 3, null};
    TSizeData read(-1);
    read.Assign(&row, 1);
    EXPECT_EQ(read.Size, 1000);
    EXPECT_EQ(read.Allocated, 4096);
    EXPECT_EQ(read.Files, 2);
    EXPECT_EQ(read.Wasted, 0); // null
    EXPECT_EQ(read.CDSectors, 3);
    EXPECT_EQ(read.Hardlinks, 1); // null
    // Adding the same row doubles the size to 2000, while the NULL hard link count leaves the 1 in
    // place.
    read.Add(&row, 1);
    EXPECT_EQ(read.Size, 2000);
    EXPECT_EQ(read.Hardlinks, 1);
    row.on = false;
    // With no current record the row is ignored and the former values stay, instead of being
    // reset.
    read.Assign(&row, 1);
    EXPECT_EQ(read.Size, 2000);
}

TEST_F(SizeDataTest, ClustersAndGrowthTexts)
{
    const struct {
        // Sizes are rounded up to whole clusters: 4097 bytes need two of 4096, so 8192, while an
        // exact fit takes no extra one. A cluster size of 0 leaves the size as it is.
        qint64 size, cluster, result;
    } clusters[] = {{0, 4096, 0}, {1, 4096, 4096}, {4096, 4096, 4096}, {4097, 4096, 8192}, {4097, 0, 4097}};
    for (const auto& c : clusters)
        EXPECT_EQ(TSizeData::ToWholeClusters(c.size, c.cluster), c.result) << c.size;

    const struct {
        // The growth is already part of the current size, so the base is current - growth: 150 -
        // 50 = 100, hence +50.0 %. With 100 and 100 the base is 0, and the text is n/a.
        double current, growth;
        int decimals;
        const char* text;
    } growth[] = {
        {100, 100, 1, "n/a"},
        {150, 50, 1, "+50.0 %"},
        {50, -50, 0, "-50 %"},
        {200, 100, 0, "+100 %"},
    };
    for (const auto& c : growth)
        EXPECT_EQ(TSizeData::GetFormattedSizeGrowthPercentString(c.current, c.growth, c.decimals),
                  QString(c.text));
    EXPECT_EQ(TSizeData::FormatNumber(1234567, "items"), QString("1,234,567 items"));
    // The argument is a percentage already, not a fraction that would be multiplied by 100.
    EXPECT_EQ(TSizeData::FormatPercent(12.345, 2, iuNoUnit), QString("12.35"));
}

TEST_F(SizeDataTest, XmlAttributesRoundTrip)
{
    TSizeData d = Sized(5000, 8192, 3, -1, 4, 1);
    d.Folders = 2;
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement("r");
    // Here the set names the optional attributes to write, unlike in Assign, where it names what
    // to skip. The four sectors are stored as bytes, 4 * 2048 = 8192, and the unknown waste is
    // written as -1.
    d.WriteToXMLFile(w, "Item", TViewTypes{vt_Wasted, vt_CDSize}, "a&b");
    // A null name writes no name attribute at all.
    d.WriteToXMLFile(w, "Plain", TViewTypes(), QString());
    w.writeEndElement();
    EXPECT_EQ(
        xml,
        QString("<r><Item name=\"a&amp;b\" Size=\"5000\" Allocated=\"8192\" Wasted=\"-1\" CDRom=\"8192\" "
                "Files=\"3\" Folders=\"2\" Compression=\"1\"/>"
                "<Plain Size=\"5000\" Allocated=\"8192\" Files=\"3\" Folders=\"2\" Compression=\"1\"/></r>"));

    // Cuts off the closing tag of four characters to append an element written by hand, whose
    // attribute names differ in case and order from the written ones.
    QXmlStreamReader r(xml.chopped(4) + "<Odd compression='2' FILES='7' cdrom='3000'/></r>");
    QList<TSizeData> read;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() != QLatin1String("r"))
            read << TSizeData::FromXMLAttributes(r.attributes());
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(read.size(), 3);
    EXPECT_TRUE(read[0].Equals(d));
    // Equals does not compare the waste and the CD size, so they are checked one by one.
    EXPECT_EQ(read[0].Wasted, -1);
    EXPECT_EQ(read[0].CDSectors, 4);
    EXPECT_EQ(read[1].Wasted, 0); // not written, read as 0
    EXPECT_EQ(read[2].Files, 7);
    EXPECT_EQ(read[2].Compression, 2);
    EXPECT_EQ(read[2].CDSectors, 1); // 3000 bytes round to one sector
    EXPECT_EQ(read[2].Size, 0);

    QXmlStreamReader bad("<Item Size='12x'/>");
    // The attributes are available only once the reader stands on the start element.
    bad.readNextStartElement();
    EXPECT_THROW(TSizeData::FromXMLAttributes(bad.attributes()), EConvertError);

    QDomDocument doc;
    QDomElement root = doc.createElement("Folder");
    doc.appendChild(root);
    // The node passed in is the parent: a child element with just the three basic values is added
    // to it.
    d.WriteToXMLNode(root);
    const QDomElement node = root.firstChildElement();
    EXPECT_EQ(node.tagName(), QString("SizeData"));
    EXPECT_EQ(node.attributes().count(), 3);
    EXPECT_EQ(node.attribute("Size"), QString("5000"));
    EXPECT_EQ(node.attribute("Allocated"), QString("8192"));
    EXPECT_EQ(node.attribute("Files"), QString("3"));
}

TEST_F(SizeDataTest, CompareByViewType)
{
    const TSizeData a = Sized(100, 50, 1), b = Sized(200, 50, 1);
    EXPECT_EQ(a.Compare(b, vt_Size), -1);
    EXPECT_EQ(b.Compare(a, vt_Percent), 1);
    EXPECT_EQ(a.Compare(b, vt_Alloc), 0);
    EXPECT_EQ(a.Compare(b, vt_CompressionRate), -1); // 0.5 < 0.75
    // The two sizes lie 2^63 - 2 apart. That still fits 64 bits, but cut down to 32 bits it would
    // be -2, so a comparison returning a narrowed difference would have the wrong sign.
    const TSizeData big = Sized(std::numeric_limits<qint64>::max() / 2, 0, 0);
    EXPECT_EQ(big.Compare(Sized(-std::numeric_limits<qint64>::max() / 2, 0, 0), vt_Size), 1);
}

} // namespace
