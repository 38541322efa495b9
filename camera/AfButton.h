#pragma once
// A lens value shown as plain text on the group's background, in its own
// alignment, that turns into a push button only while the mouse is over it;
// clicking it opens the value's entry dialog.

#include "camera/RestingButton.h"

class CAfButton : public CRestingButton
{
    Q_OBJECT
public:
    explicit CAfButton(Qt::Alignment horizontal, QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
};
