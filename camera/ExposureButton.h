#pragma once
// A value shown as plain right-aligned text on the group's background that turns
// into a push button only while the mouse is over it, from its first move there.

#include "camera/RestingButton.h"

class CExposureButton : public CRestingButton
{
    Q_OBJECT
public:
    explicit CExposureButton(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
