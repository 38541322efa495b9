#include "libs/ostimar/segm/SegmObjects.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostimar::segm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Radius of the least-squares circle through the points (x² + y² + Dx + Ey + F =
// 0); 0 when they do not define one.
double FittedRadius(const std::vector<cv::Point>& points)
{
    if (points.size() < 3)
        return 0;
    // Centred coordinates keep the sums small.
    double mx = 0, my = 0;
    for (const cv::Point& p : points)
        mx += p.x, my += p.y;
    mx /= double(points.size());
    my /= double(points.size());
    cv::Matx33d a = cv::Matx33d::zeros();
    cv::Vec3d b(0, 0, 0);
    for (const cv::Point& p : points) {
        const double x = p.x - mx, y = p.y - my, z = -(x * x + y * y);
        const cv::Vec3d row(x, y, 1);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                a(i, j) += row[i] * row[j];
            b[i] += row[i] * z;
        }
    }
    cv::Vec3d s;
    if (!cv::solve(a, b, s, cv::DECOMP_CHOLESKY))
        return 0;
    const double r2 = (s[0] * s[0] + s[1] * s[1]) / 4 - s[2];
    return r2 > 0 && std::isfinite(r2) ? std::sqrt(r2) : 0;
}

// The fitted shape of an object: circle radius, or ellipse semi-axes (larger
// first). Objects too small or too thin to fit take the circle of their area.
void FitShape(const std::vector<cv::Point>& outer, double area, std::int32_t shape, CountObject& object)
{
    const float areaRadius = float(std::sqrt(std::max(area, 0.0) / kPi));
    if (shape == 1) {
        const double r = FittedRadius(outer);
        object.shapeA = r > 0 ? float(r) : areaRadius;
    } else if (shape == 2) {
        object.shapeA = object.shapeB = areaRadius;
        if (outer.size() >= 5) {
            try {
                const cv::RotatedRect e = cv::fitEllipse(outer);
                const double a = std::max(e.size.width, e.size.height) / 2.0;
                const double b = std::min(e.size.width, e.size.height) / 2.0;
                // A degenerate fit (a straight object) answers with no usable axes.
                if (std::isfinite(a) && std::isfinite(b) && b > 0 && a <= double(outer.size())) {
                    object.shapeA = float(a);
                    object.shapeB = float(b);
                }
            } catch (const cv::Exception&) {
            }
        }
    }
}

// Fills one contour of the list (or draws its edge). cv::drawContours sets up a
// header for every contour of the list it is given on each call, so with thousands
// of objects the outlines are handed over one at a time.
void DrawOne(cv::Mat& mask, const std::vector<cv::Point>& contour, const cv::Scalar& value, int thickness,
             const cv::Point& shift)
{
    const std::vector<cv::Mat> one{cv::Mat(contour)}; // a header on the points, not a copy
    cv::drawContours(mask, one, 0, value, thickness, cv::LINE_8, cv::noArray(), 0, shift);
}

// The pixels of the object of outer contour `outer` within its box: the filled
// outline, less its holes (whose edge pixels are the object's own), limited to
// the traced mask.
cv::Mat ObjectMask(const std::vector<std::vector<cv::Point>>& contours, const std::vector<cv::Vec4i>& hierarchy,
                   int outer, const cv::Rect& box, const cv::Mat& traced)
{
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8UC1);
    const cv::Point shift = -box.tl();
    DrawOne(mask, contours[std::size_t(outer)], cv::Scalar(255), cv::FILLED, shift);
    const int firstHole = hierarchy.empty() ? -1 : hierarchy[std::size_t(outer)][2];
    if (firstHole < 0)
        return mask;
    for (int hole = firstHole; hole >= 0; hole = hierarchy[std::size_t(hole)][0]) {
        DrawOne(mask, contours[std::size_t(hole)], cv::Scalar(0), cv::FILLED, shift);
        DrawOne(mask, contours[std::size_t(hole)], cv::Scalar(255), 1, shift);
    }
    cv::bitwise_and(mask, traced(box), mask);
    return mask;
}

// Pixel count, centre (picture rows) and sum of (30 R + 59 G + 11 B) of the
// object's input pixels.
struct PixelSums
{
    std::int64_t count = 0;
    double x = 0, y = 0;
    std::int64_t grey = 0;
};

template <class Sample>
PixelSums SumPixels(const cv::Mat& mask, const cv::Rect& box, const cv::Mat& bgr)
{
    PixelSums s;
    std::int64_t sx = 0, sy = 0;
    for (int y = 0; y < box.height; ++y) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        const Sample* p = bgr.ptr<Sample>(box.y + y) + 3 * box.x;
        std::int64_t rowCount = 0;
        for (int x = 0; x < box.width; ++x) {
            if (!m[x])
                continue;
            const Sample* q = p + 3 * x;
            s.grey += 30 * std::int64_t(q[2]) + 59 * std::int64_t(q[1]) + 11 * std::int64_t(q[0]);
            sx += x;
            ++rowCount;
        }
        s.count += rowCount;
        sy += rowCount * y;
    }
    if (s.count > 0) {
        s.x = box.x + double(sx) / double(s.count);
        s.y = box.y + double(sy) / double(s.count);
    }
    return s;
}

} // namespace

void FillHoles(cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(mask, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    // The outer contours run through the centres of the objects' edge pixels, so
    // filling them adds exactly the enclosed pixels. They enclose no pixel of each
    // other, so they are filled one by one (all at once takes seconds for
    // thousands of objects).
    for (const std::vector<cv::Point>& contour : outer)
        DrawOne(mask, contour, cv::Scalar(255), cv::FILLED, cv::Point());
}

void Paint(const CategoryOutcome& outcome, const cv::Scalar& colour, cv::Mat& picture)
{
    for (const ObjectPixels& o : outcome.filled)
        picture(o.box).setTo(colour, o.mask);
    // Consecutive contour points are neighbours or ends of straight runs, so a
    // 1-pixel polyline through them paints exactly the edge pixels.
    if (!outcome.outlines.empty())
        cv::drawContours(picture, outcome.outlines, -1, colour, 1, cv::LINE_8);
}

void PaintBottomUp(const CategoryOutcome& outcome, const cv::Scalar& colour, cv::Mat& stored)
{
    const int bottom = stored.rows - 1;
    cv::Mat flipped;
    for (const ObjectPixels& o : outcome.filled) {
        cv::flip(o.mask, flipped, 0);
        stored(cv::Rect(o.box.x, bottom - (o.box.y + o.box.height - 1), o.box.width, o.box.height))
            .setTo(colour, flipped);
    }
    if (outcome.outlines.empty())
        return;
    // The outlines are runs along rows, columns and diagonals, which a line paints
    // alike in either direction: turned over, they paint the turned-over pixels.
    std::vector<std::vector<cv::Point>> turned(outcome.outlines.size());
    for (std::size_t i = 0; i < turned.size(); ++i) {
        turned[i].reserve(outcome.outlines[i].size());
        for (const cv::Point& p : outcome.outlines[i])
            turned[i].emplace_back(p.x, bottom - p.y);
    }
    cv::drawContours(stored, turned, -1, colour, 1, cv::LINE_8);
}

CategoryOutcome CountObjects(const cv::Mat& rawMask, const cv::Mat& bgr, const CountConditions& conditions,
                             const SegmRenderBlock& render)
{
    CategoryOutcome out;
    if (rawMask.empty() || conditions.region.empty())
        return out;
    const SegmSettings& settings = conditions.settings;
    const cv::Rect whole(0, 0, rawMask.cols, rawMask.rows);

    // The objects are the 8-connected components of the traced mask, found by their
    // outlines. Without split lines or a region the method's mask is traced as it
    // is: its holes are either kept or left out with the inner outlines. Otherwise
    // the holes are filled first, the lines cut, and the region applied.
    cv::Mat traced = rawMask;
    if (!conditions.splits.empty() || conditions.region != whole) {
        traced = rawMask.clone();
        if (!settings.withholes)
            FillHoles(traced);
        // 4-connected lines: no 8-connected object crosses them.
        for (const std::vector<cv::Point>& line : conditions.splits)
            cv::polylines(traced, line, false, cv::Scalar(0), 1, cv::LINE_4);
    }
    // Holes the traced mask still has are real: kept ones, or cut out by lines.
    const bool holes = settings.withholes || !conditions.splits.empty();
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(traced(conditions.region), contours, hierarchy, holes ? cv::RETR_CCOMP : cv::RETR_EXTERNAL,
                     settings.shape ? cv::CHAIN_APPROX_NONE : cv::CHAIN_APPROX_SIMPLE, conditions.region.tl());

    struct Found
    {
        CountObject object;
        ObjectPixels pixels;
        int contour;
        double x, y; // centre, picture rows
    };
    // Each object is measured on its own, so the outlines are shared among the
    // threads; the kept ones are then taken in the order of the outlines, as one
    // thread would have found them.
    std::vector<Found> measured(contours.size());
    std::vector<char> keep(contours.size(), 0);
    ParallelFor(cv::Range(0, int(contours.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            const std::size_t i = std::size_t(k);
            if (hierarchy[i][3] >= 0 || contours[i].empty())
                continue; // a hole: measured with its object
            double area = cv::contourArea(contours[i]);
            for (int hole = hierarchy[i][2]; hole >= 0; hole = hierarchy[std::size_t(hole)][0])
                area -= cv::contourArea(contours[std::size_t(hole)]);
            area = std::max(area, 0.0);
            const double perimeter = cv::arcLength(contours[i], true);
            if (area < render.smallestArea || area > render.largestArea || perimeter < render.smallestPerimeter ||
                perimeter > render.largestPerimeter)
                continue;
            const cv::Rect box = cv::boundingRect(contours[i]);
            cv::Mat mask = ObjectMask(contours, hierarchy, int(i), box, traced);
            const PixelSums sums = bgr.depth() == CV_8U ? SumPixels<std::uint8_t>(mask, box, bgr)
                                                        : SumPixels<std::uint16_t>(mask, box, bgr);
            if (sums.count == 0)
                continue;
            Found& f = measured[i];
            f.object.labelX = float(sums.x);
            f.object.labelY = float(double(rawMask.rows - 1) - sums.y);
            f.object.meanIntensity = double(sums.grey) / (100.0 * double(sums.count));
            f.object.area = area;
            f.object.perimeter = perimeter;
            FitShape(contours[i], area, settings.shape, f.object);
            f.pixels = {box, std::move(mask)};
            f.contour = int(i);
            f.x = sums.x;
            f.y = sums.y;
            keep[i] = 1;
        }
    });
    std::vector<Found> found;
    found.reserve(std::size_t(std::count(keep.begin(), keep.end(), char(1))));
    for (std::size_t i = 0; i < measured.size(); ++i)
        if (keep[i])
            found.push_back(std::move(measured[i]));
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });

    out.objects.reserve(found.size());
    for (Found& f : found) {
        out.objects.push_back(f.object);
        if (settings.os == 1) {
            out.filled.push_back(std::move(f.pixels));
        } else if (settings.os == 0) {
            out.outlines.push_back(std::move(contours[std::size_t(f.contour)]));
            if (holes)
                for (int h = hierarchy[std::size_t(f.contour)][2]; h >= 0; h = hierarchy[std::size_t(h)][0])
                    out.outlines.push_back(std::move(contours[std::size_t(h)]));
        }
    }
    return out;
}

} // namespace ostimar::segm
