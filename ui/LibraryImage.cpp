#include "ui/LibraryImage.h"

#include "libs/tessaro/Tessaro.h"

#include <cstring>

PackedDib* AdoptLibraryImage(PackedDib* library)
{
    if (!library)
        return nullptr;
    PackedDib* own = nullptr;
    const std::size_t block = DibBlockSize(library);
    const int bits = library->biBitCount;
    if (library->biSize >= sizeof(BITMAPINFOHEADER) && library->biWidth > 0 && library->biHeight > 0 &&
        DibComputeSize(library) <= block) {
        const std::uint32_t full = bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
        const std::uint32_t given = std::min(DibColorTableSize(library), full);
        const std::size_t pixels = DibStride(library) * std::size_t(library->biHeight);
        own = DibAllocate(library->biSize + full * sizeof(RGBQUAD) + pixels);
        if (own) {
            auto* out = reinterpret_cast<std::uint8_t*>(own);
            std::memcpy(out, library, library->biSize);
            std::memcpy(out + library->biSize, DibColorTable(library), given * sizeof(RGBQUAD));
            own->biClrUsed = full;
            std::memcpy(DibBits(own), DibBits(library), pixels);
        }
    }
    Tessaro_Free(library);
    return own;
}
