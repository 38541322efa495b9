#include "libs/ostimar/segm/SegmPixels.h"

#include "libs/ostimar/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace ostimar::segm {

namespace {

template <class Sample>
void GreyRows(const cv::Mat& bgr, cv::Mat& grey)
{
    ParallelFor(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Sample* s = bgr.ptr<Sample>(y);
            Sample* d = grey.ptr<Sample>(y);
            for (int x = 0; x < bgr.cols; ++x, s += 3)
                d[x] = Sample(GreyLevel(s[0], s[1], s[2]));
        }
    });
}

template <class Sample>
void HsvRows(const cv::Mat& bgr, cv::Mat& hsv, int maxLevel)
{
    ParallelFor(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Sample* s = bgr.ptr<Sample>(y);
            Sample* d = hsv.ptr<Sample>(y);
            for (int x = 0; x < bgr.cols; ++x, s += 3, d += 3) {
                const Hsv v = HsvOf(s[0], s[1], s[2], maxLevel);
                d[0] = Sample(v.hue);
                d[1] = Sample(v.saturation);
                d[2] = Sample(v.value);
            }
        }
    });
}

template <class Sample>
void CountLevels(const cv::Mat& samples, int channel, std::vector<double>& counts)
{
    const int channels = samples.channels();
    const int top = int(counts.size()) - 1;
    // Whole counts in integers: a float plane of a 20-megapixel picture would lose
    // single pixels.
    std::vector<std::int64_t> whole(counts.size(), 0);
    for (int y = 0; y < samples.rows; ++y) {
        const Sample* s = samples.ptr<Sample>(y) + channel;
        for (int x = 0; x < samples.cols; ++x, s += channels)
            ++whole[std::min<int>(*s, top)];
    }
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = double(whole[i]);
}

} // namespace

Hsv HsvOf(int b, int g, int r, int maxLevel)
{
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const std::int64_t spread = high - low;
    Hsv out;
    out.value = high;
    if (spread == 0)
        return out;
    out.saturation = int((spread * maxLevel + high / 2) / high);
    // Position on the colour wheel in sixths of a turn, times the spread:
    // sector * spread + the difference of the other two samples.
    std::int64_t sixths;
    if (high == r)
        sixths = g - b;
    else if (high == g)
        sixths = 2 * spread + (b - r);
    else
        sixths = 4 * spread + (r - g);
    if (sixths < 0)
        sixths += 6 * spread;
    // Rounded to the nearest level: sixths * maxLevel / (6 * spread).
    out.hue = int(std::min<std::int64_t>(maxLevel, (2 * sixths * maxLevel + 6 * spread) / (12 * spread)));
    return out;
}

cv::Mat GreyImage(const cv::Mat& bgr)
{
    cv::Mat grey(bgr.size(), CV_MAKETYPE(bgr.depth(), 1));
    if (bgr.depth() == CV_8U)
        GreyRows<std::uint8_t>(bgr, grey);
    else
        GreyRows<std::uint16_t>(bgr, grey);
    return grey;
}

cv::Mat HsvImage(const cv::Mat& bgr, int maxLevel)
{
    cv::Mat hsv(bgr.size(), bgr.type());
    if (bgr.depth() == CV_8U)
        HsvRows<std::uint8_t>(bgr, hsv, maxLevel);
    else
        HsvRows<std::uint16_t>(bgr, hsv, maxLevel);
    return hsv;
}

std::vector<double> ChannelHistogram(const cv::Mat& samples, int channel, int levels)
{
    std::vector<double> counts(std::size_t(std::max(levels, 1)), 0.0);
    if (samples.depth() == CV_8U)
        CountLevels<std::uint8_t>(samples, channel, counts);
    else
        CountLevels<std::uint16_t>(samples, channel, counts);
    return counts;
}

int OtsuLevel(const std::vector<double>& histogram)
{
    double total = 0, weighted = 0;
    int first = -1, last = -1;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        if (histogram[i] <= 0)
            continue;
        total += histogram[i];
        weighted += double(i) * histogram[i];
        if (first < 0)
            first = int(i);
        last = int(i);
    }
    if (first < 0)
        return 0;
    if (first == last)
        return first;
    double below = 0, belowWeighted = 0, best = -1;
    int level = first;
    for (int t = first; t < last; ++t) {
        below += histogram[std::size_t(t)];
        belowWeighted += double(t) * histogram[std::size_t(t)];
        const double above = total - below;
        const double meanBelow = belowWeighted / below;
        const double meanAbove = (weighted - belowWeighted) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            level = t;
        }
    }
    return level;
}

} // namespace ostimar::segm
