// Wires the measurement tools into the image views: the tool of each kind, what
// the view's drawing mode and its Layer and Custom commands ask of the tools, and
// the drawing of the layers with the tool's overlay in every view.

#include "measure/objects/LayerSet.h"
#include "measure/objects/LayerSetRender.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/tools/DrawingTools.h"
#include "measure/tools/MeaobjTool.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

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

// What the views ask of the tools and the layer dialogs.
class MeasurementToolsOfViews final : public IMeasurementTools
{
public:
    bool ChooseMeaobj(int index) override { return MeaobjTool().Choose(index); }
    void UpdateMeaobjCommand(LayerSet* set, CommandUi& ui, bool markActive) override
    {
        ::UpdateMeaobjCommand(set, ui, markActive);
    }
    void LayerMenuCommand(LayerSet* set, QWidget* frame, unsigned id) override { RunLayerMenuCommand(set, frame, id); }
};

} // namespace

void InstallMeasurementTools()
{
    // Kinds whose tool is not installed yet still cancel and take the keys.
    const CTool* none = ToolForKind(0);
    for (int kind = 0; kind <= kLastShapeKind; ++kind)
        if (ToolForKind(kind) == none)
            SetTool(ToolSlotForKind(kind), &BaseMeasureTool());
    SetTool(ToolSlot::Select, &SelectTool());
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

    static MeasurementToolsOfViews tools;
    SetMeasurementTools(&tools);
    // Connected once per process, as the tools are installed once.
    static const bool connected = [] {
        DrawingModeNotifier& drawing = DrawingModeNotifier::Instance();
        QObject::connect(&drawing, &DrawingModeNotifier::kindChosen, [](int kind) {
            PolyTool().lastClick = QPoint(-1, -1);
            if (ToolSlotForKind(kind) != ToolSlot::Meaobj)
                MeaobjTool().Forget();
        });
        QObject::connect(&drawing, &DrawingModeNotifier::actionCancelled, &EndAllToolInteractions);
        QObject::connect(&MeasurementNotifier::Instance(), &MeasurementNotifier::typesReplaced, &MeaobjTypesReplaced);
        return true;
    }();
    (void)connected;

    SetViewOverlay(ViewOverlaySlot::Layers, {LayersShown, PaintLayers});
}
