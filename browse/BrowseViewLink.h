#pragma once
// How the thumbnail worker reaches the browse view without touching a window: the
// view that owns the worker hands itself over as the receiver. The receiver's
// functions run on the worker's thread and must only queue work for the UI thread.

struct BrowseItem;

class BrowseViewReceiver
{
public:
    virtual ~BrowseViewReceiver() = default;
    // Repaint the item's cell in the current icon mode.
    virtual void InvalidateItem(BrowseItem* item) = 0;
    // WM_USER+105: a pass of the worker is complete.
    virtual void PassDone() = 0;
};
