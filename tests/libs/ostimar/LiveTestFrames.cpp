/*
 * Builds repeatable test pictures, converts them to and from padded bottom-up rows, and measures
 * their detail. FrameRows and PictureOf undo each other and compute the same row length, so a
 * change to one needs the same change in the other.
 */
#include "tests/libs/ostimar/LiveTestFrames.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace live_test {

cv::Mat TexturedScene(cv::Size size, unsigned seed)
{
    cv::RNG rng(seed);
    cv::Mat fine(size, CV_32FC3), coarse(size / 8, CV_32FC3);
    rng.fill(fine, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(40));
    cv::GaussianBlur(fine, fine, cv::Size(), 1.2);
    rng.fill(coarse, cv::RNG::UNIFORM, cv::Scalar::all(40), cv::Scalar::all(215));
    cv::resize(coarse, coarse, size, 0, 0, cv::INTER_CUBIC);
    cv::Mat scene;
    cv::Mat(fine * 2.5 + coarse).convertTo(scene, CV_8UC3);
    return scene;
}

std::vector<std::uint8_t> FrameRows(const cv::Mat& picture)
{
    // Rounds the row up to whole 32-bit words: 5 pixels of 3 bytes are 120 bits, which gives 4
    // words or 16 bytes.
    const std::size_t rowBytes = ((std::size_t(picture.cols) * picture.elemSize() * 8 + 31) / 32) * 4;
    std::vector<std::uint8_t> rows(rowBytes * std::size_t(picture.rows), 0);
    for (int y = 0; y < picture.rows; ++y)
        std::memcpy(rows.data() + std::size_t(picture.rows - 1 - y) * rowBytes, picture.ptr(y),
                    std::size_t(picture.cols) * picture.elemSize());
    return rows;
}

cv::Mat PictureOf(const std::uint8_t* rows, cv::Size size, int type)
{
    // Only wraps the caller's rows, which are read and never written. The flip below makes the
    // copy that is returned.
    const cv::Mat bottomUp(size, type, const_cast<std::uint8_t*>(rows),
                           ((std::size_t(size.width) * CV_ELEM_SIZE(type) * 8 + 31) / 32) * 4);
    cv::Mat out;
    cv::flip(bottomUp, out, 0);
    return out;
}

double Sharpness(const cv::Mat& picture)
{
    cv::Mat grey, laplacian;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, laplacian, CV_32F, 3);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian, mean, deviation);
    return deviation[0] * deviation[0];
}

} // namespace live_test
