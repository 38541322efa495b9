/*
 * Turns the shapes and shape groups of a layer into the rows and cells of the measurement list,
 * the result table and the CSV log. CollectRowItems sets the row order, and the cell texts and
 * column statistics are built on its items. A cell takes the built-in value of its column kind
 * first and falls back to a script; group rows use scripts for all but their number and name.
 * Script results for groups are kept in the group's cache: the list reads it, while result rows
 * and CSV lines are formatted without it. Statistic and user row types follow after the items of a
 * layer.
 */
#include "measure/objects/MeasureRows.h"

#include "core/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureScript.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/objects/ShapeScripts.h"
#include "measure/objects/TwoShapeMeasures.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/ProfileStore.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Kind 0 is the row number, kind 1 the name and kinds 2 to 25 have built-in formatters. Anything
// higher can come only from a script.
constexpr int kLastBuiltInKind = 25;
constexpr int kAngleKind = 6;
constexpr int kIntensityKind = 24;
constexpr int kAngleValueType = 2; // "angle" of the declared result types

bool IsMeasurableType(int typeId)
{
    return typeId != ShapeTypeId::Text && typeId != ShapeTypeId::Scalebar && typeId != ShapeTypeId::Arrow;
}

bool IsMeasurable(const Shape* shape)
{
    return shape && IsMeasurableType(shape->GetTypeId());
}

// Objects with two radii (annuli, two-circle objects) give no single radius.
bool HasTwoRadii(int typeId)
{
    return typeId == 12 || typeId == 13;
}

bool MeasureRowsContains(const ShapeGroup& group, const Shape* shape)
{
    return std::find(group.members.begin(), group.members.end(), shape) != group.members.end();
}

// The tables that give a group its type and scripts: those of its members' set.
const MeasureTableSet& TablesOf(const ShapeGroup& group)
{
    // The first member speaks for the whole group. An empty group has no set to ask, so it falls
    // back to the factory tables.
    return group.members.empty() ? FactoryMeasurementContext().tables
                                 : group.members.front()->Context().tables;
}

bool IsTypedGroup(const ShapeGroup& group)
{
    // A group whose type is not in the tables is treated as no group at all: it gets no row, and
    // its members keep rows of their own. A true result also guarantees at least one member, which
    // the later calls of members.back() rely on.
    return !group.members.empty() && FindMeatype(TablesOf(group), group.meaobjId) != nullptr;
}

bool ShowSubobjects()
{
    return MeasureOptions().showSubobj;
}

double MeasureRowsCurrentUnitFactor()
{
    // The negative factor for an index outside the table makes LayerSetIsCalibrated fail its test
    // for a positive one.
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return -1.0;
    return LengthUnitTable[std::size_t(CurrentLengthUnit)].factor;
}

double AngleUnitFactor()
{
    return AngleFactor(AngleUnit);
}

// The row a statistic or user row type gives, by the layer's items.
std::vector<MeasureRowItem> ItemsOf(const CLayer& layer)
{
    std::vector<MeasureRowItem> items;
    layer.CollectRowItems(items);
    return items;
}

// --- Values of the statistics ----------------------------------------------------

bool Finite(double v)
{
    return std::isfinite(v);
}

// The built-in value of a kind. `decided` is set when the kind settles the object
// (a value, or nothing at all without a script fallback).
bool BuiltInValue(Shape* shape, int kind, bool useCache, double& value, bool& noFallback)
{
    // There are three outcomes. True means that value is set. False alone lets ItemValue try a
    // script for the same kind. False with noFallback set means that this type of object has no
    // value in the column, and no script is asked either.
    const int type = shape->GetTypeId();
    double a = 0.0;
    double b = 0.0;
    switch (kind) {
    case 3:
        if (!HasTwoRadii(type) && shape->GetRadius(a)) {
            value = 2 * a;
            return true;
        }
        return false;
    case 4:
        return shape->GetArea(value);
    case 5:
        // These types are settled as having no length, so a script for the column cannot add them
        // to the statistics.
        if (type == 8 || type == 9 || type == 14) {
            noFallback = true;
            return false;
        }
        return shape->GetLength(value);
    case 6:
        return shape->GetAngle(value);
    case 9:
        return shape->GetDistance(value);
    case 10:
        return shape->GetWidth(value);
    case 11:
        return shape->GetHeight(value);
    case 12:
        return shape->GetEccentricity(value);
    case 16:
        return !HasTwoRadii(type) && shape->GetRadius(value);
    case 17:
        if (shape->GetPartAreas(a, b)) {
            value = RatioPercent(a, b);
            return Finite(value);
        }
        return false;
    case 18:
        if (shape->GetLength(a) && shape->GetSecondLength(b)) {
            value = DifferencePercent(a, b);
            return Finite(value);
        }
        return false;
    // Lengths of 6 and 3 give 2. A second length of zero gives infinity or not-a-number, which
    // Finite turns into no value, so that one object cannot spoil the sum of a column.
    case 19:
        if (shape->GetLength(a) && shape->GetSecondLength(b)) {
            value = a / b;
            return Finite(value);
        }
        return false;
    case 20: {
        // Only these types have a perimeter, which is read through GetLength. Every other type is
        // settled without a value, as in kind 21 below for all types but its three.
        static constexpr int kClosed[] = {3, 5, 6, 10, 12, 13, 21, 22, 26};
        if (std::find(std::begin(kClosed), std::end(kClosed), type) == std::end(kClosed)) {
            noFallback = true;
            return false;
        }
        return shape->GetLength(value);
    }
    case 21:
        if (type != 16 && type != 17 && type != 19) {
            noFallback = true;
            return false;
        }
        return shape->GetLength(value);
    case kIntensityKind:
        return GetMeanIntensity(*shape, value, useCache);
    // Kinds such as 2, 7 or 25 have a text but no number here, so only a script can give them a
    // value for the statistics.
    default:
        return false;
    }
}

// At most one value per row item.
bool ItemValue(const MeasureRowItem& item, int kind, bool useCache, double& value)
{
    // The image is looked up in the active set, not in the set of the item. Without one the column
    // has no values, for shapes and groups alike.
    if (kind == kIntensityKind) {
        const LayerSet* active = ActiveLayerSet();
        if (!active || !active->image)
            return false;
    }
    bool taken = false;
    if (item.shape) {
        bool noFallback = false;
        taken = BuiltInValue(item.shape, kind, useCache, value, noFallback);
        if (!taken && !noFallback)
            taken = EvaluateScriptCell(item.shape, kind, useCache, value);
    } else if (item.group) {
        if (!TablesOf(*item.group).LuaobjTable || item.group->members.empty())
            return false;
        taken = EvaluateGroupScriptCell(kind, *item.group, useCache, value);
    }
    // Scaled once at the end, so built-in and script values of kind 6 get the same factor. The
    // cached number of a group stays unscaled and can be used again after the angle unit changes.
    if (taken && kind == kAngleKind)
        value *= AngleUnitFactor();
    return taken;
}

// Goes by row items and not by shapes, so the statistics match the visible rows. With sub-objects
// hidden, a complete group counts once in place of its members; with them shown, the members and
// the group both count.
template <typename Visit>
void ForEachColumnValue(const CLayer& layer, int kind, bool useCache, Visit visit)
{
    for (const MeasureRowItem& item : ItemsOf(layer)) {
        double value = 0.0;
        if (ItemValue(item, kind, useCache, value))
            visit(value);
    }
}

// --- Cell texts ----------------------------------------------------------------------

// The built-in formatter of a kind 2-25 (no conditions).
bool FormatBuiltIn(Shape* shape, int kind, QString& out, bool useCacheIntensity)
{
    switch (kind) {
    case 2: return shape->FormatCenter(out);
    case 3: return shape->FormatDiameter(out);
    case 4: return shape->FormatArea(out);
    case 5: return shape->FormatLength(out);
    case 6: return shape->FormatAngle(out);
    case 7: return shape->FormatEndPointA(out);
    case 8: return shape->FormatEndPointB(out);
    case 9: return shape->FormatDistance(out);
    case 10: return shape->FormatWidth(out);
    case 11: return shape->FormatHeight(out);
    case 12: return shape->FormatEccentricity(out);
    case 13: return shape->FormatMeanVertexAngle(out);
    case 14: return shape->FormatMeanSegmentLength(out);
    // The deviation of the vertex angles is used only when the shape gives no deviation of its
    // segment lengths.
    case 15: return shape->FormatSegmentLengthDeviation(out) || shape->FormatVertexAngleDeviation(out);
    case 16: return shape->FormatRadius(out);
    case 17: return shape->FormatHollowness(out);
    case 18: return shape->FormatLengthDifference(out);
    case 19: return shape->FormatLengthRatio(out);
    case 20: return shape->FormatPerimeter(out);
    case 21: return shape->FormatPolylineLength(out);
    case 22: return shape->FormatSegmentCount(out);
    case 23: return shape->FormatVertexCount(out);
    case kIntensityKind: return FormatMeanIntensity(*shape, out, useCacheIntensity);
    case 25: return shape->FormatKindName(out);
    default: return false;
    }
}

// Whether the list shows a kind's built-in value for an object.
bool ListConditionHolds(const Shape* shape, int kind)
{
    // These limits apply to the list alone; FormatMeasureRow calls the formatters without them. A
    // kind refused here can still be filled by a script in FormatListCell.
    const int type = shape->GetTypeId();
    switch (kind) {
    case 17: return type == 21 || type == 22;
    case 18: return type == 20;
    case 19: return type == 23;
    case kIntensityKind: {
        const LayerSet* active = ActiveLayerSet();
        return active && active->image;
    }
    default: return true;
    }
}

const Luaobj* GroupDefinition(const ShapeGroup& group, int kind)
{
    const Meatype* type = FindMeatype(TablesOf(group), group.meaobjId);
    if (!TablesOf(group).LuaobjTable || !type)
        return nullptr;
    // The first match in table order wins. Types are compared by address, so a definition matches
    // only when it points to the very entry that FindMeatype returns.
    for (const Luaobj& definition : *TablesOf(group).LuaobjTable)
        if (definition.measurementType == type && ScriptDefMatchesColumn(definition, kind))
            return &definition;
    return nullptr;
}

QString NotAvailableText()
{
    return parlo_string(QStringLiteral("ids_na"));
}

} // namespace

// --- Cells ------------------------------------------------------------------------------

void SetMeasureCell(char16_t* cell, const QString& text)
{
    // Longer text is cut so that the terminating zero always has room in the cell.
    const qsizetype n = std::min<qsizetype>(text.size(), kMeasureCellChars - 1);
    std::memcpy(cell, text.utf16(), std::size_t(n) * sizeof(char16_t));
    cell[n] = 0;
}

QString MeasureCellText(const char16_t* cell)
{
    qsizetype n = 0;
    // The bound also ends the scan in a cell that is filled to its last character without a zero.
    while (n < kMeasureCellChars && cell[n])
        ++n;
    return QString::fromUtf16(cell, n);
}

// --- Script cells --------------------------------------------------------------------

bool FormatScriptCell(Shape* shape, int kind, QString& out, bool useCache)
{
    return shape && FormatObjectScriptCell(*shape, kind, out, useCache);
}

bool EvaluateScriptCell(Shape* shape, int kind, bool useCache, double& value)
{
    return shape && EvaluateObjectScriptCell(*shape, value, kind, useCache);
}

bool EvaluateLuaObject(const ShapeGroup& group, const Luaobj& definition, int key)
{
    // A group still short of members is not run, and its cache keeps what it had.
    if (!group.complete || group.members.empty())
        return false;
    const ScriptResult result = RunMeasureScript(group.members, definition.code);
    // One run fills both halves of the entry, or replaces those of an earlier run. The text
    // already carries the angle factor in force at this moment, while no factor is applied to the
    // value. The callers here use the column kind as the key.
    ResultCacheEntry& entry = group.cache[key];
    FormatScriptResult(entry.text, definition, result);
    entry.value = ScriptResultValue(result);
    return true;
}

bool GetGroupScriptNumber(int key, double& out, const ShapeGroup& group)
{
    const auto cached = group.cache.find(key);
    // A cached text or truth value is no number, so it gives no value for the statistics.
    if (cached == group.cache.end() || !std::holds_alternative<double>(cached->second.value))
        return false;
    out = std::get<double>(cached->second.value);
    return true;
}

bool CopyGroupScriptText(int key, QString& out, const ShapeGroup& group)
{
    const auto cached = group.cache.find(key);
    if (cached == group.cache.end())
        return false;
    out = cached->second.text;
    return true;
}

bool FormatGroupScriptCell(int kind, QString& out, const ShapeGroup& group, bool useCache)
{
    if (!TablesOf(group).LuaobjTable)
        return false;
    // Without useCache the script runs again and its result replaces the cached one, so a later
    // cached read sees the newer result.
    if (useCache && CopyGroupScriptText(kind, out, group))
        return true;
    const Luaobj* definition = GroupDefinition(group, kind);
    if (!definition)
        return false;
    // Once a definition exists the cell is always filled: a group that cannot be evaluated shows
    // the not-available text. False is kept for columns without a definition, and leaves the
    // output untouched.
    if (!EvaluateLuaObject(group, *definition, kind) || !CopyGroupScriptText(kind, out, group))
        out = NotAvailableText();
    return true;
}

bool EvaluateGroupScriptCell(int kind, const ShapeGroup& group, bool useCache, double& value)
{
    if (!TablesOf(group).LuaobjTable)
        return false;
    if (useCache && GetGroupScriptNumber(kind, value, group))
        return true;
    const Luaobj* definition = GroupDefinition(group, kind);
    // In contrast to the text version, a failed run or a result that is not a number gives false
    // here, so the statistics skip the group.
    return definition && EvaluateLuaObject(group, *definition, kind) && GetGroupScriptNumber(kind, value, group);
}

// Empties the caches of shapes and groups in every listed set, not only the active one. The redraw
// comes last, because the list's cells then find no cached group result and run their scripts
// again. Asking for the registered list can also make one that is still waiting.
void ClearScriptCaches()
{
    for (LayerSet* set : LayerSetList())
        for (CLayer* layer : set->layers) {
            for (Shape* shape : layer->shapes)
                shape->resultCache.clear();
            for (const ShapeGroup& group : layer->groups)
                group.cache.clear();
        }
    if (MeasureListReceiver* list = RegisteredMeasureList())
        list->RedrawAllRows();
}

void FormatScriptResult(QString& out, const Luaobj& definition, const ScriptResult& result)
{
    if (const auto* text = std::get_if<QByteArray>(&result)) {
        out = QString::fromLocal8Bit(*text);
    } else if (const auto* number = std::get_if<double>(&result)) {
        // Only numbers declared as angles are scaled to the chosen angle unit; a text is shown
        // just as the script built it.
        const double factor = definition.valueType == kAngleValueType ? AngleUnitFactor() : 1.0;
        out = FormatSingle(*number * factor);
    } else if (const auto* truth = std::get_if<bool>(&result)) {
        out = parlo_string(*truth ? QStringLiteral("ids_true") : QStringLiteral("ids_false"));
    } else {
        out = parlo_string(QStringLiteral("ids_typemis"));
    }
}

void FormatScriptResultCell(char16_t* cell, const Luaobj& definition, const ScriptResult& result)
{
    QString text;
    FormatScriptResult(text, definition, result);
    SetMeasureCell(cell, text);
}

// --- Row sequence ----------------------------------------------------------------------

bool CLayer::IsInGroup(const Shape* shape) const
{
    for (const ShapeGroup& group : groups)
        if (IsTypedGroup(group) && MeasureRowsContains(group, shape))
            return true;
    return false;
}

bool CLayer::EndsGroup(const Shape* shape) const
{
    for (const ShapeGroup& group : groups)
        if (IsTypedGroup(group) && group.complete && group.members.back() == shape)
            return true;
    return false;
}

// Appends the rows in shape order, with a complete typed group standing where its last member is.
// Take shapes A, B, C, D and a complete group G of B and D. With sub-objects shown the rows are A,
// B, C, D, G; with them hidden they are A, C, G. The items point into the shapes and groups of the
// layer, so they must not be used after either has changed.
void CLayer::CollectRowItems(std::vector<MeasureRowItem>& items) const
{
    items.reserve(items.size() + shapes.size());
    const bool showSub = ShowSubobjects();
    for (Shape* shape : shapes) {
        if (!IsMeasurable(shape))
            continue;
        if (showSub) {
            items.push_back({shape, nullptr});
            for (const ShapeGroup& group : groups)
                if (IsTypedGroup(group) && group.complete && group.members.back() == shape)
                    items.push_back({nullptr, &group});
            continue;
        }
        bool grouped = false;
        // The first typed group holding the shape decides, and the search stops there. The shape
        // then gets no row of its own, even when it is not the last member or the group is
        // incomplete.
        for (const ShapeGroup& group : groups) {
            if (!IsTypedGroup(group) || !MeasureRowsContains(group, shape))
                continue;
            if (group.members.back() == shape && group.complete)
                items.push_back({nullptr, &group});
            grouped = true;
            break;
        }
        if (!grouped)
            items.push_back({shape, nullptr});
    }
}

// Counts without building the items and has to agree with CollectRowItems: in its example 4 shapes
// and 1 group give 5 rows, or 2 and 1 give 3 with sub-objects hidden. This holds as long as the
// last member of a complete group is a measurable shape of this layer and, with sub-objects
// hidden, is not claimed by another typed group first.
int CLayer::GetMeasureRowCount() const
{
    const bool showSub = ShowSubobjects();
    int count = 0;
    for (const Shape* shape : shapes)
        if (IsMeasurable(shape) && (showSub || !IsInGroup(shape)))
            ++count;
    for (const ShapeGroup& group : groups)
        if (IsTypedGroup(group) && group.complete)
            ++count;
    return count;
}

Shape* CLayer::GetMeasureRow(int row, ShapeGroup& group) const
{
    if (row < 0)
        return nullptr;
    std::vector<MeasureRowItem> items;
    CollectRowItems(items);
    if (row >= int(items.size()))
        return nullptr;
    const MeasureRowItem& item = items[std::size_t(row)];
    // A group row is returned as a copy in the output argument together with a null shape. A row
    // out of range also returns null but leaves the argument alone, so a caller tells the two
    // apart by what it put there before.
    if (item.group) {
        group = *item.group;
        return nullptr;
    }
    return item.shape;
}

// Finds the row of the complete group that the shape at this index belongs to, or -1 when it is in
// none.
int CLayer::GroupRowOfShape(int index) const
{
    if (index < 0 || index >= int(shapes.size()))
        return -1;
    const bool showSub = ShowSubobjects();
    int rows = 0;
    // First counts the rows that stand before the shape: its measurable predecessors with a row of
    // their own, and one more for each that ends a group.
    for (int i = 0; i < index; ++i) {
        const Shape* shape = shapes[std::size_t(i)];
        if (!IsMeasurable(shape))
            continue;
        if (showSub || !IsInGroup(shape))
            ++rows;
        if (EndsGroup(shape))
            ++rows;
    }
    const Shape* shape = shapes[std::size_t(index)];
    for (const ShapeGroup& group : groups) {
        if (!IsTypedGroup(group) || !group.complete)
            continue;
        const auto it = std::find(group.members.begin(), group.members.end(), shape);
        if (it == group.members.end())
            continue;
        // The formula counts on the members standing next to each other in the layer. For shapes
        // A, B, C and a group of B and C, asking for B gives 1 row before it, so with sub-objects
        // shown 1 + 2 - 0 = 3, after A, B and C. Asking for C gives 2 + 2 - 1 = 3 as well. With
        // sub-objects hidden both give 1.
        const int j = int(it - group.members.begin());
        return showSub ? rows + int(group.members.size()) - j : rows;
    }
    return -1;
}

// Finds the shape's own row, where GroupRowOfShape finds that of its group. The result is -1 for
// an object that is not measurable, and for a member of a typed group while sub-objects are
// hidden.
int MeasureListRowOfShape(const CLayer* layer, int index)
{
    if (!layer || index < 0 || index >= int(layer->shapes.size()))
        return -1;
    const bool showSub = ShowSubobjects();
    int row = 0;
    for (int i = 0; i < int(layer->shapes.size()); ++i) {
        const Shape* shape = layer->shapes[std::size_t(i)];
        if (!IsMeasurable(shape))
            continue;
        if (showSub) {
            if (i == index)
                return row;
            // A shape that ends a group is followed by the group's row, so the next shape stands
            // two rows further down.
            row += layer->EndsGroup(shape) ? 2 : 1;
            continue;
        }
        if (layer->IsInGroup(shape)) {
            if (layer->EndsGroup(shape))
                ++row;
            continue;
        }
        if (i == index)
            return row;
        ++row;
    }
    return -1;
}

// --- Column statistics --------------------------------------------------------------

void CLayer::CountColumnValues(int kind, bool useCache, int& count)
{
    ForEachColumnValue(*this, kind, useCache, [&](double) { ++count; });
}

void CLayer::SumColumnValues(int kind, bool useCache, int& count, double& sum)
{
    ForEachColumnValue(*this, kind, useCache, [&](double v) {
        ++count;
        sum += v;
    });
}

void CLayer::CollectColumnValues(int kind, bool useCache, std::vector<double>& values)
{
    ForEachColumnValue(*this, kind, useCache, [&](double v) { values.push_back(v); });
}

void CLayer::MaxColumnValue(int kind, bool useCache, bool& found, double& value)
{
    ForEachColumnValue(*this, kind, useCache, [&](double v) {
        // The first value is taken whatever the variable held before, so a column of negative
        // numbers gets its true maximum although the caller starts at 0.
        if (!found || v > value)
            value = v;
        found = true;
    });
}

void CLayer::MinColumnValue(int kind, bool useCache, bool& found, double& value)
{
    ForEachColumnValue(*this, kind, useCache, [&](double v) {
        if (!found || v < value)
            value = v;
        found = true;
    });
}

void CLayer::FormatCountCell(QString& cell, int kind, bool useCache)
{
    int count = 0;
    CountColumnValues(kind, useCache, count);
    // A column without values leaves the cell alone instead of showing 0, which FormatRowTypeCell
    // reads as no result.
    if (count > 0)
        cell = QString::number(count);
}

void CLayer::FormatMeanCell(QString& cell, int kind, bool useCache)
{
    int count = 0;
    double sum = 0.0;
    SumColumnValues(kind, useCache, count, sum);
    if (count > 0)
        cell = FormatSingle(sum / count);
}

void CLayer::FormatMaxCell(QString& cell, int kind, bool useCache)
{
    bool found = false;
    double value = 0.0;
    MaxColumnValue(kind, useCache, found, value);
    if (found)
        cell = FormatSingle(value);
}

void CLayer::FormatMinCell(QString& cell, int kind, bool useCache)
{
    bool found = false;
    double value = 0.0;
    MinColumnValue(kind, useCache, found, value);
    if (found)
        cell = FormatSingle(value);
}

// Uses two passes, first the mean and then the squared distances from it. Values 2, 4 and 6 have
// the mean 4 and a square sum of 8: the population form gives the root of 8 / 3, about 1.63, and
// the sample form the root of 8 / 2, which is 2.
void CLayer::FormatDeviationCell(QString& cell, int kind, bool useCache, bool population)
{
    std::vector<double> values;
    values.reserve(shapes.size());
    CollectColumnValues(kind, useCache, values);
    const std::size_t k = values.size();
    // The sample form divides by k - 1, which would be zero for a single value.
    if (k < (population ? 1u : 2u))
        return;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    const double mean = sum / double(k);
    double squares = 0.0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    cell = FormatSingle(std::sqrt(squares / double(population ? k : k - 1)));
}

bool CLayer::RunLayerScript(QString& cell, const Luaobj& definition)
{
    // The script gets the measurable shapes themselves, whether they are grouped or not and
    // whether sub-objects are shown or not.
    std::vector<Shape*> measurable;
    for (Shape* shape : shapes)
        if (IsMeasurable(shape))
            measurable.push_back(shape);
    if (measurable.empty())
        return false;
    FormatScriptResult(cell, definition, RunMeasureScript(measurable, definition.code));
    return true;
}

// A guid of a built-in statistic is answered by that statistic alone; any other guid is looked up
// among the user rows' scripts. The cell keeps its text when nothing gives a result, which lets
// BuildResultRows pass in a cell that is already filled.
bool CLayer::FormatRowTypeCell(QString& cell, const std::string& guid, int kind, bool useCache)
{
    const QString before = cell;
    StatisticRow statistic;
    if (StatisticRowOfGuid(guid, statistic)) {
        QString value;
        switch (statistic) {
        case StatisticRow::Count: FormatCountCell(value, kind, useCache); break;
        case StatisticRow::Mean: FormatMeanCell(value, kind, useCache); break;
        case StatisticRow::Max: FormatMaxCell(value, kind, useCache); break;
        case StatisticRow::Min: FormatMinCell(value, kind, useCache); break;
        case StatisticRow::Deviation: FormatDeviationCell(value, kind, useCache, true); break;
        case StatisticRow::SampleDeviation: FormatDeviationCell(value, kind, useCache, false); break;
        }
        if (value.isEmpty())
            return false;
        cell = value;
        return true;
    }
    const MeasureTableSet& tables = ContextOf(set).tables;
    if (!tables.LuaobjTable || !tables.RowtypeTable)
        return false;
    // The user row's scripts for this column; the last one that gives a result stays.
    bool any = false;
    for (const Luaobj& definition : *tables.LuaobjTable) {
        if (!definition.rowType || definition.rowType->guid != guid)
            continue;
        if (ScriptDefMatchesColumn(definition, kind))
            any = RunLayerScript(cell, definition) || any;
    }
    return any || cell != before;
}

// --- Formatted rows ----------------------------------------------------------------------

bool FormatMeasureRow(Shape* shape, int rowIndex, MeasureRow& row)
{
    // Zeroes the row first: cells skipped below then read as empty, and the value list gets its
    // terminator from here.
    std::memset(&row, 0, sizeof row);
    const MeasureColumnTable& columns = ContextOf(shape ? shape->Set() : nullptr).columns;
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        if (!columns.visible[std::size_t(slot)])
            continue;
        const int kind = columns.kind[std::size_t(slot)];
        char16_t* cell = row.cells[slot];
        QString text;
        // The number is written only in the first slot and counts from 1, so row index 0 shows as
        // 1. Kind 0 in another slot marks an unused column.
        if (kind == 0) {
            if (slot == 0)
                SetMeasureCell(cell, QString::number(rowIndex + 1));
        } else if (kind == 1) {
            shape->GetName(text);
            SetMeasureCell(cell, text);
        } else if (kind <= kLastBuiltInKind) {
            // The intensity cache and the script cache are both passed over here, so result rows
            // do not repeat older values.
            if (FormatBuiltIn(shape, kind, text, false) || FormatScriptCell(shape, kind, text, false))
                SetMeasureCell(cell, text);
        } else if (FormatScriptCell(shape, kind, text, false)) {
            SetMeasureCell(cell, text);
        }
    }
    const int type = shape->GetTypeId();
    // For these types the single segment lengths are added as one list, separated by semicolons.
    if (type == 6 || type == 17 || type == 19) {
        QString list;
        for (unsigned i = 0; i < shape->GetSegmentCount(); ++i) {
            double length = 0.0;
            if (!shape->GetSegmentLength(i, length))
                break;
            const QString value = FormatSingle(length);
            // Counts the separator with the value: after 1.5, the text 2.5 adds 4 characters. The
            // test below also keeps one place free for the terminator, which the copy at the end
            // does not write.
            const qsizetype added = value.size() + (list.isEmpty() ? 0 : 1);
            // A value that does not fit ends the list: a later, shorter one would
            // stand against the wrong segment.
            if (list.size() + added + 1 >= kMeasureValueListChars)
                break;
            if (!list.isEmpty())
                list += QLatin1Char(';');
            list += value;
        }
        std::memcpy(row.values, list.utf16(), std::size_t(list.size()) * sizeof(char16_t));
    }
    return true;
}

// Appends the rows of one layer to whatever the table already holds: first the items, then one row
// for each user row type. The numbering starts at 1 in each layer and runs on through both parts,
// so 3 items and 2 row types are numbered 1 to 5.
void CLayer::BuildResultRows(MeasureRowTable& table)
{
    const MeasureColumnTable& columns = ContextOf(set).columns;
    std::vector<MeasureRowItem> items;
    CollectRowItems(items);
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const MeasureRowItem& item = items[std::size_t(i)];
        MeasureRow& row = table.rows.emplace_back();
        if (item.shape) {
            FormatMeasureRow(item.shape, i, row);
            continue;
        }
        std::memset(&row, 0, sizeof row);
        for (int slot = 1; slot < kColumnSlots; ++slot) {
            const int kind = columns.kind[std::size_t(slot)];
            if (!columns.visible[std::size_t(slot)] || kind == 0)
                continue;
            QString text;
            if (kind == 1 ? ShapeGroupGetDisplayName(*item.group, text)
                          : FormatGroupScriptCell(kind, text, *item.group, false))
                SetMeasureCell(row.cells[slot], text);
        }
        SetMeasureCell(row.cells[0], QString::number(i + 1));
    }
    // A layer without items gets no statistic rows either, as in MeasureListCellText.
    if (n == 0 || !ContextOf(set).tables.RowtypeTable)
        return;
    int number = n;
    for (const Rowtype& type : *ContextOf(set).tables.RowtypeTable) {
        MeasureRow& row = table.rows.emplace_back();
        std::memset(&row, 0, sizeof row);
        SetMeasureCell(row.cells[0], QString::number(++number));
        SetMeasureCell(row.cells[1], type.name);
        for (int slot = 1; slot < kColumnSlots; ++slot) {
            const int kind = columns.kind[std::size_t(slot)];
            if (!columns.visible[std::size_t(slot)] || kind == 0)
                continue;
            // Starts from the text already in the cell, so the name written to slot 1 above stays
            // unless the row type gives a result for that column.
            QString text = MeasureCellText(row.cells[slot]);
            if (FormatRowTypeCell(text, type.guid, kind, false))
                SetMeasureCell(row.cells[slot], text);
        }
    }
}

bool LayerSetIsCalibrated(const LayerSet* set)
{
    // Lengths count as calibrated only with a resolution clearly above zero and a length unit that
    // has a positive factor.
    return set && set->resolution > DBL_EPSILON && MeasureRowsCurrentUnitFactor() > 0.0;
}

void LayerSetBuildResultRows(LayerSet* set, MeasureRowTable& table)
{
    if (!set)
        return;
    for (CLayer* layer : set->layers)
        layer->BuildResultRows(table);
    table.calibrated = LayerSetIsCalibrated(set);
}

// Takes over the layout and hides the columns that would come out empty. A slot stays visible only
// when it has a kind and at least one row has text in it; slot 0 is left as the layout has it.
void PrepareExportColumns(MeasureColumnTable& out, const MeasureColumnTable& layout, const MeasureRowTable& table)
{
    out = layout;
    for (int slot = 1; slot < kColumnSlots; ++slot) {
        if (!out.visible[std::size_t(slot)] || out.kind[std::size_t(slot)] == 0) {
            if (out.kind[std::size_t(slot)] == 0)
                out.visible[std::size_t(slot)] = 0;
            continue;
        }
        const bool filled = std::any_of(table.rows.begin(), table.rows.end(),
                                        [slot](const MeasureRow& row) { return row.cells[slot][0] != 0; });
        if (!filled)
            out.visible[std::size_t(slot)] = 0;
    }
}

// --- The measurement list's cells --------------------------------------------------------

bool FormatListCell(Shape* shape, int kind, QString& out)
{
    out.clear();
    if (kind == 1)
        return shape->GetName(out);
    if (kind >= 2 && kind <= kLastBuiltInKind && ListConditionHolds(shape, kind)
        && FormatBuiltIn(shape, kind, out, true))
        return true;
    // Cleared again, because a formatter that failed may have left part of a text behind.
    out.clear();
    return FormatScriptCell(shape, kind, out, true);
}

// The items must be those CollectRowItems gives for this layer, since the row is an index into
// them first and into the row types after them. Other than in the result rows, cached results are
// used here.
QString MeasureListCellText(CLayer* layer, const std::vector<MeasureRowItem>& items, int row, int kind)
{
    if (!layer || row < 0)
        return QString();
    if (kind == 0)
        return QString::number(row + 1);
    QString text;
    const int n = int(items.size());
    if (row < n) {
        const MeasureRowItem& item = items[std::size_t(row)];
        if (item.shape)
            FormatListCell(item.shape, kind, text);
        else if (kind == 1)
            ShapeGroupGetDisplayName(*item.group, text);
        else if (ContextOf(layer->set).tables.LuaobjTable)
            FormatGroupScriptCell(kind, text, *item.group, true);
        return text;
    }
    const std::list<Rowtype>* rowTypes = ContextOf(layer->set).tables.RowtypeTable;
    if (!rowTypes || n == 0 || row - n >= int(rowTypes->size()))
        return text;
    auto type = rowTypes->begin();
    // With 3 items and 2 row types, row 4 is the second row type, as 4 - 3 = 1. The range test
    // above has already refused row 5.
    std::advance(type, row - n);
    if (kind == 1)
        return type->name;
    layer->FormatRowTypeCell(text, type->guid, kind, true);
    return text;
}

// --- Group names ---------------------------------------------------------------------------

bool ShapeGroupGetDisplayName(const ShapeGroup& group, QString& out)
{
    if (!group.name.isEmpty()) {
        out = group.name;
        return true;
    }
    const Meatype* type = FindMeatype(TablesOf(group), group.meaobjId);
    if (!type)
        return false;
    int number = 1;
    if (!group.members.empty()) {
        number = 0;
        const CLayer* layer = group.members.front()->layer;
        if (layer) {
            int before = 0;
            // The group is found by its members and not by its address, because GetMeasureRow
            // hands out copies. With groups of types T, U and T, the last one has one T before it
            // and is named T2. The number stays 0 when the first member has no layer or the layer
            // does not hold the group.
            for (const ShapeGroup& other : layer->groups) {
                if (other.members == group.members) {
                    number = before + 1;
                    break;
                }
                if (FindMeatype(TablesOf(group), other.meaobjId) == type)
                    ++before;
            }
        }
    }
    out = QStringLiteral("%1%2").arg(type->name).arg(number);
    return true;
}

// --- CSV -----------------------------------------------------------------------------------

QString CsvCell(const QString& text)
{
    // Line breaks are quoted too, or a reader would split the row there.
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    if (!quote)
        return text;
    // Quotes inside the text are doubled before the outer pair is added; the other order would
    // double the outer ones too. A cell 1,5 comes out as "1,5" and stays one field.
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Writes one line for each shape, with the visible columns of the shape's own set. Null shapes are
// skipped. After a failed write the remaining shapes are still tried, and the result is false.
bool WriteShapeRowsCsv(std::FILE* file, bool utf8, const std::vector<Shape*>& shapes)
{
    if (!file)
        return false;
    // One buffer serves all shapes, since FormatMeasureRow zeroes it before filling it.
    auto row = std::make_unique<MeasureRow>();
    bool ok = true;
    for (Shape* shape : shapes) {
        if (!shape || !FormatMeasureRow(shape, 0, *row))
            continue;
        const MeasureColumnTable& columns = shape->Context().columns;
        QStringList cells;
        for (int slot = 0; slot < kColumnSlots; ++slot) {
            const int kind = columns.kind[std::size_t(slot)];
            // The number and the name are left out, so the row index 0 passed above never shows.
            // An empty cell still gets its separator, which keeps the later values in their
            // columns.
            if (!columns.visible[std::size_t(slot)] || kind == 0 || kind == 1)
                continue;
            cells << CsvCell(MeasureCellText(row->cells[slot]));
        }
        const QString line = cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
        const QByteArray bytes = utf8 ? line.toUtf8() : line.toLocal8Bit();
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) != std::size_t(bytes.size()))
            ok = false;
    }
    return ok;
}

void AppendShapesToCsvLog(const QString& path, const std::vector<Shape*>& shapes)
{
    if (path.isEmpty())
        return;
    errno = 0;
    // Append mode creates a missing file and puts every write at the end, while the plus sign
    // allows the start to be read for its mark.
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "a+b");
    if (!file) {
        ShowLastErrorBox();
        return;
    }
    bool utf8 = false;
    // The read position after opening in append mode depends on the platform, so the size is taken
    // only after an explicit seek.
    std::fseek(file, 0, SEEK_END);
    if (std::ftell(file) > 0) {
        // A file with content keeps the encoding it began with: the UTF-8 mark at its start
        // decides, and the setting is not asked. The setting counts only for a new or empty file,
        // which then gets the mark first.
        unsigned char head[3] = {};
        std::fseek(file, 0, SEEK_SET);
        const std::size_t got = std::fread(head, 1, 3, file);
        // The C standard asks for a seek between reading and writing the same stream, so this must
        // stay even though appended data goes to the end anyway.
        std::fseek(file, 0, SEEK_END);
        utf8 = got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    } else if (AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0) != 0) {
        static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
        if (std::fwrite(kMark, 1, 3, file) != 3) {
            std::fclose(file);
            ShowLastErrorBox();
            return;
        }
        utf8 = true;
    }
    errno = 0;
    const bool written = ActiveLayerSet() && WriteShapeRowsCsv(file, utf8, shapes);
    // Closed whether or not the writing succeeded, and checked as well: buffered lines may reach
    // the disk only now, so a full disk can first show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        ShowLastErrorBox();
}
