// The measured values of an object in its layer set: calibration, the pixel
// statistics, the row and property builders the object classes call from
// GetDetails, and the shared property appliers. The texts of the values
// themselves are the measures' (ShapeMeasures.cpp).

#include "measure/objects/Shape.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureScript.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/TwoShapeMeasures.h"
#include "measure/units/LengthUnitTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

QString NotAvailable()
{
    return parlo_string(QStringLiteral("ids_na"));
}

double CurrentUnitFactor()
{
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return -1.0;
    return LengthUnitTable[std::size_t(CurrentLengthUnit)].factor;
}

using Formatter = bool (Shape::*)(QString&) const;
enum class Unit
{
    None,
    Length,
    Area,
    Angle,
};

// A row of a formatter's text with its unit, or "ids_na".
void AddFormattedRow(const Shape& shape, ShapeDetails* details, Formatter format, const QString& name, int kind,
                     Unit unit)
{
    if (!details)
        return;
    QString value;
    if ((shape.*format)(value)) {
        switch (unit) {
        case Unit::Length: AppendLengthUnit(value, shape.IsCalibrated()); break;
        case Unit::Area: AppendAreaUnit(value, shape.IsCalibrated()); break;
        case Unit::Angle: AppendAngleUnit(value); break;
        case Unit::None: break;
        }
    } else {
        value = NotAvailable();
    }
    details->AddRow(name, value, kind);
}

QString ShapeValuesText(const char* key)
{
    return parlo_string(QLatin1String(key));
}

} // namespace

// --- Calibration -------------------------------------------------------------------

bool Shape::IsCalibrated() const
{
    const LayerSet* set = Set();
    return set && set->resolution > DBL_EPSILON && CurrentUnitFactor() > 0.0;
}

double Shape::GetPixelsPerUnit() const
{
    return IsCalibrated() ? Set()->resolution / CurrentUnitFactor() : 1.0;
}

// --- Pixel statistics --------------------------------------------------------------------

bool Shape::FormatMeanIntensity(QString& out, bool useCache)
{
    double mean = 0.0;
    const bool has = GetMeanIntensity(mean, useCache);
    out.clear();
    if (has)
        out = FormatSingle(mean);
    return has;
}

bool Shape::GetMeanIntensity(double& out, bool useCache)
{
    if (!useCache || intensity.count < 0) {
        IntensityStats fresh;
        if (!GetIntensityStats(fresh)) {
            intensity.count = -1;
            return false;
        }
        intensity = fresh;
    }
    out = intensity.mean;
    return true;
}

void Shape::CollectIntensityStats(ShapeDetails* details)
{
    const LayerSet* set = Set();
    if (!details || !details->stats || !set || !set->image)
        return;
    if (intensity.count < 0) {
        IntensityStats fresh;
        if (!GetIntensityStats(fresh))
            return;
        intensity = fresh;
    }
    FormatIntensityRow(*details->stats, intensity);
}

// --- Row builders ----------------------------------------------------------------------

void Shape::AddAreaRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatArea, ShapeValuesText("ids_sheet4"), RowKind::Area, Unit::Area);
}

void Shape::AddLengthRow(ShapeDetails* details, const QString& name) const
{
    AddFormattedRow(*this, details, &Shape::FormatLength, name, RowKind::Length, Unit::Length);
}

namespace {

// Width and height come from the bounds: whole pixels while uncalibrated.
void AddExtentRow(const Shape& shape, ShapeDetails* details, int pixels, const QString& name, int kind)
{
    if (!details)
        return;
    const bool calibrated = shape.IsCalibrated();
    QString value = calibrated ? FormatSingle(pixels / shape.GetPixelsPerUnit()) : QString::number(pixels);
    AppendLengthUnit(value, calibrated);
    details->AddRow(name, value, kind);
}

} // namespace

void Shape::AddWidthRow(ShapeDetails* details) const
{
    AddExtentRow(*this, details, std::abs(bounds.right - bounds.left), ShapeValuesText("ids_width"), RowKind::Width);
}

void Shape::AddHeightRow(ShapeDetails* details) const
{
    AddExtentRow(*this, details, std::abs(bounds.bottom - bounds.top), ShapeValuesText("ids_height"), RowKind::Height);
}

void Shape::AddPointRow(ShapeDetails* details, const QString& name, const QPoint& point) const
{
    if (!details)
        return;
    QString value;
    if (IsCalibrated()) {
        const double scale = GetPixelsPerUnit();
        value = FormatBracketedPair(point.x() / scale, point.y() / scale);
    } else {
        value = QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
    }
    details->AddRow(name, value, RowKind::PixelPoint);
}

void Shape::AddPointRowD(ShapeDetails* details, const QString& name, const QPointF& point) const
{
    if (!details)
        return;
    const double scale = IsCalibrated() ? GetPixelsPerUnit() : 1.0;
    details->AddRow(name, FormatBracketedPair(point.x() / scale, point.y() / scale), RowKind::ComputedPoint);
}

void Shape::AddCenterRow(ShapeDetails* details, const QString& name) const
{
    AddFormattedRow(*this, details, &Shape::FormatCenter, name, RowKind::Center, Unit::None);
}

void Shape::AddRadiusRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatRadius, ShapeValuesText("ids_radius"), RowKind::Radius, Unit::Length);
}

void Shape::AddDiameterRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatDiameter, ShapeValuesText("ids_sheet3"), RowKind::Diameter, Unit::Length);
}

void Shape::AddEccentricityRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatEccentricity, ShapeValuesText("ids_ecce"), RowKind::Eccentricity,
                    Unit::None);
}

void Shape::AddDistanceRow(ShapeDetails* details, const QString& name) const
{
    AddFormattedRow(*this, details, &Shape::FormatDistance, name, RowKind::Distance, Unit::Length);
}

void Shape::AddLastSegmentLengthRow(ShapeDetails* details, const QString& name) const
{
    if (!details)
        return;
    QString value;
    // An index of -1 asks for the last segment.
    if (FormatSegmentLengthAt(value, unsigned(-1)))
        AppendLengthUnit(value, IsCalibrated());
    else
        value = NotAvailable();
    details->AddRow(name, value, RowKind::LastSegment);
}

void Shape::AddMeanSegmentLengthRow(ShapeDetails* details, const QString& name) const
{
    AddFormattedRow(*this, details, &Shape::FormatMeanSegmentLength, name, RowKind::Mean, Unit::Length);
}

void Shape::AddMeanVertexAngleRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatMeanVertexAngle, ShapeValuesText("ids_avgang"), RowKind::MeanVertexAngle,
                    Unit::Angle);
}

void Shape::AddSegmentLengthDeviationRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatSegmentLengthDeviation, ShapeValuesText("ids_starddev"), RowKind::Deviation,
                    Unit::Length);
}

void Shape::AddVertexAngleDeviationRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatVertexAngleDeviation, ShapeValuesText("ids_starddev"), RowKind::Deviation,
                    Unit::Angle);
}

void Shape::AddSegmentCountRow(ShapeDetails* details, const QString& name) const
{
    QString value;
    if (details && FormatSegmentCount(value))
        details->AddRow(name, value, RowKind::SegmentCount);
}

void Shape::AddHollownessRow(ShapeDetails* details) const
{
    AddFormattedRow(*this, details, &Shape::FormatHollowness, ShapeValuesText("ids_hollowness"), RowKind::Hollowness,
                    Unit::None);
}

void Shape::AddAngleRows(ShapeDetails* details) const
{
    if (!details)
        return;
    if (!MeasureOptions().showAllAngle) {
        AddFormattedRow(*this, details, &Shape::FormatAngle, ShapeValuesText("ids_angle"), RowKind::Angle, Unit::Angle);
        return;
    }
    // One row per unit; the unit is in the row's name, so the values carry no
    // symbol.
    static const char* const kUnitNames[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    const QString angle = ShapeValuesText("ids_angle");
    for (int unit = 0; unit < 3; ++unit) {
        QString value;
        if (!FormatAngleInUnit(value, unit))
            value = NotAvailable();
        details->AddRow(QStringLiteral("%1 (%2)").arg(angle, ShapeValuesText(kUnitNames[unit])), value, RowKind::Angle);
    }
}

// --- Properties ----------------------------------------------------------------------

void Shape::AddLabelItemsProperty(ShapeDetails* details) const
{
    if (details)
        details->AddLabelItems(PropertyId::LabelItems, GetTypeId(), labelMix);
}

void Shape::AddLabelPosProperty(ShapeDetails* details) const
{
    if (details)
        details->AddProperty(PropertyId::LabelPos, labelpos);
}

void Shape::AddPenProperties(ShapeDetails* details, COLORREF defaultColour) const
{
    if (!details)
        return;
    details->AddProperty4(PropertyId::PenWidth, logpen.width.x(), 0, 8);
    details->AddProperty3(PropertyId::PenColor, int(logpen.color), int(defaultColour));
    details->AddProperty4(PropertyId::PenStyle, int(logpen.style), 0, 4);
}

void Shape::AddBrushProperties(ShapeDetails* details, COLORREF defaultColour) const
{
    if (!details)
        return;
    details->AddProperty(PropertyId::Fill, bBrush);
    details->AddProperty3(PropertyId::FillColor, int(logbrush.color), int(defaultColour));
}

void Shape::OnPropertyStored()
{
    if (layer)
        layer->OnShapeChanged(this);
    NotifyChange(MC_PROPERTY);
}

// An item of another form than the numeric one is refused without a change.
bool Shape::ApplyLabelPosProperty(const PropertyItem* item)
{
    if (!item || item->id != PropertyId::LabelPos)
        return false;
    const auto* values = std::get_if<PropertyValues>(&item->data);
    return values && StoreProperty(labelpos, std::uint8_t(values->value));
}

bool Shape::ApplyPenProperty(const PropertyItem* item)
{
    if (!item)
        return false;
    const auto* values = std::get_if<PropertyValues>(&item->data);
    switch (item->id) {
    case PropertyId::PenWidth: return values && StoreProperty(logpen.width, QPoint(values->value, logpen.width.y()));
    case PropertyId::PenColor: return values && StoreProperty(logpen.color, COLORREF(values->value));
    case PropertyId::PenStyle: return values && StoreProperty(logpen.style, std::uint32_t(values->value));
    default: return false;
    }
}

bool Shape::ApplyBrushProperty(const PropertyItem* item)
{
    if (!item)
        return false;
    const auto* values = std::get_if<PropertyValues>(&item->data);
    switch (item->id) {
    case PropertyId::Fill: return values && StoreProperty(bBrush, values->value != 0 ? 1 : 0);
    case PropertyId::FillColor: return values && StoreProperty(logbrush.color, COLORREF(values->value));
    default: return false;
    }
}

// --- Script rows -------------------------------------------------------------------------

bool Shape::EvaluateLuaObject(const Luaobj& definition, int key)
{
    if (!finished)
        return false;
    const ScriptResult result = RunMeasureScript({this}, definition.code);
    ResultCacheEntry& entry = resultCache[key];
    FormatScriptResult(entry.text, definition, result);
    entry.value = ScriptResultValue(result);
    return true;
}

const QString* Shape::GetCachedScriptText(int key) const
{
    const auto cached = resultCache.find(key);
    return cached == resultCache.end() ? nullptr : &cached->second.text;
}

bool Shape::CopyCachedScriptText(int key, QString& out) const
{
    const QString* text = GetCachedScriptText(key);
    if (!text)
        return false;
    out = *text;
    return true;
}

bool Shape::GetCachedScriptNumber(int key, double& out) const
{
    const auto cached = resultCache.find(key);
    if (cached == resultCache.end() || !std::holds_alternative<double>(cached->second.value))
        return false;
    out = std::get<double>(cached->second.value);
    return true;
}

namespace {

// A single-object script of this kind for the column.
bool IsObjectScriptFor(const Luaobj& definition, int kind, int key)
{
    return !definition.measurementType && definition.objectKind == kind && ScriptDefMatchesColumn(definition, key);
}

} // namespace

bool Shape::FormatScriptCell(int key, QString& out, bool useCache)
{
    // Without definitions there are no script cells, whatever was cached.
    if (!LuaobjTable)
        return false;
    if (useCache && CopyCachedScriptText(key, out))
        return true;
    for (const Luaobj& definition : *LuaobjTable) {
        if (!IsObjectScriptFor(definition, GetKind(), key))
            continue;
        if (!EvaluateLuaObject(definition, key) || !CopyCachedScriptText(key, out))
            out = NotAvailable();
        return true;
    }
    return false;
}

bool Shape::EvaluateScriptCell(double& out, int key, bool useCache)
{
    if (!LuaobjTable)
        return false;
    if (useCache && GetCachedScriptNumber(key, out))
        return true;
    // The first definition that evaluates serves the number.
    for (const Luaobj& definition : *LuaobjTable)
        if (IsObjectScriptFor(definition, GetKind(), key) && EvaluateLuaObject(definition, key))
            return GetCachedScriptNumber(key, out);
    return false;
}

bool Shape::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    if (!details->WantsRows() || !LuaobjTable)
        return true;
    for (const Luaobj& definition : *LuaobjTable) {
        const int key = ScriptColumnKey(definition);
        if (definition.measurementType || key == 0 || definition.objectKind != GetKind())
            continue;
        QString value;
        if (finished) {
            auto cached = resultCache.find(key);
            if (!useCache || cached == resultCache.end()) {
                if (EvaluateLuaObject(definition, key))
                    cached = resultCache.find(key);
                else
                    cached = resultCache.end();
            }
            if (cached != resultCache.end())
                value = cached->second.text;
            else
                value = NotAvailable();
        } else {
            value = NotAvailable();
        }
        details->AddRow(LuaObjectDisplayName(definition), value, RowKind::Script);
    }
    return true;
}
