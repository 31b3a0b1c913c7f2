/*
 * Looks up the local offset for a UTC second, through the thread's cache if there is one and
 * otherwise from localtime_r. A cache made while tCache is null registers itself there, and its
 * destructor clears the pointer again.
 */
#include "LocalTimeOffsets.h"

#include <ctime>

namespace {

thread_local TLocalTimeOffsetCache* tCache = nullptr;

int offsetFromClock(qint64 pUnixSeconds)
{
    const time_t t = static_cast<time_t>(pUnixSeconds);
    struct tm local;
    if (!localtime_r(&t, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

qint64 floorHour(qint64 pSeconds)
{
    // Division rounds toward zero, so a negative remainder needs one hour less: -1 gives hour -1,
    // not 0.
    qint64 hour = pSeconds / 3600;
    if (pSeconds % 3600 != 0 && pSeconds < 0)
        --hour;
    return hour;
}

} // namespace

int LocalOffsetAtUtc(qint64 pUnixSeconds)
{
    return tCache ? tCache->OffsetAtUtc(pUnixSeconds) : offsetFromClock(pUnixSeconds);
}

TLocalTimeOffsetCache::TLocalTimeOffsetCache()
{
    if (!tCache) {
        tCache = this;
        fInUse = true;
    }
}

TLocalTimeOffsetCache::~TLocalTimeOffsetCache()
{
    // An unused cache must leave the registered one in place.
    if (fInUse && tCache == this)
        tCache = nullptr;
}

int TLocalTimeOffsetCache::OffsetAtUtc(qint64 pUnixSeconds)
{
    const qint64 hour = floorHour(pUnixSeconds);
    auto found = fHours.find(hour);
    if (found == fHours.end()) {
        const int first = offsetFromClock(hour * 3600);
        const int last = offsetFromClock(hour * 3600 + 3599);
        found = fHours.emplace(hour, first == last ? first : NoOffset).first;
    }
    return found->second == NoOffset ? offsetFromClock(pUnixSeconds) : found->second;
}
