#pragma once
// A lens value shown as plain text on the group's background, in its own
// alignment, that turns into a push button only while the mouse is over it;
// clicking it opens the value's entry dialog.

#include <QPushButton>

class CAfButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CAfButton(Qt::Alignment horizontal, QWidget* parent = nullptr);
    bool IsHovered() const { return m_hovered; }
    Qt::Alignment TextAlignment() const { return m_alignment; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_alignment;
    bool m_hovered = false;
};
