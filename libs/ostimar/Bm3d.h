#pragma once
// Block-matching and 3-D filtering of a grey image: similar blocks are stacked into
// groups, each group is shrunk in a 3-D transform (hard thresholding first, then a
// Wiener step guided by the first estimate) and the blocks are put back with
// weights that favour sparse groups.

#include <opencv2/core.hpp>

namespace ostimar {

struct Bm3dSettings
{
    float sigma = 10.0f; // standard deviation of the noise, in levels
    int block = 8;       // block edge: 2, 4, 8, 16 or 32
    int search = 17;     // edge of the search window around a reference block

    static bool IsBlockSize(int edge) { return edge >= 2 && edge <= 32 && (edge & (edge - 1)) == 0; }
};

// Denoises an 8-bit one-channel image; the result has the same size and type.
cv::Mat Bm3dDenoise(const cv::Mat& grey, const Bm3dSettings& settings);

} // namespace ostimar
