#pragma once
// The base of every measurement object drawn on an image. An object keeps its
// geometry in image pixels, lives in one layer (which owns it), and changes only
// through its virtual operations: every geometric change ends in
// InvalidateResults, every property change in NotifyChange, and both reach the
// layer set's change hub.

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
struct Luaobj;
class QColor;
class QFont;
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
// Half the side of a handle square in screen pixels (3 at 96 dpi); handles keep
// their size at every zoom.
extern int HandleHalfSize;

// The system's size-all cursor, shown over the handles of line-like objects.
QCursor SizeAllCursor();
// The program's move cursor (an arrow with a four-way cross) over the handles that
// move a whole object or one of its circles; the views install theirs, and until
// then it is the size-all cursor.
QCursor ShapeMoveCursor();
using ShapeMoveCursorSourceFn = QCursor (*)();
void SetShapeMoveCursorSource(ShapeMoveCursorSourceFn source);
ShapeMoveCursorSourceFn ShapeMoveCursorSource();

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

    // --- Virtual operations, in slot order -----------------------------------
    int GetTypeId() const override;
    virtual void ResetData();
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
    // Write appends the record with bounds minus the origin; Read takes the
    // record after its size and type id, for a format version, from a reader
    // bounded by the record's declared size.
    virtual bool Write(BinaryWriter& out, int originX, int originY) const;
    virtual bool Read(BinaryReader& in, std::uint32_t recordSize, int version);
    virtual std::uint32_t GetSerializedSize() const = 0;
    virtual bool EditWithDialog();
    // The base adds, when rows are asked, one row per script definition for this
    // object's kind (the classes call it after their own rows).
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
    virtual float GetZoomedPenWidth() const;
    virtual QPen CreateZoomedPen() const;

    // --- Shared operations ---------------------------------------------------
    // Labels: whether the object shows one now, its text (cut to 255 characters),
    // and one value line appended to a text ("%s: %s" with the key when the object
    // shows several values).
    bool IsLabelShown() const;
    bool BuildLabelText(QString& out) const;
    void AppendLabelValue(QString& text, const QString& value, const char* key) const;
    // The label box of a text at an anchor with an alignment code, measured with
    // the font and moved into window coordinates; empty when nothing measures.
    ShapeRect CalcLabelRectGdi(const QFont& font, const QString& text, const QPoint& anchor, int code) const;
    // Draws one label box at its zoomed anchor and returns it in window
    // coordinates; a selected object's box is outlined unless `plain`.
    ShapeRect DrawLabelTextGdi(QPainter* dc, const QString& text, const QPoint& anchor, int code, bool plain);
    // Measures the combined label without drawing it (labelRect follows).
    void UpdateLabelRect();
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
    // Ends interactive creation.
    void FinishCreation(bool redraw);
    // Repaints the whole view of the object's layer set.
    void InvalidateView();
    // The object is in its set's selection (and the set has a current layer).
    bool IsSelected() const;
    // The set of the object's layer, or null.
    LayerSet* Set() const;

    // --- Calibration and the texts of measured values -------------------------
    // Calibrated: the set's resolution is above DBL_EPSILON and the current unit's
    // factor is positive. Getters of calibrated values divide pixel lengths by
    // GetPixelsPerUnit (areas by its square); it is 1 while uncalibrated.
    bool IsCalibrated() const;
    double GetPixelsPerUnit() const;

    // The mean of the pixel statistics as a text (see GetMeanIntensity).
    bool FormatMeanIntensity(QString& out, bool useCache);

    // The mean of the pixel statistics. With the cache allowed a valid
    // `intensity` answers at once; otherwise the statistics are measured again,
    // and a failure leaves them stale.
    bool GetMeanIntensity(double& out, bool useCache);
    // The six intensity cells into details->stats, when the set has an image to
    // measure on and the statistics can be had.
    void CollectIntensityStats(ShapeDetails* details);

    // Row builders: each appends one row with its value and unit, or the text of
    // "ids_na". Names given are translated texts.
    void AddAreaRow(ShapeDetails* details) const;
    void AddLengthRow(ShapeDetails* details, const QString& name) const;
    void AddWidthRow(ShapeDetails* details) const;
    void AddHeightRow(ShapeDetails* details) const;
    void AddPointRow(ShapeDetails* details, const QString& name, const QPoint& point) const;
    void AddPointRowD(ShapeDetails* details, const QString& name, const QPointF& point) const;
    void AddCenterRow(ShapeDetails* details, const QString& name) const;
    void AddRadiusRow(ShapeDetails* details) const;
    void AddDiameterRow(ShapeDetails* details) const;
    void AddEccentricityRow(ShapeDetails* details) const;
    void AddDistanceRow(ShapeDetails* details, const QString& name) const;
    void AddLastSegmentLengthRow(ShapeDetails* details, const QString& name) const;
    void AddMeanSegmentLengthRow(ShapeDetails* details, const QString& name) const;
    void AddMeanVertexAngleRow(ShapeDetails* details) const;
    void AddSegmentLengthDeviationRow(ShapeDetails* details) const;
    void AddVertexAngleDeviationRow(ShapeDetails* details) const;
    // No row when the object has no count.
    void AddSegmentCountRow(ShapeDetails* details, const QString& name) const;
    void AddHollownessRow(ShapeDetails* details) const;
    // One angle row in the current unit, or, with "ShowAllAngle", one per unit.
    void AddAngleRows(ShapeDetails* details) const;

    // Property builders, in the order the grid shows them.
    void AddLabelItemsProperty(ShapeDetails* details) const;
    void AddLabelPosProperty(ShapeDetails* details) const;
    void AddPenProperties(ShapeDetails* details, COLORREF defaultColour) const;
    void AddBrushProperties(ShapeDetails* details, COLORREF defaultColour) const;
    // Property appliers: false for ids that are not theirs; true for theirs, and a
    // changed value repaints and raises MC_PROPERTY.
    bool ApplyLabelPosProperty(const PropertyItem* item);
    bool ApplyPenProperty(const PropertyItem* item);
    bool ApplyBrushProperty(const PropertyItem* item);

    // Runs a script definition for this finished object and caches its text and
    // value under the column key; false (nothing run) while it is being drawn.
    bool EvaluateLuaObject(const Luaobj& definition, int key);
    // The cached script result of a column key: its text (null when absent), and
    // its value when that is a number.
    const QString* GetCachedScriptText(int key) const;
    bool CopyCachedScriptText(int key, QString& out) const;
    bool GetCachedScriptNumber(int key, double& out) const;
    // The script cell of a column key: the cached text with `useCache`, else the
    // first matching definition's result, "ids_na" when it cannot be run. False,
    // and `out` untouched, when no definition is for this kind and column.
    bool FormatScriptCell(int key, QString& out, bool useCache);
    // The script number of a column key: the cached number with `useCache`, else
    // that of the first matching definition that evaluates. False when there is
    // none or the result is no number.
    bool EvaluateScriptCell(double& out, int key, bool useCache);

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

private:
    void OnPropertyStored();
};

// Longest name an object or layer keeps, in UTF-16 units.
constexpr int kShapeNameMax = 63;
