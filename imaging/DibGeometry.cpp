#include "imaging/DibGeometry.h"

#include <cstring>

PackedDib* DibDuplicate(const PackedDib* dib, std::size_t bytes)
{
    if (!dib)
        return nullptr;
    const std::size_t blockSize = DibBlockSize(dib);
    if (bytes == 0)
        bytes = blockSize;
    // Copying past the end of the source block would read memory that is not the
    // image's; a caller's count is never allowed to reach beyond it.
    if (bytes == 0 || bytes > blockSize)
        return nullptr;
    PackedDib* copy = DibAllocate(bytes);
    if (copy)
        std::memcpy(copy, dib, bytes);
    return copy;
}
