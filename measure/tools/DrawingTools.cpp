/*
 * Turns mouse and key events of a view into new shapes on the current layer, and into selecting
 * and dragging existing ones. The creating tools share one path: a first press builds a shape,
 * hands it to the layer set and keeps it in `pending`, moves feed it through TrackCreation, and
 * further clicks add points until FinishPending releases it. The select tool uses no pending
 * shape; it chooses one kind of drag at the press and keeps it until the release. DrawingWindow
 * and ToolEdits() are shared with other code, so they have to change together with the tools' own
 * state.
 */
#include "measure/tools/DrawingTools.h"

#include "measure/objects/MeasureChange.h"
#include "measure/tools/MeasureToolSet.h"

#include "measure/objects/Angle.h"
#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/Circle.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Point.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Text.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/MessageBox.h"
#include "view/ViewMetrics.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <algorithm>

namespace {

// The cursor and the client rectangle are the viewport's in a scroll area.
QWidget* Surface(QWidget* view)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        return area->viewport();
    return view;
}

// A null view contains no point, so a press without a view never starts an object.
bool InClient(QWidget* view, const QPoint& point)
{
    return view && Surface(view)->rect().contains(point);
}

void SetCursorOf(QWidget* view, const QCursor& cursor)
{
    if (view)
        Surface(view)->setCursor(cursor);
}

// WindowToImagePoint converts in place, hence the copy.
QPoint ToImage(QWidget* view, const QPoint& point)
{
    QPoint p = point;
    WindowToImagePoint(p, view);
    return p;
}

// The selection is part of the test because callers go on to use set->selection without checking
// it again.
bool HasCurrentLayer(const LayerSet* set)
{
    return set && set->currentLayer && set->selection;
}

const QCursor& MoveCursor()
{
    return ViewCursors()[CursorLine];
}

} // namespace

unsigned KeyFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= MK_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= MK_CONTROL;
    // This bit travels among the keyboard modifiers and becomes the same force flag that CPolyTool
    // adds itself for a freehand click.
    if (modifiers & kToolRepeatedMove)
        flags |= kShapeFlagForce;
    return flags;
}

// --- Framework -------------------------------------------------------------------------

CMeasureTool::CMeasureTool()
{
    // The address of the member is registered, not its value, so a tool must stay where it was
    // constructed for as long as it lives.
    ToolEdits().pendingSlots.push_back(&pending);
}

CMeasureTool::~CMeasureTool()
{
    // Without this the shared list would keep a pointer into a destroyed tool.
    auto& registered = ToolEdits().pendingSlots;
    registered.erase(std::remove(registered.begin(), registered.end(), &pending), registered.end());
}

// With an object being drawn, a right click cancels it and the tool stays active. With none, it
// clears the selection and switches to the select tool, so leaving in the middle of a drawing
// takes two right clicks.
void CMeasureTool::OnRButtonDown(LayerSet* set, QWidget*, Qt::KeyboardModifiers, const QPoint&)
{
    if (pending) {
        // Removing destroys the object, which every tool then forgets.
        Shape* doomed = pending;
        if (set && set->currentLayer)
            set->currentLayer->RemoveShape(doomed);
        // Cleared here as well, because without a current layer nothing was removed and the tool
        // still has to let go of the object.
        DrawingWindow = nullptr;
        pending = nullptr;
        return;
    }
    LayerSetClearSelection(set);
    SetKind(kShapeKindSelect);
}

int CMeasureTool::Kind() const
{
    return owner ? owner->Choice().Kind() : 0;
}

void CMeasureTool::SetKind(int kind)
{
    if (owner)
        owner->Choice().SetKind(kind);
}

bool CMeasureTool::OnKeyDown(LayerSet* set, QWidget*, int key, int repeat, Qt::KeyboardModifiers flags)
{
    if (!set)
        return false;
    // A repeat count below 1 still moves one step; a count of 3 with the left arrow moves the
    // selection by (-3, 0).
    const int n = std::max(1, repeat);
    switch (key) {
    case Qt::Key_Delete:
        // The key counts as handled even when there is no current layer to delete from.
        if (set->currentLayer)
            set->currentLayer->DeleteSelection(flags.testFlag(Qt::ShiftModifier));
        return true;
    case Qt::Key_A:
        if (!flags.testFlag(Qt::ControlModifier))
            return false;
        LayerSetSelectAll(set);
        return true;
    case Qt::Key_Left: return LayerSetMoveSelection(set, QPoint(-n, 0), kShapeFlagKeyboard);
    case Qt::Key_Up: return LayerSetMoveSelection(set, QPoint(0, -n), kShapeFlagKeyboard);
    case Qt::Key_Right: return LayerSetMoveSelection(set, QPoint(n, 0), kShapeFlagKeyboard);
    case Qt::Key_Down: return LayerSetMoveSelection(set, QPoint(0, n), kShapeFlagKeyboard);
    default: return false;
    }
}

void ToolBeep()
{
    MessageBeep();
}

// Has a side effect that the move handlers rely on: outside the image, or when the window has no
// layer set, the cursor goes back to the arrow. Inside, the cursor is left for the caller to set.
bool IsPointInImage(const QPoint& windowPoint, QWidget* window)
{
    const LayerSet* set = FindLayerSet(window);
    if (set) {
        const QPoint p = ToImage(window, windowPoint);
        if (set->imageRect.Contains(p.x(), p.y()))
            return true;
    }
    SetCursorOf(window, QCursor(Qt::ArrowCursor));
    return false;
}

const MeasurementCursors& CMeasureTool::Cursors() const
{
    // A reference is returned, so a tool without an owner needs an object that outlives the call.
    static const MeasurementCursors none;
    return owner ? owner->Cursors() : none;
}

void CMeasureTool::SetDrawingCursor(QWidget* view) const
{
    static constexpr int kCursorIds[4] = {0, 555, 273, 272};
    // Keeps the index inside the table whatever the option holds: -1 becomes 0, the cross cursor,
    // and 7 becomes 3, which picks 272.
    const int style = std::clamp(MeasureOptions().cursor, 0, 3);
    SetCursorOf(view, style == 0 ? QCursor(Qt::CrossCursor) : Cursors().Cursor(kCursorIds[style]));
}

// --- Point ---------------------------------------------------------------------------------

void CPointTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers, const QPoint& point)
{
    // The object is finished within this one call, so DrawingWindow is not touched, unlike in the
    // tools that wait for more clicks.
    if (!InClient(view, point))
        return;
    if (!IsPointInImage(point, view)) {
        ToolBeep();
        return;
    }
    if (!HasCurrentLayer(set))
        return;
    const PointDefaults& defaults = ContextOf(set).defaults.point;
    auto* shape = new Point(ToImage(view, point), defaults.len);
    shape->logpen = defaults.logpen;
    shape->labelMix = defaults.labelMix;
    pending = shape;
    LayerSetAddShape(set, shape);
    LayerSetSelect(set, shape, false, false);
    shape->FinishCreation(true);
    // A point is complete from its one click; a measurement object being drawn
    // takes it from `pending` as its step.
    if (!MeaobjDefinitionActive)
        pending = nullptr;
}

void CPointTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers, const QPoint& point)
{
    if (InClient(view, point) && IsPointInImage(point, view))
        SetDrawingCursor(view);
}

// --- Two-point objects and three-point lines -----------------------------------------------

namespace {

// The common steps of a press that starts an object: inside the client and the
// image (else a beep), then the new object of the sub-kind around the image
// point, added to the current layer and selected alone.
Rect* StartRect(LayerSet* set, QWidget* view, const QPoint& point, int subKind)
{
    if (!InClient(view, point))
        return nullptr;
    if (!IsPointInImage(point, view)) {
        ToolBeep();
        return nullptr;
    }
    if (!HasCurrentLayer(set))
        return nullptr;
    // Both corners start at the click, so a press at image point (40, 25) gives the rectangle {40,
    // 25, 40, 25}, which the following moves open up.
    const QPoint p = ToImage(view, point);
    auto* shape = new Rect(subKind, {p.x(), p.y(), p.x(), p.y()}, ContextOf(set).defaults);
    LayerSetAddShape(set, shape);
    LayerSetSelect(set, shape, false, false);
    return shape;
}

// Needs a pending object. The tool and DrawingWindow let go of it before FinishCreation runs, so
// whatever that call triggers no longer finds an unfinished object here.
void FinishPending(CMeasureTool& tool)
{
    Shape* shape = tool.pending;
    DrawingWindow = nullptr;
    tool.pending = nullptr;
    shape->FinishCreation(true);
}

// The shared move of the creating tools: the drawing cursor over the image, and
// the object being created follows the mouse.
void TrackPending(CMeasureTool& tool, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (InClient(view, point) && IsPointInImage(point, view))
        tool.SetDrawingCursor(view);
    if (!tool.pending)
        return;
    // Runs for points outside the image too; only the cursor above depends on where the mouse is.
    // The pointer is tested again afterwards in case the tool lost its object during the call.
    tool.pending->TrackCreation(ToImage(view, point), KeyFlags(flags));
    if (tool.pending && tool.pending->layer)
        tool.pending->layer->OnShapeChanged(tool.pending);
}

} // namespace

void CRectTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers, const QPoint& point)
{
    // The second press only ends the object: its own position is not read, so the shape keeps the
    // size that the last mouse move gave it.
    if (pending) {
        FinishPending(*this);
        return;
    }
    // A kind outside the range is dropped before StartRect, so it neither beeps nor creates
    // anything.
    const int subKind = RectSubKindForKind(Kind());
    if (subKind < RectSubKind::Rectangle || subKind > RectSubKind::Arrow)
        return;
    if (Rect* shape = StartRect(set, view, point, subKind)) {
        pending = shape;
        DrawingWindow = view;
    }
}

void CRectTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    TrackPending(*this, view, flags, point);
}

// The first press opens the text box and leaves it pending. The second fixes the box, ends the
// creation and only then asks for the text.
void CTextTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (!pending) {
        if (!InClient(view, point))
            return;
        if (!IsPointInImage(point, view)) {
            ToolBeep();
            return;
        }
        if (!HasCurrentLayer(set))
            return;
        const QPoint p = ToImage(view, point);
        auto* shape = new Text(ShapeRect{p.x(), p.y(), p.x(), p.y()}, ContextOf(set).defaults);
        LayerSetAddShape(set, shape);
        LayerSetSelect(set, shape, false, false);
        pending = shape;
        DrawingWindow = view;
        return;
    }
    Text* text = static_cast<Text*>(pending);
    // Unlike in CRectTool, the second click itself still moves the corner, so the box ends exactly
    // where the user pressed.
    text->TrackCreation(ToImage(view, point), KeyFlags(flags));
    // Done before the dialog opens, so that no tool has a pending object while AskText waits. The
    // local pointer remains the way to reach the shape.
    FinishPending(*this);
    QString edited = text->text;
    CLayer* layer = text->layer;
    const bool ok = AskText(view, edited);
    // The text is edited in a copy, so the shape changes only on OK and the layer is told only
    // when the text differs.
    if (ok && edited != text->text) {
        text->text = edited;
        if (layer)
            layer->OnShapeChanged(text);
    }
    // Cancel removes the new object whatever text it holds, and OK removes it when the text is
    // empty. RemoveShape destroys the object, so `text` must not be used after this.
    if ((!ok || text->text.isEmpty()) && layer) {
        layer->RemoveShape(text);
    }
}

void CTextTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    TrackPending(*this, view, flags, point);
}

void CLine3pTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (pending) {
        // True asks for a further point and keeps the line pending; false means that this click
        // completed it.
        if (pending->AddCreationPoint(ToImage(view, point), KeyFlags(flags))) {
            if (pending->layer)
                pending->layer->OnShapeChanged(pending);
        } else {
            FinishPending(*this);
        }
        return;
    }
    const int subKind = RectSubKindForKind(Kind());
    if (subKind < RectSubKind::Line3p || subKind > RectSubKind::HLine3p)
        return;
    if (Rect* shape = StartRect(set, view, point, subKind)) {
        pending = shape;
        DrawingWindow = view;
    }
}

void CLine3pTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    TrackPending(*this, view, flags, point);
}

// --- Circles and angles ---------------------------------------------------------------------

namespace {

// A further click of a multi-click object: true from the object means more points
// are needed, false that it is complete.
void AddPendingPoint(CMeasureTool& tool, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (tool.pending->AddCreationPoint(ToImage(view, point), KeyFlags(flags))) {
        if (tool.pending->layer)
            tool.pending->layer->OnShapeChanged(tool.pending);
    } else {
        FinishPending(tool);
    }
}

// The common start of a multi-click object: inside the client and the image (else
// a beep), with a current layer; the object is then added and selected alone.
bool CanStart(LayerSet* set, QWidget* view, const QPoint& point)
{
    if (!InClient(view, point))
        return false;
    if (!IsPointInImage(point, view)) {
        ToolBeep();
        return false;
    }
    return HasCurrentLayer(set);
}

// Expects that CanStart has succeeded. The layer set receives the new shape, and `pending` merely
// refers to it from then on.
void Start(CMeasureTool& tool, LayerSet* set, QWidget* view, Shape* shape)
{
    DrawingWindow = view;
    LayerSetAddShape(set, shape);
    LayerSetSelect(set, shape, false, false);
    tool.pending = shape;
}

} // namespace

void CCircleTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (pending) {
        AddPendingPoint(*this, view, flags, point);
        return;
    }
    // The kind is tested before CanStart, so a kind that is no circle returns without a beep even
    // outside the image.
    const int subKind = CircleSubKindForKind(Kind());
    if (subKind < 0 || !CanStart(set, view, point))
        return;
    Start(*this, set, view, new Circle(ToImage(view, point), subKind, ContextOf(set).defaults));
}

void CCircleTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    TrackPending(*this, view, flags, point);
}

void CAngleTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (pending) {
        AddPendingPoint(*this, view, flags, point);
        return;
    }
    if (!CanStart(set, view, point))
        return;
    // Every kind other than Angle4 gives the three-point angle, including the 0 that Kind()
    // returns for a tool without an owner.
    const int subKind = Kind() == ShapeKind::Angle4 ? AngleSubKind::FourPoint : AngleSubKind::ThreePoint;
    Start(*this, set, view, new Angle(ToImage(view, point), subKind, ContextOf(set).defaults));
}

void CAngleTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    TrackPending(*this, view, flags, point);
}

// --- Parallel and perpendicular lines ----------------------------------------------------------

void CLine2Tool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (pending) {
        AddPendingPoint(*this, view, flags, point);
        return;
    }
    const int subKind = Line2SubKindForKind(Kind());
    if (subKind < 0 || !CanStart(set, view, point))
        return;
    // The object starts with both corners on the click and takes its extent from the points that
    // follow.
    const QPoint p = ToImage(view, point);
    Start(*this, set, view, new Line2(subKind, {p.x(), p.y(), p.x(), p.y()}, ContextOf(set).defaults));
}

void CLine2Tool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    // Only the image counts here: a point beyond the client still tracks.
    if (IsPointInImage(point, view))
        SetDrawingCursor(view);
    if (pending)
        pending->TrackCreation(ToImage(view, point), KeyFlags(flags));
}

// A right click ends a list of lines instead of cancelling it. Kinds that are no list ignore the
// click while they are being drawn, and without a pending object the base class handles it.
void CLine2Tool::OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (!pending) {
        CMeasureTool::OnRButtonDown(set, view, flags, point);
        return;
    }
    auto* shape = static_cast<Line2*>(pending);
    if (!shape->IsListKind())
        return;
    // The moving point goes; what remains is a finished list, or too little.
    if (!shape->pointList.empty())
        shape->pointList.pop_back();
    // Counted after the moving point is gone: a list of 4 keeps 3 and is finished, a list of 3
    // keeps 2 and is removed.
    if (shape->pointList.size() >= 3) {
        if (shape->layer)
            shape->layer->OnShapeChanged(shape);
        FinishPending(*this);
        return;
    }
    // The tool lets go first and the removal follows. The layer is searched because the current
    // layer need not be the one that the object was added to.
    Shape* doomed = pending;
    DrawingWindow = nullptr;
    pending = nullptr;
    if (set && set->currentLayer && set->currentLayer->IndexOfShape(doomed) >= 0)
        set->currentLayer->RemoveShape(doomed);
}

// --- Point lists ------------------------------------------------------------------------------

namespace {

// These two types collect vertices along the path of the mouse while the button is held; the other
// types gain vertices by single clicks.
bool IsFreehand(const Poly* shape)
{
    return shape->typeId == PolyType::Curve || shape->typeId == PolyType::FreePolygon;
}

void TellLayer(Shape* shape)
{
    if (shape && shape->layer)
        shape->layer->OnShapeChanged(shape);
}

// Three-point shapes are complete at their third vertex, the five-point ellipse at
// its fifth.
bool IsComplete(const Poly* shape)
{
    const int handles = shape->GetHandleCount();
    if (shape->typeId == PolyType::Ellipse)
        return handles == (shape->IsThreePointEllipse() ? 3 : 5);
    // The remaining types are never complete by their count, so they stay pending until something
    // else ends them, such as a right click.
    return shape->typeId == PolyType::Rect3 && handles == 3;
}

} // namespace

// Each click first moves the loose vertex to the click, then tests for completion, and only then
// adds the next loose vertex. With one handle per added point, a Rect3 has 2 after the first click
// and 3 after the second, so the third click completes it.
void CPolyTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    buttonDown = true;
    const unsigned keys = KeyFlags(flags);
    if (auto* shape = static_cast<Poly*>(pending)) {
        // A second press on the same spot, as in a double click, would otherwise add a vertex on
        // top of the previous one. Both positions are window coordinates.
        if (point == lastClick)
            return;
        const QPoint p = ToImage(view, point);
        if (IsFreehand(shape)) {
            // The force flag marks a deliberate click. `lastClick` follows only when the point was
            // taken, so a refused position can be tried again.
            if (shape->AddCreationPoint(p, keys | kShapeFlagForce)) {
                lastClick = point;
                TellLayer(shape);
            }
            return;
        }
        // Has to come before the completion test, since the last vertex would otherwise stay where
        // the previous mouse move left it.
        shape->TrackCreation(p, keys);
        if (IsComplete(shape)) {
            TellLayer(shape);
            FinishPending(*this);
            return;
        }
        shape->AddCreationPoint(p, keys);
        lastClick = point;
        // The first click of an inner outline also places its moving vertex.
        if (shape->typeId == PolyType::Hollowness && shape->onSecondOutline && shape->vertices2.size() == 1)
            shape->AddCreationPoint(p, keys);
        TellLayer(shape);
        return;
    }
    if (!InClient(view, point))
        return;
    if (!IsPointInImage(point, view)) {
        ToolBeep();
        return;
    }
    int typeId = 0;
    std::uint32_t polyFlags = 0;
    // PolyTypeForKind fills both variables, and it runs only when there is a current layer.
    if (!HasCurrentLayer(set) || !PolyTypeForKind(Kind(), typeId, polyFlags))
        return;
    const QPoint p = ToImage(view, point);
    lastClick = point;
    DrawingWindow = view;
    auto* shape = new Poly({p.x(), p.y(), p.x(), p.y()}, typeId, polyFlags, ContextOf(set).defaults);
    pending = shape;
    LayerSetAddShape(set, shape);
    LayerSetSelect(set, shape, false, false);
    // Shapes drawn by clicks get two points here, one that stays and one that follows the mouse. A
    // freehand shape gets just the first, because its path grows with the moves.
    shape->AddCreationPoint(p, keys);
    if (!IsFreehand(shape))
        shape->AddCreationPoint(p, keys);
    TellLayer(shape);
}

void CPolyTool::OnMouseMove(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    // Stricter than TrackPending: outside the client or the image the shape does not follow the
    // mouse at all.
    if (!InClient(view, point) || !IsPointInImage(point, view))
        return;
    SetDrawingCursor(view);
    auto* shape = static_cast<Poly*>(pending);
    if (!shape || point == lastClick)
        return;
    const QPoint p = ToImage(view, point);
    const unsigned keys = KeyFlags(flags);
    if (!IsFreehand(shape)) {
        shape->TrackCreation(p, keys);
    } else {
        // With the button held a freehand shape gains a vertex; with the button up only its loose
        // end follows the mouse.
        if (buttonDown) {
            // A refused point leaves `lastClick` alone and needs no redraw, so the next move is
            // compared with the last position that was taken.
            if (!shape->AddCreationPoint(p, keys))
                return;
        } else {
            shape->TrackCreation(p, keys);
        }
        lastClick = point;
    }
    TellLayer(pending);
}

void CPolyTool::OnLButtonUp(LayerSet*, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    // Comes before every return, so that a release outside the image also stops the recording of
    // vertices.
    buttonDown = false;
    if (!IsPointInImage(point, view)) {
        ToolBeep();
        return;
    }
    auto* shape = static_cast<Poly*>(pending);
    if (!shape || shape->typeId != PolyType::Curve)
        return;
    // Forces the release point into the curve, so that the stroke ends where the button came up.
    // The curve stays pending and can be continued by another press.
    if (shape->AddCreationPoint(ToImage(view, point), KeyFlags(flags) | kShapeFlagForce)) {
        lastClick = point;
        TellLayer(shape);
    }
}

// While drawing, a right click steps back or finishes, depending on the type. With nothing pending
// it deletes the vertex under the mouse from a single selected polygon, and failing that it does
// what the base class does.
void CPolyTool::OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (!InClient(view, point))
        return;
    const QPoint p = ToImage(view, point);
    // For objects with too little left to keep. The tool forgets the object before the layer
    // destroys it, and an object that is not in the current layer is only forgotten.
    const auto discard = [this, set] {
        Shape* doomed = pending;
        DrawingWindow = nullptr;
        pending = nullptr;
        if (set && set->currentLayer && set->currentLayer->IndexOfShape(doomed) >= 0)
            set->currentLayer->RemoveShape(doomed);
    };
    if (auto* shape = static_cast<Poly*>(pending)) {
        // These types need a fixed number of points, so a right click takes one vertex back
        // instead of finishing. The vertex that is now the last one moves to the mouse at once.
        if (shape->typeId == PolyType::Rect3 || shape->typeId == PolyType::Ellipse) {
            if (!shape->RemoveLastVertex()) {
                discard();
                return;
            }
            shape->TrackCreation(p, KeyFlags(flags) | kShapeFlagForce);
            TellLayer(shape);
            return;
        }
        if (shape->typeId == PolyType::Hollowness) {
            // On the second outline a successful removal finishes the object and a failed one
            // leaves it pending. On the first outline a failed removal discards the object, and a
            // successful one keeps it pending for further drawing.
            if (shape->onSecondOutline) {
                if (shape->RemoveLastVertex())
                    FinishPending(*this);
            } else if (!shape->RemoveLastVertex()) {
                discard();
            }
            return;
        }
        // Finishes first and then drops the loose vertex that followed the mouse. When
        // RemoveLastVertex reports failure, the finished object is taken out of the layer again.
        FinishPending(*this);
        if (!shape->RemoveLastVertex() && set && set->currentLayer && set->currentLayer->IndexOfShape(shape) >= 0)
            set->currentLayer->RemoveShape(shape);
        return;
    }
    if (HasCurrentLayer(set) && set->selection->selected.size() == 1) {
        Shape* selected = set->selection->selected.front();
        if (selected->typeId == PolyType::Polygon || selected->typeId == PolyType::Hollowness) {
            if (const int handle = selected->HitTestHandle(p, true); handle > 0) {
                auto* shape = static_cast<Poly*>(selected);
                // Handles count from 1 through the first outline and on into the second. With 5
                // vertices in the first, handle 3 is vertex 2 of outline 0, and handle 7 gives 7 -
                // 1 - 5 = 1, vertex 1 of outline 1.
                const int first = int(shape->vertices.size());
                if (handle - 1 < first)
                    shape->RemoveVertexAt(handle - 1, 0);
                else
                    shape->RemoveVertexAt(handle - 1 - first, 1);
                return;
            }
        }
    }
    // Nothing is pending at this point, so the base class clears the selection and switches to the
    // select tool.
    CMeasureTool::OnRButtonDown(set, view, flags, point);
}

bool CPolyTool::OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags)
{
    if (key == Qt::Key_Delete) {
        // Never the selection: only an unfinished object goes.
        if (owner)
            owner->EndInteraction(set);
        return true;
    }
    return CMeasureTool::OnKeyDown(set, view, key, repeat, flags);
}

// --- Select -------------------------------------------------------------------------------

QRect CSelectTool::Band() const
{
    // Normalized, so a band pulled up or to the left still has its left edge before its right
    // edge.
    return QRect(m_bandStart, m_bandEnd).normalized();
}

// ToolEdits() holds copies of both values. Setting the members directly would leave the copies
// stale, so every change goes through here.
void CSelectTool::SetDrag(int drag, bool buttonDown)
{
    m_drag = drag;
    m_buttonDown = buttonDown;
    ToolEdits().selectDrag = drag;
    ToolEdits().selectButtonDown = buttonDown;
}

// Picks the drag by a fixed order of precedence: a handle of the single selected object, then an
// object or, with Ctrl, one of its parts, then a label, and finally the band over empty space.
void CSelectTool::OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (!InClient(view, point))
        return;
    const QPoint p = ToImage(view, point);
    const unsigned keys = KeyFlags(flags);
    int drag = DragNone;
    if (HasCurrentLayer(set)) {
        const std::vector<Shape*>& selected = set->selection->selected;
        // A handle counts only when exactly one object is selected and that object belongs to the
        // current layer.
        if (selected.size() == 1 && set->currentLayer->IndexOfShape(selected.front()) >= 0) {
            m_handle = selected.front()->HitTestHandle(p, true);
            if (m_handle > 0) {
                drag = DragHandle;
                selected.front()->BeginHandleDrag(m_handle, keys);
            }
        }
        if (drag == DragNone) {
            int part = 0;
            if (Shape* hit = LayerSetHitTest(set, p)) {
                // Ctrl over a spot where no part is found falls through to an ordinary drag of the
                // objects.
                if ((keys & MK_CONTROL) && ShapeSelectionSelectPart(set->selection, hit, p) >= 0) {
                    drag = DragPart;
                } else {
                    drag = DragObjects;
                    // Pressing an object that is already selected keeps the whole selection, so
                    // that several objects can be dragged together.
                    if (!hit->IsSelected())
                        LayerSetSelect(set, hit, (keys & MK_SHIFT) != 0, true);
                }
            } else if (Shape* labelled = LayerSetHitTestLabel(set, point, &part)) {
                m_labelPart = part;
                drag = DragLabel;
                if (!labelled->IsSelected())
                    LayerSetSelect(set, labelled, false, false);
            } else {
                // Shift keeps the present selection, and Finish passes the same flag on to
                // SelectInRect.
                if (!(keys & MK_SHIFT))
                    LayerSetClearSelection(set);
                drag = DragBand;
            }
        }
    }
    // `m_last` is in image coordinates for the drags, while the band corners are in window
    // coordinates for painting and selecting.
    m_last = p;
    // The modifiers of the press hold for the entire drag; those of the later moves are ignored.
    m_pressFlags = keys;
    m_bandStart = m_bandEnd = point;
    m_set = set;
    // Without a current layer the drag is DragNone, yet the button is recorded, so the moves until
    // the release do not hover.
    SetDrag(drag, true);
}

// Tests in the same order as the press, so the cursor announces what a click without modifiers
// would take hold of.
void CSelectTool::Hover(LayerSet* set, QWidget* view, const QPoint& point, const QPoint& p)
{
    if (!HasCurrentLayer(set)) {
        SetCursorOf(view, QCursor(Qt::ArrowCursor));
        return;
    }
    const std::vector<Shape*>& selected = set->selection->selected;
    if (selected.size() == 1 && set->currentLayer->IndexOfShape(selected.front()) >= 0) {
        if (const int handle = selected.front()->HitTestHandle(p, true); handle > 0) {
            SetCursorOf(view, selected.front()->GetHandleCursor(handle, MoveCursor()));
            return;
        }
    }
    if (LayerSetHitTest(set, p))
        SetCursorOf(view, MoveCursor());
    else if (LayerSetHitTestLabel(set, point, nullptr))
        SetCursorOf(view, Cursors().Cursor(536));
    else
        SetCursorOf(view, QCursor(Qt::ArrowCursor));
}

void CSelectTool::OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers, const QPoint& point)
{
    const QPoint p = ToImage(view, point);
    // A move over another layer set than the pressed one only hovers; the drag itself stays open.
    if (!m_buttonDown || set != m_set) {
        Hover(set, view, point, p);
        return;
    }
    // The step since the previous move, not since the press: from (40, 25) to (43, 24) it is (3,
    // -1). This works because `m_last` is advanced at the end of each dragging move.
    const QPoint d = p - m_last;
    switch (m_drag) {
    case DragBand:
        // The band is drawn over the layers during the view's paint.
        m_bandShown = true;
        m_bandEnd = point;
        if (view)
            Surface(view)->update();
        break;
    case DragObjects:
        LayerSetMoveSelection(set, d, m_pressFlags);
        SetCursorOf(view, MoveCursor());
        break;
    case DragPart:
        if (HasCurrentLayer(set) && set->selection->hotPart >= 0 && !set->selection->selected.empty())
            set->selection->selected.front()->MovePart(d.x(), d.y(), set->selection->hotPart, m_pressFlags);
        SetCursorOf(view, MoveCursor());
        break;
    case DragLabel:
        if (!d.isNull())
            LayerSetMoveSelectedLabel(set, d, m_labelPart);
        SetCursorOf(view, Cursors().Cursor(536));
        break;
    case DragHandle:
        if (HasCurrentLayer(set)) {
            // A copy, so the loop stays valid if dragging a handle changes the selection.
            const std::vector<Shape*> selected = set->selection->selected;
            // Handles take the absolute image position, unlike the other drags, which pass on the
            // step.
            for (Shape* shape : selected)
                shape->DragHandle(m_handle, p.x(), p.y(), m_pressFlags);
            if (!selected.empty())
                SetCursorOf(view, selected.back()->GetHandleCursor(m_handle, MoveCursor()));
        }
        break;
    default: break;
    }
    m_last = p;
    m_bandEnd = point;
}

// Ends a drag for both the button release and EndInteraction. The drag kind is read throughout, so
// it is reset only at the very end.
void CSelectTool::Finish(LayerSet* set, QWidget* view)
{
    if (m_drag == DragBand) {
        // Switched off before the update, so that the repaint no longer draws the band.
        m_bandShown = false;
        const QRect band = Band();
        // A band without width or height selects nothing: a plain click, or a pull from (10, 10)
        // to (60, 10), leaves the selection as the press made it.
        if (m_bandStart.x() != m_bandEnd.x() && m_bandStart.y() != m_bandEnd.y()) {
            if (view)
                Surface(view)->update();
            if (HasCurrentLayer(set))
                set->currentLayer->SelectInRect({band.left(), band.top(), band.right(), band.bottom()},
                                                (m_pressFlags & MK_SHIFT) != 0);
        }
    } else if (m_drag != DragNone && view) {
        Surface(view)->update();
    }
    // Results are invalidated once, at the end, and only for drags that act on the objects
    // themselves. A label drag instead closes with one MoveLabel call of zero distance, and only
    // when a single object is selected.
    if (HasCurrentLayer(set)) {
        if (m_drag == DragObjects || m_drag == DragPart || m_drag == DragHandle)
            LayerSetInvalidateSelectedResults(set);
        else if (m_drag == DragLabel && set->selection->selected.size() == 1)
            set->selection->selected.front()->MoveLabel(0, 0, -1);
    }
    m_set = nullptr;
    SetDrag(DragNone, false);
}

void CSelectTool::OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers, const QPoint& point)
{
    // Ignores a release whose press was not recorded or whose drag EndInteraction has already
    // finished.
    if (!m_buttonDown)
        return;
    // Takes in the release position even when no mouse move reported it.
    if (m_drag == DragBand)
        m_bandEnd = point;
    Finish(set, view);
}

// Finishes the drag as a release would, with the band ending at the last known mouse position.
// There is no event to supply a view, so the window of the layer set stands in for it.
void CSelectTool::EndInteraction(LayerSet* set)
{
    if (!m_buttonDown || set != m_set)
        return;
    Finish(set, set ? set->ownerWindow : nullptr);
}

void CSelectTool::DrawOverlayDC(LayerSet* set, QPainter* dc)
{
    if (!dc || !m_bandShown || !m_buttonDown || set != m_set)
        return;
    // The same condition under which Finish selects nothing, so a band that would have no effect
    // is not drawn.
    if (m_bandStart.x() == m_bandEnd.x() || m_bandStart.y() == m_bandEnd.y())
        return;
    const QRect band = Band();
    // A dotted focus rectangle: inverted dots show on any background.
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->setPen(QPen(Qt::white, 0, Qt::DotLine));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(band.adjusted(0, 0, -1, -1)); // the right and bottom edges lie outside
    dc->restore();
}
