#include "camera/ExposureButton.h"

#include "camera/CameraBaseDlg.h"

#include <QPainter>

CExposureButton::CExposureButton(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true); // the first move turns it into a button
}

void CExposureButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_hovered) {
        m_hovered = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CExposureButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void CExposureButton::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), CCameraBaseDlg::BackgroundColor());
    painter.setFont(parentWidget() ? parentWidget()->font() : font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
