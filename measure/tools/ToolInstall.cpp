// Wires the measurement tools into the image views: the tool of each kind, what
// the view's drawing mode and its Layer and Custom commands ask of the tools, and
// the drawing of the layers with the tool's overlay in every view.

#include "measure/tools/MeasureToolSet.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/LayerSetRender.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "measure/panes/LayerDialogs.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <QPainter>

#include <algorithm>

namespace {

bool HasLayerToEnd(const LayerSet* set)
{
    return set && set->currentLayer && set->selection;
}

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
    view.Tools().CurrentTool()->DrawOverlayDC(set, &painter);
    set->redraw = false;
}

bool LayersShown(const CScopeView& view, const CSelectTool& select)
{
    const LayerSet& set = view.Document()->Layers();
    return !set.layers.empty() || (select.ButtonDown() && select.Drag() == CSelectTool::DragBand);
}

// What the views ask of the tools and the layer dialogs.
class MeasurementToolsOfViews final : public IMeasurementTools
{
public:
    MeasurementToolsOfViews(CMeaobjTool& meaobj, const MsmFileChooser& msmFiles) : m_meaobj(meaobj), m_msmFiles(msmFiles)
    {
    }

    bool ChooseMeaobj(int index) override { return m_meaobj.Choose(index); }
    void UpdateMeaobjCommand(LayerSet* set, CommandUi& ui, bool markActive) override
    {
        ::UpdateMeaobjCommand(*m_meaobj.tables, set, ui, markActive ? m_meaobj.Definition() : nullptr);
    }
    void BuildMeaobjMenu(QMenu* menu, LayerSet* set, bool markActive) override
    {
        ::BuildMeaobjMenu(*m_meaobj.tables, menu, set, markActive ? m_meaobj.Definition() : nullptr);
    }
    void LayerMenuCommand(LayerSet* set, QWidget* frame, unsigned id) override
    {
        RunLayerMenuCommand(set, frame, id, m_msmFiles);
    }

private:
    CMeaobjTool& m_meaobj;
    const MsmFileChooser& m_msmFiles;
};

} // namespace

MeasureToolSet::MeasureToolSet(ToolChoice& choice, const MeasurementCursors& cursors, const MeasureTableSet& tables)
    : m_choice(choice),
      m_cursors(cursors),
      m_tables(tables),
      m_all{&base, &select, &point, &rect, &poly, &circle, &angle, &line2, &text, &line3p, &hline3p, &vline3p, &meaobj},
      m_ofViews(std::make_unique<MeasurementToolsOfViews>(meaobj, m_msmFiles))
{
    for (CMeasureTool* tool : m_all)
        tool->owner = this;
    meaobj.tables = &m_tables;
    // Kinds without a tool of their own still cancel and take the keys.
    m_choice.SetTool(ToolSlot::Base, &base);
    m_choice.SetTool(ToolSlot::Select, &select);
    m_choice.SetTool(ToolSlot::Point, &point);
    m_choice.SetTool(ToolSlot::Rect, &rect);
    m_choice.SetTool(ToolSlot::Poly, &poly);
    m_choice.SetTool(ToolSlot::Circle, &circle);
    m_choice.SetTool(ToolSlot::Angle, &angle);
    m_choice.SetTool(ToolSlot::Line2, &line2);
    m_choice.SetTool(ToolSlot::Text, &text);
    m_choice.SetTool(ToolSlot::Line3p, &line3p);
    m_choice.SetTool(ToolSlot::VLine3p, &vline3p);
    m_choice.SetTool(ToolSlot::HLine3p, &hline3p);
    m_choice.SetTool(ToolSlot::Meaobj, &meaobj);
    // The views choose measurement objects from the Custom menus.
    DeclareCommandHandlers(ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST);
    SetMeasurementTools(m_ofViews.get());

    // The connections end with the set.
    connect(&m_choice, &ToolChoice::kindChosen, this, [this](int kind) {
        poly.lastClick = QPoint(-1, -1);
        if (ToolSlotForKind(kind) != ToolSlot::Meaobj)
            meaobj.Forget();
    });
    connect(&m_choice, &ToolChoice::actionCancelled, this, [this] { EndAllInteractions(); });
    connect(&MeasurementNotifier::Instance(), &MeasurementNotifier::typesReplaced, this,
            [this] { MeaobjTypesReplaced(meaobj); });

    SetViewOverlay(ViewOverlaySlot::Layers,
                   {[this](const CScopeView& view) { return LayersShown(view, select); }, PaintLayers});
}

MeasureToolSet::~MeasureToolSet()
{
    // A definition being drawn ends with its tool; an object half drawn stays, and
    // its window no longer shuts out the others.
    meaobj.Forget();
    if (std::any_of(m_all.begin(), m_all.end(), [](const CMeasureTool* tool) { return tool->pending; }))
        DrawingWindow = nullptr;
    // The views fall back to the base tool, which does nothing, and draw no layers.
    SetViewOverlay(ViewOverlaySlot::Layers, {});
    if (MeasurementTools() == m_ofViews.get())
        SetMeasurementTools(nullptr);
    for (int slot = 0; slot < int(ToolSlot::Count); ++slot)
        m_choice.SetTool(ToolSlot(slot), nullptr);
}

void MeasureToolSet::EndInteraction(LayerSet* set)
{
    if (!HasLayerToEnd(set))
        return;
    select.EndInteraction(set);
    point.pending = nullptr;
    for (CMeasureTool* tool : m_all) {
        if (tool == &point || !tool->pending)
            continue;
        if (set->currentLayer->IndexOfShape(tool->pending) < 0)
            continue;
        Shape* doomed = tool->pending;
        set->currentLayer->RemoveShape(doomed);
        tool->pending = nullptr;
    }
    if (meaobj.definition)
        MeaobjEndInteraction(meaobj, set);
}

void MeasureToolSet::EndAllInteractions()
{
    // Ending may remove objects and raise changes: walk a copy of the list.
    const std::vector<LayerSet*> sets = LayerSetList();
    for (LayerSet* set : sets)
        EndInteraction(set);
}
