#pragma once
// The counting methods: each turns the segmentation's input into a mask of the
// pixels that belong to a category's objects (CV_8UC1, 255 in, 0 out).

#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>

#include <vector>

namespace ostimar::segm {

// The input image of a segmentation and what the methods derive from it, each made
// once on first use.
class MethodInput
{
public:
    // B, G, R samples, top picture row first (CV_8UC3 or CV_16UC3), none above
    // maxLevel.
    MethodInput(cv::Mat bgr, int maxLevel);

    const cv::Mat& Bgr() const { return m_bgr; }
    int MaxLevel() const { return m_maxLevel; }
    const cv::Mat& Grey();
    const cv::Mat& Hsv();
    // Otsu's threshold of the grey image's histogram.
    int GreyOtsuLevel();
    // Makes what the method needs now, so that several methods can then run at once.
    void Prepare(std::int32_t method);

private:
    cv::Mat m_bgr;
    int m_maxLevel;
    cv::Mat m_grey;
    cv::Mat m_hsv;
    int m_greyOtsuLevel = -1;
};

// A method with its colour boxes copied out of the caller's memory.
struct MethodSpec
{
    SegmMethodBlock block{}; // its cube pointer is not kept
    std::vector<SegmCubeRange> cubes;
    bool cubesMissing = false; // a cube count came with a null pointer

    static MethodSpec Copy(const SegmMethodBlock& block);
    // The same method with the same levels and boxes: it finds the same pixels.
    bool operator==(const MethodSpec& other) const;
};

enum : std::int32_t {
    kMethodRgb = 0,
    kMethodHsv = 1,
    kMethodCube = 2,
    kMethodWatershed = 3,
    kMethodOtsuDark = 4,
    kMethodOtsuBright = 5,
};

// The mask of the method's objects; empty when it finds none (disabled, unknown
// method, no usable cubes). Touching objects that the method separates (watershed)
// are apart by at least one pixel in every direction.
cv::Mat MethodMask(const MethodSpec& spec, MethodInput& input);

} // namespace ostimar::segm
