#include "libs/ostimar/ostimar.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <cstring>

namespace {

// The header fields the library reads, taken from the block by offset so that the
// library does not depend on the program's own definition of the header.
struct ImageView
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t colorsUsed = 0;
    // The pixels follow the header and whatever colour table it declares.
    std::size_t PixelOffset() const { return headerSize + std::size_t(colorsUsed & 0xFFFF) * 4; }
};

ImageView ReadHeader(const void* block)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    ImageView v;
    std::memcpy(&v.headerSize, bytes + 0, 4);
    std::memcpy(&v.width, bytes + 4, 4);
    std::memcpy(&v.height, bytes + 8, 4);
    std::memcpy(&v.bitCount, bytes + 14, 2);
    std::memcpy(&v.compression, bytes + 16, 4);
    std::memcpy(&v.colorsUsed, bytes + 32, 4);
    return v;
}

bool IsPlain24Bit(const ImageView& v)
{
    // Top-down images (negative height) do not occur among the program's blocks.
    return v.headerSize >= 40 && v.bitCount == 24 && v.compression == 0 && v.width > 0 && v.height > 0;
}

std::size_t OstimarStride24(std::int32_t width) { return ((std::size_t(width) * 24 + 31) / 32) * 4; }

// The rows as OpenCV sees them. Both images keep their stored (bottom-up) order:
// resampling commutes with flipping, so the result comes out in stored order too.
cv::Mat Pixels(const void* block, const ImageView& v)
{
    auto* bits = const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) + v.PixelOffset();
    return cv::Mat(v.height, v.width, CV_8UC3, bits, OstimarStride24(v.width));
}

} // namespace

extern "C" std::int32_t ostimar_resize(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, std::int32_t mode)
{
    if (!source || !target || mode != 0)
        return OSTIMAR_E_ARGUMENT;
    const ImageView from = ReadHeader(source);
    const ImageView to = ReadHeader(target);
    if (!IsPlain24Bit(from) || !IsPlain24Bit(to))
        return OSTIMAR_E_ARGUMENT;

    const bool reducing = to.width <= from.width && to.height <= from.height;
    try {
        cv::Mat dst = Pixels(target, to);
        cv::resize(Pixels(source, from), dst, dst.size(), 0, 0, reducing ? cv::INTER_AREA : cv::INTER_LINEAR);
        // resize writes into the given rows as long as size and type match; a
        // reallocation would mean the result is not where the caller looks.
        if (dst.data != reinterpret_cast<unsigned char*>(target) + to.PixelOffset())
            return OSTIMAR_E_ARGUMENT;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? OSTIMAR_E_MEMORY : OSTIMAR_E_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return OSTIMAR_E_MEMORY;
    }
    return 0;
}
