/*
 * Pins down wildcard matching in MatchesFilterMask and PathMatchSpec, and the mask rewriting of
 * ExtendAllFilesMask. A table of names and masks covers the special forms, and the remaining tests
 * cover case, long names and rewriting.
 */
#include "FilterMask.h"

#include <gtest/gtest.h>

// Semicolons separate alternatives and blanks around a mask are ignored. "*." takes names without
// an extension, "*.*" also takes names without a dot, and an empty mask matches nothing.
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
    // With no b to find, naive backtracking would try every placement of the four a's among 20000
    // letters.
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
