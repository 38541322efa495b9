#pragma once
// A value shown as plain text on the group's background that turns into a push
// button only while the mouse is over it. The lens values and the exposure values
// of the camera pane are such buttons; they differ in what makes them hovered.

#include <QPushButton>

class CRestingButton : public QPushButton
{
    Q_OBJECT
public:
    bool IsHovered() const { return m_hovered; }
    Qt::Alignment TextAlignment() const { return m_alignment; }

protected:
    // At rest the text stands in `horizontal` alignment, cut to `maxShown`
    // characters (-1: all of it).
    CRestingButton(Qt::Alignment horizontal, int maxShown, QWidget* parent);

    // The mouse came over the button: it draws as a push button.
    void SetHovered();
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_alignment;
    int m_maxShown;
    bool m_hovered = false;
};
