#pragma once
// A value shown as plain right-aligned text on the group's background that turns
// into a push button only while the mouse is over it.

#include <QPushButton>

class CExposureButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CExposureButton(QWidget* parent = nullptr);
    bool IsHovered() const { return m_hovered; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
};
