#include "libs/ostimar/Bm3d.h"

#include "libs/ostimar/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace ostimar {

namespace {

constexpr int kMaxGroup = 16; // blocks in a group: a power of two for the Haar step

struct Match
{
    float distance;
    cv::Point at;
};

// The reference positions along one axis: every `step`, and the last position
// so that the border is covered.
std::vector<int> Positions(int length, int block, int step)
{
    std::vector<int> out;
    for (int p = 0; p + block <= length; p += step)
        out.push_back(p);
    if (out.empty() || out.back() != length - block)
        out.push_back(length - block);
    return out;
}

float BlockDistance(const cv::Mat& image, cv::Point a, cv::Point b, int block, float limit)
{
    float sum = 0.0f;
    for (int y = 0; y < block; ++y) {
        const float* p = image.ptr<float>(a.y + y) + a.x;
        const float* q = image.ptr<float>(b.y + y) + b.x;
        for (int x = 0; x < block; ++x) {
            const float d = p[x] - q[x];
            sum += d * d;
        }
        if (sum > limit) // no chance left to be among the matches
            return sum;
    }
    return sum;
}

// The blocks most like the one at `ref` within the search window, nearest first,
// the reference itself included; their number is a power of two.
std::vector<cv::Point> FindGroup(const cv::Mat& image, cv::Point ref, int block, int search, int stride,
                                 float threshold)
{
    const int half = search / 2;
    const int x0 = std::max(0, ref.x - half), x1 = std::min(image.cols - block, ref.x + half);
    const int y0 = std::max(0, ref.y - half), y1 = std::min(image.rows - block, ref.y + half);
    const float limit = threshold * block * block;
    std::vector<Match> matches;
    matches.push_back({0.0f, ref});
    for (int y = y0; y <= y1; y += stride) {
        for (int x = x0; x <= x1; x += stride) {
            if (x == ref.x && y == ref.y)
                continue;
            const float d = BlockDistance(image, ref, {x, y}, block, limit);
            if (d <= limit)
                matches.push_back({d, {x, y}});
        }
    }
    const std::size_t keep = std::min<std::size_t>(matches.size(), kMaxGroup);
    std::partial_sort(matches.begin(), matches.begin() + keep, matches.end(),
                      [](const Match& a, const Match& b) { return a.distance < b.distance; });
    std::size_t count = 1;
    while (count * 2 <= keep)
        count *= 2;
    std::vector<cv::Point> group;
    for (std::size_t i = 0; i < count; ++i)
        group.push_back(matches[i].at);
    return group;
}

// The 2-D cosine transforms of the group's blocks, one row of block x block
// coefficients a block.
cv::Mat Spectra(const cv::Mat& image, const std::vector<cv::Point>& group, int block)
{
    cv::Mat out(int(group.size()), block * block, CV_32F);
    cv::Mat coefficients;
    for (std::size_t i = 0; i < group.size(); ++i) {
        cv::dct(image(cv::Rect(group[i], cv::Size(block, block))), coefficients);
        coefficients.reshape(1, 1).copyTo(out.row(int(i)));
    }
    return out;
}

// The orthonormal Walsh-Hadamard transform along the group (down the rows); it is
// its own inverse.
void Hadamard(cv::Mat& spectra)
{
    const int n = spectra.rows;
    for (int len = 1; len < n; len *= 2) {
        for (int i = 0; i < n; i += 2 * len) {
            for (int j = i; j < i + len; ++j) {
                float* a = spectra.ptr<float>(j);
                float* b = spectra.ptr<float>(j + len);
                for (int k = 0; k < spectra.cols; ++k) {
                    const float u = a[k], v = b[k];
                    a[k] = u + v;
                    b[k] = u - v;
                }
            }
        }
    }
    spectra *= 1.0 / std::sqrt(double(n));
}

// The weighted sums of the blocks put back, and of their weights.
struct Sums
{
    cv::Mat numerator;
    cv::Mat denominator;

    explicit Sums(cv::Size size)
        : numerator(cv::Mat::zeros(size, CV_32F))
        , denominator(cv::Mat::zeros(size, CV_32F))
    {
    }
};

// Puts the filtered blocks back into the running sums with their weight.
void Aggregate(const cv::Mat& spectra, const std::vector<cv::Point>& group, int block, float weight, Sums& sums)
{
    cv::Mat& numerator = sums.numerator;
    cv::Mat& denominator = sums.denominator;
    cv::Mat pixels;
    for (std::size_t i = 0; i < group.size(); ++i) {
        cv::idct(spectra.row(int(i)).reshape(1, block), pixels);
        const cv::Rect area(group[i], cv::Size(block, block));
        cv::Mat num = numerator(area);
        num += pixels * weight;
        cv::Mat den = denominator(area);
        den += weight;
    }
}

cv::Mat Normalised(const Sums& sums, const cv::Mat& fallback)
{
    const cv::Mat& numerator = sums.numerator;
    const cv::Mat& denominator = sums.denominator;
    cv::Mat out = fallback.clone();
    for (int y = 0; y < out.rows; ++y) {
        const float* n = numerator.ptr<float>(y);
        const float* d = denominator.ptr<float>(y);
        float* o = out.ptr<float>(y);
        for (int x = 0; x < out.cols; ++x)
            if (d[x] > 0)
                o[x] = n[x] / d[x];
    }
    return out;
}

// Runs `filter` (reference position, sums) for every reference position. Bands of
// reference rows run in parallel, each into sums of its own (their blocks
// overlap), which are added up at the end.
template <class Filter>
Sums ForEachReference(cv::Size size, const std::vector<int>& xs, const std::vector<int>& ys, Filter&& filter)
{
    Sums total(size);
    std::mutex mutex;
    ParallelFor(cv::Range(0, int(ys.size())), [&](const cv::Range& band) {
        Sums sums(size);
        for (int i = band.start; i < band.end; ++i)
            for (int x : xs)
                filter(cv::Point(x, ys[std::size_t(i)]), sums);
        std::lock_guard lock(mutex);
        total.numerator += sums.numerator;
        total.denominator += sums.denominator;
    }, std::max(1, cv::getNumThreads()));
    return total;
}

} // namespace

cv::Mat Bm3dDenoise(const cv::Mat& grey, const Bm3dSettings& settings)
{
    CV_Assert(grey.type() == CV_8UC1);
    int block = settings.block;
    while (block > 1 && (block > grey.rows || block > grey.cols))
        block /= 2;
    if (block < 2 || settings.sigma <= 0)
        return grey.clone();

    cv::Mat noisy;
    grey.convertTo(noisy, CV_32F);
    const float sigma = settings.sigma;
    const int step = std::max(1, block * 3 / 8);
    const int stride = std::max(1, block / 8);
    const int search = std::max(settings.search, block + 1);
    const std::vector<int> xs = Positions(noisy.cols, block, step);
    const std::vector<int> ys = Positions(noisy.rows, block, step);

    // Step 1: hard thresholding of each group's 3-D spectrum.
    const float hardLimit = 2.7f * sigma;
    const float firstMatch = std::max(3000.0f, 4.0f * sigma * sigma);
    Sums first = ForEachReference(noisy.size(), xs, ys, [&](cv::Point ref, Sums& sums) {
        const std::vector<cv::Point> group = FindGroup(noisy, ref, block, search, stride, firstMatch);
        cv::Mat spectra = Spectra(noisy, group, block);
        Hadamard(spectra);
        int kept = 0;
        for (int r = 0; r < spectra.rows; ++r) {
            float* s = spectra.ptr<float>(r);
            for (int k = 0; k < spectra.cols; ++k) {
                if (std::abs(s[k]) < hardLimit)
                    s[k] = 0.0f;
                else
                    ++kept;
            }
        }
        Hadamard(spectra);
        Aggregate(spectra, group, block, 1.0f / float(std::max(kept, 1)), sums);
    });
    const cv::Mat basic = Normalised(first, noisy);

    // Step 2: groups found on the basic estimate; its spectrum gives the Wiener
    // gains applied to the noisy spectrum.
    const float secondMatch = std::max(400.0f, sigma * sigma);
    const float noisePower = sigma * sigma;
    Sums second = ForEachReference(noisy.size(), xs, ys, [&](cv::Point ref, Sums& sums) {
        const std::vector<cv::Point> group = FindGroup(basic, ref, block, search, stride, secondMatch);
        cv::Mat estimate = Spectra(basic, group, block);
        cv::Mat spectra = Spectra(noisy, group, block);
        Hadamard(estimate);
        Hadamard(spectra);
        double gainEnergy = 0.0;
        for (int r = 0; r < spectra.rows; ++r) {
            const float* e = estimate.ptr<float>(r);
            float* s = spectra.ptr<float>(r);
            for (int k = 0; k < spectra.cols; ++k) {
                const float power = e[k] * e[k];
                const float gain = power / (power + noisePower);
                s[k] *= gain;
                gainEnergy += double(gain) * gain;
            }
        }
        Hadamard(spectra);
        Aggregate(spectra, group, block, float(1.0 / std::max(gainEnergy, 1e-3)), sums);
    });
    cv::Mat out;
    Normalised(second, basic).convertTo(out, CV_8U);
    return out;
}

} // namespace ostimar
