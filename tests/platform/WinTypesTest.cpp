/*
 * Pins the exact results of integer scaling, colour packing and conversion from 96 DPI sizes and
 * points.
 */
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(WinTypes, MulDivRoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDiv(20, 144, 96), 30);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 3), 0);
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
    EXPECT_EQ(MulDiv(0x40000000, 4, 1), -1);
    EXPECT_EQ(MulDiv(0x40000000, 4, 2), -1); // 2^31 does not fit
}

TEST(WinTypes, ColourParts)
{
    const COLORREF c = RGB(70, 80, 90);
    // Red is the lowest byte: 70 is 0x46, 80 is 0x50, 90 is 0x5A.
    EXPECT_EQ(c, 0x5A5046u);
    EXPECT_EQ(GetRValue(c), 70);
    EXPECT_EQ(GetGValue(c), 80);
    EXPECT_EQ(GetBValue(c), 90);
}

TEST(Dpi, ScalesSizesGivenAt96Dpi)
{
    SetScreenDpi(144, 96);
    EXPECT_EQ(DpiScaleX(20), 30);
    EXPECT_EQ(DpiScaleY(20), 20);
    EXPECT_EQ(PointsToPixelsY(9), 12);
    // The DPI outlives this test, so it is set back.
    SetScreenDpi(96, 96);
}

} // namespace
