/*
 * Checks an event log kept in a folder, written and read through TKOVEventLog objects or written
 * through the static TWindowsEventLog. The fixture gives a test its folder and a fixed time zone.
 * TWindowsEventLog has one store folder for the whole process, so tests that use it set the folder
 * first and then read the entries back with a TKOVEventLog on the same folder.
 */
#include "WindowsEventLog.h"

#include "DateTime.h"
#include "EventLogStore.h"
#include "PasswordMask.h"
#include "RegUtils.h"
#include "TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using SystemEventLog::TEventLogEntry;
using SystemEventLog::TEventLogEntryList;

class WindowsEventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Berlin is one or two hours off UTC, so an entry time left in UTC would miss the
        // one-minute tolerance in ReadsByDateInLocalTime. tzset makes the C library take up the
        // change.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        TEventLogStore::SetSyslogMirror(false);
        folder = TestEnv::makeTempDir("winevents");
    }
    void TearDown() override
    {
        // Both settings are static and would otherwise carry over into the next test.
        TWindowsEventLog::SetStoreFolder(QString());
        TEventLogStore::SetSyslogMirror(true);
    }
    QString folder;
};

QStringList texts(const TEventLogEntryList& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.MessageText());
    return out;
}

} // namespace

// The passwords differ in key, case and spacing, and the third sits in the binary data. The data
// source must survive, so masking has to stop at the semicolon.
TEST_F(WindowsEventLogTest, EveryPasswordInAnEntryIsMasked)
{
    TKOVEventLog log("Application", "Src", folder);
    ASSERT_TRUE(log.WriteError("Connect failed: Password=first;Data Source=db;pwd = second;User=u",
                               "Driver={x};PASSWORD=third"));
    const TEventLogEntryList all = log.ReadAllLogEntries();
    ASSERT_EQ(all.size(), 1);
    const TEventLogEntry& e = all[0];
    for (const char* secret : {"first", "second", "third"}) {
        EXPECT_FALSE(e.MessageText().contains(secret)) << secret;
        EXPECT_FALSE(e.BinData().contains(secret)) << secret;
    }
    EXPECT_TRUE(e.MessageText().contains(PasswordMask::Mask));
    EXPECT_TRUE(e.MessageText().contains("Data Source=db"));
    EXPECT_EQ(e.EventType(), 1u);
    EXPECT_EQ(e.EventSource(), "Src");
}

// Positions start at 1, and a count beyond the end is cut: position 2 with count 10 gives the last
// two of three entries.
TEST_F(WindowsEventLogTest, ReadsByPositionWithinTheLog)
{
    TKOVEventLog log("Application", "Src", folder);
    for (const char* t : {"one", "two", "three"})
        ASSERT_TRUE(log.WriteInformation(t));
    EXPECT_EQ(log.Entries(), 3u);
    struct Case {
        int position, count;
        QStringList expected;
    };
    for (const Case& c : {Case{1, 1, {"one"}}, Case{2, 10, {"two", "three"}},
                          Case{1, 3, {"one", "two", "three"}}, Case{3, 1, {"three"}}})
        EXPECT_EQ(texts(log.ReadLogEntries(c.position, c.count)), c.expected) << c.position << "," << c.count;

    EXPECT_THROW(log.ReadLogEntries(1, 0), EInvalidArgumentValue);
    // The nearest positions outside the valid range 1 to 3. The try block is there because the
    // message is compared as well as the type.
    for (int position : {0, 4}) {
        try {
            log.ReadLogEntries(position, 1);
            ADD_FAILURE() << position;
        } catch (const EKovEventLogException& e) {
            EXPECT_EQ(e.Message(), "Kov.WindowsEventLog.TKOVEventLog.ReadLogEntries: Position out of bounds");
        }
    }
}

TEST_F(WindowsEventLogTest, ReadsByDateInLocalTime)
{
    TKOVEventLog log("Application", "Src", folder);
    EXPECT_TRUE(log.ReadAllLogEntries().isEmpty()); // an empty log reads as empty, not as an error
    ASSERT_TRUE(log.WriteWarning("a"));
    ASSERT_TRUE(log.WriteWarning("b"));
    const TDateTime now = Now();
    // TDateTime counts days, so 1.0 / 24 is an hour and 1.0 / 1440 a minute. With the flag true,
    // entries from the given time on are read; with false, those up to it.
    const TDateTime hour = 1.0 / 24;
    EXPECT_EQ(texts(log.ReadLogEntries(now - hour, true)), QStringList({"a", "b"}));
    EXPECT_TRUE(log.ReadLogEntries(now - hour, false).isEmpty());
    EXPECT_EQ(texts(log.ReadLogEntries(now + hour, false)), QStringList({"a", "b"}));
    EXPECT_TRUE(log.ReadLogEntries(now + hour, true).isEmpty());
    // Entry times are local: within a minute of the local clock.
    EXPECT_NEAR(log.ReadAllLogEntries()[0].DateTime(), now, 1.0 / 1440);
}

TEST_F(WindowsEventLogTest, EventIdKeepsItsLowSixteenBits)
{
    TKOVEventLog log("Application", "Src", folder);
    // 0x12345 & 0xFFFF is 0x2345, the id expected below.
    ASSERT_TRUE(log.WriteEntry("x", 4, QString(), 3, 0x12345));
    const TEventLogEntry e = log.ReadAllLogEntries().at(0);
    EXPECT_EQ(e.EventID(), 0x2345);
    EXPECT_EQ(e.Category(), 3u);
}

// Creating a log needs a source. Deleting needs a log name even with the last argument true; a
// missing source is accepted only with that argument true.
TEST_F(WindowsEventLogTest, CreateAndDeleteLogs)
{
    TKOVEventLog log("Application", "Src", folder);
    EXPECT_THROW(log.CreateEventLog("Other", QString()), Exception);
    EXPECT_FALSE(log.Exists("Other"));
    log.CreateEventLog("Other", "Src");
    EXPECT_TRUE(log.Exists("Other"));
    EXPECT_THROW(log.Delete(QString(), "Src", true), EKovEventLogException);
    EXPECT_THROW(log.Delete("Other", QString(), false), EKovEventLogException);
    EXPECT_TRUE(log.Delete("Other", QString(), true));
    EXPECT_FALSE(log.Exists("Other"));
}

TEST_F(WindowsEventLogTest, SharedWriterFollowsTheSourceIgnoringCase)
{
    TWindowsEventLog::SetStoreFolder(folder);
    EXPECT_TRUE(TWindowsEventLog::LogError("  first  ", 1, 7, "MySource"));
    EXPECT_TRUE(TWindowsEventLog::LogError("second", 2, 0, "MYSOURCE"));
    EXPECT_TRUE(TWindowsEventLog::LogError("third", 4, 0, "Other"));
    // The reader's own source "x" filters nothing: entries of all three writes come back.
    const TEventLogEntryList all = TKOVEventLog("Application", "x", folder).ReadAllLogEntries();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].MessageText(), "first");
    EXPECT_EQ(all[0].EventID(), 7);
    EXPECT_EQ(all[1].EventSource(), "MySource"); // the same writer kept its source
    EXPECT_EQ(all[2].EventSource(), "Other");
    EXPECT_EQ(all[2].EventType(), 4u);
}

TEST_F(WindowsEventLogTest, CallStackFollowsTheTextWhenAsked)
{
    TWindowsEventLog::SetStoreFolder(folder);
    ASSERT_TRUE(TWindowsEventLog::LogError("failed", 1, 0, QString(), true));
    const QString text = TKOVEventLog("Application", "x", folder).ReadAllLogEntries().at(0).MessageText();
    // Only the start is compared, because the stack itself depends on the build.
    EXPECT_TRUE(text.startsWith("failed\r\n\r\nCall Stack: ")) << text.toStdString();
}

TEST_F(WindowsEventLogTest, AFailedWriteAnswersFalse)
{
    // A regular file stands where the folder's parent should be, so the folder cannot be created
    // whatever rights the test runs with.
    const QString blocker = TestEnv::writeFile(folder + "/blocker", "x");
    TWindowsEventLog::SetStoreFolder(blocker + "/sub");
    EXPECT_FALSE(TWindowsEventLog::LogError("lost", 1));
}

// Names are trimmed and blank ones skipped, so "A; ;B " names A and B. With no name left, the
// filter argument is left out altogether.
TEST(WindowsEventLogViewer, FilterNamesEachSourceOnce)
{
    struct Case {
        QString sources, expected;
    };
    for (const Case& c : {
             Case{"", "/c:APPLICATION "},
             Case{" ; ", "/c:APPLICATION "},
             Case{"A", "/c:APPLICATION /f:\"Event[System[Provider[@Name='A']]]\" "},
             Case{"A; ;B ", "/c:APPLICATION /f:\"Event[System[Provider[@Name='A' or @Name='B']]]\" "},
         })
        EXPECT_EQ(TWindowsEventLog::BuildViewerParameters(c.sources), c.expected) << c.sources.toStdString();
}

// The machine settings bound a log's size where the system keeps its logs'
// bounds; the oldest entries go first.
TEST_F(WindowsEventLogTest, TheMachineSettingsBoundTheLog)
{
    const QString value = TKOVEventLog::SettingsKey("HmBoundedLog") + "\\MaxSize";
    TRegUtils::SetKeyValue(value, 64 * 1024);
    TKOVEventLog log("HmBoundedLog", "Src", folder);
    // 200 texts of over 900 characters make at least 180,000 bytes, far above the 65,536 allowed,
    // so old entries have to go.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(log.WriteError(QString(900, u'x') + QString::number(i)));
    TRegUtils::DeleteKey(TKOVEventLog::SettingsKey("HmBoundedLog"));
    EXPECT_LE(QFileInfo(TEventLogStore("HmBoundedLog", folder).FilePath()).size(), 64 * 1024);
    EXPECT_LT(log.Entries(), 200u);
    EXPECT_GT(log.OldestEntry(), 1u);
    // Positions count the entries still kept, so Entries() is the position of the newest one even
    // after the oldest were dropped.
    const auto newest = log.ReadLogEntries(int(log.Entries()), 1);
    ASSERT_EQ(newest.size(), 1);
    EXPECT_TRUE(newest.first().MessageText().endsWith("199"));
}
