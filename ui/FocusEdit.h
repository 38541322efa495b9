#pragma once
// An edit field that tells its parent when a value is complete: it posts
// wm::FocusEditComplete when Return (or Enter) is pressed, which it keeps from
// the dialog, and again when it loses the keyboard focus. The parent applies the
// edited value on that message.

#include <QLineEdit>

class CFocusEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CFocusEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostComplete();
};
