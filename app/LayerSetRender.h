#pragma once
// The layer set's drawing and object queries as the save and export roads call
// them. The measurement layers are not read yet (the set keeps its block as it
// came), so these are their least form: the set holds no object and draws nothing.
// The measurement core replaces them with the real drawing.

#include "app/LayerSet.h"

class QPainter;

// Whether any layer of the set holds a measurement object.
bool LayerSetHoldsObjects(const LayerSet* set);

// Draws every layer's objects. In export mode every layer is drawn with a label
// font of `fontPoints` and weight code `fontWeightCode` (0 normal, 1 bold, 2
// heavy), without selection marks.
void LayerSetRender(LayerSet* set, QPainter* painter, bool exportMode, int fontPoints, int fontWeightCode);
