// Wires the measurement tools into the image views: the tool of each kind, the
// layer operations the view's drawing mode asks for, and the drawing of the
// layers with the tool's overlay in every view.

#include "measure/layers/LayerSet.h"
#include "measure/layers/LayerSetRender.h"
#include "measure/layers/MeasurementHooks.h"
#include "measure/layers/ObjectClipboard.h"
#include "measure/objects/Shape.h"
#include "measure/tools/DrawingTools.h"
#include "measure/tools/MeaobjTool.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <QGuiApplication>
#include <QPainter>

namespace {

void PaintLayers(QPainter& painter, CScopeView& view, const QRect& display)
{
    LayerSet* set = &view.Document()->Layers();
    if (!set->selection)
        return;
    // The painter works in the view's document pixels, where the image starts at
    // the display rectangle; objects draw relative to image pixel (0, 0).
    painter.translate(display.topLeft());
    LayerSetRender(set, &painter, false, 0, 0);
    // The tools draw in client pixels, whose image origin the selection holds.
    painter.translate(-set->selection->originX, -set->selection->originY);
    ToolForKind(g_currentShapeKind)->DrawOverlayDC(set, &painter);
    set->redraw = false;
}

bool LayersShown(const CScopeView& view)
{
    const LayerSet& set = view.Document()->Layers();
    return !set.layers.empty() || (SelectTool().ButtonDown() && SelectTool().Drag() == CSelectTool::DragBand);
}

// Qt draws only in paint events: a pending redraw brings the label rectangles that
// hit tests read up to date at once, and the paint follows.
void FlushLayerRedraw(LayerSet* set)
{
    if (!set || !set->redraw || !set->currentLayer)
        return;
    set->currentLayer->UpdateLabelRects();
    LayerSetInvalidate(set);
}

} // namespace

void InstallMeasurementTools()
{
    // Kinds whose tool is not installed yet still cancel and take the keys.
    const CTool* none = ToolForKind(0);
    for (int kind = 0; kind <= kLastShapeKind; ++kind)
        if (ToolForKind(kind) == none)
            SetTool(ToolSlotForKind(kind), &BaseMeasureTool());
    SetTool(ToolSlot::Select, &SelectTool());
    ToolEdits().measurementTypesReplaced = MeaobjTypesReplaced;
    SetTool(ToolSlot::Point, &PointTool());
    SetTool(ToolSlot::Rect, &RectTool());
    SetTool(ToolSlot::Poly, &PolyTool());
    SetTool(ToolSlot::Circle, &CircleTool());
    SetTool(ToolSlot::Angle, &AngleTool());
    SetTool(ToolSlot::Line2, &Line2Tool());
    SetTool(ToolSlot::Text, &TextTool());
    SetShapeMoveCursorSource([] { return ViewCursors()[CursorLine]; });
    SetTool(ToolSlot::Line3p, &Line3pTool());
    SetTool(ToolSlot::VLine3p, &VLine3pTool());
    SetTool(ToolSlot::HLine3p, &HLine3pTool());
    SetTool(ToolSlot::Meaobj, &MeaobjTool());
    // The views choose measurement objects from the Custom menus.
    DeclareCommandHandlers(ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST);

    LayerToolHooks& hooks = LayerTools();
    hooks.currentLayer = [](const LayerSet* set) { return set ? set->currentIndex : -1; };
    hooks.layerCount = [](const LayerSet* set) { return set ? int(set->layers.size()) : 0; };
    hooks.addLayer = [](LayerSet* set) { LayerSetAddLayer(set); };
    hooks.setCurrentLayer = [](LayerSet* set, int index) { LayerSetSetCurrentLayer(set, index); };
    hooks.toolMouseMove = [](LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) {
        ToolForKind(g_currentShapeKind)->OnMouseMove(set, view, flags, point);
    };
    hooks.endToolInteraction = EndToolInteraction;
    hooks.endAllToolInteractions = EndAllToolInteractions;
    hooks.selectAll = LayerSetSelectAll;
    hooks.clearObjectSelection = LayerSetClearSelection;
    hooks.currentLayerHasObjects = [](const LayerSet* set) {
        return set && set->currentLayer && !set->currentLayer->shapes.empty();
    };
    hooks.flushRedraw = FlushLayerRedraw;
    hooks.addScalebar = LayerSetAddScalebar;
    hooks.isDrawingObject = [] { return DrawingWindow != nullptr; };
    hooks.hasOneSelectedObject = [](const LayerSet* set) { return LayerSetGetSelectedObject(set) != nullptr; };
    hooks.zOrder = [](LayerSet* set, int step) {
        CLayer* layer = set ? set->currentLayer : nullptr;
        if (!layer)
            return;
        switch (step) {
        case ZOrderTop: layer->BringToTop(); break;
        case ZOrderBottom: layer->SendToBottom(); break;
        case ZOrderUp: layer->MoveUp(); break;
        case ZOrderDown: layer->MoveDown(); break;
        default: break;
        }
    };
    hooks.resetToolState = [](bool keepTemplate) {
        PolyTool().lastClick = QPoint(-1, -1);
        if (!keepTemplate)
            MeaobjTool().Forget();
    };
    hooks.chooseMeaobj = [](int index) { return MeaobjTool().Choose(index); };
    hooks.updateMeaobjCommand = UpdateMeaobjCommand;
    hooks.buildMeaobjMenu = BuildMeaobjMenu;
    hooks.deleteSelection = [](LayerSet* set, bool cut) {
        if (set && set->currentLayer)
            set->currentLayer->DeleteSelection(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), cut);
    };
    hooks.copySelection = [](LayerSet* set) {
        if (!set || !set->currentLayer || !set->selection)
            return;
        // Nothing selected copies the whole current layer.
        const std::vector<Shape*>& selected = set->selection->selected;
        CopySelectionToClipboard(selected.empty() ? set->currentLayer->shapes : selected, set->selection->view);
    };
    hooks.paste = [](LayerSet* set) {
        if (set && set->currentLayer)
            set->currentLayer->Paste();
    };
    hooks.clipboardHasObjects = ClipboardHasObjects;

    SetViewOverlay(ViewOverlaySlot::Layers, {LayersShown, PaintLayers});
}
