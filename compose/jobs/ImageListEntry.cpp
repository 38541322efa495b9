/*
 * Turns references to open images into list lines that keep the image slot, so a line shows
 * whatever image the slot holds later.
 */
#include "compose/jobs/ImageListEntry.h"

QString ImageListName(const QString& path)
{
    // Without a separator both searches give -1, so mid(0) keeps the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(slash + 1).left(ImageListEntry::kMaxName);
}

ImageListEntries MakeImageListEntries(const OpenImageRefs& refs)
{
    ImageListEntries entries;
    for (const OpenImageRef& ref : refs) {
        if (ref.path.isEmpty() || !ref.imageSlot)
            continue;
        ImageListEntry entry;
        entry.name = ImageListName(ref.path);
        entry.imageSlot = ref.imageSlot;
        entry.resolution = ref.resolution;
        entries.push_back(std::move(entry));
    }
    return entries;
}
