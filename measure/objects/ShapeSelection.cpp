/*
 * Keeps the ordered list of selected objects for a layer set and serves the hit tests, moves and
 * coordinate mapping that depend on its current layer and view. Operations that report a change
 * take a sorted copy of the list, alter it and hand the copy to NotifyIfChanged, so the copy must
 * come before the change it is to reveal. The list borrows its objects and frees none, so an
 * object has to leave it before being destroyed. Window and image coordinates are converted with
 * the zoom ratio and origin stored in the selection; both parts of the ratio serve as divisors and
 * must not be 0.
 */
#include "measure/objects/ShapeSelection.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/Shape.h"
#include "platform/WinTypes.h"

#include <algorithm>

namespace {

// Sorting by address makes the comparison independent of the order of selection: A then B equals B
// then A. Duplicates are kept, so A twice differs from A once.
std::vector<Shape*> SortedCopy(const std::vector<Shape*>& shapes)
{
    std::vector<Shape*> sorted = shapes;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool Contains(const std::vector<Shape*>& shapes, const Shape* shape)
{
    return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
}

// Raises the selection codes when the selection differs from `before` (sorted).
void NotifyIfChanged(ShapeSelection* selection, const std::vector<Shape*>& before)
{
    if (SortedCopy(selection->selected) == before)
        return;
    NotifyMeasurementChange(selection->set, MC_SELECTION, nullptr);
    // Looked at after the first notice, so a listener that empties the selection while handling
    // MC_SELECTION suppresses this second code.
    if (!selection->selected.empty())
        NotifyMeasurementChange(selection->set, MC_SELECTION_NONEMPTY, nullptr);
}

void Repaint(ShapeSelection* selection)
{
    if (selection->set)
        LayerSetInvalidate(selection->set);
}

// The object's group with members, or null.
ShapeGroup* GroupWithMembers(Shape* shape)
{
    if (!shape || !shape->layer)
        return nullptr;
    ShapeGroup* group = shape->layer->FindGroupOf(shape);
    // A group without members counts as no group, so that Append falls back to the object itself
    // and does not add nothing.
    return group && !group->members.empty() ? group : nullptr;
}

// Appends the object, or with wholeGroup the members of its group not yet
// selected, in group order.
void Append(ShapeSelection* selection, Shape* shape, bool wholeGroup, bool checkSelected)
{
    // A group always skips its selected members, whatever checkSelected says; that flag matters
    // only for a single object. With B selected, appending the group A, B, C gives B, A, C.
    if (ShapeGroup* group = wholeGroup ? GroupWithMembers(shape) : nullptr) {
        for (Shape* member : group->members)
            if (!Contains(selection->selected, member))
                selection->selected.push_back(member);
    } else if (!checkSelected || !Contains(selection->selected, shape)) {
        selection->selected.push_back(shape);
    }
}

bool HasCurrentLayer(const LayerSet* set)
{
    return set && set->currentLayer && set->selection;
}

} // namespace

// --- Selection -------------------------------------------------------------------

void ShapeSelectionSelect(ShapeSelection* selection, const ShapeSelectRequest& request)
{
    if (!selection)
        return;
    // Taken before the clearing, so that selecting the one selected object again ends with an
    // equal list and raises nothing.
    const std::vector<Shape*> before = SortedCopy(selection->selected);
    if (!request.add)
        ShapeSelectionClear(selection);
    // Without an object the request can only clear, and ShapeSelectionClear has then done any
    // repaint itself.
    if (request.shape) {
        Append(selection, request.shape, request.wholeGroup, false);
        Repaint(selection);
    }
    if (request.notify)
        NotifyIfChanged(selection, before);
}

void ShapeSelectionSelectIfNew(ShapeSelection* selection, const ShapeSelectRequest& request)
{
    if (!selection)
        return;
    if (!request.shape && selection->selected.empty())
        return;
    // Applies without `add` too: asking for A while A and B are selected keeps both and does not
    // reduce the selection to A.
    if (request.shape && Contains(selection->selected, request.shape))
        return;
    ShapeSelectionSelect(selection, request);
}

void ShapeSelectionSetShapes(ShapeSelection* selection, const std::vector<Shape*>& shapes)
{
    if (!selection)
        return;
    if (std::all_of(shapes.begin(), shapes.end(), [selection](Shape* s) { return Contains(selection->selected, s); }))
        return;
    const std::vector<Shape*> before = SortedCopy(selection->selected);
    ShapeSelectionClear(selection);
    // Null and repeated pointers are dropped and the order of the rest is kept: A, null, A, B
    // becomes A, B.
    for (Shape* shape : shapes)
        if (shape && !Contains(selection->selected, shape))
            selection->selected.push_back(shape);
    Repaint(selection);
    NotifyIfChanged(selection, before);
}

int ShapeSelectionSelectPart(ShapeSelection* selection, Shape* shape, const QPoint& imagePoint)
{
    if (!selection)
        return -1;
    const std::vector<Shape*> before = SortedCopy(selection->selected);
    ShapeSelectionClear(selection);
    if (!shape) {
        selection->hotPart = -1;
        NotifyIfChanged(selection, before);
        return selection->focusIndex;
    }
    // A member of a group is selected without a part test, so it never has a hot part. The other
    // members stay out, since the object is pushed directly and not through Append.
    if (GroupWithMembers(shape)) {
        selection->hotPart = -1;
        selection->selected.push_back(shape);
    } else {
        // A negative part means a miss: the object is then not selected, and the selection stays
        // empty after the clearing above.
        selection->hotPart = shape->HitTestPart(imagePoint);
        if (selection->hotPart >= 0)
            selection->selected.push_back(shape);
    }
    // Repaints even when the list ends up as it was, because the hot part can be another one while
    // the same object stays selected.
    Repaint(selection);
    NotifyIfChanged(selection, before);
    return selection->hotPart;
}

void ShapeSelectionClear(ShapeSelection* selection)
{
    if (!selection)
        return;
    // Has to be asked before the list is emptied; afterwards it could not tell whether anything
    // needs repainting.
    if (!selection->selected.empty())
        Repaint(selection);
    selection->selected.clear();
}

// Does not repaint either, so a caller that keeps the object visible must see to that itself.
void ShapeSelectionRemove(ShapeSelection* selection, const Shape* shape)
{
    if (!selection)
        return;
    auto& selected = selection->selected;
    selected.erase(std::remove(selected.begin(), selected.end(), shape), selected.end());
}

// Scales the four edges in place: at a ratio of 3 to 2 an edge at 10 moves to 15. The selection
// must not be null here, unlike in the selecting functions.
void ShapeSelectionScaleRect(const ShapeSelection* selection, ShapeRect& rect)
{
    rect.left = MulDiv(rect.left, selection->zoomNum, selection->zoomDen);
    rect.top = MulDiv(rect.top, selection->zoomNum, selection->zoomDen);
    rect.right = MulDiv(rect.right, selection->zoomNum, selection->zoomDen);
    rect.bottom = MulDiv(rect.bottom, selection->zoomNum, selection->zoomDen);
}

void ShapeSelectionScalePoint(const ShapeSelection* selection, QPoint& point)
{
    point = QPoint(MulDiv(point.x(), selection->zoomNum, selection->zoomDen),
                   MulDiv(point.y(), selection->zoomNum, selection->zoomDen));
}

// --- Selection of a layer ------------------------------------------------------------

void CLayer::SelectInRect(const ShapeRect& windowRect, bool keep)
{
    if (!set || !set->selection)
        return;
    ShapeSelection* selection = set->selection;
    // This clearing raises its own code, and the copy below is taken after it. Listeners therefore
    // hear first of the emptied selection and then, if any object was caught, of the new one.
    if (!keep && !selection->selected.empty())
        ShapeSelectionSelect(selection, {nullptr, true, false, false});
    const std::vector<Shape*> before = SortedCopy(selection->selected);
    // Reverses the view mapping, so the origin comes off before the ratio is applied the other way
    // round: at 2 to 1 with an origin of 10, window position 50 becomes image position 20.
    const auto toImage = [selection](int v, int origin) {
        return MulDiv(v - origin, selection->zoomDen, selection->zoomNum);
    };
    const ShapeRect imageRect{toImage(windowRect.left, selection->originX), toImage(windowRect.top, selection->originY),
                              toImage(windowRect.right, selection->originX),
                              toImage(windowRect.bottom, selection->originY)};
    // One object inside the rectangle brings in its whole group, including members outside it.
    // Members added that way are already selected when the loop reaches them and are skipped.
    for (Shape* shape : shapes)
        if (shape->IsInsideRect(imageRect) && !Contains(selection->selected, shape))
            Append(selection, shape, true, true);
    if (SortedCopy(selection->selected) != before)
        Repaint(selection);
    NotifyIfChanged(selection, before);
}

// --- Selection of a set ----------------------------------------------------------------

void LayerSetSelect(LayerSet* set, Shape* shape, bool add, bool wholeGroup)
{
    if (!HasCurrentLayer(set))
        return;
    ShapeSelection* selection = set->selection;
    if (shape && Contains(selection->selected, shape))
        return;
    if (!shape && selection->selected.empty())
        return;
    ShapeSelectionSelect(selection, {shape, true, add, wholeGroup});
}

void LayerSetSelectAll(LayerSet* set)
{
    if (!HasCurrentLayer(set))
        return;
    ShapeSelection* selection = set->selection;
    const std::vector<Shape*> before = SortedCopy(selection->selected);
    // Takes over the layer's order. When all objects were selected already, their earlier order is
    // still replaced, but nothing is raised or repainted.
    selection->selected = set->currentLayer->shapes;
    if (SortedCopy(selection->selected) == before)
        return;
    NotifyIfChanged(selection, before);
    Repaint(selection);
}

void LayerSetClearSelection(LayerSet* set)
{
    if (!HasCurrentLayer(set) || set->selection->selected.empty())
        return;
    // A request with neither object nor `add` just clears, but unlike a direct ShapeSelectionClear
    // it also notifies.
    ShapeSelectionSelect(set->selection, {nullptr, true, false, false});
}

void LayerSetShowSelection(LayerSet* set)
{
    if (!set || !set->selection)
        return;
    set->selection->enabled = 1;
    if (!set->selection->selected.empty())
        Repaint(set->selection);
}

// --- Hit tests and edits ----------------------------------------------------------------

Shape* LayerSetHitTest(const LayerSet* set, const QPoint& imagePoint)
{
    if (!set || !set->currentLayer)
        return nullptr;
    const auto& shapes = set->currentLayer->shapes;
    // Walks from the end of the list, so of two overlapping objects the later one in the layer is
    // found.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
        if ((*it)->HitTest(imagePoint))
            return *it;
    return nullptr;
}

Shape* LayerSetHitTestLabel(const LayerSet* set, const QPoint& windowPoint, int* part)
{
    // Unlike LayerSetHitTest, this finds nothing on a hidden layer.
    if (!set || !set->currentLayer || !set->currentLayer->visible)
        return nullptr;
    const auto& shapes = set->currentLayer->shapes;
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
        if ((*it)->labelMix != 0 && (*it)->HitTestLabel(windowPoint, part))
            return *it;
    return nullptr;
}

// True says that the selected objects were told to move, not that any of them changed its place.
bool LayerSetMoveSelection(LayerSet* set, const QPoint& offset, unsigned flags)
{
    if (!HasCurrentLayer(set) || set->selection->selected.empty())
        return false;
    // A move may change the list through the change hub: walk a copy.
    const std::vector<Shape*> selected = set->selection->selected;
    for (Shape* shape : selected)
        shape->Move(offset.x(), offset.y(), flags);
    return true;
}

void LayerSetMoveSelectedLabel(LayerSet* set, const QPoint& offset, int part)
{
    // A label is moved only with exactly one object selected, since `part` refers to the label of
    // a single object.
    if (!set || !set->selection || set->selection->selected.size() != 1)
        return;
    set->selection->selected.front()->MoveLabel(offset.x(), offset.y(), part);
}

void LayerSetInvalidateSelectedResults(LayerSet* set)
{
    if (!HasCurrentLayer(set))
        return;
    const std::vector<Shape*> selected = set->selection->selected;
    // With fewer than two objects the flag is passed as true and nothing is raised here. With
    // three, each gets false and a single MC_RESULTS carrying the number 3 follows the loop.
    const bool each = selected.size() < 2;
    for (Shape* shape : selected)
        shape->InvalidateResults(false, each);
    if (!each) {
        const MeasureChangeInfo info{0, int(selected.size()), -1, nullptr};
        NotifyMeasurementChange(set, MC_RESULTS, &info);
    }
}

int LayerSetGetFocusedGeometry(const LayerSet* set, ShapeGeometry* geometry)
{
    if (!geometry)
        return -1;
    // Releases what an earlier call left before the reset, so the caller must pass an initialised
    // structure. Every later return of -1 leaves it empty.
    ShapeGeometryFree(geometry);
    *geometry = ShapeGeometry();
    if (!HasCurrentLayer(set))
        return -1;
    const int focus = set->selection->focusIndex;
    // Operations here shorten the list without adjusting focusIndex, so it may point past the end
    // and is checked against the present size.
    if (focus < 0 || focus >= int(set->selection->selected.size()))
        return -1;
    set->selection->selected[std::size_t(focus)]->GetGeometry(geometry);
    return focus;
}

// --- Mapping -----------------------------------------------------------------------

QPoint LayerSetImageToWindowPoint(const LayerSet* set, const QPoint& point)
{
    if (!set || !set->selection)
        return point;
    const ShapeSelection* s = set->selection;
    // Scales first and then adds the origin: at 3 to 2 with an origin of 10, image position 20
    // lands at 40. WindowToImagePoint has to undo the steps in the opposite order.
    return QPoint(MulDiv(point.x(), s->zoomNum, s->zoomDen) + s->originX,
                  MulDiv(point.y(), s->zoomNum, s->zoomDen) + s->originY);
}

void LayerSetImageToWindowRect(const LayerSet* set, ShapeRect& rect)
{
    if (!set || !set->selection)
        return;
    const QPoint topLeft = LayerSetImageToWindowPoint(set, QPoint(rect.left, rect.top));
    const QPoint bottomRight = LayerSetImageToWindowPoint(set, QPoint(rect.right, rect.bottom));
    rect = {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

// Finds the mapping through the window's layer set; without a set or selection the point keeps its
// window coordinates, and the caller is not told.
void WindowToImagePoint(QPoint& point, QWidget* window)
{
    const LayerSet* set = FindLayerSet(window);
    if (!set || !set->selection)
        return;
    const ShapeSelection* s = set->selection;
    // MulDiv rounds to the nearest integer, so a round trip can miss by a pixel when zoomed out:
    // at 1 to 2 with no origin, image position 5 shows at 3, which maps back to 6.
    point = QPoint(MulDiv(point.x() - s->originX, s->zoomDen, s->zoomNum),
                   MulDiv(point.y() - s->originY, s->zoomDen, s->zoomNum));
}
