#pragma once
// The drawing records new objects copy, one per object type. The measurement
// context holds the run's; each starts with its factory values.

#include "measure/objects/ShapeDetails.h"
#include "measure/objects/ShapeTypes.h"

#include <cstdint>

struct PointDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0xFF3E00};
    std::uint64_t labelMix = 0x2;
    int len = 8;

    bool operator==(const PointDefaults&) const = default;
};

// Rectangles and two-point ellipses: an outline that may be filled.
struct FilledShapeDefaults
{
    LogPen logpen;
    int bBrush = 0;
    LogBrush logbrush{0, 0xC0C0C0, 0};
    std::uint64_t labelMix = 0;

    bool operator==(const FilledShapeDefaults&) const = default;
};

struct LineDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x0000FF};
    std::uint64_t labelMix = 0x4;
    int arrow1 = 0;
    int arrow2 = 0;
    int labelpos = 0;
    int midpoint = 0;
    int auxiliary = 0;

    bool operator==(const LineDefaults&) const = default;
};

struct Line3pDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x0000FF};
    std::uint64_t labelMix = 0x4;
    int arrow = 0; // both ends

    bool operator==(const Line3pDefaults&) const = default;
};

struct ArrowDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x0000FF};
    int arrow = 0; // the head style

    bool operator==(const ArrowDefaults&) const = default;
};

// The point-list objects: polygons, curves, the multipoint line and the polygon
// hollowness object. Fill, label position and vertex crosses apply only to the
// types that offer them.
struct PolyDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x508000};
    int bBrush = 0;
    LogBrush logbrush{0, 0xC0C0C0, 0};
    std::uint64_t labelMix = 0x200;
    int labelpos = 0;
    int bConnectionPoint = 0;

    bool operator==(const PolyDefaults&) const = default;
};

// Circles by centre and radius, two diameter ends or three points: their fill,
// the diameter line and centre cross they start with, and the label position.
struct CircleDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x00C0C0};
    int bBrush = 0;
    LogBrush logbrush{0, 0xC0C0C0, 0};
    std::uint64_t labelMix = 0x80;
    int bDiameter = 1;
    int bCenter = 0;
    int labelpos = 0;

    bool operator==(const CircleDefaults&) const = default;
};

// Both forms of the angle; the arrow is the four-point form's end arrow (0-2).
struct AngleDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x00FFFF};
    std::uint64_t labelMix = 0x100;
    int arrow = 0;
    int marker = 0;

    bool operator==(const AngleDefaults&) const = default;
};

// The parallel and perpendicular line objects and the two line comparisons: the
// object's pen and label items, and the pen of their auxiliary lines (extension,
// centre and dimension lines), dotted unless changed.
struct Line2Defaults
{
    LogPen logpen;
    std::uint64_t labelMix = 0x10;
    int bPenX = 1;
    LogPen logpenx{2, QPoint(0, 0), 0};
    int cumulative = 0; // PARALLELANY only

    bool operator==(const Line2Defaults&) const = default;
};

// The scale bar: pen width and font size in percent of the image height's share
// (100 = 1/128 and 1/64 of it), colours, and the style choices the bar starts
// with: "SCALEBAR_bkmode" 1 draws no background, "SCALEBAR_hstyle" 0 no ticks,
// 1 both ways, 2 up only, "SCALEBAR_fnWeight" 0 normal, 1 bold, 2 heavy.
struct ScalebarDefaults
{
    LogPen logpen{0, QPoint(100, 0), 0x0000FF};
    int fontsizePercent = 100;
    COLORREF color = 0x0000FF;
    COLORREF bkcolor = 0xFFFFFF;
    int bkmode = 1;
    int hstyle = 1;
    int fnWeight = 0;
    int rotate = 0;

    bool operator==(const ScalebarDefaults&) const = default;
};

// The text annotation: frame, background, font (height in points), text colour
// and alignment (0 left, 1 centre, 2 right).
struct TextDefaults
{
    int bPen = 0;
    LogPen logpen{0, QPoint(0, 0), 0x800000};
    int bBrush = 0;
    LogBrush logbrush{0, 0xC0C0C0, 0};
    LogFontRecord logfont = DefaultTextFont();
    COLORREF color = 0x0000FF;
    int format = 1;

    // Twice the menu font's height, weight 400, character set 1, the menu font's face.
    static LogFontRecord DefaultTextFont();

    bool operator==(const TextDefaults&) const = default;
};

struct ObjectDefaultsRecord
{
    PointDefaults point;
    FilledShapeDefaults rectangle{{0, QPoint(0, 0), 0x805000}, 0, {0, 0xC0C0C0, 0}, 0x200};
    FilledShapeDefaults ellipse{{0, QPoint(0, 0), 0x0042FF}, 0, {0, 0xC0C0C0, 0}, 0x20};
    LineDefaults line;
    Line3pDefaults line3p;
    ArrowDefaults arrow;
    PolyDefaults poly;                                                        // "POLY"
    PolyDefaults poly2;                                                       // "POLY2"
    PolyDefaults curve1{{0, QPoint(0, 0), 0x508000}, 0, {0, 0xC0C0C0, 0}, 0x4, 0, 1};       // "CURVE1"
    PolyDefaults curve2{{0, QPoint(0, 0), 0x508000}, 0, {0, 0xC0C0C0, 0}, 0x4000, 0, 1};    // "CURVE2"
    PolyDefaults lineMulti{{0, QPoint(0, 0), 0x508000}, 0, {0, 0xC0C0C0, 0}, 0x2000, 0, 0}; // "LINEMULTI"
    PolyDefaults polyHollowness{{0, QPoint(0, 0), 0x5050C0}, 0, {0, 0xC0C0C0, 0}, 0x20000, 0, 0}; // "POLYHOLLOWNESS"
    CircleDefaults circle;                                                                  // "CIRCLE"
    FilledShapeDefaults arc{{0, QPoint(0, 0), 0x00FFD2}, 0, {0, 0xC0C0C0, 0}, 0x4};           // "ARC"
    FilledShapeDefaults annulus{{0, QPoint(0, 0), 0x00C0C0}, 0, {0, 0xC0C0C0, 0}, 0x80};      // "ANNULUS"
    FilledShapeDefaults twoCircle{{0, QPoint(0, 0), 0x00C026}, 0, {0, 0xC0C0C0, 0}, 0x10};    // "TWOCIRCLE"
    FilledShapeDefaults circleHollowness{{0, QPoint(0, 0), 0x6078FF}, 0, {0, 0xC0C0C0, 0}, 0x20000}; // "CIRCLEHOLLOWNESS"
    AngleDefaults angle;                                                                    // "ANGLE"
    AngleDefaults angle4p;                                                                  // "ANGLE4P"
    Line2Defaults parallel{{0, QPoint(0, 0), 0xC000FF}, 0x10, 1, {2, QPoint(0, 0), 0xC000FF}};       // "PARALLEL"
    Line2Defaults parallel4{{0, QPoint(0, 0), 0x800080}, 0x10, 1, {2, QPoint(0, 0), 0x800080}};      // "PARALLEL4"
    Line2Defaults parallel3{{0, QPoint(0, 0), 0x8000FF}, 0x10, 0, {0, QPoint(0, 0), 0}};             // "PARALLEL3"
    Line2Defaults parallelAny{{0, QPoint(0, 0), 0x800080}, 0x300000, 1, {2, QPoint(0, 0), 0x800080}}; // "PARALLELANY"
    Line2Defaults vertical{{0, QPoint(0, 0), 0x008000}, 0x4, 1, {2, QPoint(0, 0), 0x008000}};        // "VERTICAL"
    Line2Defaults verticalAny{{0, QPoint(0, 0), 0x008000}, 0x300004, 1, {2, QPoint(0, 0), 0x008000}}; // "VERTICALANY"
    Line2Defaults profileDegree{{0, QPoint(0, 0), 0x605078}, 0x10000, 0, {0, QPoint(0, 0), 0}};      // "PROFILEDEGREE"
    ScalebarDefaults scalebar;                                                              // "SCALEBAR"
    TextDefaults text;                                                                      // "TEXT"
    Line2Defaults flatnessRatio{{0, QPoint(0, 0), 0x60C060}, 0x40000, 0, {0, QPoint(0, 0), 0}};      // "FLATNESSRATIO"

    bool operator==(const ObjectDefaultsRecord&) const = default;
};

// The factory records, which objects made without the run's copy.
const ObjectDefaultsRecord& FactoryObjectDefaults();
