// The further camera groups' rules without a window.

#include "camera/FeatureRules.h"

#include <gtest/gtest.h>

using namespace feature;

TEST(FeatureRules, BlackLevelBinningAndCodecNames)
{
    const std::uint64_t second2 = 0x2ull << 32;
    const struct { std::uint64_t flags; int highBits; int maximum; } black[] = {
        {0x2000, 0, 31},           // 8 bits delivered
        {0, 1, 31},                // no extra bits
        {0x2000, 1, 496},          // 12 bits in the first word
        {second2, 1, 496},         // 12 bits in the second word
        {0x1000, 1, 124},          // 10 bits
        {0x4000, 1, 1984},         // 14 bits
        {0x8000, 1, 7936},         // 16 bits
        {0x1000 | 0x8000, 1, 124}, // tested in order
    };
    for (const auto& b : black)
        EXPECT_EQ(BlackLevelMaximum(b.flags, b.highBits), b.maximum) << std::hex << b.flags;

    const struct { int value, number, method; } binning[] = {{0x82, 1, 1}, {0, 0, 0}, {12, 0, 0}, {8, 7, 0}, {0x81, 0, 1}};
    for (const auto& b : binning) {
        EXPECT_EQ(BinningChoiceOf(b.value).numberIndex, b.number) << b.value;
        EXPECT_EQ(BinningChoiceOf(b.value).methodIndex, b.method) << b.value;
    }
    EXPECT_EQ(BinningValueOf(1, 1), 0x82);
    EXPECT_EQ(BinningValueOf(0, 1), 1) << "1 x 1 never averages";
    EXPECT_EQ(BinningValueOf(7, 0), 8);

    EXPECT_EQ(CodecName(0), "RGB");
    EXPECT_EQ(CodecName(0x56595559), "YUYV");
    EXPECT_EQ(DistinctFourCcs({5, 0, 5, 7, 0}), (std::vector<std::uint32_t>{5, 0, 7}));
}
