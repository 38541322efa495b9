// The sample-format rules: sensor depths and pixel-format values of the model
// flags, the rotation choices, the level edits, the sam packing, and the double
// buffer that carries the camera's histogram across threads.

#include "camera/CameraHistogramBuffer.h"
#include "camera/SampleFormatRules.h"
#include "libs/camsdk/CameraModel.h"

#include <gtest/gtest.h>

#include <thread>

using namespace camsdk;
using namespace sf;

// Feeds fixed inputs to the pixel-format, rotation, level and packing functions and compares the
// results with values worked out by hand. The level tests edit one Levels object in place, so a
// later step starts from what the earlier one left. The last two tests drive a histogram buffer
// through Store and Take, first in one thread to show which slot is filled and which marks stay
// set, then with a writer thread running against the reader.
TEST(SampleFormatRules, DepthsAndOptionsFollowTheModelFlags)
{
    struct Case
    {
        std::uint64_t flags;
        int depth, label, option;
    };
    // Where several flags are set the first match decides: Raw10 with Raw12 gives 10, and Raw12
    // with its second flag gives option 2, not 10. Without a flag the depth falls back to 16,
    // while label 0 and option -1 say there is no high-bit choice.
    const Case cases[] = {
        {kModelFlagRaw10 | kModelFlagRaw12, 10, 10, 1},
        {kModelFlagRaw12, 12, 12, 2},
        {kModelFlagRaw12Alt, 12, 12, 10}, // only the second 12-bit flag
        {kModelFlagRaw12 | kModelFlagRaw12Alt, 12, 12, 2},
        {kModelFlagRaw14, 14, 14, 3},
        {kModelFlagRaw16, 16, 16, 4},
        {0, 16, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(SensorDepth(c.flags), c.depth);
        EXPECT_EQ(HighBitRawDepth(c.flags), c.label);
        EXPECT_EQ(HighBitRawOption(c.flags), c.option);
    }
}

TEST(SampleFormatRules, ReadBackSelectsItsRadio)
{
    for (int v : {1, 2, 3, 4, 10, 0x4000, 0x8000})
        EXPECT_EQ(RadioOfPixelFormat(v), PixelRadio::HighBitRaw) << v;
    EXPECT_EQ(RadioOfPixelFormat(0), PixelRadio::Raw8);
    EXPECT_EQ(RadioOfPixelFormat(5), PixelRadio::Yuv411);
    EXPECT_EQ(RadioOfPixelFormat(6), PixelRadio::Yuv422);
    EXPECT_EQ(RadioOfPixelFormat(8), PixelRadio::Rgb888);
    for (int v : {7, 9, 11, -1})
        EXPECT_EQ(RadioOfPixelFormat(v), PixelRadio::None) << v;
}

TEST(SampleFormatRules, RotationKeepsTheImageSizeWhileBusy)
{
    using E = std::array<bool, 4>;
    EXPECT_EQ(RotationEnables(0, 0, 90), (E{true, true, true, true}));
    // The four entries stand for 0, 90, 180 and 270 degrees. While busy, a choice stays enabled if
    // it differs from the current angle by a half turn, because a quarter turn would exchange
    // width and height.
    EXPECT_EQ(RotationEnables(0, 0x1, 90), (E{false, true, false, true}));    // recording at 90
    EXPECT_EQ(RotationEnables(0, 0x1, 0), (E{true, false, true, false}));     // recording at 0
    EXPECT_EQ(RotationEnables(0, 0x800, 180), (E{true, false, true, false}));
    EXPECT_EQ(RotationEnables(0, 0x2, 90), (E{true, true, true, true}));      // an event, not busy
    EXPECT_EQ(RotationEnables(2, 0, 0), (E{false, false, false, false}));     // a trigger loop runs
    EXPECT_EQ(RotationIndex(270), 3);
    EXPECT_EQ(RotationIndex(45), -1);
}

TEST(SampleFormatRules, OneChannelSwapsCrossedLevels)
{
    Levels levels;
    levels.high[1] = 200;
    EXPECT_TRUE(ApplyLevelEdit(levels, 1, true, 300)); // 300 becomes 255, then exchanged
    EXPECT_EQ(levels.low[1], 200);
    EXPECT_EQ(levels.high[1], 255);
    EXPECT_EQ(ShowLevels(levels, 1), (std::pair<unsigned, unsigned>{200, 255}));
    EXPECT_FALSE(ApplyLevelEdit(levels, 1, true, 200)); // nothing changed
}

TEST(SampleFormatRules, AllColoursMoveTogetherAndGreyStays)
{
    Levels levels;
    levels.low = {5, 20, 30, 7};
    levels.high = {100, 240, 180, 99};
    // The low edit sets three channels to 10 and brings their highs of 100, 240 and 180 to 240,
    // the largest. Index 3 keeps 7 and 99.
    EXPECT_TRUE(ApplyLevelEdit(levels, kAllColours, true, 10));
    EXPECT_EQ(levels.low, (std::array<std::uint16_t, 4>{10, 10, 10, 7}));
    EXPECT_EQ(levels.high, (std::array<std::uint16_t, 4>{240, 240, 240, 99}));
    ApplyLevelEdit(levels, kAllColours, false, 4); // below the lows: exchanged
    EXPECT_EQ(ShowLevels(levels, kAllColours), (std::pair<unsigned, unsigned>{4, 10}));
    EXPECT_EQ(levels.low[3], 7);
}

TEST(SampleFormatRules, SamLevelsPackChannelZeroLowest)
{
    const std::array<std::uint16_t, 4> levels{1, 2, 3, 255};
    // Each level takes eight bits: 1 | 2 << 8 | 3 << 16 | 255 << 24 gives 0xFF030201.
    EXPECT_EQ(PackSamLevels(levels), 0xFF030201u);
    EXPECT_EQ(UnpackSamLevels(0xFF030201u), levels);
}

TEST(CameraHistogramBuffer, SecondBufferTakesTheOverflowAndMarksClear)
{
    CameraHistogramBuffer buffer;
    std::uint32_t a[256], b[256];
    std::fill(std::begin(a), std::end(a), 1u);
    std::fill(std::begin(b), std::end(b), 2u);
    EXPECT_EQ(buffer.Store(a, a, a, a), 0);
    EXPECT_EQ(buffer.Store(b, a, a, a), 1);
    EXPECT_EQ(buffer.Store(a, b, a, a), 1); // both wait: the second is overwritten
    float red = 0;
    // Element 256 starts the plane of Store's second argument. It is 2 just because the third
    // Store replaced the second one in slot 1. Taking clears that slot's mark, so the next Take
    // fails and bit 0 is what remains.
    EXPECT_TRUE(buffer.Take(1, [&](const CameraHistogramBuffer::Planes& p) { red = p[256]; }));
    EXPECT_EQ(red, 2.0f);
    EXPECT_FALSE(buffer.Take(1, [](const auto&) {}));
    EXPECT_EQ(buffer.Marks(), 1u);
}

TEST(CameraHistogramBuffer, ShownPlanesAreNeverTorn)
{
    // A writer fills whole planes of one value; every plane the reader sees must
    // hold one value throughout.
    CameraHistogramBuffer buffer;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::uint32_t plane[256];
        for (std::uint32_t v = 0; !stop; ++v) {
            std::fill(std::begin(plane), std::end(plane), v);
            buffer.Store(plane, plane, plane, plane);
        }
    });
    int shown = 0, torn = 0;
    for (int i = 0; i < 20000 && shown < 2000; ++i)
        for (int index : {0, 1})
            buffer.Take(index, [&](const CameraHistogramBuffer::Planes& p) {
                ++shown;
                // Comparing with p[0] covers the joins between planes too, since the writer passes
                // one array for all four.
                for (float v : p)
                    if (v != p[0]) {
                        ++torn;
                        break;
                    }
            });
    // The flag must be set before join, or the writer would keep looping and join would not
    // return.
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}
