#pragma once
// Drawing a layer set's objects: on the screen with the selection's handles, or
// for an export with every layer and a label font of the export's size.

class QPainter;
struct LayerSet;

// Draws every visible layer's objects in zoomed image coordinates (the painter's
// origin at image pixel (0, 0)), then the handles of the selected objects while the
// selection is enabled. In export mode hidden layers are drawn too, no handles,
// and labels take a font of `fontPoints` with weight code `fontWeightCode` (0
// normal, 1 bold, 2 heavy).
void LayerSetRender(LayerSet* set, QPainter* painter, bool exportMode, int fontPoints, int fontWeightCode);
