#include "measure/objects/IntensityStats.h"

#include "imaging/DibConvert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// --- Luminance tables --------------------------------------------------------------------

int g_tableBuilds = 0;

// The three weight tables (65536 entries each: trunc(i x 0.299), trunc(i x 0.587)
// and trunc(i x 0.114)), built by the first scan and only read after.
struct LuminanceTables
{
    std::uint16_t red[65536];
    std::uint16_t green[65536];
    std::uint16_t blue[65536];

    LuminanceTables()
    {
        ++g_tableBuilds;
        for (int i = 0; i < 65536; ++i) {
            red[i] = std::uint16_t(double(i) * 0.299);
            green[i] = std::uint16_t(double(i) * 0.587);
            blue[i] = std::uint16_t(double(i) * 0.114);
        }
    }
};

const LuminanceTables& Tables()
{
    static const LuminanceTables tables;
    return tables;
}

// --- Pixel access ------------------------------------------------------------------------

enum class Layout
{
    None,
    Indexed,   // 1, 2, 4 or 8 bits through the colour table
    Rgb,       // 24 and more bits: blue, green, red bytes
    HighDepth, // three 16-bit samples
};

// Where the pixels of an image lie and how one is read.
struct PixelSource
{
    Layout layout = Layout::None;
    const std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bits = 0;
    // Indexed images: the luminance of each colour-table entry, indices past the
    // table's end taken as its last entry.
    std::uint32_t palette[256] = {};
    std::uint32_t paletteEntries = 0;

    const std::uint8_t* Row(int y) const
    {
        return pixels + stride * std::size_t(bottomUp ? height - 1 - y : y);
    }
};

// Samples of 8 or 16 bits: the tables cover both.
unsigned RgbValue(std::uint16_t blue, std::uint16_t green, std::uint16_t red)
{
    const LuminanceTables& tables = Tables();
    return unsigned(tables.red[red]) + tables.green[green] + tables.blue[blue];
}

// Reads the layout of an image; None when it has no luminance here or its block
// is shorter than its header says.
bool OpenSource(const PackedDib* image, PixelSource& source)
{
    if (!image || image->biWidth <= 0 || image->biHeight == 0 || image->biHeight == INT_MIN)
        return false;
    if (image->biCompression != BI_RGB && image->biCompression != BI_BITFIELDS)
        return false;
    const int n = image->biBitCount;
    if (IsHighDepthRgb(image))
        source.layout = Layout::HighDepth;
    else if (n >= 24)
        source.layout = Layout::Rgb;
    else if (n == 1 || n == 2 || n == 4 || n == 8)
        source.layout = Layout::Indexed;
    else
        return false;
    const std::size_t needed = DibComputeSize(image);
    const std::size_t offset = DibPixelOffset(image);
    if (needed == 0 || offset >= needed || DibBlockSize(image) < needed)
        return false;
    source.pixels = reinterpret_cast<const std::uint8_t*>(image) + offset;
    source.stride = DibStride(image);
    source.width = image->biWidth;
    source.bottomUp = image->biHeight > 0;
    source.height = source.bottomUp ? image->biHeight : -image->biHeight;
    source.bits = n;
    if (source.layout == Layout::Indexed) {
        const std::uint32_t entries = std::min<std::uint32_t>(DibColorTableSize(image), 1u << n);
        if (entries == 0 || image->biSize + std::size_t(entries) * 4 > offset)
            return false;
        source.paletteEntries = entries;
    }
    return true;
}

// The luminance of every colour-table entry (the tables must be built).
void LoadPalette(const PackedDib* image, PixelSource& source)
{
    if (source.layout != Layout::Indexed)
        return;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(image) + image->biSize);
    for (std::uint32_t k = 0; k < 256; ++k) {
        const RGBQUAD& q = table[std::min(k, source.paletteEntries - 1)];
        source.palette[k] = RgbValue(q.rgbBlue, q.rgbGreen, q.rgbRed);
    }
}

// The value of pixel x of a row.
unsigned ValueAt(const PixelSource& source, const std::uint8_t* row, int x)
{
    switch (source.layout) {
    case Layout::Rgb: {
        const std::uint8_t* p = row + std::size_t(x) * std::size_t(source.bits) / 8;
        return RgbValue(p[0], p[1], p[2]);
    }
    case Layout::HighDepth: {
        std::uint16_t s[3];
        std::memcpy(s, row + std::size_t(x) * 6, sizeof s);
        return RgbValue(s[0], s[1], s[2]);
    }
    case Layout::Indexed: {
        // The leftmost pixel of a byte sits in its high bits.
        const int n = source.bits;
        const std::size_t bit = std::size_t(x) * std::size_t(n);
        const unsigned byte = row[bit / 8];
        const unsigned index = (byte >> (8 - n - int(bit % 8))) & ((1u << n) - 1u);
        return source.palette[index];
    }
    case Layout::None: break;
    }
    return 0;
}

// --- The two passes ----------------------------------------------------------------------

// A run of counted pixels on one row: x0 included, x1 excluded.
struct Span
{
    int y;
    int x0;
    int x1;
};

// Calls f(v) for every pixel of the spans, in order.
template <class F>
void ForEachValue(const PixelSource& source, const std::vector<Span>& spans, F&& f)
{
    for (const Span& span : spans) {
        const std::uint8_t* row = source.Row(span.y);
        if (source.layout == Layout::Rgb && source.bits == 24) {
            const std::uint8_t* p = row + std::size_t(span.x0) * 3;
            for (int x = span.x0; x < span.x1; ++x, p += 3)
                f(RgbValue(p[0], p[1], p[2]));
        } else if (source.layout == Layout::HighDepth) {
            const std::uint8_t* p = row + std::size_t(span.x0) * 6;
            for (int x = span.x0; x < span.x1; ++x, p += 6) {
                std::uint16_t s[3];
                std::memcpy(s, p, sizeof s);
                f(RgbValue(s[0], s[1], s[2]));
            }
        } else {
            for (int x = span.x0; x < span.x1; ++x)
                f(ValueAt(source, row, x));
        }
    }
}

bool Accumulate(const PixelSource& source, const std::vector<Span>& spans, IntensityStats& out)
{
    std::int64_t count = 0;
    std::uint64_t sum = 0;
    unsigned lo = UINT_MAX;
    unsigned hi = 0;
    ForEachValue(source, spans, [&](unsigned v) {
        ++count;
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    if (count < 2 || count > INT_MAX)
        return false;
    const double mean = double(sum) / double(count);
    double ss = 0.0;
    ForEachValue(source, spans, [&](unsigned v) {
        const double d = double(v) - mean;
        ss += d * d;
    });
    out.count = int(count);
    out.min = int(lo);
    out.max = int(hi);
    out.mean = mean;
    out.stdDev = std::sqrt(ss / double(count));
    out.sampleStdDev = std::sqrt(ss / double(count - 1));
    return true;
}

// The box cut to the image; false when nothing of it is left.
bool ClipBox(const PixelSource& source, ScanBox& box)
{
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, source.width);
    box.bottom = std::min(box.bottom, source.height);
    return box.left < box.right && box.top < box.bottom;
}

// The runs of one row of the box for which inside(x, y) holds, pixel by pixel.
template <class Inside>
void CollectRowSpans(const ScanBox& box, int y, Inside&& inside, std::vector<Span>& spans)
{
    int start = -1;
    for (int x = box.left; x < box.right; ++x) {
        if (inside(x, y)) {
            if (start < 0)
                start = x;
        } else if (start >= 0) {
            spans.push_back({y, start, x});
            start = -1;
        }
    }
    if (start >= 0)
        spans.push_back({y, start, box.right});
}

// The run of row y of a convex shape: each row crosses it in one run, so from a
// pixel near `middle` (the middle of the row's chord) that passes the inside test
// the run's ends are found by bisection on the test itself. The pixels are those
// the test accepts, at a few tests per row instead of one per pixel. A chord that
// misses the three pixels around its middle is shorter than a pixel and holds
// none: the row is empty. Without a middle (NaN) the row is tested pixel by pixel.
template <class Inside>
void ConvexRowSpan(const ScanBox& box, int y, double middle, Inside&& inside, std::vector<Span>& spans)
{
    if (std::isnan(middle)) {
        CollectRowSpans(box, y, inside, spans);
        return;
    }
    const double clamped = std::clamp(middle, double(box.left) - 1.0, double(box.right));
    const int centre = int(std::lround(clamped));
    int seed = INT_MIN;
    for (int probe : {centre, centre - 1, centre + 1})
        if (probe >= box.left && probe < box.right && inside(probe, y)) {
            seed = probe;
            break;
        }
    if (seed == INT_MIN)
        return;
    int outside = box.left - 1; // first end: the last pixel outside before the run
    int in = seed;
    while (in - outside > 1) {
        const int mid = outside + (in - outside) / 2;
        (inside(mid, y) ? in : outside) = mid;
    }
    const int x0 = in;
    in = seed;
    outside = box.right;
    while (outside - in > 1) {
        const int mid = in + (outside - in) / 2;
        (inside(mid, y) ? in : outside) = mid;
    }
    spans.push_back({y, x0, in + 1});
}

// The runs of a convex shape given the middle of each row's chord.
template <class Inside, class Middle>
void ConvexSpans(const ScanBox& box, Inside&& inside, Middle&& middle, std::vector<Span>& spans)
{
    for (int y = box.top; y < box.bottom; ++y)
        ConvexRowSpan(box, y, middle(y), inside, spans);
}

// The common frame of every scan: the image opened, the box clipped, the runs
// collected by `collect`, then both passes.
template <class Collect>
bool RunScan(const PackedDib* image, ScanBox box, IntensityStats& out, Collect&& collect)
{
    PixelSource source;
    if (!OpenSource(image, source))
        return false;
    LoadPalette(image, source);
    if (!ClipBox(source, box))
        return false;
    std::vector<Span> spans;
    collect(box, spans);
    IntensityStats fresh;
    if (!Accumulate(source, spans, fresh))
        return false;
    out = fresh;
    return true;
}

template <class Inside, class Middle>
bool ScanConvex(const PackedDib* image, const ScanBox& box, IntensityStats& out, Inside inside, Middle middle)
{
    return RunScan(image, box, out, [&](const ScanBox& clipped, std::vector<Span>& spans) {
        ConvexSpans(clipped, inside, middle, spans);
    });
}

int TruncToInt(double v)
{
    if (!(v > double(INT_MIN)))
        return std::isnan(v) ? 0 : INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t d) // d > 0
{
    return a >= 0 ? (a + d - 1) / d : -((-a) / d);
}

// The runs of a polygon's row by the winding rule, edge by edge instead of pixel
// by pixel: along a row, the cross product of an edge is linear in x, so each
// edge that spans the row adds its +1 or -1 to every pixel left of one exact
// integer threshold. The result is the one PointInPolygon gives each pixel.
void PolygonSpans(const std::vector<ScanVertex>& v, const ScanBox& box, std::vector<Span>& spans)
{
    const std::size_t n = v.size();
    std::vector<std::pair<std::int64_t, int>> steps;
    for (int y = box.top; y < box.bottom; ++y) {
        steps.clear();
        int total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const ScanVertex& a = v[i];
            const ScanVertex& b = v[(i + 1) % n];
            const std::int64_t dx = std::int64_t(b.x) - a.x;
            const std::int64_t dy = std::int64_t(b.y) - a.y;
            const std::int64_t num = dx * (std::int64_t(y) - a.y);
            if (a.y <= y && y < b.y) {
                // cross > 0  <=>  x < a.x + num / dy
                steps.emplace_back(a.x + CeilDiv(num, dy), 1);
                total += 1;
            } else if (b.y <= y && y < a.y) {
                // cross < 0  <=>  x < a.x - num / dy (dy < 0)
                steps.emplace_back(a.x + CeilDiv(-num, -dy), -1);
                total -= 1;
            }
        }
        if (steps.empty())
            continue;
        std::sort(steps.begin(), steps.end());
        // winding(x) = the steps whose threshold lies beyond x.
        int winding = total;
        std::size_t k = 0;
        for (; k < steps.size() && steps[k].first <= box.left; ++k)
            winding -= steps[k].second;
        std::int64_t x = box.left;
        while (x < box.right) {
            const std::int64_t next = k < steps.size() ? std::min<std::int64_t>(steps[k].first, box.right) : box.right;
            if (winding != 0 && next > x) {
                if (!spans.empty() && spans.back().y == y && spans.back().x1 == int(x))
                    spans.back().x1 = int(next);
                else
                    spans.push_back({y, int(x), int(next)});
            }
            x = next;
            for (; k < steps.size() && steps[k].first <= x; ++k)
                winding -= steps[k].second;
        }
    }
}

} // namespace

int LuminanceTableBuilds() { return g_tableBuilds; }

bool HasLuminance(const PackedDib* image)
{
    PixelSource source;
    return OpenSource(image, source);
}

bool PixelLuminance(const PackedDib* image, int x, int y, unsigned& value)
{
    PixelSource source;
    if (!OpenSource(image, source))
        return false;
    LoadPalette(image, source);
    if (x < 0 || y < 0 || x >= source.width || y >= source.height)
        return false;
    value = ValueAt(source, source.Row(y), x);
    return true;
}

bool PointInPolygon(const std::vector<ScanVertex>& vertices, int x, int y)
{
    const std::size_t n = vertices.size();
    int winding = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ScanVertex& a = vertices[i];
        const ScanVertex& b = vertices[(i + 1) % n];
        // 64-bit products: stitched images pass 46,000 pixels, where 32 bits overflow.
        const std::int64_t cross = (std::int64_t(b.x) - a.x) * (std::int64_t(y) - a.y) -
                                   (std::int64_t(x) - a.x) * (std::int64_t(b.y) - a.y);
        if (a.y <= y && y < b.y && cross > 0)
            ++winding;
        else if (b.y <= y && y < a.y && cross < 0)
            --winding;
    }
    return winding != 0;
}

ScanBox DiscBox(ScanPoint c, double r)
{
    return {TruncToInt(c.x - r), TruncToInt(c.y - r), TruncToInt(c.x + r + 0.5), TruncToInt(c.y + r + 0.5)};
}

ScanBox VertexBox(const std::vector<ScanVertex>& vertices)
{
    ScanBox box{INT_MAX, INT_MAX, 0, 0};
    for (const ScanVertex& v : vertices) {
        box.left = std::min(box.left, v.x);
        box.top = std::min(box.top, v.y);
        box.right = std::max(box.right, v.x);
        box.bottom = std::max(box.bottom, v.y);
    }
    return box;
}

bool ScanDisc(const PackedDib* image, const ScanBox& box, ScanPoint c, double r2, IntensityStats& out)
{
    const auto inside = [&](int x, int y) {
        const double dx = x - c.x;
        const double dy = y - c.y;
        return dx * dx + dy * dy <= r2;
    };
    return ScanConvex(image, box, out, inside, [&](int) { return c.x; });
}

// The ring is the disc of the outer radius less the open disc of the inner one;
// both are convex, so each row is its outer run less its inner run.
bool ScanRing(const PackedDib* image, const ScanBox& box, ScanPoint c, double rin2, double rout2,
              IntensityStats& out)
{
    const auto d2 = [&](int x, int y) {
        const double dx = x - c.x;
        const double dy = y - c.y;
        return dx * dx + dy * dy;
    };
    const auto outer = [&](int x, int y) { return d2(x, y) <= rout2; };
    const auto inner = [&](int x, int y) { return d2(x, y) < rin2; };
    return RunScan(image, box, out, [&](const ScanBox& clipped, std::vector<Span>& spans) {
        std::vector<Span> hole;
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            const std::size_t first = spans.size();
            ConvexRowSpan(clipped, y, c.x, outer, spans);
            if (spans.size() == first)
                continue;
            hole.clear();
            ConvexRowSpan(clipped, y, c.x, inner, hole);
            if (hole.empty())
                continue;
            const Span run = spans.back();
            spans.pop_back();
            if (run.x0 < hole[0].x0)
                spans.push_back({y, run.x0, std::min(run.x1, hole[0].x0)});
            if (hole[0].x1 < run.x1)
                spans.push_back({y, std::max(run.x0, hole[0].x1), run.x1});
        }
    });
}

bool ScanAxisEllipse(const PackedDib* image, const ScanBox& box, ScanPoint c, double a2, double b2,
                     IntensityStats& out)
{
    const auto inside = [&](int x, int y) {
        const double dx = x - c.x;
        const double dy = y - c.y;
        return dx * dx / a2 + dy * dy / b2 <= 1.0;
    };
    return ScanConvex(image, box, out, inside, [&](int) { return c.x; });
}

bool ScanRect(const PackedDib* image, const ScanBox& box, IntensityStats& out)
{
    return RunScan(image, box, out, [](const ScanBox& clipped, std::vector<Span>& spans) {
        for (int y = clipped.top; y < clipped.bottom; ++y)
            spans.push_back({y, clipped.left, clipped.right});
    });
}

bool ScanPolygon(const PackedDib* image, const ScanBox& box, const std::vector<ScanVertex>& vertices,
                 IntensityStats& out)
{
    return RunScan(image, box, out, [&](const ScanBox& clipped, std::vector<Span>& spans) {
        PolygonSpans(vertices, clipped, spans);
    });
}

bool ScanRotatedRect(const PackedDib* image, const ScanBox& box, double c, double s, const RotatedRanges& r,
                     IntensityStats& out)
{
    const auto strictlyBetween = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
    const auto inside = [&](int x, int y) {
        return strictlyBetween(x * c - y * s, r.u0, r.u1) && strictlyBetween(y * c + x * s, r.v0, r.v1);
    };
    // Along a row both rotated coordinates are linear in x: each range gives an
    // interval of x, and the chord is their intersection.
    const auto middle = [&](int y) {
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        const auto limit = [&](double slope, double offset, double a, double b) {
            // a < slope x + offset < b (either order of a and b)
            if (slope == 0.0)
                return strictlyBetween(offset, a, b);
            double x1 = (a - offset) / slope;
            double x2 = (b - offset) / slope;
            lo = std::max(lo, std::min(x1, x2));
            hi = std::min(hi, std::max(x1, x2));
            return true;
        };
        if (!limit(c, -y * s, r.u0, r.u1) || !limit(s, y * c, r.v0, r.v1) || !(lo <= hi) || !std::isfinite(lo) ||
            !std::isfinite(hi))
            return std::numeric_limits<double>::quiet_NaN();
        return (lo + hi) / 2;
    };
    return ScanConvex(image, box, out, inside, middle);
}

bool ScanFocalEllipse(const PackedDib* image, const ScanBox& box, ScanPoint f1, ScanPoint f2, double twoA,
                      IntensityStats& out)
{
    const auto inside = [&](int x, int y) {
        const double d1 = std::sqrt((x - f1.x) * (x - f1.x) + (y - f1.y) * (y - f1.y));
        const double d2 = std::sqrt((x - f2.x) * (x - f2.x) + (y - f2.y) * (y - f2.y));
        return d1 + d2 < twoA;
    };
    // The middles of the horizontal chords lie on a line through the centre: with
    // the ellipse as A dx^2 + B dx dy + C dy^2 = 1, at dx = -B dy / (2 A).
    const double cx = (f1.x + f2.x) / 2;
    const double cy = (f1.y + f2.y) / 2;
    const double a = twoA / 2;
    const double f = std::hypot(f2.x - f1.x, f2.y - f1.y) / 2;
    const double b2 = a * a - f * f;
    double slope = std::numeric_limits<double>::quiet_NaN();
    if (b2 > 0 && a > 0) {
        const double theta = std::atan2(f2.y - f1.y, f2.x - f1.x);
        const double cs = std::cos(theta);
        const double sn = std::sin(theta);
        const double A = cs * cs / (a * a) + sn * sn / b2;
        const double B = 2 * sn * cs * (1 / (a * a) - 1 / b2);
        slope = -B / (2 * A);
    }
    return ScanConvex(image, box, out, inside, [&](int y) { return cx + (y - cy) * slope; });
}
