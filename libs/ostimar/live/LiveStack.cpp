/*
 * Keeps a running sum of the latest frames and reports the sum or the average after each one it
 * accepts. Process compares the frame with the first one's size and depth, lines it up with a
 * reference (by stars, by the bright disc, or not at all), adds it, subtracts the frames that fall
 * out of the window and calls back with the result. Star alignment goes from FindStars through
 * MatchStars to a fitted transform; a frame that fails it is reported and leaves the sum
 * untouched. The reference serves the whole stack, even after its own frame has left the window.
 */
#include "libs/ostimar/live/LiveStack.h"

#include "libs/ostimar/merge/Registration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace ostimar::live {

namespace {

constexpr std::int32_t kStatusStacked = 0;
constexpr std::int32_t kStatusUnusable = 1;
constexpr std::int32_t kStatusFewStars = 2;
constexpr std::int32_t kStatusNoMatch = 3;

// Stars: fewer than this cannot be aligned; this many of the brightest are used.
constexpr std::size_t kMinStars = 4;
constexpr std::size_t kStarsUsed = 40;
// The number of triangles grows with the cube of the stars: 30 give 4060, while all 40 would give
// 9880.
constexpr std::size_t kStarsMatched = 30;
// A star stands this many noise deviations above the sky.
constexpr double kStarSigmas = 5.0;
// Triangles: shape tolerance, smallest longest side (pixels), scale range.
constexpr double kShapeTolerance = 0.01;
constexpr double kMinTriangleSide = 10.0;
constexpr double kMaxScaleChange = 0.05;
// A fitted transform needs this many stars within kInlierPixels.
constexpr int kMinInliers = 4;
constexpr double kInlierPixels = 2.0;
// The phase correlation may move a planet this far past its centroid.
constexpr double kMaxPlanetRefinement = 3.0;

// A planet is refined by phase correlation over at most this much around it,
// this far inside the frame's edges.
constexpr int kPlanetWindow = 256;
constexpr int kPlanetMargin = 16;

// A triangle described by what shift, rotation and uniform scale leave alone: the ratios of its
// sides and its sense of turning. Sides of 30, 40 and 50 give 0.6 and 0.8. The longest side is
// kept to limit the change of scale.
struct Triangle
{
    std::array<int, 3> vertices; // opposite the shortest, middle and longest side
    double shortRatio, middleRatio, longest;
    bool clockwise;
};

std::vector<Triangle> Triangles(const std::vector<cv::Point2f>& stars)
{
    std::vector<Triangle> out;
    const int n = int(std::min(stars.size(), kStarsMatched));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                // side s is opposite vertex s
                std::array<std::pair<double, int>, 3> sides{
                    std::pair{cv::norm(stars[j] - stars[k]), i}, std::pair{cv::norm(stars[i] - stars[k]), j},
                    std::pair{cv::norm(stars[i] - stars[j]), k}};
                // Sorting carries each vertex along with its opposite side, so the same index in
                // two similar triangles names matching corners.
                std::sort(sides.begin(), sides.end());
                // Ratios of small triangles swing with small errors: one pixel on a side of 10 is
                // already 0.1, ten times the tolerance.
                if (sides[2].first < kMinTriangleSide)
                    continue;
                Triangle t;
                t.vertices = {sides[0].second, sides[1].second, sides[2].second};
                t.shortRatio = sides[0].first / sides[2].first;
                t.middleRatio = sides[1].first / sides[2].first;
                t.longest = sides[2].first;
                const cv::Point2f a = stars[t.vertices[0]], b = stars[t.vertices[1]], c = stars[t.vertices[2]];
                // A mirrored triangle has the same ratios; the sign of the cross product tells it
                // apart.
                t.clockwise = (b - a).cross(c - a) < 0;
                out.push_back(t);
            }
    return out;
}

} // namespace

// Returns star centres, brightest first, an order that the later cut to kStarsMatched relies on.
// The input must be CV_32F, since the smoothed rows are read as float.
std::vector<cv::Point2f> FindStars(const cv::Mat& grey, std::size_t limit)
{
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(), 1.0);
    cv::Scalar mean, deviation;
    cv::meanStdDev(smooth, mean, deviation);
    // The sky's level and noise, measured again without the brightest pixels.
    const cv::Mat sky = smooth < mean[0] + 3 * deviation[0];
    cv::meanStdDev(smooth, mean, deviation, sky);
    // The threshold lies at least one level above the sky: a sky of 20 with deviation 2 gives 30,
    // with deviation 0.1 it gives 21.
    const double threshold = mean[0] + std::max(kStarSigmas * deviation[0], 1.0);

    cv::Mat peaks;
    cv::dilate(smooth, peaks, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    struct Found
    {
        cv::Point2f centre;
        float level;
    };
    std::vector<Found> found;
    for (int y = 2; y < smooth.rows - 2; ++y) {
        const float* row = smooth.ptr<float>(y);
        const float* top = peaks.ptr<float>(y);
        for (int x = 2; x < smooth.cols - 2; ++x) {
            if (row[x] < threshold || row[x] < top[x])
                continue;
            // Centre of brightness above the sky in the 5 x 5 around the peak.
            double sum = 0, sx = 0, sy = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const double w = std::max(0.0, double(smooth.at<float>(y + dy, x + dx)) - mean[0]);
                    sum += w;
                    sx += w * dx;
                    sy += w * dy;
                }
            // The peak itself lies above the sky's mean, so sum is not zero.
            const cv::Point2f centre(float(x + sx / sum), float(y + sy / sum));
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const Found& f) { return cv::norm(f.centre - centre) < 3.0; });
            if (!seen)
                found.push_back({centre, float(sum)}); // by flux: saturated stars still differ
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.level > b.level; });
    std::vector<cv::Point2f> stars;
    for (std::size_t i = 0; i < found.size() && i < limit; ++i)
        stars.push_back(found[i].centre);
    return stars;
}

// Returns pairs (index in reference, index in frame) found by voting: two triangles of like shape,
// turning sense and size vote for their three corner pairs. True pairs share many triangles and so
// gather votes. Several frame stars may name the same reference star, and the list may be empty.
std::vector<std::pair<int, int>> MatchStars(const std::vector<cv::Point2f>& reference,
                                            const std::vector<cv::Point2f>& frame)
{
    const std::vector<Triangle> ours = Triangles(reference), theirs = Triangles(frame);
    const int nr = int(std::min(reference.size(), kStarsMatched)), nf = int(std::min(frame.size(), kStarsMatched));
    std::vector<int> votes(std::size_t(nr) * std::size_t(nf), 0);
    std::vector<Triangle> sorted = ours;
    const auto byShortRatio = [](const Triangle& a, const Triangle& b) { return a.shortRatio < b.shortRatio; };
    std::sort(sorted.begin(), sorted.end(), byShortRatio);
    for (const Triangle& t : theirs) {
        Triangle low = t;
        low.shortRatio -= kShapeTolerance;
        // The sort confines the search to the tolerance: for a short ratio of 0.60 it starts at
        // 0.59 and ends past 0.61.
        for (auto r = std::lower_bound(sorted.begin(), sorted.end(), low, byShortRatio);
             r != sorted.end() && r->shortRatio <= t.shortRatio + kShapeTolerance; ++r) {
            if (std::abs(t.middleRatio - r->middleRatio) > kShapeTolerance || t.clockwise != r->clockwise ||
                std::abs(t.longest / r->longest - 1.0) > kMaxScaleChange)
                continue;
            for (int v = 0; v < 3; ++v)
                ++votes[std::size_t(r->vertices[v]) * nf + t.vertices[v]];
        }
    }
    std::vector<std::pair<int, int>> pairs;
    for (int f = 0; f < nf; ++f) {
        // Starting at 1 demands at least two votes; on a tie the reference star with the lower
        // index, the brighter one, stays.
        int best = -1, bestVotes = 1;
        for (int r = 0; r < nr; ++r)
            if (votes[std::size_t(r) * nf + f] > bestVotes) {
                bestVotes = votes[std::size_t(r) * nf + f];
                best = r;
            }
        if (best >= 0)
            pairs.emplace_back(best, f);
    }
    return pairs;
}

// Mode 1 adds and any other averages; type 2 aligns by stars and any other by the planet.
LiveStack::LiveStack(std::int32_t mode, std::int32_t type, OstimarLiveStackResult result, void* context)
    : LiveObject(Kind::Stack), m_additive(mode == 1), m_deepSky(type == 2), m_result(result), m_context(context)
{
}

LiveStack::~LiveStack()
{
    Stop();
}

void LiveStack::Report(std::int32_t status)
{
    if (m_result && !StopRequested())
        m_result(m_context, nullptr, 0, 0, status, 0);
}

void LiveStack::Failed(bool)
{
    Report(kStatusUnusable);
}

void LiveStack::Process(Frame& frame)
{
    if (frame.bitsPerPixel == 0) {
        Report(kStatusUnusable);
        return;
    }
    const cv::Size size(frame.width, frame.height);
    if (m_size.empty()) {
        m_size = size;
        m_bitsPerPixel = frame.bitsPerPixel;
    } else if (size != m_size || frame.bitsPerPixel != m_bitsPerPixel) {
        Report(kStatusUnusable);
        return;
    }
    const bool align = m_align;
    if (align != m_aligned || m_sum.empty()) {
        // Frames aligned and frames as they came do not mix: a new stack begins.
        m_frames.clear();
        m_sum = cv::Mat::zeros(size, CV_32FC3);
        m_haveReference = false;
        m_referenceStars.clear();
        m_aligned = align;
    }

    const cv::Mat rows = frame.Rows();
    if (!align) {
        rows.copyTo(m_slot);
    } else if (m_deepSky) {
        std::int32_t status = kStatusStacked;
        if (!AlignStars(rows, m_slot, status)) {
            Report(status);
            return;
        }
    } else {
        AlignPlanet(rows, m_slot);
    }
    if (StopRequested())
        return;

    // Frames hold whole levels, and 99 times 65535 is 6487965, below the 2^24 up to which a float
    // holds whole numbers exactly. Subtracting a frame later therefore removes it without residue.
    cv::add(m_sum, m_slot, m_sum, cv::noArray(), CV_32F);
    m_frames.push_back(std::move(m_slot));
    m_slot = cv::Mat();
    // At least 1, so the newest frame stays and the average does not divide by zero. If the
    // setting falls from 10 to 3, the loop drops eight of the eleven frames.
    const std::size_t number = std::size_t(std::clamp(m_number.load(), 1, 99));
    while (m_frames.size() > number) {
        cv::subtract(m_sum, m_frames.front(), m_sum, cv::noArray(), CV_32F);
        m_slot = std::move(m_frames.front()); // its memory takes the next frame
        m_frames.pop_front();
    }

    m_output.resize(RowBytes(size.width, m_bitsPerPixel) * std::size_t(size.height));
    cv::Mat out(size, rows.type(), m_output.data(), RowBytes(size.width, m_bitsPerPixel));
    // The conversion rounds and clips at full scale (the additive sums).
    m_sum.convertTo(out, rows.type(), m_additive ? 1.0 : 1.0 / double(m_frames.size()));
    if (m_result && !StopRequested())
        m_result(m_context, m_output.data(), size.width, size.height, kStatusStacked, m_bitsPerPixel);
}

const cv::Mat& LiveStack::Grey(const cv::Mat& frame)
{
    cv::cvtColor(frame, m_grey8, cv::COLOR_BGR2GRAY);
    m_grey8.convertTo(m_grey, CV_32F);
    return m_grey;
}

// Moves the frame so that its bright area lies where the reference's does: first by the centroid,
// then, where the window allows, by phase correlation. The first frame with a bright area becomes
// the reference; one without is stacked as it came.
void LiveStack::AlignPlanet(const cv::Mat& frame, cv::Mat& aligned)
{
    const cv::Mat& grey = Grey(frame);
    cv::GaussianBlur(grey, m_smooth, cv::Size(5, 5), 0);
    double low = 0, high = 0;
    cv::minMaxLoc(m_smooth, &low, &high);
    // Halfway between mean and peak: 20 and 200 give 110. In a flat picture nothing exceeds it,
    // and the mask stays empty.
    cv::compare(m_smooth, 0.5 * (cv::mean(m_smooth)[0] + high), m_mask, cv::CMP_GT);
    const cv::Moments m = cv::moments(m_mask, true);
    if (m.m00 <= 0) {
        frame.copyTo(aligned); // nothing bright enough to follow
        return;
    }
    const cv::Point2d centre(m.m10 / m.m00, m.m01 / m.m00);
    if (!m_haveReference) {
        m_haveReference = true;
        m_referenceCentre = centre;
        // The window leaves the margin free on each side, so the planet may drift that far and the
        // shifted window still fits the frame.
        const cv::Size size(std::min(kPlanetWindow, grey.cols - 2 * kPlanetMargin),
                            std::min(kPlanetWindow, grey.rows - 2 * kPlanetMargin));
        m_crop = cv::Rect();
        if (size.width >= 16 && size.height >= 16) {
            const cv::Point corner(
                std::clamp(int(centre.x) - size.width / 2, kPlanetMargin, grey.cols - kPlanetMargin - size.width),
                std::clamp(int(centre.y) - size.height / 2, kPlanetMargin, grey.rows - kPlanetMargin - size.height));
            m_crop = cv::Rect(corner, size);
            m_referenceCrop = grey(m_crop).clone();
            cv::createHanningWindow(m_window, size, CV_32F);
        }
        frame.copyTo(aligned);
        return;
    }
    // frame(p) shows what the reference shows at p + move: aligned(p) = frame(p - move).
    cv::Point2d move = m_referenceCentre - centre;
    const cv::Point whole(int(std::lround(move.x)), int(std::lround(move.y)));
    const cv::Rect there = m_crop - whole;
    if (!m_crop.empty() && (there & cv::Rect(0, 0, grey.cols, grey.rows)) == there) {
        const merge::ShiftEstimate rest = merge::EstimateShift(m_referenceCrop, grey(there), m_window);
        const cv::Point2d refined = cv::Point2d(whole) + rest.shift;
        // A centroid move of 10.4 accepts a refined 10.9; a refined 15 is discarded and the
        // centroid's move is kept.
        if (cv::norm(refined - move) <= kMaxPlanetRefinement)
            move = refined;
    }
    const cv::Matx23d translation(1, 0, move.x, 0, 1, move.y);
    // The matrix maps frame positions to aligned ones, and warpAffine inverts it. Replicated edges
    // fill the uncovered strip, where black would darken the average.
    cv::warpAffine(frame, aligned, translation, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

// The first frame with enough stars becomes the reference and is taken unchanged. On failure
// status holds the reason and aligned is left as it was.
bool LiveStack::AlignStars(const cv::Mat& frame, cv::Mat& aligned, std::int32_t& status)
{
    const std::vector<cv::Point2f> stars = FindStars(Grey(frame), kStarsUsed);
    if (stars.size() < kMinStars) {
        status = kStatusFewStars;
        return false;
    }
    if (m_referenceStars.empty()) {
        m_referenceStars = stars;
        frame.copyTo(aligned);
        return true;
    }
    const auto pairs = MatchStars(m_referenceStars, stars);
    if (int(pairs.size()) < kMinInliers) {
        status = kStatusNoMatch;
        return false;
    }
    std::vector<cv::Point2f> from, to;
    for (const auto& [r, f] : pairs) {
        to.push_back(m_referenceStars[std::size_t(r)]);
        from.push_back(stars[std::size_t(f)]);
    }
    std::vector<std::uint8_t> inliers;
    const cv::Mat transform =
        cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, kInlierPixels, 2000, 0.99, 10);
    // Of 30 pairs 10 must be inliers; for 9 pairs a third would be 3, so the floor of 4 applies.
    const int kept = int(std::count(inliers.begin(), inliers.end(), 1));
    // Chance agreements of an unrelated field are few; a true match carries most pairs.
    if (transform.empty() || kept < std::max<int>(kMinInliers, int(pairs.size()) / 3)) {
        status = kStatusNoMatch;
        return false;
    }
    // The first column is the scale times (cos, sin) of the rotation, so its length is the scale;
    // 0.95 to 1.05 passes.
    const double scale = std::hypot(transform.at<double>(0, 0), transform.at<double>(1, 0));
    if (std::abs(scale - 1.0) > kMaxScaleChange) {
        status = kStatusNoMatch;
        return false;
    }
    cv::warpAffine(frame, aligned, transform, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return true;
}

} // namespace ostimar::live
