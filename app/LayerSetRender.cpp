/*
 * Gives fixed results without reading the arguments, so null is allowed.
 */
#include "app/LayerSetRender.h"

bool LayerSetHoldsObjects(const LayerSet*)
{
    return false;
}

void LayerSetRender(LayerSet*, QPainter*, bool, int, int) {}
