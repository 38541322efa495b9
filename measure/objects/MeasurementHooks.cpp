/*
 * Carries measurement changes from the layers and objects to the application and to registered
 * listeners, and keeps track of which object a tool is editing. A change goes first to the
 * notifier's signal, then to the listeners in the order they registered. ToolEdits holds the tool
 * state that ForgetToolShape and IsShapeBeingEdited consult.
 */
#include "measure/objects/MeasurementHooks.h"

#include "measure/objects/Shape.h"

#include <algorithm>

QWidget* DrawingWindow = nullptr;
bool LoadingMsm = false;

MeasurementNotifier& MeasurementNotifier::Instance()
{
    static MeasurementNotifier notifier;
    return notifier;
}

namespace {

// Made on first use, so a listener built during static initialisation finds the list ready, and
// the list outlives it.
std::vector<MeasurementChangeListener*>& ChangeListeners()
{
    static std::vector<MeasurementChangeListener*> listeners;
    return listeners;
}

} // namespace

MeasurementChangeListener::MeasurementChangeListener(Callback callback)
    : m_callback(std::move(callback))
{
    ChangeListeners().push_back(this);
}

MeasurementChangeListener::~MeasurementChangeListener() { std::erase(ChangeListeners(), this); }

void AnnounceMeasurementChange(int code, QWidget* window, const void* detail)
{
    emit MeasurementNotifier::Instance().changed(code, window, detail);
    // A copy: a listener may end another one (or itself) while it hears the change.
    const std::vector<MeasurementChangeListener*> listeners = ChangeListeners();
    // Each is looked up again before its call: if A's callback destroys B, B is skipped instead of
    // called through a dangling pointer.
    for (MeasurementChangeListener* listener : listeners)
        if (std::find(ChangeListeners().begin(), ChangeListeners().end(), listener) != ChangeListeners().end())
            listener->m_callback(code, window, detail);
}

ToolEditState& ToolEdits()
{
    static ToolEditState state;
    return state;
}

void ForgetToolShape(const Shape* shape)
{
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
    if (!shape)
        return false;
    const ToolEditState& state = ToolEdits();
    if (std::any_of(state.pendingSlots.begin(), state.pendingSlots.end(),
                    [shape](Shape** slot) { return *slot == shape; }))
        return true;
    return state.selectButtonDown && state.selectDrag >= 2 && state.selectDrag <= 4 && shape->IsSelected();
}
