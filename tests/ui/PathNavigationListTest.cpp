/*
 * Drives a path history the way a folder window would. Navigate hands back the target path and
 * moves the index, and the next Add, which reports the folder change that move caused, is
 * swallowed instead of recorded. The tests therefore follow a successful Navigate with an Add
 * before they look at the list, the index or the hints.
 */
#include "PathNavigationList.h"

#include <gtest/gtest.h>

TEST(PathNavigationList, BackTwiceThenANewPathDropsTheForwardHistory)
{
    TPathNavigationList list;
    EXPECT_FALSE(list.CanNavigate(false));
    EXPECT_EQ(list.Navigate(false), "");
    for (const char* p : {"/A", "/B", "/C"})
        list.Add(p);
    EXPECT_EQ(list.Navigate(false), "/B");
    list.Add("/B"); // the folder change that followed: not recorded
    EXPECT_EQ(list.Navigate(false), "/A");
    list.Add("/A");
    EXPECT_EQ(list.Count(), 3);
    list.Add("/D"); // the next change is recorded
    // The index stood at 0 (/A), so adding /D first cuts /B and /C and then appends: three entries
    // become two.
    EXPECT_EQ(list.List(), QStringList({"/A", "/D"}));
    EXPECT_EQ(list.NavigationIndex(), 1);
    EXPECT_FALSE(list.CanNavigate(true));
    EXPECT_TRUE(list.CanNavigate(false));
}

TEST(PathNavigationList, RemoveMatchesAtAPathBoundaryAndKeepsTheCurrentPath)
{
    TPathNavigationList list;
    for (const char* p : {"/data/a", "/data/ab", "/data/a/x", "/other", "/data/c"})
        list.Add(p);
    list.Navigate(false); // current: /other
    list.Add("/other");
    // Entries 0 and 2 go, while /data/ab stays because no separator follows the matched text. Both
    // lay before /other, whose index drops from 3 to 1.
    list.Remove("/data/a");
    EXPECT_EQ(list.List(), QStringList({"/data/ab", "/other", "/data/c"}));
    EXPECT_EQ(list.List().at(list.NavigationIndex()), "/other");
    list.Remove("/Other"); // POSIX paths: case counts
    EXPECT_EQ(list.Count(), 3);
    // The current and every later entry go: the last one left is current.
    list.Remove("/other");
    list.Remove("/data/c");
    EXPECT_EQ(list.List(), QStringList({"/data/ab"}));
    EXPECT_EQ(list.NavigationIndex(), 0);
}

TEST(PathNavigationList, Hints)
{
    TPathNavigationList list;
    EXPECT_EQ(list.GetNavigationHint(true), "Navigation in this direction is not possible");
    const QString longPath = "/srv/storage/projects/archive/2024/reports";
    for (const QString& p :
         {QString("/srv/short"), longPath, QString("/srv/storage/projects/archive/2024/*.*")})
        list.Add(p);
    list.Navigate(false);
    list.Add(longPath);
    // A short path is quoted whole; the 42 characters of longPath are cut to the last folder,
    // "reports", and a path ending in a mask reads "Files".
    EXPECT_EQ(list.GetNavigationHint(false), "Back to \"/srv/short\"");
    EXPECT_EQ(list.GetNavigationHint(true), "Forward to \"Files\"");
    list.Navigate(true);
    list.Add("");
    EXPECT_EQ(list.GetNavigationHint(false), "Back to \"reports\"");
}
