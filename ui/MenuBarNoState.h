#pragma once
// The main window's menu bar: always built from its menu table. It is permanent and
// keeps no state of its own from one run to the next.

#include "ui/ToolBarNoClose.h"

#include <QContextMenuEvent>
#include <QMenuBar>

class CMFCMenuBarNoState : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;

    bool IsPermanent() const { return true; }
    // Nothing is read or written: the table alone makes the bar.
    bool LoadState() const { return false; }
    bool SaveState() const { return true; }

protected:
    // While the toolbars are customised a right click shows no menu; otherwise the
    // frame's toolbar menu follows.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (IsToolbarCustomizeMode())
            event->accept();
        else
            event->ignore();
    }
};
