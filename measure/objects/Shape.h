#pragma once
// The base of every measurement object drawn on an image. An object keeps its
// geometry in image pixels, lives in one layer (which owns it), and changes only
// through its virtual operations: every geometric change ends in
// InvalidateResults, every property change in NotifyChange, and both reach the
// layer set's change hub.

#include "measure/objects/ShapeTypes.h"

#include <QCursor>
#include <QPen>
#include <QRectF>

class CLayer;
class QBrush;
class QPainter;
struct LayerSet;

// Key flags of object operations, beside the mouse's MK_SHIFT (4) and MK_CONTROL (8).
constexpr unsigned kShapeFlagForce = 0x1000;     // an unchanged point still updates
constexpr unsigned kShapeFlagKeyboard = 0x2000;  // a keyboard nudge
constexpr unsigned kShapeFlagSynthetic = 0x4000; // the release that ends a tool action

// Pick tolerance of hit tests in screen pixels (3.2 at 96 dpi), and the radius of
// angle markers (13 at 96 dpi); both scaled once by the module's start-up.
extern double PickTolerance;
extern int AngleMarkerRadius;

class Shape
{
public:
    explicit Shape(int typeId);
    Shape(int typeId, const ShapeRect& bounds);
    virtual ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // --- Virtual operations, in slot order -----------------------------------
    virtual int GetTypeId() const;
    virtual void ResetData();
    virtual int GetKind() const = 0;
    virtual void GetGeometry(ShapeGeometry* geometry) const;
    virtual void DrawD2D(QPainter* target, QBrush* brush, bool plain) = 0;
    virtual bool DrawGdi(QPainter* dc, bool plain) = 0;
    virtual void DrawHandlesD2D(QPainter* target, QBrush* brush);
    virtual void DrawHandlesGdi(QPainter* dc);
    virtual int GetHandleCount() const;
    // Handles count from 1: the corners and edge midpoints of bounds clockwise
    // from the top-left corner.
    virtual void GetHandlePos(QPointF& out, int handle) const;
    virtual void GetHandleRect(QRectF& out, int handle) const;
    virtual bool HitTest(const QPoint& imagePoint) const;
    virtual bool IsInsideRect(const ShapeRect& rect) const;
    // The point is in window coordinates, like labelRect.
    virtual bool HitTestLabel(const QPoint& point, int* part) const;
    virtual int HitTestPart(const QPoint& imagePoint) const;
    virtual bool ClampOffset(int& dx, int& dy) const;
    virtual int HitTestHandle(const QPoint& imagePoint, bool handlesShown) const;
    virtual void BeginHandleDrag(int handle, unsigned flags);
    virtual void DragHandle(int handle, int x, int y, unsigned flags);
    virtual void TrackCreation(const QPoint& imagePoint, unsigned flags);
    virtual bool AddCreationPoint(const QPoint& imagePoint, unsigned flags);
    virtual void Move(int dx, int dy, unsigned flags);
    virtual void MovePart(int dx, int dy, int part, unsigned flags);
    virtual void MoveLabel(int dx, int dy, int flag);
    virtual QCursor GetHandleCursor(int handle) const;
    // A copy of the object, added to the layer when one is given.
    virtual Shape* Clone(CLayer* layer) const = 0;
    virtual void ShiftOrigin(int dx, int dy);
    // The stored record; written and read with the measurement block.
    virtual bool Write(std::uint8_t*& cursor, int originX, int originY) const;
    virtual bool Read(const std::uint8_t*& cursor, std::uint32_t recordSize, int version);
    virtual std::uint32_t GetSerializedSize() const = 0;
    virtual bool EditWithDialog();
    virtual int GetPoints(std::vector<double>& out) const;
    virtual bool GetPartAreas(double& first, double& second) const;
    virtual bool GetArea(double& out) const;
    virtual bool GetLength(double& out) const;
    virtual bool GetAngle(double& radians) const;
    virtual bool GetEndPointA(double& x, double& y) const;
    virtual bool GetEndPointB(double& x, double& y) const;
    virtual bool GetCenter(double& x, double& y) const;
    virtual bool GetCenters(QPointF& first, QPointF& second) const;
    virtual bool GetRadius(double& out) const;
    virtual bool GetRadii(double& first, double& second) const;
    virtual bool GetSecondLength(double& out) const;
    virtual bool GetSecondAngle(double& radians) const;
    virtual bool GetDistance(double& out) const;
    virtual bool GetWidth(double& out) const;
    virtual bool GetHeight(double& out) const;
    virtual bool GetEccentricity(double& out) const;
    virtual unsigned GetSegmentCount() const;
    virtual bool GetSegmentLength(unsigned index, double& out) const;
    virtual unsigned GetVertexAngleCount() const;
    virtual bool GetVertexAngle(unsigned index, double& out) const;
    virtual bool GetMeanSegmentLength(double& out) const;
    virtual bool GetMeanVertexAngle(double& out) const;
    virtual bool GetSegmentLengthDeviation(double& out) const;
    virtual bool GetVertexAngleDeviation(double& out) const;
    virtual bool GetIntensityStats(IntensityStats& out) const;
    virtual bool GetDetails(ShapeDetails* details, bool useCache);
    // Index 0 is the first corner of bounds, 1 the second; the tag 'X' or 'Y'
    // takes only that coordinate of the item's point.
    virtual bool SetPoint(int index, const PointItem* item, char tag);
    virtual bool ApplyProperty(PropertyItem* item);
    virtual bool PushLua(lua_State* state);
    virtual bool DrawLabelD2D(QPainter* target, QBrush* brush, bool plain);
    virtual bool DrawLabelGdi(QPainter* dc, bool plain);
    virtual int GetLabelAnchor(QPoint& out) const;
    virtual bool FormatLabelText(QString& out) const;
    virtual bool IsMeasurable() const;
    virtual bool UsesCombinedLabel() const;
    virtual void DrawPartLabelsD2D(QPainter* target, QBrush* brush, int part, bool plain);
    virtual void DrawPartLabelsGdi(QPainter* dc, int part, bool plain);
    virtual void ResetPartLabelRects();
    virtual void ReservedHook1(void* argument);
    virtual void ReservedHook2(void* argument);
    virtual float GetZoomedPenWidth() const;
    virtual QPen CreateZoomedPen() const;

    // --- Shared operations ---------------------------------------------------
    // The display name: the user's name, else the automatic one ("L3"); false with
    // an empty text when there is none.
    bool GetName(QString& out) const;
    // Sets the user-given name, keeping at most 63 characters.
    void SetName(const QString& text);
    // Drops cached results unless keepCaches, and with notify raises MC_RESULTS.
    void InvalidateResults(bool keepCaches, bool notify);
    // Raises a change for this one object.
    void NotifyChange(int code);
    // Ends interactive creation.
    void FinishCreation(bool redraw);
    // Repaints the whole view of the object's layer set.
    void InvalidateView();
    // The object is in its set's selection (and the set has a current layer).
    bool IsSelected() const;
    // The set of the object's layer, or null.
    LayerSet* Set() const;

    // --- Fields, in order ----------------------------------------------------
    ShapeRect bounds;
    CLayer* layer = nullptr;
    int typeId = 0;
    int bPen = 0;
    LogPen logpen;
    int bBrush = 0;
    LogBrush logbrush;
    QPoint labelOffset;
    std::uint64_t labelMix = 0;
    std::uint8_t labelpos = 0;
    QString name;
    ShapeRect labelRect;
    bool finished = false;
    IntensityStats intensity;
    ResultCache resultCache;

    // Copies the shared fields of another object (every Clone starts with it);
    // the label rectangle starts empty and cached script values are not taken.
    void CopyFrom(const Shape& other);

protected:
    // Position of the object in its layer and of the layer in its set, -1 each
    // when absent.
    void Indices(int& layerIndex, int& shapeIndex) const;
};

// Longest name an object or layer keeps, in UTF-16 units.
constexpr int kShapeNameMax = 63;
