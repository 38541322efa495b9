#pragma once
// The rows of an object's details: its measured values with their units, and the
// property items of its pen, brush and label. A kind's GetDetails and
// ApplyProperty pick the ones it has; the texts come from the object's
// measures, so a new kind needs no builders of its own.

#include "platform/WinTypes.h"

#include <QString>

class QPoint;
class QPointF;
class Shape;
struct PropertyItem;
struct ShapeDetails;

// Value rows: each appends one row with its value and unit, or the text of
// "ids_na". Names given are translated texts.
void AddAreaRow(const Shape& shape, ShapeDetails* details);
void AddLengthRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddWidthRow(const Shape& shape, ShapeDetails* details);
void AddHeightRow(const Shape& shape, ShapeDetails* details);
void AddPointRow(const Shape& shape, ShapeDetails* details, const QString& name, const QPoint& point);
void AddPointRowD(const Shape& shape, ShapeDetails* details, const QString& name, const QPointF& point);
void AddCenterRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddRadiusRow(const Shape& shape, ShapeDetails* details);
void AddDiameterRow(const Shape& shape, ShapeDetails* details);
void AddEccentricityRow(const Shape& shape, ShapeDetails* details);
void AddDistanceRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddLastSegmentLengthRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddMeanSegmentLengthRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddMeanVertexAngleRow(const Shape& shape, ShapeDetails* details);
void AddSegmentLengthDeviationRow(const Shape& shape, ShapeDetails* details);
void AddVertexAngleDeviationRow(const Shape& shape, ShapeDetails* details);
// No row when the object has no count.
void AddSegmentCountRow(const Shape& shape, ShapeDetails* details, const QString& name);
void AddHollownessRow(const Shape& shape, ShapeDetails* details);
// One angle row in the current unit, or, with "ShowAllAngle", one per unit.
void AddAngleRows(const Shape& shape, ShapeDetails* details);

// Property items, in the order the grid shows them.
void AddLabelItemsProperty(const Shape& shape, ShapeDetails* details);
void AddLabelPosProperty(const Shape& shape, ShapeDetails* details);
void AddPenProperties(const Shape& shape, ShapeDetails* details, COLORREF defaultColour);
void AddBrushProperties(const Shape& shape, ShapeDetails* details, COLORREF defaultColour);
// Property appliers: false for ids that are not theirs; true for theirs, and a
// changed value repaints and raises MC_PROPERTY.
bool ApplyLabelPosProperty(Shape& shape, const PropertyItem* item);
bool ApplyPenProperty(Shape& shape, const PropertyItem* item);
bool ApplyBrushProperty(Shape& shape, const PropertyItem* item);
