#include "EventLogStore.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

class EventLogStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        folder = TestEnv::makeTempDir("eventlog");
    }
    void TearDown() override { TEventLogStore::SetSyslogMirror(true); }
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
    const QString text = "line 1\r\nline\t2 \\ back\\slash\n\xC3\xA4";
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
        f.write("garbage line\n2\t2020-01-01T00:00:00.000Z\t4\t0\tS"); // torn write
    }
    EXPECT_EQ(store().Append(2, "S", 0, "after"), 2u);
    const auto all = store().ReadAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].MessageText, "after");
}

TEST_F(EventLogStoreTest, AFailedWriteAnswersZeroAndNeverThrows)
{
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
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * each));
    EXPECT_EQ(*seen.rbegin(), static_cast<quint32>(threads * each));
}

TEST_F(EventLogStoreTest, LogNameCannotLeaveTheFolder)
{
    TEventLogStore s("../evil/x", folder);
    EXPECT_TRUE(s.FilePath().startsWith(folder + "/"));
    EXPECT_FALSE(s.FilePath().mid(folder.size() + 1).contains(u'/'));
}
