/*
 * Swaps each thumbnail pointer for null before deleting its block, so a later call, such as the
 * destructor's, deletes nothing twice.
 */
#include "browse/BrowseItem.h"

BrowseItem::BrowseItem(const QString& filePath, const QString& targetPath)
    : FilePath(filePath), TargetPath(targetPath)
{
}

BrowseItem::~BrowseItem()
{
    FreeThumbnails();
}

void BrowseItem::FreeThumbnails()
{
    delete[] LargeThumb.exchange(nullptr);
    delete[] SmallThumb.exchange(nullptr);
    LargeWidth = LargeHeight = SmallWidth = SmallHeight = 0;
}
