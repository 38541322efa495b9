#pragma once
// The drawing records new objects copy, one per object type. Reading and saving
// them comes with the settings store; until then each holds its factory values.

#include "measure/objects/ShapeTypes.h"

#include <cstdint>

struct PointDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0xFF3E00};
    std::uint64_t labelMix = 0x2;
    int len = 8;
};

// Rectangles and two-point ellipses: an outline that may be filled.
struct FilledShapeDefaults
{
    LogPen logpen;
    int bBrush = 0;
    LogBrush logbrush{0, 0xC0C0C0, 0};
    std::uint64_t labelMix = 0;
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
};

struct Line3pDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x0000FF};
    std::uint64_t labelMix = 0x4;
    int arrow = 0; // both ends
};

struct ArrowDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0x0000FF};
    int arrow = 0; // the head style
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
};

ObjectDefaultsRecord& ObjectDefaults();
