// Where anchored controls go when their dialog changes size.

#include "ui/AnchorGeometry.h"

#include <gtest/gtest.h>

namespace {

struct AnchorCase
{
    const char* what;
    EdgeRect control; // at the opening client size 200 x 100
    Anchor topLeft, bottomRight;
    int newWidth, newHeight;
    EdgeRect expected;
};

TEST(AnchorGeometry, ControlsFollowTheirAnchors)
{
    const EdgeRect opening{0, 0, 200, 100};
    const AnchorCase cases[] = {
        {"top left stays", {10, 10, 50, 30}, kAnchorTopLeft, kAnchorTopLeft, 400, 300, {10, 10, 50, 30}},
        {"stretched keeps all four edge distances", {10, 10, 190, 90}, kAnchorTopLeft, kAnchorBottomRight, 400, 300,
         {10, 10, 390, 290}},
        {"bottom right without size anchor keeps size and corner distance", {150, 70, 190, 90}, kAnchorBottomRight,
         kAnchorNone, 400, 300, {350, 270, 390, 290}},
        {"top right button moves across only", {150, 10, 190, 30}, kAnchorTopRight, kAnchorNone, 260, 300,
         {210, 10, 250, 30}},
        {"bottom centre at an odd width truncates", {80, 70, 120, 90}, kAnchorBottomCenter, kAnchorNone, 301, 100,
         {80 + 50, 70, 120 + 50, 90}},
        {"shrinking below the opening size", {10, 10, 190, 90}, kAnchorTopLeft, kAnchorBottomRight, 100, 50,
         {10, 10, 90, 40}},
    };
    for (const AnchorCase& c : cases) {
        const AnchorPlacement p = MakeAnchorPlacement(opening, c.control, c.topLeft, c.bottomRight);
        EXPECT_EQ(CalcControlRect(p, {0, 0, c.newWidth, c.newHeight}), c.expected) << c.what;
        // Arranging depends only on the client size: the opening size gives the control back.
        EXPECT_EQ(CalcControlRect(p, opening), c.control) << c.what;
    }
}

TEST(AnchorGeometry, HalfOfOddAndEvenWidthsTruncatesToTheSamePixel)
{
    // Anchored at x 50 with a margin of 7: 50 * 301 / 100 = 150 (truncated), as for 300.
    const AnchorPlacement p = MakeAnchorPlacement({0, 0, 0, 0}, {7, 0, 17, 10}, {50, 0}, kAnchorNone);
    EXPECT_EQ(p.marginLeft, 7);
    for (int width : {300, 301})
        EXPECT_EQ(CalcControlRect(p, {0, 0, width, 10}).left, 157) << width;
    EXPECT_EQ(CalcControlRect(p, {0, 0, 302, 10}).left, 158);
}

TEST(AnchorGeometry, ClientRectangleOffsetIsHonoured)
{
    // A layout area that does not start at the origin (a page below a header).
    const EdgeRect client{0, 20, 200, 120};
    const AnchorPlacement p = MakeAnchorPlacement(client, {150, 100, 190, 115}, kAnchorBottomRight, kAnchorNone);
    EXPECT_EQ(CalcControlRect(p, {0, 20, 300, 220}), (EdgeRect{250, 200, 290, 215}));
}

} // namespace
