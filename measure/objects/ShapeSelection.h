#pragma once
// The selection of a layer set and the view mapping it carries: zoom ratio and
// the window position of image pixel (0, 0). Every selecting operation compares
// the selection before and after and, when asked to notify and it changed, raises
// MC_SELECTION and then MC_SELECTION_NONEMPTY when it is not empty.

#include "measure/objects/ShapeTypes.h"

#include <QPoint>

#include <vector>

class QWidget;
class Shape;
struct LayerSet;

struct ShapeSelection
{
    QWidget* view = nullptr;   // the set's owner window; none mutes the hub
    LayerSet* set = nullptr;
    int zoomNum = 1;
    int zoomDen = 1;
    int originX = 0;
    int originY = 0;
    // Set once the view has been activated; selection handles show only then.
    int enabled = 0;
    // In the order selected; the last one is the tail.
    std::vector<Shape*> selected;
    int focusIndex = -1;
    int hotPart = -1;
};

struct ShapeSelectRequest
{
    Shape* shape = nullptr;
    bool notify = true;
    bool add = false;
    bool wholeGroup = false;
};

// Without add the selection is cleared first; an object is appended (a second
// time too), or with wholeGroup every member of its group not yet selected.
void ShapeSelectionSelect(ShapeSelection* selection, const ShapeSelectRequest& request);
// ShapeSelectionSelect unless the object is selected already (or there is neither
// an object nor a selection).
void ShapeSelectionSelectIfNew(ShapeSelection* selection, const ShapeSelectRequest& request);
// The list's selection: the given objects, each once.
void ShapeSelectionSetShapes(ShapeSelection* selection, const std::vector<Shape*>& shapes);
// Ctrl+click: selects the object alone when a part of it is hit (or it is in a
// group); returns the hot part (focusIndex with no object).
int ShapeSelectionSelectPart(ShapeSelection* selection, Shape* shape, const QPoint& imagePoint);
// Empties the selection, repainting; raises nothing.
void ShapeSelectionClear(ShapeSelection* selection);
// Removes every occurrence of the object; raises nothing.
void ShapeSelectionRemove(ShapeSelection* selection, const Shape* shape);

// Image to window without the origin: MulDiv(v, zoomNum, zoomDen).
void ShapeSelectionScaleRect(const ShapeSelection* selection, ShapeRect& rect);
void ShapeSelectionScalePoint(const ShapeSelection* selection, QPoint& point);
