/*
 * Checks the class lists that sort files by age or size, and the histograms built on them. The
 * tests start with the class labels, then cover the rounding of days and bytes to units and the
 * SQL condition of a class. Later ones cover lists read from text, and histograms that are filled,
 * written to XML and read back. A histogram holds a shared list of borders, and that list decides
 * which class a file or an XML attribute lands in.
 */
#include "FileAge.h"

#include "Exceptions.h"
#include "WindowsEventLog.h"
#include "XMLFileStream.h"
#include "XMLParser.h"

#include "TestEnv.h"

#include <QDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QStringList Labels(const IFileAges& list)
{
    QStringList labels;
    for (int i = 0; i < list.GetCount(); ++i)
        labels << list.GetLabel(i);
    return labels;
}

// The attributes of the first element of an XML text.
TXMLSAXAttributes AttributesOf(const QString& xml)
{
    // Stops at the first start tag, or at the end or a parse error; without an element the
    // attributes are empty.
    QXmlStreamReader reader(xml);
    while (reader.readNext() != QXmlStreamReader::StartElement && !reader.atEnd()) {
    }
    return TXMLSAXAttributes(reader.attributes());
}

TEST(FileAgeTest, DefaultLabels)
{
    // The order fixes the class indexes used further down: 6 is the open last age class, 10 the
    // open last size class.
    EXPECT_EQ(Labels(TFileAges()),
              QStringList({"1 Day", "1 Day - 1 Week", "1 Week - 1 Month", "1 Month - 6 Months",
                           "6 Months - 1 Year", "1 Year - 2 Years", "> 2 Years"}));
    EXPECT_EQ(Labels(TSizeDistribution()),
              QStringList({"<= 512 Bytes", "512 Bytes - 1KB", "1KB - 2KB", "2KB - 4KB", "4KB - 8KB",
                           "8KB - 16KB", "16KB - 32KB", "32KB - 1MB", "1MB - 2MB", "2MB - 10MB", "> 10MB"}));
}

TEST(FileAgeTest, RoundedUnits)
{
    // The larger unit is taken only when the days come close to a whole number of it: 365 is 1
    // year and 1096 is 3 years, but 400 stays 13 months and 1100 stays 36 months.
    const struct {
        qint64 days;
        int number;
        TDateValue unit;
    } cases[] = {
        {0, 0, dvDays},      {1, 1, dvDays},    {14, 2, dvWeeks},   {21, 3, dvWeeks},     {28, 4, dvWeeks},
        {45, 6, dvWeeks},    {60, 2, dvMonths}, {91, 3, dvMonths},  {182, 6, dvMonths},   {365, 1, dvYears},
        {400, 13, dvMonths}, {730, 2, dvYears}, {1096, 3, dvYears}, {1100, 36, dvMonths}, {1461, 4, dvYears},
        {23, 23, dvDays},    {31, 1, dvMonths},
    };
    for (const auto& c : cases) {
        TDateValue unit = dvYears;
        EXPECT_EQ(TFileAges::FileAgeFromDays(c.days, unit), c.number) << c.days;
        EXPECT_EQ(unit, c.unit) << c.days;
    }
    EXPECT_EQ(TFileAges::FileAgeLabelFromDays(7), "1 Week");
    EXPECT_EQ(TFileAges::DateTypeToStr(TDateType::dtLastSave), "Last Save Date");
    EXPECT_EQ(TFileAges::DateTypeToStr(TDateType::dtNone), "");
}

TEST(FileAgeTest, SizesAndConditions)
{
    int unit = -1;
    // 1536 is no whole number of KB, so it stays in bytes with unit 0; 3145728 is 3 * 1024 * 1024
    // and gives 3 with unit 2.
    EXPECT_EQ(TSizeDistribution::FormatedSizeFromByteSize(1536, unit), 1536);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(TSizeDistribution::FormatedSizeFromByteSize(3145728, unit), 3);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(TSizeDistribution::FormatedSizeFromByteSize(1073741824, unit), 1);
    EXPECT_EQ(unit, 3);
    // A negative size comes back unchanged, although 2048 is a multiple of 1024.
    EXPECT_EQ(TSizeDistribution::FormatedSizeFromByteSize(-2048, unit), -2048);

    const TSizeDistribution sizes;
    // A size class excludes its lower border and includes its upper one, so 512 bytes belong to
    // class 0 and 513 to class 1.
    EXPECT_EQ(sizes.SQLFilter(0, "S"), " (S <= 512) ");
    EXPECT_EQ(sizes.SQLFilter(1, "S"), " (S > 512) and (S <= 1024) ");
    EXPECT_EQ(sizes.SQLFilter(10, "S"), " (S > 10485760) ");
    EXPECT_THROW(sizes.FileAgeFromNow(0), ENotImplemented);

    const TFileAges ages;
    // A greater age is an earlier date, so the comparisons run the other way round than for sizes.
    const QString middle = ages.SQLFilter(2, "D");
    EXPECT_TRUE(middle.startsWith(" (D < ") && middle.contains(") and (D >= ")) << middle.toStdString();
    EXPECT_EQ(ages.SQLFilter(0, "D"), " (D >= " + TDateUtils::ToSQLString(Today() - 1) + ") ");
    EXPECT_EQ(ages.SQLFilter(6, "D"), " (D < " + TDateUtils::ToSQLString(Today() - 730) + ") ");
}

TEST(FileAgeTest, ListsTextsAndColours)
{
    const QString folder = TestEnv::makeTempDir("fileage-events");
    // Must precede SetAsString: the rejected "x" is logged, and the entry is counted in this
    // folder below.
    TWindowsEventLog::SetStoreFolder(folder);
    TIntegerList list;
    list.SetAsString("1;7;x;30");
    EXPECT_EQ(list.Items, QList<qint64>({1, 7, 30}));
    EXPECT_EQ(TKOVEventLog("Application", "x", folder).ReadAllLogEntries().size(), 1);
    EXPECT_EQ(list.GetAsString(), "1;7;30");
    list.Add(7);
    list.SetAllowDuplicates(false);
    EXPECT_EQ(list.GetAsString(), "1;7;30");

    TFileAges fifty(false, nullptr);
    for (int i = 1; i <= 50; ++i)
        fifty.Add(i);
    // Red sits in the lowest byte and green in the next, so the first class is pure green and the
    // last pure red.
    EXPECT_EQ(fifty.GetColor(0), TChartColor(208 << 8));
    EXPECT_EQ(fifty.GetColor(49), TChartColor(224)); // red
    EXPECT_THROW(fifty.GetColor(50), Exception);
    TSizeDistribution other;
    other.Assign(fifty);
    EXPECT_TRUE(other.Equals(&fifty));
    QDir(folder).removeRecursively();
}

TEST(FileAgeTest, HistogramsRoundTripAndFold)
{
    auto ages = std::make_shared<TFileAges>();
    TFileAgeDistribution histogram(ages);
    EXPECT_TRUE(histogram.IsEmpty());
    TBasicSizeData file(qint64(0));
    file.Size = 100;
    file.Allocated = 4096;
    file.Files = 1;
    histogram.IncrementOne(file, Today() + 0.5); // noon today: a negative age, class 0
    // 10 days lie between the borders 7 and 30, hence class 2; 5000 days exceed 730, hence class
    // 6.
    histogram.IncrementOne(file, Today() - 10);
    histogram.IncrementOne(file, Today() - 5000);
    EXPECT_EQ(histogram.GetFileAge(0).Files, 1);
    EXPECT_EQ(histogram.GetFileAge(2).Size, 100);
    EXPECT_EQ(histogram.GetFileAge(6).Allocated, 4096);

    const QString path = TestEnv::makeTempDir("fileage") + "/h.xml";
    {
        // The inner block destroys the stream before the file is read back.
        TXMLFileStream xml(path);
        xml.StartDocument();
        histogram.WriteToXMLFile(xml);
        xml.EndDocument();
    }
    const QString text = QString::fromUtf8(TestEnv::readFile(path));
    TFileAgeDistribution back(ages, AttributesOf(text));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(back.GetFileAge(i).Files, histogram.GetFileAge(i).Files);
        EXPECT_EQ(back.GetFileAge(i).Size, histogram.GetFileAge(i).Size);
        EXPECT_EQ(back.GetFileAge(i).Allocated, histogram.GetFileAge(i).Allocated);
    }

    // Borders 1, 7, 30 into classes 1, 7, 30, 182; then 1, 3, 7 into 1, 7:
    // 3 and 7 land in one class and add up.
    auto four = std::make_shared<TFileAges>(false, nullptr);
    four->SetAsString("1;7;30;182");
    TFileAgeDistribution folded(four, AttributesOf("<F Days_1=\"1\" Size_1=\"10\" Days_7=\"2\" Size_7=\"20\" "
                                                   "Allocated_7=\"25\" Days_30=\"3\" Size_30=\"30\"/>"));
    // Days_1 has no Allocated_1, so its size of 10 counts as allocated.
    EXPECT_EQ(folded.GetFileAge(0).Allocated, 10);
    EXPECT_EQ(folded.GetFileAge(1).Allocated, 25);
    EXPECT_EQ(folded.GetFileAge(2).Files, 3);
    EXPECT_EQ(folded.GetFileAge(3).Files, 0);
    auto two = std::make_shared<TFileAges>(false, nullptr);
    two->SetAsString("1;7");
    TFileAgeDistribution added(
        two, AttributesOf("<F Days_1=\"1\" Size_1=\"5\" Days_3=\"2\" Size_3=\"20\" Days_7=\"4\" "
                          "Size_7=\"40\" Allocated_7=\"48\"/>"));
    EXPECT_EQ(added.GetFileAge(1).Files, 6);
    EXPECT_EQ(added.GetFileAge(1).Size, 60);
    // Border 3 has no allocated value and adds its size: 20 + 48 = 68.
    EXPECT_EQ(added.GetFileAge(1).Allocated, 68);
    EXPECT_THROW(TFileAgeDistribution(two, AttributesOf("<F Days_x=\"1\"/>")), EConvertError);
    // The borders are recovered from the XML, including those of classes that hold no files.
    EXPECT_EQ(TFileAges::CreateFromXML(AttributesOf(text))->GetAsString(), ages->GetAsString());
    QDir(TestEnv::root() + "/fileage").removeRecursively();
}

} // namespace
