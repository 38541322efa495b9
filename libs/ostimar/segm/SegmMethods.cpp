#include "libs/ostimar/segm/SegmMethods.h"

#include "libs/ostimar/ParallelFor.h"
#include "libs/ostimar/segm/SegmPixels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace ostimar::segm {

namespace {

// Where a touching object's seed is: the part of it at least this share of its
// largest distance from the background. Two round objects whose neck is narrower
// than this share of their radius get a seed each.
constexpr float kSeedShare = 0.6f;

// The pixels whose three samples lie within the given levels (each pair inclusive);
// null when no sample value can.
bool InBox(const cv::Mat& samples, int maxLevel, const int low[3], const int high[3], cv::Mat& mask)
{
    cv::Scalar lower, upper;
    for (int c = 0; c < 3; ++c) {
        if (low[c] > high[c] || high[c] < 0 || low[c] > maxLevel)
            return false;
        lower[c] = std::max(low[c], 0);
        upper[c] = std::min(high[c], maxLevel);
    }
    cv::inRange(samples, lower, upper, mask);
    return true;
}

// A box test over the sample order of the matrices (blue, green, red; or hue,
// saturation, value), given as the method block's pairs r, g, b.
cv::Mat RangeMask(const cv::Mat& samples, int maxLevel, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    const int low[3] = {bmin, gmin, rmin};
    const int high[3] = {bmax, gmax, rmax};
    cv::Mat mask;
    if (!InBox(samples, maxLevel, low, high, mask))
        return {};
    return mask;
}

cv::Mat CubeMask(const MethodSpec& spec, const MethodInput& input)
{
    cv::Mat counted, removed, box;
    for (const SegmCubeRange& cube : spec.cubes) {
        const int low[3] = {cube.bmin, cube.gmin, cube.rmin};
        const int high[3] = {cube.bmax, cube.gmax, cube.rmax};
        if (!InBox(input.Bgr(), input.MaxLevel(), low, high, box))
            continue;
        cv::Mat& target = cube.invert ? removed : counted;
        if (target.empty())
            target = box.clone();
        else
            cv::bitwise_or(target, box, target);
    }
    if (counted.empty())
        return {};
    if (!removed.empty())
        counted.setTo(0, removed);
    return counted;
}

// The grey image's Otsu classes: the pixels above the threshold (bright) or at and
// below it (dark).
cv::Mat OtsuMask(MethodInput& input, bool bright)
{
    cv::Mat mask;
    cv::compare(input.Grey(), double(input.GreyOtsuLevel()), mask, bright ? cv::CMP_GT : cv::CMP_LE);
    return mask;
}

// Watershed: the foreground is the smaller of the two Otsu classes (objects cover
// less of a picture than their background, be they dark or bright); each
// foreground blob gets a seed per round part (the core of its distance from the
// background), and the seeds grow over the grey image until they meet. Pixels
// next to another object's pixels are left out, so that objects that touched stay
// apart for the 8-connected count that follows.
cv::Mat WatershedMask(MethodInput& input)
{
    cv::Mat foreground = OtsuMask(input, true);
    const int total = foreground.rows * foreground.cols;
    if (cv::countNonZero(foreground) * 2 > total)
        cv::bitwise_not(foreground, foreground);
    if (cv::countNonZero(foreground) == 0)
        return {};

    cv::Mat distance;
    cv::distanceTransform(foreground, distance, cv::DIST_L2, cv::DIST_MASK_5);
    cv::Mat blobs;
    const int blobCount = cv::connectedComponents(foreground, blobs, 8, CV_32S);
    std::vector<float> peak(std::size_t(blobCount), 0.0f);
    for (int y = 0; y < blobs.rows; ++y) {
        const int* b = blobs.ptr<int>(y);
        const float* d = distance.ptr<float>(y);
        for (int x = 0; x < blobs.cols; ++x)
            peak[std::size_t(b[x])] = std::max(peak[std::size_t(b[x])], d[x]);
    }
    cv::Mat seeds(foreground.size(), CV_8UC1);
    for (int y = 0; y < blobs.rows; ++y) {
        const int* b = blobs.ptr<int>(y);
        const float* d = distance.ptr<float>(y);
        std::uint8_t* s = seeds.ptr<std::uint8_t>(y);
        for (int x = 0; x < blobs.cols; ++x)
            s[x] = b[x] > 0 && d[x] >= kSeedShare * peak[std::size_t(b[x])] ? 255 : 0;
    }

    // One pixel of frame around both, since the watershed claims the frame of its
    // marker image for itself.
    cv::Mat markers;
    cv::connectedComponents(seeds, markers, 8, CV_32S);
    cv::copyMakeBorder(markers, markers, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::Mat grey8;
    if (input.Grey().depth() == CV_8U)
        grey8 = input.Grey();
    else
        input.Grey().convertTo(grey8, CV_8U, 255.0 / input.MaxLevel());
    cv::Mat relief;
    cv::copyMakeBorder(grey8, grey8, 1, 1, 1, 1, cv::BORDER_REPLICATE);
    cv::cvtColor(grey8, relief, cv::COLOR_GRAY2BGR);
    cv::watershed(relief, markers);

    cv::Mat mask(foreground.size(), CV_8UC1);
    ParallelFor(cv::Range(0, mask.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint8_t* f = foreground.ptr<std::uint8_t>(y);
            std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            for (int x = 0; x < mask.cols; ++x) {
                const int own = markers.at<int>(y + 1, x + 1);
                bool keep = f[x] != 0 && own > 0;
                for (int dy = 0; keep && dy <= 2; ++dy)
                    for (int dx = 0; keep && dx <= 2; ++dx) {
                        const int other = markers.at<int>(y + dy, x + dx);
                        keep = other <= 0 || other == own || other == -1;
                    }
                m[x] = keep ? 255 : 0;
            }
        }
    });
    return mask;
}

} // namespace

MethodInput::MethodInput(cv::Mat bgr, int maxLevel)
    : m_bgr(std::move(bgr))
    , m_maxLevel(maxLevel)
{
}

const cv::Mat& MethodInput::Grey()
{
    if (m_grey.empty())
        m_grey = GreyImage(m_bgr);
    return m_grey;
}

const cv::Mat& MethodInput::Hsv()
{
    if (m_hsv.empty())
        m_hsv = HsvImage(m_bgr, m_maxLevel);
    return m_hsv;
}

int MethodInput::GreyOtsuLevel()
{
    if (m_greyOtsuLevel < 0)
        m_greyOtsuLevel = OtsuLevel(ChannelHistogram(Grey(), 0, m_maxLevel + 1));
    return m_greyOtsuLevel;
}

void MethodInput::Prepare(std::int32_t method)
{
    if (method == kMethodHsv)
        Hsv();
    else if (method == kMethodWatershed || method == kMethodOtsuDark || method == kMethodOtsuBright)
        GreyOtsuLevel();
}

MethodSpec MethodSpec::Copy(const SegmMethodBlock& block)
{
    MethodSpec spec;
    spec.block = block;
    spec.block.cubes = nullptr;
    if (block.method == kMethodCube && block.cubeCount > 0) {
        if (block.cubes)
            spec.cubes.assign(block.cubes, block.cubes + block.cubeCount);
        else
            spec.cubesMissing = true;
    }
    return spec;
}

bool MethodSpec::operator==(const MethodSpec& other) const
{
    const SegmMethodBlock& a = block;
    const SegmMethodBlock& b = other.block;
    const auto sameCube = [](const SegmCubeRange& x, const SegmCubeRange& y) {
        return x.rmin == y.rmin && x.rmax == y.rmax && x.gmin == y.gmin && x.gmax == y.gmax && x.bmin == y.bmin &&
               x.bmax == y.bmax && x.invert == y.invert;
    };
    return a.enable == b.enable && a.method == b.method && a.rmin == b.rmin && a.rmax == b.rmax &&
           a.gmin == b.gmin && a.gmax == b.gmax && a.bmin == b.bmin && a.bmax == b.bmax &&
           cubesMissing == other.cubesMissing &&
           std::equal(cubes.begin(), cubes.end(), other.cubes.begin(), other.cubes.end(), sameCube);
}

cv::Mat MethodMask(const MethodSpec& spec, MethodInput& input)
{
    const SegmMethodBlock& b = spec.block;
    if (!b.enable)
        return {};
    switch (b.method) {
    case kMethodRgb: return RangeMask(input.Bgr(), input.MaxLevel(), b.rmin, b.rmax, b.gmin, b.gmax, b.bmin, b.bmax);
    case kMethodHsv: return RangeMask(input.Hsv(), input.MaxLevel(), b.rmin, b.rmax, b.gmin, b.gmax, b.bmin, b.bmax);
    case kMethodCube: return spec.cubesMissing ? cv::Mat() : CubeMask(spec, input);
    case kMethodWatershed: return WatershedMask(input);
    case kMethodOtsuDark: return OtsuMask(input, false);
    case kMethodOtsuBright: return OtsuMask(input, true);
    default: return {};
    }
}

} // namespace ostimar::segm
