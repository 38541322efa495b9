// The sums of image stacking: what is added, skipped or refused.

#include "capture/VideoStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

BITMAPINFOHEADER Header(int width, int height, int bits)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bits);
    return h;
}

TEST(VideoStackTest, OnlyFramesLikeAFirst24BitFrameAreSummed)
{
    // Not 24-bit: three bytes per pixel would misread it.
    for (int bits : {8, 32, 48}) {
        VideoStack stack;
        const std::vector<std::uint8_t> frame(DibStride(16, bits) * 16, 10);
        EXPECT_EQ(stack.Add(frame.data(), Header(16, 16, bits)), VideoStack::Outcome::Refused) << bits;
        EXPECT_EQ(stack.FramesAdded(), 0);
        EXPECT_FALSE(stack.Average());
    }

    VideoStack stack;
    std::vector<std::uint8_t> first(DibStride(64, 24) * 48);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = std::uint8_t((i * 7 + i / 200) % 251);
    ASSERT_EQ(stack.Add(first.data(), Header(64, 48, 24)), VideoStack::Outcome::Added);
    // A larger frame would overrun the buffers of the first one's size.
    const std::vector<std::uint8_t> larger(DibStride(128, 24) * 96, 0);
    EXPECT_EQ(stack.Add(larger.data(), Header(128, 96, 24)), VideoStack::Outcome::Skipped);
    EXPECT_EQ(stack.Add(larger.data(), Header(64, 48, 32)), VideoStack::Outcome::Skipped);
    EXPECT_EQ(stack.Add(first.data(), Header(64, 48, 24)), VideoStack::Outcome::Added);
    EXPECT_EQ(stack.FramesAdded(), 2);

    const DibHandle average = stack.Average();
    ASSERT_TRUE(average);
    EXPECT_EQ(average->biBitCount, 24);
    EXPECT_EQ(std::vector<std::uint8_t>(DibBits(average.get()), DibBits(average.get()) + first.size()), first);
}

} // namespace
