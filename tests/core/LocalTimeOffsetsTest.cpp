#include "LocalTimeOffsets.h"
#include "DateSettingsFixture.h"

using LocalTimeOffsets = DateSettingsTest;

// Every conversion with the cache gives what it gives without it, around
// the changes of summer time, on both sides of the date line, and in a zone
// whose change falls on the half hour.
TEST_F(LocalTimeOffsets, CachedConversionsEqualUncachedAroundChanges)
{
    struct {
        const char* zone;
        TDateTime change; // a local time near a change
    } cases[] = {
        {TzBerlin, At(2024, 3, 31, 2)},
        {TzBerlin, At(2024, 10, 27, 2, 30)},
        {TzNewYork, At(2024, 3, 10, 2)},
        {TzNewYork, At(2024, 11, 3, 1, 30)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 4, 7, 1, 45)},
        {TzUtc, At(2024, 6, 1)},
    };
    const double second = 1.0 / 86400;
    for (const auto& c : cases) {
        SetTimeZone(c.zone);
        // Every 7 minutes 13 seconds over three hours each side, and the
        // seconds right at the hour.
        std::vector<TDateTime> times;
        for (int step = -25; step <= 25; ++step)
            times.push_back(c.change + step * 433 * second);
        for (int h = -3; h <= 3; ++h)
            for (int s : {-1, 0, 1})
                times.push_back(c.change + h / 24.0 + s * second);
        std::vector<TDateTime> toUtc, toLocal;
        std::vector<int> offsets;
        for (TDateTime t : times) {
            toUtc.push_back(TDateUtils::LocalToUTC(t));
            toLocal.push_back(TDateUtils::UTCToLocal(t));
            offsets.push_back(TDateUtils::LocalUTCOffsetSeconds(t));
        }
        TLocalTimeOffsetCache cache;
        // Twice: once filling the cache, once reading it.
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < times.size(); ++i) {
                SCOPED_TRACE(std::string(c.zone) + " #" + std::to_string(i));
                EXPECT_EQ(TDateUtils::LocalToUTC(times[i]), toUtc[i]);
                EXPECT_EQ(TDateUtils::UTCToLocal(times[i]), toLocal[i]);
                EXPECT_EQ(TDateUtils::LocalUTCOffsetSeconds(times[i]), offsets[i]);
            }
    }
}

// The cache serves its thread while it lives and the clock answers again
// after it: a zone changed after it ended is seen.
TEST_F(LocalTimeOffsets, CacheEndsWithItsScope)
{
    SetTimeZone(TzUtc);
    const qint64 summer = 1719835200; // 2024-07-01 12:00 UTC
    {
        TLocalTimeOffsetCache cache;
        EXPECT_EQ(LocalOffsetAtUtc(summer), 0);
        SetTimeZone(TzBerlin);
        EXPECT_EQ(LocalOffsetAtUtc(summer), 0); // kept for the run
        {
            TLocalTimeOffsetCache inner; // unused: the first one serves
        }
        EXPECT_EQ(LocalOffsetAtUtc(summer), 0);
    }
    EXPECT_EQ(LocalOffsetAtUtc(summer), 7200);
}
