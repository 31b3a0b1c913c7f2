/*
 * Checks how byte counts become scaled numbers and texts, in fixed units and in the automatically
 * chosen one, and which units cannot be used for that. The text cases run under English and German
 * settings, which the test switches itself; the fixture restores the previous ones at the end. The
 * unit suffixes are checked too, as they carry their own leading blank.
 */
#include "SizeFormat.h"
#include "SizeData.h"
#include "SizeSettingsFixture.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

// The cast comes before the shift because a 32-bit 1 cannot be shifted by 40 places.
constexpr qint64 TB = qint64(1) << 40;

using SizeFormatTest = SizeSettingsFixture;

TEST_F(SizeFormatTest, TextsUnderTwoFormatSettings)
{
    // Two decimals show what the default rounds away: 1000 / 1024 = 0.977 is 0.98 KB here and 1 KB
    // there.
    const TSizeFormat auto2(suAuto, 2, iuSizeValues);
    const struct {
        qint64 size;
        TSizeFormat format;
        const char* english;
        const char* german;
    } cases[] = {
        {999, TSizeFormat::Default, "999 Bytes", "999 Bytes"},
        {1000, TSizeFormat::Default, "1 KB", "1 KB"},
        {1000, auto2, "0.98 KB", "0,98 KB"},
        {999, auto2, "999 Bytes", "999 Bytes"}, // automatic bytes never show decimals
        {1024 * 1000, auto2, "0.98 MB", "0,98 MB"},
        {qint64(5) << 30, TSizeFormat::Default, "5 GB", "5 GB"},
        {1000 * TB, TSizeFormat::Default, "1,000 TB", "1.000 TB"},
        {4096 * TB, TSizeFormat::Default, "4,096 TB", "4.096 TB"},
        {-2048, TSizeFormat::Default, "-2 KB", "-2 KB"},
        {1234567, TSizeFormat::Plain, "1,234,567", "1.234.567"},
        {1234567, TSizeFormat(suByte), "1,234,567 Bytes", "1.234.567 Bytes"},
        {1536, TSizeFormat(suKilo, 1, iuSizeValues), "1.5 KB", "1,5 KB"},
        {1536, TSizeFormat(suKilo, 1, iuNoUnit), "1.5", "1,5"},
        {3 << 20, TSizeFormat(suAuto, 0, iuNoUnit), "3", "3"},
        {1048576, TSizeFormat(suMega, 2, iuAlways), "1.00 MB", "1,00 MB"},
        {TB / 2, TSizeFormat(suTera, 1, iuSizeValues), "0.5 TB", "0,5 TB"},
    };
    for (const auto& c : cases) {
        SetFormatSettings(English());
        EXPECT_EQ(c.format.Format(c.size), QString(c.english)) << c.size;
        // The same format object gives the other text now, since the separators are looked up on
        // each call and not when it is created.
        SetFormatSettings(German());
        EXPECT_EQ(c.format.Format(c.size), QString(c.german)) << c.size;
    }
}

TEST_F(SizeFormatTest, AutomaticUnitStepsAtOneThousand)
{
    const struct {
        qint64 size;
        // The unit moves up when the absolute number reaches 1000, not 1024, so 1023 KB already
        // counts as 0.999 MB. Terabytes are the last step: 2^62 bytes are shown as 2^22 TB.
        TSizeUnit unit;
        double value;
    } cases[] = {
        {0, suByte, 0},
        {999, suByte, 999},
        {1000, suKilo, 1000 / 1024.0},
        {-1000, suKilo, -1000 / 1024.0},
        {1023 * 1024, suMega, 1023 / 1024.0},
        {qint64(999) << 30, suGiga, 999},
        {1000 * TB, suTera, 1000},
        {qint64(1) << 62, suTera, double(qint64(1) << 22)},
    };
    for (const auto& c : cases) {
        // Starts with a unit that is never a result, so the check below shows that the call has
        // set it.
        TSizeUnit used = suDefault;
        EXPECT_DOUBLE_EQ(TSizeFormat::Default.FormatValue(c.size, used), c.value) << c.size;
        EXPECT_EQ(used, c.unit) << c.size;
    }
    // The fixed form of the automatic unit is megabytes.
    EXPECT_DOUBLE_EQ(TSizeFormat(suAuto).FormatValue(1000), 1000 / 1048576.0);
    TSizeUnit used = suDefault;
    EXPECT_DOUBLE_EQ(TSizeFormat(suGiga).FormatValue(qint64(3) << 30, used), 3);
    EXPECT_EQ(used, suGiga);
}

TEST_F(SizeFormatTest, DefaultUnitAndNoDataNeverFormat)
{
    // No data is recognised before the unit is looked at: suDefault gives an empty text for -1,
    // yet throws for 5 below.
    for (TSizeFormat f :
         {TSizeFormat::Default, TSizeFormat::Plain, TSizeFormat(suDefault), TSizeFormat(suTera)})
        EXPECT_EQ(f.Format(-1), QString());
    try {
        TSizeFormat(suDefault).Format(5);
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "TSizeUnit.suDefault cannot be used to actually format a size value.");
    }
    EXPECT_THROW(TSizeFormat(suDefault).FormatValue(5), EInvalidArgumentValue);
    // A number outside the known units raises a different exception than suDefault, which is a
    // known unit that just cannot format.
    EXPECT_THROW(TSizeFormat(TSizeUnit(9)).FormatValue(5), EUnknownEnumException);
    EXPECT_EQ(SizeUnitSuffix(suDefault), QString());
    EXPECT_EQ(SizeUnitSuffix(suAuto), QString(" MB"));
    EXPECT_EQ(TSizeData::GetUnitString(suDefault, vt_Size), QString());
    // The unit counts only for views that show bytes. Percent and files have a fixed text whatever
    // the unit, and a name has none.
    EXPECT_EQ(TSizeData::GetUnitString(suByte, vt_Wasted), QString(" Bytes"));
    EXPECT_EQ(TSizeData::GetUnitString(suTera, vt_Percent), QString(" %"));
    EXPECT_EQ(TSizeData::GetUnitString(suTera, vt_Files), QString(" Files"));
    EXPECT_EQ(TSizeData::GetUnitString(suKilo, vt_Name), QString());
}

} // namespace
