#include "camera/CameraAnchors.h"

#include <gtest/gtest.h>

namespace {

struct AnchorCase
{
    const char* name;
    int anchor;
    QRect control;
    int initialWidth;
    int currentWidth;
    int left;
    int width;
};

// A control 20..80 wide in a dialog that grows or shrinks from `initialWidth`.
class AnchorTable : public testing::TestWithParam<AnchorCase>
{};

TEST_P(AnchorTable, GivesTheNewSpan)
{
    const AnchorCase& c = GetParam();
    const AnchoredSpan span =
        AnchorSpan(c.anchor, c.control, QRect(0, 0, c.initialWidth, 50), QRect(0, 0, c.currentWidth, 50));
    EXPECT_EQ(span.left, c.left);
    EXPECT_EQ(span.width, c.width);
}

const QRect kControl(20, 5, 60, 20); // left 20, right 80
const QRect kRightHalf(110, 5, 90, 20); // left 110, right 200

INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorTable,
    testing::Values(
        // Growing by 30 px.
        AnchorCase{"none", 0, kControl, 200, 230, 20, 60},
        AnchorCase{"stretch", 1, kControl, 200, 230, 20, 90},
        AnchorCase{"right", 2, kControl, 200, 230, 50, 60},
        AnchorCase{"rightToo", 256, kControl, 200, 230, 50, 60},
        AnchorCase{"centre", 4, kControl, 200, 230, 85, 60},
        AnchorCase{"leftHalf", 32, kControl, 200, 230, 20, 75},
        // Left edge by 15, right edge by 30.
        AnchorCase{"rightHalf", 64, kRightHalf, 200, 230, 125, 105},
        AnchorCase{"rightMiddleFollows", 128, kRightHalf, 200, 230, 140, 90},
        // Shrinking by 60: the left edge would cross the middle (70) and stops there.
        AnchorCase{"rightMiddleStops", 128, kRightHalf, 200, 140, 70, 70},
        // One pixel from an even width: the halves do not change.
        AnchorCase{"leftHalfEvenPlusOne", 32, kControl, 200, 201, 20, 60},
        AnchorCase{"rightHalfEvenPlusOne", 64, kRightHalf, 200, 201, 110, 91},
        // One pixel from an odd width: the halves change by one.
        AnchorCase{"leftHalfOddPlusOne", 32, kControl, 201, 202, 20, 61},
        AnchorCase{"rightHalfOddPlusOne", 64, kRightHalf, 201, 202, 111, 90},
        // Narrowing to an odd width: its half is rounded down like any other.
        AnchorCase{"leftHalfShrink", 32, kControl, 200, 171, 20, 45},
        AnchorCase{"unknownCode", 8, kControl, 200, 230, 20, 60}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

TEST(Anchors, OnlyKnownCodesMoveOrResize)
{
    const QRect initial(0, 0, 200, 50), current(0, 0, 230, 50);
    EXPECT_FALSE(AnchorSpan(0, kControl, initial, current).move);
    EXPECT_FALSE(AnchorSpan(8, kControl, initial, current).resize);
    EXPECT_TRUE(AnchorSpan(1, kControl, initial, current).resize);
    EXPECT_FALSE(AnchorSpan(1, kControl, initial, current).move);
    EXPECT_TRUE(AnchorSpan(2, kControl, initial, current).move);
    EXPECT_FALSE(AnchorSpan(2, kControl, initial, current).resize);
}

} // namespace
