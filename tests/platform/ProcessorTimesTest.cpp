#include "ProcessorTimes.h"

#include <gtest/gtest.h>

TEST(ProcessorTimes, TakesIdleAndTotalFromTheAggregateLine)
{
    TProcessorTimes t;
    ASSERT_TRUE(ParseProcessorTimes("cpu  10 1 20 300 5 2 3 4 7 0\ncpu0 1 2 3 4 5 6 7 8\n", t));
    EXPECT_EQ(t.Idle, 305u);  // idle + waiting for I/O
    EXPECT_EQ(t.Total, 345u); // the guest times are part of user and nice
    EXPECT_FALSE(ParseProcessorTimes("intr 1 2 3\n", t));
    EXPECT_FALSE(ParseProcessorTimes("cpu  1 x 3 4 5\n", t));
    EXPECT_TRUE(ReadProcessorTimes(t));
    EXPECT_GT(t.Total, 0u);
}
