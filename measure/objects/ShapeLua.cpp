// The tables the measurement scripts see: one per object, with its name, the row
// of its group, its type, its points in image pixels and its calibrated values.
// A value is present only when the object has it; an object a script cannot use
// (too few points, no fit, an arrow) pushes nothing.

#include "measure/objects/Angle.h"
#include "measure/objects/Circle.h"
#include "measure/objects/Layer.h"
#include "measure/objects/Line2.h"
#include "measure/objects/Point.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeLua.h"
#include "measure/objects/Text.h"

#include <lua.hpp>

#include <algorithm>

// --- Shared pushers -----------------------------------------------------------------

void LuaSetType(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    // lua_setfield pops the value it stores. While the string is on top the object's table is at
    // -2; afterwards the table is on top again, ready for the next key.
    lua_setfield(L, -2, "type");
}

// Leaves the stack as it found it: the new pair is filled at -2 while a number is on top, then
// stored under the name in the table below, which pops it.
void LuaPushPair(lua_State* L, const char* name, double a, double b)
{
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, a);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, b);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, name);
}

// Leaves one more value on the stack than before, so the caller must store it with lua_setfield or
// lua_rawseti.
void LuaPushCenter(lua_State* L, const QPointF& point)
{
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, point.x());
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, point.y());
    lua_rawseti(L, -2, 2);
}

// Turns a pixel position into calibrated units: x = 150 at 50 pixels per unit is pushed as 3. The
// scale must not be zero.
void LuaPushScaledCenter(lua_State* L, const QPointF& point, double pixelsPerUnit)
{
    LuaPushCenter(L, point / pixelsPerUnit);
}

namespace {

void PushXY(lua_State* L, const QPoint& point)
{
    // A point is a record with the keys x and y, unlike the centres, which are arrays {x, y}. The
    // coordinates stay whole pixels and are pushed as integers.
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, point.x());
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, point.y());
    lua_setfield(L, -2, "y");
}

void PushNumber(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

void LuaPushPointPair(lua_State* L, const QPoint& p1, const QPoint& p2, const char* name)
{
    const QPoint points[] = {p1, p2};
    LuaPushPoints(L, points, 2, name);
}

void LuaPushPoints(lua_State* L, const QPoint* points, int n, const char* name)
{
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushXY(L, points[i]);
        // Lua arrays count from 1, so points[0] lands in slot 1. PushXY has left the point on top,
        // which puts the array at -2; the call pops the point.
        lua_rawseti(L, -2, i + 1);
    }
    // With a null name the array stays on top for the caller to place, which is how Poly nests its
    // two outlines.
    if (name)
        lua_setfield(L, -2, name);
}

// When the getter fails no key is set, and a script reading it gets nil, not a misleading 0. The
// other value pushers here follow the same rule.
void LuaPushArea(lua_State* L, const Shape& shape)
{
    double area = 0.0;
    if (shape.GetArea(area))
        PushNumber(L, "area", area);
}

void LuaPushLength(lua_State* L, const Shape& shape)
{
    double length = 0.0;
    if (shape.GetLength(length))
        PushNumber(L, "length", length);
}

// Uses the same key as LuaPushArea but stores a pair, so one object should call one of the two; a
// second call would overwrite the first.
void LuaPushPartAreas(lua_State* L, const Shape& shape)
{
    double first = 0.0;
    double second = 0.0;
    if (shape.GetPartAreas(first, second))
        LuaPushPair(L, "area", first, second);
}

void LuaPushHollowness(lua_State* L, const Shape& shape)
{
    double first = 0.0;
    double second = 0.0;
    if (!shape.GetPartAreas(first, second))
        return;
    // Sorting the two areas makes the result independent of the order in which they were drawn: 20
    // and 80 give 25 percent, and so do 80 and 20.
    const double larger = std::max(first, second);
    const double smaller = std::min(first, second);
    // Guards the division; when both areas are zero the key is left out.
    if (larger > 0.0)
        PushNumber(L, "hollowness", smaller * 100.0 / larger);
}

void LuaPushLengths(lua_State* L, const Shape& shape)
{
    double first = 0.0;
    double second = 0.0;
    // The pair is stored when both lengths exist; a lone first length sets nothing here, and
    // LuaPushLength is the one to use for it.
    if (shape.GetLength(first) && shape.GetSecondLength(second))
        LuaPushPair(L, "length", first, second);
}

void LuaPushDistance(lua_State* L, const Shape& shape)
{
    double distance = 0.0;
    if (shape.GetDistance(distance))
        PushNumber(L, "distance", distance);
}

namespace {

// Stores what GetCenter gives without scaling it, in contrast to LuaPushScaledCenter, which
// expects pixels.
void PushCenterKey(lua_State* L, const Shape& shape)
{
    double x = 0.0;
    double y = 0.0;
    if (shape.GetCenter(x, y))
        LuaPushPair(L, "center", x, y);
}

void PushRadiusPair(lua_State* L, const Shape& shape)
{
    double first = 0.0;
    double second = 0.0;
    if (shape.GetRadii(first, second))
        LuaPushPair(L, "radius", first, second);
}

void PushEccentricity(lua_State* L, const Shape& shape)
{
    double value = 0.0;
    if (shape.GetEccentricity(value))
        PushNumber(L, "eccentricity", value);
}

// The script gets the angle as GetAngle returns it; the display unit chosen for the labels has no
// effect here.
void PushAngle(lua_State* L, const Shape& shape)
{
    double radians = 0.0;
    if (shape.GetAngle(radians))
        PushNumber(L, "angle", radians);
}

// Arrays 1..n of the segment lengths or vertex angles; a failing index is left
// out.
void PushSegmentLengths(lua_State* L, const Shape& shape)
{
    // The count is just a size hint for the table, so skipped segments do no harm.
    lua_createtable(L, int(shape.GetSegmentCount()), 0);
    // The slot is counted apart from the index so that the array has no holes, on which Lua's
    // length operator would be unreliable. If the second of three segments fails, the first and
    // third land in slots 1 and 2; a slot is therefore not always the segment's number.
    int slot = 0;
    for (unsigned i = 0; i < shape.GetSegmentCount(); ++i) {
        double value = 0.0;
        if (!shape.GetSegmentLength(i, value))
            continue;
        lua_pushnumber(L, value);
        lua_rawseti(L, -2, ++slot);
    }
    // The array is stored even when it is empty, so a script can loop over it without testing for
    // nil. The deviation below is set when it can be computed.
    lua_setfield(L, -2, "segmentlength");
    double deviation = 0.0;
    if (shape.GetSegmentLengthDeviation(deviation))
        PushNumber(L, "lengthdeviation", deviation);
}

void PushVertexAngles(lua_State* L, const Shape& shape)
{
    lua_createtable(L, int(shape.GetVertexAngleCount()), 0);
    // As with the segments, failing vertices are skipped and the rest close up, so slot k need not
    // belong to vertex k.
    int slot = 0;
    for (unsigned i = 0; i < shape.GetVertexAngleCount(); ++i) {
        double value = 0.0;
        if (!shape.GetVertexAngle(i, value))
            continue;
        lua_pushnumber(L, value);
        lua_rawseti(L, -2, ++slot);
    }
    lua_setfield(L, -2, "segmentangle");
    double deviation = 0.0;
    if (shape.GetVertexAngleDeviation(deviation))
        PushNumber(L, "angledeviation", deviation);
}

// A pair of pairs: {{a.x, a.y}, {b.x, b.y}}.
void PushPointPairValue(lua_State* L, const char* name, const QPointF& a, const QPointF& b)
{
    lua_createtable(L, 2, 0);
    // LuaPushCenter leaves its array on top and lua_rawseti moves it into the outer table, so the
    // order of these calls must stay in pairs.
    LuaPushCenter(L, a);
    lua_rawseti(L, -2, 1);
    LuaPushCenter(L, b);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, name);
}

} // namespace

// --- The object classes ------------------------------------------------------------

bool Shape::PushLua(lua_State* L)
{
    // Pushes the new table that the derived versions then fill. They run their checks before
    // calling this and return false with nothing pushed; a check placed after the call would leave
    // a stray table on the stack. The 8 is a size hint, not a limit.
    lua_createtable(L, 0, 8);
    QString text;
    GetName(text);
    // The name goes out in the system's 8-bit encoding, not as UTF-16. Lua copies the bytes, so
    // the array may end with this function.
    const QByteArray name = text.toLocal8Bit();
    lua_pushlstring(L, name.constData(), std::size_t(name.size()));
    lua_setfield(L, -2, "name");
    // The group key is set for an object in a layer whose group row is found; -1 means that there
    // is none, and a script then reads nil.
    if (layer) {
        const int row = layer->GroupRowOfShape(layer->IndexOfShape(this));
        if (row != -1) {
            lua_pushinteger(L, row);
            lua_setfield(L, -2, "group");
        }
    }
    return true;
}

bool Point::PushLua(lua_State* L)
{
    Shape::PushLua(L);
    LuaSetType(L, "point");
    const QPoint at = Position();
    // Even a single point is stored as an array, so scripts read pt[1].x here as they do for the
    // other kinds.
    LuaPushPoints(L, &at, 1, "pt");
    return true;
}

// Gives the common keys and no type key, so a script cannot tell this object by "type".
bool Text::PushLua(lua_State* L)
{
    return Shape::PushLua(L);
}

bool Scalebar::PushLua(lua_State* L)
{
    return Shape::PushLua(L);
}

// The sub-kind decides the type name and the keys. The cases that return true begin with
// Shape::PushLua; the default returns false before anything is pushed.
bool Rect::PushLua(lua_State* L)
{
    switch (subKind) {
    case RectSubKind::Rectangle: {
        Shape::PushLua(L);
        LuaSetType(L, "rect");
        // Two opposite points are enough for the script, which gets width and height as separate
        // calibrated values where they exist.
        LuaPushPointPair(L, P1(), P2(), "pt");
        double value = 0.0;
        if (GetWidth(value))
            PushNumber(L, "width", value);
        if (GetHeight(value))
            PushNumber(L, "height", value);
        LuaPushArea(L, *this);
        LuaPushLength(L, *this);
        return true;
    }
    case RectSubKind::Ellipse:
        Shape::PushLua(L);
        LuaSetType(L, "ellipse2p");
        LuaPushPointPair(L, P1(), P2(), "pt");
        LuaPushArea(L, *this);
        LuaPushLength(L, *this);
        PushEccentricity(L, *this);
        PushRadiusPair(L, *this);
        return true;
    // All six line forms look the same to a script: type "line", two points and a length.
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p:
        Shape::PushLua(L);
        LuaSetType(L, "line");
        LuaPushPointPair(L, P1(), P2(), "pt");
        LuaPushLength(L, *this);
        return true;
    default:
        return false; // arrows measure nothing
    }
}

bool Poly::PushLua(lua_State* L)
{
    const int n = int(vertices.size());
    switch (typeId) {
    case PolyType::Polygon:
        // Fewer than three vertices enclose no area. The test comes before the table is created so
        // that a refusal leaves the stack untouched.
        if (n < 3)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "poly");
        LuaPushPoints(L, vertices.data(), n, "pt");
        LuaPushArea(L, *this);
        LuaPushLength(L, *this);
        PushCenterKey(L, *this);
        PushSegmentLengths(L, *this);
        PushVertexAngles(L, *this);
        return true;
    case PolyType::Ellipse: {
        // Without a valid fit there are no usable axes or foci, however many points were clicked.
        if (!fitValid)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, IsThreePointEllipse() ? "ellipse3p" : "ellipse5p");
        LuaPushPoints(L, vertices.data(), n, "pt");
        LuaPushArea(L, *this);
        LuaPushLength(L, *this);
        PushCenterKey(L, *this);
        PushAngle(L, *this);
        PushEccentricity(L, *this);
        PushRadiusPair(L, *this);
        // The foci are kept in pixels, so they are divided by the scale here; the values above
        // come from getters and are stored as they are. A focus at (300, 200) with 100 pixels per
        // unit is pushed as {3, 2}.
        const double s = GetPixelsPerUnit();
        PushPointPairValue(L, "f", focus1 / s, focus2 / s);
        return true;
    }
    case PolyType::Curve:
        if (n < 2)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "curve2");
        LuaPushPoints(L, vertices.data(), n, "pt");
        LuaPushLength(L, *this);
        return true;
    // Both kinds share the type name "linemulti"; a script can tell them apart by the segmentangle
    // key, which is added for CurveClicks alone.
    case PolyType::CurveClicks:
    case PolyType::LineMulti:
        if (n < 2)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "linemulti");
        LuaPushPoints(L, vertices.data(), n, "pt");
        LuaPushLength(L, *this);
        PushSegmentLengths(L, *this);
        if (typeId == PolyType::CurveClicks)
            PushVertexAngles(L, *this);
        return true;
    case PolyType::Hollowness:
        // Both outlines must be polygons in their own right, so each needs three vertices.
        if (n < 3 || vertices2.size() < 3)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "polyhollowness");
        // Here pt has one level more than elsewhere: pt[1] and pt[2] are the two outlines, each an
        // array of points. The null name keeps each array on the stack until lua_rawseti puts it
        // in its slot.
        lua_createtable(L, 2, 0);
        LuaPushPoints(L, vertices.data(), n, nullptr);
        lua_rawseti(L, -2, 1);
        LuaPushPoints(L, vertices2.data(), int(vertices2.size()), nullptr);
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -2, "pt");
        LuaPushPartAreas(L, *this);
        LuaPushHollowness(L, *this);
        return true;
    default:
        return false; // three-point rectangles and freehand polygons
    }
}

// FirstCircle, SecondCircle and SecondRadius give pixels, so radii and centres are divided by the
// scale in this function. A case that cannot get its circles returns before the table is pushed.
bool Circle::PushLua(lua_State* L)
{
    QPointF centre;
    double radius = 0.0;
    const double s = GetPixelsPerUnit();
    // The two rows are laid end to end, so a prefix of this array serves the kinds whose points
    // are all in the first row, and all six serve the kinds with two full rows.
    const QPoint points[] = {pt[0], pt[1], pt[2], pt2[0], pt2[1], pt2[2]};
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
    case CircleSubKind::ThreePoint: {
        if (!FirstCircle(centre, radius))
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "circle");
        // Three clicked points define a three-point circle; the other two kinds here need two, so
        // pt[2] is not passed on for them.
        LuaPushPoints(L, points, subKind == CircleSubKind::ThreePoint ? 3 : 2, "pt");
        PushNumber(L, "radius", radius / s);
        LuaPushScaledCenter(L, centre, s);
        lua_setfield(L, -2, "center");
        LuaPushArea(L, *this);
        return true;
    }
    case CircleSubKind::Arc:
        // An arc needs its third point as well as a circle, so the count is tested before the
        // circle is asked for.
        if (pointCount != 3 || !FirstCircle(centre, radius))
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "arc");
        LuaPushPoints(L, points, 3, "pt");
        PushNumber(L, "radius", radius / s);
        LuaPushScaledCenter(L, centre, s);
        lua_setfield(L, -2, "center");
        return true;
    case CircleSubKind::Annulus:
    case CircleSubKind::Annulus3: {
        double second = 0.0;
        const bool annulus3 = subKind == CircleSubKind::Annulus3;
        // The extra count test applies to Annulus3, which hands four points to the script. Both
        // circles share one centre, so the second needs just a radius.
        if ((annulus3 && pointCount < 4) || !FirstCircle(centre, radius) || !SecondRadius(second))
            return false;
        Shape::PushLua(L);
        LuaSetType(L, "annulus");
        // The fourth point of the three-point annulus is the first of the second row.
        const QPoint annulusPoints[] = {pt[0], pt[1], pt[2], pt2[0]};
        LuaPushPoints(L, annulusPoints, annulus3 ? 4 : 3, "pt");
        LuaPushScaledCenter(L, centre, s);
        lua_setfield(L, -2, "center");
        // The order is first circle, then second, not inner and outer; a script that needs the
        // larger one has to compare them.
        LuaPushPair(L, "radius", radius / s, second / s);
        LuaPushArea(L, *this);
        LuaPushLengths(L, *this);
        return true;
    }
    case CircleSubKind::TwoCircles:
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: {
        QPointF centre2;
        double radius2 = 0.0;
        const bool four = subKind == CircleSubKind::TwoCircles;
        // Two circles given by two points each need exactly 4 points, the three-point forms
        // exactly 6. A half-finished object therefore pushes nothing.
        if (pointCount != (four ? 4 : 6) || !FirstCircle(centre, radius) || !SecondCircle(centre2, radius2))
            return false;
        Shape::PushLua(L);
        LuaSetType(L, subKind == CircleSubKind::Hollowness ? "circlehollowness" : "twocircle");
        if (four) {
            // These four points are not a prefix of the array above: pt[2] lies between the rows
            // and is not used by this kind, so they are listed on their own.
            const QPoint fourPoints[] = {pt[0], pt[1], pt2[0], pt2[1]};
            LuaPushPoints(L, fourPoints, 4, "pt");
        } else {
            LuaPushPoints(L, points, 6, "pt");
        }
        LuaPushPair(L, "radius", radius / s, radius2 / s);
        PushPointPairValue(L, "center", centre / s, centre2 / s);
        // The hollowness kind reports how the two areas compare, the others the distance; the two
        // keys do not occur together.
        if (subKind == CircleSubKind::Hollowness)
            LuaPushHollowness(L, *this);
        else
            LuaPushDistance(L, *this);
        return true;
    }
    default:
        return false;
    }
}

bool Angle::PushLua(lua_State* L)
{
    const int n = IsFourPoint() ? 4 : 3;
    // An angle still being drawn has too few points and is refused; the same n then limits how
    // many of the four points are pushed.
    if (pointCount != n)
        return false;
    Shape::PushLua(L);
    LuaSetType(L, "angle");
    const QPoint points[] = {P(0), P(1), P(2), P(3)};
    LuaPushPoints(L, points, n, "pt");
    PushAngle(L, *this);
    return true;
}

bool Line2::PushLua(lua_State* L)
{
    const QPoint points[] = {P(0), P(1), P(2), P(3), P(4), P(5), P(6), P(7)};
    // Starts the table for the kinds with a fixed number of points. It pushes at once, so it must
    // be called after the point count has been checked.
    const auto begin = [&](const char* type, int n) {
        Shape::PushLua(L);
        LuaSetType(L, type);
        LuaPushPoints(L, points, n, "pt");
    };
    double first = 0.0;
    double second = 0.0;
    // Both lengths are read once for the two ratio cases below. The second getter runs after the
    // first has succeeded, so the values may be used when this flag is true.
    const bool lengths = GetLength(first) && GetSecondLength(second);
    switch (subKind) {
    case Line2SubKind::Parallel2:
        if (pointCount != 4)
            return false;
        begin("parallel2", 4);
        LuaPushLengths(L, *this);
        LuaPushDistance(L, *this);
        return true;
    case Line2SubKind::Vertical4:
        if (pointCount != 4)
            return false;
        begin("vertical", 4);
        LuaPushLengths(L, *this);
        return true;
    case Line2SubKind::Vertical3:
        if (pointCount != 4)
            return false;
        // This kind holds four points but passes three as pt; the fourth goes out under "foot".
        // The type name is the same as for Vertical4, so the foot key tells the two apart.
        begin("vertical", 3);
        LuaPushLength(L, *this);
        // The foot is in pixels like pt, though it is written as a {x, y} array and not with the
        // keys x and y.
        LuaPushPair(L, "foot", P(3).x(), P(3).y());
        return true;
    case Line2SubKind::Parallel4:
        if (pointCount != 8)
            return false;
        begin("parallel4", 8);
        LuaPushDistance(L, *this);
        return true;
    case Line2SubKind::ProfileDegree:
        if (pointCount != 4)
            return false;
        begin("profiledegree", 4);
        LuaPushLengths(L, *this);
        if (lengths) {
            // The difference is taken relative to the larger length, so the order does not matter:
            // 10 and 8 give (10 - 8) * 100 / 10 = 20. Two zero lengths set no key.
            const double larger = std::max(first, second);
            if (larger > 0.0)
                PushNumber(L, "profiledegree", (larger - std::min(first, second)) * 100.0 / larger);
        }
        return true;
    case Line2SubKind::FlatnessRatio:
        if (pointCount != 4)
            return false;
        begin("flatnessratio", 4);
        LuaPushLengths(L, *this);
        // Here the order does matter: lengths 6 and 4 give 1.5, swapped they give about 0.67. A
        // zero second length leaves the key out.
        if (lengths && second != 0.0)
            PushNumber(L, "flatnessratio", first / second);
        return true;
    case Line2SubKind::ParallelAny:
    case Line2SubKind::VerticalAny:
        // These kinds keep their points in a list of free length, so the list's size is tested and
        // not pointCount, and the fixed array above is not used.
        if (pointList.size() < 3)
            return false;
        Shape::PushLua(L);
        LuaSetType(L, subKind == Line2SubKind::ParallelAny ? "parallelany" : "verticalany");
        LuaPushPoints(L, pointList.data(), int(pointList.size()), "pt");
        LuaPushDistance(L, *this);
        // The length belongs to the perpendicular form; both forms have the distance.
        if (subKind == Line2SubKind::VerticalAny)
            LuaPushLength(L, *this);
        return true;
    case Line2SubKind::Parallel3:
        if (pointCount != 3)
            return false;
        begin("parallel3", 3);
        LuaPushDistance(L, *this);
        return true;
    default:
        return false;
    }
}
