#include "libs/ostimar/segm/SegmObjects.h"

#include "libs/ostimar/segm/SegmPixels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostimar::segm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The outline of one object: area inside the outer contour less that of its holes,
// and the outer contour's length.
struct Outline
{
    int contour = -1; // index of the outer contour, -1 when the object has none
    double area = 0;
    double perimeter = 0;
};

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
void FitShape(const std::vector<cv::Point>* outer, double area, std::int32_t shape, CountObject& object)
{
    const float areaRadius = float(std::sqrt(std::max(area, 0.0) / kPi));
    if (shape == 1) {
        const double r = outer ? FittedRadius(*outer) : 0;
        object.shapeA = r > 0 ? float(r) : areaRadius;
    } else if (shape == 2) {
        object.shapeA = object.shapeB = areaRadius;
        if (outer && outer->size() >= 5) {
            try {
                const cv::RotatedRect e = cv::fitEllipse(*outer);
                const double a = std::max(e.size.width, e.size.height) / 2.0;
                const double b = std::min(e.size.width, e.size.height) / 2.0;
                // A degenerate fit (a straight object) answers with no usable axes.
                const double span = double(outer->size());
                if (std::isfinite(a) && std::isfinite(b) && b > 0 && a <= span) {
                    object.shapeA = float(a);
                    object.shapeB = float(b);
                }
            } catch (const cv::Exception&) {
            }
        }
    }
}

// Sums of (30 R + 59 G + 11 B) of the input pixels of each label.
template <class Sample>
std::vector<std::int64_t> GreySums(const cv::Mat& labels, const cv::Mat& bgr, int count)
{
    std::vector<std::int64_t> sums(std::size_t(count), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        const Sample* s = bgr.ptr<Sample>(y);
        for (int x = 0; x < labels.cols; ++x, s += 3)
            if (l[x] > 0)
                sums[std::size_t(l[x])] += 30 * std::int64_t(s[2]) + 59 * std::int64_t(s[1]) + 11 * std::int64_t(s[0]);
    }
    return sums;
}

cv::Mat PaintMask(const cv::Mat& labels, const std::vector<std::uint8_t>& kept, std::int32_t os)
{
    cv::Mat paint(labels.size(), CV_8UC1);
    cv::parallel_for_(cv::Range(0, labels.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const int* l = labels.ptr<int>(y);
            std::uint8_t* p = paint.ptr<std::uint8_t>(y);
            for (int x = 0; x < labels.cols; ++x)
                p[x] = kept[std::size_t(l[x])];
        }
    });
    if (os == 0) {
        // The outline: object pixels with a 4-neighbour outside the object. Objects
        // are 8-connected components, so two of them never share such a neighbour.
        cv::Mat inner;
        cv::erode(paint, inner, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}), {-1, -1}, 1,
                  cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::subtract(paint, inner, paint);
    }
    return paint;
}

} // namespace

void FillHoles(cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(mask, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    // The outer contours run through the centres of the objects' edge pixels, so
    // filling them adds exactly the enclosed pixels.
    cv::drawContours(mask, outer, -1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
}

CategoryOutcome CountObjects(const cv::Mat& rawMask, const cv::Mat& bgr, const CountConditions& conditions,
                             const SegmRenderBlock& render)
{
    CategoryOutcome out;
    if (rawMask.empty() || conditions.region.empty())
        return out;
    const SegmSettings& settings = conditions.settings;
    const cv::Rect whole(0, 0, rawMask.cols, rawMask.rows);

    cv::Mat mask = rawMask.clone();
    if (!settings.withholes)
        FillHoles(mask);
    // 4-connected lines: no 8-connected object crosses them.
    for (const std::vector<cv::Point>& line : conditions.splits)
        cv::polylines(mask, line, false, cv::Scalar(0), 1, cv::LINE_4);
    if (conditions.region != whole) {
        cv::Mat limited = cv::Mat::zeros(mask.size(), CV_8UC1);
        mask(conditions.region).copyTo(limited(conditions.region));
        mask = limited;
    }

    cv::Mat labels, stats, centroids;
    const int labelCount = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    if (labelCount <= 1)
        return out;

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP,
                     settings.shape ? cv::CHAIN_APPROX_NONE : cv::CHAIN_APPROX_SIMPLE);
    std::vector<Outline> outlines(static_cast<std::size_t>(labelCount));
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (hierarchy[i][3] >= 0 || contours[i].empty())
            continue; // a hole: counted with its object
        const int label = labels.at<int>(contours[i].front());
        Outline& o = outlines[std::size_t(label)];
        o.contour = int(i);
        o.area = cv::contourArea(contours[i]);
        o.perimeter = cv::arcLength(contours[i], true);
        for (int hole = hierarchy[i][2]; hole >= 0; hole = hierarchy[std::size_t(hole)][0])
            o.area -= cv::contourArea(contours[std::size_t(hole)]);
        o.area = std::max(o.area, 0.0);
    }

    std::vector<std::uint8_t> kept(static_cast<std::size_t>(labelCount), 0);
    std::vector<int> keptLabels;
    for (int label = 1; label < labelCount; ++label) {
        const Outline& o = outlines[std::size_t(label)];
        if (o.area < render.smallestArea || o.area > render.largestArea || o.perimeter < render.smallestPerimeter ||
            o.perimeter > render.largestPerimeter)
            continue;
        kept[std::size_t(label)] = 255;
        keptLabels.push_back(label);
    }
    if (keptLabels.empty())
        return out;

    const std::vector<std::int64_t> sums = bgr.depth() == CV_8U ? GreySums<std::uint8_t>(labels, bgr, labelCount)
                                                                 : GreySums<std::uint16_t>(labels, bgr, labelCount);
    std::sort(keptLabels.begin(), keptLabels.end(), [&](int a, int b) {
        const double ya = centroids.at<double>(a, 1), yb = centroids.at<double>(b, 1);
        if (ya != yb)
            return ya < yb;
        return centroids.at<double>(a, 0) < centroids.at<double>(b, 0);
    });
    out.objects.reserve(keptLabels.size());
    for (int label : keptLabels) {
        const Outline& o = outlines[std::size_t(label)];
        const int pixels = stats.at<int>(label, cv::CC_STAT_AREA);
        CountObject object{};
        object.labelX = float(centroids.at<double>(label, 0));
        object.labelY = float(double(mask.rows - 1) - centroids.at<double>(label, 1));
        object.meanIntensity = double(sums[std::size_t(label)]) / (100.0 * pixels);
        object.area = o.area;
        object.perimeter = o.perimeter;
        FitShape(o.contour >= 0 ? &contours[std::size_t(o.contour)] : nullptr, o.area, settings.shape, object);
        out.objects.push_back(object);
    }
    if (settings.os == 0 || settings.os == 1)
        out.paint = PaintMask(labels, kept, settings.os);
    return out;
}

} // namespace ostimar::segm
