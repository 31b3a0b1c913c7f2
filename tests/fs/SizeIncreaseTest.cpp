/*
 * Checks the growth of a size over a period: its percentage, the state flags with their texts, and
 * the order used for sorting.
 */
#include "SizeIncrease.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeIncrease, PercentOfTheEarlierSize)
{
    // The constructor takes the current size and SetValues the growth, so the base is 150 - 50 =
    // 100.
    TSizeIncrease g(150);
    g.SetValues(50, 2);
    EXPECT_DOUBLE_EQ(g.Percent(), 50.0);
    TSizeIncrease all(50);
    // All of the size is new, so the base is 0 and the percentage is 0 instead of a division by
    // zero.
    all.SetValues(50, 1);
    EXPECT_DOUBLE_EQ(all.Percent(), 0.0);
}

TEST(SizeIncrease, StatesAndTheirTexts)
{
    TSizeIncrease g;
    EXPECT_TRUE(g.CalculationNeeded());
    EXPECT_EQ(g.StatusText(), "(not available)");
    g.SetIsCalculating(true);
    EXPECT_EQ(g.StatusText(), "(calculating...)");
    // A failure also ends the calculating state.
    g.SetCalculationFailed(true);
    EXPECT_FALSE(g.IsCalculating());
    EXPECT_EQ(g.StatusText(), "(calculation failed)");
    // Setting values does not clear the failure, so both flag bits remain.
    g.SetValues(1, 1);
    EXPECT_TRUE(g.IsSet());
    EXPECT_TRUE(g.CalculationFailed());
    EXPECT_EQ(g.FlagBits(), 2u | 8u);
    TSizeIncrease other(10);
    g.Sub(other);
    EXPECT_EQ(g.RelatedSize(), -10);
}

TEST(SizeIncrease, UnsetValuesSortFirst)
{
    TSizeIncrease unset, small, big;
    small.SetValues(1, 0);
    big.SetValues(9, 0);
    EXPECT_EQ(unset.CompareSizeChange(small), -1);
    EXPECT_EQ(small.CompareSizeChange(unset), 1);
    EXPECT_EQ(unset.CompareSizeChange(TSizeIncrease()), -1);
    EXPECT_EQ(small.CompareSizeChange(big), -1);
    EXPECT_EQ(big.CompareSizeChange(small), 1);
    EXPECT_EQ(unset.Compare(small, vt_SizeChangeLastWeek), -1);
    // A view that shows no growth treats all values as equal.
    EXPECT_EQ(big.Compare(small, vt_Name), 0);
    EXPECT_EQ(big.GetPlainSizeValue(vt_SizeChange), 9);
    EXPECT_EQ(big.GetPlainSizeValue(vt_Name), -1);
}

} // namespace
