#pragma once
// The live view's autofocus display: the outline of the zone the user clicked,
// shown for three seconds (the first repaint after that leaves it out; no timer of
// its own), and the camera's focus state at the top right of the visible area.

#include <QString>

#include <cstdint>
#include <functional>

class CScopeView;

// Milliseconds of a steady clock, always above the zone's display time: a click
// time below 0 means no click.
std::int64_t AutofocusClock();

// The camera's autofocus state (1 focused, 2 focusing, 3 out of focus, 4 up,
// 5 down); the camera pane fills it, empty means no state.
std::function<std::uint32_t()>& AutofocusStateSource();

// The translation key of a focus state's text; null for a state without one.
const char* AutofocusStateKey(std::uint32_t state);

// Installs the zone and status overlays. Idempotent.
void InstallAutofocusDisplay();

// Stores the click time and repaints the whole view.
void ShowAfZones(CScopeView* view);
