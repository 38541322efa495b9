#include "camera/ExposureButton.h"

CExposureButton::CExposureButton(QWidget* parent) : CRestingButton(Qt::AlignRight, -1, parent)
{
    setMouseTracking(true); // the first move turns it into a button
}

void CExposureButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsHovered())
        SetHovered();
    QPushButton::mouseMoveEvent(event);
}
