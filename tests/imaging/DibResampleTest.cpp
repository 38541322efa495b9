#include "imaging/DibResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

namespace {

// An image with distinct colours: random 24-bit pixels, or random indices into a
// table of distinct colours.
DibHandle Distinct(int width, int height, int bits, unsigned seed)
{
    DibHandle dib(DibCreate(width, height, bits));
    std::mt19937 random(seed);
    if (bits != 24) {
        RGBQUAD* table = DibColorTable(dib.get());
        for (std::uint32_t i = 0; i < DibColorTableSize(dib.get()); ++i)
            table[i] = RGBQUAD{std::uint8_t(i * 37 + 11), std::uint8_t(255 - i), std::uint8_t(i * 5 + 3), 0};
    }
    const int colours = bits == 24 ? 256 : 1 << bits;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            const int v = int(random() % unsigned(colours));
            switch (bits) {
            case 1: row[x / 8] = std::uint8_t(row[x / 8] | (v << (7 - x % 8))); break;
            case 4: row[x / 2] = std::uint8_t(row[x / 2] | (x % 2 ? v : v << 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            default:
                row[3 * x] = std::uint8_t(v);
                row[3 * x + 1] = std::uint8_t(random());
                row[3 * x + 2] = std::uint8_t(random());
            }
        }
    }
    return dib;
}

// Pixel (x, stored row r) as a number: the index, or B | G << 8 | R << 16.
std::uint32_t SampleAt(const std::uint8_t* bits, std::size_t stride, int depth, int x, int r)
{
    const std::uint8_t* row = bits + std::size_t(r) * stride;
    switch (depth) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4u;
    case 8: return row[x];
    default: return row[3 * x] | row[3 * x + 1] << 8 | std::uint32_t(row[3 * x + 2]) << 16;
    }
}

struct Sampling
{
    explicit Sampling(const PackedDib* source)
        : palette(source->biBitCount == 24 ? std::nullopt : DibCreatePalette(source)),
          target(DibCreate(source->biWidth, source->biHeight, source->biBitCount))
    {
        from = {DibBits(source), source->biWidth, source->biHeight, DibStride(source), source,
                palette ? &*palette : nullptr};
        to = {DibBits(target.get()), target->biWidth, target->biHeight, DibStride(target.get())};
    }
    std::uint32_t Out(int x, int r) const { return SampleAt(to.bits, to.stride, target->biBitCount, x, r); }
    std::uint32_t In(int x, int r) const { return SampleAt(from.bits, from.stride, target->biBitCount, x, r); }

    std::optional<DibPalette> palette;
    DibHandle target;
    DibSampleSource from;
    DibSampleTarget to;
};

} // namespace

TEST(CubicWeight, KernelValues)
{
    const float cases[][2] = {{0.f, 1.f}, {1.f, 0.f}, {0.5f, 0.625f}, {1.5f, -0.125f}, {2.f, 0.f},
                              {-0.5f, 0.625f}, {-1.5f, -0.125f}, {3.f, 0.f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CubicWeight(c[0]), c[1]) << c[0];
    EXPECT_EQ(FloatAbs(-2.5f), 2.5f);
    EXPECT_EQ(FloatAbs(-0.0f), 0.0f);
}

TEST(DibSamplePixel, BilinearAtAPixelGivesItExceptInTheLastColumnAndRow)
{
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Distinct(7, 5, bits, 3);
        Sampling s(source.get());
        for (int r = 0; r < 5; ++r)
            for (int x = 0; x < 7; ++x)
                DibSamplePixel(x, r, float(x), float(r), x, r, s.from, s.to, 1);
        for (int r = 0; r < 5; ++r)
            for (int x = 0; x < 7; ++x)
                // The pair is moved back from the far edge, the fraction stays 0.
                ASSERT_EQ(s.Out(x, r), s.In(std::min(x, 5), std::min(r, 3))) << bits << " " << x << "," << r;
    }
}

TEST(DibSamplePixel, OnePixelAcrossIsReadTwiceNotOutside)
{
    DibHandle column = Distinct(1, 4, 24, 9);
    Sampling s(column.get());
    for (int r = 0; r < 4; ++r)
        DibSamplePixel(0, r, 0.f, float(r), 0, r, s.from, s.to, 1);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(s.Out(0, r), s.In(0, std::min(r, 2))) << r;
}

TEST(DibSamplePixel, BicubicKeepsAUniformImageUniformAtTheEdges)
{
    DibHandle source(DibCreate(6, 4, 24));
    std::memset(DibBits(source.get()), 200, DibStride(source.get()) * 4);
    Sampling s(source.get());
    for (const float fraction : {0.f, 0.25f, 0.5f, 0.75f}) // weights exact in binary
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 6; ++x) {
                DibSamplePixel(x, r, float(x) + fraction, float(r) + fraction, x, r, s.from, s.to, 2);
                ASSERT_EQ(s.Out(x, r), 0xC8C8C8u) << fraction << " " << x << "," << r;
            }
}

TEST(DibSamplePixel, IndexedImagesGetIndicesOfTheirTableAndKeepTheOtherBits)
{
    // 1 bit: between a dark and a light entry the nearest of the two is written,
    // the other seven pixels of the byte are kept.
    DibHandle mono(DibCreate(2, 1, 1));
    RGBQUAD* table = DibColorTable(mono.get());
    table[0] = RGBQUAD{10, 20, 30, 0};
    table[1] = RGBQUAD{200, 180, 160, 0};
    DibRow(mono.get(), 0)[0] = 0x40; // pixel 1 light
    Sampling s(mono.get());
    s.to.bits[0] = 0xBF; // all pixels light but pixel 1
    DibSamplePixel(0, 0, 0.8f, 0.f, 1, 0, s.from, s.to, 1);
    EXPECT_EQ(s.to.bits[0], 0xFF);
    DibSamplePixel(0, 0, 0.2f, 0.f, 1, 0, s.from, s.to, 1);
    EXPECT_EQ(s.to.bits[0], 0xBF);

    // 4 bits with 3 entries: only the three are ever written; the neighbour
    // nibble stays.
    DibHandle nibbles(DibCreate(5, 3, 4, 3));
    RGBQUAD* entries = DibColorTable(nibbles.get());
    entries[0] = RGBQUAD{0, 0, 0, 0};
    entries[1] = RGBQUAD{0, 0, 255, 0};
    entries[2] = RGBQUAD{255, 255, 255, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t& b = DibRow(nibbles.get(), y)[x / 2];
            b = std::uint8_t(b | ((x + y) % 3) << (x % 2 ? 0 : 4));
        }
    Sampling n(nibbles.get());
    std::memset(n.to.bits, 0xEE, n.to.stride * 3);
    for (const float f : {0.3f, 0.5f, 0.7f})
        for (int x = 0; x < 5; x += 2) {
            DibSamplePixel(x, 1, float(x) + f, 1.f + f, x, 1, n.from, n.to, 2);
            EXPECT_LT(n.Out(x, 1), 3u) << x;
            if (x + 1 < 5) {
                EXPECT_EQ(n.Out(x + 1, 1), 0xEu) << x;
            }
        }
}

TEST(DibSamplePixel, WritesNothingForOtherMethodsAndDepths)
{
    DibHandle source = Distinct(4, 4, 24, 1);
    Sampling s(source.get());
    std::memset(s.to.bits, 0x11, s.to.stride * 4);
    DibSamplePixel(1, 1, 1.f, 1.f, 1, 1, s.from, s.to, 0);
    DibSamplePixel(1, 1, 1.f, 1.f, 1, 1, s.from, s.to, 3);
    EXPECT_EQ(s.Out(1, 1), 0x111111u);
    DibHandle deep(DibCreate(4, 4, 32));
    DibSampleSource from{DibBits(deep.get()), 4, 4, DibStride(deep.get()), deep.get(), nullptr};
    DibSamplePixel(1, 1, 1.f, 1.f, 1, 1, from, s.to, 1);
    EXPECT_EQ(s.Out(1, 1), 0x111111u);
}

TEST(DibRotateByAngle, ZeroAngleReproducesTheSource)
{
    for (const int bits : {1, 4, 8, 24}) {
        for (const int method : {0, 1}) {
            DibHandle source = Distinct(9, 6, bits, 5);
            Sampling s(source.get());
            for (int r = 0; r < 6; ++r)
                for (int x = 0; x < 9; ++x)
                    DibRotateByAngle(s.from, 1.f, 0.f, x, r, method, s.to);
            for (int r = 0; r < 6; ++r)
                for (int x = 0; x < 9; ++x) {
                    // Bilinear reads the pixel before in the last column and row.
                    const int sx = method == 0 ? std::min(x, 7) : x;
                    const int sr = method == 0 ? std::min(r, 4) : r;
                    ASSERT_EQ(s.Out(x, r), s.In(sx, sr)) << bits << " " << method << " " << x << "," << r;
                }
        }
    }
}

TEST(DibRotateByAngle, LeavesPixelsOutsideTheSourceAlone)
{
    DibHandle source = Distinct(4, 4, 24, 2);
    Sampling s(source.get());
    std::memset(s.to.bits, 0xFF, s.to.stride * 4);
    // A quarter turn about the centre of a 4 x 4 image moves column 0 outside.
    DibRotateByAngle(s.from, 0.f, 1.f, 0, 0, 1, s.to);
    EXPECT_EQ(s.Out(0, 0), 0xFFFFFFu);
}

TEST(DibResampleBicubic24, GivesThePixelSamplersBytesAtOddSizesAndOnePixelBorders)
{
    // {source width, height, destination width, height}: one-pixel pictures and
    // edges, widths whose rows are padded, shrinking and enlarging by odd ratios,
    // exact halves, thirds and doubles (whole source rows and columns, or only
    // whole columns or only whole rows), and one large enough to be shared among
    // threads.
    const int cases[][4] = {{1, 1, 3, 2},    {1, 7, 1, 3},     {7, 1, 13, 1},   {2, 2, 1, 1},
                            {37, 23, 19, 11}, {33, 17, 70, 47}, {31, 29, 31, 1}, {301, 203, 613, 419},
                            {301, 203, 97, 61}, {37, 23, 74, 46}, {38, 24, 19, 12}, {39, 27, 13, 9},
                            {38, 23, 19, 11}, {37, 24, 19, 12}};
    for (const auto& c : cases) {
        DibHandle source = Distinct(c[0], c[1], 24, unsigned(c[0] * 1000 + c[2]));
        // Saturated runs make the cubic overshoot, so the clamp is tried on both sides.
        for (int x = 0; x < c[0]; x += 3)
            DibRow(source.get(), c[1] / 2)[3 * x] = std::uint8_t(x % 2 ? 255 : 0);
        const DibSampleSource from{DibBits(source.get()), c[0], c[1], DibStride(source.get()), source.get(), nullptr};
        DibHandle plain(DibCreate(c[2], c[3], 24));
        DibHandle fast(DibCreate(c[2], c[3], 24));
        const DibSampleTarget plainTo{DibBits(plain.get()), c[2], c[3], DibStride(plain.get())};
        const DibSampleTarget fastTo{DibBits(fast.get()), c[2], c[3], DibStride(fast.get())};
        const float ratioX = float(c[0]) / float(c[2]);
        const float ratioY = float(c[1]) / float(c[3]);
        for (int row = 0; row < c[3]; ++row) {
            const float y = float(row) * ratioY;
            for (int column = 0; column < c[2]; ++column) {
                const float x = float(column) * ratioX;
                DibSamplePixel(std::min(int(x), c[0] - 1), std::min(int(y), c[1] - 1), x, y, column, row, from,
                               plainTo, 2);
            }
        }
        ASSERT_TRUE(DibResampleBicubic24(from, fastTo, ratioX, ratioY));
        EXPECT_EQ(std::memcmp(DibBits(plain.get()), DibBits(fast.get()), DibStride(plain.get()) * std::size_t(c[3])),
                  0)
            << c[0] << "x" << c[1] << " to " << c[2] << "x" << c[3];
    }
}

TEST(DibResampleBicubic24, LeavesOtherDepthsToThePixelSampler)
{
    DibHandle source = Distinct(9, 5, 8, 3);
    const Sampling sampling(source.get());
    EXPECT_FALSE(DibResampleBicubic24(sampling.from, sampling.to, 1.0f, 1.0f));
}

TEST(DibRotate24, GivesThePixelSamplersBytesAtOddSizesAnglesAndBorders)
{
    // {source width, height}: one-pixel pictures and edges, widths whose rows are
    // padded or not, pictures just wide and tall enough for taps that the edges do
    // not move, and one large enough to be shared among threads; the destination is
    // larger than the turned picture, so that pixels outside the source are tried.
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {5, 4}, {6, 5},
                            {8, 8}, {37, 23}, {33, 17}, {64, 5}, {301, 203}};
    const float angles[] = {45.0f, 30.0f, -17.5f, 135.0f, 200.0f, 359.9f, 0.3f};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        DibHandle source = Distinct(w, h, 24, unsigned(w * 1000 + h));
        // Saturated runs make the cubic overshoot, so the clamp is tried on both sides.
        for (int x = 0; x < w; x += 3)
            DibRow(source.get(), h / 2)[3 * x] = std::uint8_t(x % 2 ? 255 : 0);
        const DibSampleSource from{DibBits(source.get()), w, h, DibStride(source.get()), source.get(), nullptr};
        const int side = w + h + 3;
        for (const float degrees : angles)
            for (const int method : {0, 1}) {
                const float theta = float(degrees / 180.0 * 3.14159265358979323846);
                const float c = std::cos(theta), s = std::sin(theta);
                DibHandle plain(DibCreate(side, side + 1, 24));
                DibHandle fast(DibCreate(side, side + 1, 24));
                const std::size_t bytes = DibStride(plain.get()) * std::size_t(side + 1);
                std::memset(DibBits(plain.get()), 0x5A, bytes);
                std::memset(DibBits(fast.get()), 0x5A, bytes);
                const DibSampleTarget plainTo{DibBits(plain.get()), side, side + 1, DibStride(plain.get())};
                const DibSampleTarget fastTo{DibBits(fast.get()), side, side + 1, DibStride(fast.get())};
                for (int row = 0; row < side + 1; ++row)
                    for (int column = 0; column < side; ++column)
                        DibRotateByAngle(from, c, s, column, row, method, plainTo);
                ASSERT_TRUE(DibRotate24(from, c, s, method, fastTo));
                EXPECT_EQ(std::memcmp(DibBits(plain.get()), DibBits(fast.get()), bytes), 0)
                    << w << "x" << h << " at " << degrees << " degrees, method " << method;
                // With a background byte every row is cleared to it first, padding and all.
                DibHandle cleared(DibCreate(side, side + 1, 24));
                std::memset(DibBits(cleared.get()), 0x11, bytes);
                const DibSampleTarget clearedTo{DibBits(cleared.get()), side, side + 1, DibStride(cleared.get())};
                ASSERT_TRUE(DibRotate24(from, c, s, method, clearedTo, 0x5A));
                EXPECT_EQ(std::memcmp(DibBits(plain.get()), DibBits(cleared.get()), bytes), 0)
                    << w << "x" << h << " at " << degrees << " degrees, method " << method << ", cleared";
            }
    }
    // Indexed pictures map colours through their table: they stay with the pixel sampler.
    DibHandle indexed = Distinct(9, 5, 8, 3);
    const Sampling sampling(indexed.get());
    EXPECT_FALSE(DibRotate24(sampling.from, 0.6f, 0.8f, 0, sampling.to));
}
