// The two copies on a live frame's way to the screen: the viewport image a paint
// draws (each target pixel the source pixel under it, drawn into the previous
// frame's image where it can be) and the large grab's copy past the caches.

#include "libs/velcor/core/DisplayImage.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/Picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A frame whose every sample differs from its neighbours, so that a pixel taken
// from the wrong column, row or channel shows.
void Fill(velcor::Picture& frame, unsigned seed)
{
    const int samples = frame.Width() * 3;
    for (int y = 0; y < frame.Height(); ++y) {
        std::uint8_t* row = frame.Row(y);
        for (int i = 0; i < samples; ++i) {
            const unsigned v = (unsigned(y) * 7919u + unsigned(i) * 104729u + seed * 31u) ^ (unsigned(i) >> 3);
            if (frame.BitsPerChannel() == 16)
                reinterpret_cast<std::uint16_t*>(row)[i] = std::uint16_t(v * 2654435761u >> 16);
            else
                row[i] = std::uint8_t(v);
        }
    }
}

// What the viewport pixel (x, y) of `visible` must be, worked out pixel by pixel.
QRgb Expected(const velcor::Picture& frame, const QRect& source, const QRect& destination, int x, int y)
{
    const std::int64_t dx = x - destination.left(), dy = y - destination.top();
    const int sx = std::clamp(source.left() + int(dx * source.width() / destination.width()), 0, frame.Width() - 1);
    const int sy = std::clamp(source.top() + int(dy * source.height() / destination.height()), 0, frame.Height() - 1);
    int bgr[3];
    for (int c = 0; c < 3; ++c) {
        if (frame.BitsPerChannel() == 16)
            bgr[c] = reinterpret_cast<const std::uint16_t*>(frame.Row(sy))[sx * 3 + c] >> 8;
        else
            bgr[c] = frame.Row(sy)[sx * 3 + c];
    }
    return qRgb(bgr[2], bgr[1], bgr[0]);
}

int WrongPixels(const QImage& image, const velcor::Picture& frame, const QRect& source, const QRect& destination,
                const QRect& visible)
{
    const QRect area = visible.intersected(destination);
    if (image.size() != area.size())
        return -1;
    int wrong = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            wrong += image.pixel(x, y) != Expected(frame, source, destination, area.left() + x, area.top() + y);
    return wrong;
}

TEST(DisplayImage, EveryPixelIsTheSourcePixelUnderIt)
{
    struct Case
    {
        int width, height;
        QRect source, destination, visible;
    };
    // One to one (the last column of the row stored last included), shrunk,
    // enlarged, partly visible, and odd widths whose rows carry padding.
    const Case cases[] = {
        {7, 5, QRect(0, 0, 7, 5), QRect(0, 0, 7, 5), QRect(0, 0, 7, 5)},
        {1, 1, QRect(0, 0, 1, 1), QRect(3, 4, 9, 2), QRect(0, 0, 20, 20)},
        {333, 1001, QRect(0, 0, 333, 1001), QRect(0, 0, 333, 1001), QRect(0, 0, 333, 1001)},
        {333, 1001, QRect(0, 0, 333, 1001), QRect(0, 0, 97, 292), QRect(0, 0, 97, 292)},
        {333, 1001, QRect(300, 950, 33, 51), QRect(5, 5, 330, 510), QRect(0, 100, 200, 1000)},
        {5472, 4, QRect(0, 0, 5472, 4), QRect(0, 0, 1620, 3), QRect(0, 0, 1620, 3)},
    };
    for (const int bits : {8, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << c.width << " x " << c.height << " frame");
            velcor::Picture frame(c.width, c.height, bits);
            Fill(frame, 1);
            const QImage image = velcor::RenderDisplayImage(frame, c.source, c.destination, c.visible);
            EXPECT_EQ(WrongPixels(image, frame, c.source, c.destination, c.visible), 0);
        }
    }
}

TEST(DisplayImage, TheNextFrameIsDrawnIntoTheImageOnlyWhenNobodyElseHoldsIt)
{
    velcor::Picture first(333, 1001, 8), second(333, 1001, 8);
    Fill(first, 1);
    Fill(second, 2);
    const QRect whole(0, 0, 333, 1001), shown(0, 0, 150, 451);

    // Kept by nobody else: the same memory, the new frame's pixels.
    QImage image = velcor::RenderDisplayImage(first, whole, shown, shown);
    const uchar* memory = image.constBits();
    image = velcor::RenderDisplayImage(second, whole, shown, shown, std::move(image));
    EXPECT_EQ(image.constBits(), memory);
    EXPECT_EQ(WrongPixels(image, second, whole, shown, shown), 0);

    // Held elsewhere (a copy of it): that copy keeps the earlier frame.
    const QImage held = image;
    QImage next = velcor::RenderDisplayImage(first, whole, shown, shown, image);
    EXPECT_EQ(WrongPixels(next, first, whole, shown, shown), 0);
    EXPECT_EQ(WrongPixels(held, second, whole, shown, shown), 0);

    // Another size: a new image of the size shown.
    const QRect larger(0, 0, 200, 600);
    next = velcor::RenderDisplayImage(second, whole, larger, larger, std::move(next));
    EXPECT_EQ(WrongPixels(next, second, whole, larger, larger), 0);
}

TEST(CopyPastCaches, CopiesEveryByteAndNothingBeyond)
{
    constexpr std::size_t kGuard = 64;
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 1000, 4096 + 7, 70001};
    std::vector<std::uint8_t> from(70001 + 2 * kGuard);
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = std::uint8_t(i * 131 + (i >> 8));
    for (const std::size_t n : lengths) {
        for (const std::size_t toOffset : {0u, 1u, 7u, 8u, 15u}) {
            for (const std::size_t fromOffset : {0u, 3u}) {
                SCOPED_TRACE(testing::Message() << n << " bytes, target +" << toOffset << ", source +" << fromOffset);
                std::vector<std::uint8_t> to(n + 2 * kGuard + 16, 0xA5);
                velcor::CopyPastCaches(to.data() + kGuard + toOffset, from.data() + fromOffset, n);
                EXPECT_EQ(std::memcmp(to.data() + kGuard + toOffset, from.data() + fromOffset, n), 0);
                const auto untouched = [](auto begin, auto end) {
                    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0xA5; });
                };
                EXPECT_TRUE(untouched(to.begin(), to.begin() + std::ptrdiff_t(kGuard + toOffset)));
                EXPECT_TRUE(untouched(to.begin() + std::ptrdiff_t(kGuard + toOffset + n), to.end()));
            }
        }
    }
}

} // namespace
