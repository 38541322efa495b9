/*
 * Supplies the error vector and Jacobian for OpenCV's ray bundle adjustment, which refines the
 * cameras' focal lengths and rotations. Its estimate drives the work and calls calcError and
 * calcJacobian as it iterates. Both turn the current parameters into pixel-to-ray matrices and let
 * PairErrors compare the rays of matched points. The row table from CountRows gives each image
 * pair its own block of rows, so the Jacobian's columns can be computed in parallel.
 */
#include "libs/ostimar/merge/RayAdjuster.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>

#include <cmath>

namespace ostimar::merge {

namespace {

constexpr int kParametersPerCamera = 4;
constexpr int kErrorsPerMatch = 3;
// OpenCV's step for the numerical derivatives of the ray model.
constexpr double kStep = 1e-3;

} // namespace

bool RayAdjuster::estimate(const std::vector<cv::detail::ImageFeatures>& features,
                           const std::vector<cv::detail::MatchesInfo>& pairwise_matches,
                           std::vector<cv::detail::CameraParams>& cameras)
{
    // The table depends on the edges and inlier masks of one call, so one left from an earlier
    // call would place the rows wrongly.
    m_firstRow.clear();
    return BundleAdjusterRay::estimate(features, pairwise_matches, cameras);
}

RayAdjuster::Camera RayAdjuster::MakeCamera(int image, const double* parameters) const
{
    // The same matrix operations as OpenCV's ray model, so that the rays agree
    // to the last bit.
    double r[9];
    // A header over r: Rodrigues finds the right size and type and writes the rotation into it.
    cv::Mat rotation(3, 3, CV_64F, r);
    cv::Mat rvec(3, 1, CV_64F);
    rvec.at<double>(0, 0) = parameters[1];
    rvec.at<double>(1, 0) = parameters[2];
    rvec.at<double>(2, 0) = parameters[3];
    cv::Rodrigues(rvec, rotation);
    const cv::detail::ImageFeatures& features = features_[image];
    cv::Mat_<double> k = cv::Mat::eye(3, 3, CV_64F);
    k(0, 0) = parameters[0];
    k(0, 2) = features.img_size.width * 0.5;
    k(1, 1) = parameters[0];
    k(1, 2) = features.img_size.height * 0.5;
    // The inverse of k takes a pixel to a direction in the camera's frame, the image centre to (0,
    // 0, 1), and the rotation then turns it into the common frame.
    const cv::Mat_<double> toRay = rotation * k.inv();
    Camera camera;
    camera.focal = parameters[0];
    for (int i = 0; i < 9; ++i)
        camera.toRay.val[i] = toRay(i / 3, i % 3);
    return camera;
}

std::vector<RayAdjuster::Camera> RayAdjuster::Cameras() const
{
    std::vector<Camera> cameras;
    cameras.reserve(std::size_t(num_images_));
    for (int i = 0; i < num_images_; ++i)
        cameras.push_back(MakeCamera(i, cam_params_.ptr<double>(i * kParametersPerCamera)));
    return cameras;
}

// Writes three values to `out` for each inlier of the pair, so the caller must provide that much
// room. It changes nothing else, which lets several threads call it at once.
void RayAdjuster::PairErrors(std::size_t edge, const Camera& first, const Camera& second, double* out) const
{
    const int i = edges_[edge].first, j = edges_[edge].second;
    const cv::detail::ImageFeatures& features1 = features_[i];
    const cv::detail::ImageFeatures& features2 = features_[j];
    // The matches are a flattened square table of image pairs: with 4 images, pair (1, 2) is at 1
    // * 4 + 2 = 6.
    const cv::detail::MatchesInfo& pair = pairwise_matches_[i * num_images_ + j];
    const cv::Matx33d& h1 = first.toRay;
    const cv::Matx33d& h2 = second.toRay;
    // The geometric mean of the focal lengths scales the difference of unit rays to about pixel
    // size: focals 1000 and 4000 give 2000, so a gap of 0.001 counts as 2.
    const double mult = std::sqrt(first.focal * second.focal);
    for (std::size_t k = 0; k < pair.matches.size(); ++k) {
        // Skips the same matches that CountRows leaves out; otherwise the values would run past
        // the pair's rows.
        if (!pair.inliers_mask[k])
            continue;
        const cv::DMatch& m = pair.matches[k];
        const cv::Point2f p1 = features1.keypoints[std::size_t(m.queryIdx)].pt;
        double x1 = h1(0, 0) * p1.x + h1(0, 1) * p1.y + h1(0, 2);
        double y1 = h1(1, 0) * p1.x + h1(1, 1) * p1.y + h1(1, 2);
        double z1 = h1(2, 0) * p1.x + h1(2, 1) * p1.y + h1(2, 2);
        // Scaled to unit length, the rays differ by direction alone.
        double length = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
        x1 /= length;
        y1 /= length;
        z1 /= length;
        const cv::Point2f p2 = features2.keypoints[std::size_t(m.trainIdx)].pt;
        double x2 = h2(0, 0) * p2.x + h2(0, 1) * p2.y + h2(0, 2);
        double y2 = h2(1, 0) * p2.x + h2(1, 1) * p2.y + h2(1, 2);
        double z2 = h2(2, 0) * p2.x + h2(2, 1) * p2.y + h2(2, 2);
        length = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
        x2 /= length;
        y2 /= length;
        z2 /= length;
        out[0] = mult * (x1 - x2);
        out[1] = mult * (y1 - y2);
        out[2] = mult * (z1 - z2);
        out += kErrorsPerMatch;
    }
}

void RayAdjuster::CountRows()
{
    // Built once per estimate. Both callers do this before any threads start, so the threads only
    // read it.
    if (!m_firstRow.empty())
        return;
    // Running totals with one extra entry at the end: pairs with 10 and 20 inliers give 0, 30, 90,
    // and a pair's row count is the difference of two neighbours.
    m_firstRow.assign(edges_.size() + 1, 0);
    for (std::size_t e = 0; e < edges_.size(); ++e) {
        const cv::detail::MatchesInfo& pair = pairwise_matches_[edges_[e].first * num_images_ + edges_[e].second];
        int inliers = 0;
        for (const std::uint8_t inlier : pair.inliers_mask)
            inliers += inlier != 0;
        m_firstRow[e + 1] = m_firstRow[e] + kErrorsPerMatch * inliers;
    }
    // Checks the count against the base class's own, which sizes the error vector and the
    // Jacobian.
    CV_Assert(m_firstRow.back() == total_num_matches_ * kErrorsPerMatch);
}

void RayAdjuster::calcError(cv::Mat& err)
{
    CountRows();
    err.create(total_num_matches_ * kErrorsPerMatch, 1, CV_64F);
    // Each camera is built once here and shared by the pairs it appears in.
    const std::vector<Camera> cameras = Cameras();
    for (std::size_t e = 0; e < edges_.size(); ++e)
        PairErrors(e, cameras[std::size_t(edges_[e].first)], cameras[std::size_t(edges_[e].second)],
                   err.ptr<double>() + m_firstRow[e]);
}

void RayAdjuster::calcJacobian(cv::Mat& jac)
{
    CountRows();
    jac.create(total_num_matches_ * kErrorsPerMatch, num_images_ * kParametersPerCamera, CV_64F);
    // Only pairs that include a column's image are written below; the other entries must be zero,
    // as that camera does not affect them.
    jac.setTo(0);
    const std::vector<Camera> cameras = Cameras();
    ParallelFor(cv::Range(0, num_images_ * kParametersPerCamera), [&](const cv::Range& columns) {
        // Declared per range, so each thread has its own buffers and reuses them from column to
        // column.
        std::vector<double> below, above;
        for (int column = columns.start; column < columns.end; ++column) {
            // Column 9 is image 2, parameter 1, the first rotation component.
            const int image = column / kParametersPerCamera;
            double parameters[kParametersPerCamera];
            const double* current = cam_params_.ptr<double>(image * kParametersPerCamera);
            // The step is applied to a local copy, leaving cam_params_ unchanged for the other
            // threads.
            std::copy(current, current + kParametersPerCamera, parameters);
            const double value = parameters[column % kParametersPerCamera];
            parameters[column % kParametersPerCamera] = value - kStep;
            const Camera lower = MakeCamera(image, parameters);
            parameters[column % kParametersPerCamera] = value + kStep;
            const Camera upper = MakeCamera(image, parameters);
            for (std::size_t e = 0; e < edges_.size(); ++e) {
                const int first = edges_[e].first, second = edges_[e].second;
                if (first != image && second != image)
                    continue;
                const int rows = m_firstRow[e + 1] - m_firstRow[e];
                below.resize(std::size_t(rows));
                above.resize(std::size_t(rows));
                // Only this column's camera is shifted; the other side of the pair keeps its
                // current one.
                PairErrors(e, first == image ? lower : cameras[std::size_t(first)],
                           second == image ? lower : cameras[std::size_t(second)], below.data());
                PairErrors(e, first == image ? upper : cameras[std::size_t(first)],
                           second == image ? upper : cameras[std::size_t(second)], above.data());
                // A central difference over 2 * kStep = 0.002. Each column belongs to one range,
                // so no two threads write the same element.
                for (int r = 0; r < rows; ++r)
                    jac.at<double>(m_firstRow[e] + r, column) = (above[std::size_t(r)] - below[std::size_t(r)]) / (2 * kStep);
            }
        }
    });
}

} // namespace ostimar::merge
