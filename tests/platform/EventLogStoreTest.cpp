/*
 * Checks an event log kept as a file in a folder: appending hands out record numbers from 1
 * upwards, and the queries by position and by date read the entries back. Each test gets a
 * temporary folder from the fixture and mostly goes through store(), so what it reads has passed
 * through the file. Beyond the plain round trip the tests cover damaged lines, failed writes,
 * several writing threads, the size bound and how much a query reads from a large log.
 */
#include "EventLogStore.h"

#include "TestEnv.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

class EventLogStoreTest : public ::testing::Test {
protected:
    // The mirror switch is static and outlives the test object, so TearDown has to turn it on
    // again for the tests that follow in this process.
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        folder = TestEnv::makeTempDir("eventlog");
    }
    void TearDown() override { TEventLogStore::SetSyslogMirror(true); }
    // Gives a new object on the same folder at each call, so an entry read back after an append
    // cannot come from a member of the object that wrote it.
    TEventLogStore store() const { return TEventLogStore("Application", folder); }
    QString folder;
};

QList<quint32> numbers(const QList<TEventLogStoreRecord>& records)
{
    QList<quint32> out;
    for (const auto& r : records)
        out.append(r.RecordNumber);
    return out;
}

} // namespace

TEST_F(EventLogStoreTest, EntriesComeBackWithEveryField)
{
    // Tabs, line breaks and backslashes would break a file of tab-separated lines unless they are
    // escaped, and the last two bytes are one UTF-8 letter.
    const QString text = "line 1\r\nline\t2 \\ back\\slash\n\xC3\xA4";
    // A stored time may equal the clock read here, and the check below is strictly greater, hence
    // the millisecond taken off.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    ASSERT_EQ(store().Append(1, "Src\tName", 77, text, 3, "raw"), 1u);
    ASSERT_EQ(store().Append(4, "Other", 0, "second"), 2u);

    const auto all = store().ReadAll();
    ASSERT_EQ(all.size(), 2);
    const TEventLogStoreRecord& r = all[0];
    EXPECT_EQ(r.RecordNumber, 1u);
    EXPECT_EQ(r.EventType, 1u);
    EXPECT_EQ(r.Category, 3u);
    EXPECT_EQ(r.Source, "Src\tName");
    EXPECT_EQ(r.EventID, 77u);
    EXPECT_EQ(r.MessageText, text);
    EXPECT_EQ(r.BinData, "raw");
    EXPECT_FALSE(r.UserName.isEmpty());
    EXPECT_FALSE(r.Computer.isEmpty());
    EXPECT_EQ(r.TimeGenerated.timeSpec(), Qt::UTC);
    EXPECT_GT(r.TimeGenerated, before);
    EXPECT_EQ(store().Count(), 2u);
    EXPECT_EQ(store().OldestRecord(), 1u);
}

TEST_F(EventLogStoreTest, ReadsByPosition)
{
    for (int i = 0; i < 3; ++i)
        store().Append(4, "S", 0, QString::number(i));
    // Positions count from 1. Position 0, a position past the end and a count of 0 answer nothing,
    // while a count that is too large is cut: 2 with 10 gives the two entries left of three.
    const struct {
        quint32 position, count;
        QList<quint32> expected;
    } cases[] = {
        {1, 1, {1}}, {2, 10, {2, 3}}, {1, 3, {1, 2, 3}}, {0, 1, {}}, {4, 1, {}}, {1, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(store().ReadByPosition(c.position, c.count)), c.expected)
            << c.position << "/" << c.count;
}

TEST_F(EventLogStoreTest, ReadsByDate)
{
    store().Append(4, "S", 0, "a");
    const auto first = store().ReadAll().first().TimeGenerated;
    // Records one millisecond apart at least, so the strict comparison shows.
    while (QDateTime::currentDateTimeUtc() <= first)
        std::this_thread::yield();
    store().Append(4, "S", 0, "b");
    // The comparison is strict in both directions: the entry written exactly at the given time is
    // in neither answer, so only entry 2 comes back forwards and none backwards.
    EXPECT_EQ(numbers(store().ReadByDate(first, true)), QList<quint32>{2});
    EXPECT_EQ(numbers(store().ReadByDate(first, false)), QList<quint32>{});
    EXPECT_EQ(numbers(store().ReadByDate(first.addSecs(60), false)), (QList<quint32>{1, 2}));
}

TEST_F(EventLogStoreTest, TornOrDamagedLinesCostOnlyThemselves)
{
    store().Append(2, "S", 0, "kept");
    {
        QFile f(store().FilePath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The half entry bears number 2 and has no line end. The next append must still get number
        // 2 and start on a line of its own, or its text would be joined to the torn one and lost
        // with it.
        f.write("garbage line\n2\t2020-01-01T00:00:00.000Z\t4\t0\tS"); // torn write
    }
    EXPECT_EQ(store().Append(2, "S", 0, "after"), 2u);
    const auto all = store().ReadAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].MessageText, "after");
}

TEST_F(EventLogStoreTest, AFailedWriteAnswersZeroAndNeverThrows)
{
    // A plain file stands where the log's parent folder would have to be, so the folder cannot be
    // created whatever rights the test runs with.
    const QString blocker = TestEnv::writeFile(folder + "/file", "x");
    TEventLogStore bad("Application", blocker + "/sub");
    EXPECT_EQ(bad.Append(1, "S", 0, "text"), 0u);
    EXPECT_TRUE(bad.ReadAll().isEmpty());
}

TEST_F(EventLogStoreTest, ConcurrentWritersGetDistinctNumbers)
{
    constexpr int threads = 4, each = 25;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // Every append uses a store object of its own, so a lock held in a member would not
            // keep the threads apart.
            for (int i = 0; i < each; ++i)
                store().Append(4, "S", 0, "x");
        });
    for (auto& t : pool)
        t.join();
    const auto all = store().ReadAll();
    ASSERT_EQ(all.size(), threads * each);
    std::set<quint32> seen;
    for (const auto& r : all)
        seen.insert(r.RecordNumber);
    // The size shows that no number was given twice; the highest number being 100 too shows that
    // none was skipped.
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * each));
    EXPECT_EQ(*seen.rbegin(), static_cast<quint32>(threads * each));
}

TEST_F(EventLogStoreTest, LogNameCannotLeaveTheFolder)
{
    TEventLogStore s("../evil/x", folder);
    // What follows the folder and its slash holds no further slash, so the file lies directly in
    // the folder.
    EXPECT_TRUE(s.FilePath().startsWith(folder + "/"));
    EXPECT_FALSE(s.FilePath().mid(folder.size() + 1).contains(u'/'));
}

namespace {

// The bytes this process has read through system calls so far.
qint64 BytesRead()
{
    // The rchar figure also counts reads served from the page cache, so it does not depend on
    // whether the log is already in memory. The answer is -1 if the figure cannot be had.
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// A log that an agent fills with one error again and again keeps its bound:
// the oldest entries go first, the numbers go on, and every query still
// answers from what is kept.
TEST_F(EventLogStoreTest, ALogKeepsItsBoundDroppingTheOldestFirst)
{
    TEventLogStore bounded("Application", folder, TEventLogStore::MinMaxSize);
    // 300 texts of 900 characters make 270 000 characters, which has to exceed the least bound, or
    // nothing would be dropped and the check for fewer than 300 entries would fail.
    const QString text(900, u'e');
    constexpr quint32 written = 300;
    for (quint32 i = 1; i <= written; ++i)
        ASSERT_EQ(bounded.Append(1, "S", 0, text), i);
    EXPECT_LE(QFileInfo(bounded.FilePath()).size(), TEventLogStore::MinMaxSize);
    const auto all = bounded.ReadAll();
    ASSERT_GT(all.size(), 10);
    ASSERT_LT(all.size(), qsizetype(written));
    EXPECT_EQ(all.last().RecordNumber, written);
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].RecordNumber, all[i - 1].RecordNumber + 1);
    EXPECT_EQ(bounded.OldestRecord(), all.first().RecordNumber);
    EXPECT_EQ(bounded.Count(), quint32(all.size()));
    // Positions count from the oldest entry kept, not by record number: position 2 is all[1],
    // whatever number it bears by now.
    EXPECT_EQ(numbers(bounded.ReadByPosition(2, 2)),
              (QList<quint32>{all[1].RecordNumber, all[2].RecordNumber}));
    // Entries written within one tick share their time, so the query starts
    // just before the next to last one.
    const QList<quint32> recent =
        numbers(bounded.ReadByDate(all[all.size() - 2].TimeGenerated.addMSecs(-1), true));
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(recent.last(), written);
    // No leftovers of the rewrites beside the log.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Application.evl"});
    // A bound below the least is raised to it; none means the default.
    EXPECT_EQ(TEventLogStore("Application", folder, 1).MaxSize(), TEventLogStore::MinMaxSize);
    EXPECT_EQ(TEventLogStore("Application", folder, 0).MaxSize(), TEventLogStore::DefaultMaxSize);
}

// A query reads the entries it answers with, not the whole log.
TEST_F(EventLogStoreTest, AQueryReadsWhatItNeeds)
{
    // A large log written as earlier versions wrote it: one entry a line.
    {
        QFile f(store().FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        TEventLogStoreRecord r;
        r.EventType = 4;
        r.Source = "S";
        r.MessageText = QString(200, u'm');
        const QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (quint32 i = 1; i <= 40000; ++i) {
            r.RecordNumber = i;
            r.TimeGenerated = start.addSecs(i);
            f.write(TEventLogStore::EncodeRecord(r) + '\n');
        }
    }
    // The texts alone make 8 000 000 bytes; the other fields of each line lift the file above 8
    // 388 608.
    ASSERT_GT(QFileInfo(store().FilePath()).size(), 8 << 20);
    const qint64 before = BytesRead();
    ASSERT_GE(before, 0);
    EXPECT_EQ(store().Count(), 40000u);
    EXPECT_EQ(store().OldestRecord(), 1u);
    EXPECT_EQ(numbers(store().ReadByPosition(30000, 2)), (QList<quint32>{30000, 30001}));
    // Entry 39998 bears exactly this time, so the strict comparison leaves only the two after it.
    const QDateTime late = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(39998);
    EXPECT_EQ(numbers(store().ReadByDate(late, true)), (QList<quint32>{39999, 40000}));
    // All four queries share this bound of 2 MiB, so reading the file through even once would
    // break it.
    EXPECT_LT(BytesRead() - before, 2 << 20);
}
