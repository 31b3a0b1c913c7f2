/*
 * Checks TKovPathList, which keeps paths sorted and without duplicates, and compares letter case
 * by path style. Further tests cover its events, its zero-separated buffer, its existence and
 * network checks, and its static path helpers. Network detection depends on the mount table, which
 * one test replaces for a while.
 */
#include "PathList.h"
#include "MountTable.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

TEST(PathListTest, SortedWithoutDuplicatesAndCaseByStyle)
{
    TKovPathList list;
    list.Add("/b");
    list.Add("/a/");
    list.Add("/a");
    list.Add("/A");
    list.Add("C:\\X");
    list.Add("c:\\x\\");
    list.Add("C:");
    list.Add("\\\\*");
    // Eight additions leave six entries: a trailing delimiter or, for Windows paths, letter case
    // makes no new entry, and "C:" gains its backslash.
    EXPECT_EQ(list.Strings(), QStringList({"/A", "/a", "/b", "\\\\*", "C:\\", "C:\\X"}));
    EXPECT_EQ(list.IndexOfPath("/b/"), 2);
    EXPECT_EQ(list.IndexOfPath("c:\\X"), 5);
    EXPECT_FALSE(list.ContainsPath("/B"));
    EXPECT_TRUE(list.Remove("C:\\"));
    EXPECT_FALSE(list.Remove("C:\\"));
    // One path not found makes the result false, yet "/a" has been removed.
    EXPECT_FALSE(list.Remove(QStringList({"/a", "/nothing"})));
    EXPECT_EQ(list.Strings(), QStringList({"/A", "/b", "\\\\*", "C:\\X"}));
}

TEST(PathListTest, EventsAndBuffer)
{
    TKovPathList list("/b;/a");
    QStringList events;
    list.OnAdd = [&](const QString& p, int i) { events << "+" + p + QString::number(i); };
    list.OnRemove = [&](const QString& p, int i) { events << "-" + p + QString::number(i); };
    // Each path ends with a zero, and two more close the buffer. An empty list is just those two.
    const std::vector<char16_t> expected = {u'/', u'a', 0, u'/', u'b', 0, 0, 0};
    EXPECT_EQ(list.StringPointer(), expected);
    list.Add("/c");
    list.Put(0, "/d");
    list.Clear();
    // Put removes "/a" at 0 and adds "/d" at its sorted place 2, not at 0. Clear removes from the
    // end, so the reported indexes stay valid.
    EXPECT_EQ(events, QStringList({"+/c2", "-/a0", "+/d2", "-/d2", "-/c1", "-/b0"}));
    EXPECT_EQ(list.StringPointer(), std::vector<char16_t>({0, 0}));
}

TEST(PathListTest, CheckIfExistsAndNetworkPaths)
{
    const QString dir = TestEnv::makeTempDir("pathlist");
    TKovPathList list;
    list.CheckIfExists = true;
    EXPECT_EQ(list.Add(dir + "/missing"), -1);
    EXPECT_EQ(list.Add(dir), 0);
    EXPECT_FALSE(list.ContainsNetworkPath());
    TMountTable::SetFixture(
        "27 1 254:0 / / rw - ext4 /dev/vda rw\n102 27 0:52 / /mnt/nfs rw - nfs4 nas:/e rw\n");
    TKovPathList net;
    net.Add("/home/x");
    EXPECT_FALSE(net.ContainsNetworkPath());
    net.Add("/mnt/nfs/x");
    net.Remove("/mnt/nfs/x");
    // Still true after the removal, so it does not mean that a network path is in the list now.
    EXPECT_TRUE(net.ContainsNetworkPath());
    TMountTable::ClearFixture();
    EXPECT_TRUE(net.AllItemsSubpathOf("/home"));
    // "/hom" is merely the beginning of the text, not a parent folder.
    EXPECT_FALSE(net.AllItemsSubpathOf("/hom"));
}

TEST(PathListTest, ClassFunctions)
{
    EXPECT_TRUE(TKovPathList::IsUncServer("\\\\server"));
    EXPECT_TRUE(TKovPathList::IsUncServer("\\\\server\\"));
    EXPECT_TRUE(TKovPathList::IsUncServer("//server"));
    EXPECT_FALSE(TKovPathList::IsUncServer("\\\\server\\share"));
    EXPECT_FALSE(TKovPathList::IsUncServer("\\\\"));
    EXPECT_TRUE(TKovPathList::StartsWithDriveLetter("c:\\"));
    EXPECT_FALSE(TKovPathList::StartsWithDriveLetter("C:"));
    EXPECT_FALSE(TKovPathList::StartsWithDriveLetter("/x"));
    QString folder;
    EXPECT_EQ(TKovPathList::SplitPath("C:\\a\\b.txt", folder), "b.txt");
    EXPECT_EQ(folder, "C:\\a\\");
    EXPECT_EQ(TKovPathList::SplitPath("/a/b", folder), "b");
    EXPECT_EQ(folder, "/a/");
    // Without a delimiter, the split falls after the drive colon.
    EXPECT_EQ(TKovPathList::SplitPath("C:x", folder), "x");
    EXPECT_EQ(folder, "C:");
    EXPECT_EQ(TKovPathList::SplitPathByDelimiter("/a//b/", "/"), QStringList({"a", "b"}));
}
