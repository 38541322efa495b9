#include "camera/AfButton.h"

namespace {
// The value texts are short; anything longer is cut, as the text is drawn at rest.
constexpr int kMaxShownCharacters = 15;
}

CAfButton::CAfButton(Qt::Alignment horizontal, QWidget* parent)
    : CRestingButton(horizontal, kMaxShownCharacters, parent)
{
}

void CAfButton::enterEvent(QEnterEvent* event)
{
    SetHovered();
    QPushButton::enterEvent(event);
}
