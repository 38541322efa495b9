#pragma once
// Inside a scrolling pane, a slider, spin box or combo box turns with the mouse
// wheel only once it has the keyboard focus (a click or Tab gives it); until then
// the wheel scrolls the pane, so scrolling past a control never changes a value.

class QApplication;

// Applies the rule to every such control of the application's windows.
void InstallFocusedWheelRule(QApplication* application);
