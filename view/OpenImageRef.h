#pragma once
// One open image offered to a multi-image dialog or job (stitching, HDR, focus
// stacking): the view, its path text, the place where the view keeps its image and
// its resolution. Readers go through the image slot whenever they need the image,
// so they always see the view's current block.

#include "imaging/PackedDib.h"

#include <QString>

#include <cstdint>
#include <vector>

class CScopeView;

struct OpenImageRef
{
    CScopeView* view = nullptr;
    QString path;                   // the view's path (or title) text
    PackedDib** imageSlot = nullptr;
    double resolution = 0.0;
};

using OpenImageRefs = std::vector<OpenImageRef>;

// The image slot of a live source: the live video stands in for an image.
inline PackedDib** LiveImageMarker()
{
    return reinterpret_cast<PackedDib**>(std::uintptr_t(1));
}
