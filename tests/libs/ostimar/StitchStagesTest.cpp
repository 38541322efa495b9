// The stages of the stitcher that stand in for OpenCV's own for speed, against
// OpenCV's: the same cameras from the bundle adjuster, the same pixels from the
// warps.

#include "libs/ostimar/merge/RayAdjuster.h"
#include "libs/ostimar/merge/WarpMaps.h"

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/stitching/warpers.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace cvd = cv::detail;

constexpr int kCameras = 4;
const cv::Size kImageSize(1000, 700);

// Rodrigues reads the vector's direction as the axis and its length as the angle in radians, so
// the two angles make one turn about a tilted axis, not two turns in a row. The result holds
// doubles; callers that need floats convert it.
cv::Mat Rotation(double aboutY, double aboutX)
{
    cv::Mat r;
    cv::Rodrigues(cv::Vec3d(aboutX, aboutY, 0.0), r);
    return r;
}

cv::Matx33d Intrinsics(double focal)
{
    return {focal, 0, kImageSize.width * 0.5, 0, focal, kImageSize.height * 0.5, 0, 0, 1};
}

// A sweep of kCameras views turned about the vertical, matched on directions
// they share, with sub-pixel noise on the features and a few bad matches.
struct Sweep
{
    std::vector<cvd::ImageFeatures> features;
    std::vector<cvd::MatchesInfo> pairs;
    std::vector<cvd::CameraParams> start;

    Sweep()
    {
        // A fixed seed gives both adjusters, and each run of the same build, the same features.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::normal_distribution<double> noise(0.0, 0.3);
        std::vector<cv::Matx33d> rotations;
        // The views point 0, 0.35, 0.7 and 1.05 radians to the side. Each is 2 * atan(500 / 900),
        // about 1.01 radians, wide, so neighbours overlap by roughly two thirds while the first
        // and last share next to nothing.
        for (int c = 0; c < kCameras; ++c)
            rotations.push_back(cv::Matx33d(Rotation(0.35 * c, 0.02 * c)));
        const cv::Matx33d k = Intrinsics(900.0);
        // Each direction lands in the views that see it, as one keypoint per view.
        std::vector<std::vector<int>> keypointOf(static_cast<std::size_t>(kCameras));
        features.resize(std::size_t(kCameras));
        for (int c = 0; c < kCameras; ++c) {
            features[std::size_t(c)].img_idx = c;
            features[std::size_t(c)].img_size = kImageSize;
        }
        for (int d = 0; d < 600; ++d) {
            // Before scaling, x runs from -0.7 to 1.7: the 0.5 shifts the directions to the side
            // the sweep turns to.
            const cv::Vec3d world = cv::normalize(cv::Vec3d(unit(random) * 1.2 + 0.5, unit(random) * 0.5, 1.0));
            for (int c = 0; c < kCameras; ++c) {
                // The rotations turn camera directions into world ones, so the transpose, their
                // inverse, brings the world direction into the camera.
                const cv::Vec3d p = k * rotations[std::size_t(c)].t() * world;
                const cv::Point2f point(float(p[0] / p[2] + noise(random)), float(p[1] / p[2] + noise(random)));
                // A direction behind the camera also projects to a point, so a positive depth is
                // required besides a place inside the picture.
                const bool seen = p[2] > 0 && point.x >= 0 && point.y >= 0 && point.x < kImageSize.width &&
                                  point.y < kImageSize.height;
                // Holds one entry per direction, -1 where the view misses it, so that one d means
                // the same direction in each camera. The index is taken before the keypoint is
                // added, when the size is still the new keypoint's position.
                keypointOf[std::size_t(c)].push_back(seen ? int(features[std::size_t(c)].keypoints.size()) : -1);
                if (seen)
                    features[std::size_t(c)].keypoints.emplace_back(point, 1.f);
            }
        }
        pairs.resize(std::size_t(kCameras * kCameras));
        for (int i = 0; i < kCameras; ++i)
            for (int j = 0; j < kCameras; ++j) {
                // The table is a full square in row order, as OpenCV's adjusters expect: the pair
                // from view 1 to view 2 lies at 1 * 4 + 2 = 6.
                cvd::MatchesInfo& pair = pairs[std::size_t(i * kCameras + j)];
                pair.src_img_idx = i;
                pair.dst_img_idx = j;
                if (i == j)
                    continue;
                for (std::size_t d = 0; d < keypointOf[0].size(); ++d) {
                    const int a = keypointOf[std::size_t(i)][d], b = keypointOf[std::size_t(j)][d];
                    if (a >= 0 && b >= 0)
                        pair.matches.emplace_back(a, b, 0.f);
                }
                // A pair skipped here, like the diagonal above, keeps the default confidence of 0
                // and so falls below both thresholds of the test.
                if (pair.matches.size() < 20)
                    continue;
                pair.inliers_mask.assign(pair.matches.size(), 1);
                // Flags matches 0, 9, 18 and so on: of 100 matches, 12 are masked out and 88
                // remain.
                for (std::size_t m = 0; m < pair.matches.size(); m += 9)
                    pair.inliers_mask[m] = 0; // outliers the adjuster must leave out
                // Must equal the number of ones in the mask, because OpenCV's adjuster sizes its
                // error vector from num_inliers.
                pair.num_inliers = 0;
                for (const std::uint8_t inlier : pair.inliers_mask)
                    pair.num_inliers += inlier;
                // The values lie on either side of 1.75, the higher threshold of the test:
                // neighbours at 2.0 pass it, wider pairs at 1.5 pass only the lower one.
                pair.confidence = std::abs(i - j) == 1 ? 2.0 : 1.5;
                pair.H = cv::Mat::eye(3, 3, CV_64F);
            }
        // A start away from the truth: another focal and rougher turns.
        for (int c = 0; c < kCameras; ++c) {
            cvd::CameraParams camera;
            // The focals start at 700, 720, 740 and 760 against the true 900, and the tilts lean
            // the opposite way from the true ones.
            camera.focal = 700.0 + 20.0 * c;
            camera.ppx = kImageSize.width * 0.5;
            camera.ppy = kImageSize.height * 0.5;
            Rotation(0.3 * c, -0.01 * c).convertTo(camera.R, CV_32F);
            start.push_back(camera);
        }
    }
};

std::vector<cvd::CameraParams> Adjusted(cvd::BundleAdjusterBase& adjuster, const Sweep& sweep, int iterations,
                                        double threshold)
{
    std::vector<cvd::CameraParams> cameras;
    // Adjusts copies, R included, so the second adjuster starts from the same cameras as the
    // first.
    for (const cvd::CameraParams& camera : sweep.start) {
        cameras.push_back(camera);
        cameras.back().R = camera.R.clone();
    }
    adjuster.setConfThresh(threshold);
    adjuster.setTermCriteria(cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, iterations, DBL_EPSILON));
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(adjuster(sweep.features, sweep.pairs, cameras));
    return cameras;
}

TEST(OstimarRayAdjuster, ReturnsOpenCvsCamerasAndRecoversTheSweep)
{
    const Sweep sweep;
    // A threshold that keeps every pair, and one that keeps the neighbours only.
    for (const double threshold : {1.0, 1.75}) {
        // One iteration compares a single step, before convergence could hide a difference; thirty
        // compare the finished result.
        for (const int iterations : {1, 30}) {
            SCOPED_TRACE(testing::Message() << "threshold " << threshold << ", iterations " << iterations);
            cvd::BundleAdjusterRay theirs;
            ostimar::merge::RayAdjuster ours;
            const std::vector<cvd::CameraParams> expected = Adjusted(theirs, sweep, iterations, threshold);
            const std::vector<cvd::CameraParams> actual = Adjusted(ours, sweep, iterations, threshold);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t c = 0; c < actual.size(); ++c) {
                // Compared for equality with no tolerance, so even a changed order of
                // floating-point operations that alters the last bit fails here.
                EXPECT_EQ(actual[c].focal, expected[c].focal) << "camera " << c;
                EXPECT_EQ(cv::norm(actual[c].R, expected[c].R, cv::NORM_INF), 0.0) << "camera " << c;
            }
            // After a single step the focal may still be far from 900, so the truth is checked
            // only on the long run.
            if (iterations > 1) {
                for (const cvd::CameraParams& camera : actual)
                    EXPECT_NEAR(camera.focal, 900.0, 10.0);
            }
        }
    }
}

TEST(OstimarStitchWarp, EveryProjectionWarpsLikeOpenCvsWarper)
{
    using ostimar::merge::Projection;
    cv::Mat image(120, 160, CV_8UC3);
    // With random pixels neighbours differ widely, so a small shift in the sampling position shows
    // in the result.
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    // OpenCV's warpers accept K and R only as 32-bit floats. The centre (80, 60) is half of the
    // 160 x 120 image.
    const cv::Mat k = (cv::Mat_<float>(3, 3) << 200.f, 0.f, 80.f, 0.f, 200.f, 60.f, 0.f, 0.f, 1.f);
    cv::Mat r;
    Rotation(0.2, 0.1).convertTo(r, CV_32F);
    // Differs from the focal length of 200, so mixing up the two would change the output.
    const float scale = 210.f;
    const struct
    {
        Projection projection;
        cv::Ptr<cv::WarperCreator> creator;
    } cases[] = {
        {Projection::Plane, cv::makePtr<cv::PlaneWarper>()},
        {Projection::Cylindrical, cv::makePtr<cv::CylindricalWarper>()},
        {Projection::Spherical, cv::makePtr<cv::SphericalWarper>()},
        {Projection::Fisheye, cv::makePtr<cv::FisheyeWarper>()},
        {Projection::Stereographic, cv::makePtr<cv::StereographicWarper>()},
        {Projection::Mercator, cv::makePtr<cv::MercatorWarper>()},
        {Projection::TransverseMercator, cv::makePtr<cv::TransverseMercatorWarper>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "projection " << int(c.projection));
        const cv::Ptr<cvd::RotationWarper> warper = c.creator->create(scale);
        const cv::Rect roi = warper->warpRoi(image.size(), k, r);
        cv::Mat pixels, mask;
        const cv::Point corner = warper->warp(image, k, r, cv::INTER_LINEAR, cv::BORDER_REFLECT, pixels);
        // Warping a white image with a black border gives the mask; nearest sampling keeps it at 0
        // or 255 with no greys at the edge.
        warper->warp(cv::Mat(image.size(), CV_8U, cv::Scalar(255)), k, r, cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                     mask);
        const ostimar::merge::WarpedImage ours = ostimar::merge::WarpWithMask(c.projection, scale, k, r, roi, image);
        EXPECT_EQ(roi.tl(), corner);
        // Sizes are asserted first because cv::norm throws on arrays of different sizes.
        ASSERT_EQ(ours.pixels.size(), pixels.size());
        ASSERT_EQ(ours.mask.size(), mask.size());
        EXPECT_EQ(cv::norm(ours.pixels, pixels, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(ours.mask, mask, cv::NORM_INF), 0.0);
        // Guards against two empty masks agreeing: more than 160 * 120 / 2 = 9600 pixels must be
        // covered.
        EXPECT_GT(cv::countNonZero(mask), image.size().area() / 2);
    }
}

} // namespace
