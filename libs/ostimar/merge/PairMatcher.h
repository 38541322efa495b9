#pragma once
// Matching of the features of two images for the stitcher: OpenCV's best of two
// nearest matcher (a ratio test both ways, then a homography by RANSAC and the
// confidence of Brown and Lowe), with an exact nearest-neighbour search in
// place of its randomized search trees. Those draw on the process's shared
// random state, so that the same images could give other matches, and another
// panorama, from one call to the next; these matches are always the same.

#include <opencv2/stitching/detail/matchers.hpp>

namespace ostimar::merge {

// The matches of `first` in `second` (queryIdx in first, trainIdx in second).
// matchConfidence is the ratio test's margin (0.3: the nearest neighbour must
// be nearer than 0.7 times the second nearest). Unlike OpenCV's matcher this one
// keeps the confidence of pairs that agree very well (above 3), which it sets
// to 0 as copies of one view: crops of one scan are such pairs, and they are
// what is stitched here.
cv::detail::MatchesInfo MatchPair(const cv::detail::ImageFeatures& first, const cv::detail::ImageFeatures& second,
                                  float matchConfidence);

} // namespace ostimar::merge
