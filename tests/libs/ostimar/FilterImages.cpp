/*
 * Builds the images that the filter tests feed in and the numbers they judge by. Scenes are made
 * as 8-bit OpenCV matrices, optionally given noise, packed into device-independent bitmaps,
 * filtered by the caller and unpacked for measuring. The random generators take their seed as an
 * argument, so equal arguments give equal images and thresholds stay repeatable. Matrices and
 * images both count rows from the top here, with DibRow hiding how the image stores them.
 */
#include "FilterImages.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace ostimartest {

namespace {

PackedDib* Allocate16Bit(int width, int height)
{
    const std::size_t stride = DibStride(width, 16);
    // The 40 bytes are the header alone: uncompressed 16-bit pixels follow it directly, with no
    // colour table or masks.
    PackedDib* dib = DibAllocate(40 + stride * std::size_t(height));
    *dib = BITMAPINFOHEADER{40, width, height, 1, 16, BI_RGB, std::uint32_t(stride * height), 0, 0, 0, 0};
    return dib;
}

} // namespace

DibHandle Pack(const cv::Mat& pixels, int bitCount)
{
    const int w = pixels.cols, h = pixels.rows;
    if (bitCount == 0)
        bitCount = pixels.channels() == 1 ? 8 : 24;
    DibHandle dib(bitCount == 16 ? Allocate16Bit(w, h) : DibCreate(w, h, bitCount));
    dib->biXPelsPerMeter = 3780;
    dib->biYPelsPerMeter = 3781;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        const std::uint8_t* s = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            // One channel suits only the 8-bit form; the other forms read three bytes from here.
            // With three channels, the 8-bit form would take just the first.
            const std::uint8_t* p = s + x * pixels.channels();
            switch (bitCount) {
            case 8: row[x] = p[0]; break;
            case 24: std::memcpy(row + 3 * x, p, 3); break;
            case 32:
                std::memcpy(row + 4 * x, p, 3);
                row[4 * x + 3] = 0x5A;
                break;
            case 16: {
                // Keeps the top five bits of each channel, blue lowest. B, G, R of 200, 90, 40
                // becomes 25 | 11 << 5 | 5 << 10 = 0x1579, stored as 0x79, 0x15.
                const unsigned v = (p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10);
                row[2 * x] = std::uint8_t(v);
                row[2 * x + 1] = std::uint8_t(v >> 8);
                break;
            }
            default: {
                const int full = (1 << (bitCount / 3)) - 1;
                for (int c = 0; c < 3; ++c) {
                    // Multiplying before dividing keeps the precision and maps 255 exactly to full
                    // scale. At 36 bits full is 4095, so 128 becomes 2055.
                    const std::uint16_t v = std::uint16_t(p[c] * full / 255);
                    std::memcpy(row + 6 * x + 2 * c, &v, 2);
                }
            }
            }
        }
    }
    return dib;
}

DibHandle RandomImage(int width, int height, int bitCount, unsigned seed)
{
    DibHandle dib(bitCount == 16 ? Allocate16Bit(width, height) : DibCreate(width, height, bitCount));
    std::mt19937 random(seed);
    const int storage = DibStorageBits(bitCount);
    const std::size_t used = (std::size_t(width) * storage + 7) / 8;
    const std::size_t stride = DibStride(dib.get());
    const int full = DibIsHighDepth(bitCount) ? (1 << (bitCount / 3)) - 1 : 255;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        if (DibIsHighDepth(bitCount)) {
            for (int i = 0; i < width * 3; ++i) {
                // The modulus keeps samples within the depth's range, 0..1023 at 30 bits, so a
                // later value above full scale must come from the filter.
                const std::uint16_t v = std::uint16_t(random() % (full + 1));
                std::memcpy(row + 2 * i, &v, 2);
            }
        } else {
            for (std::size_t i = 0; i < used; ++i)
                row[i] = std::uint8_t(random());
        }
        // A recognisable value in the padding lets a test see whether a filter wrote past the
        // pixels of a row.
        std::memset(row + used, 0xAB, stride - used);
    }
    return dib;
}

cv::Mat Unpack(const PackedDib* dib)
{
    // Any depth other than 8 is read as three bytes per pixel, so callers must pass only 8-bit
    // grey or 24-bit images.
    const int channels = dib->biBitCount == 8 ? 1 : 3;
    cv::Mat out(dib->biHeight, dib->biWidth, CV_8UC(channels));
    for (int y = 0; y < out.rows; ++y)
        std::memcpy(out.ptr(y), DibRow(dib, y), std::size_t(out.cols) * channels);
    return out;
}

cv::Mat SmoothScene(int width, int height, int channels)
{
    cv::Mat scene(height, width, CV_8UC3);
    // Blue rises and red falls from left to right while green rises downwards. At a width of 128,
    // blue runs from 40 to 188 and red from 180 to 61.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.at<cv::Vec3b>(y, x) = cv::Vec3b(std::uint8_t(40 + 150 * x / width), std::uint8_t(60 + 120 * y / height),
                                                  std::uint8_t(180 - 120 * x / width));
    cv::circle(scene, {width / 3, height / 3}, width / 6, cv::Scalar(200, 90, 40), cv::FILLED, cv::LINE_AA);
    cv::circle(scene, {2 * width / 3, 2 * height / 3}, width / 5, cv::Scalar(50, 210, 120), cv::FILLED,
               cv::LINE_AA);
    cv::rectangle(scene, cv::Rect(width / 8, 3 * height / 4, width / 3, height / 8), cv::Scalar(30, 30, 220),
                  cv::FILLED);
    // Converted only after drawing, so the grey scene has the same shapes as the coloured one.
    if (channels == 1)
        cv::cvtColor(scene, scene, cv::COLOR_BGR2GRAY);
    return scene;
}

cv::Mat WithNoise(const cv::Mat& clean, double sigma, unsigned seed)
{
    // Noise is held as floats because half of it is negative. The sum is rounded and clipped only
    // on the way back to 8 bits, where 250 + 20 ends as 255.
    cv::Mat noise(clean.size(), CV_32FC(clean.channels()));
    cv::RNG random(seed);
    random.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat f;
    clean.convertTo(f, CV_32F);
    cv::Mat out;
    cv::Mat(f + noise).convertTo(out, clean.type());
    return out;
}

cv::Mat MagickPicture(const std::string& name)
{
    // The tool prints a text line with width and height, then the raw B, G, R bytes on the same
    // stream; the reads below depend on that order.
    const std::string command = "convert " + name + " -depth 8 -format '%w %h\\n' -write info:- bgr:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    int w = 0, h = 0;
    cv::Mat out;
    if (std::fscanf(pipe, "%d %d\n", &w, &h) == 2 && w > 0 && h > 0) {
        out.create(h, w, CV_8UC3);
        // A short read drops the picture, so callers get either a whole image or an empty matrix.
        if (std::fread(out.data, 1, out.total() * 3, pipe) != out.total() * 3)
            out.release();
    }
    pclose(pipe);
    return out;
}

double Psnr(const cv::Mat& a, const cv::Mat& b)
{
    return cv::PSNR(a, b);
}

namespace {
cv::Mat GradientMagnitude(const cv::Mat& pixels)
{
    cv::Mat f, gx, gy, magnitude;
    pixels.convertTo(f, CV_32F);
    cv::Sobel(f, gx, CV_32F, 1, 0);
    cv::Sobel(f, gy, CV_32F, 0, 1);
    // Float gradients keep their sign until here. Reshaping to one channel turns each colour
    // sample into its own element, so the means below cover all channels.
    cv::magnitude(gx.reshape(1), gy.reshape(1), magnitude);
    return magnitude;
}
} // namespace

double MeanGradient(const cv::Mat& pixels)
{
    return cv::mean(GradientMagnitude(pixels))[0];
}

double GradientEnergy(const cv::Mat& pixels)
{
    const cv::Mat m = GradientMagnitude(pixels);
    // Squaring favours strong edges: magnitudes 0 and 10 give 50 where 5 and 5 give 25, though
    // their means are equal.
    return cv::mean(m.mul(m))[0];
}

} // namespace ostimartest
