#pragma once
// Bundle adjustment of the cameras by the distances between the rays of matched
// features (the ray model of OpenCV's stitching), computed faster: OpenCV's
// adjuster rebuilds the rays of every pair twice for each camera parameter it
// differentiates; this one builds each camera's ray transform once per
// evaluation, differentiates a parameter only over the pairs its camera belongs
// to (the other rows of the Jacobian do not change), and the parameters in
// parallel. The arithmetic per ray is OpenCV's, so the cameras it returns are
// the same.

#include <opencv2/stitching/detail/motion_estimators.hpp>

#include <vector>

namespace ostimar::merge {

class RayAdjuster : public cv::detail::BundleAdjusterRay
{
private:
    bool estimate(const std::vector<cv::detail::ImageFeatures>& features,
                  const std::vector<cv::detail::MatchesInfo>& pairwise_matches,
                  std::vector<cv::detail::CameraParams>& cameras) override;
    void calcError(cv::Mat& err) override;
    void calcJacobian(cv::Mat& jac) override;

    // The ray transform R K^-1 of a camera with the parameters
    // (focal, rotation vector).
    struct Camera
    {
        double focal = 0.0;
        cv::Matx33d toRay;
    };
    Camera MakeCamera(int image, const double* parameters) const;
    std::vector<Camera> Cameras() const;
    // Writes the three error terms of each inlier of one pair.
    void PairErrors(std::size_t edge, const Camera& first, const Camera& second, double* out) const;
    // The first error row of each pair, and the total at the end, once the
    // pairs of an adjustment are known.
    void CountRows();

    std::vector<int> m_firstRow;
};

} // namespace ostimar::merge
