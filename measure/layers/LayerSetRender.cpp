/*
 * Does nothing yet: it takes its arguments and returns at once.
 */
#include "measure/layers/LayerSetRender.h"

void LayerSetRender(LayerSet*, QPainter*, bool, int, int) {}
