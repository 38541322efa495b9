#pragma once
// Operations of the pixel library that move pixels or make new blocks rather than
// change pixel values.

#include "imaging/PackedDib.h"

#include <cstddef>

// A new block holding a byte-for-byte copy of the first `bytes` bytes of the image
// (0: the whole heap block, including any bytes after the pixel rows). Null without
// an image, for a count of 0 that leaves nothing to copy, a count beyond the block,
// or when the memory cannot be had.
PackedDib* DibDuplicate(const PackedDib* dib, std::size_t bytes = 0);
