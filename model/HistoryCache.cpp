/*
 * Keeps past sizes of tree elements per time stamp and projects them into the future. A
 * TSizeAtTimeStampCache holds the points of one element and finds its youngest and oldest by
 * walking the keys, since nothing stores them sorted. THistoryCache maps elements to such caches
 * behind shared pointers. Two locks are at work: gInstanceLock covers the making, freeing and
 * static removal of the instance, fLock covers the map inside it.
 */
#include "HistoryCache.h"

#include "DateTime.h"

#include <algorithm>
#include <cmath>

TSizeAtTimeStampCache::TSizeAtTimeStampCache(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp)
    : fBeginTimeStamp(pBeginTimeStamp), fEndTimeStamp(pEndTimeStamp)
{
}

void TSizeAtTimeStampCache::AddHistoryValue(qint64 pRealSize, qint64 pAllocatedSpace, qint32 pNumberOfFiles,
                                            TDateTime pTimeStamp)
{
    auto value = std::make_shared<TBasicSizeData>(0);
    value->Size = pRealSize;
    value->Allocated = pAllocatedSpace;
    value->Files = pNumberOfFiles;
    AddToCache(pTimeStamp, value);
}

bool TSizeAtTimeStampCache::CheckBeginEndTimeStamps(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp) const
{
    return TDateUtils::Compare(fBeginTimeStamp, pBeginTimeStamp, Resolution) == 0 &&
           TDateUtils::Compare(fEndTimeStamp, pEndTimeStamp, Resolution) == 0;
}

void TSizeAtTimeStampCache::UpdateTimeStamps(TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp)
{
    fBeginTimeStamp = pBeginTimeStamp;
    fEndTimeStamp = pEndTimeStamp;
}

QList<TDateTime> TSizeAtTimeStampCache::Keys()
{
    QList<TDateTime> keys;
    for (IEnumeratorPtr<TDateTime> it = GetEnumerator(); it->MoveNext();)
        keys.append(it->GetCurrent());
    return keys;
}

TDateTime TSizeAtTimeStampCache::GetYoungest()
{
    const QList<TDateTime> keys = Keys();
    return keys.isEmpty() ? 0 : *std::max_element(keys.begin(), keys.end());
}

TDateTime TSizeAtTimeStampCache::GetOldest()
{
    // Starting from now also answers for an empty cache. When all points lie ahead, the result is
    // a stamp without an entry, and the projection's lookup of the oldest point finds nothing.
    TDateTime oldest = Now();
    for (TDateTime key : Keys())
        oldest = std::min(oldest, key);
    return oldest;
}

void TSizeAtTimeStampCache::CalcSizeDataForFutureTimeStamp(TDateTime pTimeStamp, TBasicSizeData& pSizeData)
{
    pSizeData.Reset(0);
    const TDateTime youngest = GetYoungest();
    const TDateTime oldest = GetOldest();
    std::shared_ptr<TBasicSizeData> young;
    std::shared_ptr<TBasicSizeData> old;
    TryGetValue(youngest, young);
    TryGetValue(oldest, old);
    if (!young || !old)
        return;
    const auto project = [&](TViewType viewType) {
        const qint64 newest = young->GetPlainValue(viewType);
        const double difference = static_cast<double>(newest - old->GetPlainValue(viewType));
        // A single point is both youngest and oldest, so its difference is 0 and the division by a
        // time span of 0 is never reached; the projection then repeats the value.
        const double slope = difference != 0 ? difference / (youngest - oldest) : 0;
        // With 100 at day 6 and 300 at day 10 the slope is 50 a day, so day 12 gives 300 + 2 * 50
        // = 400. A falling line is not stopped at zero.
        return newest + static_cast<qint64>(std::nearbyint((pTimeStamp - youngest) * slope));
    };
    pSizeData.Size = project(vt_Size);
    pSizeData.Allocated = project(vt_Alloc);
    pSizeData.Files = static_cast<qint32>(project(vt_Files));
}

namespace {
// Guards the instance pointer: nodes drop their caches from any thread, also
// while the main thread makes or frees the instance.
std::mutex gInstanceLock;
std::unique_ptr<THistoryCache> gInstance;
} // namespace

THistoryCache& THistoryCache::Instance()
{
    const std::lock_guard lock(gInstanceLock);
    if (!gInstance)
        gInstance = std::make_unique<THistoryCache>();
    return *gInstance;
}

void THistoryCache::RemoveFromInstance(const IHierarchicalElement* pElement)
{
    // Held while removing: the instance cannot be freed under the removal.
    const std::lock_guard lock(gInstanceLock);
    // Remove takes fLock while gInstanceLock is held. No method here takes the two in the opposite
    // order, and new code must not either, or two threads could block each other.
    if (gInstance)
        gInstance->Remove(pElement);
}

void THistoryCache::FreeInstance()
{
    // Declared outside the inner block, so the instance is destroyed after gInstanceLock is let
    // go. References from Instance() end here; a later call makes a new, empty instance.
    std::unique_ptr<THistoryCache> freed;
    {
        const std::lock_guard lock(gInstanceLock);
        freed = std::move(gInstance);
    }
}

std::shared_ptr<TSizeAtTimeStampCache> THistoryCache::Find(const IHierarchicalElement* pElement) const
{
    const std::lock_guard lock(fLock);
    return fCaches.value(pElement);
}

std::shared_ptr<TSizeAtTimeStampCache> THistoryCache::Add(const IHierarchicalElement* pElement,
                                                          std::unique_ptr<TSizeAtTimeStampCache> pCache)
{
    std::shared_ptr<TSizeAtTimeStampCache> cache(std::move(pCache));
    const std::lock_guard lock(fLock);
    fCaches.insert(pElement, cache);
    return cache;
}

void THistoryCache::Remove(const IHierarchicalElement* pElement)
{
    // The cache itself goes after the lock is let go (its holders keep it).
    std::shared_ptr<TSizeAtTimeStampCache> removed;
    const std::lock_guard lock(fLock);
    removed = fCaches.take(pElement);
}

int THistoryCache::Count() const
{
    const std::lock_guard lock(fLock);
    return static_cast<int>(fCaches.size());
}
