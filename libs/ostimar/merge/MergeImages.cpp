#include "libs/ostimar/merge/MergeImages.h"

#include "libs/ostimar/Allocator.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace ostimar::merge {

namespace {

std::uint32_t ReadU32(const void* block, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char*>(block) + offset, 4);
    return v;
}

bool Mergeable(PixelForm form)
{
    return form == PixelForm::Grey8 || form == PixelForm::Palette8 || form == PixelForm::Rgb24 ||
           form == PixelForm::Deep;
}

// The colours of an 8-bit image with any table; indices past the table are black.
cv::Mat ThroughTable(const void* block, const PixelLayout& layout, const cv::Mat& indices)
{
    const std::size_t headerSize = ReadU32(block, 0);
    const std::size_t entries = (layout.pixelOffset - headerSize) / 4;
    const auto* table = static_cast<const unsigned char*>(block) + headerSize;
    cv::Vec3b lookup[256] = {};
    for (std::size_t i = 0; i < entries && i < 256; ++i)
        lookup[i] = cv::Vec3b(table[4 * i], table[4 * i + 1], table[4 * i + 2]);
    cv::Mat colours(indices.size(), CV_8UC3);
    for (int y = 0; y < indices.rows; ++y) {
        const std::uint8_t* s = indices.ptr<std::uint8_t>(y);
        auto* d = colours.ptr<cv::Vec3b>(y);
        for (int x = 0; x < indices.cols; ++x)
            d[x] = lookup[s[x]];
    }
    return colours;
}

} // namespace

bool LoadInputs(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<cv::Mat>& pixels,
                MergeForm& form)
{
    if (!images || count < 2)
        return false;
    std::vector<PixelLayout> layouts(static_cast<std::size_t>(count));
    bool allGrey = true;
    for (std::int32_t i = 0; i < count; ++i) {
        PixelLayout& layout = layouts[std::size_t(i)];
        if (!ReadLayout(images[i], layout) || !Mergeable(layout.form) || layout.bitCount != layouts[0].bitCount)
            return false;
        allGrey = allGrey && layout.form == PixelForm::Grey8;
    }
    form.bitCount = layouts[0].bitCount == 8 && !allGrey ? 24 : layouts[0].bitCount;
    form.grey = allGrey;
    form.maxLevel = layouts[0].maxLevel;

    pixels.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const PixelLayout& layout = layouts[std::size_t(i)];
        cv::Mat m = LoadPixels(images[i], layout);
        if (m.empty())
            return false;
        if (layout.form == PixelForm::Palette8)
            m = ThroughTable(images[i], layout, m);
        else if (layout.form == PixelForm::Grey8 && !allGrey)
            cv::cvtColor(m, m, cv::COLOR_GRAY2BGR);
        pixels.push_back(std::move(m));
    }
    return true;
}

unsigned char* NewBlankImage(const void* firstInput, int width, int height, const MergeForm& form, PixelLayout& layout)
{
    const std::uint16_t bitCount = form.grey ? 8 : form.bitCount;
    const std::size_t storageBits = bitCount == 8 ? 8 : bitCount == 24 ? 24 : 48;
    const std::size_t rowBytes = std::size_t(width) * storageBits / 8;
    const std::size_t stride = ((std::size_t(width) * storageBits + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * std::size_t(height);
    const std::size_t tableBytes = bitCount == 8 ? 1024 : 0;
    if (pixelBytes > 0xFFFFFFFFu - 40 - tableBytes)
        return nullptr;
    auto* block = static_cast<unsigned char*>(AllocateImage(40 + tableBytes + pixelBytes));
    if (!block)
        return nullptr;
    // The first input's header keeps its resolution; the rest describes the result.
    std::memcpy(block, firstInput, 40);
    const std::uint32_t headerSize = 40, compression = 0, imageSize = std::uint32_t(pixelBytes),
                        colours = bitCount == 8 ? 256 : 0;
    const std::uint16_t planes = 1;
    std::memcpy(block + 0, &headerSize, 4);
    std::memcpy(block + 4, &width, 4);
    std::memcpy(block + 8, &height, 4);
    std::memcpy(block + 12, &planes, 2);
    std::memcpy(block + 14, &bitCount, 2);
    std::memcpy(block + 16, &compression, 4);
    std::memcpy(block + 20, &imageSize, 4);
    std::memcpy(block + 32, &colours, 4);
    std::memcpy(block + 36, &colours, 4);
    for (std::uint32_t i = 0; i < colours; ++i) {
        unsigned char* e = block + 40 + 4 * i;
        e[0] = e[1] = e[2] = std::uint8_t(i);
        e[3] = 0;
    }
    const bool readable = ReadLayout(block, layout);
    CV_Assert(readable);
    // Only the row padding is cleared: the pixels are all written by the caller.
    if (stride > rowBytes)
        for (int y = 0; y < height; ++y)
            std::memset(block + layout.pixelOffset + stride * std::size_t(y) + rowBytes, 0, stride - rowBytes);
    return block;
}

BITMAPINFOHEADER* NewImage(const void* firstInput, const cv::Mat& pixels, const MergeForm& form)
{
    PixelLayout layout;
    unsigned char* block = NewBlankImage(firstInput, pixels.cols, pixels.rows, form, layout);
    if (!block)
        return nullptr;
    StorePixels(pixels, block, layout);
    return reinterpret_cast<BITMAPINFOHEADER*>(block);
}

} // namespace ostimar::merge
