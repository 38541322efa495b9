#pragma once
// Exposure fusion (Mertens, Kautz and Van Reeth): every exposure is weighted pixel
// by pixel by its contrast and saturation, and the weighted exposures are blended
// through Laplacian pyramids.
//
// The steps, their order and their arithmetic are those of OpenCV's MergeMertens
// with its default weights (contrast and saturation to the power 1, the method's
// third measure, well-exposedness, to the power 0: left out), so the fused
// picture is the one its process() makes, sample for sample. What differs is the traffic around them: the call wants
// every exposure as a whole matrix of its own, top row first, for its length,
// while the library's images are stored bottom row first, so feeding it meant a
// copy of every input, 172 MB of fresh memory for five 12-megapixel exposures.
// Here each exposure is read where it is stored, straight into the floating-point
// samples the fusion works on, each time they are needed (twice); and the fused
// picture is handed back as the working matrix it is made in, not copied into a
// new one.

#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>

namespace ostimar::merge {

// Writes exposure `index` into `samples` as CV_32FC(channels) of the fusion's
// size, top row first, on the 0..1 scale (8-bit samples times 1.0f / 255.0f).
// `samples` arrives empty: the reader allocates it.
using ExposureReader = std::function<void(std::size_t index, cv::Mat& samples)>;

// The fused picture (CV_32FC(channels), 0..1) of `count` exposures of `size` with
// `channels` 1 or 3.
cv::Mat FuseExposures(std::size_t count, cv::Size size, int channels, const ExposureReader& read);

} // namespace ostimar::merge
