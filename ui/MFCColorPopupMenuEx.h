#pragma once
// The colour popup: a popup window around one colour bar. It closes when a colour
// has been applied, on Escape, Alt or a context-menu request, and on a click
// outside it, and deletes itself when closed. Code that wants the result without a colour button creates one, sets
// the bar's listener and shows it with Popup.

#include "ui/MFCColorBarEx.h"

#include <QFrame>

class CMFCColorPopupMenuEx : public QFrame
{
    Q_OBJECT
public:
    // owner: the window the popup belongs to (its colour dialog opens over it).
    explicit CMFCColorPopupMenuEx(const ColorBarOptions& options, QWidget* owner = nullptr);

    CMFCColorBarEx* Bar() const { return m_bar; }
    // Shows the popup with its top-left corner at the screen point, moved as
    // needed to lie on the screen.
    void Popup(const QPoint& screenPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMFCColorBarEx* m_bar;
};
