// The checked-path list: an entry holds everything below it by whole
// segments, stays minimal, and answers checked, mixed or unchecked.
#include "CheckedPathList.h"

#include <gtest/gtest.h>

TEST(CheckedPathList, StatesByWholeSegments)
{
    TCheckedPathList list;
    list.Add("/data/a/b");
    list.Add("/data/c.txt");
    const struct {
        const char* path;
        TCheckState state;
    } cases[] = {
        {"/data/a/b", TCheckState::csCheckedNormal},
        {"/data/a/b/", TCheckState::csCheckedNormal},
        {"/data/a/b/deep/x.txt", TCheckState::csCheckedNormal},
        {"/data/a", TCheckState::csMixedNormal},
        {"/data", TCheckState::csMixedNormal},
        {"/", TCheckState::csMixedNormal},
        // A text prefix is no folder above.
        {"/data/a/bc", TCheckState::csUncheckedNormal},
        {"/data/a/b.txt", TCheckState::csUncheckedNormal},
        {"/data/c.txt", TCheckState::csCheckedNormal},
        {"/data/c", TCheckState::csUncheckedNormal},
        {"/other", TCheckState::csUncheckedNormal},
        // A folder's own files: mixed while anything in it is listed.
        {"/data/a/*.*", TCheckState::csMixedNormal},
        {"/data/*.*", TCheckState::csMixedNormal},
        {"/data/a/b/*.*", TCheckState::csCheckedNormal},
        {"/other/*.*", TCheckState::csUncheckedNormal},
        // Paths in the stored share form keep their own rules.
        {"//server/share", TCheckState::csUncheckedNormal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.StateOf(c.path), c.state) << c.path;
    EXPECT_EQ(list.CoveringEntry("/data/a/b/deep"), "/data/a/b");
    EXPECT_TRUE(list.CoveringEntry("/data/a").isEmpty());
}

TEST(CheckedPathList, StaysMinimal)
{
    TCheckedPathList list;
    list.Add("/data/a/b/one");
    list.Add("/data/a/bc");
    list.Add("/data/a/b/two.txt");
    // Held by an entry: not added again.
    list.Add("/data/a/b");
    EXPECT_EQ(list.Add("/data/a/b/one/below"), -1);
    EXPECT_EQ(list.Strings(), QStringList({"/data/a/b", "/data/a/bc"}));

    list.Add("/data");
    EXPECT_EQ(list.Strings(), QStringList({"/data"}));

    list.Add("/other/x");
    list.Add("/other/y");
    list.RemoveWithSubEntries("/other");
    EXPECT_EQ(list.Strings(), QStringList({"/data"}));
    // Removing below an entry leaves the entry: the caller splits it.
    list.RemoveWithSubEntries("/data/a");
    EXPECT_EQ(list.Strings(), QStringList({"/data"}));
}
