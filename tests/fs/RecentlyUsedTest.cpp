/*
 * Checks the bounded lists of recently used strings and paths: which entry drops out, what counts
 * as the same entry, which paths are accepted, and how a list survives a trip through an XML
 * options file. The last test follows added paths into the desktop's own list of recent documents,
 * which is located through XDG_DATA_HOME. Each test has its own temporary folder, removed at the
 * end.
 */
#include "RecentlyUsed.h"

#include "OptionsReaderWriter.h"

#include "TestEnv.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class RecentlyUsedTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("recent"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    // Gives a new object on the same file with each call, so a second one sees what has been
    // saved, not what the first still holds in memory.
    TXMLOptionsReaderWriter Options()
    {
        return TXMLOptionsReaderWriter(dir + "/o.config", "Root", false, true, 0, true);
    }
    QString dir;
};

TEST_F(RecentlyUsedTest, BoundedAndCaseBlind)
{
    TRecentlyUsedStrings list(3);
    EXPECT_EQ(list.GetNewest(), "");
    list.AddEntry("a", 1);
    list.AddEntry("b", 2);
    list.AddEntry("c", 3);
    // The fourth entry in a list of three pushes out "a", which has the oldest stamp.
    list.Add("d");
    EXPECT_EQ(list.Texts(), QStringList({"b", "c", "d"}));
    // Matches "b" and renews it instead of adding a fourth entry, which leaves "c" as the oldest.
    list.Add("B");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetOldest(), "c");
    EXPECT_EQ(list.GetNewest(), "b"); // refreshed, text kept as first given
    list.AddEntry("", 5);
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(RecentlyUsedTest, PathsMustExistUnlessOld)
{
    TRecentlyUsedPaths paths(10);
    paths.Add(dir + "/missing");
    EXPECT_EQ(paths.Count(), 0);
    // A stamp one day back marks the entry as old, and such an entry is taken without its path
    // having to exist.
    paths.AddEntry(dir + "/missing", Now() - 1);
    EXPECT_EQ(paths.Count(), 1);
    // These three are accepted on top of the old entry, which makes four: the first is reduced to
    // the folder itself, while the network path and the wildcard pattern need not exist.
    paths.Add(dir + "/./");
    paths.Add("//server/share/x");
    paths.Add(dir + "/*.txt");
    EXPECT_EQ(paths.Count(), 4);
    EXPECT_TRUE(paths.Contains(dir));
    QDir().mkpath(dir + "/Case");
    paths.Add(dir + "/Case");
    paths.Add(dir + "/case"); // another folder here, and missing
    EXPECT_EQ(paths.Count(), 5);
    // The slash at the end does not count when paths are compared.
    paths.Delete(dir + "/Case/");
    EXPECT_FALSE(paths.Contains(dir + "/Case"));
}

TEST_F(RecentlyUsedTest, OptionsRoundTrip)
{
    TRecentlyUsedPaths paths(10);
    // Both stamps have fractions that a double holds exactly, so they can be compared for equality
    // after the round trip.
    paths.AddEntry("/old/one", 40000.5);
    paths.AddEntry("/old/two", 40001.25);
    {
        auto rw = Options();
        paths.WriteProperties(rw, "Recent");
        ASSERT_TRUE(rw.EnsureWriteSettings(false));
    }
    TRecentlyUsedPaths back(10);
    auto rw = Options();
    back.ReadProperties(rw, "Recent");
    EXPECT_EQ(back.Texts(), paths.Texts());
    EXPECT_EQ(back.TimeStamp("/old/two"), 40001.25);
    // The reader has to be back at the section it started from, or this move into "Recent" would
    // fail.
    EXPECT_EQ(rw.MoveToChildSection("Recent", false) ? rw.ReadObjectType() : QString(), "TRecentlyUsedPaths");

    TestEnv::writeFile(dir + "/gap.config",
                       "<Root><R><Item0><Path>/a</Path><TimeStamp>1</TimeStamp></Item0>"
                       "<Item2><Path>/c</Path><TimeStamp>1</TimeStamp></Item2></R></Root>");
    TXMLOptionsReaderWriter gap(dir + "/gap.config", "Root", false, true, 0, true);
    TRecentlyUsedStrings strings(5);
    // Items are read by number until one is missing: Item1 is, so Item2 is not reached.
    strings.ReadProperties(gap, "R");
    EXPECT_EQ(strings.Texts(), QStringList({"/a"}));
    // Reading a section that does not exist empties the list; "/a" from the previous read does not
    // stay.
    strings.ReadProperties(gap, "Missing");
    EXPECT_EQ(strings.Count(), 0);
}

TEST_F(RecentlyUsedTest, DesktopRecentDocumentsKeepOtherEntries)
{
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    // Set before the list is used, so that the additions go to this folder's file and not to the
    // user's own.
    qputenv("XDG_DATA_HOME", (dir + "/share").toUtf8());
    TestEnv::writeFile(dir + "/share/recently-used.xbel",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                       "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                       "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                       "<bookmark href=\"file:///other/doc.odt\" added=\"2020-01-01T00:00:00Z\"/></xbel>");
    const QString file = TestEnv::writeFile(dir + "/report.txt", "r");
    TRecentlyUsedPaths paths(5);
    paths.Add(file);
    paths.Add(file);
    const QString xbel = QString::fromUtf8(TestEnv::readFile(dir + "/share/recently-used.xbel"));
    EXPECT_TRUE(xbel.contains("file:///other/doc.odt"));
    // The second Add must find the first bookmark by its encoded URL and raise its count to 2, not
    // write another one.
    EXPECT_EQ(xbel.count(QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())), 1);
    EXPECT_TRUE(xbel.contains("count=\"2\"")) << xbel.toStdString();
    qputenv("XDG_DATA_HOME", oldHome);
}

} // namespace
