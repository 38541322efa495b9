#pragma once
// The small records a measurement object is made of: its rectangles, pen and
// brush, the cached pixel statistics and script values, the plain geometry it
// hands out, and the type-id and kind tables that name it.

#include "measure/objects/IntensityStats.h"
#include "platform/WinTypes.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A rectangle of four ints, kept exactly as written: left may exceed right and
// top may exceed bottom (an object's corners follow the mouse). QRect is not used
// because its right and bottom are one less than the stored edges.
struct ShapeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Empty as the system counts it: no width or no height (or negative ones).
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void SetEmpty() { left = top = right = bottom = 0; }
    ShapeRect Normalized() const;
    // Edges included.
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const ShapeRect&) const = default;
};

struct LogPen
{
    std::uint32_t style = 0;
    QPoint width;       // x is the width in image pixels; y is unused
    COLORREF color = 0;
    bool operator==(const LogPen&) const = default;
};

struct LogBrush
{
    std::uint32_t style = 0;
    COLORREF color = 0;
    std::uint32_t hatch = 0;
    bool operator==(const LogBrush&) const = default;
};

// One cached value of a script-defined column: its text and its typed value.
// Empty when the script gave nothing usable.
using ResultValue = std::variant<std::monostate, bool, double, QString>;
struct ResultCacheEntry
{
    QString text;
    ResultValue value;
};
using ResultCache = std::map<int, ResultCacheEntry>;

// The plain geometry of one object, for callers that only need its outline (the
// line profile). typeId -1 means no geometry.
struct ShapeGeometry
{
    int typeId = -1;
    ShapeRect bounds;                  // rectangle-like objects
    std::vector<QPointF> points;       // point lists
    std::vector<QPointF> points2;      // the second outline of two-outline objects
    QPointF center;                    // circles
    double radius = 0.0;
    QString name;                      // at most 63 characters
};

// Empties what the type holds in its point lists and clears the name.
void ShapeGeometryFree(ShapeGeometry* geometry);
// The same under the name the line profile calls.
void DestroyShapeGeometry(ShapeGeometry* geometry);

// One entry of an object's coordinate list, handed back edited by the property
// pane: kind 0 a single point, kind 1 a list of points.
struct PointItem
{
    int kind = 0;
    QString label;
    QPoint point;
    std::vector<QPoint> points;
};

struct ShapeDetails;
struct PropertyItem;
struct lua_State;

// Stored type ids (what a record says the object is) and the finer ids of
// Shape::GetTypeId.
namespace ShapeTypeId {
enum : int
{
    Point = 0,
    Angle = 1,
    LineLike = 2,
    Rect = 3,
    Ellipse2P = 5,
    Poly = 6,
    Text = 7,
    Parallel = 8,
    Vertical = 9,
    Circle = 10,
    Scalebar = 15,
    Arrow = 18,
};
}

// The kinds that name objects ("mtype" in the measurement tables).
namespace ShapeKind {
enum : int
{
    None = 0,
    Select = 1,
    Point = 2,
    Angle3 = 3,
    Angle4 = 4,
    Line = 5,
    Rect2 = 6,
    Ellipse2Point = 7,
    Poly = 8,
    Text = 9,
    Parallel2 = 10,
    VLine = 19,
    HLine = 20,
    Arrow = 26,
    Ellipse2P = 31,
    Meaobj = 42,
    Scalebar = 43,
    Count = 44,
};
}

// The name of a kind in the measurement tables' JSON; kinds without a name give
// "NONE".
const char* ShapeKindToName(int kind);
// The kind a name stands for ("ELLIPSE5P" is an older name of 31); 0 (None) for a
// name that is not in the table.
int ShapeKindFromName(std::string_view name);

// The automatic-name category (1-26) of a kind; 0 gives no automatic name.
int NamePrefixSlot(int kind);

// Label items: bit n of labelMix shows item n. Bit 11 is the object's name.
constexpr int kLabelItemCount = 23;
constexpr int kLabelItemName = 11;
// The label items that objects of a type id offer, in the order shown; empty for
// types without items and for ids outside 0-28.
std::pair<const std::uint8_t*, int> GetTypePropertyIds(int typeId);
// Keeps only the bits of the type's items in labelMix.
void MaskLabelItems(std::uint64_t& labelMix, int typeId);
bool HasLabelItem(int item, std::uint64_t labelMix);
// Item 10 (width and height), or two or more value items (1-22 less 11, 13, 20).
bool HasSeveralLabelValues(std::uint64_t labelMix);
