#pragma once
// The one image layout the SDK hands out, from live stills and from the file
// player alike: bottom-up 24-bit BGR rows, each padded to four bytes.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>

namespace quorbel {

inline std::size_t Bgr24Stride(int width)
{
    return (std::size_t(width) * 24 + 31) / 32 * 4;
}

inline BITMAPINFOHEADER Bgr24Header(int width, int height)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = std::uint32_t(Bgr24Stride(width) * std::size_t(height));
    return header;
}

} // namespace quorbel
