#pragma once
// Choosing the length unit in which calibrated values are shown.

// Makes unit n current (the unit box and the unit menu call it). Nothing happens
// for a free slot or the current unit. Unless a measurement file is loading or the
// program is the astronomy edition, the measurement list is redrawn, and the
// property pane and the application's change hook get change code 18.
void SetCurrentUnit(int n);

// The change code of a new current unit.
inline constexpr int kCurrentUnitChanged = 18;
