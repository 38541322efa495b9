#pragma once
// The objects of two image points P1 (bounds' left and top) and P2 (right and
// bottom): the rectangle, the ellipse inscribed in it, free, vertical and
// horizontal lines, the arrow, and the three-point lines whose third point P3
// places a dimension line parallel to P1-P2. The sub-kind chosen at construction
// selects the behaviour of every operation. Bounds are never normalised: P1 and
// P2 keep the order in which they were drawn.

#include "measure/objects/Shape.h"

namespace RectSubKind {
enum : int
{
    Rectangle = 0,
    Unused = 1,
    Ellipse = 2,
    Line = 3,
    VLine = 4,
    HLine = 5,
    Arrow = 6,
    Line3p = 7,
    VLine3p = 8,
    HLine3p = 9,
};
}

// The sub-kind a drawing tool creates for a measurement kind; -1 for the kinds of
// other objects.
int RectSubKindForKind(int kind);

// Bits of rectFlags.
inline constexpr std::uint32_t kRectMidpoint = 0x1;
inline constexpr std::uint32_t kRectAuxiliary = 0x2;

// Property ids of the line objects.
namespace RectPropertyId {
enum : int
{
    Arrow1 = PropertyId::Arrow1,
    Arrow2 = PropertyId::Arrow2,
    Auxiliary = PropertyId::AuxLine,
    HeadStyle = PropertyId::HeadStyle,
    Arrows = PropertyId::Arrows,
    Midpoint = PropertyId::Midpoint,
};
}

class Rect : public Shape
{
public:
    // The record factory's object: every field zero, left to the record.
    Rect();
    // A new object of a sub-kind with the object defaults of its type.
    Rect(int subKind, const ShapeRect& initialRect, const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Rect() override;

    int GetTypeId() const override;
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
    bool Write(BinaryWriter& out, int originX, int originY) const override;
    bool Read(BinaryReader& in, std::uint32_t recordSize, int version) override;
    std::uint32_t GetSerializedSize() const override;
    int GetPoints(std::vector<double>& out) const override;
    bool GetArea(double& out) const override;
    bool GetLength(double& out) const override;
    bool GetAngle(double& radians) const override;
    bool GetEndPointA(double& x, double& y) const override;
    bool GetEndPointB(double& x, double& y) const override;
    bool GetCenter(double& x, double& y) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetWidth(double& out) const override;
    bool GetHeight(double& out) const override;
    bool GetEccentricity(double& out) const override;
    bool GetIntensityStats(IntensityStats& out) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;
    bool UsesCombinedLabel() const override;

    // The ellipse's difference of its semi-axes; false for the other sub-kinds.
    virtual bool GetAxisDifference(double& out) const;

    QPoint P1() const { return QPoint(bounds.left, bounds.top); }
    QPoint P2() const { return QPoint(bounds.right, bounds.bottom); }
    bool IsLine() const { return subKind >= RectSubKind::Line && subKind <= RectSubKind::HLine; }
    bool IsThreePointLine() const { return subKind >= RectSubKind::Line3p && subKind <= RectSubKind::HLine3p; }
    bool HasThirdPoint() const { return IsThreePointLine() && pointCount >= 3; }

    int subKind = 0;
    int arrow1 = 0;
    int arrow2 = 0;
    QPoint point3;
    int pointCount = 0;
    std::uint32_t rectFlags = 0;

private:
    // A geometric change: the layer repaints and the results follow.
    void Changed(bool keepCaches);
    void DrawShapeGdi(QPainter* dc, const QPen& pen, const QPen& headPen);
    void DrawAuxiliaryLines(QPainter* dc, const QPoint& v1, const QPoint& v2) const;
    void DrawThreePointLine(QPainter* dc, const QPen& pen, const QPen& headPen, const QPoint& v1,
                            const QPoint& v2) const;
    // The image's rectangle zoomed into view pixels; empty without a set.
    ShapeRect ZoomedImageRect() const;
};

// Record sizes: the base part and the tail (with P3 for the three-point lines).
inline constexpr std::uint32_t kRectRecordSize = 222;
inline constexpr std::uint32_t kRect3pRecordSize = 230;

// The extension of a three-point line beyond its dimension line, and the
// distance at which it is hit, in image pixels at the screen's dpi.
int ExtensionOvershoot();

// Shared drawing of lines with arrowheads in view pixels. The line's ends move
// in place to the heads' bases; `headPen` draws the heads, whose fill is
// `colour`. A line whose ends coincide draws nothing.
void DrawArrowLineGdi(QPainter* dc, QPoint line[2], const QPen& headPen, COLORREF colour, int type1, int type2);
void DrawArrowHeadGdi(int type, QPainter* dc, int ux, int uy, const QColor& brush, const QPen& pen,
                      const QPoint& tip, const QPoint& base);
void DrawArrowLineD2D(QPainter* target, QPoint line[2], float strokeWidth, Qt::PenStyle strokeStyle,
                      QBrush* brush, COLORREF colour, int type1, int type2);
// Doubles, one head at the second point only.
void DrawEndArrowLineD2D(QPainter* target, QPointF line[2], float strokeWidth, Qt::PenStyle strokeStyle,
                         QBrush* brush, COLORREF colour, int type);
// A closed outline through the points, filled first when `fill` is set.
void DrawClosedPathD2D(QPainter* target, QBrush* brush, float strokeWidth, Qt::PenStyle strokeStyle,
                       const QPointF* points, int count, bool fill, COLORREF fillColour);
// A small diagonal cross at each point, the handle's size.
void DrawVertexCrossesGdi(QPainter* dc, const QPoint* points, int count, const LogPen& logpen);
void DrawVertexCrossesD2D(QPainter* target, QBrush* brush, const QPointF* points, int count);
