#pragma once
// Drawing a layer set's objects, as the save and export roads call it. The objects'
// own drawing comes with the drawing tools; until then a set draws nothing.

class QPainter;
struct LayerSet;

// Draws every layer's objects. In export mode every layer is drawn with a label
// font of `fontPoints` and weight code `fontWeightCode` (0 normal, 1 bold, 2
// heavy), without selection marks.
void LayerSetRender(LayerSet* set, QPainter* painter, bool exportMode, int fontPoints, int fontWeightCode);
