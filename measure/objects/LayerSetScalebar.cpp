// Placing a scale bar: its length is asked first, in the current unit on a
// calibrated image and in pixels otherwise.

#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/Layer.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/units/LengthUnitTable.h"

#include <cfloat>

void LayerSetAddScalebar(LayerSet* set, const QPoint& imagePoint)
{
    if (!set)
        return;
    // Unit index 0 does not count as a real unit, so a set with a valid resolution still asks for
    // pixels while it is chosen.
    const bool calibrated = set->resolution > DBL_EPSILON && CurrentLengthUnit > 0
        && CurrentLengthUnit < kLengthUnitSlots && LengthUnitTable[CurrentLengthUnit].factor > 0.0;
    int pixels = 100;
    double metres = 0.0;
    // The question comes before a layer is made, so cancelling leaves the set as it was.
    if (!calibrated) {
        if (!AskScalebarPixels(set->ownerWindow, pixels) || pixels <= 0)
            return;
    } else if (!AskScalebarLength(set->ownerWindow, metres) || metres <= DBL_EPSILON) {
        return;
    }
    if (!set->currentLayer) {
        if (set->layers.empty())
            LayerSetAddLayer(set);
        else
            LayerSetSetCurrentLayer(set, 0);
    }
    if (!set->currentLayer)
        return;
    auto* bar = new Scalebar(ContextOf(set).defaults);
    // The bar starts as an empty rectangle at the click; its extent comes from one of the two
    // lengths below. The unused one is marked, with -1 for pixels or 0.0 for the real length.
    bar->bounds = {imagePoint.x(), imagePoint.y(), imagePoint.x(), imagePoint.y()};
    if (calibrated) {
        bar->length = metres;
        bar->pixelLength = -1;
    } else {
        bar->length = 0.0;
        bar->pixelLength = pixels;
    }
    set->currentLayer->AddShape(bar);
    if (set->selection && set->selection->enabled)
        ShapeSelectionSelectIfNew(set->selection, {bar, true, false, false});
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
}
