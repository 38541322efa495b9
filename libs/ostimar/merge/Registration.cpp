#include "libs/ostimar/merge/Registration.h"

#include <opencv2/imgproc.hpp>

namespace ostimar::merge {

ShiftEstimate EstimateShift(const cv::Mat& reference, const cv::Mat& current, const cv::Mat& window)
{
    ShiftEstimate estimate;
    // OpenCV answers the shift that moves the reference onto the current picture;
    // we keep the offset of the current picture within the reference.
    const cv::Point2d moved = cv::phaseCorrelate(reference, current, window, &estimate.peak);
    estimate.shift = -moved;
    return estimate;
}

} // namespace ostimar::merge
