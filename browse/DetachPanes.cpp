/*
 * Two independent clean-up steps that reach the side panes and the open views through global
 * accessors and skip whatever is absent.
 */
#include "browse/DetachPanes.h"

#include "view/counting/CountResultList.h"
#include "measure/objects/LayerSet.h"
#include "view/OpenViews.h"
#include "view/ScopeView.h"
#include "view/UrImplPane.h"
#include "view/ViewDialogs.h"

#include <utility>

void DetachPanesFromActiveView()
{
    DetachUndoPane();
    // The measurement panes read the active layer set and show nothing without one.
    if (ActiveLayerSet())
        SetActiveLayerSet(nullptr);
    if (ICountResultList* list = CountResultList())
        list->SetView(nullptr, true);
}

void CloseImageCountDialogs()
{
    const ScopeViewList* views = AttachedOpenViewList();
    if (!views)
        return;
    for (CScopeView* view : *views) {
        if (!view->Dialogs().interactive)
            continue;
        ViewDialogs& dialogs = view->Dialogs();
        // The pointer is cleared before Close() runs, so code reached from Close() already finds
        // no dialog in this slot.
        if (dialogs.autoCount)
            std::exchange(dialogs.autoCount, nullptr)->Close();
        if (dialogs.manualCount)
            std::exchange(dialogs.manualCount, nullptr)->Close();
    }
}
