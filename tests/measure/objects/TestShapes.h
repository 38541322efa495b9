/*
 * Draws nothing and answers from public members that a test sets directly: `part` decides what a
 * hit inside the bounds returns, and `segments` feeds the length queries that the base class's
 * statistics use. Move and MoveLabel log each call in order, but only Move goes on to the base
 * class, so a label's position does not change.
 */
#pragma once
// A small concrete measurement object for tests: a rectangle of a chosen kind
// whose hit test, parts and segments a test can set.

#include "measure/objects/Layer.h"
#include "measure/objects/Shape.h"

#include <vector>

class TestShape : public Shape
{
public:
    explicit TestShape(int kind = ShapeKind::Line, ShapeRect rect = {0, 0, 10, 10}, int type = ShapeTypeId::LineLike)
        : Shape(type, rect), kind(kind)
    {
    }

    int GetKind() const override { return kind; }
    void DrawD2D(QPainter*, QBrush*, bool) override {}
    bool DrawGdi(QPainter*, bool) override { return true; }
    Shape* Clone(CLayer* target) const override
    {
        auto* copy = new TestShape(kind);
        // Copies the base state only: `part`, `segments` and the logs start fresh in the copy.
        copy->CopyFrom(*this);
        // Without a target the new object belongs to no layer, and the caller has to take care of
        // it.
        if (target)
            target->AddShape(copy);
        return copy;
    }
    std::uint32_t GetSerializedSize() const override { return 206; }

    bool HitTest(const QPoint& p) const override { return bounds.Normalized().Contains(p.x(), p.y()); }
    int HitTestPart(const QPoint& p) const override { return HitTest(p) ? part : -1; }
    void Move(int dx, int dy, unsigned flags) override
    {
        moves.push_back({dx, dy, flags});
        Shape::Move(dx, dy, flags);
    }
    void MoveLabel(int dx, int dy, int flag) override
    {
        labelMoves.push_back({dx, dy, unsigned(flag)});
    }
    void GetGeometry(ShapeGeometry* geometry) const override
    {
        Shape::GetGeometry(geometry);
        // Set after the base call, so that these two values replace what it filled in.
        geometry->typeId = 7;
        geometry->bounds = bounds;
    }
    unsigned GetSegmentCount() const override { return unsigned(segments.size()); }
    bool GetSegmentLength(unsigned i, double& out) const override
    {
        if (i >= segments.size())
            return false;
        out = segments[i];
        return true;
    }

    struct Step
    {
        int dx;
        int dy;
        unsigned flags;
    };
    int kind;
    int part = 0;
    std::vector<double> segments;
    std::vector<Step> moves;
    std::vector<Step> labelMoves;
};
