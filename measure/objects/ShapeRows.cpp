// The rows of measured values and the property items of an object's details,
// built from what the object measures and how it is drawn.

#include "measure/objects/ShapeRows.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Shape.h"

#include <cstdlib>

namespace {

QString RowNotAvailable()
{
    return parlo_string(QStringLiteral("ids_na"));
}

// Takes the key as plain chars read as Latin-1, so the key table in AddAngleRows can be a static
// array of literals that is looked up entry by entry.
QString ValueRowText(const char* key)
{
    return parlo_string(QLatin1String(key));
}

using RowFormatter = bool (ShapeMeasures::*)(QString&) const;
// The unit AddFormattedRow puts behind a formatted value. With None the formatter's text goes into
// the row as it stands, as for a centre, an eccentricity or a hollowness.
enum class RowUnit
{
    None,
    Length,
    Area,
    Angle,
};

// A row of a formatter's text with its unit, or "ids_na".
void AddFormattedRow(const Shape& shape, ShapeDetails* details, RowFormatter format, const QString& name, int kind,
                     RowUnit unit)
{
    if (!details)
        return;
    // The formatter fills this text and answers whether the object has the measure at all; that
    // answer, not an empty text, decides between the value and "ids_na".
    QString value;
    if ((shape.*format)(value)) {
        switch (unit) {
        // Length and area pass the calibration state on because their symbol depends on it; the
        // angle symbol is appended without it.
        case RowUnit::Length: AppendLengthUnit(value, shape.IsCalibrated()); break;
        case RowUnit::Area: AppendAreaUnit(value, shape.IsCalibrated()); break;
        case RowUnit::Angle: AppendAngleUnit(value); break;
        case RowUnit::None: break;
        }
    } else {
        // Replaces whatever a refusing formatter may have left in the text, and skips the unit, so
        // "ids_na" stands alone in the row.
        value = RowNotAvailable();
    }
    details->AddRow(name, value, kind);
}

} // namespace

// --- Row builders ----------------------------------------------------------------------

void AddAreaRow(const Shape& shape, ShapeDetails* details)
{
    // The member pointer names the measure to ask for. AddFormattedRow calls it on the shape, so a
    // new row of this sort needs only a formatter with the same signature, a name, a row kind and
    // a unit.
    AddFormattedRow(shape, details, &ShapeMeasures::FormatArea, ValueRowText("ids_sheet4"), RowKind::Area, RowUnit::Area);
}

void AddLengthRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatLength, name, RowKind::Length, RowUnit::Length);
}

namespace {

// Width and height come from the bounds: whole pixels while uncalibrated.
void AddExtentRow(const Shape& shape, ShapeDetails* details, int pixels, const QString& name, int kind)
{
    if (!details)
        return;
    const bool calibrated = shape.IsCalibrated();
    // Calibrated extents are divided by the pixels per unit: 300 pixels at 100 pixels per unit
    // give 3. The unit is appended afterwards in both cases, so an uncalibrated number gets its
    // symbol too.
    QString value = calibrated ? FormatSingle(pixels / shape.GetPixelsPerUnit()) : QString::number(pixels);
    AppendLengthUnit(value, calibrated);
    details->AddRow(name, value, kind);
}

} // namespace

void AddWidthRow(const Shape& shape, ShapeDetails* details)
{
    // The absolute value keeps the width positive when the bounds hold their edges swapped. It is
    // the plain difference of the edges: 10 and 40 give 30, in either order.
    AddExtentRow(shape, details, std::abs(shape.bounds.right - shape.bounds.left), ValueRowText("ids_width"), RowKind::Width);
}

void AddHeightRow(const Shape& shape, ShapeDetails* details)
{
    AddExtentRow(shape, details, std::abs(shape.bounds.bottom - shape.bounds.top), ValueRowText("ids_height"), RowKind::Height);
}

// Adds a point given in whole pixels. Uncalibrated coordinates are printed as integers in
// brackets, calibrated ones go through FormatBracketedPair; no unit symbol is appended in either
// case.
void AddPointRow(const Shape& shape, ShapeDetails* details, const QString& name, const QPoint& point)
{
    if (!details)
        return;
    QString value;
    if (shape.IsCalibrated()) {
        // Both coordinates share one scale. At 4 pixels per unit the point (10, 6) is shown with
        // the values 2.5 and 1.5.
        const double scale = shape.GetPixelsPerUnit();
        value = FormatBracketedPair(point.x() / scale, point.y() / scale);
    } else {
        value = QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
    }
    details->AddRow(name, value, RowKind::PixelPoint);
}

// The variant for points that may lie between pixels. Its row has the kind ComputedPoint, where
// AddPointRow uses PixelPoint.
void AddPointRowD(const Shape& shape, ShapeDetails* details, const QString& name, const QPointF& point)
{
    if (!details)
        return;
    // A scale of 1 leaves uncalibrated coordinates as they are, so both cases share one formatter
    // and fractions of a pixel are not cut off on the way to it.
    const double scale = shape.IsCalibrated() ? shape.GetPixelsPerUnit() : 1.0;
    details->AddRow(name, FormatBracketedPair(point.x() / scale, point.y() / scale), RowKind::ComputedPoint);
}

void AddCenterRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatCenter, name, RowKind::Center, RowUnit::None);
}

void AddRadiusRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatRadius, ValueRowText("ids_radius"), RowKind::Radius, RowUnit::Length);
}

void AddDiameterRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatDiameter, ValueRowText("ids_sheet3"), RowKind::Diameter, RowUnit::Length);
}

void AddEccentricityRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatEccentricity, ValueRowText("ids_ecce"), RowKind::Eccentricity,
                    RowUnit::None);
}

void AddDistanceRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatDistance, name, RowKind::Distance, RowUnit::Length);
}

// FormatSegmentLengthAt takes an index besides the text and so does not fit RowFormatter; the
// steps of AddFormattedRow are therefore repeated here and have to stay in line with it.
void AddLastSegmentLengthRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    if (!details)
        return;
    QString value;
    // An index of -1 asks for the last segment.
    if (shape.FormatSegmentLengthAt(value, unsigned(-1)))
        AppendLengthUnit(value, shape.IsCalibrated());
    else
        value = RowNotAvailable();
    details->AddRow(name, value, RowKind::LastSegment);
}

void AddMeanSegmentLengthRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatMeanSegmentLength, name, RowKind::Mean, RowUnit::Length);
}

void AddMeanVertexAngleRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatMeanVertexAngle, ValueRowText("ids_avgang"), RowKind::MeanVertexAngle,
                    RowUnit::Angle);
}

void AddSegmentLengthDeviationRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatSegmentLengthDeviation, ValueRowText("ids_starddev"), RowKind::Deviation,
                    RowUnit::Length);
}

// This row has the same name and the same kind as the one of AddSegmentLengthDeviationRow. Code
// that looks rows up by kind or name cannot tell the two apart; only the unit in the value
// differs.
void AddVertexAngleDeviationRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatVertexAngleDeviation, ValueRowText("ids_starddev"), RowKind::Deviation,
                    RowUnit::Angle);
}

void AddSegmentCountRow(const Shape& shape, ShapeDetails* details, const QString& name)
{
    QString value;
    // The details are tested first, so nothing is formatted without them. The count is added
    // without a unit, and a refusal leaves the row out where the other builders would show
    // "ids_na".
    if (details && shape.FormatSegmentCount(value))
        details->AddRow(name, value, RowKind::SegmentCount);
}

void AddHollownessRow(const Shape& shape, ShapeDetails* details)
{
    AddFormattedRow(shape, details, &ShapeMeasures::FormatHollowness, ValueRowText("ids_hollowness"), RowKind::Hollowness,
                    RowUnit::None);
}

void AddAngleRows(const Shape& shape, ShapeDetails* details)
{
    if (!details)
        return;
    // The option is read on each call, so the number of angle rows can differ between two fillings
    // of the details for the same object.
    if (!MeasureOptions().showAllAngle) {
        AddFormattedRow(shape, details, &ShapeMeasures::FormatAngle, ValueRowText("ids_angle"), RowKind::Angle, RowUnit::Angle);
        return;
    }
    // One row per unit; the unit is in the row's name, so the values carry no
    // symbol.
    static const char* const kUnitNames[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    const QString angle = ValueRowText("ids_angle");
    // The loop index is both the unit number given to FormatAngleInUnit and the index into
    // kUnitNames, so the names must stay in the order of the formatter's units. A refused unit
    // affects its own row only.
    for (int unit = 0; unit < 3; ++unit) {
        QString value;
        if (!shape.FormatAngleInUnit(value, unit))
            value = RowNotAvailable();
        // Passing both texts to one arg call fills the two places in a single pass, so a percent
        // sign with a digit inside a translated text is not taken for a place. All the rows share
        // the kind Angle.
        details->AddRow(QStringLiteral("%1 (%2)").arg(angle, ValueRowText(kUnitNames[unit])), value, RowKind::Angle);
    }
}

// --- Properties ----------------------------------------------------------------------

void AddLabelItemsProperty(const Shape& shape, ShapeDetails* details)
{
    if (details)
        details->AddLabelItems(PropertyId::LabelItems, shape.GetTypeId(), shape.labelMix);
}

void AddLabelPosProperty(const Shape& shape, ShapeDetails* details)
{
    if (details)
        details->AddProperty(PropertyId::LabelPos, shape.labelpos);
}

void AddPenProperties(const Shape& shape, ShapeDetails* details, COLORREF defaultColour)
{
    if (!details)
        return;
    // The pen width is held as a point, of which only x is offered for editing; ApplyPenProperty
    // writes x back and keeps y.
    details->AddProperty4(PropertyId::PenWidth, shape.logpen.width.x(), 0, 8);
    // Colours travel through the items as int and are cast back to COLORREF in ApplyPenProperty,
    // so both sides must keep the same bits.
    details->AddProperty3(PropertyId::PenColor, int(shape.logpen.color), int(defaultColour));
    details->AddProperty4(PropertyId::PenStyle, int(shape.logpen.style), 0, 4);
}

void AddBrushProperties(const Shape& shape, ShapeDetails* details, COLORREF defaultColour)
{
    if (!details)
        return;
    details->AddProperty(PropertyId::Fill, shape.bBrush);
    details->AddProperty3(PropertyId::FillColor, int(shape.logbrush.color), int(defaultColour));
}

// An item of another form than the numeric one is refused without a change.
bool ApplyLabelPosProperty(Shape& shape, const PropertyItem* item)
{
    if (!item || item->id != PropertyId::LabelPos)
        return false;
    const auto* values = std::get_if<PropertyValues>(&item->data);
    // The cast keeps the low 8 bits, so the item's value has to lie between 0 and 255 to be stored
    // unchanged.
    return values && shape.StoreProperty(shape.labelpos, std::uint8_t(values->value));
}

bool ApplyPenProperty(Shape& shape, const PropertyItem* item)
{
    if (!item)
        return false;
    // Null when the item holds another alternative of the variant. Every case below tests it
    // before using the value, and a new case has to do the same.
    const auto* values = std::get_if<PropertyValues>(&item->data);
    switch (item->id) {
    // StoreProperty takes the whole field, so the point is rebuilt around the new x: a width of
    // (2, 7) given 5 becomes (5, 7).
    case PropertyId::PenWidth: return values && shape.StoreProperty(shape.logpen.width, QPoint(values->value, shape.logpen.width.y()));
    case PropertyId::PenColor: return values && shape.StoreProperty(shape.logpen.color, COLORREF(values->value));
    case PropertyId::PenStyle: return values && shape.StoreProperty(shape.logpen.style, std::uint32_t(values->value));
    default: return false;
    }
}

bool ApplyBrushProperty(Shape& shape, const PropertyItem* item)
{
    if (!item)
        return false;
    const auto* values = std::get_if<PropertyValues>(&item->data);
    switch (item->id) {
    // Any value but 0 is stored as 1, so an item with 5 and one with 1 leave the object in the
    // same state.
    case PropertyId::Fill: return values && shape.StoreProperty(shape.bBrush, values->value != 0 ? 1 : 0);
    case PropertyId::FillColor: return values && shape.StoreProperty(shape.logbrush.color, COLORREF(values->value));
    default: return false;
    }
}
