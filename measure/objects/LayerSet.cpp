/*
 * Keeps the measurement layers of an image, with the current one held both as an index and as a
 * pointer. LayerSetInit makes a set usable and puts it in the global list; LayerSetDestroy
 * reverses that and empties the set through LayerSetClear. In between, layer changes keep index
 * and pointer in step and are announced through NotifyMeasurementChange, often together with a
 * repaint request and the owner's callback. The set owns its layers and its selection, but borrows
 * the window, the context and the image.
 */
#include "measure/objects/LayerSet.h"

#include "core/BrandInfo.h"
#include "core/Md5.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "platform/MessageBox.h"

#include <QAbstractScrollArea>
#include <QIODevice>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstring>


namespace {

// The callback is optional. It receives the owner window rather than the set, so a receiver that
// needs the set has to look it up, for example with FindLayerSet.
void CallChangeCallback(LayerSet* set)
{
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
}

// Rejects a null set too, so callers may index the layers right after it. With three layers, 0 to
// 2 pass, while 3 and -1, the value for no current layer, fail.
bool ValidIndex(const LayerSet* set, int index)
{
    return set && index >= 0 && index < int(set->layers.size());
}

} // namespace

LayerSet::~LayerSet()
{
    // A selection exists from LayerSetInit until LayerSetDestroy, so it marks a set that still
    // stands in LayerSetList and has to leave it. Without one there are just the layers to free.
    if (selection) {
        LayerSetDestroy(this);
        return;
    }
    for (CLayer* layer : layers)
        delete layer;
}

// The list holds plain pointers and does not own the sets, so a set has to leave it before its
// memory goes.
std::vector<LayerSet*>& LayerSetList()
{
    static std::vector<LayerSet*> list;
    return list;
}

void LayerSetInvalidate(LayerSet* set)
{
    if (!set)
        return;
    // Set before the window is checked, so a set without a window still remembers that it needs
    // drawing.
    set->redraw = true;
    if (!set->ownerWindow)
        return;
    // A view draws its picture in its viewport, which repaints on its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(set->ownerWindow))
        area->viewport()->update();
    else
        set->ownerWindow->update();
}

void LayerSetFlushRedraw(LayerSet* set)
{
    if (!set || !set->redraw || !set->currentLayer)
        return;
    // Just the current layer gets fresh label rectangles. The redraw flag stays raised, since the
    // call below sets it again.
    set->currentLayer->UpdateLabelRects();
    LayerSetInvalidate(set);
}

// --- Life of a set -------------------------------------------------------------

void LayerSetInit(LayerSet* set, QWidget* ownerWindow, LayerSetChangeCallback changeCallback,
                  MeasurementContext* context)
{
    if (!set)
        return;
    set->ownerWindow = ownerWindow;
    set->context = context;
    set->image = nullptr;
    set->changeCallback = changeCallback;
    // Drops the pointers without freeing the layers, so the set must hold none when it is
    // initialised.
    set->layers.clear();
    set->currentLayer = nullptr;
    set->currentIndex = -1;
    set->imageRect = ShapeRect();
    set->resolution = 0.0;
    set->storedValue = 0;
    set->redraw = true;
    delete set->selection;
    set->selection = new ShapeSelection;
    set->selection->view = ownerWindow;
    set->selection->set = set;
    // Raised before the set joins the list: a receiver that walks LayerSetList does not find it
    // yet.
    NotifyMeasurementChange(set, MC_CREATED, set);
    LayerSetList().push_back(set);
}

void LayerSetDestroy(LayerSet* set)
{
    if (!set)
        return;
    // With the log on, a closing set appends its objects.
    if (const MeasurementContext::CsvLog& log = ContextOf(set).csvLog; log.on) {
        std::vector<Shape*> all;
        for (const CLayer* layer : set->layers)
            all.insert(all.end(), layer->shapes.begin(), layer->shapes.end());
        if (!all.empty())
            AppendShapesToCsvLog(log.path, all);
    }
    // Deletes the shapes, so the log above has to be written first.
    LayerSetClear(set);
    delete set->selection;
    // The null tells the destructor that the teardown is done; otherwise it would come here again.
    set->selection = nullptr;
    auto& list = LayerSetList();
    list.erase(std::remove(list.begin(), list.end(), set), list.end());
    set->layers.clear();
}

void LayerSetClear(LayerSet* set)
{
    if (!set)
        return;
    // The set gives up the active role while its layers still exist, and receivers of MC_CLEARED
    // can still read them too. Deleting comes last.
    if (ActiveLayerSet() == set)
        MakeLayerSetActive(nullptr);
    NotifyMeasurementChange(set, MC_CLEARED, set);
    set->currentIndex = -1;
    set->currentLayer = nullptr;
    // Objects are selected by pointer: forget them before they go.
    if (ShapeSelection* selection = set->selection) {
        selection->enabled = 0;
        selection->hotPart = -1;
        selection->focusIndex = -1;
        selection->selected.clear();
    }
    while (!set->layers.empty()) {
        delete set->layers.back();
        set->layers.pop_back();
    }
}

LayerSet* FindLayerSet(QWidget* window)
{
    // A set without a window stores null as its owner, so a null argument would otherwise match
    // the first such set.
    if (!window)
        return nullptr;
    // A handful of images are open: the list is short enough to search each time,
    // and a search cannot answer for a window that has gone.
    for (LayerSet* set : LayerSetList())
        if (set->ownerWindow == window)
            return set;
    return nullptr;
}

// --- Layers ----------------------------------------------------------------------

CLayer* LayerSetAddLayer(LayerSet* set, const QString& name)
{
    if (!set)
        return nullptr;
    auto* layer = new CLayer(set, name);
    set->layers.push_back(layer);
    // The new layer stands last: with two layers present it gets index 2. It is announced before
    // it becomes current, so MC_LAYER_ADDED comes ahead of MC_CURRENT_LAYER.
    const int index = int(set->layers.size()) - 1;
    NotifyMeasurementChange(set, MC_LAYER_ADDED, &index);
    LayerSetSetCurrentLayer(set, index);
    return layer;
}

// The caller holds the layer until it is put into the set's layers; from then on the set deletes
// it.
CLayer* LayerSetNewLayer(LayerSet* set)
{
    return new CLayer(set);
}

void LayerSetSetCurrentLayer(LayerSet* set, int index)
{
    if (!set || index == set->currentIndex)
        return;
    // Done before the current layer changes, so the call still works against the old one.
    if (set->currentLayer && set->selection && !set->selection->selected.empty())
        ShapeSelectionSelect(set->selection, {nullptr, true, false, false});
    const int old = set->currentIndex;
    if (ValidIndex(set, index)) {
        set->currentIndex = index;
        set->currentLayer = set->layers[std::size_t(index)];
        // A hidden layer is revealed when it becomes current, and LayerSetToggleLayerVisible
        // refuses to hide it afterwards.
        set->currentLayer->visible = true;
    } else {
        set->currentIndex = -1;
        set->currentLayer = nullptr;
    }
    LayerSetInvalidate(set);
    CallChangeCallback(set);
    // Old index first, new one second. With layer 2 current, an index of 9 gives {2, -1}.
    const MeasureIndexPair change{old, set->currentIndex};
    NotifyMeasurementChange(set, MC_CURRENT_LAYER, &change);
}

bool LayerSetDeleteLayer(LayerSet* set, int index, bool interactive)
{
    if (!set)
        return false;
    if (set->layers.empty()) {
        if (interactive)
            AfxMessageBox(parlo_string(QStringLiteral("ids_only1layer")), MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!ValidIndex(set, index))
        return false;
    // Refusing the current layer keeps currentLayer from pointing at a deleted object; the caller
    // has to switch first. A lone layer that is current is thereby kept as well.
    if (index == set->currentIndex) {
        if (interactive)
            AfxMessageBox(parlo_string(QStringLiteral("ids_removecurrent")), MB_OK | MB_ICONSTOP);
        return false;
    }
    if (interactive
        && AfxMessageBox(parlo_string(QStringLiteral("ids_removelayer")), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    delete set->layers[std::size_t(index)];
    set->layers.erase(set->layers.begin() + index);
    // Layers behind the deleted one move down by one. With layer 3 current, deleting layer 1 makes
    // it layer 2, while currentLayer still points to the same object.
    if (set->currentIndex > index)
        --set->currentIndex;
    LayerSetInvalidate(set);
    const MeasureIndexPair change{index, interactive ? 1 : 0};
    NotifyMeasurementChange(set, MC_LAYER_REMOVED, &change);
    CallChangeCallback(set);
    return true;
}

CLayer* LayerSetGetLayer(const LayerSet* set, int index)
{
    return ValidIndex(set, index) ? set->layers[std::size_t(index)] : nullptr;
}

bool LayerSetIsLayerVisible(const LayerSet* set, int index)
{
    return ValidIndex(set, index) && set->layers[std::size_t(index)]->visible;
}

void LayerSetToggleLayerVisible(int index)
{
    LayerSet* set = ActiveLayerSet();
    // ValidIndex also covers the case of no active set, before the set is read.
    if (!ValidIndex(set, index) || index == set->currentIndex)
        return;
    CLayer* layer = set->layers[std::size_t(index)];
    layer->visible = !layer->visible;
    LayerSetInvalidate(set);
    CallChangeCallback(set);
    NotifyMeasurementChange(set, MC_LAYER_VISIBILITY, &index);
}

QString GetBackgroundLayerName()
{
    static const QString name = parlo_string(QStringLiteral("ids_layerbackground"));
    return name;
}

bool LayerSetFindLayerByName(const LayerSet* set, const QString& name, int& index)
{
    // A layer that itself carries the background text is found first. Without a match the index is
    // negative in both cases and so fails ValidIndex.
    if (set)
        for (std::size_t i = 0; i < set->layers.size(); ++i)
            if (set->layers[i]->name == name) {
                index = int(i);
                return true;
            }
    index = name == GetBackgroundLayerName() ? -1 : -2;
    return false;
}

std::uint32_t LayerSetLayerCount(const LayerSet* set)
{
    return set ? std::uint32_t(set->layers.size()) : 0;
}

// --- Objects -----------------------------------------------------------------------

void LayerSetAddShape(LayerSet* set, Shape* shape)
{
    if (!set || !set->currentLayer || !shape)
        return;
    set->currentLayer->AddShape(shape);
    CallChangeCallback(set);
}

int LayerSetCountShapes(const LayerSet* set)
{
    int count = 0;
    if (set)
        for (const CLayer* layer : set->layers)
            count += int(layer->shapes.size());
    return count;
}

bool LayerSetCurrentLayerHasObjects(const LayerSet* set)
{
    return set && set->currentLayer && !set->currentLayer->shapes.empty();
}

// --- Geometry ------------------------------------------------------------------------

void LayerSetSetImageRect(LayerSet* set, const ShapeRect& rect)
{
    const ShapeRect normalised = rect.Normalized();
    // An empty rectangle is ignored and the old one stays in force.
    if (!set || normalised.IsEmpty())
        return;
    set->imageRect = normalised;
    NotifyMeasurementChange(set, MC_IMAGE_RECT, &set->imageRect);
}

void LayerSetSetResolution(LayerSet* set, double resolution)
{
    if (!set)
        return;
    set->resolution = resolution;
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_RESOLUTION, set);
}

void LayerSetSetImage(LayerSet* set, const PackedDib* image)
{
    if (!set)
        return;
    // The set stores the pointer and frees nothing, so the image has to outlive its use here.
    set->image = image;
    // Each object gets -1, which no real count can be, so figures from the former image do not
    // pass for figures of this one.
    for (CLayer* layer : set->layers)
        for (Shape* shape : layer->shapes)
            shape->intensity.count = -1;
    NotifyMeasurementChange(set, MC_IMAGE, nullptr);
}

void LayerSetOffsetShapes(LayerSet* set, int dx, int dy)
{
    if (!set || set->layers.empty() || (dx == 0 && dy == 0))
        return;
    // Hidden layers shift as well, so their objects still fit the image when shown again. Line2
    // subtracts the offset: with dx 10, a point at x 25 goes to 15. The image rectangle is left to
    // the caller.
    for (CLayer* layer : set->layers)
        for (Shape* shape : layer->shapes)
            shape->ShiftOrigin(dx, dy);
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_OFFSET, set);
}

void LayerSetSetZoom(LayerSet* set, int num, int den)
{
    if (!set || !set->selection)
        return;
    // The two numbers form a fraction: 1 and 2 give half size. Line2::HitTestLabel divides by that
    // fraction, so neither may be zero.
    set->selection->zoomNum = num;
    set->selection->zoomDen = den;
    // Raises the flag alone and asks for no paint, unlike LayerSetInvalidate.
    set->redraw = true;
}

void LayerSetSetOrigin(LayerSet* set, int originX, int originY)
{
    if (!set || !set->selection)
        return;
    set->selection->originX = originX;
    set->selection->originY = originY;
}
