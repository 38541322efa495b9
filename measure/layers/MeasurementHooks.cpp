/*
 * Keeps the state the measurement layers share with the application. Table and tool state are
 * local statics, built on first use and returned by reference, so callers edit the one copy.
 */
#include "measure/layers/MeasurementHooks.h"

#include "measure/objects/Shape.h"

#include <algorithm>

QWidget* DrawingWindow = nullptr;
bool LoadingMsm = false;

MeasurementHookTable& MeasurementHooks()
{
    static MeasurementHookTable table;
    return table;
}

ToolEditState& ToolEdits()
{
    static ToolEditState state;
    return state;
}

void ForgetToolShape(const Shape* shape)
{
    // Empty slots hold null; a null shape would match them and reset DrawingWindow.
    if (!shape)
        return;
    for (Shape** slot : ToolEdits().pendingSlots)
        if (*slot == shape) {
            *slot = nullptr;
            DrawingWindow = nullptr;
        }
}

bool IsShapeBeingEdited(const Shape* shape)
{
    // A null shape would match an empty slot.
    if (!shape)
        return false;
    const ToolEditState& state = ToolEdits();
    if (std::any_of(state.pendingSlots.begin(), state.pendingSlots.end(),
                    [shape](Shape** slot) { return *slot == shape; }))
        return true;
    return state.selectButtonDown && state.selectDrag >= 2 && state.selectDrag <= 4 && shape->IsSelected();
}
