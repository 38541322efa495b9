#pragma once
// The main window's menu bar: always built from its menu table. It is permanent and
// keeps no state of its own from one run to the next.

#include <QMenuBar>

class CMFCMenuBarNoState : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;

    bool IsPermanent() const { return true; }
    // Nothing is read or written: the table alone makes the bar.
    bool LoadState() const { return false; }
    bool SaveState() const { return true; }
};
