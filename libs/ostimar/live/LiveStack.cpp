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

cv::Mat Grey(const cv::Mat& frame)
{
    cv::Mat grey, f;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(f, CV_32F);
    return f;
}

cv::Mat Translated(const cv::Mat& picture, cv::Point2d by)
{
    const cv::Matx23d move(1, 0, by.x, 0, 1, by.y);
    cv::Mat out;
    cv::warpAffine(picture, out, move, picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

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
                std::sort(sides.begin(), sides.end());
                if (sides[2].first < kMinTriangleSide)
                    continue;
                Triangle t;
                t.vertices = {sides[0].second, sides[1].second, sides[2].second};
                t.shortRatio = sides[0].first / sides[2].first;
                t.middleRatio = sides[1].first / sides[2].first;
                t.longest = sides[2].first;
                const cv::Point2f a = stars[t.vertices[0]], b = stars[t.vertices[1]], c = stars[t.vertices[2]];
                t.clockwise = (b - a).cross(c - a) < 0;
                out.push_back(t);
            }
    return out;
}

} // namespace

std::vector<cv::Point2f> FindStars(const cv::Mat& grey, std::size_t limit)
{
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(), 1.0);
    cv::Scalar mean, deviation;
    cv::meanStdDev(smooth, mean, deviation);
    // The sky's level and noise, measured again without the brightest pixels.
    const cv::Mat sky = smooth < mean[0] + 3 * deviation[0];
    cv::meanStdDev(smooth, mean, deviation, sky);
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
        m_referenceGrey.release();
        m_referenceStars.clear();
        m_aligned = align;
    }

    const cv::Mat rows = frame.Rows();
    cv::Mat aligned;
    if (!align) {
        aligned = rows.clone();
    } else if (m_deepSky) {
        std::int32_t status = kStatusStacked;
        if (!AlignStars(rows, aligned, status)) {
            Report(status);
            return;
        }
    } else {
        AlignPlanet(rows, aligned);
    }
    if (StopRequested())
        return;

    cv::add(m_sum, aligned, m_sum, cv::noArray(), CV_32F);
    m_frames.push_back(aligned);
    const std::size_t number = std::size_t(std::clamp(m_number.load(), 1, 99));
    while (m_frames.size() > number) {
        cv::subtract(m_sum, m_frames.front(), m_sum, cv::noArray(), CV_32F);
        m_frames.pop_front();
    }

    m_output.resize(RowBytes(size.width, m_bitsPerPixel) * std::size_t(size.height));
    cv::Mat out(size, rows.type(), m_output.data(), RowBytes(size.width, m_bitsPerPixel));
    // The conversion rounds and clips at full scale (the additive sums).
    m_sum.convertTo(out, rows.type(), m_additive ? 1.0 : 1.0 / double(m_frames.size()));
    if (m_result && !StopRequested())
        m_result(m_context, m_output.data(), size.width, size.height, kStatusStacked, m_bitsPerPixel);
}

bool LiveStack::AlignPlanet(const cv::Mat& frame, cv::Mat& aligned)
{
    const cv::Mat grey = Grey(frame);
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 0);
    double low = 0, high = 0;
    cv::minMaxLoc(smooth, &low, &high);
    const double threshold = 0.5 * (cv::mean(smooth)[0] + high);
    const cv::Moments m = cv::moments(smooth > threshold, true);
    if (m.m00 <= 0) {
        aligned = frame.clone(); // nothing bright enough to follow
        return true;
    }
    const cv::Point2d centre(m.m10 / m.m00, m.m01 / m.m00);
    if (m_referenceGrey.empty()) {
        m_referenceGrey = grey;
        m_referenceCentre = centre;
        cv::createHanningWindow(m_window, grey.size(), CV_32F);
        aligned = frame.clone();
        return true;
    }
    // frame(p) shows what the reference shows at p + (reference centre - centre).
    cv::Point2d move = m_referenceCentre - centre;
    const merge::ShiftEstimate rest = merge::EstimateShift(m_referenceGrey, Translated(grey, move), m_window);
    if (std::hypot(rest.shift.x, rest.shift.y) <= kMaxPlanetRefinement)
        move -= rest.shift;
    aligned = Translated(frame, move);
    return true;
}

bool LiveStack::AlignStars(const cv::Mat& frame, cv::Mat& aligned, std::int32_t& status)
{
    const std::vector<cv::Point2f> stars = FindStars(Grey(frame), kStarsUsed);
    if (stars.size() < kMinStars) {
        status = kStatusFewStars;
        return false;
    }
    if (m_referenceStars.empty()) {
        m_referenceStars = stars;
        aligned = frame.clone();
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
    const int kept = int(std::count(inliers.begin(), inliers.end(), 1));
    // Chance agreements of an unrelated field are few; a true match carries most pairs.
    if (transform.empty() || kept < std::max<int>(kMinInliers, int(pairs.size()) / 3)) {
        status = kStatusNoMatch;
        return false;
    }
    const double scale = std::hypot(transform.at<double>(0, 0), transform.at<double>(1, 0));
    if (std::abs(scale - 1.0) > kMaxScaleChange) {
        status = kStatusNoMatch;
        return false;
    }
    cv::warpAffine(frame, aligned, transform, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return true;
}

} // namespace ostimar::live
