#pragma once
// The operations on the browse list: filling it from a folder, noticing changes,
// sorting. The UI thread runs them between SuspendThumbnailWorker and
// ResumeThumbnailWorker (or with BrowseLock held).

#include "browse/BrowseItem.h"

// Frees one item with its thumbnails.
void FreeBrowseItem(BrowseItem* item);
// Frees every item and empties the list, under BrowseLock.
void ClearBrowseItems();
