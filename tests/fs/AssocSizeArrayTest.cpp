/*
 * Checks a keyed array of size totals through a small subclass that takes the first letter of a
 * path as key. Totals go in through AddByFilename or straight through the reference that Items
 * returns, and come out as numbers, formatted texts, chart captions and colours, or XML. The XML
 * test writes the totals and feeds the parsed attributes back through AddFromXML. The colour list
 * behind the chart colours is shared static state, so the colour test sets it and takes it away
 * again.
 */
#include "AssocSizeArray.h"
#include "SizeSettingsFixture.h"

#include "Exceptions.h"
#include "TestEnv.h"
#include "XMLFileStream.h"
#include "XMLParser.h"

#include <QFile>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Totals keyed by the first letter of the file name.
class TLetterSizeArray : public TCustomAssocSizeArray {
public:
    explicit TLetterSizeArray(bool caseSensitive = true) : TCustomAssocSizeArray(caseSensitive) {}
    void AddByFilename(const QString& filePath, const TBasicSizeData& size) override
    {
        // Items makes the entry when the key is new, so "alpha" and "apex" both add to "a". An
        // empty path would add under the empty key.
        Items(filePath.left(1)).Add(size);
    }

protected:
    // Names the root element. XmlTotals relies on its length when it cuts the closing tag off the
    // text.
    QString XMLElementName() const override { return QStringLiteral("TLetterSizeArray"); }
};

// One file by default, so adding two such values under one key gives a file count of 2.
TBasicSizeData Basic(qint64 size, qint64 alloc = 0, qint32 files = 1)
{
    TBasicSizeData d(qint64(0));
    d.Size = size;
    d.Allocated = alloc;
    d.Files = files;
    return d;
}

using AssocSizeArrayTest = SizeSettingsFixture;

TEST_F(AssocSizeArrayTest, GrowthPercentAgainstTheBaseTotals)
{
    constexpr double Max = std::numeric_limits<double>::max();
    // The last two rows fit (value + base) / (base - value): 150 / 50 = 3 and 400 / 200 = 2. With
    // a base of zero, or equal values, the sign decides instead: positive gives Max, negative
    // gives -1, and zero stays 0.
    const struct {
        qint64 value, base;
        double result;
    } cases[] = {
        {0, 100, 0},      {0, 0, 0},       {100, 0, Max},
        {-100, 0, -1},    {100, 100, Max}, // equal to its base: guarded, no division by zero
        {-100, -100, -1}, {50, 100, 3},    {100, 300, 2},
    };
    for (const auto& c : cases) {
        TLetterSizeArray now, before;
        now.Items("k") = Basic(c.value);
        before.Items("k") = Basic(c.base);
        EXPECT_EQ(now.GetFormattedValue("k", vt_SizeChangePercent, TSizeFormat::Default, vt_Size, &before),
                  c.result)
            << c.value << " / " << c.base;
    }
    TLetterSizeArray now;
    now.Items("k") = Basic(5);
    // Caught by hand because the message must name the missing parameter, not just the exception
    // type match.
    try {
        now.GetFormattedValue("k", vt_SizeChangePercent, TSizeFormat::Default, vt_Size, nullptr);
        FAIL();
    } catch (const EArgumentNilException& e) {
        EXPECT_EQ(e.Message(), "The parameter \"pBaseSizeArray\" was not assigned.");
    }
    // The base is null here too, yet the unsupported column is what gets reported.
    EXPECT_THROW(now.GetFormattedValue("k", vt_Owner, TSizeFormat::Default, vt_Size, nullptr),
                 EUnknownEnumException);
}

TEST_F(AssocSizeArrayTest, KeyedTextsAndPercent)
{
    TLetterSizeArray a;
    a.AddByFilename("alpha", Basic(1000, 4096));
    a.AddByFilename("apex", Basic(1000, 4096));
    a.AddByFilename("beta", Basic(6000, 8192));
    EXPECT_EQ(a.Keys(), QStringList({"a", "b"}));
    // 1000 + 1000 = 2000 bytes, shown without decimals.
    EXPECT_EQ(a.GetFormattedString("a", vt_Size, TSizeFormat::Default, vt_Size, nullptr), QString("2 KB"));
    // A file count has no unit, but the blank between number and unit stays in the text.
    EXPECT_EQ(a.GetFormattedString("a", vt_Files, TSizeFormat::Default, vt_Size, nullptr), QString("2 "));
    EXPECT_EQ(a.GetFormattedString("a", vt_Name, TSizeFormat::Default, vt_Size, nullptr), QString("a"));
    // Without a relative value there is no percentage.
    EXPECT_EQ(a.GetFormattedString("a", vt_Percent, TSizeFormat(suAuto, 0, iuNoUnit), vt_Size, nullptr),
              QString("0 %"));
    const TBasicSizeData total = Basic(8000, 16384, 3);
    // The array is handed a pointer, so the total has to stay alive while percentages are asked
    // for. For "a" the share is 2000 / 8000 = 25 %.
    a.RelativeValue = &total;
    EXPECT_EQ(a.GetFormattedString("a", vt_Percent, TSizeFormat(suAuto, 1, iuNoUnit), vt_Size, nullptr),
              QString("25.0 %"));
    // The column after the format picks the quantity compared: by allocation "b" has 8192 of
    // 16384.
    EXPECT_EQ(a.GetFormattedString("b", vt_Percent, TSizeFormat::Default, vt_Alloc, nullptr),
              QString("50 %"));
    EXPECT_THROW(a.GetFormattedString("a", vt_Wasted, TSizeFormat::Default, vt_Size, nullptr),
                 EUnknownEnumException);
    // 2000 bytes against 6000, so "a" sorts first.
    EXPECT_EQ(a.Compare("a", "b", vt_Size), -1);
    EXPECT_EQ(a.KeyFromIndex(1), QString("b"));
    // Two keys give the indexes 0 and 1; one past the end or below zero yields an empty string
    // instead of failing.
    EXPECT_EQ(a.KeyFromIndex(2), QString());
    EXPECT_EQ(a.KeyFromIndex(-1), QString());
}

TEST_F(AssocSizeArrayTest, SumAssignAndCase)
{
    TLetterSizeArray a(false), b;
    a.AddByFilename("x1", Basic(10));
    a.AddByFilename("X2", Basic(5)); // the same key ignoring case
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Items("x").Size, 15);
    b.AddByFilename("x", Basic(1));
    b.AddByFilename("y", Basic(2));
    // Adds key by key: x becomes 15 + 1 = 16, and y, not yet in the array, is created with 2.
    a.SumUp(b);
    EXPECT_EQ(a.Items("X").Size, 16);
    EXPECT_EQ(a.Items("y").Size, 2);
    // Subtracting down to zero keeps the entry, which is why y is still among the keys after the
    // Assign below.
    a.Sub(b);
    EXPECT_EQ(a.Items("x").Size, 15);
    EXPECT_EQ(a.Items("y").Size, 0);
    // Replaces the content instead of adding to it: x is 15 afterwards, not 15 + 1.
    b.Assign(&a);
    EXPECT_EQ(b.Keys(), QStringList({"x", "y"}));
    EXPECT_EQ(b.Items("x").Size, 15);
    b.Assign(nullptr);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(TCustomAssocSizeArray::IsEmpty(nullptr));
}

TEST_F(AssocSizeArrayTest, ChartCaptionsAndColours)
{
    TLetterSizeArray a;
    // Captions are cut after 16 characters.
    EXPECT_EQ(a.GetChartCaption("twenty characters!!!"), QString("twenty character"));
    EXPECT_EQ(a.GetChartCaption("."), QString("(none)"));
    EXPECT_EQ(a.GetChartCaption(""), QString("(none)"));
    EXPECT_EQ(a.GetChartCaption(".txt"), QString(".txt"));

    // Without a list, asking for a colour gives ChartColorNone and setting one has no effect.
    TChartColors::SetList(nullptr);
    EXPECT_EQ(a.GetChartColor(".txt"), ChartColorNone);
    a.SetChartColor(".txt", 0x123456); // nothing to store it in

    auto list = std::make_shared<TChartColorList>(QList<TChartColor>{1, 2, 3, 4, 5});
    TChartColors::SetList(list);
    const TChartColor first = a.GetChartColor(".txt");
    EXPECT_EQ(a.GetChartColor(".txt"), first);
    // Both names share their first 16 characters, ".txt and more th", and so get one colour.
    EXPECT_EQ(a.GetChartColor(".txt and more than sixteen"), a.GetChartColor(".txt and more th"));
    a.SetChartColor(".txt", 0x123456);
    EXPECT_EQ(a.GetChartColor(".txt"), 0x123456u);
    // The list is static; left in place it would be seen by tests that run later.
    TChartColors::SetList(nullptr);

    TChartColorList colours({10, 20, 30});
    // |-4| = 4, and 4 modulo 3 is index 1.
    EXPECT_EQ(colours.GetItem(-4), 20u); // absolute value modulo the count
    // The absolute value of the smallest qint64 does not fit in a qint64. As a true magnitude it
    // is 2^63, which leaves 2 when divided by 3.
    EXPECT_EQ(colours.GetItem(std::numeric_limits<qint64>::min()), colours.GetItem(2));
    // An empty list must be caught before the modulo, which would divide by zero.
    EXPECT_EQ(TChartColorList().GetItem(3), ChartColorNone);
}

TEST_F(AssocSizeArrayTest, XmlTotals)
{
    TLetterSizeArray a;
    QString xml;
    QXmlStreamWriter w(&xml);
    a.WriteToXMLFile(w);
    EXPECT_EQ(xml, QString()); // an empty array writes nothing at all

    a.AddByFilename("a.txt", Basic(10, 4096, 1));
    a.AddByFilename("b.txt", Basic(20, 4096, 2));
    a.WriteToXMLFile(w);
    EXPECT_EQ(xml,
              QString("<TLetterSizeArray><Item name=\"a\" Size=\"10\" Allocated=\"4096\" Files=\"1\"/>"
                      "<Item name=\"b\" Size=\"20\" Allocated=\"4096\" Files=\"2\"/></TLetterSizeArray>"));

    TLetterSizeArray read;
    // The 19 characters cut off are the closing tag </TLetterSizeArray>; it is put back after an
    // extra item that has no name.
    QXmlStreamReader r(xml.left(xml.size() - 19) + "<Item Size='5'/></TLetterSizeArray>");
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Item"))
            read.AddFromXML(r.attributes());
    EXPECT_EQ(read.Keys(), QStringList({"a", "b"})); // the element without a name is skipped
    EXPECT_TRUE(read.Items("b").Equals(a.Items("b")));

    // The same through the file writer and the SAX attributes of the parser.
    const QString path = TestEnv::makeTempDir("assoc-xml") + "/totals.xml";
    {
        // The block ends the file writer's life before the file is opened for reading.
        TXMLFileStream file(path);
        file.SetEmptyShortForm(true);
        // A negative size has to survive the way out and back, as differences between totals can
        // be below zero.
        a.Items("b").Size = -1;
        file.StartDocument();
        a.WriteToXMLFile(file);
        file.EndDocument();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    // The text searched for stops before the end of the tag, so it matches however the empty
    // element is closed.
    EXPECT_TRUE(written.contains("<Item name=\"b\" Size=\"-1\" Allocated=\"4096\" Files=\"2\""))
        << written.toStdString();
    TLetterSizeArray fromFile;
    QXmlStreamReader fr(written);
    while (!fr.atEnd())
        if (fr.readNext() == QXmlStreamReader::StartElement && fr.name() == QLatin1String("Item"))
            fromFile.AddFromXML(TXMLSAXAttributes(fr.attributes()));
    EXPECT_EQ(fromFile.Keys(), QStringList({"a", "b"}));
    EXPECT_EQ(fromFile.Items("b").Size, -1);
    EXPECT_EQ(fromFile.Items("a").Allocated, 4096);

    QXmlStreamReader dup("<Item name='a' Size='1'/>");
    dup.readNextStartElement();
    // The array already holds "a" from the first reading. A second item of that name is refused,
    // and the stored size stays 10 instead of becoming 1 or 11.
    EXPECT_THROW(read.AddFromXML(dup.attributes()), EInvalidArgumentValue);
    EXPECT_EQ(read.Items("a").Size, 10);
}

} // namespace
