#include "FilterMask.h"

#include <gtest/gtest.h>

TEST(FilterMaskTest, MatchesAsTheShellDoes)
{
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"readme", "*.", true},
        {"a.txt", "*.", false},
        {"a.", "*.", true},
        {"a.txt", "*.*", true},
        {"abc", "*.*", true},
        {".bashrc", "*.*", true},
        {"a.txt", "*.TXT", true},
        {"a.txt", "*.doc;*.txt", true},
        {"a.txt", "*.doc; *.rtf", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"photo.jpeg", "*.jpg", false},
        {"x.tar.gz", "*.gz", true},
        {"data", "d*a", true},
        {"d", "d*a", false},
        {"anything", "*", true},
        {"abc", "abc", true},
        {"abcd", "abc", false},
        {"a.b.c", "*.b.*", true},
        {"name", "", false},
        {"a.txt", " *.txt ", true},
        {"a.txt", " ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFilterMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST(FilterMaskTest, CaseIsSignificantOnlyWhenAsked)
{
    EXPECT_TRUE(PathMatchSpec("Report.DOC", "report.doc"));
    EXPECT_FALSE(PathMatchSpec("Report.DOC", "report.doc", Qt::CaseSensitive));
}

TEST(FilterMaskTest, LongNamesDoNotExhaustTheMatcher)
{
    const QString name(20000, u'a');
    EXPECT_FALSE(PathMatchSpec(name, "*a*a*a*a*b"));
    EXPECT_TRUE(PathMatchSpec(name + "b", "*a*a*a*a*b"));
}

TEST(FilterMaskTest, ExtendAllFilesMask)
{
    EXPECT_EQ(ExtendAllFilesMask("*.*"), "*.*.*");
    EXPECT_EQ(ExtendAllFilesMask("A*.*"), "A*.*.*");
    EXPECT_EQ(ExtendAllFilesMask("*.txt"), "*.txt");
    EXPECT_EQ(ExtendAllFilesMask("*"), "*");
}

namespace {

// A plain wildcard match, written the obvious recursive way.
bool PlainMatch(QStringView name, QStringView mask)
{
    if (mask.isEmpty())
        return name.isEmpty();
    if (mask.front() == u'*')
        return PlainMatch(name, mask.mid(1)) || (!name.isEmpty() && PlainMatch(name.mid(1), mask));
    return !name.isEmpty() && (mask.front() == u'?' || mask.front() == name.front()) &&
           PlainMatch(name.mid(1), mask.mid(1));
}

// Every text of up to four characters from the alphabet.
QStringList Texts(const QString& alphabet)
{
    QStringList texts{QString()};
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].size() < 4)
            for (QChar c : alphabet)
                texts << texts[i] + c;
    return texts;
}

} // namespace

// A database's LIKE knows only plain masks: together they must match what the
// mask matches, "*.*" also a name without ".", "a.*" also "a".
TEST(FilterMaskTest, PlainMasksMatchWhatTheMaskMatches)
{
    EXPECT_EQ(PlainMasks("a.*"), (QStringList{"a.*", "a"}));
    EXPECT_EQ(PlainMasks("*.txt"), QStringList{"*.txt"});
    for (const QString& mask : Texts("a.*?")) {
        const QStringList plain = PlainMasks(mask);
        for (const QString& name : Texts("ab.")) {
            bool any = false;
            for (const QString& p : plain)
                any = any || PlainMatch(name, p);
            EXPECT_EQ(any, PathMatchSpec(name, mask, Qt::CaseSensitive)) << qPrintable(name + " / " + mask);
        }
    }
    EXPECT_EQ(MaskListParts(" *.a ; ;b"), (QStringList{"*.a", "b"}));
}
