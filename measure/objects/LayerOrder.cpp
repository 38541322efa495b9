// The drawing order of a layer's objects and the groups made with Combine.

#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeSelection.h"

#include <algorithm>

namespace {

bool LayerOrderContains(const std::vector<Shape*>& list, const Shape* shape)
{
    return std::find(list.begin(), list.end(), shape) != list.end();
}

// Null without a set or without a selection, so a non-null answer also proves that `set` is not
// null.
const std::vector<Shape*>* Selected(const LayerSet* set)
{
    return set && set->selection ? &set->selection->selected : nullptr;
}

// The object and the objects moving with it: its group's members in group order,
// or the object alone. Only objects the layer holds move, each once.
std::vector<Shape*> MovingRun(CLayer& layer, Shape* target)
{
    // With the list A, B, C, D and a group of D then B, the target B gives the run D, B: group
    // order wins over list order.
    const ShapeGroup* group = layer.FindGroupOf(target);
    std::vector<Shape*> run;
    for (Shape* shape : group && !group->members.empty() ? group->members : std::vector<Shape*>{target})
        if (LayerOrderContains(layer.shapes, shape) && !LayerOrderContains(run, shape))
            run.push_back(shape);
    return run;
}

// Where `position` of `rest` must go to pass the group its object belongs to: to
// the group's last member going up (forward), to its first going down. Every
// group is examined in list order, the position following as it goes.
int PassGroups(const CLayer& layer, const std::vector<Shape*>& rest, int position, bool forward)
{
    for (const ShapeGroup& group : layer.groups) {
        const auto member = std::find(group.members.begin(), group.members.end(), rest[std::size_t(position)]);
        if (member == group.members.end())
            continue;
        // Member j of k has k - 1 - j members after it and j before it. For a group of three met
        // at its first member going up, j is 0 and the position grows by 2; met at its last going
        // down, j is 2 and it drops by 2. This counts on the members lying side by side in group
        // order.
        const int j = int(member - group.members.begin());
        const int k = int(group.members.size());
        position = forward ? position + (k - 1 - j) : position - j;
        // Members that lie apart could push the sum past either end, so it is held inside `rest`,
        // where the next group's test indexes it.
        position = std::clamp(position, 0, int(rest.size()) - 1);
    }
    return position;
}

// One step up or down. The moving objects are taken out of the list first and put
// back as one run, so a group whose members were apart loses and duplicates none.
void StepRun(CLayer& layer, Shape* target, bool up)
{
    const std::vector<Shape*> run = MovingRun(layer, target);
    if (run.empty())
        return;
    std::vector<Shape*>& shapes = layer.shapes;
    // The run's first member marks where the run stands, even if the target is another member
    // further along.
    const auto anchor = std::find(shapes.begin(), shapes.end(), run.front());
    if (anchor == shapes.end())
        return;
    std::vector<Shape*> rest;
    int position = 0; // where the run starts in `rest` before the step
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        if (LayerOrderContains(run, *it))
            continue;
        // Counts only the staying objects before the anchor, which gives an index valid in `rest`.
        // With A, B, C, D and the run B, D, `rest` is A, C and the position is 1.
        if (it < anchor)
            ++position;
        rest.push_back(*it);
    }
    // At the end of the list there is no neighbour to pass and the run goes back where it was,
    // though still gathered. Otherwise, in the example above, going up passes C and inserts at 2,
    // giving A, C, B, D; going down passes A and inserts at 0, giving B, D, A, C.
    int insertAt = position;
    if (up && position < int(rest.size()))
        insertAt = PassGroups(layer, rest, position, true) + 1;
    else if (!up && position > 0)
        insertAt = PassGroups(layer, rest, position - 1, false);
    rest.insert(rest.begin() + insertAt, run.begin(), run.end());
    shapes = std::move(rest);
}

void MoveRunToEnd(CLayer& layer, Shape* target, bool top)
{
    // The run has to be collected before the erase, since MovingRun leaves out objects that the
    // layer's list does not hold.
    const std::vector<Shape*> run = MovingRun(layer, target);
    std::vector<Shape*>& shapes = layer.shapes;
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(), [&run](Shape* s) { return LayerOrderContains(run, s); }),
                 shapes.end());
    // The end of the list is the top. The objects that stay keep their order among themselves.
    shapes.insert(top ? shapes.end() : shapes.begin(), run.begin(), run.end());
}

void FinishZOrder(CLayer& layer, Shape* target)
{
    LayerSet* set = layer.set;
    if (set) {
        // The notice carries the layer's index in the set, or -1 if the set does not list it.
        const auto found = std::find(set->layers.begin(), set->layers.end(), &layer);
        int index = found == set->layers.end() ? -1 : int(found - set->layers.begin());
        NotifyMeasurementChange(set, MC_ZORDER, &index);
        LayerSetInvalidate(set);
    }
    layer.OnShapeChanged(target);
}

} // namespace

Shape* LayerSetGetSelectedObject(const LayerSet* set)
{
    const std::vector<Shape*>* selected = Selected(set);
    if (!selected || !set->currentLayer || selected->empty())
        return nullptr;
    Shape* first = selected->front();
    if (selected->size() == 1)
        return first;
    // With several objects selected the first one decides. If it is ungrouped it is the answer; if
    // it is grouped, one selected object outside its group makes the answer null and the order
    // commands do nothing.
    const ShapeGroup* group = set->currentLayer->FindGroupOf(first);
    if (!group)
        return first;
    for (const Shape* shape : *selected)
        if (!LayerOrderContains(group->members, shape))
            return nullptr;
    return first;
}

bool LayerSetCanCombine(const LayerSet* set)
{
    const std::vector<Shape*>* selected = Selected(set);
    if (!set || !set->currentLayer || !selected || selected->size() < 2)
        return false;
    // One object that is already grouped is enough to refuse, which keeps groups from overlapping.
    for (const Shape* shape : *selected)
        if (set->currentLayer->FindGroupOf(shape))
            return false;
    return true;
}

bool LayerSetCanUncombine(const LayerSet* set)
{
    const std::vector<Shape*>* selected = Selected(set);
    if (!set || !set->currentLayer || !selected || selected->size() < 2)
        return false;
    const ShapeGroup* group = set->currentLayer->FindGroupOf(selected->front());
    // Groups built from a measurement-object definition cannot be taken apart here.
    if (!group || group->meaobjId)
        return false;
    // Copies are sorted because the selection may be in any order, while the members' own order
    // steers the drawing order and must not change. Selecting B, A matches the group A, B;
    // selecting A, B does not match A, B, C.
    std::vector<Shape*> a = *selected;
    std::vector<Shape*> b = group->members;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

void CLayer::BringToTop()
{
    if (Shape* target = LayerSetGetSelectedObject(set)) {
        MoveRunToEnd(*this, target, true);
        FinishZOrder(*this, target);
    }
}

void CLayer::SendToBottom()
{
    if (Shape* target = LayerSetGetSelectedObject(set)) {
        MoveRunToEnd(*this, target, false);
        FinishZOrder(*this, target);
    }
}

void CLayer::MoveUp()
{
    if (Shape* target = LayerSetGetSelectedObject(set)) {
        StepRun(*this, target, true);
        FinishZOrder(*this, target);
    }
}

void CLayer::MoveDown()
{
    if (Shape* target = LayerSetGetSelectedObject(set)) {
        StepRun(*this, target, false);
        FinishZOrder(*this, target);
    }
}

void CLayer::GroupSelection(bool combine)
{
    const std::vector<Shape*>* selected = Selected(set);
    if (!selected)
        return;
    if (combine) {
        ShapeGroup group;
        // An object selected twice is still one member.
        for (Shape* shape : *selected)
            if (!LayerOrderContains(group.members, shape))
                group.members.push_back(shape);
        groups.push_back(std::move(group));
    } else {
        // Only the first member counts: a group with just its later members selected stays.
        groups.remove_if([selected](const ShapeGroup& group) {
            return !group.members.empty() && LayerOrderContains(*selected, group.members.front());
        });
    }
    LayerSetInvalidate(set);
}

void CLayer::DropOpenMeaobjGroup()
{
    if (groups.empty() || groups.back().complete)
        return;
    // The group leaves the list before its members are destroyed, so no group lookup meets it half
    // deleted.
    const ShapeGroup open = std::move(groups.back());
    groups.pop_back();
    std::vector<int> positions;
    for (Shape* member : open.members) {
        // Each index is taken after the earlier members have gone: neighbours at 4 and 5, removed
        // in that order, are reported as 4 and 4.
        const int index = IndexOfShape(member);
        if (index < 0)
            continue;
        positions.push_back(index);
        // The selection has to let go of the pointer before the object is destroyed.
        if (set && set->selection)
            ShapeSelectionRemove(set->selection, member);
        shapes.erase(shapes.begin() + index);
        delete member;
    }
    int layerIndex = -1;
    if (set) {
        const auto it = std::find(set->layers.begin(), set->layers.end(), this);
        if (it != set->layers.end())
            layerIndex = int(it - set->layers.begin());
        LayerSetInvalidate(set);
    }
    const MeasureChangeInfo info{0, int(positions.size()), layerIndex, positions.data()};
    NotifyMeasurementChange(set, MC_OBJECT_REMOVED, &info);
}

void LayerSetZOrder(LayerSet* set, int step)
{
    CLayer* layer = set ? set->currentLayer : nullptr;
    if (!layer)
        return;
    // An unknown step changes nothing and raises no notice.
    switch (step) {
    case ZOrderTop: layer->BringToTop(); break;
    case ZOrderBottom: layer->SendToBottom(); break;
    case ZOrderUp: layer->MoveUp(); break;
    case ZOrderDown: layer->MoveDown(); break;
    default: break;
    }
}
