// Demosaicing over OpenCV's Bayer conversions.

#include "libs/ostimar/ostimar.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <limits>

namespace {

constexpr std::uint32_t FourCc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

constexpr std::uint32_t kMono = FourCc('Y', 'Y', 'Y', 'Y');

// The 2 x 2 cell of the buffer row by row, as OpenCV names patterns: the code
// names it column by column, so its second and third letters change places.
enum class Cell { Rggb, Grbg, Gbrg, Bggr, None };

Cell RowMajorCell(std::uint32_t code)
{
    switch (code) {
    case FourCc('R', 'G', 'G', 'B'): return Cell::Rggb;
    case FourCc('G', 'R', 'B', 'G'): return Cell::Gbrg;
    case FourCc('G', 'B', 'R', 'G'): return Cell::Grbg;
    case FourCc('B', 'G', 'G', 'R'): return Cell::Bggr;
    default: return Cell::None;
    }
}

int ConversionCode(Cell cell, std::int32_t method)
{
    static const int bilinear[] = {cv::COLOR_BayerRGGB2BGR, cv::COLOR_BayerGRBG2BGR, cv::COLOR_BayerGBRG2BGR,
                                   cv::COLOR_BayerBGGR2BGR};
    static const int vng[] = {cv::COLOR_BayerRGGB2BGR_VNG, cv::COLOR_BayerGRBG2BGR_VNG,
                              cv::COLOR_BayerGBRG2BGR_VNG, cv::COLOR_BayerBGGR2BGR_VNG};
    static const int edgeAware[] = {cv::COLOR_BayerRGGB2BGR_EA, cv::COLOR_BayerGRBG2BGR_EA,
                                    cv::COLOR_BayerGBRG2BGR_EA, cv::COLOR_BayerBGGR2BGR_EA};
    const int i = int(cell);
    switch (method) {
    case OSTIMAR_DEMOSAIC_VNG: return vng[i];
    case OSTIMAR_DEMOSAIC_EDGE_AWARE: return edgeAware[i];
    default: return bilinear[i];
    }
}

} // namespace

extern "C" std::int32_t ostimar_demosaic(const void* raw, void* bgr, std::int32_t width, std::int32_t height,
                                         std::uint8_t bits, std::uint32_t pattern, std::int32_t reserved,
                                         std::int32_t method)
{
    (void)reserved;
    if (!raw || !bgr || width < 2 || height < 2 || bits < 1 || bits > 16)
        return OSTIMAR_E_ARGUMENT;
    if (method < OSTIMAR_DEMOSAIC_BILINEAR || method > OSTIMAR_DEMOSAIC_EDGE_AWARE)
        return OSTIMAR_E_ARGUMENT;
    const bool deep = bits > 8;
    const std::size_t sampleBytes = deep ? 2 : 1;
    // Output rows of 3 samples a pixel, padded to 4 bytes, must be addressable with
    // an int as OpenCV addresses them.
    const std::size_t maxWidth = (std::size_t(std::numeric_limits<int>::max()) - 3) / (3 * sampleBytes);
    if (std::size_t(width) > maxWidth)
        return OSTIMAR_E_ARGUMENT;
    const std::size_t stride = (std::size_t(width) * 3 * sampleBytes + 3) & ~std::size_t(3);
    const int depth = deep ? CV_16U : CV_8U;
    const cv::Mat source(height, width, CV_MAKETYPE(depth, 1), const_cast<void*>(raw));
    cv::Mat target(height, width, CV_MAKETYPE(depth, 3), bgr, stride);

    try {
        if (pattern == kMono) {
            cv::cvtColor(source, target, cv::COLOR_GRAY2BGR);
        } else {
            const Cell cell = RowMajorCell(pattern);
            if (cell == Cell::None)
                return OSTIMAR_E_ARGUMENT;
            // VNG takes 8-bit samples only.
            const std::int32_t usable = (deep && method == OSTIMAR_DEMOSAIC_VNG) ? OSTIMAR_DEMOSAIC_BILINEAR : method;
            const int code = ConversionCode(cell, usable);
            if (usable == OSTIMAR_DEMOSAIC_EDGE_AWARE && !target.isContinuous()) {
                // Into a buffer of its own: the edge-aware conversion ignores the
                // row padding of a destination it is given. The others write the
                // caller's rows directly, saving a frame's copy.
                cv::Mat result;
                cv::demosaicing(source, result, code);
                result.copyTo(target);
            } else {
                cv::demosaicing(source, target, code);
            }
        }
    } catch (const cv::Exception&) {
        return OSTIMAR_E_ARGUMENT;
    }
    // The conversion keeps a destination of the right size and type in place.
    return target.data == bgr ? 0 : OSTIMAR_E_ARGUMENT;
}
