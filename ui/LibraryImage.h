#pragma once
// Taking an image that the image-file library returned into the program's own
// memory, in the one form the rest of the program reads.

#include "imaging/PackedDib.h"

// A copy of the library's image in a block of the program's own, after which the
// library's block is released (Tessaro_Free) in every case. Palette images get
// their full colour table (2, 16 or 256 entries, missing entries black), so that no
// reader runs past a short one. Null for a damaged block or when memory runs out.
PackedDib* AdoptLibraryImage(PackedDib* libraryImage);
