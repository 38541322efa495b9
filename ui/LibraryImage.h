#pragma once
// Taking an image that the image-file library returned into the program's own
// memory, in the one form the rest of the program reads.

#include "imaging/PackedDib.h"

#include <QString>

#include <cstdint>
#include <cstdio>

// A copy of the library's image in a block of the program's own, after which the
// library's block is released (Tessaro_Free) in every case. Palette images get
// their full colour table (2, 16 or 256 entries, missing entries black), so that no
// reader runs past a short one. Null for a damaged block or when memory runs out.
PackedDib* AdoptLibraryImage(PackedDib* libraryImage);

// The image of `byteCount` bytes at the position of an open file (the JPEG inside
// the program's own image file), opened by the image-file library from memory with
// the given open flag (1: the image only). Null for a count of 0, a count beyond
// the end of the file, a short read or an image the library cannot open.
PackedDib* LoadImageViaTempFile(std::FILE* file, std::uint64_t byteCount, int openFlag);

// The image of the program's own image file without its measurements, for previews
// and thumbnails: the plain bitmap, the bitmap of the bzip2 stream or the embedded
// JPEG, as the first 14 bytes say. Null for anything else or a damaged file.
PackedDib* LoadBmpOrEmbeddedImage(const QString& path);
