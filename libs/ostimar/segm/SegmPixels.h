#pragma once
// What the counting methods and probes read from a segmentation's input: the grey
// level of a pixel, its hue, saturation and value, and Otsu's threshold of a
// histogram. Everything stays in the image's own scale: 0..255 for 24-bit images,
// 0..maxLevel (1023 up to 65535) for the deep ones.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace ostimar::segm {

// Grey level (30 R + 59 G + 11 B) / 100, rounded, of B, G, R samples.
inline int GreyLevel(int b, int g, int r)
{
    return (30 * r + 59 * g + 11 * b + 50) / 100;
}

// Hue, saturation and value of one colour in the scale 0..maxLevel; a full turn of
// hue spans the whole scale (red 0, green a third, blue two thirds). Grey colours
// have hue and saturation 0.
struct Hsv
{
    int hue = 0, saturation = 0, value = 0;
};
Hsv HsvOf(int b, int g, int r, int maxLevel);

// The grey image of B, G, R samples (CV_8UC3 or CV_16UC3): CV_8UC1 or CV_16UC1.
cv::Mat GreyImage(const cv::Mat& bgr);
// Hue, saturation and value of every pixel, stored as three channels in that order
// (CV_8UC3 or CV_16UC3 like the input), so that a box test over (hue, saturation,
// value) reads like one over (blue, green, red).
cv::Mat HsvImage(const cv::Mat& bgr, int maxLevel);

// The counts of each level 0..levels-1 of one channel of an 8- or 16-bit matrix.
std::vector<double> ChannelHistogram(const cv::Mat& samples, int channel, int levels);
// Otsu's threshold of a histogram: the level t that best splits it into the
// levels 0..t and t+1..; the only occupied level when there is just one, 0 for an
// empty histogram.
int OtsuLevel(const std::vector<double>& histogram);

} // namespace ostimar::segm
