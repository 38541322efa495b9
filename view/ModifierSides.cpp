// Which hand's Ctrl and Shift keys are held.

#include "view/ModifierSides.h"

#include <QKeyEvent>

#include <cstdint>

namespace {

// The key symbols of the four keys (XK_Shift_L .. XK_Control_R).
constexpr std::uint32_t kShiftLeft = 0xffe1;
constexpr std::uint32_t kShiftRight = 0xffe2;
constexpr std::uint32_t kControlLeft = 0xffe3;
constexpr std::uint32_t kControlRight = 0xffe4;

} // namespace

void ModifierSides::OnKey(const QKeyEvent& event, bool pressed)
{
    // A repeating key is released and pressed again while it stays down.
    if (event.isAutoRepeat())
        return;
    switch (event.nativeVirtualKey()) {
    case kShiftLeft: m_leftShift = pressed; break;
    case kShiftRight: m_rightShift = pressed; break;
    case kControlLeft: m_leftCtrl = pressed; break;
    case kControlRight: m_rightCtrl = pressed; break;
    default: break;
    }
}

void ModifierSides::Forget() { *this = ModifierSides(); }

bool ModifierSides::RightOnly(Qt::KeyboardModifiers held) const
{
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool left = (ctrl && (m_leftCtrl || !m_rightCtrl)) || (shift && (m_leftShift || !m_rightShift));
    const bool right = (ctrl && m_rightCtrl) || (shift && m_rightShift);
    return right && !left;
}
