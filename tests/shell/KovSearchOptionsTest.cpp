/*
 * Runs made-up folder entries through a single search options object and changes its settings step
 * by step. The settings add up, so an expectation further down depends on the calls above it.
 */
#include "KovSearchOptions.h"
#include "FolderReader.h"

#include <gtest/gtest.h>

namespace {

TFolderEntry entry(const char* name, qint64 size, bool folder = false)
{
    TFolderEntry e;
    e.RawName = name;
    e.Size = size;
    e.Attributes = folder ? FileAttr::Directory : 0;
    // Hidden follows from the leading dot, as is usual on Unix.
    if (name[0] == '.')
        e.Attributes |= FileAttr::Hidden;
    e.WriteTime = 133000000000000000ULL;
    return e;
}

TEST(SearchOptionsTest, PatternsSizesKindsAndDates)
{
    TKovSearchOptions o;
    EXPECT_TRUE(o.Matches(entry("anything", 0), "/d/"));
    o.SetFilter(" report ; *.txt");
    // The filter is split at semicolons, trimmed and sorted, so "*.txt" comes first although it
    // was typed last. A word without a wildcard gets an asterisk on both sides until automatic
    // wildcards are turned off.
    EXPECT_EQ(o.FilterList(), QStringList({"*.txt", "*report*"}));
    EXPECT_TRUE(o.Matches(entry("my report 2", 1), "/d/"));
    o.SetAutoWildcard(false);
    EXPECT_EQ(o.FilterList(), QStringList({"*.txt", "report"}));
    EXPECT_FALSE(o.Matches(entry("my report 2", 1), "/d/"));
    EXPECT_TRUE(o.Matches(entry("report", 1), "/d/"));
    o.SetFilter("");
    EXPECT_EQ(o.Filter(), "*");
    o.SetFilesAndFolders(TFilesFolders::ffFilesOnly);
    EXPECT_FALSE(o.Matches(entry("x.txt", 0, true), "/d/"));
    EXPECT_FALSE(o.Matches(entry("..", 0), "/d/"));
    o.MinFileSize = 10;
    o.MaxFileSize = 20;
    EXPECT_FALSE(o.Matches(entry("a", 9), "/d/"));
    // Both limits are set by now, and the upper one is inclusive: 20 passes, 21 does not.
    EXPECT_TRUE(o.Matches(entry("a", 20), "/d/"));
    EXPECT_FALSE(o.Matches(entry("a", 21), "/d/"));
    EXPECT_FALSE(o.Matches(entry(".h", 15), "/d/"));
    o.IncludeHidden = true;
    EXPECT_TRUE(o.Matches(entry(".h", 15), "/d/"));
    o.SetLastWriteDateMin(1.0);
    EXPECT_TRUE(o.Matches(entry("a", 15), "/d/"));
    o.SetLastWriteDateMin(80000.0); // far in the future
    EXPECT_FALSE(o.Matches(entry("a", 15), "/d/"));
}

} // namespace
