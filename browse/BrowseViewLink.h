#pragma once
// How the thumbnail worker reaches the browse view without touching a window: the
// view registers a receiver while it exists (from the UI thread) and the worker's
// requests are forwarded to it, or dropped when there is none. The receiver's
// functions run on the calling thread and must only queue work for the UI thread.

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

// Registers the view's receiver; null unregisters it. Waits for a forward in flight.
void SetBrowseViewReceiver(BrowseViewReceiver* receiver);

void InvalidateBrowseItem(BrowseItem* item);
void PostThumbnailPassDone();
