// The pixel statistics of the objects that enclose an area: each picks the scan
// of its outline and hands it the image its layer set holds for statistics; the
// mean and the statistics' cells are kept in the object until it changes.

#include "measure/objects/ShapeIntensity.h"

#include "measure/objects/Circle.h"
#include "measure/objects/IntensityStats.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeDetails.h"

#include <cmath>
#include <vector>

namespace {

// The image a finished object measures on, or null.
const PackedDib* StatisticsImage(const Shape& shape)
{
    // An object still being created has no image here, so its statistics fail until finished is
    // set.
    if (!shape.finished)
        return nullptr;
    const LayerSet* set = shape.Set();
    return set ? set->image : nullptr;
}

ScanPoint ToScan(const QPointF& p)
{
    return {p.x(), p.y()};
}

std::vector<ScanVertex> ToScan(const std::vector<QPoint>& points)
{
    std::vector<ScanVertex> out;
    out.reserve(points.size());
    for (const QPoint& p : points)
        out.push_back({p.x(), p.y()});
    return out;
}

} // namespace

bool Rect::GetIntensityStats(IntensityStats& out) const
{
    if (subKind != RectSubKind::Rectangle && subKind != RectSubKind::Ellipse)
        return false;
    const PackedDib* image = StatisticsImage(*this);
    const ShapeRect r = bounds.Normalized();
    // A box that has no width or no height after normalizing encloses no pixels, so it fails
    // before the scan.
    if (!image || r.left >= r.right || r.top >= r.bottom)
        return false;
    const ScanBox box{r.left, r.top, r.right, r.bottom};
    if (subKind == RectSubKind::Rectangle)
        return ScanRect(image, box, out);
    // The casts come before the arithmetic, so far-apart int edges cannot overflow. Edges 10 and
    // 20 give a semi-axis of 5 and a centre of 15; the scan takes the semi-axis squared, 25.
    const double a = (double(r.right) - r.left) * 0.5;
    const double b = (double(r.bottom) - r.top) * 0.5;
    const ScanPoint centre{(double(r.left) + r.right) * 0.5, (double(r.top) + r.bottom) * 0.5};
    return ScanAxisEllipse(image, box, centre, a * a, b * b, out);
}

bool Circle::GetIntensityStats(IntensityStats& out) const
{
    const PackedDib* image = StatisticsImage(*this);
    if (!image)
        return false;
    QPointF centre;
    double r = 0.0;
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
    case CircleSubKind::ThreePoint:
        // An infinite or NaN radius has to stop here, before a scan box is built from it.
        if (!FirstCircle(centre, r) || !std::isfinite(r))
            return false;
        return ScanDisc(image, DiscBox(ToScan(centre), r), ToScan(centre), r * r, out);
    case CircleSubKind::Annulus:
    case CircleSubKind::Annulus3: {
        // The ring, filled or not.
        double r2 = 0.0;
        if (!FirstCircle(centre, r) || !SecondRadius(r2) || !std::isfinite(r) || !std::isfinite(r2))
            return false;
        // Either radius may be the larger one, so they are sorted first. Radii 8 and 5 scan the
        // box of radius 8 with squared limits 25 and 64.
        const double rin = std::min(r, r2);
        const double rout = std::max(r, r2);
        return ScanRing(image, DiscBox(ToScan(centre), rout), ToScan(centre), rin * rin, rout * rout, out);
    }
    default: return false;
    }
}

bool Poly::GetIntensityStats(IntensityStats& out) const
{
    const PackedDib* image = StatisticsImage(*this);
    if (!image)
        return false;
    switch (typeId) {
    case PolyType::Polygon: {
        // Fewer than three vertices enclose no area.
        if (vertices.size() < 3)
            return false;
        const std::vector<ScanVertex> outline = ToScan(vertices);
        return ScanPolygon(image, VertexBox(outline), outline, out);
    }
    case PolyType::Rect3: {
        double theta = 0.0;
        if (vertices.size() < 3 || !GetAngle(theta))
            return false;
        const QPoint p0 = vertices[0];
        const QPoint p2 = vertices[2];
        // Three corners are stored and Corner3() supplies the fourth; listed in this order they
        // run around the outline, and their box limits the scan.
        const std::vector<ScanVertex> corners = ToScan({p0, vertices[1], p2, Corner3()});
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        // The opposite corners p0 and p2 are projected on the rectangle's own axes, x·cos - y·sin
        // and y·cos + x·sin, which gives the range of each axis. At angle 0, corners (10, 20) and
        // (40, 60) give 10, 40, 20, 60. The ends are not sorted: p0's value comes first even when
        // it is the larger.
        const RotatedRanges ranges{p0.x() * c - p0.y() * s, p2.x() * c - p2.y() * s, p0.y() * c + p0.x() * s,
                                   p2.y() * c + p2.x() * s};
        return ScanRotatedRect(image, VertexBox(corners), c, s, ranges, out);
    }
    case PolyType::Ellipse:
        if (!fitValid || !std::isfinite(semiMajor))
            return false;
        // A point lies inside when its distances to the two foci add up to at most twice the
        // semi-major axis. A disc of that semi-axis around the centre holds the ellipse at every
        // rotation, so its box is wide enough, if not tight.
        return ScanFocalEllipse(image, DiscBox(ToScan(center), semiMajor), ToScan(focus1), ToScan(focus2),
                                2 * semiMajor, out);
    default: return false;
    }
}

// --- The mean and the cells kept in the object ---------------------------------------

bool FormatMeanIntensity(Shape& shape, QString& out, bool useCache)
{
    double mean = 0.0;
    const bool has = GetMeanIntensity(shape, mean, useCache);
    // The text is emptied first, so a failure leaves no earlier value in it.
    out.clear();
    if (has)
        out = FormatSingle(mean);
    return has;
}

bool GetMeanIntensity(Shape& shape, double& out, bool useCache)
{
    // A negative count marks the kept statistics as stale. A failed measurement sets it to -1, so
    // a later call with the cache allowed measures again instead of returning an old mean; out is
    // then left untouched.
    if (!useCache || shape.intensity.count < 0) {
        IntensityStats fresh;
        if (!shape.GetIntensityStats(fresh)) {
            shape.intensity.count = -1;
            return false;
        }
        shape.intensity = fresh;
    }
    out = shape.intensity.mean;
    return true;
}

void CollectIntensityStats(Shape& shape, ShapeDetails* details)
{
    const LayerSet* set = shape.Set();
    if (!details || !details->stats || !set || !set->image)
        return;
    // Kept statistics are used here without a choice, and fresh ones are stored for
    // GetMeanIntensity to reuse. On failure the cells stay as the caller gave them.
    if (shape.intensity.count < 0) {
        IntensityStats fresh;
        if (!shape.GetIntensityStats(fresh))
            return;
        shape.intensity = fresh;
    }
    FormatIntensityRow(*details->stats, shape.intensity);
}
