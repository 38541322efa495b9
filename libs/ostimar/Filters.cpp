// The in-place filters. Each loads the image into a working matrix of its own,
// filters that and writes the image only when the result is complete, so a filter
// that fails leaves the image as it was.

#include "libs/ostimar/Bm3d.h"
#include "libs/ostimar/ParallelFor.h"
#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace ostimar;

namespace {

using FormSet = std::initializer_list<PixelForm>;

// Depths by filter family, as the commands offer them.
const FormSet kGreyOrColour = {PixelForm::Grey8, PixelForm::Rgb24};
const FormSet kColourOrDeep = {PixelForm::Rgb24, PixelForm::Deep};
const FormSet kEveryDepth = {PixelForm::Grey8, PixelForm::Rgb555, PixelForm::Rgb24, PixelForm::Rgb32,
                             PixelForm::Deep};

// Loads the image, runs `work` (working matrix and layout -> result of the same
// size and type) and stores the result.
template <class Work>
std::int32_t FilterInPlace(BITMAPINFOHEADER* image, FormSet accepted, Work&& work)
{
    PixelLayout layout;
    if (!ReadLayout(image, layout) || std::find(accepted.begin(), accepted.end(), layout.form) == accepted.end())
        return OSTIMAR_E_ARGUMENT;
    return Guarded([&]() -> std::int32_t {
        const cv::Mat pixels = LoadPixels(image, layout);
        if (pixels.empty())
            return OSTIMAR_E_MEMORY;
        const cv::Mat result = work(pixels, layout);
        if (result.size() != pixels.size() || result.type() != pixels.type())
            return OSTIMAR_E_ARGUMENT;
        StorePixels(result, image, layout);
        return 0;
    });
}

// Runs `work` (the stored pixels of an 8-bit grey or 24-bit image, read in place,
// bottom row first -> a result of the same size and type in a matrix of its own)
// and writes the result over the pixels. For filters whose result does not depend
// on which way up the picture is: they skip the working copy.
template <class Work>
std::int32_t FilterStoredInPlace(BITMAPINFOHEADER* image, const PixelLayout& layout, Work&& work)
{
    return Guarded([&]() -> std::int32_t {
        if (TakeAllocationFailure())
            return OSTIMAR_E_MEMORY;
        cv::Mat stored = WrapStoredPixels(image, layout);
        if (stored.empty())
            return OSTIMAR_E_ARGUMENT;
        const cv::Mat result = work(static_cast<const cv::Mat&>(stored), layout);
        if (result.size() != stored.size() || result.type() != stored.type() || result.data == stored.data)
            return OSTIMAR_E_ARGUMENT;
        ParallelFor(cv::Range(0, stored.rows), [&](const cv::Range& rows) {
            result.rowRange(rows.start, rows.end).copyTo(stored.rowRange(rows.start, rows.end));
        });
        return 0;
    });
}

bool IsGreyOrRgb(const PixelLayout& layout)
{
    return layout.form == PixelForm::Grey8 || layout.form == PixelForm::Rgb24;
}

// Runs an OpenCV call (in, out) on matrices, or through OpenCL on UMats while the
// switch is on.
template <class Call>
cv::Mat Run(const cv::Mat& in, Call&& call)
{
    cv::Mat out;
    if (UsingOpencl()) {
        cv::UMat source = in.getUMat(cv::ACCESS_READ);
        cv::UMat target;
        call(source, target);
        target.copyTo(out);
    } else {
        call(in, out);
    }
    return out;
}

// Serves a deep image to an OpenCV function that takes 8-bit samples only: the
// function runs on an 8-bit copy and the change it made is added to the deep
// samples, which so keep the levels between two 8-bit steps.
template <class Call>
cv::Mat ThroughEightBits(const cv::Mat& pixels, const PixelLayout& layout, Call&& call)
{
    if (pixels.depth() == CV_8U)
        return call(pixels);
    const double scale = 255.0 / layout.maxLevel;
    cv::Mat eight;
    pixels.convertTo(eight, CV_MAKETYPE(CV_8U, pixels.channels()), scale);
    const cv::Mat filtered = call(eight);
    cv::Mat change;
    cv::subtract(filtered, eight, change, cv::noArray(), CV_MAKETYPE(CV_32F, pixels.channels()));
    return FromFloat(ToFloat(pixels) + change / scale, pixels.type(), layout.maxLevel);
}

// Runs `call` on the floating-point samples (native levels, full scale given) and
// brings the result back to the working type.
template <class Call>
cv::Mat InFloat(const cv::Mat& pixels, const PixelLayout& layout, Call&& call)
{
    return FromFloat(call(ToFloat(pixels), double(layout.maxLevel)), pixels.type(), layout.maxLevel);
}

// Luma of B, G, R samples with the weights of the usual grey conversion.
cv::Mat Luma(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// Gives a colour image the new luma of each pixel by scaling its three samples
// alike: hues and saturation stay, grey stays grey. A pixel that would leave the
// full scale is scaled only as far as its largest sample allows.
cv::Mat WithLuma(const cv::Mat& bgr, const cv::Mat& oldLuma, const cv::Mat& newLuma)
{
    cv::Mat out(bgr.size(), bgr.type());
    ParallelFor(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* s = bgr.ptr<cv::Vec3b>(y);
            const auto* o = oldLuma.ptr<std::uint8_t>(y);
            const auto* n = newLuma.ptr<std::uint8_t>(y);
            auto* d = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < bgr.cols; ++x) {
                if (o[x] == 0) {
                    d[x] = cv::Vec3b(n[x], n[x], n[x]);
                    continue;
                }
                const int top = std::max({s[x][0], s[x][1], s[x][2]});
                const float gain = std::min(float(n[x]) / o[x], 255.0f / float(std::max(top, 1)));
                for (int c = 0; c < 3; ++c)
                    d[x][c] = cv::saturate_cast<std::uint8_t>(s[x][c] * gain);
            }
        }
    });
    return out;
}

bool IsOdd(std::int32_t v) { return v > 0 && (v & 1) == 1; }

// pixels + gain x (pixels - blurred), where the difference reaches `least`;
// limited to 0..maxLevel.
template <class Sample>
cv::Mat AddDetail(const cv::Mat& pixels, const cv::Mat& blurred, float gain, float least, int maxLevel)
{
    cv::Mat out(pixels.size(), pixels.type());
    const int samples = pixels.cols * pixels.channels();
    ParallelFor(cv::Range(0, pixels.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Sample* s = pixels.ptr<Sample>(y);
            const Sample* b = blurred.ptr<Sample>(y);
            Sample* d = out.ptr<Sample>(y);
            for (int i = 0; i < samples; ++i) {
                const float detail = float(s[i]) - float(b[i]);
                const float value = std::abs(detail) < least ? float(s[i]) : s[i] + gain * detail;
                d[i] = Sample(std::clamp(value, 0.0f, float(maxLevel)) + 0.5f);
            }
        }
    });
    return out;
}

} // namespace

extern "C" {

std::int32_t olvo_nlm(BITMAPINFOHEADER* image, float h, float hColor, std::int32_t templateSize,
                      std::int32_t searchSize)
{
    if (!(h > 0) || !(hColor >= 0) || !IsOdd(templateSize) || !IsOdd(searchSize))
        return OSTIMAR_E_ARGUMENT;
    const auto denoise = [&](const cv::Mat& pixels, const PixelLayout&) {
        cv::Mat out;
        if (pixels.channels() == 1)
            cv::fastNlMeansDenoising(pixels, out, h, templateSize, searchSize);
        else
            cv::fastNlMeansDenoisingColored(pixels, out, h, hColor, templateSize, searchSize);
        return out;
    };
    // The patches and the search window are centred, the border mirrors alike at
    // top and bottom and the sums are whole numbers, so the image is filtered as
    // it is stored, to the same bytes, without a working copy.
    PixelLayout layout;
    if (ReadLayout(image, layout) && IsGreyOrRgb(layout))
        return FilterStoredInPlace(image, layout, denoise);
    return FilterInPlace(image, kGreyOrColour, denoise);
}

std::int32_t olvo_bm3d(BITMAPINFOHEADER* image, float strength, std::int32_t block, std::int32_t search)
{
    if (!(strength > 0) || !Bm3dSettings::IsBlockSize(block) || search <= block)
        return OSTIMAR_E_ARGUMENT;
    return FilterInPlace(image, {PixelForm::Grey8}, [&](const cv::Mat& pixels, const PixelLayout&) {
        return Bm3dDenoise(pixels, Bm3dSettings{10.0f * strength, block, search});
    });
}

std::int32_t olvo_bilateral(BITMAPINFOHEADER* image, std::int32_t valueDomain, std::int32_t spaceDomain)
{
    if (valueDomain < 1 || valueDomain > 10 || spaceDomain < 1 || spaceDomain > 100)
        return OSTIMAR_E_ARGUMENT;
    // The value domain counts tens of 8-bit levels; the space domain fifths of a
    // pixel, so that the default 20 weighs a neighbourhood of about 13 x 13.
    const double sigmaSpace = spaceDomain / 5.0;
    const auto bilateral = [&](const cv::Mat& pixels, const PixelLayout& layout) {
        const double sigmaColour = valueDomain * 10.0 * layout.maxLevel / 255.0;
        auto filter = [&](const auto& in, auto& out) {
            cv::bilateralFilter(in, out, -1, sigmaColour, sigmaSpace, cv::BORDER_REFLECT101);
        };
        if (pixels.depth() == CV_8U)
            return Run(pixels, filter);
        return FromFloat(Run(ToFloat(pixels), filter), pixels.type(), layout.maxLevel);
    };
    // The weights are alike in every direction and the border mirrors alike at top
    // and bottom, so grey and 24-bit images are filtered as they are stored.
    PixelLayout layout;
    if (ReadLayout(image, layout) && IsGreyOrRgb(layout))
        return FilterStoredInPlace(image, layout, bilateral);
    return FilterInPlace(image, kEveryDepth, bilateral);
}

std::int32_t olvo_clahe(BITMAPINFOHEADER* image, std::int32_t strength)
{
    if (strength < 1 || strength > 200)
        return OSTIMAR_E_ARGUMENT;
    // Strength is OpenCV's clip limit: how many times its mean height a bin of a
    // tile's histogram may reach before the excess is spread over all bins.
    const double clipLimit = strength;
    // The tiles must fall on the picture as the user sees it: CLAHE gets its rows
    // top first.
    auto equalise = [&](const cv::Mat& grey) {
        const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(clipLimit, cv::Size(8, 8));
        return Run(grey, [&](const auto& in, auto& out) { clahe->apply(in, out); });
    };
    PixelLayout layout;
    if (ReadLayout(image, layout) && layout.form == PixelForm::Rgb24) {
        // Only the luma needs turning the right way up; the colours are read and
        // rescaled where they are stored.
        return FilterStoredInPlace(image, layout, [&](const cv::Mat& stored, const PixelLayout&) {
            const cv::Mat luma = Luma(stored);
            cv::Mat upright, equalised;
            cv::flip(luma, upright, 0);
            cv::flip(equalise(upright), equalised, 0);
            return WithLuma(stored, luma, equalised);
        });
    }
    return FilterInPlace(image, {PixelForm::Grey8}, [&](const cv::Mat& pixels, const PixelLayout&) {
        return equalise(pixels);
    });
}

std::int32_t olvo_unsharp_mask(BITMAPINFOHEADER* image, std::int32_t radius, std::int32_t amount,
                               std::int32_t threshold)
{
    if (radius < 1 || radius > 5 || amount < 1 || amount > 255 || threshold < 1 || threshold > 255)
        return OSTIMAR_E_ARGUMENT;
    // The blur's standard deviation is twice the radius.
    const double sigma = 2.0 * radius;
    const float gain = amount / 4.0f;
    return FilterInPlace(image, kEveryDepth, [&](const cv::Mat& pixels, const PixelLayout& layout) {
        // The blur keeps the samples' own type (OpenCV's fixed-point path) and one
        // pass adds the detail: no floating-point copies of a large image.
        const cv::Mat blurred = Run(pixels, [&](const auto& in, auto& out) {
            cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, cv::BORDER_REFLECT101);
        });
        // Detail below the threshold (in 8-bit levels) is noise: left as it is.
        const float least = threshold * float(layout.maxLevel) / 255.0f;
        return pixels.depth() == CV_8U ? AddDetail<std::uint8_t>(pixels, blurred, gain, least, layout.maxLevel)
                                       : AddDetail<std::uint16_t>(pixels, blurred, gain, least, layout.maxLevel);
    });
}

std::int32_t olvo_llc(BITMAPINFOHEADER* image, std::int32_t strength)
{
    if (strength < 1 || strength > 100)
        return OSTIMAR_E_ARGUMENT;
    // The exponent's reach: 2 at strength 1, falling to nearly nothing at 100.
    const double reach = 2.0 * (101 - strength) / 100.0;
    return FilterInPlace(image, kGreyOrColour, [&](const cv::Mat& pixels, const PixelLayout&) {
        // The mask is the inverted luma blurred over a wide area: where the
        // surroundings are dark the tone curve bends up, where bright down.
        const cv::Mat luma = pixels.channels() == 1 ? pixels : Luma(pixels);
        cv::Mat mask;
        luma.convertTo(mask, CV_32F, -1.0, 255.0);
        mask = WideBlur(mask, std::max(2.0, std::max(pixels.rows, pixels.cols) / 20.0));

        cv::Mat out(pixels.size(), pixels.type());
        const int channels = pixels.channels();
        for (int y = 0; y < pixels.rows; ++y) {
            const std::uint8_t* s = pixels.ptr<std::uint8_t>(y);
            const float* m = mask.ptr<float>(y);
            std::uint8_t* d = out.ptr<std::uint8_t>(y);
            for (int x = 0; x < pixels.cols; ++x) {
                const double exponent = std::exp2((128.0 - m[x]) / 128.0 * reach);
                for (int c = 0; c < channels; ++c) {
                    const int i = x * channels + c;
                    d[i] = cv::saturate_cast<std::uint8_t>(255.0 * std::pow(s[i] / 255.0, exponent));
                }
            }
        }
        return out;
    });
}

std::int32_t olvo_detailenhance(BITMAPINFOHEADER* image, std::int32_t spatial, std::int32_t range)
{
    if (spatial < 0 || spatial > 200 || range < 0 || range > 100)
        return OSTIMAR_E_ARGUMENT;
    return FilterInPlace(image, kColourOrDeep, [&](const cv::Mat& pixels, const PixelLayout& layout) {
        // Without a spatial or a range extent there is no detail to lift; the
        // photo functions would divide by zero.
        if (spatial == 0 || range == 0)
            return pixels;
        return ThroughEightBits(pixels, layout, [&](const cv::Mat& eight) {
            cv::Mat out;
            cv::detailEnhance(eight, out, float(spatial), range / 100.0f);
            return out;
        });
    });
}

std::int32_t olvo_edgepreservingsmooth(BITMAPINFOHEADER* image, std::int32_t kind, std::int32_t spatial,
                                       std::int32_t range)
{
    if ((kind != cv::RECURS_FILTER && kind != cv::NORMCONV_FILTER) || spatial < 0 || spatial > 200 || range < 0 ||
        range > 100)
        return OSTIMAR_E_ARGUMENT;
    return FilterInPlace(image, kColourOrDeep, [&](const cv::Mat& pixels, const PixelLayout& layout) {
        if (spatial == 0 || range == 0)
            return pixels;
        return ThroughEightBits(pixels, layout, [&](const cv::Mat& eight) {
            cv::Mat out;
            cv::edgePreservingFilter(eight, out, kind, float(spatial), range / 100.0f);
            return out;
        });
    });
}

std::int32_t olvo_awf(BITMAPINFOHEADER* image)
{
    return FilterInPlace(image, kEveryDepth, [](const cv::Mat& pixels, const PixelLayout& layout) {
        return InFloat(pixels, layout, [](const cv::Mat& f, double) {
            // Each pixel moves towards its local mean as far as the local variance
            // is noise; the noise is taken as the mean local variance.
            const cv::Size window(5, 5);
            cv::Mat mean, meanOfSquares;
            cv::blur(f, mean, window, cv::Point(-1, -1), cv::BORDER_REFLECT101);
            cv::blur(f.mul(f), meanOfSquares, window, cv::Point(-1, -1), cv::BORDER_REFLECT101);
            cv::Mat variance = cv::max(meanOfSquares - mean.mul(mean), 0.0);
            std::vector<cv::Mat> planes;
            cv::split(variance, planes);
            for (cv::Mat& v : planes) {
                const double noise = cv::mean(v)[0];
                cv::Mat kept = cv::max(v - noise, 0.0);
                cv::divide(kept, cv::max(v, std::max(noise, 1e-6)), v);
            }
            cv::Mat gain;
            cv::merge(planes, gain);
            return cv::Mat(mean + gain.mul(f - mean));
        });
    });
}

std::int32_t olvo_laplaciansharp(BITMAPINFOHEADER* image)
{
    return FilterInPlace(image, kEveryDepth, [](const cv::Mat& pixels, const PixelLayout& layout) {
        return InFloat(pixels, layout, [](const cv::Mat& f, double) {
            const cv::Mat laplacian =
                Run(f, [](const auto& in, auto& out) { cv::Laplacian(in, out, CV_32F, 1, 1, 0, cv::BORDER_REFLECT101); });
            return cv::Mat(f - laplacian);
        });
    });
}

std::int32_t olvo_amsr(BITMAPINFOHEADER* image)
{
    return FilterInPlace(image, kEveryDepth, [](const cv::Mat& pixels, const PixelLayout& layout) {
        return InFloat(pixels, layout, [&](const cv::Mat& f, double maxLevel) {
            // Retinex over three scales, relative to the picture so that a large
            // image is treated like its thumbnail.
            const double side = std::max(pixels.rows, pixels.cols);
            const double sigmas[] = {side / 64.0, side / 12.0, side / 4.0};
            // A plain number added to a matrix of several channels reaches only the
            // first: offsets are given for every channel.
            const cv::Scalar one = cv::Scalar::all(1.0);
            cv::Mat logImage;
            cv::log(f + one, logImage);
            cv::Mat retinex = cv::Mat::zeros(f.size(), f.type());
            for (double sigma : sigmas) {
                cv::Mat logSurround;
                cv::log(WideBlur(f, std::max(1.0, sigma)) + one, logSurround);
                retinex += (logImage - logSurround) / 3.0;
            }
            if (f.channels() == 3) {
                // Colour restoration: a channel's share of the pixel's sum weighs
                // its retinex, so that greyish results regain their colours.
                std::vector<cv::Mat> planes;
                cv::split(f + one, planes);
                cv::Mat logSum;
                cv::log(planes[0] + planes[1] + planes[2], logSum);
                std::vector<cv::Mat> outPlanes;
                cv::split(retinex, outPlanes);
                for (int c = 0; c < 3; ++c) {
                    cv::Mat logShare;
                    cv::log(planes[c] * 125.0, logShare);
                    outPlanes[c] = outPlanes[c].mul(logShare - logSum) * 46.0;
                }
                cv::merge(outPlanes, retinex);
            }
            // Adaptive stretch: the middle of the retinex's distribution (mean and
            // two standard deviations) is spread over the full scale.
            cv::Scalar mean, deviation;
            cv::meanStdDev(retinex.reshape(1), mean, deviation);
            const double spread = std::max(4.0 * deviation[0], 1e-6);
            const double low = mean[0] - 2.0 * deviation[0];
            return cv::Mat((retinex - cv::Scalar::all(low)) * (maxLevel / spread));
        });
    });
}

std::int32_t olvo_deinterlace(BITMAPINFOHEADER* image)
{
    return FilterInPlace(image, kEveryDepth, [](const cv::Mat& pixels, const PixelLayout& layout) {
        // Row 0 of the working matrix is the top picture row: its field (the even
        // rows) stays; each odd row becomes the mean of its neighbours, the last
        // one a copy of the row above.
        return InFloat(pixels, layout, [](const cv::Mat& f, double) {
            cv::Mat out = f.clone();
            for (int y = 1; y < f.rows; y += 2) {
                if (y + 1 < f.rows)
                    cv::addWeighted(f.row(y - 1), 0.5, f.row(y + 1), 0.5, 0.0, out.row(y));
                else
                    f.row(y - 1).copyTo(out.row(y));
            }
            return out;
        });
    });
}

} // extern "C"
