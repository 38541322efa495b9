#pragma once
// ID_VIEW_FULLSCREEN: a live or playback view leaves its frame for a frameless
// top-level window over the main window's screen, and comes back with the zoom
// and scroll position it had. The view owns one and registers its command.

#include "view/ViewCollaborator.h"

#include <QPoint>

class IViewScrolling;

class ViewFullScreen : private ViewCollaborator
{
public:
    ViewFullScreen(CScopeView& view, IViewScrolling& scrolling);

    void RegisterCommand();
    // Into full screen, or back into the frame.
    void Toggle();
    bool IsOn() const { return m_on; }

private:
    IViewScrolling& m_scrolling;
    bool m_on = false;
    // The zoom pair and scroll position to return to.
    int m_zoomNum = 1;
    int m_zoomDen = 1;
    QPoint m_scroll;
};

// Whether a view shows full screen now: asked of the views themselves, whose
// full-screen window is a top-level window of the application.
bool IsAnyViewFullScreen();
