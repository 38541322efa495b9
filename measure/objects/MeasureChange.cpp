/*
 * Routes changes in layer sets to the panes that show them. NotifyMeasurementChange works out
 * whether the changed set is the active one, passes the code to the layer list, the measurement
 * list and the property pane in that order, and announces it last. SetActiveLayerSet switches the
 * active set and updates the panes directly, without an announcement. The active set and the
 * registered receivers are plain file-level pointers that are not owned here, so a receiver has to
 * be withdrawn before it is destroyed.
 */
#include "measure/objects/MeasureChange.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "platform/MessageBox.h"

bool MeaobjDefinitionActive = false;

namespace {

// Null while no set is active. A change counts as active only when its set has this very address.
LayerSet* g_activeSet = nullptr;
LayerListReceiver* g_layerList = nullptr;
MeasureListReceiver* g_measureList = nullptr;
// How a pane makes its list, and the pane that installed it.
struct ListMaker
{
    const void* owner = nullptr;
    std::function<void()> make;
};
ListMaker g_makeLayerList;
ListMaker g_makeMeasureList;
PropertyPaneReceiver* g_propertyPane = nullptr;

// The three codes that replace the whole content rebuild the rows whatever set they come from;
// changes to single layers count only for the active set. Codes not listed here leave the layer
// list as it is.
void ReactLayerList(LayerListReceiver* list, int code, bool active)
{
    switch (code) {
    case MC_CLEARED:
    case MC_LAYERS_CLEARED:
    case MC_LOADED:
        list->RebuildAllRows();
        break;
    case MC_LAYER_ADDED:
        if (active)
            list->AppendRow();
        break;
    case MC_LAYER_REMOVED:
        if (active)
            list->RemoveLastRow();
        break;
    case MC_LAYER_VISIBILITY:
    case MC_CURRENT_LAYER:
        if (active)
            list->RedrawAllRows();
        break;
    default:
        break;
    }
}

void ReactMeasureList(MeasureListReceiver* list, int code, bool active, const void* detail)
{
    switch (code) {
    case MC_CLEARED:
    case MC_LAYERS_CLEARED:
    case MC_LOADED:
    case MC_CURRENT_LAYER:
    case MC_SHOW_SUBOBJ:
        list->RebuildAllRows();
        break;
    case MC_RESOLUTION:
    case MC_ZORDER:
    case MC_OFFSET:
        if (active)
            list->RedrawAllRows();
        break;
    // While a definition is being drawn its objects are added without touching the rows.
    // MC_MEAOBJ_DONE does not test the flag, so the row count catches up there in one step.
    case MC_OBJECT_ADDED:
        if (active && !MeaobjDefinitionActive)
            list->AdjustRowCount();
        break;
    case MC_OBJECT_REMOVED:
    case MC_MEAOBJ_DONE:
        if (active)
            list->AdjustRowCount();
        break;
    // The cast is unchecked: whoever raises one of these two codes must pass a MeasureChangeInfo
    // or null as the detail.
    case MC_RESULTS:
    case MC_VALUES:
        if (active && !MeaobjDefinitionActive)
            list->RedrawShapeRows(static_cast<const MeasureChangeInfo*>(detail));
        break;
    case MC_SELECTION:
        if (active)
            list->TrackSelectedShape();
        break;
    // These codes redraw without asking for the active set, so they also work when the change is
    // raised with a null set.
    case MC_LABELS:
    case MC_UNIT_TABLE:
    case MC_UNIT:
    case MC_ANGLE_UNIT:
    case MC_DECIMALS:
    case MC_IMAGE:
        list->RedrawAllRows();
        break;
    default:
        break;
    }
}

// The lists, made first when a pane still waits to make them.
LayerListReceiver* LayerList()
{
    // The maker is expected to register the list it makes. The pointer is read again afterwards,
    // so the result is still null when the maker registered nothing.
    if (!g_layerList && g_makeLayerList.make)
        g_makeLayerList.make();
    return g_layerList;
}

MeasureListReceiver* MeasureList()
{
    if (!g_measureList && g_makeMeasureList.make)
        g_makeMeasureList.make();
    return g_measureList;
}

} // namespace

void SetLayerListMaker(const void* owner, std::function<void()> make) { g_makeLayerList = {owner, std::move(make)}; }
void SetMeasureListMaker(const void* owner, std::function<void()> make) { g_makeMeasureList = {owner, std::move(make)}; }
const std::function<void()>& LayerListMaker() { return g_makeLayerList.make; }
const std::function<void()>& MeasureListMaker() { return g_makeMeasureList.make; }

void ForgetLayerListMaker(const void* owner)
{
    if (g_makeLayerList.owner == owner)
        g_makeLayerList = {};
}

void ForgetMeasureListMaker(const void* owner)
{
    if (g_makeMeasureList.owner == owner)
        g_makeMeasureList = {};
}

void ForgetLayerListReceiver(const LayerListReceiver* receiver)
{
    if (g_layerList == receiver)
        g_layerList = nullptr;
}

void ForgetMeasureListReceiver(const MeasureListReceiver* receiver)
{
    if (g_measureList == receiver)
        g_measureList = nullptr;
}

void RegisterLayerListReceiver(LayerListReceiver* receiver) { g_layerList = receiver; }
void RegisterMeasureListReceiver(MeasureListReceiver* receiver) { g_measureList = receiver; }
void RegisterPropertyPaneReceiver(PropertyPaneReceiver* receiver) { g_propertyPane = receiver; }
LayerListReceiver* RegisteredLayerList() { return LayerList(); }
MeasureListReceiver* RegisteredMeasureList() { return MeasureList(); }
PropertyPaneReceiver* RegisteredPropertyPane() { return g_propertyPane; }

void RefreshPropertyPane(int code, const void* detail)
{
    PropertyPaneReceiver* pane = g_propertyPane;
    if (!pane)
        return;
    // Clearing, creating and loading a set rebuild the pane whether it shows or not.
    if (code == MC_CLEARED || code == MC_CREATED || code == MC_LOADED || code == MC_LAYERS_CLEARED) {
        pane->RebuildFromSelection();
        return;
    }
    if (pane->IsPaneVisible())
        pane->Refresh(code, detail);
}

LayerSet* ActiveLayerSet() { return g_activeSet; }
void MakeLayerSetActive(LayerSet* set) { g_activeSet = set; }

// A null set is let through: it is never active, so only the reactions without an active test run,
// and the announcement carries a null window.
void NotifyMeasurementChange(LayerSet* set, int code, const void* detail)
{
    // A set built only to be written has no window and nothing to show.
    if (LoadingMsm || (set && (!set->selection || !set->selection->view)))
        return;
    // This has to come before the active test below, so that a set just loaded already counts as
    // active for its own change.
    if (code == MC_LOADED)
        g_activeSet = set;
    const bool active = set && g_activeSet && set == g_activeSet;
    if (LayerListReceiver* layers = LayerList())
        ReactLayerList(layers, code, active);
    if (MeasureListReceiver* measures = MeasureList())
        ReactMeasureList(measures, code, active, detail);
    RefreshPropertyPane(code, detail);
    AnnounceMeasurementChange(code, set ? set->ownerWindow : nullptr, detail);
}

void SetActiveLayerSet(QWidget* window)
{
    LayerSet* set = FindLayerSet(window);
    // Runs even when the set is already active, since the early return comes after it.
    if (set)
        LayerSetShowSelection(set);
    if (set == g_activeSet)
        return;
    // Assigned before the lists rebuild, so that code asking for the active set during the rebuild
    // gets the new one.
    g_activeSet = set;
    if (LayerListReceiver* layers = LayerList())
        layers->RebuildAllRows();
    if (MeasureListReceiver* measures = MeasureList()) {
        measures->RebuildAllRows();
        measures->TrackSelectedShape();
    }
    if (g_propertyPane && g_propertyPane->IsPaneVisible())
        g_propertyPane->RebuildFromSelection();
}

void ClearLayersCommand(bool objectsOnly)
{
    LayerSet* set = g_activeSet;
    if (!set)
        return;
    const QString question = parlo_string(objectsOnly ? QStringLiteral("ids_layerclearobj")
                                                      : QStringLiteral("ids_layerclear"));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Selected objects are about to go.
    if (ShapeSelection* selection = set->selection) {
        selection->hotPart = -1;
        selection->focusIndex = -1;
        selection->selected.clear();
    }
    // With objectsOnly the layers stay and so does the current layer. Otherwise the layers are
    // deleted from the back, each pointer leaving the vector right after its layer, and the
    // current layer is reset because it pointed to one of them.
    if (objectsOnly) {
        for (CLayer* layer : set->layers)
            layer->Clear();
    } else {
        while (!set->layers.empty()) {
            delete set->layers.back();
            set->layers.pop_back();
        }
        set->currentIndex = -1;
        set->currentLayer = nullptr;
    }
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
    // Both variants raise the same code, which rebuilds both lists and the property pane.
    NotifyMeasurementChange(set, MC_LAYERS_CLEARED, nullptr);
    LayerSetInvalidate(set);
}
