#pragma once
// One line of an image list in the selection pages of the multi-image dialogs,
// kept by value. Two entries are the same image when their image slots are equal.

#include "view/OpenImageRef.h"

#include <QString>

#include <cstdint>
#include <vector>

struct ImageListEntry
{
    // The longest name a line keeps: its fixed field holds 260 units with the
    // terminating zero.
    static constexpr int kMaxName = 259;

    std::int32_t flag = 0;
    QString name;                   // the file-name part of the view's path
    PackedDib** imageSlot = nullptr;
    double resolution = 0.0;

    // The view's current image, or null.
    PackedDib* Image() const { return imageSlot ? *imageSlot : nullptr; }
};

using ImageListEntries = std::vector<ImageListEntry>;

// The text after the last path separator ('\\' or '/'), the whole path without
// one, cut to kMaxName units.
QString ImageListName(const QString& path);

// One entry per ref with a non-empty path and an image slot, in the refs' order.
ImageListEntries MakeImageListEntries(const OpenImageRefs& refs);
