#pragma once
// The objects defined by a list of vertices in image pixels: the polygon, the
// freehand polygon, the freehand curve and the curve by clicks, the multipoint
// line whose vertices all lie on one line, the polygon hollowness object with an
// inner outline, and, with rules of their own, the three-point rectangle and the
// ellipses fitted to three or five clicked points. The stored type id selects the
// variant. Consecutive vertices are joined by straight segments.

#include "measure/objects/PolyGeometry.h"
#include "measure/objects/Shape.h"

#include <vector>

// Stored type ids of the variants.
namespace PolyType {
enum : int
{
    Rect3 = 3,        // three-point rectangle
    Ellipse = 5,      // ellipse by three (kPolyThreePoint) or five points
    Polygon = 6,      // polygon by clicks
    Curve = 16,       // freehand curve
    CurveClicks = 17, // curve by clicks
    LineMulti = 19,   // multipoint line
    Hollowness = 22,  // polygon hollowness
    FreePolygon = 26, // freehand polygon
};
}

// Bits of polyFlags.
inline constexpr std::uint32_t kPolyCrosses = 0x1;    // crosses at the vertices
inline constexpr std::uint32_t kPolyThreePoint = 0x2; // ellipse inscribed in a three-point rectangle

// The property of the vertex crosses.
inline constexpr int kPolyCrossesProperty = PropertyId::Crosses;

// The stored type id and flags the polygon tool creates for a measurement kind;
// false for the kinds of other objects.
bool PolyTypeForKind(int kind, int& typeId, std::uint32_t& flags);

class Poly : public Shape
{
public:
    // The record factory's object: every field zero or empty, left to the record.
    explicit Poly(int typeId);
    // A new object of the tool, with the object defaults of its type.
    Poly(const ShapeRect& initialRect, int typeId, std::uint32_t flags,
         const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Poly() override;

    void ResetData() override;
    int GetKind() const override;
    void GetGeometry(ShapeGeometry* geometry) const override;
    void DrawD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawGdi(QPainter* dc, bool plain) override;
    int GetHandleCount() const override;
    void GetHandlePos(QPointF& out, int handle) const override;
    bool HitTest(const QPoint& imagePoint) const override;
    bool IsInsideRect(const ShapeRect& rect) const override;
    int HitTestPart(const QPoint& imagePoint) const override;
    bool ClampOffset(int& dx, int& dy) const override;
    void DragHandle(int handle, int x, int y, unsigned flags) override;
    void TrackCreation(const QPoint& imagePoint, unsigned flags) override;
    bool AddCreationPoint(const QPoint& imagePoint, unsigned flags) override;
    void Move(int dx, int dy, unsigned flags) override;
    void MovePart(int dx, int dy, int part, unsigned flags) override;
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
    bool GetCenter(double& x, double& y) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetWidth(double& out) const override;
    bool GetHeight(double& out) const override;
    bool GetEccentricity(double& out) const override;
    unsigned GetSegmentCount() const override;
    bool GetSegmentLength(unsigned index, double& out) const override;
    unsigned GetVertexAngleCount() const override;
    bool GetVertexAngle(unsigned index, double& out) const override;
    bool GetIntensityStats(IntensityStats& out) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    bool DrawLabelD2D(QPainter* target, QBrush* brush, bool plain) override;
    bool DrawLabelGdi(QPainter* dc, bool plain) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;

    // The polygon tool's right click: drops the moving vertex of the outline being
    // drawn; false when too few vertices remain and the tool removes the object.
    bool RemoveLastVertex();
    // Drops one vertex of an outline (0 the first, 1 the second) unless it holds
    // three or fewer.
    void RemoveVertexAt(int index, int outline);
    // Grows an outline's room by 16 vertices (64 for the freehand curve) when it
    // is full.
    void ReserveVertices(std::vector<QPoint>& outline) const;
    // Recomputes bounds from every vertex; false with no vertices or no change.
    bool UpdateBounds();
    // The object is being created by the polygon tool.
    bool IsBeingCreated() const;
    bool IsThreePointEllipse() const { return typeId == PolyType::Ellipse && (polyFlags & kPolyThreePoint); }
    // The fourth corner of the three-point rectangle.
    QPoint Corner3() const;

    // --- Fields, in order ----------------------------------------------------
    std::vector<QPoint> vertices;
    std::vector<QPoint> vertices2;
    bool onSecondOutline = false;
    bool fitValid = false;
    QPointF center;
    QPointF focus1;
    QPointF focus2;
    double semiMajor = 0.0;
    double semiMinor = 0.0;
    double orientation = 0.0;
    std::uint32_t polyFlags = 0;

private:
    std::vector<QPoint>& CurrentOutline();
    // The fit of the ellipses after a change of the vertices.
    void Fit();
    // The constrained position of a vertex added or tracked at p on an outline of
    // n vertices by the Shift and Ctrl rules of the polygon and curve by clicks.
    QPoint ClickConstraint(const std::vector<QPoint>& outline, QPoint p, unsigned flags) const;
    // Grows bounds to a point outside it, else recomputes them.
    void FollowBounds(const QPoint& changed);
    void Changed(bool keepCaches);
    bool HitTestEllipse(const QPoint& p) const;
    void DrawShape(QPainter* dc);
    void DrawSegmentLabels(QPainter* dc, bool plain);
};
