#include "imaging/DibRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t Argb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Pixel (x, y) of the test pattern, distinct everywhere.
std::uint32_t Pattern(int x, int y) { return Argb(x * 7 % 256, y * 11 % 256, (x + y) % 256); }

DibHandle Pattern24(int w, int h)
{
    DibHandle dib(DibCreate(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = Pattern(x, y);
            std::uint8_t* p = DibRow(dib.get(), y) + 3 * x;
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    return dib;
}

std::vector<std::uint32_t> Render(const PackedDib* dib, const RenderStretch& s, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> out(std::size_t(w * h), 0);
    EXPECT_TRUE(DibRenderRgb32(dib, s, x, y, w, h, out.data(), std::size_t(w) * 4));
    return out;
}

TEST(DibRender, OneToOneShowsTheRowsTopFirst)
{
    DibHandle dib = Pattern24(5, 3); // a 15-byte row pads to 16
    const auto out = Render(dib.get(), {0, 0, 5, 3, 5, 3}, 0, 0, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out[std::size_t(y * 5 + x)], Pattern(x, y)) << x << "," << y;
}

TEST(DibRender, OneToOneRunsOfEveryLengthStopAtTheirLastPixel)
{
    // Runs around the widths where the wide copy hands over to the pixel loop; the
    // image is exactly as wide as the run, so a read past it would leave the block.
    for (int w : {1, 4, 16, 17, 18, 19, 33, 34, 35, 50, 257}) {
        DibHandle dib = Pattern24(w, 2);
        std::vector<std::uint32_t> out(std::size_t(w) * 2 + 8, 0x12345678u);
        ASSERT_TRUE(DibRenderRgb32(dib.get(), {0, 0, w, 2, w, 2}, 0, 0, w, 2, out.data(), std::size_t(w) * 4));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out[std::size_t(y * w + x)], Pattern(x, y)) << "width " << w << ": " << x << "," << y;
        for (std::size_t i = std::size_t(w) * 2; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0x12345678u) << "width " << w << ": written past the run";
    }
}

TEST(DibRender, StretchedColumnsAreThePixelsUnderTheCentres)
{
    // Reductions and enlargements by odd factors, from a part of the destination:
    // every column is the one DibStretchSample names.
    DibHandle dib = Pattern24(97, 1);
    const RenderStretch stretches[] = {{0, 0, 97, 1, 13, 1}, {5, 0, 91, 1, 29, 1}, {3, 0, 7, 1, 61, 1},
                                       {0, 0, 97, 1, 96, 1}, {1, 0, 95, 1, 97, 1}};
    for (const RenderStretch& s : stretches) {
        for (int first : {0, 3}) {
            const int width = s.dstWidth - first;
            const auto out = Render(dib.get(), s, first, 0, width, 1);
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(out[std::size_t(i)], Pattern(DibStretchSample(first + i, s.srcX, s.srcWidth, s.dstWidth), 0))
                    << s.srcWidth << " onto " << s.dstWidth << ", column " << first + i;
        }
    }
}

TEST(DibRender, PartsOfAStretchAgreeWithTheWhole)
{
    // A 3x enlargement of the source (1, 1, 3, 2) and a 1/2 reduction of the whole
    // image: every part rendered alone equals the same pixels of the full render.
    DibHandle dib = Pattern24(8, 6);
    const RenderStretch stretches[] = {{1, 1, 3, 2, 9, 6}, {0, 0, 8, 6, 4, 3}};
    for (const RenderStretch& s : stretches) {
        const auto whole = Render(dib.get(), s, 0, 0, s.dstWidth, s.dstHeight);
        const auto part = Render(dib.get(), s, 1, 1, s.dstWidth - 2, s.dstHeight - 1);
        for (int y = 0; y < s.dstHeight - 1; ++y)
            for (int x = 0; x < s.dstWidth - 2; ++x)
                EXPECT_EQ(part[std::size_t(y * (s.dstWidth - 2) + x)], whole[std::size_t((y + 1) * s.dstWidth + x + 1)]);
    }
    const auto up = Render(dib.get(), stretches[0], 0, 0, 9, 6);
    EXPECT_EQ(up[0], Pattern(1, 1));
    EXPECT_EQ(up[2], Pattern(1, 1));
    EXPECT_EQ(up[3], Pattern(2, 1));
    EXPECT_EQ(up[3 * 9 + 8], Pattern(3, 2));
    const auto down = Render(dib.get(), stretches[1], 0, 0, 4, 3);
    EXPECT_EQ(down[0], Pattern(1, 1)); // the pixel under each centre
    EXPECT_EQ(down[1 * 4 + 3], Pattern(7, 3));
}

TEST(DibRender, PaletteAndDeepPixels)
{
    DibHandle grey(DibCreate(3, 1, 8));
    DibRow(grey.get(), 0)[1] = 200;
    DibHandle mono(DibCreate(9, 1, 1));
    DibColorTable(mono.get())[1] = {30, 20, 10, 0};
    DibRow(mono.get(), 0)[1] = 0x80; // pixel 8
    DibHandle nibbles(DibCreate(2, 1, 4));
    DibColorTable(nibbles.get())[0xA] = {1, 2, 3, 0};
    DibRow(nibbles.get(), 0)[0] = 0x0A; // pixel 1
    DibHandle deep(DibCreate(1, 1, 30));
    const std::uint16_t samples[3] = {1023, 512, 4}; // B, G, R at 10 bits
    std::memcpy(DibRow(deep.get(), 0), samples, sizeof samples);

    EXPECT_EQ(Render(grey.get(), {0, 0, 3, 1, 3, 1}, 0, 0, 3, 1)[1], Argb(200, 200, 200));
    EXPECT_EQ(Render(mono.get(), {0, 0, 9, 1, 9, 1}, 0, 0, 9, 1)[8], Argb(10, 20, 30));
    EXPECT_EQ(Render(mono.get(), {0, 0, 9, 1, 9, 1}, 0, 0, 9, 1)[7], Argb(0, 0, 0));
    EXPECT_EQ(Render(nibbles.get(), {0, 0, 2, 1, 2, 1}, 0, 0, 2, 1)[1], Argb(3, 2, 1));
    EXPECT_EQ(Render(deep.get(), {0, 0, 1, 1, 1, 1}, 0, 0, 1, 1)[0], Argb(1, 128, 255));
}

// Every byte of the pixels distinct from its neighbours, all eight bits used.
DibHandle Noise(int w, int h, int bits)
{
    DibHandle dib(DibCreate(w, h, bits));
    std::uint32_t state = 12345u + std::uint32_t(w * 31 + bits);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (std::size_t i = 0; i < DibStride(dib.get()); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = std::uint8_t(state >> 24);
        }
    }
    return dib;
}

// What a destination pixel shows, straight from its definition: the source pixel
// under its centre, a deep one by the upper 8 bits of each sample.
std::uint32_t Expected(const PackedDib* dib, const RenderStretch& s, int x, int y)
{
    const int column = DibStretchSample(x, s.srcX, s.srcWidth, s.dstWidth);
    const std::uint8_t* row = DibRow(dib, DibStretchSample(y, s.srcY, s.srcHeight, s.dstHeight));
    if (dib->biBitCount == 24) {
        const std::uint8_t* p = row + 3 * column;
        return Argb(p[2], p[1], p[0]);
    }
    std::uint16_t samples[3];
    std::memcpy(samples, row + 6 * column, sizeof samples);
    const int shift = dib->biBitCount / 3 - 8;
    return Argb((samples[2] >> shift) & 0xFF, (samples[1] >> shift) & 0xFF, (samples[0] >> shift) & 0xFF);
}

TEST(DibRender, StretchedRowsOfEveryWidthAreThePixelsUnderTheCentres)
{
    // The wide reads of 24-bit and deep rows stop short of the row's end and hand
    // the last pixels to the byte loop: widths around the four- and eight-pixel
    // steps, rows with and without padding, images exactly as wide as the stretch,
    // the fit of a large picture (a tenth), other reductions, 1:1 and an
    // enlargement, the whole image and its inside without a 1-pixel border, from
    // the destination's first pixel and its second.
    for (int bits : {24, 30, 36, 42, 48}) {
        for (int w : {1, 2, 3, 5, 8, 9, 15, 16, 17, 31, 33, 63, 97, 161}) {
            const int h = 7;
            DibHandle dib = Noise(w, h, bits);
            std::vector<RenderStretch> stretches;
            for (int dst : {(w + 9) / 10, w / 3, w / 2, w - 1, w, 2 * w + 1}) {
                if (dst < 1)
                    continue;
                stretches.push_back({0, 0, w, h, dst, 3});
                if (w > 2)
                    stretches.push_back({1, 1, w - 2, h - 2, std::max(1, dst - 2), 5});
            }
            for (const RenderStretch& s : stretches) {
                for (int first : {0, 1}) {
                    const int width = s.dstWidth - first;
                    if (width < 1)
                        continue;
                    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(s.dstHeight) + 4, 0x12345678u);
                    ASSERT_TRUE(DibRenderRgb32(dib.get(), s, first, 0, width, s.dstHeight, out.data(),
                                               std::size_t(width) * 4));
                    for (int y = 0; y < s.dstHeight; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_EQ(out[std::size_t(y * width + x)], Expected(dib.get(), s, first + x, y))
                                << bits << "-bit, width " << w << ", " << s.srcWidth << " onto " << s.dstWidth
                                << ", pixel " << first + x << "," << y;
                    for (std::size_t i = std::size_t(width) * std::size_t(s.dstHeight); i < out.size(); ++i)
                        ASSERT_EQ(out[i], 0x12345678u) << bits << "-bit, width " << w << ": written past the part";
                }
            }
        }
    }
}

TEST(DibRender, RefusesRectanglesOutsideTheImageOrTheDestination)
{
    DibHandle dib = Pattern24(4, 4);
    std::uint32_t out[16];
    EXPECT_FALSE(DibRenderRgb32(dib.get(), {2, 0, 3, 4, 4, 4}, 0, 0, 4, 4, out, 16));
    EXPECT_FALSE(DibRenderRgb32(dib.get(), {0, 0, 4, 4, 4, 4}, 1, 0, 4, 4, out, 16));
    EXPECT_FALSE(DibRenderRgb32(nullptr, {0, 0, 4, 4, 4, 4}, 0, 0, 4, 4, out, 16));
    DibHandle compressed = Pattern24(4, 4);
    compressed->biCompression = 1;
    EXPECT_FALSE(DibRenderRgb32(compressed.get(), {0, 0, 4, 4, 4, 4}, 0, 0, 4, 4, out, 16));
}

} // namespace
