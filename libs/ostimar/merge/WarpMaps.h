#pragma once
// Warping of full-size images onto the panorama. OpenCV's warpers build the
// maps of an image on one thread, and again for its mask; here they are built
// once, in parallel, and serve both. The maps are OpenCV's own (its projectors
// compute them), so the warped pixels are the ones its warpers give.

#include <opencv2/core.hpp>

namespace ostimar::merge {

// The projections of the stitcher, in the order of its option.
enum class Projection
{
    Plane,
    Cylindrical,
    Spherical,
    Fisheye,
    Stereographic,
    Mercator,
    TransverseMercator,
};

struct WarpedImage
{
    cv::Mat pixels;
    cv::Mat mask; // CV_8U: 255 where the image lands
};

// Warps `image` with the camera (k, r: CV_32F) onto `roi`, the rectangle
// RotationWarper::warpRoi gives for the same projection, scale and camera:
// the pixels linearly interpolated with reflected borders, the mask by nearest
// neighbour.
WarpedImage WarpWithMask(Projection projection, float scale, const cv::Mat& k, const cv::Mat& r, const cv::Rect& roi,
                         const cv::Mat& image);

} // namespace ostimar::merge
