#include "libs/ostimar/merge/ExposureFusion.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostimar::merge {

namespace {

// The per-pixel steps run over runs of this many pixels, each run on one thread
// with its temporaries in the cache, instead of one whole-image matrix per step
// on one thread. Every step gives each sample the same value whatever run it is
// in (additions, products, quotients and square roots, rounded once each).
constexpr int kRunPixels = 64 * 256;

// The pixels [begin, end) of a continuous matrix, as one row.
cv::Mat Run(const cv::Mat& m, int begin, int end)
{
    CV_Assert(m.isContinuous());
    return m.reshape(0, 1).colRange(begin, end);
}

// Runs `body(begin, end)` over the runs of `pixels` pixels, on OpenCV's threads.
template <class Body>
void ForEachRun(int pixels, const Body& body)
{
    const int runs = (pixels + kRunPixels - 1) / kRunPixels;
    ParallelFor(cv::Range(0, runs), [&](const cv::Range& range) {
        for (int run = range.start; run < range.end; ++run)
            body(run * kRunPixels, std::min(pixels, (run + 1) * kRunPixels));
    });
}

// The weight of a run of pixels: its contrast (given: the absolute Laplacian of
// the grey picture) times its saturation (the deviation of the channels from
// their mean), plus a tiny floor so that no pixel's weights sum to zero. These
// are OpenCV's default weights: exponent 1 for contrast and saturation, 0 for
// well-exposedness, whose measure is then 1 everywhere and drops out. The
// arithmetic is OpenCV's, step by step, so that every sample rounds the same.
cv::Mat RunWeight(const cv::Mat& samples, const cv::Mat& contrast, int channels)
{
    cv::Mat weight = contrast;
    if (channels == 3) {
        // A grey picture has no saturation: its measure is left out.
        const cv::Size size = samples.size();
        std::vector<cv::Mat> planes(channels);
        cv::split(samples, planes);
        cv::Mat mean = cv::Mat::zeros(size, CV_32F);
        for (int c = 0; c < channels; ++c)
            mean += planes[c];
        mean /= channels;
        cv::Mat saturation = cv::Mat::zeros(size, CV_32F);
        for (int c = 0; c < channels; ++c) {
            cv::Mat deviation = planes[c] - mean;
            cv::pow(deviation, 2.0f, deviation);
            saturation += deviation;
        }
        cv::sqrt(saturation, saturation);
        weight = weight.mul(saturation);
    }
    return weight + 1e-12f;
}

// The weight of every pixel of one exposure (CV_32F).
cv::Mat Weights(const cv::Mat& samples, int channels)
{
    cv::Mat grey, contrast;
    if (channels == 3)
        cv::cvtColor(samples, grey, cv::COLOR_RGB2GRAY);
    else
        grey = samples;
    cv::Laplacian(grey, contrast, CV_32F);
    grey.release();
    cv::Mat weights(samples.size(), CV_32F);
    ForEachRun(int(samples.total()), [&](int begin, int end) {
        const cv::Mat magnitude = cv::abs(Run(contrast, begin, end));
        RunWeight(Run(samples, begin, end), magnitude, channels).copyTo(Run(weights, begin, end));
    });
    return weights;
}

// Adds one weighted level of an exposure's Laplacian pyramid into the blend:
// `gauss` is the exposure's Gaussian level, `up` the next one enlarged (empty
// for the top level, which is kept whole), `weight` the weights' level.
void AddWeightedLevel(const cv::Mat& gauss, const cv::Mat& up, const cv::Mat& weight, int channels, cv::Mat& blend)
{
    const bool first = blend.empty();
    if (first)
        blend.create(gauss.size(), gauss.type());
    ForEachRun(int(gauss.total()), [&](int begin, int end) {
        cv::Mat detail;
        if (up.empty())
            detail = Run(gauss, begin, end).clone();
        else
            cv::subtract(Run(gauss, begin, end), Run(up, begin, end), detail);
        std::vector<cv::Mat> planes(channels);
        cv::split(detail, planes);
        const cv::Mat w = Run(weight, begin, end);
        for (int c = 0; c < channels; ++c)
            planes[c] = planes[c].mul(w);
        cv::merge(planes, detail);
        cv::Mat target = Run(blend, begin, end);
        if (first)
            detail.copyTo(target);
        else
            target += detail;
    });
}

} // namespace

cv::Mat FuseExposures(std::size_t count, cv::Size size, int channels, const ExposureReader& read)
{
    CV_Assert(count > 0 && (channels == 1 || channels == 3) && !size.empty());
    // Pixels are counted in int, as OpenCV counts them; a picture past that would
    // need tens of gigabytes per exposure anyway.
    if (double(size.width) * size.height > double(std::numeric_limits<int>::max() - kRunPixels))
        CV_Error(cv::Error::StsNoMem, "exposures too large to fuse");
    const int pixels = size.area();

    // The weights of every exposure, and their sum added in the exposures' order.
    std::vector<cv::Mat> weights(count);
    cv::Mat weightSum = cv::Mat::zeros(size, CV_32F);
    for (std::size_t i = 0; i < count; ++i) {
        cv::Mat samples;
        read(i, samples);
        weights[i] = Weights(samples, channels);
        ForEachRun(pixels, [&](int begin, int end) {
            cv::Mat sum = Run(weightSum, begin, end);
            sum += Run(weights[i], begin, end);
        });
    }

    // Each exposure's Laplacian pyramid, weighted by its share of the weights'
    // Gaussian pyramid, is added into the blend's pyramid, again in the
    // exposures' order.
    const int levels = static_cast<int>(logf(static_cast<float>(std::min(size.width, size.height))) / logf(2.0f));
    std::vector<cv::Mat> blend(std::size_t(levels) + 1);
    for (std::size_t i = 0; i < count; ++i) {
        ForEachRun(pixels, [&](int begin, int end) {
            cv::Mat share = Run(weights[i], begin, end);
            share /= Run(weightSum, begin, end);
        });
        std::vector<cv::Mat> weightPyramid;
        cv::buildPyramid(weights[i], weightPyramid, levels);
        weights[i].release();
        cv::Mat samples;
        read(i, samples);
        std::vector<cv::Mat> gaussPyramid;
        cv::buildPyramid(samples, gaussPyramid, levels);
        samples.release();
        for (int level = 0; level <= levels; ++level) {
            cv::Mat up;
            if (level < levels)
                cv::pyrUp(gaussPyramid[std::size_t(level) + 1], up, gaussPyramid[std::size_t(level)].size());
            AddWeightedLevel(gaussPyramid[std::size_t(level)], up, weightPyramid[std::size_t(level)], channels,
                             blend[std::size_t(level)]);
            // Done with this level of both pyramids: its memory goes to the next.
            gaussPyramid[std::size_t(level)].release();
            weightPyramid[std::size_t(level)].release();
        }
    }
    weightSum.release();

    // The blend's pyramid collapsed, from the top level down.
    for (int level = levels; level > 0; --level) {
        cv::Mat up;
        cv::pyrUp(blend[std::size_t(level)], up, blend[std::size_t(level) - 1].size());
        blend[std::size_t(level)].release();
        cv::Mat& below = blend[std::size_t(level) - 1];
        ForEachRun(int(below.total()), [&](int begin, int end) {
            cv::Mat target = Run(below, begin, end);
            target += Run(up, begin, end);
        });
    }
    return blend[0];
}

} // namespace ostimar::merge
