#pragma once
// Keeps anchored controls of a window in place as the window's client area
// changes size (see AnchorGeometry.h). A window anchors each control once, while
// it still has its opening size; ApplyLayout then moves and stretches every
// anchored control, in anchoring order, whenever the size changes.

#include "ui/AnchorGeometry.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class CResizableLayout
{
public:
    CResizableLayout() = default;
    virtual ~CResizableLayout() = default;
    CResizableLayout(const CResizableLayout&) = delete;
    CResizableLayout& operator=(const CResizableLayout&) = delete;

    // Anchors a control at its current place. A bottom-right anchor of kAnchorNone
    // (-1, -1) makes the control move without changing its size.
    void AnchorControl(QWidget* control, Anchor topLeft, Anchor bottomRight = kAnchorNone);
    void AnchorControl(QWidget* control, int tlx, int tly, int brx = -1, int bry = -1)
    {
        AnchorControl(control, Anchor{tlx, tly}, Anchor{brx, bry});
    }
    // Anchors the child whose object name is the control id; nothing when there is none.
    void AnchorDlgItem(int id, Anchor topLeft, Anchor bottomRight = kAnchorNone);
    void AnchorDlgItem(int id, int tlx, int tly, int brx = -1, int bry = -1)
    {
        AnchorDlgItem(id, Anchor{tlx, tly}, Anchor{brx, bry});
    }

    // Moves every anchored control to where its anchors put it. Controls whose
    // rectangle does not change are not touched.
    void ApplyLayout();
    // Forgets every anchor (the window is going away).
    void RemoveAllAnchors() { m_entries.clear(); }
    int AnchorCount() const { return int(m_entries.size()); }

protected:
    // The window whose client area is laid out.
    virtual QWidget* GetLayoutWindow() const = 0;
    // The rectangle the anchors refer to: the layout window's client rectangle.
    virtual QRect GetLayoutClientRect() const;
    // Called after every arrangement.
    virtual void OnLayoutApplied() {}

private:
    struct Entry
    {
        QPointer<QWidget> control;
        AnchorPlacement placement;
    };
    // The control's rectangle in the layout window's client coordinates.
    QRect RectInLayoutWindow(const QWidget* control) const;

    std::vector<Entry> m_entries;
};
