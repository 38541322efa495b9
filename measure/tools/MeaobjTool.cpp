/*
 * Runs a user-defined series of object kinds as one drawing by lending each mouse and key event to
 * the ordinary tool of the current step. A handler asks EnterStep for that tool, notes its pending
 * object, forwards the event and passes both to MeaobjStep, which counts the step as done when the
 * pending object is gone afterwards. Finished objects collect in the last group of the current
 * layer until the final step completes it. The definition is held by pointer and by id, and the id
 * decides, because the list of definitions can be replaced. The menu functions at the end offer
 * the same list as commands.
 */
#include "measure/tools/MeaobjTool.h"

#include "measure/tools/MeasureToolSet.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeSelection.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QMenu>

#include <iterator>

namespace {

// The kind that stands between events while a definition is active; EnterStep swaps in the step's
// own kind and MeaobjStep or MeaobjAbort replaces it again.
constexpr int kMeaobjKind = 42;
// Both ends of the id range count, hence the + 1: ids 100 to 109 would hold 10 definitions.
constexpr int kMaxDefinitions = int(ID_MEASURE_CUSTOM_LAST - ID_MEASURE_CUSTOM_FIRST + 1);

// The set the drawing works on: the window's, else the active one.
LayerSet* SetOf(QWidget* window)
{
    if (LayerSet* set = window ? FindLayerSet(window) : nullptr)
        return set;
    return ActiveLayerSet();
}

bool MeaobjToolHasCurrentLayer(const LayerSet* set)
{
    return set && set->currentLayer;
}

// Null for a missing list, a negative index or one at or past the end. The result points into the
// list, so it must not outlive a replacement of the list.
const Meatype* DefinitionAt(const MeasureTableSet* tables, int index)
{
    const std::list<Meatype>* types = tables ? tables->MeatypeTable : nullptr;
    if (!types || index < 0 || index >= int(types->size()))
        return nullptr;
    return &*std::next(types->begin(), index);
}

// Qt menus take a single "&" as a shortcut mark, so "R&D" is passed as "R&&D" to be shown as
// typed.
QString MenuText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// --- The tool ----------------------------------------------------------------------

bool CMeaobjTool::Choose(int index)
{
    const Meatype* chosen = DefinitionAt(tables, index);
    if (!chosen)
        return false;
    definition = chosen;
    step = 0;
    // Must follow the assignment of the definition, whose id it copies; Definition() searches by
    // that id on the next event.
    MeaobjRememberId(*this);
    MeaobjDefinitionActive = true;
    SetKind(kMeaobjKind);
    if (owner)
        owner->poly.lastClick = QPoint(-1, -1);
    return true;
}

void CMeaobjTool::Forget()
{
    definition = nullptr;
    step = 0;
    definitionId.clear();
    MeaobjDefinitionActive = false;
}

const Meatype* CMeaobjTool::Definition()
{
    if (!definition)
        return nullptr;
    // The old pointer is only tested for null, not followed, since the entry it pointed to may be
    // gone.
    definition = tables ? FindMeatype(*tables, definitionId.c_str()) : nullptr;
    // A definition without steps is dropped, which also makes the result null. If a replaced
    // definition became shorter, say 2 steps while step is 2, drawing restarts at step 0, so
    // callers can index steps with it.
    if (!definition || definition->steps.empty())
        Forget();
    else if (step >= int(definition->steps.size()))
        step = 0;
    return definition;
}

CMeasureTool* CMeaobjTool::EnterStep()
{
    const Meatype* active = Definition();
    if (!active)
        return nullptr;
    // The kind has to be set before the choice is asked for its current tool, which is meant to be
    // the one for this step.
    SetKind(active->steps[std::size_t(step)]);
    auto* tool = owner ? dynamic_cast<CMeasureTool*>(owner->Choice().CurrentTool()) : nullptr;
    // Returning this tool would make the handlers forward events to themselves without end, so the
    // base tool stands in. A tool without an owner gets null and ignores the event.
    if (tool && tool != this)
        return tool;
    return owner ? &owner->base : nullptr;
}

void CMeaobjTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return;
    if (owner && stepTool == &owner->point) {
        // The point is finished within its click; the point tool leaves it pending
        // for us while a definition is active.
        owner->point.pending = nullptr;
        stepTool->OnLButtonDown(set, view, flags, point);
        // Taking the point out leaves pending null, so MeaobjStep sees a finished object although
        // the whole point was made within one press.
        Shape* point = std::exchange(owner->point.pending, nullptr);
        MeaobjStep(*this, point, stepTool, view);
        return;
    }
    // For a two-click rectangle the first press finds null here and counts nothing; the second
    // finds the rectangle, the tool lets go of it, and the step is done.
    Shape* before = stepTool->pending;
    stepTool->OnLButtonDown(set, view, flags, point);
    MeaobjStep(*this, before, stepTool, view);
}

void CMeaobjTool::OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return;
    Shape* before = stepTool->pending;
    stepTool->OnLButtonUp(set, view, flags, point);
    MeaobjStep(*this, before, stepTool, view);
}

void CMeaobjTool::OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return;
    Shape* before = stepTool->pending;
    stepTool->OnMouseMove(set, view, flags, point);
    MeaobjStep(*this, before, stepTool, view);
}

void CMeaobjTool::OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return;
    // With nothing being drawn, the click gives up the definition's drawing instead of reaching
    // the step tool. MeaobjStep is not run on this path, so MeaobjAbort has to replace the step's
    // kind.
    if (!stepTool->pending) {
        MeaobjAbort(*this);
        return;
    }
    Shape* before = stepTool->pending;
    stepTool->OnRButtonDown(set, view, flags, point);
    MeaobjStep(*this, before, stepTool, view);
}

void CMeaobjTool::OnRButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return;
    Shape* before = stepTool->pending;
    stepTool->OnRButtonUp(set, view, flags, point);
    MeaobjStep(*this, before, stepTool, view);
}

bool CMeaobjTool::OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags)
{
    CMeasureTool* stepTool = EnterStep();
    if (!stepTool)
        return false;
    // Delete between two objects aborts like the right button, yet reports the key as not handled.
    // While an object is pending, the step tool gets the key.
    if (key == Qt::Key_Delete && !stepTool->pending) {
        MeaobjAbort(*this);
        return false;
    }
    Shape* before = stepTool->pending;
    const bool handled = stepTool->OnKeyDown(set, view, key, repeat, flags);
    MeaobjStep(*this, before, stepTool, view);
    return handled;
}

// --- Steps ---------------------------------------------------------------------------

void MeaobjStep(CMeaobjTool& tool, Shape* objectBefore, CMeasureTool* stepTool, QWidget* window)
{
    LayerSet* set = SetOf(window);
    const Meatype* active = tool.Definition();
    // The step counts only if an object was pending before the event and none is now; otherwise
    // just the kind is restored below.
    if (active && objectBefore && stepTool && !stepTool->pending && MeaobjToolHasCurrentLayer(set)) {
        CLayer* layer = set->currentLayer;
        if (layer->IndexOfShape(objectBefore) < 0) {
            // The layer changed while the object was drawn.
            MeaobjAbort(tool);
        } else {
            // Only the last group can be open, and further steps continue it; after a completed
            // one, the first finished object starts a new group.
            if (layer->groups.empty() || layer->groups.back().complete) {
                ShapeGroup group;
                group.meaobjId = active->guid.c_str();
                group.complete = false;
                layer->groups.push_back(std::move(group));
            }
            ShapeGroup& group = layer->groups.back();
            group.members.push_back(objectBefore);
            ++tool.step;
            // With 3 steps, the first two objects bring step to 1 and 2 and keep the window for a
            // later MeaobjAbort; the third brings it to 3 and completes the group.
            if (tool.step < int(active->steps.size())) {
                DrawingWindow = window;
            } else {
                group.complete = true;
                // A group's rows and values start from its complete state.
                group.cache.clear();
                // The last member is selected already, alone: select the group.
                if (!group.members.empty() && set->selection)
                    ShapeSelectionSelect(set->selection, {group.members.back(), true, false, true});
                LayerSetInvalidate(set);
                NotifyMeasurementChange(set, MC_MEAOBJ_DONE, nullptr);
                // The definition stays active, so the next object drawn begins another group of
                // the same type.
                tool.step = 0;
                MeaobjRememberId(tool);
                DrawingWindow = nullptr;
            }
        }
    }
    // Runs after unfinished events too, because EnterStep left the step's kind in place. A switch
    // to selection, as MeaobjAbort makes at the first step, is kept.
    if (tool.Kind() != kShapeKindSelect)
        tool.SetKind(kMeaobjKind);
}

void MeaobjAbort(CMeaobjTool& tool)
{
    // The active set is preferred; the window remembered between steps is the fallback, so it must
    // be read before it is cleared below.
    LayerSet* set = ActiveLayerSet();
    if (!set)
        set = SetOf(DrawingWindow);
    if (MeaobjToolHasCurrentLayer(set))
        set->currentLayer->DropOpenMeaobjGroup();
    if (tool.owner)
        tool.owner->EndInteraction(set);
    DrawingWindow = nullptr;
    if (tool.Kind() == kShapeKindSelect)
        return;
    // Aborting at step 1 returns to step 0 with the definition still active; a second abort there
    // forgets it and goes to selection.
    if (tool.step > 0) {
        tool.SetKind(kMeaobjKind);
        tool.step = 0;
    } else {
        tool.Forget();
        tool.SetKind(kShapeKindSelect);
    }
}

void MeaobjRememberId(CMeaobjTool& tool)
{
    // Without a definition the id becomes empty, which MeaobjTypesReplaced takes as nothing to
    // look up.
    tool.definitionId = tool.definition ? tool.definition->guid : std::string();
}

void MeaobjEndInteraction(CMeaobjTool& tool, LayerSet* set)
{
    CMeasureTool* stepTool = tool.EnterStep();
    if (!stepTool)
        return;
    // Pending is compared across the synthetic release as across a real one, so an object that the
    // release finishes still counts as a step. Without a selection the window is null, and
    // MeaobjStep falls back to the active set.
    Shape* before = stepTool->pending;
    QWidget* window = set && set->selection ? set->selection->view : nullptr;
    stepTool->OnLButtonUp(set, window, Qt::KeyboardModifiers::fromInt(int(kShapeFlagSynthetic)), QPoint(-1, -1));
    MeaobjStep(tool, before, stepTool, window);
}

// --- Menus ----------------------------------------------------------------------------

void BuildMeaobjMenu(const MeasureTableSet& tables, QMenu* menu, LayerSet* set, const Meatype* active)
{
    if (!menu)
        return;
    CommandRouter& commands = AppCommands();
    menu->clear();
    if (!tables.MeatypeTable || tables.MeatypeTable->empty()) {
        QAction* none = commands.Action(ID_MEASURE_CUSTOM_FIRST);
        none->setText(parlo_string(QStringLiteral("ids_none")));
        none->setCheckable(false);
        none->setEnabled(false);
        menu->addAction(none);
        return;
    }
    const bool enabled = MeaobjToolHasCurrentLayer(set);
    int index = 0;
    for (const Meatype& type : *tables.MeatypeTable) {
        // Definitions beyond the reserved id range get no item, as their ids would run into other
        // commands.
        if (index == kMaxDefinitions)
            break;
        QAction* item = commands.Action(ID_MEASURE_CUSTOM_FIRST + UINT(index++));
        // Text, enabled and check state are all written on every fill, since the first id may last
        // have served as the disabled "ids_none" item.
        item->setText(MenuText(type.name));
        item->setEnabled(enabled);
        const bool checked = enabled && active && active->guid == type.guid;
        // Qt shows a check mark only on a checkable action, so just the active definition's item
        // is made checkable.
        item->setCheckable(checked);
        item->setChecked(checked);
        menu->addAction(item);
    }
}

void UpdateMeaobjCommand(const MeasureTableSet& tables, LayerSet* set, CommandUi& ui, const Meatype* active)
{
    // An id below the first custom command gives a negative index, for which DefinitionAt returns
    // null and the command is disabled.
    const int index = int(ui.Id() - ID_MEASURE_CUSTOM_FIRST);
    const Meatype* type = DefinitionAt(&tables, index);
    const bool enabled = type && MeaobjToolHasCurrentLayer(set);
    ui.Enable(enabled);
    // The enabled test comes first because it also guarantees that type is not null.
    ui.SetCheck(enabled && active && active->guid == type->guid ? 1 : 0);
}

void MeaobjTypesReplaced(CMeaobjTool& tool)
{
    // When the id is found again, only the pointer is renewed and the step is kept; Definition()
    // resets a step that no longer fits on the next event.
    if (const Meatype* type = tool.definitionId.empty() || !tool.tables ? nullptr
                                                          : FindMeatype(*tool.tables, tool.definitionId.c_str())) {
        tool.definition = type;
        return;
    }
    tool.Forget();
    if (tool.Kind() == kMeaobjKind) {
        tool.SetKind(kShapeKindSelect);
        if (tool.owner)
            tool.owner->poly.lastClick = QPoint(-1, -1);
    }
}
