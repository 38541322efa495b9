// Contrast-preserving decolorization into a new 8-bit grey image.

#include "libs/ostimar/Allocator.h"
#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cstring>
#include <mutex>

using namespace ostimar;

namespace {

// The plain grey conversion (30 R + 59 G + 11 B) / 100.
cv::Mat PlainGrey(const cv::Mat& bgr)
{
    cv::Mat grey(bgr.size(), CV_8UC1);
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* s = bgr.ptr<cv::Vec3b>(y);
        auto* d = grey.ptr<std::uint8_t>(y);
        for (int x = 0; x < bgr.cols; ++x)
            d[x] = std::uint8_t((30 * s[x][2] + 59 * s[x][1] + 11 * s[x][0]) / 100);
    }
    return grey;
}

// OpenCV fills its Lab conversion tables (which the decolorization goes through)
// on the first conversion, without a lock: threads making their first
// decolorization at once would each fill them, and all sets but one would be
// lost. One small conversion of each depth, done once, fills them first.
void FillLabTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cv::Mat lab;
        cv::cvtColor(cv::Mat(1, 1, CV_32FC3, cv::Scalar::all(0.5)), lab, cv::COLOR_BGR2Lab);
        cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(128)), lab, cv::COLOR_BGR2Lab);
    });
}

cv::Mat Decolorize(const cv::Mat& bgr)
{
    FillLabTables();
    cv::Mat grey, boost;
    cv::decolor(bgr, grey, boost);
    // Images of one or two flat colours come back all black from the optimiser:
    // their plain grey is what the user expects.
    double top = 0.0;
    cv::minMaxLoc(grey, nullptr, &top);
    if (top == 0.0)
        return PlainGrey(bgr);
    return grey;
}

// A new 8-bit block: the source's 40 header bytes (resolution included) with the
// grey form's fields, the identity grey table and the rows.
BITMAPINFOHEADER* NewGreyImage(const void* source, const cv::Mat& grey, std::int32_t* status)
{
    const std::size_t stride = (std::size_t(grey.cols) + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = stride * std::size_t(grey.rows);
    auto* block = static_cast<unsigned char*>(AllocateImage(40 + 1024 + pixelBytes));
    if (!block) {
        *status = OSTIMAR_E_MEMORY;
        return nullptr;
    }
    std::memcpy(block, source, 40);
    const std::uint32_t headerSize = 40, compression = 0, imageSize = std::uint32_t(pixelBytes),
                        colours = 256;
    const std::uint16_t bitCount = 8;
    std::memcpy(block + 0, &headerSize, 4);
    std::memcpy(block + 14, &bitCount, 2);
    std::memcpy(block + 16, &compression, 4);
    std::memcpy(block + 20, &imageSize, 4);
    std::memcpy(block + 32, &colours, 4);
    std::memcpy(block + 36, &colours, 4);
    for (int i = 0; i < 256; ++i) {
        unsigned char* e = block + 40 + 4 * i;
        e[0] = e[1] = e[2] = std::uint8_t(i);
        e[3] = 0;
    }
    unsigned char* rows = block + 40 + 1024;
    for (int y = 0; y < grey.rows; ++y) {
        unsigned char* row = rows + stride * std::size_t(grey.rows - 1 - y);
        std::memcpy(row, grey.ptr(y), std::size_t(grey.cols));
        std::memset(row + grey.cols, 0, stride - std::size_t(grey.cols));
    }
    return reinterpret_cast<BITMAPINFOHEADER*>(block);
}

} // namespace

extern "C" BITMAPINFOHEADER* olvo_decolor(const BITMAPINFOHEADER* image, std::int32_t* status)
{
    std::int32_t ignored = 0;
    if (!status)
        status = &ignored;
    PixelLayout layout;
    if (!ReadLayout(image, layout) || layout.form != PixelForm::Rgb24) {
        *status = OSTIMAR_E_ARGUMENT;
        return nullptr;
    }
    BITMAPINFOHEADER* result = nullptr;
    *status = Guarded([&]() -> std::int32_t {
        const cv::Mat pixels = LoadPixels(image, layout);
        if (pixels.empty())
            return OSTIMAR_E_MEMORY;
        std::int32_t made = 0;
        result = NewGreyImage(image, Decolorize(pixels), &made);
        return made;
    });
    return result;
}
