#pragma once
// Images for the filter tests: synthetic scenes made as OpenCV matrices (top row
// first, B, G, R or one channel), packed into images of any depth and read back,
// and the measures the tests judge the filters by.

#include "imaging/PackedDib.h"

#include <opencv2/core.hpp>

#include <string>

namespace ostimartest {

// Packs an 8-bit matrix (1 or 3 channels) into a new image: 8-bit grey for one
// channel; for three channels 24 bits, 32 bits (fourth byte 0x5A), 16 bits (5-5-5)
// or a deep form (samples scaled to its full scale).
DibHandle Pack(const cv::Mat& pixels, int bitCount = 0);
// A new image of the given depth filled with random samples within its full scale
// (fixed seed); rows keep padding bytes of 0xAB where they have any.
DibHandle RandomImage(int width, int height, int bitCount, unsigned seed = 7);
// The pixels of an 8-bit grey or 24-bit image as a matrix, top row first.
cv::Mat Unpack(const PackedDib* dib);

// A piecewise smooth scene of gradients and discs, grey levels about 30..220.
cv::Mat SmoothScene(int width, int height, int channels);
// Gaussian noise of the given sigma added with a fixed seed.
cv::Mat WithNoise(const cv::Mat& clean, double sigma, unsigned seed = 1);
// An ImageMagick built-in picture ("rose:", "logo:") as B, G, R rows; empty when
// ImageMagick is missing.
cv::Mat MagickPicture(const std::string& name);

double Psnr(const cv::Mat& a, const cv::Mat& b);
// Mean Sobel gradient magnitude and the mean of its square, over all channels.
double MeanGradient(const cv::Mat& pixels);
double GradientEnergy(const cv::Mat& pixels);

} // namespace ostimartest
