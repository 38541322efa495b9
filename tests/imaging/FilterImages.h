#pragma once
// Small images for the neighbourhood filter tests, and their OpenCV views.

#include "imaging/PackedDib.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace filter_test {

// Written into the row padding, which no filter may change.
constexpr std::uint8_t kPadding = 0xA5;

using Bytes = std::vector<std::uint8_t>;

inline Bytes PixelBytes(const PackedDib* dib)
{
    const std::uint8_t* start = DibBits(dib);
    return Bytes(start, start + DibStride(dib) * std::size_t(dib->biHeight));
}

// An 8-bit (grey table) or 24-bit image with the padding marked; `fill` gives the
// byte of channel c of pixel (x, y), y from the top of the picture.
template <typename F>
DibHandle MakeImage(int width, int height, int bits, F fill)
{
    DibHandle dib(DibCreate(width, height, bits));
    std::memset(DibBits(dib.get()), kPadding, DibStride(dib.get()) * std::size_t(height));
    const int bpp = bits / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bpp; ++c)
                row[x * bpp + c] = std::uint8_t(fill(x, y, c));
    }
    return dib;
}

inline DibHandle RandomImage(int width, int height, int bits, unsigned seed)
{
    std::mt19937 random(seed);
    return MakeImage(width, height, bits, [&](int, int, int) { return int(random() & 0xFF); });
}

inline DibHandle Uniform(int width, int height, int bits, int value)
{
    return MakeImage(width, height, bits, [&](int, int, int) { return value; });
}

inline std::uint8_t At(const PackedDib* dib, int x, int y, int c = 0)
{
    return DibRow(dib, y)[x * (dib->biBitCount / 8) + c];
}

inline void Set(PackedDib* dib, int x, int y, int value)
{
    const int bpp = dib->biBitCount / 8;
    for (int c = 0; c < bpp; ++c)
        DibRow(dib, y)[x * bpp + c] = std::uint8_t(value);
}

// A copy of the pixels in picture order (top row first), one or three channels.
inline cv::Mat ToMat(const PackedDib* dib)
{
    const int bpp = dib->biBitCount / 8;
    cv::Mat mat(dib->biHeight, dib->biWidth, bpp == 1 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < dib->biHeight; ++y)
        std::memcpy(mat.ptr(y), DibRow(dib, y), std::size_t(dib->biWidth) * std::size_t(bpp));
    return mat;
}

inline DibHandle Clone(const PackedDib* dib)
{
    const std::size_t bytes = DibBlockSize(dib);
    DibHandle copy(DibAllocate(bytes));
    std::memcpy(copy.get(), dib, bytes);
    return copy;
}

} // namespace filter_test
