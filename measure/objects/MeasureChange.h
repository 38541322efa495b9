#pragma once
// The one hub every change of layers, objects, selection, calibration or display
// settings goes through. It keeps the layer list, the measurement list and the
// property pane in step with the active layer set, then announces the change
// through MeasurementNotifier, which the application connects.
//
// The panes live above the layers: each registers a small receiver here while its
// window exists, and the hub applies the "active set only" and "pane visible"
// rules before it calls them.

#include <functional>

class QWidget;
struct LayerSet;

enum MeasureChange : int
{
    MC_CLEARED = 0,
    MC_CREATED = 1,
    MC_LOADED = 2,
    MC_RESOLUTION = 3,
    MC_IMAGE_RECT = 4,
    MC_LAYER_ADDED = 5,
    MC_LAYER_REMOVED = 6,
    MC_LAYER_VISIBILITY = 7,
    MC_CURRENT_LAYER = 8,
    MC_ZORDER = 9,
    MC_OBJECT_ADDED = 10,
    MC_OBJECT_REMOVED = 11,
    MC_RESULTS = 12,
    MC_PROPERTY = 13,
    MC_SELECTION = 14,
    MC_SELECTION_NONEMPTY = 15,
    MC_LABELS = 16,
    MC_UNIT_TABLE = 17,
    MC_UNIT = 18,
    MC_ANGLE_UNIT = 19,
    MC_DECIMALS = 20,
    MC_ANGLE_DISPLAY = 21,
    MC_IMAGE = 22,
    MC_OFFSET = 24,
    MC_VALUES = 25,
    MC_MEAOBJ_DONE = 27,
    MC_SHOW_SUBOBJ = 28,
    MC_LAYERS_CLEARED = 30,
};

// The detail of object changes, valid during the call only.
struct MeasureChangeInfo
{
    int flag = 0;              // code 12: the keep-caches argument; otherwise 0
    int count = 0;             // objects concerned
    int layerIndex = -1;       // -1: not one layer
    const int* indices = nullptr; // `count` positions in that layer, or none
};

// The detail of MC_CURRENT_LAYER ({old, new}) and MC_LAYER_REMOVED ({index,
// interactive}).
struct MeasureIndexPair
{
    int first = -1;
    int second = -1;
};

// What the layer pane's list does on a change.
class LayerListReceiver
{
public:
    virtual ~LayerListReceiver() = default;
    virtual void RebuildAllRows() = 0;
    // A row appended for a new layer, then rows 1 to the last redrawn.
    virtual void AppendRow() = 0;
    // The last row deleted, every row's selection state cleared, rows 1 to the
    // last redrawn.
    virtual void RemoveLastRow() = 0;
    virtual void RedrawAllRows() = 0;
};

// What the measurement pane's list does on a change.
class MeasureListReceiver
{
public:
    virtual ~MeasureListReceiver() = default;
    virtual void RebuildAllRows() = 0;
    virtual void RedrawAllRows() = 0;
    // Rows appended or removed at the end to match the current layer, then all
    // redrawn.
    virtual void AdjustRowCount() = 0;
    // The rows of the listed objects (all rows without positions), and with flag 0
    // the statistic rows after them.
    virtual void RedrawShapeRows(const MeasureChangeInfo* info) = 0;
    virtual void TrackSelectedShape() = 0;
};

// What the property pane does on a change.
class PropertyPaneReceiver
{
public:
    virtual ~PropertyPaneReceiver() = default;
    virtual bool IsPaneVisible() const = 0;
    virtual void RebuildFromSelection() = 0;
    // The pane's reaction to any other code while it is visible.
    virtual void Refresh(int code, const void* detail) = 0;
};

// A pane registers while its window exists and passes null when it goes.
void RegisterLayerListReceiver(LayerListReceiver* receiver);
void RegisterMeasureListReceiver(MeasureListReceiver* receiver);
void RegisterPropertyPaneReceiver(PropertyPaneReceiver* receiver);
LayerListReceiver* RegisteredLayerList();
MeasureListReceiver* RegisteredMeasureList();
PropertyPaneReceiver* RegisteredPropertyPane();
// A pane that makes its list on demand installs how to make it; the hub makes the
// list before it would tell a list that is not registered. Empty: none waits.
void SetLayerListMaker(const void* owner, std::function<void()> make);
void SetMeasureListMaker(const void* owner, std::function<void()> make);
const std::function<void()>& LayerListMaker();
const std::function<void()>& MeasureListMaker();
// A pane that goes takes its maker with it, but not one a newer pane installed.
void ForgetLayerListMaker(const void* owner);
void ForgetMeasureListMaker(const void* owner);
// A list that goes: it leaves when it is the registered one.
void ForgetLayerListReceiver(const LayerListReceiver* receiver);
void ForgetMeasureListReceiver(const MeasureListReceiver* receiver);

// True while a measurement-object definition is being drawn: the measurement list
// then leaves new objects and their values alone until the definition is done.
extern bool MeaobjDefinitionActive;

// Announces a change. `detail` is what the code's table says (the set, an index,
// a MeasureIndexPair, a MeasureChangeInfo, ...) or null.
void NotifyMeasurementChange(LayerSet* set, int code, const void* detail);

// The property pane's part of a change (the hub's step for it, also taken by the
// changes that bypass the hub): codes 0, 1, 2 and 30 rebuild it from the selection
// even while it is hidden; every other code reaches it only while it is visible.
void RefreshPropertyPane(int code, const void* detail = nullptr);

// Makes the layer set of a view window the active one (none for null); raises no
// change. Does nothing in the astronomy edition.
void SetActiveLayerSet(QWidget* window);
LayerSet* ActiveLayerSet();
// Sets the active set as it stands, without the panes (a block loaded into a set,
// a set cleared).
void MakeLayerSetActive(LayerSet* set);

// The layer pane's two clear commands on the active set: asks first, then empties
// every layer (objectsOnly) or removes them all.
void ClearLayersCommand(bool objectsOnly);
