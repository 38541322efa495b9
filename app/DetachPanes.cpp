#include "app/DetachPanes.h"

#include "measure/layers/LayerSet.h"
#include "view/UrImplPane.h"

void DetachPanesFromActiveView()
{
    DetachUndoPane();
    // The measurement panes read the active layer set and show nothing without one;
    // the count result list has no view of its own to let go of yet.
    if (ActiveLayerSet())
        SetActiveLayerSet(nullptr);
}
