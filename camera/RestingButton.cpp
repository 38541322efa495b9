/*
 * Switches between two ways of painting by one flag: a derived class sets it through SetHovered,
 * leaving the button clears it, and both request a repaint.
 */
#include "camera/RestingButton.h"

#include "camera/CameraBaseDlg.h"

#include <QPainter>

CRestingButton::CRestingButton(Qt::Alignment horizontal, int maxShown, QWidget* parent)
    : QPushButton(parent), m_alignment(horizontal & Qt::AlignHorizontal_Mask), m_maxShown(maxShown)
{
}

void CRestingButton::SetHovered()
{
    m_hovered = true;
    update();
}

void CRestingButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void CRestingButton::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // At rest the base class paints nothing, so the background must be filled here. With a limit
    // of 4, "12.50" shows as "12.5".
    painter.fillRect(rect(), CCameraBaseDlg::BackgroundColor());
    painter.setFont(parentWidget() ? parentWidget()->font() : font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Qt::TextShowMnemonic is not passed, so '&' is drawn as it stands.
    painter.drawText(rect(), int(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_maxShown < 0 ? text() : text().left(m_maxShown));
}
