#include "app/DetachPanes.h"

#include "counting/view/CountResultList.h"
#include "measure/layers/LayerSet.h"
#include "view/UrImplPane.h"

void DetachPanesFromActiveView()
{
    DetachUndoPane();
    // The measurement panes read the active layer set and show nothing without one.
    if (ActiveLayerSet())
        SetActiveLayerSet(nullptr);
    if (ICountResultList* list = CountResultList())
        list->SetView(nullptr, true);
}
