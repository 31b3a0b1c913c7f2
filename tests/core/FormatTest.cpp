/*
 * Tables of expected text for three formatters: Format with its percent placeholders, FormatFixed
 * for whole numbers and FormatShellSize for file sizes. The first two take their separators as an
 * argument, so each row is checked under invariant and German-style settings. FormatShellSize
 * reads the process-wide settings instead, which its test sets and finally returns to invariant.
 */
#include "Format.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Starts from the invariant settings instead of the system's, so the results don't depend on the
// machine.
TFormatSettings german()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.CurrencyString = "EUR ";
    return s;
}

struct FormatCase {
    const char* format;
    QVariantList args;
    const char* invariant;
    const char* localised;
};

TEST(Format, TableUnderTwoSettings)
{
    // An explicit index also moves the running position: in "%1:s %0:s %s" the last placeholder
    // follows index 0 and takes y again. A star takes its number from the arguments, so 4 and 7
    // give a width of 4 for the value 7. The precision of %d counts digits without the sign,
    // making -42 into -0042, and %u wraps -1 to 32 bits.
    const FormatCase cases[] = {
        {"%s and %s", {QString("a"), QString("b")}, "a and b", "a and b"},
        {"%d|%5d|%-5d|%.4d", {42, 42, 42, -42}, "42|   42|42   |-0042", "42|   42|42   |-0042"},
        {"%x %.8x", {255, 255}, "FF 000000FF", "FF 000000FF"},
        {"%f %.3f %.0f", {1.5, 2.0, 2.5}, "1.50 2.000 3", "1,50 2,000 3"},
        {"%n", {1234567.891}, "1,234,567.89", "1.234.567,89"},
        {"%e", {12345.678}, "1.23456780000000E+004", "1,23456780000000E+004"},
        {"%g %g", {0.5, 1e20}, "0.5 1E+20", "0,5 1E+20"},
        {"%1:s %0:s %s", {QString("x"), QString("y")}, "y x y", "y x y"},
        {"%*d|%.*f", {4, 7, 1, 3.14159}, "   7|3.1", "   7|3,1"},
        {"100%%", {}, "100%", "100%"},
        {"%.2s", {QString("abcdef")}, "ab", "ab"},
        {"%u", {qint64(-1)}, "4294967295", "4294967295"},
        {"%d", {qint64(-9000000000LL)}, "-9000000000", "-9000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.format, c.args, TFormatSettings::Invariant()), QString(c.invariant)) << c.format;
        EXPECT_EQ(Format(c.format, c.args, german()), QString(c.localised)) << c.format;
    }
}

TEST(Format, MismatchAndMissingArgumentsRaise)
{
    // Arguments aren't converted to fit: a number under %s raises just as text under %d or %f
    // does, even when the text looks like a number. Too few arguments, an unknown letter and a
    // lone percent sign raise as well.
    const TFormatSettings s = TFormatSettings::Invariant();
    EXPECT_THROW(Format("%d", {QString("text")}, s), EConvertError);
    EXPECT_THROW(Format("%s", {5}, s), EConvertError);
    EXPECT_THROW(Format("%f", {QString("1.0")}, s), EConvertError);
    EXPECT_THROW(Format("%s %s", {QString("one")}, s), EConvertError);
    EXPECT_THROW(Format("%q", {1}, s), EConvertError);
    EXPECT_THROW(Format("trailing %", {}, s), EConvertError);
    try {
        Format("%d", {QString("x")}, s);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QString("Format '%d' invalid or incompatible with argument"));
    }
}

} // namespace

// Whole numbers: halves away from zero, no sign on a zero, groups by three
// with the setting's separator (none when it is null), large values exact.
TEST(Format, FixedWholeNumbers)
{
    TFormatSettings none = TFormatSettings::Invariant();
    none.ThousandSeparator = QChar();
    // The two largest values are exactly representable as double, 8999999999999999 because it lies
    // below 2^53 and 1e20 because it is 5^20 times a power of two, so each digit can be compared.
    const struct {
        double value;
        bool thousands;
        const char* invariant;
        const char* localised;
        const char* ungrouped;
    } cases[] = {
        {0, true, "0", "0", "0"},
        {-0.4, true, "0", "0", "0"},
        {2.5, true, "3", "3", "3"},
        {-2.5, true, "-3", "-3", "-3"},
        {999, true, "999", "999", "999"},
        {1234, true, "1,234", "1.234", "1234"},
        {-1234567, true, "-1,234,567", "-1.234.567", "-1234567"},
        {1234567, false, "1234567", "1234567", "1234567"},
        {8999999999999999.0, true, "8,999,999,999,999,999", "8.999.999.999.999.999", "8999999999999999"},
        {1e20, true, "100,000,000,000,000,000,000", "100.000.000.000.000.000.000", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, 0, TFormatSettings::Invariant(), c.thousands), QString(c.invariant))
            << c.value;
        EXPECT_EQ(FormatFixed(c.value, 0, german(), c.thousands), QString(c.localised)) << c.value;
        EXPECT_EQ(FormatFixed(c.value, 0, none, c.thousands), QString(c.ungrouped)) << c.value;
    }
}

TEST(FormatShellSizeTest, WritesSizesAsTheFileManager)
{
    SetFormatSettings(TFormatSettings::Invariant());
    // Without kb the size is cut, not rounded, to three digits: 12345 / 1024 is 12.056 and gives
    // 12.0. 1048575 would need four digits as 1023 KB, so it moves up a unit and becomes 0.99 MB.
    // With kb the size is rounded up to whole kilobytes, so 1025 gives 2 and 1234567890 gives
    // 1,205,633. Negative sizes give an empty text.
    const struct {
        bool kb;
        qint64 size;
        const char* text;
    } cases[] = {
        {false, 0, "0 bytes"},
        {false, 1023, "1023 bytes"},
        {false, 1024, "1.00 KB"},
        {false, 1536, "1.50 KB"},
        {false, 12345, "12.0 KB"},
        {false, 1048575, "0.99 MB"},
        {false, 1048576, "1.00 MB"},
        {false, 5LL * 1024 * 1024 * 1024, "5.00 GB"},
        {false, 123LL * 1024 * 1024 * 1024 * 1024, "123 TB"},
        {true, 0, "0 KB"},
        {true, 1, "1 KB"},
        {true, 1025, "2 KB"},
        {true, 1234567890, "1,205,633 KB"},
        {false, -1, ""},
        {true, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatShellSize(c.kb, c.size), c.text) << c.size;
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    SetFormatSettings(comma);
    EXPECT_EQ(FormatShellSize(false, 1536), "1,50 KB");
    EXPECT_EQ(FormatShellSize(true, 1234567890), "1.205.633 KB");
    SetFormatSettings(TFormatSettings::Invariant());
}
