// What a root derives without its database: scans-list texts and order,
// drive figures, growth values, the history projection and sums of a merged
// root's members.
#include "CustomDataBase.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "HistoryCache.h"
#include "RootKinds.h"
#include "RootList.h"
#include "RootTestFixture.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "VirtualRootData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A database object whose connection string leads nowhere.
class TNowhereDataBase : public TCustomDataBase {
public:
    TDBConnectionPtr GetDBConnection() override { return nullptr; }
    // A complete connection string, but for port 1 on the loopback address, where no database
    // server is expected, so opening it fails without any outside host.
    QString GetConnectionString() override
    {
        return QStringLiteral("Provider=MSDASQL;Driver=MariaDB;Server=127.0.0.1;Port=1;Database=none;"
                              "User ID=nobody;Password=x");
    }
    TDBType GetCurrentDB() override { return MY_SQL; }
    bool ColumnExistsInTable(const QString&, const QString&) override { return false; }
    // Reports failure without running anything, so a root on this database gets no rows.
    bool ExecuteQuery(const QString&, const QVariantList&, bool, bool, int) override { return false; }
    QString GetConnectedDBName() override { return QString(); }
    bool TableExists(const QString&) override { return false; }
    bool TableExists(const QString&, const QString&) override { return false; }
    void SetRootStatus(int, const QString&) override {}
};

// A root whose row values a test sets directly.
class TStateRoot : public TCustomRootData {
public:
    explicit TStateRoot(TCustomDataBase* db = nullptr) : TCustomRootData(nullptr, db) {}
    TScanType GetScanType() const override { return TScanType::st_Windows; }
    // Writes the fields directly, without a row or a drive, so values such as -1 or 0 can be tried
    // too.
    void Set(const QString& path, qint64 capacity, qint64 freeSpace)
    {
        fFullPath = path;
        fCapacity = capacity;
        fFreeSpace = freeSpace;
    }
    void SetError(const QString& text, int code, const QString& status)
    {
        fErrorText = text;
        fErrorCode = code;
        fStatusText = status;
    }
    void SetDuration(TDateTime duration) { fLastDuration = duration; }
};

using RootStateTest = TRootTestFixture;

} // namespace

TEST_F(RootStateTest, StateColumnTexts)
{
    // Code 5 adds the help hint only when there is an error text; alone it changes nothing. The
    // prefix "Error: " is added where it is missing and not doubled where it is present. The
    // status follows an error after "State:" and stands alone without one.
    struct {
        QString error;
        int code;
        QString status;
        QString expected;
    } const cases[] = {
        {"", 5, "waiting", "waiting"},
        {"Error: disk gone", 3, "", "Error: disk gone"},
        {"disk gone", 3, "waiting", "Error: disk gone State: waiting"},
        {"denied", 5, "",
         "Error: denied (In order to resolve this issue please refer to \"Help > F.A.Q. > Scans\")"},
        {"", 0, "scanning", "scanning"},
    };
    TStateRoot root;
    for (const auto& c : cases) {
        root.SetError(c.error, c.code, c.status);
        EXPECT_EQ(root.GetFormattedString(rt_State, TSizeFormat::Default, false), c.expected);
    }
}

TEST_F(RootStateTest, DurationsFreePercentAndOrder)
{
    TStateRoot root;
    // Durations are counted in days: 1.5 is one day and 12 hours. Zero means that no duration is
    // known.
    root.SetDuration(1.5);
    EXPECT_EQ(root.GetLastDurationText(), "1 Days / 12:00:00");
    root.SetDuration(0);
    EXPECT_EQ(root.GetLastDurationText(), "[unknown]");

    // 250 of 1000 gives 25 percent. A negative capacity or free size gives 0, and so does a
    // capacity of 0, which could not be divided by.
    struct {
        qint64 capacity;
        qint64 freeSpace;
        double percent;
    } const drives[] = {{1000, 250, 25.0}, {1000, -1, 0}, {-1, 250, 0}, {0, 0, 0}, {1000, 0, 0}};
    for (const auto& d : drives) {
        root.Set("/srv/a", d.capacity, d.freeSpace);
        EXPECT_DOUBLE_EQ(root.GetFreePercent(), d.percent) << d.capacity << " " << d.freeSpace;
    }

    root.Set("/srv/a", 4 * 1048576, 1048576);
    // 1048576 bytes are 1.0 in megabytes. The percentage on the next line stays 25.0, since the
    // unit does not apply to it.
    EXPECT_DOUBLE_EQ(root.GetFormattedSizeValue(rt_Free, TSizeFormat(suMega)), 1.0);
    EXPECT_DOUBLE_EQ(root.GetFormattedSizeValue(rt_FreePercent, TSizeFormat(suMega)), 25.0);
    root.SizeData().Allocated = 3 * 1048576;
    EXPECT_DOUBLE_EQ(root.GetFormattedSizeValue(rt_Alloc, TSizeFormat(suMega)), 3.0);
    EXPECT_EQ(root.GetIncreaseColor(rt_Alloc), IncreaseColorWindowText);

    // Equal free space: the reverse natural order of the local paths.
    TStateRoot a, b;
    a.Set("/srv/data9", 10, 5);
    b.Set("/srv/data10", 10, 5);
    // By path data9 comes before data10, hence the -1 below. With equal free space the tie is
    // broken the other way round, so the same pair gives 1.
    EXPECT_EQ(a.Compare(&b, rt_Free, false), 1);
    EXPECT_EQ(a.Compare(&b, rt_Path, false), -1);
    // A merged root sorts before every other by path.
    TVirtualRootData merged(nullptr, nullptr);
    // Checked from both sides, because a sort needs the two answers to be opposite whichever root
    // is asked.
    EXPECT_EQ(merged.Compare(&a, rt_Path, false), -1);
    EXPECT_EQ(a.Compare(&merged, rt_Path, false), 1);
    EXPECT_EQ(merged.GetScanState(), "container");
    EXPECT_TRUE(merged.IsLocalFolder());
    // A merged root reports itself as a container and has no running scan here, so there is
    // nothing to abort.
    EXPECT_FALSE(merged.AbortScan());
}

TEST_F(RootStateTest, GrowthValuesAndAFailedConnection)
{
    TNowhereDataBase nowhere;
    TStateRoot root(&nowhere);
    // The change in files and the change in size share one object, so a calculation or a failure
    // of one counts for both. The weekly change has an object of its own, and a column without
    // growth throws.
    EXPECT_EQ(&root.GetSizeIncrease(vt_FilesChange), &root.GetSizeIncrease(vt_SizeChange));
    EXPECT_NE(&root.GetSizeIncrease(vt_SizeChangeLastWeek), &root.GetSizeIncrease(vt_SizeChange));
    EXPECT_THROW(root.GetSizeIncrease(vt_Name), EUnknownEnumException);
    EXPECT_EQ(root.GetDuplicatesCriteria(), 517);

    // The connection cannot be opened: the value is marked failed, not left
    // calculating, and a second request opens nothing.
    root.CalculateSizeGrowth(0, vt_SizeChange, false);
    EXPECT_TRUE(root.GetSizeIncrease(vt_SizeChange).CalculationFailed());
    EXPECT_FALSE(root.GetSizeIncrease(vt_SizeChange).IsCalculating());
}

TEST_F(RootStateTest, MergedSumsLeaveUnsetValuesUnset)
{
    TSizeData sum(qint64(0));
    TSizeData member(qint64(0));
    member.Size = 100;
    member.Files = 2;
    member.Wasted = 5;
    TVirtualRootData::AddSizes(sum, member);
    // Adding the same member twice doubles each value: 100 becomes 200, 2 becomes 4 and 5 becomes
    // 10.
    TVirtualRootData::AddSizes(sum, member);
    EXPECT_EQ(sum.Size, 200);
    EXPECT_EQ(sum.Files, 4);
    EXPECT_EQ(sum.Wasted, 10);
    // The value -1 marks a size as unset. Adding it makes the sum unset rather than 199, and
    // subtracting 100 afterwards leaves -1 and not -101.
    TSizeData unset(qint64(-1));
    TVirtualRootData::AddSizes(sum, unset);
    EXPECT_EQ(sum.Size, -1);
    EXPECT_EQ(sum.Wasted, -1);
    TVirtualRootData::SubSizes(sum, member);
    EXPECT_EQ(sum.Size, -1);
}

TEST_F(RootStateTest, HistoryProjection)
{
    // From 100 at day 10 and 200 at day 20 the growth is 10 a day, which gives 250 at day 25 and
    // 150 at day 15 between the points. A single point is carried on unchanged.
    struct {
        QList<QPair<TDateTime, qint64>> points;
        TDateTime at;
        qint64 expected;
    } const cases[] = {
        {{{10, 100}}, 25, 100},
        {{{10, 100}, {20, 200}}, 25, 250},
        {{{10, 100}, {20, 200}}, 15, 150},
        {{{10, 0}, {20, 10}}, 22.5, 12},      // +2.5 rounds to even
        {{{10, 0}, {20, 10}}, 23.5, 14},      // +3.5 rounds to even
        {{}, 30, 0},                          // empty: zeros
        {{{Now() + 100, 7}}, Now() + 200, 0}, // every point in the future: zeros
    };
    for (const auto& c : cases) {
        TSizeAtTimeStampCache cache(0, 1);
        // The second argument is twice the size, so a mix-up of the two would show in the expected
        // value.
        for (const auto& p : c.points)
            cache.AddHistoryValue(p.second, p.second * 2, static_cast<qint32>(p.second), p.first);
        // Starts at -5, so a calculation that returns without writing a result is noticed, above
        // all where zeros are expected.
        TBasicSizeData result(qint64(-5));
        cache.CalcSizeDataForFutureTimeStamp(c.at, result);
        EXPECT_EQ(result.Size, c.expected) << c.at;
        EXPECT_EQ(result.Files, c.expected);
    }
    TSizeAtTimeStampCache cache(100, 200);
    // Time stamps are counted in days, so this is one second. A cache still fits a range that is
    // off by one second, but not by two.
    const double second = 1.0 / 86400;
    EXPECT_TRUE(cache.CheckBeginEndTimeStamps(100 + second, 200));
    EXPECT_FALSE(cache.CheckBeginEndTimeStamps(100 + 2 * second, 200));
    cache.AddHistoryValue(1, 1, 1, Now() + 10);
    // The only point lies in the future, and still the oldest time is not later than now.
    EXPECT_LE(cache.GetOldest(), Now());

    THistoryCache::FreeInstance();
    // The address serves only as a key. The object behind it is not an element, so it must never
    // be used as one.
    auto* element = reinterpret_cast<const IHierarchicalElement*>(&cache);
    THistoryCache::RemoveFromInstance(element); // no instance: nothing
    // Instance makes the cache store when there is none, and Add takes over the new cache.
    THistoryCache::Instance().Add(element, std::make_unique<TSizeAtTimeStampCache>(0, 1));
    EXPECT_NE(THistoryCache::Instance().Find(element), nullptr);
    THistoryCache::RemoveFromInstance(element);
    EXPECT_EQ(THistoryCache::Instance().Find(element), nullptr);
    THistoryCache::FreeInstance();
}

// Nodes that go away drop their caches on the threads that free them while
// the chart adds and fills caches on the main thread: the caches stay whole,
// and one handed out survives its removal.
TEST(HistoryCache, ElementsGoingAwayOnOtherThreadsWhileTheChartFillsCaches)
{
    THistoryCache::FreeInstance();
    constexpr int Elements = 512;
    constexpr int Rounds = 100000;
    // Gives the keys 16 to 8192, spaced like aligned addresses. The + 1 keeps the first from being
    // null. Nothing lies behind them, so they may only be compared.
    const auto element = [](int i) {
        return reinterpret_cast<const IHierarchicalElement*>(quintptr(i + 1) * 16);
    };
    std::atomic<bool> go{false};
    std::vector<std::thread> freeing;
    for (int t = 0; t < 3; ++t)
        freeing.emplace_back([&, t] {
            // The threads wait here until all are started, so their removals overlap with the main
            // thread's additions.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < Rounds; ++i) {
                // 7 and 512 have no common factor, so each thread reaches every key, but in
                // another order than the main thread. Thread 1 starts with 1, 8, 15.
                const IHierarchicalElement* e = element((i * 7 + t) % Elements);
                // The handle is kept in a local variable, so the cache lives on while it is filled
                // even if another thread removes the entry in between.
                if (const auto cache = THistoryCache::Instance().Find(e))
                    cache->AddHistoryValue(1, 1, 1, i);
                THistoryCache::RemoveFromInstance(e);
            }
        });
    go = true;
    THistoryCache& caches = THistoryCache::Instance();
    for (int i = 0; i < Rounds; ++i) {
        const IHierarchicalElement* e = element(i % Elements);
        // The returned handle is used instead of a new lookup, since a thread may already have
        // removed the entry again.
        const auto cache = caches.Add(e, std::make_unique<TSizeAtTimeStampCache>(0, 1));
        cache->AddHistoryValue(2, 2, 2, i);
        // At least the value just added is there; other threads may have put more into the same
        // cache.
        EXPECT_GE(cache->Count(), 1);
    }
    // All threads must have ended before the count is read and the locals they refer to go away.
    for (std::thread& t : freeing)
        t.join();
    // There is at most one cache for a key, however often it was added.
    EXPECT_LE(caches.Count(), Elements);
    // The main thread may have added entries after the last removal of their key, so the rest is
    // cleared before the count has to be 0.
    for (int i = 0; i < Elements; ++i)
        THistoryCache::RemoveFromInstance(element(i));
    EXPECT_EQ(caches.Count(), 0);
    THistoryCache::FreeInstance();
}
