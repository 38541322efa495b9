/*
 * Holds a layer's objects and groups, and adds, finds, draws and destroys them. Single, listed and
 * selected deletions all end in DeleteShape, which only updates the layer; its callers see to the
 * selection, the repaint and the change notice. They drop an object from the selection before
 * destroying it and take list positions before the list shrinks. Clear goes its own way and
 * notifies nobody. Objects are matched by pointer alone.
 */
#include "measure/objects/Layer.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/ObjectClipboard.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeLabels.h"
#include "platform/MessageBox.h"

#include <QGuiApplication>

#include <algorithm>

CLayer::CLayer(LayerSet* set_, const QString& name_)
    : displayName(parlo_string(QStringLiteral("ids_noname"))), name(name_.left(kShapeNameMax)), set(set_)
{
}

CLayer::~CLayer()
{
    Clear();
}

void CLayer::AddShape(Shape* shape)
{
    if (!shape)
        return;
    // The owner and the label mask are in place before the notice goes out, so a listener finds
    // the object ready in the list.
    shape->layer = this;
    MaskLabelItems(shape->labelMix, shape->GetTypeId());
    shapes.push_back(shape);
    NotifyMeasurementChange(set, MC_OBJECT_ADDED, nullptr);
}

void CLayer::DeleteShape(Shape* shape)
{
    // Only the group goes; its other members stay in the layer as ungrouped objects. This must
    // come before the delete, or the group would keep a dangling pointer.
    const auto group = std::find_if(groups.begin(), groups.end(), [shape](const ShapeGroup& g) {
        return std::find(g.members.begin(), g.members.end(), shape) != g.members.end();
    });
    if (group != groups.end())
        groups.erase(group);
    const auto it = std::find(shapes.begin(), shapes.end(), shape);
    if (it == shapes.end())
        return;
    // Taken out of the list first, so that the object's destructor no longer finds it there.
    shapes.erase(it);
    delete shape;
}

void CLayer::RemoveShape(Shape* shape)
{
    if (set && set->selection)
        ShapeSelectionRemove(set->selection, shape);
    DeleteShape(shape);
    if (set)
        LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_OBJECT_REMOVED, nullptr);
}

bool CLayer::DeleteShapesAt(const std::vector<int>& indices)
{
    // Asks for the key state at this moment, not the state at the last event Qt delivered.
    return DeleteShapesAt(indices, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

bool CLayer::DeleteShapesAt(const std::vector<int>& indices, bool shiftHeld)
{
    // Positions become pointers before anything is deleted, because each deletion shifts the
    // objects behind it: with 1 and 2 to delete, removing 1 moves the other object to 1.
    // Out-of-range positions are skipped.
    std::vector<Shape*> doomed;
    std::vector<int> positions;
    for (int i : indices)
        if (i >= 0 && i < int(shapes.size())) {
            doomed.push_back(shapes[std::size_t(i)]);
            positions.push_back(i);
        }
    if (doomed.empty())
        return false;
    if (!ContextOf(set).csvLog.on && !shiftHeld
        && AfxMessageBox(parlo_string(QStringLiteral("ids_removeitem")), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    // The owner is told while the objects still exist; after a No answer this is not reached.
    if (set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    for (Shape* shape : doomed) {
        if (set && set->selection)
            ShapeSelectionRemove(set->selection, shape);
        DeleteShape(shape);
    }
    if (set)
        LayerSetInvalidate(set);
    int layerIndex = -1;
    if (set) {
        const auto it = std::find(set->layers.begin(), set->layers.end(), this);
        if (it != set->layers.end())
            layerIndex = int(it - set->layers.begin());
    }
    // The info only points into `positions`, which therefore has to live until the notice has been
    // raised. The layer index stays -1 when the layer is not in a set.
    const MeasureChangeInfo info{0, int(positions.size()), layerIndex, positions.data()};
    NotifyMeasurementChange(set, MC_OBJECT_REMOVED, &info);
    return true;
}

void CLayer::DeleteSelection(bool shiftHeld, bool cut)
{
    if (!set || !set->selection || set->selection->selected.empty())
        return;
    const MeasurementContext::CsvLog& log = ContextOf(set).csvLog;
    if (!log.on && !shiftHeld && !cut
        && AfxMessageBox(parlo_string(QStringLiteral("ids_removeitem")), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
    // A copy, because the selection itself is emptied below before the objects are deleted.
    const std::vector<Shape*> selected = set->selection->selected;
    if (cut)
        CopySelectionToClipboard(selected, set->selection->view);
    if (visible)
        LayerSetInvalidate(set);
    // Positions, clipboard copy and CSV lines all need the objects alive and the list unchanged,
    // so they precede the deletion.
    std::vector<int> positions;
    for (const Shape* shape : selected)
        positions.push_back(IndexOfShape(shape));
    int layerIndex = -1;
    const auto it = std::find(set->layers.begin(), set->layers.end(), this);
    if (it != set->layers.end())
        layerIndex = int(it - set->layers.begin());
    const MeasureChangeInfo info{0, int(selected.size()), layerIndex, positions.data()};
    if (log.on && !cut)
        AppendShapesToCsvLog(log.path, selected);
    set->selection->selected.clear();
    // Objects that this layer does not hold are left alone, though they have left the selection.
    for (Shape* shape : selected)
        if (IndexOfShape(shape) >= 0)
            DeleteShape(shape);
    LayerSetInvalidate(set);
    NotifyMeasurementChange(set, MC_OBJECT_REMOVED, &info);
}

void CLayer::DrawLabels(QPainter* dc)
{
    for (Shape* shape : shapes)
        shape->DrawLabelGdi(dc, false);
}

void CLayer::UpdateLabelRects()
{
    for (Shape* shape : shapes)
        UpdateLabelRect(*shape);
}

void CLayer::Clear()
{
    groups.clear();
    // Take the list first: an object's destructor may look at its layer.
    std::vector<Shape*> doomed;
    doomed.swap(shapes);
    for (Shape* shape : doomed)
        delete shape;
}

int CLayer::IndexOfShape(const Shape* shape) const
{
    const auto it = std::find(shapes.begin(), shapes.end(), shape);
    return it == shapes.end() ? -1 : int(it - shapes.begin());
}

void CLayer::OnShapeChanged(Shape* shape)
{
    if (visible && shape && set)
        LayerSetInvalidate(set);
    if (set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
}

// The groups sit in a std::list, so the pointer survives adding or removing other groups, but not
// the removal of this one.
ShapeGroup* CLayer::FindGroupOf(const Shape* shape)
{
    for (ShapeGroup& group : groups)
        if (std::find(group.members.begin(), group.members.end(), shape) != group.members.end())
            return &group;
    return nullptr;
}

bool CLayer::IsShapeSelected(const Shape* shape) const
{
    if (!set || !set->selection)
        return false;
    const auto& selected = set->selection->selected;
    return std::find(selected.begin(), selected.end(), shape) != selected.end();
}
