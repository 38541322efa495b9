#include "browse/BrowseList.h"

#include "browse/ThumbnailWorker.h"

void FreeBrowseItem(BrowseItem* item)
{
    delete item;
}

void ClearBrowseItems()
{
    std::lock_guard lock(BrowseLock());
    for (BrowseItem* item : BrowseList())
        FreeBrowseItem(item);
    BrowseList().clear();
}
