#pragma once

#include <QtGlobal>

#include <unordered_map>

// The local time zone's offset from UTC in seconds at a UTC instant (seconds
// since 1970). Asks the C library unless a cache is in use on this thread.
int LocalOffsetAtUtc(qint64 pUnixSeconds);

// Keeps the offsets of the UTC hours asked for while it lives, for the
// thread that made it (a long run of conversions, such as one export; the
// zone may change between runs, so it is never kept longer). An hour whose
// first and last second have the same offset is taken as one offset; an hour
// with a change inside is asked second by second, as without the cache.
// While one is in use on the thread, another made there stays unused.
class TLocalTimeOffsetCache {
public:
    TLocalTimeOffsetCache();
    ~TLocalTimeOffsetCache();
    TLocalTimeOffsetCache(const TLocalTimeOffsetCache&) = delete;
    TLocalTimeOffsetCache& operator=(const TLocalTimeOffsetCache&) = delete;

    int OffsetAtUtc(qint64 pUnixSeconds);

private:
    // The hour's offset, or NoOffset for an hour with a change inside.
    static constexpr int NoOffset = 1 << 30;
    std::unordered_map<qint64, int> fHours;
    bool fInUse = false;
};
