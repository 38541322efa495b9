/*
 * Finds for each pixel of a panorama rectangle the source position it comes from, then samples the
 * image and a solid mask through that one pair of maps. WarpWithMask picks the projector type
 * once, and BuildMaps runs its formula for each pixel with that type fixed at compile time.
 * Stripes of rows fill the maps in parallel, writing separate rows and so needing no lock.
 */
#include "libs/ostimar/merge/WarpMaps.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/warpers.hpp>

namespace ostimar::merge {

namespace cvd = cv::detail;

namespace {

// Rows of the maps per parallel task.
constexpr int kRowsPerStripe = 32;

template <class Projector>
void BuildMaps(float scale, const cv::Mat& k, const cv::Mat& r, const cv::Rect& roi, cv::Mat& xmap, cv::Mat& ymap)
{
    // The camera is set up once, before the parallel part; each task then copies the finished
    // projector.
    Projector projector;
    projector.scale = scale;
    projector.setCameraParams(k, r);
    xmap.create(roi.size(), CV_32F);
    ymap.create(roi.size(), CV_32F);
    ParallelFor(cv::Range(0, roi.height), [&](const cv::Range& rows) {
        Projector own = projector; // mapBackward is not const
        for (int row = rows.start; row < rows.end; ++row) {
            auto* xs = xmap.ptr<float>(row);
            auto* ys = ymap.ptr<float>(row);
            // The rectangle lies in panorama coordinates and may start below zero: with roi.x at
            // -1200, column 0 asks for position -1200.
            const int v = roi.y + row;
            for (int column = 0; column < roi.width; ++column)
                own.mapBackward(static_cast<float>(roi.x + column), static_cast<float>(v), xs[column], ys[column]);
        }
    }, double(roi.height) / kRowsPerStripe);
}

} // namespace

WarpedImage WarpWithMask(Projection projection, float scale, const cv::Mat& k, const cv::Mat& r, const cv::Rect& roi,
                         const cv::Mat& image)
{
    cv::Mat xmap, ymap;
    switch (projection) {
    case Projection::Plane: BuildMaps<cvd::PlaneProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::Cylindrical: BuildMaps<cvd::CylindricalProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::Spherical: BuildMaps<cvd::SphericalProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::Fisheye: BuildMaps<cvd::FisheyeProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::Stereographic: BuildMaps<cvd::StereographicProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::Mercator: BuildMaps<cvd::MercatorProjector>(scale, k, r, roi, xmap, ymap); break;
    case Projection::TransverseMercator:
        BuildMaps<cvd::TransverseMercatorProjector>(scale, k, r, roi, xmap, ymap);
        break;
    }
    WarpedImage warped;
    cv::remap(image, warped.pixels, xmap, ymap, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    // Positions outside the source read the constant border of 0, which marks the reflected pixels
    // of the first remap as not belonging to the image.
    cv::remap(cv::Mat(image.size(), CV_8U, cv::Scalar(255)), warped.mask, xmap, ymap, cv::INTER_NEAREST,
              cv::BORDER_CONSTANT);
    return warped;
}

} // namespace ostimar::merge
