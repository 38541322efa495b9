// The camera rectangles' arithmetic: orientation mapping, default areas, the
// bridge windows' rules, view pixels and the notices' show-flag table.

#include "view/CameraRectRules.h"

#include <gtest/gtest.h>

namespace {

// Left, top, right, bottom: 600 x 400, off centre in a 1920 x 1080 frame, so a mirrored edge lands
// elsewhere (1920 - 700 = 1220 against 100). Whole numbers keep the float arithmetic exact, which
// the EXPECT_EQ comparisons below depend on.
const CameraRectF kRect{100, 50, 700, 450};

// The second argument picks the direction: false maps sensor to display, true maps back. Forwards
// the flips come before the turn, so the way back has to undo the turn first; with one flip and a
// quarter turn the wrong order gives another rectangle.
TEST(CameraRectRules, DisplayToSensorUndoesSensorToDisplay)
{
    for (int hf : {0, 1})
        for (int vf : {0, 1})
            for (int r : {0, 90, 180, 270})
                for (int live : {0, 90}) {
                    const SensorOrientation o{hf, vf, r};
                    const CameraRectF shown = TransformSensorRect(kRect, false, o, 1920, 1080, live);
                    EXPECT_EQ(TransformSensorRect(shown, true, o, 1920, 1080, live), kRect)
                        << hf << vf << " r=" << r << " live=" << live;
                }
}

// At rotation 90 a point (x, y) goes to (S - y, x), so the new left and right come from the old
// bottom and top: kRect becomes {1470, 100, 1870, 700}. Taking B before T keeps left below right.
TEST(CameraRectRules, RotationsAndFlipsMapAsTheTableSays)
{
    const float L = kRect[0], T = kRect[1], R = kRect[2], B = kRect[3];
    struct Case
    {
        SensorOrientation o;
        // The live angle changes the size a turn subtracts from: at 90 the left edge is 1080 - 450
        // = 630 instead of 1470. Without a turn it has no effect, as the last row shows.
        int live;
        // In the row with flip and turn, the flip gives {1220, 50, 1820, 450} and the turn {1470,
        // 1220, 1870, 1820}; turning first would end at {50, 100, 450, 700}. An angle that is no
        // quarter turn, such as 45, leaves the rectangle as it is.
        CameraRectF expected;
    } cases[] = {
        {{0, 0, 90}, 0, {1920 - B, L, 1920 - T, R}},
        {{0, 0, 180}, 0, {1920 - R, 1080 - B, 1920 - L, 1080 - T}},
        {{0, 0, 270}, 0, {T, 1080 - R, B, 1080 - L}},
        // At a live quarter turn S and S2 swap.
        {{0, 0, 90}, 90, {1080 - B, L, 1080 - T, R}},
        {{0, 0, 270}, 270, {T, 1920 - R, B, 1920 - L}},
        {{1, 0, 0}, 0, {1920 - R, T, 1920 - L, B}},
        {{0, 1, 0}, 0, {L, 1080 - B, R, 1080 - T}},
        // Flips first, then the turn.
        {{1, 0, 90}, 0, {1920 - B, 1920 - R, 1920 - T, 1920 - L}},
        {{0, 0, 45}, 0, kRect},
        {{0, 0, 0}, 90, kRect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformSensorRect(kRect, false, c.o, 1920, 1080, c.live), c.expected)
            << c.o.hflip << c.o.vflip << " r=" << c.o.rotation << " live=" << c.live;
}

// The fraction rises in steps with the smaller side: 63 gives 0.1, 64 and 127 give 0.2, 128 gives
// 0.3 and 256 gives 0.4. The larger side has no say, so 63 x 500 stays at 0.1.
TEST(CameraRectRules, MarginFractionFollowsTheSmallerSide)
{
    struct Case
    {
        int w, h;
        double f;
    } cases[] = {{63, 500, 0.1}, {64, 64, 0.2}, {100, 300, 0.2}, {127, 1000, 0.2}, {128, 255, 0.3},
                 {256, 256, 0.4}, {4000, 3000, 0.4}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MarginFraction(c.w, c.h), c.f) << c.w << "x" << c.h;

    // A 100 x 300 ROI at (10, 20): 0.2 of each side free on both sides.
    const CameraRectF centred = CentredInRoi({10, 20, 110, 320});
    EXPECT_FLOAT_EQ(centred[0], 30);
    EXPECT_FLOAT_EQ(centred[1], 80);
    EXPECT_FLOAT_EQ(centred[2], 90);
    EXPECT_FLOAT_EQ(centred[3], 260);
}

// A third of 1000 cut to a whole pixel would be 333 and miss the 1e-3 tolerance. The central area
// is the middle fifth of each side: 400 to 600 of 1000, 200 to 300 of 500.
TEST(CameraRectRules, ThirdsAndCentralAreaStayInFloats)
{
    const CameraRectF thirds = ThirdsRect(1000, 600);
    EXPECT_NEAR(thirds[0], 333.333f, 1e-3);
    EXPECT_NEAR(thirds[2], 666.667f, 1e-3);
    EXPECT_FLOAT_EQ(thirds[1], 200);
    EXPECT_EQ(CentralArea(1000, 500), (CameraRectF{400, 200, 600, 300}));
}

TEST(CameraRectRules, BridgeWindowsNeedTheirSizeAndPlace)
{
    // fbs: 48 x 32 at least, inside the video.
    EXPECT_TRUE(IsValidFbsWindow(0, 0, 48, 32, 640, 480));
    // One pixel short in width, then in height; the minimum itself passes above.
    EXPECT_FALSE(IsValidFbsWindow(0, 0, 47, 32, 640, 480));
    EXPECT_FALSE(IsValidFbsWindow(0, 0, 48, 31, 640, 480));
    EXPECT_FALSE(IsValidFbsWindow(-1, 0, 48, 32, 640, 480));
    EXPECT_FALSE(IsValidFbsWindow(600, 0, 641, 32, 640, 480));
    // sam: 32 x 32, inside the live size at the ROI offset.
    EXPECT_TRUE(IsValidSamWindow(10, 20, 42, 52, 100, 100, 10, 20));
    // The lower bound is the ROI offset, not zero: left 9 lies before offset 10 although the
    // window is 33 wide.
    EXPECT_FALSE(IsValidSamWindow(9, 20, 42, 52, 100, 100, 10, 20));
    EXPECT_FALSE(IsValidSamWindow(10, 20, 41, 52, 100, 100, 10, 20));
    EXPECT_FALSE(IsValidSamWindow(80, 20, 111, 52, 100, 100, 10, 20));
    // his: position and size.
    EXPECT_TRUE(IsValidHisWindow(0, 0, 48, 32, 48, 32));
    // A window as large as the video fits only at the origin: 1 + 48 passes the width of 48.
    EXPECT_FALSE(IsValidHisWindow(1, 0, 48, 32, 48, 32));
    EXPECT_FALSE(IsValidHisWindow(0, 0, 47, 32, 640, 480));
}

TEST(CameraRectRules, ViewPixelsAndTheRoiLabel)
{
    // Binning 2 at 1/1: a 400-pixel rectangle is 200 view pixels wide.
    const auto v = OverlayToViewPixels({100, 100, 500, 300}, 1, 1, 2);
    EXPECT_EQ(v, (std::array<int, 4>{50, 50, 250, 150}));
    // The ratio is numerator then denominator: 10 x 3 / 2 = 15, and 15 x 3 / 2 = 22.5 comes out as
    // 22.
    EXPECT_EQ(OverlayToViewPixels({10, 10, 15, 15}, 3, 2, 1), (std::array<int, 4>{15, 15, 22, 22}));

    struct Case
    {
        // The label depends on the size, not the origin: divide by the binning, go down to an even
        // number, and swap the sides at a quarter turn.
        CameraRectF selection;
        int rotation, binning;
        unsigned w, h;
    } cases[] = {
        {{1, 1, 641, 481}, 0, 1, 640, 480},   // even-aligned
        {{0, 0, 640, 480}, 90, 1, 480, 640},  // swapped
        {{0, 0, 644, 482}, 0, 4, 160, 120},   // 161 -> 160, 120.5 -> 120
        {{0, 0, 652, 484}, 0, 2, 326, 242},
        {{0, 0, 654, 486}, 0, 2, 326, 242},   // 327 -> 326, 243 -> 242
    };
    for (const Case& c : cases) {
        const RoiLabelSize s = ComputeRoiLabelSize(c.selection, c.rotation, c.binning);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
    }
}

TEST(CameraRectRules, MirroringAfterAFlip)
{
    // The mirrored edge keeps its fraction, 640 - 110.5 = 529.5, but the width of 100.5 comes out
    // as 100, so the right edge is 629.5 and not 630. Flip 2 does the same with top and bottom.
    EXPECT_EQ(MirrorWhiteBalanceRect({10, 20, 110.5f, 70}, 1, 640, 480), (CameraRectF{529.5f, 20, 629.5f, 70}));
    EXPECT_EQ(MirrorWhiteBalanceRect({10, 20, 110, 70.5f}, 2, 640, 480), (CameraRectF{10, 409.5f, 110, 459.5f}));
}

TEST(CameraRectRules, OverlayNoticesBySourceKind)
{
    struct Case
    {
        OverlaySourceTraits s;
        // The index is the overlay number passed below, so the order of this array must match it.
        // Kind and sub-kind alone do not decide: {3, 2} gets white balance and ROI with a third
        // value of 10, and nothing with 0.
        bool applies[4]; // exposure, white balance, ROI, black balance
    } cases[] = {
        {{1, 0, 0, false, false}, {true, true, true, true}},
        {{3, 1, 0, false, false}, {false, true, false, false}},
        {{3, 3, 0, true, false}, {true, true, true, false}},
        {{3, 2, 10, true, false}, {false, true, true, false}},
        {{3, 2, 0, true, false}, {false, false, false, false}},
        {{2, 0, 0, false, true}, {false, true, false, false}},
        {{2, 0, 0, false, false}, {false, false, false, false}},
        {{4, 0, 0, true, true}, {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int overlay = 0; overlay < 4; ++overlay)
            EXPECT_EQ(OverlayNoticeApplies(c.s, overlay), c.applies[overlay])
                << "kind " << c.s.kind << " sub " << c.s.subKind << " overlay " << overlay;
}

// The selection is in display coordinates and the result in sensor pixels as left, top, right,
// bottom. The origin goes down to even and an odd size up to even, but the minimum is checked on
// the size before rounding: 17 high passes and becomes 18, while rows 1 to 17 are 16 high and
// fail.
TEST(CameraRectRules, SensorRoiFromTheSelection)
{
    SensorRoiSource kind1;
    kind1.kind = 1;
    kind1.videoWidth = 1920;
    kind1.videoHeight = 1080;
    SensorRoiSource kind3 = kind1;
    kind3.kind = 3;
    SensorRoiSource turned = kind1;
    // Turned back by 90, display x runs up the sensor from its bottom: 1080 - 100 = 980 becomes
    // the top, and display y becomes x.
    turned.rotation = 90;
    SensorRoiSource flipped = kind1;
    flipped.hflip = flipped.vflip = 1;
    SensorRoiSource region = kind1;
    region.roiOn = true;
    region.roiX = 100;
    region.roiY = 60;
    region.roiWidth = 800;
    region.roiHeight = 600;
    SensorRoiSource regionFlipped = region;
    regionFlipped.hflip = 1;
    // A half turn mirrors inside the region, not the whole sensor: 100 + 800 - 110 = 790 and 60 +
    // 600 - 120 = 540.
    SensorRoiSource region180 = region;
    region180.rotation = 180;
    SensorRoiSource turned270 = kind1;
    turned270.rotation = 270;
    struct Case
    {
        const char* what;
        CameraRectF selection;
        SensorRoiSource source;
        bool accepted;
        std::array<int, 4> out;
    };
    const Case cases[] = {
        {"odd x, width 20", {3, 0, 23, 40}, kind1, true, {2, 0, 22, 40}},
        {"odd x, width 21", {3, 0, 24, 40}, kind1, true, {2, 0, 24, 40}},
        {"kind 1, 16 high", {0, 0, 40, 16}, kind1, false, {}},
        {"kind 1, 16 high at an odd top", {0, 1, 40, 17}, kind1, false, {}},
        {"kind 1, 17 high", {0, 0, 40, 17}, kind1, true, {0, 0, 40, 18}},
        {"kind 3, 32 wide", {0, 0, 32, 40}, kind3, false, {}},
        {"kind 3, 33 wide", {0, 0, 33, 40}, kind3, true, {0, 0, 34, 40}},
        {"rotation 90", {0, 0, 100, 50}, turned, true, {0, 980, 50, 1080}},
        {"rotation 270", {0, 0, 100, 50}, turned270, true, {1870, 0, 1920, 100}},
        {"both flips", {100, 50, 300, 250}, flipped, true, {1620, 830, 1820, 1030}},
        {"region offset", {10, 20, 110, 120}, region, true, {110, 80, 210, 180}},
        // The flipped offset, then the mirror in the video width: X + RW - right.
        {"region offset flipped", {10, 20, 110, 120}, regionFlipped, true, {790, 80, 890, 180}},
        {"rotation 180 in a region", {10, 20, 110, 120}, region180, true, {790, 540, 890, 640}},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no expected rectangle contains, a call that accepts without
        // writing its output fails the comparison.
        std::array<int, 4> out{-1, -1, -1, -1};
        EXPECT_EQ(ComputeSensorRoiRect(c.selection, c.source, out), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

// The origin is divided and then moved down to even: 51 / 2 = 25.5 ends at 24, not 25. The size is
// worked out separately, so moving the origin does not widen it.
TEST(CameraRectRules, RoiSelectionInSensorPixels)
{
    struct Case
    {
        CameraRectF selection;
        int divisor;
        SensorRoiPixels expected;
    };
    const Case cases[] = {
        // An odd origin moves down to even; the size stays as Apply sends it.
        {{101, 51, 301, 251}, 2, {50, 24, 100, 100}},
        {{101, 51, 301, 251}, 1, {100, 50, 200, 200}},
        {{101, 51, 515, 379}, 1, {100, 50, 414, 328}},
        {{0, 0, 2048, 1536}, 2, {0, 0, 1024, 768}},
        {{3, 3, 8, 9}, 0, {2, 2, 6, 6}}, // no divisor counts as 1; an odd size goes up to even
    };
    for (const Case& c : cases) {
        const SensorRoiPixels p = RoiSelectionInSensorPixels(c.selection, c.divisor);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        // Without binning it is the region Apply gives the camera.
        SensorRoiSource source;
        source.kind = 1;
        source.videoWidth = 2048;
        source.videoHeight = 1536;
        std::array<int, 4> applied{};
        // Ties the two functions together: a change to the rounding in one must be made in the
        // other. A selection that ComputeSensorRoiRect refuses has no region to compare.
        if (c.divisor <= 1 && ComputeSensorRoiRect(c.selection, source, applied)) {
            EXPECT_EQ(applied, (std::array<int, 4>{p.x, p.y, p.x + p.width, p.y + p.height}));
        }
    }
}

} // namespace
