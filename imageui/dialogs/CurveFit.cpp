/*
 * Turns a few control points into a table of 256 levels. BuildCurveTable flips the points to
 * top-down levels and FitCurveChain joins them by a straight line or, from three points on, by a
 * smooth cubic spline. The curve is traced as a chain of pixels, and the pixels in each column are
 * averaged into one table entry. A failure empties the chain and is passed up as false, and the
 * caller's table is then left untouched.
 */
#include "imageui/dialogs/CurveFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTiny = 1e-11;

// Rounds halves upwards for negative values too: -2.5 gives -2 and -2.7 gives -3, where a plain
// cast of v + 0.5 would turn -2.7 into -2.
int Round(double v)
{
    return int(std::floor(v + 0.5));
}

int Sign(int v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Removes rounding noise from computed coefficients. The root finders and Axis::constant compare
// with exactly 0.0, and a leftover leading term of 1e-15 would otherwise be used as a divisor.
double Zeroed(double v)
{
    return std::abs(v) < kTiny ? 0.0 : v;
}

// The chain being built; refuses to grow past the limit.
class Chain
{
public:
    // Writes straight into the caller's vector, which must outlive this object. A first pixel has
    // to be added before last() is used.
    explicit Chain(std::vector<CurvePoint>& pixels) : m_pixels(pixels) {}
    bool add(int x, int y)
    {
        if (int(m_pixels.size()) >= kMaxCurveChain)
            return false;
        m_pixels.push_back({x, y});
        return true;
    }
    const CurvePoint& last() const { return m_pixels.back(); }

private:
    std::vector<CurvePoint>& m_pixels;
};

// Real roots of a t^2 + b t + c = 0 (linear or none when the leading terms vanish).
std::vector<double> QuadraticRoots(double a, double b, double c)
{
    if (a == 0.0) {
        if (b == 0.0)
            return {};
        return {-c / b};
    }
    double disc = b * b - 4 * a * c;
    // A discriminant just below zero is taken as a double root lost to rounding, and that root is
    // then returned twice. The roots come in descending order when a is negative, so callers must
    // not rely on their order.
    if (disc < 0.0) {
        if (disc < -kTiny)
            return {};
        disc = 0.0;
    }
    const double s = std::sqrt(disc);
    return {(-b - s) / (2 * a), (-b + s) / (2 * a)};
}

// Real roots of a t^3 + b t^2 + c t + d = 0, falling back to the quadratic and linear cases.
std::vector<double> CubicRoots(double a, double b, double c, double d)
{
    if (a == 0.0)
        return QuadraticRoots(b, c, d);
    // Dividing by a and shifting t by B / 3 removes the square term, leaving r^3 + p r + q = 0.
    const double B = b / a, C = c / a, D = d / a;
    const double p = C - B * B / 3.0;
    const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    std::vector<double> roots;
    if (disc > 0.0) {
        const double s = std::sqrt(disc);
        roots.push_back(std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s));
    } else if (p == 0.0) {
        // With disc not above zero, p = 0 forces q = 0 as well, so the three roots coincide.
        roots.push_back(0.0);
    } else {
        const double m = 2.0 * std::sqrt(-p / 3.0);
        // Here p is negative, so the square root above is real. Rounding can push the ratio
        // slightly past 1, for which acos would return NaN.
        const double arg = std::clamp(3.0 * q / (p * m), -1.0, 1.0);
        const double theta = std::acos(arg) / 3.0;
        for (int k = 0; k < 3; ++k)
            roots.push_back(m * std::cos(theta - 2.0 * std::numbers::pi * k / 3.0));
    }
    // Back to t, then one Newton step on the original polynomial against cancellation.
    for (double& r : roots) {
        r -= B / 3.0;
        const double f = ((a * r + b) * r + c) * r + d;
        const double df = (3 * a * r + 2 * b) * r + c;
        // The slope is zero at a multiple root, where the step would divide by zero.
        if (df != 0.0)
            r -= f / df;
    }
    return roots;
}

// One coordinate of a segment as a cubic in t, with t running from 0 to 1.
struct Axis
{
    double a, b, c, d;
    double at(double t) const { return ((a * t + b) * t + c) * t + d; }
    double slope(double t) const { return (3 * a * t + 2 * b) * t + c; }
    bool constant() const { return a == 0.0 && b == 0.0 && c == 0.0; }
};

// The smallest parameter after `after` (up to 2) at which the axis equals `level`; -1 when none.
double SolveAfter(const Axis& axis, double level, double after)
{
    double best = -1.0;
    for (double t : CubicRoots(axis.a, axis.b, axis.c, axis.d - level)) {
        if (t > after && t <= 2.0 && (best < 0.0 || t < best))
            best = t;
    }
    return best;
}

// Continues from the last pixel in the chain. The segment is cut where its slope passes one, so
// that within a piece one axis leads and can be stepped pixel by pixel while the other is
// computed. Returns false when the chain is full or the leading axis does not move at all.
bool RasterizeSegment(const CurveSegment& s, Chain& chain)
{
    const Axis x{Zeroed(s.ax), Zeroed(s.bx), Zeroed(s.cx), Zeroed(s.dx)};
    const Axis y{Zeroed(s.ay), Zeroed(s.by), Zeroed(s.cy), Zeroed(s.dy)};

    // Cut where the slope is +1 or -1: x' + y' = 0 and y' - x' = 0.
    std::vector<double> bounds;
    for (double sign : {1.0, -1.0}) {
        const auto roots = QuadraticRoots(Zeroed(3 * (y.a + sign * x.a)), Zeroed(2 * (y.b + sign * x.b)),
                                          Zeroed(y.c + sign * x.c));
        for (double t : roots) {
            if (t > 0.0 && t < 1.0)
                bounds.push_back(t);
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.push_back(1.0);

    double start = 0.0;
    double previous = 0.0;
    for (double end : bounds) {
        // Between two cuts the leading axis stays the same, so the midpoint decides for the whole
        // piece.
        const double mid = (start + end) / 2.0;
        const bool yDominant = std::abs(y.slope(mid)) >= std::abs(x.slope(mid));
        const Axis& major = yDominant ? y : x;
        const Axis& minor = yDominant ? x : y;
        if (major.constant())
            return false;
        const int step = major.slope(mid) > 0.0 ? 1 : -1;
        for (;;) {
            const CurvePoint last = chain.last();
            const int lastMajor = yDominant ? last.y : last.x;
            const int lastMinor = yDominant ? last.x : last.y;
            const int target = lastMajor + step;
            const double t = SolveAfter(major, target, previous);
            // The next pixel line is not reached within this piece; the following piece or the
            // closing step takes over.
            if (t < 0.0 || t > end)
                break;
            previous = t;
            const int m = Round(minor.at(t));
            if (std::abs(m - lastMinor) > 1) {
                // Bridges a jump of two: from minor 10 to 12, a pixel at 11 is first added on the
                // old major line.
                const int back = m - Sign(m - lastMinor);
                if (!(yDominant ? chain.add(back, lastMajor) : chain.add(lastMajor, back)))
                    return false;
            }
            if (!(yDominant ? chain.add(m, target) : chain.add(target, m)))
                return false;
        }
        start = end;
    }
    // Close the segment on its end pixel.
    const int ex = Round(x.at(1.0));
    const int ey = Round(y.at(1.0));
    CurvePoint last = chain.last();
    if (last.x == ex && last.y == ey)
        return true;
    if (std::abs(ex - last.x) > 1) {
        if (!chain.add(ex - Sign(ex - last.x), last.y))
            return false;
        last = chain.last();
    }
    if (std::abs(ey - last.y) > 1) {
        if (!chain.add(last.x, ey - Sign(ey - last.y)))
            return false;
    }
    return chain.add(ex, ey);
}

// Steps along the longer axis, so no pixel line on it is skipped. From (0, 0) to (100, 30) the
// slope is 0.3, and step 5 gives Round(1.5), the pixel (5, 2).
bool StraightLine(CurvePoint from, CurvePoint to, Chain& chain)
{
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const bool yMajor = std::abs(dy) > std::abs(dx);
    const int steps = yMajor ? std::abs(dy) : std::abs(dx);
    const int step = Sign(yMajor ? dy : dx);
    const double slope = steps == 0 ? 0.0 : double(yMajor ? dx : dy) / steps;
    const int major0 = yMajor ? from.y : from.x;
    const int minor0 = yMajor ? from.x : from.y;
    auto add = [&](int major, int minor) { return yMajor ? chain.add(minor, major) : chain.add(major, minor); };

    if (!add(major0, minor0))
        return false;
    int lastMajor = major0;
    int lastMinor = minor0;
    for (int i = 1; i <= steps; ++i) {
        const int major = major0 + i * step;
        const int minor = Round(minor0 + i * slope);
        if (std::abs(minor - lastMinor) > 1 && !add(lastMajor, minor - Sign(minor - lastMinor)))
            return false;
        if (!add(major, minor))
            return false;
        lastMajor = major;
        lastMinor = minor;
    }
    const int endMinor = yMajor ? to.x : to.y;
    if (lastMinor != endMinor)
        return chain.add(to.x, to.y);
    return true;
}

// Solves A p = rhs by Gaussian elimination with partial pivoting; A is n x n, row major.
std::vector<double> Solve(std::vector<double> A, std::vector<double> rhs)
{
    const int n = int(rhs.size());
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            // Taking the largest entry as the pivot avoids dividing by a zero or tiny one, which
            // would magnify rounding errors.
            if (std::abs(A[r * n + col]) > std::abs(A[pivot * n + col]))
                pivot = r;
        }
        if (pivot != col) {
            for (int c = 0; c < n; ++c)
                std::swap(A[col * n + c], A[pivot * n + c]);
            std::swap(rhs[col], rhs[pivot]);
        }
        const double p = A[col * n + col];
        for (int r = col + 1; r < n; ++r) {
            const double f = A[r * n + col] / p;
            if (f == 0.0)
                continue;
            for (int c = col; c < n; ++c)
                A[r * n + c] -= f * A[col * n + c];
            rhs[r] -= f * rhs[col];
        }
    }
    std::vector<double> p(n);
    // The matrix is now upper triangular, so the unknowns follow from the last row upwards.
    for (int r = n - 1; r >= 0; --r) {
        double s = rhs[r];
        for (int c = r + 1; c < n; ++c)
            s -= A[r * n + c] * p[c];
        p[r] = s / A[r * n + r];
    }
    return p;
}

// Drops only repeats that follow each other. (10, 10), (10, 10), (20, 5) becomes two points and is
// therefore drawn as a straight line.
std::vector<CurvePoint> Merged(const std::vector<CurvePoint>& points)
{
    std::vector<CurvePoint> merged;
    for (const CurvePoint& p : points) {
        if (merged.empty() || !(merged.back() == p))
            merged.push_back(p);
    }
    return merged;
}

} // namespace

// Finds the control values of a uniform cubic B-spline that passes through the points. n points
// give n - 1 segments, which meet with equal value, slope and second derivative. Fewer than three
// points give none.
std::vector<CurveSegment> CurveSplineSegments(const std::vector<CurvePoint>& points)
{
    const int n = int(points.size());
    if (n < 3)
        return {};
    // Unknowns P0 .. Pn+1: n interpolation rows and the two end conditions.
    const int m = n + 2;
    std::vector<double> A(size_t(m) * m, 0.0);
    std::vector<double> bx(m, 0.0), by(m, 0.0);
    // Sets the cubic coefficient of the first segment to zero, so it is a parabola; the last row
    // does the same for the last segment.
    A[0] = 1; A[1] = -3; A[2] = 3; A[3] = -1;
    for (int i = 0; i < n; ++i) {
        const int r = i + 1;
        // The spline's value at a joint is (P[i] + 4 P[i+1] + P[i+2]) / 6, which this row sets
        // equal to point i.
        A[r * m + i] = 1.0 / 6.0;
        A[r * m + i + 1] = 4.0 / 6.0;
        A[r * m + i + 2] = 1.0 / 6.0;
        bx[r] = points[i].x;
        by[r] = points[i].y;
    }
    const int last = m - 1;
    A[last * m + n - 2] = 1; A[last * m + n - 1] = -3; A[last * m + n] = 3; A[last * m + n + 1] = -1;
    const std::vector<double> px = Solve(A, bx);
    const std::vector<double> py = Solve(A, by);

    std::vector<CurveSegment> segments;
    for (int k = 0; k + 1 < n; ++k) {
        auto coefficients = [k](const std::vector<double>& P, double& a, double& b, double& c, double& d) {
            a = (3 * (P[k + 1] - P[k + 2]) + P[k + 3] - P[k]) / 6.0;
            b = (P[k] - 2 * P[k + 1] + P[k + 2]) / 2.0;
            c = (P[k + 2] - P[k]) / 2.0;
            d = (P[k] + 4 * P[k + 1] + P[k + 2]) / 6.0;
        };
        CurveSegment s;
        coefficients(px, s.ax, s.bx, s.cx, s.dx);
        coefficients(py, s.ay, s.by, s.cy, s.dy);
        segments.push_back(s);
    }
    return segments;
}

bool RasterizeCurveSegments(const std::vector<CurveSegment>& segments, std::vector<CurvePoint>& chain)
{
    chain.clear();
    if (segments.empty())
        return false;
    Chain out(chain);
    // Each segment continues from the last pixel, so the chain needs the start of the curve first;
    // d is the value at t = 0.
    out.add(Round(segments.front().dx), Round(segments.front().dy));
    for (const CurveSegment& s : segments) {
        if (!RasterizeSegment(s, out)) {
            chain.clear();
            return false;
        }
    }
    return true;
}

// `points` and `chain` must be different vectors, since the chain is cleared before the points are
// read. No points at all is a failure, while a single one gives a chain of one pixel.
bool FitCurveChain(const std::vector<CurvePoint>& points, std::vector<CurvePoint>& chain)
{
    chain.clear();
    const std::vector<CurvePoint> merged = Merged(points);
    if (merged.empty())
        return false;
    if (merged.size() == 1) {
        chain.push_back(merged.front());
        return true;
    }
    if (merged.size() == 2) {
        Chain out(chain);
        if (!StraightLine(merged[0], merged[1], out)) {
            chain.clear();
            return false;
        }
        return true;
    }
    return RasterizeCurveSegments(CurveSplineSegments(merged), chain);
}

bool BuildCurveTable(const CurvePoint* points, int count, std::int32_t table[256])
{
    std::vector<CurvePoint> fit;
    for (int i = 0; i < count; ++i)
        fit.push_back({points[i].x, 255 - points[i].y});
    std::vector<CurvePoint> chain;
    if (!FitCurveChain(fit, chain))
        return false;
    for (CurvePoint& p : chain) {
        // A smooth curve can swing outside the range of its points. Clamping keeps the levels
        // valid and x usable as an index into the arrays below.
        p.x = std::clamp(p.x, 0, 255);
        p.y = std::clamp(p.y, 0, 255);
    }
    std::array<std::int64_t, 256> sums{};
    std::array<int, 256> counts{};
    for (const CurvePoint& p : chain) {
        sums[p.x] += p.y;
        ++counts[p.x];
    }
    const int first = chain.front().x;
    const int lastColumn = chain.back().x;
    std::array<std::int32_t, 256> out{};
    std::int32_t held = chain.front().y;
    for (int c = first; c <= lastColumn; ++c) {
        // A steep stretch puts several pixels in one column: 10, 11 and 12 average to 11. The
        // division drops the fraction, so 10 and 11 give 10. A column without pixels repeats the
        // one before it.
        if (counts[c] > 0)
            held = std::int32_t(sums[c] / counts[c]);
        out[c] = held;
    }
    // Outside the end points the curve is flat: with the first point at 40, columns 0 to 39 take
    // its level.
    for (int c = 0; c < first; ++c)
        out[c] = chain.front().y;
    for (int c = lastColumn + 1; c < 256; ++c)
        out[c] = chain.back().y;
    // The table is written only here, after everything has succeeded; CCurve3Ctrl::paintEvent
    // relies on its own values surviving a failure.
    std::copy(out.begin(), out.end(), table);
    return true;
}
