/*
 * Pins the colour arithmetic with fixed numbers: channel order, the limit between dark and light,
 * rounding, clamping, and system colours looked up through a replaceable resolver.
 */
#include "ColorHelper.h"

#include <gtest/gtest.h>

TEST(ColorHelper, ArithmeticOnResolvedColours)
{
    EXPECT_EQ(TColorHelper::ToColor(0x123456), 0x563412u);
    EXPECT_TRUE(TColorHelper::IsDark(0xA0A0A0));
    EXPECT_FALSE(TColorHelper::IsDark(0xA1A1A1));
    EXPECT_EQ(TColorHelper::GetReducedColor(0x00FFFF), 0x00F8F8u); // yellow: grey 170, amount -7
    EXPECT_EQ(TColorHelper::ToRGB(clRed), 0xFF0000u);
    EXPECT_EQ(TColorHelper::ToRGB(0x05123456), 0u);
    EXPECT_EQ(TColorHelper::ToRGB(0x02123456), 0x563412u);
    EXPECT_EQ(TColorHelper::ToARGB(clWhite, 255), -1);
    EXPECT_EQ(TColorHelper::ToARGB(clRed, 1), 0x01FF0000);
    // The amounts apply to red, green and blue, with red in the lowest byte, and results are
    // clamped: 0x05+20=0x19, 0xF0-10=0xE6, and 0x10+300 stops at 0xFF.
    EXPECT_EQ(TColorHelper::IncreaseRgbValues(0x10F005, 20, -10, 300), 0xFFE619u);
    EXPECT_EQ(TColorHelper::DecreaseRgbValues(0x10F005, 5, 0xF1, 1), 0x0F0000u);
    // Halves go to the even neighbour, so 217.5 rises while 2.5 falls.
    EXPECT_EQ(RoundHalfEven(217.5), 218);
    EXPECT_EQ(RoundHalfEven(2.5), 2);

    // System colours go through the resolver before any arithmetic.
    const auto saved = TColorHelper::SystemColorResolver;
    TColorHelper::SystemColorResolver = [](int index) { return index == 15 ? TColor(0x202020) : TColor(0); };
    EXPECT_TRUE(TColorHelper::IsDark(clBtnFace));
    EXPECT_EQ(TColorHelper::ToRGB(clBtnFace), 0x202020u);
    EXPECT_EQ(TColorHelper::Luminance(clBtnFace), 0x20);
    TColorHelper::SystemColorResolver = saved;
}
