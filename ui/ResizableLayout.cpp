/*
 * Records each control's place relative to the client rectangle when it is anchored, and
 * recomputes its geometry from that record on every ApplyLayout. Calculations use layout window
 * coordinates, with conversion for controls nested in other widgets.
 */
#include "ui/ResizableLayout.h"

void CResizableLayout::AnchorControl(QWidget* control, Anchor topLeft, Anchor bottomRight)
{
    if (!control)
        return;
    // Both rectangles are taken now, so the window must already have its opening size. Anchoring a
    // control twice adds a second entry, and the later one is applied last.
    const EdgeRect client = EdgeRect::FromQRect(GetLayoutClientRect());
    const EdgeRect rect = EdgeRect::FromQRect(RectInLayoutWindow(control));
    m_entries.push_back({control, MakeAnchorPlacement(client, rect, topLeft, bottomRight)});
}

void CResizableLayout::AnchorDlgItem(int id, Anchor topLeft, Anchor bottomRight)
{
    if (QWidget* window = GetLayoutWindow())
        AnchorControl(window->findChild<QWidget*>(QString::number(id)), topLeft, bottomRight);
}

QRect CResizableLayout::GetLayoutClientRect() const
{
    const QWidget* window = GetLayoutWindow();
    return window ? window->rect() : QRect();
}

QRect CResizableLayout::RectInLayoutWindow(const QWidget* control) const
{
    const QWidget* window = GetLayoutWindow();
    const QWidget* parent = control->parentWidget();
    if (!window || !parent || parent == window)
        return control->geometry();
    return QRect(parent->mapTo(window, control->pos()), control->size());
}

void CResizableLayout::ApplyLayout()
{
    QWidget* window = GetLayoutWindow();
    if (!window)
        return;
    const EdgeRect client = EdgeRect::FromQRect(GetLayoutClientRect());
    for (const Entry& entry : m_entries) {
        QWidget* control = entry.control;
        // The QPointer becomes null once the control is destroyed; its entry stays but is skipped.
        if (!control)
            continue;
        const QRect wanted = CalcControlRect(entry.placement, client).ToQRect();
        if (wanted == RectInLayoutWindow(control))
            continue;
        // setGeometry expects the direct parent's coordinates, so this undoes the mapping made by
        // RectInLayoutWindow.
        QWidget* parent = control->parentWidget();
        const QPoint topLeft = (parent && parent != window) ? parent->mapFrom(window, wanted.topLeft())
                                                            : wanted.topLeft();
        control->setGeometry(QRect(topLeft, wanted.size()));
    }
    OnLayoutApplied();
}
