// Stitching of stored images over OpenCV's detailed stitching pipeline: features
// and matches on reduced copies, camera estimation and bundle adjustment, seams
// and exposure gains on smaller copies still, and composition at full size.

#include "libs/ostimar/ParallelFor.h"
#include "libs/ostimar/merge/MergeImages.h"
#include "libs/ostimar/merge/PairMatcher.h"
#include "libs/ostimar/merge/RayAdjuster.h"
#include "libs/ostimar/merge/WarpMaps.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/autocalib.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <opencv2/stitching/detail/camera.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/matchers.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/detail/warpers.hpp>
#include <opencv2/stitching/warpers.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

using namespace ostimar;
using namespace ostimar::merge;
namespace cvd = cv::detail;

namespace {

// Image sizes of the stages, in megapixels. The feature finder doubles its
// input first, so its copies are a quarter of OpenCV's panorama mode's 0.6.
constexpr double kWorkMegapixels = 0.15;
// The budget is an area, so the scale factor is its square root: for a 4000 by 3000 image the seam
// copies are scaled by about 0.091 and the work copies by about 0.112.
constexpr double kSeamMegapixels = 0.1;
// A panorama larger than this many times the inputs together comes from a
// projection that does not fit the scene; it is refused rather than allocated.
constexpr double kMaxAreaGrowth = 8.0;

// The settings as the job uses them. ClampedOptions fills them from the caller's integers and
// turns the two confidence percentages into fractions, so the stages need no range checks of their
// own.
struct StitchOptions
{
    Projection projection = Projection::Cylindrical;
    // 0 leaves the overlaps uncut, 1 is Voronoi, 2 is graph cut by colour and 3 is graph cut by
    // colour and gradient.
    int seamFinder = 2;
    int exposureCompensation = 2;
    int bundleAdjustment = 0;
    double matchConfidence = 0.65;
    // Used twice, to choose the images that belong together and to choose the pairs the bundle
    // adjustment takes in; one value keeps the two choices in step.
    double confidenceThreshold = 1.0;
    // A percentage of the square root of the panorama's area, which gives the width of the blended
    // zone; 0 turns blending off.
    int blendStrength = 5;
    int matchStrength = 25;
    // 0 levels a horizontal panorama, 1 a vertical one, and 2 leaves the rotations as the
    // adjustment gave them.
    int direction = 0;
};

// Raised when the cancel flag is seen; ends the job with no image.
struct Cancelled
{};

// One stitching run. Run calls the stages in order on the calling thread; the cancel flag and the
// progress callback are the links to the outside, and the last reported percentage is kept between
// calls, so a second run needs a new job.
class StitchJob
{
public:
    StitchJob(const StitchOptions& options, OlvoStitchProgress progress, void* user,
              const volatile std::int32_t* cancel)
        : m_options(options), m_progress(progress), m_user(user), m_cancel(cancel)
    {
    }

    // The panorama in the type of the inputs (grey inputs give CV_8UC1), or an
    // empty matrix when the images cannot be stitched. Throws Cancelled.
    cv::Mat Run(std::vector<cv::Mat> images, int maxLevel);

    // Reports a percentage; the reports never go down.
    void Report(int percent)
    {
        // Starting from -1 lets the first report of 0 through. Equal values are dropped too, so
        // the callback is not called twice for one percentage.
        if (percent <= m_reported)
            return;
        m_reported = percent;
        if (m_progress)
            m_progress(m_user, percent);
    }

private:
    // The flag is written by another thread without a lock.
    bool CancelRequested() const
    {
        // Relaxed order is enough because no other data is read on the strength of the flag; a
        // null pointer means that the job cannot be cancelled.
        return m_cancel && __atomic_load_n(m_cancel, __ATOMIC_RELAXED) != 0;
    }
    // For the job's own thread, between steps. The matching workers ask CancelRequested instead
    // and return, and the exception is raised after their loop.
    void CheckCancel() const
    {
        if (CancelRequested())
            throw Cancelled{};
    }

    std::vector<cv::detail::ImageFeatures> FindFeatures(const std::vector<cv::Mat>& looks, double workScale);
    std::vector<cv::detail::MatchesInfo> MatchPairs(const std::vector<cv::detail::ImageFeatures>& features);
    cv::Ptr<cv::WarperCreator> Warper() const;
    cv::Ptr<cv::detail::SeamFinder> SeamFinder() const;
    cv::Ptr<cv::detail::BundleAdjusterBase> BundleAdjuster() const;

    StitchOptions m_options;
    OlvoStitchProgress m_progress;
    void* m_user;
    const volatile std::int32_t* m_cancel;
    int m_reported = -1;
};

// An 8-bit colour copy for the stages that look at the picture.
cv::Mat Look(const cv::Mat& image, int maxLevel)
{
    cv::Mat look;
    // The full range of the input is mapped to 0..255: with a maxLevel of 4095, a sample of 2048
    // becomes 128. An 8-bit colour image is not copied, so the result shares its pixels with the
    // input and must not be written to.
    if (image.depth() == CV_16U)
        image.convertTo(look, CV_8U, 255.0 / maxLevel);
    else
        look = image;
    if (look.channels() == 1)
        cv::cvtColor(look, look, cv::COLOR_GRAY2BGR);
    return look;
}

// Keeps the aspect ratio and never enlarges: an image already below the budget gets 1.0. For 4000
// by 3000 pixels and 0.15 megapixels the result is 0.112, a copy of about 447 by 335.
double ScaleFor(double megapixels, const cv::Mat& image)
{
    return std::min(1.0, std::sqrt(megapixels * 1e6 / double(image.size().area())));
}

std::vector<cvd::ImageFeatures> StitchJob::FindFeatures(const std::vector<cv::Mat>& looks, double workScale)
{
    // Microscope and sky images are often of low contrast: the features are found
    // on an equalized grey copy. Scale-invariant features hold up on fine, noisy
    // texture where binary corner features find too few matches, and the match
    // confidence the wizard offers (0.65 by default) is a ratio test made for them.
    // One image at a time: the finder runs in parallel itself, and its scale
    // spaces for all the images at once would cost far more memory.
    const auto finder = cv::SIFT::create(250 + 20 * m_options.matchStrength, 3, 0.01);
    std::vector<cvd::ImageFeatures> features(looks.size());
    for (std::size_t i = 0; i < looks.size(); ++i) {
        CheckCancel();
        cv::Mat work;
        cv::cvtColor(looks[i], work, cv::COLOR_BGR2GRAY);
        // One factor, taken from the first image, serves every image. The keypoints are therefore
        // in work-size pixels, and so are the focal lengths and centres estimated from them until
        // Run scales them up.
        if (workScale < 1.0)
            cv::resize(work, work, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
        cvd::computeImageFeatures(finder, work, features[i]);
        features[i].img_idx = int(i);
        // This stage fills 0 to 30 percent: four images report 7, 15, 22 and 30.
        Report(int(30 * (i + 1) / looks.size()));
    }
    return features;
}

// Matches every pair of images in parallel, as OpenCV's matcher does, with the
// cancel flag looked at before each pair.
std::vector<cvd::MatchesInfo> StitchJob::MatchPairs(const std::vector<cvd::ImageFeatures>& features)
{
    const int n = int(features.size());
    // A table of n by n entries stored row by row, the layout OpenCV's estimators index: the match
    // from image i to image j is at i * n + j.
    std::vector<cvd::MatchesInfo> all(std::size_t(n) * std::size_t(n)); // unmatched pairs keep these entries
    std::vector<std::pair<int, int>> pairs;
    // Each pair is listed once with i below j, so four images give six pairs at most. An image
    // without keypoints enters no pair; its entries keep a confidence of zero, which drops it
    // later.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (!features[std::size_t(i)].keypoints.empty() && !features[std::size_t(j)].keypoints.empty())
                pairs.emplace_back(i, j);
    std::atomic<bool> cancelled{false};
    ParallelFor(cv::Range(0, int(pairs.size())), [&](const cv::Range& range) {
        for (int p = range.start; p < range.end; ++p) {
            // The shared flag lets the other workers stop as soon as one has seen the request.
            // They leave by returning, so no exception has to cross the parallel loop.
            if (cancelled || CancelRequested()) {
                cancelled = true;
                return;
            }
            const auto [i, j] = pairs[std::size_t(p)];
            // A pair writes its own two entries, (i, j) and (j, i), and no other pair touches
            // them, so the workers need no lock.
            cvd::MatchesInfo& match = all[std::size_t(i * n + j)];
            match = MatchPair(features[std::size_t(i)], features[std::size_t(j)], float(m_options.matchConfidence));
            match.src_img_idx = i;
            match.dst_img_idx = j;
            // The opposite direction is derived rather than matched again: the homography is
            // inverted and the two keypoint indices of each match change places. An empty
            // homography, from a pair without a model, has no inverse and stays empty.
            cvd::MatchesInfo& dual = all[std::size_t(j * n + i)];
            dual = match;
            dual.src_img_idx = j;
            dual.dst_img_idx = i;
            if (!match.H.empty())
                dual.H = match.H.inv();
            for (cv::DMatch& m : dual.matches)
                std::swap(m.queryIdx, m.trainIdx);
        }
    });
    CheckCancel();
    Report(50);
    return all;
}

// Gives the warper for the small copies and for the full-size rectangles, while WarpWithMask
// computes the full-size pixels. Both must translate a projection in the same way, or the pixels
// would not fit the rectangle computed for them.
cv::Ptr<cv::WarperCreator> StitchJob::Warper() const
{
    switch (m_options.projection) {
    case Projection::Plane: return cv::makePtr<cv::PlaneWarper>();
    case Projection::Cylindrical: return cv::makePtr<cv::CylindricalWarper>();
    case Projection::Spherical: return cv::makePtr<cv::SphericalWarper>();
    case Projection::Fisheye: return cv::makePtr<cv::FisheyeWarper>();
    case Projection::Stereographic: return cv::makePtr<cv::StereographicWarper>();
    case Projection::Mercator: return cv::makePtr<cv::MercatorWarper>();
    case Projection::TransverseMercator: return cv::makePtr<cv::TransverseMercatorWarper>();
    }
    // Reached only by a value outside the enumeration, which ClampedOptions prevents.
    return cv::makePtr<cv::CylindricalWarper>();
}

cv::Ptr<cvd::SeamFinder> StitchJob::SeamFinder() const
{
    switch (m_options.seamFinder) {
    case 0: return cv::makePtr<cvd::NoSeamFinder>();
    case 1: return cv::makePtr<cvd::VoronoiSeamFinder>();
    case 3: return cv::makePtr<cvd::GraphCutSeamFinder>(cvd::GraphCutSeamFinderBase::COST_COLOR_GRAD);
    default: return cv::makePtr<cvd::GraphCutSeamFinder>(cvd::GraphCutSeamFinderBase::COST_COLOR);
    }
}

// Option 1 minimizes the reprojection error in the image plane; any other value takes the
// distances between rays. A new adjuster is made per call, so no state is carried over.
cv::Ptr<cvd::BundleAdjusterBase> StitchJob::BundleAdjuster() const
{
    cv::Ptr<cvd::BundleAdjusterBase> adjuster;
    if (m_options.bundleAdjustment == 1)
        adjuster = cv::makePtr<cvd::BundleAdjusterReproj>();
    else
        adjuster = cv::makePtr<RayAdjuster>();
    adjuster->setConfThresh(m_options.confidenceThreshold);
    // The mask matters to the reprojection adjuster. The ray adjuster varies a focal length and a
    // rotation per camera and has no centre or aspect to refine.
    cv::Mat_<std::uint8_t> refine = cv::Mat::zeros(3, 3, CV_8U);
    refine(0, 0) = refine(0, 1) = refine(0, 2) = refine(1, 1) = refine(1, 2) = 1; // focal, skew, centre, aspect
    adjuster->setRefinementMask(refine);
    return adjuster;
}

int ExposureKind(int option)
{
    switch (option) {
    case 0: return cvd::ExposureCompensator::NO;
    case 1: return cvd::ExposureCompensator::GAIN;
    default: return cvd::ExposureCompensator::GAIN_BLOCKS;
    }
}

// Applies the exposure gains to a warped image. OpenCV applies gain blocks only
// to 8-bit images; high-depth ones get the same maps here.
void ApplyGains(cvd::ExposureCompensator& compensator, int kind, int index, cv::Point corner, cv::Mat& image,
                const cv::Mat& mask)
{
    // A single gain is a plain multiplication that OpenCV does at any depth, and the kind without
    // compensation changes nothing, so just the block gains of 16-bit images take the path below.
    if (image.depth() == CV_8U || kind != cvd::ExposureCompensator::GAIN_BLOCKS) {
        compensator.apply(index, corner, image, mask);
        return;
    }
    // The maps come one per image in the order the compensator was fed, so the index must count
    // the kept images. They are far smaller than the warped image, and linear enlargement avoids
    // visible block edges.
    std::vector<cv::Mat> maps;
    compensator.getMatGains(maps);
    cv::Mat map;
    cv::resize(maps[std::size_t(index)], map, image.size(), 0, 0, cv::INTER_LINEAR);
    if (map.channels() == 1)
        cv::merge(std::vector<cv::Mat>{map, map, map}, map);
    // The operands differ in depth, so the output type has to be given. The product saturates:
    // 60000 with a gain of 1.1 gives 65535, not a wrapped value.
    cv::multiply(image, map, image, 1.0, image.type());
}

// Works in three pixel scales: cameras are estimated at work size, seams and gains found at seam
// size, and the result composed at full size. Needs at least one image, and takes the vector by
// value so that rejected images can be let go before the large buffers are made.
cv::Mat StitchJob::Run(std::vector<cv::Mat> images, int maxLevel)
{
    Report(0);
    const bool grey = images[0].channels() == 1;
    std::vector<cv::Mat> looks;
    for (const cv::Mat& image : images)
        looks.push_back(Look(image, maxLevel));
    const double workScale = ScaleFor(kWorkMegapixels, looks[0]);
    const double seamScale = ScaleFor(kSeamMegapixels, looks[0]);
    // Converts work-size pixels to seam-size pixels. With the 4000 by 3000 example it is 0.091 /
    // 0.112, about 0.82; for images below both budgets it is 1.
    const double seamWorkAspect = seamScale / workScale;

    std::vector<cvd::ImageFeatures> features = FindFeatures(looks, workScale);
    std::vector<cvd::MatchesInfo> pairs = MatchPairs(features);
    CheckCancel();

    // Only the largest set of images that match one another with enough
    // confidence is stitched.
    const std::vector<int> kept = cvd::leaveBiggestComponent(features, pairs, float(m_options.confidenceThreshold));
    if (kept.size() < 2)
        return {};
    {
        std::vector<cv::Mat> keptImages, keptLooks;
        for (int i : kept) {
            keptImages.push_back(images[std::size_t(i)]);
            keptLooks.push_back(looks[std::size_t(i)]);
        }
        images.swap(keptImages);
        looks.swap(keptLooks);
    }
    const int n = int(images.size());

    std::vector<cvd::CameraParams> cameras;
    cvd::HomographyBasedEstimator estimator;
    if (!estimator(features, pairs, cameras))
        return {};
    // The bundle adjuster takes rotations in single precision, while the estimator may leave them
    // in double.
    for (cvd::CameraParams& camera : cameras)
        camera.R.convertTo(camera.R, CV_32F);
    Report(52);
    CheckCancel();
    if (!(*BundleAdjuster())(features, pairs, cameras))
        return {};
    Report(56);
    CheckCancel();

    std::vector<double> focals;
    for (const cvd::CameraParams& camera : cameras) {
        // Checked before sorting because a NaN breaks the ordering std::sort relies on, and a
        // focal length of zero or less would make the projection scale meaningless.
        if (!std::isfinite(camera.focal) || camera.focal <= 0.0)
            return {};
        focals.push_back(camera.focal);
    }
    std::sort(focals.begin(), focals.end());
    // The median sets the radius of the projection surface, so one badly estimated camera hardly
    // moves it: 480, 500, 520 and 700 give 510, where the mean would be 550.
    const double medianFocal = focals.size() % 2 == 1
                                   ? focals[focals.size() / 2]
                                   : (focals[focals.size() / 2 - 1] + focals[focals.size() / 2]) / 2.0;
    float warpedScale = float(medianFocal);
    if (m_options.direction != 2) {
        std::vector<cv::Mat> rotations;
        for (const cvd::CameraParams& camera : cameras)
            rotations.push_back(camera.R.clone());
        // Turns all cameras together by one common rotation, which straightens a wavy panorama
        // without changing how the images lie to one another.
        cvd::waveCorrect(rotations, m_options.direction == 1 ? cvd::WAVE_CORRECT_VERT : cvd::WAVE_CORRECT_HORIZ);
        for (std::size_t i = 0; i < cameras.size(); ++i)
            cameras[i].R = rotations[i];
    }

    // Seams and exposure gains on small copies.
    const cv::Ptr<cv::WarperCreator> creator = Warper();
    std::vector<cv::Point> corners(static_cast<std::size_t>(n));
    std::vector<cv::UMat> warpedMasks(static_cast<std::size_t>(n)), warpedLooks(static_cast<std::size_t>(n)), warpedFloats(static_cast<std::size_t>(n));
    {
        const cv::Ptr<cvd::RotationWarper> warper = creator->create(float(warpedScale * seamWorkAspect));
        for (int i = 0; i < n; ++i) {
            CheckCancel();
            cv::Mat look;
            cv::resize(looks[std::size_t(i)], look, cv::Size(), seamScale, seamScale, cv::INTER_LINEAR_EXACT);
            cv::Mat_<float> k;
            cameras[std::size_t(i)].K().convertTo(k, CV_32F);
            // Focal lengths and centre shrink with the picture, so both are scaled from work to
            // seam size; the last row of the matrix must stay 0, 0, 1. A focal length of 500
            // becomes about 408 with the factor 0.816.
            k(0, 0) *= float(seamWorkAspect);
            k(0, 2) *= float(seamWorkAspect);
            k(1, 1) *= float(seamWorkAspect);
            k(1, 2) *= float(seamWorkAspect);
            // Reflected borders keep black from being interpolated into the picture's edge. The
            // mask below uses nearest neighbour and a zero border instead, so it holds just 0 and
            // 255.
            corners[std::size_t(i)] = warper->warp(look, k, cameras[std::size_t(i)].R, cv::INTER_LINEAR,
                                                   cv::BORDER_REFLECT, warpedLooks[std::size_t(i)]);
            const cv::Mat mask(look.size(), CV_8U, cv::Scalar(255));
            warper->warp(mask, k, cameras[std::size_t(i)].R, cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                         warpedMasks[std::size_t(i)]);
            warpedLooks[std::size_t(i)].convertTo(warpedFloats[std::size_t(i)], CV_32F);
        }
    }
    Report(60);
    const int exposureKind = ExposureKind(m_options.exposureCompensation);
    const cv::Ptr<cvd::ExposureCompensator> compensator = cvd::ExposureCompensator::createDefault(exposureKind);
    // Must come before the seam search: gains are measured where images overlap, and the seam
    // finder then cuts those overlaps out of the same masks in place.
    compensator->feed(corners, warpedLooks, warpedMasks);
    Report(64);
    CheckCancel();
    // The finder takes floating-point pictures. From here on each mask marks the part of the
    // panorama its image supplies, and the masks are kept for composition.
    SeamFinder()->find(warpedFloats, corners, warpedMasks);
    warpedLooks.clear();
    warpedFloats.clear();
    Report(70);
    CheckCancel();

    // Composition at full size: the cameras are scaled from the work size.
    const double composeWorkAspect = 1.0 / workScale;
    // The surface must grow by the same factor as the cameras. With a work scale of 0.112, a focal
    // length of 500 becomes about 4472, and so does a scale of 500.
    warpedScale = float(warpedScale * composeWorkAspect);
    const cv::Ptr<cvd::RotationWarper> warper = creator->create(warpedScale);
    std::vector<cv::Size> sizes(static_cast<std::size_t>(n));
    double inputArea = 0.0;
    for (int i = 0; i < n; ++i) {
        cvd::CameraParams& camera = cameras[std::size_t(i)];
        camera.focal *= composeWorkAspect;
        camera.ppx *= composeWorkAspect;
        camera.ppy *= composeWorkAspect;
        cv::Mat k;
        camera.K().convertTo(k, CV_32F);
        // Computes the rectangle without warping a pixel, so an oversized result is found before
        // its memory is requested. The seam-size corners are replaced here by full-size ones.
        const cv::Rect roi = warper->warpRoi(images[std::size_t(i)].size(), k, camera.R);
        corners[std::size_t(i)] = roi.tl();
        sizes[std::size_t(i)] = roi.size();
        inputArea += double(images[std::size_t(i)].size().area());
    }
    const cv::Rect panorama = cvd::resultRoi(corners, sizes);
    // The product is taken in double because two int sides can overflow. Four inputs of 12
    // megapixels allow a panorama of up to 384 megapixels.
    if (panorama.width <= 0 || panorama.height <= 0 || double(panorama.width) * panorama.height > kMaxAreaGrowth * inputArea)
        return {};
    // OpenCV's remapping addresses rows and columns with 16-bit values.
    if (panorama.width >= SHRT_MAX || panorama.height >= SHRT_MAX)
        return {};
    for (const cv::Size& size : sizes)
        if (double(size.width) * size.height > kMaxAreaGrowth * inputArea || size.width >= SHRT_MAX ||
            size.height >= SHRT_MAX)
            return {};

    // The blenders take 16-bit signed samples: full-scale 16-bit samples are halved.
    const double toBlend = maxLevel > 32767 ? 0.5 : 1.0;
    // The side limits above keep the int area from overflowing. For 10000 by 4000 pixels at
    // strength 5 the width is about 316, whose base-2 logarithm of 8.3 leads to 8 bands below.
    const float blendWidth = float(std::sqrt(double(panorama.area())) * m_options.blendStrength / 100.0);
    cv::Ptr<cvd::Blender> blender;
    if (blendWidth < 1.f) {
        blender = cvd::Blender::createDefault(cvd::Blender::NO);
    } else {
        auto multiBand = cv::makePtr<cvd::MultiBandBlender>(false);
        multiBand->setNumBands(int(std::ceil(std::log(blendWidth) / std::log(2.0)) - 1.0));
        blender = multiBand;
    }
    blender->prepare(corners, sizes);
    // One image is warped, corrected and handed over at a time, so the full-size warped copies do
    // not pile up in memory.
    for (int i = 0; i < n; ++i) {
        CheckCancel();
        cv::Mat full = images[std::size_t(i)];
        if (full.channels() == 1)
            cv::cvtColor(full, full, cv::COLOR_GRAY2BGR);
        cv::Mat k;
        cameras[std::size_t(i)].K().convertTo(k, CV_32F);
        WarpedImage w = WarpWithMask(m_options.projection, warpedScale, k, cameras[std::size_t(i)].R,
                                     cv::Rect(corners[std::size_t(i)], sizes[std::size_t(i)]), full);
        cv::Mat& warped = w.pixels;
        cv::Mat& warpedMask = w.mask;
        ApplyGains(*compensator, exposureKind, i, corners[std::size_t(i)], warped, warpedMask);
        cv::Mat blendable;
        // Follows the gains, so they work on the full unsigned range. At half scale 65535 becomes
        // 32767, the largest value the blender's type holds, and returns as 65534.
        warped.convertTo(blendable, CV_16S, toBlend);
        warped.release();
        cv::Mat dilated, seam;
        // Growing the small seam mask by a pixel makes neighbouring masks overlap a little after
        // enlargement, so rounding leaves no gap along the seam.
        cv::dilate(warpedMasks[std::size_t(i)], dilated, cv::Mat());
        cv::resize(dilated, seam, warpedMask.size(), 0, 0, cv::INTER_LINEAR_EXACT);
        // The warped mask is 0 or 255, so the bitwise AND keeps the seam value inside the image,
        // soft edge included, and clears it outside.
        warpedMask &= seam;
        blender->feed(blendable, warpedMask, corners[std::size_t(i)]);
        Report(70 + 25 * (i + 1) / n);
    }
    CheckCancel();
    cv::Mat blended, blendedMask;
    blender->blend(blended, blendedMask);
    CheckCancel();
    Report(98);

    cv::Mat result;
    if (images[0].depth() == CV_16U) {
        blended.convertTo(result, CV_16U, 1.0 / toBlend);
        // Gains and blending can lift a sample above the range of the source, for example above
        // 4095 in 12-bit data; negative results were already cut to 0 by the conversion.
        cv::min(result, cv::Scalar::all(maxLevel), result);
    } else {
        blended.convertTo(result, CV_8U);
        if (grey)
            cv::cvtColor(result, result, cv::COLOR_BGR2GRAY);
    }
    return result;
}

StitchOptions ClampedOptions(std::int32_t projection, std::int32_t seamFinder, std::int32_t exposureCompensation,
                             std::int32_t bundleAdjustment, std::int32_t matchConfidence,
                             std::int32_t confidenceThreshold, std::int32_t blendStrength, std::int32_t matchStrength,
                             std::int32_t direction)
{
    StitchOptions o;
    // Relies on TransverseMercator being the last enumerator: a projection added after it would be
    // clamped away.
    o.projection = static_cast<Projection>(std::clamp(projection, 0, int(Projection::TransverseMercator)));
    o.seamFinder = std::clamp(seamFinder, 0, 3);
    o.exposureCompensation = std::clamp(exposureCompensation, 0, 2);
    o.bundleAdjustment = std::clamp(bundleAdjustment, 0, 1);
    o.matchConfidence = std::clamp(matchConfidence, 1, 100) / 100.0;
    // The lower limit of 1 percent matters: with a threshold of zero, unmatched pairs, whose
    // confidence is zero, would count as connected.
    o.confidenceThreshold = std::clamp(confidenceThreshold, 1, 100) / 100.0;
    o.blendStrength = std::clamp(blendStrength, 0, 100);
    o.matchStrength = std::clamp(matchStrength, 0, 100);
    o.direction = std::clamp(direction, 0, 2);
    return o;
}

} // namespace

extern "C" BITMAPINFOHEADER* olvo_stitch(std::int32_t projection, std::int32_t /*mode*/, std::int32_t seamFinder,
                                         std::int32_t exposureCompensation, std::int32_t bundleAdjustment,
                                         std::int32_t matchConfidence, std::int32_t confidenceThreshold,
                                         std::int32_t blendStrength, std::int32_t matchStrength,
                                         BITMAPINFOHEADER* const* images, std::int32_t count, std::int32_t direction,
                                         OlvoStitchProgress progress, void* user, const volatile std::int32_t* cancel)
{
    // Set inside the guarded call and returned after it, so bad input, a cancelled job or images
    // that do not fit together all give the caller null.
    BITMAPINFOHEADER* result = nullptr;
    Guarded([&]() -> std::int32_t {
        MergeForm form;
        std::vector<cv::Mat> pixels;
        if (!LoadInputs(images, count, pixels, form))
            return OSTIMAR_E_ARGUMENT;
        StitchJob job(ClampedOptions(projection, seamFinder, exposureCompensation, bundleAdjustment,
                                     matchConfidence, confidenceThreshold, blendStrength, matchStrength, direction),
                      progress, user, cancel);
        cv::Mat panorama;
        // Cancellation is caught here and turned into an ordinary failure code for Guarded.
        try {
            panorama = job.Run(std::move(pixels), form.maxLevel);
        } catch (const Cancelled&) {
            return OSTIMAR_E_ARGUMENT;
        }
        if (panorama.empty())
            return OSTIMAR_E_ARGUMENT;
        result = NewImage(images[0], panorama, form);
        if (!result)
            return OSTIMAR_E_MEMORY;
        // Sent after the output image exists, so a job that fails or is cancelled never reports
        // 100.
        job.Report(100);
        return 0;
    });
    return result;
}
