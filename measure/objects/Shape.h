#pragma once
// The base of every measurement object drawn on an image. An object keeps its
// geometry in image pixels, lives in one layer (which owns it), and changes only
// through its virtual operations: every geometric change ends in
// InvalidateResults, every property change in NotifyChange, and both reach the
// layer set's change hub.
//
// The concerns around it have their own files: the measured values and their
// texts (ShapeMeasures.h, a base), the rows and property items of its details
// (ShapeRows.h), its label (ShapeLabels.h), its script cells (ShapeScripts.h),
// its pixel statistics (ShapeIntensity.h) and its stored record
// (ShapeRecords.h).

#include "measure/objects/ObjectDefaults.h"
#include "measure/objects/ShapeDetails.h"
#include "measure/objects/ShapeMeasures.h"
#include "measure/objects/ShapeTypes.h"

#include <QCursor>
#include <QPen>
#include <QRectF>

class BinaryReader;
class BinaryWriter;
class CLayer;
class QBrush;
class QColor;
class QFont;
class QPainter;
struct LayerSet;
struct MeasurementContext;

// Key flags of object operations, beside the mouse's MK_SHIFT (4) and MK_CONTROL (8).
constexpr unsigned kShapeFlagForce = 0x1000;     // an unchanged point still updates
constexpr unsigned kShapeFlagKeyboard = 0x2000;  // a keyboard nudge
constexpr unsigned kShapeFlagSynthetic = 0x4000; // the release that ends a tool action

// Pick tolerance of hit tests in screen pixels (3.2 at 96 dpi), and the radius of
// angle markers (13 at 96 dpi), at the screen's DPI.
double ShapePickTolerance();
int ShapeAngleMarkerRadius();
// Half the side of a handle square in screen pixels (3 at 96 dpi), at the screen's
// DPI; handles keep their size at every zoom.
int ShapeHandleHalfSize();

// The system's size-all cursor, shown over the handles of line-like objects.
QCursor SizeAllCursor();

// Pens of the objects: a width of 1 or less is a one-pixel cosmetic pen, a wider
// one has flat caps; styles 0-4 are solid, dash, dot, dash-dot and dash-dot-dot.
QPen CreateShapePen(const LogPen& logpen);
// The same with the width scaled by the zoom (MulDiv), and with the dot style.
QPen CreateZoomedShapePen(const LogPen& logpen, int zoomNum, int zoomDen);
QPen CreateZoomedDotPen(const LogPen& logpen, int zoomNum, int zoomDen);
// A pen width at the zoom: 1 for a width of 0 or less, else at least 1.
float ZoomedWidth(int width, int zoomNum, int zoomDen);
// The guide line through points[index] perpendicular to points[0]-points[1]
// across the box of two corners, with the painter's pen; the second form with a
// one-pixel dotted pen of the given colour.
void DrawExtensionLines(QPainter* dc, const QPoint& corner1, const QPoint& corner2, const QPoint& p0,
                        const QPoint& p1, int index);
void DrawExtensionLinesD2D(QPainter* target, const QColor& colour, const QPoint& corner1, const QPoint& corner2,
                           const QPoint& p0, const QPoint& p1, int index);

class Shape : public ShapeMeasures
{
public:
    explicit Shape(int typeId);
    Shape(int typeId, const ShapeRect& bounds);
    virtual ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // --- What every kind gives ---------------------------------------------
    // A new kind answers these and the getters of the values it has
    // (ShapeMeasures); everything below has a default that fits a kind drawn in
    // its bounds.
    virtual void DrawD2D(QPainter* target, QBrush* brush, bool plain) = 0;
    virtual bool DrawGdi(QPainter* dc, bool plain) = 0;
    // A copy of the object, added to the layer when one is given.
    virtual Shape* Clone(CLayer* layer) const = 0;
    virtual std::uint32_t GetSerializedSize() const = 0;
    int GetTypeId() const override;

    // --- Geometry: handles, hit tests, moves and creation ---------------------
    virtual void GetGeometry(ShapeGeometry* geometry) const;
    virtual int GetHandleCount() const;
    // Handles count from 1: the corners and edge midpoints of bounds clockwise
    // from the top-left corner.
    virtual void GetHandlePos(QPointF& out, int handle) const;
    virtual void GetHandleRect(QRectF& out, int handle) const;
    // `moveCursor` is the views' move cursor (an arrow with a four-way cross), for
    // the handles that move a whole object or one of its circles.
    virtual QCursor GetHandleCursor(int handle, const QCursor& moveCursor) const;
    virtual bool HitTest(const QPoint& imagePoint) const;
    virtual bool IsInsideRect(const ShapeRect& rect) const;
    // The point is in window coordinates, like labelRect.
    virtual bool HitTestLabel(const QPoint& point, int* part) const;
    virtual int HitTestPart(const QPoint& imagePoint) const;
    virtual int HitTestHandle(const QPoint& imagePoint, bool handlesShown) const;
    virtual bool ClampOffset(int& dx, int& dy) const;
    virtual void BeginHandleDrag(int handle, unsigned flags);
    virtual void DragHandle(int handle, int x, int y, unsigned flags);
    virtual void TrackCreation(const QPoint& imagePoint, unsigned flags);
    virtual bool AddCreationPoint(const QPoint& imagePoint, unsigned flags);
    virtual void Move(int dx, int dy, unsigned flags);
    virtual void MovePart(int dx, int dy, int part, unsigned flags);
    virtual void MoveLabel(int dx, int dy, int flag);
    virtual void ShiftOrigin(int dx, int dy);
    // Index 0 is the first corner of bounds, 1 the second; the tag 'X' or 'Y'
    // takes only that coordinate of the item's point.
    virtual bool SetPoint(int index, const PointItem* item, char tag);

    // --- Drawing: handles, labels and pens at the zoom ------------------------
    virtual void DrawHandlesD2D(QPainter* target, QBrush* brush);
    virtual void DrawHandlesGdi(QPainter* dc);
    virtual bool DrawLabelD2D(QPainter* target, QBrush* brush, bool plain);
    virtual bool DrawLabelGdi(QPainter* dc, bool plain);
    virtual void DrawPartLabelsD2D(QPainter* target, QBrush* brush, int part, bool plain);
    virtual void DrawPartLabelsGdi(QPainter* dc, int part, bool plain);
    virtual void ResetPartLabelRects();
    virtual float GetZoomedPenWidth() const;
    virtual QPen CreateZoomedPen() const;
    // The label's place and value texts (ShapeLabels.h builds the rest).
    virtual int GetLabelAnchor(QPoint& out) const;
    virtual bool FormatLabelText(QString& out) const;
    virtual bool UsesCombinedLabel() const;
    virtual bool IsMeasurable() const;

    // --- Storage --------------------------------------------------------------
    virtual void ResetData();
    // The stored record; written and read with the measurement block.
    // Write appends the record with bounds minus the origin; Read takes the
    // record after its size and type id, for a format version, from a reader
    // bounded by the record's declared size.
    virtual bool Write(BinaryWriter& out, int originX, int originY) const;
    virtual bool Read(BinaryReader& in, std::uint32_t recordSize, int version);

    // --- Details, properties and scripts --------------------------------------
    // The base adds, when rows are asked, one row per script definition for this
    // object's kind (the classes call it after their own rows). The rows of
    // values and properties are ShapeRows.h's.
    virtual bool GetDetails(ShapeDetails* details, bool useCache);
    virtual bool ApplyProperty(PropertyItem* item);
    virtual bool EditWithDialog();
    virtual bool PushLua(lua_State* state);

    // --- Its place in the layer set: zoom, name, changes, selection ------------
    // Clamps x into the image's columns in place; returns the old value.
    int ClampXToImage(int& x) const;
    // The zoom of the set's view (1/1 without one) and the pick tolerance in image
    // pixels there.
    int ZoomNum() const;
    int ZoomDen() const;
    double PickToleranceInImage() const;

    // The display name: the user's name, else the automatic one ("L3"); false with
    // an empty text when there is none.
    bool GetName(QString& out) const;
    // Sets the user-given name, keeping at most 63 characters.
    void SetName(const QString& text);
    // Drops cached results unless keepCaches, and with notify raises MC_RESULTS.
    void InvalidateResults(bool keepCaches, bool notify);
    // Raises a change for this one object.
    void NotifyChange(int code);
    // The same, where the caller already knows the positions (a layer being
    // filled knows each object's; looking it up is a pass over the layer).
    void NotifyChangeAt(int code, int layerIndex, int shapeIndex);
    // Ends interactive creation.
    void FinishCreation(bool redraw);
    // Repaints the whole view of the object's layer set.
    void InvalidateView();
    // The object is in its set's selection (and the set has a current layer).
    bool IsSelected() const;
    // The set of the object's layer, or null.
    LayerSet* Set() const;
    // The measurement settings of the object's set; the factory ones for an object
    // outside a set or in a set made without them.
    const MeasurementContext& Context() const;

    // --- Calibration ----------------------------------------------------------
    // Calibrated: the set's resolution is above DBL_EPSILON and the current unit's
    // factor is positive. Getters of calibrated values divide pixel lengths by
    // GetPixelsPerUnit (areas by its square); it is 1 while uncalibrated.
    bool IsCalibrated() const;
    double GetPixelsPerUnit() const;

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

    // Stores a property's value: an unchanged one raises nothing, a change
    // repaints the object and tells the panes. True, for the property handlers.
    template <typename T>
    bool StoreProperty(T& field, T value)
    {
        if (field == value)
            return true;
        field = value;
        OnPropertyStored();
        return true;
    }

    // Copies the shared fields of another object (every Clone starts with it);
    // the label rectangle starts empty and cached script values are not taken.
    void CopyFrom(const Shape& other);

protected:
    // Position of the object in its layer and of the layer in its set, -1 each
    // when absent.
    void Indices(int& layerIndex, int& shapeIndex) const;

private:
    void OnPropertyStored();
};

// Longest name an object or layer keeps, in UTF-16 units.
constexpr int kShapeNameMax = 63;
