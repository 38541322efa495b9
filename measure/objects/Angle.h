#pragma once
// The angle object: the 3-point angle of two arms meeting at a vertex, and the
// 4-point angle between two separately drawn lines, which also reports where the
// lines meet. Either may mark the angle with an arc or, for a right angle, a
// square.

#include "measure/objects/Shape.h"

namespace AngleSubKind {
enum : std::uint8_t
{
    ThreePoint = 0,
    FourPoint = 1,
};
}

// Properties of the end arrow (4-point form) and of the angle marker.
inline constexpr int kAngleArrowProperty = PropertyId::Arrows;
inline constexpr int kAngleMarkerProperty = PropertyId::AngleMarker;
// Bit of the flags: the marker is on.
inline constexpr std::uint32_t kAngleMarker = 0x1;

// The marker an angle earns: none below 10 degrees, the square when its text in
// the current unit and decimals reads as a right angle, else the arc.
enum class AngleMarkerShape
{
    None,
    Square,
    Arc,
};
AngleMarkerShape AngleMarkerFor(double radians);

// The intersection of the infinite lines p0-p1 and p2-p3; false for parallel lines
// or a point that is not finite.
bool AngleLineIntersection(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, QPointF& out);

class Angle : public Shape
{
public:
    // A new object of the tool at its first click, with the defaults of its form.
    Angle(const QPoint& point, int subKind, const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    // The record factory's object: a complete 3-point angle at the origin.
    explicit Angle(const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());

    int GetKind() const override;
    void GetGeometry(ShapeGeometry* geometry) const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    int GetHandleCount() const override;
    void GetHandlePos(QPointF& out, int handle) const override;
    bool HitTest(const QPoint& imagePoint) const override;
    bool IsInsideRect(const ShapeRect& rect) const override;
    bool ClampOffset(int& dx, int& dy) const override;
    void DragHandle(int handle, int x, int y, unsigned flags) override;
    void TrackCreation(const QPoint& imagePoint, unsigned flags) override;
    bool AddCreationPoint(const QPoint& imagePoint, unsigned flags) override;
    void Move(int dx, int dy, unsigned flags) override;
    QCursor GetHandleCursor(int handle, const QCursor& moveCursor) const override;
    Shape* Clone(CLayer* layer) const override;
    bool PushLua(lua_State* state) override;
    void ShiftOrigin(int dx, int dy) override;
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    int GetPoints(std::vector<double>& out) const override;
    bool GetAngle(double& radians) const override;
    bool GetEndPointA(double& x, double& y) const override;
    bool GetEndPointB(double& x, double& y) const override;
    bool GetCenter(double& x, double& y) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;

    bool IsFourPoint() const { return subKind == AngleSubKind::FourPoint; }
    bool IsComplete() const { return pointCount == (IsFourPoint() ? 4 : 3); }
    // Point i: P0-P2, then P3.
    QPoint& P(int i) { return i < 3 ? pt[i] : pt3; }
    const QPoint& P(int i) const { return i < 3 ? pt[i] : pt3; }
    // The points placed so far (P3 only for a complete 4-point angle).
    int PlacedCount() const;
    // Where the lines of a complete 4-point angle meet inside the image, in image
    // pixels; false otherwise.
    bool IntersectionInImage(QPointF& out) const;

    // --- Fields, in order ----------------------------------------------------
    QPoint pt[3];
    int pointCount = 2;
    std::uint8_t subKind = AngleSubKind::ThreePoint;
    QPoint pt3;
    std::uint8_t endArrow = 0;
    std::uint32_t flags = 0;

private:
    void Invalidated(unsigned keyFlags);
    void DrawThreePoint(QPainter* dc, double r);
    void DrawFourPoint(QPainter* dc, double r);
};
