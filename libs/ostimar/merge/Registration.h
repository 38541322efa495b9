#pragma once
// Registration of one picture against another by phase correlation: the
// translation the frame matcher and the live stitcher share.

#include <opencv2/core.hpp>

namespace ostimar::merge {

struct ShiftEstimate
{
    // current(p) matches reference(p + shift).
    cv::Point2d shift;
    // The correlation peak, 0 (nothing in common) to 1 (the same picture).
    double peak = 0.0;
};

// Both pictures CV_32FC1 of one size; window a Hanning window of that size (or
// empty for none).
ShiftEstimate EstimateShift(const cv::Mat& reference, const cv::Mat& current, const cv::Mat& window);

} // namespace ostimar::merge
