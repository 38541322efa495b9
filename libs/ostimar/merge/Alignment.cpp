// Alignment of a copy of an image to a reference (the frame matcher) and the
// choice of the reference among a set of images (the one with the most detail).

#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/Preload.h"
#include "libs/ostimar/merge/Registration.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <type_traits>

#include <dlfcn.h>

using namespace ostimar;

namespace {

// The rotation refinement is OpenCV's one call from its video module, which brings
// OpenCV's neural-network module and protobuf with it: a third of the libraries'
// symbol bindings at start-up for a call made only when frames are aligned. The
// module is loaded on that first call, or before it by olvo_preload.
using EccCall = double (*)(cv::InputArray, cv::InputArray, cv::InputOutputArray, int, cv::TermCriteria,
                           cv::InputArray, int);
static_assert(std::is_same_v<decltype(static_cast<EccCall>(&cv::findTransformECC)), EccCall>);

// Null when the module or the call cannot be had: the translation alone then stands.
EccCall FindTransformEcc()
{
    static const EccCall call = []() -> EccCall {
        void* module = dlopen(NORVANE_OPENCV_VIDEO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return nullptr;
        return reinterpret_cast<EccCall>(
            dlsym(module, "_ZN2cv16findTransformECCERKNS_11_InputArrayES2_RKNS_17_InputOutputArrayEiNS_12TermCriteriaES2_i"));
    }();
    return call;
}

} // namespace

extern "C" void olvo_preload()
{
    FindTransformEcc();
}

namespace {

// Below this phase-correlation peak the two images share no usable structure.
constexpr double kMinPeak = 0.03;
// The refinements are trusted only this far: the turn in radians, the
// remaining shift in pixels.
constexpr double kMaxRotationRadians = 0.1;
constexpr double kMaxRefinementShift = 8.0;
// A turn below this moves no pixel of even a large image by a tenth of a pixel;
// it is taken as none (identical images refine to angles of about 1e-12).
constexpr double kMinRotationRadians = 1e-5;
// The smallest side the matcher works with.
constexpr int kMinSide = 16;
constexpr std::int32_t kNoAlignment = -1;

std::size_t Stride24(std::int32_t width)
{
    return (std::size_t(width) * 3 + 3) & ~std::size_t(3);
}

// The rows as a matrix over the caller's memory (no copy).
cv::Mat Rows(const std::uint8_t* rows, std::int32_t width, std::int32_t height)
{
    return cv::Mat(height, width, CV_8UC3, const_cast<std::uint8_t*>(rows), Stride24(width));
}

cv::Mat GreyFloat(const cv::Mat& bgr)
{
    cv::Mat grey, f;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(f, CV_32F);
    return f;
}

bool ValidSize(std::int32_t width, std::int32_t height)
{
    return width > 0 && height > 0 && std::size_t(width) * 3 < std::size_t(1) << 30 &&
           double(Stride24(width)) * height < double(std::size_t(1) << 40);
}

} // namespace

extern "C" std::int32_t olvo_matcher(std::uint8_t* copy, const std::uint8_t* reference, std::int32_t width,
                                     std::int32_t height)
{
    if (!copy || !reference || !ValidSize(width, height) || width < kMinSide || height < kMinSide)
        return OSTIMAR_E_ARGUMENT;
    return Guarded([&]() -> std::int32_t {
        cv::Mat current = Rows(copy, width, height);
        const cv::Mat currentGrey = GreyFloat(current);
        const cv::Mat referenceGrey = GreyFloat(Rows(reference, width, height));

        cv::Mat window;
        cv::createHanningWindow(window, currentGrey.size(), CV_32F);
        const merge::ShiftEstimate found = merge::EstimateShift(referenceGrey, currentGrey, window);
        const cv::Point2d shift = -found.shift; // moves the reference onto the current picture
        if (!(found.peak >= kMinPeak))
            return kNoAlignment;

        // current(x + shift) matches reference(x) at the centre of the image. The
        // rotation comes from an iterative refinement (ECC); its translation can
        // drift on fine noisy texture, so the turn is taken about the centre and
        // the translation is measured again by phase correlation once turned.
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
        double angle = 0.0;
        try {
            const EccCall ecc = FindTransformEcc();
            if (!ecc)
                throw cv::Exception(cv::Error::StsNotImplemented, "no ECC", __func__, __FILE__, __LINE__);
            cv::Mat_<float> refined = (cv::Mat_<float>(2, 3) << 1, 0, float(shift.x), 0, 1, float(shift.y));
            ecc(referenceGrey, currentGrey, refined, cv::MOTION_EUCLIDEAN,
                cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 50, 1e-5), cv::noArray(), 5);
            const double found = std::atan2(double(refined(1, 0)), double(refined(0, 0)));
            if (std::isfinite(found) && std::abs(found) <= kMaxRotationRadians
                && std::abs(found) >= kMinRotationRadians)
                angle = found;
        } catch (const cv::Exception&) {
            // No convergence: the translation alone stands.
        }
        const double c = std::cos(angle), s = std::sin(angle);
        cv::Mat_<double> warp = (cv::Mat_<double>(2, 3) << c, -s, cx + shift.x - (c * cx - s * cy), s, c,
                                 cy + shift.y - (s * cx + c * cy));
        cv::Mat aligned;
        cv::warpAffine(current, aligned, warp, current.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        if (angle != 0.0) {
            const cv::Point2d rest = cv::phaseCorrelate(referenceGrey, GreyFloat(aligned), window);
            if (std::hypot(rest.x, rest.y) <= kMaxRefinementShift) {
                warp(0, 2) += c * rest.x - s * rest.y;
                warp(1, 2) += s * rest.x + c * rest.y;
                cv::warpAffine(current, aligned, warp, current.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                               cv::BORDER_REPLICATE);
            }
        }
        aligned.copyTo(current);
        return 0;
    });
}

extern "C" std::int32_t olvo_entropy(const std::uint8_t* const* images, std::int32_t count, std::int32_t width,
                                     std::int32_t height)
{
    if (!images || count < 2 || !ValidSize(width, height))
        return OSTIMAR_E_ARGUMENT;
    for (std::int32_t i = 0; i < count; ++i)
        if (!images[i])
            return OSTIMAR_E_ARGUMENT;
    return Guarded([&]() -> std::int32_t {
        // Detail is the variance of the Laplacian: blur removes it first.
        std::int32_t best = 0;
        double bestDetail = -1.0;
        for (std::int32_t i = 0; i < count; ++i) {
            cv::Mat laplacian;
            cv::Laplacian(GreyFloat(Rows(images[i], width, height)), laplacian, CV_32F, 3);
            cv::Scalar mean, deviation;
            cv::meanStdDev(laplacian, mean, deviation);
            const double detail = deviation[0] * deviation[0];
            if (detail > bestDetail) {
                bestDetail = detail;
                best = i;
            }
        }
        return best;
    });
}
