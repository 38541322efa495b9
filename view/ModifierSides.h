#pragma once
// Which hand's Ctrl and Shift keys are held. Qt's modifiers only say that a Ctrl
// or a Shift is down; the key symbols of the presses (X11's and Wayland's, which
// are the same) tell the left key from the right one. The view that receives the
// presses keeps one and forgets it when it loses the focus, since the releases
// then go elsewhere.

#include <Qt>

class QKeyEvent;

class ModifierSides
{
public:
    // A press or release of any key; only Ctrl and Shift are kept.
    void OnKey(const QKeyEvent& event, bool pressed);
    void Forget();
    // Whether only right-hand keys are among those held: a right Ctrl or Shift and
    // neither left one. A key held whose press was not seen counts as a left one.
    bool RightOnly(Qt::KeyboardModifiers held) const;

private:
    bool m_leftCtrl = false;
    bool m_rightCtrl = false;
    bool m_leftShift = false;
    bool m_rightShift = false;
};
