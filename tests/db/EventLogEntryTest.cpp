#include "EventLogEntry.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(EventLogEntry, NamesColumnsAndRestore)
{
    EXPECT_EQ(EventIdToName(16), "Move Files After Scan");
    EXPECT_EQ(EventIdToName(15), "");
    EXPECT_EQ(PostScanColumnToEventLogData(0), el_eventtime);
    EXPECT_EQ(PostScanColumnToEventLogData(3), el_none);
    EXPECT_EQ(PostScanColumnToEventLogData(5), el_destinationpath);

    const QString dir = TestEnv::makeTempDir("restore");
    TEventLogEntry e;
    e.fEventId = 16;
    e.fOriginalFullPath = dir + "/src/a.txt";
    e.fDestinationFullPath = TestEnv::writeFile(dir + "/dst/a.txt", "payload");
    TestEnv::writeFile(dir + "/src/a.txt.LNK", "link");
    EXPECT_EQ(e.OriginalPath(), dir + "/src/");

    TEventLogEntry other = e;
    other.fEventId = 15;
    EXPECT_FALSE(other.RestoreFile());
    EXPECT_TRUE(QFile::exists(e.fDestinationFullPath));

    EXPECT_TRUE(e.RestoreFile());
    EXPECT_FALSE(QFile::exists(dir + "/src/a.txt.LNK"));
    EXPECT_FALSE(e.DestinationExists());
    QFile f(dir + "/src/a.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "payload");
    EXPECT_EQ(e.Compare(other, el_eventid), 1); // a name sorts after no name
}

} // namespace
