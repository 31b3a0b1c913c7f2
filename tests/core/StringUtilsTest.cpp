/*
 * Pins the edge cases of the string helpers: comparing, searching, number parsing, trimming,
 * joining, replacing, splitting, regular expressions and sorting by number. Most checks are single
 * calls with literal text, and larger groups run from tables of input and expected result. Only
 * the number test touches shared state, the global format settings, and it restores them at the
 * end.
 */
#include "StringUtils.h"
#include "DateSettingsFixture.h"

TEST(StringUtils, ComparisonAndSearch)
{
    // The flag has opposite meanings in these helpers. For EqualStrings true ignores case, while
    // for EndsWithText and StartsWithText false does. EqualStrings also takes a set of options in
    // the same place.
    EXPECT_TRUE(EqualStrings("abc", "ABC", true));
    EXPECT_FALSE(EqualStrings("abc", "ABC", false));
    EXPECT_TRUE(EqualStrings("\"abc\"", "ABC", esIgnoreCase | esStripQuotes));
    EXPECT_FALSE(EqualStrings("\"abc\"", "abc", esIgnoreCase));
    EXPECT_FALSE(EqualStrings("é", "É", esIgnoreCase)); // ASCII folding only

    // The text comes first and the ending second. These two checks fail if the arguments are ever
    // swapped.
    EXPECT_FALSE(EndsWithText("ab", "xab", true));
    EXPECT_FALSE(EndsWithText("ab", "xab", false));
    EXPECT_TRUE(EndsWithText("file.TXT", ".txt", false));
    EXPECT_FALSE(EndsWithText("file.TXT", ".txt", true));
    EXPECT_TRUE(StartsWithText("Hello", "hE", false));
    EXPECT_TRUE(IsEnclosedBy("%name%", "%"));
    EXPECT_TRUE(HasWildcards("a?b"));
    EXPECT_FALSE(IsWildcardChar(nullptr));
    // Kept in a named variable because IsWildcardChar takes a pointer into the string, which has
    // to stay alive during the call.
    const QString star = "x*";
    EXPECT_TRUE(IsWildcardChar(star.constData() + 1));
    EXPECT_TRUE(ContainsAnyOf("path/name", "\\/"));

    // Positions count from 1, and 0 means not found. Searching from 3 skips the match at 2 and
    // finds "BC" at 5.
    EXPECT_EQ(PosIgnoreCase("abcABC", "bc", 1), 2);
    EXPECT_EQ(PosIgnoreCase("abcABC", "bc", 3), 5);
    EXPECT_EQ(PosIgnoreCase("abc", "x", 1), 0);
    EXPECT_EQ(LastPos("a.b.c", "."), 4);
    EXPECT_EQ(LastPos("abc", "."), 0);
    // Matches do not overlap, so "aa" is counted twice in "aaaa" and not three times. An empty
    // search text counts as 0.
    EXPECT_EQ(CountSubstringOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountSubstringOccurrences("aaaa", ""), 0);
    EXPECT_EQ(CountCharOccurrences("a,b,,c", ','), 3);
}

TEST(StringUtils, NumericText)
{
    const TFormatSettings saved = FormatSettings();
    // German settings use "." for grouping and "," for decimals, the reverse of what the literals
    // in code suggest. The results below depend on this.
    SetFormatSettings(GermanSettings());
    EXPECT_FALSE(IsNumericText("", true));
    EXPECT_TRUE(IsNumericText("12345", false));
    EXPECT_TRUE(IsNumericText(QString::fromUtf8("١٢٣"), false)); // Arabic-Indic digits
    EXPECT_FALSE(IsNumericText("1.234,5", false));
    EXPECT_TRUE(IsNumericText("1.234,5", true));
    // Separators are allowed here, but a sign is not.
    EXPECT_FALSE(IsNumericText("-1", true));

    EXPECT_DOUBLE_EQ(StrToFloatWithSeparator(" 1.234,5 ", ','), 1234.5);
    // The locale groups with ".", but "." is the separator asked for.
    EXPECT_DOUBLE_EQ(StrToFloatWithSeparator("1.5", '.'), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatWithSeparator("-2,5E3", ','), -2500);
    // Refused are empty text, a wrong or repeated separator, the words nan and inf, and a number
    // too large for a double. The variant with a default returns it in exactly the cases where the
    // other one throws.
    for (const char* bad : {"", "abc", "1,5", "1.5.5", "nan", "inf", "1e999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToFloatWithSeparator(bad, '.'), EConvertError);
        EXPECT_EQ(StrToFloatDefWithSeparator(bad, '.', -7), -7);
    }
    EXPECT_EQ(StrToFloatDefWithSeparator(" 2,25 ", ',', 0), 2.25);
    SetFormatSettings(saved);
}

// Holds a result that is already computed, so the whole table is evaluated before the first
// comparison.
struct Case {
    QString got;
    const char* expected;
};

// Some pairs differ in ways that are easy to miss. RemoveAllLeading ignores case and turns "xXxa"
// into "a", but RemoveAllTrailing respects it and turns "aXx" into "aX". JoinWithSeparator leaves
// exactly one separator whether neither side or one side has it, and adds none if a side is empty.
// Stripping needs the character at both ends, so "\"ab" stays unchanged.
TEST(StringUtils, BuildingAndTrimming)
{
    const Case cases[] = {
        {EnsureTrailingChar("", '\\'), ""},
        {EnsureTrailingChar("C:\\", '\\'), "C:\\"},
        {EnsureTrailingChar("C:", '\\'), "C:\\"},
        {EnsureEnclosingChar("a b", '"'), "\"a b\""},
        {EnsureEnclosingChar("\"a b\"", '"'), "\"a b\""},
        {RemoveLeadingChar("/x", '/'), "x"},
        {RemoveTrailingChar("x/", '/'), "x"},
        {StripEnclosingChar("\"", '"'), ""},
        {StripEnclosingChar("\"ab\"", '"'), "ab"},
        {StripEnclosingChar("\"ab", '"'), "\"ab"},
        {EnsurePrefix("", "sql:"), ""},
        {EnsurePrefix("SQL:x", "sql:"), "SQL:x"},
        {EnsurePrefix("x", "sql:"), "sql:x"},
        {EnsureSuffix("a.TXT", ".txt"), "a.TXT"},
        {RemovePrefix("FILE:x", "file:"), "x"},
        {RemoveSuffix("a.TXT", ".txt"), "a"},
        {RemoveAllLeading("xXxa", "x"), "a"},
        {RemoveAllLeading("abc", ""), "abc"},
        {RemoveAllTrailing("a\\\\\\", "\\"), "a"},
        {RemoveAllTrailing("aXx", "x"), "aX"},
        {RemoveAllTrailing("abc", ""), "abc"},
        {JoinWithSeparator("a", "", "\\"), "a"},
        {JoinWithSeparator("", "b", "\\"), "b"},
        {JoinWithSeparator("a\\", "b", "\\"), "a\\b"},
        {JoinWithSeparator("a", "\\b", "\\"), "a\\b"},
        {JoinWithSeparator("a", "b", "\\"), "a\\b"},
        {JoinWithSeparator("a AND ", "b", " and "), "a AND b"},
        {JoinQuoted({"a", "b"}, ",", "'"), "'a','b'"},
        {JoinQuoted({}, ",", "'"), ""},
        {RepeatString("ab", 3), "ababab"},
        {RepeatString("ab", 0), ""},
        {DoubleEachChar("it's", '\''), "it''s"},
        {CopyBeforeNthChar("a.b.c", '.', 2), "a.b"},
        {CopyBeforeNthChar("a.b.c", '.', 5), "a.b.c"},
        {ExtractAfterLastDelimiter("a\\b\\c.txt", "\\"), "c.txt"},
        {ExtractAfterLastDelimiter("abc", "\\"), "abc"},
        {GetFirstLine("one\r\ntwo"), "one"},
        {GetFirstLine("one"), ""},
        {CleanMenuCaption("&Save_As......"), "Save As"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString(c.expected));

    QString text = "one\r\ntwo\r\nthree";
    DeleteFirstLine(text);
    EXPECT_EQ(text, QString("two\r\nthree"));
    // Without a line break nothing is deleted. GetFirstLine fits this by returning an empty text
    // for the same input.
    QString single = "one";
    DeleteFirstLine(single);
    EXPECT_EQ(single, QString("one"));
}

TEST(StringUtils, Replacing)
{
    EXPECT_EQ(ReplaceAllIgnoreCase("A-a-b", "a", "x"), QString("x-x-b"));
    QString t = "Path PATH path";
    ReplaceInPlace(t, "path", "p");
    EXPECT_EQ(t, QString("p p p"));
    QString a = "a1b2c3";
    ReplaceAllOfArray(a, {"1", "2"}, "#");
    EXPECT_EQ(a, QString("a#b#c3"));
    QString b = "ab";
    // The pairs work on the result of the previous pair, so "ab" becomes "bb" and then "cc".
    ReplaceAllOfArrays(b, {"a", "b"}, {"b", "c"}); // in order: a->b, then b->c
    EXPECT_EQ(b, QString("cc"));
    // Both lists must have the same length, because entries are matched by index.
    EXPECT_THROW(ReplaceAllOfArrays(b, {"a"}, {}), EInvalidArgumentValue);
    EXPECT_EQ(StripChars("a<b>c", "<>"), QString("abc"));

    // A run of line breaks becomes one replacement character, CR and LF count on their own as
    // well, and a null character removes the breaks.
    EXPECT_EQ(ReplaceLineBreaks("a\r\n\r\nb", ' '), QString("a b"));
    EXPECT_EQ(ReplaceLineBreaks("a\rb\nc", ','), QString("a,b,c"));
    EXPECT_EQ(ReplaceLineBreaks("a\r\nb", QChar()), QString("ab"));

    // Covers both ends of the range 0xFDD0 to 0xFDEF and the last two code units. 0xFDF0 is just
    // outside the range and has to survive.
    QString nonChars = "x";
    nonChars += QChar(0xFDD0);
    nonChars += QChar(0xFDEF);
    nonChars += QChar(0xFFFE);
    nonChars += QChar(0xFFFF);
    nonChars += QChar(0xFDF0); // a normal character
    EXPECT_EQ(ReplaceNonCharacters(nonChars, "?"), QString("x????") + QChar(0xFDF0));

    EXPECT_EQ(FormatWithEscapes("a\\tb\\Tc", {}), QString("a\tb\tc"));
    // A doubled backslash is not an escape: the first one stays and the second forms a tab
    // together with the t.
    EXPECT_EQ(FormatWithEscapes("\\\\t", {}), QString("\\\t"));
    EXPECT_EQ(FormatWithEscapes("%s\\n%d", {"x", 5}), QString("x\n5"));
}

TEST(StringUtils, SplitDelimitedQuoted)
{
    struct {
        const char* text;
        QChar delimiter;
        bool trim, keepQuotes;
        QStringList expected;
    } cases[] = {
        {"a, \"b,c\" ,d", ',', true, false, {"a", "b,c", "d"}},
        {"a,\"b,c\",d,", ',', true, false, {"a", "b,c", "d", ""}},
        {"a,\"b,c\",d", ',', false, true, {"a", "\"b,c\"", "d"}},
        {"\"say \"\"hi\"\"\";x", ';', false, false, {"say \"hi\"", "x"}},
        {"\"a\"b;c", ';', false, false, {"a", "b", "c"}},
        {" \"x y\"z ;w", ';', true, false, {"x yz", "w"}},
        {"", ';', true, false, {}},
        {"/a \"/b c\"", ' ', true, false, {"/a", "/b c"}},
    };
    for (const auto& c : cases) {
        // The old entry shows that the list is replaced and not extended.
        QStringList list = {"old"};
        // Text after a closing quote is the delicate case. Without trimming, "a"b;c gives a, b and
        // c, while the trimmed case with "x y"z joins the parts to x yz. A trailing delimiter adds
        // an empty item, but an empty text gives no items at all.
        SplitDelimitedQuoted(c.text, list, c.delimiter, c.trim, c.keepQuotes, '"');
        EXPECT_EQ(list, c.expected) << c.text;
    }

    QStringList list;
    // Unlike the quoted split above, this one drops the empty part after the last delimiter while
    // keeping the empty one in the middle.
    SplitAndTrimToList(" a ; b ;; c ; ", list, ";");
    EXPECT_EQ(list, QStringList({"a", "b", "", "c"}));
}

TEST(StringUtils, RegularExpressions)
{
    EXPECT_TRUE(HasRegExMatch("^ab+c$", "ABBC"));
    EXPECT_FALSE(HasRegExMatch("^ab+c$", "ac"));
    EXPECT_EQ(GetRegExGroup("(\\d+)-(\\d+)", "x 12-34", 2), QString("34"));
    // Group 0 is the whole match. A group number that is too high and a text without a match both
    // give an empty string.
    EXPECT_EQ(GetRegExGroup("(\\d+)-(\\d+)", "x 12-34", 0), QString("12-34"));
    EXPECT_EQ(GetRegExGroup("(\\d+)-(\\d+)", "x 12-34", 3), QString());
    EXPECT_EQ(GetRegExGroup("(\\d+)", "none", 1), QString());
    // The fourth argument turns on case sensitivity, and the fifth lets a dot match a line break.
    // "^" matches at the start of every line, which is why both lines change here.
    EXPECT_EQ(RegExReplace("Ab\nab", "^ab", "x", false, false), QString("x\nx"));
    EXPECT_EQ(RegExReplace("Ab\nab", "^ab", "x", true, false), QString("Ab\nx"));
    EXPECT_EQ(RegExReplace("a\nb", "a.b", "x", true, true), QString("x"));
    EXPECT_EQ(RegExReplace("a\nb", "a.b", "x", true, false), QString("a\nb"));
    // Replacements may name groups as $2, ${1} or \2.
    EXPECT_EQ(RegExReplace("12-34", "(\\d+)-(\\d+)", "$2-${1}", true, false), QString("34-12"));
    EXPECT_EQ(RegExReplace("12-34", "(\\d+)-(\\d+)", "\\2", true, false), QString("34"));
    // A broken pattern throws, so it cannot be mistaken for a text that does not match.
    EXPECT_THROW(HasRegExMatch("(", "x"), ERegularExpressionError);
    EXPECT_THROW(RegExReplace("x", "[", "", true, false), ERegularExpressionError);
}

TEST(StringUtils, InvalidEnumArgumentText)
{
    EXPECT_EQ(EInvalidEnumArgumentException("value").Message(), QString("Invalid enum argument: value"));
}

TEST(CompareTextLogicalTest, SortsNumbersByValue)
{
    EXPECT_LT(CompareTextLogical("file2", "file10"), 0);
    EXPECT_GT(CompareTextLogical("file10", "file2"), 0);
    EXPECT_EQ(CompareTextLogical("File10", "file10"), 0);
    // By character code "B" would come before "a"; the comparison ignores case. Digits sort before
    // letters, and a text sorts before its own extension.
    EXPECT_LT(CompareTextLogical("a", "B"), 0);
    EXPECT_LT(CompareTextLogical("ab1", "abc"), 0);
    EXPECT_LT(CompareTextLogical("x", "x1"), 0);
    // Digit runs compare by value, so img0099 counts as 99 and comes last despite its zeros. For
    // equal numbers the rest decides, which puts 10a before 10b.
    QStringList names = {"img12", "img2", "IMG1", "img10b", "img10a", "img0099"};
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return CompareTextLogical(a, b) < 0; });
    EXPECT_EQ(names, QStringList({"IMG1", "img2", "img10a", "img10b", "img12", "img0099"}));
}
