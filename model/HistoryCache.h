#pragma once

#include "DateUtils.h"
#include "SizeData.h"
#include "ThreadSafeCache.h"

#include <QHash>

#include <memory>
#include <mutex>

class IHierarchicalElement;

// The history values of one tree element for one time window, keyed by the
// time stamp of each point; safe for concurrent readers and writers. Values
// are owned: a removed or replaced value goes with its entry.
class TSizeAtTimeStampCache : public TThreadSafeCache<TDateTime, std::shared_ptr<TBasicSizeData>> {
public:
    TSizeAtTimeStampCache(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp);

    // Real size, allocated size and file count under the time stamp (an
    // entry with the same stamp is replaced).
    void AddHistoryValue(qint64 pRealSize, qint64 pAllocatedSpace, qint32 pNumberOfFiles,
                         TDateTime pTimeStamp);
    // The stored window equals the given one within about two seconds.
    bool CheckBeginEndTimeStamps(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp) const;
    // A new window; the values stay until the caller clears them.
    void UpdateTimeStamps(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp);
    TDateTime BeginTimeStamp() const { return fBeginTimeStamp; }
    TDateTime EndTimeStamp() const { return fEndTimeStamp; }
    // The latest time stamp; 0 when empty.
    TDateTime GetYoungest();
    // The earliest of now and every time stamp.
    TDateTime GetOldest();
    // The values projected along the line through the youngest and the oldest
    // point. Without a value under both (an empty cache, or every point in the
    // future) the projection is zeros.
    void CalcSizeDataForFutureTimeStamp(TDateTime pTimeStamp, TBasicSizeData& pSizeData);

    // The resolution of window comparisons, in days.
    static constexpr double Resolution = 0.000022768670309653916;

private:
    QList<TDateTime> Keys();

    TDateTime fBeginTimeStamp;
    TDateTime fEndTimeStamp;
};

// The history caches of the program, one per element. The chart fills and
// reads them on the main thread, while tree nodes that go away drop theirs on
// whatever thread frees them (the loads' pool threads among them): every
// operation takes the lock, and a cache handed out stays valid for its holder
// after another thread removed it.
class THistoryCache {
public:
    // The program's instance, made on first call.
    static THistoryCache& Instance();
    // Drops the element's cache when the instance exists.
    static void RemoveFromInstance(const IHierarchicalElement* pElement);
    // Frees the instance (program end, tests).
    static void FreeInstance();

    // None when the element has no cache.
    std::shared_ptr<TSizeAtTimeStampCache> Find(const IHierarchicalElement* pElement) const;
    // Adds (or replaces) the element's cache.
    std::shared_ptr<TSizeAtTimeStampCache> Add(const IHierarchicalElement* pElement,
                                               std::unique_ptr<TSizeAtTimeStampCache> pCache);
    void Remove(const IHierarchicalElement* pElement);
    int Count() const;

private:
    mutable std::mutex fLock;
    QHash<const IHierarchicalElement*, std::shared_ptr<TSizeAtTimeStampCache>> fCaches;
};
