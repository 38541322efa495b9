#pragma once
// Synthesised stacks for the focus-stacking tests: bottom-up 24-bit rows, each padded
// to 4 bytes, made from a function of (x, y) that gives blue, green and red.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using Rows = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;   // blue, green, red

inline std::size_t RowBytes(int width)
{
    return std::size_t((width * 24 + 31) / 32) * 4;
}

template <typename F>
Rows MakeRows(int width, int height, F pixel)
{
    Rows rows(RowBytes(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = rows.data() + RowBytes(width) * std::size_t(y);
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            p[3 * x] = std::uint8_t(c[0]);
            p[3 * x + 1] = std::uint8_t(c[1]);
            p[3 * x + 2] = std::uint8_t(c[2]);
        }
    }
    return rows;
}

inline int At(const Rows& rows, int width, int x, int y, int channel)
{
    return rows[RowBytes(width) * std::size_t(y) + std::size_t(3 * x + channel)];
}

// A packed image of the rows (24 bits, or 8 bits with a grey ramp when `grey`).
inline DibHandle MakeDib(const Rows& rows, int width, int height, bool grey = false)
{
    const int bits = grey ? 8 : 24;
    const std::size_t stride = std::size_t((width * bits + 31) / 32) * 4;
    const std::size_t table = grey ? 1024 : 0;
    DibHandle dib(DibAllocate(40 + table + stride * std::size_t(height)));
    dib->biSize = 40;
    dib->biWidth = width;
    dib->biHeight = height;
    dib->biPlanes = 1;
    dib->biBitCount = std::uint16_t(bits);
    dib->biXPelsPerMeter = 3780;
    dib->biYPelsPerMeter = 3780;
    auto* p = reinterpret_cast<std::uint8_t*>(dib.get()) + 40;
    if (grey) {
        dib->biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = std::uint8_t(i);
        p += table;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p[stride * std::size_t(y) + std::size_t(x)] = rows[RowBytes(width) * std::size_t(y) + std::size_t(3 * x)];
    } else {
        std::memcpy(p, rows.data(), rows.size());
    }
    return dib;
}
