// The values of the point-list objects: areas, lengths, angles, centres,
// segments and vertex angles, the ellipses' axes, and what they report as rows,
// properties and label text.

#include "measure/objects/Poly.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeRows.h"

#include <cmath>
#include <numbers>

namespace {

QString PolyValuesText(const char* key)
{
    return parlo_string(QLatin1String(key));
}

// Converting the first coordinate to double before subtracting keeps the difference from
// overflowing int. The result is in image pixels, so callers divide it by the pixels per unit.
double Length(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
}

} // namespace

// --- Values -------------------------------------------------------------------------------

bool Poly::GetPartAreas(double& first, double& second) const
{
    // Both outlines need at least three points. On false neither output has been written, so a
    // caller must not read them.
    if (typeId != PolyType::Hollowness || vertices.size() <= 2 || vertices2.size() <= 2)
        return false;
    // Areas are divided by the square of the scale, lengths by the scale once. At 10 pixels per
    // unit an outline of 100 by 50 pixels gives 5000 / (10 * 10) = 50 square units.
    const double s = GetPixelsPerUnit();
    first = PolygonArea(vertices.data(), int(vertices.size())) / (s * s);
    second = PolygonArea(vertices2.data(), int(vertices2.size())) / (s * s);
    return true;
}

// Only the types with a surface answer; the line types fall to the default and return false with
// `out` unwritten. A hollowness reports the area of its first outline alone. The second one is not
// subtracted here and can be read through GetPartAreas.
bool Poly::GetArea(double& out) const
{
    const double s = GetPixelsPerUnit();
    switch (typeId) {
    case PolyType::Polygon:
    case PolyType::Hollowness:
    case PolyType::FreePolygon:
        if (vertices.size() <= 2)
            return false;
        out = PolygonArea(vertices.data(), int(vertices.size())) / (s * s);
        return true;
    case PolyType::Rect3:
        if (vertices.size() < 3)
            return false;
        // The sides come from the first three vertices: P0-P1 times P1-P2. With (0,0), (30,0) and
        // (30,40) that is 30 * 40 = 1200 square pixels before scaling.
        out = Length(vertices[0], vertices[1]) * Length(vertices[1], vertices[2]) / (s * s);
        return true;
    case PolyType::Ellipse:
        if (!fitValid)
            return false;
        out = std::numbers::pi * semiMajor * semiMinor / (s * s);
        return true;
    default: return false;
    }
}

// A hollowness has no single length and is refused. For a rectangle the two measured sides are
// doubled, and an ellipse answers only when its fit succeeded. Everything else is the sum of the
// segments between its vertices.
bool Poly::GetLength(double& out) const
{
    const double s = GetPixelsPerUnit();
    switch (typeId) {
    case PolyType::Hollowness: return false;
    case PolyType::Rect3:
        if (vertices.size() < 3)
            return false;
        out = 2 * (Length(vertices[0], vertices[1]) + Length(vertices[1], vertices[2])) / s;
        return true;
    case PolyType::Ellipse:
        if (fitValid)
            out = EllipsePerimeter(semiMajor, semiMinor) / s;
        return fitValid;
    default:
        // Only a Polygon asks for the closing segment from the last vertex back to the first; the
        // other types that get here are summed as open lines. This branch returns true without
        // checking the vertex count, so IsMeasurable is the test for enough points.
        out = PolylineLength(vertices.data(), int(vertices.size()), typeId == PolyType::Polygon) / s;
        return true;
    }
}

// The meaning of the angle depends on the type: the direction of the first two vertices for
// LineMulti and Rect3, the angle at a corner for Polygon and CurveClicks, and the direction of the
// major axis for an ellipse.
bool Poly::GetAngle(double& radians) const
{
    const std::size_t n = vertices.size();
    switch (typeId) {
    case PolyType::LineMulti:
    case PolyType::Rect3:
        if (n < 2)
            return false;
        radians = LineAngle(vertices[0], vertices[1]);
        return true;
    case PolyType::Polygon:
    case PolyType::CurveClicks:
        // Three vertices are needed because n - 3 is read below; with fewer the unsigned index
        // would wrap. With n = 4 the angle is taken at vertex 2, between vertices 1 and 3. Once
        // creation has ended there is no current corner, and GetVertexAngle serves the individual
        // ones.
        if (n <= 2 || !IsBeingCreated())
            return false;
        // The rubber band's angle at the last fixed vertex.
        radians = VertexAngle(vertices[n - 3], vertices[n - 2], vertices[n - 1]);
        return true;
    case PolyType::Ellipse:
        if (!fitValid)
            return false;
        // An axis has no front or back, so adding pi to a negative direction names the same axis
        // without a minus sign. For example -0.5 becomes about 2.64.
        radians = orientation < 0 ? orientation + std::numbers::pi : orientation;
        return true;
    default: return false;
    }
}

// For the vertex-based types this is the mean of the vertices, not the centroid of the enclosed
// surface, so densely placed points pull it towards themselves. The result is in calibrated units.
bool Poly::GetCenter(double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    const std::size_t n = vertices.size();
    switch (typeId) {
    case PolyType::Polygon:
    case PolyType::CurveClicks:
    case PolyType::LineMulti:
    case PolyType::FreePolygon:
    case PolyType::Ellipse: {
        // A fitted ellipse uses the centre of the fit. Without a valid fit it falls through to the
        // mean of the points clicked so far, so a centre is available before the ellipse itself
        // is.
        if (typeId == PolyType::Ellipse && fitValid) {
            x = center.x() / s;
            y = center.y() / s;
            return true;
        }
        // This guards the division by n below.
        if (n == 0)
            return false;
        double sx = 0.0;
        double sy = 0.0;
        for (const QPoint& p : vertices) {
            sx += p.x();
            sy += p.y();
        }
        x = sx / double(n) / s;
        y = sy / double(n) / s;
        return true;
    }
    case PolyType::Rect3:
        if (n < 3)
            return false;
        // The centre of the rectangle is the middle of its diagonal P0-P2, so the fourth corner is
        // not needed: (0,0) and (30,40) give (15,20). The first term is converted to double so
        // that neither the sum nor the halving is done in integers.
        x = (double(vertices[0].x()) + vertices[2].x()) / 2 / s;
        y = (double(vertices[0].y()) + vertices[2].y()) / 2 / s;
        return true;
    default: return false;
    }
}

// These are the semi-axes, not full diameters, each divided by the scale.
bool Poly::GetRadii(double& first, double& second) const
{
    if (typeId != PolyType::Ellipse || !fitValid)
        return false;
    const double s = GetPixelsPerUnit();
    first = semiMajor / s;
    second = semiMinor / s;
    return true;
}

bool Poly::GetWidth(double& out) const
{
    // The width needs only P0-P1 and is known as soon as two points exist, while GetHeight has to
    // wait for the third.
    if (typeId != PolyType::Rect3 || vertices.size() < 2)
        return false;
    out = Length(vertices[0], vertices[1]) / GetPixelsPerUnit();
    return true;
}

bool Poly::GetHeight(double& out) const
{
    if (typeId != PolyType::Rect3 || vertices.size() < 3)
        return false;
    out = Length(vertices[1], vertices[2]) / GetPixelsPerUnit();
    return true;
}

bool Poly::GetEccentricity(double& out) const
{
    if (typeId != PolyType::Ellipse || !fitValid)
        return false;
    // The squared ratio is turned over when it exceeds 1, so the order of the axes does not matter
    // and the root never gets a negative argument from it. Semi-axes 5 and 3 give 25/9, then 9/25
    // = 0.36, and sqrt(1 - 0.36) = 0.8.
    double r = (semiMajor / semiMinor) * (semiMajor / semiMinor);
    if (r > 1)
        r = 1 / r;
    out = std::sqrt(1 - r);
    return true;
}

unsigned Poly::GetSegmentCount() const
{
    const unsigned n = unsigned(vertices.size());
    switch (typeId) {
    // The closing segment counts, so four vertices make four segments. Two vertices already count
    // as two, which is why GetSegmentLength accepts every index in that state. An open line of
    // four vertices has three.
    case PolyType::Polygon: return n > 1 ? n : 0;
    case PolyType::CurveClicks:
    case PolyType::LineMulti: return n >= 2 ? n - 1 : 0;
    default: return 0;
    }
}

// Indices run from 0 to GetSegmentCount() - 1. In a Polygon of four vertices index 0 is the
// segment 0-1, index 3 is the closing segment 3-0 and index 4 is refused.
bool Poly::GetSegmentLength(unsigned index, double& out) const
{
    const unsigned n = unsigned(vertices.size());
    const double s = GetPixelsPerUnit();
    // The largest unsigned value asks for the segment between the last two vertices, whatever the
    // count. For a Polygon this is the most recently placed segment and not the closing one.
    const bool last = index == unsigned(-1);
    // With fewer than two vertices the unsigned n - 1 and n - 2 below would wrap round and index
    // far outside the vector.
    if (n < 2)
        return false;
    // The preset 0-1 is what a Polygon of two vertices uses, as its branch below leaves both
    // indices alone.
    unsigned from = 0;
    unsigned to = 1;
    switch (typeId) {
    case PolyType::Polygon:
        if (last) {
            from = n - 2;
            to = n - 1;
        } else if (n == 2) {
            // Every index reads the one segment.
        } else if (index == n - 1) {
            from = n - 1;
            to = 0;
        } else if (index < n - 1) {
            from = index;
            to = index + 1;
        } else {
            return false;
        }
        break;
    case PolyType::CurveClicks:
    case PolyType::LineMulti:
        if (last) {
            from = n - 2;
            // An open line has no closing segment, so unlike in a Polygon the index n - 1 is
            // refused.
            to = n - 1;
        } else if (index < n - 1) {
            from = index;
            to = index + 1;
        } else {
            return false;
        }
        break;
    default: return false;
    }
    out = Length(vertices[from], vertices[to]) / s;
    return true;
}

// A closed outline has an angle at every vertex, an open click line only at its inner ones: five
// vertices give 5 or 3. These counts have to match the index limits in GetVertexAngle.
unsigned Poly::GetVertexAngleCount() const
{
    const unsigned n = unsigned(vertices.size());
    if (n <= 2)
        return 0;
    if (typeId == PolyType::Polygon)
        return n;
    if (typeId == PolyType::CurveClicks)
        return n - 2;
    return 0;
}

bool Poly::GetVertexAngle(unsigned index, double& out) const
{
    const unsigned n = unsigned(vertices.size());
    if (n < 3)
        return false;
    if (typeId == PolyType::Polygon && index < n) {
        // The modulo joins the ends of the outline. Adding n before subtracting 1 keeps the
        // unsigned index from wrapping: at index 0 of 4 vertices the previous one is (0 + 4 - 1) %
        // 4 = 3.
        out = VertexAngle(vertices[(index + n - 1) % n], vertices[index], vertices[(index + 1) % n]);
        return true;
    }
    if (typeId == PolyType::CurveClicks && index < n - 2) {
        // The end points have no angle, so the index is shifted by one against the vertices: index
        // 0 is the angle at vertex 1.
        out = VertexAngle(vertices[index], vertices[index + 1], vertices[index + 2]);
        return true;
    }
    return false;
}

// This states the least each type needs for its values to mean something: a valid fit, three
// points for a surface, three in both outlines of a hollowness, and two for a line.
bool Poly::IsMeasurable() const
{
    switch (typeId) {
    case PolyType::Ellipse: return fitValid;
    case PolyType::Rect3:
    case PolyType::Polygon:
    case PolyType::FreePolygon: return vertices.size() >= 3;
    case PolyType::Hollowness: return vertices.size() >= 3 && vertices2.size() >= 3;
    default: return vertices.size() >= 2;
    }
}

// --- Details and properties ---------------------------------------------------------------

bool Poly::GetDetails(ShapeDetails* details, bool useCache)
{
    // The request is filled in up to three independent parts (properties, rows and points), each
    // only if asked for. The base class adds its share at the end.
    if (!details)
        return false;
    const ObjectDefaultsRecord& defaults = Context().defaults;
    const std::size_t n = vertices.size();
    // While the object is still being drawn, the rows show the newest segment and the current
    // angle. Afterwards they are replaced by rows that refer to the object itself and stand for
    // all its segments or angles.
    const bool creating = IsBeingCreated();
    if (details->WantsProperties()) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        AddLabelItemsProperty(*this, details);
        // What is offered here has to agree with ApplyProperty: the label position only for
        // CurveClicks and LineMulti, the crosses only for Polygon, Curve and CurveClicks, and no
        // fill for a hollowness.
        switch (typeId) {
        case PolyType::Polygon:
            AddPenProperties(*this, details, defaults.poly.logpen.color);
            AddBrushProperties(*this, details, defaults.poly.logbrush.color);
            details->AddProperty(kPolyCrossesProperty, (polyFlags & kPolyCrosses) ? 1 : 0);
            break;
        case PolyType::Curve:
            AddPenProperties(*this, details, defaults.curve1.logpen.color);
            details->AddProperty(kPolyCrossesProperty, (polyFlags & kPolyCrosses) ? 1 : 0);
            break;
        case PolyType::CurveClicks:
            AddLabelPosProperty(*this, details);
            AddPenProperties(*this, details, defaults.curve2.logpen.color);
            details->AddProperty(kPolyCrossesProperty, (polyFlags & kPolyCrosses) ? 1 : 0);
            break;
        case PolyType::LineMulti:
            AddLabelPosProperty(*this, details);
            AddPenProperties(*this, details, defaults.lineMulti.logpen.color);
            break;
        case PolyType::Hollowness: AddPenProperties(*this, details, defaults.polyHollowness.logpen.color); break;
        case PolyType::FreePolygon: AddPenProperties(*this, details, defaults.poly2.logpen.color); break;
        case PolyType::Rect3:
        case PolyType::Ellipse:
            // Both offer the ellipse's automatic colours.
            AddPenProperties(*this, details, defaults.ellipse.logpen.color);
            AddBrushProperties(*this, details, defaults.ellipse.logbrush.color);
            break;
        default: break;
        }
    }
    if (details->WantsRows()) {
        // Intensity statistics are collected only for closed shapes. A rectangle needs its third
        // point and an ellipse a valid fit, since before that they have no interior to sample. A
        // hollowness is left out.
        if (typeId == PolyType::Polygon || typeId == PolyType::FreePolygon || (typeId == PolyType::Rect3 && n >= 3)
            || (typeId == PolyType::Ellipse && fitValid))
            CollectIntensityStats(*this, details);
        switch (typeId) {
        case PolyType::Polygon: {
            QString count;
            if (FormatVertexCount(count))
                details->AddRow(PolyValuesText("ids_edges"), count, RowKind::SegmentCount);
            AddLengthRow(*this, details, PolyValuesText("ids_perimeter"));
            AddAreaRow(*this, details);
            AddMeanSegmentLengthRow(*this, details, PolyValuesText("ids_avgedge"));
            AddSegmentLengthDeviationRow(*this, details);
            // The angle rows belong to this branch because GetAngle answers for a Polygon only
            // while it is being created.
            if (creating) {
                AddLastSegmentLengthRow(*this, details, PolyValuesText("ids_edgelen"));
                AddMeanVertexAngleRow(*this, details);
                AddVertexAngleDeviationRow(*this, details);
                AddAngleRows(*this, details);
            } else {
                details->AddObjectRow(this, PolyValuesText("ids_edgelen"), RowKind::SegmentLengths);
                AddMeanVertexAngleRow(*this, details);
                AddVertexAngleDeviationRow(*this, details);
                details->AddObjectRow(this, PolyValuesText("ids_angle"), RowKind::VertexAngles);
            }
            break;
        }
        case PolyType::CurveClicks:
        case PolyType::LineMulti:
            AddSegmentCountRow(*this, details, PolyValuesText("ids_segts"));
            // Both the angle and the slope are taken from the first two vertices alone, however
            // many segments follow. The count check protects the two element reads.
            if (typeId == PolyType::LineMulti && n >= 2) {
                AddAngleRows(*this, details);
                AddSlopeRow(details, QPointF(vertices[0] - vertices[1]));
            }
            AddLengthRow(*this, details, PolyValuesText("ids_ttllength"));
            if (n >= 2) {
                AddMeanSegmentLengthRow(*this, details, PolyValuesText("ids_avglength"));
                AddSegmentLengthDeviationRow(*this, details);
                if (creating)
                    AddLastSegmentLengthRow(*this, details, PolyValuesText("ids_seglength"));
                else
                    details->AddObjectRow(this, PolyValuesText("ids_seglength"), RowKind::SegmentLengths);
            }
            if (typeId == PolyType::CurveClicks) {
                AddMeanVertexAngleRow(*this, details);
                AddVertexAngleDeviationRow(*this, details);
                if (creating)
                    AddAngleRows(*this, details);
                else
                    details->AddObjectRow(this, PolyValuesText("ids_angle"), RowKind::VertexAngles);
            }
            break;
        case PolyType::Curve: AddLengthRow(*this, details, PolyValuesText("ids_sheet5")); break;
        case PolyType::Hollowness:
            AddAreaRow(*this, details);
            AddHollownessRow(*this, details);
            break;
        case PolyType::FreePolygon:
            AddLengthRow(*this, details, PolyValuesText("ids_perimeter"));
            AddAreaRow(*this, details);
            break;
        case PolyType::Rect3:
            AddCenterRow(*this, details, PolyValuesText("ids_sheet2"));
            if (n >= 3) {
                AddLengthRow(*this, details, PolyValuesText("ids_perimeter"));
                AddAreaRow(*this, details);
                AddAngleRows(*this, details);
            }
            break;
        case PolyType::Ellipse:
            AddCenterRow(*this, details, PolyValuesText("ids_sheet2"));
            if (fitValid) {
                QString axes;
                // The unit is appended only to a real value; when the axes cannot be formatted the
                // placeholder text stands without one.
                if (FormatDiameter(axes))
                    AppendLengthUnit(axes, IsCalibrated());
                else
                    axes = PolyValuesText("ids_na");
                details->AddRow(PolyValuesText("ids_axes"), axes, RowKind::Axes);
                AddLengthRow(*this, details, PolyValuesText("ids_perimeter"));
                AddAreaRow(*this, details);
                AddEccentricityRow(*this, details);
                AddAngleRows(*this, details);
            }
            break;
        default: break;
        }
    }
    if (details->WantsPoints()) {
        // A Polygon hands over all its vertices as one item, while Rect3 and Ellipse list the
        // clicked points one by one. For an ellipse these are the points of the fit and not its
        // centre or foci. The other types add no points here.
        if (typeId == PolyType::Polygon) {
            PointItem item;
            item.kind = 1;
            item.points = vertices;
            details->points.push_back(std::move(item));
        } else if (typeId == PolyType::Rect3 || typeId == PolyType::Ellipse) {
            // The pattern is fetched once and copied in each round, because replace() changes the
            // string it is called on. Names count from 1.
            const QString format = PolyValuesText("ids_pointname");
            for (std::size_t i = 0; i < n; ++i)
                details->AddPoint(QString(format).replace(QLatin1String("%d"), QString::number(i + 1)),
                                  vertices[i]);
        }
    }
    return Shape::GetDetails(details, useCache);
}

bool Poly::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    // A label item is reported as handled even when it carries another kind of data, in which case
    // labelMix stays as it was.
    if (item->id == PropertyId::LabelItems) {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        if (items)
            StoreProperty<std::uint64_t>(labelMix, items->labelMix);
        return true;
    }
    if (item->id == PropertyId::LabelPos && (typeId == PolyType::CurveClicks || typeId == PolyType::LineMulti))
        return ApplyLabelPosProperty(*this, item);
    // The pen handler gets the item before the crosses and the fill, and an item it accepts goes
    // no further.
    if (ApplyPenProperty(*this, item))
        return true;
    if (item->id == kPolyCrossesProperty
        && (typeId == PolyType::Polygon || typeId == PolyType::Curve || typeId == PolyType::CurveClicks)) {
        const bool on = item->Value() != 0;
        // Only the crosses bit is set or cleared; the other bits of polyFlags are carried over.
        StoreProperty(polyFlags, on ? (polyFlags | kPolyCrosses) : (polyFlags & ~kPolyCrosses));
    }
    if (typeId == PolyType::Hollowness)
        return false;
    // The crosses are applied above but, as the fill handler does not know their
    // id, reported as not handled.
    return ApplyBrushProperty(*this, item);
}

// --- Label ----------------------------------------------------------------------------------

int Poly::GetLabelAnchor(QPoint& out) const
{
    // The label hangs on the first vertex, or on the image origin while there is none. The offset
    // is in image coordinates and is added before zooming, so it scales with the picture: vertex
    // (100,60) with offset (10,0) at zoom 1:2 gives (55,30).
    const QPoint at = (vertices.empty() ? QPoint() : vertices[0]) + labelOffset;
    out = QPoint(MulDiv(at.x(), ZoomNum(), ZoomDen()), MulDiv(at.y(), ZoomNum(), ZoomDen()));
    return kLabelBottomLeft;
}

bool Poly::FormatLabelText(QString& out) const
{
    const bool calibrated = IsCalibrated();
    // Each value goes through the same three steps: format it, add its unit, append it under its
    // text key. A formatter that fails adds nothing. A null `unit` is for values without a
    // dimension, such as the eccentricity.
    const auto append = [&](bool (Shape::*format)(QString&) const, void (*unit)(QString&, bool), const char* key) {
        QString value;
        if (!(this->*format)(value))
            return;
        if (unit)
            unit(value, calibrated);
        AppendLabelValue(*this, out, value, key);
    };
    // Any one of these three items asks for the length. Combining them first makes it appear once
    // even if several are set.
    const bool lengthItem = HasLabelItem(3, labelMix) || HasLabelItem(2, labelMix) || HasLabelItem(14, labelMix);
    switch (typeId) {
    case PolyType::Rect3:
    case PolyType::Ellipse:
    case PolyType::Polygon:
    case PolyType::FreePolygon:
        if (HasLabelItem(9, labelMix))
            append(&Shape::FormatArea, AppendAreaUnit, "ids_sheet4");
        if (lengthItem)
            append(&Shape::FormatLength, AppendLengthUnit,
                   typeId == PolyType::FreePolygon ? "ids_sheet5" : "ids_perimeter");
        if (typeId == PolyType::Rect3 && HasLabelItem(10, labelMix)) {
            append(&Shape::FormatWidth, AppendLengthUnit, "ids_width");
            append(&Shape::FormatHeight, AppendLengthUnit, "ids_height");
        }
        if (typeId == PolyType::Ellipse && HasLabelItem(5, labelMix))
            append(&Shape::FormatDiameter, AppendLengthUnit, "ids_labelaxis");
        if (typeId == PolyType::Ellipse && HasLabelItem(12, labelMix))
            append(&Shape::FormatEccentricity, nullptr, "ids_ecce");
        if (HasLabelItem(19, labelMix)) {
            QString mean;
            // FormatMeanIntensity takes a shape it may modify, so the const has to be cast away in
            // this const method.
            if (FormatMeanIntensity(*const_cast<Poly*>(this), mean, true))
                AppendLabelValue(*this, out, mean, "ids_meanintensity");
        }
        break;
    case PolyType::Curve:
    case PolyType::CurveClicks:
    case PolyType::LineMulti:
        if (lengthItem)
            append(&Shape::FormatLength, AppendLengthUnit, "ids_ttllength");
        if (HasLabelItem(15, labelMix))
            append(&Shape::FormatMeanSegmentLength, AppendLengthUnit, "ids_avglength");
        break;
    case PolyType::Hollowness:
        if (HasLabelItem(17, labelMix))
            AppendHollowness(out);
        break;
    default: break;
    }
    // `out` is appended to and never cleared here, so text the caller already put in also makes
    // the result true.
    return !out.isEmpty();
}

// The size is a fixed part plus the vertices, which take 4 bytes each for Curve and FreePolygon
// and 8 for the rest. A Curve of 100 points gives 214 + 400 = 614, a Rect3 of three 218 + 24 =
// 242. A hollowness counts both of its outlines.
std::uint32_t Poly::GetSerializedSize() const
{
    const std::uint32_t n = std::uint32_t(vertices.size());
    if (typeId == PolyType::Rect3)
        return 218 + 8 * n;
    if (typeId == PolyType::Hollowness)
        return 218 + 8 * n + 8 * std::uint32_t(vertices2.size());
    const std::uint32_t b = (typeId == PolyType::Curve || typeId == PolyType::FreePolygon) ? 4 : 8;
    return 214 + n * b;
}
