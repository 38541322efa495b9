#include "camera/AfButton.h"

#include "camera/CameraBaseDlg.h"

#include <QPainter>

namespace {
// The value texts are short; anything longer is cut, as the text is drawn at rest.
constexpr int kMaxShownCharacters = 15;
}

CAfButton::CAfButton(Qt::Alignment horizontal, QWidget* parent)
    : QPushButton(parent), m_alignment(horizontal & Qt::AlignHorizontal_Mask)
{
}

void CAfButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void CAfButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void CAfButton::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), CCameraBaseDlg::BackgroundColor());
    painter.setFont(parentWidget() ? parentWidget()->font() : font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Qt::TextShowMnemonic is not passed, so '&' is drawn as it stands.
    painter.drawText(rect(), int(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                     text().left(kMaxShownCharacters));
}
