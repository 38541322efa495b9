#include "imageui/commands/LineProfile.h"

#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/objects/ShapeTypes.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QPoint ToPoint(const QPointF& p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); }

void CollectSegment(QPoint from, QPoint to, std::vector<QPoint>& points)
{
    LineDda(from, to, [&points](int x, int y) { LineDdaCollect(x, y, points); });
}

int HighDepthFullScale(int bits)
{
    switch (bits) {
    case 30: return 1023;
    case 36: return 4095;
    case 42: return 16383;
    default: return 65535;
    }
}

std::uint16_t Sample16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// The colour of an indexed pixel from the table; an index past the table is black.
COLORREF16 TableSample(const RGBQUAD* table, std::uint32_t entries, unsigned index)
{
    if (index >= entries)
        return {};
    const RGBQUAD& q = table[index];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

bool ReadsDepth(const PackedDib* image)
{
    if (image->biCompression != BI_RGB)
        return false;
    switch (image->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return true;
    default:
        return DibIsHighDepth(image->biBitCount);
    }
}

HVELCOR CaptureHandleOf(const CScopeView* view)
{
    const auto* video = qobject_cast<const CVideoFrame*>(view->Frame());
    return video ? video->CaptureHandle() : nullptr;
}

// Calls `segment(from, to)` for each segment of a line-like geometry in walking order.
template <typename Segment>
void ForEachProfileSegment(const ShapeGeometry& geometry, Segment&& segment)
{
    if (geometry.typeId == 2) {
        const ShapeRect& r = geometry.bounds;
        segment(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        return;
    }
    const std::vector<QPointF>& corners = geometry.points;
    for (std::size_t i = 1; i < corners.size(); ++i)
        segment(ToPoint(corners[i - 1]), ToPoint(corners[i]));
    const bool closed = geometry.typeId == 6 || geometry.typeId == 26;
    if (closed && !corners.empty())
        segment(ToPoint(corners.back()), ToPoint(corners.front()));
}

long long SegmentLength(QPoint from, QPoint to)
{
    return std::max(std::llabs((long long)to.x() - from.x()), std::llabs((long long)to.y() - from.y()));
}

// The RGB sample of a pixel of 3 or 4 bytes (blue, green, red first) or of 6 (the
// same order in 16-bit words).
template <int Bytes>
COLORREF16 DirectSample(const std::uint8_t* px)
{
    if constexpr (Bytes == 6)
        return {Sample16(px + 4), Sample16(px + 2), Sample16(px)};
    else
        return {px[2], px[1], px[0]};
}

// The walk of LineDda over the pixels of an image of direct colour, for the
// profile's long lines: a segment that lies inside the image moves a pixel pointer
// by a fixed step on its major axis and by a row or pixel on the minor one, without
// the point list, the bounds test and the address arithmetic per point. Segments
// that leave the image go point by point. Same points, same order, same samples.
template <int Bytes>
class DirectLineSampler
{
public:
    DirectLineSampler(const PackedDib* image, COLORREF16* out)
        : width_(image->biWidth), height_(std::abs(image->biHeight)), out_(out)
    {
        first_ = image->biHeight > 0 ? DibRow(image, 0) : DibBits(image);
        // Rows of a bottom-up image go backwards from the top one.
        step_ = image->biHeight > 0 ? -std::ptrdiff_t(DibStride(image)) : std::ptrdiff_t(DibStride(image));
    }

    void Segment(QPoint from, QPoint to)
    {
        const long long n = SegmentLength(from, to);
        if (n == 0)
            return;
        // A segment starts where the last one ended, one step past its last point, so
        // only a caller's repeated corner could repeat a point; that one is dropped.
        long long start = 0;
        if (walked_ && from == last_)
            start = 1;
        walked_ = true;
        const long long dx = (long long)to.x() - from.x();
        const long long dy = (long long)to.y() - from.y();
        // The last point walked: n - 1 steps along, rounded as LineDda rounds.
        last_ = PointAt(from, dx, dy, n, n - 1);
        if (start >= n)
            return;
        if (Inside(from) && Inside(last_))
            WalkInside(from, dx, dy, n, start);
        else
            LineDda(from, to, [this, skip = start](int x, int y) mutable {
                if (skip > 0) {
                    --skip;
                    return;
                }
                if (Inside(QPoint(x, y)))
                    *out_++ = DirectSample<Bytes>(Pixel(x, y));
            });
    }

    COLORREF16* End() const { return out_; }

private:
    bool Inside(QPoint p) const { return unsigned(p.x()) < unsigned(width_) && unsigned(p.y()) < unsigned(height_); }
    const std::uint8_t* Pixel(int x, int y) const { return first_ + step_ * y + std::ptrdiff_t(x) * Bytes; }

    static QPoint PointAt(QPoint from, long long dx, long long dy, long long n, long long i)
    {
        auto along = [n, i](long long d) {
            const long long a = d < 0 ? -d : d;
            const long long q = (2 * i * a + n) / (2 * n);
            return d < 0 ? -q : q;
        };
        return QPoint(int(from.x() + along(dx)), int(from.y() + along(dy)));
    }

    // Both ends inside: every point between lies inside their bounding box.
    void WalkInside(QPoint from, long long dx, long long dy, long long n, long long start)
    {
        const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
        const std::ptrdiff_t xStep = dx < 0 ? -Bytes : Bytes;
        const std::ptrdiff_t yStep = dy < 0 ? -step_ : step_;
        const std::ptrdiff_t majorStep = xMajor ? xStep : yStep;
        const std::ptrdiff_t minorStep = xMajor ? yStep : xStep;
        const long long minor = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
        // The minor axis moves when its running remainder, started at half a step,
        // passes a whole one: the rounding of LineDda. On the major axis it always does.
        const long long twoN = 2 * n;
        const long long twoMinor = 2 * minor;
        long long r = n;
        const std::uint8_t* px = Pixel(from.x(), from.y());
        COLORREF16* out = out_;
        for (long long i = 0; i < n; ++i) {
            if (i >= start)
                *out++ = DirectSample<Bytes>(px);
            px += majorStep;
            r += twoMinor;
            if (r >= twoN) {
                px += minorStep;
                r -= twoN;
            }
        }
        out_ = out;
    }

    int width_;
    int height_;
    const std::uint8_t* first_ = nullptr;
    std::ptrdiff_t step_ = 0;
    COLORREF16* out_;
    QPoint last_;
    bool walked_ = false;
};

template <int Bytes>
void SampleDirectLine(const PackedDib* image, const ShapeGeometry& geometry, std::vector<COLORREF16>& samples)
{
    long long total = 0;
    ForEachProfileSegment(geometry, [&total](QPoint from, QPoint to) { total += SegmentLength(from, to); });
    const std::size_t before = samples.size();
    samples.resize(before + std::size_t(total));
    DirectLineSampler<Bytes> sampler(image, samples.data() + before);
    ForEachProfileSegment(geometry, [&sampler](QPoint from, QPoint to) { sampler.Segment(from, to); });
    samples.resize(std::size_t(sampler.End() - samples.data()));
}

int ViewLineProfile(CScopeView* view, void* samples)
{
    return view && samples ? GetLineProfile(view, *static_cast<std::vector<COLORREF16>*>(samples)) : -1;
}

} // namespace

void LineDdaCollect(int x, int y, std::vector<QPoint>& points)
{
    const QPoint p(x, y);
    if (points.empty() || points.back() != p)
        points.push_back(p);
}

bool IsProfileLineType(int typeId)
{
    switch (typeId) {
    case 2: case 6: case 16: case 17: case 19: case 26:
        return true;
    default:
        return false;
    }
}

std::vector<QPoint> ProfileLinePoints(const ShapeGeometry& geometry)
{
    std::vector<QPoint> points;
    ForEachProfileSegment(geometry, [&points](QPoint from, QPoint to) { CollectSegment(from, to, points); });
    return points;
}

int SampleImageAlong(const PackedDib* image, const std::vector<QPoint>& points, std::vector<COLORREF16>& samples)
{
    if (!image || !ReadsDepth(image))
        return 0;
    const int width = image->biWidth;
    const int height = std::abs(image->biHeight);
    const int bits = image->biBitCount;
    const RGBQUAD* table = DibColorTable(image);
    const std::uint32_t entries = DibColorTableSize(image);
    const std::uint8_t* first = image->biHeight > 0 ? DibRow(image, 0) : DibBits(image);
    // Rows of a bottom-up image go backwards from the top one.
    const std::ptrdiff_t step = image->biHeight > 0 ? -std::ptrdiff_t(DibStride(image)) : std::ptrdiff_t(DibStride(image));
    const std::size_t before = samples.size();
    samples.reserve(before + points.size());
    auto inside = [width, height](const QPoint& p) {
        return unsigned(p.x()) < unsigned(width) && unsigned(p.y()) < unsigned(height);
    };
    auto row = [first, step](int y) { return first + step * y; };
    if (DibIsHighDepth(bits)) {
        for (const QPoint& p : points) {
            if (!inside(p))
                continue;
            const std::uint8_t* px = row(p.y()) + std::size_t(p.x()) * 6;
            samples.push_back({Sample16(px + 4), Sample16(px + 2), Sample16(px)});
        }
    } else if (bits == 24 || bits == 32) {
        const std::size_t bytes = std::size_t(bits / 8);
        for (const QPoint& p : points) {
            if (!inside(p))
                continue;
            const std::uint8_t* px = row(p.y()) + std::size_t(p.x()) * bytes;
            samples.push_back({px[2], px[1], px[0]});
        }
    } else {
        for (const QPoint& p : points) {
            if (!inside(p))
                continue;
            const std::uint8_t* r = row(p.y());
            const int x = p.x();
            switch (bits) {
            case 1: samples.push_back(TableSample(table, entries, (r[x >> 3] >> (7 - (x & 7))) & 1)); break;
            case 4: samples.push_back(TableSample(table, entries, (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15)); break;
            case 8: samples.push_back(TableSample(table, entries, r[x])); break;
            default: {
                // 5-5-5: each five-bit value spread to eight bits as the screen shows it.
                const unsigned v = Sample16(r + std::size_t(x) * 2);
                auto expand = [](unsigned c) { return std::uint16_t((c << 3) | (c >> 2)); };
                samples.push_back({expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31)});
                break;
            }
            }
        }
    }
    if (samples.size() == before)
        return 0;
    return DibIsHighDepth(bits) ? HighDepthFullScale(bits) : 255;
}

int SampleLineProfile(const PackedDib* image, const ShapeGeometry& geometry, std::vector<COLORREF16>& samples)
{
    if (!image || !ReadsDepth(image))
        return 0;
    const int bits = image->biBitCount;
    const std::size_t before = samples.size();
    if (DibIsHighDepth(bits))
        SampleDirectLine<6>(image, geometry, samples);
    else if (bits == 24)
        SampleDirectLine<3>(image, geometry, samples);
    else if (bits == 32)
        SampleDirectLine<4>(image, geometry, samples);
    else
        return SampleImageAlong(image, ProfileLinePoints(geometry), samples);
    if (samples.size() == before)
        return 0;
    return DibIsHighDepth(bits) ? HighDepthFullScale(bits) : 255;
}

bool HasProfileLine(CScopeView* view)
{
    if (!view)
        return false;
    LayerSet& set = view->Document()->Layers();
    if (!set.currentLayer || !set.selection || set.selection->selected.size() != 1)
        return false;
    set.selection->focusIndex = 0;
    ShapeGeometry geometry;
    LayerSetGetFocusedGeometry(&set, &geometry);
    const bool lineLike = IsProfileLineType(geometry.typeId);
    DestroyShapeGeometry(&geometry);
    return lineLike;
}

int GetLineProfile(CScopeView* view, std::vector<COLORREF16>& samples)
{
    samples.clear();
    if (!HasProfileLine(view))
        return -1;
    const bool video = IsVideoViewKind(view->Kind());
    if (!video && !view->Document()->Image())
        return 0;
    ShapeGeometry geometry;
    LayerSetGetFocusedGeometry(&view->Document()->Layers(), &geometry);
    if (!video) {
        // Segments chain end to start and never repeat a point, so their lengths add
        // up to the number of points.
        long long count = 0;
        ForEachProfileSegment(geometry, [&count](QPoint from, QPoint to) { count += SegmentLength(from, to); });
        const int fullScale = count < 2 ? 0 : SampleLineProfile(view->Document()->Image(), geometry, samples);
        DestroyShapeGeometry(&geometry);
        return fullScale;
    }
    const std::vector<QPoint> points = ProfileLinePoints(geometry);
    DestroyShapeGeometry(&geometry);
    if (points.size() < 2)
        return 0;

    const HVELCOR source = CaptureHandleOf(view);
    if (!source)
        return 0;
    std::vector<VelcorPoint> at(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        at[i] = VelcorPoint{points[i].x(), points[i].y()};
    samples.resize(points.size());
    std::uint16_t fullScale = 0;
    static_assert(sizeof(COLORREF16) == 3 * sizeof(std::uint16_t));
    const std::int32_t got = velcor_get_pixel(source, at.data(), std::int32_t(at.size()),
                                              reinterpret_cast<std::uint16_t*>(samples.data()), &fullScale);
    if (got < 0) {
        samples.clear();
        return 0;
    }
    samples.resize(std::min(samples.size(), std::size_t(got)));
    return fullScale;
}

void InstallLineProfile() { ViewServicesTable().lineProfile = &ViewLineProfile; }
