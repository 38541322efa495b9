#include "libs/wrenlox/ImageOps.h"

#include "libs/camsdk/CameraModel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace wrenlox {

using namespace camsdk;

namespace {

// OpenCV names a mosaic by the two colours in the second row, second and third
// columns; our codes name the stored cell column by column.
int OpenCvBayerCode(std::uint32_t pattern)
{
    const char c0 = char(pattern & 0xFF), c1 = char((pattern >> 8) & 0xFF), c2 = char((pattern >> 16) & 0xFF);
    // Row 0 of the buffer is c0 c2, row 1 is c1 c3.
    const char row0[2] = {c0, c2};
    (void)c1;
    if (row0[0] == 'R' && row0[1] == 'G')
        return cv::COLOR_BayerBG2BGR;      // R G / G B
    if (row0[0] == 'G' && row0[1] == 'R')
        return cv::COLOR_BayerGB2BGR;      // G R / B G
    if (row0[0] == 'G' && row0[1] == 'B')
        return cv::COLOR_BayerGR2BGR;      // G B / R G
    if (row0[0] == 'B' && row0[1] == 'G')
        return cv::COLOR_BayerRG2BGR;      // B G / G R
    return -1;
}

std::size_t Stride(int width, int bits)
{
    return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
}

} // namespace

int DeBayer(std::uint32_t pattern, int width, int height, const void* raw, void* out, int rawBits, int outBits)
{
    if (!raw || !out || width < 2 || height < 2 || width > 65535 || height > 65535 || rawBits < 8 || rawBits > 16
        || (outBits != 24 && outBits != 48))
        return -1;
    const bool wide = rawBits > 8;
    const bool valid = pattern == kFourCcRggb || pattern == kFourCcGrbg || pattern == kFourCcGbrg
        || pattern == kFourCcBggr || pattern == kFourCcMono;
    if (!valid)
        return -1;
    try {
        cv::Mat in(height, width, wide ? CV_16UC1 : CV_8UC1, const_cast<void*>(raw));
        cv::Mat dst(height, width, outBits == 24 ? CV_8UC3 : CV_16UC3, out, Stride(width, outBits));
        const int code = pattern == kFourCcMono ? int(cv::COLOR_GRAY2BGR) : OpenCvBayerCode(pattern);
        // Samples that keep their width are demosaicked straight into the output.
        if (wide == (outBits == 48)) {
            cv::cvtColor(in, dst, code);
            return 0;
        }
        cv::Mat bgr;
        cv::cvtColor(in, bgr, code);
        if (outBits == 24)
            bgr.convertTo(dst, CV_8UC3, wide ? 1.0 / double(1 << (rawBits - 8)) : 1.0);
        else
            bgr.convertTo(dst, CV_16UC3);
    } catch (const std::exception&) {
        // cv::Exception by its base: the library links none of OpenCV's data, so
        // that OpenCV is opened by the first frame, not by loading the library.
        return -1;
    }
    return 0;
}

int AwbOnce(int bitsPerPixel, void* pixels, int width, int height, int left, int top, int right, int bottom,
            int bitsPerChannel)
{
    if (!pixels || width < 1 || height < 1 || (bitsPerPixel != 24 && bitsPerPixel != 48))
        return -1;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (left > right || top > bottom)
        return -1;
    const bool wide = bitsPerPixel == 48;
    const double full = wide ? double((1u << std::clamp(bitsPerChannel, 9, 16)) - 1) : 255.0;
    const std::size_t stride = Stride(width, bitsPerPixel);
    auto* base = static_cast<std::uint8_t*>(pixels);
    auto sample = [&](int x, int yMemory, int c) -> double {
        std::uint8_t* row = base + stride * std::size_t(yMemory);
        return wide ? reinterpret_cast<std::uint16_t*>(row)[3 * x + c] : row[3 * x + c];
    };
    // The rectangle is in picture coordinates; rows are stored bottom row first.
    double sum[3] = {0, 0, 0};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += sample(x, height - 1 - y, c);
    if (sum[0] <= 0 || sum[1] <= 0 || sum[2] <= 0)
        return -1;
    const double grey = (sum[0] + sum[1] + sum[2]) / 3.0;
    const double gain[3] = {grey / sum[0], grey / sum[1], grey / sum[2]};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = base + stride * std::size_t(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                if (wide) {
                    auto& v = reinterpret_cast<std::uint16_t*>(row)[3 * x + c];
                    v = std::uint16_t(std::clamp(std::lround(v * gain[c]), 0L, long(full)));
                } else {
                    auto& v = row[3 * x + c];
                    v = std::uint8_t(std::clamp(std::lround(v * gain[c]), 0L, 255L));
                }
            }
    }
    return 0;
}

} // namespace wrenlox
