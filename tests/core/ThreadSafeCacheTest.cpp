/*
 * Tests a keyed cache whose entries age by a replaceable tick source, and the read/write lock it
 * relies on. Time moves only when a test advances its TestClock, Token counts releases to show who
 * still owns a value, and finishes turns a deadlock into a failed expectation. An entry is valid
 * while its age is below the lifetime of its cache. After that it stays stored, lookups by key
 * still deliver its value but answer false, and OnItemExpired is called. That handler may change
 * the cache from within a lookup, which needs the nesting and upgrading checked in the lock tests
 * at the end.
 */
#include "ThreadSafeCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <limits>
#include <thread>

namespace {

// A clock the test moves by hand.
struct TestClock {
    // Atomic because the stress test advances the clock on writer threads while other threads read
    // it.
    std::atomic<quint64> Now{1000};
    TTickSource Source()
    {
        // The returned function keeps a pointer to this clock, so the clock has to outlive the
        // cache that uses it. The tests declare it before the cache for that reason.
        return [this] { return Now.load(); };
    }
};

// A resource a cache owns: released (closed) by its last holder.
struct Token {
    Token(int handle, std::atomic<int>& closed) : Handle(handle), Closed(closed) {}
    ~Token()
    {
        Handle = -1;
        ++Closed;
    }
    int Handle;
    // Refers to the counter of the test, which must outlive every token; the tests declare it
    // before the cache.
    std::atomic<int>& Closed;
};
using TokenPtr = std::shared_ptr<Token>;

// Runs work on its own thread; false when it does not end in time (a
// deadlock), in which case the thread is left behind.
bool finishes(std::function<void()> work)
{
    std::promise<void> done;
    auto f = done.get_future();
    // The promise moves into the thread and the lambda is mutable because set_value changes it.
    // The thread is detached since joining one that is stuck would hang the whole run instead of
    // failing a single test.
    std::thread([work = std::move(work), done = std::move(done)]() mutable {
        work();
        done.set_value();
    }).detach();
    return f.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// One row: the tick at which the entry is stored, the lifetime of the cache, the ticks that then
// pass, and whether the entry should still be valid.
struct AgeCase {
    quint64 start;
    quint64 lifetime;
    quint64 age;
    bool valid;
};

TEST(ThreadSafeCache, ValidityByAgeAndLifetime)
{
    // Valid means age < lifetime, so 299999 of 300000 passes and 300000 does not. A lifetime of 0
    // makes an entry expired at the moment it is stored.
    const quint64 maxTick = std::numeric_limits<quint64>::max();
    const AgeCase cases[] = {
        {1000, 0, 0, false},
        {1000, 1, 0, true},
        {1000, 300000, 299999, true},
        {1000, 300000, 300000, false},
        {1000, TThreadSafeCache<int, int>::DefaultLifetime, 86399999, true},
        {1000, TThreadSafeCache<int, int>::DefaultLifetime, 86400000, false},
        // The difference is taken without sign, so a wrapping tick count works.
        {maxTick - 10, 100, 50, true},
        {maxTick - 10, 100, 100, false},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " lifetime " << c.lifetime << " age " << c.age);
        TestClock clock;
        clock.Now = c.start;
        TThreadSafeCache<QString, QString> cache;
        cache.SetTickSource(clock.Source());
        cache.Lifetime = c.lifetime;
        cache.Add("k", "v");
        // In the wrapping rows the sum overflows: maxTick - 10 plus 50 becomes 39, and 39 minus
        // the start, again without sign, gives back 50.
        clock.Now += c.age;
        QString value;
        EXPECT_EQ(cache.TryGetValue("k", value), c.valid);
        EXPECT_EQ(value, "v"); // delivered also when expired
    }
}

TEST(ThreadSafeCache, LifetimeBelongsToEachCache)
{
    TestClock clock;
    TThreadSafeCache<QString, int> users, volumes;
    // The default is one day in milliseconds: 24 * 60 * 60 * 1000.
    EXPECT_EQ(volumes.Lifetime.load(), 86400000u);
    users.Lifetime = 300000;
    users.SetTickSource(clock.Source());
    volumes.SetTickSource(clock.Source());
    users.Add("a", 1);
    volumes.Add("a", 1);
    // 400000 is past the 300000 of users but far below the default that volumes keeps, so the same
    // age gives different answers.
    clock.Now += 400000;
    int v = 0;
    EXPECT_FALSE(users.TryGetValue("a", v));
    EXPECT_TRUE(volumes.TryGetValue("a", v));
}

TEST(ThreadSafeCache, ExpiredEntryIsReportedNeverPurged)
{
    TestClock clock;
    TThreadSafeCache<QString, QString> cache;
    cache.SetTickSource(clock.Source());
    cache.Lifetime = 10;
    QStringList expired;
    cache.OnItemExpired = [&](const QString& v) { expired << v; };
    cache.Add("a", "1");
    cache.Add("b", "2");
    // The age now equals the lifetime, which is already enough to expire both entries.
    clock.Now += 10;

    QString v;
    EXPECT_FALSE(cache.TryGetValue("a", v));
    // Extracting does not remove an expired entry either. Each of the two lookups reports it once,
    // which gives the two equal items in the list; "b" is never looked up and so never reported.
    EXPECT_FALSE(cache.TryExtractFromCache("a", v));
    EXPECT_EQ(expired, QStringList({"1", "1"}));
    // Presence, count and enumeration ignore age, so callers must not take ContainsKey as a sign
    // that TryGetValue will succeed.
    EXPECT_TRUE(cache.ContainsKey("a"));
    EXPECT_EQ(cache.Count(), 2);
    QStringList keys;
    for (auto e = cache.GetEnumerator(); e->MoveNext();)
        keys << e->Current();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"a", "b"}));

    // Storing again renews the stamp.
    cache.Add("a", "3");
    EXPECT_TRUE(cache.TryGetValue("a", v));
    EXPECT_EQ(v, "3");
    // Still two, because neither storing over an expired entry nor a valid lookup calls the
    // handler.
    EXPECT_EQ(expired.size(), 2);
}

TEST(ThreadSafeCache, AbsentKeyAnswersFalseWithEmptyValue)
{
    TThreadSafeCache<QString, QString> cache;
    // Starts with a leftover value to show that a miss overwrites it. An empty result thus tells
    // an absent key from an expired one, whose value is delivered.
    QString v = "stale";
    EXPECT_FALSE(cache.TryGetValue("none", v));
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(cache.ContainsKey("none"));
    cache.Remove("none"); // nothing happens
}

TEST(ThreadSafeCache, CaseInsensitiveKeys)
{
    TThreadSafeCache<QString, int> cache(16, TCaseInSensitiveStringComparer::GetInstance());
    cache.Add("Alice", 1);
    // Equal to the first key under this comparer, so it replaces that entry and the count stays at
    // 1.
    cache.Add("ALICE", 2);
    int v = 0;
    EXPECT_TRUE(cache.TryGetValue("alice", v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(cache.Count(), 1);
}

// Records what passes through the notifications.
class RecordingCache : public TThreadSafeCache<QString, QString> {
public:
    // Clearing has to happen here: once the base destructor runs, virtual calls no longer reach
    // this class and the last removals would go unrecorded.
    ~RecordingCache() override { Clear(); }
    // Has to be set before the first store, since the notifications write through it without a
    // check.
    QStringList* Log = nullptr;

protected:
    void KeyNotify(const QString& key, TCollectionNotification action) override
    {
        *Log << QString("key %1 %2").arg(key).arg(int(action));
    }
    void ValueNotify(const QString& value, TCollectionNotification action) override
    {
        *Log << QString("value %1 %2").arg(value).arg(int(action));
    }
};

TEST(ThreadSafeCache, StoreReplaceRemoveAndDestroyNotify)
{
    QStringList log;
    TestClock clock;
    {
        RecordingCache cache;
        cache.Log = &log;
        cache.SetTickSource(clock.Source());
        cache.Lifetime = 100;
        cache.Add("k", "a");
        clock.Now += 60;
        // A replacement sends no key notice, only values: "a" is reported out (1) and "b" in (0).
        cache.Add("k", "b");
        // With a lifetime of 100 the lookup succeeds only if the replacement renewed the stamp.
        clock.Now += 60; // 120 after the first store, 60 after the replacement
        QString v;
        EXPECT_TRUE(cache.TryGetValue("k", v));
        EXPECT_EQ(v, "b");
        cache.Add("j", "c");
        cache.Remove("j");
        EXPECT_EQ(log, QStringList({"key k 0", "value a 0", "value a 1", "value b 0", "key j 0", "value c 0",
                                    "key j 1", "value c 1"}));
        // What is logged from here on comes from destroying the cache, which still holds "k".
        log.clear();
    }
    EXPECT_EQ(log, QStringList({"key k 1", "value b 1"}));
}

TEST(ThreadSafeCache, LookupKeyForValueSkipsExpiredEntries)
{
    TestClock clock;
    TThreadSafeCache<QString, QString> cache;
    cache.SetTickSource(clock.Source());
    cache.Lifetime = 10;
    int fired = 0;
    cache.OnItemExpired = [&](const QString& v) {
        EXPECT_EQ(v, "Bob");
        ++fired;
    };
    cache.Add("S-1", "Bob");
    cache.Add("S-2", "Eve");
    clock.Now += 10;
    QString key = "x";
    // The search meets the expired "Bob", reports it and goes on without a match, so key is
    // emptied. "Eve" is just as old but has a different value and is not reported.
    EXPECT_FALSE(cache.LookupKeyForValue("Bob", key));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cache.LookupKeyForValue("Nobody", key));

    cache.Add("S-3", "Bob"); // a valid equal entry beside the expired one
    EXPECT_TRUE(cache.LookupKeyForValue("Bob", key));
    EXPECT_EQ(key, "S-3");
}

TEST(ThreadSafeCache, EnumeratorKeepsTheKeysOfItsMoment)
{
    TThreadSafeCache<int, int> cache;
    for (int i = 0; i < 5; ++i)
        cache.Add(i, i);
    auto e = cache.GetEnumerator();
    // The changes come from another thread, which would block for ever if the enumerator kept a
    // read lock. The join puts them all before the first step of the walk.
    std::thread([&] {
        cache.Remove(0);
        cache.Add(7, 7);
        cache.Clear();
    }).join();
    QList<int> keys;
    while (e->MoveNext())
        keys << e->Current();
    // The cache promises no order of keys, so they are sorted before the comparison.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, QList<int>({0, 1, 2, 3, 4}));
}

TEST(ThreadSafeCache, HandedOutValueOutlivesItsEntry)
{
    std::atomic<int> closed{0};
    {
        TThreadSafeCache<QString, TokenPtr> tokens(1);
        tokens.Add("alice", std::make_shared<Token>(11, closed));
        tokens.Add("bob", std::make_shared<Token>(12, closed));
        TokenPtr held;
        ASSERT_TRUE(tokens.TryGetValue("alice", held));
        // Count of releases: token 11 survives its replacement through held, 13 is released by
        // Remove (1), 11 by the reset (2), and 12 with the cache (3).
        std::thread([&] {
            tokens.Add("alice", std::make_shared<Token>(13, closed)); // replaces 11
            tokens.Remove("alice");                                   // releases 13
        }).join();
        EXPECT_EQ(held->Handle, 11); // still open: the caller holds it
        EXPECT_EQ(closed, 1);
        held.reset();
        EXPECT_EQ(closed, 2);
    }
    // Destroying the cache releases every cached token.
    EXPECT_EQ(closed, 3);
}

TEST(ThreadSafeCache, ExpiryHandlerMayRefillTheCache)
{
    std::atomic<int> closed{0};
    TestClock clock;
    TThreadSafeCache<QString, TokenPtr> cache;
    cache.SetTickSource(clock.Source());
    cache.Lifetime = 10;
    // As an owner that re-reads its facts on expiry: clear, then store anew.
    cache.OnItemExpired = [&](const TokenPtr&) {
        // Clear drops the cache's own reference to token 1. It stays open only because v received
        // its copy before the handler was called, hence closed is still 0 after the lookup.
        cache.Clear();
        cache.Add("k", std::make_shared<Token>(2, closed));
    };
    cache.Add("k", std::make_shared<Token>(1, closed));
    clock.Now += 10;
    TokenPtr v;
    EXPECT_FALSE(cache.TryGetValue("k", v));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Handle, 1); // the value read before the handler, still valid
    EXPECT_EQ(closed, 0);
    v.reset();
    EXPECT_EQ(closed, 1);
    // The entry stored by the handler carries the current tick as its stamp and is therefore valid
    // without moving the clock.
    EXPECT_TRUE(cache.TryGetValue("k", v));
    EXPECT_EQ(v->Handle, 2);
}

TEST(ThreadSafeCache, FailingHandlerReleasesTheLock)
{
    TestClock clock;
    TThreadSafeCache<int, int> cache;
    cache.SetTickSource(clock.Source());
    // Expires each entry at once, so both lookups reach the throwing handler without the clock
    // being moved.
    cache.Lifetime = 0;
    cache.OnItemExpired = [](const int&) { throw EKovException("handler failed"); };
    cache.Add(1, 1);
    int v = 0;
    EXPECT_THROW(cache.TryGetValue(1, v), EKovException);
    EXPECT_THROW(cache.LookupKeyForValue(1, v), EKovException);
    // A writer on another thread would wait for ever on a read hold left behind.
    EXPECT_TRUE(finishes([&] { cache.Add(2, 2); }));
}

TEST(ThreadSafeCache, StressReadersAndWriters)
{
    constexpr int kKeys = 16;
    constexpr int kIterations = 1500;
    struct Payload {
        int Key;
        int Serial;
    };
    using PayloadPtr = std::shared_ptr<Payload>;

    TestClock clock;
    TThreadSafeCache<int, PayloadPtr> cache;
    cache.SetTickSource(clock.Source());
    // Each writer step advances the clock by one, so entries keep expiring throughout the run.
    cache.Lifetime = 40;
    std::atomic<int> expiries{0};
    // Refreshing on expiry takes the write lock from inside a read section.
    cache.OnItemExpired = [&](const PayloadPtr& p) {
        // Only every third expiry refills, so readers meet both refreshed and expired entries. The
        // key is kept, as the readers' check depends on it.
        if (++expiries % 3 == 0)
            cache.Add(p->Key, std::make_shared<Payload>(Payload{p->Key, -1}));
    };

    std::atomic<int> faults{0};
    // Two writers and four readers. The number must match the threads started below, or they would
    // all wait here for ever.
    std::latch start(6);
    auto writer = [&](int seed) {
        start.arrive_and_wait();
        for (int i = 0; i < kIterations; ++i) {
            // 7 shares no factor with 16, so 16 steps visit every key: 0, 7, 14, 5 and so on for
            // seed 0.
            const int k = (i * 7 + seed) % kKeys;
            cache.Add(k, std::make_shared<Payload>(Payload{k, i}));
            if (i % 5 == 0)
                cache.Remove((k + 3) % kKeys);
            if (i % 300 == 299)
                cache.Clear();
            ++clock.Now;
        }
    };
    auto reader = [&](int seed) {
        start.arrive_and_wait();
        for (int i = 0; i < kIterations; ++i) {
            const int k = (i * 5 + seed) % kKeys;
            PayloadPtr p;
            // The answer is ignored because expired values are delivered too. What must hold is
            // that a payload found under k was stored for k.
            cache.TryGetValue(k, p);
            if (p && p->Key != k)
                ++faults;
            if (p && i % 4 == 0) {
                int key = -1;
                // Not finding p is fine, since a writer may have replaced it meanwhile. If it is
                // found, it can only be under k: shared pointers are equal only for the same
                // payload, and each is stored under one key.
                if (cache.LookupKeyForValue(p, key) && key != k)
                    ++faults;
            }
            if (i % 25 == 0) {
                for (auto e = cache.GetEnumerator(); e->MoveNext();)
                    if (e->Current() < 0 || e->Current() >= kKeys)
                        ++faults;
            }
            cache.ContainsKey(k);
            if (cache.Count() > kKeys)
                ++faults;
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back(writer, w);
    for (int r = 0; r < 4; ++r)
        threads.emplace_back(reader, r);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(faults, 0);
}

// --- The lock behind the cache ------------------------------------------

TEST(CacheLock, SameThreadMayNestAndUpgrade)
{
    TReadWriteSynchronizer lock;
    EXPECT_TRUE(finishes([&] {
        lock.BeginWrite();
        lock.BeginRead();
        lock.BeginWrite();
        lock.EndWrite();
        lock.EndRead();
        lock.EndWrite();
        lock.BeginRead();
        lock.BeginRead();
        // Asks for the write lock while this thread holds two reads; waiting for those to end
        // would never finish.
        lock.BeginWrite(); // upgrade
        lock.EndWrite();
        lock.EndRead();
        lock.EndRead();
    }));
    // Everything was released: another thread can write.
    EXPECT_TRUE(finishes([&] { TWriteSection w(lock); }));
}

TEST(CacheLock, TwoReadersUpgradingAtOnceBothWrite)
{
    TReadWriteSynchronizer lock;
    std::atomic<int> writes{0};
    std::latch bothReading(2);
    auto upgrader = [&] {
        TReadSection r(lock);
        // Makes sure both threads hold a read before either asks to write. If each waited for the
        // other's read to end, neither would go on, so an upgrade has to let the other upgrader
        // write first. What was read before an upgrade may therefore be outdated after it.
        bothReading.arrive_and_wait();
        TWriteSection w(lock);
        ++writes;
    };
    EXPECT_TRUE(finishes([&] {
        std::thread a(upgrader), b(upgrader);
        a.join();
        b.join();
    }));
    EXPECT_EQ(writes, 2);
}

TEST(CacheLock, WriterExcludesEveryoneElse)
{
    TReadWriteSynchronizer lock;
    std::atomic<int> readers{0}, writers{0}, faults{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < 2000; ++i) {
            // 0 writes, 1 reads and then upgrades, 2 only reads.
            const int kind = (i + seed) % 3;
            if (kind == 0) {
                TWriteSection w(lock);
                if (++writers != 1 || readers != 0)
                    ++faults;
                --writers;
            } else {
                TReadSection r(lock);
                ++readers;
                if (writers != 0)
                    ++faults;
                if (kind == 1) {
                    // While this thread waits to upgrade, another upgrader may write. Its check
                    // for readers == 0 would count this thread as a fault if the counter were not
                    // lowered first.
                    --readers; // the read hold is given up for the write section
                    {
                        TWriteSection w(lock);
                        if (++writers != 1 || readers != 0)
                            ++faults;
                        --writers;
                    }
                    ++readers;
                }
                --readers;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(faults, 0);
}

} // namespace
