#pragma once
// The objects built from circles: a circle by centre and radius point, by two
// diameter ends or by three points, an arc through three points, an annulus by
// centre and two radius points or by three points and a radius point, two circles
// by centre and radius or by three points each, and the hollowness of two circles.
// The sub-kind selects the variant; the circles are derived from the clicked
// points whenever they are needed, so a circle may reach beyond the image while its
// points stay inside.

#include "measure/objects/PolyGeometry.h"
#include "measure/objects/Shape.h"

namespace CircleSubKind {
enum : int
{
    CenterRadius = 0,  // CIRCLE1
    Diameter = 1,      // CIRCLE2
    ThreePoint = 2,    // CIRCLE3
    Arc = 3,           // ARC
    Annulus = 4,       // ANNULUS
    TwoCircles = 5,    // TWOCIRCLE1
    TwoCircles3 = 6,   // TWOCIRCLE3
    Hollowness = 7,    // CIRCLEHOLLOWNESS
    Annulus3 = 8,      // ANNULUS3
};
}

// The circle tool's sub-kind of a measurement kind; -1 for kinds of other objects.
int CircleSubKindForKind(int kind);

// Properties of the diameter line and of the centre cross.
inline constexpr int kCircleDiameterProperty = PropertyId::DiameterLine;
inline constexpr int kCircleCenterProperty = PropertyId::CenterCross;
// Bits of circleFlags.
inline constexpr std::uint32_t kCircleDiameterLine = 0x1;
inline constexpr std::uint32_t kCircleCenterCross = 0x2;
inline constexpr std::uint32_t kCircleRecordSize = 282;

class Circle : public Shape
{
public:
    // The record factory's object: every field zero.
    Circle();
    // A new object of the tool at its first click, with the defaults of its group.
    Circle(const QPoint& point, int subKind, const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Circle() override;

    int GetTypeId() const override;
    int GetKind() const override;
    void GetGeometry(ShapeGeometry* geometry) const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    int GetHandleCount() const override;
    void GetHandlePos(QPointF& out, int handle) const override;
    bool HitTest(const QPoint& imagePoint) const override;
    bool IsInsideRect(const ShapeRect& rect) const override;
    bool HitTestLabel(const QPoint& point, int* part) const override;
    int HitTestPart(const QPoint& imagePoint) const override;
    bool ClampOffset(int& dx, int& dy) const override;
    void DragHandle(int handle, int x, int y, unsigned flags) override;
    void TrackCreation(const QPoint& imagePoint, unsigned flags) override;
    bool AddCreationPoint(const QPoint& imagePoint, unsigned flags) override;
    void Move(int dx, int dy, unsigned flags) override;
    void MovePart(int dx, int dy, int part, unsigned flags) override;
    void MoveLabel(int dx, int dy, int part) override;
    QCursor GetHandleCursor(int handle, const QCursor& moveCursor) const override;
    Shape* Clone(CLayer* layer) const override;
    bool PushLua(lua_State* state) override;
    void ShiftOrigin(int dx, int dy) override;
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    bool GetPartAreas(double& first, double& second) const override;
    bool GetArea(double& out) const override;
    bool GetLength(double& out) const override;
    bool GetAngle(double& radians) const override;
    bool GetEndPointA(double& x, double& y) const override;
    bool GetEndPointB(double& x, double& y) const override;
    bool GetCenter(double& x, double& y) const override;
    bool GetCenters(QPointF& first, QPointF& second) const override;
    bool GetRadius(double& out) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetSecondLength(double& out) const override;
    bool GetDistance(double& out) const override;
    bool GetIntensityStats(IntensityStats& out) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;
    void ResetPartLabelRects() override;

    // The circles in image pixels; false while a circle is not defined. The second
    // radius of the annuli shares the first circle's centre.
    bool FirstCircle(QPointF& centre, double& radius) const;
    bool SecondCircle(QPointF& centre, double& radius) const;
    bool SecondRadius(double& radius) const;
    bool ArcGeometry(ArcFit& arc) const;
    // End point A (first) or B in units: the arc's start or end, or the first or
    // second circle's centre of the two-circle kinds.
    bool GetEndPoint(bool first, double& x, double& y) const;
    // Moves the points of one circle (0 or 1) of the two-circle kinds.
    void MoveCircle(int circle, int dx, int dy, unsigned flags);

    // --- Fields, in order ----------------------------------------------------
    int subKind = 0;
    QPoint pt[3];
    int pointCount = 0;
    QPoint pt2[3];
    QPoint partLabelOffset[2];
    ShapeRect partLabelRect[2];
    std::uint32_t circleFlags = 0;

private:
    // The defining points in their numbering (P0-P2, then Q0-Q2; the fourth point
    // of ANNULUS3 is Q0) and how many of them count now; `forMove` counts every
    // point of the two-circle kinds.
    int PointList(QPoint* out[6]) const;
    int PointCountUsed(bool forMove) const;
    QPoint* MovingPoint();
    // The constrained position of the moving point i (0-5 in PointList) at p.
    QPoint Constrain(int index, QPoint p, unsigned flags) const;
    // The circle a handle moves (0 the object, 1 or 2 one circle, -1 a point) and
    // the point a handle moves.
    int HandleAction(int handle, QPoint** point, QPointF* centre) const;
    void Changed(bool keepCaches);
    bool HitCircle(const QPointF& centre, double radius, const QPoint& p, double tol) const;
    bool HitPoints(const QPoint* points, int n, const QPoint& p) const;
    double HitTolerance() const;
    void DrawCircleGdi(QPainter* dc, const QPointF& centre, double radius) const;
    void DrawPointsGdi(QPainter* dc, const QPoint* points, int n) const;
};
