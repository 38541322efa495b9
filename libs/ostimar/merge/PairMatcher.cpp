/*
 * Finds which features of two images correspond and the homography that relates them. Descriptors
 * are compared all against all, a ratio test in both directions keeps the distinct pairs, and
 * RANSAC on centred points separates inliers from outliers. The homography is then fitted again to
 * the inliers alone. Each stage writes into one MatchesInfo, and a stage that finds too little
 * returns it as filled so far.
 */
#include "libs/ostimar/merge/PairMatcher.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace ostimar::merge {

namespace cvd = cv::detail;

namespace {

// OpenCV's matcher looks for a homography only with this many matches, and
// refines it only with this many inliers.
constexpr std::size_t kMinimumMatches = 6;
constexpr int kMinimumInliers = 6;

// A running record of the two smallest distances seen, with the index of the smallest only.
struct Nearest
{
    float distance[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    int index = -1;
    int found = 0;

    void Offer(float d, int i)
    {
        ++found;
        // The old best moves down to second place before it is replaced: offering 5, 3, 4 ends
        // with distances 3 and 4 and index 1. The strict comparison lets the earlier index win a
        // tie.
        if (d < distance[0]) {
            distance[1] = distance[0];
            distance[0] = d;
            index = i;
        } else if (d < distance[1]) {
            distance[1] = d;
        }
    }
    bool Distinct(float matchConfidence) const
    {
        // With a single candidate the second distance is still the float maximum and would pass,
        // hence the count. At a confidence of 0.3, distances 0.6 and 1.0 pass while 0.8 and 1.0
        // fail.
        return found >= 2 && distance[0] < (1.f - matchConfidence) * distance[1];
    }
};

// The ratio test both ways on the exact distances of every feature of one image
// to every feature of the other.
std::vector<cv::DMatch> RatioMatches(const cv::Mat& first, const cv::Mat& second, float matchConfidence)
{
    cv::Mat distances;
    cv::batchDistance(first, second, distances, CV_32F, cv::noArray(), cv::NORM_L2);
    std::vector<cv::DMatch> matches;
    // Remembers the pairs found forwards, so that a pair found both ways is listed once.
    std::set<std::pair<int, int>> forward;
    for (int i = 0; i < distances.rows; ++i) {
        const float* row = distances.ptr<float>(i);
        Nearest nearest;
        for (int j = 0; j < distances.cols; ++j)
            nearest.Offer(row[j], j);
        if (nearest.Distinct(matchConfidence)) {
            matches.emplace_back(i, nearest.index, nearest.distance[0]);
            forward.emplace(i, nearest.index);
        }
    }
    // One record per column lets the matrix be walked row by row in memory order.
    std::vector<Nearest> backward(std::size_t(distances.cols));
    for (int i = 0; i < distances.rows; ++i) {
        const float* row = distances.ptr<float>(i);
        for (int j = 0; j < distances.cols; ++j)
            backward[std::size_t(j)].Offer(row[j], i);
    }
    for (int j = 0; j < distances.cols; ++j) {
        const Nearest& nearest = backward[std::size_t(j)];
        // Here the record's index is the feature of the first image, so it goes in front to keep
        // queryIdx in first and trainIdx in second.
        if (nearest.Distinct(matchConfidence) && forward.count({nearest.index, j}) == 0)
            matches.emplace_back(nearest.index, j, nearest.distance[0]);
    }
    return matches;
}

// The matched points about the centres of their images, of every match or of
// the inliers only.
void CentredPoints(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second, const cvd::MatchesInfo& info,
                   bool inliersOnly, cv::Mat& from, cv::Mat& to)
{
    std::vector<cv::Point2f> a, b;
    for (std::size_t i = 0; i < info.matches.size(); ++i) {
        // The mask runs parallel to the matches, so inliersOnly needs the mask of an earlier
        // RANSAC pass over the same list.
        if (inliersOnly && !info.inliers_mask[i])
            continue;
        const cv::DMatch& m = info.matches[i];
        cv::Point2f p = first.keypoints[std::size_t(m.queryIdx)].pt;
        // Moves the origin to the image centre: x = 300 in an image 800 wide becomes -100.
        p.x -= first.img_size.width * 0.5f;
        p.y -= first.img_size.height * 0.5f;
        a.push_back(p);
        p = second.keypoints[std::size_t(m.trainIdx)].pt;
        p.x -= second.img_size.width * 0.5f;
        p.y -= second.img_size.height * 0.5f;
        b.push_back(p);
    }
    cv::Mat(a, true).reshape(2, 1).copyTo(from);
    cv::Mat(b, true).reshape(2, 1).copyTo(to);
}

} // namespace

cvd::MatchesInfo MatchPair(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second, float matchConfidence)
{
    cvd::MatchesInfo info;
    const cv::Mat a = first.descriptors.getMat(cv::ACCESS_READ);
    const cv::Mat b = second.descriptors.getMat(cv::ACCESS_READ);
    if (a.empty() || b.empty())
        return info;
    info.matches = RatioMatches(a, b, matchConfidence);
    // The matches stay in the result here, but no homography is set.
    if (info.matches.size() < kMinimumMatches)
        return info;

    cv::Mat from, to;
    CentredPoints(first, second, info, false, from, to);
    info.H = cv::findHomography(from, to, info.inliers_mask, cv::RANSAC);
    // A homography with a determinant this close to zero cannot be inverted reliably, so the pair
    // gets no inlier count or confidence.
    if (info.H.empty() || std::abs(cv::determinant(info.H)) < std::numeric_limits<double>::epsilon())
        return info;
    info.num_inliers = 0;
    for (const std::uint8_t inlier : info.inliers_mask)
        info.num_inliers += inlier != 0;
    // For example, 80 inliers of 100 matches give 80 / (8 + 30), about 2.1.
    info.confidence = info.num_inliers / (8 + 0.3 * double(info.matches.size()));
    if (info.num_inliers < kMinimumInliers)
        return info;
    // The motion again from the inliers only.
    CentredPoints(first, second, info, true, from, to);
    // No mask is passed this time: the points are only the inliers, and a new mask would no longer
    // line up with info.matches.
    info.H = cv::findHomography(from, to, cv::RANSAC);
    return info;
}

} // namespace ostimar::merge
