#pragma once
// Opening the image files of a focus-stacking job.

#include "imaging/PackedDib.h"
#include "libs/tessaro/Tessaro.h"

#include <QString>

#include <cstdint>
#include <memory>

struct EdfFileCloser
{
    void operator()(PackedDib* dib) const { Tessaro_Free(dib); }
};
// An image the image-file library opened, freed when it goes.
using EdfOpenedFile = std::unique_ptr<PackedDib, EdfFileCloser>;

// Opens a file by its zero-terminated UTF-16 name; a zeroed record asks for the image
// only. Null when the file cannot be opened.
inline PackedDib* EdfOpenFile(const char16_t* name)
{
    if (!name)
        return nullptr;
    ImageFileInfo info;
    ClearImageFileInfo(info);
    return Tessaro_Open(QString::fromUtf16(name), &info);
}

inline int EdfHeightOf(const PackedDib* dib)
{
    return dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
}

inline const std::uint8_t* EdfPixelsOf(const PackedDib* dib)
{
    return reinterpret_cast<const std::uint8_t*>(dib) + DibPixelOffset(dib);
}
