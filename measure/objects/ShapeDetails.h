#pragma once
// What one object reports of itself in one request: the editable properties for
// the property grid, its coordinates, and its measured values as rows of name,
// value text and kind for the panes, reports and exports.

#include "measure/objects/ShapeTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

class Shape;

// Room of the texts, in UTF-16 units (the terminating zero of the stored cells
// left out).
inline constexpr int kRowNameMax = 63;
inline constexpr int kRowValueMax = 127;
inline constexpr int kPropertyTextMax = 48;
inline constexpr int kPointLabelMax = 63;

// What a request asks for; any combination.
enum ShapeDetailsFlag : int
{
    kDetailsProperties = 1,
    kDetailsPoints = 2,
    kDetailsRows = 4,
};

// The font record of a text object as the system lays it out (92 bytes: five
// 32-bit fields, eight bytes, a face name of 32 UTF-16 units). Kept byte for byte.
struct LogFontRecord
{
    std::array<std::uint8_t, 92> bytes{};
    bool operator==(const LogFontRecord&) const = default;
};
static_assert(sizeof(LogFontRecord) == 92);

// The value forms of a property item.
struct PropertyValues
{
    int value = 0;
    int second = 0; // numeric items: the minimum; colour items: the default colour
    int third = 0;  // numeric items: the maximum
    bool operator==(const PropertyValues&) const = default;
};
struct PropertyLabelItems
{
    int typeId = 0;
    std::uint64_t labelMix = 0;
    bool operator==(const PropertyLabelItems&) const = default;
};

// Property ids: the rows the property grid knows, each with its title and its
// editor. Kinds share a row where the editor is the same (the auxiliary line of
// the two-line objects and of the line objects, the arrows of the angle and of
// the lines); the kinds' own names for them are beside the kinds.
namespace PropertyId {
enum : int
{
    MarkerSize = 0,
    PenWidth = 1,
    PenColor = 2,
    PenStyle = 3,
    Fill = 4,
    FillColor = 5,
    Arrow1 = 6,
    Arrow2 = 7,
    TextFont = 8,
    TextColor = 9,
    TextAlign = 10,
    TextFrame = 11,
    AuxLine = 12,
    AuxLineWidth = 13,
    AuxLineColor = 14,
    AuxLineStyle = 15,
    Text = 16,
    LabelItems = 17,
    FontSizePercent = 18,
    ScalebarText = 19,
    BackgroundColor = 20,
    NoBackground = 21,
    FontWeight = 22,
    Name = 23,
    HeadStyle = 24,
    Arrows = 25,
    Rotation = 26,
    PenWidthPercent = 27,
    LabelPos = 28,
    DiameterLine = 29,
    CenterCross = 30,
    Crosses = 31,
    Ticks = 32,
    Midpoint = 33,
    Cumulative = 34,
    AngleMarker = 35,
    Last = AngleMarker,
};
}

// One editable property.
struct PropertyItem
{
    int id = 0;
    std::variant<PropertyValues, QString, LogFontRecord, PropertyLabelItems> data;

    // The numeric form (a default one when the item holds another form).
    PropertyValues Values() const;
    int Value() const { return Values().value; }
};

// The kinds of measured values; the measurement list maps them to its columns.
namespace RowKind {
enum : int
{
    Length = 0,
    Area = 1,
    Angle = 2,
    Slope = 3,
    Width = 4,
    Height = 5,
    Center = 6,
    Radius = 7,
    Diameter = 8,
    Eccentricity = 9,
    Distance = 10,
    Axes = 11,
    PixelPoint = 12,
    ComputedPoint = 13,
    LastSegment = 14,
    SegmentLengths = 15,
    VertexAngles = 16,
    Mean = 17,
    MeanVertexAngle = 18,
    Deviation = 22,
    Ratio = 23,
    SegmentCount = 24,
    ProfileDegree = 25,
    Hollowness = 26,
    FlatnessRatio = 27,
    Script = 28,
};
}

// One measured value.
struct ResultRow
{
    int kind = 0;
    // Kinds 15 and 16 only: the object whose per-segment values the list expands.
    Shape* owner = nullptr;
    QString name;  // translated, at most kRowNameMax units
    QString value; // with its unit, or the text of "ids_na"
};

// Filled by one object per request and owned by the caller. A point list item
// owns its copy of the points, so everything goes with the details.
struct ShapeDetails
{
    int flags = 0;
    std::vector<PropertyItem> properties;
    std::vector<PointItem> points;
    std::vector<ResultRow> rows;
    // The six intensity cells of the object (count, mean, minimum, maximum,
    // deviation, sample deviation), when they are collected. Owned by the caller.
    std::vector<QString>* stats = nullptr;

    bool WantsProperties() const { return (flags & kDetailsProperties) != 0; }
    bool WantsPoints() const { return (flags & kDetailsPoints) != 0; }
    bool WantsRows() const { return (flags & kDetailsRows) != 0; }

    // Appends a row; the name and the value are cut to their room.
    void AddRow(const QString& name, const QString& value, int kind);
    // A row the list expands into the object's segment lengths (15) or vertex
    // angles (16); its value stays empty.
    void AddObjectRow(Shape* object, const QString& name, int kind);

    void AddProperty(int id, int value);
    void AddProperty3(int id, int value, int second);
    void AddProperty4(int id, int value, int second, int third);
    void AddFont(int id, const LogFontRecord& font);
    void AddLabelItems(int id, int typeId, std::uint64_t labelMix);
    // A single point of the coordinates group; the label keeps kPointLabelMax units.
    void AddPoint(const QString& label, const QPoint& point);
};

// Appends a text item; the text is cut to kPropertyTextMax units.
void ShapeDetailsAddText(ShapeDetails* details, int id, const QString& text);
