#pragma once
// An edit field that reports the Return key to its parent: every Return key-down
// (auto-repeat included) sends the message number given at construction, with
// both arguments 0, instead of pressing the dialog's default button. Every other
// key edits as usual. The numeric fields of the camera, counting and trigger
// dialogs apply their value this way.

#include "platform/WinTypes.h"

#include <QLineEdit>

class CMFCEditWithReturn : public QLineEdit
{
    Q_OBJECT
public:
    explicit CMFCEditWithReturn(UINT message, QWidget* parent = nullptr);
    UINT ReturnMessage() const { return m_message; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    UINT m_message;
};
