/*
 * Leads a measurement kind to the tool that draws it and answers questions about a layer set. A
 * kind maps to a slot and the slot to a registered tool, with the base tool standing in for an
 * empty slot. The kind is stored before its signal goes out, so a receiver that asks for the
 * current tool gets the new one.
 */
#include "view/ViewTools.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"

void CTool::OnLButtonDown(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint&) {}
void CTool::OnLButtonUp(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint&) {}
void CTool::OnMouseMove(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint&) {}
void CTool::OnRButtonDown(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint&) {}
void CTool::OnRButtonUp(LayerSet*, QWidget*, Qt::KeyboardModifiers, const QPoint&) {}
bool CTool::OnKeyDown(LayerSet*, QWidget*, int, int, Qt::KeyboardModifiers) { return false; }
void CTool::DrawOverlayDC(LayerSet*, QPainter*) {}

ToolSlot ToolSlotForKind(int kind)
{
    // Several kinds share a tool: 5 and 26 both reach Rect. The initial kind 0 falls to Base.
    switch (kind) {
    case 1: return ToolSlot::Select;
    case 2: return ToolSlot::Point;
    case 3: case 4: return ToolSlot::Angle;
    case 5: case 6: case 7: case 19: case 20: case 26: return ToolSlot::Rect;
    case 8: case 24: case 25: case 30: case 31: case 32: case 33: case 34: case 37: return ToolSlot::Poly;
    case 9: return ToolSlot::Text;
    case 10: case 11: case 18: case 23: case 35: case 38: case 39: case 40: case 41: return ToolSlot::Line2;
    case 12: case 13: case 14: case 15: case 16: case 17: case 21: case 22: case 36: return ToolSlot::Circle;
    case 27: return ToolSlot::Line3p;
    case 28: return ToolSlot::VLine3p;
    case 29: return ToolSlot::HLine3p;
    case 42: return ToolSlot::Meaobj;
    default: return ToolSlot::Base;
    }
}

void ToolChoice::ChooseKind(int kind)
{
    m_kind = kind;
    emit kindChosen(kind);
}

void ToolChoice::CancelAction()
{
    emit actionCancelled();
}

void ToolChoice::SetTool(ToolSlot slot, CTool* tool)
{
    // The pointer is not owned, so the tool must outlive its use here; null empties the slot.
    m_tools[std::size_t(slot)] = tool;
}

CTool* ToolChoice::ToolForKind(int kind)
{
    CTool* tool = m_tools[std::size_t(ToolSlotForKind(kind))];
    return tool ? tool : &m_base;
}

int LayerSetCurrentLayer(const LayerSet* set)
{
    return set ? set->currentIndex : -1;
}

int LayerSetLayerTotal(const LayerSet* set)
{
    return set ? int(set->layers.size()) : 0;
}

void LayerSetAddDefaultLayer(LayerSet* set)
{
    LayerSetAddLayer(set);
}

void LayerSetMakeLayerCurrent(LayerSet* set, int index)
{
    LayerSetSetCurrentLayer(set, index);
}

bool LayerSetSelectionEmpty(const LayerSet* set)
{
    // A missing set or selection counts as empty, so callers need no null test first.
    return !set || !set->selection || set->selection->selected.empty();
}

bool IsDrawingMeasurementObject()
{
    return DrawingWindow != nullptr;
}
