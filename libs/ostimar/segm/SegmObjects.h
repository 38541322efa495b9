#pragma once
// From a category's mask to its counted objects: holes filled or kept, the split
// lines cut in, the count region applied, each object measured, and the size
// limits of the category's render block applied. Also what the category paints.

#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>

#include <vector>

namespace ostimar::segm {

// The conditions every category is counted under.
struct CountConditions
{
    SegmSettings settings{1, 0, 0};
    // The active split lines, points in picture rows (top row 0).
    std::vector<std::vector<cv::Point>> splits;
    // The count region in picture rows; the whole image when it covers it. May be
    // empty (nothing is counted).
    cv::Rect region;
};

// The pixels of one kept object within its bounding box (255 in, 0 out).
struct ObjectPixels
{
    cv::Rect box;
    cv::Mat mask;
};

struct CategoryOutcome
{
    // In delivery order (top to bottom, then left to right by centre); the ids
    // and category are set when the categories are put together.
    std::vector<CountObject> objects;
    // What the category paints, by the settings' os: the kept objects' pixels
    // (1), or their outlines, the outer ones and those of kept holes (0).
    std::vector<ObjectPixels> filled;
    std::vector<std::vector<cv::Point>> outlines;
};

// Paints an outcome into the picture (picture rows, the input's type).
void Paint(const CategoryOutcome& outcome, const cv::Scalar& colour, cv::Mat& picture);
// The same pixels painted into a picture stored bottom row first (as an image
// block keeps it): row y of the picture is row rows - 1 - y of `stored`.
void PaintBottomUp(const CategoryOutcome& outcome, const cv::Scalar& colour, cv::Mat& stored);

// Counts the objects of `mask` (CV_8UC1, may be empty: no objects). `bgr` is the
// input image (picture rows, CV_8UC3 or CV_16UC3) the mean intensities are read
// from.
CategoryOutcome CountObjects(const cv::Mat& mask, const cv::Mat& bgr, const CountConditions& conditions,
                             const SegmRenderBlock& render);

// Fills the holes of the mask's 8-connected objects.
void FillHoles(cv::Mat& mask);

} // namespace ostimar::segm
