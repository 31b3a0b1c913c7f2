#pragma once

#include "Generics.h"
#include "ReadWriteSynchronizer.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <vector>

// Milliseconds of the monotonic clock: the stamp of cache entries. Not clock
// time, so setting the system clock ages nothing.
inline quint64 MonotonicTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
}

// Where a cache reads the current tick count (tests age entries through it).
using TTickSource = std::function<quint64()>;

// A dictionary of looked-up facts whose entries age out after Lifetime
// milliseconds. Expiry only changes what lookups answer (and fires
// OnItemExpired); nothing purges an entry by itself. Every operation runs
// under the cache's multi-reader, exclusive-writer lock; OnItemExpired runs
// under the read lock, KeyNotify and ValueNotify under the write lock, and all
// three may call back into the cache.
//
// A cache that owns what it holds (handles, lists, records) stores
// std::shared_ptr values whose deleter releases the resource: a value handed
// out by a lookup then stays valid after another thread replaced or removed
// the entry, and it is released by its last holder.
//
// Set Lifetime, OnItemExpired and the tick source before the cache is shared.
// The destructor clears the cache but, being the base destructor, cannot reach
// a subclass's ValueNotify: a subclass that releases values there calls
// Clear() in its own destructor.
template <typename K, typename V> class TThreadSafeCache : public IEnumerable<K> {
public:
    struct TCacheItem {
        quint64 TickCount = 0;
        V Value{};
        static TCacheItem Create(const V& value, quint64 tickCount) { return TCacheItem{tickCount, value}; }
    };
    using TItemExpiredEvent = std::function<void(const V& value)>;

    static constexpr quint64 DefaultLifetime = 86400000; // 24 hours

    TThreadSafeCache() : TThreadSafeCache(0, nullptr) {}
    explicit TThreadSafeCache(IEqualityComparerPtr<K> comparer) : TThreadSafeCache(0, std::move(comparer)) {}
    explicit TThreadSafeCache(qsizetype capacity) : TThreadSafeCache(capacity, nullptr) {}
    TThreadSafeCache(qsizetype capacity, IEqualityComparerPtr<K> comparer)
        : fItems(MakeComparerMap<K, TCacheItem>(capacity, std::move(comparer)))
    {
    }
    ~TThreadSafeCache() override { Clear(); }
    TThreadSafeCache(const TThreadSafeCache&) = delete;
    TThreadSafeCache& operator=(const TThreadSafeCache&) = delete;

    // How long an entry stays valid after it was stored, in milliseconds; an
    // entry exactly this old is expired.
    std::atomic<quint64> Lifetime{DefaultLifetime};
    // Called with the value when a lookup meets an expired entry.
    TItemExpiredEvent OnItemExpired;

    void SetTickSource(TTickSource source)
    {
        TWriteSection w(fLock);
        fTickSource = source ? std::move(source) : TTickSource(MonotonicTickCount);
    }

    void Add(const K& key, const V& value) { AddToCache(key, value); }

    // Stores or replaces the entry, stamped now. A replaced value passes
    // through ValueNotify as removed, the new one as added.
    virtual void AddToCache(const K& key, const V& value)
    {
        TWriteSection w(fLock);
        const quint64 now = fTickSource();
        auto it = fItems.find(key);
        if (it == fItems.end()) {
            fItems.emplace(key, TCacheItem::Create(value, now));
            KeyNotify(key, cnAdded);
            ValueNotify(value, cnAdded);
            return;
        }
        V old = std::move(it->second.Value);
        it->second = TCacheItem::Create(value, now);
        ValueNotify(old, cnRemoved);
        ValueNotify(value, cnAdded);
    }

    void Remove(const K& key)
    {
        TWriteSection w(fLock);
        auto node = fItems.extract(key);
        if (node.empty())
            return;
        KeyNotify(node.key(), cnRemoved);
        ValueNotify(node.mapped().Value, cnRemoved);
    }

    // True when the entry exists and is valid. The stored value is delivered
    // also when it has expired; V's empty value when the key is absent.
    bool TryGetValue(const K& key, V& value)
    {
        value = V{};
        TReadSection r(fLock);
        auto it = fItems.find(key);
        if (it == fItems.end())
            return false;
        // Copied before the handler runs: it may replace or remove the entry.
        TCacheItem item = it->second;
        const bool valid = IsValid(item, fTickSource());
        if (!valid)
            FireExpired(item.Value);
        value = std::move(item.Value);
        return valid;
    }
    bool TryExtractFromCache(const K& key, V& value) { return TryGetValue(key, value); }

    // The key of a valid entry whose value equals the given one. Expired
    // equal entries met on the way fire OnItemExpired.
    bool LookupKeyForValue(const V& value, K& key)
    {
        key = K{};
        TReadSection r(fLock);
        const quint64 now = fTickSource();
        // The equal entries are collected first: a handler may change the
        // dictionary, which would break a walk over it.
        std::vector<std::pair<K, TCacheItem>> equal;
        for (const auto& [k, item] : fItems) {
            if (item.Value == value)
                equal.emplace_back(k, item);
        }
        for (auto& [k, item] : equal) {
            if (IsValid(item, now)) {
                key = k;
                return true;
            }
            FireExpired(item.Value);
        }
        return false;
    }

    // True for a valid or an expired entry.
    bool ContainsKey(const K& key)
    {
        TReadSection r(fLock);
        return fItems.find(key) != fItems.end();
    }

    qsizetype Count()
    {
        TReadSection r(fLock);
        return qsizetype(fItems.size());
    }

    void Clear()
    {
        TWriteSection w(fLock);
        auto old = MakeComparerMap<K, TCacheItem>(0, fItems.hash_function().Comparer);
        old.swap(fItems);
        for (const auto& [k, item] : old) {
            KeyNotify(k, cnRemoved);
            ValueNotify(item.Value, cnRemoved);
        }
    }

    // The keys present now, expired ones included, enumerated without the lock.
    IEnumeratorPtr<K> GetEnumerator() override
    {
        QList<K> keys;
        {
            TReadSection r(fLock);
            keys.reserve(qsizetype(fItems.size()));
            for (const auto& entry : fItems)
                keys.append(entry.first);
        }
        return TDeletionSafeEnumerator<K>::Create(std::move(keys));
    }

protected:
    virtual void KeyNotify(const K& key, TCollectionNotification action)
    {
        Q_UNUSED(key);
        Q_UNUSED(action);
    }
    virtual void ValueNotify(const V& value, TCollectionNotification action)
    {
        Q_UNUSED(value);
        Q_UNUSED(action);
    }
    // For subclasses that extend an operation under the same lock.
    TReadWriteSynchronizer& Lock() { return fLock; }

private:
    bool IsValid(const TCacheItem& item, quint64 now) const { return now - item.TickCount < Lifetime.load(); }
    void FireExpired(const V& value)
    {
        // A copy: the handler may assign a new handler.
        const TItemExpiredEvent handler = OnItemExpired;
        if (handler)
            handler(value);
    }

    TReadWriteSynchronizer fLock;
    TComparerMap<K, TCacheItem> fItems;
    TTickSource fTickSource = MonotonicTickCount;
};
