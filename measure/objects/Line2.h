#pragma once
// The objects built from straight lines held parallel or perpendicular to a
// reference line: two parallels, two pairs of parallels, a parallel through a
// point, two perpendiculars, a perpendicular dropped from a point, two free lines
// compared by profile degree or flatness ratio, and open lists of parallels or
// perpendiculars to a base line. One class serves all nine; the sub-kind selects
// the geometry.

#include "measure/objects/Shape.h"

#include <vector>

namespace Line2SubKind {
enum : int
{
    Parallel2 = 0,
    Vertical4 = 1,
    Vertical3 = 2,
    Parallel4 = 3,
    ProfileDegree = 4,
    FlatnessRatio = 5,
    ParallelAny = 6,
    Parallel3 = 7,
    VerticalAny = 8,
};
}

// Properties of the auxiliary lines and of the cumulative distances.
inline constexpr int kLine2AuxShownProperty = PropertyId::AuxLine;
inline constexpr int kLine2AuxWidthProperty = PropertyId::AuxLineWidth;
inline constexpr int kLine2AuxColorProperty = PropertyId::AuxLineColor;
inline constexpr int kLine2AuxStyleProperty = PropertyId::AuxLineStyle;
inline constexpr int kLine2CumulativeProperty = PropertyId::Cumulative;
// Bit of lineFlags: every distance of a parallel list is measured from the base.
inline constexpr std::uint32_t kLine2Cumulative = 0x1;

struct Line2Defaults;
// The defaults record a sub-kind takes its pen and label items from.
const Line2Defaults& Line2DefaultsFor(const ObjectDefaultsRecord& defaults, int subKind);

// The sub-kind of a drawing kind (10 -> 0, 11 -> 1, ...); -1 for other kinds.
int Line2SubKindForKind(int kind);

// The constraint projections. Each moves `moved` onto the line through `partner`
// that is parallel (perpendicular) to the reference line r0-r1. Vertical and
// horizontal references are decided on the integer coordinates first, so no
// degenerate line divides by zero; results round as trunc(v + 0.5).
QPoint ProjectParallel(const QPoint& moved, const QPoint& partner, const QPoint& r0, const QPoint& r1);
QPoint ProjectPerpendicular(const QPoint& moved, const QPoint& partner, const QPoint& r0, const QPoint& r1);
// The foot of p on the line a-b, converted as trunc(v + 0.5).
QPoint FootOfPerpendicular(const QPoint& p, const QPoint& a, const QPoint& b);
// The same in doubles, without rounding.
QPointF FootOfPerpendicularD(const QPointF& p, const QPointF& a, const QPointF& b);

// The distance of p from the line a-b.
double PointLineDistance(const QPointF& p, const QPointF& a, const QPointF& b);
// The distance between the parallel lines a0-a1 and b0-b1 (of b0 from line a).
double ParallelLineDistance(const QPoint& a0, const QPoint& a1, const QPoint& b0, const QPoint& b1);

class Line2 : public Shape
{
public:
    // A new object of the tool at its first click (both corners of r are the click).
    Line2(int subKind, const ShapeRect& r, const ObjectDefaultsRecord& defaults = FactoryObjectDefaults());
    ~Line2() override;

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
    void BeginHandleDrag(int handle, unsigned flags) override;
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
    int GetPoints(std::vector<double>& out) const override;
    bool GetLength(double& out) const override;
    bool GetAngle(double& radians) const override;
    bool GetEndPointA(double& x, double& y) const override;
    bool GetEndPointB(double& x, double& y) const override;
    bool GetSecondLength(double& out) const override;
    bool GetSecondAngle(double& radians) const override;
    bool GetDistance(double& out) const override;
    unsigned GetSegmentCount() const override;
    bool GetSegmentLength(unsigned index, double& out) const override;
    bool GetMeanSegmentLength(double& out) const override;
    bool GetDetails(ShapeDetails* details, bool useCache) override;
    bool SetPoint(int index, const PointItem* item, char tag) override;
    bool ApplyProperty(PropertyItem* item) override;
    int GetLabelAnchor(QPoint& out) const override;
    bool FormatLabelText(QString& out) const override;
    bool IsMeasurable() const override;
    bool UsesCombinedLabel() const override;
    void DrawPartLabelsD2D(QPainter* target, QBrush* brush, int part, bool plain) override;
    void DrawPartLabelsGdi(QPainter* dc, int part, bool plain) override;
    void ResetPartLabelRects() override;

    bool IsListKind() const { return subKind == Line2SubKind::ParallelAny || subKind == Line2SubKind::VerticalAny; }
    // Point i: 0-3 in pt, 4-7 in pt2.
    QPoint& P(int i) { return i < 4 ? pt[i] : pt2[i - 4]; }
    const QPoint& P(int i) const { return i < 4 ? pt[i] : pt2[i - 4]; }

    // An offset limited so that the points of one part stay in the image; true
    // when some movement remains.
    bool ClampPartOffset(int part, int& dx, int& dy) const;
    // Point 3 onto its constraint line (PARALLEL2, VERTICAL4 with 4 points).
    void ConstrainFourthPoint();
    // The VERTICAL3 foot: point 3 from point 2 on the line P0P1 (4 points).
    void UpdateFoot();
    // Which end of the second line of a pair belongs to the first end of the first
    // line: true pairs P0 with P2 (P4 with P6), false P0 with P3 (P4 with P7).
    bool PairFirstLines() const;
    bool PairSecondLines() const;
    // The centre lines of the PARALLEL4 pairs (pair 0 or 1), in image pixels.
    void CentreLine(int pair, QPointF& from, QPointF& to) const;
    // The foot of P2 on line A of a VERTICAL4; false before 4 points.
    bool GetVertical4Foot(QPointF& out) const;
    // Distance i of a list object in pixels, and the segment it is measured along
    // (from the list point to its foot on the reference line).
    bool ListDistancePixels(unsigned index, double& out) const;
    bool GetListDimension(unsigned index, QPointF& from, QPointF& to, QPointF& ref0, QPointF& ref1) const;
    // The dimension segment M-F of PARALLEL2 and PARALLEL4 with partLabelOffset
    // applied; `slid` tells whether M was moved along its reference line.
    bool GetDimensionLine(QPointF& m, QPointF& f, QPointF& r0, QPointF& r1, QPointF& t0, QPointF& t1) const;

    // --- Fields, in order ----------------------------------------------------
    QPoint pt[4];
    int pointCount = 0;
    int subKind = 0;
    QPoint pt2[4];
    std::vector<QPoint> pointList;
    std::uint32_t lineFlags = 0;
    int auxShown = 0;
    LogPen auxPen;
    QPoint partLabelOffset;
    ShapeRect partLabelRect;

private:
    void Changed(unsigned keyFlags, bool final);
    int PlacedCount() const;
    bool PlacedInImage() const;
    void DrawLines(QPainter* dc);
    void DrawAuxiliary(QPainter* dc);

    // The points as the drag in progress found them, taken when it began. A Ctrl
    // pressed in the middle of a drag brings them back, never those of an earlier
    // drag (each drag takes them again) or of another object.
    struct DragAnchor
    {
        bool taken = false;
        QPoint points[8];
    };
    DragAnchor m_dragAnchor;
};
