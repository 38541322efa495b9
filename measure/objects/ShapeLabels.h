#pragma once
// The label of an object: whether it shows now, its text of name and values, and
// its box. A kind gives its anchor and value texts (GetLabelAnchor,
// FormatLabelText); these build the rest for every kind.

#include "measure/objects/ShapeTypes.h"

#include <QString>

class QPainter;
class QPoint;
class Shape;

// Whether the object shows a label now: never for a text object, nor while it is
// being moved with "hide while moving"; else when it shows its name, or values
// and is measurable.
bool IsLabelShown(const Shape& shape);
// The label's text, cut to 255 characters; false with an empty text when none.
bool BuildLabelText(const Shape& shape, QString& out);
// One value line appended to a label text ("%s: %s" with the key when the object
// shows several values).
void AppendLabelValue(const Shape& shape, QString& text, const QString& value, const char* key);
// Draws one label box at its zoomed anchor and returns it in window coordinates; a
// selected object's box is outlined unless `plain`.
ShapeRect DrawLabelTextGdi(const Shape& shape, QPainter* dc, const QString& text, const QPoint& anchor, int code,
                           bool plain);
// Measures the combined label without drawing it (labelRect follows).
void UpdateLabelRect(Shape& shape);
