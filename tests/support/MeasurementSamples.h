/*
 * Builds a fixed, repeatable collection of shapes by filling their fields directly instead of
 * going through mouse input. EveryKindOfObject() creates each shape, completes its fields and
 * hands it to PutShape(), which attaches it to the layer; the returned vector has the same order.
 * FillSampleSet() picks its group members by index from that vector, so inserting a shape near the
 * front changes what the groups hold.
 */
#pragma once
// A layer set holding one object of every class and sub-kind, for the tests of
// the stored block, the clipboard, the fuzz corpus and the benchmark.

#include "measure/objects/Angle.h"
#include "measure/objects/Circle.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/Point.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/Text.h"

#include <list>
#include <vector>

inline const char* kGapDefinitionId = "{6F1C2A9E-0000-4000-8000-00000000GAP1}";

// Loads the measurement-object definition "Gap" into the tables (once).
inline const Meatype& LoadGapDefinition(MeasureTableSet& tables)
{
    // The table is made on first use. Looking for the id before adding keeps a second call from
    // making a duplicate, and since list elements do not move, the returned reference stays valid
    // when more definitions are added.
    if (!tables.MeatypeTable)
        tables.MeatypeTable = new std::list<Meatype>;
    for (const Meatype& type : *tables.MeatypeTable)
        if (type.guid == kGapDefinitionId)
            return type;
    return tables.MeatypeTable->emplace_back(Meatype{kGapDefinitionId, QStringLiteral("Gap"), {5, 5}});
}

// The last step for a shape: labelMix must have its value before this call, because it is masked
// here according to the shape's type. The layer stores the raw pointer, and nothing here deletes
// the shape.
inline void PutShape(CLayer* layer, Shape* shape)
{
    shape->layer = layer;
    MaskLabelItems(shape->labelMix, shape->GetTypeId());
    shape->finished = true;
    layer->shapes.push_back(shape);
}

// One object of every class and sub-kind in drawing order.
inline std::vector<Shape*> EveryKindOfObject(CLayer* layer, int dx = 0, int dy = 0)
{
    std::vector<Shape*> made;
    auto put = [&](Shape* shape) {
        PutShape(layer, shape);
        made.push_back(shape);
    };
    const QPoint o(dx, dy);

    auto* point = new Point(QPoint(10, 20) + o, 6);
    point->name = QStringLiteral("Marker ä");
    point->labelMix = 0x802;
    put(point);

    auto* angle3 = new Angle(QPoint(10, 10) + o, AngleSubKind::ThreePoint);
    angle3->pt[1] = QPoint(50, 10) + o;
    angle3->pt[2] = QPoint(10, 60) + o;
    angle3->pointCount = 3;
    put(angle3);
    auto* angle4 = new Angle(QPoint(0, 0) + o, AngleSubKind::FourPoint);
    angle4->pt[1] = QPoint(40, 0) + o;
    angle4->pt[2] = QPoint(0, 10) + o;
    angle4->pt3 = QPoint(40, 50) + o;
    angle4->pointCount = 4;
    angle4->endArrow = 1;
    angle4->flags = kAngleMarker;
    put(angle4);

    // Relies on the sub-kinds having consecutive values. Adding k to both x values moves each
    // rectangle one pixel further right and keeps it 100 wide, so no two have the same bounds.
    for (int k = RectSubKind::Rectangle; k <= RectSubKind::HLine3p; ++k) {
        auto* rect = new Rect(k, ShapeRect{20 + k + dx, 30 + dy, 120 + k + dx, 90 + dy});
        if (rect->IsThreePointLine()) {
            rect->point3 = QPoint(60, 120) + o;
            rect->pointCount = 3;
        }
        if (rect->IsLine()) {
            rect->arrow1 = 2;
            rect->arrow2 = 5;
            rect->rectFlags = kRectMidpoint;
        }
        rect->labelOffset = QPoint(3, -4);
        put(rect);
    }

    const std::vector<QPoint> square = {{0, 0}, {100, 0}, {100, 80}, {0, 80}, {30, 120}};
    // Takes the first n corners, scales them and moves them by 200 in both directions. Without an
    // offset, outline(4) gives (200,200), (300,200), (300,280), (200,280). n may be 5 at most, the
    // number of corners listed.
    auto outline = [&](int n, int scale = 1) {
        std::vector<QPoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back(square[std::size_t(i)] * scale + o + QPoint(200, 200));
        return points;
    };
    const struct
    {
        int type;
        std::uint32_t flags;
        int count;
    } polys[] = {
        {PolyType::Rect3, 0, 4},       {PolyType::Ellipse, kPolyThreePoint, 3}, {PolyType::Ellipse, 0, 5},
        {PolyType::Polygon, kPolyCrosses, 5}, {PolyType::Curve, 0, 5},    {PolyType::CurveClicks, 0, 4},
        {PolyType::LineMulti, 0, 3},   {PolyType::Hollowness, 0, 4},       {PolyType::FreePolygon, 0, 5},
    };
    for (const auto& p : polys) {
        auto* poly = new Poly(ShapeRect{}, p.type, p.flags);
        poly->vertices = outline(p.count);
        // The general outline does not describe an ellipse's axes, so this entry gets points of
        // its own: the first four are the axis ends around (300,230), 50 to each side and 30 up
        // and down, and the fifth is a further point.
        if (p.type == PolyType::Ellipse && p.count == 5)
            poly->vertices = {QPoint(300, 200), QPoint(350, 230), QPoint(300, 260), QPoint(250, 230),
                              QPoint(330, 255)};
        if (p.type == PolyType::Hollowness)
            poly->vertices2 = {QPoint(220, 220) + o, QPoint(260, 220) + o, QPoint(240, 250) + o};
        // Both calls follow the last change to the vertices and precede put, so the layer receives
        // a settled shape.
        poly->UpdateBounds();
        poly->ShiftOrigin(0, 0); // fits the ellipses
        put(poly);
    }

    for (int k = CircleSubKind::CenterRadius; k <= CircleSubKind::Annulus3; ++k) {
        auto* circle = new Circle(QPoint(400, 400) + o, k);
        circle->pt[1] = QPoint(440, 400) + o;
        circle->pt[2] = QPoint(400, 450) + o;
        circle->pt2[0] = QPoint(500, 500) + o;
        circle->pt2[1] = QPoint(530, 500) + o;
        circle->pt2[2] = QPoint(500, 540) + o;
        // Indexed by the sub-kind's own value, so a new sub-kind needs an entry here: value 7
        // gives 6 points, value 8 gives 4. The point arrays above are filled alike for all
        // sub-kinds, whatever the count.
        const int counts[] = {0, 0, 3, 3, 3, 4, 6, 6, 4};
        circle->pointCount = counts[k];
        circle->partLabelOffset[1] = QPoint(7, 8);
        put(circle);
    }

    for (int k = Line2SubKind::Parallel2; k <= Line2SubKind::VerticalAny; ++k) {
        auto* line = new Line2(k, ShapeRect{600 + dx, 100 + dy, 600 + dx, 100 + dy});
        // List kinds keep their points in a list that can grow, the others in eight fixed slots
        // reached through P().
        if (line->IsListKind()) {
            line->pointList = {QPoint(600, 100) + o, QPoint(700, 110) + o, QPoint(650, 150) + o,
                               QPoint(640, 190) + o, QPoint(620, 230) + o};
        } else {
            for (int i = 0; i < 8; ++i)
                line->P(i) = QPoint(600 + 20 * i, 100 + (i % 2) * 40 + (i / 2) * 30) + o;
            line->pointCount = k == Line2SubKind::Parallel4 ? 8 : k == Line2SubKind::Parallel3 ? 3 : 4;
            // Only Parallel4 uses all eight slots, so the last four are set back to the origin for
            // the others.
            if (k != Line2SubKind::Parallel4)
                for (int i = 4; i < 8; ++i)
                    line->P(i) = QPoint();
        }
        line->partLabelOffset = QPoint(5, 6);
        put(line);
    }

    // "class": ui/Texts.h declares a function Text, which hides the class where both are seen.
    auto* text = new class Text(ShapeRect{10 + dx, 500 + dy, 210 + dx, 560 + dy});
    text->text = QStringLiteral("First line\r\nsecond line");
    put(text);

    auto* bar = new Scalebar;
    bar->bounds = ShapeRect{800 + dx, 700 + dy, 800 + dx, 700 + dy};
    bar->pixelLength = 100;
    bar->rotation = 1;
    put(bar);
    return made;
}

// The whole sample: layer 0 "Everything" holds every object, a Combine group of
// the first two and a group of the "Gap" definition named "Gap 1"; layer 1 is
// hidden and unnamed with two points; layer 1 is current; 2500 pixels per unit.
// The set has a context, whose tables take the definition.
inline void FillSampleSet(LayerSet* set)
{
    set->imageRect = ShapeRect{0, 0, 1280, 1024};
    set->resolution = 2500.0;
    auto* everything = new CLayer(set, QStringLiteral("Everything"));
    set->layers.push_back(everything);
    const std::vector<Shape*> objects = EveryKindOfObject(everything);
    // This group is completed before the next emplace_back, which may invalidate the reference if
    // the container has to move its elements.
    ShapeGroup& combined = everything->groups.emplace_back();
    combined.members = {objects[0], objects[1]};
    ShapeGroup& gap = everything->groups.emplace_back();
    gap.meaobjId = LoadGapDefinition(set->context->tables).guid.c_str();
    gap.name = QStringLiteral("Gap 1");
    // Indices 0 to 2 are the point and the two angles, so 3 is the first Rect. The members are
    // listed out of drawing order.
    gap.members = {objects[4], objects[3], objects[5]};

    auto* hidden = new CLayer(set);
    hidden->visible = false;
    set->layers.push_back(hidden);
    PutShape(hidden, new Point(QPoint(1, 2)));
    PutShape(hidden, new Point(QPoint(3, 4)));
    // The index and the pointer name the same layer and have to be changed together.
    set->currentIndex = 1;
    set->currentLayer = hidden;
}
