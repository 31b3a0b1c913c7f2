/*
 * Tests lists of wildcard patterns: how text is split into entries, what the entries match, and
 * how a list is written to and read from INI files and XML. TPatterns compares a single text,
 * whereas TPathPatterns rewrites each pattern and compares it with an object's name or its full
 * path. In both, entries are kept sorted without regard to case, and an entry starting with "<||"
 * is kept in the list but takes no part in matching. What a list without active entries matches
 * depends on a setting of the list, so many tests pass it explicitly.
 */
#include "PatternMatching.h"

#include "Exceptions.h"
#include "TestEnv.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Returns the entries in the order the list keeps them, which is sorted and not as typed.
QStringList Parsed(const QString& text)
{
    TPatterns patterns;
    patterns.AssignFromString(text);
    return patterns.Items();
}

// Uses EXPECT because ASSERT returns without a value and would not compile in a function that
// returns a text.
QString ReadText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

TEST(Patterns, ParsesEverySeparatorForm)
{
    // A blank separates only when no stronger separator is present: "*.tmp *.bak" gives two
    // entries, but "my file.txt;other" keeps its blank, as does "b c" after a tab. "#9" in the
    // text stands for a tab. Blanks before an entry are removed and those after it stay, so " x "
    // becomes "x ". Empty entries vanish, and of entries differing only in case the first spelling
    // stays: "B;a;b;A" gives a and B.
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"*.tmp, *.bak", {"*.bak", "*.tmp"}},
        {"*.tmp *.bak", {"*.bak", "*.tmp"}},
        {"my file.txt;other", {"my file.txt", "other"}},
        {"a#9b", {"a", "b"}},
        {"a\tb c", {"a", "b c"}},
        {"a ,b", {"a ", "b"}},
        {"B;a;b;A", {"a", "B"}},
        {"  ;; x ;", {"x "}},
        {"", {}},
        {"   ", {}},
        {"<||*.doc;*.txt", {"*.txt", "<||*.doc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(QString::fromUtf8(c.text)), c.items) << c.text;
}

TEST(Patterns, KeepsListsLongerThanNineThousandCharacters)
{
    QStringList typed;
    // Each entry has 16 characters, and with ", " between them the text comes to 35998. The
    // numbers are padded to four digits so that sorting as text equals sorting by number and
    // folder1999 comes last.
    for (int i = 0; i < 2000; ++i)
        typed << QStringLiteral("folder%1/*.ext").arg(i, 4, 10, QLatin1Char('0'));
    const QString text = typed.join(QStringLiteral(", "));
    ASSERT_GT(text.size(), 20000);
    const QStringList items = Parsed(text);
    EXPECT_EQ(items.size(), 2000);
    EXPECT_EQ(items.last(), QStringLiteral("folder1999/*.ext"));
}

TEST(Patterns, DerivedFlagsFollowEntriesAndEmptySetting)
{
    // The setting decides only while no entry is active, so "*.txt" ignores it. A list of disabled
    // entries with the setting off matches nothing, yet MatchesNothing is true only for the truly
    // empty list. Likewise "*.*" matches the sample without counting as a pattern that matches
    // all.
    const struct {
        const char* text;
        bool emptyMatchesAll, matchesAll, matchesNothing, matchesSample;
    } cases[] = {
        {"", true, true, false, true},          {"", false, false, true, false},
        {"<||a;<||b", true, true, false, true}, {"<||a;<||b", false, false, false, false},
        {"*", false, true, false, true},        {"*.*", false, false, false, true},
        {"*.txt", true, false, false, false},
    };
    for (const auto& c : cases) {
        TPatterns patterns(QStringLiteral("P"), c.emptyMatchesAll);
        patterns.AssignFromString(QString::fromUtf8(c.text));
        EXPECT_EQ(patterns.MatchesAll(), c.matchesAll) << c.text << c.emptyMatchesAll;
        EXPECT_EQ(patterns.MatchesNothing(), c.matchesNothing) << c.text << c.emptyMatchesAll;
        EXPECT_EQ(patterns.Matches(QStringLiteral("report.doc")), c.matchesSample)
            << c.text << c.emptyMatchesAll;
    }

    // Changing the setting afterwards counts for a list of disabled entries too.
    TPatterns disabled(QStringLiteral("P"), false);
    disabled.AssignFromString(QStringLiteral("<||*.doc"));
    EXPECT_FALSE(disabled.Matches(QStringLiteral("x")));
    // No entry changes between the two calls, so the answer must follow the setting and not a
    // result kept from before.
    disabled.SetEmptyPatternsMatchAll(true);
    EXPECT_TRUE(disabled.Matches(QStringLiteral("x")));
}

TEST(Patterns, MatchesWithShellWildcardRules)
{
    // A variable between percent signs is replaced by its value, so %HM_PATTERN_DIR% acts like the
    // bare word "cache" and matches /x/cache/y.
    setenv("HM_PATTERN_DIR", "cache", 1);
    // As in a Windows shell, "*." means a name without an extension, and "*.*" also accepts
    // README, which has no dot. A word without wildcards matches the whole text or one whole part
    // of a path, so "temp" finds /a/temp/b.txt but not /a/temporary. Slash and backslash are
    // equal. The characters of the "<||" marker are ordinary elsewhere, as in "a<b|c*". Case is
    // ignored for letters outside ASCII too. The last row has many stars and no final b, which
    // would take a naively backtracking matcher extremely long.
    const struct {
        const char* patterns;
        const char* text;
        bool expected;
    } cases[] = {
        {"*.TXT", "readme.txt", true},
        {"*.txt", "README.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"x*.*", "xyz", true},
        {"x*.*", "yz.txt", false},
        {"*.doc,*.txt", "notes.txt", true},
        {"temp", "temp", true},
        {"temp", "/a/temp", true},
        {"temp", "/a/temp/b.txt", true},
        {"temp", "C:\\a\\temp", true},
        {"temp", "C:\\a\\temp\\b.txt", true},
        {"temp", "/a/temporary", false},
        {"temp", "C:\\a\\temporary", false},
        {"*\\temp\\*", "/x/temp/y", true},
        {"%HM_PATTERN_DIR%", "/x/cache/y", true},
        {"<||*.txt;*.doc", "a.txt", false},
        {"<||*.txt;*.doc", "<||a.txt", false},
        {"a<b|c*", "a<b|c.txt", true},
        {"*.ÄPFEL", "grün.äpfel", true},
        {"ÉTÉ?", "été1", true},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto& c : cases) {
        TPatterns patterns;
        patterns.AssignFromString(QString::fromUtf8(c.patterns));
        EXPECT_EQ(patterns.Matches(QString::fromUtf8(c.text)), c.expected) << c.patterns << " / " << c.text;
    }
}

TEST(Patterns, AutoWildcardOffMatchesWholeTextOnly)
{
    TPatterns patterns;
    patterns.AssignFromString(QStringLiteral("temp"));
    EXPECT_TRUE(patterns.Matches(QStringLiteral("/a/temp")));
    patterns.SetAutoWildcard(false);
    EXPECT_FALSE(patterns.Matches(QStringLiteral("/a/temp")));
    // Comparing the whole text still ignores case.
    EXPECT_TRUE(patterns.Matches(QStringLiteral("TEMP")));

    // The copy takes over the wildcard setting along with the entries.
    TPatterns copy(patterns, false);
    EXPECT_FALSE(copy.AutoWildcard());
    EXPECT_FALSE(copy.Matches(QStringLiteral("/a/temp")));
}

TEST(Patterns, MatchesGivenPatternAndGetMatchingPattern)
{
    EXPECT_TRUE(TPathPatterns::MatchesGivenPattern(QStringLiteral("README"), QStringLiteral("*.")));
    EXPECT_FALSE(TPathPatterns::MatchesGivenPattern(QStringLiteral("a.txt"), QStringLiteral("*.")));
    EXPECT_TRUE(TPathPatterns::MatchesGivenPattern(QStringLiteral("a.txt"), QStringLiteral("*.doc;*.txt")));
    // The blank after the semicolon does not become part of the second pattern.
    EXPECT_TRUE(TPathPatterns::MatchesGivenPattern(QStringLiteral("a.txt"), QStringLiteral("*.doc; *.txt")));
    // An empty pattern matches nothing here, unlike an empty list whose setting lets it match all.
    EXPECT_FALSE(TPathPatterns::MatchesGivenPattern(QStringLiteral("a.txt"), QString()));

    TPatterns patterns;
    patterns.AssignFromString(QStringLiteral("b*;<||*;*.txt"));
    // Both "*.txt" and "b*" fit b.txt. The first in sorted order is returned, although "b*" was
    // typed first. The disabled "<||*" would fit anything but is passed over, so "zzz" gets an
    // empty text.
    EXPECT_EQ(patterns.GetMatchingPattern(QStringLiteral("b.txt")), QStringLiteral("*.txt"));
    EXPECT_EQ(patterns.GetMatchingPattern(QStringLiteral("banana")), QStringLiteral("b*"));
    EXPECT_EQ(patterns.GetMatchingPattern(QStringLiteral("zzz")), QString());
}

TEST(Patterns, MakesPatternsUniversal)
{
    const struct {
        const char* pattern;
        const char* universal;
        bool fullPath;
    } cases[] = {
        {"temp", "*temp*", false},         {"\"temp\"", "temp", false},
        {"*.doc", "*.doc", false},         {"temp\\", "*\\temp\\*", true},
        {"temp/", "*/temp/*", true},       {"\\temp", "*\\temp*", true},
        {"*temp\\x", "*\\temp\\x*", true}, {"C:\\temp", "C:\\temp*", true},
        {"/var/tmp", "/var/tmp*", true},   {"\\\\srv\\share\\*.doc", "\\\\srv\\share\\*.doc", true},
        {"\"a\\b\"", "*\\a\\b", true},     {"", "", false},
    };
    for (const auto& c : cases) {
        // Starts with the opposite of the expected value, so the check fails if the function
        // leaves the flag untouched.
        bool fullPath = !c.fullPath;
        EXPECT_EQ(TPathPatterns::MakePatternUniversal(QString::fromUtf8(c.pattern), fullPath),
                  QString::fromUtf8(c.universal))
            << c.pattern;
        EXPECT_EQ(fullPath, c.fullPath) << c.pattern;
    }

    TPatternTargets targets;
    // The quotes keep "x;y" together as one entry and are then dropped. The targets collect what
    // all entries need: "temp/" calls for the full path, the other two for the name.
    EXPECT_EQ(TPathPatterns::MakePatternsUniversal(QStringLiteral("*.doc;temp/;\"x;y\""), targets),
              QStringLiteral("*.doc;*/temp/*;x;y"));
    EXPECT_TRUE(targets == TPatternTargets({ptaObjectName, ptaFullPath}));
    TPatternTargets nameOnly;
    EXPECT_EQ(TPathPatterns::MakePatternsUniversal(QStringLiteral("a"), nameOnly), QStringLiteral("*a*"));
    EXPECT_TRUE(nameOnly == TPatternTargets({ptaObjectName}));
}

TEST(Patterns, PathPatternsMatchNameOrFullPath)
{
    // Without a separator the pattern looks at the name alone, so "temp" finds Temporary.doc but
    // not a.txt inside /temp. With one it looks at the path: "temp/" requires something after the
    // folder, which /a/temp lacks, and "/var/tmp" must stand at the very start, so /home/var/tmp/x
    // fails.
    const struct {
        const char* patterns;
        const char* name;
        const char* path;
        bool expected;
    } cases[] = {
        {"temp", "Temporary.doc", "/d/Temporary.doc", true},
        {"temp", "a.txt", "/temp/a.txt", false},
        {"\"temp\"", "temp", "/d/temp", true},
        {"\"temp\"", "temp2", "/d/temp2", false},
        {"temp/", "b.txt", "/a/temp/b.txt", true},
        {"temp/", "b.txt", "C:\\a\\temp\\b.txt", true},
        {"temp\\", "b.txt", "/a/temp/b.txt", true},
        {"temp/", "temp", "/a/temp", false},
        {"/var/tmp", "x", "/var/tmp/x", true},
        {"/var/tmp", "x", "/home/var/tmp/x", false},
        {"*.*", "README", "/d/README", true},
        {"<||*", "a", "/a", false},
    };
    for (const auto& c : cases) {
        TPathPatterns patterns;
        patterns.AssignFromString(QString::fromUtf8(c.patterns));
        EXPECT_EQ(patterns.Matches(QString::fromUtf8(c.name), QString::fromUtf8(c.path)), c.expected)
            << c.patterns << " / " << c.path;
    }
}

TEST(Patterns, TextsCopiesAndEquality)
{
    TPatterns patterns(QStringLiteral("ExcludeFilter"), true);
    patterns.AssignFromString(QStringLiteral("my file.txt;<||x;say\"hi\""));
    // Entries that contain a blank or a quote are put in quotes, and inner quotes are doubled. The
    // disabled entry is included here but left out of the text checked next.
    EXPECT_EQ(patterns.SpaceText(), QStringLiteral("<||x \"my file.txt\" \"say\"\"hi\"\"\""));
    EXPECT_EQ(patterns.DelimitedTextNoUnchecked(), QStringLiteral("my file.txt;say\"hi\""));

    // The true asks for active entries only. The disabled one is dropped, which is enough to make
    // the two lists unequal.
    TPatterns active(patterns, true);
    EXPECT_EQ(active.Name(), QStringLiteral("ExcludeFilter"));
    EXPECT_EQ(active.Items(), QStringList({"my file.txt", "say\"hi\""}));
    EXPECT_FALSE(active.Equals(&patterns));

    TPatterns other(QStringLiteral("Other"), true);
    // Equality ignores case, the order of typing and the list's name, but not the setting for
    // empty lists, as the change below shows.
    other.AssignFromString(QStringLiteral("SAY\"HI\",<||X;MY FILE.TXT"));
    EXPECT_TRUE(other.Equals(&patterns));
    other.SetEmptyPatternsMatchAll(false);
    EXPECT_FALSE(other.Equals(&patterns));
    EXPECT_FALSE(patterns.Equals(nullptr));

    // An empty text is not added, and the current count of 3 comes back. A duplicate in another
    // case returns the index of the entry already there, 1, so the count stays 3 and the valid
    // indexes are 0 to 2.
    EXPECT_EQ(patterns.Add(QString()), 3);
    EXPECT_EQ(patterns.Add(QStringLiteral("MY FILE.TXT")), 1);
    EXPECT_EQ(patterns.Count(), 3);
    EXPECT_THROW(patterns.Delete(3), EInvalidArgumentValue);
}

TEST(Patterns, IniSectionRoundTripKeepsOtherSections)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("patterns-ini"));
    const QString file = TestEnv::writeFile(dir + QStringLiteral("/filters.ini"),
                                            "[Before]\nkeep=1\n[Exclude]\nold=\n[After]\nalso=2\n");
    TPatterns patterns(QStringLiteral("Exclude"), false);
    patterns.AssignFromString(QStringLiteral("*.tmp;<||*.bak;a=b;Grüße/*"));
    // The section is replaced as a whole and in its place: "old" disappears while the sections
    // around it stay as they were. Each entry is written as a key with an empty value.
    patterns.SaveToIniFile(file, QStringLiteral("Exclude"));
    EXPECT_EQ(ReadText(file),
              QStringLiteral("[Before]\nkeep=1\n[Exclude]\n*.tmp=\n<||*.bak=\na=b=\nGrüße/*=\n"
                             "[After]\nalso=2\n"));

    TPatterns loaded(QStringLiteral("Exclude"), false);
    // The section name is found in any case. The entry "a=b" is stored as "a=b=", so a reader has
    // to cut at the last equals sign to get it back.
    loaded.LoadFromIniFile(file, QStringLiteral("exclude"));
    EXPECT_EQ(loaded.Items(), patterns.Items());

    TPatterns empty(QStringLiteral("Exclude"), false);
    // Saving an empty list removes the section together with its header.
    empty.SaveToIniFile(file, QStringLiteral("Exclude"));
    EXPECT_EQ(ReadText(file), QStringLiteral("[Before]\nkeep=1\n[After]\nalso=2\n"));

    // A missing file is no error on loading, and the entries held before are cleared. Saving into
    // a folder that does not exist does raise one.
    loaded.LoadFromIniFile(dir + QStringLiteral("/missing.ini"), QStringLiteral("Exclude"));
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_THROW(patterns.SaveToIniFile(dir + QStringLiteral("/no/such/dir/x.ini"), QStringLiteral("S")),
                 EOSError);
}

TEST(Patterns, XmlFormRoundTrip)
{
    TPatterns patterns(QStringLiteral("IncludeFilter"), true);
    patterns.AssignFromString(QStringLiteral("*.txt;<||*.doc;a&b<c"));
    // XML 1.0 does not allow this control character even in escaped form, so it is written as the
    // replacement character U+FFFD.
    patterns.Add(QStringLiteral("bell\x07"));

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Root"));
    doc.appendChild(root);
    patterns.WriteToXMLNode(root);
    // An indent of -1 makes Qt write no line breaks at all, so the text can be compared directly
    // with the output of the stream writer.
    const QString xml = doc.toString(-1);
    EXPECT_EQ(xml,
              QStringLiteral("<Root><IncludeFilter><pattern>*.txt</pattern><pattern>&lt;||*.doc</pattern>"
                             "<pattern>a&amp;b&lt;c</pattern><pattern>bell\uFFFD</pattern></IncludeFilter>"
                             "</Root>"));

    QString streamed;
    QXmlStreamWriter writer(&streamed);
    writer.writeStartElement(QStringLiteral("Root"));
    patterns.WriteToXMLStream(writer);
    writer.writeEndElement();
    EXPECT_EQ(streamed, xml);

    QDomDocument reread;
    ASSERT_TRUE(reread.setContent(streamed));
    TPatterns loaded(QStringLiteral("IncludeFilter"), true);
    // Takes the parent element and finds the list's own child element by its name.
    loaded.ReadFromXMLNode(reread.documentElement());
    QStringList expected = patterns.Items();
    // The control character was lost in writing, so the reloaded list can equal the original only
    // after the same replacement.
    expected.replaceInStrings(QStringLiteral("\x07"), QStringLiteral("\uFFFD"));
    EXPECT_EQ(loaded.Items(), expected);

    TPatterns unnamed;
    // The list's name becomes the element name, so a list without one cannot be written.
    EXPECT_THROW(unnamed.WriteToXMLNode(root), EInvalidArgumentValue);
}

} // namespace
