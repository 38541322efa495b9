// What the circle objects report: their values in calibrated units, their
// geometry, the property, coordinate and result lists, and the label.

#include "measure/objects/Circle.h"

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
#include "platform/WinTypes.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

QString CircleValuesText(const char* key)
{
    return parlo_string(QLatin1String(key));
}

bool IsPlainCircle(int subKind)
{
    // This relies on the plain kinds being numbered 0 to 2, so renumbering the sub-kinds changes
    // what passes here.
    return subKind <= CircleSubKind::ThreePoint;
}

bool IsAnnulus(int subKind)
{
    // The two annuli are numbered 4 and 8, so a range test cannot cover them.
    return subKind == CircleSubKind::Annulus || subKind == CircleSubKind::Annulus3;
}

bool IsPair(int subKind)
{
    // Hollowness also has two circles but is left out, which is why it reports no distance, angle
    // or end points.
    return subKind == CircleSubKind::TwoCircles || subKind == CircleSubKind::TwoCircles3;
}

// The direction of the line between two centres in [0, pi).
double CentreLineAngle(double dx, double dy)
{
    // Image y grows downward, so the angle is mirrored to count counter-clockwise. Swapping the
    // centres gives the same result: (1, -1) has atan2 = -pi/4 and returns pi/4, and (-1, 1) has
    // 3pi/4 and also returns pi/4.
    const double a = std::atan2(dy, dx);
    return a > 0 ? kPi - a : -a;
}

} // namespace

// --- Values -------------------------------------------------------------------------------

bool Circle::GetPartAreas(double& first, double& second) const
{
    const double s = GetPixelsPerUnit();
    QPointF c;
    double r1 = 0.0, r2 = 0.0;
    if (IsAnnulus(subKind)) {
        // A filled annulus is one ring, whose area GetArea reports, so it has no part areas.
        if (bBrush || !FirstCircle(c, r1) || !SecondRadius(r2))
            return false;
    } else if (subKind >= CircleSubKind::TwoCircles && subKind <= CircleSubKind::Hollowness) {
        // Both calls write to the same centre because the areas need just the radii.
        if (!FirstCircle(c, r1) || !SecondCircle(c, r2))
            return false;
    } else {
        return false;
    }
    // Radii are in pixels, so an area is divided by the square of the scale: radius 20 at 10
    // pixels per unit gives 4 pi. The order follows the circles, not their size.
    first = kPi * r1 * r1 / (s * s);
    second = kPi * r2 * r2 / (s * s);
    return true;
}

bool Circle::GetArea(double& out) const
{
    const double s = GetPixelsPerUnit();
    QPointF c;
    double r1 = 0.0, r2 = 0.0;
    // An arc encloses no area here, even though a circle runs through its points.
    if (subKind == CircleSubKind::Arc || !FirstCircle(c, r1))
        return false;
    // The ring is the absolute difference, as either radius may be larger: 30 and 50 pixels at 10
    // per unit give 16 pi. If there is no second radius yet, the code falls through to the area of
    // the first circle.
    if (IsAnnulus(subKind) && bBrush && SecondRadius(r2)) {
        out = kPi * std::abs(r1 * r1 - r2 * r2) / (s * s);
        return true;
    }
    out = kPi * r1 * r1 / (s * s);
    return true;
}

bool Circle::GetLength(double& out) const
{
    const double s = GetPixelsPerUnit();
    if (subKind == CircleSubKind::Arc) {
        ArcFit arc;
        if (!ArcGeometry(arc))
            return false;
        // Arc length is radius times sweep in radians: 50 pixels at 10 per unit over pi/2 gives
        // about 7.85.
        out = arc.radius / s * arc.Sweep();
        return true;
    }
    QPointF c;
    double r = 0.0;
    if (!FirstCircle(c, r))
        return false;
    // For kinds with a second circle this is still the first circumference; GetSecondLength gives
    // the other.
    out = 2 * kPi * r / s;
    return true;
}

bool Circle::GetAngle(double& radians) const
{
    switch (subKind) {
    case CircleSubKind::Arc: {
        ArcFit arc;
        if (!ArcGeometry(arc))
            return false;
        // For an arc the angle is the sweep between its ends; for the pairs below it is the
        // direction of the line between the centres.
        radians = arc.Sweep();
        return true;
    }
    case CircleSubKind::TwoCircles:
        // Each circle takes two points, so both centres are settled once four are set.
        if (pointCount < 4)
            return false;
        // Equal heights are answered directly with 0.0, which also covers coinciding centres;
        // through the helper, a positive dx would yield -0.0.
        radians = pt[0].y() == pt2[0].y()
                      ? 0.0
                      : CentreLineAngle(double(pt[0].x()) - pt2[0].x(), double(pt[0].y()) - pt2[0].y());
        return true;
    case CircleSubKind::TwoCircles3: {
        QPointF c1, c2;
        double r1 = 0.0, r2 = 0.0;
        if (!FirstCircle(c1, r1) || !SecondCircle(c2, r2))
            return false;
        // The vertical test comes first, so coinciding centres report pi/2 here, unlike the 0 of
        // the kind above.
        if (c1.x() == c2.x())
            radians = kPi / 2;
        else if (c1.y() == c2.y())
            radians = 0.0;
        else
            radians = CentreLineAngle(c1.x() - c2.x(), c1.y() - c2.y());
        return true;
    }
    default: return false;
    }
}

bool Circle::GetEndPointA(double& x, double& y) const
{
    return GetEndPoint(true, x, y);
}

bool Circle::GetEndPointB(double& x, double& y) const
{
    return GetEndPoint(false, x, y);
}

bool Circle::GetEndPoint(bool first, double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    QPointF c;
    double r = 0.0;
    if (subKind == CircleSubKind::Arc) {
        ArcFit arc;
        if (!ArcGeometry(arc))
            return false;
        // The arc's ends come from the fit, and share the conversion to units below with the
        // circle centres.
        c = first ? arc.start : arc.end;
    } else if (!IsPair(subKind) || !(first ? FirstCircle(c, r) : SecondCircle(c, r))) {
        // The kind is tested before a circle is derived, so the remaining kinds fail without any
        // geometry work.
        return false;
    }
    x = c.x() / s;
    y = c.y() / s;
    return true;
}

bool Circle::GetCenter(double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    QPointF c;
    double r = 0.0;
    // Kinds with two circles have no single centre and answer through GetCenters instead. ANNULUS3
    // is numbered above this range and passes on.
    if (subKind >= CircleSubKind::TwoCircles && subKind <= CircleSubKind::Hollowness)
        return false;
    // The centre of this annulus is its first clicked point, so it is reported without asking for
    // a defined circle.
    if (subKind == CircleSubKind::Annulus)
        c = QPointF(pt[0]);
    else if (!FirstCircle(c, r))
        return false;
    x = c.x() / s;
    y = c.y() / s;
    return true;
}

bool Circle::GetCenters(QPointF& first, QPointF& second) const
{
    const double s = GetPixelsPerUnit();
    double r1 = 0.0, r2 = 0.0;
    // The outputs serve as working storage in pixels, so on a false return their contents must not
    // be used.
    if (subKind < CircleSubKind::TwoCircles || subKind > CircleSubKind::Hollowness || !FirstCircle(first, r1)
        || !SecondCircle(second, r2))
        return false;
    first /= s;
    second /= s;
    return true;
}

bool Circle::GetRadius(double& out) const
{
    QPointF c;
    double r = 0.0;
    if (!FirstCircle(c, r))
        return false;
    out = r / GetPixelsPerUnit();
    return true;
}

bool Circle::GetRadii(double& first, double& second) const
{
    const double s = GetPixelsPerUnit();
    QPointF c;
    double r1 = 0.0, r2 = 0.0;
    if (!FirstCircle(c, r1))
        return false;
    // An annulus takes its second radius around the shared centre, the two-circle kinds take it
    // from their second circle, and other kinds have none.
    if (IsAnnulus(subKind)) {
        if (!SecondRadius(r2))
            return false;
    } else if (subKind < CircleSubKind::TwoCircles || subKind > CircleSubKind::Hollowness || !SecondCircle(c, r2)) {
        return false;
    }
    first = r1 / s;
    second = r2 / s;
    return true;
}

bool Circle::GetSecondLength(double& out) const
{
    double r1 = 0.0, r2 = 0.0;
    if (!GetRadii(r1, r2))
        return false;
    // GetRadii already returns calibrated units, so there is no further division by the scale.
    out = 2 * kPi * r2;
    return true;
}

bool Circle::GetDistance(double& out) const
{
    QPointF c1, c2;
    double r1 = 0.0, r2 = 0.0;
    if (!IsPair(subKind) || !FirstCircle(c1, r1) || !SecondCircle(c2, r2))
        return false;
    // The distance runs from centre to centre, not between the edges: centres 30 and 40 pixels
    // apart in x and y at 10 per unit give 5.
    out = std::hypot(c1.x() - c2.x(), c1.y() - c2.y()) / GetPixelsPerUnit();
    return true;
}

void Circle::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    QPointF c1, c2;
    double r1 = 0.0, r2 = 0.0;
    if (IsPlainCircle(subKind)) {
        // An undefined shape returns early, leaving the geometry untouched and skipping the base
        // class. Values here are in image pixels, not in calibrated units.
        if (!FirstCircle(c1, r1))
            return;
        geometry->typeId = ShapeTypeId::Circle;
        geometry->center = c1;
        geometry->radius = r1;
    } else if (subKind == CircleSubKind::Arc) {
        if (pointCount != 3)
            return;
        geometry->typeId = 11;
        geometry->points.assign(pt, pt + 3);
    } else if (IsAnnulus(subKind)) {
        if (!FirstCircle(c1, r1) || !SecondRadius(r2))
            return;
        geometry->typeId = 12;
        // The annulus centre is cut to whole pixels, while the radius keeps its fraction; plain
        // circles above pass their centre unrounded.
        geometry->center = QPointF(int(c1.x()), int(c1.y()));
        geometry->radius = r2;
    } else {
        if (!FirstCircle(c1, r1) || !SecondCircle(c2, r2))
            return;
        geometry->typeId = subKind == CircleSubKind::Hollowness ? 21 : 13;
        geometry->points = {QPointF(int(c1.x()), int(c1.y())), QPointF(int(c2.x()), int(c2.y()))};
        geometry->radius = r2;
    }
    // The base class runs last, once the type and the shape's own values are in place.
    Shape::GetGeometry(geometry);
}

// --- Details ------------------------------------------------------------------------------

bool Circle::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    const ObjectDefaultsRecord& defaults = Context().defaults;
    // Properties, points and rows are requested independently, so a section must not rely on
    // another having run.
    if (details->WantsProperties()) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        AddLabelItemsProperty(*this, details);
        // The label position, diameter line and centre cross are listed for plain circles alone.
        // ApplyProperty must stay in step with what is offered here.
        if (IsPlainCircle(subKind)) {
            AddLabelPosProperty(*this, details);
            AddPenProperties(*this, details, defaults.circle.logpen.color);
            AddBrushProperties(*this, details, defaults.circle.logbrush.color);
            details->AddProperty(kCircleDiameterProperty, (circleFlags & kCircleDiameterLine) ? 1 : 0);
            details->AddProperty(kCircleCenterProperty, (circleFlags & kCircleCenterCross) ? 1 : 0);
        } else if (subKind == CircleSubKind::Arc) {
            AddPenProperties(*this, details, defaults.arc.logpen.color);
        } else if (subKind == CircleSubKind::Hollowness) {
            AddPenProperties(*this, details, defaults.circleHollowness.logpen.color);
        } else {
            // Just the annuli and the two pair kinds get this far, so a test for the annulus is
            // enough to pick the group of defaults.
            const FilledShapeDefaults& d = IsAnnulus(subKind) ? defaults.annulus : defaults.twoCircle;
            AddPenProperties(*this, details, d.logpen.color);
            AddBrushProperties(*this, details, d.logbrush.color);
        }
    }
    if (details->WantsPoints()) {
        const QString format = CircleValuesText("ids_pointname");
        // QString::replace edits in place, so it works on a copy and the format keeps its
        // placeholder for the next number.
        const auto numbered = [&](int n) { return QString(format).replace(QLatin1String("%d"), QString::number(n)); };
        const int pc = pointCount;
        switch (subKind) {
        case CircleSubKind::CenterRadius:
            details->AddPoint(CircleValuesText("ids_center"), pt[0]);
            details->AddPoint(CircleValuesText("ids_point"), pt[1]);
            break;
        case CircleSubKind::Diameter:
            details->AddPoint(numbered(1), pt[0]);
            details->AddPoint(numbered(2), pt[1]);
            break;
        case CircleSubKind::Annulus:
            if (pc > 0)
                details->AddPoint(CircleValuesText("ids_center"), pt[0]);
            // The centre has its own name, so numbering starts at 1 with the first radius point:
            // three points give the centre, 1 and 2.
            for (int i = 1; i < std::min(pc, 3); ++i)
                details->AddPoint(numbered(i), pt[i]);
            break;
        case CircleSubKind::TwoCircles: {
            // This kind uses the first two slots of each array, so the points are gathered in
            // click order before the loop.
            const QPoint points[4] = {pt[0], pt[1], pt2[0], pt2[1]};
            for (int i = 0; i < std::min(pc, 4); ++i)
                details->AddPoint(numbered(i + 1), points[i]);
            break;
        }
        case CircleSubKind::TwoCircles3:
        case CircleSubKind::Hollowness:
            // Points 1 to 3 lie in pt and 4 to 6 in pt2; index 4, shown as point 5, is pt2[1].
            for (int i = 0; i < std::min(pc, 6); ++i)
                details->AddPoint(numbered(i + 1), i < 3 ? pt[i] : pt2[i - 3]);
            break;
        case CircleSubKind::Annulus3:
            for (int i = 0; i < std::min(pc, 3); ++i)
                details->AddPoint(numbered(i + 1), pt[i]);
            // The fourth point of this annulus is kept in the first slot of the second array.
            if (pc > 3)
                details->AddPoint(numbered(4), pt2[0]);
            break;
        default:
            for (int i = 0; i < std::min(pc, 3); ++i)
                details->AddPoint(numbered(i + 1), pt[i]);
            break;
        }
    }
    if (details->WantsRows()) {
        const QString na = CircleValuesText("ids_na");
        // A formatter that returns false still produces a row, showing the not-available text, so
        // the list keeps its layout while points are missing.
        const auto row = [&](const QString& rowName, bool (Shape::*format)(QString&) const, int kind) {
            QString value;
            details->AddRow(rowName, (this->*format)(value) ? value : na, kind);
        };
        // Two rows with the indices 1 and 2 share one row kind, one row for each circle.
        const auto pair = [&](const char* key, bool (Shape::*first)(QString&) const,
                              bool (Shape::*second)(QString&) const, int kind) {
            row(IndexedName(QLatin1String(key), 1), first, kind);
            row(IndexedName(QLatin1String(key), 2), second, kind);
        };
        if (IsPlainCircle(subKind) || IsAnnulus(subKind)) {
            CollectIntensityStats(*this, details);
            AddCenterRow(*this, details, CircleValuesText("ids_center"));
            AddDiameterRow(*this, details);
            AddRadiusRow(*this, details);
            AddLengthRow(*this, details, CircleValuesText("ids_perimeter"));
            AddAreaRow(*this, details);
        } else if (subKind == CircleSubKind::Arc) {
            AddCenterRow(*this, details, CircleValuesText("ids_center"));
            AddDiameterRow(*this, details);
            AddRadiusRow(*this, details);
            AddLengthRow(*this, details, CircleValuesText("ids_arclength"));
            AddAngleRows(*this, details);
        } else if (IsPair(subKind)) {
            pair("ids_center", &Shape::FormatEndPointA, &Shape::FormatEndPointB, RowKind::Center);
            pair("ids_sheet3", &Shape::FormatFirstDiameter, &Shape::FormatSecondDiameter, RowKind::Diameter);
            double r1 = 0.0, r2 = 0.0;
            const bool both = GetRadii(r1, r2);
            const QString avg = CircleValuesText("ids_avg");
            // The mean of the diameters 2 r1 and 2 r2 is r1 + r2: radii 2 and 4 give diameters 4
            // and 8, mean 6. The mean rows are left out, not marked unavailable, when a radius is
            // missing.
            if (both)
                details->AddRow(avg, FormatSingle(r1 + r2), 20);
            pair("ids_radius", &Shape::FormatFirstRadius, &Shape::FormatSecondRadius, RowKind::Radius);
            if (both)
                details->AddRow(avg, FormatSingle((r1 + r2) * 0.5), 21);
            // GetLength yields a number, so this wrapper turns it into text and uses an empty
            // string to signal failure. The call finishes before the conditional reads the text,
            // which lets both rows share one variable.
            const auto length = [this](QString& out) {
                double v = 0.0;
                out = GetLength(v) ? FormatSingle(v) : QString();
                return !out.isEmpty();
            };
            const auto secondLength = [this](QString& out) {
                double v = 0.0;
                out = GetSecondLength(v) ? FormatSingle(v) : QString();
                return !out.isEmpty();
            };
            QString value;
            details->AddRow(IndexedName(QStringLiteral("ids_perimeter"), 1), length(value) ? value : na,
                            RowKind::Length);
            details->AddRow(IndexedName(QStringLiteral("ids_perimeter"), 2), secondLength(value) ? value : na,
                            RowKind::Length);
            // The mean of the two circumferences shortens to (r1 + r2) pi, so radii 2 and 4 give 6
            // pi.
            if (both)
                details->AddRow(avg, FormatSingle((r1 + r2) * kPi), RowKind::Mean);
            pair("ids_sheet4", &Shape::FormatFirstArea, &Shape::FormatSecondArea, RowKind::Area);
            // This averages the areas, not the radii: radii 2 and 4 give 10 pi, whereas the mean
            // radius 3 would give 9 pi.
            if (both)
                details->AddRow(avg, FormatSingle((r1 * r1 + r2 * r2) * kPi * 0.5), 19);
            AddDistanceRow(*this, details, CircleValuesText("ids_sheet9"));
            if (subKind == CircleSubKind::TwoCircles3) {
                QPointF c1, c2;
                double a = 0.0, b = 0.0;
                if (FirstCircle(c1, a) && SecondCircle(c2, b)) {
                    // These centres are derived from three points each, so the slope uses their
                    // fractional positions.
                    AddSlopeRow(details, c1 - c2);
                    AddAngleRows(*this, details);
                } else {
                    details->AddRow(CircleValuesText("ids_slope"), na, RowKind::Slope);
                    details->AddRow(CircleValuesText("ids_angle"), na, RowKind::Angle);
                }
            } else if (pointCount == 4) {
                // With clicked centres the difference is exact in whole pixels. Before the fourth
                // point, slope and angle are left out entirely, where the three-point kind shows
                // them as unavailable.
                AddSlopeRow(details, QPointF(pt[0] - pt2[0]));
                AddAngleRows(*this, details);
            }
        } else if (subKind == CircleSubKind::Hollowness) {
            // Hollowness lists the two circles without means, perimeters or distance, and ends
            // with its own result.
            pair("ids_sheet3", &Shape::FormatFirstDiameter, &Shape::FormatSecondDiameter, RowKind::Diameter);
            pair("ids_radius", &Shape::FormatFirstRadius, &Shape::FormatSecondRadius, RowKind::Radius);
            pair("ids_sheet4", &Shape::FormatFirstArea, &Shape::FormatSecondArea, RowKind::Area);
            AddHollownessRow(*this, details);
        }
    }
    return Shape::GetDetails(details, useCache);
}

// --- Properties -----------------------------------------------------------------------------

bool Circle::ApplyProperty(PropertyItem* item)
{
    // True means the item was dealt with, even if the value stayed the same; false means this
    // object does not take it.
    if (!item)
        return false;
    // The layer hears of the change before the general notification goes out, and an object
    // without a layer skips that step.
    const auto changed = [this] {
        if (layer)
            layer->OnShapeChanged(this);
        NotifyChange(MC_PROPERTY);
        return true;
    };
    if (item->id == PropertyId::LabelItems) {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        // An item holding the wrong data type, or the selection already in use, counts as handled
        // without signalling a change.
        if (!items || items->labelMix == labelMix)
            return true;
        labelMix = items->labelMix;
        return changed();
    }
    // Past the label items, these two kinds take pen properties alone, matching the list
    // GetDetails offers.
    if (subKind == CircleSubKind::Arc || subKind == CircleSubKind::Hollowness)
        return ApplyPenProperty(*this, item);
    if (IsPlainCircle(subKind) && item->id == PropertyId::LabelPos)
        return ApplyLabelPosProperty(*this, item);
    // The helpers are tried in turn, and false from one passes the item on to the next.
    if (ApplyPenProperty(*this, item))
        return true;
    if (ApplyBrushProperty(*this, item)) {
        // The fill decides whether an annulus reports one ring area or two circles.
        if (IsAnnulus(subKind))
            InvalidateResults(false, true);
        return true;
    }
    if (item->id == kCircleDiameterProperty || item->id == kCircleCenterProperty) {
        const std::uint32_t bit = item->id == kCircleDiameterProperty ? kCircleDiameterLine : kCircleCenterCross;
        const std::uint32_t flags = item->Value() ? (circleFlags | bit) : (circleFlags & ~bit);
        // Setting a flag to its present state sends no notification.
        if (flags == circleFlags)
            return true;
        circleFlags = flags;
        return changed();
    }
    return false;
}

// --- Label ----------------------------------------------------------------------------------

int Circle::GetLabelAnchor(QPoint& out) const
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    // The label offset is added before zooming, so it is held in image pixels and grows with the
    // zoom. This version rounds whole points; the one below truncates derived centres.
    const auto zoomed = [&](const QPoint& at) {
        const QPoint p = at + labelOffset;
        return QPoint(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den));
    };
    const auto zoomedD = [&](const QPointF& at) {
        const QPointF p = at + QPointF(labelOffset);
        return QPoint(int(p.x() * num / den), int(p.y() * num / den));
    };
    QPointF c1, c2;
    double r1 = 0.0, r2 = 0.0;
    switch (subKind) {
    case CircleSubKind::Diameter:
        // Position 1 puts the label at the first point, other values at the middle of the
        // diameter. Integer division drops the half: 3 and 8 give 5.
        out = zoomed(labelpos == 1 ? pt[0] : QPoint((pt[0].x() + pt[1].x()) / 2, (pt[0].y() + pt[1].y()) / 2));
        return kLabelBottomLeft;
    case CircleSubKind::ThreePoint:
        // As long as the points define no circle, the label falls back to their average, so it
        // stays near them.
        if (labelpos == 1)
            out = zoomed(pt[0]);
        else if (FirstCircle(c1, r1))
            out = zoomedD(c1);
        else
            out = zoomed(QPoint((pt[0].x() + pt[1].x() + pt[2].x()) / 3, (pt[0].y() + pt[1].y() + pt[2].y()) / 3));
        return kLabelBottomLeft;
    case CircleSubKind::Annulus:
        out = zoomed(pt[0]);
        return kLabelTopLeft;
    case CircleSubKind::TwoCircles:
    case CircleSubKind::TwoCircles3:
        // The label sits halfway between the centres; until both circles exist, its offset is
        // taken from the image origin.
        if (FirstCircle(c1, r1) && SecondCircle(c2, r2))
            out = zoomed(QPoint(int((c1.x() + c2.x()) / 2), int((c1.y() + c2.y()) / 2)));
        else
            out = zoomed(QPoint());
        return kLabelLeftMiddle;
    case CircleSubKind::Annulus3:
        out = FirstCircle(c1, r1) ? zoomedD(c1) : zoomed(QPoint());
        return kLabelTopLeft;
    // Centre-radius circles, arcs and hollowness land here and hang the label on their first
    // point.
    default:
        out = zoomed(pt[0]);
        return kLabelBottomLeft;
    }
}

bool Circle::FormatLabelText(QString& out) const
{
    out.clear();
    const bool calibrated = IsCalibrated();
    // An item appears if it is selected in the label mix and has a value, and the order of the
    // calls fixes the order in the label. A null unit function leaves the value without a unit.
    const auto append = [&](int item, bool (Shape::*format)(QString&) const, void (*unit)(QString&, bool),
                            const char* key) {
        QString value;
        if (!HasLabelItem(item, labelMix) || !(this->*format)(value))
            return;
        if (unit)
            unit(value, calibrated);
        AppendLabelValue(*this, out, value, key);
    };
    const auto meanIntensity = [&] {
        QString mean;
        // The cast is needed because this method is const while the intensity formatter takes a
        // modifiable object.
        if (HasLabelItem(19, labelMix) && FormatMeanIntensity(*const_cast<Circle*>(this), mean, true))
            AppendLabelValue(*this, out, mean, "ids_meanintensity");
    };
    QPointF c;
    double r = 0.0;
    switch (subKind) {
    case CircleSubKind::Arc: {
        append(2, &Shape::FormatLength, AppendLengthUnit, "ids_sheet5");
        append(7, &Shape::FormatDiameter, AppendLengthUnit, "ids_sheet3");
        append(6, &Shape::FormatRadius, AppendLengthUnit, "ids_radius");
        QString angle;
        // The angle cannot go through the helper above, since its unit function takes no
        // calibration flag.
        if (HasLabelItem(8, labelMix) && FormatAngle(angle)) {
            AppendAngleUnit(angle);
            AppendLabelValue(*this, out, angle, "ids_angle");
        }
        break;
    }
    case CircleSubKind::TwoCircles:
    case CircleSubKind::TwoCircles3:
        append(4, &Shape::FormatDistance, AppendLengthUnit, "ids_sheet9");
        meanIntensity();
        break;
    case CircleSubKind::Hollowness:
        // The hollowness helper writes straight into the label text, without the shared append
        // step.
        if (HasLabelItem(17, labelMix))
            AppendHollowness(out);
        break;
    default:
        // An annulus without a first circle gets no text at all, so the mean intensity is skipped
        // too.
        if (IsAnnulus(subKind) && !FirstCircle(c, r))
            break;
        append(9, &Shape::FormatArea, AppendAreaUnit, "ids_sheet4");
        append(3, &Shape::FormatLength, AppendLengthUnit, "ids_perimeter");
        append(7, &Shape::FormatDiameter, AppendLengthUnit, "ids_sheet3");
        append(6, &Shape::FormatRadius, AppendLengthUnit, "ids_radius");
        meanIntensity();
        break;
    }
    // An empty text returns false, which covers both an empty selection and values that are not
    // available yet.
    return !out.isEmpty();
}
